#include "sim/process_step.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "sim/animation.h"
#include "sim/audio_stages.h"
#include "sim/camera.h"
#include "sim/effects.h"
#include "sim/live_update.h"
#include "sim/movement.h"
#include "sim/overlay_fades.h"
#include "sim/pacing.h"
#include "sim/particles.h"
#include "script/room_change.h"
#include "sim/scheduler.h"
#include "sim/text_stages.h"
#include "world/clock.h"
#include "world/text.h"

namespace tessaly {

namespace {

enum class Flow { next, skipRest };
using Stage = Flow (*)(Engine&);

constexpr int kWaitCursor = 10;

// A stage that advances its subsystem and always lets the step go on.
template <void (*advance)(Engine&)>
Flow always(Engine& engine) {
    advance(engine);
    return Flow::next;
}

// A stage with nothing to do here: the platform does its work, or another stage does
// (named in the table).
Flow passThrough(Engine&) { return Flow::next; }

void runCommand(Engine& engine, const std::string& line) {
    if (engine.services.runCommandLine) engine.services.runCommandLine(engine, line);
}

int64_t nowMillis(const Engine& engine) { return engine.services.clock ? engine.services.clock->milliseconds() : 0; }

// 1
Flow stageFrozen(Engine& engine) { return engine.sim.processFrozen ? Flow::skipRest : Flow::next; }

// 3
Flow stageRealTimeWait(Engine& engine) {
    SimState& sim = engine.sim;
    if (!sim.realTimeWaitActive) return Flow::next;
    double now = engine.services.clock ? engine.services.clock->seconds() : sim.realTimeWaitEnd;
    if (now < sim.realTimeWaitEnd) return Flow::skipRest;
    sim.realTimeWaitActive = false;
    return Flow::next;
}

// 4
Flow stageCursorAnimation(Engine& engine) {
    if (engine.cutmode.active) return Flow::next;
    int current = engine.mouse.currentCursor;
    if (current >= 1 && current <= engine.mouse.delay.size() && current != kWaitCursor)
        advanceCursorAnimation(engine.mouse, current);
    advanceCursorAnimation(engine.mouse, kWaitCursor);
    return Flow::next;
}

// 5
Flow stageDevPause(Engine& engine) { return engine.sim.devPause ? Flow::skipRest : Flow::next; }

// 6
Flow stageCatchUpGuard(Engine& engine) {
    return catchUpGuard(engine.sim, nowMillis(engine), engine.sim.stepRate) ? Flow::skipRest : Flow::next;
}

// 8

// Only a regular file is the editor's request; a folder or link of that name is left alone.
bool takeCloseRequest(const Engine& engine) {
    std::error_code ec;
    std::filesystem::path request = engine.paths.gameDir / kCloseRequestFile;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(request, ec))) return false;
    std::filesystem::remove(request, ec);
    return true;
}

Flow stageHousekeeping(Engine& engine) {
    if (++engine.sim.housekeepingTicks < kHousekeepingInterval) return Flow::next;
    engine.sim.housekeepingTicks = 0;
    if (takeCloseRequest(engine)) {
        engine.sim.terminateRequested = true;
        return Flow::skipRest;
    }
    applyScriptUpdate(engine);
    return Flow::next;
}

// 10
Flow stageDoubleClickWindow(Engine& engine) {
    if (engine.sim.doubleClickTicks > 0) --engine.sim.doubleClickTicks;
    return Flow::next;
}

// 12
Flow stageMenuOpen(Engine& engine) { return engine.sim.menuOpen ? Flow::skipRest : Flow::next; }

// 16. Screen effects set the step rate (slow motion, speed factor, skipped cutscene);
// every sound channel follows it.
Flow stageScreenEffects(Engine& engine) {
    advanceScreenEffects(engine);
    repitchForStepRate(engine);
    return Flow::next;
}

// 20. A key-down that no script tested expires when its countdown runs out.
Flow stageInputCountdowns(Engine& engine) {
    ScriptState& s = engine.script;
    for (size_t k = 0; k < s.keyStates.size() && s.keysCountingDown > 0; ++k) {
        KeyState& key = s.keyStates[k];
        if (key.countdown == -1) continue;
        if (key.countdown < 1) {
            key.countdown = -1;
            key.pressed = false;
            --s.keysCountingDown;
        } else {
            --key.countdown;
        }
    }
    Rmouse& mouse = engine.mouse;
    if (mouse.wheelDownTicks > 0) --mouse.wheelDownTicks;
    if (mouse.wheelUpTicks > 0) --mouse.wheelUpTicks;
    if (engine.textmode.choiceDelay > 0) --engine.textmode.choiceDelay;
    return Flow::next;
}

