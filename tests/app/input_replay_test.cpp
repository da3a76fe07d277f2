/*
 * Tests for reading replay text into events kept with their steps: each event kind and its fields,
 * controller buttons and sticks, key names, delivery of due events through takeDue, and parse
 * errors that name the file and line. The parsed helper turns a parse error into a failed
 * expectation and an empty replay, so the checks that follow fail instead of reading a missing
 * value.
 */
#include "app/input_replay.h"

#include <gtest/gtest.h>

#include "archive/temp_folder.h"

namespace tessaly {
namespace {

// A parse error is reported with its message, and an empty InputReplay is returned in its place.
InputReplay parsed(const std::string& text) {
    std::string error;
    auto replay = InputReplay::parse(text, "play.txt", error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : InputReplay{};
}

TEST(InputReplay, EveryEventKind) {
    // The nine lines give seven events: the comment and the blank line give none, a CRLF ending is
    // accepted, and the single key line gives two events. Text after "type" loses its extra
    // leading blank and its trailing blank, and the UTF-8 é becomes one byte.
    InputReplay replay = parsed(
        "# a comment\n"
        "0 move 10 20\r\n"
        "\n"
        "3 down left 1 2\n"
        "3 up right -4 5\n"
        "4 wheel down\n"
        "5 key Escape\n"
        "6 type  Hello Caf\xC3\xA9 \n");
    const auto& events = replay.events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].step, 0);
    EXPECT_EQ(events[0].event.kind, InputKind::mouseMove);
    EXPECT_EQ(events[0].event.x, 10);
    EXPECT_EQ(events[0].event.y, 20);
    // "left" is button 1 and "right" button 2, and the wheel's "down" is -1.
    EXPECT_EQ(events[1].event.kind, InputKind::mouseDown);
    EXPECT_EQ(events[1].event.button, 1);
    EXPECT_EQ(events[2].event.kind, InputKind::mouseUp);
    EXPECT_EQ(events[2].event.button, 2);
    EXPECT_EQ(events[2].event.x, -4);
    EXPECT_EQ(events[3].event.wheel, -1);
    // One "key" line gives a key down and then a key up at the same step, as events 4 and 5.
    EXPECT_EQ(events[4].event.kind, InputKind::keyDown);
    EXPECT_EQ(events[4].event.virtualKey, 27);
    EXPECT_EQ(events[5].event.kind, InputKind::keyUp);
    EXPECT_EQ(events[6].event.kind, InputKind::text);
    EXPECT_EQ(events[6].event.text, "Hello Caf\xE9");  // Windows-1252 inside the game
}

TEST(InputReplay, ControllerButtonsAndSticks) {
    struct Case {
        const char* line;
        InputKind kind;
        int button, x, y;
    };
    const Case cases[] = {
        {"1 pad a down", InputKind::padDown, int(PadButton::a), 0, 0},
        {"1 pad back up", InputKind::padUp, int(PadButton::back), 0, 0},
        {"1 pad lefttrigger down", InputKind::padDown, int(PadButton::leftTrigger), 0, 0},
        {"1 pad dpright down", InputKind::padDown, int(PadButton::dpRight), 0, 0},
        {"1 stick left -32768 32767", InputKind::padStick, int(PadStick::left), -32768, 32767},
        {"1 stick right 0 -100", InputKind::padStick, int(PadStick::right), 0, -100},
    };
    // Each line gives exactly one event; for pad buttons x and y stay 0, while for sticks the
    // button field holds the stick and x and y hold its axes.
    for (const Case& c : cases) {
        const std::vector<ReplayEvent> events = parsed(c.line).events();
        ASSERT_EQ(events.size(), 1u) << c.line;
        const InputEvent& e = events[0].event;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        EXPECT_EQ(e.button, c.button) << c.line;
        EXPECT_EQ(e.x, c.x) << c.line;
        EXPECT_EQ(e.y, c.y) << c.line;
    }
}

// Names match in any letter case, letters give their upper-case code, and several names share one
// code, such as grave, backslash and console as 220. An unknown name, f13 included, gives 0.
TEST(InputReplay, KeyNames) {
    struct Case {
        const char* name;
        int code;
    };
    // The documented names, then the older names kept as aliases.
    for (Case c : {Case{"escape", 27},   Case{"RETURN", 13},   Case{"space", 32},   Case{"f1", 112},
                   Case{"F12", 123},     Case{"a", 'A'},       Case{"Z", 'Z'},      Case{"7", '7'},
                   Case{"pause", 19},    Case{"grave", 220},   Case{"kp_plus", 107}, Case{"kp_minus", 109},
                   Case{"ctrl", 17},     Case{"backslash", 220}, Case{"shift", 16}, Case{"alt", 18},
                   Case{"console", 220}, Case{"control", 17},  Case{"plus", 107},   Case{"minus", 109},
                   Case{"add", 107},     Case{"enter", 13},    Case{"f13", 0},      Case{"nokey", 0}})
        EXPECT_EQ(virtualKeyOf(c.name), c.code) << c.name;
}

// takeDue(step) hands over, in file order, every remaining event whose step is at most the one
// given, and it drops them. takeDue(5) therefore returns both step-2 events, x 1 then x 3, even
// though a step-0 line stands between them in the file.
TEST(InputReplay, EventsAreDeliveredOnceAtTheirStepInFileOrder) {
    InputReplay replay = parsed("2 move 1 1\n0 move 2 2\n2 move 3 3\n");
    EXPECT_EQ(replay.takeDue(0).size(), 1u);
    EXPECT_TRUE(replay.takeDue(1).empty());
    auto due = replay.takeDue(5);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].x, 1);
    EXPECT_EQ(due[1].x, 3);
    EXPECT_TRUE(replay.takeDue(6).empty());
    EXPECT_TRUE(replay.finished());
}

// The faults include a bad step, missing or extra fields, unknown names, broken or non-1252 UTF-8
// text, upper-case pad names, and stick values one past -32768..32767.
TEST(InputReplay, ErrorsNameTheFileAndLine) {
    const char* bad[] = {
        "x move 1 2",
        "-1 move 1 2",
        "5",
        "5 jump",
        "5 move 1",
        "5 move 1 2 3",
        "5 move a b",
        "5 down centre 1 2",
        "5 down left 1",
        "5 wheel left",
        "5 key",
        "5 key nokey",
        "5 type",
        "5 type \xE9",
        "5 type \xE2\x82",
        "5 type \xE4\xB8\xAD",  // a character Windows-1252 lacks
        "5 pad a",
        "5 pad z down",
        "5 pad a pressed",
        "5 pad A down",
        "5 stick middle 0 0",
        "5 stick left 0",
        "5 stick left 32768 0",
        "5 stick right 0 -32769",
    };
    for (const char* line : bad) {
        std::string error;
        auto replay = InputReplay::parse(std::string("0 move 1 1\n\n") + line + "\n", "play.txt", error);
        EXPECT_FALSE(replay) << line;
        EXPECT_EQ(error.rfind("play.txt, line 3: ", 0), 0u) << line << " -> " << error;
    }
}

// A missing file fails with its name in the error, and a folder given as the file fails too.
TEST(InputReplay, LoadReportsAnUnreadableFile) {
    test::TempFolder dir;
    std::string error;
    EXPECT_FALSE(InputReplay::load((dir / "missing.txt").string(), error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
    EXPECT_FALSE(InputReplay::load(dir.path().string(), error));
}

}  // namespace
}  // namespace tessaly
