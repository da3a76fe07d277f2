// Walkmaps drawn as text for the pathfinding tests. The map's top-left character is
// cell (1, 1); everything outside the drawing stays blocked, as in a fresh room.
//   #  blocked        .  free        S  start        G  goal (free)
//   X  goal on a blocked cell        o  another solid character (free cell)
//   *  a cell the walker is expected to land on (free)
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/pathfinding.h"

namespace tessaly::pathtest {

struct AsciiMap {
    std::vector<std::string> rows;
    Walkmap walkmap;
    Point start{-1, -1};
    Point goal{-1, -1};
    std::vector<Point> others;
    bool fine = false;

    explicit AsciiMap(std::vector<std::string> text, bool fineWalkmap = false)
        : rows(std::move(text)), fine(fineWalkmap) {
        for (int y = 1; y <= static_cast<int>(rows.size()); ++y)
            for (int x = 1; x <= static_cast<int>(rows[y - 1].size()); ++x) read(x, y, rows[y - 1][x - 1]);
    }

    PathRoom room() const { return {walkmap, others, fine}; }

    // The drawing with '*' on the given cells (S and G kept, '!' on a blocked cell).
    std::vector<std::string> drawn(const std::vector<Point>& cells) const {
        std::vector<std::string> out = rows;
        for (std::string& row : out)
            for (char& ch : row)
                if (ch == '*') ch = '.';
        for (Point p : cells) {
            if (p.y < 1 || p.y > static_cast<int>(out.size()) || p.x < 1 || p.x > static_cast<int>(out[p.y - 1].size()))
                continue;
            char& ch = out[p.y - 1][p.x - 1];
            if (ch == '.' || ch == '*')
                ch = '*';
            else if (ch == '#' || ch == 'X')
                ch = '!';
        }
        return out;
    }

private:
    void read(int x, int y, char ch) {
        walkmap.setBlocked(x, y, ch == '#' || ch == 'X');
        if (ch == 'S') start = {x, y};
        if (ch == 'G' || ch == 'X') goal = {x, y};
        if (ch == 'o') others.push_back({x, y});
    }
};

// A character about to walk from nowhere planned to `goal`.
inline Rroomchar walkerTo(Point goal) {
    Rroomchar c;
    c.name = "walker";
    c.goalX = goal.x;
    c.goalY = goal.y;
    return c;
}

// Waypoints in walking order (the driver counts down from waypointCount).
inline std::vector<Point> legs(const Rroomchar& c) {
    std::vector<Point> out;
    for (int i = c.waypointCount; i >= 1; --i) out.push_back(c.waypoints[i]);
    return out;
}

struct Walk {
    std::vector<Point> moves;  // every non-zero move returned
    std::vector<Point> cells;  // the cell after each move
    Point end;
    bool arrived = false;
};

// Drives the walker one call per step, as the movement stage does when the walker
// stands exactly on a cell. Stops on arrival, after `idleLimit` calls in a row without
// a move, or after maxSteps calls.
inline Walk walk(PathScratch& scratch, Rroomchar& c, Point start, const PathRoom& room, int maxSteps = 2000,
                 int idleLimit = 3) {
    Walk w;
    w.end = start;
    int idle = 0;
    for (int step = 0; step < maxSteps && idle < idleLimit; ++step) {
        if (w.end.x == c.goalX && w.end.y == c.goalY) break;
        const Point m = stepToward(scratch, c, w.end, room);
        if (m.x == 0 && m.y == 0) {
            ++idle;
            continue;
        }
        idle = 0;
        w.end = {w.end.x + m.x, w.end.y + m.y};
        w.moves.push_back(m);
        w.cells.push_back(w.end);
    }
    w.arrived = w.end.x == c.goalX && w.end.y == c.goalY;
    return w;
}

inline std::unique_ptr<PathScratch> newScratch() { return std::make_unique<PathScratch>(); }

}  // namespace tessaly::pathtest

namespace tessaly {
inline std::ostream& operator<<(std::ostream& os, const Point& p) { return os << '(' << p.x << ',' << p.y << ')'; }
}  // namespace tessaly
