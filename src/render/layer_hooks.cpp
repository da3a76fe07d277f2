#include "render/layer_hooks.h"

namespace tessaly {

// Nothing of these layers is drawn yet; their subsystems fill them in.

void drawParticles(Engine&, Canvas&, ParticleView) {}
void drawEffectOverlays(Engine&, Canvas&) {}

void makeDark(Engine&, Canvas&) {}
void renderEffectTargets(Engine&, Canvas&) {}
bool composeEffects(Engine&, Canvas&) { return false; }

void drawScreenChange(Engine&, Canvas&) {}
void drawInterfaceRooms(Engine&, Canvas&) {}
void drawActionText(Engine&, Canvas&) {}
void drawCursor(Engine&, Canvas&) {}
void drawHoverName(Engine&, Canvas&) {}

}  // namespace tessaly
