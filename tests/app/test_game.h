// Game folders for the program's tests: a small real game, and helpers to run the
// program in this process.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/program.h"
#include "archive/temp_folder.h"
#include "gamebuilder/game_builder.h"

namespace tessaly::test {

inline GameBuilder smallGame() {
    GameBuilder g;
    build::Room hall;
    hall.name = "Hall";
    g.rooms = {hall};
    build::Cutscene start;
    start.name = "start";
    start.script = {"setnum (coins; 7)"};
    g.cutscenes = {start};
    return g;
}

inline void writeSmallGame(const std::filesystem::path& dir) {
    auto error = smallGame().writeGameFolder(dir);
    ASSERT_EQ(error, std::nullopt) << *error;
}

struct ProgramRun {
    int exitCode = -1;
    std::string errors;  // what went to standard error
};

inline ProgramRun runInProcess(std::vector<std::string> args) {
    static volatile std::sig_atomic_t noStop = 0;
    testing::internal::CaptureStderr();
    ProgramRun run;
    run.exitCode = runProgram(args, &noStop);
    run.errors = testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace tessaly::test
