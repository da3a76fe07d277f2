// The room change: fade-out, the empty screen, loading the next room, fade-in, and the
// enter, loop and exit blocks on the way.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Transition names ("fadeblack") or a single digit as a fade kind; -1 for anything else.
int fadeKindOf(std::string_view transition);

// `loadroom` outside a skipped cutscene: starts the fade-out, or loads the room when the
// screen is already empty. `roomName` is lower-case.
void requestRoom(Engine& engine, const std::string& roomName, std::string_view transition);

// `unloadroom` outside a skipped cutscene: the room fades out and the screen stays empty.
void requestUnloadRoom(Engine& engine);

// Stage 27: one step of "fadeout" or "fadein".
void advanceRoomTransition(Engine& engine);

// Loads a room's background pictures and the pictures of its objects.
void loadRoomImages(Engine& engine, Rroom& room);

// The fade-in level a kind starts from.
int fadeInStart(int kind);

}  // namespace tessaly
