// Replayed input (--input): one event a line, each at the step after which it happens.
//   STEP move X Y | STEP down left|right X Y | STEP up left|right X Y
//   STEP wheel up|down | STEP key NAME | STEP type TEXT
//   STEP keydown NAME | STEP keyup NAME (a key held, as recordings write keys)
//   STEP char N (one typed character by its Windows-1252 code)
// A first line "seed N" gives the random seed the recorded play ran with.
//   STEP pad BUTTON down|up | STEP stick left|right X Y (held until that stick's next event)
// Blank lines and lines starting with "#" are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace tessaly {

struct ReplayEvent {
    int64_t step = 0;  // handled once this many steps have run
    InputEvent event;
};

class InputReplay {
public:
    // Parses the text of a replay file; the error names the file and the line.
    static std::optional<InputReplay> parse(std::string_view text, const std::string& fileName, std::string& error);
    // Reads a regular file of at most 64 MB (never waiting on a FIFO) and parses it.
    static std::optional<InputReplay> load(const std::string& fileName, std::string& error);

    // Events due once `stepsRun` steps have run, in file order; each is returned once.
    std::vector<InputEvent> takeDue(int64_t stepsRun);
    bool finished() const { return next_ >= events_.size(); }
    // Every event, as takeDue would return them.
    std::vector<ReplayEvent> events() const;

    // One event as held: a replay of millions of lines costs 24 bytes a line. A key
    // stroke (down, then up) is one record; a text's characters live in texts_.
    struct Packed {
        int64_t step = 0;
        int32_t x = 0, y = 0;  // a text event: its offset and length in texts_
        uint16_t virtualKey = 0;
        uint8_t kind = 0;  // InputKind, or kKeyStroke
        int8_t detail = 0;  // button or wheel
    };
    // The seed of a recording's first line, if it has one.
    std::optional<uint32_t> seed() const { return seed_; }

private:
    void append(int64_t step, const std::vector<InputEvent>& events);
    void unpack(const Packed& packed, std::vector<InputEvent>& out) const;

    std::vector<Packed> events_;  // sorted by step, file order kept within a step
    std::string texts_;
    size_t next_ = 0;
    std::optional<uint32_t> seed_;
};

// Windows virtual-key code of a key name ("escape", "f1", "a", "space", "console", ...);
// 0 if unknown.
int virtualKeyOf(std::string_view name);

// The name a replay file gives a virtual-key code: the inverse of virtualKeyOf ("vk186"
// for keys without a name).
std::string keyNameOf(int virtualKey);

// The names replay files give a controller's buttons and sticks ("a", "dpup", "left");
// empty for values that have none.
std::string padButtonName(int button);
std::string stickName(int stick);

}  // namespace tessaly
