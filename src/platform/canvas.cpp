/*
 * Draws a stack of textured layers for the canvas's default drawLayers. Each layer, or each run of
 * rows sharing one shift, is clipped to the area by drawPart and handed to mapImage with the
 * texture coordinates its clipped corners have, so clipping never stretches the image.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// The part of a layer's rectangle inside the area, drawn with the texture coordinates
// it has there.
void drawPart(Canvas& canvas, const Layer& layer, const RectF& rect, const RectF& area) {
    const RectF& r = rect;
    // Min and max undo a negative width or height, while u and v still divide by the signed size,
    // so a mirrored rect keeps its flip: x 10 and width -20 span -10..10, and clipped to an area
    // from 0 this gives u 0.5 at x 0 and u 0 at x 10.
    const float x0 = std::max(std::min(r.x, r.x + r.width), area.x);
    const float x1 = std::min(std::max(r.x, r.x + r.width), area.x + area.width);
    const float y0 = std::max(std::min(r.y, r.y + r.height), area.y);
    const float y1 = std::min(std::max(r.y, r.y + r.height), area.y + area.height);
    if (x0 >= x1 || y0 >= y1) return;
    auto u = [&](float x) { return (x - r.x) / r.width; };
    auto v = [&](float y) { return (y - r.y) / r.height; };
    const PointF points[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const PointF texCoords[4] = {{u(x0), v(y0)}, {u(x1), v(y0)}, {u(x1), v(y1)}, {u(x0), v(y1)}};
    const Colour colours[4] = {layer.tint, layer.tint, layer.tint, layer.tint};
    canvas.mapImage(layer.texture, points, colours, texCoords, layer.blend);
}

}  // namespace

// Layer by layer; a layer with row shifts in runs of rows with the same shift.
void Canvas::drawLayers(const RectF& area, std::optional<Colour> under, std::span<const Layer> layers) {
    if (under) eraseRect(area, *under);
    for (const Layer& layer : layers) {
        // A zero width or height would divide by zero in u or v.
        if (layer.rect.width == 0 || layer.rect.height == 0) continue;
        if (layer.rowShifts.empty()) {
            drawPart(*this, layer, layer.rect, area);
            continue;
        }
        const std::span<const float> shifts = layer.rowShifts;
        // NaN never equals itself, so without this check each NaN row would be its own run; a NaN
        // run draws nothing.
        const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (size_t top = 0; top < shifts.size();) {
            size_t bottom = top + 1;
            while (bottom < shifts.size() && same(shifts[bottom], shifts[top])) ++bottom;
            if (!std::isnan(shifts[top])) {
                // The shift index is the surface row, so the run's rows [top, bottom) are cut to
                // the area's rows; rows past the end of the shifts form no run and show nothing.
                const float rowsTop = std::max(area.y, float(top));
                const float rowsBottom = std::min(area.y + area.height, float(bottom));
                if (rowsTop < rowsBottom) {
                    RectF moved = layer.rect;
                    moved.x += shifts[top];
                    drawPart(*this, layer, moved, {area.x, rowsTop, area.width, rowsBottom - rowsTop});
                }
            }
            top = bottom;
        }
    }
}

}  // namespace tessaly
