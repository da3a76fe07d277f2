// Readable game sources: SOURCE_DIR/game.json describes a game (scripts inline or in
// files of the source folder, media files by path) and becomes a GameBuilder.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "gamebuilder/game_builder.h"
#include "gamebuilder/source_check.h"

namespace tessaly {

// The game described by sourceDir/game.json, or an error naming the file and the
// place in it ("game.json: rooms[1].walkmap[3]: ..."; broken JSON by line and column).
// What was changed on the way (a PNG picture converted) is added to notes; the scripts
// read from files are listed in scriptFiles.
std::variant<GameBuilder, std::string> loadGameSource(const std::filesystem::path& sourceDir,
                                                      std::vector<std::string>* notes = nullptr,
                                                      ScriptFiles* scriptFiles = nullptr);

// The packer's command line: "SOURCE_DIR OUT_GAME_DIR" or "--help". The source is checked
// before anything is written: errors end with exit 1, warnings are printed. Returns the
// exit code: 0 done, 1 bad input or a write failure, 2 a bad command line.
int runPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessaly
