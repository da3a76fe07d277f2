// Window helpers that need no display: letterboxing, mouse mapping and key names.
#include "platform/window.h"

#include <gtest/gtest.h>

#include "platform/impl/input_text.h"
#include "platform/impl/output_area.h"

namespace tessaly {
namespace {

TEST(Letterbox, FitsKeepingAspectAndCentres) {
    struct Case {
        int outerW, outerH, innerW, innerH;
        PixelRect expected;
    };
    const Case cases[] = {
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},  // twice the size, bars all round
        {1920, 1080, 320, 240, {320, 60, 1280, 960}},  // four and a half: four times
        {800, 1000, 640, 480, {80, 260, 640, 480}},    // once
        {600, 1000, 640, 480, {0, 275, 600, 450}},     // smaller than the game: scaled down
        {1600, 1000, 640, 400, {160, 100, 1280, 800}}, // two and a half: twice
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {641, 479, 640, 480, {1, 0, 639, 479}},       // a pixel short: scaled down smoothly
        {1000, 300, 640, 480, {300, 0, 400, 300}},     // wide and low: bars left and right
        {1280, 800, 640, 400, {0, 0, 1280, 800}},
        {0, 480, 640, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PixelRect r = letterbox(c.outerW, c.outerH, c.innerW, c.innerH);
        EXPECT_EQ((std::array{r.x, r.y, r.width, r.height}),
                  (std::array{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.outerW << "x" << c.outerH;
    }
}

TEST(Letterbox, MouseMapsToBackBufferPixelsAndClampsOnTheBars) {
    const PixelRect area = letterbox(1920, 1080, 640, 480);  // 2x at (320, 60)
    struct Case {
        int x, y, expectedX, expectedY;
    };
    const Case cases[] = {
        {320, 60, 0, 0},    {1599, 1019, 639, 479}, {960, 540, 320, 240}, {100, 500, 0, 220},
        {1900, -5, 639, 0}, {321, 61, 0, 0},        {322, 62, 1, 1},
    };
    for (const Case& c : cases) {
        const PixelPoint p = windowToBackBuffer(area, 640, 480, c.x, c.y);
        EXPECT_EQ(p.x, c.expectedX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expectedY) << c.x << "," << c.y;
    }
    for (int v : {0, 1, 317, 479}) {
        const PixelPoint w = backBufferToWindow(area, 640, 480, v, v);
        const PixelPoint back = windowToBackBuffer(area, 640, 480, w.x, w.y);
        EXPECT_EQ(back.x, v);
        EXPECT_EQ(back.y, v);
    }
}

TEST(VirtualKeys, NamesMapToWindowsCodes) {
    const std::pair<const char*, int> cases[] = {
        {"A", 65},          {"z", 90},          {"0", 48},         {"7", 55},        {"Escape", 27},
        {"Return", 13},     {"Space", 32},      {"Backspace", 8},  {"Tab", 9},       {"Left", 37},
        {"Up", 38},         {"Right", 39},      {"Down", 40},      {"F1", 112},      {"F12", 123},
        {"Pause", 19},      {"Keypad +", 107},  {"Keypad -", 109}, {"Keypad 0", 96}, {"Keypad 9", 105},
        {"Left Shift", 16}, {"Right Ctrl", 17}, {"Delete", 46},    {"NoSuchKey", 0}, {"", 0},
    };
    for (auto [name, code] : cases) EXPECT_EQ(virtualKeyFromName(name), code) << name;
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

TEST(TypedText, Utf8BecomesWindows1252) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc"},
        {"caf\xC3\xA9", "caf\xE9"},    // é
        {"\xE2\x82\xAC 5", "\x80 5"},  // euro sign
        {"\xC5\xA0", "\x8A"},          // Š
        {"\xE4\xB8\xAD!", "!"},        // not in Windows-1252: dropped
        {"\xEF\xBF\xBD", ""},          // replacement character is not an undefined byte
        {"a\xE2\x82", "a"},            // cut-off sequence
        {"\xFF\xFE", ""},              // not UTF-8 at all
        {"\xE2x\xC3\xA9", "x\xE9"},    // broken sequence, then a good one
    };
    for (auto [utf8, expected] : cases) EXPECT_EQ(typedTextToCp1252(utf8), expected) << utf8;
}

TEST(ErrorMessage, HeadlessGoesToStandardErrorAsUtf8) {
    ::testing::internal::CaptureStderr();
    showErrorMessage("Tessaly", "Datei fehlt: caf\xE9.dat", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tessaly: Datei fehlt: caf\xC3\xA9.dat\n");
}

}  // namespace
}  // namespace tessaly
