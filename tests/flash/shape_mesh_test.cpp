// Shapes into triangles: fill sides, winding rules, curve flattening, morphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "flash/flash_fixture.h"
#include "platform/flash/mask_region.h"
#include "platform/flash/shape_mesh.h"

namespace tessaly::test {
namespace {

using swf::Edge;
using swf::Point;
using swf::Shape;
using swf::ShapePath;

// Adds the unsigned area of each consecutive triple of points, half the absolute cross product, so
// winding does not matter and one or two trailing points are ignored. For example, (0,0), (100,0),
// (0,100) gives |100·100 − 0·0| / 2 = 5000.
double area(const std::vector<Point>& triangles) {
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
}

// Builds a closed four-edge path around the square from (x, y) with side `size`, with fill0 and
// fill1 on its two sides. Passing false for clockwise swaps the second and fourth corners, which
// runs the same square the other way round.
ShapePath square(double x, double y, double size, int fill0, int fill1, bool clockwise = true) {
    std::vector<Point> p = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (!clockwise) std::swap(p[1], p[3]);
    // The edges start empty and are added below, one per side.
    ShapePath path{fill0, fill1, 0, {}};
    for (size_t i = 0; i < 4; ++i) {
        const Point a = p[i], b = p[(i + 1) % 4];
        // The control point is the midpoint of the side and the last field is false, so each edge
        // is straight. The `% 4` joins the last corner back to the first.
        path.edges.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b, false});
    }
    return path;
}

// Sizes the fill list to `fills` default entries. The paths refer to these by 1-based index, with
// 0 meaning no fill on that side. The rule is even-odd unless nonZero is set.
Shape shapeOf(std::vector<ShapePath> paths, int fills, bool nonZero = false) {
    Shape s;
    s.fills.resize(size_t(fills));
    s.paths = std::move(paths);
    s.nonZero = nonZero;
    return s;
}

// Finds the mesh built for the given fill index and returns its triangle area. A fill that
// produced no mesh reads as 0 rather than failing.
double fillArea(const swf::ShapeMesh& mesh, int fill) {
    for (const swf::FillMesh& f : mesh.fills)
        if (f.fill == fill) return area(f.triangles);
    return 0;
}

// Each square encloses 100 × 100 = 10000 whichever side carries the fill. With a 50 × 50 square
// inside, even-odd leaves 10000 − 2500 = 7500. Under non-zero, an inner square turning the same
// way gives winding 2 and stays filled, while one turning back gives winding 0 and makes the 7500
// hole.
TEST(FlashShapes, FillsFollowTheirSideOfEachEdgeAndTheWindingRule) {
    const auto tessellator = makeGluTessellator();
    struct Case {
        const char* name;
        Shape shape;
        // Entry i is the expected area of fill i + 1.
        std::vector<double> areas;  // per fill
    };
    const std::vector<Case> cases = {
        {"one square, fill on the left side", shapeOf({square(0, 0, 100, 1, 0)}, 1), {10000}},
        {"one square, fill on the right side", shapeOf({square(0, 0, 100, 0, 1)}, 1), {10000}},
        {"two fills sharing an edge run",
         shapeOf({square(0, 0, 100, 0, 1), square(100, 0, 100, 0, 2)}, 2), {10000, 10000}},
        {"a hole, even-odd", shapeOf({square(0, 0, 100, 0, 1), square(25, 25, 50, 0, 1)}, 1), {7500}},
        {"the same turn twice, non-zero",
         shapeOf({square(0, 0, 100, 0, 1), square(25, 25, 50, 0, 1)}, 1, true), {10000}},
        {"a hole turning back, non-zero",
         shapeOf({square(0, 0, 100, 0, 1), square(25, 25, 50, 0, 1, false)}, 1, true), {7500}},
    };
    for (const Case& c : cases) {
        // Every case goes through the same GLU tessellator, and each fill's area is checked within
        // 1e-6.
        const swf::ShapeMesh mesh = swf::buildMesh(c.shape, 1, *tessellator);
        for (size_t i = 0; i < c.areas.size(); ++i)
            EXPECT_NEAR(fillArea(mesh, int(i) + 1), c.areas[i], 1e-6) << c.name << ", fill " << i + 1;
    }
}

