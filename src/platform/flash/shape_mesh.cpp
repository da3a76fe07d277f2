/*
 * Turns a shape's edges into triangles for each fill and polylines for each line style.
 * fillContours gathers the edges bordering one fill, reversing those that have it as fill0, and
 * chains them into closed outlines by matching each end to an unused edge's start, flattening
 * curves on the way. fillTriangles triangulates the outlines with the sweep when it accepts them
 * and otherwise with the tessellator, cutting large fills into vertical slabs. pairTriangles then
 * joins neighbouring triangles into quads. morphAt blends a morph shape into a plain Shape that
 * buildMesh meshes the same way.
 */
#include "platform/flash/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/flash/sweep_fill.h"

namespace tessaly::swf {

namespace {

// Curves split into at most this many segments however large they are drawn.
constexpr int kMaxSegments = 64;

// The sweep tessellator's time grows with the square of a region's size, so a fill of
// many points is cut into vertical slabs of about this many points each ...
constexpr size_t kPointsPerSlab = 600;
// ... along lines the outlines cross at most this often (each crossing adds a stretch
// of outline along the cut, and many of them cost more than the cut saves).
constexpr int kMaxCrossingsPerCut = 16;

// Points that coincide within 1/16 of a twip share a key.
int64_t pointKey(Point p) {
    // x and y are rounded to sixteenths of a twip. y is masked to the low 32 bits so a negative
    // value cannot reach x's bits above it; (1.5, 2) gives x 24 and y 32.
    return (static_cast<int64_t>(std::llround(p.x * 16)) << 32) ^ (std::llround(p.y * 16) & 0xFFFFFFFF);
}

// The same curve walked backwards; the control point stays.
Edge reversed(const Edge& e) { return {e.to, e.control, e.from, e.curved}; }

double lerp(double a, double b, double t) { return a + (b - a) * t; }
Point lerp(Point a, Point b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

uint8_t lerpByte(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(lerp(a, b, t))); }
Rgba lerp(Rgba a, Rgba b, double t) {
    return {lerpByte(a.r, b.r, t), lerpByte(a.g, b.g, t), lerpByte(a.b, b.b, t), lerpByte(a.a, b.a, t)};
}

Matrix lerp(const Matrix& a, const Matrix& b, double t) {
    return {lerp(a.a, b.a, t), lerp(a.b, b.b, t), lerp(a.c, b.c, t), lerp(a.d, b.d, t), lerp(a.tx, b.tx, t),
            lerp(a.ty, b.ty, t)};
}

FillStyle lerp(const FillStyle& a, const FillStyle& b, double t) {
    // The kind and every other field come from a. Stops blend pairwise up to the shorter list, so
    // any extra stops of a are kept unchanged.
    FillStyle f = a;
    f.colour = lerp(a.colour, b.colour, t);
    f.matrix = lerp(a.matrix, b.matrix, t);
    for (size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
        f.stops[i].ratio = lerpByte(a.stops[i].ratio, b.stops[i].ratio, t);
        f.stops[i].colour = lerp(a.stops[i].colour, b.stops[i].colour, t);
    }
    return f;
}

// The part of a closed outline with x >= cut (keepRight) or x <= cut. The stretches
// added along the cut keep the winding number of every point beside it. A crossing
// is worked out from the edge's left end, so both slabs of a cut share its points.
Contour clipAt(const Contour& in, double cut, bool keepRight) {
    Contour out;
    auto inside = [&](Point p) { return keepRight ? p.x >= cut : p.x <= cut; };
    for (size_t i = 0; i < in.size(); ++i) {
        const Point a = in[(i + in.size() - 1) % in.size()], b = in[i];
        // An edge whose ends lie on opposite sides gives a crossing point. Their x values then
        // differ, so the division is nonzero; cutting a=(0,0) to b=(10,4) at 5 gives (5, 2).
        if (inside(a) != inside(b)) {
            const Point& left = a.x < b.x ? a : b;
            const Point& right = a.x < b.x ? b : a;
            out.push_back({cut, left.y + (right.y - left.y) * ((cut - left.x) / (right.x - left.x))});
        }
        if (inside(b)) out.push_back(b);
    }
    return out;
}

// Where to cut: evenly spaced lines that few edges cross.
std::vector<double> slabCuts(const std::vector<Contour>& contours, size_t points) {
    // One candidate line per 600 points, rounded down: 1800 points give 3 candidates, spaced a
    // quarter of the width apart.
    const int candidates = static_cast<int>(points / kPointsPerSlab);
    if (candidates < 1) return {};
    double xMin = INFINITY, xMax = -INFINITY;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
        }
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || xMax <= xMin) return {};
    const double step = (xMax - xMin) / (candidates + 1);
    std::vector<int> crossings(size_t(candidates), 0);
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const Point &a = c[i], &b = c[(i + 1) % c.size()];
            // Candidates strictly between the edge's ends.
            const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
            // Only the candidates near the edge's span are tested. With xMin 0, step 10 and an
            // edge from x 15 to 32, first is 1 and last is 4, so the lines at 20, 30 and 40 are
            // tested and 20 and 30 count as crossed.
            const int first = std::max(0, static_cast<int>(std::floor((lo - xMin) / step)));
            const int last = std::min(candidates, static_cast<int>(std::ceil((hi - xMin) / step)));
            for (int k = first; k < last; ++k) {
                const double x = xMin + step * (k + 1);
                if (lo < x && x < hi) ++crossings[size_t(k)];
            }
        }
    std::vector<double> cuts;
    for (int k = 0; k < candidates; ++k)
        if (crossings[size_t(k)] <= kMaxCrossingsPerCut) cuts.push_back(xMin + step * (k + 1));
    return cuts;
}

}  // namespace

