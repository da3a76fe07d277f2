/*
 * Builds one page of "name = value" rows for the game-info view: from the boolean table for kind
 * 2, otherwise from the number table, where kind 3 takes entries flagged as text and every other
 * kind takes unflagged ones. Earlier pages are skipped by counting named entries, so page N starts
 * after perPage × (N − 1) of them.
 */
#include "world/game_info.h"

#include <algorithm>

namespace tessaly {

// A 480-high game gives (480 − 65) / 15 = 27 rows. Any height under 80 gives 0, which the floor of
// 1 turns into one row.
int gameInfoRowsPerPage(const Engine& engine) { return std::max((engine.gameHeight - 65) / 15, 1); }

GameInfoPage gameInfoPageRows(const Engine& engine) {
    const GameInfoState& info = engine.keyboard.gameInfo;
    const int perPage = gameInfoRowsPerPage(engine);
    // A page below 1 counts as page 1, and the product is taken in long long so a huge page number
    // cannot overflow.
    long long skip = static_cast<long long>(perPage) * (std::max(info.gameInfoPage, 1) - 1);
    GameInfoPage page;
    // Each entry of the kind shown, in slot order; false once the page is full.
    auto add = [&](const std::string& name, const std::string& value) {
        if (name.empty()) return true;
        if (skip > 0) {
            --skip;
            return true;
        }
        page.rows.push_back(name + " = " + value);
        // A table that ends exactly at the page boundary also reports full, so a next page may
        // turn out empty.
        page.full = static_cast<int>(page.rows.size()) >= perPage;
        return !page.full;
    };
    if (info.gameInfoKind == 2) {
        for (const RGamebool& b : engine.booleans)
            if (!add(b.name, b.value ? "true" : "false")) break;
        return page;
    }
    const bool strings = info.gameInfoKind == 3;
    for (const Rgameint& v : engine.numbers) {
        if (v.name.empty() || v.flag != strings) continue;
        if (!add(v.name, strings ? v.text : std::to_string(v.value))) break;
    }
    return page;
}

}  // namespace tessaly
