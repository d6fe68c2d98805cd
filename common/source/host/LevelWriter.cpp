// Writing a level: the scene the scripts keep in "objects" as a level table,
// for the level editor (a plain-text file) or for a reload (in memory).
#include <host/Levels.h>
#include <host/LevelKeys.h>
#include <FieldType.h>
#include <SaveFile.h>
#include <framework/App.h>
#include <io/ByteArrayOutputStream.h>
#include <io/detail/detail.h>
#include <io/std/FileUtil.h>
#include <io/std/RegularFile.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <filesystem>
#include <map>
#include <string_view>

namespace host
{

namespace
{

/** to[key] = from[key] when from holds the key (any type). */
void copy(lua::LuaTable const& from, lua::LuaTable& to, char const* key)
{
	lua_State* lua = lua::LuaAccess::get(from.getLuaState());
	lua::LuaStackRestore restore(from.getLuaState());
	lua::LuaState::pushTable(lua, &to);
	from.pushMember(key);
	if (lua_isnil(lua, -1))
		return;
	lua_setfield(lua, -2, key);
}

/** The string from[key], or "" when it is not a string. */
std::string stringOf(lua::LuaTable const& from, char const* key)
{
	return fieldType(from, key) == LUA_TSTRING ? from.getString(key) : std::string();
}

/** Whether row's key is taken from object (whose "sensorType" string is sensor). */
bool taken(LevelKeys::Row const& row, lua::LuaTable const& object, std::string const& sensor, bool forReload)
{
	using When = LevelKeys::When;
	switch (row.when)
	{
	case When::ALWAYS: return true;
	case When::NOT_FOR_RELOAD: return !forReload;
	case When::FILTER_CATEGORY: return !forReload && fieldType(object, row.key) == LUA_TSTRING && object.getString(row.key) != "NONE";
	case When::TRIGGERS: return !forReload && fieldType(object, row.key) == LUA_TTABLE;
	case When::WITHOUT_SCALE: return fieldType(object, "scale") == LUA_TNIL;
	case When::SENSOR_TYPE: return !sensor.empty();
	case When::GRAVITATION: return sensor == "gravitation";
	case When::GRAVITATION_AREA: return sensor == "gravitation" && fieldType(object, "radius") == LUA_TNIL;
	case When::STREAM: return sensor == "stream";
	case When::KILLING: return sensor == "killing";
	case When::EDITABLE_NUMBER:
		return fieldType(object, "canBeEdited") == LUA_TBOOLEAN && object.getBoolean("canBeEdited") &&
			fieldType(object, row.key) == LUA_TNUMBER;
	}
	return false;
}

/**
 * Every key of read (the object as its level file held it) that no row of
 * LevelKeys::OBJECT names, into out as it was read.
 */
void carryUnknownKeys(lua::LuaTable const& read, lua::LuaTable& out)
{
	lua_State* lua = lua::LuaAccess::get(read.getLuaState());
	lua::LuaStackRestore restore(read.getLuaState());
	lua::LuaState::pushTable(lua, &out);
	int const to = lua_gettop(lua);
	lua::LuaState::pushTable(lua, &read);
	int const from = lua_gettop(lua);
	lua_pushnil(lua);
	while (lua_next(lua, from) != 0)
	{
		size_t length = 0;
		// The key is a string already: lua_tolstring does not convert it under lua_next.
		char const* key = lua_type(lua, -2) == LUA_TSTRING ? lua_tolstring(lua, -2, &length) : nullptr;
		if (!key || !LevelKeys::isObjectKey(std::string_view(key, length)))
		{
			lua_pushvalue(lua, -2);
			lua_pushvalue(lua, -2);
			lua_rawset(lua, to);
		}
		lua_pop(lua, 1);
	}
}

/** The per-object table of one scene object; read is the object as its level file held it, when a table. */
lua::LuaTable objectTable(lua::LuaTable const& object, lua::LuaTable const* read, bool forReload)
{
	lua::LuaTable out(object.getLuaState());
	std::string const sensor = stringOf(object, "sensorType");
	for (LevelKeys::Row const& row : LevelKeys::OBJECT)
	{
		if (taken(row, object, sensor, forReload))
			copy(object, out, row.key);
		// A compound's definition is its type.
		if (std::string_view(row.key) == "type" && stringOf(object, "type") == "compound")
			out.setString("definition", "compound");
	}
	if (read)
		carryUnknownKeys(*read, out);
	return out;
}

/**
 * The objects of the level as it was read ("loadedObjects"."world" of the
 * host table), looked up by the scene's key or, failing that, by the
 * object's name (the scripts name an object after its key unless it has
 * a name of its own).
 */
class ReadObjects
{
public:
	explicit ReadObjects(lua::LuaTable const& host) : m_world(host.getLuaState())
	{
		if (fieldType(host, "loadedObjects") != LUA_TTABLE)
			return;
		lua::LuaTable loaded = host.getTable("loadedObjects");
		if (fieldType(loaded, "world") != LUA_TTABLE)
			return;
		m_world = loaded.getTable("world");
		m_present = true;
	}

