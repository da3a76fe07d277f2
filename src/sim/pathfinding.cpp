#include "sim/pathfinding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/engine.h"
#include "world/text.h"

namespace tessaly {
namespace {

using Scratch = PathScratch;
using Tracer = PathScratch::Tracer;

constexpr int kNoTurnSum = 999;  // turn sum of a tracer that has not moved yet
constexpr int kNoLookTo = 999;
constexpr int kMaxAttempts = 10;
constexpr int kFar = 1000;  // a character this far outside the grid touches nothing in it

// Steps of directions 1..8, clockwise from up, y growing downward.
constexpr std::array<Point, 9> kStep{{{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
bool isZero(Point d) { return d.x == 0 && d.y == 0; }
int sign(long long v) { return (v > 0) - (v < 0); }
Point signToward(Point from, Point to) {
    return {sign(static_cast<long long>(to.x) - from.x), sign(static_cast<long long>(to.y) - from.y)};
}

// Directions wrap into 1..8 (two's complement makes the mask a true modulo).
int wrapDirection(int d) { return ((d - 1) & 7) + 1; }
// Even (diagonal) directions become the next odd one clockwise.
int orthogonal(int d) { return d % 2 == 0 ? wrapDirection(d + 1) : d; }
int directionOf(Point d) {
    static constexpr int kByDelta[3][3] = {{8, 7, 6}, {1, 0, 5}, {2, 3, 4}};  // [dx + 1][dy + 1]
    return kByDelta[d.x + 1][d.y + 1];
}

bool inFrame(Point p) {
    return static_cast<unsigned>(p.x) < unsigned(Scratch::kGridWidth) &&
           static_cast<unsigned>(p.y) < unsigned(Scratch::kGridHeight);
}
bool near(Point p) { return std::abs(p.x) < kFar && std::abs(p.y) < kFar; }
size_t cellIndex(Point p) { return static_cast<size_t>(p.y * Scratch::kGridWidth + p.x); }

// Planning grid access; everything outside the grid is blocked.
void fillColumn(const Scratch& s, int x);
bool gridBlocked(const Scratch& s, Point p) {
    if (!inFrame(p)) return true;
    if (!s.columnFilled[static_cast<size_t>(p.x)]) fillColumn(s, p.x);
    return s.grid[cellIndex(p)] != 0;
}
void setGrid(Scratch& s, Point p, bool blocked) {
    if (inFrame(p)) s.grid[cellIndex(p)] = blocked ? 1 : 0;
}

// The greedy step rule: when the step d from p is blocked, slide vertically, else
// horizontally. Returns false when no slide is free either.
template <class Blocked>
bool slideStep(Point p, Point& d, const Blocked& blocked) {
    if (!blocked(add(p, d))) return true;
    if (d.y != 0 && !blocked(Point{p.x, p.y + d.y})) {
        d.x = 0;
        return true;
    }
    if (d.x != 0 && !blocked(Point{p.x + d.x, p.y})) {
        d.y = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Planning grid

// A row of cells blocked around another character: dy from its row, half-width.
struct StampRow {
    int dy;
    int half;
};
constexpr StampRow kCoarseStamp[] = {{0, 1}};
constexpr StampRow kFineStamp[] = {{0, 3}, {-1, 2}, {1, 2}};

// Column x of the grid: the walkmap (blocked outside it, so the ring is blocked), then
// the cells of the other characters that fall in the column.
void fillColumn(const Scratch& s, int x) {
    for (int y = 0; y < Scratch::kGridHeight; ++y) s.grid[cellIndex({x, y})] = s.room->walkmap.blocked(x, y) ? 1 : 0;
    std::span<const StampRow> rows = s.room->fine ? std::span<const StampRow>(kFineStamp) : kCoarseStamp;
    for (Point o : s.room->others) {
        if (!near(o)) continue;
        for (StampRow r : rows) {
            const Point cell{x, o.y + r.dy};
            if (std::abs(x - o.x) <= r.half && inFrame(cell)) s.grid[cellIndex(cell)] = 1;
        }
    }
    s.columnFilled[static_cast<size_t>(x)] = true;
}

void fillAllColumns(const Scratch& s) {
    for (int x = 0; x < Scratch::kGridWidth; ++x)
        if (!s.columnFilled[static_cast<size_t>(x)]) fillColumn(s, x);
}

size_t rowCountIndex(int x, int y) { return static_cast<size_t>(y * (Scratch::kGridWidth + 1) + x); }
size_t columnCountIndex(int x, int y) { return static_cast<size_t>(x * (Scratch::kGridHeight + 1) + y); }

// The blocked-cell counts of a row or column are made when a question first needs them.
void countRow(Scratch& s, int y) {
    fillAllColumns(s);
    int16_t count = 0;
    for (int x = 0; x < Scratch::kGridWidth; ++x) {
        s.blockedInRowBefore[rowCountIndex(x, y)] = count;
        count = static_cast<int16_t>(count + s.grid[cellIndex({x, y})]);
    }
    s.blockedInRowBefore[rowCountIndex(Scratch::kGridWidth, y)] = count;
    s.rowCounted[static_cast<size_t>(y)] = true;
}

void countColumn(Scratch& s, int x) {
    gridBlocked(s, {x, 0});  // fills the column
    int16_t count = 0;
    for (int y = 0; y < Scratch::kGridHeight; ++y) {
        s.blockedInColumnBefore[columnCountIndex(x, y)] = count;
        count = static_cast<int16_t>(count + s.grid[cellIndex({x, y})]);
    }
    s.blockedInColumnBefore[columnCountIndex(x, Scratch::kGridHeight)] = count;
    s.columnCounted[static_cast<size_t>(x)] = true;
}

// Builds the grid for a planning from `start`; returns whether the goal is blocked.
bool buildGrid(Scratch& s, const PathRoom& room, Point start, Point goal) {
    s.room = &room;
    s.columnFilled.fill(false);
    const bool goalBlocked = gridBlocked(s, goal);
    gridBlocked(s, start);  // fills the start's column before the start is freed in it
    setGrid(s, start, false);
    s.rowCounted.fill(false);
    s.columnCounted.fill(false);
    s.reachFrom = {-1, -1};
    s.exitPair.valid = false;
    return goalBlocked;
}

// Greedy walk from p: does it arrive at q without being blocked?
bool greedyReaches(const Scratch& s, Point p, Point q) {
    auto blocked = [&](Point c) { return gridBlocked(s, c); };
    for (Point d = signToward(p, q); !isZero(d); d = signToward(p, q)) {
        if (!slideStep(p, d, blocked)) return false;
        p = add(p, d);
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Greedy reach from one cell
//
// The greedy walk toward q decides each step by the signs of q - p alone. So every walk
// from one cell toward a target up and to the right, say, follows the same path (the
// quadrant's trajectory) until it first stands in q's column or row; from there it can
// only go straight, which needs every cell up to q free. With the trajectories and the
// blocked-cell counts of rows and columns, each question costs a few look-ups instead
// of a walk.

int quadrantOf(Point d) { return (d.x > 0 ? 0 : 2) + (d.y > 0 ? 0 : 1); }

void buildTrajectory(Scratch& s, Point from, Point toward, PathScratch::Trajectory& t) {
    t.firstInColumn.fill(-1);
    t.firstInRow.fill(-1);
    auto blocked = [&](Point c) { return gridBlocked(s, c); };
    Point p = from;
    t.length = 0;
    for (;;) {
        t.cells[static_cast<size_t>(t.length)] = p;
        auto& column = t.firstInColumn[static_cast<size_t>(p.x)];
        auto& row = t.firstInRow[static_cast<size_t>(p.y)];
        if (column < 0) column = static_cast<int16_t>(t.length);
        if (row < 0) row = static_cast<int16_t>(t.length);
        ++t.length;
        Point d = toward;
        // Each step moves one column or row on: it ends at the frame, which is blocked.
        if (t.length >= Scratch::kMaxTrajectory || !slideStep(p, d, blocked)) return;
        p = add(p, d);
    }
}

// The trajectory toward d's quadrant from `from`, made on first use.
const PathScratch::Trajectory& trajectory(Scratch& s, Point from, Point d) {
    if (s.reachFrom != from) {
        s.reachFrom = from;
        s.trajectoryMade.fill(false);
    }
    const auto quadrant = static_cast<size_t>(quadrantOf(d));
    if (!s.trajectoryMade[quadrant]) buildTrajectory(s, from, d, s.trajectories[quadrant]);
    s.trajectoryMade[quadrant] = true;
    return s.trajectories[quadrant];
}

// Are the cells after p up to and including q, on p's row or column, all free?
bool straightFree(Scratch& s, Point p, Point q) {
    if (p.y == q.y) {
        if (!s.rowCounted[static_cast<size_t>(p.y)]) countRow(s, p.y);
        const int lo = std::min(p.x, q.x) + (q.x > p.x ? 1 : 0), hi = std::max(p.x, q.x) - (q.x > p.x ? 0 : 1);
        return s.blockedInRowBefore[rowCountIndex(hi + 1, p.y)] == s.blockedInRowBefore[rowCountIndex(lo, p.y)];
    }
    if (!s.columnCounted[static_cast<size_t>(p.x)]) countColumn(s, p.x);
    const int lo = std::min(p.y, q.y) + (q.y > p.y ? 1 : 0), hi = std::max(p.y, q.y) - (q.y > p.y ? 0 : 1);
    return s.blockedInColumnBefore[columnCountIndex(p.x, hi + 1)] ==
           s.blockedInColumnBefore[columnCountIndex(p.x, lo)];
}

// The same answer as greedyReaches(s, from, q).
bool greedyReachesFast(Scratch& s, Point from, Point q) {
    if (!inFrame(from) || !inFrame(q)) return greedyReaches(s, from, q);
    const Point d = signToward(from, q);
    if (isZero(d)) return true;
    if (d.x == 0 || d.y == 0) return straightFree(s, from, q);
    const PathScratch::Trajectory& t = trajectory(s, from, d);
    const int column = t.firstInColumn[static_cast<size_t>(q.x)], row = t.firstInRow[static_cast<size_t>(q.y)];
    if (column < 0 && row < 0) return false;  // stuck before it lined up with q
    const int first = column < 0 ? row : row < 0 ? column : std::min(column, row);
    const Point p = t.cells[static_cast<size_t>(first)];
    return p == q || straightFree(s, p, q);
}

// ---------------------------------------------------------------------------------
// Line scan

struct Scan {
    bool hit = false;
    Point hitPoint;
    int hitDirection = 1;
};

// Walks greedily from `from` to the goal but pushes through obstacles, recording where
// it first got stuck and where it came out of each obstacle (into s.exits).
Scan lineScan(Scratch& s, Point from, Point goal) {
    auto blocked = [&](Point c) { return gridBlocked(s, c); };
    Scan scan;
    s.exitCount = 0;
    bool inside = false;
    Point p = from;
    for (Point d = signToward(p, goal); !isZero(d); d = signToward(p, goal)) {
        if (!slideStep(p, d, blocked)) {
            if (!scan.hit) scan = {true, p, orthogonal(directionOf(d))};
            inside = true;
        }
        p = add(p, d);
        if (inside && !blocked(p)) {
            inside = false;
            if (s.exitCount < Scratch::kMaxExits)
                s.exits[static_cast<size_t>(s.exitCount++)] = {p, orthogonal(wrapDirection(directionOf(d) - 4))};
        }
        // Once outside the grid the scan only moves further away: nothing free is left.
        if (!inFrame(p)) break;
    }
    return scan;
}

// An exit point diagonal to an obstacle's corner moves one row so that the outline
// tracers start beside the obstacle rather than off its corner.
struct CornerRule {
    int cx, cy;  // the corner cell that must be blocked
};
constexpr CornerRule kCornerRules[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

void moveExitsOffCorners(Scratch& s) {
    auto isFree = [&](int x, int y) { return !gridBlocked(s, {x, y}); };
    for (int i = 0; i < s.exitCount; ++i) {
        Point& e = s.exits[static_cast<size_t>(i)].cell;
        for (CornerRule r : kCornerRules) {
            if (!gridBlocked(s, {e.x + r.cx, e.y + r.cy}) || !isFree(e.x + r.cx, e.y) || !isFree(e.x, e.y + r.cy))
                continue;
            e.y += r.cy;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------
// Outline tracing

enum Which { kA1, kA2, kB1, kB2 };

enum class TraceEnd { path, dropExit, giveUp, startClosedOff };

struct Meeting {
    int a = kA1;
    int b = kB1;
};

void startTracer(Tracer& t, Point at, int direction, int turn) {
    t.pos = at;
    t.direction = t.startDirection = direction;
    t.turn = turn;
    t.steps = 0;
    t.turnSum = kNoTurnSum;
}

void addTurn(Tracer& t, int amount) {
    if (t.turnSum != kNoTurnSum) t.turnSum += amount;
}

// The tracer's next step, or false when it is boxed in.
bool chooseStep(const Scratch& s, Tracer& t, Point& step) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (!gridBlocked(s, add(t.pos, kStep[static_cast<size_t>(t.direction)]))) {
            step = kStep[static_cast<size_t>(t.direction)];
            t.direction = wrapDirection(t.direction - t.turn);
            addTurn(t, -t.turn / 2);
            return true;
        }
        const int side = wrapDirection(t.direction + t.turn);
        if (!gridBlocked(s, add(t.pos, kStep[static_cast<size_t>(side)]))) {
            step = kStep[static_cast<size_t>(side)];
            return true;
        }
        t.direction = side;
        addTurn(t, t.turn / 2);
    }
    return false;
}

// Returns false when the tracer has run out of steps.
bool moveTracer(Tracer& t, Point step) {
    t.pos = add(t.pos, step);
    if (t.turnSum == kNoTurnSum) t.turnSum = 0;
    if (++t.steps > Scratch::kMaxTracerSteps) return false;
    if (t.steps == 1) t.startDirection = t.direction;
    t.trail[static_cast<size_t>(t.steps - 1)] = t.pos;
    return true;
}

bool advancePair(const Scratch& s, Tracer& one, Tracer& two) {
    Point a, b;
    if (!chooseStep(s, one, a) || !chooseStep(s, two, b)) return false;
    return moveTracer(one, a) && moveTracer(two, b);
}

// Back where it started, facing the same way: it has gone once round its outline.
bool closedRound(const Tracer& t) { return t.steps > 1 && t.pos == t.trail[0] && t.direction == t.startDirection; }

// The last pair (B1 then B2, each with A1 then A2) whose tracers stand on one cell.
bool findMeeting(const Scratch& s, Meeting& m) {
    bool found = false;
    for (int b : {kB1, kB2})
        for (int a : {kA1, kA2})
            if (s.tracers[static_cast<size_t>(a)].pos == s.tracers[static_cast<size_t>(b)].pos) {
                m = {a, b};
                found = true;
            }
    return found;
}

// B1 and B2 from `exit`: replays the steps a former leg of this planning traced from the
// same exit, traces (and records) the rest.
void startExitPair(Scratch& s, const PathScratch::Exit& exit) {
    PathScratch::PairReplay& r = s.exitPair;
    if (r.valid && r.start.cell == exit.cell && r.start.direction == exit.direction) return;
    r.valid = true;
    r.start = exit;
    r.known = 0;
    r.failsAt = 0;
}

bool advanceExitPair(Scratch& s, Tracer& b1, Tracer& b2) {
    PathScratch::PairReplay& r = s.exitPair;
    const int next = b1.steps + 1;
    if (next <= r.known) {
        for (size_t i : {0u, 1u}) {
            Tracer& t = i == 0 ? b1 : b2;
            const PathScratch::TracerAfterStep& after = r.after[i][static_cast<size_t>(next - 1)];
            t.pos = t.trail[static_cast<size_t>(next - 1)];
            t.direction = after.direction;
            t.turnSum = after.turnSum;
            t.steps = next;
            if (next == 1) t.startDirection = t.direction;
        }
        return true;
    }
    if (next == r.failsAt) return false;
    if (!advancePair(s, b1, b2)) {
        if (next == r.known + 1) r.failsAt = next;
        return false;
    }
    if (next == r.known + 1) {
        r.after[0][static_cast<size_t>(next - 1)] = {b1.direction, b1.turnSum};
        r.after[1][static_cast<size_t>(next - 1)] = {b2.direction, b2.turnSum};
        r.known = next;
    }
    return true;
}

TraceEnd traceOutline(Scratch& s, const Scan& scan, int firstExitCount, Meeting& m) {
    auto& [a1, a2, b1, b2] = s.tracers;
    const PathScratch::Exit& exit = s.exits[static_cast<size_t>(s.exitCount - 1)];
    startTracer(a1, scan.hitPoint, scan.hitDirection, 2);
    startTracer(a2, scan.hitPoint, scan.hitDirection, -2);
    startTracer(b1, exit.cell, exit.direction, 2);
    startTracer(b2, exit.cell, exit.direction, -2);
    startExitPair(s, exit);
    for (;;) {
        if (!advanceExitPair(s, b1, b2)) return TraceEnd::giveUp;
        // B1 went round an outline that A never touched: either it enclosed the goal's
        // area, or this exit lies on an obstacle unconnected to the hit point's.
        if (closedRound(b1))
            return b1.turnSum > 0 && s.exitCount == firstExitCount ? TraceEnd::giveUp : TraceEnd::dropExit;
        if (findMeeting(s, m)) return TraceEnd::path;
        if (!advancePair(s, a1, a2)) return TraceEnd::giveUp;
        if (closedRound(a1) && a1.turnSum > 0) return TraceEnd::startClosedOff;
        if (findMeeting(s, m)) return TraceEnd::path;
    }
}

// Point k (from 1) of the outline path: the hit point, A's trail, then B's trail backwards.
Point outlinePoint(const Scratch& s, const Scan& scan, const Meeting& m, int k) {
    const Tracer& a = s.tracers[static_cast<size_t>(m.a)];
    const Tracer& b = s.tracers[static_cast<size_t>(m.b)];
    if (k == 1) return scan.hitPoint;
    if (k <= 1 + a.steps) return a.trail[static_cast<size_t>(k - 2)];
    return b.trail[static_cast<size_t>(b.steps - (k - 1 - a.steps))];
}

// The farthest outline point a greedy walk from `from` reaches.
bool bestOutlinePoint(Scratch& s, const Scan& scan, const Meeting& m, Point from, Point& best) {
    const int count = 1 + s.tracers[static_cast<size_t>(m.a)].steps + s.tracers[static_cast<size_t>(m.b)].steps;
    for (int k = count; k >= 1; --k) {
        best = outlinePoint(s, scan, m, k);
        if (greedyReachesFast(s, from, best)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Planning

void setSingleWaypoint(Rroomchar& c, Point p) {
    c.goalX = p.x;
    c.goalY = p.y;
    c.waypoints[1] = p;
    c.waypointCount = 1;
}

// The walker stays at the start of the current leg.
void giveUp(Rroomchar& c, Point legStart, int lookTo) {
    c.lookTo = lookTo;
    setSingleWaypoint(c, legStart);
}

enum class LegEnd { outline, giveUp, startClosedOff };

// Traces from the hit point to the last exit, dropping exits on unconnected outlines.
LegEnd traceLeg(Scratch& s, const Scan& scan, Meeting& m) {
    moveExitsOffCorners(s);
    const int firstExitCount = s.exitCount;
    for (;;) {
        switch (traceOutline(s, scan, firstExitCount, m)) {
            case TraceEnd::path:
                return LegEnd::outline;
            case TraceEnd::giveUp:
                return LegEnd::giveUp;
            case TraceEnd::startClosedOff:
                return LegEnd::startClosedOff;
            case TraceEnd::dropExit:
                if (--s.exitCount == 0) return LegEnd::giveUp;
                break;
        }
    }
}

}  // namespace

void planPath(PathScratch& s, Rroomchar& c, Point start, const PathRoom& room) {
    const Point goal{c.goalX, c.goalY};
    c.waypoints[1] = goal;
    c.waypointCount = 1;
    if (!inFrame(start)) return giveUp(c, start, kNoLookTo);
    const bool goalBlocked = buildGrid(s, room, start, goal);

    for (Point from = start;;) {
        const Scan scan = lineScan(s, from, goal);
        if (goalBlocked) {
            // Stop on the straight line instead: after the last obstacle it leaves, or
            // before the first it meets. The planned goal stays stale so the next step
            // plans toward the new goal.
            c.lookTo = kNoLookTo;
            Point replacement = from;
            if (s.exitCount > 0)
                replacement = s.exits[static_cast<size_t>(s.exitCount - 1)].cell;
            else if (scan.hit)
                replacement = scan.hitPoint;
            return setSingleWaypoint(c, replacement);
        }
        if (s.exitCount == 0) {
            // Clear line: the legs were appended goal-first; walk them in order.
            std::reverse(c.waypoints.begin() + 1, c.waypoints.begin() + c.waypointCount);
            c.plannedGoalX = goal.x;
            c.plannedGoalY = goal.y;
            return;
        }
        Meeting m;
        switch (traceLeg(s, scan, m)) {
            case LegEnd::outline:
                break;
            case LegEnd::giveUp:
                return giveUp(c, from, kNoLookTo);
            case LegEnd::startClosedOff:
                return giveUp(c, from, c.direction);
        }
        Point best;
        if (!bestOutlinePoint(s, scan, m, from, best) || c.waypointCount >= Array1<Point, 255>::size())
            return giveUp(c, from, kNoLookTo);
        c.waypoints[++c.waypointCount] = best;
        from = best;
    }
}

namespace {

// Cells another character covers for the driver: its row, three wide; in fine rooms a
// 3 x 3 block plus one more cell each side of its row.
bool occupiedBy(Point o, Point p, bool fine) {
    const long long dx = std::llabs(static_cast<long long>(p.x) - o.x);
    const long long dy = std::llabs(static_cast<long long>(p.y) - o.y);
    if (!fine) return dy == 0 && dx <= 1;
    return (dx <= 1 && dy <= 1) || (dy == 0 && dx == 2);
}

bool occupied(const PathRoom& room, Point p) {
    return std::any_of(room.others.begin(), room.others.end(), [&](Point o) { return occupiedBy(o, p, room.fine); });
}

// A move of one along an axis that repeats on the next step doubles, so a 2:1 slope
// is walked in one move.
Point doubledMove(Point d, Point d2) {
    Point r = d;
    if (d.x != 0 && d.x == d2.x && (d.y == 0) != (d2.y == 0))
        r.x = 2 * d.x;
    else if (d.y != 0 && d.y == d2.y && (d.x == 0) != (d2.x == 0))
        r.y = 2 * d.y;
    return r;
}

}  // namespace

Point stepToward(PathScratch& s, Rroomchar& c, Point cur, const PathRoom& room) {
    auto atGoal = [&] { return cur.x == c.goalX && cur.y == c.goalY; };
    if (atGoal()) return {};
    if (c.plannedGoalX != c.goalX || c.plannedGoalY != c.goalY) planPath(s, c, cur, room);
    if (c.waypointCount < 0 || c.waypointCount > Array1<Point, 255>::size()) c.waypointCount = 0;  // corrupt plan
    if (c.waypointCount > 0 && c.waypoints[c.waypointCount] == cur) --c.waypointCount;
    if (!atGoal() && c.waypointCount == 0) planPath(s, c, cur, room);
    if (c.waypointCount < 1 || !inFrame(cur)) return {};

    auto stopped = [&](Point p) { return room.walkmap.blocked(p.x, p.y) || occupied(room, p); };
    const Point target = c.waypoints[c.waypointCount];
    Point d = signToward(cur, target);
    if (!isZero(d) && !slideStep(cur, d, stopped)) {
        planPath(s, c, cur, room);
        return {};
    }
    const Point next = add(cur, d);
    Point d2 = signToward(next, target);
    if (!isZero(d2) && !slideStep(next, d2, stopped)) d2 = {};
    const Point r = doubledMove(d, d2);
    // A horizontal move followed by a diagonal one doubles into a cell nobody checked;
    // never land on a blocked or occupied cell that way.
    return stopped(add(cur, r)) ? d : r;
}

// ---------------------------------------------------------------------------------
// Engine adapters

namespace {

int cellOf(double position, double cell) {
    const double v = cell > 0 ? position / cell : 0.0;
    return static_cast<int>(truncToward(std::clamp(v, -1e6, 1e6))) + 1;
}

bool solid(const Engine& e, const Rroomchar& c) {
    const int def = e.characterDefs.valid(c.characterIndex) ? c.characterIndex : e.characterDefs.find(c.characterName);
    return !e.characterDefs.valid(def) || !e.characterDefs[def].notSolid;
}

// Calls `use` with the walker's room, or does nothing when the room does not exist.
template <class Use>
void withRoom(Engine& e, PathScratch& s, int character, Use use) {
    if (!e.characters.valid(character)) return;
    Rroomchar& walker = e.characters[character];
    const int roomIndex = e.rooms.find(walker.roomName);
    if (!e.rooms.valid(roomIndex)) return;
    const Rroom& room = e.rooms[roomIndex];
    const double cell = room.fineWalkmap ? e.fineCellSize : static_cast<double>(e.cellSize);
    size_t count = 0;
    for (int i = 1; i <= e.characters.size() && count < s.others.size(); ++i) {
        const Rroomchar& other = e.characters[i];
        if (i == character || other.name.empty() || other.roomName != room.name || !solid(e, other)) continue;
        s.others[count++] = {cellOf(other.x, cell), cellOf(other.y, cell)};
    }
    use(walker, PathRoom{room.walkmap, std::span<const Point>(s.others.data(), count), room.fineWalkmap});
}

}  // namespace

void planPath(Engine& engine, PathScratch& scratch, int character, Point start) {
    withRoom(engine, scratch, character,
             [&](Rroomchar& walker, const PathRoom& room) { planPath(scratch, walker, start, room); });
}

Point stepToward(Engine& engine, PathScratch& scratch, int character, Point cur) {
    // A character standing on its goal does not move: no need to gather the room's others.
    if (engine.characters.valid(character)) {
        const Rroomchar& c = engine.characters[character];
        if (cur.x == c.goalX && cur.y == c.goalY) return {};
    }
    Point move;
    withRoom(engine, scratch, character,
             [&](Rroomchar& walker, const PathRoom& room) { move = stepToward(scratch, walker, cur, room); });
    return move;
}

}  // namespace tessaly
