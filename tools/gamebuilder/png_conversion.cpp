/*
 * Converts a decoded PNG into a picture format the runtime draws, chosen from its alpha channel.
 * transparencyOf classifies the pixels, then convertPng uses bitmapOf for fully opaque pictures,
 * keyedTgaOf when every pixel is fully clear or fully opaque, or two jpegOf calls (colour, then
 * opacity) for graded alpha. JPEG encoding goes through runJpegCompress, which turns libjpeg
 * errors into a false return through setjmp and longjmp. Each success carries a note for the
 * packer's output; an unreadable PNG or a failed JPEG encoding gives error text instead.
 */
#include "gamebuilder/png_conversion.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/image_decode.h"
#include "gamebuilder/font_render.h"

namespace tessaly {

namespace {

// The colour part keeps full chroma resolution and little loss; the opacity part is
// near lossless, so a clear pixel stays (almost exactly) clear.
constexpr int kColourQuality = 95;
constexpr int kOpacityQuality = 100;

// Little-endian two bytes, low byte first: 640 gives 0x80 then 0x02.
std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

enum class Transparency { none, binary, graded };

// Stops at the first alpha strictly between 0 and 255, since graded wins over everything;
// otherwise a single alpha of 0 makes the picture binary. A picture with no pixels is none.
Transparency transparencyOf(const Picture& picture) {
    Transparency found = Transparency::none;
    for (size_t i = 3; i < picture.rgba.size(); i += 4) {
        const uint8_t alpha = picture.rgba[i];
        if (alpha != 0 && alpha != 255) return Transparency::graded;
        if (alpha == 0) found = Transparency::binary;
    }
    return found;
}

// The colour of every pixel as a 24-bit Windows bitmap.
std::string bitmapOf(const Picture& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.rgba.size() / 4 * 3);
    // Copies the first three bytes of each RGBA pixel and drops alpha.
    for (size_t i = 0; i < picture.rgba.size(); i += 4) rgb.insert(rgb.end(), &picture.rgba[i], &picture.rgba[i] + 3);
    return bmpFile(picture.width, picture.height, rgb);
}

// An uncompressed 24-bit top-to-bottom TGA in which clear pixels have the key colour
// (red in the lowest byte). Counts the opaque pixels moved off the key.
std::string keyedTgaOf(const Picture& picture, uint32_t key, size_t& moved) {
    // The key's lowest byte is red: 0x204060 gives red 0x60, green 0x40, blue 0x20.
    const uint8_t keyRgb[3] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)};
    // The 18-byte header starts zeroed; only the image type, the little-endian width and height at
    // bytes 12 to 15, the depth and the descriptor are set.
    std::string file(18, '\0');
    file[2] = 2;  // uncompressed true colour
    file.replace(12, 4, le16(unsigned(picture.width)) + le16(unsigned(picture.height)));
    file[16] = 24;
    file[17] = 0x20;  // rows top to bottom
    file.reserve(18 + picture.rgba.size() / 4 * 3);
    moved = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        uint8_t rgb[3] = {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]};
        if (picture.rgba[i + 3] == 0) {
            std::copy(keyRgb, keyRgb + 3, rgb);
        } else if (rgb[0] == keyRgb[0] && rgb[1] == keyRgb[1] && rgb[2] == keyRgb[2]) {
            // Blue moves up one, or down to 254 from 255, so the opaque pixel no longer matches
            // the key exactly.
            rgb[2] = rgb[2] == 255 ? 254 : rgb[2] + 1;
            ++moved;
        }
        // TGA stores each pixel as blue, green, red.
        file += char(rgb[2]);
        file += char(rgb[1]);
        file += char(rgb[0]);
    }
    return file;
}

// manager comes first so the err pointer libjpeg passes back, which points at manager, can be cast
// to the whole struct to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back into
// runJpegCompress.
[[noreturn]] void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Rows of components bytes a pixel; everything with a destructor lives outside this
// function, which longjmp may leave.
bool runJpegCompress(const std::vector<uint8_t>& rows, int width, int height, int components, int quality,
                     unsigned char*& out, unsigned long& outSize) {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    // A nonzero return means jpegFail jumped here; destroying releases libjpeg's work memory. out
    // may already hold a buffer, which the caller frees.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Factor 1 on every component turns off chroma subsampling; this must follow
    // jpeg_set_defaults, which would reset it.
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row y starts at y * width * components: row 2 of a 10-pixel RGB picture starts at byte
        // 60.
        auto* row = const_cast<JSAMPROW>(&rows[size_t(info.next_scanline) * size_t(width) * size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Channel `first` (and the next components - 1) of every pixel, JPEG-compressed.
std::string jpegOf(const Picture& picture, int first, int components, int quality) {
    std::vector<uint8_t> rows;
    rows.reserve(picture.rgba.size() / 4 * size_t(components));
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < components; ++c) rows.push_back(picture.rgba[i + size_t(first + c)]);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = runJpegCompress(rows, picture.width, picture.height, components, quality, out, outSize);
    // An empty string is the failure signal that convertPng tests.
    std::string bytes = ok && out ? std::string(reinterpret_cast<char*>(out), outSize) : std::string();
    // libjpeg allocates the memory destination with malloc, so it is released with free; out is
    // null if nothing was allocated.
    std::free(out);
    return bytes;
}

std::string hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", colour);
    return text;
}

}  // namespace

std::variant<ConvertedPicture, std::string> convertPng(const std::string& png, uint32_t tgaColorKey) {
    const Bytes bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    const std::optional<Picture> picture = decodePng(bytes);
    if (!picture) return std::string("not a readable PNG picture");
    ConvertedPicture result;
    switch (transparencyOf(*picture)) {
        case Transparency::none:
            result.extension = "bmp";
            result.bytes = bitmapOf(*picture);
            result.note = "opaque PNG stored as a BMP picture";
            break;
        case Transparency::binary: {
            // Only the low 24 bits count: 0x12FF00FF becomes 0xFF00FF.
            const uint32_t key = tgaColorKey & 0xFFFFFF;
            size_t moved = 0;
            result.extension = "tga";
            result.bytes = keyedTgaOf(*picture, key, moved);
            result.note = "PNG with clear pixels stored as a TGA picture keyed with the TGA colour key " + hex(key);
            if (moved > 0)
                result.note += " (" + std::to_string(moved) + " opaque pixels of the key colour moved one step of blue)";
            break;
        }
        case Transparency::graded:
            result.extension = "pnj";
            result.bytes = jpegOf(*picture, 0, 3, kColourQuality);
            result.opacity = jpegOf(*picture, 3, 1, kOpacityQuality);
            // Either half missing makes the whole PNJ pair unusable, so the conversion fails.
            if (result.bytes.empty() || result.opacity.empty()) return std::string("the PNG could not be converted");
            result.note = "PNG with graded transparency stored as a PNJ pair (colour .pnj, opacity .pna)";
            break;
    }
    return result;
}

}  // namespace tessaly
