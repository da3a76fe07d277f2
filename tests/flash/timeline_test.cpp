// The timeline on the step clock, the display list, sprites, actions and buttons.
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"

namespace tessaly::test {
namespace {

// Frames of a movie that only counts: n empty frames with a label on each.
SwfWriter countingMovie(int frames, double rate) {
    // A 100 by 100 stage at the given rate. The label is set before each showFrame, so frame i
    // carries the label "fi" and the movie has exactly `frames` frames.
    SwfWriter w(100, 100, rate);
    for (int i = 1; i <= frames; ++i) {
        w.label("f" + std::to_string(i));
        w.showFrame();
    }
    // end() finishes the movie before it is returned; callers then take its bytes with fws().
    w.end();
    return w;
}

// At 50 steps a second, a frame lasts 50 / rate steps. At 10 fps that is 5 steps: 4 steps stay on
// frame 1, 5 reach frame 2 and 20 reach frame 5. At 25 fps, 2 steps reach frame 2. At 12.5 fps
// each frame lasts 4 steps, so 8 steps reach frame 3. After 45 steps at 10 fps the root is on
// frame 10 and stopped; 1000 steps show it neither wraps nor runs past.
TEST(FlashTimeline, FramesFollowTheStepClockAndTheRootStopsOnItsLastFrame) {
    struct Case {
        double rate;
        int steps, frame;
    };
    // 50 steps are a second of movie time.
    for (const Case& c : {Case{10, 0, 1}, Case{10, 4, 1}, Case{10, 5, 2}, Case{10, 20, 5}, Case{25, 2, 2},
                          Case{12.5, 8, 3}, Case{10, 45, 10}, Case{10, 1000, 10}}) {
        PlayerWithLog p;
        p.start(countingMovie(10, c.rate).fws());
        p.steps(c.steps);
        EXPECT_EQ(p.player.frame(), c.frame) << c.rate << " fps after " << c.steps << " steps";
        // playing() must stay true until the last of the 10 frames is reached and be false from
        // then on, so it is tied to the expected frame rather than given per case.
        EXPECT_EQ(p.player.playing(), c.frame < 10) << c.rate << " fps after " << c.steps << " steps";
        EXPECT_EQ(p.player.frameCount(), 10);
    }
}

// place takes depth, character and position. The display list is keyed by depth, and its matrix
// translation is 20 times the pixel position: x 5 becomes tx 100, x 40 becomes 800, y 7 becomes
// 140.
TEST(FlashTimeline, PlacementsMoveAndRemoveObjectsByDepth) {
    SwfWriter w(100, 100, 50);
    redSquare(w, 1);
    redSquare(w, 2, 0x00FF00FF);
    w.place(1, 1, 5, 5);
    w.place(3, 2, 0, 0);
    w.showFrame();
    w.moveTo(1, 40, 5);
    w.showFrame();
    w.remove(3);
    w.place(3, 1, 7, 7);  // a new character at a depth that was freed
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    // A fresh call each time, so every check sees the list as it stands after the latest step.
    auto objects = [&] { return p.player.root()->displayList(); };
    // start already shows frame 1, so depths 1 and 3 are in place before any step.
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_DOUBLE_EQ(objects().at(1).matrix.tx, 100);
    // At 50 frames a second one step is one frame, so this step shows frame 2 and its move of
    // depth 1.
    p.steps(1);
    EXPECT_DOUBLE_EQ(objects().at(1).matrix.tx, 800);
    EXPECT_EQ(objects().at(1).characterId, 1);
    // Frame 3 removes depth 3 and places character 1 there, so the count stays at two while depth
    // 3 changes character.
    p.steps(1);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects().at(3).characterId, 1);
    EXPECT_DOUBLE_EQ(objects().at(3).matrix.ty, 140);
}

TEST(FlashTimeline, ASpriteKeepsLoopingAfterTheRootStops) {
    // The sprite body is built with zeros for size and rate; its three showFrame calls match the
    // frame count of 3 given to sprite().
    SwfWriter body(0, 0, 0);
    body.showFrame();
    body.showFrame();
    body.showFrame();
    SwfWriter w(100, 100, 50);
    w.sprite(5, body, 3);
    w.place(1, 5);
    w.showFrame();
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    // The sprite's frame() counts from 0, while the player's frame() counts from 1. The reference
    // is taken once and read after every step below.
    const swf::TimelinePlayer& sprite = *p.player.root()->displayList().at(1).sprite;
    EXPECT_EQ(sprite.frame(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        p.steps(1);
        seen.push_back(sprite.frame());
    }
    // The sprite's three frames wrap from 2 back to 0. The two-frame root stops after the first
    // step and stays on frame 2.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2}));
    EXPECT_FALSE(p.player.playing());
    EXPECT_EQ(p.player.frame(), 2);
}

TEST(FlashTimeline, SpritesThatPlaceThemselvesTwiceStopAtTheInstanceLimit) {
    // Sprite 5 places itself twice and a button whose up state is sprite 5.
    SwfWriter body(0, 0, 0);
    body.place(1, 5);
    body.place(2, 5);
    body.place(3, 6);
    body.showFrame();
    SwfWriter w(100, 100, 50);
    redSquare(w, 1);
    w.sprite(5, body, 1);
    // As in spriteButtonMovie, the arguments are id, up state, over and down state, actions and
    // hit area. Here both state characters are sprite 5, so each instance of sprite 5 starts three
    // more and the count would triple at every level.
    w.button(6, 5, 5, {}, 1);
    w.place(1, 5);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    p.steps(3);
    size_t instances = 0;
    // A lambda cannot name itself, so it receives itself as `self` to recurse. It counts the root
    // and every sprite reached through a placed object or a button state.
    auto count = [&](auto& self, const swf::TimelinePlayer& t) -> void {
        ++instances;
        for (const auto& [depth, object] : t.displayList()) {
            if (object.sprite) self(self, *object.sprite);
            for (const auto& sprite : object.stateSprites)
                if (sprite) self(self, *sprite);
        }
    };
    count(count, *p.player.root());
    EXPECT_LE(instances, swf::TimelinePlayer::kMaxInstances);
    // More than 1000 instances shows the tree really grew before the bound held. The check above
    // shows it never went past kMaxInstances.
    EXPECT_GT(instances, 1000u);
    p.player.stop();  // and they all go
}

// Two sprites that each place themselves and then put the other in their place: few are
// alive at once, but every level starts twice the sprites of the level below.
TEST(FlashTimeline, SpritesThatReplaceEachOtherAtEveryLevelStopStarting) {
    SwfWriter five(0, 0, 0), seven(0, 0, 0);
    // Each sprite places itself at depth 1 and then puts the other sprite in that same depth, so
    // each level starts two sprites but keeps only one.
    five.place(1, 5);
    five.place(1, 7);
    five.showFrame();
    seven.place(1, 7);
    seven.place(1, 5);
    seven.showFrame();
    SwfWriter w(100, 100, 50);
    w.sprite(5, five, 1);
    w.sprite(7, seven, 1);
    w.place(1, 5);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());  // ends: without a limit it would start some 2^32 sprites
    p.steps(2);
    ASSERT_FALSE(p.log.empty());
    // The limit must be the first line logged, and it is logged once even though refusals go on at
    // later steps.
    EXPECT_NE(p.log.front().find("more sprites start at once than can be shown"), std::string::npos) << p.log.front();
    EXPECT_EQ(p.log.size(), 1u) << "said once";
}

TEST(FlashTimeline, ASpriteThatPlacesItselfStopsNesting) {
    SwfWriter body(0, 0, 0);
    body.place(1, 5);
    body.showFrame();
    SwfWriter w(100, 100, 50);
    w.sprite(5, body, 1);
    w.place(1, 5);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    int nesting = 0;
    // Each pass counts a timeline that holds something at depth 1, then steps into that object's
    // sprite. The expected count means the root and kMaxNesting nested sprites each hold a child,
    // and the level below them holds none.
    for (const swf::TimelinePlayer* t = p.player.root(); t && t->displayList().count(1);
         t = t->displayList().at(1).sprite.get())
        ++nesting;
    EXPECT_EQ(nesting, swf::TimelinePlayer::kMaxNesting + 1);
    p.steps(10);  // ticking the nest is bounded too
}

// `count` copies of `filler`, then `last`.
std::vector<std::string> constants(size_t count, const std::string& filler, const std::string& last) {
    // With count 300, `last` lands at index 300, past what one byte can index; the frame-action
    // cases use this for the 16-bit constant index.
    std::vector<std::string> out(count, filler);
    out.push_back(last);
    return out;
}

// Frame actions: each case's movie runs `actions` on frame 2 of 6 frames labelled f1..f6.
TEST(FlashTimeline, FrameActionsStopPlayAndJump) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> actions;
        int steps;  // ticks after frame 2 was reached
        // Counts from 1, so label fN is frame N.
        int frame;
        bool playing;
    };
    // Traced cases: next frame moves to frame 3 and stops there. gotoFrame(0) sends the player
    // back to frame 1 each time frame 2 is entered, so it sits on frame 1 after any number of
    // steps and still plays. Computed goto and play reaches frame 4 and plays on, so one step
    // later it is on 5. The scene bias adds 2 to the pushed 2, giving 4. Pop drops the 3, so the
    // jump uses the 6 beneath it. A jump that finds no frame leaves the player on frame 2, still
    // playing.
    const std::vector<Case> cases = {
        {"stop", {actionStop()}, 3, 2, false},
        {"goto frame index 4 (frame 5)", {actionGotoFrame(4)}, 0, 5, true},
        {"goto and stop", {actionGotoFrame(4), actionStop()}, 3, 5, false},
        {"goto label, any case", {actionGotoLabel("F4"), actionStop()}, 1, 4, false},
        {"a missing label stays", {actionGotoLabel("nowhere")}, 0, 2, true},
        {"next frame stops", {actionNextFrame()}, 2, 3, false},
        {"previous frame stops", {actionPreviousFrame()}, 2, 1, false},
        {"back to the start, every time", {actionGotoFrame(0)}, 3, 1, true},
        // Frames from the stack count from 1.
        {"computed goto and stop", {actionPush({pushInteger(5)}), actionGotoFrame2(false)}, 3, 5, false},
        {"computed goto and play", {actionPush({pushInteger(4)}), actionGotoFrame2(true)}, 1, 5, true},
        {"a float frame", {actionPush({pushFloat(3)}), actionGotoFrame2(false)}, 0, 3, false},
        {"a double frame", {actionPush({pushDouble(6)}), actionGotoFrame2(false)}, 0, 6, false},
        {"a frame number as text", {actionPush({pushString("3")}), actionGotoFrame2(false)}, 0, 3, false},
        {"a label, any case", {actionPush({pushString("F4")}), actionGotoFrame2(false)}, 0, 4, false},
        {"the scene bias adds", {actionPush({pushInteger(2)}), actionGotoFrame2(false, 2)}, 0, 4, false},
        {"a label from the constant pool",
         {actionConstantPool({"f1", "f5"}), actionPush({pushConstant(1)}), actionGotoFrame2(false)}, 0, 5, false},
        {"a 16-bit constant index",
         {actionConstantPool(constants(300, "f1", "f6")),
          actionPush({pushConstant(300)}), actionGotoFrame2(false)}, 0, 6, false},
        {"pop drops the top value",
         {actionPush({pushInteger(6), pushInteger(3)}), actionPop(), actionGotoFrame2(false)}, 0, 6, false},
        {"a register keeps a value",
         {actionPush({pushInteger(5)}), actionStoreRegister(1), actionPop(), actionPush({pushRegister(1)}),
          actionGotoFrame2(false)}, 0, 5, false},
        {"nothing on the stack: no jump", {actionGotoFrame2(false)}, 0, 2, true},
        {"null, or a missing label: no jump", {actionPush({pushNull()}), actionGotoFrame2(false),
                                               actionPush({pushString("nowhere")}), actionGotoFrame2(false)}, 0, 2, true},
    };
    for (const Case& c : cases) {
        SwfWriter w(100, 100, 50);
        for (int i = 1; i <= 6; ++i) {
            w.label("f" + std::to_string(i));
            // Label, then actions, then showFrame: the actions belong to frame 2 together with its
            // label.
            if (i == 2) w.actions(c.actions);
            w.showFrame();
        }
        w.end();
        PlayerWithLog p;
        p.start(w.fws());
        // start shows frame 1, so the first step enters frame 2 and runs its actions.
        p.steps(1 + c.steps);
        EXPECT_EQ(p.player.frame(), c.frame) << c.name;
        EXPECT_EQ(p.player.playing(), c.playing) << c.name;
    }
}

