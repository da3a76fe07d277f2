// Walkmap pathfinding: the planner that turns a goal cell into waypoints, and the
// per-step driver that picks each character's next move.
//
// The planner is not a graph search. It scans the straight line to the goal and, where
// the line crosses obstacles, follows their outlines with four wall-following tracers
// until they meet; games were authored against the paths this gives, so it is kept
// exactly, quirks included.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "world/records.h"

namespace tessaly {

struct Engine;

// The walker's room as the pathfinding sees it: its walkmap and the cells of the other
// solid characters standing in it.
struct PathRoom {
    const Walkmap& walkmap;
    std::span<const Point> others;
    bool fine = false;  // fine walkmap: other characters cover more cells
};

// Scratch memory of the planner, reused by every planning so that planning never
// allocates. About 200 KB: hold one for the whole run rather than on the stack.
struct PathScratch {
    static constexpr int kGridWidth = Walkmap::kColumns + 2;  // the walkmap plus a blocked ring
    static constexpr int kGridHeight = Walkmap::kRows + 2;
    static constexpr int kMaxTracerSteps = 5000;
    static constexpr int kMaxExits = 256;  // a scan crosses the grid once: ~100 exits at most
    static constexpr int kMaxOthers = 300;

    struct Exit {
        Point cell;
        int direction = 1;
    };
    struct Tracer {
        Point pos;
        int direction = 1;
        int startDirection = 1;
        int turn = 2;  // +2 keeps the obstacle on the left, -2 on the right
        int steps = 0;
        int turnSum = 0;
        std::array<Point, kMaxTracerSteps> trail;  // trail[n - 1] is the position after step n
    };

    // What a greedy walk from one cell reaches (see GreedyReach in the planner): per
    // quadrant the walk's path while both axes still have a way to go, and the index at
    // which it first stands in each column and row (-1 never).
    static constexpr int kMaxTrajectory = kGridWidth + kGridHeight;
    struct Trajectory {
        int length = 0;
        std::array<Point, kMaxTrajectory> cells;
        std::array<int16_t, kGridWidth> firstInColumn;
        std::array<int16_t, kGridHeight> firstInRow;
    };

    // The planning grid. A column is read from the walkmap, with the other characters
    // stamped on it, when the planning first looks at it (a walk across an open room
    // looks at a few dozen of them), so looking may fill it: hence mutable.
    mutable std::array<uint8_t, kGridWidth * kGridHeight> grid;
    mutable std::array<bool, kGridWidth> columnFilled;
    const PathRoom* room = nullptr;  // the room of the planning under way
    // Blocked cells of each row before column x, and of each column before row y, made
    // for a row or column when first needed.
    std::array<int16_t, kGridHeight*(kGridWidth + 1)> blockedInRowBefore;
    std::array<int16_t, kGridWidth*(kGridHeight + 1)> blockedInColumnBefore;
    std::array<bool, kGridHeight> rowCounted;
    std::array<bool, kGridWidth> columnCounted;
    Point reachFrom{-1, -1};
    std::array<Trajectory, 4> trajectories;  // toward (+x +y), (+x -y), (-x +y), (-x -y)
    std::array<bool, 4> trajectoryMade;
    std::array<Exit, kMaxExits> exits;
    int exitCount = 0;
    std::array<Tracer, 4> tracers;         // A1, A2 start at the hit point; B1, B2 at the last exit

    // The legs of one planning mostly start B1 and B2 at the same exit: their steps are
    // kept (the trails stay in the tracers) and replayed instead of traced again.
    struct TracerAfterStep {
        int direction;
        int turnSum;
    };
    struct PairReplay {
        bool valid = false;
        Exit start;
        int known = 0;     // steps recorded
        int failsAt = 0;   // the step at which the pair could not move on; 0 not seen
        std::array<std::array<TracerAfterStep, kMaxTracerSteps>, 2> after;
    };
    PairReplay exitPair;
    std::array<Point, kMaxOthers> others;  // filled by the engine adapters
};

// Plans the walker's way from `start` to its goal (goalX, goalY): fills waypoints,
// waypointCount and the planned goal, and may replace the goal and lookTo.
void planPath(PathScratch& scratch, Rroomchar& walker, Point start, const PathRoom& room);

// The walker's move for this step from cell `cur` toward its goal, each axis in -2..2.
// Plans when the plan is missing or stale, and re-plans when the way is blocked.
Point stepToward(PathScratch& scratch, Rroomchar& walker, Point cur, const PathRoom& room);

// The same on the engine's tables: the room is the character's own, the obstacles are
// the other solid characters in it. A character whose room does not exist never moves.
void planPath(Engine& engine, PathScratch& scratch, int character, Point start);
Point stepToward(Engine& engine, PathScratch& scratch, int character, Point cur);

}  // namespace tessaly
