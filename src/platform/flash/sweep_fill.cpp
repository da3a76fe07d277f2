#include "platform/flash/sweep_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>

namespace tessaly::swf {

namespace {

// Points are worked on as integers on a grid of 1/65536 twip, so every orientation test
// below is exact (products of coordinate differences fit in 128 bits). Points further
// out than 2^36 twips are left to the general tessellator.
constexpr double kGrid = 65536;
constexpr double kLimit = 4503599627370496.0;  // 2^52 grid steps

using Wide = __int128;

struct Vertex {
    int64_t x = 0, y = 0;
    int prev = 0, next = 0;  // neighbours along the contour
    Point original;
};

// The sweep meets points by y, then x: as if its line were tilted a hair, so a
// horizontal edge is met from its left end and no two points are met at once.
bool before(const Vertex& a, const Vertex& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// > 0 when c lies left of the line from a to b (seen with y growing downward, the
// sweep's direction), < 0 right of it, 0 on it.
int orient(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Wide cross = Wide(b.x - a.x) * Wide(c.y - a.y) - Wide(b.y - a.y) * Wide(c.x - a.x);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

enum class Side { left, right };

// A monotone piece of the fill being triangulated as the sweep passes it: the points
// not yet cut off, the newest last. All but the first lie on one side (a reflex chain).
struct Funnel {
    std::vector<int> stack;
    Side side = Side::left;
};

// The gap right of an active edge, up to the next one. A filled gap holds its funnel,
// and, just after two filled gaps met at a point, the right one's funnel as well until
// the next point of the gap joins the two.
struct Gap {
    Funnel* funnel = nullptr;
    Funnel* merged = nullptr;
};

struct ActiveEdge {
    int upper = 0, lower = 0;  // upper is met first
    int winding = 0;           // of the gap to the right
    Gap gap;
};

class Sweep {
public:
    Sweep(std::vector<Vertex> vertices, bool nonZero) : v_(std::move(vertices)), nonZero_(nonZero) {}

    std::optional<std::vector<Point>> run() {
        std::vector<int> order(v_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return before(v_[size_t(a)], v_[size_t(b)]); });
        for (size_t i = 1; i < order.size(); ++i)
            if (!before(v_[size_t(order[i - 1])], v_[size_t(order[i])])) return std::nullopt;  // a shared point
        activeOf_.assign(v_.size(), nullptr);
        for (int index : order)
            if (!visit(index) || broken_) return std::nullopt;
        return std::move(triangles_);
    }

private:
    // Orders the active edges left to right. Two of them never cross (anything else
    // stops the sweep), so the order stays the same while they are both active.
    struct Order {
        using is_transparent = void;
        const Sweep* sweep;
        struct At {
            int vertex;
        };
        bool operator()(const ActiveEdge* a, const ActiveEdge* b) const { return sweep->leftOf(*a, *b); }
        // A point before an edge is left of it.
        bool operator()(At p, const ActiveEdge* e) const { return sweep->side(*e, p.vertex) > 0; }
        bool operator()(const ActiveEdge* e, At p) const { return sweep->side(*e, p.vertex) < 0; }
    };
    using Active = std::set<ActiveEdge*, Order>;

    const Vertex& at(int i) const { return v_[size_t(i)]; }
    int side(const ActiveEdge& e, int p) const { return orient(at(e.upper), at(e.lower), at(p)); }

    bool leftOf(const ActiveEdge& a, const ActiveEdge& b) const {
        if (&a == &b) return false;
        if (a.upper == b.upper) return orient(at(a.upper), at(a.lower), at(b.lower)) < 0;
        if (before(at(a.upper), at(b.upper))) return side(a, b.upper) < 0;
        return side(b, a.upper) > 0;
    }

    bool filled(int winding) const { return nonZero_ ? winding != 0 : (winding & 1) != 0; }
    // Crossing an edge rightward adds 1 when its contour runs with the sweep there.
    int step(int from, int to) const { return before(at(from), at(to)) ? 1 : -1; }

    // Whether the two edges have any point in common besides an end they share as
    // neighbours along a contour.
    bool meet(const ActiveEdge& a, const ActiveEdge& b) const {
        const int ends[2][2] = {{a.upper, a.lower}, {b.upper, b.lower}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k)
                if (ends[0][i] == ends[1][k]) {
                    const Vertex &s = at(ends[0][i]), &p = at(ends[0][1 - i]), &q = at(ends[1][1 - k]);
                    const Wide dot = Wide(p.x - s.x) * Wide(q.x - s.x) + Wide(p.y - s.y) * Wide(q.y - s.y);
                    return orient(s, p, q) == 0 && dot > 0;  // overlapping from the shared end
                }
        const Vertex &p1 = at(a.upper), &p2 = at(a.lower), &q1 = at(b.upper), &q2 = at(b.lower);
        const int d1 = orient(q1, q2, p1), d2 = orient(q1, q2, p2), d3 = orient(p1, p2, q1), d4 = orient(p1, p2, q2);
        if (d1 * d2 < 0 && d3 * d4 < 0) return true;
        auto within = [](const Vertex& s, const Vertex& t, const Vertex& p) {
            return std::min(s.x, t.x) <= p.x && p.x <= std::max(s.x, t.x) && std::min(s.y, t.y) <= p.y &&
                   p.y <= std::max(s.y, t.y);
        };
        return (d1 == 0 && within(q1, q2, p1)) || (d2 == 0 && within(q1, q2, p2)) || (d3 == 0 && within(p1, p2, q1)) ||
               (d4 == 0 && within(p1, p2, q2));
    }
    bool meet(Active::iterator a, Active::iterator b) const {
        return a != active_.end() && b != active_.end() && meet(**a, **b);
    }
    // Whether the point lies on the edge (a point of another edge is never met inside one).
    bool through(Active::iterator e, int p) const { return e != active_.end() && side(**e, p) == 0; }
    Active::iterator previous(Active::iterator it) { return it == active_.begin() ? active_.end() : std::prev(it); }

    // Triangulation of the monotone pieces, as the sweep meets their points.
    void triangle(int a, int b, int c) {
        if (orient(at(a), at(b), at(c)) == 0) return;
        triangles_.insert(triangles_.end(), {at(a).original, at(b).original, at(c).original});
    }
    Funnel* startFunnel(std::vector<int> stack, Side side) { return &funnels_.emplace_back(Funnel{std::move(stack), side}); }
    // The point continues one side of the piece: what it sees of that side's reflex chain,
    // or all of the other side's chain, is cut off in triangles.
    void add(Funnel& f, int p, Side side) {
        std::vector<int>& s = f.stack;
        if (s.size() == 1) {
            f.side = side;
        } else if (side != f.side) {
            for (size_t i = 0; i + 1 < s.size(); ++i) triangle(s[i], s[i + 1], p);
            s = {s.back()};
            f.side = side;
        } else {
            int last = s.back();
            s.pop_back();
            const int convex = side == Side::left ? -1 : 1;
            while (!s.empty() && orient(at(s.back()), at(last), at(p)) == convex) {
                triangle(s.back(), last, p);
                last = s.back();
                s.pop_back();
            }
            s.push_back(last);
        }
        s.push_back(p);
    }
    // The point closes the piece at its bottom.
    void finish(Funnel& f, int p) {
        for (size_t i = 0; i + 1 < f.stack.size(); ++i) triangle(f.stack[i], f.stack[i + 1], p);
        std::vector<int>().swap(f.stack);
    }
    // The point lies on the gap's left or right edge.
    void add(Gap& g, int p, Side side) {
        if (!g.funnel) {
            broken_ = true;
            return;
        }
        if (g.merged) {
            // The point joins the two pieces that met: the one on its side ends here.
            Funnel* ending = side == Side::left ? g.funnel : g.merged;
            Funnel* going = side == Side::left ? g.merged : g.funnel;
            finish(*ending, p);
            g = {going, nullptr};
        }
        add(*g.funnel, p, side);
    }
    void finish(Gap& g, int p) {
        if (!g.funnel) {
            broken_ = true;
            return;
        }
        finish(*g.funnel, p);
        if (g.merged) finish(*g.merged, p);
        g = {};
    }
    // The point lies inside the gap and starts two edges downward: the gap is cut into
    // a left and a right piece along a diagonal to the gap's newest point.
    std::pair<Funnel*, Funnel*> split(Gap& g, int p) {
        if (!g.funnel) {
            broken_ = true;
            return {};
        }
        if (g.merged) {
            add(*g.funnel, p, Side::right);
            add(*g.merged, p, Side::left);
            return {g.funnel, g.merged};
        }
        Funnel* f = g.funnel;
        const int newest = f->stack.back();
        if (f->stack.size() == 1 || f->side == Side::left) {
            Funnel* left = startFunnel({newest, p}, Side::right);
            add(*f, p, Side::left);
            return {left, f};
        }
        Funnel* right = startFunnel({newest, p}, Side::left);
        add(*f, p, Side::right);
        return {f, right};
    }

    bool visit(int p) {
        const Vertex& v = at(p);
        const bool fromPrev = before(at(v.prev), v), fromNext = before(at(v.next), v);
        if (fromPrev && fromNext) return end(p);
        if (!fromPrev && !fromNext) return start(p);
        return pass(p, fromPrev ? v.prev : p, fromPrev ? v.next : v.prev);
    }

    // Edges are known by the contour point they leave from.
    ActiveEdge*& activeEdge(int from) { return activeOf_[size_t(from)]; }

    // One edge ends at the point and the next goes on below it.
    bool pass(int p, int endingFrom, int below) {
        ActiveEdge* e = activeEdge(endingFrom);
        if (!e) return false;
        const Active::iterator it = active_.find(e);
        if (it == active_.end()) return false;
        const Active::iterator left = previous(it), right = std::next(it);
        if (through(left, p) || through(right, p)) return false;
        e->upper = p;
        e->lower = below;
        activeEdge(endingFrom == p ? at(p).prev : p) = e;
        if (left != active_.end() && filled((*left)->winding)) add((*left)->gap, p, Side::right);
        if (filled(e->winding)) add(e->gap, p, Side::left);
        return !meet(left, it) && !meet(it, right);
    }

    // Two edges start at the point going downward.
    bool start(int p) {
        const Vertex& v = at(p);
        const Active::iterator right = active_.upper_bound(Order::At{p});
        const Active::iterator left = previous(right);
        if (through(left, p)) return false;
        const int turn = orient(v, at(v.prev), at(v.next));
        if (turn == 0) return false;  // the two edges overlap
        // The left one of the two runs to prev when next lies right of the line to prev.
        const int leftLower = turn < 0 ? v.prev : v.next, rightLower = turn < 0 ? v.next : v.prev;
        const int outside = left != active_.end() ? (*left)->winding : 0;
        auto direction = [&](int lower) { return lower == v.next ? step(p, lower) : step(lower, p); };
        ActiveEdge* l = &edges_.emplace_back(ActiveEdge{p, leftLower, outside + direction(leftLower), {}});
        ActiveEdge* r = &edges_.emplace_back(ActiveEdge{p, rightLower, l->winding + direction(rightLower), {}});
        activeEdge(leftLower == v.next ? p : v.prev) = l;
        activeEdge(rightLower == v.next ? p : v.prev) = r;
        const Active::iterator rightIt = active_.insert(right, r);
        const Active::iterator leftIt = active_.insert(rightIt, l);
        if (*rightIt != r || *leftIt != l) return false;  // an edge already there in their place
        if (filled(outside) && left != active_.end()) {
            const auto [leftPiece, rightPiece] = split((*left)->gap, p);
            (*left)->gap = {leftPiece, nullptr};
            r->gap = {rightPiece, nullptr};
        }
        if (filled(l->winding)) l->gap = {startFunnel({p}, Side::left), nullptr};
        return !meet(left, leftIt) && !meet(rightIt, right);
    }

    // Two edges end at the point.
    bool end(int p) {
        ActiveEdge *a = activeEdge(at(p).prev), *b = activeEdge(p);
        if (!a || !b) return false;
        Active::iterator first = active_.find(a), second = active_.find(b);
        if (first == active_.end() || second == active_.end()) return false;
        if (std::next(second) == first) std::swap(first, second);
        if (std::next(first) != second) return false;  // something runs between them
        const Active::iterator left = previous(first), right = std::next(second);
        if (through(left, p) || through(right, p)) return false;
        ActiveEdge &l = **first, &r = **second;
        if (filled(l.winding)) finish(l.gap, p);
        const int outside = left != active_.end() ? (*left)->winding : 0;
        if (outside != r.winding) return false;
        if (left != active_.end() && filled(outside)) {
            Gap& g = (*left)->gap;
            add(g, p, Side::right);
            add(r.gap, p, Side::left);
            g.merged = r.gap.funnel;
        }
        active_.erase(first);
        active_.erase(second);
        return !meet(left, right);
    }

    std::vector<Vertex> v_;
    bool nonZero_;
    Active active_{Order{this}};
    std::deque<ActiveEdge> edges_;
    std::deque<Funnel> funnels_;
    std::vector<ActiveEdge*> activeOf_;
    std::vector<Point> triangles_;
    bool broken_ = false;  // a filled gap without a piece: never with outlines that pass the checks
};

std::optional<int64_t> onGrid(double value) {
    const double scaled = std::nearbyint(value * kGrid);
    if (!(std::abs(scaled) <= kLimit)) return std::nullopt;  // also not a number
    return static_cast<int64_t>(scaled);
}

}  // namespace

std::optional<std::vector<Point>> sweepTriangles(const std::vector<Contour>& contours, bool nonZero) {
    std::vector<Vertex> vertices;
    for (const Contour& contour : contours) {
        const size_t first = vertices.size();
        for (const Point& p : contour) {
            const auto x = onGrid(p.x), y = onGrid(p.y);
            if (!x || !y) return std::nullopt;
            if (vertices.size() > first && vertices.back().x == *x && vertices.back().y == *y) continue;
            vertices.push_back({*x, *y, 0, 0, p});
        }
        while (vertices.size() > first + 1 && vertices.back().x == vertices[first].x &&
               vertices.back().y == vertices[first].y)
            vertices.pop_back();
        const size_t count = vertices.size() - first;
        if (count < 3) {  // no area: no part in the fill
            vertices.resize(first);
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            vertices[first + i].prev = static_cast<int>(first + (i + count - 1) % count);
            vertices[first + i].next = static_cast<int>(first + (i + 1) % count);
        }
    }
    return Sweep(std::move(vertices), nonZero).run();
}

}  // namespace tessaly::swf
