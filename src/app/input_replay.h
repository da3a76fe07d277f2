// Replayed input (--input): one event a line, each at the step after which it happens.
//   STEP move X Y | STEP down left|right X Y | STEP up left|right X Y
//   STEP wheel up|down | STEP key NAME | STEP type TEXT
//   STEP keydown NAME | STEP keyup NAME (a key held, as recordings write keys)
//   STEP char N (one typed character by its Windows-1252 code)
// A first line "seed N" gives the random seed the recorded play ran with.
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
    static std::optional<InputReplay> load(const std::string& fileName, std::string& error);

    // Events due once `stepsRun` steps have run, in file order; each is returned once.
    std::vector<InputEvent> takeDue(int64_t stepsRun);
    bool finished() const { return next_ >= events_.size(); }
    const std::vector<ReplayEvent>& events() const { return events_; }
    // The seed of a recording's first line, if it has one.
    std::optional<uint32_t> seed() const { return seed_; }

private:
    std::vector<ReplayEvent> events_;  // sorted by step, file order kept within a step
    size_t next_ = 0;
    std::optional<uint32_t> seed_;
};

// Windows virtual-key code of a key name ("escape", "f1", "a", "space", "console", ...);
// 0 if unknown.
int virtualKeyOf(std::string_view name);

// The name a replay file gives a virtual-key code: the inverse of virtualKeyOf ("vk186"
// for keys without a name).
std::string keyNameOf(int virtualKey);

}  // namespace tessaly