std::optional<std::vector<Point>> fillTriangles(const std::vector<Contour>& contours, bool nonZero,
                                                Tessellator& tessellator) {
    // Outlines that neither cross nor touch (most shapes) are filled by our own sweep, in
    // n log n time; the general tessellator takes the rest.
    if (std::optional<std::vector<Point>> swept = sweepTriangles(contours, nonZero)) return std::move(*swept);
    // Outlines the sweep refused that have too many points are refused whole, and buildMesh counts
    // the fill as left out.
    size_t points = 0;
    for (const Contour& c : contours) points += c.size();
    if (points > kMaxCrossingFillPoints) return std::nullopt;
    const std::vector<double> cuts = slabCuts(contours, points);
    // Too few points, or no usable cut, means one tessellation of everything.
    if (cuts.empty()) return tessellator.triangles(contours, nonZero);
    std::vector<Point> triangles;
    // n cuts make n + 1 slabs. The first and last slabs are open to the left and right, so every
    // point lies in some slab.
    for (size_t slab = 0; slab <= cuts.size(); ++slab) {
        const double left = slab == 0 ? -INFINITY : cuts[slab - 1];
        const double right = slab == cuts.size() ? INFINITY : cuts[slab];
        std::vector<Contour> pieces;
        for (const Contour& c : contours) {
            const auto [lo, hi] = std::minmax_element(c.begin(), c.end(), [](Point a, Point b) { return a.x < b.x; });
            // Outlines wholly outside the slab are skipped, and the others are cut only on the
            // sides they cross.
            if (hi->x < left || lo->x > right) continue;
            Contour piece = lo->x < left ? clipAt(c, left, true) : c;
            if (hi->x > right) piece = clipAt(piece, right, false);
            if (piece.size() >= 3) pieces.push_back(std::move(piece));
        }
        if (pieces.empty()) continue;
        const std::vector<Point> part = tessellator.triangles(pieces, nonZero);
        triangles.insert(triangles.end(), part.begin(), part.end());
    }
    return triangles;
}

