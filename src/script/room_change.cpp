/*
 * Runs a room change on engine.screenState. requestRoom or requestUnloadRoom sets "fadeout", and
 * advanceRoomTransition moves the fade level one step per call. When the screen reads "leer",
 * leaveRoom queues the exit block and releases the room. In "fadein", the first step queues the
 * enter and loop blocks and the last step sets "voll". The fade kind selects a FadeRule, and the
 * previous kind waits in nextFadeKind until the fade-in ends.
 */
#include "script/room_change.h"

#include <algorithm>
#include <array>

#include "data/character_images.h"
#include "data/images.h"
#include "script/interpreter.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr std::array<std::string_view, 8> kTransitionNames = {"direct", "fadeblack", "rectangle", "circle",
                                                              "shutters", "clock", "blend", "blendslow"};

// How one kind moves the fade level. The "leer"/"voll" test is made before the level
// moves, so kind 1 empties the screen in its 26th fade-out step and fills it in its 36th
// fade-in step.
struct FadeRule {
    int outStep;      // 0: the screen empties at once
    int emptyBelow;   // "leer" once the level is below this
    int outFloor;     // the level does not fall below this
    int inStep;       // 0: the screen is full at once
};

// Far enough below any level reached that max() never stops the fall, so blend kinds may go
// negative.
constexpr int kNoFloor = -100000;

constexpr std::array<FadeRule, 8> kFadeRules = {{
    {0, 0, kNoFloor, 0},   // direct
    {11, 2, 0, 11},        // fadeblack
    {11, 2, 0, 11},        // rectangle
    {7, 2, 0, 7},          // circle
    {3, 91, 90, 3},        // shutters
    {7, 2, 0, 7},          // clock
    {5, 1, kNoFloor, 8},   // blend (50 while a room change waits)
    {5, 1, kNoFloor, 3},   // blendslow
}};

// Kinds outside 0..7, such as the 8 or 9 that fadeKindOf accepts as digits, fall back to the
// direct rule.
const FadeRule& ruleFor(int kind) { return kFadeRules[kind >= 0 && kind <= 7 ? static_cast<size_t>(kind) : 0]; }

bool blendKind(int kind) { return kind == 6 || kind == 7; }

// Visits frames 1..stored() of each state of each placed object's definition and skips placements
// with an invalid index; f is a plain function pointer, so callers pass captureless lambdas.
void forEachFrame(Engine& engine, const Rroom& room, void (*f)(Engine&, Rframe&)) {
    for (const Rroomobj& placed : room.objects) {
        if (!engine.objects.valid(placed.objectIndex)) continue;
        Robj& definition = engine.objects[placed.objectIndex];
        for (auto& state : definition.frames)
            for (int n = 1; n <= state.stored(); ++n) f(engine, state.edit(n));
    }
}

// Character images carry a leading double quote and stay loaded.
void releaseRoomImages(Engine& engine) {
    for (size_t i = 0; i < engine.imageSlots.size(); ++i) {
        Rimages& image = engine.imageSlots[i];
        // Unused, character and unreferenced slots are skipped; each other slot is reset to one
        // reference and passed to unloadImage, whose number is the slot index less one.
        if (image.name.empty() || image.name.front() == '"' || image.refCount <= 0) continue;
        image.refCount = 1;
        unloadImage(engine, static_cast<int>(i) - 1);
    }
}

void stopAllSpeech(Engine& engine) {
    for (Rroomchar& c : engine.characters) {
        c.speechTicks = 0;
        c.speechFade = 0;
        c.speechText.clear();
    }
    engine.schedule.offSpeechTicks = 0;
    if (engine.schedule.stopVoices) engine.schedule.stopVoices(engine);
}

void leaveRoom(Engine& engine) {
    ScriptState& s = engine.script;
    InteractionState& ui = engine.schedule.interaction;
    Rroom* room = engine.rooms.valid(engine.currentRoom) ? &engine.rooms[engine.currentRoom] : nullptr;
    // The exit block is queued while currentRoom still names the room being left, before the
    // resets below.
    if (room) collectEventBlock(engine, room->script, "exit", false, "on");
    stopAllSpeech(engine);
    s.loop1Wait = 0;
    s.loop2Wait = 0;
    releaseRoomImages(engine);
    if (room) {
        forEachFrame(engine, *room, [](Engine&, Rframe& frame) { frame.imageSlot = frame.image2Slot = -99; });
        for (Rroomobj& placed : room->objects) {
            // Only objects with a saved state are restored, and the saved state is cleared to -1
            // so it applies once.
            if (placed.restoreState == -1) continue;
            placed.state = placed.restoreState;
            placed.restoreState = -1;
        }
    }
    ui.lastHover = "none";
    ui.hoverTarget = "jaaaaaaa";
    ui.infoText.clear();
    engine.currentRoom = 1000;

    SimState& sim = engine.sim;
    // A pending load game runs at once; any other pending command starts the load countdown, and
    // an empty one leaves the screen empty.
    if (sim.pendingRoomCommand == "\"loadgame\"") {
        sim.pendingRoomCommand.clear();
        if (engine.schedule.loadGame) engine.schedule.loadGame(engine);
    } else if (!sim.pendingRoomCommand.empty()) {
        sim.roomLoadCountdown = 5;
    }
}

