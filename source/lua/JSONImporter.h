#pragma once

#include "LuaTable.h"
#include <util/JSONVisitor.h>
#include <chrono>
#include <deque>
#include <memory>

namespace lua
{

/**
 * Fills a Lua table from a JSON document; use it as the visitor of
 * util::traverseJSON. The document's members are set (raw) in the target
 * table: objects become tables with the same keys, arrays tables with the
 * keys 1..n, null removes the key (in arrays it leaves the position empty).
 * A document whose root is an array fills the target under 1..n.
 *
 * The document is built aside and lands in the target only once the walk
 * is through: a walk that fails (or meets the time bound) changes nothing
 * there. The import is bounded in time, counted from start(): strings that
 * share a chain of the interpreter's string table (or keys that share a
 * slot of one table) cost time growing with the square of their number,
 * seconds for a document of a megabyte, and no Lua instruction runs that a
 * budget could count. Building gets half the bound; landing the top level
 * in the target costs at most as much as building it did.
 */
class JSONImporter : public util::JSONVisitor
{
public:
	/**
	 * Time a walk may take to build the document: about a hundred times
	 * what a real document of a few megabytes takes, and short enough not
	 * to hold the game longer than a loading pause.
	 */
	static constexpr std::chrono::milliseconds TIME{2000};

	/**
	 * Fills table, which must hold a reference and outlive the importer.
	 * @param time The time bound of a walk (TIME unless a test asks for less).
	 */
	explicit JSONImporter(LuaTable& table, std::chrono::milliseconds time = TIME);
	~JSONImporter() override;

	void visit(char const* key, char const* value) override;
	void visit(char const* key, double value) override;
	void visit(char const* key, bool value) override;
	void visit(char const* key) override;
	void startObject(char const* key) override;
	void endObject() override;
	void startArray(char const* key) override;
	void endArray() override;
	void start() override;
	void end() override;

private:
	/** A table being filled. */
	struct State
	{
		LuaTable* table;
		std::unique_ptr<LuaTable> owned; // null for the target itself
		int index;                       // -1 in an object, else the next array index
	};

	std::deque<State> m_stack;
	LuaTable& m_table;
	std::chrono::milliseconds const m_time;
	std::chrono::steady_clock::time_point m_deadline;
	/** Values visited since the last look at the time. */
	int m_sinceLook = 0;
	/** The document's top level while the walk lasts. */
	std::unique_ptr<LuaTable> m_staged;
	/** Keys of the top level that a null removes from the target (as true). */
	std::unique_ptr<LuaTable> m_removed;

	/** Raises the time bound's LuaException once the walk is past its deadline (looked at every few values). */
	void lookAtTime();

	/** The top state, with the root turned into an array state at a first keyless value. */
	State& top(char const* key);
	void openTable(char const* key, int index);

	JSONImporter(JSONImporter const&) = delete;
	JSONImporter& operator=(JSONImporter const&) = delete;
};

} // lua