std::vector<Point> pairTriangles(const std::vector<Point>& triangles) {
    auto same = [](Point a, Point b) { return a.x == b.x && a.y == b.y; };
    std::vector<Point> quads;
    quads.reserve(triangles.size() * 4 / 3 + 4);
    // Only a triangle and the one right after it are tried together. When they share an edge a-c,
    // the quad is a, b, c, d, with b and d the corners off that edge, so its points run round its
    // outline. An unpaired triangle becomes a quad that repeats its last corner.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point* t = &triangles[i];
        bool paired = false;
        if (i + 5 < triangles.size()) {
            const Point* u = &triangles[i + 3];
            for (int k = 0; k < 3 && !paired; ++k) {
                const Point a = t[k], c = t[(k + 1) % 3], b = t[(k + 2) % 3];
                for (int m = 0; m < 3 && !paired; ++m) {
                    const Point x = u[m], y = u[(m + 1) % 3], d = u[(m + 2) % 3];
                    if ((same(x, a) && same(y, c)) || (same(x, c) && same(y, a))) {
                        quads.insert(quads.end(), {a, b, c, d});
                        paired = true;
                    }
                }
            }
        }
        if (paired) i += 3;
        else quads.insert(quads.end(), {t[0], t[1], t[2], t[2]});
    }
    return quads;
}

void flattenEdge(const Edge& edge, double tolerance, Contour& out) {
    if (!edge.curved) {
        out.push_back(edge.to);
        return;
    }
    // A quadratic's chord error with n equal steps is |p0 - 2p1 + p2| / (4 n^2).
    const double ddx = edge.from.x - 2 * edge.control.x + edge.to.x;
    const double ddy = edge.from.y - 2 * edge.control.y + edge.to.y;
    const double bend = std::hypot(ddx, ddy);
    const double wanted = std::sqrt(bend / (4 * std::max(tolerance, 1e-6)));
    const int steps = static_cast<int>(std::clamp(std::ceil(wanted), 1.0, double(kMaxSegments)));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        out.push_back({u * u * edge.from.x + 2 * u * t * edge.control.x + t * t * edge.to.x,
                       u * u * edge.from.y + 2 * u * t * edge.control.y + t * t * edge.to.y});
    }
}

std::vector<Contour> fillContours(const Shape& shape, int fill, double tolerance) {
    std::vector<Edge> edges;
    for (const ShapePath& path : shape.paths) {
        // Edges with the fill on side 1 are kept as given and those with it on side 0 are
        // reversed, so the fill lies on the same side of all of them. A path with the fill on both
        // sides adds both directions.
        if (path.fill1 == fill)
            edges.insert(edges.end(), path.edges.begin(), path.edges.end());
        if (path.fill0 == fill)
            for (const Edge& e : path.edges) edges.push_back(reversed(e));
    }
    std::unordered_multimap<int64_t, size_t> byStart;
    byStart.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) byStart.emplace(pointKey(edges[i].from), i);
    std::vector<bool> used(edges.size(), false);
    // Returns the first unused edge that starts at p and marks it used, or -1 when none is left.
    auto takeFrom = [&](Point p) -> long {
        auto [first, last] = byStart.equal_range(pointKey(p));
        for (auto it = first; it != last; ++it)
            if (!used[it->second]) {
                used[it->second] = true;
                return static_cast<long>(it->second);
            }
        return -1;
    };
    std::vector<Contour> contours;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        // The contour starts at the edge's start point, and flattenEdge appends the rest.
        Contour contour{edges[i].from};
        const int64_t startKey = pointKey(edges[i].from);
        long current = static_cast<long>(i);
        while (true) {
            flattenEdge(edges[size_t(current)], tolerance, contour);
            // The outline is closed once an edge ends on the starting key, which means within a
            // sixteenth of a twip of the start.
            if (pointKey(edges[size_t(current)].to) == startKey) break;
            current = takeFrom(edges[size_t(current)].to);
            if (current < 0) break;  // an open outline is closed by a straight edge
        }
        if (contour.size() >= 3) contours.push_back(std::move(contour));
    }
    return contours;
}

