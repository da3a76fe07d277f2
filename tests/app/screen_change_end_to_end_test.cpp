// Room changes run by the program headless and checked on screenshots: the picture of a
// step in the middle of a change is the one its screen change draws at the level the
// state dump gives for that step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/image_decode.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Rgb;
using test::solidBitmap;
using test::TempFolder;

struct Frame {
    nlohmann::json transition;
    Picture picture;

    Rgb at(int x, int y) const { return test::rgbAt(picture, x, y); }
};

// Two rooms, a red hall and a blue cellar; the start script shows the hall, then
// changes to the cellar with the screen change asked for.
class ScreenChangeRun : public ::testing::Test {
protected:
    void writeGame(const std::string& change) {
        GameBuilder g = test::smallGame();
        g.header.fadeKind = 0;
        build::Room cellar;
        cellar.name = "Cellar";
        cellar.background = "blue";
        g.rooms[0].background = "red";
        g.rooms.push_back(cellar);
        g.addMedia(build::Archive::gfx, "red", "bmp", solidBitmap(640, 480, 0xFF0000));
        g.addMedia(build::Archive::gfx, "blue", "bmp", solidBitmap(640, 480, 0x0000FF));
        g.cutscenes[0].script = {"loadroom (hall)", "wait (1)", "loadroom (cellar; " + change + ")"};
        ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    }

    // The frame shown after `step`, with the running change as the dump gives it.
    std::optional<Frame> frameAfter(int step) {
        const fs::path shot = work.path() / "shot.png", dump = work.path() / "state.json";
        test::ProgramRun r = test::runInProcess({"--headless", "--steps", std::to_string(step), "--screenshot",
                                                 std::to_string(step) + ":" + shot.string(), "--dump-state", dump.string(),
                                                 game.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        std::optional<Picture> picture = test::readScreenshot(shot);
        if (!picture) return std::nullopt;
        return Frame{nlohmann::json::parse(test::readText(dump))["transition"], std::move(*picture)};
    }

    TempFolder game, work;
};

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

void expectNear(Rgb actual, Rgb expected, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, 2) << where;
    EXPECT_NEAR(actual.g, expected.g, 2) << where;
    EXPECT_NEAR(actual.b, expected.b, 2) << where;
}

Rgb scaled(Rgb p, int level) { return {p.r * level / 255, p.g * level / 255, p.b * level / 255}; }

// The start script waits 50 steps in the hall; the change starts on step 51.

// Fade to black: the old room darkens by 11 a step, the new one brightens by 11 a step;
// each screenshot is the room multiplied by the level of its step.
TEST_F(ScreenChangeRun, FadeToBlackDarkensTheOldRoomThenBrightensTheNewOne) {
    writeGame("fadeblack");
    struct Case {
        int step;
        const char* state;
        Rgb room;
    };
    for (const Case c : {Case{63, "fadeout", kRed}, Case{102, "fadein", kBlue}}) {
        std::optional<Frame> frame = frameAfter(c.step), next = frameAfter(c.step + 1);
        ASSERT_TRUE(frame && next);
        ASSERT_EQ(frame->transition["kind"], 1);
        ASSERT_EQ(frame->transition["state"], c.state) << c.step;
        const int level = frame->transition["level"];
        ASSERT_GT(level, 20);
        ASSERT_LT(level, 235);
        EXPECT_EQ(next->transition["level"], level + (c.room.b ? 11 : -11)) << c.step;
        for (auto [x, y] : {std::pair{320, 240}, {3, 3}, {636, 476}}) {
            expectNear(frame->at(x, y), scaled(c.room, level), std::to_string(c.step) + " at " + std::to_string(x));
            expectNear(next->at(x, y), scaled(c.room, next->transition["level"]), std::to_string(c.step + 1));
        }
    }
}

// Blend: the old picture leaves through its snapshot in 6 steps (270 down by 50), stays
// while the screen is empty, then the new room comes in under it by 8 a step.
TEST_F(ScreenChangeRun, BlendFadesTheSnapshotOfTheOldRoomIntoTheNewOne) {
    writeGame("blend");
    std::optional<Frame> first = frameAfter(51), last = frameAfter(56), empty = frameAfter(58);
    ASSERT_TRUE(first && last && empty);
    EXPECT_EQ(first->transition["level"], 220);
    EXPECT_EQ(last->transition["level"], -30);
    EXPECT_EQ(last->transition["state"], "fadeout");
    EXPECT_EQ(empty->transition["state"], "leer");
    expectNear(empty->at(320, 240), kRed, "the snapshot shows while the screen is empty");
    for (int step : {76, 77}) {
        std::optional<Frame> frame = frameAfter(step);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->transition["state"], "fadein");
        const int level = frame->transition["level"];
        EXPECT_EQ(level, step == 76 ? 110 : 118);
        const Rgb mix{255 - level, 0, level};  // the snapshot at alpha 255 - level over blue
        expectNear(frame->at(320, 240), mix, std::to_string(step));
        expectNear(frame->at(600, 20), mix, std::to_string(step));
    }
}

// Circle and clock changes half way out, checked at a few pixels: the room where the
// change leaves it, black where it has covered it.
TEST_F(ScreenChangeRun, CircleAndClockHalfWayOut) {
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        const char* kind;
        int step, level;
        Points room, black;
    };
    const Case cases[] = {
        // The circle image 442 x 332 around the centre, its hole about 214 x 161.
        {"circle", 76, 88, {{320, 240}, {320, 100}, {150, 240}, {420, 320}},
         {{5, 5}, {320, 40}, {60, 240}, {635, 470}, {320, 450}, {520, 390}}},
        // Quarter 0 (the top right) is covered, quarter 1 nearly, the left half not yet.
        {"clock", 70, 130, {{100, 20}, {100, 400}, {300, 470}}, {{600, 20}, {330, 10}, {600, 400}, {630, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        writeGame(c.kind);
        std::optional<Frame> frame = frameAfter(c.step);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->transition["state"], "fadeout");
        ASSERT_EQ(frame->transition["level"], c.level);
        for (auto [x, y] : c.room) expectNear(frame->at(x, y), kRed, "room at " + std::to_string(x) + "," + std::to_string(y));
        for (auto [x, y] : c.black) expectNear(frame->at(x, y), kBlack, "black at " + std::to_string(x) + "," + std::to_string(y));
    }
}

}  // namespace
}  // namespace tessaly