// Counts the tessellator's runs (a large fill is done in several).
struct CountingTessellator final : swf::Tessellator {
    // Every request is forwarded to a real GLU tessellator, so only the call count differs from
    // it.
    std::unique_ptr<swf::Tessellator> inner = makeGluTessellator();
    // The number of calls made to `triangles`, read by the tests after filling.
    int runs = 0;
    std::vector<Point> triangles(const std::vector<swf::Contour>& contours, bool nonZero) override {
        ++runs;
        return inner->triangles(contours, nonZero);
    }
};

// The same contours are filled once through fillTriangles, which may split them, and once by a
// direct call as the reference. The totals must agree to a relative 1e-9 under both rules and both
// turning directions.
TEST(FlashShapes, LargeFillsAreDoneInSlabsWithTheSameArea) {
    // Two rippled rings of 3,000 points overlapping by half, the second turning either way.
    auto ring = [](double cx, bool backwards) {
        swf::Contour c;
        for (int i = 0; i < 3000; ++i) {
            // The radius ripples by ±20 around 1000, 97 times a turn. Negating i when backwards
            // runs the ring the other way. The rings are centred 1000 apart, so they overlap by
            // about half.
            const double a = 2 * M_PI * (backwards ? -i : i) / 3000, r = 1000 + 20 * std::sin(a * 97);
            c.push_back({cx + r * std::cos(a), r * std::sin(a)});
        }
        return c;
    };
    for (bool backwards : {false, true})
        for (bool nonZero : {false, true}) {
            const std::vector<swf::Contour> contours = {ring(0, false), ring(1000, backwards)};
            CountingTessellator sliced, whole;
            // `.value()` throws if fillTriangles refuses the fill, which would fail the test here.
            const double slabs = area(swf::fillTriangles(contours, nonZero, sliced).value());
            const double once = area(whole.triangles(contours, nonZero));
            // More than three tessellator calls shows the fill was split rather than passed whole.
            EXPECT_GT(sliced.runs, 3) << "cut into slabs";
            EXPECT_NEAR(slabs, once, once * 1e-9) << "backwards " << backwards << ", non-zero " << nonZero;
        }
    // A zigzag from side to side, which every cut would cross a thousand times, is done whole.
    swf::Contour zigzag;
    // Points alternate between x = 0 and x = 1000 while y climbs by one, so any horizontal cut
    // meets hundreds of edges.
    for (int i = 0; i < 1300; ++i) zigzag.push_back({i % 2 ? 1000.0 : 0.0, double(i)});
    CountingTessellator counted;
    // The fill must still produce area, and the one run counted shows it was not split.
    EXPECT_GT(area(swf::fillTriangles({zigzag}, false, counted).value()), 0);
    EXPECT_EQ(counted.runs, 1);
    // Such a fill of too many points is refused before the tessellator runs for seconds.
    for (int i = 1300; i <= int(swf::kMaxCrossingFillPoints); ++i) zigzag.push_back({i % 2 ? 1000.0 : 0.0, double(i)});
    // The empty optional signals refusal. Because runs stays at 1, the tessellator is never called
    // for it.
    EXPECT_FALSE(swf::fillTriangles({zigzag}, false, counted));
    EXPECT_EQ(counted.runs, 1);
}

