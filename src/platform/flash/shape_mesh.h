// Shapes turned into what a canvas draws: each fill style's area as triangles, each
// line style's edges as polylines, curves flattened to a tolerance.
#pragma once

#include <optional>
#include <vector>

#include "platform/flash/swf_types.h"

namespace tessaly::swf {

using Contour = std::vector<Point>;

// Fills closed contours by a winding rule and returns triangles, three points each.
class Tessellator {
public:
    virtual ~Tessellator() = default;
    virtual std::vector<Point> triangles(const std::vector<Contour>& contours, bool nonZero) = 0;
};

struct FillMesh {
    int fill = 0;  // 1-based index into the shape's fills
    std::vector<Point> triangles;
    // The same triangles as quads, four points each: (a, b, c, d) is the triangles
    // (a, b, c) and (a, c, d); a triangle left alone repeats its last point.
    std::vector<Point> quads;
};

struct LineMesh {
    int line = 0;  // 1-based index into the shape's lines
    std::vector<Contour> polylines;
};

struct ShapeMesh {
    std::vector<FillMesh> fills;
    std::vector<LineMesh> lines;
    int fillsLeftOut = 0;  // fills fillTriangles refused
};

// Appends the points after edge.from: the end, or the flattened curve; the largest
// distance of the polyline from the curve stays under tolerance.
void flattenEdge(const Edge& edge, double tolerance, Contour& out);
// The closed outlines of one fill style: edges with the style on their right side as
// they run, the others reversed, chained end to start.
std::vector<Contour> fillContours(const Shape& shape, int fill, double tolerance);
// Triangles (three points each) paired into quads where one follows another across a
// shared edge: about half as many pieces for a canvas to draw.
std::vector<Point> pairTriangles(const std::vector<Point>& triangles);
// The triangles filling the contours by the rule: by our own sweep when no two edges
// cross (sweep_fill.h), else by the tessellator, a large fill in slabs (the same area,
// found much faster). The tessellator's time grows with the square of the points where
// edges cross, so such a fill of more than kMaxCrossingFillPoints is refused (nullopt).
constexpr size_t kMaxCrossingFillPoints = 8192;
std::optional<std::vector<Point>> fillTriangles(const std::vector<Contour>& contours, bool nonZero,
                                                Tessellator& tessellator);
ShapeMesh buildMesh(const Shape& shape, double tolerance, Tessellator& tessellator);
// The shape a morph shows at ratio t (0 = start, 1 = end).
Shape morphAt(const MorphShape& morph, double t);

}  // namespace tessaly::swf
