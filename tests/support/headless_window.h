// The headless window a test program draws on, and pixel comparisons.
#pragma once

#include <SDL.h>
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
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
};

// Made on first use and never closed: closing it unloads the GL driver, whose own
// allocations would then show up as leaks of an unknown module. One size per program.
// Its GL context is made current again on every use: a test that opened and closed a
// window of its own in the same program left none current.
inline SharedWindow& sharedHeadlessWindow(int width, int height) {
    static SharedWindow shared = [&] {
        SharedWindow made;
        WindowSettings settings;
        settings.headless = true;
        settings.backBufferWidth = width;
        settings.backBufferHeight = height;
        made.window = createWindow(settings, made.reason).release();
        made.sdlWindow = SDL_GL_GetCurrentWindow();
        made.context = SDL_GL_GetCurrentContext();
        return made;
    }();
    if (shared.window && shared.context && SDL_GL_GetCurrentContext() != shared.context)
        SDL_GL_MakeCurrent(shared.sdlWindow, shared.context);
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