// A mask is the union of the pieces its character draws, which mostly share edges.
TEST(FlashShapes, AMaskIsTheUnionOfItsPiecesUnlessTooCostly) {
    // Clips the region against a square reaching one unit beyond [0, size] on each side and sums
    // the shoelace area of every piece. Only the total is made positive.
    auto areaInside = [](const swf::MaskRegion& region, double size) {
        std::vector<swf::ClipPolygon> pieces;
        // Each corner of a ClipPolygon is wrapped in braces and read back through `.at` below.
        region.clip({{{-1, -1}}, {{size + 1, -1}}, {{size + 1, size + 1}}, {{-1, size + 1}}}, pieces);
        double sum = 0;
        for (const swf::ClipPolygon& piece : pieces)
            for (size_t i = 0; i < piece.size(); ++i) {
                const Point &p = piece[i].at, &q = piece[(i + 1) % piece.size()].at;
                sum += (p.x * q.y - q.x * p.y) / 2;
            }
        return std::abs(sum);
    };
    // A 40 x 40 grid of unit squares, some given twice: 1,600 in all.
    std::vector<swf::Contour> grid;
    // The union must count each unit cell once. A cell with (x + y) % 7 == 0, such as (0,0) or
    // (3,4), is pushed twice and still adds only 1.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            grid.push_back({{double(x), double(y)}, {x + 1.0, double(y)}, {x + 1.0, y + 1.0}, {double(x), y + 1.0}});
            if ((x + y) % 7 == 0) grid.push_back(grid.back());
        }
    CountingTessellator counted;
    const std::optional<swf::MaskRegion> whole = swf::MaskRegion::fromPolygons(grid, counted);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(areaInside(*whole, 40), 1600, 1e-6);

    // Squares each overlapping the next, past the points a crossing fill may have.
    std::vector<swf::Contour> chain;
    // Squares start every 0.5 units, so each overlaps the next by half. With four points each and
    // i running while 4i ≤ kMaxCrossingFillPoints, the total exceeds the limit, so the union is
    // refused.
    for (int i = 0; 4 * i <= int(swf::kMaxCrossingFillPoints); ++i)
        chain.push_back({{i * 0.5, 0}, {i * 0.5 + 1, 0}, {i * 0.5 + 1, 1}, {i * 0.5, 1}});
    EXPECT_FALSE(swf::MaskRegion::fromPolygons(chain, counted));
    // With 100 squares the union spans x from 0 to 99 · 0.5 + 1 = 50.5 at height 1, an area of
    // 50.5. A clip square of 60 covers all of it.
    chain.resize(100);
    const std::optional<swf::MaskRegion> shorter = swf::MaskRegion::fromPolygons(chain, counted);
    ASSERT_TRUE(shorter);
    EXPECT_NEAR(areaInside(*shorter, 60), 50.5, 1e-6);
}

