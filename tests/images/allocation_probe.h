// Records the largest single allocation made through operator new, so tests can show
// that a decoder checks a header against its data before it allocates the picture.
#pragma once

#include <atomic>
#include <cstddef>

namespace tessaly::test {

extern std::atomic<std::size_t> largestAllocation;

}  // namespace tessaly::test