ShapeMesh buildMesh(const Shape& shape, double tolerance, Tessellator& tessellator) {
    ShapeMesh mesh;
    // Fill indices run from 1 to fills.size(), the same numbering the paths' fill0 and fill1 use.
    for (int fill = 1; fill <= static_cast<int>(shape.fills.size()); ++fill) {
        const std::vector<Contour> contours = fillContours(shape, fill, tolerance);
        if (contours.empty()) continue;
        std::optional<std::vector<Point>> triangles = fillTriangles(contours, shape.nonZero, tessellator);
        // A fill that fillTriangles refused is counted and left out, and the other fills are still
        // built.
        if (!triangles) {
            ++mesh.fillsLeftOut;
            continue;
        }
        FillMesh f{fill, std::move(*triangles), {}};
        f.quads = pairTriangles(f.triangles);
        if (!f.triangles.empty()) mesh.fills.push_back(std::move(f));
    }
    for (const ShapePath& path : shape.paths) {
        if (path.line <= 0 || path.line > static_cast<int>(shape.lines.size())) continue;
        LineMesh* lines = nullptr;
        for (LineMesh& l : mesh.lines)
            if (l.line == path.line) lines = &l;
        if (!lines) lines = &mesh.lines.emplace_back(LineMesh{path.line, {}});
        Contour polyline;
        for (const Edge& e : path.edges) {
            // A new polyline starts wherever an edge does not begin where the previous one ended;
            // polylines of a single point are dropped.
            if (polyline.empty() || pointKey(polyline.back()) != pointKey(e.from)) {
                if (polyline.size() >= 2) lines->polylines.push_back(polyline);
                polyline = {e.from};
            }
            flattenEdge(e, tolerance, polyline);
        }
        if (polyline.size() >= 2) lines->polylines.push_back(std::move(polyline));
    }
    return mesh;
}

Shape morphAt(const MorphShape& morph, double t) {
    // The start shape is copied whole, so paths, fill kinds and the style indices all come from
    // it.
    Shape shape = morph.start;
    shape.bounds = {lerp(morph.start.bounds.xMin, morph.end.bounds.xMin, t),
                    lerp(morph.start.bounds.xMax, morph.end.bounds.xMax, t),
                    lerp(morph.start.bounds.yMin, morph.end.bounds.yMin, t),
                    lerp(morph.start.bounds.yMax, morph.end.bounds.yMax, t)};
    for (size_t i = 0; i < shape.fills.size() && i < morph.end.fills.size(); ++i)
        shape.fills[i] = lerp(morph.start.fills[i], morph.end.fills[i], t);
    for (size_t i = 0; i < shape.lines.size() && i < morph.end.lines.size(); ++i) {
        shape.lines[i].width = lerp(morph.start.lines[i].width, morph.end.lines[i].width, t);
        shape.lines[i].colour = lerp(morph.start.lines[i].colour, morph.end.lines[i].colour, t);
    }
    // End edges pair with start edges in order; a straight edge paired with a curve
    // bends through its midpoint, which the reader already stores as its control.
    std::vector<const Edge*> ends;
    for (const ShapePath& path : morph.end.paths)
        for (const Edge& e : path.edges) ends.push_back(&e);
    size_t index = 0;
    for (ShapePath& path : shape.paths)
        for (Edge& e : path.edges) {
            // When the end shape has fewer edges, the remaining start edges stay where they are.
            if (index >= ends.size()) return shape;
            const Edge& end = *ends[index++];
            // An edge that is curved in either shape is curved in between.
            e.curved = e.curved || end.curved;
            e.from = lerp(e.from, end.from, t);
            e.control = lerp(e.control, end.control, t);
            e.to = lerp(e.to, end.to, t);
        }
    return shape;
}

}  // namespace tessaly::swf
