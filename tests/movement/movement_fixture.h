// A small world for movement, animation and command tests: a 640-wide game with one
// open room, a character definition with images in the usual states, and helpers that
// run commands and steps.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "sim/animation.h"
#include "sim/movement.h"
#include "world/engine.h"

namespace tessaly::test {

struct MoveWorld : ::testing::Test {
    Engine engine;

    void SetUp() override {
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        engine.cellSize = 20;
        engine.coarseCellSize = 20.0;
        engine.fineCellSize = 10.0;
        engine.screenState = "voll";
        engine.currentRoom = addRoom("hall");
        addDefinition("herodef", 10);
        addCharacter("hero", "hall", 5, 5);
        engine.focusChar = "hero";
    }

    // A room whose cells 1..40 x 1..20 are free.
    int addRoom(const std::string& name) {
        Rroom room;
        room.name = name;
        for (int x = 1; x <= 40; ++x)
            for (int y = 1; y <= 20; ++y) room.walkmap.setBlocked(x, y, false);
        return engine.rooms.add(std::move(room));
    }

    // Images in the standing, walking, talking and extra states 17 and 18 ("wave").
    int addDefinition(const std::string& name, int walkSpeed) {
        Rcharacter d;
        d.name = name;
        d.walkSpeed = walkSpeed;
        for (int state : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 17, 18}) {
            d.frames[state].edit(1).image = name + "_" + std::to_string(state);
            d.frameCount[state] = 1;
            d.delay[state] = 4;
        }
        d.extraNames[2] = "Wave";
        return engine.characterDefs.add(std::move(d));
    }

    // A visible character standing in the middle of a cell, facing down.
    int addCharacter(const std::string& name, const std::string& room, int cellX, int cellY, int definition = 1) {
        Rroomchar c;
        c.name = name;
        c.roomName = room;
        c.characterIndex = definition;
        c.characterName = engine.characterDefs[definition].name;
        c.x = static_cast<float>(cellX * 20 - 10);
        c.y = static_cast<float>(cellY * 20 - 10);
        c.goalX = c.lastCellX = cellX;
        c.goalY = c.lastCellY = cellY;
        c.visible = true;
        c.delayCounter.fill(1);
        c.frame.fill(1);
        return engine.characters.add(std::move(c));
    }

    Rroomobj& addObject(int room, const std::string& name, float x, float y, int state = 1) {
        Rroomobj o;
        o.name = name;
        o.x = x;
        o.y = y;
        o.moveTargetX = static_cast<int>(x);
        o.moveTargetY = static_cast<int>(y);
        o.state = state;
        engine.rooms[room].objects.push_back(o);
        return engine.rooms[room].objects.back();
    }

    Rroomchar& hero() { return engine.characters[1]; }
    Point cellOf(const Rroomchar& c) {
        const double cell = characterCellSize(engine, c);
        return {static_cast<int>(c.x / cell) + 1, static_cast<int>(c.y / cell) + 1};
    }

    void run(const std::string& line) { executeCommand(engine, line); }

    // The character stages of one process step.
    void step(int times = 1) {
        for (int i = 0; i < times; ++i) {
            advanceCharacterMovement(engine);
            advanceCharacterFrames(engine);
        }
    }

    // Steps until the character stands on its goal (bounded).
    int walkToGoal(int limit = 2000) {
        for (int n = 1; n <= limit; ++n) {
            step();
            const Rroomchar& c = hero();
            if (c.remainderX == 0 && c.remainderY == 0 && cellOf(c) == Point{c.goalX, c.goalY}) return n;
        }
        return -1;
    }
};

}  // namespace tessaly::test
