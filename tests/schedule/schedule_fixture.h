// Engines built by hand for scheduling scenarios, stepped on a virtual clock.
#pragma once

#include <string>
#include <vector>

#include "script/command_line.h"
#include "script/interpreter.h"
#include "sim/process_step.h"
#include "world/clock.h"
#include "world/engine.h"

namespace tessaly::test {

// Owns a hand-built engine whose clock is the scenario's virtual clock, so time moves only when
// step() advances it. reports collects every message the step passes to its callback.
struct Scenario {
    Engine engine;
    VirtualClock clock;
    std::vector<std::string> reports;

    // A 640 by 480 screen with 20-pixel cells and fade kind 1; the tests derive their pixel values
    // and fade kinds from these.
    Scenario() {
        engine.services.clock = &clock;
        engine.services.runCommandLine = runCommandLine;
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        engine.cellSize = 20;
        engine.fadeKind = 1;
    }

    int addRoom(const std::string& name, LineList script = {}) {
        Rroom room;
        room.name = name;
        room.script = std::move(script);
        // Rooms are twice the screen width, which leaves 640 pixels of horizontal scrolling.
        room.width = 1280;
        room.height = 480;
        return engine.rooms.add(std::move(room));
    }
    int addScript(const std::string& name, LineList lines) {
        return engine.scripts.add(Rcutscene{name, std::move(lines)});
    }
    int counter(const std::string& name, int value = 0) {
        int slot = engine.numbers.find(name);
        // Slots count from 1, so a find result below 1 means the name is absent and a slot is
        // added. An existing counter is overwritten with the new value.
        if (slot < 1) slot = engine.numbers.add();
        engine.numbers[slot] = Rgameint{name, false, "", value, static_cast<double>(value)};
        return slot;
    }
    int value(const std::string& name) const {
        const int slot = engine.numbers.find(name);
        return slot >= 1 ? engine.numbers[slot].value : -99999;
    }
    // The room shown, fully faded in, with its loops taken.
    void show(int room) {
        engine.currentRoom = room;
        engine.screenState = "fadein";
        engine.schedule.fadeLevel = 255;
        engine.script.loop1List.clear();
        engine.script.loop2List.clear();
        // The loop1 and loop2 blocks are collected while the state is fadein; the state then ends
        // at voll with the fade level at 255.
        collectEventBlock(engine, engine.rooms[room].script, "loop1", false, "on");
        collectEventBlock(engine, engine.rooms[room].script, "loop2", false, "on");
        engine.screenState = "voll";
    }
    void run(const std::string& line) { executeCommand(engine, line); }
    void queue(const std::string& block) { engine.script.mainQueue.push_back(block); }
    void step() {
        // Each step advances the clock by 20000 units, and the tests count 50 such steps to a
        // second.
        clock.advance(20000);
        runStep(engine, [this](const std::string& message) { reports.push_back(message); });
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
};

}  // namespace tessaly::test
