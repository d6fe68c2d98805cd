/*
 * Answers each system question on Linux from a replacement given to set() when there is one, else
 * from the system: uname, sysfs files, sysconf, environment variables and the /etc/localtime link.
 * One never-destroyed state holds the replacements, the orientation and the screen size, and its
 * mutex also guards the alert hook; each accessor copies what it needs under that lock and works
 * outside it. set() swaps all replacements at once and counts a generation, which TallyUtil uses
 * to drop its kept version number.
 */
#include "TallyPlatform.h"
#include <io/detail/detail.h>
#include <lang/Debug.h>
#include <lang/System.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

/** The values set, under their lock. */
struct PlatformState
{
	// Guards values, orientation, screen and the alert hook.
	std::mutex mutex;
	TallyPlatform::Values values;
	// Starts at 1, portrait; set() leaves this and the screen alone, as they are not among the
	// values.
	int orientation = 1;
	std::optional<std::pair<double, double>> screen;
};

/** Never destroyed: send threads may still ask for the values while the process exits. */
PlatformState& platformState()
{
	static PlatformState* const s_state = new PlatformState;
	return *s_state;
}

// Whether the values hold a clock: the system clock is read without the lock.
std::atomic<bool> s_clockReplaced(false);

// Counted by each set() and read without the lock.
std::atomic<uint64_t> s_generation(0);

/** The first line of a small system file, or "" when it cannot be read. */
std::string firstLine(char const* path)
{
	std::ifstream in(path);
	std::string line;
	if (in)
		std::getline(in, line);
	// A missing file leaves the line empty; it is cut to 256 bytes here and to 64 by
	// cleanSystemText.
	return line.substr(0, 256);
}

template <class T>
std::optional<T> replaced(std::optional<T> TallyPlatform::Values::*field)
{
	PlatformState& s = platformState();
	std::lock_guard<std::mutex> lock(s.mutex);
	// The optional is copied under the lock, so the caller tests and uses a copy that a concurrent
	// set() cannot change.
	return s.values.*field;
}

} // namespace

std::string TallyPlatform::cleanSystemText(std::string const& text)
{
	std::string out;
	for (char c : text)
	{
		// Only kept bytes count toward 64, so dropped newlines or control bytes do not shorten the
		// result: "6.1.0\n" gives "6.1.0".
		if (out.size() >= 64)
			break;
		if (c >= 0x20 && c < 0x7F)
			out += c;
	}
	return out;
}

void TallyPlatform::set(Values const& values)
{
	{
		PlatformState& s = platformState();
		std::lock_guard<std::mutex> lock(s.mutex);
		s.values = values;
		// Written under the lock with the values, so now() seeing it true and then reading the
		// clock at worst finds an empty clock after a later set().
		s_clockReplaced = static_cast<bool>(values.clock);
		s_generation.fetch_add(1);
	}
}

uint64_t TallyPlatform::generation()
{
	return s_generation.load();
}

TallyDate TallyPlatform::now()
{
	if (!s_clockReplaced.load(std::memory_order_acquire))
		return lang::System::currentTimeMicros();
	std::function<TallyDate()> clock;
	{
		PlatformState& s = platformState();
		std::lock_guard<std::mutex> lock(s.mutex);
		clock = s.values.clock;
	}
	// The clock is called outside the lock; std::mutex is not recursive, so a clock that called
	// back into TallyPlatform under it would deadlock.
	return clock ? clock() : lang::System::currentTimeMicros();
}

std::string TallyPlatform::libraryPath()
{
	if (auto v = replaced(&Values::libraryPath))
		return *v;
	return io::detail::appdataPath();
}

std::string TallyPlatform::userDataPath()
{
	if (auto v = replaced(&Values::userDataPath))
		return *v;
	return io::detail::dataHome();
}

namespace
{

std::function<void(std::string const&, std::string const&, std::string const&)>& alertHook()
{
	static auto* s_hook = new std::function<void(std::string const&, std::string const&, std::string const&)>;
	return *s_hook;
}

} // namespace

void TallyPlatform::showAlert(std::string const& title, std::string const& message, std::string const& button)
{
	std::function<void(std::string const&, std::string const&, std::string const&)> hook;
	{
		std::lock_guard<std::mutex> lock(platformState().mutex);
		// Copied under the lock and called outside it, so a hook may itself call setAlertHook() or
		// any accessor.
		hook = alertHook();
	}
	if (hook)
		hook(title, message, button);
	else
		lang::Debug::printf("Alert: [%s] %s [%s]\n", title.c_str(), message.c_str(), button.c_str());
}

void TallyPlatform::setAlertHook(std::function<void(std::string const& title, std::string const& message, std::string const& button)> hook)
{
	std::lock_guard<std::mutex> lock(platformState().mutex);
	alertHook() = std::move(hook);
}

std::string TallyPlatform::cachesPath()
{
	if (auto v = replaced(&Values::cachesPath))
		return *v;
	return io::detail::cachesPath();
}