constexpr std::array<Stage, 35> kStages = {
    stageFrozen,                        // 1
    always<advanceVideo>,               // 2. The video decoded in step with the clock; the Flash movie's step.
    stageRealTimeWait,                  // 3
    stageCursorAnimation,               // 4
    stageDevPause,                      // 5
    stageCatchUpGuard,                  // 6
    always<advanceDeferredRoomChange>,  // 7
    stageHousekeeping,                  // 8
    always<advanceOverlayFades>,        // 9. Sub-room, coin room, menu and text-scene fades.
    stageDoubleClickWindow,             // 10
    passThrough,                        // 11. Keyboard focus: SDL keeps it with the window.
    stageMenuOpen,                      // 12
    always<advanceTextRefresh>,         // 13. Re-substitution of 500 text lines a step and of the prompt.
    always<advanceTextFades>,           // 14. Fade-in and fade-out of text lines.
    always<advanceParticles>,           // 15. Particle simulation with pre-warm passes.
    stageScreenEffects,                 // 16. Screen effects; slow motion sets the step rate; re-pitching.
    always<advanceColourFades>,         // 17. Colour fades of characters, the room and room objects.
    always<advanceSlideAndJiggle>,      // 18. Room slide and jiggle offsets.
    always<advanceMusicDucking>,        // 19. Music ducking under speech.
    stageInputCountdowns,               // 20
    always<runScriptScheduling>,        // 21. Script scheduling.
    passThrough,                        // 22. Walking cell size: chosen by stage 21 (walk-then-act).
    always<advanceMusicCrossFade>,      // 23. Music cross-fade between channels A and B.
    always<advanceGlides>,              // 24. Glides of text lines and room objects.
    always<advanceTaskbarSlide>,        // 25. Taskbar slide.
    always<followFocusCharacterRoom>,   // 26. The room follows the focus character.
    always<advanceRoomTransition>,      // 27. Fade-in/fade-out and the enter, loop and exit blocks.
    always<advanceScrolling>,           // 28. Scrolling toward targets, following the focus character.
    always<advanceCharacterImages>,     // 29. Loading and releasing character images on room entry.
    always<advanceSpeechCountdowns>,    // 30. Speech countdowns and their text fades.
    always<advanceCharacterMovement>,   // 31. Character movement; releases sources waiting for a character.
    always<advanceCharacterFrames>,     // 32. Character animation frames.
    always<advanceItemFrames>,          // 33. Inventory item animation and frame scripts.
    always<advanceParticleFrames>,      // 34. Particle frames.
    always<advanceRoomObjectFrames>,    // 35. Room object frames and their scripts.
};

}  // namespace

void advanceCursorAnimation(Rmouse& mouse, int cursor) {
    if (mouse.delayCounter[cursor] < mouse.delay[cursor]) {
        ++mouse.delayCounter[cursor];
        return;
    }
    mouse.delayCounter[cursor] = 1;
    mouse.frame[cursor] = mouse.frame[cursor] < mouse.imageCount[cursor] ? mouse.frame[cursor] + 1 : 1;
}

void advanceDeferredRoomChange(Engine& engine) {
    SimState& sim = engine.sim;
    if (sim.roomLoadCountdown <= 0) return;
    --sim.roomLoadCountdown;
    if (sim.roomLoadCountdown == 1) {
        std::string command = std::move(sim.pendingRoomCommand);
        sim.pendingRoomCommand.clear();
        runCommand(engine, command);
    } else if (sim.roomLoadCountdown == 5) {
        engine.screenState = "fadein";
        sim.roomLoadCountdown = 0;
    }
}

void processStep(Engine& engine) {
    ++engine.sim.stepCount;
    for (Stage stage : kStages)
        if (stage(engine) == Flow::skipRest) return;
}

bool runStep(Engine& engine, const std::function<void(const std::string&)>& report) {
    try {
        processStep(engine);
        return true;
    } catch (const ConversionError& error) {
        if (report) report(error.what());
        return false;
    }
}

}  // namespace tessaly
