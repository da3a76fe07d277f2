#include "sim/overlay_fades.h"

#include <gtest/gtest.h>

#include "schedule_fixture.h"

namespace tessaly {
namespace {

using test::Scenario;

TEST(OverlayFades, AlphaAndColourFollowTheCounter) {
    struct Case {
        int length, counter;
        bool white;
        int alpha;
        uint32_t colour;
    };
    // Halves round to even: 255 / 6 = 42.5 and 255 / 2 = 127.5.
    const Case cases[] = {
        {0, 0, true, 255, 0xFFFFFFFF}, {0, 0, false, 255, 0xFF000000}, {5, 0, true, 0, 0x00FFFFFF},
        {5, 5, true, 255, 0xFFFFFFFF}, {3, 1, true, 85, 0x55FFFFFF},   {6, 1, false, 42, 0x2A000000},
        {2, 1, true, 128, 0x80FFFFFF}, {-4, 0, true, 255, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.counter);
        const FadeLook look = fadeLook(c.length, c.counter, c.white);
        EXPECT_EQ(look.alpha, c.alpha);
        EXPECT_EQ(look.colour, c.colour);
    }
}

// The sub-room and the coin: open with a 5-step fade, close, and the room goes away in
// the step that finds the closed fade at 0, running its exit block.
TEST(OverlayFades, OverlayRoomsCloseOnceTheirFadeHasGoneOut) {
    struct Case {
        const char* open;
        const char* close;
        OverlayRoomState& (*state)(Engine&);
    };
    const Case cases[] = {
        {"subroom (inv; 100)", "return ()", [](Engine& e) -> OverlayRoomState& { return e.schedule.subRoom; }},
        {"coinsub (inv; 100)", "coinreturn ()", [](Engine& e) -> OverlayRoomState& { return e.schedule.coin; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        Scenario s;
        s.counter("left");
        s.show(s.addRoom("hall"));
        s.addRoom("inv", {"on (exit) {setnum (left; +1)}"});
        const OverlayRoomState& overlay = c.state(s.engine);
        s.run(c.open);
        std::vector<int> counters, alphas;
        auto record = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s.step();
                counters.push_back(overlay.fadeCounter);
                alphas.push_back(overlay.fade.alpha);
            }
        };
        record(6);
        s.run(c.close);
        record(5);
        EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(alphas, (std::vector<int>{51, 102, 153, 204, 255, 255, 204, 153, 102, 51, 0}));
        EXPECT_EQ(overlay.fade.colour, 0x00FFFFFFu);
        EXPECT_TRUE(overlay.open);
        EXPECT_EQ(s.value("left"), 0);
        s.step();
        EXPECT_FALSE(overlay.open);
        EXPECT_EQ(s.value("left"), 1);
        s.steps(3);
        EXPECT_EQ(s.value("left"), 1);
    }
}

TEST(OverlayFades, AnOverlayWithoutFadeIsOpaqueAndClosesAtTheNextStep) {
    Scenario s;
    s.show(s.addRoom("hall"));
    s.addRoom("inv");
    const OverlayRoomState& sub = s.engine.schedule.subRoom;
    s.run("subroom (inv; 0)");
    s.step();
    EXPECT_EQ(sub.fade.colour, 0xFFFFFFFFu);
    EXPECT_TRUE(sub.open);
    s.run("return ()");
    s.step();
    EXPECT_FALSE(sub.open);
}

// What is drawn before the first fade step: a fading room starts invisible even after
// a room that was shown without a fade.
TEST(OverlayFades, OpeningStartsTheFadeFromNothing) {
    Scenario s;
    s.show(s.addRoom("hall"));
    s.addRoom("inv");
    const OverlayRoomState& sub = s.engine.schedule.subRoom;
    s.run("subroom (inv; 0)");
    EXPECT_EQ(sub.fade.colour, 0xFFFFFFFFu);
    s.run("realreturn ()");
    s.run("subroom (inv; 100)");
    EXPECT_EQ(sub.fade.alpha, 0);
    EXPECT_EQ(sub.fade.colour, 0x00FFFFFFu);
}

// The menu stays open, holding the world still, until a closing step finds the fade out.
TEST(OverlayFades, MenuClosesWhenItsFadeHasGoneOut) {
    Scenario s;
    s.engine.header.menuRoomFadeTicks = 2;
    MenuFadeState& menu = s.engine.schedule.menuFade;
    s.engine.sim.menuOpen = true;
    menu.menuFadeOpening = true;
    s.engine.script.mainQueue.push_back("setnum (ran; 1)");
    s.counter("ran");
    std::vector<int> alphas;
    std::vector<bool> open;
    auto record = [&](int n) {
        for (int i = 0; i < n; ++i) {
            s.step();
            alphas.push_back(s.engine.schedule.menuFade.menuAlpha);
            open.push_back(s.engine.sim.menuOpen);
        }
    };
    record(3);
    menu.menuFadeOpening = false;
    record(3);
    EXPECT_EQ(alphas, (std::vector<int>{128, 255, 255, 128, 0, 0}));
    EXPECT_EQ(open, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(s.value("ran"), 1);  // the queue ran only in the step that closed the menu
}

struct TextSceneTrace {
    std::vector<int> counters;
    std::vector<bool> active;
};

// A text scene waiting for the player, faded in over 3 steps, then faded out.
TextSceneTrace fadeTextSceneOut(bool ending) {
    Scenario s;
    s.engine.header.textSceneFadeTicks = 3;
    Rtextmode& scene = s.engine.textmode;
    scene.active = true;
    scene.ready = true;
    scene.machineState = 2;
    scene.opening = true;
    s.steps(3);
    EXPECT_EQ(s.engine.schedule.textSceneFade.colour, 0xFF000000u);
    scene.opening = false;
    scene.ending = ending;
    TextSceneTrace trace;
    for (int i = 0; i < 4; ++i) {
        s.step();
        trace.counters.push_back(scene.fadeCounter);
        trace.active.push_back(scene.active);
    }
    EXPECT_FALSE(scene.ending);
    return trace;
}

TEST(OverlayFades, TextSceneEndsWhenAnAskedForEndHasFadedOut) {
    TextSceneTrace ended = fadeTextSceneOut(true);
    EXPECT_EQ(ended.counters, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(ended.active, (std::vector<bool>{true, true, false, false}));
    // A choice being made fades the scene out too, but it stays.
    TextSceneTrace chosen = fadeTextSceneOut(false);
    EXPECT_EQ(chosen.counters, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(chosen.active, (std::vector<bool>{true, true, true, true}));
}

}  // namespace
}  // namespace tessaly
