// The walkmap planner as it was before it was made fast, kept word for word as the
// oracle the property test compares the planner with: every plan must be identical.
#pragma once

#include <array>
#include <cstdint>

#include "sim/pathfinding.h"

namespace tessaly::pathtest {

struct ReferenceScratch {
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

    std::array<uint8_t, kGridWidth * kGridHeight> grid;
    std::array<Exit, kMaxExits> exits;
    int exitCount = 0;
    std::array<Tracer, 4> tracers;         // A1, A2 start at the hit point; B1, B2 at the last exit
    std::array<Point, kMaxOthers> others;  // filled by the engine adapters
};

// Plans exactly as the planner did before it was made fast.
void referencePlanPath(ReferenceScratch& s, Rroomchar& c, Point start, const PathRoom& room);

}  // namespace tessaly::pathtest
