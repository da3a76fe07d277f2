// The game data reader: fills the world tables from the game data file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// An error found while reading game data: the file, the line (from 1; 0 when the error
// concerns the whole file) and what was wrong.
struct LoadError {
    std::string file;
    int line = 0;
    std::string message;

    std::string text() const;  // "game.001, line 12: 'x1' is not a valid integer value"
};

// The text files of a game, already extracted. Missing optional files are empty optionals.
struct GameTexts {
    std::string baseName;  // gameName: the name of the *.001 file without its extension
    std::string file001, file002, file003;
    std::optional<std::string> file004, file005;
};

// Extracts gameDir/data/<dataFileName> into gameDir/data, reads *.001 to *.005 into the
// engine and writes the console lines. On error nothing of a partial game is left
// usable: the caller must not start the game.
std::optional<LoadError> readGameData(Engine& engine, const std::string& dataFileName);

// Reads already extracted game texts into the engine (used by readGameData, the fuzz
// target and tests).
std::optional<LoadError> readGameTexts(Engine& engine, const GameTexts& texts);

// Comment removal of scripts: "(*" up to and including the next "*)" is deleted, also
// across lines; a line that becomes empty is replaced by six blanks.
void stripComments(LineList& lines);

// The 20-character archive password encoded in the *.005 line of 60 digits.
std::optional<std::string> decodeArchivePassword(std::string_view line);

}  // namespace tessaly
