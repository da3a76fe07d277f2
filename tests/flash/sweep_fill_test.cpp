// Fills of generated outlines checked against a plain winding-number point test: the
// covered area, and sample points covered exactly once where the rule fills and nowhere
// else, under both rules; outlines that cross, or meet inside an edge, go to the general
// tessellator.
#include "platform/flash/sweep_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/flash/shape_mesh.h"
#include "platform/impl/glu_tessellator.h"

namespace tessaly::test {
namespace {

using swf::Contour;
using swf::Point;

// The signed area of the parallelogram on o→a and o→b. Its sign tells which side of line oa the
// point b lies on, and it is 0 when they are in line.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double area(const std::vector<Point>& triangles) {
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        sum += std::abs(cross(triangles[i], triangles[i + 1], triangles[i + 2])) / 2;
    return sum;
}

// Counts signed crossings of a horizontal ray from p. An edge going up past p with p on its
// positive side adds 1, and one going down with p on the negative side subtracts 1. The half-open
// test on y counts a corner at p's height only once.
int windingAt(const std::vector<Contour>& contours, Point p) {
    int winding = 0;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const Point a = c[i], b = c[(i + 1) % c.size()];
            if (a.y <= p.y && b.y > p.y && cross(a, b, p) > 0) ++winding;
            if (b.y <= p.y && a.y > p.y && cross(a, b, p) < 0) --winding;
        }
    return winding;
}

// Counts triangles of either orientation that strictly contain p. A point lying exactly on a
// triangle's side is not counted for that triangle.
int timesCovered(const std::vector<Point>& triangles, Point p) {
    int count = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const double d1 = cross(triangles[i], triangles[i + 1], p), d2 = cross(triangles[i + 1], triangles[i + 2], p),
                     d3 = cross(triangles[i + 2], triangles[i], p);
        if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) ++count;
    }
    return count;
}

