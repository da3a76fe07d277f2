// Planning cost on a full-size walkmap: a serpentine maze whose walls the tracers must
// follow end to end, and the same room with scattered blocks.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "sim/pathfinding.h"

namespace tessaly {
namespace {

Walkmap openMap() {
    Walkmap map;
    for (int y = 1; y <= Walkmap::kRows; ++y)
        for (int x = 1; x <= Walkmap::kColumns; ++x) map.setBlocked(x, y, false);
    return map;
}

// Vertical walls every 6 columns, open alternately at the top and the bottom.
Walkmap serpentine() {
    Walkmap map = openMap();
    for (int x = 6, n = 0; x < Walkmap::kColumns; x += 6, ++n)
        for (int y = 1; y <= Walkmap::kRows; ++y)
            if (n % 2 == 0 ? y > 3 : y < Walkmap::kRows - 2) map.setBlocked(x, y, true);
    return map;
}

Walkmap scattered() {
    Walkmap map = openMap();
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        const int x0 = 3 + static_cast<int>(rng() % 170), y0 = 3 + static_cast<int>(rng() % 80);
        for (int y = y0; y < y0 + 1 + static_cast<int>(rng() % 8); ++y)
            for (int x = x0; x < x0 + 1 + static_cast<int>(rng() % 12); ++x) map.setBlocked(x, y, true);
    }
    return map;
}

void planAcross(benchmark::State& state, const Walkmap& map) {
    auto scratch = std::make_unique<PathScratch>();
    const PathRoom room{map, {}, false};
    for (auto _ : state) {
        Rroomchar walker;
        walker.goalX = Walkmap::kColumns - 1;
        walker.goalY = Walkmap::kRows / 2;
        planPath(*scratch, walker, {2, Walkmap::kRows / 2}, room);
        benchmark::DoNotOptimize(walker.waypointCount);
    }
}

void BM_PlanSerpentine(benchmark::State& state) { planAcross(state, serpentine()); }
void BM_PlanScattered(benchmark::State& state) { planAcross(state, scattered()); }

// The driver on a valid plan: the per-step cost of every walking character.
void BM_StepOnPlan(benchmark::State& state) {
    const Walkmap map = openMap();
    auto scratch = std::make_unique<PathScratch>();
    const PathRoom room{map, {}, false};
    Rroomchar walker;
    walker.goalX = 150;
    walker.goalY = 60;
    planPath(*scratch, walker, {10, 10}, room);
    for (auto _ : state) benchmark::DoNotOptimize(stepToward(*scratch, walker, {10, 10}, room));
}

BENCHMARK(BM_PlanSerpentine);
BENCHMARK(BM_PlanScattered);
BENCHMARK(BM_StepOnPlan);

}  // namespace
}  // namespace tessaly

BENCHMARK_MAIN();
