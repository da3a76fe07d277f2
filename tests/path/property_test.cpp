// Seeded random rooms: planning always ends, the walker never lands on a blocked cell,
// and on open ground with scattered blocks every goal is reached. Goals and starts from
// outside the grid are harmless.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "path_test_support.h"

namespace tessaly::pathtest {
namespace {

using Rng = std::mt19937;

// Inclusive on both ends. Each call draws from the one seeded engine, so every room depends on all
// the draws before it.
int uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Rejection sampling over the 1-based walkmap cells. It returns only once it draws an unblocked
// cell, so the map must contain at least one.
Point randomFreeCell(Rng& rng, const Walkmap& map) {
    for (;;) {
        const Point p{uniform(rng, 1, Walkmap::kColumns), uniform(rng, 1, Walkmap::kRows)};
        if (!map.blocked(p.x, p.y)) return p;
    }
}

// Blocks each cell on its own with odds percentBlocked in 100. For example, 45 blocks a cell when
// the draw is one of the 45 values 0..44.
Walkmap noiseMap(Rng& rng, int percentBlocked) {
    Walkmap map;
    for (int y = 1; y <= Walkmap::kRows; ++y)
        for (int x = 1; x <= Walkmap::kColumns; ++x) map.setBlocked(x, y, uniform(rng, 0, 99) < percentBlocked);
    return map;
}

// Open ground with rectangles that keep two free cells between each other.
Walkmap scatteredBlocks(Rng& rng, int attempts) {
    Walkmap map;
    for (int y = 1; y <= Walkmap::kRows; ++y)
        for (int x = 1; x <= Walkmap::kColumns; ++x) map.setBlocked(x, y, false);
    for (int i = 0; i < attempts; ++i) {
        // The ranges keep each rectangle plus its 2-cell check margin inside the walkmap. x1 is at
        // most kColumns - 4, so x1 + 2 is at most kColumns - 2, and x0 - 2 is at least 1.
        const int x0 = uniform(rng, 3, Walkmap::kColumns - 16), y0 = uniform(rng, 3, Walkmap::kRows - 12);
        const int x1 = x0 + uniform(rng, 0, 12), y1 = y0 + uniform(rng, 0, 8);
        bool clear = true;
        // A rectangle is rejected if any blocked cell lies within 2 of it. Rectangles therefore
        // never touch, and at least two free cells always separate them.
        for (int y = y0 - 2; y <= y1 + 2 && clear; ++y)
            for (int x = x0 - 2; x <= x1 + 2 && clear; ++x) clear = !map.blocked(x, y);
        if (!clear) continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) map.setBlocked(x, y, true);
    }
    return map;
}

// Waypoints are 1-based, indices 1..waypointCount. An ASSERT here leaves only this helper, so the
// calling test still goes on to walk.
void expectSanePlan(const Rroomchar& c) {
    ASSERT_GE(c.waypointCount, 1);
    ASSERT_LE(c.waypointCount, 255);
    for (int i = 1; i <= c.waypointCount; ++i) {
        EXPECT_GE(c.waypoints[i].x, 0);
        EXPECT_LE(c.waypoints[i].x, PathScratch::kGridWidth - 1);
        EXPECT_GE(c.waypoints[i].y, 0);
        EXPECT_LE(c.waypoints[i].y, PathScratch::kGridHeight - 1);
    }
}

TEST(PathProperties, NoisyRoomsPlanSanelyAndNeverWalkIntoWalls) {
    // The fixed seed makes every failing room reproducible from the trace below.
    Rng rng(20240611);
    auto scratch = newScratch();
    for (int room = 0; room < 60; ++room) {
        const Walkmap map = noiseMap(rng, uniform(rng, 5, 45));
        std::vector<Point> others;
        for (int i = uniform(rng, 0, 4); i > 0; --i) others.push_back(randomFreeCell(rng, map));
        // The third field alternates from room to room, so plans are checked both ways around the
        // other characters.
        const PathRoom view{map, others, room % 2 == 1};
        const Point start = randomFreeCell(rng, map);
        const Point goal = randomFreeCell(rng, map);
        SCOPED_TRACE(testing::Message() << "room " << room << " from " << start << " to " << goal);

        Rroomchar planned = walkerTo(goal);
        planPath(*scratch, planned, start, view);
        expectSanePlan(planned);

        // A fresh walker is needed because planning writes into the Rroomchar it is given.
        Rroomchar walker = walkerTo(goal);
        const Walk w = walk(*scratch, walker, start, view, 3000);
        for (Point p : w.cells) ASSERT_FALSE(map.blocked(p.x, p.y)) << "landed on " << p;
    }
}

TEST(PathProperties, OpenGroundWithScatteredBlocksAlwaysArrives) {
    Rng rng(77);
    auto scratch = newScratch();
    for (int room = 0; room < 100; ++room) {
        // Many of the 1..40 attempts are rejected by the spacing check, so rooms stay open.
        const Walkmap map = scatteredBlocks(rng, uniform(rng, 1, 40));
        const Point start = randomFreeCell(rng, map);
        const Point goal = randomFreeCell(rng, map);
        SCOPED_TRACE(testing::Message() << "room " << room << " from " << start << " to " << goal);
        Rroomchar walker = walkerTo(goal);
        const Walk w = walk(*scratch, walker, start, PathRoom{map, {}, false}, 3000);
        EXPECT_TRUE(w.arrived) << "stopped at " << w.end;
        EXPECT_EQ((Point{walker.goalX, walker.goalY}), goal);
        for (Point p : w.cells) ASSERT_FALSE(map.blocked(p.x, p.y)) << "landed on " << p;
    }
}

// Goals and starts a script or a saved game can give: on the ring, beyond the grid,
// at the limits of int. The walker never leaves the grid and nothing overflows.
TEST(PathProperties, CellsOutsideTheGridAreHarmless) {
    AsciiMap map({"S....", ".....", "....."});
    auto scratch = newScratch();
    // The INT_MAX and INT_MIN entries make a plain int difference from any start overflow.
    const Point far[] = {{0, 0}, {193, 97}, {500, -3}, {INT_MAX, INT_MIN}, {INT_MIN, 2}, {3, INT_MAX}};
    for (Point goal : far) {
        SCOPED_TRACE(testing::Message() << "goal " << goal);
        Rroomchar walker = walkerTo(goal);
        const Walk w = walk(*scratch, walker, map.start, map.room(), 100);
        for (Point p : w.cells) EXPECT_FALSE(map.walkmap.blocked(p.x, p.y)) << "landed on " << p;
        // Wherever the walk stops, it stays on the grid.
        EXPECT_TRUE(Walkmap::inGrid(w.end.x, w.end.y));
    }
    // Beyond the ring no neighbour is walkable: nothing moves.
    const Point beyond[] = {{-1, -1}, {194, 5}, {500, -3}, {INT_MAX, INT_MIN}, {INT_MIN, 2}, {3, INT_MAX}};
    for (Point start : beyond) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        Rroomchar walker = walkerTo({2, 2});
        EXPECT_EQ(stepToward(*scratch, walker, start, map.room()), (Point{0, 0}));
    }
    // plannedGoal equals the goal, so the stored plan looks current, yet its count is far past the
    // 255 waypoints. The test expects a diagonal step of (1, 1) toward the goal.
    Rroomchar corrupt = walkerTo({4, 3});  // a plan read back broken
    corrupt.plannedGoalX = 4;
    corrupt.plannedGoalY = 3;
    corrupt.waypointCount = 4000;
    EXPECT_EQ(stepToward(*scratch, corrupt, map.start, map.room()), (Point{1, 1}));
}

}  // namespace
}  // namespace tessaly::pathtest
