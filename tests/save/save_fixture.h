// A small world with something of every kind a saved game holds, and a second state
// of it that differs in every saved field.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../archive/temp_folder.h"
#include "../schedule/schedule_fixture.h"
#include "save/save_game.h"
#include "save/save_groups.h"
#include "script/effect_switches.h"
#include "script/translate.h"
#include "world/lookup.h"

namespace tessaly::test {

// Scenario with a temporary game folder and the error messages a load reports; the constructor
// builds the definitions, play(v) sets a saved state over them and saved() writes that state as
// save text, which the tests compare as strings.
struct SaveScenario : Scenario {
    TempFolder folder;
    std::vector<std::string> errors;

    SaveScenario() {
        // The paths point into the temporary folder before installSaveGames runs, so slot files
        // are written and read there.
        engine.paths = Paths::inGameFolder(folder.path());
        installSaveGames(engine);
        // Messages are collected instead of shown; the lambda keeps this, so a copied or moved
        // scenario would still add to the original's errors.
        engine.services.errorMessage = [this](const std::string& message) { errors.push_back(message); };
        buildWorld();
    }

    // Definitions: what a saved game does not hold and a load never changes.
    void buildWorld() {
        Engine& e = engine;
        addRoom("hall");
        addRoom("cellar");
        for (const char* name : {"door", "lamp"}) {
            Rroomobj placed;
            placed.name = name;
            e.rooms[1].objects.push_back(placed);
        }
        // The cellar, room 2, gets one object, "barrel".
        e.rooms[2].objects.push_back(Rroomobj{});
        e.rooms[2].objects.back().name = "barrel";
        Rcharacter def;
        def.name = "herodef";
        def.scale = 80;
        e.characterDefs.add(def);
        for (const char* name : {"hero", "bob"}) {
            Rroomchar c;
            c.name = name;
            // Both characters use definition 1, "herodef" with scale 80, which the older-file test
            // expects as the hero's scale target.
            c.characterIndex = 1;
            e.characters.add(c);
        }
        for (const char* name : {"key", "coin"}) {
            RItem item;
            item.name = name;
            e.items.add(item);
        }
        addScript("blink", {"setnum (blinks; +1)"});
        addScript("talk", {"level (1) {row (1; Hello; true) {}}"});
        e.booleans.add(RGamebool{"door_open", false});
        e.booleans.add(RGamebool{"lamp_on", false});
        e.startScriptName = "talk";
        e.languages[1].name = "deutsch";
        e.languageCount = 1;
        e.mainLanguage.lists[9] = {"Use", "with"};
        e.languages[1].lists[9] = {"Benutze", "mit"};
        e.actionNames[1] = {"use", "Use", "Use"};
        // Both connectives are "with", the word list 9 of the main language holds.
        e.header.mainUseConnective = e.header.useConnective = "with";
        Robj snow;
        snow.name = "snow";
        e.objects.add(snow);
        e.fontCount = 5;
        e.currentRoom = 1;
        e.screenState = "leer";
    }

