#pragma once

#include <string>

// The process's folders. Every function here is thread-safe and may be
// called until the process ends, also from a detached thread while the exit
// handlers run: the settings they keep are never destroyed.

namespace io
{
namespace detail
{

/**
 * Sets the bundle folder, the read-only root of the shipped data.
 * Until set, it is the folder named by the environment variable
 * ENGINE_DATA_PATH, else the folder of the running executable.
 * An empty path returns to that default.
 */
void setBundlePath(std::string const& path);

/**
 * The user's home folder: $HOME when it holds an absolute path, else the
 * home the password database gives the process's user (getpwuid_r) when it
 * is an absolute path, else empty: there is no home. A relative $HOME is
 * ignored as the XDG folders' relative paths are, so that nothing lands in
 * the current folder unless the user names it.
 */
std::string homeFolder();

/**
 * The user's data home: $XDG_DATA_HOME when it holds an absolute path (a
 * relative one is ignored), else <home>/.local/share, else empty when there
 * is no home (homeFolder).
 */
std::string dataHome();

/**
 * Makes the process's own environment follow the rules above, for the
 * libraries that read it themselves (the GL driver's shader cache, fonts,
 * the page engine): XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME,
 * XDG_STATE_HOME and XDG_RUNTIME_DIR are removed when they are set but not
 * absolute paths, and a HOME that is not an absolute path is replaced by
 * homeFolder(), or removed when there is no home, so that no library
 * writes into the current folder either. An XDG_CACHE_HOME left unset is
 * set to <home>/.cache, the value it stands for, where HOME is not the
 * password database's home (the GL driver's shader cache would take that
 * home over HOME), and that folder is made when missing, as the saves'
 * are. Not
 * thread-safe (setenv): a program calls it first thing, before it starts
 * a thread.
 */
void settleHomeVariables();

/**
 * Why there is no data home, for messages: "neither XDG_DATA_HOME nor HOME
 * is an absolute path, and the password database has no home for user
 * <uid>".
 */
std::string noHomeReason();

/**
 * Sets the app-data folder, where saves are written.
 * Until set, it is <data home>/<app> (dataHome: $XDG_DATA_HOME/<app>, else
 * <home>/.local/share/<app>), where <app> is the name given to
 * setApplicationName() or else the executable's file name; empty when
 * there is no home: then there is no app-data folder, and no path is built
 * in it (constructPath of an empty folder is empty). Output streams create
 * the folder when it does not exist yet. An empty path returns to that
 * default.
 */
void setAppdataPath(std::string const& path);

/** Names the application folder used by the default app-data folder. */
void setApplicationName(std::string const& name);

/** The bundle folder. */
std::string bundlePath();

/** The app-data folder. */
std::string appdataPath();

/**
 * The caches folder, for data that may be rebuilt: $XDG_CACHE_HOME/<app>
 * when it holds an absolute path, else <home>/.cache/<app>, with <home> and
 * <app> as for the app-data folder; empty when there is no home. It is not
 * created here.
 */
std::string cachesPath();

/**
 * Creates the folder path and the folders above it when missing.
 * @return True when the folder exists afterwards.
 */
bool makeFolders(std::string const& path);

} // detail
} // io
