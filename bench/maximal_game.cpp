/*
 * Builds one game description sized to the engine's capacities, with the counts set by the
 * constants below. Names come from numbered, so a reference such as a frame's image or a placed
 * object's definition is a computed number wrapped into its pool's range. The helpers only build
 * values and share no state. maximalGame fills the builder in one pass, calling them for every
 * definition, room and script.
 */
#include "maximal_game.h"

#include <string>

namespace tessaly {

using namespace build;

namespace {

constexpr int kRooms = 1000;
constexpr int kObjectsPerRoom = 200;
constexpr int kObjectDefs = 2000;
constexpr int kCharacters = 300;
constexpr int kItems = 1000;
constexpr int kScripts = 5000;

std::string numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

ScriptLines eventScript(const std::string& target, int lines) {
    ScriptLines script{"on (click)", "{"};
    for (int i = 0; i < lines; ++i) script.push_back("  speech (self; " + target + " line " + std::to_string(i) + ")");
    script.push_back("}");
    return script;
}

constexpr int kImages = 5000;

// Frames show pictures of the image pool, spread over it by the frame's place.
std::vector<Frame> frames(int first, int count) {
    std::vector<Frame> list(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        // Example: objectDef(1), state 1 passes first 66 and count 6, giving images img67 to img72
        // at imageX 0 to 5.
        list[static_cast<size_t>(n)].image = numbered("img", (first + n) % kImages + 1);
        list[static_cast<size_t>(n)].imageX = n;
    }
    // count must be at least one, since back() is taken of the list.
    list.back().script = "playsound (steps)";
    return list;
}

ObjectDef objectDef(int n) {
    ObjectDef def{numbered("Object", n), 64, 128, n % 7 == 0, {}};
    // State s starts at frame number 60 n + 6 s, so the ten states of one definition take
    // consecutive runs of the image pool.
    for (int s = 1; s <= 10; ++s) def.states.push_back({frames(n * 60 + s * 6, 6), 5});
    return def;
}

CharacterDef characterDef(int n) {
    CharacterDef def;
    def.name = numbered("Chardef", n);
    def.walkSound = "steps";
    // 36 states of ten frames each, starting at 360 n + 10 s.
    for (int s = 1; s <= 36; ++s)
        def.states.push_back({40, 80, 20, 78, frames(n * 360 + s * 10, 10), 4});
    return def;
}

Room room(int n) {
    Room r;
    r.name = numbered("Room", n);
    r.background = numbered("img", n);  // in the image pool
    r.fineWalkmap = true;
    r.zoomTopRow = 40;
    r.zoomBottomRow = 90;
    // 96 rows of 192 blocked cells. Rows 40 to 89 and columns 10 to 179 are then opened, the same
    // rows as the zoom range.
    r.walkmap.assign(96, std::string(192, '#'));
    for (int y = 40; y < 90; ++y)
        for (int x = 10; x < 180; ++x) r.walkmap[static_cast<size_t>(y)][static_cast<size_t>(x)] = '.';
    r.script = eventScript(r.name, 8);
    // The first cell script loads the next room, wrapping: room 1000 loads room1.
    r.cellScripts = {{20, 50, {"loadroom (" + numbered("room", n % kRooms + 1) + ")"}}, {30, 60, {"wait (1)"}}};
    for (int i = 1; i <= kObjectsPerRoom; ++i) {
        // The definition number wraps over kObjectDefs: room 1, object 1 gives 200 % 2000 + 1 =
        // 201.
        PlacedObject o{numbered("Thing", i),
                       numbered("object", (n * kObjectsPerRoom + i) % kObjectDefs + 1),
                       i * 3,
                       300,
                       1,
                       1,
                       i % 48 + 1,
                       {}};
        if (i % 4 == 0) o.script = eventScript(o.name, 2);
        r.objects.push_back(std::move(o));
    }
    return r;
}

}  // namespace

GameBuilder maximalGame() {
    GameBuilder g;
    g.name = "maximal";
    g.header.startScript = "script1";
    g.header.mainScript = "script2";
    // Booleans alternate: odd flags start false and even ones true.
    for (int i = 1; i <= 1000; ++i) g.header.booleans.push_back({numbered("flag", i), i % 2 == 0});
    for (int i = 1; i <= kImages; ++i) g.imagePool.push_back({numbered("img", i), numbered("img", i) + ".bmp"});
    g.soundPool.push_back({"steps", "steps.wav"});
    for (int i = 1; i <= kItems; ++i) {
        ItemDef item{numbered("Item", i), {}, eventScript(numbered("item", i), 2)};
        item.states.assign(10, ItemState{{{numbered("img", i), ""}, {"img2", "setnum (a; 1)"}}, 20});
        g.items.push_back(std::move(item));
    }
    for (int i = 1; i <= kObjectDefs; ++i) g.objects.push_back(objectDef(i));
    for (int i = 1; i <= kCharacters; ++i) {
        g.characterDefs.push_back(characterDef(i));
        // Character i stands in Room i % 1000 + 1, so Char1000 would be in Room1.
        g.characters.push_back({numbered("Char", i), numbered("Chardef", i), numbered("Room", i % kRooms + 1), 300, 400,
                                i % 4 + 1, true, eventScript(numbered("char", i), 3)});
    }
    for (int i = 1; i <= kRooms; ++i) g.rooms.push_back(room(i));
    for (int i = 1; i <= kScripts; ++i)
        g.cutscenes.push_back({numbered("Script", i), eventScript(numbered("s", i), 16)});
    Language main;
    // Every list of the single language gets 2000 entries.
    for (auto& list : main.lists)
        for (int i = 0; i < 2000; ++i) list.push_back("*NEU*text number " + std::to_string(i));
    g.languages = {main};
    return g;
}

}  // namespace tessaly