TEST(FlashTimeline, GetUrlAndOtherActionsAreLoggedOncePerMovie) {
    SwfWriter w(100, 100, 50);
    // Frame 1 asks for two URLs and contains one unknown action. Frame 2 holds a second unknown
    // action and a stop. Only the first URL and the first unknown action are logged, so repeats
    // add nothing.
    w.actions({actionPush({pushString("http://example.com/"), pushString("_blank")}), actionGetUrl2(),
               actionUnknown(0x1C), actionGetUrl("http://other/")});
    w.showFrame();
    w.actions({actionUnknown(0x0A), actionStop()});
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    p.steps(5);
    EXPECT_EQ(p.log, (std::vector<std::string>{
                         "Flash movie test.swf: getURL(http://example.com/) is ignored.",
                         "Flash movie test.swf: action 0x1C and other script actions are skipped.",
                     }));
    EXPECT_FALSE(p.player.playing());  // the stop after the skipped action still ran
    // Restarting logs the same two lines again without any step, so frame 1's actions run as part
    // of start.
    p.start(w.fws());  // a new movie logs again
    EXPECT_EQ(p.log.size(), 4u);
}

// A root of 4 frames holding two 5-frame sprites: "walker" at depth 1 and "door" at
// depth 2; the root runs `actions` on its first frame, the walker runs `walkerActions`.
TEST(FlashTimeline, TellTargetReachesNamedSprites) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> actions, walkerActions;
        // Both frames count from 1. The checks below add 1 to the sprite's own frame(), which
        // counts from 0.
        int walkerFrame, doorFrame;
        bool walkerPlaying, rootPlaying;
        bool logged = false;
    };
    // In the first case the walker goes to frame index 2, shown as 3, and stops; setTarget("")
    // then hands the next actions back to the root. With a missing target the stop is skipped, but
    // nextFrame, after the reset, moves the root to frame 2 and stops it, and one line is logged.
    // From inside the walker, "_parent" stops the root and "../door" stops the door on frame 1.
    const std::vector<Case> cases = {
        {"by name, then back", {actionSetTarget("walker"), actionGotoFrame(2), actionStop(), actionSetTarget("")}, {},
         3, 2, false, true},
        {"a slash path, any case", {actionSetTarget("/Door"), actionStop()}, {}, 2, 1, true, true},
        {"a dot path from the stack",
         {actionPush({pushString("_root.walker")}), actionSetTarget2(), actionPush({pushInteger(4)}),
          actionGotoFrame2(false)}, {}, 4, 2, false, true},
        {"a path before the frame", {actionPush({pushString("/door:3")}), actionGotoFrame2(false)}, {}, 2, 3, true, true},
        {"the parent from a sprite", {}, {actionSetTarget("_parent"), actionStop(), actionSetTarget("../door"),
                                          actionStop()}, 2, 1, true, false},
        {"a missing target: its actions are skipped", {actionSetTarget("nobody"), actionStop(), actionSetTarget(""),
                                                       actionNextFrame()}, {}, 2, 2, true, false, true},
    };
    for (const Case& c : cases) {
        // Both sprite ids are built from this one body, so walker and door share five frames and
        // the same first-frame actions.
        SwfWriter walker(100, 100, 50);
        for (int i = 0; i < 5; ++i) {
            if (i == 0) walker.actions(c.walkerActions);
            walker.showFrame();
        }
        SwfWriter w(100, 100, 50);
        w.sprite(5, walker, 5);
        w.sprite(6, walker, 5);
        w.placeNamed(1, 5, "walker");
        w.placeNamed(2, 6, "door");
        w.actions(c.actions);
        for (int i = 0; i < 4; ++i) w.showFrame();
        w.end();
        PlayerWithLog p;
        p.start(w.fws());
        // One step after start, every sprite that was not stopped has moved on one frame. That is
        // why an untouched door expects frame 2.
        p.steps(1);
        const auto& list = p.player.root()->displayList();
        EXPECT_EQ(list.at(1).sprite->frame() + 1, c.walkerFrame) << c.name;
        EXPECT_EQ(list.at(1).sprite->playing(), c.walkerPlaying) << c.name;
        EXPECT_EQ(list.at(2).sprite->frame() + 1, c.doorFrame) << c.name;
        EXPECT_EQ(p.player.playing(), c.rootPlaying) << c.name;
        EXPECT_EQ(p.log.size(), c.logged ? 1u : 0u) << c.name;
    }
}

