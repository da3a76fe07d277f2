// Floor and wall mirrors: reflections of the shown room's characters, rendered into
// targets before the scene and clipped to the room's effect shapes.
#pragma once

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

inline constexpr int kFloorMirrorShape = 0;
inline constexpr int kWallMirrorShape = 1;

bool hasActiveShape(const Rroom& room, int kind);

// Renders the mirror targets of the shown room (only while effect shapes are enabled).
void renderMirrorPictures(Engine& engine, Canvas& canvas);

// The mirror pictures as scene layers: the floor mirror over everything behind the
// characters, each wall mirror in its shape's depth layer.
void drawFloorMirror(Engine& engine, Canvas& canvas, const Rroom& room);
void drawWallMirrors(Engine& engine, Canvas& canvas, const Rroom& room, int layer);

}  // namespace tessaly
