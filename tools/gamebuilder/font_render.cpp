/*
 * Uses FreeType to turn a TrueType font at one pixel size into the game's bitmap font files: a
 * text description plus 256 x 256 BMP textures in pairs. renderFont serialises calls behind a
 * mutex and caches each successful result by font file, size and both output names. renderUncached
 * renders character codes 32..255 through Windows-1252 and sizes one uniform cell from their
 * widths and the font's ascent and descent. It then lays the cells out row by row over as many
 * textures as needed, each written as an all-white colour bitmap and an opacity bitmap holding the
 * glyph coverage. bmpFile writes the uncompressed 24-bit BMP used for both.
 */
#include "gamebuilder/font_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kTextureSide = 256;
constexpr int kMaxTextures = 20;
constexpr int kFirstChar = 32;
// 32 + 224 = 256, so the last code rendered is 255.
constexpr int kCharCount = 224;

struct Glyph {
    int advance = 0;
    int left = 0, top = 0;  // bitmap offset from the pen position and the baseline
    int width = 0, rows = 0;
    // One byte per pixel, rows packed without padding, width * rows bytes in all.
    std::vector<uint8_t> coverage;
};

// Frees the face before the library on every return path of renderUncached; both start null, so a
// failed start frees nothing.
struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// FreeType metrics are 26.6 fixed point; adding 32 and shifting by 6 rounds to the nearest pixel,
// so 100 (1.5625 px) becomes 2.
int pixels(FT_Pos value) { return int((value + 32) >> 6); }

Glyph renderGlyph(FT_Face face, unsigned char code) {
    Glyph glyph;
    const char32_t cp = cp1252CodePoint(code);
    // Codes without a character (and DEL) take no room and show nothing.
    if (cp == 0 || cp == 0x7F) return glyph;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 && cp != ' ') return glyph;
    // A failed load leaves an empty glyph with no advance instead of an error.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = pixels(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(slot->bitmap.width);
    glyph.rows = int(slot->bitmap.rows);
    // Copied row by row because FreeType rows are pitch bytes apart, which can be more than the
    // width.
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
    for (int y = 0; y < glyph.rows; ++y)
        std::copy_n(slot->bitmap.buffer + std::ptrdiff_t(y) * slot->bitmap.pitch, glyph.width,
                    glyph.coverage.begin() + std::ptrdiff_t(y) * glyph.width);
    return glyph;
}

