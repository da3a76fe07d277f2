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
    Point original;
};

// Vertices are numbered in the order the sweep meets them; an edge runs from its upper
// vertex down to its lower one; crossing it rightward adds `delta` to the winding
// number (its contours running down it count 1 each, up it -1).
struct Segment {
    int upper = 0, lower = 0, delta = 0;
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
    int upper = 0, lower = 0;
    int winding = 0;  // of the gap to the right
    Gap gap;
};

class Sweep {
public:
    Sweep(std::vector<Vertex> vertices, std::vector<Segment> edges, bool nonZero)
        : v_(std::move(vertices)), edges_(std::move(edges)), nonZero_(nonZero) {}

    std::optional<std::vector<Point>> run() {
        // Edges by their upper vertex (they come sorted so) and by their lower one.
        startsAt_.assign(v_.size() + 1, 0);
        endsAt_.assign(v_.size() + 1, 0);
        for (const Segment& e : edges_) {
            ++startsAt_[size_t(e.upper) + 1];
            ++endsAt_[size_t(e.lower) + 1];
        }
        for (size_t i = 0; i < v_.size(); ++i) {
            startsAt_[i + 1] += startsAt_[i];
            endsAt_[i + 1] += endsAt_[i];
        }
        activeOf_.assign(edges_.size(), nullptr);
        ending_.assign(edges_.size(), 0);
        std::vector<int> fill(endsAt_.begin(), endsAt_.end() - 1);
        for (size_t i = 0; i < edges_.size(); ++i) ending_[size_t(fill[size_t(edges_[i].lower)]++)] = int(i);
        for (int p = 0; p < static_cast<int>(v_.size()); ++p)
            if (!visit(p) || broken_) return std::nullopt;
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

    // Whether the two edges have any point in common besides an end they share.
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
    Funnel* startFunnel(std::vector<int> stack, Side side) {
        return &funnels_.emplace_back(Funnel{std::move(stack), side});
    }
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

    // The sweep meets a point: the edges ending there (next to each other among the
    // active ones) leave, closing the gaps between them, and the edges starting there
    // come in, opening gaps between them; the gaps on either side go on, split, or join.
    bool visit(int p) {
        const int ending = endsAt_[size_t(p) + 1] - endsAt_[size_t(p)];
        if (ending == 0 && startsAt_[size_t(p)] == startsAt_[size_t(p) + 1]) return true;  // its edges cancelled out
        Active::iterator left, right;
        ActiveEdge* last = nullptr;  // the rightmost ending edge
        if (ending > 0) {
            ActiveEdge* any = activeOf_[size_t(ending_[size_t(endsAt_[size_t(p)])])];
            Active::iterator first = any ? active_.find(any) : active_.end();
            if (first == active_.end()) return false;
            while (first != active_.begin() && (*std::prev(first))->lower == p) --first;
            right = first;
            for (int i = 0; i < ending; ++i, ++right)
                if (right == active_.end() || (*right)->lower != p) return false;  // something runs between them
            left = previous(first);
            last = *std::prev(right);
            for (auto it = first; *it != last; ++it)
                if (filled((*it)->winding)) finish((*it)->gap, p);
            active_.erase(first, right);
        } else {
            right = active_.upper_bound(Order::At{p});
            left = previous(right);
        }
        if (through(left, p) || through(right, p)) return false;
        const int outside = left != active_.end() ? (*left)->winding : 0;
        Gap* leftGap = left != active_.end() && filled(outside) ? &(*left)->gap : nullptr;

        if (!startingEdges(p, outside)) return false;  // two of them overlap
        const std::vector<ActiveEdge*>& starting = starting_;
        const int rightWinding = starting.empty() ? outside : starting.back()->winding;
        if (last && last->winding != rightWinding) return false;
        if (!last && rightWinding != outside) return false;

        Gap rightGap;
        if (last) {
            if (leftGap) add(*leftGap, p, Side::right);
            if (filled(last->winding)) add(last->gap, p, Side::left);
            rightGap = last->gap;
            if (starting.empty() && leftGap) leftGap->merged = rightGap.funnel;  // the two gaps join below
        } else if (leftGap) {
            const auto [leftPiece, rightPiece] = split(*leftGap, p);
            *leftGap = {leftPiece, nullptr};
            rightGap = {rightPiece, nullptr};
        }
        if (starting.empty()) return !meet(left, right);
        for (size_t i = 0; i + 1 < starting.size(); ++i)
            if (filled(starting[i]->winding)) starting[i]->gap = {startFunnel({p}, Side::left), nullptr};
        starting.back()->gap = rightGap;
        Active::iterator placed = right;
        for (size_t i = starting.size(); i-- > 0;) {
            placed = active_.insert(placed, starting[i]);
            if (*placed != starting[i]) return false;  // an edge already there in its place
        }
        return !meet(left, placed) && !meet(std::prev(right), right);
    }

    // The edges starting at the point into starting_, left to right, with the windings of
    // the gaps right of them; false when two of them overlap.
    bool startingEdges(int p, int outside) {
        std::vector<int>& indices = startingIndices_;
        indices.clear();
        for (int i = startsAt_[size_t(p)]; i < startsAt_[size_t(p) + 1]; ++i) indices.push_back(i);
        auto turn = [&](int a, int b) {
            return orient(at(p), at(edges_[size_t(a)].lower), at(edges_[size_t(b)].lower));
        };
        std::sort(indices.begin(), indices.end(), [&](int a, int b) { return turn(a, b) < 0; });
        for (size_t i = 0; i + 1 < indices.size(); ++i)
            if (turn(indices[i], indices[i + 1]) == 0) return false;
        starting_.clear();
        int winding = outside;
        for (int i : indices) {
            const Segment& e = edges_[size_t(i)];
            winding += e.delta;
            ActiveEdge& edge = active(i);
            edge = {e.upper, e.lower, winding, {}};
            starting_.push_back(&edge);
        }
        return true;
    }
    ActiveEdge& active(int edge) {
        ActiveEdge*& slot = activeOf_[size_t(edge)];
        if (!slot) slot = &pool_.emplace_back();
        return *slot;
    }

    std::vector<Vertex> v_;
    std::vector<Segment> edges_;  // sorted by upper vertex
    bool nonZero_;
    std::vector<int> startsAt_, endsAt_;  // where each vertex's edges begin in edges_ and ending_
    std::vector<int> ending_;             // edge indices by lower vertex
    Active active_{Order{this}};
    std::deque<ActiveEdge> pool_;
    std::deque<Funnel> funnels_;
    std::vector<ActiveEdge*> activeOf_;
    std::vector<Point> triangles_;
    std::vector<int> startingIndices_;  // working space of startingEdges
    std::vector<ActiveEdge*> starting_;
    bool broken_ = false;  // a filled gap without a piece: never with outlines that pass the checks
};

std::optional<int64_t> onGrid(double value) {
    const double scaled = std::nearbyint(value * kGrid);
    if (!(std::abs(scaled) <= kLimit)) return std::nullopt;  // also not a number
    return static_cast<int64_t>(scaled);
}

}  // namespace

