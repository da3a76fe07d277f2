/*
 * Draws the text scene's choices and works out where each one sits, either as rows of text stacked
 * upward from the bottom of the area or as a strip of item icons when header.itemStyle is set.
 * textSceneChoiceRects is the single source of rectangles: both layouts and textSceneChoiceAt call
 * it, so what is drawn and what a click hits agree. drawTextScene checks sceneShown, builds one
 * SceneLook from the game header and the scene fade, and hands it to the chosen layout. Choice
 * texts are read from index 1, and their first character is dropped before they are shown or
 * looked up as an item.
 */
#include "render/text_scene.h"

#include <algorithm>

#include "data/images.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "render/text.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Its top byte is zero, but colourWithAlpha replaces that byte with the scene alpha before use.
constexpr Colour kWhite = 0xFFFFFF;

// Area and border styles of the game header.
bool fillsAreas(const GameHeader& h) { return h.sceneAreaStyle < 4; }

// Every colour here already carries its alpha in the top byte. background is set only while the
// text mode overlay is shown, and both layouts then stretch it instead of filling their areas.
struct SceneLook {
    int alpha = 255;  // the scene's fade
    BlendMode areaBlend = BlendMode::alpha;
    Colour rowColour = 0, selectedColour = 0, borderColour = 0;
    const Rimages* background = nullptr;
};

// Keeps the low 24 bits and puts the clamped alpha on top, e.g. colour 0x123456 with alpha 300
// gives 0xFF123456.
Colour colourWithAlpha(int colour, int alpha) {
    return (uint32_t(colour) & 0xFFFFFFu) | (uint32_t(std::clamp(alpha, 0, 255)) << 24);
}

SceneLook sceneLook(const Engine& engine) {
    const GameHeader& h = engine.header;
    SceneLook look;
    look.alpha = engine.schedule.textSceneFade.alpha;
    // Style 3 adds the area colours onto the scene; every other style blends them by alpha.
    look.areaBlend = h.sceneAreaStyle == 3 ? BlendMode::add : BlendMode::alpha;
    // Style 2 darkens the rows: black at half the alpha.
    const bool dark = h.sceneAreaStyle == 2;
    // Under style 2 the selected colour also uses the halved alpha but keeps its own colour, e.g.
    // fade 200 gives rows of 0x64000000. Borders always use the full fade alpha.
    const int areaAlpha = dark ? look.alpha / 2 : look.alpha;
    look.rowColour = colourWithAlpha(dark ? 0 : h.sceneRowColor, areaAlpha);
    look.selectedColour = colourWithAlpha(h.sceneSelectedColor, areaAlpha);
    look.borderColour = colourWithAlpha(h.sceneBorderColor, look.alpha);
    if (engine.textmode.overlayShown) look.background = loadedImage(engine, findImage(engine, engine.textmode.overlayImage));
    return look;
}

int lineHeight(const Engine& engine) { return engine.text.font(engine.text.defaultFont).cellHeight; }
// A width of 0 or less falls back to the whole game width.
int areaWidth(const Engine& engine) { return engine.textmode.areaWidth > 0 ? engine.textmode.areaWidth : engine.gameWidth; }

// Icon size and padding: half in the 320-wide games.
int iconSize(const Engine& engine) { return engine.gameWidth == 320 ? 25 : 50; }
int iconPadding(const Engine& engine) { return engine.gameWidth == 320 ? 5 : 10; }
// 2·5+25 = 35 in 320-wide games, 2·10+50 = 70 otherwise.
int stripHeight(const Engine& engine) { return 2 * iconPadding(engine) + iconSize(engine); }

