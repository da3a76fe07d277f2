// Switching screen effects and the particle field: what starting an effect, a new
// lightning bolt or a heat pattern sets, and when the scene stops going through the
// effects path. Shared by the effect commands, the process step and saved games.
#pragma once

#include <random>
#include <string>

#include "world/engine.h"

namespace tessaly {

// random(n) of the engine: 0..n-1, and 0 for n below 1.
int randomBelow(Engine& engine, int n);

// The current polyline becomes the previous one and a new one runs from start to end.
void newLightningBolt(Engine& engine, LightningBolt& bolt);
// The next line value of heat's random runs: a run of 0..9 more lines, never jumping
// straight between calm (0) and strong (2).
int nextHeatLine(Engine& engine);
// A fresh heat pattern: random runs, or all calm lines when fading in.
void newHeatPattern(Engine& engine, bool calm);
// Three random scratches at rest, flicker 1, dust countdown 5.
void resetSuper8(Engine& engine);

// What setparticles sets; the object is an index of the object definitions (below 1:
// none, which switches the particles off).
struct ParticleSetup {
    int object = -1;
    int speed = 1;
    int amount = 151;  // 1..151 particles of spawning pace
    int direction = 0, rotation = 0, variation = 0;
};
void setUpParticles(Engine& engine, const ParticleSetup& setup);
// Every particle dies at once; the settings stay.
void killParticles(Engine& engine);

// Whether some composition still needs the scene as a render target. The 320-wide modes
// always draw through it.
bool effectsPathNeeded(const Engine& engine);
// Turns the render-target path off once nothing needs it.
void settleEffectsPath(Engine& engine);
// Turns it on for a composition; a path that was off starts its warm-up again.
void requireEffectsPath(Engine& engine);

// Texture smoothing as the game header asks for it.
bool configuredSmoothing(const Engine& engine);

}  // namespace tessaly
