// The planner against the planner it replaced (reference_planner.cpp): on thousands of
// generated rooms every plan must be the same, waypoint for waypoint, including the goal
// it settles on and where the walker looks when it gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "path_test_support.h"
#include "reference_planner.h"

namespace tessaly::pathtest {
namespace {

using Rng = std::mt19937;

int uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// The part of the walkmap a generated room uses; the rest stays blocked, as in a room
// smaller than the grid.
struct Area {
    int x0, y0, x1, y1;
};

Area randomArea(Rng& rng) {
    const int w = uniform(rng, 8, Walkmap::kColumns), h = uniform(rng, 6, Walkmap::kRows);
    const int x0 = uniform(rng, 1, Walkmap::kColumns - w + 1), y0 = uniform(rng, 1, Walkmap::kRows - h + 1);
    return {x0, y0, x0 + w - 1, y0 + h - 1};
}

void fill(Walkmap& map, int x0, int y0, int x1, int y1, bool blocked) {
    for (int y = std::max(y0, 1); y <= std::min(y1, Walkmap::kRows); ++y)
        for (int x = std::max(x0, 1); x <= std::min(x1, Walkmap::kColumns); ++x) map.setBlocked(x, y, blocked);
}

Walkmap openArea(const Area& a) {
    Walkmap map;
    fill(map, a.x0, a.y0, a.x1, a.y1, false);
    return map;
}

// A maze of corridors `width` cells wide between walls one cell thick (depth-first carving).
Walkmap maze(Rng& rng, const Area& a) {
    Walkmap map;
    const int width = uniform(rng, 1, 3), pitch = width + 1;
    const int cols = std::max(1, (a.x1 - a.x0 + 1) / pitch), rows = std::max(1, (a.y1 - a.y0 + 1) / pitch);
    std::vector<bool> seen(size_t(cols * rows), false);
    auto carveCell = [&](int cx, int cy) {
        fill(map, a.x0 + cx * pitch, a.y0 + cy * pitch, a.x0 + cx * pitch + width - 1, a.y0 + cy * pitch + width - 1,
             false);
    };
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = true;
    carveCell(0, 0);
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx >= 0 && ny >= 0 && nx < cols && ny < rows && !seen[size_t(ny * cols + nx)]) next.push_back({nx, ny});
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[size_t(uniform(rng, 0, int(next.size()) - 1))];
        seen[size_t(ny * cols + nx)] = true;
        carveCell(nx, ny);
        // The wall between the two cells.
        const int gx = a.x0 + std::min(cx, nx) * pitch + (nx != cx ? width : 0);
        const int gy = a.y0 + std::min(cy, ny) * pitch + (ny != cy ? width : 0);
        fill(map, gx, gy, gx + (nx != cx ? 0 : width - 1), gy + (ny != cy ? 0 : width - 1), false);
        stack.push_back({nx, ny});
    }
    return map;
}

// Walls across the room, alternately open at one end (the benchmark's worst case).
Walkmap serpentine(Rng& rng, const Area& a) {
    Walkmap map = openArea(a);
    const int gap = uniform(rng, 1, 4), pitch = uniform(rng, 3, 9);
    const bool vertical = uniform(rng, 0, 1) == 0;
    for (int at = (vertical ? a.x0 : a.y0) + pitch, n = 0; at < (vertical ? a.x1 : a.y1); at += pitch, ++n) {
        if (vertical)
            fill(map, at, n % 2 ? a.y0 : a.y0 + gap, at, n % 2 ? a.y1 - gap : a.y1, true);
        else
            fill(map, n % 2 ? a.x0 : a.x0 + gap, at, n % 2 ? a.x1 - gap : a.x1, at, true);
    }
    return map;
}

Walkmap scatteredBlocks(Rng& rng, const Area& a) {
    Walkmap map = openArea(a);
    for (int i = uniform(rng, 1, 80); i > 0; --i) {
        const int x = uniform(rng, a.x0, a.x1), y = uniform(rng, a.y0, a.y1);
        fill(map, x, y, x + uniform(rng, 0, 14), y + uniform(rng, 0, 9), true);
    }
    return map;
}

// Straight and diagonal fences with a few gaps.
Walkmap fences(Rng& rng, const Area& a) {
    Walkmap map = openArea(a);
    for (int i = uniform(rng, 1, 8); i > 0; --i) {
        int x = uniform(rng, a.x0, a.x1), y = uniform(rng, a.y0, a.y1);
        const int dx = uniform(rng, -1, 1), dy = dx == 0 ? (uniform(rng, 0, 1) ? 1 : -1) : uniform(rng, -1, 1);
        for (int n = uniform(rng, 5, 150); n > 0; --n, x += dx, y += dy)
            if (uniform(rng, 0, 30) != 0) map.setBlocked(x, y, true);
    }
    return map;
}

Walkmap noise(Rng& rng, const Area& a) {
    Walkmap map = openArea(a);
    const int percent = uniform(rng, 5, 50);
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x)
            if (uniform(rng, 0, 99) < percent) map.setBlocked(x, y, true);
    return map;
}

