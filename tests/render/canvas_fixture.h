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
#include "support/headless_window.h"

namespace tessaly::test {

// Colours are 0xAABBGGRR. kRed, 0xFF0000FF, holds red in the low byte and alpha in the high one.
constexpr Colour kWhite = 0xFFFFFFFF;
constexpr Colour kBlack = 0xFF000000;
constexpr Colour kRed = 0xFF0000FF;
constexpr Colour kGreen = 0xFF00FF00;
constexpr Colour kBlue = 0xFFFF0000;

class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override {
        // Skipping in SetUp stops the test body from running without a context.
        if (!window()) GTEST_SKIP() << "no headless OpenGL 3.3 context: " << sharedHeadlessWindow(kWidth, kHeight).reason;
        // Exact texels unless a test asks for filtering.
        canvas().setAntialias(false);
    }

    Canvas& canvas() { return window()->canvas(); }

    // A read that does not give exactly 4 bytes returns -1 channels, so comparisons fail rather
    // than indexing past the data.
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
    // Every test shares this window. It is null when no context could be made.
    static Window* window() { return sharedHeadlessWindow(kWidth, kHeight).window; }
};

}  // namespace tessaly::test
