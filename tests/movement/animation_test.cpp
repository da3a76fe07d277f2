/*
 * Frame animation is tested first on advanceFrames directly, through small arrays, and then
 * through MoveWorld on objects, characters and items. The world tests check that frame scripts run
 * only for the shown room or inventory page, that one-shot animations return, that running
 * shortens frame delays, that walk frames advance inside processStep, and that talking, mirror and
 * idle states are chosen. The last tests trace image slot reference counts as characters enter and
 * leave the shown room, with a release one room change after the last one leaves.
 */
#include <set>
#include <vector>

#include "data/character_images.h"
#include "movement_fixture.h"
#include "sim/process_step.h"
#include "world/clock.h"
#include "world/character_states.h"

namespace tessaly::test {
namespace {

// One object-like thing run through the frame counting for a number of steps.
struct FrameRun {
    // The state after each step, and whether advanceFrames reported a change in that step.
    std::vector<int> states;
    std::vector<bool> changed;
};

// Counters and frames start at 1 and the unused queue entries hold 255, the value also given to
// StateQueue; queued states fill entries from 1, and a returnState of 0 passes no pointer.
FrameRun countFrames(int state, int delay, int frameCount, std::vector<uint8_t> queued, int steps,
                     int returnState = 0) {
    Array1<uint8_t, 10> counter{}, frame{}, queue{};
    counter.fill(1);
    frame.fill(1);
    queue.fill(255);
    for (size_t i = 0; i < queued.size(); ++i) queue[static_cast<int>(i) + 1] = queued[i];
    FrameRun run;
    for (int i = 0; i < steps; ++i) {
        run.changed.push_back(advanceFrames(state, counter, frame, delay, frameCount, StateQueue<10>{queue, 255},
                                            returnState ? &returnState : nullptr));
        run.states.push_back(state);
    }
    return run;
}

TEST(FrameCounting, ASingleFrameStateChangesOnEveryWrap) {
    // With delay 3 and one frame, the counter wraps on steps 3 and 6, and each wrap counts as a
    // change.
    const FrameRun run = countFrames(1, 3, 1, {}, 7);
    EXPECT_EQ(run.changed, (std::vector<bool>{false, false, true, false, false, true, false}));
}

TEST(FrameCounting, QueuedStatesFollowTheLastFrameThenTheLastOneLoops) {
    // With delay 1 every step changes: state 2 goes from frame 1 to 2, moves on to the queued 3 on
    // the next wrap, then to 4, and 4 keeps looping once the queue is empty.
    const FrameRun run = countFrames(2, 1, 2, {3, 4}, 7);
    EXPECT_EQ(run.states, (std::vector<int>{2, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(run.changed, (std::vector<bool>(7, true)));
}

TEST(FrameCounting, AReturnStateEndsAOneShotAnimation) {
    // State 7's two frames run at delay 0, then the animation goes to the return state 1.
    const FrameRun run = countFrames(7, 0, 2, {}, 3, 1);
    EXPECT_EQ(run.states, (std::vector<int>{7, 1, 1}));
}

TEST(FrameCounting, StatesOutsideTheTableDoNothing) {
    // Only states 1 to 10 index the arrays; anything else is left unchanged and reports no change.
    for (int state : {0, -4, 11, 255}) {
        const FrameRun run = countFrames(state, 0, 3, {}, 3);
        EXPECT_EQ(run.changed, (std::vector<bool>(3, false))) << state;
        EXPECT_EQ(run.states.back(), state);
    }
}

struct Animation : MoveWorld {
    // A missing variable counts as 0.
    int number(const std::string& name) {
        const int slot = engine.numbers.find(name);
        return slot >= 1 ? engine.numbers[slot].value : 0;
    }
};

TEST_F(Animation, ObjectFramesRunScriptsInTheShownRoomOnly) {
    Robj lamp;
    lamp.name = "lampdef";
    for (int state = 1; state <= 4; ++state) {
        lamp.frames[state].edit(1).frameScript = "setnum (shown" + std::to_string(state) + "; +1)";
        lamp.frameCount[state] = 1;
        lamp.delay[state] = 2;
    }
    engine.objects.add(lamp);
    const int kitchen = addRoom("kitchen");
    // The same definition is placed in the shown hall and in the kitchen.
    for (int room : {1, kitchen}) addObject(room, "lamp", 0, 0).objectIndex = 1;
    run("setobj (lamp; 2; 3; 4)");
    // The hall lamp runs through states 2, 3 and 4 and stays in 4, while the kitchen lamp keeps
    // state 2.
    for (int i = 0; i < 8; ++i) advanceRoomObjectFrames(engine);
    EXPECT_EQ(engine.rooms[1].object(1).state, 4);
    EXPECT_EQ(engine.rooms[kitchen].object(1).state, 2);  // not shown: not animated
    // Delay 2: a frame change every other step, the first at once after setobj.
    EXPECT_EQ(number("shown2"), 1);
    EXPECT_EQ(number("shown3"), 1);
    EXPECT_EQ(number("shown4"), 3);
}

TEST_F(Animation, OneShotAnimationsReturnAndRunningHalvesFrameDelays) {
    hero().animState = 1;
    // The test expects this command to play states 17 and 18 and then return to 1.
    run("setchar (hero; 1; 2)");
    std::vector<int> states;
    for (int i = 0; i < 10; ++i) {
        step();
        if (states.empty() || states.back() != hero().animState) states.push_back(hero().animState);
    }
    EXPECT_EQ(states, (std::vector<int>{17, 18, 1}));

    const Rcharacter& def = engine.characterDefs[1];
    // The frame delay is the state's delay divided by runSpeed when running: 4 / 2.0 gives 2.
    EXPECT_EQ(characterFrameDelay(engine, def, hero(), 4), 4);
    hero().running = true;
    engine.motion.runSpeed = 2.0;
    EXPECT_EQ(characterFrameDelay(engine, def, hero(), 4), 2);
    engine.characterDefs[1].delay[5] = 5;
    // 5 / 2.0 is 2.5, which rounds to the even 2.
    EXPECT_EQ(characterFrameDelay(engine, def, hero(), 5), 2);  // 2.5: halves go to even
    engine.motion.runSpeed = 1.75;
    // 4 / 1.75 is about 2.29, which rounds to 2.
    EXPECT_EQ(characterFrameDelay(engine, def, hero(), 4), 2);  // 2.29 rounded
}

// Through the whole process step: movement comes before the frames, so the walking
// state the first move sets is counted in that same step.
TEST_F(Animation, WalkFramesCountThroughTheProcessStep) {
    Rcharacter& def = engine.characterDefs[1];
    for (int state : {4, 5, 6}) {
        def.frameCount[state] = 3;
        def.delay[state] = 2;
    }
    VirtualClock clock;
    engine.services.clock = &clock;
    // States 4 to 6 get three frames at delay 2; the first move sets state 4, and the walk shows
    // state 6 from the second step on.
    run("walkto (hero; 12; 5)");
    struct Counters {
        int state, frame, delayCounter;
        bool operator==(const Counters&) const = default;
    };
    std::vector<Counters> seen;
    for (int n = 1; n <= 7; ++n) {
        clock.advance(20000);
        processStep(engine);
        const Rroomchar& c = hero();
        seen.push_back({c.animState, c.frame[c.animState], c.delayCounter[c.animState]});
    }
    // In state 6 the delay counter alternates 1, 2; each time it comes back to 1 the frame moves
    // on, 1 to 3 and then back to 1.
    const std::vector<Counters> expected = {{4, 1, 2}, {6, 1, 2}, {6, 2, 1}, {6, 2, 2},
                                            {6, 3, 1}, {6, 3, 2}, {6, 1, 1}};
    EXPECT_TRUE(seen == expected);
}

TEST_F(Animation, WalkingCancelsAOneShotAnimation) {
    hero().animState = 1;
    run("setchar (hero; 1)");
    run("walkto (hero; 9; 5)");
    step(2);
    // Starting a walk clears the return state of the one-shot animation and puts the character
    // into walking state 6.
    EXPECT_EQ(hero().returnState, 0);
    EXPECT_EQ(hero().animState, 6);
}

TEST_F(Animation, CharacterFrameScriptsRunInTheShownRoomOnly) {
    Rcharacter& def = engine.characterDefs[1];
    def.frames[1].edit(1).frameScript = "setnum (ticks; +1)";
    // Bob stands in the kitchen in state 1 too, so only the hero's frames in the shown hall add to
    // ticks.
    addCharacter("bob", "kitchen", 3, 3);
    engine.characters[2].animState = 1;
    hero().animState = 1;
    step(8);  // delay 4: two wraps each, plus the change pending from the start
    EXPECT_EQ(number("ticks"), 3);
}

TEST_F(Animation, TalkingUsesTheTalkingStateWhenItHasPictures) {
    hero().speechTicks = 10;
    step();
    // With speech ticks left, the hero shows talking state 7.
    EXPECT_EQ(hero().animState, 7);
    hero().direction = 2;
    // With the first picture of state 8 emptied, the talking hero facing direction 2 falls back to
    // plain state 2.
    engine.characterDefs[1].frames[8].edit(1).image.clear();
    step();
    EXPECT_EQ(hero().animState, 2);
}

TEST_F(Animation, TheMirrorStateKeepsItsOwnFrames) {
    Rcharacter& def = engine.characterDefs[1];
    def.frameCount[2] = 2;
    def.frames[2].edit(2).image = "up2";
    hero().animState = 1;
    step(4);
    // The hero is drawn in state 1, but its mirror state 2 advances its own frame counter, here to
    // frame 2 after 4 steps.
    EXPECT_EQ(mirrorState(def, hero()), 2);
    EXPECT_EQ(hero().frame[2], 2);
}

TEST_F(Animation, IdleAfterAThousandStepsFacingTheViewerFirst) {
    engine.characters[1].idleEnabled = true;
    hero().direction = 2;
    hero().animState = 2;
    int idleAt = -1;
    // The loop stops at the first step that shows idle state 13.
    for (int n = 1; n <= 1100 && idleAt < 0; ++n) {
        step();
        if (hero().animState == 13) idleAt = n;
    }
    // Turning round from up goes through the side view: the idle waits for it.
    EXPECT_GT(idleAt, 1000);
    EXPECT_LT(idleAt, 1010);
    // The hero has turned to direction 1, the idle counter has been raised, and a new countdown
    // drawn in the range 1000 to 1249.
    EXPECT_EQ(hero().direction, 1);
    EXPECT_EQ(hero().idleCounter, 2);
    EXPECT_GE(hero().idleCountdown, 1000);
    EXPECT_LT(hero().idleCountdown, 1250);
}

TEST_F(Animation, EveryFifthIdleIsTheOtherOne) {
    hero().animState = 1;
    // A countdown that runs out with the idle counter at a multiple of five, here 5 or 10, gives
    // state 14; 4 and 11 give 13.
    for (auto [counter, state] : {std::pair{4, 13}, {5, 14}, {10, 14}, {11, 13}}) {
        hero().animState = 1;
        hero().returnState = 0;
        hero().idleCounter = counter;
        hero().idleCountdown = 1;
        step();
        EXPECT_EQ(hero().animState, state) << counter;
    }
}

TEST_F(Animation, IdleIsHeldDuringScenesAndInState33) {
    hero().idleCountdown = 2;
    engine.cutmode.active = true;
    step(5);
    // During a cutscene the countdown is held at 1000 rather than counting down.
    EXPECT_EQ(hero().idleCountdown, 1000);
    engine.cutmode.active = false;
    engine.characterDefs[1].ownLeftImages = true;
    hero().direction = 4;
    hero().idleCountdown = 2;
    step(5);
    EXPECT_NE(hero().animState, 13);
    // With its own left images and direction 4 the hero is shown in state 33, and the idle does
    // not start there.
    EXPECT_EQ(hero().animState, 33);
}

TEST_F(Animation, AStateAboveThreeDrawsItsCountdownEvenDuringScenes) {
    engine.cutmode.active = true;
    engine.characterDefs[1].ownLeftImages = true;
    hero().direction = 4;  // shown in state 33
    std::set<int> seen;
    // Each step in state 33 draws a new countdown in 1000..1249 even during a cutscene, so five
    // steps should show more than one value.
    for (int n = 0; n < 5; ++n) {
        step();
        EXPECT_GE(hero().idleCountdown, 1000);
        EXPECT_LT(hero().idleCountdown, 1250);
        seen.insert(hero().idleCountdown);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(Animation, ImagesAreReleasedOneRoomChangeAfterLeaving) {
    // Every image of the definition is already in a slot once.
    std::vector<std::string> names;
    // The first-frame image of each state is put into slots from 2 up, each already holding one
    // reference.
    for (int state = 1; state <= 36; ++state)
        if (const std::string& image = engine.characterDefs[1].frames[state].at(1).image; !image.empty())
            names.push_back(image);
    for (size_t i = 0; i < names.size(); ++i) {
        Rimages& slot = engine.imageSlot(static_cast<int>(i) + 2);
        slot.name = names[i];
        slot.refCount = 1;
    }
    engine.imageSlotCount = static_cast<int>(names.size()) + 10;
    auto refCount = [&] { return engine.imageSlot(2).refCount; };
    auto mark = [&]() -> char {
        const auto& list = engine.motion.loadedCharacters;
        return list.empty() ? 'x' : list.front().mark;
    };

    // A character in the shown room loads its images, marked '0' and with one reference added to
    // each slot.
    advanceCharacterImages(engine);
    EXPECT_EQ(mark(), '0');
    EXPECT_EQ(refCount(), 2);
    hero().roomName = "kitchen";
    // After leaving, the mark counts up to '1' while the references stay.
    advanceCharacterImages(engine);
    EXPECT_EQ(mark(), '1');
    advanceCharacterImages(engine);
    EXPECT_EQ(refCount(), 2);

    // After the room change the mark reaches '2', and the next advance drops the entry and gives
    // the references back.
    ageCharacterImageMarks(engine);  // the next room change
    EXPECT_EQ(mark(), '2');
    advanceCharacterImages(engine);
    EXPECT_EQ(mark(), 'x');
    EXPECT_EQ(refCount(), 1);

    hero().roomName = "hall";  // back: loaded again
    // Back in the shown room, the images are loaded again with a new reference.
    advanceCharacterImages(engine);
    EXPECT_EQ(mark(), '0');
    EXPECT_EQ(refCount(), 2);
}

TEST_F(Animation, CharactersSharingADefinitionReleaseItsImagesWithTheLast) {
    Rimages& slot = engine.imageSlot(2);
    slot.name = engine.characterDefs[1].frames[1].at(1).image;
    slot.refCount = 1;
    engine.imageSlotCount = 12;
    // The twin uses the same definition and stays in the hall.
    addCharacter("twin", "hall", 9, 9);
    advanceCharacterImages(engine);
    EXPECT_EQ(slot.refCount, 2);
    hero().roomName = "kitchen";
    for (int i = 0; i < 2; ++i) {
        advanceCharacterImages(engine);
        ageCharacterImageMarks(engine);
    }
    advanceCharacterImages(engine);
    // The hero's leaving releases nothing while the twin still shows the definition, so one list
    // entry and the second reference remain.
    EXPECT_EQ(engine.motion.loadedCharacters.size(), 1u);
    EXPECT_EQ(engine.imageSlot(2).refCount, 2);
}

TEST_F(Animation, ItemFrameScriptsRunForTheShownPage) {
    RItem key;
    key.name = "key";
    key.delay[1] = 0;
    key.frameCount[1] = 1;
    key.frames[1].edit(1).frameScript = "setnum (keyframes; +1)";
    engine.items.add(key);
    // Only the page shown by showinv runs item frame scripts, so nothing runs before or just after
    // additem.
    advanceItemFrames(engine);
    EXPECT_EQ(number("keyframes"), 0);
    run("additem (hero; key; 2)");
    advanceItemFrames(engine);
    EXPECT_EQ(number("keyframes"), 0);
    run("showinv (2)");
    // At delay 0 each advance changes the single frame, running the script once: two advances give
    // 2.
    advanceItemFrames(engine);
    advanceItemFrames(engine);
    EXPECT_EQ(number("keyframes"), 2);
}

}  // namespace
}  // namespace tessaly::test