// Makes 2 × points corners alternating between the outer radius (even i) and the inner radius (odd
// i). turn rotates the first corner, and backwards runs the angles the other way.
Contour star(int points, double outer, double inner, Point centre = {}, bool backwards = false, double turn = 0) {
    Contour c;
    for (int i = 0; i < points * 2; ++i) {
        const double angle = turn + 2 * M_PI * (backwards ? -i : i) / (points * 2), r = i % 2 ? inner : outer;
        c.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    return c;
}

Contour box(double x0, double y0, double x1, double y1, bool backwards = false) {
    Contour c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Swapping the second and fourth corners reverses the direction of travel.
    if (backwards) std::swap(c[1], c[3]);
    return c;
}

// A band winding outward around the centre several times, its two sides never meeting.
Contour spiral(int turns, int stepsPerTurn) {
    Contour outside, inside;
    for (int i = 0; i <= turns * stepsPerTurn; ++i) {
        // The radius grows by 60 a turn while the band is 30 wide, so neighbouring turns stay 30
        // apart.
        const double angle = 2 * M_PI * i / stepsPerTurn, r = 100 + 60 * angle / (2 * M_PI);
        outside.push_back({(r + 30) * std::cos(angle), (r + 30) * std::sin(angle)});
        inside.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    // Appending the inner edge reversed closes the band into one outline.
    outside.insert(outside.end(), inside.rbegin(), inside.rend());
    return outside;
}

// Teeth of a comb: horizontal edges at equal heights, points in line.
Contour comb(int teeth) {
    Contour c = {{0, 0}};
    for (int t = 0; t < teeth; ++t) {
        // Each tooth drops a notch 10 wide and 100 deep from y = 0. The back strip reaches y =
        // 150, so many corners share the heights 0 and 100.
        c.push_back({t * 20.0 + 10, 0});
        c.push_back({t * 20.0 + 10, 100});
        c.push_back({t * 20.0 + 20, 100});
        c.push_back({t * 20.0 + 20, 0});
    }
    c.push_back({teeth * 20.0 + 10, 0});
    c.push_back({teeth * 20.0 + 10, 150});
    c.push_back({0, 150});
    return c;
}

// Every point twice and each edge cut in three along its line.
Contour degenerate(const Contour& in) {
    Contour c;
    for (size_t i = 0; i < in.size(); ++i) {
        const Point a = in[i], b = in[(i + 1) % in.size()];
        // Four points per side of the input: the corner twice, then the points one third and two
        // thirds of the way to the next corner.
        c.insert(c.end(), {a,
                           a,
                           {a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                           {a.x + (b.x - a.x) * 2 / 3, a.y + (b.y - a.y) * 2 / 3}});
    }
    return c;
}

// A polygon around the centre with random radii at rising angles: never crossing itself.
Contour blob(std::mt19937& random, int points, double radius, Point centre, bool backwards) {
    Contour c;
    for (int i = 0; i < points; ++i) {
        // The radius lies between 0.3 and 0.9993 times radius. The angles move steadily one way,
        // so the outline never crosses itself.
        const double angle = 2 * M_PI * (backwards ? -i : i) / points,
                     r = radius * (0.3 + 0.7 * double(random() % 1000) / 1000);
        c.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    return c;
}

struct Case {
    std::string name;
    std::vector<Contour> contours;
    // Crossing-free: filled by the sweep, not the general tessellator (nothing: either).
    std::optional<bool> swept;
};

// swept records whether sweepTriangles must accept (true) or refuse (false) each case, or is left
// open (nullopt).
std::vector<Case> generatedShapes() {
    std::vector<Case> cases = {
        {"star of 10,000 edges", {star(5000, 6000, 4000)}, true},
        {"star", {star(5, 100, 40)}, true},
        {"star turning the other way", {star(17, 100, 80, {}, true, 0.1)}, true},
        {"star with a star-shaped hole", {star(40, 1000, 800), star(40, 600, 300, {}, true)}, true},
        {"star inside a star turning the same way", {star(40, 1000, 800), star(40, 600, 300)}, true},
        {"three nested squares", {box(0, 0, 90, 90), box(10, 10, 80, 80, true), box(20, 20, 70, 70)}, true},
        {"spiral", {spiral(4, 90)}, true},
        {"comb", {comb(12)}, true},
        {"zero-length edges and points in line",
         {degenerate(star(9, 100, 50)), degenerate(box(-20, -20, 20, 20))},
         true},
        {"separate stars",
         {star(7, 50, 20, {0, 0}), star(7, 50, 20, {120, 3}), star(7, 50, 20, {60, 110}, true)},
         true},
        {"overlapping stars", {star(30, 100, 70, {0, 0}), star(30, 100, 70, {60, 10})}, false},
        {"a star through itself",
         {[] {
             Contour c;
             for (int i = 0; i < 7; ++i)
                 c.push_back({100 * std::cos(6 * M_PI * i / 7), 100 * std::sin(6 * M_PI * i / 7)});
             return c;
         }()},
         false},
        {"two thin triangles crossing far from their points",
         {{{0, 0}, {1, 0}, {100, 100}}, {{100, 0}, {101, 0}, {0, 100}}},
         false},
        {"a figure of eight", {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, false},
        {"squares touching at a corner", {box(0, 0, 50, 50), box(50, 50, 100, 100)}, true},
        {"one outline through the same point twice",
         {{{0, 0}, {50, 50}, {100, 0}, {100, 100}, {50, 50}, {0, 100}}},
         true},
        {"a hole touching its outline at a corner", {box(0, 0, 100, 100), {{0, 0}, {30, 50}, {50, 30}}}, true},
        {"squares sharing a side, turning opposite ways", {box(0, 0, 50, 50), box(50, 0, 100, 50)}, true},
        {"squares sharing a side, run the same way", {box(0, 0, 50, 50), box(50, 0, 100, 50, true)}, true},
        {"a corner on another square's side", {box(0, 0, 50, 50), {{50, 20}, {80, 0}, {80, 40}}}, false},
        {"squares sharing part of a side", {box(0, 0, 50, 50), box(50, 10, 100, 80)}, false},
        {"a spike back along its own edge", {{{0, 0}, {100, 0}, {50, 0}, {50, 50}}}, false},
    };
    // The fixed seed makes every run build the same blobs.
    std::mt19937 random(7);
    for (int i = 0; i < 12; ++i) {
        const int points = 20 + int(random() % 300);
        // The inner blob runs backwards whenever i % 3 is non-zero.
        std::vector<Contour> blobs = {blob(random, points, 1000, {0, 0}, i % 2),
                                      blob(random, points / 2, 250, {0, 0}, i % 3)};
        // Every fourth case adds a blob 900 across at (2500, 300). It lies about 2518 from the
        // origin, beyond the 1000 + 900 the two blobs can reach, so it stays separate.
        if (i % 4 == 0) blobs.push_back(blob(random, points, 900, {2500, 300}, false));
        cases.push_back({"random blob " + std::to_string(i), blobs, true});
        // The same on whole twips: many points share a height, some may now touch.
        for (Contour& c : blobs)
            for (Point& p : c) p = {std::round(p.x / 10), std::round(p.y / 10)};
        cases.push_back({"random blob on whole twips " + std::to_string(i), blobs, std::nullopt});
    }
    return cases;
}

TEST(FlashFills, GeneratedShapesAreFilledExactlyByTheirRule) {
    const auto glu = makeGluTessellator();
    std::mt19937 random(11);
    for (const Case& c : generatedShapes())
        for (bool nonZero : {false, true}) {
            const std::string name = c.name + (nonZero ? ", non-zero" : ", even-odd");
            // Acceptance by the sweep is checked only for cases that fix it.
            if (c.swept) {
                EXPECT_EQ(swf::sweepTriangles(c.contours, nonZero).has_value(), *c.swept) << name;
            }
            // Whichever path fillTriangles takes, its area must match a direct GLU fill to a
            // relative 1e-9.
            const std::vector<Point> triangles = swf::fillTriangles(c.contours, nonZero, *glu).value();
            const double expected = area(glu->triangles(c.contours, nonZero));
            EXPECT_NEAR(area(triangles), expected, expected * 1e-9) << name;
            double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
            for (const Contour& contour : c.contours)
                for (const Point& p : contour) {
                    xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
                    yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
                }
            int wrong = 0;
            for (int i = 0; i < 300; ++i) {
                // Takes 300 random points across the outlines' bounding box.
                const Point p{xMin + (xMax - xMin) * (random() % 1000003) / 1000003.0,
                              yMin + (yMax - yMin) * (random() % 1000033) / 1000033.0};
                const int winding = windingAt(c.contours, p);
                // Each point inside by the rule must be covered by exactly one triangle. A count
                // of 2 would expose overlapping triangles, and any cover outside counts as wrong.
                const bool inside = nonZero ? winding != 0 : winding % 2 != 0;
                if (timesCovered(triangles, p) != (inside ? 1 : 0)) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << name << ": sample points covered other than once inside, never outside";
        }
}

TEST(FlashFills, OutlinesWithoutAreaOrOutOfReachAreHandled) {
    // A contour with no area adds nothing; points too far out or not numbers go to GLU.
    const auto none = swf::sweepTriangles({{{0, 0}, {10, 0}, {0, 0}}, {{5, 5}}, box(0, 0, 10, 10)}, false);
    ASSERT_TRUE(none.has_value());
    EXPECT_NEAR(area(*none), 100, 1e-9);
    // A coordinate of 1e12 and a NaN coordinate both make the sweep decline.
    EXPECT_FALSE(swf::sweepTriangles({box(0, 0, 1e12, 10)}, false).has_value());
    EXPECT_FALSE(swf::sweepTriangles({box(0, 0, NAN, 10)}, false).has_value());
    // Empty input gives an empty list of triangles, not a refusal.
    EXPECT_TRUE(swf::sweepTriangles({}, true).value().empty());
}

}  // namespace
}  // namespace tessaly::test
