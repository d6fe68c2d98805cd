#include "detail.h"
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{
namespace detail
{

namespace
{

/** The folders and the application name set, under their lock. */
struct Folders
{
	std::mutex mutex;
	bool bundleSet = false;
	bool appdataSet = false;
	std::string bundle;
	std::string appdata;
	std::string appName;
};

/** Never destroyed: detached threads may still build paths while the process exits. */
Folders& folders()
{
	static Folders* const s_folders = new Folders;
	return *s_folders;
}

/** Path of the running executable, or empty when it cannot be found. */
std::string executablePath()
{
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	if (n <= 0)
		return std::string();
	return std::string(buf, static_cast<size_t>(n));
}

std::string defaultBundlePath()
{
	char const* env = getenv("ENGINE_DATA_PATH");
	if (env && *env)
		return env;
	std::string exe = executablePath();
	size_t slash = exe.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

/** The application's folder name: the name set, else the executable's file name. Under the lock. */
std::string applicationFolderName()
{
	std::string app = folders().appName;
	if (app.empty())
	{
		std::string exe = executablePath();
		app = exe.substr(exe.rfind('/') + 1);
		if (app.empty())
			app = "engine";
	}
	return app;
}

/** The home folder the password database gives the process's user; empty when it gives none or not an absolute path. */
std::string passwordDatabaseHome()
{
	long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
	for (;;)
	{
		struct passwd entry;
		struct passwd* found = nullptr;
		int const error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
		if (error == ERANGE && buffer.size() < (1u << 20))
		{
			buffer.resize(buffer.size() * 2);
			continue;
		}
		if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
			return std::string();
		return found->pw_dir;
	}
}

/** The value of the environment variable when it is an absolute path, else empty. */
std::string absoluteVariable(char const* variable)
{
	char const* value = getenv(variable);
	return value && value[0] == '/' ? std::string(value) : std::string();
}


/** $<variable> when it holds an absolute path, else <home>/<fallback>, else empty. */
std::string userBase(char const* variable, char const* fallback)
{
	std::string const named = absoluteVariable(variable);
	if (!named.empty())
		return named;
	std::string const home = homeFolder();
	return home.empty() ? home : home + "/" + fallback;
}

/** $<variable>/<app> when the variable holds an absolute path, else <home>/<fallback>/<app>, else empty. Under the lock. */
std::string userFolder(char const* variable, char const* fallback)
{
	std::string const base = userBase(variable, fallback);
	return base.empty() ? base : base + "/" + applicationFolderName();
}

std::string defaultAppdataPath()
{
	return userFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace

std::string homeFolder()
{
	std::string const home = absoluteVariable("HOME");
	return home.empty() ? passwordDatabaseHome() : home;
}

std::string dataHome()
{
	return userBase("XDG_DATA_HOME", ".local/share");
}

void settleHomeVariables()
{
	for (char const* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
		if (getenv(variable) && absoluteVariable(variable).empty())
			unsetenv(variable);
	if (absoluteVariable("HOME").empty())
	{
		std::string const home = passwordDatabaseHome();
		if (home.empty())
			unsetenv("HOME");
		else
			setenv("HOME", home.c_str(), 1);
	}
	// The GL driver's shader cache takes the password database's home, not
	// HOME, when XDG_CACHE_HOME is unset: named here where the two differ,
	// it follows HOME as the agent's caches do.
	// The driver makes only the last folder of the path: a missing one is
	// made here (a home that cannot have it gets the driver's own line).
	std::string const home = absoluteVariable("HOME");
	if (!getenv("XDG_CACHE_HOME") && !home.empty() && home != passwordDatabaseHome())
	{
		setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
		makeFolders(home + "/.cache");
	}
}

std::string noHomeReason()
{
	return "neither XDG_DATA_HOME nor HOME is an absolute path, and the password database has no home for user " +
		std::to_string(getuid());
}

void setBundlePath(std::string const& path)
{
	Folders& s = folders();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.bundle = path;
	s.bundleSet = !path.empty();
}

void setAppdataPath(std::string const& path)
{
	Folders& s = folders();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.appdata = path;
	s.appdataSet = !path.empty();
}

void setApplicationName(std::string const& name)
{
	Folders& s = folders();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.appName = name;
}

std::string bundlePath()
{
	Folders& s = folders();
	std::lock_guard<std::mutex> lock(s.mutex);
	if (!s.bundleSet)
		return defaultBundlePath();
	return s.bundle;
}

std::string appdataPath()
{
	Folders& s = folders();
	std::lock_guard<std::mutex> lock(s.mutex);
	if (!s.appdataSet)
		return defaultAppdataPath();
	return s.appdata;
}

std::string cachesPath()
{
	std::lock_guard<std::mutex> lock(folders().mutex);
	return userFolder("XDG_CACHE_HOME", ".cache");
}

bool makeFolders(std::string const& path)
{
	if (path.empty())
		return true;
	struct stat st;
	if (stat(path.c_str(), &st) == 0)
		return S_ISDIR(st.st_mode);
	size_t slash = path.find_last_not_of('/');
	slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
	if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
		return false;
	return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // detail
} // io
