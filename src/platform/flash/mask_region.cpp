/*
 * Keeps a mask as triangles of positive area and cuts convex polygons to them. fromPolygons gives
 * every outline of non-zero area the same turn and triangulates their union with fillTriangles.
 * add stores each triangle with its box and widens bounds_. clip and clipToRect both cut with
 * keepLeft, once per edge of a triangle or rectangle, and interpolate each vertex's values at the
 * crossings.
 */
#include "platform/flash/mask_region.h"

#include <algorithm>
#include <cmath>

namespace tessaly::swf {

namespace {

// Twice the signed area of a, b, c; it is zero when the three are collinear.
double area2(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool before(Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// Which side of the line through a and b p lies on (positive: left, as a runs to b).
// Worked out from the line's lower end whichever way it is given, so two triangles
// sharing an edge cut a polygon at exactly the same points: no seam, no pixel twice.
double side(Point a, Point b, Point p) {
    if (before(b, a)) return -area2(b, a, p);
    return area2(a, b, p);
}

ClipVertex between(const ClipVertex& p, double sideP, const ClipVertex& q, double sideQ) {
    // Ordering the ends the same way makes an edge walked in either direction yield the very same
    // crossing.
    if (before(q.at, p.at)) return between(q, sideQ, p, sideP);
    // In keepLeft's calls one side is negative and the other is not, so the divisor is nonzero:
    // sides 2 and -6 give t = 0.25.
    const double t = sideP / (sideP - sideQ);
    ClipVertex out;
    out.at = {p.at.x + (q.at.x - p.at.x) * t, p.at.y + (q.at.y - p.at.y) * t};
    for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = p.values[i] + (q.values[i] - p.values[i]) * t;
    return out;
}

// One step of polygon clipping: keeps the part on the left of a -> b.
void keepLeft(const ClipPolygon& in, Point a, Point b, ClipPolygon& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const ClipVertex& previous = in[(i + in.size() - 1) % in.size()];
        const ClipVertex& current = in[i];
        const double sidePrevious = side(a, b, previous.at), sideCurrent = side(a, b, current.at);
        // A vertex on the line counts as kept. A crossing point is added wherever the outline
        // passes from one side to the other.
        if (sideCurrent >= 0) {
            if (sidePrevious < 0) out.push_back(between(previous, sidePrevious, current, sideCurrent));
            out.push_back(current);
        } else if (sidePrevious >= 0) {
            out.push_back(between(previous, sidePrevious, current, sideCurrent));
        }
    }
}

Rect boxOf(const ClipPolygon& polygon) {
    // Reads the first vertex, so the polygon must not be empty.
    Rect box{polygon[0].at.x, polygon[0].at.x, polygon[0].at.y, polygon[0].at.y};
    for (const ClipVertex& v : polygon) {
        box.xMin = std::min(box.xMin, v.at.x);
        box.xMax = std::max(box.xMax, v.at.x);
        box.yMin = std::min(box.yMin, v.at.y);
        box.yMax = std::max(box.yMax, v.at.y);
    }
    return box;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

double signedArea(const Contour& c) {
    double sum = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point &p = c[i], &q = c[(i + 1) % c.size()];
        // Shoelace sum: the unit square (0,0),(1,0),(1,1),(0,1) gives an area of 1.
        sum += p.x * q.y - q.x * p.y;
    }
    return sum / 2;
}

}  // namespace

ClipPolygon clipToRect(const ClipPolygon& polygon, const Rect& rect) {
    // Taken in this order, the corners put the rectangle's inside on the left of each edge, which
    // is the side keepLeft keeps.
    const Point corners[4] = {{rect.xMin, rect.yMin}, {rect.xMax, rect.yMin}, {rect.xMax, rect.yMax}, {rect.xMin, rect.yMax}};
    ClipPolygon piece = polygon, scratch;
    for (int edge = 0; edge < 4 && piece.size() >= 3; ++edge) {
        keepLeft(piece, corners[edge], corners[(edge + 1) % 4], scratch);
        std::swap(piece, scratch);
    }
    // Fewer than three vertices left means no part of the polygon lies inside.
    if (piece.size() < 3) piece.clear();
    return piece;
}

std::optional<MaskRegion> MaskRegion::fromPolygons(const std::vector<Contour>& polygons, Tessellator& tessellator) {
    MaskRegion region;
    std::vector<Contour> outlines;
    for (const Contour& polygon : polygons) {
        const double area = signedArea(polygon);
        // Outlines with fewer than three points, zero area or non-finite coordinates add nothing.
        if (polygon.size() < 3 || !std::isfinite(area) || area == 0) continue;
        Contour& outline = outlines.emplace_back(polygon);
        // Reversing a negative outline gives every outline a positive signed area.
        if (area < 0) std::reverse(outline.begin(), outline.end());
    }
    // A lone triangle is stored directly, without tessellating.
    if (outlines.size() == 1 && outlines[0].size() == 3) {
        region.add(outlines[0][0], outlines[0][1], outlines[0][2]);
        return region;
    }
    if (outlines.empty()) return region;
    // All outlines turn the same way, so the non-zero rule fills their union.
    const std::optional<std::vector<Point>> triangles = fillTriangles(outlines, true, tessellator);
    if (!triangles) return std::nullopt;
    // The result is a flat list of corner triples.
    for (size_t i = 0; i + 2 < triangles->size(); i += 3)
        region.add((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]);
    return region;
}

void MaskRegion::add(Point a, Point b, Point c) {
    const double area = area2(a, b, c);
    if (area == 0 || !std::isfinite(area)) return;
    // Swapping makes the area positive, so each triangle's inside lies on the left of every
    // corner-to-corner edge that keepLeft uses.
    if (area < 0) std::swap(b, c);
    const Rect box{std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                   std::max({a.y, b.y, c.y})};
    triangles_.push_back({{a, b, c}, box});
    bounds_ = bounds_ ? Rect{std::min(bounds_->xMin, box.xMin), std::max(bounds_->xMax, box.xMax),
                             std::min(bounds_->yMin, box.yMin), std::max(bounds_->yMax, box.yMax)}
                      : box;
}

void MaskRegion::clip(const ClipPolygon& polygon, std::vector<ClipPolygon>& out) const {
    // A region with no triangles has no bounds and returns no pieces.
    if (polygon.size() < 3 || !bounds_) return;
    const Rect box = boxOf(polygon);
    if (!overlap(box, *bounds_)) return;
    ClipPolygon piece, scratch;
    for (const Triangle& t : triangles_) {
        if (!overlap(box, t.box)) continue;
        // Each triangle cuts from the whole polygon, giving at most one piece per triangle.
        // Triangles that share an edge cut it at the same points.
        piece = polygon;
        for (int edge = 0; edge < 3 && piece.size() >= 3; ++edge) {
            keepLeft(piece, t.corners[size_t(edge)], t.corners[size_t((edge + 1) % 3)], scratch);
            std::swap(piece, scratch);
        }
        if (piece.size() >= 3) out.push_back(piece);
    }
}

}  // namespace tessaly::swf