// An areaY below 1 anchors the rows to the screen bottom. Otherwise the block of choiceCount rows
// starts at areaY, e.g. areaY 100, 3 choices, line height 16 gives a bottom of 148. Empty choices
// still count here, so the gap they leave stays above the rows.
int textBottom(const Engine& engine) {
    const Rtextmode& t = engine.textmode;
    return t.areaY < 1 ? engine.gameHeight : t.areaY + t.choiceCount * lineHeight(engine);
}
int iconBottom(const Engine& engine) {
    const Rtextmode& t = engine.textmode;
    return t.areaY < 1 ? engine.gameHeight : t.areaY + stripHeight(engine);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
float rounded(double value) { return float(roundHalfEven(value)); }

// An image stretched over a rectangle, tile by tile.
void drawStretched(Canvas& canvas, const Rimages& image, const RectF& to, Colour tint, BlendMode blend) {
    // Guards the scale factors below against division by zero.
    if (image.width < 1 || image.height < 1) return;
    const double sx = to.width / image.width, sy = to.height / image.height;
    for (int row = 1; row <= image.tileRows; ++row)
        for (int column = 1; column <= image.tileColumns; ++column) {
            // Tiles are 1-based in the grid and stored row by row, e.g. with 3 columns, row 2
            // column 1 is index 3.
            const size_t index = size_t((row - 1) * image.tileColumns + column - 1);
            // A missing or unloaded tile is skipped and leaves a gap.
            if (index >= image.tiles.size() || !image.tiles[index]) continue;
            const TileGeometry tile = tileGeometry(image, column, row);
            canvas.drawImageStretched(image.tiles[index],
                                      {to.x + rounded(tile.x * sx), to.y + rounded(tile.y * sy),
                                       rounded(tile.textureWidth * sx), rounded(tile.textureHeight * sy)},
                                      tint, blend);
        }
}

bool sceneShown(const Engine& engine) {
    const Rtextmode& t = engine.textmode;
    if (!t.active || engine.script.customMenuOpen) return false;
    // Shown in machine state 2, or in state 3 only while choiceDelay is still above 0.
    return t.machineState == 2 || (t.machineState == 3 && t.choiceDelay > 0);
}

void frameTwice(Canvas& canvas, const RectF& r, Colour colour) {
    canvas.frameRect(r, colour, BlendMode::alpha);
    // The inner frame is inset by one pixel on each side, giving a two-pixel border.
    canvas.frameRect({r.x + 1, r.y + 1, r.width - 2, r.height - 2}, colour, BlendMode::alpha);
}

void drawTextLayout(Engine& engine, Canvas& canvas, const SceneLook& look) {
    const GameHeader& h = engine.header;
    const Rtextmode& t = engine.textmode;
    std::array<TextSceneChoiceRect, 9> rows;
    const int count = textSceneChoiceRects(engine, rows);
    const int lh = lineHeight(engine);
    const float x0 = float(t.areaX), width = float(areaWidth(engine)), bottom = float(textBottom(engine));
    if (look.background) {
        // The background covers all choiceCount rows, empty ones included, not only the filled
        // rows.
        const float height = float(t.choiceCount * lh);
        drawStretched(canvas, *look.background, {x0, bottom - height, width, height}, colourWithAlpha(kWhite, look.alpha),
                      BlendMode::alpha);
    }
    for (int n = 0; n < count; ++n) {
        const TextSceneChoiceRect& row = rows[size_t(n)];
        const bool selected = row.choice == t.selectedChoice;
        // Row fills are used only without a background. Border style 1 frames each row, style 2
        // draws a line along each row's top edge, and style 3 draws one double frame after the
        // loop.
        if (!look.background && fillsAreas(h))
            canvas.fillRect(row.rect, selected ? look.selectedColour : look.rowColour, look.areaBlend);
        if (h.sceneBorderStyle == 1) canvas.frameRect(row.rect, look.borderColour, BlendMode::alpha);
        if (h.sceneBorderStyle == 2)
            canvas.line({row.rect.x, row.rect.y}, {row.rect.x + row.rect.width, row.rect.y}, look.borderColour,
                        look.borderColour, BlendMode::alpha);
        int colour = h.sceneTextColor;
        // A selected row over a background is shown by brightening each channel by 32, capped at
        // 255, e.g. 0x10F0E0 becomes 0x30FFFF.
        if (selected && look.background) {
            const auto c = uint32_t(colour);
            // << binds tighter than |, so each capped channel is shifted before the parts are
            // joined.
            colour = std::min(int(c & 0xFF) + 32, 255) | std::min(int((c >> 8) & 0xFF) + 32, 255) << 8 |
                     std::min(int((c >> 16) & 0xFF) + 32, 255) << 16;
        }
        // Rows hold only non-empty texts, so substr(1) always has a first character to drop. The
        // text is left-aligned 5 pixels in from the row edge.
        drawText(engine, canvas, std::string_view(t.choiceTexts[row.choice]).substr(1), uint32_t(colour),
                 engine.text.defaultFont, 0, look.alpha, row.rect.x + 5, row.rect.y);
    }
    // Frames only the filled rows (lh·count high) ending at the area bottom.
    if (h.sceneBorderStyle == 3 && !look.background && count > 0)
        frameTwice(canvas, {x0, bottom - float(lh * count), width, float(lh * count)}, look.borderColour);
}

// The image an item shows now: its current state's current frame, loaded on first need.
const Rimages* itemImage(Engine& engine, const std::string& name) {
    // Items are looked up by lowercase name. An index below 1 means no such item, and a state
    // outside 1..10 gives no image.
    const int index = engine.items.find(toLower(name));
    if (index < 1) return nullptr;
    const RItem& item = engine.items[index];
    if (item.state < 1 || item.state > 10) return nullptr;
    const std::string& image = item.frames[item.state].at(item.frame[item.state]).image;
    if (image.empty()) return nullptr;
    // An image not yet found is loaded, then looked up again.
    if (findImage(engine, image) < 1) loadimage(engine, image);
    return loadedImage(engine, findImage(engine, image));
}

void drawIconLayout(Engine& engine, Canvas& canvas, const SceneLook& look) {
    const GameHeader& h = engine.header;
    const Rtextmode& t = engine.textmode;
    // The strip ends at iconBottom and is stripHeight tall.
    const RectF strip{float(t.areaX), float(iconBottom(engine) - stripHeight(engine)), float(areaWidth(engine)),
                      float(stripHeight(engine))};
    const Colour white = colourWithAlpha(kWhite, look.alpha);
    if (look.background) {
        drawStretched(canvas, *look.background, strip, white, BlendMode::alpha);
    } else {
        if (fillsAreas(h)) canvas.fillRect(strip, look.rowColour, look.areaBlend);
        if (h.sceneBorderStyle < 4) frameTwice(canvas, strip, look.borderColour);
    }
    std::array<TextSceneChoiceRect, 9> slots;
    const int count = textSceneChoiceRects(engine, slots);
    for (int k = 0; k < count; ++k) {
        const TextSceneChoiceRect& slot = slots[size_t(k)];
        // Unlike the text layout, slots are filled even over a background whenever the header's
        // area style fills.
        if (fillsAreas(h))
            canvas.fillRect(slot.rect, slot.choice == t.selectedChoice ? look.selectedColour : look.rowColour,
                            look.areaBlend);
        if (!look.background && h.sceneBorderStyle < 3) canvas.frameRect(slot.rect, look.borderColour, BlendMode::alpha);
        // The choice text without its first character names the item whose image fills the slot.
        if (const Rimages* image = itemImage(engine, t.choiceTexts[slot.choice].substr(1)))
            drawStretched(canvas, *image, slot.rect, white, imageBlend(*image));
    }
}

}  // namespace

