// The packer's check of a game source before it writes anything: every name the source
// uses must lead somewhere, walkmaps must fit their rooms, and the scripts go through the
// same game checker as `tessaly --check`, reported at their file and line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gamebuilder/game_builder.h"
#include "script/game_checker.h"

namespace tessaly {

// Scripts read from files of the source folder: JSON path ("rooms[0].script") -> file.
using ScriptFiles = std::map<std::string, std::string>;

std::vector<Diagnostic> checkGameSource(const GameBuilder& game, const ScriptFiles& scriptFiles);

// Scripts with at least one line: rooms, placed objects, characters, items, walk cells and
// the named scripts (cutscenes, functions, text scenes).
int scriptCount(const GameBuilder& game);

// Walk cells across and down for a room of that size: the cells are gameWidth / 32
// pixels, or gameWidth / 64 in a fine walkmap.
struct WalkGrid {
    int columns = 0, rows = 0;
};
WalkGrid walkGridOf(const build::Header& header, const build::Room& room);

}  // namespace tessaly
