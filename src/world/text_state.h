// State of text on screen: the loaded fonts, the off-screen narrator and the text
// settings the commands change (the text-entry prompt is Engine::textEntry). Fonts are
// loaded by src/data/fonts, drawn by src/render/text, set by src/script/commands/text
// and advanced by the process step (text refresh, fades, speech countdowns).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "world/records.h"

namespace tessaly {

// A bitmap font: glyph textures of 256 x 256 pixels, each a grid of cells of
// cellWidth x cellHeight, and the advance width of every character 32..255.
struct Rfont {
    static constexpr int kMaxTextures = 20;
    static constexpr int kTextureSize = 256;

    int textureCount = 0;
    int cellWidth = 0;
    int cellHeight = 0;  // also the font's line height
    int metric4 = 0;     // glyph columns; 0 means no font is loaded in this record
    int metric5 = 0;     // glyph rows; metric4 x metric5 glyphs fill one texture
    std::array<int, 224> charWidths{};
    std::array<unsigned, kMaxTextures> glyphTextures{};  // 0 = empty texture
    // The glyph textures are made when the font is first drawn, from the bitmaps
    // extracted at start-up under this name: a font the game never shows costs nothing.
    std::string glyphBitmapPrefix;
    bool glyphTexturesPending = false;
    int fadeTicks = 0;

    bool loaded() const { return metric4 != 0; }
    int advance(unsigned char c) const { return c < 32 ? 0 : charWidths[static_cast<size_t>(c - 32)]; }
    // Summed in 64 bits and held to the range of int: megabytes of text in a wide font
    // would pass it.
    int width(std::string_view text) const {
        long long total = 0;
        for (char c : text) total += advance(static_cast<unsigned char>(c));
        return int(std::clamp<long long>(total, INT_MIN, INT_MAX));
    }

    // Where character c's cell is: its glyph texture (from 0) and the cell's top-left
    // pixel on it. Cells are numbered from character 32, row by row across each
    // texture's grid; false for a character without a cell.
    struct Cell {
        int texture = 0, left = 0, top = 0;
    };
    bool cellOf(unsigned char c, Cell& cell) const {
        const int perTexture = metric4 * metric5, glyph = c - 32;
        if (perTexture <= 0 || glyph < 0 || cellWidth < 1) return false;
        const int index = glyph % perTexture, columns = std::max(1, kTextureSize / cellWidth);
        cell = {glyph / perTexture, (index % columns) * cellWidth, (index / columns) * cellHeight};
        return true;
    }
};

// The built-in font of the engine's own screens.
inline constexpr int kBuiltinFont = 100;

// The off-screen narrator's speech. Its countdown is ScheduleState::offSpeechTicks,
// which the scheduler reads to hold scenes while someone speaks.
struct OffSpeech {
    std::string text;
    int x = 0, y = 0;  // room pixels while a room is shown, screen pixels otherwise
    int font = 1;
    int fade = 0;     // elapsed ticks, for the fade-in
    int channel = 0;  // speech voice channel 1..5; 0 none
    bool voiced = false;
};

// Text slots 1..1000 as bits, visited in slot order over a window that may wrap.
class TextSlotSet {
public:
    static constexpr int kSlots = 1000;

    void set(int slot, bool on) {
        if (slot < 1 || slot > kSlots) return;
        const uint64_t bit = uint64_t(1) << (slot % 64);
        words_[size_t(slot / 64)] = on ? words_[size_t(slot / 64)] | bit : words_[size_t(slot / 64)] & ~bit;
    }
    bool contains(int slot) const {
        return slot >= 1 && slot <= kSlots && (words_[size_t(slot / 64)] >> (slot % 64) & 1) != 0;
    }
    void clear() { words_.fill(0); }

    // Calls visit(slot) for each member of first..last (1 <= first <= last <= 1000).
    template <class Visit>
    void forEachIn(int first, int last, Visit visit) const {
        for (int word = first / 64; word <= last / 64; ++word) {
            uint64_t bits = words_[size_t(word)];
            while (bits != 0) {
                const int slot = word * 64 + std::countr_zero(bits);
                bits &= bits - 1;
                if (slot > last) return;
                if (slot >= first) visit(slot);
            }
        }
    }

private:
    std::array<uint64_t, kSlots / 64 + 1> words_{};
};

struct TextState {
    Array1<Rfont, 100> fonts;  // 1..99 the game's fonts, 100 the built-in font
    int staticLineHeight = 0;  // the built-in font's cell height - 2
    int defaultFont = 1;       // off-screen speech, text-entry prompts, the text scene
    OffSpeech offSpeech;
    int refreshIndex = 1;  // next text line the text refresh re-substitutes, 1..1000
    // The text lines the refresh can change: their source has a [name] reference, or
    // their shown text is not yet their source. Kept by trackTextRefresh.
    TextSlotSet refreshable;

    // The font a number stands for when drawing or timing text: numbers outside 1..100
    // mean font 1.
    static int fontIndex(int n) { return n >= 1 && n <= kBuiltinFont ? n : 1; }
    const Rfont& font(int n) const { return fonts[fontIndex(n)]; }
};

// Call after a text line's source or shown text was set, so that the text refresh
// visits it exactly when re-substituting it can change what it shows.
inline void trackTextRefresh(TextState& text, int slot, const RTextline& line) {
    const bool refreshable = line.sourceText.find('[') != std::string::npos || line.text != line.sourceText;
    text.refreshable.set(slot, refreshable);
}

}  // namespace tessaly
