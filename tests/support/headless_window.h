// The headless window a test program draws on, and pixel comparisons.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/window.h"

namespace tessaly::test {

using Rgba = std::array<int, 4>;

struct SharedWindow {
    Window* window = nullptr;
    std::string reason;  // why no window could be made
};

// Made on first use and never closed: closing it unloads the GL driver, whose own
// allocations would then show up as leaks of an unknown module. One size per program.
inline SharedWindow& sharedHeadlessWindow(int width, int height) {
    static SharedWindow shared = [&] {
        SharedWindow made;
        WindowSettings settings;
        settings.headless = true;
        settings.backBufferWidth = width;
        settings.backBufferHeight = height;
        made.window = createWindow(settings, made.reason).release();
        return made;
    }();
    return shared;
}

// The first `channels` channels agree within `tolerance` (rounding of the blend units).
inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int channels = 4,
                                       int tolerance = 1) {
    for (size_t i = 0; i < static_cast<size_t>(channels); ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult nearRgb(const Rgba& actual, const Rgba& expected, int tolerance = 1) {
    return near(actual, expected, 3, tolerance);
}

}  // namespace tessaly::test
