// Decoders for the picture formats games ship: BMP, TGA, JPEG, GIF, PNG and the
// ".pnj"/".pna" colour and opacity pairs. Every decoder takes untrusted bytes: sizes are
// checked against the data before anything is allocated, and a bad file gives nullopt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tessaly {

// RGBA, 4 bytes a pixel, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct GifPicture {
    Picture picture;
    // RGB of the transparent colour (red in the lowest byte), when the file has one.
    std::optional<uint32_t> colourKey;
};

// Limits for any picture: a side above kMaxImageSide or more than kMaxImagePixels pixels
// is refused before allocation.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;
// Files above this size are not read at all.
inline constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{256} << 20;

using Bytes = std::span<const uint8_t>;

// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields, bottom-up
// or top-down, Windows and OS/2 headers. Alpha is not used: pixels come out opaque.
std::optional<Picture> decodeBmp(Bytes data);
// TGA: colour-mapped, true-colour and grey, uncompressed or run-length encoded, 15, 16,
// 24 and 32 bits, honouring the top-to-bottom origin bit. Always opaque 24-bit colour.
std::optional<Picture> decodeTga(Bytes data);
// JPEG through libjpeg; grey images come out with equal RGB. Opaque.
std::optional<Picture> decodeJpeg(Bytes data);
// The first frame of a GIF, on a canvas of the logical screen size. The transparent
// colour is only the one of a graphic control extension that directly follows the
// global colour table (as games made for this engine expect).
std::optional<GifPicture> decodeGif(Bytes data);
// PNG through libpng, with its own alpha.
std::optional<Picture> decodePng(Bytes data);

// Reads a whole file (at most kMaxImageFileBytes); nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> readImageFile(const std::filesystem::path& file);

// A TGA file; a file that cannot be opened gives a 1 x 1 black picture.
std::optional<Picture> loadTgaFile(const std::filesystem::path& file);

// One opacity byte a pixel for a colour picture, taken from the blue channel of the
// opacity picture; pixels the opacity picture does not cover stay opaque.
std::vector<uint8_t> opacityFromBlue(const Picture& colour, const Picture& opacity);

}  // namespace tessaly
