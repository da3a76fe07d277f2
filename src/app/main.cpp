// Entry point: signals end the frame loop through a flag, so shutdown always runs.
#include <csignal>
#include <string>
#include <vector>

#include "app/program.h"

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void requestStop(int) { gStopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tessaly::runProgram(args, &gStopRequested);
}
