// A mask layer's filled area, kept as triangles that do not overlap, and the cutting of
// convex polygons drawn under it to that area. The pieces are plain polygons again, so
// every canvas draws a masked layer the same way.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/flash/shape_mesh.h"

namespace tessaly::swf {

// A corner of a drawn polygon: its place and what is interpolated across it (colour
// channels, texture coordinates).
struct ClipVertex {
    Point at;
    std::array<double, 6> values{};
};
using ClipPolygon = std::vector<ClipVertex>;

// The part of the convex `polygon` inside the rectangle (empty when none is).
ClipPolygon clipToRect(const ClipPolygon& polygon, const Rect& rect);

class MaskRegion {
public:
    // The union of the given convex polygons (they may overlap, as a mask's fills and
    // lines do); nullopt when fillTriangles refuses it (outlines that cross, with too
    // many points to work out in time).
    static std::optional<MaskRegion> fromPolygons(const std::vector<Contour>& polygons, Tessellator& tessellator);

    // Appends the pieces of the convex `polygon` that lie inside the region.
    void clip(const ClipPolygon& polygon, std::vector<ClipPolygon>& out) const;
    std::optional<Rect> bounds() const { return bounds_; }

private:
    struct Triangle {
        std::array<Point, 3> corners;  // counter-clockwise (positive area)
        Rect box;
    };
    void add(Point a, Point b, Point c);

    std::vector<Triangle> triangles_;
    std::optional<Rect> bounds_;
};

}  // namespace tessaly::swf
