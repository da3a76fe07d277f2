// Render-target groups: created once, on first need, and reused for the rest of the run.
#pragma once

#include "platform/canvas.h"

namespace tessaly {

// The group's first target, creating the group when it does not exist yet (-1 when
// the device could not make it; the next need tries again).
inline int ensureTargets(Canvas& canvas, int& group, int count, int width, int height, bool withAlpha) {
    if (group < 0) group = canvas.addRenderTargets(count, width, height, withAlpha);
    return group;
}

// Draws a whole target onto the current surface over the given rectangle.
inline void drawTarget(Canvas& canvas, int target, const RectF& rect, Colour tint, BlendMode blend) {
    if (target < 0) return;
    if (TextureId texture = canvas.targetTexture(target)) canvas.drawImageStretched(texture, rect, tint, blend);
}

}  // namespace tessaly
