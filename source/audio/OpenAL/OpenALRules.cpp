/*
 * Holds the table of how the OpenAL output treats each context attribute and each source, listener
 * and context parameter, and applies it. Each rule gives a kind, a name and enum, the extension
 * that offers it, how its value is given (a type, the mix's rate, or LEFT for what is left to the
 * library), the values and the reason. appendContextRules turns the attribute rules into the
 * zero-terminated list for context creation, and checkContextRules compares that list with what
 * the device reports. applySourceRules sets every other settable rule on a source, the listener
 * and the context of the calling thread. Missing extensions, refused settings and overridden
 * attributes are each logged once per process through logOnce.
 */
#include "OpenALRules.h"
#include <lang/Debug.h>
#include <mutex>
#include <set>
#include <string>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

namespace audio
{

namespace
{

// AL_SOFT_direct_channels_remix: the value of AL_DIRECT_CHANNELS_SOFT that
// mixes a channel the device lacks into those it has. Older headers lack it.
char const DIRECT_CHANNELS_REMIX[] = "AL_SOFT_direct_channels_remix";
// Replaces the rule's AL_FALSE for AL_DIRECT_CHANNELS_SOFT in setSource when the remix extension
// is present.
int const REMIX_UNMATCHED = 0x0002;

// The stereo pair's angles (radians, left then right): +/-30 degrees, which
// a stereo device pans fully to its left and right.
float const STEREO_ANGLE = 0.52359878f;

// Reason texts that several rows repeat; they are only read as the rows' text.
char const NO_EFFECTS[] = "EFX not used: no filter on the direct path (its default, none), no sends (ALC_MAX_AUXILIARY_SENDS 0)";
char const NO_DISTANCE[] = "no attenuation by distance: rolloff 0 and distance model none";
char const NO_CONES[] = "omnidirectional source (AL_DIRECTION zero): cones do not apply";
char const NO_OFFSETS[] = "not used: the refill follows the processed buffers, the engine's clock is its own";
char const NO_DOPPLER[] = "Doppler off (context factor 0, every velocity zero): unused";
char const DITHER[] = "sample-type; dither and dither-depth: dithering of 8- and 16-bit output is on by default and adds "
					  "up to one step of noise to every sample, silence included; no attribute of this library turns it off";

// A short alias so that each row of the table fits.
typedef OpenALRule R;

// Rows are applied in table order. For INT, FLOAT, FLOAT2 and FLOAT3 the values hold the setting
// (an INT's value stored as a float), MIX_RATE takes the mix's rate at run time, and a LEFT row is
// never set and only records why. The last text, where not null, names the library's own settings
// that reach the parameter.
OpenALRule const RULES[] = {
	// Context attributes.
	{R::ATTRIBUTE, "ALC_FREQUENCY", ALC_FREQUENCY, nullptr, R::MIX_RATE, {},
		"the mix's own rate: the library does not resample the mix where the device takes that rate. Where it "
		"does not (a rate forced by the player, HRTF forced on, a device of fixed rates) the device runs at its "
		"rate, the library resamples the mix with its resampler, and the output logs the rate it got",
		"frequency beats the attribute; hrtf = true forces the rate of its data set (44100 or 48000 Hz)"},
	{R::ATTRIBUTE, "ALC_REFRESH", ALC_REFRESH, nullptr, R::LEFT, {},
		"the device's mixing period is the player's: the queue of six buffers of 1/40 s feeds whatever it is",
		"period_size, periods"},
	{R::ATTRIBUTE, "ALC_SYNC", ALC_SYNC, nullptr, R::INT, {ALC_FALSE},
		"the library mixes on its own thread; a synchronous context is not offered", nullptr},
	{R::ATTRIBUTE, "ALC_MONO_SOURCES", ALC_MONO_SOURCES, nullptr, R::LEFT, {},
		"the output's one source is a stereo one (a mono mix is handed over as two equal channels); the library "
		"takes a request of none as no request and keeps its own count, which costs only unused slots",
		"sources"},
	{R::ATTRIBUTE, "ALC_STEREO_SOURCES", ALC_STEREO_SOURCES, nullptr, R::INT, {1},
		"the output's one source", "sources lowers the total"},
	{R::ATTRIBUTE, "ALC_MAX_AUXILIARY_SENDS", ALC_MAX_AUXILIARY_SENDS, "ALC_EXT_EFX", R::INT, {0},
		"no effects: the mix is final", "sends lowers it"},
	{R::ATTRIBUTE, "ALC_HRTF_SOFT", ALC_HRTF_SOFT, "ALC_SOFT_HRTF", R::INT, {ALC_FALSE},
		"off: by default the library turns HRTF on for headphones and plays a stereo source as two virtual "
		"speakers at +/-30 degrees, filtered, which colours a final mix",
		"hrtf = true beats the attribute (logged); the source's direct channels still pass the mix by it"},
	{R::ATTRIBUTE, "ALC_HRTF_ID_SOFT", ALC_HRTF_ID_SOFT, "ALC_SOFT_HRTF", R::LEFT, {},
		"HRTF off: no data set to choose", "default-hrtf, hrtf-paths, where hrtf = true"},
	{R::ATTRIBUTE, "ALC_HRTF_STATUS_SOFT", ALC_HRTF_STATUS_SOFT, "ALC_SOFT_HRTF", R::LEFT, {},
		"read only, reported among the context's attributes; the output logs ALC_HRTF_SOFT when HRTF stays on", nullptr},
	{R::ATTRIBUTE, "ALC_OUTPUT_LIMITER_SOFT", ALC_OUTPUT_LIMITER_SOFT, "ALC_SOFT_output_limiter", R::INT, {ALC_FALSE},
		"off: the mixer clamps sample by sample; a limiter would ride the gain of loud passages",
		"output-limiter = true beats the attribute (logged)"},
	{R::ATTRIBUTE, "ALC_FORMAT_CHANNELS_SOFT", ALC_FORMAT_CHANNELS_SOFT, "ALC_SOFT_loopback", R::LEFT, {},
		"loopback devices only: the silent output's render format (SilentDrain); a device's channels are the "
		"player's, the mix's two going to its front left and right",
		"channels"},
	{R::ATTRIBUTE, "ALC_FORMAT_TYPE_SOFT", ALC_FORMAT_TYPE_SOFT, "ALC_SOFT_loopback", R::LEFT, {},
		"loopback devices only: the silent output's render format (SilentDrain)", DITHER},
	{R::ATTRIBUTE, "ALC_DEFAULT_FILTER_ORDER", ALC_DEFAULT_FILTER_ORDER, "ALC_EXT_DEFAULT_FILTER_ORDER", R::LEFT, {},
		"not offered by this library; the mix goes through no filter", nullptr},

	// The source.
	{R::SOURCE, "AL_SOURCE_RELATIVE", AL_SOURCE_RELATIVE, nullptr, R::INT, {AL_TRUE},
		"with its position at the origin: at the listener, wherever the listener is", nullptr},
	{R::SOURCE, "AL_POSITION", AL_POSITION, nullptr, R::FLOAT3, {0.f, 0.f, 0.f}, "the origin: at the listener", nullptr},
	{R::SOURCE, "AL_VELOCITY", AL_VELOCITY, nullptr, R::FLOAT3, {0.f, 0.f, 0.f}, "still: no Doppler", nullptr},
	{R::SOURCE, "AL_DIRECTION", AL_DIRECTION, nullptr, R::FLOAT3, {0.f, 0.f, 0.f}, "none: omnidirectional", nullptr},
	{R::SOURCE, "AL_CONE_INNER_ANGLE", AL_CONE_INNER_ANGLE, nullptr, R::LEFT, {}, NO_CONES, nullptr},
	{R::SOURCE, "AL_CONE_OUTER_ANGLE", AL_CONE_OUTER_ANGLE, nullptr, R::LEFT, {}, NO_CONES, nullptr},
	{R::SOURCE, "AL_CONE_OUTER_GAIN", AL_CONE_OUTER_GAIN, nullptr, R::LEFT, {}, NO_CONES, nullptr},
	{R::SOURCE, "AL_ORIENTATION", AL_ORIENTATION, nullptr, R::LEFT, {},
		"turns the sound field of an ambisonic (B-Format) buffer; the mix is plain stereo", nullptr},
	{R::SOURCE, "AL_PITCH", AL_PITCH, nullptr, R::FLOAT, {1.f}, "1: any other pitch resamples the mix", nullptr},
	{R::SOURCE, "AL_LOOPING", AL_LOOPING, nullptr, R::INT, {AL_FALSE},
		"off: the queue streams; a looping queue would play stale buffers again", nullptr},
	{R::SOURCE, "AL_BUFFER", AL_BUFFER, nullptr, R::LEFT, {},
		"the queue of mixed buffers (alSourceQueueBuffers); 0 when the source is released", nullptr},
	{R::SOURCE, "AL_GAIN", AL_GAIN, nullptr, R::LEFT, {},
		"the master volume (setMasterVolume), within AL_MIN_GAIN and AL_MAX_GAIN",
		"volume-adjust scales every source"},
	{R::SOURCE, "AL_MIN_GAIN", AL_MIN_GAIN, nullptr, R::LEFT, {}, "read: bounds the master volume", nullptr},
	{R::SOURCE, "AL_MAX_GAIN", AL_MAX_GAIN, nullptr, R::LEFT, {}, "read: bounds the master volume", nullptr},
	{R::SOURCE, "AL_SOURCE_STATE", AL_SOURCE_STATE, nullptr, R::LEFT, {},
		"read: a source that ran dry is played again", nullptr},
	{R::SOURCE, "AL_BUFFERS_QUEUED", AL_BUFFERS_QUEUED, nullptr, R::LEFT, {}, "read only; not used", nullptr},
	{R::SOURCE, "AL_BUFFERS_PROCESSED", AL_BUFFERS_PROCESSED, nullptr, R::LEFT, {},
		"read: the refill mixes the played buffers again", nullptr},
	{R::SOURCE, "AL_REFERENCE_DISTANCE", AL_REFERENCE_DISTANCE, nullptr, R::LEFT, {}, NO_DISTANCE, nullptr},
	{R::SOURCE, "AL_ROLLOFF_FACTOR", AL_ROLLOFF_FACTOR, nullptr, R::FLOAT, {0.f}, NO_DISTANCE, nullptr},
	{R::SOURCE, "AL_MAX_DISTANCE", AL_MAX_DISTANCE, nullptr, R::LEFT, {}, NO_DISTANCE, nullptr},
	{R::SOURCE, "AL_SEC_OFFSET", AL_SEC_OFFSET, nullptr, R::LEFT, {}, NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SAMPLE_OFFSET", AL_SAMPLE_OFFSET, nullptr, R::LEFT, {}, NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_BYTE_OFFSET", AL_BYTE_OFFSET, nullptr, R::LEFT, {}, NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SOURCE_TYPE", AL_SOURCE_TYPE, nullptr, R::LEFT, {},
		"read only: streaming once buffers are queued", nullptr},
	{R::SOURCE, "AL_DIRECT_CHANNELS_SOFT", AL_DIRECT_CHANNELS_SOFT, "AL_SOFT_direct_channels", R::INT, {AL_FALSE},
		"where the library offers AL_SOFT_direct_channels_remix, AL_REMIX_UNMATCHED_SOFT: each channel of the mix "
		"goes straight to the device's channel of its name, past HRTF (even one the player forces) and past the "
		"spread of a stereo source over surround speakers, and a channel the device lacks is mixed into those it "
		"has. Without it, off: plain direct channels would drop the mix on a device with no front left and right "
		"(channels = mono, or a mono sink), so the source takes the library's panning (exact on stereo, spread "
		"over surround, mixed down on mono)",
		"channels"},
	{R::SOURCE, "AL_STEREO_ANGLES", AL_STEREO_ANGLES, "AL_EXT_STEREO_ANGLES", R::FLOAT2, {STEREO_ANGLE, -STEREO_ANGLE},
		"used only without direct channels: the pair at +/-30 degrees, which a stereo device pans fully left and right",
		nullptr},
	{R::SOURCE, "AL_SOURCE_RADIUS", AL_SOURCE_RADIUS, "AL_EXT_SOURCE_RADIUS", R::FLOAT, {0.f}, "a point: no spread", nullptr},
	{R::SOURCE, "AL_SAMPLE_OFFSET_LATENCY_SOFT", AL_SAMPLE_OFFSET_LATENCY_SOFT, "AL_SOFT_source_latency", R::LEFT, {},
		NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SEC_OFFSET_LATENCY_SOFT", AL_SEC_OFFSET_LATENCY_SOFT, "AL_SOFT_source_latency", R::LEFT, {},
		NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SAMPLE_OFFSET_CLOCK_SOFT", AL_SAMPLE_OFFSET_CLOCK_SOFT, nullptr, R::LEFT, {}, NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SEC_OFFSET_CLOCK_SOFT", AL_SEC_OFFSET_CLOCK_SOFT, nullptr, R::LEFT, {}, NO_OFFSETS, nullptr},
	{R::SOURCE, "AL_SOURCE_RESAMPLER_SOFT", AL_SOURCE_RESAMPLER_SOFT, "AL_SOFT_source_resampler", R::LEFT, {},
		"unused where the device runs at the mix's rate (ALC_FREQUENCY taken); where it does not, the rate "
		"was the player's choice, and so is the resampler",
		"resampler"},
	{R::SOURCE, "AL_SOURCE_SPATIALIZE_SOFT", AL_SOURCE_SPATIALIZE_SOFT, "AL_SOFT_source_spatialize", R::INT, {AL_FALSE},
		"off: the source is the mix, not a sound in space", nullptr},
	{R::SOURCE, "AL_DISTANCE_MODEL", AL_DISTANCE_MODEL, "AL_EXT_source_distance_model", R::INT, {AL_NONE},
		"none, should the source's own model ever apply", nullptr},
	{R::SOURCE, "AL_DOPPLER_FACTOR", AL_DOPPLER_FACTOR, nullptr, R::LEFT, {},
		"the library takes the factor per source too: Doppler off (context factor 0, every velocity zero)", nullptr},
	{R::SOURCE, "AL_DIRECT_FILTER", AL_DIRECT_FILTER, "ALC_EXT_EFX", R::LEFT, {}, NO_EFFECTS, nullptr},
	{R::SOURCE, "AL_AUXILIARY_SEND_FILTER", AL_AUXILIARY_SEND_FILTER, "ALC_EXT_EFX", R::LEFT, {}, NO_EFFECTS, nullptr},
	{R::SOURCE, "AL_AIR_ABSORPTION_FACTOR", AL_AIR_ABSORPTION_FACTOR, "ALC_EXT_EFX", R::LEFT, {}, NO_EFFECTS, nullptr},
	{R::SOURCE, "AL_ROOM_ROLLOFF_FACTOR", AL_ROOM_ROLLOFF_FACTOR, "ALC_EXT_EFX", R::LEFT, {}, NO_EFFECTS, nullptr},
	{R::SOURCE, "AL_CONE_OUTER_GAINHF", AL_CONE_OUTER_GAINHF, "ALC_EXT_EFX", R::LEFT, {}, NO_CONES, nullptr},
	{R::SOURCE, "AL_DIRECT_FILTER_GAINHF_AUTO", AL_DIRECT_FILTER_GAINHF_AUTO, "ALC_EXT_EFX", R::LEFT, {},
		"only follows distance and cones, of which there are none", nullptr},
	{R::SOURCE, "AL_AUXILIARY_SEND_FILTER_GAIN_AUTO", AL_AUXILIARY_SEND_FILTER_GAIN_AUTO, "ALC_EXT_EFX", R::LEFT, {},
		NO_EFFECTS, nullptr},
	{R::SOURCE, "AL_AUXILIARY_SEND_FILTER_GAINHF_AUTO", AL_AUXILIARY_SEND_FILTER_GAINHF_AUTO, "ALC_EXT_EFX", R::LEFT, {},
		NO_EFFECTS, nullptr},

	// The listener.
	{R::LISTENER, "AL_GAIN", AL_GAIN, nullptr, R::FLOAT, {1.f}, "1: the volume is the source's (setMasterVolume)", nullptr},
	{R::LISTENER, "AL_POSITION", AL_POSITION, nullptr, R::LEFT, {},
		"the source is relative to the listener: the listener's place does not reach it", nullptr},
	{R::LISTENER, "AL_VELOCITY", AL_VELOCITY, nullptr, R::FLOAT3, {0.f, 0.f, 0.f}, "still: no Doppler", nullptr},
	{R::LISTENER, "AL_ORIENTATION", AL_ORIENTATION, nullptr, R::LEFT, {},
		"the source is relative to the listener, at its origin: no direction to turn", nullptr},
	{R::LISTENER, "AL_METERS_PER_UNIT", AL_METERS_PER_UNIT, "ALC_EXT_EFX", R::LEFT, {}, NO_EFFECTS, nullptr},

	// The context.
	{R::CONTEXT, "AL_DISTANCE_MODEL", AL_DISTANCE_MODEL, nullptr, R::INT, {AL_NONE}, NO_DISTANCE, nullptr},
	{R::CONTEXT, "AL_DOPPLER_FACTOR", AL_DOPPLER_FACTOR, nullptr, R::FLOAT, {0.f}, "0: no Doppler shift", nullptr},
	{R::CONTEXT, "AL_SPEED_OF_SOUND", AL_SPEED_OF_SOUND, nullptr, R::LEFT, {}, NO_DOPPLER, nullptr},
	{R::CONTEXT, "AL_DOPPLER_VELOCITY", AL_DOPPLER_VELOCITY, nullptr, R::LEFT, {}, NO_DOPPLER, nullptr},
	{R::CONTEXT, "AL_SOURCE_DISTANCE_MODEL", AL_SOURCE_DISTANCE_MODEL, "AL_EXT_source_distance_model", R::INT, {AL_FALSE},
		"off: the context's model (none) holds for the source", nullptr},
	{R::CONTEXT, "AL_DEFERRED_UPDATES_SOFT", AL_DEFERRED_UPDATES_SOFT, "AL_SOFT_deferred_updates", R::LEFT, {},
		"not used: the source is set up before it plays", nullptr},
	{R::CONTEXT, "AL_GAIN_LIMIT_SOFT", AL_GAIN_LIMIT_SOFT, "AL_SOFT_gain_clamp_ex", R::LEFT, {},
		"read only: the highest gain; the master volume stays within AL_MAX_GAIN", nullptr},
	{R::CONTEXT, "AL_DEFAULT_RESAMPLER_SOFT", AL_DEFAULT_RESAMPLER_SOFT, "AL_SOFT_source_resampler", R::LEFT, {},
		"read only: see the source's AL_SOURCE_RESAMPLER_SOFT", "resampler"},
};

// Guards the set of logged lines, since outputs may be made from several threads.
std::mutex logLock;

// Logs line once a process: each output made would repeat it.
void logOnce(std::string const& line)
{
	std::lock_guard<std::mutex> lock(logLock);
	// Lines are compared whole: the same text is printed only the first time, a line with other
	// numbers in it prints again.
	static std::set<std::string> logged;
	if (logged.insert(line).second)
		lang::Debug::printf("AudioOutput: %s\n", line.c_str());
}

// A rule without an extension is core OpenAL and always applies.
bool offered(OpenALRule const& rule, ALCdevice* device)
{
	if (!rule.extension)
		return true;
	// Attribute rules and extensions whose third letter is C ("ALC_EXT_EFX") are asked of the
	// device; the others ("AL_EXT_SOURCE_RADIUS", third letter '_') are asked of the current
	// context.
	bool const present = rule.kind == OpenALRule::ATTRIBUTE || rule.extension[2] == 'C' ?
							 alcIsExtensionPresent(device, rule.extension) == ALC_TRUE :
							 alIsExtensionPresent(rule.extension) == AL_TRUE;
	if (!present)
		logOnce(std::string("the sound library lacks ") + rule.extension + ": " + rule.name + " left to it");
	return present;
}

void setSource(unsigned source, OpenALRule const& rule)
{
	// An INT's value is stored as a float in the table: AL_TRUE, 1.0, becomes 1.
	int value = static_cast<int>(rule.values[0]);
	// Whatever the table says, direct channels are on only with remixing and otherwise off.
	if (rule.param == AL_DIRECT_CHANNELS_SOFT)
		value = alIsExtensionPresent(DIRECT_CHANNELS_REMIX) ? REMIX_UNMATCHED : AL_FALSE;
	// FLOAT2 and FLOAT3 rows pass their value array whole; LEFT and MIX_RATE rows never reach
	// this, since applySourceRules skips LEFT rows and only attribute rows take MIX_RATE.
	switch (rule.value)
	{
	case OpenALRule::INT:
		alSourcei(source, rule.param, value);
		break;
	case OpenALRule::FLOAT:
		alSourcef(source, rule.param, rule.values[0]);
		break;
	default:
		alSourcefv(source, rule.param, rule.values);
		break;
	}
}

void setListener(OpenALRule const& rule)
{
	// Listener rows are FLOAT or FLOAT3, the latter passed as a vector.
	if (rule.value == OpenALRule::FLOAT)
		alListenerf(rule.param, rule.values[0]);
	else
		alListenerfv(rule.param, rule.values);
}

void setContext(OpenALRule const& rule)
{
	// Each context parameter has its own OpenAL call, so a settable context row needs a case here.
	switch (rule.param)
	{
	case AL_DISTANCE_MODEL:
		// The table keeps AL_NONE as a float; it is cast back to the enum.
		alDistanceModel(static_cast<ALenum>(rule.values[0]));
		break;
	case AL_DOPPLER_FACTOR:
		alDopplerFactor(rule.values[0]);
		break;
	case AL_SOURCE_DISTANCE_MODEL:
		// A nonzero value enables the per-source distance model; the table's AL_FALSE disables it.
		if (rule.values[0] != 0.f)
			alEnable(rule.param);
		else
			alDisable(rule.param);
		break;
	default:
		// Reached only by a settable context row that has no case above; it is reported and left
		// unset.
		logOnce(std::string("no way to set ") + rule.name);
		break;
	}
}

} // namespace

OpenALRule const* openALRules(unsigned& count)
{
	// The number of rows in the table, for callers that walk it.
	count = sizeof(RULES) / sizeof(RULES[0]);
	return RULES;
}

// Builds the attributes as pairs of enum and value, skipping LEFT rows and those the device does
// not offer. At 44100 Hz the list begins ALC_FREQUENCY, 44100, then ALC_SYNC, ALC_FALSE,
// ALC_STEREO_SOURCES, 1, and so on.
void appendContextRules(std::vector<int>& attributes, ALCdevice_struct* device, int sampleRate)
{
	for (OpenALRule const& rule : RULES)
	{
		if (rule.kind != OpenALRule::ATTRIBUTE || rule.value == OpenALRule::LEFT || !offered(rule, device))
			continue;
		attributes.push_back(rule.param);
		attributes.push_back(rule.value == OpenALRule::MIX_RATE ? sampleRate : static_cast<int>(rule.values[0]));
	}
	// The zero that ends the list for context creation and for checkContextRules.
	attributes.push_back(0);
}

void checkContextRules(ALCdevice_struct* device, std::vector<int> const& attributes)
{
	ALCint size = 0;
	// A size of zero or less, including a query that fails and leaves it at 0, skips the check.
	alcGetIntegerv(device, ALC_ATTRIBUTES_SIZE, 1, &size);
	if (size <= 0)
		return;
	std::vector<ALCint> got(static_cast<size_t>(size));
	alcGetIntegerv(device, ALC_ALL_ATTRIBUTES, size, got.data());
	// Walks the requested pairs up to the terminating zero and, for each, every reported pair;
	// only a reported value that differs from the request is logged, and a request the device does
	// not report at all logs nothing.
	for (size_t i = 0; i + 1 < attributes.size() && attributes[i]; i += 2)
	{
		for (size_t j = 0; j + 1 < got.size() && got[j]; j += 2)
		{
			if (got[j] != attributes[i] || got[j + 1] == attributes[i + 1])
				continue;
			char const* name = "?";
			// Looks the enum up among the attribute rows for the message; "?" when none matches.
			for (OpenALRule const& rule : RULES)
				if (rule.kind == OpenALRule::ATTRIBUTE && rule.param == attributes[i])
					name = rule.name;
			// Goes through logOnce, so a difference kept on every output made is logged only once.
			logOnce(std::string("the sound library keeps ") + name + " at " + std::to_string(got[j + 1]) + " where the engine asks " +
					std::to_string(attributes[i + 1]) + " (the player's configuration)");
		}
	}
}

void applySourceRules(unsigned source)
{
	// Prefers the context current on this thread, then the process-wide one, so the device's
	// extensions are those of the context the calls below reach.
	ALCcontext* context = alcGetThreadContext();
	if (!context)
		context = alcGetCurrentContext();
	// Without a context, offered queries the extensions with a null device.
	ALCdevice* const device = context ? alcGetContextsDevice(context) : nullptr;
	// Clears any earlier error, so the error read after each setting belongs to that rule.
	alGetError();
	for (OpenALRule const& rule : RULES)
	{
		// Attribute rows belong to context creation and LEFT rows are never set, so both are
		// skipped here, as are rows the library does not offer.
		if (rule.kind == OpenALRule::ATTRIBUTE || rule.value == OpenALRule::LEFT || !offered(rule, device))
			continue;
		if (rule.kind == OpenALRule::SOURCE)
			setSource(source, rule);
		else if (rule.kind == OpenALRule::LISTENER)
			setListener(rule);
		else
			setContext(rule);
		// A refused setting is logged and the remaining rules are still applied.
		ALenum const error = alGetError();
		if (error != AL_NO_ERROR)
			logOnce(std::string("the sound library refuses ") + rule.name + " (error " + std::to_string(error) + ")");
	}
}

} // audio
