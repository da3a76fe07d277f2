// Script scheduling: which command source runs when within a step, what holds it back,
// and how its wait counter counts down.
#pragma once

#include "world/engine.h"

namespace tessaly {

// Stage 21: text scene, deferred commands, video end, main script, cutscene, room
// events, functions, main queue, room loops, cursor return, nochmal, walk-then-act.
void runScriptScheduling(Engine& engine);

// Releases the sources waiting for characters that now stand (or talk standing) with no
// turn pending. The movement stage calls it for every step.
void releaseCharacterWaits(Engine& engine);

// Someone speaks: a character's speech countdown or the off-screen speech runs.
bool anyoneSpeaking(const Engine& engine);

// The end of a cutscene or minicut: a skip ends (rate 50, the deferred music and room
// commands run); a cutscene also refreshes the hover.
void endCutscene(Engine& engine, bool refreshHover);

// Hands the stored action over, or cancels it, and lets the current action fall back.
void finishAction(Engine& engine);

// The walking cell size of the current room (fine or coarse walkmap).
double walkCellSizeOfCurrentRoom(const Engine& engine);

}  // namespace tessaly
