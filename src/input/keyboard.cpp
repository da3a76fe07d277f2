#include "input/keyboard.h"

#include "input/console.h"
#include "input/menu.h"
#include "input/text_entry.h"
#include "script/interpreter.h"

namespace tessaly {

namespace {

constexpr double kMaxSpeedFactor = 3.0;
constexpr double kSpeedStep = 0.1;
constexpr int kKeyCountdown = 10;

bool devMode(const Engine& engine) { return engine.sim.switches.devMode; }

bool validKey(int key) { return key >= 0 && key < 256; }

void adjustSpeed(Engine& engine, int key) {
    double& factor = engine.sim.speedFactor;
    if (key == vk::numpadPlus && factor < kMaxSpeedFactor) factor += kSpeedStep;
    if (key == vk::numpadMinus && factor > 1.0) factor -= kSpeedStep;
}

// Escape stops what runs in real time: a video, a Flash movie, a real-time wait.
void escapeStopsPlayback(Engine& engine) {
    if (engine.sim.videoTicksLeft > 0) executeCommand(engine, "stopavi()");
    executeCommand(engine, "stopswf()");  // does nothing unless a Flash movie plays
    engine.sim.realTimeWaitActive = false;
}

// Escape during a cutscene skips the rest of it: speech and sounds end now.
void skipCutscene(Engine& engine) {
    executeCommand(engine, "stopsound()");  // refused once skipping, so first
    engine.script.queueWait = 0;
    engine.cutmode.skipping = true;
    for (Rroomchar& character : engine.characters) character.speechTicks = 0;
    engine.schedule.offSpeechTicks = 0;
    if (engine.schedule.stopVoices) engine.schedule.stopVoices(engine);
}

void recordKeyDown(Engine& engine, int key) {
    if (key == vk::console || !validKey(key)) return;
    KeyState& state = engine.script.keyStates[static_cast<size_t>(key)];
    // Auto-repeat of a key held down does not count as a new press.
    if (state.held) return;
    state.pressed = true;
    state.held = true;
    if (state.countdown == -1) ++engine.script.keysCountingDown;
    state.countdown = kKeyCountdown;
}

void gameKeyDown(Engine& engine, int key) {
    if (devMode(engine)) adjustSpeed(engine, key);
    if (key == vk::escape) {
        escapeStopsPlayback(engine);
        if (engine.cutmode.active) skipCutscene(engine);
        menuEscape(engine);  // opens nothing while the cutscene still runs
    }
    recordKeyDown(engine, key);
}

// Routes in priority order; the first that applies takes the key.
template <class Key>
struct Route {
    bool (*applies)(const Engine&);
    void (*handle)(Engine&, Key);
};

bool always(const Engine&) { return true; }

constexpr Route<int> kKeyDownRoutes[] = {
    {consoleVisible, consoleKeyDown},
    {promptActive, promptKeyDown},
    {always, gameKeyDown},
};

constexpr Route<unsigned char> kKeyPressRoutes[] = {
    {consoleVisible, consoleKeyPress},
    {promptActive, promptKeyPress},
    {always, menuKeyPress},
};

}  // namespace

void keyDown(Engine& engine, int key) {
    if (key == vk::console && devMode(engine)) toggleConsole(engine);  // and the key goes on
    if (key == vk::escape && consoleVisible(engine)) {
        closeConsoleByEscape(engine);
        return;
    }
    for (const auto& route : kKeyDownRoutes)
        if (route.applies(engine)) return route.handle(engine, key);
}

void keyPress(Engine& engine, unsigned char c) {
    for (const auto& route : kKeyPressRoutes)
        if (route.applies(engine)) return route.handle(engine, c);
}

void keyUp(Engine& engine, int key) {
    if (key != vk::console && validKey(key)) engine.script.keyStates[static_cast<size_t>(key)].held = false;
    GameInfoState& info = engine.keyboard.gameInfo;
    if (devMode(engine)) {
        if (key == vk::f11) info.gameInfoShown = !info.gameInfoShown;
        if (key == vk::pause) engine.sim.devPause = !engine.sim.devPause;
    }
    if (info.gameInfoShown) gameInfoKeyUp(engine, key);
}

unsigned char characterOfKey(int key) {
    switch (key) {
        case vk::backspace:
        case vk::tab:
        case vk::enter:
        case vk::escape:
            return static_cast<unsigned char>(key);
        default:
            return 0;
    }
}

}  // namespace tessaly
