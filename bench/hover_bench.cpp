// One mouse move in a crowded room: 200 objects with scripts over all depth classes and
// layers, 30 characters on screen and a taskbar whose inventory area shows a full
// inventory. Timed for a move that stays on its target and for one that changes it
// (with the "mouseout" and "mouse" events that follow). The controller's snap to the
// next hoverable thing is timed in the same room with 20 characters.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "input/controller.h"
#include "input/mouse.h"
#include "world/engine.h"

namespace tessaly {
namespace {

std::unique_ptr<Engine> crowdedRoom(int characters = 30) {
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    e.gameWidth = 640;
    e.gameHeight = 480;
    e.cellSize = 20;
    e.screenState = "voll";
    std::mt19937 rng(7);
    auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    Rroom room;
    room.name = "hall";
    for (int i = 1; i <= 200; ++i) {
        Robj definition;
        definition.name = "def" + std::to_string(i);
        definition.width = static_cast<int16_t>(20 + roll(80));
        definition.height = static_cast<int16_t>(20 + roll(80));
        e.objects.add(definition);
        Rroomobj o;
        o.name = "thing" + std::to_string(i);
        o.objectName = definition.name;
        o.objectIndex = i;
        o.x = static_cast<float>(roll(600));
        o.y = static_cast<float>(roll(360));
        o.state = 1;
        o.depthClass = roll(3);
        o.layer = 1 + roll(24);
        o.script = {"on (mouse) {showinfo (1thing)} on (mouseout) {} on (click) {} on (use) {}"};
        room.objects.push_back(o);
    }
    room.objectCount = 200;
    e.rooms.add(room);
    e.currentRoom = 1;

    Rcharacter body;
    body.name = "body";
    for (int s = 1; s <= 36; ++s) {
        body.mirrorAxisX[s] = 40;
        body.mirrorAxisY[s] = 80;
        body.anchors[s] = {20, 80};
    }
    e.characterDefs.add(body);
    for (int i = 1; i <= characters; ++i) {
        Rroomchar c;
        c.name = "person" + std::to_string(i);
        c.roomName = "hall";
        c.characterIndex = 1;
        c.x = static_cast<float>(20 + roll(600));
        c.y = static_cast<float>(100 + roll(280));
        c.direction = static_cast<uint8_t>(1 + roll(4));
        c.script = {"on (mouse) {} on (click) {}"};
        e.characters.add(c);
    }

    Rroom bar;
    bar.name = "bar";
    bar.inventoryShown = true;
    bar.inventoryColumns = 10;
    bar.inventoryRows = 1;
    e.rooms.add(bar);
    e.taskbarRoom = 2;
    e.taskbarEnabled = true;
    e.header.taskbarY = 60;
    for (int i = 1; i <= 1000; ++i) {
        RItem item;
        item.name = "item" + std::to_string(i);
        item.script = {"on (mouse) {} on (click) {}"};
        e.items.add(item);
        e.inventoryItems[1].push_back(item.name);
        e.inventoryCounts[1].push_back(1);
    }
    e.inventoryScroll[1] = 991;  // the last ten: the item lookups scan the whole table
    startMouse(e);
    return engine;
}

void moveBetween(benchmark::State& state, Point a, Point b) {
    auto engine = crowdedRoom();
    bool flip = false;
    for (auto _ : state) {
        mouseMoved(*engine, flip ? a : b);
        flip = !flip;
        engine->script.mainQueue.clear();
        benchmark::DoNotOptimize(engine->schedule.interaction.hoverTarget);
    }
}

// Two points of the floor, deep in the room: every test runs.
void BM_MoveSameTarget(benchmark::State& state) { moveBetween(state, {320, 200}, {321, 201}); }
// From the middle of the room onto the inventory and back.
void BM_MoveChangingTarget(benchmark::State& state) { moveBetween(state, {320, 200}, {55, 450}); }

// One snap in each of the four directions in turn, from wherever the last one landed
// (back to the middle when one finds nothing).
void BM_SnapToNextHoverable(benchmark::State& state) {
    auto engine = crowdedRoom(20);
    const int directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Point at{320, 200};
    size_t turn = 0;
    for (auto _ : state) {
        const int* d = directions[turn++ % 4];
        const std::optional<Point> to = snapTarget(*engine, at, d[0], d[1]);
        at = to ? *to : Point{320, 200};
        benchmark::DoNotOptimize(at);
    }
}

BENCHMARK(BM_MoveSameTarget);
BENCHMARK(BM_SnapToNextHoverable);
BENCHMARK(BM_MoveChangingTarget);

}  // namespace
}  // namespace tessaly

BENCHMARK_MAIN();
