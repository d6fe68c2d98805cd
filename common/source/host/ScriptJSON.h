#pragma once

#include <host/Core.h>
#include <string>

namespace host
{

/**
 * JSON for the scripts: host-table entries read from and written as JSON
 * text, the order-independent hash of a document and the difference of two
 * tables.
 *
 * Reads and writes the host table through the core. Main thread only.
 */
class ScriptJSON
{
public:
	explicit ScriptJSON(Core const& core);

	/**
	 * Adds the JSON document's content to the host-table entry tableName when
	 * that is a table; otherwise does nothing.
	 * @exception lang::Exception "JSON parsing failed here: {0}" for malformed JSON.
	 */
	void importJSONToLuaTable(std::string const& json, std::string const& tableName);

	/** The JSON text of the host-table entry tableName; "" when that is not a table. */
	std::string exportLuaTableAsJSON(std::string const& tableName);

	/**
	 * The order-independent 32-bit hash of the document as signed decimal text.
	 * @exception lang::Exception "JSON parsing failed here: {0}" for malformed JSON.
	 */
	std::string getJSONHash(std::string const& json);

	/** What changed from table A to table B as JSON; "{}" when either is not a table. */
	std::string GetJSONDiff(std::string const& tableA, std::string const& tableB);

private:
	Core m_core;
};

} // namespace host