	/** The read object under the key at stack index at, or else named name; false when none. */
	bool find(lua_State* lua, int at, std::string const& name, lua::LuaTable& found)
	{
		if (!m_present)
			return false;
		{
			lua::LuaStackRestore restore(m_world.getLuaState());
			lua_pushvalue(lua, at);
			lua::LuaState::pushTable(lua, &m_world);
			lua_insert(lua, -2);
			lua_rawget(lua, -2);
			if (lua_type(lua, -1) == LUA_TTABLE)
			{
				found = m_world.getLuaState()->toTable(-1);
				return true;
			}
		}
		if (name.empty())
			return false;
		if (!m_indexed)
			index(lua);
		auto const it = m_byName.find(name);
		if (it == m_byName.end())
			return false;
		found = it->second;
		return true;
	}

private:
	lua::LuaTable m_world;
	bool m_present = false;
	bool m_indexed = false;
	std::map<std::string, lua::LuaTable> m_byName;

	void index(lua_State* lua)
	{
		m_indexed = true;
		lua::LuaStackRestore restore(m_world.getLuaState());
		lua::LuaState::pushTable(lua, &m_world);
		int const at = lua_gettop(lua);
		lua_pushnil(lua);
		while (lua_next(lua, at) != 0)
		{
			if (lua_type(lua, -1) == LUA_TTABLE)
			{
				lua::LuaTable entry = m_world.getLuaState()->toTable(-1);
				std::string const name = stringOf(entry, "name");
				if (!name.empty())
					m_byName.emplace(name, entry);
			}
			lua_pop(lua, 1);
		}
	}
};

} // namespace

lua::LuaTable Levels::buildLevelTable(bool forReload)
{
	lua::LuaTable level(m_core.table.getLuaState());
	for (LevelKeys::Row const& row : LevelKeys::LEVEL)
	{
		if (row.when == LevelKeys::When::ALWAYS || (row.when == LevelKeys::When::NOT_FOR_RELOAD && !forReload))
			copy(m_core.objects, level, row.key);
	}

	lua::LuaTable world(m_core.table.getLuaState());
	level.setTable("world", world);
	if (fieldType(m_core.objects, "world") != LUA_TTABLE)
		return level;
	ReadObjects read(m_core.table);
	lua::LuaTable objects = m_core.objects.getTable("world");
	lua_State* lua = lua::LuaAccess::get(m_core.table.getLuaState());
	lua::LuaStackRestore restore(m_core.table.getLuaState());
	lua::LuaState::pushTable(lua, &objects);
	int const at = lua_gettop(lua);
	lua_pushnil(lua);
	while (lua_next(lua, at) != 0)
	{
		if (lua_type(lua, -1) == LUA_TTABLE && (lua_type(lua, -2) == LUA_TSTRING || lua_type(lua, -2) == LUA_TNUMBER))
		{
			lua::LuaTable object = m_core.table.getLuaState()->toTable(-1);
			if (!LevelKeys::isSkipped(stringOf(object, "definition"), forReload))
			{
				lua::LuaTable readObject(m_core.table.getLuaState());
				bool const wasRead = read.find(lua, lua_gettop(lua) - 1, stringOf(object, "name"), readObject);
				lua::LuaTable entry = objectTable(object, wasRead ? &readObject : nullptr, forReload);
				// world[key] = entry, with the key as it is (string or number).
				lua::LuaState::pushTable(lua, &world);
				lua_pushvalue(lua, -3);
				lua::LuaState::pushTable(lua, &entry);
				lua_rawset(lua, -3);
				lua_pop(lua, 1);
			}
		}
		lua_pop(lua, 1);
	}
	return level;
}

void Levels::saveLevel(std::string const& name)
{
	std::string const file = m_core.app->path(name + ".lua");
	SaveFile::writeOrLog(file, [&] {
		lua::LuaTable level = buildLevelTable(false);
		// A level loads only under the file name it holds: the written file
		// names itself, so that it loads once it lies in the levels folder.
		level.setString("filename", std::filesystem::path(file).filename().string());
		io::ByteArrayOutputStream text;
		level.write(text, 0, false);
		// The level's folders below the save folder, never through a link.
		io::makeFoldersWithin(io::detail::appdataPath(), std::filesystem::path(file).parent_path());
		std::vector<unsigned char> const& bytes = text.data();
		SaveFile::write(file, bytes.data(), bytes.size(), false);
	});
}

void Levels::saveLevelForReload(std::string const&)
{
	m_core.objects.setTable("previousLevel", buildLevelTable(true));
}

} // namespace host
