// A game at the engine's capacities, for measuring the game data reader.
#pragma once

#include "gamebuilder/game_builder.h"

namespace tessaly {

// 1000 rooms with fine walkmaps and 200 placed objects each, 2000 object definitions,
// 300 character definitions and 300 characters, 1000 items and 5000 scripts.
GameBuilder maximalGame();

}  // namespace tessaly