    // A played state: every saved field away from its default. `v` shifts the values
    // so two calls with different v give states that differ everywhere.
    void play(int v) {
        Engine& e = engine;
        e.focusChar = v ? "hero" : "bob";
        // For v 0 the previous focus is the quoted text "none", with its quote marks part of the
        // string.
        e.previousFocusChar = v ? "bob" : "\"none\"";
        e.currentRoom = 1 + v % 2;
        e.currentInventory = 2 + v % 3;
        e.fadeKind = 3 + v;
        e.textEnabled = v % 2;
        // v of 0 or 1 gives 3 or 4, both inside the 2..4 range a loaded text speed must keep.
        e.textSpeed = 3 + v;  // the text speeds are 2, 3 and 4
        e.header.offTextColor = static_cast<int>(0xFFEEDD00u) + v;
        e.taskbarEnabled = v % 2;
        e.taskbarActive = !(v % 2);
        e.script.delayedCommands[3] = {"setnum (later; " + std::to_string(v) + ")", 10 + v};
        // The delayed command in slot 7 is the literal text "end", the same as a line that closes
        // the block.
        e.script.delayedCommands[7] = {"end", 4};  // a command that reads as the block's end
        e.textmode.active = v % 2;
        e.textmode.level = 2 + v;
        e.textmode.sceneName = v ? "talk" : "blink";
        e.inventoryItems[1] = {"key", v ? "coin" : "key"};
        e.inventoryCounts[1] = {1, 3 + v};
        e.inventoryItems[4] = {"coin"};
        e.inventoryCounts[4] = {v + 1};
        e.textmode.setRowState(2, 1, 1 + v, 1);
        e.textmode.setRowState(2, 3, 9, 0);
        e.booleans[1 + v % 2].value = true;
        // Every number is reset to its default first, then the list is grown so slots 1 and 2
        // exist.
        for (Rgameint& n : e.numbers) n = Rgameint{};
        e.numbers.ensureSize(2);
        e.numbers[1] = Rgameint{"coins", false, "", 7 + v, 7.25 + v};
        // The text value holds ';', quote marks and a CR LF pair, so it only survives a save
        // through the save text encoding.
        e.numbers[2] = Rgameint{"name", true, "Bob; the \"builder\"\r\nline " + std::to_string(v), 0, 0.1 + v};
        e.functions[2] = Rfunction{"blink", 3 + v, {"setnum (blinks; +1)"}};
        e.textLines.ensureSize(5);
        // ensureSize(5) covers both slots 4 and 5, so the two states fill different text lines.
        RTextline& t = e.textLines[4 + v];
        t.visible = true;
        t.sourceText = "Score: [coins]";
        t.text = "Score: " + std::to_string(7 + v);
        t.x = 10.0f + v;
        t.y = 20.0f;
        t.font = 2;
        t.color = 0x00FF8800 + v;
        t.bindKind = 1;
        t.bindTarget = "hero";
        t.targetX = 30 + v;
        t.targetY = 40;
        t.align = 1 + v;
        t.moveSpeed = 2.5 + v;
        e.items[1].state = 2 + v;
        Rroom& hall = e.rooms[1];
        hall.scrollX = 10 + v;
        hall.scrollY = 2;
        hall.scrollTargetX = 30 + v;
        hall.scrollTargetY = 4;
        hall.lightTarget = {100 + v, 110, 120};
        hall.light = {130, 140 + v, 150};
        // The map starts all blocked; along row 50 the loop clears x from 1 to 192 in steps of 1 +
        // v, which is 192 cells for v 0 and 96 (x = 1, 3, ..., 191) for v 1, plus one cell in row
        // 96.
        hall.walkmap.resetAllBlocked();
        for (int x = 1; x <= 192; x += 1 + v) hall.walkmap.setBlocked(x, 50, false);
        hall.walkmap.setBlocked(5 + v, 96, false);
        Rroomobj& door = hall.object(1);
        door.state = 3 + v;
        // The restore state is 2 for v 0 and -1 for v 1.
        door.restoreState = v ? -1 : 2;
        door.moveTargetX = 200 + v;
        door.moveTargetY = 300;
        door.x = 123.0f + v;
        door.y = 45.0f;
        door.light = {1 + v, 2, 3};
        door.lightTarget = {4, 5 + v, 6};
        door.moveSpeed = 1.5 + v;
        door.nextStates[1] = static_cast<uint8_t>(4 + v);
        // Slot 2 is 255 in both states; only slot 1 differs.
        door.nextStates[2] = 255;
        e.groups.ensureSize(3);
        // The group goes in slot 2 or 3 depending on v; ensureSize(3) makes room for both.
        e.groups[2 + v].name = "gang";
        e.groups[2 + v].members[1] = "hero";
        // In state 0 the second member is empty, in state 1 it is "bob".
        e.groups[2 + v].members[2] = v ? "bob" : "";
        Rroomchar& hero = e.characters[1];
        hero.roomName = v ? "cellar" : "hall";
        hero.x = 110.3f + v;
        hero.y = 250.75f;
        hero.goalX = 6 + v;
        hero.goalY = 13;
        hero.lookTo = 2 + v;
        hero.direction = static_cast<uint8_t>(3 + v);
        hero.animState = 5 + v;
        hero.tint = {{10, static_cast<uint8_t>(20 + v), 30}};
        hero.tintTarget = {{40, 50, static_cast<uint8_t>(60 + v)}};
        hero.fontOverride = 3 + v;
        hero.scaleTarget = 90 + v;
        hero.nextStates[2] = static_cast<uint8_t>(7 + v);
        hero.inventoryScroll[1] = 2 + v;
        hero.inventoryItems[1] = {"key"};
        hero.inventoryCounts[1] = {1 + v};
        hero.inventoryItems[5] = {v ? "coin" : "key"};
        hero.inventoryCounts[5] = {2};
        // The interface language switches to 0 for even v and 1 for odd v.
        switchInterfaceLanguage(e, v % 2);
        e.motion.runSpeed = 1.5 + v;
        // 1000 for v 0, 650 for v 1.
        e.audio.musicVolume = 1000 - 350 * v;
        e.text.defaultFont = 2 + v;
        playEffects(v);
    }

