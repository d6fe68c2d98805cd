#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test
{

/**
 * count different numbers, spelled so that they read back exactly, that the
 * interpreter's hash of a number puts into one slot of a table of 2^bits
 * slots, while they spread over the slots of a table of half that size: the
 * hash is the sum of the number's two 32-bit halves modulo the slot count
 * less one (made odd), and the sums here are all equal modulo 2^bits - 1
 * and step by one modulo 2^(bits-1) - 1. A table that doubles to 2^bits
 * slots puts each of them back along one chain, a step growing with the
 * square of their number: 2^17 + 1 of them (bits 18) took 21 s to compile.
 * count is at most about 2^(32 - bits) * 2^20 (numbers between 1 and 2).
 */
inline std::vector<std::string> collidingNumbers(int bits, std::size_t count)
{
	std::uint32_t const modulus = (std::uint32_t(1) << bits) - 1;
	std::uint32_t const first = 12345;
	// Sums below 2^32 that are all first modulo the modulus; a number per
	// sum and upper half, the upper halves taking turns once the sums run out.
	std::size_t const sums = (0xffffffffu - first) / modulus + 1;
	std::vector<std::string> numbers;
	numbers.reserve(count);
	for (std::size_t i = 0; i < count; ++i)
	{
		std::uint32_t const sum = first + static_cast<std::uint32_t>(i % sums) * modulus;
		std::uint32_t const high = 0x3ff00001u + static_cast<std::uint32_t>(i / sums);
		std::uint64_t const bitsOf = (std::uint64_t(high) << 32) | std::uint32_t(sum - high);
		double value = 0;
		std::memcpy(&value, &bitsOf, sizeof(value));
		char text[32];
		std::snprintf(text, sizeof(text), "%.17g", value);
		numbers.push_back(text);
	}
	return numbers;
}

} // namespace test
