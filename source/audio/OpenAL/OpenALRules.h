#pragma once

#include <vector>

struct ALCdevice_struct;

namespace audio
{

/**
 * One choice the sound library (OpenAL Soft, through al.h, alc.h, alext.h
 * and efx.h) offers over what is heard, and the engine's answer: a context
 * attribute, a property of the one source or of the listener, or a state of
 * the context; set to a value, or left (the row says why). The engine mixes
 * every sound itself, so the library is to pass the final mix straight to
 * the device: no virtual speakers, no resampling where the device takes
 * the mix's rate, no limiter, no distance, no Doppler, no effects. Every
 * such choice is a row of the one table (openALRules()); none is left to
 * the library's default unsaid.
 */
struct OpenALRule
{
	enum Kind
	{
		/** An attribute of alcCreateContext. */
		ATTRIBUTE,
		/** A property of the output's source (alSource*). */
		SOURCE,
		/** A property of the listener (alListener*). */
		LISTENER,
		/** A state of the context (alDistanceModel, alDopplerFactor, alSpeedOfSound, alDopplerVelocity, alEnable). */
		CONTEXT,
	};
	enum Value
	{
		/** Not set: why says why. */
		LEFT,
		/** Set to the integer values[0]. */
		INT,
		/** Set to the float values[0]. */
		FLOAT,
		/** Set to the two floats values[0..1]. */
		FLOAT2,
		/** Set to the three floats values[0..2]. */
		FLOAT3,
		/** Set to the mix's own sample rate (ATTRIBUTE). */
		MIX_RATE,
	};
	Kind kind;
	/** The name in the library's headers. */
	char const* name;
	/** Its number. */
	int param;
	/** The extension that offers it (alcIsExtensionPresent for ATTRIBUTE, alIsExtensionPresent otherwise); null: the core. */
	char const* extension;
	Value value;
	float values[3];
	char const* why;
	/** What the player's alsoft.conf or ALSOFT_* variables can still change here; null: nothing. */
	char const* player;
};

/** The rules, and their count. */
OpenALRule const* openALRules(unsigned& count);

/**
 * Appends to attributes (a list of pairs, as alcCreateContext takes them)
 * every ATTRIBUTE row that sets something and that device offers, with
 * sampleRate for MIX_RATE, then the closing zero. A row whose extension
 * the device lacks is logged (once a process) and skipped.
 */
void appendContextRules(std::vector<int>& attributes, ALCdevice_struct* device, int sampleRate);

/**
 * Compares the attributes the device's context runs with (ALC_ALL_ATTRIBUTES)
 * with those asked (attributes, zero terminated) and logs one line (once a
 * process) for each the library did not take: the player's alsoft.conf
 * beats some of them (a rate or HRTF forced there).
 */
void checkContextRules(ALCdevice_struct* device, std::vector<int> const& attributes);

/**
 * Applies the SOURCE rows to source and the LISTENER and CONTEXT rows to the
 * calling thread's current context, where the library offers them; one
 * log line (once a process) for each it lacks or refuses. Leaves the
 * library's error state clear.
 */
void applySourceRules(unsigned source);

} // audio