int textSceneChoiceRects(const Engine& engine, std::array<TextSceneChoiceRect, 9>& out) {
    const Rtextmode& t = engine.textmode;
    const int last = std::clamp(t.choiceCount, 0, t.choiceTexts.size());
    int filled = 0;
    // Icon slots run left to right in choice order, each e+p apart. For example, at width 640 the
    // third non-empty choice has x = 2·60+10+areaX and top bottom−60, leaving p pixels of strip
    // above and below it.
    if (engine.header.itemStyle) {
        const int e = iconSize(engine), p = iconPadding(engine), bottom = iconBottom(engine);
        for (int i = 1; i <= last; ++i) {
            if (t.choiceTexts[i].empty()) continue;
            const float x = float(filled * (e + p) + p + t.areaX);
            out[size_t(filled++)] = {i, {x, float(bottom - (e + p)), float(e), float(e)}};
        }
        return filled;
    }
    const int lh = lineHeight(engine), bottom = textBottom(engine);
    // Walking from the last choice down puts the highest-indexed choice lowest, e.g. line height
    // 16, bottom 480: that row's top is 464, the next non-empty one 448.
    for (int i = last; i >= 1; --i) {
        if (t.choiceTexts[i].empty()) continue;
        ++filled;
        out[size_t(filled - 1)] = {i, {float(t.areaX), float(bottom - lh * filled), float(areaWidth(engine)), float(lh)}};
    }
    return filled;
}

int textSceneChoiceAt(const Engine& engine, int x, int y) {
    std::array<TextSceneChoiceRect, 9> rects;
    const int count = textSceneChoiceRects(engine, rects);
    for (int n = 0; n < count; ++n) {
        const RectF& r = rects[size_t(n)].rect;
        // Edges are half-open, and the result is the choice index, not the slot position.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return rects[size_t(n)].choice;
    }
    return -1;
}

void drawTextScene(Engine& engine, Canvas& canvas) {
    if (!sceneShown(engine)) return;
    const SceneLook look = sceneLook(engine);
    if (engine.header.itemStyle)
        drawIconLayout(engine, canvas, look);
    else
        drawTextLayout(engine, canvas, look);
}

}  // namespace tessaly
