#include "render/text.h"

#include <algorithm>
#include <climits>

#include "data/fonts.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr double kSpeechLineHeight = 0.85;

Colour withAlpha(uint32_t colour, int alpha) {
    return (colour & 0xFFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

void drawGlyph(Canvas& canvas, const Rfont& font, unsigned char c, float x, float y, Colour colour) {
    Rfont::Cell cell;
    if (!font.cellOf(c, cell) || cell.texture >= font.textureCount) return;
    const TextureId texture = font.glyphTextures[size_t(cell.texture)];
    if (!texture) return;
    const float side = Rfont::kTextureSize;
    const float u0 = float(cell.left) / side, v0 = float(cell.top) / side;
    const float u1 = u0 + float(font.cellWidth) / side, v1 = v0 + float(font.cellHeight) / side;
    const float right = x + float(font.cellWidth), bottom = y + float(font.cellHeight);
    const PointF points[4] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    const Colour colours[4] = {colour, colour, colour, colour};
    const PointF texCoords[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    canvas.mapImage(texture, points, colours, texCoords, BlendMode::alpha);
}

// Width in 64 bits: a text of megabytes in a wide font passes the range of int.
long long wideWidth(const Rfont& font, std::string_view text) {
    long long total = 0;
    for (char c : text) total += font.advance(static_cast<unsigned char>(c));
    return total;
}

// The surface a text can land on: the game screen, or the larger target or output it is
// drawn on. Glyphs wholly outside it are neither laid out nor drawn; 0 when no size is
// known yet (nothing is skipped then).
struct VisibleArea {
    int width = 0, height = 0;
};

VisibleArea visibleArea(const Engine& engine) {
    const RenderState& r = engine.render;
    return {std::max({engine.gameWidth, r.targetWidth, r.targetDrawWidth}),
            std::max({engine.gameHeight, r.targetHeight, r.targetDrawHeight})};
}

bool isRoomText(const RTextline& line, int bindKind) {
    return line.visible && !line.text.empty() && line.bindKind == bindKind;
}

// Speech above a character: centred over its feet, its last line ending at the top of
// the scaled sprite.
void drawCharacterSpeech(Engine& engine, Canvas& canvas, const Rroom& room, const Rroomchar& c) {
    const Rcharacter* definition = characterDefinition(engine, c);
    const int state = c.animState >= 1 && c.animState <= 36 ? c.animState : 1;
    const Point anchor = definition ? definition->anchors[state] : Point{};
    const double s = c.perspectiveScale;
    const double x = double(roundHalfEven(double(c.x) - c.remainderX)) - room.scrollX;
    const double y = double(roundHalfEven(double(c.y) - anchor.y - c.remainderY)) - room.scrollY +
                     double(roundHalfEven((1 - s) * anchor.y));
    const int colour = definition ? definition->textColor : 0xFFFFFF;
    drawSpeech(engine, canvas, c.speechText, x, y, c.speechFade, c.speechFont, uint32_t(colour));
}

// The caret blinks with the housekeeping counter (0..49): on for 14 steps, off for 12.
bool caretShown(int ticks) { return ticks < 14 || (ticks >= 26 && ticks < 38); }

}  // namespace

int textWidth(const Engine& engine, std::string_view text, int font) { return engine.text.font(font).width(text); }

void drawText(Engine& engine, Canvas& canvas, std::string_view text, uint32_t colour, int font, int alignment,
              int alpha, double x, double y) {
    makeGlyphTextures(engine, font);
    const Rfont& f = engine.text.font(font);
    const VisibleArea area = visibleArea(engine);
    const bool bounded = area.width > 0 && area.height > 0;
    if (bounded && (y + f.cellHeight <= 0 || y >= area.height)) return;
    if (alignment == 1) x -= double(wideWidth(f, text) / 2);
    if (alignment == 2) x -= double(wideWidth(f, text));
    const Colour tint = withAlpha(colour, alpha);
    for (char ch : text) {
        // Advances are never negative: once past the right edge, nothing more shows.
        if (bounded && x >= area.width) break;
        const auto c = static_cast<unsigned char>(ch);
        if (!bounded || x + f.cellWidth > 0) drawGlyph(canvas, f, c, float(x), float(y), tint);
        x += f.advance(c);
    }
}

SpeechLayout layoutSpeech(const Engine& engine, std::string_view text, double x, double y, int elapsedTicks,
                          int font) {
    SpeechLayout layout;
    const Rfont& f = engine.text.font(font);
    // The flip and mirror effects turn the scene picture over, not the interface: the
    // speech goes where its speaker is seen.
    if (engine.effects.flip) y = engine.gameHeight - y;
    if (engine.effects.mirror) x = engine.gameWidth - x;
    const int fade = f.fadeTicks;
    // Past the fade the formula would leave 0..255; the text stays fully shown.
    layout.alpha = fade == 0 ? 255 : int(std::clamp(roundHalfEven(255.0 / fade * elapsedTicks), 0LL, 255LL));

    const double breakWidth = engine.gameWidth / 3.0;
    size_t start = 0;
    bool breakBefore = false;
    long long lineWidth = 0;  // of text[start..i], kept as the scan goes: linear in the text
    for (size_t i = 0; i < text.size(); ++i) {
        if (breakBefore && layout.count < SpeechLayout::kMaxLines) {
            layout.lines[size_t(layout.count - 1)].text = text.substr(start, i - start);
            start = i;
            lineWidth = 0;
        }
        if (layout.count == 0 || (breakBefore && layout.count < SpeechLayout::kMaxLines)) ++layout.count;
        breakBefore = false;
        lineWidth += f.advance(static_cast<unsigned char>(text[i]));
        if (text[i] == ' ' && double(lineWidth) > breakWidth) breakBefore = true;
    }
    if (layout.count > 0) layout.lines[size_t(layout.count - 1)].text = text.substr(start);

    const int n = layout.count;
    const int d = int(roundHalfEven(f.cellHeight * kSpeechLineHeight));
    double bottom = y;
    if (bottom - n * d < 0) bottom = n * d;
    if (bottom > engine.gameHeight) bottom = engine.gameHeight;
    for (int h = 1; h <= n; ++h) {
        SpeechLayout::Line& line = layout.lines[size_t(h - 1)];
        const long long half = wideWidth(f, line.text) / 2;
        // A line wider than the screen starts at its left edge.
        const double centre = std::max(double(half), std::min(x, double(engine.gameWidth - half)));
        line.x = int(std::clamp(roundHalfEven(centre) - half, (long long)INT_MIN, (long long)INT_MAX));
        line.y = int(roundHalfEven(bottom)) - d * (n - h + 1);
    }
    return layout;
}

void drawSpeech(Engine& engine, Canvas& canvas, std::string_view text, double x, double y, int elapsedTicks, int font,
                uint32_t colour) {
    const SpeechLayout layout = layoutSpeech(engine, text, x, y, elapsedTicks, font);
    for (int h = 0; h < layout.count; ++h) {
        const SpeechLayout::Line& line = layout.lines[size_t(h)];
        drawText(engine, canvas, line.text, colour, font, 0, layout.alpha, line.x, line.y);
    }
}

void drawBoundTexts(Engine& engine, Canvas& canvas, int bindKind, const Rroom& room, int alpha, int yOffset) {
    for (const RTextline& line : engine.textLines) {
        if (!isRoomText(line, bindKind) || (bindKind == kBindRoom && line.bindTarget != room.name)) continue;
        drawText(engine, canvas, line.text, uint32_t(line.color), line.font, line.align, alpha, line.x - room.scrollX,
                 line.y - room.scrollY + yOffset);
    }
}

// Scene pass: texts bound to the shown room, lit by its light, opaque.
void drawRoomTexts(Engine& engine, Canvas& canvas) {
    if (engine.screenState == "leer" || !engine.rooms.valid(engine.currentRoom)) return;
    const Rroom& room = engine.rooms[engine.currentRoom];
    for (const RTextline& line : engine.textLines) {
        if (!isRoomText(line, kBindRoom) || line.bindTarget != room.name) continue;
        const auto c = uint32_t(line.color);
        const Colour lit = litColour(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), room.light, 255);
        drawText(engine, canvas, line.text, lit, line.font, line.align, 255, line.x - room.scrollX,
                 line.y - room.scrollY);
    }
}

// Interface pass: texts on the screen, with their fade.
void drawUnboundTexts(Engine& engine, Canvas& canvas) {
    for (const RTextline& line : engine.textLines) {
        if (!isRoomText(line, 0)) continue;
        drawText(engine, canvas, line.text, uint32_t(line.color), line.font, line.align, line.fadeAlpha, line.x,
                 line.y);
    }
}

void drawSpeechTexts(Engine& engine, Canvas& canvas) {
    if (!engine.textEnabled || !engine.rooms.valid(engine.currentRoom)) return;
    const Rroom& room = engine.rooms[engine.currentRoom];
    const int focus = engine.characters.find(engine.focusChar);
    auto speaks = [&](const Rroomchar& c) { return c.speechTicks >= 1 && !c.name.empty() && c.roomName == room.name; };
    for (int i = 1; i <= engine.characters.size(); ++i)
        if (i != focus && speaks(engine.characters[i])) drawCharacterSpeech(engine, canvas, room, engine.characters[i]);
    if (engine.characters.valid(focus) && speaks(engine.characters[focus]))
        drawCharacterSpeech(engine, canvas, room, engine.characters[focus]);
}

// Without a voice the text is the narrator's only output, so it shows even when speech
// text is switched off.
void drawOffscreenVoiceText(Engine& engine, Canvas& canvas) {
    const OffSpeech& off = engine.text.offSpeech;
    if (engine.schedule.offSpeechTicks < 1 || (!engine.textEnabled && off.voiced)) return;
    double x = off.x, y = off.y;
    if (engine.currentRoom != -1 && engine.rooms.valid(engine.currentRoom)) {
        x -= engine.rooms[engine.currentRoom].scrollX;
        y -= engine.rooms[engine.currentRoom].scrollY;
    }
    drawSpeech(engine, canvas, off.text, x, y, off.fade, off.font, uint32_t(engine.header.offTextColor));
}

void drawTextEntry(Engine& engine, Canvas& canvas) {
    if (!engine.textEntry.active) return;
    const Entertextstuff& entry = engine.textEntry;
    const auto colour = uint32_t(entry.color);
    if (!entry.shownText.empty())
        drawText(engine, canvas, entry.shownText, colour, entry.font, 0, 255, entry.x, entry.y);
    if (!caretShown(engine.sim.housekeepingTicks)) return;
    const size_t before = std::min(entry.shownText.size(), size_t(std::max(entry.typedStart + entry.caret, 0)));
    const int caretX = entry.x + textWidth(engine, std::string_view(entry.shownText).substr(0, before), entry.font);
    drawText(engine, canvas, "_", colour, entry.font, 0, 255, caretX, entry.y);
}

}  // namespace tessaly
