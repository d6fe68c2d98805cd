/*
 * Checks a clip's layout and both rates, then converts it through an SDL audio stream made for
 * this call and freed by StreamFree. The whole clip and a tail of silence are put in, the stream
 * is flushed, and no more than the clip's length at the new rate is read back. Every failure goes
 * through fail, which throws a lang::Exception naming the clip and both rates.
 */
#include "Resampler.h"
#include <lang/Exception.h>
#include <lang/Format.h>
#include <SDL_audio.h>
#include <SDL_error.h>
#include <algorithm>
#include <climits>
#include <memory>

namespace audio
{

namespace
{

struct StreamFree
{
	void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

[[noreturn]] void fail(std::string const& name, AudioConfiguration const& from, int rate, std::string const& why)
{
	lang::throwError(
		lang::Exception(lang::Format("Cannot convert {0} from {1} Hz to {2} Hz: {3}", name, std::to_string(from.sampleRate), std::to_string(rate), why)));
}

} // namespace

std::vector<char> Resampler::convert(std::vector<char> const& data, AudioConfiguration const& from, int rate, std::string const& name)
{
	if ((from.channels != 1 && from.channels != 2) || (from.bitsPerSample != 8 && from.bitsPerSample != 16))
		fail(name, from, rate, "unsupported sample layout");
	if (from.sampleRate < MIN_RATE || from.sampleRate > MAX_RATE || rate < MIN_RATE || rate > MAX_RATE)
		fail(name, from, rate, "a rate is " + std::to_string(MIN_RATE) + " to " + std::to_string(MAX_RATE) + " Hz");
	size_t const frame = size_t(from.channels * from.bitsPerSample / 8);
	// Drops a trailing partial frame: with 16-bit stereo (4-byte frames), 7 bytes keep 4.
	size_t const bytes = data.size() - data.size() % frame;
	if (from.sampleRate == rate)
		return std::vector<char>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes));
	if (bytes > size_t(INT_MAX) / 8)
		fail(name, from, rate, "the clip is too long");
	// Same format and channels on both sides: only the rate changes.
	SDL_AudioFormat const format = from.bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
	Uint8 const channels = static_cast<Uint8>(from.channels);
	std::unique_ptr<SDL_AudioStream, StreamFree> stream(SDL_NewAudioStream(format, channels, from.sampleRate, format, channels, rate));
	if (!stream)
		fail(name, from, rate, SDL_GetError());
	// The stream keeps back the last few hundred frames even when flushed:
	// a tenth of a second of silence after the clip pushes them out, and the
	// output is cut to the clip's own length at the new rate.
	size_t const frames = bytes / frame;
	// The clip's length at the new rate, rounded down: 22050 frames from 22050 Hz to 44100 Hz give
	// 44100.
	size_t const wanted = size_t((static_cast<unsigned long long>(frames) * unsigned(rate)) / unsigned(from.sampleRate));
	if (wanted > size_t(INT_MAX) / frame)
		fail(name, from, rate, "the clip is too long");
	// Silence is 0x80 for unsigned 8-bit and 0 for signed 16-bit. It is at least 1024 frames, so
	// rates under 10240 Hz still get that much.
	std::vector<char> const silence(size_t(std::max(from.sampleRate / 10, 1024)) * frame, static_cast<char>(from.bitsPerSample == 8 ? 0x80 : 0));
	// An empty clip puts only the silence; the flush is needed before the stream hands out its
	// last frames.
	if ((bytes > 0 && SDL_AudioStreamPut(stream.get(), data.data(), static_cast<int>(bytes)) != 0) ||
		SDL_AudioStreamPut(stream.get(), silence.data(), static_cast<int>(silence.size())) != 0 || SDL_AudioStreamFlush(stream.get()) != 0)
		fail(name, from, rate, SDL_GetError());
	// Reads no more than the wanted frames and no more than the stream holds; an empty result
	// skips the read.
	std::vector<char> out(std::min(wanted * frame, static_cast<size_t>(std::max(0, SDL_AudioStreamAvailable(stream.get())))));
	int const got = out.empty() ? 0 : SDL_AudioStreamGet(stream.get(), out.data(), static_cast<int>(out.size()));
	if (got < 0)
		fail(name, from, rate, SDL_GetError());
	// Trims any partial frame from what SDL returned.
	out.resize(static_cast<size_t>(got) - static_cast<size_t>(got) % frame);
	return out;
}

} // audio
