/*
 * Draws the fixed text "Loading..." into an RGBA buffer with no graphics device. The text width is
 * measured first from each glyph's row length, and the panel is sized from it. The panel is filled
 * with the face colour inside a one-pixel frame. Then every '#' cell of each glyph is stamped as a
 * kScale by kScale block of ink, letter by letter from left to right.
 */
#include "platform/loading_panel.h"

#include <array>
#include <string_view>

namespace tessaly {

namespace {

// Just the letters of "Loading...", 7 rows each; the row length is the glyph's width.
struct Glyph {
    char letter;
    // One string per glyph row, '#' for ink; within a glyph all seven rows have the same length.
    std::array<std::string_view, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'i', {".#.", "...", "##.", ".#.", ".#.", ".#.", "###"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'.', {"..", "..", "..", "..", "..", "##", "##"}},
};

constexpr std::string_view kText = "Loading...";
constexpr int kScale = 2, kPadding = 14, kSpacing = 1;
// Light grey face, dark frame and letters; none of them is the transparent 1, 1, 1.
constexpr uint8_t kFace[3] = {212, 208, 200}, kFrame[3] = {64, 64, 64}, kInk[3] = {16, 16, 16};

// Linear search over the eight glyphs; nullptr for a letter with no glyph.
const Glyph* glyphFor(char letter) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter) return &glyph;
    return nullptr;
}

int glyphWidth(char letter) {
    const Glyph* glyph = glyphFor(letter);
    return glyph ? static_cast<int>(glyph->rows[0].size()) : 0;
}

}  // namespace

PanelPixels renderLoadingPanel() {
    int textWidth = 0;
    // Every letter adds its width plus one gap, and the trailing gap is taken off:
    // 5+5+5+5+3+5+5+2+2+2 = 39 columns plus 9 gaps gives 48.
    for (char letter : kText) textWidth += glyphWidth(letter) + kSpacing;
    textWidth -= kSpacing;

    PanelPixels panel;
    // At scale 2 with 14 pixels of padding on each side: 48 * 2 + 28 = 124 wide, 7 * 2 + 28 = 42
    // high.
    panel.width = textWidth * kScale + 2 * kPadding;
    panel.height = 7 * kScale + 2 * kPadding;
    panel.rgba.resize(static_cast<size_t>(panel.width) * panel.height * 4);
    // Alpha is always 255, so every pixel of the panel is opaque.
    auto put = [&](int x, int y, const uint8_t* colour) {
        uint8_t* p = &panel.rgba[(static_cast<size_t>(y) * panel.width + x) * 4];
        p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
    };
    for (int y = 0; y < panel.height; ++y)
        for (int x = 0; x < panel.width; ++x) {
            bool frame = x == 0 || y == 0 || x == panel.width - 1 || y == panel.height - 1;
            put(x, y, frame ? kFrame : kFace);
        }

    int left = kPadding;
    for (char letter : kText) {
        const Glyph* glyph = glyphFor(letter);
        if (!glyph) continue;
        for (int row = 0; row < 7; ++row)
            for (size_t column = 0; column < glyph->rows[row].size(); ++column) {
                if (glyph->rows[row][column] != '#') continue;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        put(left + static_cast<int>(column) * kScale + dx, kPadding + row * kScale + dy, kInk);
            }
        // The advance repeats the measure above, so the last letter ends at 14 + 48 * 2 = 110,
        // leaving 14 pixels of padding on the right of 124.
        left += (glyphWidth(letter) + kSpacing) * kScale;
    }
    return panel;
}

}  // namespace tessaly
