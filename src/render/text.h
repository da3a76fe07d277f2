// The one glyph routine every text on screen goes through, its width measure, and the
// layout of speech above characters and of the off-screen voice.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

// Draws text in a font (1..99 the game's fonts, 100 the built-in font; anything else
// means font 1) with the colour (the engine's 32-bit number, red in the lowest byte; its
// top byte is ignored) at the given alpha (0..255). Alignment 0 puts the text's left
// edge at x, 1 its centre, 2 its right edge; y is the top of the glyph cells. Each
// glyph is one textured quad of its cell. Characters below 32 draw nothing.
void drawText(Engine& engine, Canvas& canvas, std::string_view text, uint32_t colour, int font, int alignment,
              int alpha, double x, double y);

// Sum of the advance widths of the characters, in the same font choice as drawText.
int textWidth(const Engine& engine, std::string_view text, int font);

// Speech laid out as drawn: up to 20 lines, each a part of the text and the left-top
// corner it is drawn at, and the alpha of the fade-in.
struct SpeechLayout {
    static constexpr int kMaxLines = 20;
    struct Line {
        std::string_view text;
        int x = 0, y = 0;
    };
    std::array<Line, kMaxLines> lines{};
    int count = 0;
    int alpha = 255;
};

// Breaks the text after the first blank at which a line gets wider than a third of the
// screen (lines after the 20th go on the 20th), centres the block on x with its last
// line ending at y, keeps every line on the screen sideways and the block below the top
// edge. (x, y) is taken upside down under the flip effect and sideways under the mirror
// effect, as the scene is shown. The text must outlive the layout.
SpeechLayout layoutSpeech(const Engine& engine, std::string_view text, double x, double y, int elapsedTicks,
                          int font);

void drawSpeech(Engine& engine, Canvas& canvas, std::string_view text, double x, double y, int elapsedTicks, int font,
                uint32_t colour);

// Text outputs bound to a room drawn as part of the interface (the menu, "any" and
// taskbar rooms, and the sub-room by its name, kBindRoom): in slot order at their
// position less the room's scroll, moved down by yOffset, with the room's alpha.
void drawBoundTexts(Engine& engine, Canvas& canvas, int bindKind, const Rroom& room, int alpha, int yOffset);

}  // namespace tessaly
