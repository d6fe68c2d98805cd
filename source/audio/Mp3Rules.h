#pragma once

struct mpg123_handle_struct;

namespace audio
{

/**
 * One choice the MP3 decoding library (libmpg123) offers through
 * mpg123_param: a parameter of its enum mpg123_parms or a flag bit of its
 * enum mpg123_param_flags, and the engine's choice with the reason. Every
 * one is a row of the one table (mp3Rules()), set on every decoder even
 * where the choice is the library's default, which its documentation says
 * may change between versions.
 */
struct Mp3Rule
{
	enum Kind
	{
		/** A parameter, set to value (and fvalue, for the library's floating ones). */
		PARAMETER,
		/** MPG123_FLAGS: set to every FLAG row that is on, at once. */
		FLAGS,
		/** A bit (or mask, MPG123_FORCE_MONO) of MPG123_FLAGS: set when value is 1, clear when 0. */
		FLAG,
		/** A parameter not set: the row says why. */
		NOTHING,
	};
	Kind kind;
	/** The enumerator's name in the library's header. */
	char const* name;
	/** The enumerator: the parameter, or the flag's bits. */
	long id;
	long value;
	double fvalue;
	/**
	 * Whether a refusal by the library fails the decoder. A row that is not
	 * required keeps the library's own behaviour when refused (this version
	 * takes no START_FRAME, for one, and starts at the first frame anyway).
	 */
	bool required;
	char const* why;
};

/** The rules, and their count. */
Mp3Rule const* mp3Rules(unsigned& count);

/**
 * Applies every rule to a new handle, before its stream is opened, and
 * reads the flags back.
 * @return Null, or the name of the first required rule the library refused
 *         (the handle must not decode then).
 */
char const* applyMp3Rules(mpg123_handle_struct* handle);

} // audio
