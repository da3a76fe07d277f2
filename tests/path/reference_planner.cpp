#include "reference_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "world/text.h"

namespace tessaly::pathtest {

namespace {

using Scratch = ReferenceScratch;
using Tracer = ReferenceScratch::Tracer;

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

int wrapDirection(int d) { return ((d - 1) % 8 + 8) % 8 + 1; }
// Even (diagonal) directions become the next odd one clockwise.
int orthogonal(int d) { return d % 2 == 0 ? wrapDirection(d + 1) : d; }
int directionOf(Point d) {
    static constexpr int kByDelta[3][3] = {{8, 7, 6}, {1, 0, 5}, {2, 3, 4}};  // [dx + 1][dy + 1]
    return kByDelta[d.x + 1][d.y + 1];
}

bool inFrame(Point p) { return p.x >= 0 && p.x < Scratch::kGridWidth && p.y >= 0 && p.y < Scratch::kGridHeight; }
bool near(Point p) { return std::abs(p.x) < kFar && std::abs(p.y) < kFar; }
size_t cellIndex(Point p) { return static_cast<size_t>(p.y * Scratch::kGridWidth + p.x); }

// Planning grid access; everything outside the grid is blocked.
bool gridBlocked(const Scratch& s, Point p) { return !inFrame(p) || s.grid[cellIndex(p)] != 0; }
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

void stampCharacter(Scratch& s, Point o, bool fine) {
    if (!near(o)) return;
    std::span<const StampRow> rows = fine ? std::span<const StampRow>(kFineStamp) : kCoarseStamp;
    for (StampRow r : rows)
        for (int x = o.x - r.half; x <= o.x + r.half; ++x) setGrid(s, {x, o.y + r.dy}, true);
}

// Builds the grid for a planning from `start`; returns whether the goal is blocked.
bool buildGrid(Scratch& s, const PathRoom& room, Point start, Point goal) {
    for (int y = 0; y < Scratch::kGridHeight; ++y)
        for (int x = 0; x < Scratch::kGridWidth; ++x) setGrid(s, {x, y}, room.walkmap.blocked(x, y));
    for (Point o : room.others) stampCharacter(s, o, room.fine);
    const bool goalBlocked = gridBlocked(s, goal);
    setGrid(s, start, false);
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

TraceEnd traceOutline(Scratch& s, const Scan& scan, int firstExitCount, Meeting& m) {
    auto& [a1, a2, b1, b2] = s.tracers;
    const ReferenceScratch::Exit& exit = s.exits[static_cast<size_t>(s.exitCount - 1)];
    startTracer(a1, scan.hitPoint, scan.hitDirection, 2);
    startTracer(a2, scan.hitPoint, scan.hitDirection, -2);
    startTracer(b1, exit.cell, exit.direction, 2);
    startTracer(b2, exit.cell, exit.direction, -2);
    for (;;) {
        if (!advancePair(s, b1, b2)) return TraceEnd::giveUp;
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
bool bestOutlinePoint(const Scratch& s, const Scan& scan, const Meeting& m, Point from, Point& best) {
    const int count = 1 + s.tracers[static_cast<size_t>(m.a)].steps + s.tracers[static_cast<size_t>(m.b)].steps;
    for (int k = count; k >= 1; --k) {
        best = outlinePoint(s, scan, m, k);
        if (greedyReaches(s, from, best)) return true;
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

void referencePlanPath(ReferenceScratch& s, Rroomchar& c, Point start, const PathRoom& room) {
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

}  // namespace tessaly::pathtest
