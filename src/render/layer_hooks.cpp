#include "render/layer_hooks.h"

namespace tessaly {

// Nothing of these layers is drawn yet; their subsystems fill them in.

void drawParticles(Engine&, Canvas&, ParticleView) {}
void drawRoomTexts(Engine&, Canvas&) {}
void drawEffectOverlays(Engine&, Canvas&) {}

void makeDark(Engine&, Canvas&) {}
void renderEffectTargets(Engine&, Canvas&) {}
bool composeEffects(Engine&, Canvas&) { return false; }

void drawTextScene(Engine&, Canvas&) {}
void drawScreenChange(Engine&, Canvas&) {}
void drawUnboundTexts(Engine&, Canvas&) {}
void drawTextEntry(Engine&, Canvas&) {}
void drawActionText(Engine&, Canvas&) {}
void drawSpeechTexts(Engine&, Canvas&) {}
void drawOffscreenVoiceText(Engine&, Canvas&) {}
void drawMenu(Engine&, Canvas&) {}
void drawHoverName(Engine&, Canvas&) {}
void drawStatusLine(Engine&, Canvas&) {}
void drawConsole(Engine&, Canvas&) {}

}  // namespace tessaly
