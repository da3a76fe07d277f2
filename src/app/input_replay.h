// Replayed input (--input): one event a line, each at the step after which it happens.
//   STEP move X Y | STEP down left|right X Y | STEP up left|right X Y
//   STEP wheel up|down | STEP key NAME | STEP type TEXT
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
    static std::optional<InputReplay> load(const std::string& fileName, std::string& error);

    // Events due once `stepsRun` steps have run, in file order; each is returned once.
    std::vector<InputEvent> takeDue(int64_t stepsRun);
    bool finished() const { return next_ >= events_.size(); }
    const std::vector<ReplayEvent>& events() const { return events_; }

private:
    std::vector<ReplayEvent> events_;  // sorted by step, file order kept within a step
    size_t next_ = 0;
};

// Windows virtual-key code of a key name ("escape", "f1", "a", "space", "console", ...);
// 0 if unknown.
int virtualKeyOf(std::string_view name);

}  // namespace tessaly
