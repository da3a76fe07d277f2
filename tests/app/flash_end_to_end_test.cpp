// Flash movies over the game, run by the program headless: the frame shown at chosen
// steps on screenshots, the timeline and its lifecycle on the dump.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/image_decode.h"
#include "flash/swf_writer.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Rgb;
using test::rgbAt;
using test::SwfWriter;
using test::TempFolder;

// 100 x 100 stage at 10 frames a second (a frame every 5 steps), 4 frames: a red
// square that moves right each frame over a blue background; frame 3 is labelled.
std::vector<uint8_t> movingSquare() {
    SwfWriter w(100, 100, 10);
    w.background(0x0000FF);
    // Colours carry their alpha byte last, so 0xFF0000FF is opaque red; the square is 20 x 20
    // stage units.
    w.shape(1, {test::solidFill(0xFF0000FF)}, {test::rectangle(0, 0, 20, 20)});
    // The square starts at stage (0, 40) and the loop moves it to x 20, 40 and 60, so on frame 3
    // it covers x 40..60, which the doubled drawing puts at game x 180..220.
    w.place(1, 1, 0, 40);
    w.showFrame();
    for (int x : {20, 40, 60}) {
        w.moveTo(1, x, 40);
        w.showFrame();
    }
    w.end();
    // cws gives the compressed form and buttonMovie's fws the uncompressed one, so the game is
    // made to read both forms.
    return w.cws();
}

// A button over the left half that jumps to frame 2 and stops there.
std::vector<uint8_t> buttonMovie() {
    SwfWriter w(100, 100, 10);
    w.shape(1, {test::solidFill(0x00FF00FF)}, {test::rectangle(0, 0, 50, 100)});
    w.shape(2, {test::solidFill(0x008000FF)}, {test::rectangle(0, 0, 50, 100)});
    // A click on the button goes to frame index 1, which the dump reports as frame 2, then stops
    // so the movie stays there.
    w.button(3, 1, 2, {test::actionGotoFrame(1), test::actionStop()});
    w.place(1, 3);
    // A stop on the first frame holds the movie at frame 1 of 2, which is what the dump shows when
    // menu replaces intro.
    w.actions({test::actionStop()});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.fws();
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class FlashRun : public ::testing::Test {
protected:
    void writeGame(const std::vector<std::string>& startScript) {
        GameBuilder g = test::smallGame();
        g.cutscenes[0].script = startScript;
        // The script below names it Intro and the dump reports intro, so the test expects names to
        // match regardless of case.
        g.addMedia(build::Archive::movie, "intro", "swf", text(movingSquare()));
        g.addMedia(build::Archive::movie, "menu", "swf", text(buttonMovie()));
        // Only the three-letter signature with nothing after it: loading fails, and the log calls
        // it not a Flash movie.
        g.addMedia(build::Archive::movie, "broken", "swf", "FWS");
        ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    }

    nlohmann::json run(int steps, const std::vector<std::string>& extra = {}) {
        return test::playForState(game.path(), work.path(), steps, extra);
    }

    // The dump's audio.flash object; an empty name with frame and frames at 0 means no movie is
    // running.
    static nlohmann::json flash(const std::string& name, int frame, int frames, bool playing) {
        return {{"name", name}, {"frame", frame}, {"frames", frames}, {"playing", playing}};
    }

    // Both folders last the whole test, so the loops below rewrite the same game folder and reuse
    // the same work folder for each case.
    TempFolder game, work;
};

TEST_F(FlashRun, TheMovieStretchesOverItsRectangleAndStopsOnItsLastFrame) {
    writeGame({"playswf (Intro; 100; 50; 200; 200)"});
    const fs::path first = work.path() / "first.png", third = work.path() / "third.png";
    // The cutscene runs on the first step; frames move on every 5 steps after it.
    nlohmann::json state = run(12, {"--screenshot", "2:" + first.string(), "--screenshot", "12:" + third.string()});
    // By step 12 the movie has reached frame 3 of 4 and is still playing, matching the screenshot
    // taken then.
    EXPECT_EQ(state["audio"]["flash"], flash("intro", 3, 4, true));
    const std::optional<Picture> a = test::readScreenshot(first), b = test::readScreenshot(third);
    ASSERT_TRUE(a && b);
    // The stage (100 x 100) doubled onto 200 x 200 at (100, 50): the square covers
    // x 100..140, y 130..170 on frame 1 and x 180..220 on frame 3.
    auto isRed = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    auto isBlue = [](Rgb c) { return c.r < 60 && c.g < 60 && c.b > 200; };
    // At x 110 the square is present on frame 1 (x 100..140) but gone on frame 3, where it covers
    // x 180..220, which x 190 falls into.
    EXPECT_TRUE(isRed(rgbAt(*a, 110, 150)));
    EXPECT_TRUE(isBlue(rgbAt(*a, 190, 150)));
    EXPECT_TRUE(isBlue(rgbAt(*b, 110, 150)));
    EXPECT_TRUE(isRed(rgbAt(*b, 190, 150)));
    // The rectangle spans x 100..300 and y 50..250: (295, 245) is just inside it, while x 305 and
    // y 45 lie just outside.
    EXPECT_TRUE(isBlue(rgbAt(*b, 295, 245))) << "the background fills the rectangle";
    EXPECT_FALSE(isBlue(rgbAt(*b, 305, 150))) << "nothing outside it";
    EXPECT_FALSE(isBlue(rgbAt(*b, 150, 45)));

    // After 200 steps the movie rests on frame 4 of 4 and has stopped instead of looping back to
    // frame 1.
    state = run(200);
    EXPECT_EQ(state["audio"]["flash"], flash("intro", 4, 4, false)) << "played once; it stays on its last frame";
}

TEST_F(FlashRun, StopSwfEscapeAndASecondMovieEndIt) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::string input;
        nlohmann::json expected;
    };
    const std::vector<Case> cases = {
        {"stopswf", {"playswf (intro)", "wait (0.1)", "stopswf ()"}, "", flash("", 0, 0, false)},
        {"escape", {"loadroom (hall)", "playswf (intro)"}, "10 key escape\n", flash("", 0, 0, false)},
        {"a second movie", {"playswf (intro)", "wait (0.1)", "playswf (menu)"}, "", flash("menu", 1, 2, false)},
        {"a movie that cannot be read ends the first too",
         {"playswf (intro)", "wait (0.1)", "playswf (broken)"}, "", flash("", 0, 0, false)},
        // Escape skips the cutscene; its playswf then starts nothing.
        {"a skipped cutscene", {"wait (1)", "playswf (intro)"}, "10 key escape\n", flash("", 0, 0, false)},
    };
    // Each case builds a fresh game with its own start script and optional replay input, then
    // checks the movie state after 20 steps.
    for (const Case& c : cases) {
        writeGame(c.script);
        std::vector<std::string> extra;
        if (!c.input.empty()) {
            test::writeText(work.path() / "input.txt", c.input);
            extra = {"--input", (work.path() / "input.txt").string()};
        }
        const nlohmann::json state = run(20, extra);
        EXPECT_EQ(state["audio"]["flash"], c.expected) << c.name;
    }
    const std::string log = test::readText(work.path() / "log.txt");
    EXPECT_EQ(log.find("cannot be played"), std::string::npos) << log;
}

