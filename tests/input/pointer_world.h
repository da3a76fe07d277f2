// A small world for mouse tests: a 640 x 480 game showing one room, object definitions
// of chosen sizes, a focus character, and helpers that move and click the mouse and run
// process steps.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "input/mouse.h"
#include "script/command_line.h"
#include "script/interpreter.h"
#include "sim/process_step.h"
#include "world/clock.h"
#include "world/engine.h"

namespace tessaly::test {

struct PointerWorld : ::testing::Test {
    Engine engine;
    VirtualClock clock;
    int hall = 0;

    void SetUp() override {
        engine.services.clock = &clock;
        engine.services.runCommandLine = runCommandLine;
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        engine.cellSize = 20;
        engine.coarseCellSize = 20.0;
        engine.fineCellSize = 10.0;
        engine.screenState = "voll";
        hall = addRoom("hall");
        engine.currentRoom = hall;
        startMouse(engine);
    }

    // A room whose cells 1..40 x 1..24 are free.
    int addRoom(const std::string& name) {
        Rroom room;
        room.name = name;
        room.width = 640;
        room.height = 480;
        for (int x = 1; x <= 40; ++x)
            for (int y = 1; y <= 24; ++y) room.walkmap.setBlocked(x, y, false);
        return engine.rooms.add(std::move(room));
    }

    int definition(const std::string& name, int width, int height) {
        int index = engine.objects.find(name);
        if (index >= 1) return index;
        Robj d;
        d.name = name;
        d.width = static_cast<int16_t>(width);
        d.height = static_cast<int16_t>(height);
        return engine.objects.add(std::move(d));
    }

    // A placed object with a box of width x height at (x, y); returns its slot.
    int addObject(int room, const std::string& name, float x, float y, int width, int height, LineList script,
                  int depthClass = 0, int layer = 0) {
        Rroomobj o;
        o.name = name;
        o.objectName = name + "def";
        o.objectIndex = definition(o.objectName, width, height);
        o.x = x;
        o.y = y;
        o.moveTargetX = static_cast<int>(x);
        o.moveTargetY = static_cast<int>(y);
        o.state = 1;
        o.depthClass = depthClass;
        o.layer = layer;
        o.script = std::move(script);
        Rroom& r = engine.rooms[room];
        r.objects.push_back(std::move(o));
        r.objectCount = static_cast<int>(r.objects.size());
        return r.objectCount;
    }

    // A character with a 40 x 80 box standing on (x, y), anchored at its feet.
    int addCharacter(const std::string& name, float x, float y, LineList script = {}) {
        if (engine.characterDefs.size() == 0) {
            Rcharacter d;
            d.name = "body";
            d.walkSpeed = 10;
            for (int state = 1; state <= 36; ++state) {
                d.mirrorAxisX[state] = 40;
                d.mirrorAxisY[state] = 80;
                d.anchors[state] = {20, 80};
            }
            engine.characterDefs.add(std::move(d));
        }
        Rroomchar c;
        c.name = name;
        c.roomName = engine.rooms[hall].name;
        c.characterIndex = 1;
        c.characterName = "body";
        c.x = x;
        c.y = y;
        c.goalX = c.lastCellX = static_cast<int>(x / 20) + 1;
        c.goalY = c.lastCellY = static_cast<int>(y / 20) + 1;
        c.visible = true;
        c.delayCounter.fill(1);
        c.frame.fill(1);
        c.script = std::move(script);
        return engine.characters.add(std::move(c));
    }

    int addItem(const std::string& name, LineList script = {}) {
        RItem item;
        item.name = name;
        item.script = std::move(script);
        return engine.items.add(std::move(item));
    }

    // A taskbar of the given height at the bottom of the screen, its room showing an
    // inventory area of columns x rows cells.
    Rroom& addBottomTaskbar(int height, int columns, int rows) {
        const int bar = addRoom("bar");
        engine.taskbarRoom = bar;
        engine.taskbarEnabled = true;
        engine.header.taskbarY = height;
        Rroom& room = engine.rooms[bar];
        room.inventoryShown = true;
        room.inventoryColumns = columns;
        room.inventoryRows = rows;
        return room;
    }

    // An item carried once by character 1.
    void carry(const std::string& item) {
        addItem(item);
        engine.inventoryItems[1].push_back(item);
        engine.inventoryCounts[1].push_back(1);
    }

    void actions(std::initializer_list<std::pair<std::string, std::string>> keysAndLabels) {
        int n = 0;
        for (const auto& [key, label] : keysAndLabels) engine.actionNames[++n] = {key, label, label};
        engine.actionCount = n;
    }

    int number(const std::string& name) const {
        const int slot = engine.numbers.find(name);
        return slot >= 1 ? engine.numbers[slot].value : 0;
    }

    void move(int x, int y) { mouseMoved(engine, {x, y}); }
    void click(int x, int y, MouseButton button = MouseButton::left) {
        mouseDown(engine, button, {x, y});
        mouseUp(engine);
    }
    void run(const std::string& line) { executeCommand(engine, line); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.advance(20000);
            runStep(engine, {});
        }
    }
    const std::string& hover() const { return engine.schedule.interaction.hoverTarget; }
    const CommandQueue& queue() const { return engine.script.mainQueue; }
    const std::string& stored() const { return engine.script.storedActionBlock; }
};

}  // namespace tessaly::test