using Generator = Walkmap (*)(Rng&, const Area&);
struct Kind {
    const char* name;
    Generator make;
};
constexpr Kind kKinds[] = {{"maze", maze},   {"serpentine", serpentine}, {"scattered blocks", scatteredBlocks},
                           {"fences", fences}, {"noise", noise}};

// Mostly free cells of the area; now and then a blocked one, one just outside the area,
// or (for the goal) the start itself.
Point pickCell(Rng& rng, const Walkmap& map, const Area& a, bool wantFree) {
    for (int tries = 0; tries < 200; ++tries) {
        const Point p{uniform(rng, a.x0 - 1, a.x1 + 1), uniform(rng, a.y0 - 1, a.y1 + 1)};
        if (!wantFree || !map.blocked(p.x, p.y)) return p;
    }
    return {uniform(rng, a.x0, a.x1), uniform(rng, a.y0, a.y1)};
}

struct Plan {
    int count, goalX, goalY, plannedGoalX, plannedGoalY, lookTo;
    std::vector<Point> waypoints;
    bool operator==(const Plan&) const = default;
};

Plan planOf(const Rroomchar& c) {
    Plan p{c.waypointCount, c.goalX, c.goalY, c.plannedGoalX, c.plannedGoalY, c.lookTo, {}};
    for (int i = 1; i <= c.waypointCount && i <= 255; ++i) p.waypoints.push_back(c.waypoints[i]);
    return p;
}

std::string describe(const Plan& p) {
    std::ostringstream out;
    out << p.count << " waypoints, goal (" << p.goalX << "," << p.goalY << "), planned (" << p.plannedGoalX << ","
        << p.plannedGoalY << "), lookTo " << p.lookTo << ":";
    for (Point w : p.waypoints) out << " " << w;
    return out.str();
}

TEST(PlannerOracle, EveryPlanMatchesThePlannerItReplaced) {
    auto fast = newScratch();
    auto reference = std::make_unique<ReferenceScratch>();
    Rng rng(27);
    int plans = 0, detours = 0;
    for (int room = 0; room < 3000; ++room) {
        const Kind& kind = kKinds[room % std::size(kKinds)];
        const Area area = randomArea(rng);
        const Walkmap map = kind.make(rng, area);
        std::vector<Point> others;
        for (int i = uniform(rng, 0, 6) - 3; i > 0; --i) others.push_back(pickCell(rng, map, area, true));
        const PathRoom view{map, others, uniform(rng, 0, 3) == 0};
        for (int n = 0; n < 4; ++n) {
            const Point start = pickCell(rng, map, area, uniform(rng, 0, 9) != 0);
            const int goalKind = uniform(rng, 0, 9);
            const Point goal = goalKind == 0 ? start : pickCell(rng, map, area, goalKind > 2);
            Rroomchar a = walkerTo(goal);
            a.direction = uniform(rng, 1, 8);  // a walker that gives up boxed in looks its own way
            Rroomchar b = a;
            planPath(*fast, a, start, view);
            referencePlanPath(*reference, b, start, view);
            const Plan got = planOf(a), want = planOf(b);
            ++plans;
            detours += want.count > 1;
            ASSERT_EQ(got, want) << kind.name << " room " << room << " from " << start << " to " << goal
                                 << "\n got: " << describe(got) << "\nwant: " << describe(want);
        }
    }
    // The rooms must make the planner work: a good share of the plans go round things.
    EXPECT_GT(detours, plans / 10) << detours << " of " << plans << " plans have more than one waypoint";
}

// The benchmark's worst case, crossed in both directions.
TEST(PlannerOracle, FullSizeSerpentineMatchesBothWays) {
    Walkmap map = openArea({1, 1, Walkmap::kColumns, Walkmap::kRows});
    for (int x = 6, n = 0; x < Walkmap::kColumns; x += 6, ++n)
        for (int y = 1; y <= Walkmap::kRows; ++y)
            if (n % 2 == 0 ? y > 3 : y < Walkmap::kRows - 2) map.setBlocked(x, y, true);
    const PathRoom view{map, {}, false};
    auto fast = newScratch();
    auto reference = std::make_unique<ReferenceScratch>();
    const Point west{2, Walkmap::kRows / 2}, east{Walkmap::kColumns - 1, Walkmap::kRows / 2};
    for (auto [from, to] : {std::pair{west, east}, std::pair{east, west}}) {
        Rroomchar a = walkerTo(to), b = walkerTo(to);
        planPath(*fast, a, from, view);
        referencePlanPath(*reference, b, from, view);
        EXPECT_GT(b.waypointCount, 10) << "the walk winds through the corridors";
        EXPECT_EQ(planOf(a), planOf(b)) << "from " << from << "\n got: " << describe(planOf(a))
                                        << "\nwant: " << describe(planOf(b));
    }
}

}  // namespace
}  // namespace tessaly::pathtest
