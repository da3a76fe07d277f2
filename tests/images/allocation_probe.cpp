// Kept in a file of its own so that the replaced operators are never inlined into
// callers (which makes GCC warn about new/free pairs).
#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace tessaly::test {
std::atomic<std::size_t> largestAllocation{0};
}

void* operator new(std::size_t size) {
    std::size_t seen = tessaly::test::largestAllocation.load();
    while (size > seen && !tessaly::test::largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
