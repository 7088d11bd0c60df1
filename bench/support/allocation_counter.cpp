#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};

// Out of line: inlined into a delete, the compiler would pair the standard new with free and
// warn (-Wmismatched-new-delete).
__attribute__((noinline)) void Release(void* p) {
  std::free(p);
}
}  // namespace

long AllocationCount() {
  return g_allocations.load();
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
