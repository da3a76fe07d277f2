// The guide's tutorial game (docs/tutorial/game) is packed and played to its end, so the
// guide never shows a game that does not work.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "gamebuilder/game_source.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The walkthrough of the tutorial: right clicks cycle the action cursors (look, use,
// take, talk); a left click on a thing walks Mia there and the action runs on arrival.
constexpr const char* kWalkthrough = R"(# choose "take" and click the key
100 move 400 100
101 down right 400 100
102 up right 400 100
103 down right 400 100
104 up right 400 100
105 down right 400 100
106 up right 400 100
305 move 310 405
311 down left 310 405
312 up left 310 405
# choose "use" and click the door
600 move 400 100
601 down right 400 100
602 up right 400 100
603 down right 400 100
604 up right 400 100
605 down right 400 100
606 up right 400 100
607 down right 400 100
608 up right 400 100
615 move 120 270
621 down left 120 270
622 up left 120 270
)";

TEST(TutorialGame, PacksAndPlaysToTheGarden) {
    test::TempFolder work;
    const fs::path source = fs::path(TESSALY_FIXTURES) / ".." / ".." / "docs" / "tutorial" / "game";
    std::ostringstream out, err;
    ASSERT_EQ(runPack({source.string(), (work / "game").string()}, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("(2 rooms, 9 scripts)"), std::string::npos) << out.str();
    test::writeText(work / "walkthrough.txt", kWalkthrough);

    const test::ProgramRun run = test::runInProcess({"--headless", "--steps", "1000", "--input",
                                                     (work / "walkthrough.txt").string(), "--dump-state",
                                                     (work / "state.json").string(), (work / "game").string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const nlohmann::json state = nlohmann::json::parse(test::readText(work / "state.json"));
    EXPECT_EQ(state["currentRoom"], "garden");
    const nlohmann::json& mia = state["characters"][0];
    EXPECT_EQ(mia["room"], "garden");
    EXPECT_EQ(mia["inventories"][0], nlohmann::json::array({"key"}));
    EXPECT_EQ(state["rooms"]["study"]["objects"][0]["state"], 2) << "the door is open";
    EXPECT_EQ(state["rooms"]["study"]["objects"][1]["state"], 0) << "the key was taken";
    EXPECT_EQ(state["booleans"]["gardenseen"], true);
}

}  // namespace
}  // namespace tessaly
