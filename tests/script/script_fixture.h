// Small engines for interpreter tests: tables filled by hand, no game folder.
#pragma once

#include <string>
#include <vector>

#include "script/interpreter.h"
#include "world/engine.h"

namespace tessaly::test {

// Reuses the named slot, or appends one when find reports none (below 1). It then overwrites the
// whole record as a number with separate whole and float values, and returns the slot.
inline int setNumber(Engine& engine, const std::string& name, int value, double floatValue) {
    int slot = engine.numbers.find(name);
    if (slot < 1) slot = engine.numbers.add();
    engine.numbers[slot] = Rgameint{name, false, "", value, floatValue};
    return slot;
}
// The float value equals the whole value.
inline int setNumber(Engine& engine, const std::string& name, int value) {
    return setNumber(engine, name, value, value);
}

// Same table as numbers, marked as text with the numeric parts zero.
inline void setText(Engine& engine, const std::string& name, const std::string& text) {
    int slot = engine.numbers.find(name);
    if (slot < 1) slot = engine.numbers.add();
    engine.numbers[slot] = Rgameint{name, true, text, 0, 0.0};
}

inline void setFlag(Engine& engine, const std::string& name, bool value) {
    int slot = engine.booleans.find(name);
    if (slot < 1) slot = engine.booleans.add();
    engine.booleans[slot] = RGamebool{name, value};
}

// A missing name reads as false.
inline bool flag(const Engine& engine, const std::string& name) {
    const int slot = engine.booleans.find(name);
    return slot >= 1 && engine.booleans[slot].value;
}

// -99999 marks a missing name, which tests compare against to show nothing stored it.
inline int number(const Engine& engine, const std::string& name) {
    const int slot = engine.numbers.find(name);
    return slot >= 1 ? engine.numbers[slot].value : -99999;
}

inline int addScript(Engine& engine, const std::string& name, LineList lines) {
    return engine.scripts.add(Rcutscene{name, std::move(lines)});
}

inline int addRoom(Engine& engine, const std::string& name) {
    Rroom room;
    room.name = name;
    return engine.rooms.add(std::move(room));
}

inline int addCharacter(Engine& engine, const std::string& name, const std::string& room) {
    Rroomchar c;
    c.name = name;
    c.roomName = room;
    return engine.characters.add(std::move(c));
}

// Every command a source delivers until its end (bounded, in case of a fault).
inline std::vector<std::string> readAll(Engine& engine, const std::string& selector, int sourceNumber = 4999) {
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        // Cleared before each fetch so every call reads a new command; kEndCommand ends the loop
        // and is not kept.
        engine.script.fetchedFlag = false;
        std::string command = fetchCommand(engine, selector, sourceNumber);
        if (command == kEndCommand) break;
        out.push_back(command);
    }
    return out;
}

// The commands of one queue item, read from the main queue.
inline std::vector<std::string> readQueued(Engine& engine, const std::string& text) {
    // Appended behind anything already queued, so earlier items are read first.
    engine.script.mainQueue.push_back(text);
    return readAll(engine, "obj");
}

}  // namespace tessaly::test
