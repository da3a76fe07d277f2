// The developer displays: the status line, the console and the game-info pages.
#include <algorithm>
#include <cstdio>
#include <string>

#include "render/layer_hooks.h"
#include "render/text.h"
#include "world/game_info.h"
#include "world/lookup.h"

namespace tessaly {

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr int kCaretShownFrom = 26;  // of the 50 housekeeping ticks: the caret blinks once a second

// Packs red into the low byte: rgb(255, 238, 170) is 0xAAEEFF; rgba puts the alpha in the top
// byte.
Colour rgb(int r, int g, int b) { return Colour(r) | Colour(g) << 8 | Colour(b) << 16; }
Colour rgba(int r, int g, int b, int a) { return rgb(r, g, b) | Colour(a) << 24; }

void text(Engine& engine, Canvas& canvas, std::string_view s, Colour colour, int alpha, double x, double y) {
    drawText(engine, canvas, s, colour, kBuiltinFont, 0, alpha, x, y);
}

// Fills, then outlines the same rectangle; callers pass a fill of 0, whose alpha byte is zero.
void box(Canvas& canvas, float x, float y, float w, float h, Colour fill, Colour frame) {
    canvas.fillRect({x, y, w, h}, fill, BlendMode::alpha);
    canvas.frameRect({x, y, w, h}, frame, BlendMode::alpha);
}

// Object numbers are 1-based; an invalid room or a number outside 1..size gives an empty name.
std::string objectName(const Engine& engine, int room, int n) {
    if (!engine.rooms.valid(room)) return {};
    const Rroom& r = engine.rooms[room];
    return n >= 1 && n <= static_cast<int>(r.objects.size()) ? r.object(n).name : std::string();
}

// The name of what the pointer is on, by its hover code.
std::string hoveredName(const Engine& engine) {
    // Codes are a three-letter kind followed by a number, e.g. "obj12" is object 12 of the current
    // room, "sub" the sub-room and "bed" the taskbar room. atoi gives 0 for a missing number,
    // which no lookup accepts. "walk" is the only shorter code that names something.
    const std::string& target = engine.schedule.interaction.hoverTarget;
    if (target == "walk") return "walkmap";
    if (target.size() < 4) return {};
    const int n = std::atoi(target.c_str() + 3);
    const std::string kind = target.substr(0, 3);
    if (kind == "obj") return objectName(engine, engine.currentRoom, n);
    if (kind == "sub") return objectName(engine, engine.schedule.subRoom.room, n);
    if (kind == "bed") return objectName(engine, engine.taskbarRoom, n);
    if (kind == "ite" && engine.items.valid(n)) return engine.items[n].name;
    if (kind == "chr" && engine.characters.valid(n)) return engine.characters[n].name;
    return {};
}

// The speed factor as a short decimal: its first three characters ("1.5", "2").
std::string speedText(double factor) {
    // %.15g drops trailing zeros, and the substring keeps three characters: 1.25 gives "1.2", 2
    // gives "2", 10 gives "10".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", factor);
    return std::string(buffer).substr(0, 3);
}

// The log is drawn newest at the bottom, upward, skipping the newest `scroll` lines. With scroll 0
// the last entry goes at T - 41, the one before it at T - 55, and so on for at most 15 lines.
// Lines starting with kEngineMark lose the mark and get a duller colour.
void drawLog(Engine& engine, Canvas& canvas, int T) {
    const Rkonsole& k = engine.konsole;
    const int n = static_cast<int>(k.log.size());
    const int last = std::min(n, k.scroll + 15);
    for (int i = k.scroll + 1; i <= last; ++i) {
        const std::string& line = k.log[static_cast<size_t>(n - i)];
        const bool marked = !line.empty() && line[0] == kEngineMark;
        const double y = T - (i - k.scroll) * 14 - 27;
        text(engine, canvas, marked ? std::string_view(line).substr(1) : std::string_view(line),
             marked ? rgb(221, 204, 187) : rgb(255, 238, 170), 254, 4, y);
    }
}

// The console covers the top third of the game area: a translucent fill, two frames, a separator
// above the input line and the version text at the right.
void drawConsoleBox(Engine& engine, Canvas& canvas) {
    const float W = engine.gameWidth;
    const int T = engine.gameHeight / 3;
    canvas.fillRect({0, 0, W, float(T)}, rgba(120, 100, 0, 170), BlendMode::alpha);
    box(canvas, 0, 0, W, T, 0, rgba(86, 68, 0, 255));
    box(canvas, 1, 1, W - 2, T - 2, 0, rgba(23, 8, 0, 170));
    box(canvas, 2, T - 24, W - 2, 2, 0, rgba(23, 8, 0, 170));
    text(engine, canvas, "Tessaly Gameengine Version 2.9.6", rgb(120, 100, 0), 89, W - 345, T - 22);
    drawLog(engine, canvas, T);
    text(engine, canvas, engine.konsole.input, rgb(255, 238, 170), 254, 4, T - 21);
    // The caret follows the typed input, 6 pixels past its measured width.
    if (engine.sim.housekeepingTicks >= kCaretShownFrom)
        box(canvas, textWidth(engine, engine.konsole.input, kBuiltinFont) + 6, T - 9, 10, 4, rgba(255, 238, 170, 255),
            rgba(0, 0, 0, 255));
}

// Indexed by the clamped page kind minus one.
constexpr const char* kPageTitles[] = {"Showing Numbers Page ", "Showing Bools Page ", "Showing Strings Page "};

// Darkens the whole game area by a multiply, then lists the rows of the selected page. It stores
// whether the page was full in gameInfoMore.
void drawGameInfo(Engine& engine, Canvas& canvas) {
    GameInfoState& info = engine.keyboard.gameInfo;
    canvas.fillRect({0, 0, float(engine.gameWidth), float(engine.gameHeight)}, rgba(136, 136, 136, 255),
                    BlendMode::multiply);
    text(engine, canvas, "Gameinfo : 1=Nums, 2=Bools, 3=Strings, N=NextPage", kWhite, 220, 1, 25);
    const int kind = std::clamp(info.gameInfoKind, 1, 3);
    text(engine, canvas, kPageTitles[kind - 1] + std::to_string(info.gameInfoPage), kWhite, 220, 1, 40);
    const GameInfoPage page = gameInfoPageRows(engine);
    for (size_t i = 0; i < page.rows.size(); ++i) text(engine, canvas, page.rows[i], kWhite, 220, 20, 60 + 15 * double(i));
    info.gameInfoMore = page.full;
}

}  // namespace

// Shown only in developer mode; the speed appears only above normal speed, e.g. "door >> 1.5X 60".
void drawStatusLine(Engine& engine, Canvas& canvas) {
    if (!engine.sim.switches.devMode) return;
    std::string line = hoveredName(engine);
    if (engine.sim.speedFactor > 1) line += " >> " + speedText(engine.sim.speedFactor) + "X";
    if (engine.sim.devPause) line += " [PAUSE]";
    line += " " + std::to_string(engine.render.framesPerSecond);
    text(engine, canvas, line, kWhite, 255, 1, 1);
}

// Both displays can be up at once; the game-info page is drawn last, over the console.
void drawConsole(Engine& engine, Canvas& canvas) {
    if (engine.konsole.visible) drawConsoleBox(engine, canvas);
    if (engine.keyboard.gameInfo.gameInfoShown) drawGameInfo(engine, canvas);
}

}  // namespace tessaly
