#include "ScriptStandardFiles.h"
#include <lang/Debug.h>
#include <lua.hpp>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <poll.h>
#include <unistd.h>

namespace lua
{

namespace
{

// The C library's streams of our own (fopencookie): the library calls these
// functions in place of read and write on a descriptor. Each returns what
// read(2) and write(2) would, and never throws (the library is C).

ssize_t writeToLog(void*, char const* bytes, size_t size)
{
	try
	{
		lang::Debug::output(std::string(bytes, size));
		return static_cast<ssize_t>(size);
	}
	catch (...)
	{
		errno = ENOMEM;
		return -1;
	}
}

ssize_t refuseRead(void*, char*, size_t)
{
	errno = EBADF;
	return -1;
}

ssize_t refuseWrite(void*, char const*, size_t)
{
	errno = EBADF;
	return -1;
}

/**
 * What standard input holds now, at most size bytes; 0 (the end, as the
 * library takes it) when nothing waits. poll with no wait says whether a
 * read can take bytes (or the end) at once.
 */
ssize_t readWaiting(void*, char* bytes, size_t size)
{
	for (;;)
	{
		pollfd in = {STDIN_FILENO, POLLIN, 0};
		int const ready = poll(&in, 1, 0);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0 || (in.revents & POLLNVAL))
			return 0;
		ssize_t const n = read(STDIN_FILENO, bytes, size);
		if (n < 0 && errno == EINTR)
			continue;
		return n < 0 ? 0 : n;
	}
}

/** The process's three files; made once, never closed (every state shares them until the process ends). */
struct Files
{
	FILE* in = nullptr;
	FILE* out = nullptr;
	FILE* err = nullptr;

	bool made() const { return in && out && err; }

	bool holds(FILE* file) const { return file && (file == in || file == out || file == err); }
};

Files const& files()
{
	static Files made;
	static std::once_flag once;
	std::call_once(once, [] {
		cookie_io_functions_t const toLog = {refuseRead, writeToLog, nullptr, nullptr};
		cookie_io_functions_t const fromInput = {readWaiting, refuseWrite, nullptr, nullptr};
		made.in = fopencookie(nullptr, "r", fromInput);
		made.out = fopencookie(nullptr, "w", toLog);
		made.err = fopencookie(nullptr, "w", toLog);
		// Each text reaches the log as it is written, in order with print.
		for (FILE* file : {made.out, made.err})
			if (file)
				std::setvbuf(file, nullptr, _IONBF, 0);
	});
	return made;
}

/** The FILE* slot of the library's file at index, or null when the value is no such file. */
FILE** fileSlot(lua_State* lua, int index)
{
	void* data = lua_touserdata(lua, index);
	if (!data || !lua_getmetatable(lua, index))
		return nullptr;
	luaL_getmetatable(lua, LUA_FILEHANDLE);
	bool const file = lua_rawequal(lua, -1, -2) != 0;
	lua_pop(lua, 2);
	return file ? static_cast<FILE**>(data) : nullptr;
}

/** Calls upvalue 1 with the arguments as they are; its results. */
int callOriginal(lua_State* lua)
{
	lua_pushvalue(lua, lua_upvalueindex(1));
	lua_insert(lua, 1);
	lua_call(lua, lua_gettop(lua) - 1, LUA_MULTRET);
	return lua_gettop(lua);
}

/** file:setvbuf that leaves the three standard files as they are; others go to the library's own (upvalue 1). */
int setvbufUnlessStandard(lua_State* lua)
{
	FILE** file = fileSlot(lua, 1);
	if (file && files().holds(*file))
	{
		lua_pushboolean(lua, 1);
		return 1;
	}
	return callOriginal(lua);
}

/**
 * file:lines, or io.lines with no file name, with standard input's mark of
 * its end cleared first: the end a read found when nothing waited is not
 * the input's, and a new loop reads what came since (the library's
 * io.read clears it itself). Then the library's own (upvalue 1).
 */
int linesFromNow(lua_State* lua)
{
	FILE** file = fileSlot(lua, 1);
	if ((file && *file == files().in) || (lua_isnoneornil(lua, 1) && !file))
		clearerr(files().in);
	return callOriginal(lua);
}

/** Replaces the function at key of the table at index with fn, which gets the old one as upvalue 1. */
void wrap(lua_State* lua, int table, char const* key, lua_CFunction fn)
{
	lua_getfield(lua, table, key);
	if (!lua_isfunction(lua, -1))
	{
		lua_pop(lua, 1);
		return;
	}
	lua_pushcclosure(lua, fn, 1);
	lua_setfield(lua, table, key);
}

/** Points the userdata of io[name] (a FILE* slot the library made) at file. Leaves the stack as it was. */
void replace(lua_State* lua, int io, char const* name, FILE* file)
{
	lua_getfield(lua, io, name);
	if (FILE** slot = fileSlot(lua, -1))
		*slot = file;
	lua_pop(lua, 1);
}

} // namespace

bool routeStandardFiles(lua_State* lua)
{
	Files const& made = files();
	if (!made.made())
		return false;
	lua_getglobal(lua, LUA_IOLIBNAME);
	if (!lua_istable(lua, -1))
	{
		lua_pop(lua, 1);
		return true;
	}
	int const io = lua_gettop(lua);
	// The library keeps one userdata per standard file, also its default
	// input and output: pointing each at another FILE covers every way in.
	replace(lua, io, "stdin", made.in);
	replace(lua, io, "stdout", made.out);
	replace(lua, io, "stderr", made.err);
	wrap(lua, io, "lines", linesFromNow);
	lua_pop(lua, 1);

	luaL_getmetatable(lua, LUA_FILEHANDLE);
	if (lua_istable(lua, -1))
	{
		int const methods = lua_gettop(lua);
		wrap(lua, methods, "setvbuf", setvbufUnlessStandard);
		wrap(lua, methods, "lines", linesFromNow);
	}
	lua_pop(lua, 1);
	return true;
}

} // lua