TEST_F(FlashRun, AMovieThatCannotBeReadIsLoggedAndPlaysNothing) {
    writeGame({"playswf (broken)", "playswf (missing)"});
    const nlohmann::json state = run(3);
    // A broken movie followed by an unknown name leaves no movie running at step 3.
    EXPECT_EQ(state["audio"]["flash"], flash("", 0, 0, false));
    const std::string log = test::readText(work.path() / "log.txt");
    EXPECT_NE(log.find("Flash movie broken.swf cannot be played: not a Flash movie."), std::string::npos) << log;
    EXPECT_EQ(log.find("missing"), std::string::npos) << "a name not in the pool plays nothing, silently";
}

TEST_F(FlashRun, ClicksInsideTheMovieGoToItsButtons) {
    // The 100 x 100 stage drawn at 200 x 200 from (0, 0) is scaled by 2, so stage x 0..50 becomes
    // game x 0..100.
    writeGame({"playswf (menu; 0; 0; 200; 200)"});
    const fs::path input = work.path() / "input.txt";
    struct Case {
        const char* name;
        int x;
        int frame;
    };
    // The button covers the stage's left half: game x 0..100.
    for (const Case& c : {Case{"on the button", 50, 2}, Case{"beside it, inside the movie", 150, 1},
                          Case{"outside the movie", 300, 1}}) {
        // Move at step 5, press at 6 and release at 7, all at y 50: one full click after the movie
        // has started.
        test::writeText(input, "5 move " + std::to_string(c.x) + " 50\n6 down left " + std::to_string(c.x) +
                                   " 50\n7 up left " + std::to_string(c.x) + " 50\n");
        const nlohmann::json state = run(10, {"--input", input.string()});
        // Only the click on the button changes the frame; x 150 is inside the 200-wide movie but
        // right of the button, and x 300 is outside the movie, so both leave it held at frame 1.
        EXPECT_EQ(state["audio"]["flash"]["frame"], c.frame) << c.name;
    }
}

}  // namespace
}  // namespace tessaly
