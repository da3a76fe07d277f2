// The pointer over a thing of a built game, replayed headless: the state dump and the
// screenshot show the action line at the bottom and the name above the pointer, and a
// replayed click runs the thing's click block.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/image_decode.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A hall with a 100 x 100 door at (200, 150) whose "mouse" block names it, shown at the
// cursor too; the action line in red letters of a 24-pixel font, 4 pixels above the edge.
GameBuilder doorGame() {
    GameBuilder g = test::smallGame();
    g.header.fonts = {{"Sans", 0, "", 24}};
    g.header.infoTextColor = 0x0000FF;
    g.header.actionLineOffset = 4;
    g.cutscenes[0].script = {"loadroom (hall)"};
    build::ObjectDef door;
    door.name = "doordef";
    door.width = door.height = 100;
    g.objects = {door};
    build::PlacedObject placed;
    placed.name = "door";
    placed.object = "doordef";
    placed.x = 200;
    placed.y = 150;
    placed.depthClass = 0;
    placed.script = {"on (mouse) {showinfo (Door; true)} on (click) {setnum (clicked; 1)}"};
    g.rooms[0].objects = {placed};
    return g;
}

struct Box {
    int left = 10000, top = 10000, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Where the picture has clearly red pixels inside the rows [top, bottom).
Box redPixels(const Picture& p, int top, int bottom) {
    Box box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
            if (px[0] < 128 || px[1] > 60 || px[2] > 60) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST(InterfaceEndToEnd, PointerOverADoorShowsItsNameAndClicksIt) {
    TempFolder game, work;
    ASSERT_EQ(doorGame().writeGameFolder(game.path()), std::nullopt);
    std::ofstream(work / "input.txt") << "100 move 250 200\n101 down left 250 200\n101 up left 250 200\n";
    const test::ProgramRun run = test::runInProcess(
        {"--headless", "--steps", "104", "--input", (work / "input.txt").string(), "--dump-state",
         (work / "state.json").string(), "--screenshot", "103:" + (work / "shot.png").string(), game.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    const nlohmann::json state = nlohmann::json::parse(test::readText(work / "state.json"));
    EXPECT_EQ(state["hoverTarget"], "obj1");
    EXPECT_EQ(state["actionText"], "walk to Door");
    EXPECT_EQ(state["numbers"]["clicked"]["value"], 1) << "the replayed click ran the door's click block";

    const std::optional<Picture> shot = test::readScreenshot(work / "shot.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 640);
    // The action line: centred, in the band above the bottom edge less the offset.
    const Box line = redPixels(*shot, 400, 480);
    ASSERT_FALSE(line.empty());
    EXPECT_LE(std::abs((line.left + line.right) - 640), 24) << line.left << ".." << line.right;
    EXPECT_GT(line.right - line.left, 80);
    EXPECT_LT(line.bottom, 480 - 4);
    // The name: centred on the pointer (hot spot 0, 0), ending above it.
    const Box name = redPixels(*shot, 120, 210);
    ASSERT_FALSE(name.empty());
    EXPECT_LE(std::abs((name.left + name.right) - 2 * 250), 16) << name.left << ".." << name.right;
    EXPECT_LT(name.bottom, 200);
    EXPECT_GE(name.top, 200 - 40);
    // Nothing red anywhere else.
    EXPECT_TRUE(redPixels(*shot, 0, 120).empty());
    EXPECT_TRUE(redPixels(*shot, 210, 400).empty());
}

// A replayed controller: the left stick carries the pointer 10 game pixels a step at
// full tilt (held from step 101 to 108: seven steps, 150 to 220) onto the door, and A
// clicks it.
TEST(InterfaceEndToEnd, ReplayedControllerMovesThePointerAndClicks) {
    TempFolder game, work;
    ASSERT_EQ(doorGame().writeGameFolder(game.path()), std::nullopt);
    std::ofstream(work / "input.txt") << "100 move 150 200\n101 stick left 32767 0\n108 stick left 0 0\n"
                                         "110 pad a down\n110 pad a up\n";
    const test::ProgramRun run =
        test::runInProcess({"--headless", "--steps", "112", "--input", (work / "input.txt").string(), "--dump-state",
                            (work / "state.json").string(), game.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const nlohmann::json state = nlohmann::json::parse(test::readText(work / "state.json"));
    EXPECT_EQ(state["hoverTarget"], "obj1");
    EXPECT_EQ(state["numbers"]["clicked"]["value"], 1);
}

// Holding the controller's Back button shows the name of every clickable thing centred
// on it, and the game goes on exactly as without it.
TEST(InterfaceEndToEnd, HeldBackShowsEveryClickableNameAndChangesNothing) {
    TempFolder game, work;
    GameBuilder g = doorGame();
    build::ObjectDef lampDef;
    lampDef.name = "lampdef";
    lampDef.width = lampDef.height = 40;
    g.objects.push_back(lampDef);
    build::PlacedObject lamp;
    lamp.name = "lamp";
    lamp.object = "lampdef";
    lamp.x = 450;
    lamp.y = 100;
    lamp.depthClass = 0;
    lamp.script = {"on (mouse) {showinfo (Lamp)} on (click) {}"};
    g.rooms[0].objects.push_back(lamp);
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);

    auto play = [&](const std::string& name, const std::string& input) {
        std::ofstream(work / (name + ".txt")) << input;
        const test::ProgramRun run = test::runInProcess(
            {"--headless", "--steps", "104", "--input", (work / (name + ".txt")).string(), "--dump-state",
             (work / (name + ".json")).string(), "--screenshot", "103:" + (work / (name + ".png")).string(),
             game.path().string()});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return std::pair{nlohmann::json::parse(test::readText(work / (name + ".json"))),
                         test::readScreenshot(work / (name + ".png"))};
    };
    const auto [plainState, plainShot] = play("plain", "100 move 20 20\n");
    const auto [shownState, shownShot] = play("shown", "100 move 20 20\n102 pad back down\n");
    EXPECT_EQ(shownState, plainState);
    ASSERT_TRUE(plainShot && shownShot);
    EXPECT_TRUE(redPixels(*plainShot, 0, 400).empty());

    struct Name {
        int centreX, centreY;
    };
    for (Name n : {Name{250, 200}, Name{470, 120}}) {  // the door's centre, the lamp's
        const Box box = redPixels(*shownShot, n.centreY - 20, n.centreY + 20);
        ASSERT_FALSE(box.empty()) << n.centreX;
        EXPECT_LE(std::abs((box.left + box.right) - 2 * n.centreX), 16) << box.left << ".." << box.right;
        EXPECT_LE(std::abs((box.top + box.bottom) - 2 * n.centreY), 12) << box.top << ".." << box.bottom;
    }
}

}  // namespace
}  // namespace tessaly