TEST(FlashTimeline, TheActionStackIsBounded) {
    // Two pushes of 1000 strings make 2000 values, more than the stack keeps. One line is logged
    // for the whole overflow, and the stop after them still runs.
    const std::vector<std::vector<uint8_t>> values(1000, pushString("ab"));
    SwfWriter w(100, 100, 50);
    w.actions({actionPush(values), actionPush(values), actionStop()});
    w.showFrame();
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    p.steps(3);
    EXPECT_EQ(p.log, std::vector<std::string>{"Flash movie test.swf: the action stack is full; values are dropped."});
    EXPECT_FALSE(p.player.playing());  // what follows still runs
}

// A button whose states are sprites: the up state a looping 3-frame sprite, the over
// and down states one 4-frame sprite that stops on its second frame.
std::vector<uint8_t> spriteButtonMovie() {
    // The stage is 200 by 100. Pointer positions in the tests are fractions of the stage, so 0.52
    // is x 104, inside the hit area, and 0.9 is x 180, outside it.
    SwfWriter w(200, 100, 50);
    redSquare(w, 1);
    SwfWriter up(200, 100, 50), over(200, 100, 50);
    up.place(1, 1);
    for (int i = 0; i < 3; ++i) up.showFrame();
    over.place(1, 1);
    over.showFrame();
    // The stop belongs to the over sprite's second frame: one frame is shown before it and three
    // after, four in all.
    over.actions({actionStop()});
    for (int i = 0; i < 3; ++i) over.showFrame();
    w.sprite(5, up, 3);
    w.sprite(6, over, 4);
    w.button(3, 5, 6, {}, 1);
    w.place(1, 3, 100, 0);  // the hit area covers x 100..110, y 0..10 of 200 x 100
    w.showFrame();
    w.showFrame();
    w.end();
    return w.fws();
}

