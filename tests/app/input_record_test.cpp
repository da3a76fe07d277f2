// Recording play: every event the game can be sent comes back from its recorded lines
// as the same event, at the same step.
#include "app/input_record.h"

#include <gtest/gtest.h>

#include "app/input_replay.h"

namespace tessaly {
namespace {

// Builds an event that has only its kind set; the other helpers start from it, so every field they
// leave alone keeps its default, which is what a parsed line gives back.
InputEvent event(InputKind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

// For pad events, x and y hold the stick axes and button holds the cast PadButton or PadStick
// value.
InputEvent at(InputKind kind, int x, int y, int button = 0) {
    InputEvent e = event(kind);
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

InputEvent key(InputKind kind, int code) {
    InputEvent e = event(kind);
    e.virtualKey = code;
    return e;
}

InputEvent typed(std::string text) {
    InputEvent e = event(InputKind::text);
    e.text = std::move(text);
    return e;
}

// Positive notches are upward: wheel(2) is written as two "wheel up" lines.
InputEvent wheel(int notches) {
    InputEvent e = event(InputKind::wheel);
    e.wheel = notches;
    return e;
}

// Compares every field, so a field that a written line fails to carry back is caught.
void expectSame(const InputEvent& a, const InputEvent& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.button, b.button);
    EXPECT_EQ(a.wheel, b.wheel);
    EXPECT_EQ(a.virtualKey, b.virtualKey);
    EXPECT_EQ(a.text, b.text);
}

// Events are recorded at steps 0, 3, 6 and so on, and each has to parse back to exactly one event
// at its own step.
TEST(InputRecord, EveryEventReplaysAsRecorded) {
    const std::vector<InputEvent> events = {
        at(InputKind::mouseMove, 320, 240),
        at(InputKind::mouseDown, -3, 7, 1),
        at(InputKind::mouseUp, 5, 6, 2),
        at(InputKind::mouseDown, 1, 2, 3),  // the middle button skips speech too
        key(InputKind::keyDown, 'Q'),
        key(InputKind::keyUp, '7'),
        key(InputKind::keyDown, 112 + 10),  // F11
        key(InputKind::keyDown, 27),
        key(InputKind::keyDown, 220),  // the console key
        key(InputKind::keyUp, 186),    // a key without a name
        typed("Hello"),
        typed("Caf\xE9"),  // Windows-1252 in the game, UTF-8 in the file
        typed(" "),        // a blank alone cannot stand after "type"
        typed("a b"),
        at(InputKind::padDown, 0, 0, static_cast<int>(PadButton::dpLeft)),
        at(InputKind::padUp, 0, 0, static_cast<int>(PadButton::a)),
        at(InputKind::padStick, -32768, 32767, static_cast<int>(PadStick::right)),
    };
    // replayLinesOf may return several lines for one event, all with the same step; they are
    // joined with newlines into one replay text.
    std::string text;
    for (size_t i = 0; i < events.size(); ++i)
        for (const std::string& line : replayLinesOf(static_cast<int64_t>(i * 3), events[i])) text += line + "\n";
    std::string error;
    auto replay = InputReplay::parse(text, "rec.txt", error);
    ASSERT_TRUE(replay) << error << "\n" << text;
    const auto& back = replay->events();
    ASSERT_EQ(back.size(), events.size()) << text;
    SCOPED_TRACE(text);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(back[i].step, static_cast<int64_t>(i * 3)) << i;
        expectSame(back[i].event, events[i]);
    }
}

TEST(InputRecord, WheelNotchesAndTheCloseRequest) {
    // Each wheel notch becomes its own line, a close request writes no line, and text that begins
    // with a blank is written as one "char" line per byte code: " x" gives 32 then 120.
    EXPECT_EQ(replayLinesOf(4, wheel(2)), (std::vector<std::string>{"4 wheel up", "4 wheel up"}));
    EXPECT_EQ(replayLinesOf(4, wheel(-1)), (std::vector<std::string>{"4 wheel down"}));
    EXPECT_TRUE(replayLinesOf(4, event(InputKind::closeRequest)).empty());
    EXPECT_EQ(replayLinesOf(9, typed(" x")), (std::vector<std::string>{"9 char 32", "9 char 120"}));
}

TEST(InputRecord, SeedLine) {
    std::string error;
    // The seed may follow a comment; 4000000000 lies above the 32-bit signed limit but fits an
    // unsigned 32-bit value.
    auto replay = InputReplay::parse("# recorded\nseed 4000000000\n0 move 1 2\n", "rec.txt", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->seed(), 4000000000u);
    // Without a seed line, seed() holds no value.
    EXPECT_FALSE(InputReplay::parse("0 move 1 2\n", "rec.txt", error)->seed());

    // The rejected lines are: no value, a negative value, a value past 32 bits, a second seed, a
    // seed after an event line, and an extra field.
    const char* bad[] = {"seed\n", "seed -1\n", "seed 5000000000\n", "seed 1\nseed 2\n", "0 move 1 2\nseed 3\n",
                         "seed 1 2\n"};
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(InputReplay::parse(text, "rec.txt", error)) << text;
        EXPECT_NE(error.find("rec.txt, line "), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tessaly
