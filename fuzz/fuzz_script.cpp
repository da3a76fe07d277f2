// Fuzzes script reading and the commands: the input is a room script of a small world
// with rooms (walkmaps and placed objects), character definitions, characters, object
// definitions and items. Its event blocks are collected into the queues and the main
// queue is read and executed command by command, with a bound on the number of
// commands; then a few process steps run, so movement, scrolling and the camera see what
// the commands did. Seeds are in fuzz/corpus/script.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "data/game_reader.h"
#include "gamebuilder/game_builder.h"
#include "script/interpreter.h"
#include "sim/process_step.h"
#include "world/clock.h"
#include "world/text.h"

namespace {

using namespace tessaly;

LineList splitLines(std::string_view text) {
    LineList lines;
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

GameBuilder smallWorld() {
    GameBuilder g;
    build::ObjectDef door;
    door.name = "door";
    door.width = 40;
    door.height = 80;
    door.states = {build::State{}, build::State{}};
    g.objects = {door};
    build::ItemDef key;
    key.name = "key";
    key.states = {build::ItemState{}};
    build::ItemDef coin;
    coin.name = "coin";
    g.items = {key, coin};
    build::CharacterDef person;
    person.name = "person";
    person.extraNames = {"wave", "jump"};
    person.states.resize(36);
    g.characterDefs = {person};
    build::Room hall;
    hall.name = "hall";
    hall.width = 1280;
    hall.height = 960;
    hall.walkmap = std::vector<std::string>(24, std::string(32, '.'));
    hall.walkmap[5] = "....########....................";
    hall.objects = {build::PlacedObject{"door", "door", 100, 200, 1, 1, 1, {}},
                    build::PlacedObject{"lamp", "door", 300, 100, 2, 1, 2, {}}};
    build::Room garden = hall;
    garden.name = "garden";
    garden.width = 640;
    garden.height = 480;
    build::Room bar;
    bar.name = "bar";
    g.rooms = {hall, garden, bar};
    g.characters = {build::Character{"hero", "person", "hall", 200, 300, 1, true, {}},
                    build::Character{"guard", "person", "garden", 50, 60, 2, true, {}}};
    build::Cutscene start;
    start.name = "start";
    g.cutscenes = {start};
    return g;
}

// The world is read once; each input starts from a copy.
const Engine& prototype() {
    static const std::unique_ptr<Engine> world = [] {
        auto engine = std::make_unique<Engine>();
        const GameBuilder g = smallWorld();
        GameTexts texts{"game", g.text001(), g.text002(), g.text003(), std::nullopt, std::nullopt};
        if (readGameTexts(*engine, texts)) std::abort();
        // Stored values and saved games written by the commands go to a folder of their own.
        const auto saves = std::filesystem::temp_directory_path() / "tessaly-fuzz-saves";
        std::filesystem::create_directories(saves);
        engine->paths = Paths::inGameFolder(saves);
        engine->paths.savesDir = saves;
        engine->currentRoom = engine->rooms.find("hall");
        engine->focusChar = "hero";
        engine->screenState = "voll";
        engine->cutmode = Rcutmode{};
        return engine;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto engine = std::make_unique<Engine>(prototype());
    VirtualClock clock;
    engine->services.clock = &clock;
    Rroom& hall = engine->rooms[engine->currentRoom];
    hall.script = splitLines(std::string_view(reinterpret_cast<const char*>(data), size));

    for (const char* event : {"click", "enter", "loop1"}) {
        try {
            collectEventBlock(*engine, hall.script, event, false, "on");
        } catch (const ConversionError&) {
        }
    }
    for (int i = 0; i < 200; ++i) {
        try {
            std::string command = fetchCommand(*engine, "obj");
            if (command == kEndCommand) break;
            executeCommand(*engine, command);
        } catch (const ConversionError&) {
            // Ends the step in the game; the next step reads on.
        }
    }
    for (int i = 0; i < 20; ++i) {
        clock.advance(20000);
        runStep(*engine, [](const std::string&) {});
    }
    return 0;
}