TEST(FlashTimeline, SpritesInsideButtonsPlayWhileTheirStateShows) {
    PlayerWithLog p;
    p.start(spriteButtonMovie());
    const auto& button = p.player.root()->displayList().at(1);
    ASSERT_EQ(button.stateSprites.size(), 3u);  // up, over and down, hit area
    ASSERT_TRUE(button.stateSprites[0]);
    // While the up state shows, the over and down slot holds no sprite. A state's sprite exists
    // only while that state is shown.
    EXPECT_FALSE(button.stateSprites[1]);
    p.steps(4);
    EXPECT_EQ(button.stateSprites[0]->frame(), 1) << "loops on after the root stopped: 0 1 2 0 1";
    p.player.pointer(0.52, 0.05, FlashPointer::move);
    // Moving onto the button drops the up sprite and starts the over sprite at frame 0.
    EXPECT_FALSE(button.stateSprites[0]);
    ASSERT_TRUE(button.stateSprites[1]);
    // A separate handle, so after the press it can be compared with whatever the slot then holds.
    const auto overSprite = button.stateSprites[1];
    EXPECT_EQ(overSprite->frame(), 0);
    // The over sprite goes from frame 0 to frame 1, where its own stop holds it.
    p.steps(3);
    EXPECT_EQ(overSprite->frame(), 1) << "stopped by its own frame action";
    p.player.pointer(0.52, 0.05, FlashPointer::down);
    EXPECT_EQ(button.stateSprites[1], overSprite) << "over and down show the same sprite: it plays on";
    p.player.pointer(0.9, 0.05, FlashPointer::move);
    ASSERT_TRUE(button.stateSprites[0]);
    // Leaving the button starts a new up sprite at frame 0, not where the old one stopped.
    EXPECT_EQ(button.stateSprites[0]->frame(), 0) << "the up sprite starts again";
}

