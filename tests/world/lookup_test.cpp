/*
 * Tests the engine's lookup helpers: picture slots by name, the console's bounded log, first-match
 * table search and the bounds of the walkmap grid.
 */
#include "world/lookup.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// A leading quote is ignored on either side of the comparison, a prefix never matches, and -1
// means not found.
TEST(FindImage, QuotedAndPlainNamesShareASlot) {
    Engine engine;
    engine.imageSlotCount = 12;
    engine.imageSlot(3).name = "\"door";
    engine.imageSlot(5).name = "tree";
    EXPECT_EQ(findImage(engine, "door"), 3);
    EXPECT_EQ(findImage(engine, "\"door"), 3);
    EXPECT_EQ(findImage(engine, "\"tree"), 5);
    EXPECT_EQ(findImage(engine, "tre"), -1);
    // Slots beyond imageSlotCount are not searched.
    engine.imageSlot(13).name = "late";
    EXPECT_EQ(findImage(engine, "late"), -1);
}

TEST(ConsoleLog, KeepsTheLastHundredLinesAndCountsUnmarkedOnes) {
    Engine engine;
    // Odd numbers start with kEngineMark and even ones do not; after 105 lines the first five have
    // been dropped, leaving 6..105.
    for (int i = 1; i <= 105; ++i) consoleLog(engine, (i % 2 ? std::string(1, kEngineMark) : "") + std::to_string(i));
    ASSERT_EQ(engine.konsole.log.size(), 100u);
    EXPECT_EQ(engine.konsole.log.front(), "6");
    EXPECT_EQ(engine.konsole.log.back(), std::string(1, kEngineMark) + "105");
    EXPECT_EQ(engine.konsole.plainLineCount, 50);  // the even numbers 6..105
}

TEST(Tables, FindTakesTheFirstMatchInIndexOrder) {
    Engine engine;
    engine.rooms.add();
    engine.rooms[1].name = "hall";
    engine.rooms.add();
    engine.rooms[2].name = "";  // a free slot is skipped
    engine.rooms.add();
    engine.rooms[3].name = "hall";
    EXPECT_EQ(engine.rooms.find("hall"), 1);
    // The second argument is returned when nothing matches, and an empty name finds no slot, since
    // empty names mark free slots.
    EXPECT_EQ(engine.rooms.find("", 7), 7);
    EXPECT_EQ(engine.rooms.find("garden", -1), -1);
}

TEST(Walkmap, OutsideTheGridIsBlockedAndScriptless) {
    Walkmap map;
    EXPECT_TRUE(map.blocked(1, 1));
    map.setBlocked(1, 1, false);
    // The grid counts from 1, so (1, 1) and (192, 96) lie inside while column 0 and column 193 lie
    // outside.
    map.setHasScript(192, 96, true);
    EXPECT_FALSE(map.blocked(1, 1));
    EXPECT_TRUE(map.hasScript(192, 96));
    EXPECT_TRUE(map.blocked(0, 1));
    EXPECT_TRUE(map.blocked(193, 1));
    EXPECT_FALSE(map.hasScript(0, 0));
    map.setBlocked(500, 500, false);  // ignored, not a crash
}

}  // namespace
}  // namespace tessaly
