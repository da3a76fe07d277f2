// The game's built-in font for the program's own dialogs: its glyph cells as coverage
// bitmaps, drawn into panel pixels with no graphics device.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/image_decode.h"
#include "platform/loading_panel.h"
#include "world/text_state.h"

namespace tessaly {

struct DialogFont {
    Rfont metrics;                 // cell size, cell grid and character widths
    std::vector<Picture> opacity;  // per glyph texture: coverage in the blue channel

    int height() const { return metrics.cellHeight; }
    int width(std::string_view text) const;
    // Draws the text with its top-left corner at (x, y), blending the colour by coverage.
    void draw(PanelPixels& panel, int x, int y, std::string_view text, const uint8_t (&colour)[3]) const;
};

// Reads the built-in font of the game in gameDir (data/font.dat, opened with the archive
// password of the game data dataFile) through a private temporary folder that is removed
// again; the game's own folders are not touched. Nothing when the game has no readable
// font.
std::optional<DialogFont> loadDialogFont(const std::filesystem::path& gameDir, const std::string& dataFile);

}  // namespace tessaly
