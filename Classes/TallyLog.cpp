/*
 * Formats and writes the agent's debug lines. An atomic switch decides whether tallyLog does
 * anything at all. tallyFormat expands a printf-like pattern by handing each conversion spec to
 * the next TallyLogArg. The finished line goes to a replaceable sink kept under a mutex in a
 * holder that is never destroyed.
 */
#include "TallyLog.h"
#include <lang/Debug.h>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{

std::atomic<bool> s_debugLog(false);

/** Where the debug lines go, under its lock. */
struct LogSink
{
	std::mutex mutex;
	std::function<void(std::string const&)> function;
};

/** Never destroyed: detached threads may still log while the process exits. */
LogSink& logSink()
{
	static LogSink* const s_sink = new LogSink;
	return *s_sink;
}

} // namespace

std::string tallyDateText(TallyOptionalDate date)
{
	if (!date)
		return "(null)";
	// Dates count millionths of a second. The division rounds toward zero, so a negative date with
	// a remainder steps back one more second; for example, -1 becomes -1 s and prints as
	// 1969-12-31 23:59:59 +0000.
	int64_t seconds = *date / 1000000;
	if (*date % 1000000 < 0)
		--seconds;
	time_t t = static_cast<time_t>(seconds);
	struct tm parts;
	if (!gmtime_r(&t, &parts))
		return "(invalid date)";
	char buf[64];
	snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
	         parts.tm_hour, parts.tm_min, parts.tm_sec);
	return buf;
}

std::string TallyLogArg::format(std::string const& spec) const
{
	char conversion = spec.back();
	// flags keeps the leading percent sign with width and precision; for "%5d" it is "%5", which
	// the integer branch turns into "%5lld" to match the 64-bit value.
	std::string flags = spec.substr(0, spec.size() - 1);
	char buf[512];
	if (conversion == '@' || conversion == 's')
	{
		if (m_kind == TEXT)
			return m_text;
		if (m_kind == INTEGER)
			return std::to_string(m_integer);
		if (m_kind == REAL)
			return format("%f");
		return format("%p");
	}
	if (conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x' || conversion == 'X')
	{
		// A text or address argument under an integer conversion prints as 0.
		int64_t value = m_kind == INTEGER ? m_integer : m_kind == REAL ? static_cast<int64_t>(m_real) : 0;
		std::string f = flags + "ll" + conversion;
		snprintf(buf, sizeof(buf), f.c_str(), static_cast<long long>(value));
		return buf;
	}
	if (conversion == 'f' || conversion == 'g' || conversion == 'e')
	{
		double value = m_kind == REAL ? m_real : m_kind == INTEGER ? static_cast<double>(m_integer) : 0.0;
		snprintf(buf, sizeof(buf), spec.c_str(), value);
		return buf;
	}
	if (conversion == 'p')
	{
		snprintf(buf, sizeof(buf), "%p", m_kind == ADDRESS ? m_address : nullptr);
		return buf;
	}
	// An unknown conversion letter gives the text, which is empty for non-text arguments.
	return m_text;
}

std::string tallyFormat(char const* pattern, std::initializer_list<TallyLogArg> args)
{
	std::string out;
	auto next = args.begin();
	for (char const* p = pattern; *p; ++p)
	{
		if (*p != '%')
		{
			out += *p;
			continue;
		}
		if (p[1] == '%')
		{
			out += '%';
			++p;
			continue;
		}
		// A conversion: flags, width and precision, then the letter.
		std::string spec = "%";
		++p;
		while (*p && std::string("-+ #0123456789.").find(*p) != std::string::npos && spec.size() < 16)
			spec += *p++;
		// Length modifiers are dropped because format adds its own "ll" for integers.
		while (*p == 'l' || *p == 'h')
			++p;
		if (!*p)
			break;
		spec += *p;
		// Conversions beyond the last argument expand to nothing, and extra arguments are ignored.
		if (next != args.end())
			out += (next++)->format(spec);
	}
	return out;
}

void setTallyDebugLogEnabled(bool enabled)
{
	s_debugLog = enabled;
}

bool tallyDebugLogEnabled()
{
	return s_debugLog;
}

void tallyLog(char const* pattern, std::initializer_list<TallyLogArg> args)
{
	// Checked before formatting, so disabled logging builds no strings.
	if (!tallyDebugLogEnabled())
		return;
	std::string line = tallyFormat(pattern, args);
	LogSink& s = logSink();
	std::lock_guard<std::mutex> lock(s.mutex);
	// The sink runs with the mutex held, and std::mutex is not recursive, so a sink must not call
	// tallyLog or setTallyLogSink.
	if (s.function)
		s.function(line);
	else
		lang::Debug::printf("%s\n", line.c_str());
}

void setTallyLogSink(std::function<void(std::string const&)> function)
{
	LogSink& s = logSink();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.function = std::move(function);
}
