/*
 * Runs the per-step fades of the sub-room, the coin, the menu and the text scene. Each fade is a
 * counter that moves by one a step, toward its length while opening and toward 0 while closing.
 * The alpha is the counter scaled to 0..255, and the packed look puts alpha in the top byte, with
 * white in the low 24 bits for the sub-room and the coin. Closing an overlay only takes effect
 * once its counter has reached 0.
 */
#include "sim/overlay_fades.h"

#include <algorithm>

#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The sub-room and the coin close once a closing fade is found already out.
void advanceOverlayRoom(Engine& engine, OverlayRoomState& overlay, const char* closeCommand) {
    // Checked before the counter moves, so the close command runs on the step after the counter
    // reached 0.
    if (!overlay.opening && overlay.fadeCounter == 0 && overlay.open) executeCommand(engine, closeCommand);
    overlay.fadeCounter = moveFadeCounter(overlay.fadeCounter, overlay.fadeTicks, overlay.opening);
    overlay.fade = fadeLook(overlay.fadeTicks, overlay.fadeCounter, true);
}

void advanceMenuFade(Engine& engine) {
    MenuFadeState& menu = engine.schedule.menuFade;
    const int length = engine.header.menuRoomFadeTicks;
    // Also checked before moving: the menu flag clears one step after the position hits 0.
    if (!menu.menuFadeOpening && menu.menuFadePosition < 1) engine.sim.menuOpen = false;
    menu.menuFadePosition = moveFadeCounter(menu.menuFadePosition, length, menu.menuFadeOpening);
    menu.menuAlpha = fadeAlpha(length, menu.menuFadePosition);
}

// An ended scene forgets the end request, so the next scene is not ended at once.
void advanceTextSceneFade(Engine& engine) {
    Rtextmode& scene = engine.textmode;
    if (!scene.active) return;
    const int length = engine.header.textSceneFadeTicks;
    scene.fadeCounter = moveFadeCounter(scene.fadeCounter, length, scene.opening);
    engine.schedule.textSceneFade = fadeLook(length, scene.fadeCounter, false);
    if (scene.fadeCounter != 0 || !scene.ending) return;
    scene.active = false;
    scene.ending = false;
}

}  // namespace

// A negative length makes 0 the opening target. Example: length 10, counter 12 while opening gives
// 11.
int moveFadeCounter(int counter, int length, bool opening) {
    const int target = opening ? std::max(length, 0) : 0;
    if (counter < target) return counter + 1;
    if (counter > target) return counter - 1;
    return counter;
}

int fadeAlpha(int length, int counter) {
    if (length < 1) return 255;
    // Example: length 20, counter 7 gives 255/20 x 7 = 89.25, so alpha 89. The clamp holds
    // counters above the length to 255.
    return static_cast<int>(std::clamp(roundHalfEven(255.0 / length * counter), 0LL, 255LL));
}

FadeLook fadeLook(int length, int counter, bool white) {
    const int alpha = fadeAlpha(length, counter);
    // Example: alpha 89 with white gives 0x59000000 + 0xFFFFFF.
    return {alpha, (static_cast<uint32_t>(alpha) << 24) + (white ? kWhite : 0)};
}

void advanceOverlayFades(Engine& engine) {
    advanceOverlayRoom(engine, engine.schedule.subRoom, "realreturn()");
    advanceOverlayRoom(engine, engine.schedule.coin, "realcoinreturn()");
    advanceMenuFade(engine);
    advanceTextSceneFade(engine);
}

}  // namespace tessaly
