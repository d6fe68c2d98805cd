/*
 * Mixes the outputs that follow the SoundClock each time it moves and, when the clock names a wave
 * file, records their sum. attach stores each output with the frames its rate makes up to the
 * clock's time, so the next move mixes only later frames. soundClockMoved sizes m_sum to the
 * frames the file still lacks, has every follower mix and add into it, then record clips and
 * writes them. soundClockStopped clears followers and file, so the next run may open a file again.
 */
#include "ClockedSound.h"
#include "AudioOutputImpl.h"
#include <audio/WaveFileWriter.h>
#include <lang/Debug.h>
#include <lang/Throwable.h>
#include <algorithm>
#include <cmath>

namespace audio
{

ClockedSound& ClockedSound::get()
{
	// A function-local static: built on the first call, kept for the process.
	static ClockedSound s_instance;
	return s_instance;
}

ClockedSound::ClockedSound() {}

ClockedSound::~ClockedSound() {}

void ClockedSound::attach(AudioOutputImpl* output)
{
	if (!SoundClock::running())
		return;
	// Attaching the same output twice keeps one follower.
	for (Follower const& f : m_followers)
	{
		if (f.output == output)
			return;
	}
	lang::ExactTime const now = SoundClock::time();
	// Only the first attach of a clock run tries the file; a failed open is not retried until the
	// clock stops.
	if (!m_fileTried && !SoundClock::waveFile().empty())
		openFile(*output);
	// Frames before the attach count as mixed: attaching at 2 s at 48000 Hz sets mixed to 96000,
	// so the next move mixes only the frames after that.
	m_followers.push_back({output, now.periods(output->config().sampleRate)});
	SoundClock::add(this);
}

void ClockedSound::detach(AudioOutputImpl* output)
{
	// An output that does not follow leaves the list unchanged.
	m_followers.erase(std::remove_if(m_followers.begin(), m_followers.end(), [&](Follower const& f) { return f.output == output; }),
		m_followers.end());
}

void ClockedSound::openFile(AudioOutputImpl const& output)
{
	// Set before the attempt, so a failing path is not tried on every attach.
	m_fileTried = true;
	std::string const path = SoundClock::waveFile();
	try
	{
		m_file.reset(new WaveFileWriter(path, output.config().channels, output.config().sampleRate));
		m_rate = output.config().sampleRate;
		m_channels = output.config().channels;
		m_written = 0;
		m_sum.clear();
		// With m_sum empty this writes silence from the clock's start up to now.
		record(SoundClock::time());
	}
	catch (lang::Throwable const& e)
	{
		m_file.reset();
		lang::Debug::printf("%s\n", e.getMessage().format().c_str());
	}
}

void ClockedSound::mix(Follower& follower, lang::ExactTime const& now)
{
	AudioOutputImpl& output = *follower.output;
	AudioConfiguration const& config = output.config();
	// Counted from the clock's start: ticks of 1/60 s at 48000 Hz give exactly 800 frames each.
	int64_t const frames = now.periods(config.sampleRate) - follower.mixed;
	if (frames <= 0)
		return;
	follower.mixed += frames;
	int const bytesPerSample = config.bitsPerSample / 8;
	size_t const samples = static_cast<size_t>(frames) * static_cast<size_t>(config.channels);
	m_mix.resize(samples * static_cast<size_t>(bytesPerSample));
	if (bytesPerSample == 2)
		output.mixer().mixUnlimited16(config, m_mix.data(), static_cast<unsigned>(m_mix.size()));
	else
		output.mixer().mixUnlimited8(config, m_mix.data(), static_cast<unsigned>(m_mix.size()));
	// Heard when it fits the recording, and only the share the file takes now.
	if (!m_file || config.sampleRate != m_rate || config.channels != m_channels || samples > m_sum.size())
		return;
	// A negative master volume counts as full volume.
	float const volume = std::clamp(output.getMasterVolume() < 0 ? 1.f : output.getMasterVolume(), 0.f, 1.f);
	// The follower's samples fill the end of the window the file still lacks.
	size_t const offset = m_sum.size() - samples;
	for (size_t i = 0; i < samples; ++i)
	{
		// 16-bit samples are little-endian signed; 8-bit ones are unsigned around 128, scaled to
		// 16 bits: 255 gives 32512.
		int const s = bytesPerSample == 2 ? int(int16_t(uint16_t(m_mix[2 * i] | (m_mix[2 * i + 1] << 8)))) : (int(m_mix[i]) - 128) * 256;
		m_sum[offset + i] += int32_t(std::lround(float(s) * volume));
	}
}

void ClockedSound::record(lang::ExactTime const& now)
{
	// The frames the file lacks since its last write.
	int64_t const frames = now.periods(m_rate) - m_written;
	if (!m_file || frames <= 0)
		return;
	m_written += frames;
	m_samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_channels));
	for (size_t i = 0; i < m_samples.size(); ++i)
		m_samples[i] = int16_t(std::clamp<int32_t>(i < m_sum.size() ? m_sum[i] : 0, -32768, 32767));
	try
	{
		m_file->write(m_samples.data(), m_samples.size());
	}
	catch (lang::Throwable const& e)
	{
		// A failed write ends recording; the outputs keep mixing.
		m_file.reset();
		lang::Debug::printf("%s\n", e.getMessage().format().c_str());
	}
}

void ClockedSound::soundClockMoved(lang::ExactTime const& now)
{
	// The file's share of this move, which the followers of its format fill.
	if (m_file)
		m_sum.assign(static_cast<size_t>(std::max<int64_t>(0, now.periods(m_rate) - m_written)) * static_cast<size_t>(m_channels), 0);
	else
		m_sum.clear();
	for (Follower& f : m_followers)
		mix(f, now);
	record(now);
}

void ClockedSound::soundClockStopped()
{
	m_followers.clear();
	m_file.reset();
	m_fileTried = false;
	m_written = 0;
}

} // audio
