#pragma once

#include <host/Core.h>

namespace lua
{
class LuaTable;
}

namespace host
{

/**
 * Enters every table B of every table T of groups (string keys for the
 * groups, number keys for their blocks) as blocks[B.definition] of the
 * core's block table, with B.index (its key) and B.group (its group's name)
 * set; blocks without a string "definition" get those two only. Makes
 * "blocks" when it is not a table. Main thread only.
 */
void addToBlocksTable(Core const& core, lua::LuaTable const& groups);

} // namespace host
