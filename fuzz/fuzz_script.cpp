// Fuzzes script reading: the input is a room script. Its event blocks are collected into
// the queues and the main queue is read and executed command by command, with a bound
// on the number of commands, as the process step would over many steps. Seeds are in
// fuzz/corpus/script.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "script/interpreter.h"
#include "world/text.h"

namespace {

tessaly::LineList splitLines(std::string_view text) {
    tessaly::LineList lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaly;
    Engine engine;
    const auto saves = std::filesystem::temp_directory_path() / "tessaly-fuzz-saves";
    engine.paths = Paths::inGameFolder(saves);
    engine.paths.savesDir = saves;
    engine.gameWidth = 640;
    engine.gameHeight = 480;
    engine.cellSize = 20;
    engine.rooms.add();
    engine.rooms[1].name = "hall";
    engine.rooms[1].script = splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    engine.currentRoom = 1;
    engine.screenState = "voll";

    for (const char* event : {"click", "enter", "loop1"}) {
        try {
            collectEventBlock(engine, engine.rooms[1].script, event, false, "on");
        } catch (const ConversionError&) {
        }
    }
    for (int i = 0; i < 200; ++i) {
        try {
            std::string command = fetchCommand(engine, "obj");
            if (command == kEndCommand) break;
            executeCommand(engine, command);
        } catch (const ConversionError&) {
            // Ends the step in the game; the next step reads on.
        }
    }
    return 0;
}
