// An engine with a shown room, driven by key events as the window or a replay sends
// them.
#pragma once

#include <filesystem>
#include <string>

#include "input/console.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "schedule/schedule_fixture.h"

namespace tessaly::test {

struct KeyboardScenario : Scenario {
    std::filesystem::path folder;

    KeyboardScenario() {
        folder = std::filesystem::temp_directory_path() /
                 ("tessaly-keys-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(folder / "saves");
        engine.paths = Paths::inGameFolder(folder);
        engine.render.framesPerSecond = 60;
        engine.text.staticLineHeight = 18;  // a built-in font of 20-pixel cells
        show(addRoom("hall"));
    }
    ~KeyboardScenario() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // As a key stroke arrives: key down (typing its character for Escape, Enter,
    // Backspace, Tab), then key up.
    void press(int key) {
        keyDown(engine, key);
        if (unsigned char c = characterOfKey(key)) keyPress(engine, c);
        keyUp(engine, key);
    }
    void type(const std::string& text) {
        for (char c : text) keyPress(engine, static_cast<unsigned char>(c));
    }
    std::string text(const std::string& name) const {
        const int slot = engine.numbers.find(name);
        return slot >= 1 ? engine.numbers[slot].text : "<none>";
    }
    int stringVariable(const std::string& name, const std::string& value) {
        const int slot = engine.numbers.add();
        engine.numbers[slot] = Rgameint{name, true, value, 0, 0.0};
        return slot;
    }
    // A prompt typing into a string variable.
    void startPrompt(const std::string& name, const std::string& old, int maxLength = 20) {
        Entertextstuff& p = engine.textEntry;
        p.variableSlot = stringVariable(name, old);
        p.oldValue = old;
        p.caret = static_cast<int>(old.size());
        p.maxLength = maxLength;
        p.active = true;
    }
};

}  // namespace tessaly::test
