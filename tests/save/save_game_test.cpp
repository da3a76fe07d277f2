/*
 * Tests that saving a game and loading it back rebuilds the engine's state from save files held in
 * numbered slots. Each test sets up a `SaveScenario` in one of two played states through
 * `play(n)`. It either writes the `saved()` text of one scenario into another scenario's slot
 * file, or saves and loads through script commands. It then compares the text written again and
 * the fields that loading rebuilds. Other tests cover what loading resets, deferred loads,
 * restarting from slot 99, and save layouts that must still be read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "save_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::SaveScenario;

// Reads the whole file in binary mode so that CR LF line endings reach the comparison unchanged.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, because a scenario's slot folder need not exist before the
// first write; binary mode keeps the given line endings.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    // Each line is cut at its first '\r', so CR LF and LF text split into the same lines; text
    // after the last newline still counts as a line.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

// A played game saved and loaded into the same world in another state comes back
// field by field: writing it again gives the same file, and what the load rebuilds
// is as the load sets it.
TEST(SaveGame, RoundTripRestoresEverySavedField) {
    // Scenario `a` plays state 0 and scenario `b` plays state 1. The `ASSERT_NE` proves the two
    // saves differ, so a matching save after the load can only come from the file.
    SaveScenario a;
    a.play(0);
    const std::string text = a.saved();
    SaveScenario b;
    b.play(1);
    ASSERT_NE(b.saved(), text);
    writeFile(*slotPath(b.engine, 5), text);

    // `slotPath` returns an optional, which is dereferenced above because slot 5 always maps to a
    // path; the load reads that file into `b`.
    loadGame(b.engine, 5);

    // The streamed message is only evaluated when the assertion fails, and then `errors` is not
    // empty, so `front()` has an element to return.
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    // The particle setup runs again on load, and starts the spawn counter from 0.
    std::vector<std::string> expected = linesOf(text);
    // The line "x" tags the particle group. The spawn counter is the ninth line after it, which
    // `ASSERT_LT` checks exists. It is set to 0 in the expected text because the load runs the
    // particle setup again.
    const auto particles = std::find(expected.begin(), expected.end(), "x");
    ASSERT_LT(particles + 9, expected.end());
    EXPECT_EQ(particles[9], "7") << "the spawn counter saved";
    particles[9] = "0";
    EXPECT_EQ(linesOf(b.saved()), expected);
    const Engine& e = b.engine;
    // The quote marks, the semicolon and the CR LF inside this text must survive the save format
    // unchanged.
    EXPECT_EQ(e.numbers[2].text, "Bob; the \"builder\"\r\nline 0");
    EXPECT_EQ(e.script.delayedCommands[1].text, "setnum (later; 0)");
    EXPECT_EQ(e.script.delayedCommands[2].text, "end");
    EXPECT_EQ(e.script.delayedCommands[3].text, "");  // read into slots 1, 2, ...
    EXPECT_EQ(e.characters[1].x, 110.3f);
    EXPECT_EQ(e.characters[1].scalePercent, 90);
    EXPECT_EQ(e.characters[1].plannedGoalX, 99);
    EXPECT_EQ(e.characters[2].scaleTarget, 100) << "no saved field: stays";
    EXPECT_EQ(e.functions[1].name, "blink");
    EXPECT_EQ(e.functions[1].lines, LineList{"setnum (blinks; +1)"});
    EXPECT_EQ(e.textmode.machineState, 1);
    EXPECT_EQ(e.header.useConnective, "with");
    EXPECT_EQ(e.audio.musicVolume, 1000);
    EXPECT_EQ(e.text.defaultFont, 2);
    // What effects and particles do not save starts again as when they start.
    for (const Particle& p : e.particles.particles) ASSERT_FALSE(p.alive) << "every particle died";
    EXPECT_EQ(e.particles.objectIndex, 1);
    EXPECT_FALSE(e.render.effectsReady) << "the render targets warm up again";
    EXPECT_EQ(e.render.warmupFrames, 0);
    const EffectsState& fx = e.effects;
    EXPECT_EQ(fx.super8.scratchSpeed, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(fx.super8.dustCountdown, 5);
    EXPECT_EQ(fx.heat.lines, std::vector<uint8_t>(480, 0)) << "heat fading in starts calm";
    EXPECT_EQ(fx.heat.ticksLeft, 480);
    EXPECT_EQ(fx.motionBlur.ring, 1);
    EXPECT_EQ(fx.motionBlur.counter, 0);
    EXPECT_EQ(fx.underwater.phase, 1);
    EXPECT_EQ(fx.drugged.current[1].x, 0);
    EXPECT_FALSE(fx.drugged.settled);
    EXPECT_EQ(fx.lightning[2].currentCount, 5) << "a new bolt";
    EXPECT_EQ(fx.lightning[2].previousCount, 0);
    EXPECT_EQ(fx.lightning[3].active, false);
    EXPECT_EQ(e.sim.stepRate, 40.5);
    // The room of the save is loaded after the console line.
    const LineList& log = e.konsole.log;
    // The last two console lines must appear in this order: the slot message is logged before the
    // room of the save is loaded.
    EXPECT_EQ(LineList(log.end() - 2, log.end()),
              (LineList{std::string(1, kEngineMark) + "Saveslot 5 loaded.", std::string(1, kEngineMark) + "Room loaded \"hall\"."}));
}

// Effects and particles started by their commands and run for some steps come back
// from a save as they were, and go on from there.
TEST(SaveGame, RunningEffectsAndParticlesComeBack) {
    // Starts each effect and the particle field by its command, then runs 12 steps so that they
    // are in progress when the snapshot is taken.
    SaveScenario s;
    for (const char* line : {"starteffect (fog; 40; fade)", "starteffect (bloom; 20; fade)", "starteffect (slowmotion; 60; fade)",
                             "starteffect (super8)", "starteffect (lightning; 2; 10; 10; 200; 300; 255; 255; 0; 8; 12; 3)",
                             "starteffect (zoom; 320; 240; 130; fadeslow)", "starteffect (whiteflash; 100; 200)",
                             "setparticles (snow; 3; 151; 20; 5; 10)", "particleview (back)", "startparticles (fast)"})
        s.run(line);
    s.steps(12);
    const std::string text = s.saved();
    const int fogLevel = s.engine.effects.fog.current;
    ASSERT_GT(fogLevel, 0);
    // Saving to slot 4 right after taking the snapshot, with no step between them, makes the file
    // hold exactly the text in `text`.
    s.run("savegame (4)");
    s.steps(30);
    s.run("stopeffect (all)");
    s.run("stopparticles (fast)");
    // After 30 more steps and stopping everything, the state must differ from the snapshot;
    // otherwise the load below would prove nothing.
    ASSERT_NE(s.saved(), text);

    s.run("loadgame (4)");

    ASSERT_TRUE(s.errors.empty()) << s.errors.front();
    EXPECT_EQ(linesOf(s.saved()), linesOf(text));
    const Engine& e = s.engine;
    EXPECT_EQ(e.particles.view, 4);
    EXPECT_TRUE(e.effects.zoom.slow);
    s.step();
    // The load brings back the running fade, so the level goes on from the saved value instead of
    // starting again.
    EXPECT_EQ(e.effects.fog.current, fogLevel + 2) << "fog fades on by 2 a step";
    EXPECT_GT(std::count_if(e.particles.particles.begin(), e.particles.particles.end(), [](const Particle& p) { return p.alive; }),
              0)
        << "the field spawns again";
}

// State 1 plays in language 1 with German interface texts. Loading its save into a state-0 game
// switches the current language, and the texts follow it.
TEST(SaveGame, LanguageSwitchesTheInterfaceTexts) {
    SaveScenario a;
    a.play(1);
    EXPECT_EQ(a.engine.header.useConnective, "mit");
    EXPECT_EQ(a.engine.actionNames[1].label, "Benutze");
    const std::string text = a.saved();
    SaveScenario b;
    b.play(0);
    writeFile(*slotPath(b.engine, 1), text);
    loadGame(b.engine, 1);
    EXPECT_EQ(b.engine.script.currentLanguage, 1);
    EXPECT_EQ(b.engine.header.useConnective, "mit");
    EXPECT_EQ(b.engine.actionNames[1].label, "Benutze");
}

TEST(SaveGame, SavegameCommandWritesSlotSevenAsSave007) {
    SaveScenario s;
    s.play(0);
    // The slot number is an expression, evaluated to 7; the file name pads it to three digits.
    s.run("savegame (3 + 4)");
    const auto path = s.folder / "saves" / "save.007";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(fileText(path), s.saved());
    // No temporary file may be left beside the slot file once the save is done.
    EXPECT_FALSE(std::filesystem::exists(s.folder / "saves" / "save.007.tmp"));
    EXPECT_EQ(s.engine.konsole.log.back(), std::string(1, kEngineMark) + "Game saved to slot 7.");
    // Slot 99 maps to the restart file under data/temp. Numbers of three digits are used as they
    // are. A negative slot has no path at all.
    EXPECT_EQ(slotPath(s.engine, 99), s.folder / "data" / "temp" / "restart.sav");
    EXPECT_EQ(slotPath(s.engine, 123), s.folder / "saves" / "save.123");
    EXPECT_EQ(slotPath(s.engine, -2), std::nullopt);
}

// Loading a slot with no file must change nothing and report no error. That includes the screen
// state set by hand above and the pending room command.
TEST(SaveGame, MissingSlotLeavesTheGameUnchanged) {
    SaveScenario s;
    s.play(0);
    s.engine.screenState = "voll";
    const std::string before = s.saved();
    s.run("loadgame (7)");
    EXPECT_EQ(s.saved(), before);
    EXPECT_EQ(s.engine.screenState, "voll");
    EXPECT_TRUE(s.engine.sim.pendingRoomCommand.empty());
    EXPECT_TRUE(s.errors.empty());
}

TEST(SaveGame, FileLayoutEdgeCases) {
    SaveScenario s;
    s.play(0);
    // With every cell of room 2's walkmap reset, the line after the cellar's room line must be 96
    // '2' characters.
    s.engine.rooms[2].walkmap.resetAllBlocked();
    const std::vector<std::string> lines = linesOf(s.saved());
    // Returns the line following the first exact match of `line`, and records a failure when there
    // is no match.
    auto after = [&](const std::string& line) {
        auto it = std::find(lines.begin(), lines.end(), line);
        EXPECT_NE(it, lines.end()) << line;
        return it == lines.end() ? lines.end() : it + 1;
    };
    EXPECT_EQ(*after("r;cellar;0;0;0;0;255;255;255;255;255;255"), std::string(96, '2'));
    // The scene script: level 1 row 1 shown, level 3 row 9 hidden, the rest undecided.
    auto talk = after("t;talk");
    EXPECT_EQ(talk[0], "1;-1;-1;-1;-1;-1;-1;-1;-1;");
    EXPECT_EQ(talk[1], "2");
    EXPECT_EQ(talk[2], "-1;-1;-1;-1;-1;-1;-1;-1;0;");
    // bob has no states to follow.
    auto bob = after("c;bob;;0;0;0;0;999;1;1;255;255;255;255;255;255;-1;100;");
    EXPECT_EQ(bob[0], "0;0;0;0;0;0;0;0;0;0;");
    EXPECT_EQ(lines[0], "bob");
    EXPECT_EQ(lines[2], "1;1000;2") << "room, music volume, inventory";
    EXPECT_EQ(lines[3], "2") << "the default font";
    auto effects = after("f");
    EXPECT_EQ(effects[0], "-1") << "effectsRendering";
    EXPECT_EQ(effects[7], "-1;88;200;-1;39.25;40.5") << "slow motion";
    EXPECT_EQ(effects[10], "-1;17;2;-1;-1;0.73") << "bloom";
    // The zoom data is found by searching from 15 lines after the "f" tag for the first line that
    // is exactly "1"; `dark` points just past it.
    auto dark = std::find(effects + 15, lines.end(), "1") + 1;
    EXPECT_EQ(dark[1], "-1;100;80;150;120") << "classicdark, then zoom";
    EXPECT_EQ(dark[2], "2");
    EXPECT_EQ(dark[5], "-1;10.5;20;300;400.25;5;10;4;3302600") << "lightning slot 3";
    EXPECT_EQ(dark[13], "3;3;-1;10;20;4;102;-1;0;-1;200")
        << "on the tag's line: particle layer, white flash, zoom paces, shapes, alpha";
    EXPECT_EQ(after("x")[5], "1") << "the particle object";
}

// Files of the version that wrote the "3" group's fields on a line after its tag still load.
TEST(SaveGame, EffectSettingsOnTheLineAfterTheirTagStillLoad) {
    SaveScenario a;
    a.play(0);
    const std::string text = a.saved();
    // If "\n3;" is missing, `rfind` gives npos, and npos + 1 wraps to 0; the `ASSERT_NE` catches
    // that case.
    const size_t tag = text.rfind("\n3;") + 1;  // the group stands near the end
    ASSERT_NE(tag, 0u);
    std::string older = text;
    // Position `tag + 1` is the ';' right after the "3" tag. Replacing it with CR LF moves the
    // group's fields onto the next line.
    older.replace(tag + 1, 1, "\r\n");
    std::string loaded[2];
    // Each form of the file is loaded into its own fresh state-1 scenario, so the two saves
    // written again can be compared directly.
    for (int i = 0; i < 2; ++i) {
        SaveScenario b;
        b.play(1);
        writeFile(*slotPath(b.engine, 5), i == 0 ? text : older);
        loadGame(b.engine, 5);
        ASSERT_TRUE(b.errors.empty()) << b.errors.front();
        loaded[i] = b.saved();
    }
    EXPECT_EQ(loaded[1], loaded[0]);
}

// An inventory line that names only the item (files of older versions) holds one of it.
TEST(SaveGame, InventoryLineWithoutACountHoldsOne) {
    SaveScenario a;
    a.play(0);
    std::string text = a.saved();
    // `line` points at the newline. `count = line + 4` is then the ';' after "key", and the erase
    // removes everything from there to the end of the line. That leaves only "key", whose saved
    // count of 3 is gone.
    const size_t line = text.find("\nkey;3");  // the second key of the first global list
    ASSERT_NE(line, std::string::npos);
    const size_t count = line + 4;
    text.erase(count, text.find_first_of("\r\n", count) - count);
    SaveScenario b;
    b.play(1);
    writeFile(*slotPath(b.engine, 2), text);
    loadGame(b.engine, 2);
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    // Both keys must hold one. The first keeps its saved count, and the second has lost its count
    // field.
    EXPECT_EQ(b.engine.inventoryItems[1], (LineList{"key", "key"}));
    EXPECT_EQ(b.engine.inventoryCounts[1], (IntList{1, 1}));
}

TEST(SaveGame, AllUndecidedLevelReadsAsNine255) {
    SaveScenario a;
    a.play(0);
    const std::string text = a.saved();
    SaveScenario b;
    b.play(1);
    // Sets every row of this level in `b` to 1, so that a value of 255 after the load can only
    // have been read from the file.
    for (int row = 1; row <= 9; ++row) b.engine.textmode.setRowState(2, 2, row, 1);
    writeFile(*slotPath(b.engine, 2), text);
    loadGame(b.engine, 2);
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(b.engine.textmode.rowState(2, 2, row), 255);
}

TEST(SaveGame, TextSceneStateComesBack) {
    SaveScenario a;
    a.play(1);  // a scene runs at level 3
    const std::string text = a.saved();
    SaveScenario b;
    b.play(0);
    // `machineState` is set to 2 by hand so that the load must overwrite it with the saved value
    // 1.
    b.engine.textmode.machineState = 2;
    writeFile(*slotPath(b.engine, 2), text);
    loadGame(b.engine, 2);
    EXPECT_TRUE(b.engine.textmode.active);
    EXPECT_EQ(b.engine.textmode.level, 3);
    EXPECT_EQ(b.engine.textmode.sceneName, "talk");
    EXPECT_EQ(b.engine.textmode.machineState, 1);
}

TEST(SaveGame, NumberCreatedAfterTheSaveIsGoneAfterLoading) {
    SaveScenario s;
    s.play(0);
    std::string error;
    // The game is saved to slot 99, the restart file, before the number "fresh" exists. `find`
    // returns -1 for a missing name and an index of 1 or more for a present one.
    ASSERT_TRUE(writeSaveFile(s.engine, 99, error)) << error;
    s.run("setnum (fresh; 5)");
    ASSERT_GE(s.engine.numbers.find("fresh"), 1);
    loadGame(s.engine, 99);
    EXPECT_EQ(s.engine.numbers.find("fresh"), -1);
    EXPECT_EQ(s.value("coins"), 7);
}

// The load waits for the screen to fade out; a later request replaces an earlier one.
TEST(SaveGame, LoadWhileTheScreenShowsIsDeferred) {
    SaveScenario a;
    a.play(0);
    const std::string text = a.saved();
    SaveScenario b;
    b.play(1);
    // Showing room 2 fills the screen, so each load request has to wait for a fade-out.
    b.show(2);
    writeFile(*slotPath(b.engine, 4), text);
    writeFile(*slotPath(b.engine, 3), text);
    b.run("loadgame (3)");
    b.run("loadgame (4)");
    EXPECT_EQ(b.engine.screenState, "fadeout");
    EXPECT_EQ(b.engine.fadeKind, 0);
    // Both requests leave the same pending command. The slot is held separately, and the later
    // request, slot 4, replaces slot 3.
    EXPECT_EQ(b.engine.sim.pendingRoomCommand, "\"loadgame\"");
    EXPECT_EQ(b.value("coins"), 8) << "nothing is read before the screen is empty";
    // Runs at most 5 steps, stopping early once `rememberedSlot` falls back to -1, which shows the
    // deferred load has run.
    for (int n = 0; n < 5 && b.engine.saves.rememberedSlot != -1; ++n) b.step();
    EXPECT_EQ(b.engine.saves.rememberedSlot, -1);
    EXPECT_EQ(b.value("coins"), 7);
    const LineList& log = b.engine.konsole.log;
    EXPECT_EQ(LineList(log.end() - 2, log.end()),
              (LineList{std::string(1, kEngineMark) + "Saveslot 4 loaded.", std::string(1, kEngineMark) + "Room loaded \"hall\"."}));
}

TEST(SaveGame, RestartLoadsTheRestartStateAndRunsTheStartScriptAgain) {
    SaveScenario s;
    std::string error;
    // Slot 99 is written before `play`, so it holds the start-up state that `restart` loads.
    ASSERT_TRUE(writeSaveFile(s.engine, 99, error)) << error;
    s.play(1);
    // The queued line and the cut-mode flags below are changed only so that the restart visibly
    // resets them.
    s.engine.script.mainQueue.push_back("setnum (x; 1)");
    s.engine.cutmode.active = false;
    s.engine.cutmode.skipping = true;
    s.run("restart ()");
    EXPECT_EQ(s.engine.numbers.find("coins"), -1);
    EXPECT_EQ(s.engine.characters[1].roomName, "");
    EXPECT_TRUE(s.engine.cutmode.active);
    EXPECT_FALSE(s.engine.cutmode.skipping);
    EXPECT_EQ(s.engine.cutmode.name, "talk");
    EXPECT_TRUE(s.engine.script.mainQueue.empty());
    EXPECT_EQ(s.engine.script.queueWait, 3);
    EXPECT_EQ(s.engine.sim.pendingRoomCommand, "") << "the restart state loads no room";
    EXPECT_FALSE(s.engine.effects.fog.on) << "effects as at start-up";
    EXPECT_EQ(s.engine.particles.speed, -1) << "no particle setup";
}

// Text outputs start in the info line's colour from the game data: unused slots are saved
// with it, and a restart gives it back to every slot.
TEST(SaveGame, RestartGivesTextOutputsTheirStartColour) {
    SaveScenario s;
    RTextline unused;
    // Every slot that is not used takes the colour of this blank line when it is saved.
    unused.color = 0x123456;  // as the game data reader sets it from the info text colour
    s.engine.textLines.setBlank(unused);
    std::string error;
    ASSERT_TRUE(writeSaveFile(s.engine, 99, error)) << error;
    s.run("textout (3; Hi; 1; 1; 1; 10; 20; 30)");
    // The command's colour arguments 10, 20 and 30 pack with the first one in the low byte:
    // 0x1E140A has 0x1E = 30, 0x14 = 20 and 0x0A = 10.
    ASSERT_EQ(s.engine.textLines[3].color, 0x1E140A);
    s.run("restart ()");
    // The restart must leave 1000 text output slots. Each slot checked, including the one set by
    // `textout`, gets the start colour back.
    ASSERT_EQ(s.engine.textLines.size(), 1000);
    for (int slot : {1, 3, 1000}) EXPECT_EQ(s.engine.textLines[slot].color, 0x123456) << "slot " << slot;
}

}  // namespace
}  // namespace tessaly
