// Reads a game folder once and reports the wall time and the peak resident memory of
// the whole process, so the figure includes everything the reader keeps.
//   tessaly_bench_read_peak GAME_DIR            read and report
//   tessaly_bench_read_peak --write-maximal DIR write the game at the capacities
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/game_reader.h"
#include "maximal_game.h"
#include "platform/impl/zip_archive.h"

namespace {

int writeMaximal(const char* dir) {
    if (auto error = tessaly::maximalGame().writeGameFolder(dir)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return 0;
}

int readOnce(const char* dir) {
    tessaly::Engine engine;
    tessaly::ZipArchiveService archive;
    engine.paths = tessaly::Paths::inGameFolder(dir);
    engine.services.archive = &archive;
    auto start = std::chrono::steady_clock::now();
    auto error = tessaly::readGameData(engine, "game.dat");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (error) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %d rooms, %d objects, %d characters, %d scripts; read in %.3f s; peak RSS %.1f MiB\n", dir,
                engine.rooms.size(), engine.objects.size(), engine.characters.size(), engine.scripts.size(), seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-maximal") == 0) return writeMaximal(argv[2]);
    if (argc == 2 && argv[1][0] != '-') return readOnce(argv[1]);
    std::fprintf(stderr, "usage: tessaly_bench_read_peak GAME_DIR | --write-maximal DIR\n");
    return 2;
}
