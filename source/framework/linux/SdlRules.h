#pragma once

namespace framework
{

/**
 * One hint of SDL 2.26 (SDL_hints.h) and the shell's choice for it. Every
 * SDL_HINT_ the header defines is named by one row of sdlRules(), none by
 * two: a hint the shell sets, one its code sets where the value is known,
 * or one left to SDL's default (and to the player's environment), with the
 * reason.
 *
 * Every hint can also be given by the player's environment, in the
 * variable of the hint's own name (SDL_<NAME>). A row the player may
 * override is set at SDL's lowest priority, so such a variable wins; one
 * the player may not is set at SDL_HINT_OVERRIDE, where a different value
 * would break the shell.
 */
struct SdlRule
{
	enum Kind
	{
		/** Set to value by applySdlRules(), before SDL's video starts. */
		SET,
		/** Set by the shell's code where the value becomes known (the row says where). */
		CODE,
		/** Not set: SDL's default, or the player's variable, holds (the row says why either does). */
		LEFT,
	};
	Kind kind;
	/** The hints' macro names, separated by spaces; SET rows name one. */
	char const* names;
	/** SET, CODE: the hint (the macro's value, also its environment variable's name); null for LEFT. */
	char const* hint;
	/** SET: the value set; CODE: what the code sets, in words. */
	char const* value;
	/** SET, CODE: whether the player's environment variable wins over our value. */
	bool playerMayOverride;
	char const* why;
};

/** The rules, and their count. */
SdlRule const* sdlRules(unsigned& count);

/**
 * Sets every SET row's hint: at SDL's lowest priority where the player
 * may override, else at SDL_HINT_OVERRIDE. Main thread, before any SDL
 * subsystem starts (some hints are read only then).
 */
void applySdlRules();

} // framework
