// Fuzzes the saved-game reader: the input is a save file. A file that reads without a
// fault is applied to a small world; the world is then written and read again, which
// must succeed and give the same file. Seeds are in fuzz/corpus/save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "save/save_game.h"
#include "save/save_groups.h"

namespace {

tessaly::Engine smallWorld() {
    using namespace tessaly;
    Engine engine;
    const auto dir = std::filesystem::temp_directory_path() / "tessaly-fuzz-save";
    engine.paths = Paths::inGameFolder(dir);
    engine.gameWidth = 640;
    engine.gameHeight = 480;
    engine.cellSize = 20;
    for (const char* name : {"hall", "cellar"}) {
        Rroom room;
        room.name = name;
        room.objects.resize(1);
        room.objects[0].name = "door";
        engine.rooms.add(std::move(room));
    }
    Rroomchar hero;
    hero.name = "hero";
    engine.characters.add(hero);
    engine.items.add(RItem{.name = "key"});
    engine.scripts.add(Rcutscene{"blink", {"setnum (blinks; +1)"}});
    engine.booleans.add(RGamebool{"door_open", false});
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaly;
    Engine engine = smallWorld();
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    if (!loadSaveText(engine, contents, 99).empty()) return 0;
    const std::string written = writeSaveText(engine);
    Engine again = smallWorld();
    if (!loadSaveText(again, written, 99).empty() || writeSaveText(again) != written) std::abort();
    return 0;
}
