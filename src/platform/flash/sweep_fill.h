// A fill tessellator of our own for the common case: outlines that do not cross (they
// may share points and whole edges). One sweep over the points in order keeps the edges it passes in a balanced
// tree, each gap between neighbouring edges keeping its winding number, and cuts every
// filled gap into monotone pieces that are triangulated as the sweep goes. Time grows
// as n log n however many edges one sweep line crosses.
#pragma once

#include <optional>
#include <vector>

#include "platform/flash/shape_mesh.h"

namespace tessaly::swf {

// The triangles (three points each, the outlines' own points, no new ones) filling the
// contours by the rule; nothing when two edges cross, overlap in part, or one passes
// through a point of another, or the outlines lie too far out to be worked on exactly.
// The test for that is exact (on a grid of 1/65536 twip), so whatever is returned is the
// exact fill. Zero-length edges are dropped first, contours without area ignored, and
// edges between the same two points made one.
std::optional<std::vector<Point>> sweepTriangles(const std::vector<Contour>& contours, bool nonZero);

}  // namespace tessaly::swf
