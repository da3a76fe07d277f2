// The runtime draws BMP, JPG, TGA, GIF and PNJ pictures, not PNG: the packer turns a PNG
// source into the format that keeps its transparency.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tessaly {

struct ConvertedPicture {
    std::string extension;  // "bmp", "tga" or "pnj"
    std::string bytes;      // the picture; for "pnj" its colour part
    std::string opacity;    // for "pnj": the ".pna" opacity part, grey levels
    std::string note;       // what was done, for the packer's output
};

// Opaque PNG: a lossless 24-bit BMP. Transparency of only fully clear and fully opaque
// pixels: a TGA whose clear pixels take the game's TGA colour key (an opaque pixel of the
// key colour is moved one step of blue away from it). Graded transparency: a PNJ pair
// of JPEGs (colour, and opacity as grey levels). An error text when the PNG cannot be
// read.
std::variant<ConvertedPicture, std::string> convertPng(const std::string& png, uint32_t tgaColorKey);

}  // namespace tessaly
