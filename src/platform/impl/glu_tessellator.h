// The GLU polygon tessellator (CPU only; it needs no GL context) behind the Flash
// player's tessellator interface.
#pragma once

#include <memory>

#include "platform/flash/shape_mesh.h"

namespace tessaly {

std::unique_ptr<swf::Tessellator> makeGluTessellator();

}  // namespace tessaly