    // Effects and particles running, every saved field away from its default.
    void playEffects(int v) {
        Engine& e = engine;
        setUpParticles(e, {1, 3 + v, 140 + v, 10 + v, -5, 20 + v});
        ParticleState& p = e.particles;
        p.running = true;
        p.spawnCounter = 7 + v;
        p.windX = 0.25 + v;
        p.windY = -1.5;
        p.view = 3 + v;
        // The first three particles are marked alive.
        for (int i = 0; i < 3; ++i) p.particles[static_cast<size_t>(i)].alive = true;
        e.render.effectsRendering = true;
        e.render.effectsReady = true;
        e.render.warmupFrames = 9;
        e.render.classicDark = v % 2 == 0;
        e.render.fxShapesEnabled = true;
        e.header.interfaceAlpha = 200 + v;
        e.sim.stepRate = 40.5 + v;
        EffectsState& fx = e.effects;
        fx.fog = {true, true, 127, 60 + v, 0};
        fx.noise = {v % 2 == 0, false, 25, 25 + v, 3 + v};
        fx.colourNoise = {true, v % 2 == 0, 30, 10 + v, 11 - v};
        fx.scanlines = {true, 64 + v};
        fx.monitor = {true, 86, -30 + v, 12 + v};
        fx.super8.on = true;
        fx.super8.flicker = 3 + v;
        fx.slowMotion = {true, true, 88 + v, 200 - v, 39.25 + v};
        fx.flip = v % 2 == 1;
        fx.mirror = v % 2 == 0;
        fx.pixelate = {true, 2 + v};
        fx.antialias = v % 2 == 1;
        fx.bloom = {true, 2 + v, 17 + v, true, 0.73 - v * 0.1, v % 2 == 0};
        fx.heat.on = true;
        fx.heat.fade = v % 2 == 0;
        fx.motionBlur.on = true;
        fx.motionBlur.strength = 30 + v;
        fx.motionBlur.counter = 150;
        fx.motionBlur.ring = 4;
        fx.drugged.on = true;
        fx.drugged.amount = 100 + v;
        fx.drugged.current[1] = {3, 4};
        fx.drugged.settled = false;
        fx.underwater = {true, 40 + v};
        fx.zoom = {true, 100, 80 + v, 150, 120 + v, v % 2 == 0, v % 2 == 1};
        // The bolt goes in slot 2 or 3; both states leave the other slots untouched.
        LightningBolt& bolt = fx.lightning[2 + v];
        bolt.active = true;
        bolt.from = {10.5, 20};
        bolt.to = {300, 400.25 + v};
        bolt.red = 200;
        bolt.green = 100 + v;
        bolt.blue = 50;
        bolt.segments = 5 + v;
        bolt.spread = 10;
        bolt.delay = 4;
        fx.whiteFlash = {v % 2 == 0, 10, 20, 4 + v, 102};
    }

    // Writes the whole saved state as text, the form every comparison in the save tests uses.
    std::string saved() const { return writeSaveText(engine); }
};

}  // namespace tessaly::test
