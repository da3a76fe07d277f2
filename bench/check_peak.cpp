// Checks a game folder as `tessaly --check` does and reports the wall time, the findings
// and the peak resident memory of the whole process.
//   tessaly_bench_check GAME_DIR    (make the maximal game with
//                                    tessaly_bench_read_peak --write-maximal DIR)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "app/game_check.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tessaly_bench_check GAME_DIR\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<tessaly::Diagnostic> found = tessaly::checkGameFolder(argv[1], "game.dat");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: checked in %.3f s; %zu findings (%zu errors); peak RSS %.1f MiB\n", argv[1], seconds,
                found.size(), tessaly::errorCount(found), static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
