// The planner on hand-drawn rooms: the waypoints it plans and the cells the driver then
// walks, drawn into the map with '*'.
#include <gtest/gtest.h>

#include "path_test_support.h"

// Maps are drawn one row a line.
// clang-format off
namespace tessaly::pathtest {
namespace {

struct Scenario {
    const char* name;
    std::vector<std::string> map;  // '*' marks the cells the walker lands on
    std::vector<Point> legs;       // the first planning's waypoints, in walking order
    Point finalGoal;               // the goal after planning (replaced when unreachable)
    int lookTo = 999;
    bool fine = false;
};

class PlannerScenario : public testing::TestWithParam<Scenario> {};

TEST_P(PlannerScenario, PlansTheseWaypointsAndWalksTheseCells) {
    const Scenario& sc = GetParam();
    AsciiMap map(sc.map, sc.fine);
    auto scratch = newScratch();

    Rroomchar planned = walkerTo(map.goal);
    planned.direction = 4;
    planPath(*scratch, planned, map.start, map.room());
    EXPECT_EQ(legs(planned), sc.legs);
    EXPECT_EQ((Point{planned.goalX, planned.goalY}), sc.finalGoal);
    EXPECT_EQ(planned.lookTo, sc.lookTo);

    Rroomchar walker = walkerTo(map.goal);
    const Walk w = walk(*scratch, walker, map.start, map.room());
    EXPECT_EQ(w.end, sc.finalGoal);
    EXPECT_EQ(map.drawn(w.cells), sc.map);
}

const Scenario kScenarios[] = {
    {"GoalBehindWall",  // round the wall's lower end: the farthest outline point in view
     {"..........",
      "....#.....",
      "....#.....",
      ".S..#..G..",
      "..*.#.....",
      "...*#.*...",
      ".....*...."},
     {{6, 7}, {8, 4}},
     {8, 4}},
    {"UOpenTowardTheWalker",
     {"..............",
      ".....####.....",
      "........#.....",
      ".S......#..G..",
      "..*.....#.....",
      "...*.####.*...",
      ".....*****...."},
     {{10, 7}, {12, 4}},
     {12, 4}},
    {"TwoWallsDropTheFartherExit",  // the second wall's outline is not the first's: traced apart
     {".....*........",
      "...*#.*..#....",
      "..*.#..*.#....",
      ".S..#....#..G.",
      "....#...*#....",
      "....#....#.*..",
      "....#...***...",
      ".............."},
     {{6, 1}, {11, 7}, {13, 4}},
     {13, 4}},
    {"BlockedGoalInsideTable",  // stops on the last free cell of the line before the table
     {"............",
      ".S..........",
      "..*.......##",
      "....******#X",
      "..........##"},
     {{10, 4}},
     {10, 4}},
    {"GoalInsideClosedFence",  // the goal's area is closed off: the walker stays
     {"..........",
      ".S........",
      "....#####.",
      "....#.G.#.",
      "....#...#.",
      "....#####.",
      ".........."},
     {{2, 2}},
     {2, 2}},
    {"Spiral",
     {"...............",
      ".#############.",
      ".#***********#.",
      ".#*#########.#.",
      ".#*#*******#*#.",
      ".#*#*#####.#*#.",
      ".#*#*#G**#*#*#.",
      ".#*#.###.#*#*#.",
      ".#*#*****#*#*#.",
      ".#.#######*#*#.",
      ".#*********#*#.",
      ".###########*#.",
      "S************.."},
     {{13, 13}, {3, 3}, {11, 11}, {5, 5}, {9, 9}, {7, 7}},
     {7, 7}},
    {"CharacterOnTheLine",  // planned round the three cells the other character blocks
     {"..........",
      "..........",
      ".S...o..G.",
      "...*****..",
      ".........."},
     {{8, 4}, {9, 3}},
     {9, 3}},
    {"CharacterOnTheLineFineRoom",  // a fine room blocks a wider block around it
     {"..............",
      "..............",
      "..............",
      ".S...o.....*G.",
      "..*......*....",
      "....*****.....",
      ".............."},
     {{9, 6}, {13, 4}},
     {13, 4},
     999,
     true},
    {"CharacterClosingTheOnlyGap",  // the start's area is closed off: keep the facing
     {"....#.....",
      "....#.....",
      ".S...o..G.",
      "....#.....",
      "....#....."},
     {{2, 3}},
     {2, 3},
     4},
    {"GoalBesideAnotherCharacterInFineRoom",  // inside its wider block: replaced like a blocked goal
     {"..........",
      "..........",
      ".S.....o..",
      "...**....G",
      ".........."},
     {{5, 4}},
     {5, 4},
     999,
     true},
    {"GoalTwoAcrossAboveCharacterInFineRoom",
     {"..............",
      "..............",
      "..............",
      ".S*******G....",
      "...........o..",
      ".............."},
     {{9, 4}},
     {9, 4},
     999,
     true},
    {"ExitMovedOffDiagonalCorner",  // the scan leaves the slanted wall diagonally; its exit moves beside the corner
     {"..........",
      ".S...#....",
      ".*..##....",
      ".*.##.....",
      ".*##......",
      ".*#.......",
      ".*........",
      "..*.......",
      "....****G.",
      ".........."},
     {{2, 7}, {9, 9}},
     {9, 9}},
    {"ExitMovedOffDiagonalCornerLongWall",
     {"..............",
      ".........#....",
      "..S.....##....",
      ".*.....##.....",
      "......##......",
      "*....##.......",
      "*...##........",
      "*..##.........",
      "*.##..........",
      "*##...........",
      "*#............",
      "***********G..",
      "..............",
      ".............."},
     {{1, 12}, {12, 12}},
     {12, 12}},
};

INSTANTIATE_TEST_SUITE_P(Rooms, PlannerScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly::pathtest
// clang-format on
