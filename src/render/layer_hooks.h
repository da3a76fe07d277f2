// Layers the frame composition calls at fixed points of the frame whose drawing lives
// with its own subsystem: particles, texts, screen effects, the interface rooms and
// overlays.
#pragma once

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

// Particle layers, back to front as the scene draws them.
enum class ParticleView { front = 1, behindFront = 2, behindMiddle = 3, back = 4 };

// Scene pass.
void drawParticles(Engine& engine, Canvas& canvas, ParticleView view);
void drawRoomTexts(Engine& engine, Canvas& canvas);       // texts bound to the shown room, lit by it
void drawEffectOverlays(Engine& engine, Canvas& canvas);  // lightning, fog, noise, scanlines...

// Effects path of the tick.
void makeDark(Engine& engine, Canvas& canvas);             // classicdark: darkens the scene target
void renderEffectTargets(Engine& engine, Canvas& canvas);  // motion blur, underwater, heat, pixelate passes
// Effect compositions of the device render; false when none is active and the plain
// scene picture is to be shown.
bool composeEffects(Engine& engine, Canvas& canvas);

// Interface pass, in drawing order.
void drawTextScene(Engine& engine, Canvas& canvas);
void drawScreenChange(Engine& engine, Canvas& canvas);
void drawInterfaceRooms(Engine& engine, Canvas& canvas);  // sub-room, taskbar, overlay room, action coin
void drawUnboundTexts(Engine& engine, Canvas& canvas);
void drawTextEntry(Engine& engine, Canvas& canvas);
void drawActionText(Engine& engine, Canvas& canvas);
void drawSpeechTexts(Engine& engine, Canvas& canvas);
void drawOffscreenVoiceText(Engine& engine, Canvas& canvas);
void drawClickableNames(Engine& engine, Canvas& canvas);  // while the player holds the switch
void drawMenu(Engine& engine, Canvas& canvas);    // the confirmation box and the built-in menu
void drawCursor(Engine& engine, Canvas& canvas);  // with the item in hand
void drawHoverName(Engine& engine, Canvas& canvas);
void drawStatusLine(Engine& engine, Canvas& canvas);  // developer mode
void drawConsole(Engine& engine, Canvas& canvas);     // developer console and game-info pages

// Over everything: the running video at its place, in game pixels.
void drawVideo(Engine& engine, Canvas& canvas);
void drawFlash(Engine& engine, Canvas& canvas);

}  // namespace tessaly