void fadeOutStep(Engine& engine) {
    int& level = engine.schedule.fadeLevel;
    const FadeRule& rule = ruleFor(engine.fadeKind);
    if (rule.outStep == 0 || level < rule.emptyBelow) {
        engine.screenState = "leer";
        leaveRoom(engine);
        return;
    }
    int step = rule.outStep;
    // Worked case: blend from 270 in steps of 50 reads 220, 170, 120, 70, 20, -30, and the seventh
    // step finds it below 1.
    if (blendKind(engine.fadeKind) && startsWith(toLower(engine.sim.pendingRoomCommand), "loadroom")) step = 50;
    level = std::max(level - step, rule.outFloor);
}

void enterRoomBlocks(Engine& engine) {
    ScriptState& s = engine.script;
    s.loop1List.clear();
    s.loop2List.clear();
    if (engine.rooms.valid(engine.currentRoom)) {
        const LineList& script = engine.rooms[engine.currentRoom].script;
        collectEventBlock(engine, script, "enter", false, "on");
        collectEventBlock(engine, script, "loop1", false, "on");
        collectEventBlock(engine, script, "loop2", false, "on");
    }
    // The tables are rebuilt only after the blocks are collected; with no valid room the loop
    // lists stay empty.
    buildLoopBraceTables(engine);
    s.loop1Position.rewind();
    s.loop2Position.rewind();
}

void fadeInStep(Engine& engine) {
    ScheduleState& sched = engine.schedule;
    int& level = sched.fadeLevel;
    const FadeRule& rule = ruleFor(engine.fadeKind);
    // Only the first fade-in step sees the start level, so the enter and loop blocks are queued
    // once per fade-in.
    if (level == fadeInStart(engine.fadeKind)) enterRoomBlocks(engine);
    if (rule.inStep == 0 || level > 254) {
        level = std::max(level, 255);
        engine.screenState = "voll";
        // Restores the kind saved by requestRoom, so a transition named there applies to this one
        // change.
        if (sched.nextFadeKind != -1) {
            engine.fadeKind = sched.nextFadeKind;
            sched.nextFadeKind = -1;
        }
        return;
    }
    level = std::min(level + rule.inStep, 255);
}

void loadRoomNow(Engine& engine, const std::string& roomName) {
    engine.currentRoom = engine.rooms.find(roomName);
    if (engine.currentRoom < 1) return;
    Rroom& room = engine.rooms[engine.currentRoom];
    ageCharacterImageMarks(engine);
    loadRoomImages(engine, room);
    engine.schedule.fadeLevel = fadeInStart(engine.fadeKind);
    engine.sim.roomLoadCountdown = 6;
    consoleLog(engine, std::string(1, kEngineMark) + "Room loaded \"" + room.name + "\".");
}

}  // namespace

void loadRoomImages(Engine& engine, Rroom& room) {
    if (!room.backgroundImage.empty()) loadimage(engine, room.backgroundImage);
    if (!room.parallaxImage.empty()) loadimage(engine, room.parallaxImage);
    forEachFrame(engine, room, [](Engine& e, Rframe& frame) {
        if (!frame.image.empty()) loadimage(e, frame.image);
        if (!frame.image2.empty()) loadimage(e, frame.image2);
    });
}

int fadeKindOf(std::string_view transition) {
    const std::string lowered = toLower(trimView(transition));
    // Input is trimmed and lower-cased first, so " Blend " gives 6; a two-digit string such as
    // "10" matches nothing and gives -1.
    if (lowered.size() == 1 && lowered[0] >= '0' && lowered[0] <= '9') return lowered[0] - '0';
    for (size_t i = 0; i < kTransitionNames.size(); ++i)
        if (lowered == kTransitionNames[i]) return static_cast<int>(i);
    return -1;
}

int fadeInStart(int kind) {
    // Shutters fades in from 90, its fade-out floor; with step 3 it reaches 255 after 55 steps and
    // reads "voll" on the 56th.
    if (kind == 4) return 90;
    return blendKind(kind) ? -10 : -130;
}

void requestRoom(Engine& engine, const std::string& roomName, std::string_view transition) {
    ScheduleState& sched = engine.schedule;
    // The kind changes before the early returns below, and the previous kind goes to nextFadeKind
    // for fadeInStep to restore.
    if (const int kind = fadeKindOf(transition); kind >= 0) {
        sched.nextFadeKind = engine.fadeKind;
        engine.fadeKind = kind;
    }
    if (engine.screenState == "voll" && engine.rooms.find(roomName) == engine.currentRoom) return;
    if (engine.screenState == "leer") {
        loadRoomNow(engine, roomName);
        return;
    }
    sched.fadeLevel = 270;
    sched.captureRequested = blendKind(engine.fadeKind);
    // leaveRoom acts on this pending command once the screen is empty.
    engine.sim.pendingRoomCommand = "loadroom (" + roomName + ")";
    engine.screenState = "fadeout";
}

void requestUnloadRoom(Engine& engine) {
    if (engine.screenState != "voll") return;
    engine.schedule.fadeLevel = 255;
    // With no pending command, leaveRoom starts no countdown and the screen stays empty.
    engine.sim.pendingRoomCommand.clear();
    engine.screenState = "fadeout";
}

void advanceRoomTransition(Engine& engine) {
    if (engine.screenState == "fadeout") {
        fadeOutStep(engine);
    } else if (engine.screenState == "fadein") {
        fadeInStep(engine);
    }
}

}  // namespace tessaly