TEST(FlashShapes, PairedTrianglesAreTheSameTrianglesInFewerPieces) {
    // A circle and a star (concave: pairs across its edges make quads that are not convex).
    auto polygon = [](int points, bool star) {
        swf::Contour c;
        for (int i = 0; i < points; ++i) {
            // Odd-numbered points of the star sit at radius 40 and even ones at 100. The circle
            // keeps every point at 100.
            const double a = 2 * M_PI * i / points, r = star && i % 2 ? 40 : 100;
            c.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return c;
    };
    // A triangle as its corners in a fixed order, to compare sets of triangles.
    auto key = [](Point a, Point b, Point c) {
        std::array<std::pair<double, double>, 3> k = {{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}};
        std::sort(k.begin(), k.end());
        return k;
    };
    const auto tessellator = makeGluTessellator();
    for (bool star : {false, true}) {
        const std::vector<Point> triangles = tessellator->triangles({polygon(64, star)}, false);
        // The result comes in groups of four points.
        const std::vector<Point> quads = swf::pairTriangles(triangles);
        std::vector<std::array<std::pair<double, double>, 3>> before, after;
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            before.push_back(key(triangles[i], triangles[i + 1], triangles[i + 2]));
        for (size_t i = 0; i + 3 < quads.size(); i += 4) {
            const Point *q = &quads[i];
            after.push_back(key(q[0], q[1], q[2]));
            // A group whose fourth point repeats its third is a lone triangle. Any other group
            // stands for the two triangles (0,1,2) and (0,2,3), fanned from its first point.
            if (q[3].x != q[2].x || q[3].y != q[2].y) after.push_back(key(q[0], q[2], q[3]));
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << (star ? "star" : "circle");
        // With T triangles and P pairs there are T − P pieces. Requiring T − P < 3T/4 means P >
        // T/4, so more than half the triangles must have been paired.
        EXPECT_LT(quads.size() / 4, triangles.size() / 3 * 3 / 4) << "most triangles paired";
    }
}

TEST(FlashShapes, CurvesStayWithinTheToleranceAndUseFewerSegmentsWhenSmall) {
    // A quarter of a circle of radius 1000 as one quadratic edge.
    const Edge curve{{1000, 0}, {1000, 1000}, {0, 1000}, true};
    size_t previous = 0;
    for (double tolerance : {64.0, 8.0, 1.0, 0.125}) {
        // The contour begins with the start point, and flattenEdge appends the rest.
        swf::Contour points{curve.from};
        swf::flattenEdge(curve, tolerance, points);
        // Each smaller tolerance must produce strictly more points than the one before.
        EXPECT_GT(points.size(), previous) << tolerance;
        previous = points.size();
        // Each chord's midpoint is within the tolerance of the curve at the middle parameter.
        const size_t n = points.size() - 1;
        for (size_t i = 0; i < n; ++i) {
            // Treats the points as equal parameter steps t = i/n. The curve point is u²·P0 +
            // 2ut·P1 + t²·P2, written out for these three points.
            const double t = (i + 0.5) / n, u = 1 - t;
            const Point on{u * u * 1000 + 2 * u * t * 1000, 2 * u * t * 1000 + t * t * 1000};
            const Point mid{(points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2};
            // Allows 1% over the tolerance.
            EXPECT_LE(std::hypot(on.x - mid.x, on.y - mid.y), tolerance * 1.01) << tolerance;
        }
    }
    swf::Contour straight{curve.from};
    // A straight edge appends only its end point, whatever the tolerance, so the contour holds two
    // points.
    swf::flattenEdge({{0, 0}, {5, 5}, {10, 10}, false}, 0.01, straight);
    EXPECT_EQ(straight.size(), 2u);
}

TEST(FlashShapes, AMorphMovesItsEdgesAndColoursWithTheRatio) {
    swf::MorphShape morph;
    morph.start = shapeOf({square(0, 0, 100, 0, 1)}, 1);
    // The end square has no fill on either side, yet the halfway shape is filled. The fill sides
    // must therefore come from the start shape.
    morph.end = shapeOf({square(0, 0, 300, 0, 0)}, 1);
    morph.start.fills[0].colour = {255, 0, 0, 255};
    morph.end.fills[0].colour = {0, 0, 255, 255};
    const auto tessellator = makeGluTessellator();
    const Shape half = swf::morphAt(morph, 0.5);
    // Halfway, the side is (100 + 300) / 2 = 200, so the area is 40000.
    EXPECT_NEAR(fillArea(swf::buildMesh(half, 1, *tessellator), 1), 200.0 * 200, 1e-6);
    // Red goes from 255 to 0 and blue from 0 to 255, so halfway is 127.5, which must come out as
    // 128.
    EXPECT_EQ(half.fills[0].colour.r, 128);
    EXPECT_EQ(half.fills[0].colour.b, 128);
}

TEST(FlashShapes, AnOpenOutlineIsClosedAndEdgesWithoutFillsDrawNothing) {
    ShapePath open = square(0, 0, 100, 0, 1);
    // Drops the fourth side.
    open.edges.pop_back();  // three sides: closed by a straight edge back to the start
    // A square with fill 0 on both sides must yield no mesh, leaving only the open square's fill
    // at 10000.
    ShapePath loose = square(500, 500, 10, 0, 0);
    const auto tessellator = makeGluTessellator();
    const swf::ShapeMesh mesh = swf::buildMesh(shapeOf({open, loose}, 1), 1, *tessellator);
    ASSERT_EQ(mesh.fills.size(), 1u);
    EXPECT_NEAR(area(mesh.fills[0].triangles), 10000, 1e-6);
}

}  // namespace
}  // namespace tessaly::test
