// Recording play (--record): every input event routed to the game, at the step it is
// routed, in the format --input reads, after a first line with the random seed.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tessaly {

// The lines of the --input format for an event routed once `step` steps have run; none
// for events a replay does not carry (the window's close request).
std::vector<std::string> replayLinesOf(int64_t step, const InputEvent& event);

class InputRecorder {
public:
    // Creates (or empties) the file; an error text names it when it cannot be written.
    std::optional<std::string> open(const std::string& fileName);
    // The seed line comes first; the game's seed is known once start-up has chosen it.
    void writeSeed(uint32_t seed);
    void record(int64_t step, const InputEvent& event);
    bool isOpen() const { return out_.is_open(); }

private:
    void writeLine(const std::string& line);

    std::ofstream out_;
    std::string fileName_;
    bool failed_ = false;
};

}  // namespace tessaly
