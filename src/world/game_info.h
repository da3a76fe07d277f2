// The rows of the developer's game-info pages: number, boolean or string variables,
// one page at a time. Shared by the page keys and the drawing, so paging works the
// same whether or not anything is drawn.
#pragma once

#include <string>
#include <vector>

#include "world/engine.h"

namespace tessaly {

struct GameInfoPage {
    std::vector<std::string> rows;  // "name = value"
    bool full = false;              // as many rows as fit: there may be a next page
};

// Rows that fit one page at the game's height.
int gameInfoRowsPerPage(const Engine& engine);
// The rows of the page the game-info state names.
GameInfoPage gameInfoPageRows(const Engine& engine);

}  // namespace tessaly
