// Replaces the global operator new of the test program that includes this header, in one of
// its files only, with one that counts every allocation: the allocation tests read
// CountedAllocations() before and after the code that must not allocate.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace Korvel::Testing {
inline std::atomic<long> countedAllocations{0};
inline long CountedAllocations() { return countedAllocations.load(std::memory_order_relaxed); }
}  // namespace Korvel::Testing

// GCC sees the malloc inside the replaced operator new and the free inside the replaced
// operator delete once both are inlined into one caller, and takes the pair for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  Korvel::Testing::countedAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms too (std::stable_sort's buffer uses them): every form that ends in free
// must begin in malloc, as the sanitizers check.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Korvel::Testing::countedAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
