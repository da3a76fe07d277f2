// A virtual controller (SDL's virtual joystick) plugged into the window while it runs:
// its buttons, triggers and sticks arrive as controller events, and pulling it out lets
// go of the sticks and the Back button.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/window.h"

namespace tessaly {
namespace {

struct VirtualController {
    int index = -1;
    SDL_Joystick* joystick = nullptr;

    bool plugIn() {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        return joystick != nullptr;
    }
    // A trigger's travel 0..32767: its joystick axis spans the whole range from -32768.
    void trigger(SDL_GameControllerAxis axis, int travel) {
        SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(travel * 2 - 32767));
    }
    void pullOut() {
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(index);
    }
};

std::unique_ptr<Window> windowWithControllers(bool controllers) {
    // The offscreen window never has the keyboard focus, without which SDL drops
    // controller input as it should for a game in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    WindowSettings settings;
    settings.title = "pad";
    settings.headless = true;
    settings.controllers = controllers;
    std::string error;
    auto window = createWindow(settings, error);
    EXPECT_TRUE(window) << error;
    return window;
}

std::vector<InputEvent> padEvents(Window& window) {
    std::vector<InputEvent> out;
    for (const InputEvent& e : window.pollEvents())
        if (e.kind == InputKind::padDown || e.kind == InputKind::padUp || e.kind == InputKind::padStick)
            out.push_back(e);
    return out;
}

testing::AssertionResult is(const InputEvent& e, InputKind kind, int button, int x = 0, int y = 0) {
    if (e.kind == kind && e.button == button && e.x == x && e.y == y) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "kind " << int(e.kind) << " button " << e.button << " at " << e.x << ","
                                       << e.y;
}

TEST(ControllerEvents, PluggedInWhilePlayingAndPulledOut) {
    auto window = windowWithControllers(true);
    ASSERT_TRUE(window);
    VirtualController pad;
    ASSERT_TRUE(pad.plugIn()) << SDL_GetError();
    EXPECT_TRUE(padEvents(*window).empty());  // plugged in: opened, nothing pressed yet

    struct Case {
        SDL_GameControllerButton sdl;
        PadButton ours;
    };
    for (Case c : {Case{SDL_CONTROLLER_BUTTON_A, PadButton::a}, Case{SDL_CONTROLLER_BUTTON_BACK, PadButton::back},
                   Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::dpLeft}}) {
        SDL_JoystickSetVirtualButton(pad.joystick, c.sdl, 1);
        auto events = padEvents(*window);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(is(events[0], InputKind::padDown, int(c.ours)));
        SDL_JoystickSetVirtualButton(pad.joystick, c.sdl, 0);
        events = padEvents(*window);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(is(events[0], InputKind::padUp, int(c.ours)));
    }

    // A trigger is a button: pressed past half its travel, released below a quarter.
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 12000);
    EXPECT_TRUE(padEvents(*window).empty());
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    auto events = padEvents(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is(events[0], InputKind::padDown, int(PadButton::rightTrigger)));
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 12000);
    EXPECT_TRUE(padEvents(*window).empty());
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    events = padEvents(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is(events[0], InputKind::padUp, int(PadButton::rightTrigger)));

    // Each stick reports both its axes.
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTY, -3000);
    events = padEvents(*window);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(is(events.back(), InputKind::padStick, int(PadStick::left), 20000, -3000));
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    events = padEvents(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is(events[0], InputKind::padStick, int(PadStick::right), 0, 32767));

    pad.pullOut();  // while the left stick is pushed and the right one held down
    events = padEvents(*window);
    ASSERT_GE(events.size(), 3u);  // SDL may report the sticks falling back first
    const size_t last = events.size() - 3;
    EXPECT_TRUE(is(events[last], InputKind::padStick, int(PadStick::left)));
    EXPECT_TRUE(is(events[last + 1], InputKind::padStick, int(PadStick::right)));
    EXPECT_TRUE(is(events[last + 2], InputKind::padUp, int(PadButton::back)));

    ASSERT_TRUE(pad.plugIn());  // and in again
    padEvents(*window);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_B, 1);
    events = padEvents(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is(events[0], InputKind::padDown, int(PadButton::b)));
    pad.pullOut();
}

TEST(ControllerEvents, SwitchedOffReadsNoController) {
    auto window = windowWithControllers(false);
    ASSERT_TRUE(window);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // the virtual joystick needs the joystick system
    VirtualController pad;
    ASSERT_TRUE(pad.plugIn()) << SDL_GetError();
    window->pollEvents();
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_TRUE(padEvents(*window).empty());
    pad.pullOut();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
}  // namespace tessaly
