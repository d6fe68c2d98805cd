#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test
{

/**
 * count different strings of 33 letters that all share one hash of the
 * interpreter's string table, and so one chain of it (and one slot of any
 * table they key): its hash of a string this long looks at every second
 * letter only, and the strings differ in the others, near their end, so
 * that telling two apart compares nearly all of them. Interning n of them
 * costs time growing with n * n: about 5 s for 40,000 on a fast machine.
 */
inline std::vector<std::string> collidingStrings(std::size_t count)
{
	// Length 33: the hash steps by 2 from the last letter (index 32) down,
	// so the odd indices are never looked at.
	static char const letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
	std::size_t const radix = sizeof(letters) - 1;
	std::vector<std::string> strings;
	strings.reserve(count);
	for (std::size_t n = 0; n < count; ++n)
	{
		std::string s(33, '_');
		std::size_t v = n;
		for (std::size_t at = 31; v > 0; at -= 2)
		{
			s[at] = letters[v % radix];
			v /= radix;
		}
		strings.push_back(s);
	}
	return strings;
}

/** The strings of collidingStrings(count) as a table text: one list field, "list = { "...", ... }". */
inline std::string collidingTableText(std::size_t count)
{
	std::string text = "list = {\n";
	for (std::string const& s : collidingStrings(count))
		text += "\"" + s + "\",\n";
	text += "}\n";
	return text;
}

} // namespace test
