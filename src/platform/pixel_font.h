// A small 5 x 7 pixel font of printable ASCII for the program's own panels (the
// loading panel, the configuration dialog), drawn into RGBA pixels with no graphics
// device and no game font.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/loading_panel.h"

namespace tessaly {

inline constexpr int kPixelFontHeight = 7;

// Width of the text in pixels at the scale (6 pixels a character, less the last gap).
int pixelTextWidth(std::string_view text, int scale);

// Draws the text with its top-left corner at (x, y); pixels outside the panel are left
// out. Characters outside printable ASCII draw as blanks.
void drawPixelText(PanelPixels& panel, int x, int y, std::string_view text, const uint8_t (&colour)[3], int scale);

}  // namespace tessaly
