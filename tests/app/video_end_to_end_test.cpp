// Movies over the game, run by the program headless: the picture at its place in a
// screenshot, the duration in the counted steps, the close when the count runs out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/image_decode.h"
#include "test_game.h"
#include "video_fixture.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

using test::Rgb;
using test::rgbAt;

class VideoRun : public ::testing::Test {
protected:
    void writeGame(const std::vector<std::string>& startScript) {
        // 15 frames at 10 a second: 1.5 s, counted as 2 s = 100 steps.
        ASSERT_EQ(test::writeColourMovie(work.path() / "clip.avi", 32, 24, 15, 10, 76, 85, 255), "");
        GameBuilder g = test::smallGame();
        g.cutscenes[0].script = startScript;
        g.addMedia(build::Archive::movie, "clip", "avi", test::readText(work.path() / "clip.avi"));
        g.addMedia(build::Archive::movie, "broken", "avi", "RIFF....AVI this is not a movie");
        g.addMedia(build::Archive::movie, "huge", "y4m", "YUV4MPEG2 W16384 H16384 F25:1 Ip A1:1 C420jpeg\n");
        ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    }

    nlohmann::json run(int steps, const std::vector<std::string>& extra = {}) {
        return test::playForState(game.path(), work.path(), steps, extra);
    }

    TempFolder game, work;
};

TEST_F(VideoRun, TheMovieShowsAtItsPlaceWaitsItsCountedTimeAndCloses) {
    writeGame({"playvideo (Clip; true; 40; 30; 160; 120)", "setnum (after; 1)"});
    const fs::path shot = work.path() / "shot.png";
    nlohmann::json state = run(50, {"--screenshot", "20:" + shot.string()});
    EXPECT_EQ(state["audio"]["video"], "clip");
    EXPECT_FALSE(state["numbers"].contains("after")) << "the cutscene waits for the movie";

    const std::optional<Picture> picture = test::readScreenshot(shot);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 640);
    const Rgb inside = rgbAt(*picture, 120, 90);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 60);
    EXPECT_LT(inside.b, 60);
    for (auto [x, y] : {std::pair{38, 90}, {201, 90}, {120, 28}, {120, 151}}) {
        const Rgb outside = rgbAt(*picture, x, y);
        EXPECT_LT(outside.r, 60) << x << "," << y;
    }

    state = run(110);
    EXPECT_EQ(state["audio"]["video"], "") << "closed when its 100 steps ran out";
    EXPECT_EQ(state["numbers"]["after"]["value"], 1);
}

TEST_F(VideoRun, AFileThatCannotBePlayedIsLogged) {
    writeGame({"setnum (after; 1)"});
    nlohmann::json state = run(5, {"--exec", "playvideo (broken)", "--exec", "playvideo (missing)", "--exec",
                                   "playvideo (huge)"});
    EXPECT_EQ(state["audio"]["video"], "");
    const std::string log = test::readText(work.path() / "log.txt");
    EXPECT_NE(log.find("Video broken.avi cannot be played"), std::string::npos) << log;
    // The library's own reason, not the "Device or resource busy" its error code gives.
    EXPECT_NE(log.find("Video huge.y4m cannot be played: Picture size 16384x16384 is invalid"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("missing"), std::string::npos);
}

// Escape stops a playing movie. In a cutscene it also skips the rest of the cutscene
// (no menu); outside one it opens the menu in the same key press.
TEST_F(VideoRun, EscapeStopsTheMovie) {
    writeGame({"playvideo (Clip; true; 40; 30; 160; 120)", "setnum (after; 1)", "loadroom (hall)"});
    const fs::path input = work.path() / "input.txt", shot = work.path() / "shot.png";
    test::writeText(input, "20 key escape\n");
    nlohmann::json state = run(40, {"--input", input.string(), "--screenshot", "30:" + shot.string()});
    EXPECT_EQ(state["audio"]["video"], "");
    EXPECT_EQ(state["numbers"]["after"]["value"], 1) << "the skipped cutscene ran to its end";
    EXPECT_FALSE(state["menuOpen"]);
    const std::optional<Picture> picture = test::readScreenshot(shot);
    ASSERT_TRUE(picture);
    EXPECT_LT(rgbAt(*picture, 120, 90).r, 60) << "the movie is gone from the screen";

    writeGame({"loadroom (hall)"});
    test::writeText(input, "60 key escape\n");
    state = run(62, {"--exec", "playvideo (clip; false; 40; 30; 160; 120)", "--input", input.string()});
    EXPECT_EQ(state["audio"]["video"], "");
    EXPECT_TRUE(state["menuOpen"]);
}

}  // namespace
}  // namespace tessaly
