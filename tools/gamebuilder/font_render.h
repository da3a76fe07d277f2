// Bitmap fonts for games, rendered from a TrueType font with FreeType: the description
// (cell size, cell grid, the advance width of every Windows-1252 character 32..255) and
// the glyph textures of 256 x 256 as colour and opacity bitmaps.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tessaly {

inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultBuiltinFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// File name and bytes.
using FontFiles = std::vector<std::pair<std::string, std::string>>;

// The files of one font: descriptionName, and for each texture k
// bitmapPrefix + ".bm" + k (white) and bitmapPrefix + ".al" + k (the glyphs' coverage
// as grey levels). pixelSize is the font's em size in pixels (4..128). Results are
// cached per file, size and names, since tests write many games with the same fonts.
// An error names the font file.
std::variant<FontFiles, std::string> renderFont(const std::string& trueTypeFile, int pixelSize,
                                                const std::string& descriptionName, const std::string& bitmapPrefix);

// A 24-bit Windows bitmap of RGB pixels (3 bytes a pixel, rows top to bottom).
std::string bmpFile(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace tessaly