TEST(FlashTimeline, AButtonRunsItsActionsWhenReleasedOverIt) {
    SwfWriter w(200, 100, 50);
    redSquare(w, 1);
    redSquare(w, 2, 0x0000FFFF);
    w.button(3, 1, 2, {actionGotoLabel("done")});
    w.place(1, 3, 100, 0);  // the button covers x 100..110, y 0..10 of 200 x 100
    // Frame 1 stops itself, so only the button's action can reach frame 2, which is labelled
    // "done".
    w.actions({actionStop()});
    w.showFrame();
    w.label("done");
    w.showFrame();
    w.end();
    struct Case {
        const char* name;
        double downU, upU;
        int frame;
    };
    // At a stage width of 200: 0.52 and 0.53 are x 104 and 106, on the button; 0.9 is x 180 and
    // 0.2 is x 40, both off it. Only a press and a release both on the button reach frame 2.
    for (const Case& c : {Case{"press and release on it", 0.52, 0.53, 2}, Case{"released elsewhere", 0.52, 0.9, 1},
                          Case{"pressed elsewhere", 0.2, 0.52, 1}}) {
        PlayerWithLog p;
        p.start(w.fws());
        const auto& button = p.player.root()->displayList().at(1);
        // The pointer moves to the press position first, so the press lands while the pointer is
        // already over the button.
        p.player.pointer(c.downU, 0.05, FlashPointer::move);
        p.player.pointer(c.downU, 0.05, FlashPointer::down);
        // Only the case pressed on the button checks the down state. The exact compare works
        // because 0.52 is the same literal in both places.
        if (c.downU == 0.52) {
            EXPECT_EQ(button.buttonState, swf::ButtonState::down) << c.name;
        }
        p.player.pointer(c.upU, 0.05, FlashPointer::up);
        EXPECT_EQ(p.player.frame(), c.frame) << c.name;
    }
}

}  // namespace
}  // namespace tessaly::test
