/*
 * Checks the speech, text line, text scene, language and text entry commands on a Talk scenario,
 * which has a shown room and a speaking character bob. run() applies a command at once. The tests
 * then read bob's speech fields, the numbered text line slots or engine settings, and they step
 * the clock where fades, moves and the alternating refresh of text lines need time. Speech
 * durations come from the text length, as in 5 × 3 + 50 for Hello, and cell arguments scale by the
 * fixture's 20-pixel cells.
 */
#include <gtest/gtest.h>

#include "schedule_fixture.h"

namespace tessaly {
namespace {

using test::Scenario;

// A scenario with a shown room and a speaking character "bob" (font 1 without fade).
struct Talk : Scenario {
    // bob's slot in the character list, which character() reads through.
    int bob = 0;
    Talk() {
        show(addRoom("hall"));
        Rcharacter look;
        look.name = "look";
        look.font = 1;
        // bob's definition gives font 1, which the font tests change.
        const int def = engine.characterDefs.add(look);
        Rroomchar c;
        c.name = "bob";
        c.roomName = "hall";
        c.characterIndex = def;
        c.visible = true;
        bob = engine.characters.add(c);
        // The game has three fonts, and setfont with a higher number is ignored.
        engine.fontCount = 3;
        for (int f : {1, 2, 3}) engine.text.fonts[f].metric4 = 10;  // loaded fonts
    }
    Rroomchar& character() { return engine.characters[bob]; }
};

TEST(SpeechCommand, LastsByItsTextAndTheFontFade) {
    struct Case {
        const char* line;
        int fade;
        int ticks;
    };
    const Case cases[] = {
        {"speech (bob; Hello)", 0, 65},        // 5 x 3 + 50
        {"speech (bob; Hello)", 10, 85},       // + 2 x 10
        {"speech (bob; [who])", 0, 3 * 3 + 50},  // the substituted text counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Talk s;
        // who holds the text Ann, three characters long, for the substitution case.
        s.engine.numbers.add(Rgameint{"who", true, "Ann", 0, 0});
        s.engine.text.fonts[1].fadeTicks = c.fade;
        s.run(c.line);
        EXPECT_EQ(s.character().speechTicks, c.ticks);
        EXPECT_EQ(s.character().speechFade, 0);
    }
    Talk s;
    // Fast speech takes 2 steps a character: 5 × 2 + 50 = 60.
    s.run("textspeed (fast)");
    s.run("speech (bob; Hello)");
    EXPECT_EQ(s.character().speechTicks, 60);
    s.run("textspeed (slow)");
    s.run("speech (self; Hello)");  // no focus character, no walk-cell script: nobody
    EXPECT_EQ(s.character().speechTicks, 60);
}

TEST(SpeechCommand, FontComesFromOverrideDefinitionOrOne) {
    Talk s;
    s.run("speech (bob; Hi)");
    EXPECT_EQ(s.character().speechFont, 1);
    // A definition font of 0 falls back to font 1.
    s.engine.characterDefs[1].font = 0;
    s.run("speech (bob; Hi)");
    EXPECT_EQ(s.character().speechFont, 1);
    s.engine.characterDefs[1].font = 2;
    s.run("speech (bob; Hi)");
    EXPECT_EQ(s.character().speechFont, 2);
    // A font set on the character with setfont overrides its definition.
    s.run("setfont (3; bob)");
    s.run("speech (bob; Hi)");
    EXPECT_EQ(s.character().speechFont, 3);
    s.run("setfont (4; bob)");  // above the game's fonts: nothing changes
    EXPECT_EQ(s.character().fontOverride, 3);
    // An unknown character name changes the default font instead.
    s.run("setfont (2; nobody)");
    EXPECT_EQ(s.engine.text.defaultFont, 2);
    EXPECT_EQ(s.character().fontOverride, 3);
}

TEST(SpeechCommand, WaitsInScenesUnlessTold) {
    // Inside a cutscene the speech holds the cutscene for its duration.
    for (const char* speech : {"speech (bob; Hi)", "speech (bob; Hi; dontwait)", "speech (bob; Hi; voice; dontwait)"}) {
        SCOPED_TRACE(speech);
        Talk s;
        s.addScript("talk", {std::string(speech) + " setnum (after; 1)"});
        s.counter("after");
        s.run("cutscene (talk)");
        s.steps(3);
        // Only the plain speech holds the scene. dontwait, in either position, lets the next
        // statement run within the three steps.
        const bool waits = std::string(speech) == "speech (bob; Hi)";
        EXPECT_EQ(s.value("after"), waits ? 0 : 1);
    }
    // Outside scenes a click block goes straight on.
    Talk s;
    s.counter("after");
    s.queue("speech (bob; Hi) setnum (after; 1)");
    s.step();
    EXPECT_EQ(s.value("after"), 1);
    // The click block is not held, so queueWait stays 0.
    EXPECT_EQ(s.engine.script.queueWait, 0);
}

TEST(SpeechCommand, NothingWhileSkipping) {
    Talk s;
    s.engine.cutmode.skipping = true;
    // While skipping, neither speech nor off-screen speech starts, so both durations stay 0.
    s.run("speech (bob; Hi)");
    s.run("offspeech (1; 1; Hi)");
    EXPECT_EQ(s.character().speechTicks, 0);
    EXPECT_EQ(s.engine.schedule.offSpeechTicks, 0);
}

TEST(SpeechCommand, OffSpeechIsPlacedInWalkCells) {
    Talk s;
    s.engine.text.defaultFont = 2;
    // 10 and 5 cells give 200 and 100. The text takes the default font and lasts 8 × 3 + 50 steps
    // for Far away.
    s.run("offspeech (10; 5; Far away)");
    EXPECT_EQ(s.engine.text.offSpeech.x, 200);
    EXPECT_EQ(s.engine.text.offSpeech.y, 100);
    EXPECT_EQ(s.engine.text.offSpeech.font, 2);
    EXPECT_EQ(s.engine.text.offSpeech.text, "Far away");
    EXPECT_EQ(s.engine.schedule.offSpeechTicks, 8 * 3 + 50);
    s.run("offspeech (+2; -1; Again)");  // relative to the last place, in cells
    EXPECT_EQ(s.engine.text.offSpeech.x, 240);
    EXPECT_EQ(s.engine.text.offSpeech.y, 80);
    // With a fine walkmap the cell is 10 pixels, so 10 cells make 100.
    s.engine.rooms[1].fineWalkmap = true;  // half cells
    s.engine.fineCellSize = 10;
    s.run("offspeech (10; 5; Near)");
    EXPECT_EQ(s.engine.text.offSpeech.x, 100);
}

TEST(SpeechStage, CountsDownAndFadesInAndOut) {
    Talk s;
    s.engine.text.fonts[1].fadeTicks = 2;
    s.run("speech (bob; a)");  // 1 x 3 + 4 + 50 = 57 ticks
    ASSERT_EQ(s.character().speechTicks, 57);
    std::vector<int> fades;
    // Records the fade in each step until the speech runs out: it rises one a step to the font's 2
    // and falls back to 0 at the end.
    while (s.character().speechTicks > 0) {
        s.step();
        fades.push_back(s.character().speechFade);
    }
    ASSERT_EQ(fades.size(), 57u);
    EXPECT_EQ(fades[0], 1);
    EXPECT_EQ(fades[1], 2);
    EXPECT_EQ(fades[53], 2);  // 3 left
    EXPECT_EQ(fades[55], 1);  // 1 left
    EXPECT_EQ(fades[56], 0);
}

TEST(TextOutCommand, SetsKeepsAndMovesFields) {
    Talk s;
    // After slot, text, x, y and font come red, green and blue. The colour keeps red in the low
    // byte and blue in the high one, so 255, 0, 128 gives 0x8000FF.
    s.run("textout (5; Hello; 10; 20; 2; 255; 0; 128)");
    const RTextline& line = s.engine.textLines[5];
    EXPECT_EQ(line.text, "Hello");
    EXPECT_EQ(line.x, 10.0f);
    EXPECT_EQ(line.targetY, 20);
    EXPECT_EQ(line.font, 2);
    EXPECT_EQ(line.color, 0x8000FF);
    EXPECT_TRUE(line.visible);
    EXPECT_EQ(line.fadeAlpha, 0);
    // An empty text field keeps Hello and only x changes; y reads its target 20.
    s.run("textout (5; ; 100)");
    EXPECT_EQ(line.text, "Hello");
    EXPECT_EQ(line.x, 100.0f);
    EXPECT_EQ(line.y, 20.0f);
    // -1 keeps a field, here the text and x.
    s.run("textout (5; -1; -1; 200)");
    EXPECT_EQ(line.x, 100.0f);
    EXPECT_EQ(line.y, 200.0f);
    s.run("textout (5; -1; -1; -1; 0)");  // font 0 keeps the font
    EXPECT_EQ(line.font, 2);
    s.run("textout (5; Bye; 30; 40; 0)");  // ... and the other fields still apply
    EXPECT_EQ(line.text, "Bye");
    EXPECT_EQ(line.x, 30.0f);
    EXPECT_EQ(line.targetY, 40);
    EXPECT_EQ(line.font, 2);
    s.run("textout (5; -1; -1; -1; 7)");  // font 7 is not loaded: font 1
    EXPECT_EQ(line.font, 1);
    s.run("textout (5; -1; -1; -1; 100)");  // not a game font: ignored
    // Slot 1001 is rejected, and no slot beyond 1000 is created.
    s.run("textout (1001; Lost)");
    EXPECT_EQ(line.font, 1);
    EXPECT_LE(s.engine.textLines.size(), 1000);
}

// The refresh passes over slots 1..500 in one step and 501..1000 in the next, whatever
// else the lines hold: a text with references follows its variable in the step its half
// comes round; a plain text keeps its text; a text that differs from its source (as a
// saved game may hold) is rebuilt from the source in its half's step.
TEST(TextRefresh, EachHalfOfTheSlotsFollowsItsVariablesInItsOwnStep) {
    Talk s;
    s.counter("n", 1);
    // A text with a reference joins the refresh. The slots used sit at both ends of each half.
    for (int slot : {1, 500, 501, 1000}) s.run("textout (" + std::to_string(slot) + "; n=[n])");
    s.run("textout (2; plain)");
    // Slot 3's text differs from its plain source, and the slot is registered by hand.
    s.engine.textLines[3].sourceText = "source";
    s.engine.textLines[3].text = "stale";
    trackTextRefresh(s.engine.text, 3, s.engine.textLines[3]);
    // Slot 502 has a source but no text, so it reads empty until its half is refreshed.
    s.engine.textLines[502].sourceText = "later";
    trackTextRefresh(s.engine.text, 502, s.engine.textLines[502]);
    s.run("setnum (n; 2)");
    auto texts = [&] {
        std::vector<std::string> out;
        for (int slot : {1, 2, 3, 500, 501, 502, 1000}) out.push_back(s.engine.textLines[slot].text);
        return out;
    };
    const int first = s.engine.text.refreshIndex;
    // Either half may come first, so both orders are accepted.
    ASSERT_TRUE(first == 1 || first == 501);
    s.step();
    const std::vector<std::string> lowHalf = {"n=2", "plain", "source", "n=2", "n=1", "", "n=1"};
    const std::vector<std::string> highHalf = {"n=1", "plain", "stale", "n=1", "n=2", "later", "n=2"};
    EXPECT_EQ(texts(), first == 1 ? lowHalf : highHalf);
    s.step();
    EXPECT_EQ(texts(), (std::vector<std::string>{"n=2", "plain", "source", "n=2", "n=2", "later", "n=2"}));
    // Two steps bring the index round to where it started.
    EXPECT_EQ(s.engine.text.refreshIndex, first);
    EXPECT_FALSE(s.engine.text.refreshable.contains(3)) << "rebuilt from its plain source, it leaves the refresh";
    EXPECT_TRUE(s.engine.text.refreshable.contains(1));
}

TEST(TextOutCommand, TextFollowsItsVariablesAndFades) {
    Talk s;
    s.engine.text.fonts[1].fadeTicks = 10;
    s.counter("score", 3);
    s.run("textout (1; Score [score])");
    s.run("textout (2; Other)");
    std::vector<int> alphas;
    // With 10 fade ticks, the alpha after step i is i × 255 / 10 rounded half to even: 25.5 gives
    // 26 and 76.5 gives 76. It holds at 255 after the tenth step.
    for (int i = 0; i < 11; ++i) {
        s.step();
        alphas.push_back(s.engine.textLines[1].fadeAlpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255}));
    s.run("setnum (score; 4)");
    // Two steps cover both refresh halves, so the new score shows whichever half comes first.
    s.steps(2);
    EXPECT_EQ(s.engine.textLines[1].text, "Score 4");
    // texthide fades out over the font's 10 ticks and clears visible in the tenth step.
    s.run("texthide (1)");
    s.steps(9);
    EXPECT_TRUE(s.engine.textLines[1].visible);
    s.step();
    EXPECT_FALSE(s.engine.textLines[1].visible);
    s.run("hidealltext ()");
    s.steps(10);
    EXPECT_FALSE(s.engine.textLines[2].visible);
    // showalltext makes every line visible at once and starts the fade again from 0.
    s.run("showalltext ()");
    EXPECT_TRUE(s.engine.textLines[1].visible);
    EXPECT_TRUE(s.engine.textLines[2].visible);
    EXPECT_EQ(s.engine.textLines[2].fadeAlpha, 0);
}

TEST(TextOutCommand, AlignAndBinding) {
    Talk s;
    s.run("textout (3; x)");
    const RTextline& line = s.engine.textLines[3];
    // Matching ignores case, and centre is not recognised, so it gives 0 like left.
    const std::pair<const char*, int> aligns[] = {{"right", 2}, {"center", 1}, {"centre", 0}, {"RIGHT", 2}, {"left", 0}};
    for (const auto& [word, align] : aligns) {
        s.run(std::string("textalign (3; ") + word + ")");
        EXPECT_EQ(line.align, align) << word;
    }
    // A room name binds with kind 1 and is stored in lower case; taskbar binds with kind 4 and no
    // target.
    s.run("bindtext (3; Hall)");
    EXPECT_EQ(line.bindKind, 1);
    EXPECT_EQ(line.bindTarget, "hall");
    s.run("bindtext (3; taskbar)");
    EXPECT_EQ(line.bindKind, 4);
    EXPECT_EQ(line.bindTarget, "");
}

TEST(MoveTextCommand, SpeedsAndWaits) {
    struct Case {
        const char* speed;
        int distance;
        int ticks;
        double pixelsPerStep;
    };
    // A speed in ms is the time for the whole move: 500 ms is 25 steps, and 300 / 25 = 12 pixels a
    // step. Speed 1 gives 25 pixels a step and 9 gives 1. Each move takes distance / pixels a step
    // + 1 steps. 0, 12 and 0ms jump in one step.
    const Case cases[] = {
        {"500ms", 300, 26, 12.0},  // 300 / (500 / 20)
        {"1", 100, 5, 25.0},       // 100 div 25 + 1
        {"9", 10, 11, 1.0},
        {"0", 100, 1, 9999.0},
        {"12", 100, 1, 9999.0},
        {"0ms", 100, 1, 9999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Talk s;
        s.counter("after");
        s.run("textout (3; moving; 100; 100)");
        s.addScript("glide", {"movetext (3; " + std::to_string(100 + c.distance) + "; 100; " + c.speed +
                                  "; wait) setnum (after; 1)"});
        s.run("cutscene (glide)");
        s.steps(2);  // the cutscene starts, then runs the movetext
        const RTextline& line = s.engine.textLines[3];
        EXPECT_DOUBLE_EQ(line.moveSpeed, c.pixelsPerStep);
        EXPECT_EQ(line.moveFactorX, 1.0);
        EXPECT_EQ(line.moveFactorY, 0.0);
        // The statement after the wait must not run before the last step of the move.
        s.steps(c.ticks - 1);
        EXPECT_EQ(s.value("after"), 0);
        s.step();
        EXPECT_EQ(s.value("after"), 1);
    }
}

TEST(MoveTextCommand, ShorterAxisGetsItsShare) {
    Talk s;
    s.run("textout (3; moving; 0; 0)");
    // The longer axis gets factor 1 and the shorter its ratio, 50 / 200 = 0.25, so both arrive
    // together.
    s.run("movetext (3; 50; 200; 2)");
    const RTextline& line = s.engine.textLines[3];
    EXPECT_EQ(line.moveFactorY, 1.0);
    EXPECT_EQ(line.moveFactorX, 0.25);
    s.steps(20);
    EXPECT_EQ(line.x, 50.0f);
    EXPECT_EQ(line.y, 200.0f);
    s.run("movetext (3; +10; -20; 0)");  // relative to the last targets
    EXPECT_EQ(line.targetX, 60);
    EXPECT_EQ(line.targetY, 180);
}

TEST(TextSettings, ShowInfoColoursAndSwitches) {
    Talk s;
    // The second argument becomes a leading 1 or 0 on the info text, and no argument gives 0.
    s.run("showinfo (Look here; true)");
    EXPECT_EQ(s.engine.schedule.interaction.infoText, "1Look here");
    s.run("showinfo (There)");
    EXPECT_EQ(s.engine.schedule.interaction.infoText, "0There");
    s.run("offtextcolor (255; 256; 513)");  // each value's low byte
    EXPECT_EQ(s.engine.header.offTextColor, 0x0100FF);
    s.run("infotextcolor (1; 2; 3)");
    // Red goes in the lowest byte: 1, 2, 3 give 0x030201.
    EXPECT_EQ(s.engine.header.infoTextColor, 0x030201);
    s.run("textenabled (false)");
    EXPECT_FALSE(s.engine.textEnabled);
    // The switch reads true regardless of case.
    s.run("textenabled (TRUE)");
    EXPECT_TRUE(s.engine.textEnabled);
}

TEST(LanguageCommand, ChoosesByNameAndTranslatesInterfaceTexts) {
    Talk s;
    RLang& main = s.engine.mainLanguage;
    // List 1 holds speech texts and list 9 interface texts. A language's entries line up by
    // position with those of the main language.
    main.lists[1] = {"Hello", "Bye"};
    main.lists[9] = {"with", "Walk to", "look at"};
    RLang& german = s.engine.languages[1];
    german.name = "Deutsch";
    german.lists[1] = {"Hallo", "Tsch\xFC\x73"};
    german.lists[9] = {"mit", "Gehe zu", "Schau an"};
    s.engine.languageCount = 1;
    GameHeader& h = s.engine.header;
    h.mainUseConnective = h.useConnective = "with";
    h.mainIdleActionText = h.idleActionText = "walk to";
    s.engine.actionNames[1] = {"look", "look at", "look at"};

    // An unknown name selects 0, the main language.
    s.run("setlanguage (nowhere)");
    EXPECT_EQ(s.engine.script.currentLanguage, 0);
    // |#00001 picks entry 1 of the list, counting from 0, which is Bye.
    s.run("speech (bob; |#00001)");
    EXPECT_EQ(s.character().speechText, "Bye");

    // The name matches regardless of case. Switching replaces the connective, the idle action text
    // and the action labels with the entries at the same positions in list 9.
    s.run("setlanguage (deutsch)");
    EXPECT_EQ(s.engine.script.currentLanguage, 1);
    EXPECT_EQ(h.useConnective, "mit");
    EXPECT_EQ(h.idleActionText, "Gehe zu");
    EXPECT_EQ(s.engine.actionNames[1].label, "Schau an");
    s.run("speech (bob; |#00001)");
    EXPECT_EQ(s.character().speechText, "Tsch\xFC\x73");
    s.run("textout (1; |#00000)");  // textout reads its own list: empty here
    EXPECT_FALSE(s.engine.textLines[1].visible);

    // origin selects the main language again for speech texts.
    s.run("setlanguage (origin)");
    EXPECT_EQ(s.engine.script.currentLanguage, 0);
    s.run("speech (bob; |#00000)");
    EXPECT_EQ(s.character().speechText, "Hello");
    EXPECT_EQ(h.useConnective, "mit");  // interface texts keep the last wording
}

TEST(EnterTextCommand, PromptsIntoAVariable) {
    Talk s;
    s.engine.numbers.add(Rgameint{"name", true, "Old", 0, 0});
    s.engine.text.defaultFont = 2;
    s.engine.header.offTextColor = 0x123456;
    // With only a variable name, the prompt is that name in brackets, placed at 220,140 in the
    // default font. It allows up to 20 characters in the off-text colour, keeps the old value and
    // empties the variable for typing.
    s.run("entertext (name)");
    const Entertextstuff& entry = s.engine.textEntry;
    EXPECT_TRUE(s.engine.textEntry.active);
    EXPECT_EQ(entry.prompt, "[name]");
    EXPECT_EQ(entry.shownText, "");
    EXPECT_EQ(entry.typedStart, 0);
    EXPECT_EQ(entry.x, 220);
    EXPECT_EQ(entry.y, 140);
    EXPECT_EQ(entry.font, 2);
    EXPECT_EQ(entry.maxLength, 20);
    EXPECT_EQ(entry.color, 0x123456);
    EXPECT_EQ(entry.oldValue, "Old");
    EXPECT_EQ(s.engine.numbers[entry.variableSlot].text, "");

    // typedStart is where the typed text begins: Your name: with its space is 11 characters. hero
    // is created with the same flag as the text variables above. -1 and the empty font field keep
    // their defaults.
    s.run("entertext (Your name: [hero] please; -1; 30; ; 8; 1; 2; 3)");
    EXPECT_EQ(entry.typedStart, 11);
    EXPECT_EQ(s.engine.numbers[entry.variableSlot].name, "hero");
    EXPECT_TRUE(s.engine.numbers[entry.variableSlot].flag);
    EXPECT_EQ(entry.x, 220);
    EXPECT_EQ(entry.y, 30);
    EXPECT_EQ(entry.font, 2);
    EXPECT_EQ(entry.maxLength, 8);
    EXPECT_EQ(entry.color, 0x030201);
    s.engine.numbers[entry.variableSlot].text = "Al";
    // The next step rebuilds the shown text from the variable's current value.
    s.step();
    EXPECT_EQ(entry.shownText, "Your name: Al please");

    s.run("entertext (Call me [nick)");  // no "]": the rest of the field is the name
    EXPECT_EQ(s.engine.numbers[entry.variableSlot].name, "nick");
}

TEST(TextSceneCommands, StartStyleRowsAndEnd) {
    Talk s;
    s.addScript("chat", {"level (1) { row (1; Hi; true) { } }"});
    // An unknown scene does not start.
    s.run("textscene (nowhere)");
    EXPECT_FALSE(s.engine.textmode.active);
    // A negative y is raised to 0.
    s.run("textscene (chat; 10; -5; 300)");
    Rtextmode& t = s.engine.textmode;
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.sceneName, "chat");
    EXPECT_EQ(t.areaX, 10);
    EXPECT_EQ(t.areaY, 0);
    EXPECT_EQ(t.areaWidth, 300);
    EXPECT_EQ(t.machineState, 1);
    EXPECT_TRUE(t.opening);
    s.run("textscene (chat; 99)");  // ignored while one runs
    EXPECT_EQ(t.areaX, 10);

    // self names the running scene. activate and deactivate switch the state that rowState reads
    // for level 2, row 4.
    s.run("activate (self; 2; 4)");
    EXPECT_EQ(t.rowState(1, 2, 4), 1);
    s.run("deactivate (chat; 2; 4)");
    EXPECT_EQ(t.rowState(1, 2, 4), 0);
    s.run("activate (chat; 10; 1)");  // no level 10: ignored
    s.run("activate (chat; 0; 1)");

    s.run("textscenestyle (useitem)");
    EXPECT_TRUE(s.engine.header.itemStyle);
    // An unknown style word leaves the style as it was.
    s.run("textscenestyle (other)");
    EXPECT_TRUE(s.engine.header.itemStyle);
    s.run("textscenestyle (usetext)");
    EXPECT_FALSE(s.engine.header.itemStyle);

    s.run("gotolevel (3)");
    EXPECT_EQ(t.level, 3);
    // With the fade counter at 0, endscene ends the scene at once.
    t.fadeCounter = 0;
    s.run("endscene ()");
    EXPECT_FALSE(t.active);
}

}  // namespace
}  // namespace tessaly
