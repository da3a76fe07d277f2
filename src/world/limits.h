// Bounds on positions and sizes taken from game data and scripts.
#pragma once

#include <algorithm>

namespace tessaly {

// Positions and room sizes stay within this many pixels of the origin: far beyond any
// screen, and far enough inside the int range that sums of a few of them (scroll plus
// offset, position plus group offset) cannot overflow.
inline constexpr int kMaxCoordinate = 1 << 20;

inline int clampCoordinate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, -kMaxCoordinate, kMaxCoordinate));
}

inline int clampSize(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, kMaxCoordinate)); }

}  // namespace tessaly
