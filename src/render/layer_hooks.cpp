#include "render/layer_hooks.h"

namespace tessaly {

// Nothing of these layers is drawn yet; their subsystems fill them in.

void drawRoomTexts(Engine&, Canvas&) {}

void drawTextScene(Engine&, Canvas&) {}
void drawUnboundTexts(Engine&, Canvas&) {}
void drawTextEntry(Engine&, Canvas&) {}
void drawActionText(Engine&, Canvas&) {}
void drawSpeechTexts(Engine&, Canvas&) {}
void drawOffscreenVoiceText(Engine&, Canvas&) {}
#ifndef TESSALY_HAVE_TEXT_LAYERS
void drawMenu(Engine&, Canvas&) {}
#endif
void drawHoverName(Engine&, Canvas&) {}
// The menu and the developer displays draw letters; they join once text drawing exists.
#ifndef TESSALY_HAVE_TEXT_LAYERS
void drawStatusLine(Engine&, Canvas&) {}
void drawConsole(Engine&, Canvas&) {}
#endif

}  // namespace tessaly