std::variant<FontFiles, std::string> renderUncached(const std::string& file, int pixelSize,
                                                    const std::string& descriptionName,
                                                    const std::string& bitmapPrefix) {
    if (pixelSize < 4 || pixelSize > 128) return file + ": font size " + std::to_string(pixelSize) + " is not 4..128";
    FreeType ft;
    if (FT_Init_FreeType(&ft.library) != 0) return std::string("FreeType cannot start");
    if (FT_New_Face(ft.library, file.c_str(), 0, &ft.face) != 0) return file + ": not a readable TrueType font";
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0) return file + ": cannot be set to that size";

    const int ascent = pixels(ft.face->size->metrics.ascender);
    const int descent = -pixels(ft.face->size->metrics.descender);
    // The cell height covers ascent plus descent, kept within 1..256 so the divisions below stay
    // valid.
    const int cellHeight = std::clamp(ascent + descent, 1, kTextureSide);
    std::vector<Glyph> glyphs;
    int cellWidth = 1;
    for (int c = kFirstChar; c < kFirstChar + kCharCount; ++c) {
        glyphs.push_back(renderGlyph(ft.face, static_cast<unsigned char>(c)));
        const Glyph& g = glyphs.back();
        // The cell is wide enough for the largest advance and the largest bitmap right edge; a
        // bitmap that starts left of the pen is moved to start at 0.
        cellWidth = std::max({cellWidth, g.advance, std::max(g.left, 0) + g.width});
    }
    cellWidth = std::min(cellWidth, kTextureSide);
    // For example, a 20 x 30 cell gives 12 columns and 8 rows, 96 cells per texture, so the 224
    // characters need 3 textures.
    const int columns = kTextureSide / cellWidth, rows = kTextureSide / cellHeight;
    const int perTexture = columns * rows;
    const int textures = (kCharCount + perTexture - 1) / perTexture;
    if (textures > kMaxTextures) return file + ": size " + std::to_string(pixelSize) + " needs more than 20 textures";

    std::string description;
    // Five header numbers, then one advance per character, each followed by CRLF.
    for (int n : {textures, cellWidth, cellHeight, columns, rows}) description += std::to_string(n) + "\r\n";
    for (const Glyph& g : glyphs) description += std::to_string(g.advance) + "\r\n";

    FontFiles files{{descriptionName, description}};
    const size_t texels = size_t(kTextureSide) * kTextureSide;
    // Colour is all white and shape comes only from the opacity texture, so one white bitmap
    // serves every texture.
    const std::vector<uint8_t> white(texels * 3, 255);
    const std::string whiteBitmap = bmpFile(kTextureSide, kTextureSide, white);
    for (int k = 0; k < textures; ++k) {
        std::vector<uint8_t> opacity(texels * 3, 0);
        for (int cell = 0; cell < perTexture; ++cell) {
            const size_t index = size_t(k * perTexture + cell);
            // The last texture may be only partly filled.
            if (index >= glyphs.size()) break;
            const Glyph& g = glyphs[index];
            const int cellX = (cell % columns) * cellWidth, cellY = (cell / columns) * cellHeight;
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // Each glyph's baseline sits ascent pixels below the top of its cell.
                    const int px = std::max(g.left, 0) + x, py = ascent - g.top + y;
                    if (px >= cellWidth || py < 0 || py >= cellHeight) continue;  // clipped to the cell
                    const uint8_t level = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
                    const size_t at = (size_t(cellY + py) * kTextureSide + size_t(cellX + px)) * 3;
                    // The coverage level goes into all three channels, giving a grey opacity
                    // bitmap.
                    std::fill_n(opacity.begin() + std::ptrdiff_t(at), 3, level);
                }
        }
        const std::string number = std::to_string(k + 1);
        // Texture numbers start at 1, giving prefix.bm1 and prefix.al1 for the first pair.
        files.emplace_back(bitmapPrefix + ".bm" + number, whiteBitmap);
        files.emplace_back(bitmapPrefix + ".al" + number, bmpFile(kTextureSide, kTextureSide, opacity));
    }
    return files;
}

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Expects rgb top-down, three bytes per pixel, width * height * 3 bytes; each output row is padded
// to a multiple of 4, so width 5 gives 15 bytes padded to 16.
std::string bmpFile(int width, int height, const std::vector<uint8_t>& rgb) {
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    std::string out = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header (54 bytes) plus the
    // pixels.
    putLittleEndian(out, 54 + imageBytes, 4);
    putLittleEndian(out, 0, 4);
    // The pixels start right after the 54 header bytes, and the info header is 40 bytes long.
    putLittleEndian(out, 54, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, uint32_t(width), 4);
    putLittleEndian(out, uint32_t(height), 4);
    // One plane at 24 bits per pixel, with compression 0 meaning uncompressed.
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, imageBytes, 4);
    // The resolution and palette fields are left at zero.
    for (int i = 0; i < 4; ++i) putLittleEndian(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows of blue, green, red
        std::string row;
        for (int x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
            row += char(rgb[at + 2]);
            row += char(rgb[at + 1]);
            row += char(rgb[at]);
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

std::variant<FontFiles, std::string> renderFont(const std::string& trueTypeFile, int pixelSize,
                                                const std::string& descriptionName, const std::string& bitmapPrefix) {
    using Key = std::tuple<std::string, int, std::string, std::string>;
    static std::mutex mutex;
    // The cache lasts for the whole process and never shrinks; errors are not cached, so a failed
    // request is rendered again on the next call.
    static std::map<Key, FontFiles> cache;
    const Key key{trueTypeFile, pixelSize, descriptionName, bitmapPrefix};
    // The lock is held while rendering, so concurrent calls render one at a time, and a cache hit
    // returns a copy of the stored files.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto result = renderUncached(trueTypeFile, pixelSize, descriptionName, bitmapPrefix);
    if (auto* files = std::get_if<FontFiles>(&result)) cache.emplace(key, *files);
    return result;
}

}  // namespace tessaly
