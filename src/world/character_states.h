// Animation-state rules of characters that both the simulation and drawing need.
#pragma once

#include "world/records.h"

namespace tessaly {

// The state whose frames a mirror shows for the character: down and up swapped, sides
// kept, the talking variants while it talks (standing when a talking view has no
// picture).
int mirrorState(const Rcharacter& definition, const Rroomchar& character);

}  // namespace tessaly