std::optional<std::vector<Point>> sweepTriangles(const std::vector<Contour>& contours, bool nonZero) {
    // The contours' points on the grid, zero-length edges dropped.
    std::vector<Vertex> points;
    std::vector<std::pair<size_t, size_t>> spans;
    for (const Contour& contour : contours) {
        const size_t first = points.size();
        for (const Point& p : contour) {
            const auto x = onGrid(p.x), y = onGrid(p.y);
            if (!x || !y) return std::nullopt;
            if (points.size() == first || points.back().x != *x || points.back().y != *y) points.push_back({*x, *y, p});
        }
        while (points.size() > first + 1 && points.back().x == points[first].x && points.back().y == points[first].y)
            points.pop_back();
        if (points.size() - first < 3)
            points.resize(first);  // no area: no part in the fill
        else
            spans.emplace_back(first, points.size());
    }
    // The distinct points, numbered in the order the sweep meets them.
    std::vector<int> order(points.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return before(points[size_t(a)], points[size_t(b)]); });
    std::vector<Vertex> vertices;
    std::vector<int> vertexOf(points.size());
    for (int i : order) {
        const Vertex& p = points[size_t(i)];
        if (vertices.empty() || vertices.back().x != p.x || vertices.back().y != p.y) vertices.push_back(p);
        vertexOf[size_t(i)] = static_cast<int>(vertices.size()) - 1;
    }
    // The edges, those between the same two points made one (a shared side of two
    // contours turning opposite ways leaves nothing).
    std::vector<Segment> edges;
    for (const auto& [first, end] : spans)
        for (size_t i = first; i < end; ++i) {
            const int a = vertexOf[i], b = vertexOf[i + 1 < end ? i + 1 : first];
            edges.push_back(a < b ? Segment{a, b, 1} : Segment{b, a, -1});
        }
    std::sort(edges.begin(), edges.end(), [](const Segment& a, const Segment& b) {
        return a.upper != b.upper ? a.upper < b.upper : a.lower < b.lower;
    });
    std::vector<Segment> merged;
    for (const Segment& e : edges) {
        if (!merged.empty() && merged.back().upper == e.upper && merged.back().lower == e.lower) {
            merged.back().delta += e.delta;
            if (merged.back().delta == 0) merged.pop_back();
        } else {
            merged.push_back(e);
        }
    }
    return Sweep(std::move(vertices), std::move(merged), nonZero).run();
}

}  // namespace tessaly::swf
