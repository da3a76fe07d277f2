// A headless window shared by the canvas tests, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tessaly::test {

using Rgba = std::array<int, 4>;

class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    // One window for the whole program, never closed: closing it unloads the GL driver,
    // whose own allocations would then show up as leaks of an unknown module.
    static void SetUpTestSuite() {
        if (window() || !reason().empty()) return;
        WindowSettings settings;
        settings.headless = true;
        settings.backBufferWidth = kWidth;
        settings.backBufferHeight = kHeight;
        window() = createWindow(settings, reason()).release();
    }

    void SetUp() override {
        if (!window()) GTEST_SKIP() << "no headless OpenGL 3.3 context: " << reason();
        // Exact texels unless a test asks for filtering.
        canvas().setAntialias(false);
    }

    Canvas& canvas() { return window()->canvas(); }

    Rgba pixel(int x, int y, TargetId target = -1) {
        std::vector<uint8_t> p = canvas().readPixels(target, x, y, 1, 1);
        if (p.size() != 4) return {-1, -1, -1, -1};
        return {p[0], p[1], p[2], p[3]};
    }

    // A texture from a row-major list of 0xAABBGGRR colours.
    TextureId texture(int width, int height, const std::vector<Colour>& colours,
                      std::optional<Colour> key = std::nullopt, const uint8_t* opacity = nullptr) {
        std::vector<uint8_t> rgba;
        for (Colour c : colours)
            for (int shift : {0, 8, 16, 24}) rgba.push_back(uint8_t(c >> shift));
        return canvas().createTexture({width, height, rgba.data()}, key, opacity);
    }

private:
    static Window*& window() {
        static Window* instance = nullptr;
        return instance;
    }
    static std::string& reason() {
        static std::string text;
        return text;
    }
};

// Channels compared with a tolerance of one for rounding.
inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int channels = 4) {
    for (int i = 0; i < channels; ++i)
        if (std::abs(actual[i] - expected[i]) > 1)
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult nearRgb(const Rgba& actual, const Rgba& expected) {
    return near(actual, expected, 3);
}

}  // namespace tessaly::test
