// The mouse side of the interface as it is drawn: the action line (composed every
// frame, drawing or not), the cursor with the item in hand, the name at the cursor, and
// the four rooms drawn over the scene with their inventory areas, item counts and bound
// texts. The layers themselves are declared in render/layer_hooks.h.
#pragma once

#include "world/engine.h"

namespace tessaly {

// Composes the action line into `actionText`: the chosen action's label and the hovered
// thing's name, or the line frozen while an action is carried out, or the link line.
// Kept while the screen changes, a cutscene or a text scene runs.
void composeActionText(Engine& engine);

// End of the interface pass: the system pointer's place is kept on the first frame in
// which a cutscene, a text entry, a room slide or a hidden disabled mouse takes it away,
// and given back on the first frame after.
void parkPointer(Engine& engine);

// The cursor drawn now: 10 (wait) while the screen changes, 1 in a text scene, else the
// current cursor.
int shownCursor(const Engine& engine);

}  // namespace tessaly
