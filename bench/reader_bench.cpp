// Wall time of reading a game at the engine's capacities: the text files alone, and the
// whole game data file including its extraction.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "data/game_reader.h"
#include "maximal_game.h"
#include "platform/impl/zip_archive.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The maximal game is built once, on the first call, and shared by both benchmarks, so building it
// never falls inside a measured loop.
const GameBuilder& game() {
    static const GameBuilder g = maximalGame();
    return g;
}

const GameTexts& texts() {
    static const GameTexts t{"maximal",        game().text001(), game().text002(),
                             game().text003(), game().text004(), std::nullopt};
    return t;
}

void BM_ReadGameTexts(benchmark::State& state) {
    const GameTexts& t = texts();
    // The counter is the size of the four text files in MiB (bytes divided by 1 << 20), so a run's
    // times can be set against the amount of text read.
    state.counters["MiB"] =
        static_cast<double>(t.file001.size() + t.file002.size() + t.file003.size() + t.file004->size()) / (1 << 20);
    for (auto _ : state) {
        // A fresh engine for each iteration, so every read starts from an empty world; the engine
        // is made inside the timed loop, so its construction is counted too.
        Engine engine;
        auto error = readGameTexts(engine, t);
        if (error) state.SkipWithError(error->text().c_str());
        benchmark::DoNotOptimize(engine.rooms.size());
    }
}
BENCHMARK(BM_ReadGameTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadGameData(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "tessaly_bench_maximal";
    // Leftovers from an earlier run are removed first, so the folder holds only the game written
    // now.
    fs::remove_all(dir);
    // The folder is written once, before the loop, so only reading and extraction are timed.
    if (auto error = game().writeGameFolder(dir)) {
        state.SkipWithError(error->c_str());
        return;
    }
    ZipArchiveService archive;
    for (auto _ : state) {
        Engine engine;
        engine.paths = Paths::inGameFolder(dir);
        engine.services.archive = &archive;
        auto error = readGameData(engine, "game.dat");
        if (error) state.SkipWithError(error->text().c_str());
        benchmark::DoNotOptimize(engine.rooms.size());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ReadGameData)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessaly

BENCHMARK_MAIN();
