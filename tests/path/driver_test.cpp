// The per-step driver: exact moves, double steps, sliding past and waiting for other
// characters, re-planning.
#include <gtest/gtest.h>

#include "path_test_support.h"

// Maps are drawn one row a line.
// clang-format off
namespace tessaly::pathtest {
namespace {

using Moves = std::vector<Point>;

TEST(StepToward, OpenFloorWalksDiagonalThenDoublesOntoTheRow) {
    AsciiMap map({"............",
                  ".S..........",
                  "............",
                  "............",
                  "...........G"});
    auto scratch = newScratch();
    Rroomchar c = walkerTo(map.goal);
    const Walk w = walk(*scratch, c, map.start, map.room());
    EXPECT_EQ(legs(c), (std::vector<Point>{map.goal}));
    EXPECT_EQ((Point{c.plannedGoalX, c.plannedGoalY}), map.goal);
    EXPECT_EQ(w.moves, (Moves{{1, 1}, {1, 1}, {2, 1}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}));
    EXPECT_TRUE(w.arrived);
}

TEST(StepToward, AtTheGoalNeitherMovesNorPlans) {
    AsciiMap map({"S.G"});
    auto scratch = newScratch();
    Rroomchar c = walkerTo(map.start);
    EXPECT_EQ(stepToward(*scratch, c, map.start, map.room()), (Point{0, 0}));
    EXPECT_EQ(c.plannedGoalX, -1);
    EXPECT_EQ(c.waypointCount, 0);
}

TEST(StepToward, NewGoalReplansAndStalePlanIsDropped) {
    AsciiMap map({"S....",
                  ".....",
                  "....G"});
    auto scratch = newScratch();
    Rroomchar c = walkerTo({5, 1});
    EXPECT_EQ(stepToward(*scratch, c, map.start, map.room()), (Point{1, 0}));
    c.goalX = 1;  // sent elsewhere mid-walk
    c.goalY = 3;
    EXPECT_EQ(stepToward(*scratch, c, {3, 1}, map.room()), (Point{-1, 1}));
    EXPECT_EQ(legs(c), (std::vector<Point>{{1, 3}}));
    EXPECT_EQ((Point{c.plannedGoalX, c.plannedGoalY}), (Point{1, 3}));
}

// Characters that step into the line after the plan was made: the driver slides past
// or, when no neighbour is free, waits a step and re-plans round them.
struct LateObstacle {
    const char* name;
    std::vector<std::string> map;
    bool fine;
    Moves moves;
};

class DriverAroundCharacter : public testing::TestWithParam<LateObstacle> {};

TEST_P(DriverAroundCharacter, WalksTheseCells) {
    const LateObstacle& sc = GetParam();
    AsciiMap map(sc.map, sc.fine);
    auto scratch = newScratch();
    Rroomchar c = walkerTo(map.goal);
    planPath(*scratch, c, map.start, PathRoom{map.walkmap, {}, sc.fine});
    ASSERT_EQ(legs(c), (std::vector<Point>{map.goal}));  // planned straight through

    const Walk w = walk(*scratch, c, map.start, map.room());
    EXPECT_EQ(w.moves, sc.moves);
    EXPECT_EQ(map.drawn(w.cells), sc.map);
    EXPECT_TRUE(w.arrived);
}

const LateObstacle kLateObstacles[] = {
    // Slides right past the row the other stands in; the horizontal slide followed by a
    // diagonal look-ahead doubles sideways, (2, 0).
    {"DiagonalSlidesPast",
     {".S..........",
      "..*.........",
      "....*.*.....",
      "....o..*....",
      "........*...",
      ".........*..",
      "............",
      "..........G."},
     false,
     {{1, 1}, {2, 1}, {2, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 2}}},
    // The fine footprint leaves no slide: the walker waits, re-plans and goes round.
    {"DiagonalFineRoomReplans",
     {".S..........",
      "............",
      "..*.........",
      ".*..o.......",
      "*...........",
      ".*..........",
      "..*.........",
      "....******G."},
     true,
     {{1, 2}, {-1, 1}, {-1, 1}, {1, 1}, {1, 1}, {2, 1}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
    // Head-on there is nothing to slide to: wait, re-plan, walk round below.
    {"HeadOnReplans",
     {"............",
      "............",
      ".S**.o...*G.",
      ".....***....",
      "............"},
     false,
     {{1, 0}, {1, 0}, {2, 1}, {1, 0}, {1, 0}, {2, -1}, {1, 0}}},
};

INSTANTIATE_TEST_SUITE_P(LateCharacters, DriverAroundCharacter, testing::ValuesIn(kLateObstacles),
                         [](const testing::TestParamInfo<LateObstacle>& info) { return info.param.name; });

TEST(StepToward, WaitsWhileBoxedInByCharacters) {
    AsciiMap map({"..o..",
                  "o.S.o",
                  "..o..",
                  "....G"});
    auto scratch = newScratch();
    Rroomchar c = walkerTo(map.goal);
    for (int step = 0; step < 3; ++step) EXPECT_EQ(stepToward(*scratch, c, map.start, map.room()), (Point{0, 0}));
    EXPECT_EQ((Point{c.goalX, c.goalY}), map.start);  // planning gave up at the start
}

// The double step after a horizontal slide lands beside the checked cells; a blocked
// landing cell keeps the single step.
struct SlideDouble {
    const char* name;
    std::vector<std::string> map;
    Point move;
};

class DoubleAfterSlide : public testing::TestWithParam<SlideDouble> {};

TEST_P(DoubleAfterSlide, Move) {
    AsciiMap map(GetParam().map);
    auto scratch = newScratch();
    Rroomchar c = walkerTo(map.goal);
    c.plannedGoalX = c.goalX;
    c.plannedGoalY = c.goalY;
    c.waypointCount = 1;
    c.waypoints[1] = map.goal;
    EXPECT_EQ(stepToward(*scratch, c, map.start, map.room()), GetParam().move);
}

const SlideDouble kSlideDoubles[] = {
    {"LandingFree", {".....",
                     ".S...",
                     ".##..",
                     ".....",
                     ".....",
                     "....G"}, {2, 0}},
    {"LandingBlocked", {".....",
                        ".S.#.",
                        ".##..",
                        ".....",
                        ".....",
                        "....G"}, {1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Slides, DoubleAfterSlide, testing::ValuesIn(kSlideDoubles),
                         [](const testing::TestParamInfo<SlideDouble>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly::pathtest
// clang-format on
