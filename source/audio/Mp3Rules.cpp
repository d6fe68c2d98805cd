/*
 * Holds the engine's choice for every libmpg123 parameter and flag as one table, and applies that
 * table to a new decoder handle. The table's order is the order of the calls: PARAMETER rows are
 * set one by one, the single FLAGS row sets the whole flag word built from the FLAG rows, and
 * NOTHING rows set nothing. applyMp3Rules then reads the flag word back, because the library may
 * keep fewer bits than it was given, and returns the name of the first required row that failed.
 * mp3Rules hands out the same rows and their count.
 */
#include "Mp3Rules.h"
#include <mpg123.h>

namespace audio
{

namespace
{

// Each row gives its kind, the enumerator's name and value, the integer and floating values to
// set, whether a refusal is fatal, and the reason. A FLAG row that is on but not required, such as
// MPG123_GAPLESS or MPG123_FORCE_ENDIAN, still goes into the flag word; only its read-back is left
// unchecked. A new PARAMETER or FLAG row takes effect on every decoder through the loops in
// applyMp3Rules, with no other code.
Mp3Rule const s_rules[] = {
	// Output: the samples as the file holds them, at its own rate and
	// channels, signed 16-bit (the formats offered in Mp3Decoder); the
	// engine's loader converts rates, the mixer takes mono and stereo.
	{Mp3Rule::PARAMETER, "MPG123_VERBOSE", MPG123_VERBOSE, 0, 0, false,
		"Nothing printed: failures come back as return codes and become the reader's exception."},
	{Mp3Rule::PARAMETER, "MPG123_FORCE_RATE", MPG123_FORCE_RATE, 0, 0, true,
		"0: the file's own rate; the loader converts it to the output's, the same way for every format."},
	{Mp3Rule::PARAMETER, "MPG123_DOWN_SAMPLE", MPG123_DOWN_SAMPLE, 0, 0, true,
		"0: the file's own rate (the decoder would otherwise drop samples to halve or quarter it)."},
	{Mp3Rule::PARAMETER, "MPG123_RVA", MPG123_RVA, MPG123_RVA_OFF, 0, true,
		"Off: a replay gain in the file's tags would change the level the game maker mixed the game at."},
	{Mp3Rule::PARAMETER, "MPG123_OUTSCALE", MPG123_OUTSCALE, 0, 1.0, true,
		"1.0 (taken from the floating value when the integer is 0): samples at the file's own level."},
	{Mp3Rule::PARAMETER, "MPG123_DOWNSPEED", MPG123_DOWNSPEED, 0, 0, true,
		"0: every frame played once; more would repeat frames, stretching the sound."},
	{Mp3Rule::PARAMETER, "MPG123_UPSPEED", MPG123_UPSPEED, 0, 0, true,
		"0: every frame played; more would drop frames."},

	// What is decoded.
	{Mp3Rule::PARAMETER, "MPG123_START_FRAME", MPG123_START_FRAME, 0, 0, false,
		"0: from the first frame. This version of the library takes the parameter no more and starts there anyway."},
	{Mp3Rule::PARAMETER, "MPG123_DECODE_FRAMES", MPG123_DECODE_FRAMES, 0, 0, false,
		"0: every frame. This version of the library takes the parameter no more and decodes every frame anyway."},
	{Mp3Rule::PARAMETER, "MPG123_ICY_INTERVAL", MPG123_ICY_INTERVAL, 0, 0, true,
		"0: a sound file holds no radio stream's interleaved metadata; with an interval the decoder would cut bytes out of the sound."},
	{Mp3Rule::PARAMETER, "MPG123_RESYNC_LIMIT", MPG123_RESYNC_LIMIT, 1024, 0, true,
		"1 KiB: after a damaged frame the decoder looks this far for the next one (a stray byte or a short tag between frames "
		"plays on); further garbage ends the read with the reader's exception. Never unbounded."},
	{Mp3Rule::PARAMETER, "MPG123_TIMEOUT", MPG123_TIMEOUT, 0, 0, false,
		"0: the decoder is fed bytes and reads nothing itself, so it never waits. The parameter cannot be read back here."},

	// Memory.
	{Mp3Rule::PARAMETER, "MPG123_INDEX_SIZE", MPG123_INDEX_SIZE, 0, 0, false,
		"0, no frame index: the decoder never seeks (Mp3Decoder starts over and decodes forward), so an index is memory for nothing; "
		"a negative size would grow it with the file."},
	{Mp3Rule::PARAMETER, "MPG123_PREFRAMES", MPG123_PREFRAMES, 4, 0, false,
		"4, the library's default: frames decoded ahead after a seek of the library's own, which never happens here."},
	{Mp3Rule::PARAMETER, "MPG123_FEEDPOOL", MPG123_FEEDPOOL, 5, 0, false,
		"5 buffers, the library's default: the feed's pool of spare buffers, a fixed few KiB."},
	{Mp3Rule::PARAMETER, "MPG123_FEEDBUFFER", MPG123_FEEDBUFFER, 4096, 0, false,
		"4 KiB, the library's default: the feed's smallest buffer; the decoder is fed 2 KiB at a time, only when it asks for more."},
	{Mp3Rule::PARAMETER, "MPG123_FREEFORMAT_SIZE", MPG123_FREEFORMAT_SIZE, -1, 0, false,
		"-1, the library's default: the parser finds a free-format frame's size itself (a size given here would be trusted for every frame)."},

	// The flags, all set at once.
	{Mp3Rule::FLAGS, "MPG123_FLAGS", MPG123_FLAGS, 0, 0, true,
		"Every flag below at once, so that none is left to the library's default; read back after setting."},
	{Mp3Rule::NOTHING, "MPG123_ADD_FLAGS", MPG123_ADD_FLAGS, 0, 0, false,
		"Not used: MPG123_FLAGS sets every bit."},
	{Mp3Rule::NOTHING, "MPG123_REMOVE_FLAGS", MPG123_REMOVE_FLAGS, 0, 0, false,
		"Not used: MPG123_FLAGS sets every bit."},

	{Mp3Rule::FLAG, "MPG123_FORCE_MONO", MPG123_FORCE_MONO, 0, 0, true,
		"Off (the mask of the three below): the file's own channels."},
	{Mp3Rule::FLAG, "MPG123_MONO_LEFT", MPG123_MONO_LEFT, 0, 0, true, "Off: the file's own channels."},
	{Mp3Rule::FLAG, "MPG123_MONO_RIGHT", MPG123_MONO_RIGHT, 0, 0, true, "Off: the file's own channels."},
	{Mp3Rule::FLAG, "MPG123_MONO_MIX", MPG123_MONO_MIX, 0, 0, true, "Off: the file's own channels."},
	{Mp3Rule::FLAG, "MPG123_FORCE_STEREO", MPG123_FORCE_STEREO, 0, 0, true,
		"Off: the file's own channels; the mixer places a mono clip itself."},
	{Mp3Rule::FLAG, "MPG123_FORCE_8BIT", MPG123_FORCE_8BIT, 0, 0, true, "Off: signed 16-bit samples only."},
	{Mp3Rule::FLAG, "MPG123_FORCE_FLOAT", MPG123_FORCE_FLOAT, 0, 0, true, "Off: signed 16-bit samples only."},
	{Mp3Rule::FLAG, "MPG123_FLOAT_FALLBACK", MPG123_FLOAT_FALLBACK, 1, 0, false,
		"On, the library's default: it orders the formats tried, and only 16-bit ones are offered."},
	{Mp3Rule::FLAG, "MPG123_FORCE_ENDIAN", MPG123_FORCE_ENDIAN, 1, 0, false,
		"On, with MPG123_BIG_ENDIAN off: little-endian samples on every machine, as a WAV file holds them."},
	{Mp3Rule::FLAG, "MPG123_BIG_ENDIAN", MPG123_BIG_ENDIAN, 0, 0, true, "Off: little-endian samples (MPG123_FORCE_ENDIAN)."},
	{Mp3Rule::FLAG, "MPG123_AUTO_RESAMPLE", MPG123_AUTO_RESAMPLE, 0, 0, true,
		"Off: the decoder never converts rates on its own; the loader does, the same way for every format."},
	{Mp3Rule::FLAG, "MPG123_QUIET", MPG123_QUIET, 1, 0, true,
		"On: nothing printed on stderr; failures come back as return codes."},

	// The stream's structure.
	{Mp3Rule::FLAG, "MPG123_NO_RESYNC", MPG123_NO_RESYNC, 0, 0, true,
		"Off: after a damaged frame the decoder looks for the next within MPG123_RESYNC_LIMIT."},
	{Mp3Rule::FLAG, "MPG123_NO_READAHEAD", MPG123_NO_READAHEAD, 0, 0, true,
		"Off: the parser sees the next frame's header before it trusts one, so garbage with an odd valid-looking header "
		"is not played as sound."},
	{Mp3Rule::FLAG, "MPG123_NO_FRANKENSTEIN", MPG123_NO_FRANKENSTEIN, 0, 0, true,
		"Off: a stream that turns into another one midway is announced as a new format, which Mp3Decoder refuses with "
		"the reader's exception; with the flag on the decoder would end quietly there and half the sound would play. "
		"It would also end the sound where an info frame's frame count says, true or not."},
	{Mp3Rule::FLAG, "MPG123_GAPLESS", MPG123_GAPLESS, 1, 0, false,
		"On: the encoder's delay and padding that an info frame tells are cut, so a looped sound has no gap. "
		"Each is at most 4095 samples; a frame count beyond the data cuts nothing at the end."},
	{Mp3Rule::FLAG, "MPG123_IGNORE_INFOFRAME", MPG123_IGNORE_INFOFRAME, 0, 0, true,
		"Off: the info frame is read for gapless playback (it would otherwise play as a frame of silence)."},
	{Mp3Rule::FLAG, "MPG123_IGNORE_STREAMLENGTH", MPG123_IGNORE_STREAMLENGTH, 0, 0, true,
		"Off: gapless playback needs the info frame's frame count; no length a file claims is used otherwise "
		"(a streamed clip's length is unknown until its end)."},
	{Mp3Rule::FLAG, "MPG123_FUZZY", MPG123_FUZZY, 0, 0, true,
		"Off: the decoder never seeks; a seek guessed from a table in the file would land where the file says."},
	{Mp3Rule::FLAG, "MPG123_SEEKBUFFER", MPG123_SEEKBUFFER, 0, 0, true,
		"Off: fed bytes are already buffered; the peek buffer is for the library's own reading."},
	{Mp3Rule::FLAG, "MPG123_NO_PEEK_END", MPG123_NO_PEEK_END, 1, 0, false,
		"On: the decoder never looks at the stream's end for a tag or a length (it is fed from the start)."},
	{Mp3Rule::FLAG, "MPG123_FORCE_SEEKABLE", MPG123_FORCE_SEEKABLE, 0, 0, true,
		"Off: the fed stream is not seekable by the library."},

	// Tags.
	{Mp3Rule::FLAG, "MPG123_SKIP_ID3V2", MPG123_SKIP_ID3V2, 1, 0, true,
		"On: an ID3v2 tag is skipped, not read. A read tag is first allocated at the size it claims, up to 256 MiB, "
		"whatever the file holds; the game uses no tag."},
	{Mp3Rule::FLAG, "MPG123_STORE_RAW_ID3", MPG123_STORE_RAW_ID3, 0, 0, true,
		"Off: a kept raw tag would be allocated at the size it claims, as a read one is."},
	{Mp3Rule::FLAG, "MPG123_PICTURE", MPG123_PICTURE, 0, 0, true, "Off: no picture of a tag is kept."},
	{Mp3Rule::FLAG, "MPG123_PLAIN_ID3TEXT", MPG123_PLAIN_ID3TEXT, 0, 0, false,
		"Off, the library's default: it changes how tag text is kept, and no tag is read."},
};

} // namespace

// The count comes from the array's size, so it follows the table as rows are added or removed; the
// pointer is to static storage and stays valid for the whole run.
Mp3Rule const* mp3Rules(unsigned& count)
{
	count = sizeof(s_rules) / sizeof(s_rules[0]);
	return s_rules;
}

// Mp3Decoder calls this right after mpg123_new, before any feed is opened. It returns at the first
// required refusal, so the rows after it are never applied; the caller then throws and the handle
// is released without decoding.
char const* applyMp3Rules(mpg123_handle_struct* handle)
{
	// Built before any call, because the one FLAGS row must carry every bit at once; a FLAG row
	// with value 0 adds nothing, so its bits stay clear. With the table as it stands, six rows are
	// on: MPG123_FLOAT_FALLBACK, MPG123_FORCE_ENDIAN, MPG123_QUIET, MPG123_GAPLESS,
	// MPG123_NO_PEEK_END and MPG123_SKIP_ID3V2, and the word is those six ORed.
	long flags = 0;
	for (Mp3Rule const& rule : s_rules)
	{
		if (rule.kind == Mp3Rule::FLAG && rule.value)
			flags |= rule.id;
	}
	for (Mp3Rule const& rule : s_rules)
	{
		// Starts at OK so that FLAG and NOTHING rows, which make no call in this loop, can never
		// count as refused.
		int result = MPG123_OK;
		// mpg123_param2 takes both the integer and the floating value, so one call form serves
		// every parameter row whichever half it uses.
		if (rule.kind == Mp3Rule::PARAMETER)
			result = mpg123_param2(handle, static_cast<int>(rule.id), rule.value, rule.fvalue);
		else if (rule.kind == Mp3Rule::FLAGS)
			result = mpg123_param2(handle, MPG123_FLAGS, flags, 0);
		// A refusal of a row that is not required, such as MPG123_START_FRAME, is dropped and the
		// loop goes on; a required one ends the loop and its name goes into the decoder's
		// exception text.
		if (result != MPG123_OK && rule.required)
			return rule.name;
	}

	// The library keeps only the flags it supports: a required one must read back as chosen.
	long got = 0;
	// The floating half of the read-back, which the flag word does not use.
	double unused = 0;
	// A failed read-back is reported under the FLAGS row's name, since no single flag can be
	// checked then.
	if (mpg123_getparam2(handle, MPG123_FLAGS, &got, &unused) != MPG123_OK)
		return "MPG123_FLAGS";
	for (Mp3Rule const& rule : s_rules)
	{
		// An on row must find all its bits set and an off row all of them clear; a mask such as
		// MPG123_FORCE_MONO is compared whole, so any one of its bits left set fails it. For
		// example, MPG123_QUIET (value 1) passes only when got & MPG123_QUIET equals MPG123_QUIET.
		if (rule.kind == Mp3Rule::FLAG && rule.required && (got & rule.id) != (rule.value ? rule.id : 0))
			return rule.name;
	}
	// Null means every required parameter was taken and every required flag reads back as chosen.
	return nullptr;
}

} // audio
