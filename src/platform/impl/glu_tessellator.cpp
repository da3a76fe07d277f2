/*
 * Turns a list of outline contours into a flat list of triangle corners using the GLU tessellator.
 * One GluTessellator owns one GLU tessellator object whose callbacks are registered once at
 * construction. Each call to triangles sets the winding rule, feeds every contour point, and
 * collects output through a Run passed as polygon data, which each callback gets as its last
 * argument. Output vertices are read in consecutive groups of three; an error or a leftover count
 * gives an empty list.
 */
#include "platform/impl/glu_tessellator.h"

#include <array>
#include <deque>

#include <GL/glu.h>

namespace tessaly {

namespace {

using swf::Contour;
using swf::Point;

// One tessellation's working set: input and combined vertices live until it ends.
struct Run {
    // A deque keeps existing elements at fixed addresses on push_back, and GLU holds pointers into
    // them until gluTessEndPolygon. A vector could reallocate and leave those pointers dangling.
    std::deque<std::array<GLdouble, 3>> vertices;
    std::vector<Point> triangles;
    bool failed = false;
};

#ifndef CALLBACK
#define CALLBACK
#endif

// vertex points at one of the arrays in Run::vertices; z is dropped.
void CALLBACK onVertex(void* vertex, void* data) {
    const auto* v = static_cast<const GLdouble*>(vertex);
    static_cast<Run*>(data)->triangles.push_back({v[0], v[1]});
}

// The edge flag callback makes GLU emit separate triangles only (no fans or strips).
void CALLBACK onEdgeFlag(GLboolean, void*) {}
// The edge flag callback makes every primitive a triangle list, so begin and end carry nothing and
// only the vertex order matters.
void CALLBACK onBegin(GLenum, void*) {}
void CALLBACK onEnd(void*) {}
void CALLBACK onError(GLenum, void* data) { static_cast<Run*>(data)->failed = true; }

// A new intersection vertex is stored in the run so it outlives this call. Weights and neighbour
// data are ignored because vertices carry only coordinates.
void CALLBACK onCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    Run& run = *static_cast<Run*>(data);
    run.vertices.push_back({coords[0], coords[1], 0});
    *out = run.vertices.back().data();
}

class GluTessellator final : public swf::Tessellator {
public:
    GluTessellator() : tess_(gluNewTess()) {
        using Callback = void(CALLBACK*)();
        gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(onVertex));
        gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(onEdgeFlag));
        gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(onBegin));
        gluTessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<Callback>(onEnd));
        gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(onError));
        gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(onCombine));
        // A fixed +z normal keeps GLU from estimating the plane from the points, so orientation is
        // the same for every input.
        gluTessNormal(tess_, 0, 0, 1);
    }
    ~GluTessellator() override { gluDeleteTess(tess_); }
    GluTessellator(const GluTessellator&) = delete;
    GluTessellator& operator=(const GluTessellator&) = delete;

    std::vector<Point> triangles(const std::vector<Contour>& contours, bool nonZero) override {
        Run run;
        // Set on every call because the one tess_ is reused across calls.
        gluTessProperty(tess_, GLU_TESS_WINDING_RULE, nonZero ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_ODD);
        gluTessBeginPolygon(tess_, &run);
        for (const Contour& contour : contours) {
            gluTessBeginContour(tess_);
            for (const Point& p : contour) {
                run.vertices.push_back({p.x, p.y, 0});
                gluTessVertex(tess_, run.vertices.back().data(), run.vertices.back().data());
            }
            gluTessEndContour(tess_);
        }
        gluTessEndPolygon(tess_);
        // For example, 7 emitted vertices leave 7 % 3 = 1, which cannot form whole triangles, so
        // nothing is returned.
        if (run.failed || run.triangles.size() % 3 != 0) return {};
        return std::move(run.triangles);
    }

private:
    GLUtesselator* tess_;
};

}  // namespace

std::unique_ptr<swf::Tessellator> makeGluTessellator() { return std::make_unique<GluTessellator>(); }

}  // namespace tessaly
