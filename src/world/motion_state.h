// State of character movement and animation that lives beside the character records:
// the run factor, the characters whose images are loaded, and the planner's scratch.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessaly {

struct PathScratch;

// A character whose animation images are loaded. The mark ages as the character stays
// away from the shown room: '0' present, '1' left, '2' a room change later (released).
struct LoadedCharacter {
    std::string name;
    std::string definition;
    char mark = '0';
};

struct MotionState {
    double runSpeed = 1.75;  // `runspeed`; kept in saved games
    std::vector<LoadedCharacter> loadedCharacters;
    // Cell size used for a character whose room does not exist: the last one computed.
    double lastCellSize = 0.0;
    // Created on first planning; it holds nothing between plannings.
    std::shared_ptr<PathScratch> pathScratch;
};

}  // namespace tessaly
