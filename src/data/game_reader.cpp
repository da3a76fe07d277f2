#include "data/game_reader.h"
