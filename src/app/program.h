// The whole program: command line, start-up, frame loop, state dump and shutdown.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaly {

inline constexpr int kExitOk = 0;
inline constexpr int kExitStartupFailure = 1;
inline constexpr int kExitBadCommandLine = 2;

// Runs the program on the arguments after its name; returns the exit code. The frame
// loop ends when *stopSignal becomes non-zero (set by the signal handlers).
int runProgram(const std::vector<std::string>& args, const volatile std::sig_atomic_t* stopSignal);

// The folder of the running program, the default game folder.
std::filesystem::path programFolder();

}  // namespace tessaly