std::string TallyPlatform::systemVersion()
{
	if (auto v = replaced(&Values::systemVersion))
		return *v;
	struct utsname names;
	// A failing uname gives "", which TallyUtil turns into version 0.
	if (uname(&names) != 0)
		return "";
	return cleanSystemText(names.release);
}

std::string TallyPlatform::devicePlatform()
{
	if (auto v = replaced(&Values::devicePlatform))
		return *v;
	std::string product = cleanSystemText(firstLine("/sys/class/dmi/id/product_name"));
	if (!product.empty())
		return product;
	struct utsname names;
	if (uname(&names) != 0)
		return "";
	return cleanSystemText(names.machine);
}

int64_t TallyPlatform::deviceMemory()
{
	if (auto v = replaced(&Values::deviceMemory))
		return *v;
	long pages = sysconf(_SC_PHYS_PAGES);
	long size = sysconf(_SC_PAGESIZE);
	if (pages <= 0 || size <= 0)
		return 0;
	// Pages are divided before multiplying: 1048576 pages of 4096 bytes give 1024 * 4096 / 1024 =
	// 4096 MB; fewer than 1024 leftover pages are dropped.
	return static_cast<int64_t>(pages) / 1024 * size / 1024;
}

int64_t TallyPlatform::deviceCPUFrequency()
{
	if (auto v = replaced(&Values::deviceCPUFrequency))
		return *v;
	std::string khz = firstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
	char* end = nullptr;
	long long value = strtoll(khz.c_str(), &end, 10);
	// The file holds kHz; "3600000" gives 3600000000 Hz, and the bound keeps the multiplication in
	// range. Text without leading digits parses as 0 and answers 0.
	if (khz.empty() || value <= 0 || value > INT64_MAX / 1000)
		return 0;
	return value * 1000;
}

std::string TallyPlatform::localeIdentifier()
{
	if (auto v = replaced(&Values::localeIdentifier))
		return *v;
	std::string name;
	// The first set and non-empty variable wins, in POSIX precedence order.
	for (char const* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
	{
		char const* value = getenv(variable);
		if (value && *value)
		{
			name = value;
			break;
		}
	}
	// "en_US.UTF-8" gives "en_US", "de_DE@euro" gives "de_DE"; without either mark the whole name
	// is kept.
	name = cleanSystemText(name.substr(0, name.find_first_of(".@")));
	if (name.empty() || name == "C" || name == "POSIX")
		return "en_US_POSIX";
	return name;
}

std::string TallyPlatform::timeZoneName()
{
	if (auto v = replaced(&Values::timeZoneName))
		return *v;
	char const* tz = getenv("TZ");
	if (tz && *tz)
	{
		// A leading ':' is dropped: ":Europe/Berlin" gives "Europe/Berlin".
		std::string name = cleanSystemText(tz[0] == ':' ? tz + 1 : tz);
		if (!name.empty())
			return name;
	}
	char link[4096];
	// readlink does not end the text with a zero, so its length builds the string; a plain file or
	// a missing link gives -1 and falls through to "UTC".
	ssize_t n = readlink("/etc/localtime", link, sizeof(link) - 1);
	if (n > 0)
	{
		std::string target(link, static_cast<size_t>(n));
		size_t at = target.find("zoneinfo/");
		if (at != std::string::npos)
		{
			// 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Berlin" gives
			// "Europe/Berlin".
			std::string name = cleanSystemText(target.substr(at + 9));
			if (!name.empty())
				return name;
		}
	}
	return "UTC";
}

std::string TallyPlatform::bundleVersion()
{
	if (auto v = replaced(&Values::bundleVersion))
		return *v;
	return "";
}

bool TallyPlatform::isIPad()
{
	if (auto v = replaced(&Values::isIPad))
		return *v;
	return true;
}

int TallyPlatform::statusBarOrientation()
{
	PlatformState& s = platformState();
	std::lock_guard<std::mutex> lock(s.mutex);
	return s.orientation;
}

void TallyPlatform::setStatusBarOrientation(int orientation)
{
	PlatformState& s = platformState();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.orientation = orientation;
}

std::optional<std::pair<double, double>> TallyPlatform::mainScreenSize()
{
	PlatformState& s = platformState();
	std::lock_guard<std::mutex> lock(s.mutex);
	return s.screen;
}

void TallyPlatform::setMainScreenSize(std::optional<std::pair<double, double>> size)
{
	PlatformState& s = platformState();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.screen = size;
}

bool TallyPlatform::setBackupMark(std::string const& path)
{
	// The value is the single byte 1; the answer is false when the file is missing or its file
	// system does not take user attributes.
	char const one = 1;
	// Never through a link: the mark is for the file at path itself.
	return lsetxattr(path.c_str(), "user.com.apple.MobileBackup", &one, 1, 0) == 0;
}
