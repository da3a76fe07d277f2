// Text drawing and speech layout checked through the canvas calls: a canvas that records
// where each glyph quad goes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render/text.h"
#include "render/layer_hooks.h"
#include "render/text_scene.h"
#include "support/recording_canvas.h"

namespace tessaly {
namespace {

using test::RecordingCanvas;

// A font of 10 x 20 cells, 25 x 12 to a texture, every character 8 wide unless set.
void makeFont(Engine& engine, int n, int fadeTicks = 0) {
    test::makeCellFont(engine, n);
    engine.text.fonts[n].fadeTicks = fadeTicks;
}

struct TextLayout : ::testing::Test {
    Engine engine;
    RecordingCanvas canvas;
    TextLayout() {
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        makeFont(engine, 1);
    }
};

TEST_F(TextLayout, RightAlignedGlyphsEndAtX) {
    Rfont& f = engine.text.fonts[1];
    f.charWidths['A' - 32] = 7;
    f.charWidths['B' - 32] = 8;
    EXPECT_EQ(textWidth(engine, "AB", 1), 15);
    drawText(engine, canvas, "AB", 0x0000FF, 1, 2, 128, 100, 50);
    ASSERT_EQ(canvas.quads.size(), 2u);
    EXPECT_EQ(canvas.quads[0].x, 85);
    EXPECT_EQ(canvas.quads[1].x, 92);
    EXPECT_EQ(canvas.quads[0].y, 50);
    EXPECT_EQ(canvas.quads[0].width, 10);
    EXPECT_EQ(canvas.quads[0].height, 20);
    EXPECT_EQ(canvas.quads[0].colour, 0x800000FFu);
    canvas.quads.clear();
    drawText(engine, canvas, "AB", 0, 1, 1, 255, 100, 50);  // centred: 15 div 2 to the left
    EXPECT_EQ(canvas.quads[0].x, 93);
}

TEST_F(TextLayout, GlyphCellsAcrossTextures) {
    Rfont& f = engine.text.fonts[2] = engine.text.fonts[1];
    f.metric4 = 25;
    f.metric5 = 2;  // 50 glyphs a texture
    f.textureCount = 2;
    f.glyphTextures[1] = 8;
    // "!" is glyph 1: cell 1 of texture 0; "{" (123) is glyph 91: cell 41 of texture 1.
    drawText(engine, canvas, std::string("!{") + char(10) + char(200), 0, 2, 0, 255, 0, 0);
    ASSERT_EQ(canvas.quads.size(), 2u);  // control characters draw nothing; glyph 168 has no texture
    EXPECT_FLOAT_EQ(canvas.quads[0].u, 10 / 256.0f);
    EXPECT_FLOAT_EQ(canvas.quads[0].v, 0);
    EXPECT_FLOAT_EQ(canvas.quads[1].u, 160 / 256.0f);  // column 16 of 25
    EXPECT_FLOAT_EQ(canvas.quads[1].v, 20 / 256.0f);   // row 1
    EXPECT_EQ(textWidth(engine, std::string("a") + char(9), 2), 8);
    EXPECT_EQ(textWidth(engine, "ab", 0), 16);  // font 0 means font 1
}

TEST_F(TextLayout, SpeechBreaksAfterTheBlankPastAThirdOfTheScreen) {
    // 30 words of 3 characters and a blank: 32 pixels a word.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "abc ";
    text.pop_back();
    const SpeechLayout layout = layoutSpeech(engine, text, 320, 400, 0, 1);
    // 213.3 is passed at the blank after word 7 (7 x 32 = 224 > 213 >= 6 x 32).
    ASSERT_EQ(layout.count, 5);
    EXPECT_EQ(layout.lines[0].text, "abc abc abc abc abc abc abc ");
    EXPECT_EQ(layout.lines[4].text, "abc abc");
    const int d = 17;  // round(20 x 0.85)
    EXPECT_EQ(layout.lines[4].y, 400 - d);
    EXPECT_EQ(layout.lines[0].y, 400 - 5 * d);
    EXPECT_EQ(layout.lines[0].x, 320 - 224 / 2);
    EXPECT_EQ(layout.alpha, 255);
}

TEST_F(TextLayout, SpeechStaysOnScreen) {
    struct Case {
        const char* name;
        double x, y;
        int firstX, firstY;
    };
    const Case cases[] = {
        {"pushed right at the left edge", 5, 300, 0, 300 - 17},
        {"pushed left at the right edge", 630, 300, 640 - 40, 300 - 17},
        {"pushed down at the top", 320, 5, 300, 0},
        {"held up at the bottom", 320, 900, 300, 480 - 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeechLayout layout = layoutSpeech(engine, "Hello", c.x, c.y, 0, 1);
        ASSERT_EQ(layout.count, 1);
        EXPECT_EQ(layout.lines[0].x, c.firstX);
        EXPECT_EQ(layout.lines[0].y, c.firstY);
    }
    // Two lines near the top: the first one starts at 0.
    std::string two(30, 'w');
    two += " ";
    two += std::string(10, 'w');
    const SpeechLayout layout = layoutSpeech(engine, two, 320, 10, 0, 1);
    ASSERT_EQ(layout.count, 2);
    EXPECT_EQ(layout.lines[0].y, 0);
    EXPECT_EQ(layout.lines[1].y, 17);
    // A line wider than the screen starts at its left edge.
    EXPECT_EQ(layoutSpeech(engine, std::string(100, 'w'), 320, 300, 0, 1).lines[0].x, 0);
}

TEST_F(TextLayout, SpeechFollowsItsSpeakerUnderFlipAndMirror) {
    // "Hello" is 40 wide, one line of 17: placed at (x - 20, y - 17).
    struct Case {
        bool flip, mirror;
        int x, y;
    };
    const Case cases[] = {
        {false, false, 100 - 20, 300 - 17},
        {true, false, 100 - 20, 480 - 300 - 17},
        {false, true, 640 - 100 - 20, 300 - 17},
        {true, true, 640 - 100 - 20, 480 - 300 - 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " mirror " << c.mirror);
        engine.effects.flip = c.flip;
        engine.effects.mirror = c.mirror;
        canvas.clear();
        drawSpeech(engine, canvas, "Hello", 100, 300, 0, 1, 0xFFFFFF);
        ASSERT_EQ(canvas.quads.size(), 5u);
        EXPECT_EQ(canvas.quads[0].x, c.x);
        EXPECT_EQ(canvas.quads[0].y, c.y);
    }
    // The screen clamping comes after: flipped near the bottom edge, pushed down to 0.
    engine.effects.flip = true;
    engine.effects.mirror = false;
    EXPECT_EQ(layoutSpeech(engine, "Hello", 100, 475, 0, 1).lines[0].y, 0);
}

TEST_F(TextLayout, SpeechFadesInOverTheFontsFadeTicks) {
    makeFont(engine, 3, 10);
    std::vector<int> alphas;
    for (int tick = 0; tick <= 12; ++tick) alphas.push_back(layoutSpeech(engine, "Hi", 100, 100, tick, 3).alpha);
    EXPECT_EQ(alphas, (std::vector<int>{0, 26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255, 255}));
    drawSpeech(engine, canvas, "Hi", 100, 100, 2, 3, 0xFFFFFF);
    ASSERT_EQ(canvas.quads.size(), 2u);
    EXPECT_EQ(canvas.quads[0].colour >> 24, 51u);
}

TEST_F(TextLayout, LinesAfterTheTwentiethStayOnIt) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += std::string(30, 'm') + " ";
    const SpeechLayout layout = layoutSpeech(engine, text, 320, 470, 0, 1);
    EXPECT_EQ(layout.count, 20);
    EXPECT_EQ(layout.lines[19].text.size(), 11 * 31u);
}

TEST_F(TextLayout, TextSceneRowsStackUpwardFromTheBottom) {
    Rtextmode& t = engine.textmode;
    t.choiceCount = 3;
    t.choiceTexts[1] = "1First";
    t.choiceTexts[2] = "2Second";
    t.choiceTexts[3] = "3Third";
    std::array<TextSceneChoiceRect, 9> rects;
    ASSERT_EQ(textSceneChoiceRects(engine, rects), 3);
    EXPECT_EQ(rects[0].choice, 3);  // the last choice lowest
    EXPECT_EQ(rects[0].rect.y, 460);
    EXPECT_EQ(rects[2].choice, 1);
    EXPECT_EQ(rects[2].rect.y, 420);
    EXPECT_EQ(rects[2].rect.width, 640);
    EXPECT_EQ(textSceneChoiceAt(engine, 10, 445), 2);
    EXPECT_EQ(textSceneChoiceAt(engine, 10, 400), -1);
    t.areaY = 100;
    t.areaX = 20;
    t.areaWidth = 200;
    textSceneChoiceRects(engine, rects);
    EXPECT_EQ(rects[2].rect.y, 100);
    EXPECT_EQ(rects[0].rect.x, 20);
    engine.header.itemStyle = true;
    ASSERT_EQ(textSceneChoiceRects(engine, rects), 3);
    EXPECT_EQ(rects[1].rect.x, 20 + 60 + 10);
    EXPECT_EQ(rects[1].rect.y, 100 + 70 - 60);
}

TEST_F(TextLayout, TextSceneDrawsItsShownChoices) {
    Rtextmode& t = engine.textmode;
    t.active = true;
    t.machineState = 2;
    t.choiceCount = 2;
    t.choiceTexts[1] = "1Yes";
    t.choiceTexts[2] = "2No";
    drawTextScene(engine, canvas);
    EXPECT_EQ(canvas.fills.size(), 2u);
    ASSERT_EQ(canvas.quads.size(), 5u);
    EXPECT_EQ(canvas.quads[0].x, 5);  // "No" first, the lowest row
    EXPECT_EQ(canvas.quads[0].y, 460);
    canvas.quads.clear();
    t.machineState = 3;  // picked: shown only while the choice delay runs
    drawTextScene(engine, canvas);
    EXPECT_TRUE(canvas.quads.empty());
    t.choiceDelay = 5;
    drawTextScene(engine, canvas);
    EXPECT_FALSE(canvas.quads.empty());
}

// Speech breaks as measured from each line's start; the layout must keep exactly these
// breaks (it measures as it goes, so that long texts cost time in proportion to length).
std::vector<std::string> referenceSpeechLines(const Engine& engine, const std::string& text, int font) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ' || lines.size() + 1 >= size_t(SpeechLayout::kMaxLines)) continue;
        if (textWidth(engine, std::string_view(text).substr(start, i + 1 - start), font) > engine.gameWidth / 3.0 &&
            i + 1 < text.size()) {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST_F(TextLayout, SpeechBreaksMatchTheMeasureFromEachLineStart) {
    Rfont& f = engine.text.fonts[1];
    for (int c = 0; c < 224; ++c) f.charWidths[size_t(c)] = 3 + c % 11;
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const size_t length = 1 + next() % (round < 30 ? 400 : 6000);
        for (size_t i = 0; i < length; ++i) text += next() % 5 == 0 ? ' ' : char('!' + next() % 90);
        SCOPED_TRACE(text.substr(0, 60));
        const SpeechLayout layout = layoutSpeech(engine, text, 320, 400, 0, 1);
        const std::vector<std::string> expected = referenceSpeechLines(engine, text, 1);
        ASSERT_EQ(layout.count, int(expected.size()));
        for (size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(layout.lines[n].text, expected[n]) << "line " << n;
    }
}

// Megabytes of text in a wide font measure past the range of int: the width holds at
// its largest value instead of wrapping round to a negative one.
TEST_F(TextLayout, WidthOfAHugeTextHoldsAtTheLargestInt) {
    Rfont& f = engine.text.fonts[1];
    f.charWidths.fill(1024);
    const std::string text(3 * 1024 * 1024, 'W');  // 3 Gi pixels
    EXPECT_EQ(f.width(text), INT_MAX);
    EXPECT_EQ(textWidth(engine, text, 1), INT_MAX);
    EXPECT_EQ(f.width(text.substr(0, 1000)), 1024000);
}

// A text far wider or longer than the screen draws just the glyphs that can be seen, each
// where the whole text would put it.
TEST_F(TextLayout, OnlyGlyphsThatCanBeSeenAreDrawn) {
    struct Case {
        const char* label;
        int alignment;
        double x, y;
    };
    const Case cases[] = {
        {"starts far left", 0, -50003, 100}, {"starts inside", 0, 17, 100},   {"right aligned", 2, 700, 0},
        {"centred", 1, 320, 460},            {"above the top", 0, 0, -20},    {"below the bottom", 0, 0, 480},
        {"partly above", 0, -3, -19},
    };
    std::string text;
    for (int i = 0; i < 20000; ++i) text += char('A' + i % 26);
    const Rfont& f = engine.text.fonts[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        canvas.quads.clear();
        drawText(engine, canvas, text, 0xFFFFFF, 1, c.alignment, 255, c.x, c.y);
        double x = c.x - (c.alignment == 1 ? textWidth(engine, text, 1) / 2 : c.alignment == 2 ? textWidth(engine, text, 1) : 0);
        std::vector<float> expected;
        for (char ch : text) {
            if (x + f.cellWidth > 0 && x < engine.gameWidth && c.y + f.cellHeight > 0 && c.y < engine.gameHeight)
                expected.push_back(float(x));
            x += f.advance(static_cast<unsigned char>(ch));
        }
        ASSERT_EQ(canvas.quads.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(canvas.quads[i].x, expected[i]) << i;
    }
}

}  // namespace
}  // namespace tessaly
