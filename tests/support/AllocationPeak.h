#pragma once

#include <support/AddressSanitizer.h>
#include <atomic>
#include <cstddef>


namespace test
{

/**
 * Records the most heap memory the process held at once, over what it held
 * when this was made, where the allocator can tell (only under the address
 * sanitizer; 0 elsewhere). One at a time.
 */
class AllocationPeak
{
public:
	AllocationPeak()
	{
#if ENGINE_TEST_ASAN
		static bool const installed = __sanitizer_install_malloc_and_free_hooks(
			[](void const volatile*, std::size_t size) {
				long long const now = live().fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
				long long seen = peak().load();
				while (now > seen && !peak().compare_exchange_weak(seen, now))
				{
				}
			},
			[](void const volatile* p) {
				// Called while the block is still allocated.
				if (p)
					live().fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
			}) != 0;
		(void)installed;
#endif
		m_start = live().load();
		peak().store(m_start);
	}

	/** The most bytes held at once since this was made, over what was held then. */
	std::size_t bytes() const
	{
		long long const grown = peak().load() - m_start;
		return grown > 0 ? static_cast<std::size_t>(grown) : 0;
	}

private:
	long long m_start;

	static std::atomic<long long>& live()
	{
		static std::atomic<long long> s_live{0};
		return s_live;
	}

	static std::atomic<long long>& peak()
	{
		static std::atomic<long long> s_peak{0};
		return s_peak;
	}
};

} // test
