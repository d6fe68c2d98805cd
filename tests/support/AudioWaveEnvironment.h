#pragma once

#include <gtest/gtest.h>
#include <support/TempFolder.h>
#include <cstdint>
#include <string>
#include <vector>

/** A 16-bit wave file as the audio library's wave writer leaves it. */
struct WaveFile
{
	int channels = 0;
	int rate = 0;
	/** The samples of the data chunk, channels interleaved; the chunk's size field may still be open, so it runs to the end. */
	std::vector<int16_t> samples;
};

/** The wave file of bytes: its format chunk's channels and rate (0 without one) and its data chunk's samples. */
WaveFile readWave(std::string const& bytes);

/**
 * Sends the process's sound to the audio library's wave writer: SetUp
 * writes a configuration (16-bit stereo at the given rate, no dither, no
 * limiter) into a temporary folder and points the library at it. Register
 * it before any device is opened:
 *     ::testing::AddGlobalTestEnvironment(new AudioWaveEnvironment(22050));
 * The writer runs in real time from the device's opening, so the file
 * starts with silence; each opening truncates it, and it is complete once
 * the device is closed.
 */
class AudioWaveEnvironment : public ::testing::Environment
{
public:
	explicit AudioWaveEnvironment(int rate) : m_rate(rate) {}

	void SetUp() override;

	/** The wave file. */
	std::string wavePath() const { return m_folder / "out.wav"; }

	/** The 16-bit samples (interleaved left, right) of the wave file's data chunk. */
	std::vector<int16_t> samples() const;

private:
	test::TempFolder m_folder;
	int m_rate;
};
