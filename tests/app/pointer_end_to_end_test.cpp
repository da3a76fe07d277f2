// Scripts that move the pointer, in a headless run: the game sees the pointer where a
// window's pointer would be after the move.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_game.h"

namespace tessaly {
namespace {

using test::TempFolder;

struct PointerCase {
    const char* resolution;
    int seenX, seenY, movedX;
};

// setnum (mousex) takes pixels of the original's window, which showed the 320-wide games
// doubled; [mousex] reads game pixels. A relative move starts from the window pixel.
TEST(PointerEndToEnd, SetnumMovesThePointerInWindowPixels) {
    for (const PointerCase c :
         {PointerCase{"640", 101, 61, 121}, PointerCase{"200", 50, 30, 60}, PointerCase{"320", 50, 30, 60}}) {
        SCOPED_TRACE(c.resolution);
        TempFolder game, work;
        GameBuilder g = test::smallGame();
        g.header.resolution = c.resolution;
        g.cutscenes[0].script = {"loadroom (hall)"};
        // The loop runs once a step; the start script has long ended at its 60th run.
        g.rooms[0].script = {
            "on (loop1) {setnum (t; +1) if_num (t; 60) setnum (mousex; 101) if_num (t; 60) setnum (mousey; 61) "
            "if_num (t; 61) setnum (seenx; [mousex]) if_num (t; 61) setnum (seeny; [mousey]) "
            "if_num (t; 61) setnum (mousex; +20) if_num (t; 62) setnum (movedx; [mousex])}"};
        ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
        const auto state = work / "state.json";
        test::ProgramRun run =
            test::runInProcess({"--headless", "--steps", "100", "--dump-state", state.string(), game.path().string()});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const nlohmann::json numbers = nlohmann::json::parse(test::readText(state))["numbers"];
        ASSERT_GE(numbers["t"]["value"].get<int>(), 62) << numbers;
        EXPECT_EQ(numbers["seenx"]["value"], c.seenX) << numbers;
        EXPECT_EQ(numbers["seeny"]["value"], c.seenY);
        EXPECT_EQ(numbers["movedx"]["value"], c.movedX);
    }
}

}  // namespace
}  // namespace tessaly
