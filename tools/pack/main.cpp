// tessaly-pack: builds a game folder from readable sources.
#include <iostream>

#include "gamebuilder/game_source.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tessaly::runPack(args, std::cout, std::cerr);
}
