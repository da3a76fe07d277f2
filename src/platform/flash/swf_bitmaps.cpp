/*
 * Turns the SWF bitmap tags into straight-alpha RGBA bitmaps. JPEG, PNG and GIF data go to
 * decoders the caller supplies, chosen by their leading bytes. DefineBits first joins the movie's
 * shared JPEG tables to the image. JPEG3 then lays a zlib-packed alpha plane over the decoded
 * pixels. The lossless formats are inflated and expanded here: colour-mapped, 15-bit, and 32-bit
 * pixels, with premultiplied colour undone when alpha is present.
 */
#include "platform/flash/swf_bitmaps.h"

#include <algorithm>

namespace tessaly::swf {

namespace {

// 8192 × 8192 = 67,108,864 pixels, that is 256 MiB as RGBA.
constexpr int64_t kMaxBitmapPixels = int64_t{8192} * 8192;

using Bytes = std::span<const uint8_t>;

bool startsWith(Bytes data, std::initializer_list<uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Old movies put an end-of-image and start-of-image pair before the real start.
Bytes withoutBogusHeader(Bytes data) {
    return startsWith(data, {0xFF, 0xD9, 0xFF, 0xD8}) ? data.subspan(4) : data;
}

std::optional<Bitmap> decodePicture(Bytes data, const PictureDecoders& decoders) {
    // Any data that is neither PNG nor GIF goes to the JPEG decoder. A decoder the caller left
    // empty gives nullopt.
    if (startsWith(data, {0x89, 'P', 'N', 'G'})) return decoders.png ? decoders.png(data) : std::nullopt;
    if (startsWith(data, {'G', 'I', 'F'})) return decoders.gif ? decoders.gif(data) : std::nullopt;
    return decoders.jpeg ? decoders.jpeg(withoutBogusHeader(data)) : std::nullopt;
}

// DefineBits: the shared tables, without their end marker, then the image without its
// start marker.
std::optional<Bitmap> jpegWithTables(Bytes image, const std::vector<uint8_t>& tables, const PictureDecoders& decoders) {
    image = withoutBogusHeader(image);
    // Without shared tables, the image data must stand alone.
    if (tables.empty()) return decodePicture(image, decoders);
    Bytes t = withoutBogusHeader(tables);
    // Each marker is cut only when present, so the joined bytes form a single JPEG stream.
    if (t.size() >= 2 && t[t.size() - 2] == 0xFF && t[t.size() - 1] == 0xD9) t = t.first(t.size() - 2);
    if (startsWith(image, {0xFF, 0xD8})) image = image.subspan(2);
    std::vector<uint8_t> joined(t.begin(), t.end());
    joined.insert(joined.end(), image.begin(), image.end());
    return decodePicture(joined, decoders);
}

std::optional<Bitmap> jpegWithAlpha(BitReader& in, const PictureDecoders& decoders) {
    // The offset is the length of the JPEG data; everything after it is the zlib alpha plane, one
    // byte per pixel.
    const uint32_t alphaOffset = in.u32();
    const Bytes image = in.bytes(alphaOffset);
    const Bytes packedAlpha = in.rest();
    std::optional<Bitmap> bitmap = decodePicture(image, decoders);
    if (!bitmap) return std::nullopt;
    const size_t pixels = size_t(bitmap->width) * size_t(bitmap->height);
    if (packedAlpha.empty()) return bitmap;
    std::optional<std::vector<uint8_t>> alpha = inflateZlib(packedAlpha, pixels);
    // An alpha plane of the wrong size leaves the decoded pixels exactly as the decoder made them.
    if (!alpha || alpha->size() != pixels) return bitmap;  // no usable plane: opaque
    for (size_t i = 0; i < pixels; ++i) bitmap->rgba[i * 4 + 3] = (*alpha)[i];
    return bitmap;
}

// Premultiplied colour back to straight colour.
uint8_t unpremultiply(uint8_t value, uint8_t alpha) {
    if (alpha == 0) return 0;
    // Example: a value of 64 with alpha 128 gives 64 × 255 / 128 = 127; a value above alpha is
    // clamped to 255.
    return static_cast<uint8_t>(std::min(255, value * 255 / alpha));
}

std::optional<Bitmap> lossless(BitReader& in, bool withAlpha) {
    const uint8_t format = in.u8();
    const int width = in.u16(), height = in.u16();
    if (in.failed() || width == 0 || height == 0 || int64_t(width) * height > kMaxBitmapPixels) return std::nullopt;
    // Format 3 is colour-mapped, and its table size byte counts one less than the entries, so 0
    // means one entry.
    const int tableSize = format == 3 ? in.u8() + 1 : 0;
    const int colourBytes = withAlpha ? 4 : 3;
    // Rows are padded to 4 bytes. Example, width 5: format 3 (one byte a pixel) takes 8 bytes,
    // format 4 (two bytes a pixel) 10, rounded up to 12. Format 5 uses four bytes a pixel, so it
    // is already aligned.
    const size_t rowBytes = format == 3 ? (size_t(width) + 3) / 4 * 4
                            : format == 4 ? (size_t(width) * 2 + 3) / 4 * 4
                                          : size_t(width) * 4;
    const size_t wanted = size_t(tableSize) * colourBytes + rowBytes * size_t(height);
    if (format < 3 || format > 5) return std::nullopt;
    std::optional<std::vector<uint8_t>> data = inflateZlib(in.rest(), wanted);
    // Data shorter than the table plus every padded row is rejected; bytes beyond it are ignored.
    if (!data || data->size() < wanted) return std::nullopt;
    Bitmap bitmap{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    const uint8_t* table = data->data();
    const uint8_t* pixels = table + size_t(tableSize) * colourBytes;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + rowBytes * size_t(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &bitmap.rgba[(size_t(y) * width + x) * 4];
            if (format == 3) {
                const int index = row[x];
                if (index >= tableSize) {
                    // An index past the table gives a transparent black pixel.
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }
                const uint8_t* c = table + size_t(index) * colourBytes;
                out[3] = withAlpha ? c[3] : 255;
                for (int k = 0; k < 3; ++k) out[k] = withAlpha ? unpremultiply(c[k], c[3]) : c[k];
            } else if (format == 4) {
                // A big-endian 16-bit pixel with 5 bits each of red, green and blue, the top bit
                // unused. Each channel is scaled from 0–31 to 0–255, for example 16 × 255 / 31 =
                // 131.
                const int v = row[x * 2] << 8 | row[x * 2 + 1];
                out[0] = static_cast<uint8_t>((v >> 10 & 31) * 255 / 31);
                out[1] = static_cast<uint8_t>((v >> 5 & 31) * 255 / 31);
                out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
                out[3] = 255;
            } else {
                const uint8_t* c = row + x * 4;
                // Stored as alpha, red, green, blue; without alpha the first byte is skipped and
                // the pixel is opaque.
                out[3] = withAlpha ? c[0] : 255;
                for (int k = 0; k < 3; ++k) out[k] = withAlpha ? unpremultiply(c[k + 1], c[0]) : c[k + 1];
            }
        }
    }
    return bitmap;
}

}  // namespace

std::optional<Bitmap> readBitmapTag(BitReader& in, uint16_t code, const std::vector<uint8_t>& jpegTables,
                                    const PictureDecoders& decoders) {
    switch (code) {
    case tagDefineBits: return jpegWithTables(in.rest(), jpegTables, decoders);
    case tagDefineBitsJpeg2: return decodePicture(in.rest(), decoders);
    case tagDefineBitsJpeg3: return jpegWithAlpha(in, decoders);
    case tagDefineBitsLossless: return lossless(in, false);
    case tagDefineBitsLossless2: return lossless(in, true);
    // Codes that are not bitmap tags give nullopt.
    default: return std::nullopt;
    }
}

}  // namespace tessaly::swf
