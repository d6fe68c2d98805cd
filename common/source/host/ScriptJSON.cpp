/*
 * Connects JSON text and the host table for scripts. Tables are imported and exported by visitors
 * over the parsed text or the table, and hashes come from a hash visitor. Diffs export both
 * tables, parse them back into cJSON trees owned by JSONPtr, sort them and diff them.
 */
#include <host/ScriptJSON.h>
#include <lua/JSONExporter.h>
#include <lua/JSONImporter.h>
#include <lua/LuaObject.h>
#include <util/JSONDiff.h>
#include <util/JSONHash.h>
#include <util/JSONParse.h>
#include <util/JSONPrint.h>
#include <util/JSONVisitor.h>
#include <cjson/cJSON.h>
#include <cstdio>
#include <memory>

namespace host
{

namespace
{

struct JSONDeleter
{
	void operator()(cJSON* item) const { cJSON_Delete(item); }
};

typedef std::unique_ptr<cJSON, JSONDeleter> JSONPtr;

JSONPtr parse(std::string const& text)
{
	// The parser's end position is not used.
	char const* end = nullptr;
	return JSONPtr(util::parseJSON(text.c_str(), end));
}

} // namespace

ScriptJSON::ScriptJSON(Core const& core) :
	m_core(core)
{
}

void ScriptJSON::importJSONToLuaTable(std::string const& json, std::string const& tableName)
{
	// The entry is checked first, so nothing is parsed for a missing or non-table entry.
	if (!m_core.table.isTable(tableName))
		return;
	lua::LuaTable target = m_core.table.getTable(tableName);
	lua::JSONImporter importer(target);
	util::traverseJSON(json.c_str(), importer);
}

std::string ScriptJSON::exportLuaTableAsJSON(std::string const& tableName)
{
	if (!m_core.table.isTable(tableName))
		return "";
	lua::JSONExporter exporter;
	m_core.table.getTable(tableName).traverse(exporter);
	return exporter.getJSON();
}

std::string ScriptJSON::getJSONHash(std::string const& json)
{
	util::JSONHash hash;
	util::traverseJSON(json.c_str(), hash);
	// 16 bytes hold any int in decimal, for example "-2147483648" with its terminator.
	char text[16];
	snprintf(text, sizeof(text), "%d", static_cast<int>(hash.getHash()));
	return text;
}

std::string ScriptJSON::GetJSONDiff(std::string const& tableA, std::string const& tableB)
{
	JSONPtr a = parse(exportLuaTableAsJSON(tableA));
	JSONPtr b = parse(exportLuaTableAsJSON(tableB));
	// Both trees are sorted the same way before the diff, so the diff walks the two in a matching
	// order.
	util::sortcJSON(a.get());
	util::sortcJSON(b.get());
	// The delta refers to parts of b: it goes first.
	JSONPtr delta(util::diffcJSON(a.get(), b.get()));
	return util::printJSON(delta.get(), false);
}

} // namespace host
