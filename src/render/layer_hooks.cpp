#include "render/layer_hooks.h"

namespace tessaly {

// Nothing of these layers is drawn yet; their subsystems fill them in.

void drawActionText(Engine&, Canvas&) {}
void drawHoverName(Engine&, Canvas&) {}

}  // namespace tessaly
