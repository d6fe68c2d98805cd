#pragma once

#include <cstddef>

// ENGINE_TEST_ASAN is 1 in a build with the address sanitizer: gcc defines
// __SANITIZE_ADDRESS__, clang (before 17) tells it only by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TEST_ASAN 1
#endif
#endif
#ifndef ENGINE_TEST_ASAN
#define ENGINE_TEST_ASAN 0
#endif

#if ENGINE_TEST_ASAN
// The sanitizer's allocation hooks and sizes (its allocator_interface.h is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(void const volatile*, std::size_t), void (*)(void const volatile*));
extern "C" std::size_t __sanitizer_get_allocated_size(void const volatile*);
#endif
