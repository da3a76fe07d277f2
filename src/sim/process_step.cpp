#include "sim/process_step.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "sim/animation.h"
#include "sim/camera.h"
#include "sim/live_update.h"
#include "sim/movement.h"
#include "sim/pacing.h"
#include "script/room_change.h"
#include "sim/scheduler.h"
#include "world/clock.h"
#include "world/text.h"

namespace tessaly {

namespace {

enum class Flow { next, skipRest };
using Stage = Flow (*)(Engine&);

constexpr int kWaitCursor = 10;

void runCommand(Engine& engine, const std::string& line) {
    if (engine.services.runCommandLine) engine.services.runCommandLine(engine, line);
}

int64_t nowMillis(const Engine& engine) { return engine.services.clock ? engine.services.clock->milliseconds() : 0; }

// 1
Flow stageFrozen(Engine& engine) { return engine.sim.processFrozen ? Flow::skipRest : Flow::next; }

// 2. Keeps the video window over the game; filled by the video playback.
Flow stageVideoWindow(Engine&) { return Flow::next; }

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

// 7
Flow stageDeferredRoomChange(Engine& engine) {
    advanceDeferredRoomChange(engine);
    return Flow::next;
}

// 8

bool takeCloseRequest(const Engine& engine) {
    std::error_code ec;
    std::filesystem::path request = engine.paths.gameDir / kCloseRequestFile;
    if (!std::filesystem::exists(request, ec)) return false;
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

// 9. Sub-room, coin room, menu and text-scene fades; filled by the overlay rooms.
Flow stageOverlayFades(Engine&) { return Flow::next; }

// 10
Flow stageDoubleClickWindow(Engine& engine) {
    if (engine.sim.doubleClickTicks > 0) --engine.sim.doubleClickTicks;
    return Flow::next;
}

// 11. Keyboard focus of the hidden edit control: the window keeps keyboard focus itself.
Flow stageKeyboardFocus(Engine&) { return Flow::next; }

// 12
Flow stageMenuOpen(Engine& engine) { return engine.sim.menuOpen ? Flow::skipRest : Flow::next; }

// 13. Re-substitution of 500 text lines a step; filled by text substitution.
Flow stageTextRefresh(Engine&) { return Flow::next; }

// 14. Fade-in and fade-out of text lines; filled by text drawing.
Flow stageTextLineFades(Engine&) { return Flow::next; }

// 15. Particle simulation with its pre-warm passes; filled by the particle system.
Flow stageParticles(Engine&) { return Flow::next; }

// 16. Screen effects join here; the step rate (speed factor, skipped cutscene) is
// already kept current because pacing depends on it.
Flow stageScreenEffects(Engine& engine) {
    engine.sim.stepRate = targetStepRate(engine);
    return Flow::next;
}

// 17. Colour fades of characters, the room and room objects.
Flow stageColourFades(Engine& engine) {
    advanceColourFades(engine);
    return Flow::next;
}

// 18. Room slide and jiggle offsets.
Flow stageSlideAndJiggle(Engine& engine) {
    advanceSlideAndJiggle(engine);
    return Flow::next;
}

// 19. Music ducking under speech; filled by audio.
Flow stageMusicDucking(Engine&) { return Flow::next; }

// 20. Key timers join the wheel countdowns with the keyboard input.
Flow stageInputCountdowns(Engine& engine) {
    Rmouse& mouse = engine.mouse;
    if (mouse.wheelDownTicks > 0) --mouse.wheelDownTicks;
    if (mouse.wheelUpTicks > 0) --mouse.wheelUpTicks;
    return Flow::next;
}

// 21. Script scheduling.
Flow stageScriptScheduling(Engine& engine) {
    runScriptScheduling(engine);
    return Flow::next;
}

// 22. Walking cell size of the current room; runs inside scheduling with the pathfinder.
Flow stageWalkingCellSize(Engine&) { return Flow::next; }

// 23. Music cross-fade between channels A and B; filled by audio.
Flow stageMusicCrossFade(Engine&) { return Flow::next; }

// 24. Glides of text lines and room objects.
Flow stageGlides(Engine& engine) {
    advanceGlides(engine);
    return Flow::next;
}

// 25. Taskbar slide.
Flow stageTaskbarSlide(Engine& engine) {
    advanceTaskbarSlide(engine);
    return Flow::next;
}

// 26. The room follows the focus character.
Flow stageRoomFollowsFocus(Engine& engine) {
    followFocusCharacterRoom(engine);
    return Flow::next;
}

// 27. Fade-in/fade-out and the enter, loop and exit blocks.
Flow stageRoomTransition(Engine& engine) {
    advanceRoomTransition(engine);
    return Flow::next;
}

// 28. Room scrolling toward targets and following the focus character.
Flow stageScrolling(Engine& engine) {
    advanceScrolling(engine);
    return Flow::next;
}

// 29. Loading and releasing character images on room entry.
Flow stageCharacterImages(Engine& engine) {
    advanceCharacterImages(engine);
    return Flow::next;
}

// 30. Speech countdowns and their text fades; filled by speech.
Flow stageSpeechCountdowns(Engine&) { return Flow::next; }

// 31. Character movement along planned paths; sources waiting for a character are
// released here.
Flow stageCharacterMovement(Engine& engine) {
    advanceCharacterMovement(engine);
    return Flow::next;
}

// 32. Character animation frames.
Flow stageCharacterAnimation(Engine& engine) {
    advanceCharacterFrames(engine);
    return Flow::next;
}

// 33. Inventory item animation and frame scripts.
Flow stageItemAnimation(Engine& engine) {
    advanceItemFrames(engine);
    return Flow::next;
}

// 34. Particle frames; filled by the particle system.
Flow stageParticleFrames(Engine&) { return Flow::next; }

// 35. Room object frames and their scripts.
Flow stageRoomObjects(Engine& engine) {
    advanceRoomObjectFrames(engine);
    return Flow::next;
}

constexpr std::array<Stage, 35> kStages = {
    stageFrozen,           stageVideoWindow,        stageRealTimeWait,      stageCursorAnimation,
    stageDevPause,         stageCatchUpGuard,       stageDeferredRoomChange, stageHousekeeping,
    stageOverlayFades,     stageDoubleClickWindow,  stageKeyboardFocus,     stageMenuOpen,
    stageTextRefresh,      stageTextLineFades,      stageParticles,         stageScreenEffects,
    stageColourFades,      stageSlideAndJiggle,     stageMusicDucking,      stageInputCountdowns,
    stageScriptScheduling, stageWalkingCellSize,    stageMusicCrossFade,    stageGlides,
    stageTaskbarSlide,     stageRoomFollowsFocus,   stageRoomTransition,    stageScrolling,
    stageCharacterImages,  stageSpeechCountdowns,   stageCharacterMovement, stageCharacterAnimation,
    stageItemAnimation,    stageParticleFrames,     stageRoomObjects,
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
