/*
 * Turns image bytes into RGBA pictures. Each public decoder reads a format's header into a layout
 * or asks a library for it, then checks the declared size against the byte span before makePicture
 * allocates. makePicture caps the sides and the pixel count and starts every pixel opaque black.
 * BMP and TGA are parsed by hand, and put writes only RGB into the picture. JPEG, GIF and PNG go
 * through libjpeg, giflib and libpng, with pixelBudget limiting the declared size by the
 * compressed length. readImageFile, loadTgaFile and opacityFromBlue serve the file-level callers.
 */
#include "data/image_decode.h"

#include <gif_lib.h>
#include <png.h>
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>

namespace tessaly {

namespace {

// ---- shared helpers ----

uint32_t le16(Bytes d, size_t at) { return d[at] | (uint32_t{d[at + 1]} << 8); }
// Like le16 it checks no bounds, so callers first make sure the four bytes lie inside d.
uint32_t le32(Bytes d, size_t at) { return le16(d, at) | (le16(d, at + 2) << 16); }
// Checks at against the size first and then compares count with the room left, so at + count is
// never computed and cannot overflow. For example, at 10 with count 5 fits a 15-byte span but not
// a 14-byte one.
bool fits(Bytes d, uint64_t at, uint64_t count) { return at <= d.size() && count <= d.size() - at; }

// Most pixels a compressed stream of this many bytes can honestly describe; keeps a tiny
// hostile file from claiming a huge picture.
int64_t pixelBudget(size_t compressedBytes, int64_t pixelsPerByte) {
    // For example, 1000 bytes at 4096 pixels a byte give 4,096,000 + 65,536 = 4,161,536 pixels.
    // The 65,536 lets tiny valid files through, and the result never exceeds kMaxImagePixels.
    return std::min<int64_t>(kMaxImagePixels, static_cast<int64_t>(compressedBytes) * pixelsPerByte + 65536);
}

// The sides are checked first, so width * height is at most 16384 squared and cannot overflow
// int64. The pixel limit is the smaller of maxPixels and kMaxImagePixels. Every pixel starts black
// with alpha 255, and decoders write only RGB, which is why their pictures come out opaque.
std::optional<Picture> makePicture(int64_t width, int64_t height, int64_t maxPixels = kMaxImagePixels) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return std::nullopt;
    if (width * height > std::min(maxPixels, kMaxImagePixels)) return std::nullopt;
    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgba.assign(static_cast<size_t>(width * height) * 4, 0);
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// x and y are not checked here, so every caller keeps them inside the picture. Alpha is left as
// makePicture set it.
void put(Picture& picture, int x, int y, Rgb c) {
    uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// Widens a channel of `bits` bits to 8 by repeating its bits (5 bits 31 -> 255).
uint8_t widen(uint32_t value, int bits) {
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    // For 5 bits and value 16, the loop builds 10000 10000 (528, filled = 10) and drops 2 bits,
    // giving 132. Channels of 8 or more bits keep their top 8 bits, and a zero-bit channel reads
    // as 0.
    uint32_t wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) wide = (wide << bits) | value;
    return static_cast<uint8_t>(wide >> (filled - 8));
}

// Reads the word as 5-5-5: red from bits 10 to 14, green from 5 to 9, blue from 0 to 4. Bit 15 is
// ignored.
Rgb from555(uint32_t word) { return {widen((word >> 10) & 31, 5), widen((word >> 5) & 31, 5), widen(word & 31, 5)}; }

// ---- BMP ----

struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // shift is the mask's lowest set bit and bits counts its set bits. For example, 0x7C00 gives
    // shift 10 and bits 5. A zero mask leaves both at 0, so read returns 0.
    explicit ChannelMask(uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    uint8_t read(uint32_t pixel) const { return widen((pixel & mask) >> shift, bits); }
};

// height is kept positive, with topDown recording a negative stored height. paletteEntryBytes is 3
// for the OS/2 core header and 4 otherwise. coloursUsed 0 means the full palette for the depth.
struct BmpLayout {
    int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    uint64_t pixelOffset = 0;
    uint64_t paletteOffset = 0;
    int paletteEntryBytes = 4;
    uint32_t coloursUsed = 0;
};

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;

// The file header holds the signature and the pixel offset at byte 10. The info header at byte 14
// starts with its own size, which picks the layout: 12 means 16-bit sizes, and 40 or more means
// signed 32-bit sizes and a compression field. For the larger header, the fits check keeps every
// field read, up to byte 50, inside the data. Any other header size is refused.
std::optional<BmpLayout> readBmpLayout(Bytes d) {
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
    BmpLayout l;
    l.pixelOffset = le32(d, 10);
    uint32_t headerSize = le32(d, 14);
    if (headerSize == 12) {  // OS/2 core header
        l.width = le16(d, 18);
        l.height = le16(d, 20);
        l.bits = static_cast<int>(le16(d, 24));
        l.paletteEntryBytes = 3;
    } else if (headerSize >= 40 && fits(d, 14, headerSize)) {
        l.width = static_cast<int32_t>(le32(d, 18));
        l.height = static_cast<int32_t>(le32(d, 22));
        l.bits = static_cast<int>(le16(d, 28));
        l.compression = le32(d, 30);
        l.coloursUsed = le32(d, 46);
    } else {
        return std::nullopt;
    }
    // The palette starts right after the 14-byte file header and the info header.
    l.paletteOffset = 14 + uint64_t{headerSize};
    // A negative height marks a top-down bitmap. The magnitude is kept, so -100 becomes 100 with
    // topDown set, and the int64 field makes negating the smallest int32 harmless.
    if (l.height < 0) {
        l.topDown = true;
        l.height = -l.height;
    }
    return l;
}

// Only uncompressed data is accepted, plus bit fields at 16 and 32 bits. Any other depth,
// including 2 bits, or any other compression value is refused.
bool bmpFormatSupported(const BmpLayout& l) {
    switch (l.bits) {
        case 1:
        case 4:
        case 8:
        case 24:
            return l.compression == kBiRgb;
        case 16:
        case 32:
            return l.compression == kBiRgb || l.compression == kBiBitfields;
        default:
            return false;
    }
}

std::vector<Rgb> readBmpPalette(Bytes d, const BmpLayout& l) {
    // Only the indexed path calls this, so bits is at most 8. With 8 bits, coloursUsed 0 gives 256
    // entries and coloursUsed 300 is cut to 256.
    uint64_t count = l.coloursUsed ? std::min<uint64_t>(l.coloursUsed, 1u << l.bits) : (1u << l.bits);
    // Never read the palette into the pixel data or past the file.
    uint64_t end = std::min<uint64_t>(l.pixelOffset, d.size());
    // room counts whole entries between the palette start and that end. For example, 10 bytes of
    // 3-byte entries give 3 entries.
    uint64_t room = end > l.paletteOffset ? (end - l.paletteOffset) / l.paletteEntryBytes : 0;
    count = std::min(count, room);
    std::vector<Rgb> palette(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = &d[l.paletteOffset + i * l.paletteEntryBytes];
        // Entries are stored blue, green, red, and a fourth pad byte in 4-byte entries is skipped.
        palette[i] = {p[2], p[1], p[0]};
    }
    return palette;
}

bool decodeBmpIndexed(Bytes d, const BmpLayout& l, Picture& out) {
    std::vector<Rgb> palette = readBmpPalette(d, l);
    // Rows are padded to whole 4-byte words. For example, 10 pixels at 4 bits are 40 bits, so (40
    // + 31) / 32 * 4 = 8 bytes a row.
    const uint64_t rowBytes = ((l.width * l.bits + 31) / 32) * 4;
    const int perByte = 8 / l.bits;
    const uint32_t mask = (1u << l.bits) - 1;
    for (int64_t row = 0; row < l.height; ++row) {
        const uint8_t* src = &d[l.pixelOffset + row * rowBytes];
        // Bottom-up files store the lowest picture row first, so file row 0 lands at y = height -
        // 1.
        int y = static_cast<int>(l.topDown ? row : l.height - 1 - row);
        for (int x = 0; x < out.width; ++x) {
            // Pixels are packed from the high bits down. At 4 bits, x = 0 shifts by 4 (the high
            // nibble) and x = 1 by 0. At 1 bit, x = 0 takes bit 7.
            int shift = 8 - l.bits * (x % perByte + 1);
            uint32_t index = (src[x / perByte] >> shift) & mask;
            // A palette that is short or cut to zero entries fails the whole decode here instead
            // of being read past its end.
            if (index >= palette.size()) return false;
            put(out, x, y, palette[index]);
        }
    }
    return true;
}

// The default masks are 8-8-8 for 24 and 32 bits and 5-5-5 for 16 bits. Bit fields replace them
// with three little-endian masks at byte 54. 24-bit rows take a direct byte swap. 16- and 32-bit
// pixels are assembled little-endian and split through ChannelMask, so any bits outside the three
// masks are dropped.
bool decodeBmpDirect(Bytes d, const BmpLayout& l, Picture& out) {
    uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (l.bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x3E0;
        masks[2] = 0x1F;
    }
    if (l.compression == kBiBitfields) {
        // The masks follow a 40-byte header, or sit at the same place inside a larger one.
        if (!fits(d, 54, 12)) return false;
        for (int i = 0; i < 3; ++i) masks[i] = le32(d, 54 + 4 * i);
    }
    const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);
    const uint64_t rowBytes = ((l.width * l.bits + 31) / 32) * 4;
    // 24-bit rows never reach the loop that uses this, so it is 2 or 4 there.
    const int pixelBytes = l.bits / 8;
    for (int64_t row = 0; row < l.height; ++row) {
        const uint8_t* src = &d[l.pixelOffset + row * rowBytes];
        int y = static_cast<int>(l.topDown ? row : l.height - 1 - row);
        if (l.bits == 24) {  // most pictures: blue, green, red a pixel, copied row by row
            uint8_t* to = &out.rgba[static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4];
            for (int x = 0; x < out.width; ++x, src += 3, to += 4) {
                to[0] = src[2];
                to[1] = src[1];
                to[2] = src[0];
            }
            continue;
        }
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = src + x * pixelBytes;
            // Only the pixel's own bytes are read: 2 at 16 bits and 4 at 32 bits.
            uint32_t pixel = p[0] | (uint32_t{p[1]} << 8);
            if (l.bits == 32) pixel |= (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
            put(out, x, y, {red.read(pixel), green.read(pixel), blue.read(pixel)});
        }
    }
    return true;
}

// ---- TGA ----

struct TgaLayout {
    int type = 0;  // 1 colour-mapped, 2 true colour, 3 grey
    bool rle = false;
    bool topDown = false;
    int width = 0, height = 0;
    // Rounds pixelBits up to whole bytes, so 15 bits take 2 bytes.
    int pixelBytes = 0;
    int pixelBits = 0;
    // The map stores entries from index mapFirst on, mapLength of them. It starts after the
    // 18-byte header and the image id.
    uint32_t mapFirst = 0, mapLength = 0;
    int mapEntryBytes = 0, mapBits = 0;
    uint64_t mapOffset = 0;
    uint64_t dataOffset = 0;
};

bool trueColourBits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Byte 0 is the image id length, byte 1 the colour map flag and byte 2 the type, with bit 8
// marking run-length data. A map must use a true-colour entry size and lie fully inside the data.
// A colour-mapped image needs a map and 8- or 16-bit indices, true colour needs 15 to 32 bits, and
// grey needs 8 bits.
std::optional<TgaLayout> readTgaLayout(Bytes d) {
    if (d.size() < 18) return std::nullopt;
    TgaLayout l;
    const int imageType = d[2];
    l.type = imageType & 7;
    l.rle = (imageType & 8) != 0;
    // Only bit 8 is masked out, so any other high bit makes the type fail. For example, 9 becomes
    // 1 and passes, while 0 and 4 fail.
    if ((imageType & ~8) < 1 || (imageType & ~8) > 3) return std::nullopt;
    l.mapFirst = le16(d, 3);
    l.mapLength = le16(d, 5);
    l.mapBits = d[7];
    l.width = static_cast<int>(le16(d, 12));
    l.height = static_cast<int>(le16(d, 14));
    l.pixelBits = d[16];
    l.pixelBytes = (l.pixelBits + 7) / 8;
    // Bit 5 of the descriptor byte puts the origin at the top.
    l.topDown = (d[17] & 0x20) != 0;
    l.mapOffset = 18 + uint64_t{d[0]};
    uint64_t mapBytes = 0;
    if (d[1] == 1) {
        if (!trueColourBits(l.mapBits)) return std::nullopt;
        l.mapEntryBytes = (l.mapBits + 7) / 8;
        mapBytes = uint64_t{l.mapLength} * l.mapEntryBytes;
        if (!fits(d, l.mapOffset, mapBytes)) return std::nullopt;
    }
    l.dataOffset = l.mapOffset + mapBytes;
    if (l.dataOffset > d.size()) return std::nullopt;  // an image id longer than the file
    bool bitsOk = (l.type == 1 && d[1] == 1 && (l.pixelBits == 8 || l.pixelBits == 16)) ||
                  (l.type == 2 && trueColourBits(l.pixelBits)) || (l.type == 3 && l.pixelBits == 8);
    if (!bitsOk) return std::nullopt;
    return l;
}

// 15- and 16-bit values are read as 5-5-5 with the top bit ignored. 24- and 32-bit values are
// blue, green, red, and a fourth byte is dropped.
Rgb tgaTrueColour(const uint8_t* p, int bits) {
    if (bits <= 16) return from555(p[0] | (uint32_t{p[1]} << 8));
    return {p[2], p[1], p[0]};
}

// Colour of one pixel element; nullopt for an index outside the colour map.
std::optional<Rgb> tgaColour(Bytes d, const TgaLayout& l, const uint8_t* p) {
    switch (l.type) {
        case 2:
            return tgaTrueColour(p, l.pixelBits);
        case 3:
            return Rgb{p[0], p[0], p[0]};
        default:
            break;
    }
    // Checking index < mapFirst first keeps the unsigned subtraction from wrapping. With mapFirst
    // 16 and mapLength 32, only indices 16 to 47 are valid, and index 20 reads entry 4.
    uint32_t index = l.pixelBits == 16 ? le16(Bytes(p, 2), 0) : p[0];
    if (index < l.mapFirst || index - l.mapFirst >= l.mapLength) return std::nullopt;
    // The entry lies inside the data because readTgaLayout checked that the whole map fits.
    return tgaTrueColour(&d[l.mapOffset + uint64_t{index - l.mapFirst} * l.mapEntryBytes], l.mapBits);
}

// Writes pixels in file order (row by row from the origin) into the picture.
class TgaSink {
public:
    TgaSink(Picture& picture, bool topDown) : picture_(picture), topDown_(topDown) {}
    // Maps the running pixel count to a position. With width 10, pixel 23 is x 3 of row 2, which
    // lands at y = height - 3 for a bottom origin. Callers keep the number of adds within left().
    void add(Rgb c) {
        int x = static_cast<int>(next_ % picture_.width);
        int row = static_cast<int>(next_ / picture_.width);
        put(picture_, x, topDown_ ? row : picture_.height - 1 - row, c);
        ++next_;
    }
    int64_t left() const { return int64_t{picture_.width} * picture_.height - next_; }

private:
    Picture& picture_;
    bool topDown_;
    int64_t next_ = 0;
};

// Reads pixelBytes bytes a pixel from dataOffset until the picture is full. It checks no bounds
// itself and relies on decodeTga having checked that the data holds width * height pixels.
bool decodeTgaRaw(Bytes d, const TgaLayout& l, TgaSink& sink) {
    const uint8_t* p = &d[l.dataOffset];
    while (sink.left() > 0) {
        auto c = tgaColour(d, l, p);
        if (!c) return false;
        sink.add(*c);
        p += l.pixelBytes;
    }
    return true;
}

// Each packet starts with a header byte whose top bit marks a run and whose low seven bits plus
// one give 1 to 128 pixels. A run repeats one stored pixel, while a raw packet stores count
// pixels. For example, 0x83 is four copies of the next pixel, and 0x03 is four pixels in a row.
bool decodeTgaRle(Bytes d, const TgaLayout& l, TgaSink& sink) {
    uint64_t at = l.dataOffset;
    while (sink.left() > 0) {
        if (!fits(d, at, 1)) return false;
        const bool run = (d[at] & 0x80) != 0;
        const int count = (d[at] & 0x7F) + 1;
        ++at;
        if (count > sink.left()) return false;  // a packet running past the picture
        const uint64_t bytes = uint64_t{run ? 1u : static_cast<unsigned>(count)} * l.pixelBytes;
        if (!fits(d, at, bytes)) return false;
        for (int i = 0; i < count; ++i) {
            auto c = tgaColour(d, l, &d[at + (run ? 0 : uint64_t(i) * l.pixelBytes)]);
            if (!c) return false;
            sink.add(*c);
        }
        // Skips one pixel after a run, or count pixels after a raw packet.
        at += bytes;
    }
    return true;
}

// ---- JPEG ----

struct JpegErrors {
    // manager must come first, because libjpeg hands back a pointer to it and jpegFail casts that
    // pointer to the whole struct to reach jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Jumps back to the setjmp in runJpeg and never returns, so libjpeg's error path cannot continue.
[[noreturn]] void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Warnings other than end of data, and all trace messages, are ignored.
void jpegMessage(j_common_ptr info, int level) {
    // A truncated file would otherwise be padded with grey and count as decoded.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegFail(info);
}

// Message output is dropped, so nothing is printed.
void jpegSilent(j_common_ptr) {}

// Everything with a destructor lives outside this function: longjmp skips destructors.
bool runJpeg(jpeg_decompress_struct& info, JpegErrors& errors, Bytes d, std::optional<Picture>& out) {
    // The handlers are in place before jpeg_create_decompress, so errors from then on also land at
    // the setjmp.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = jpegSilent;
    // setjmp returns nonzero when jpegFail jumps back. The decompressor is then destroyed and the
    // decode fails, and decodeJpeg drops any picture already in out.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, d.data(), static_cast<unsigned long>(d.size()));
    jpeg_read_header(&info, TRUE);
    // The declared size is checked against the file length, at most 4096 pixels a byte, before any
    // scanline is decoded.
    out = makePicture(info.image_width, info.image_height, pixelBudget(d.size(), 4096));
    if (!out) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // RGBA output lets libjpeg write each scanline straight into a picture row, with no conversion
    // pass, grey images included.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    uint8_t* base = out->rgba.data();
    const size_t stride = size_t(out->width) * 4;
    // One scanline at a time, each written at output_scanline times the 4-byte stride.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = base + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- GIF ----

struct GifSource {
    // The bytes and the read position that gifRead advances.
    Bytes data;
    size_t at = 0;
};

// giflib's input callback copies up to length bytes from the current position and returns the
// count. At the end of the data it returns 0 instead of reading past the span, and a negative
// length counts as 0.
int gifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->data.size() - source->at);
    std::memcpy(buffer, source->data.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// The unique_ptr deleter closes the giflib handle on every return path; the close error code is
// ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The transparent index of a graphic control extension directly after the global
// colour table, read from the raw bytes.
std::optional<int> gifTransparentIndex(Bytes d) {
    // Bit 7 of byte 10 flags a global table of 3 << (size field + 1) bytes. For example, a size
    // field of 7 gives 768 bytes, so the extension is looked for at 13 + 768 = 781. Its packed
    // byte is at +3, with bit 0 marking transparency, and the index is at +6.
    if (d.size() < 13) return std::nullopt;
    const uint8_t packed = d[10];
    const size_t table = (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
    const size_t gce = 13 + table;
    if (!fits(d, gce, 8) || d[gce] != 0x21 || d[gce + 1] != 0xF9) return std::nullopt;
    if (!(d[gce + 3] & 1)) return std::nullopt;
    return d[gce + 6];
}

// Reads and discards an extension's sub-blocks until giflib returns a null block.
bool skipGifExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// False for a missing map or an index outside it, so any bad pixel index fails the frame.
bool gifColour(const ColorMapObject* map, int index, Rgb& out) {
    if (!map || index < 0 || index >= map->ColorCount) return false;
    const GifColorType& c = map->Colors[index];
    out = {c.Red, c.Green, c.Blue};
    return true;
}

// Reads the first frame's rows into the picture (clipped to it), in interlaced order
// when the frame says so.
bool readGifFrame(GifFileType* gif, Picture& picture, size_t fileBytes) {
    const GifImageDesc& desc = gif->Image;
    // The frame gets the same per-byte budget as the canvas, and the line buffer is allocated at
    // the frame width only after this check.
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxImageSide || desc.Height > kMaxImageSide) return false;
    if (int64_t{desc.Width} * desc.Height > pixelBudget(fileBytes, 4096)) return false;
    // A local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) return false;
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced frames arrive in four passes. A frame of height 10 reads rows 0 and 8, then 4,
    // then 2 and 6, then 1, 3, 5, 7 and 9.
    static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0, step = desc.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
            const int y = desc.Top + row;
            for (int col = 0; col < desc.Width; ++col) {
                Rgb c;
                if (!gifColour(map, line[col], c)) return false;
                const int x = desc.Left + col;
                // Pixels that the frame offset pushes past the canvas are dropped.
                if (x < picture.width && y < picture.height) put(picture, x, y, c);
            }
        }
    }
    return true;
}

// The canvas takes the logical screen size, or, when that size is zero, just enough room for the
// frame at its offset. It is filled with the given colour, else with the global background colour
// when that index exists, else left black.
std::optional<Picture> gifCanvas(GifFileType* gif, size_t fileBytes, std::optional<Rgb> fill) {
    int64_t width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) {
        width = gif->Image.Left + int64_t{gif->Image.Width};
        height = gif->Image.Top + int64_t{gif->Image.Height};
    }
    auto picture = makePicture(width, height, pixelBudget(fileBytes, 4096));
    Rgb background;
    if (!fill && gifColour(gif->SColorMap, gif->SBackGroundColor, background)) fill = background;
    if (picture && fill)
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) put(*picture, x, y, *fill);
    return picture;
}

}  // namespace

// Width must be positive, and height was already made positive. The fits check proves that every
// row lies inside the file before any pixel is read, which lets the row loops index without
// checks. Depths up to 8 bits take the palette path.
std::optional<Picture> decodeBmp(Bytes data) {
    auto layout = readBmpLayout(data);
    if (!layout || !bmpFormatSupported(*layout)) return std::nullopt;
    if (layout->width <= 0 || layout->width > kMaxImageSide || layout->height > kMaxImageSide) return std::nullopt;
    const uint64_t rowBytes = ((layout->width * layout->bits + 31) / 32) * 4;
    if (!fits(data, layout->pixelOffset, rowBytes * layout->height)) return std::nullopt;
    auto picture = makePicture(layout->width, layout->height);
    if (!picture) return std::nullopt;
    bool ok = layout->bits <= 8 ? decodeBmpIndexed(data, *layout, *picture) : decodeBmpDirect(data, *layout, *picture);
    if (!ok) return std::nullopt;
    return picture;
}

std::optional<Picture> decodeTga(Bytes data) {
    auto layout = readTgaLayout(data);
    if (!layout || layout->width == 0 || layout->height == 0) return std::nullopt;
    const uint64_t pixels = uint64_t(layout->width) * layout->height;
    // readTgaLayout guarantees dataOffset is within the data, so this cannot wrap.
    const uint64_t available = data.size() - layout->dataOffset;
    // Each run-length packet of 1 + pixelBytes bytes covers at most 128 pixels.
    const uint64_t most = layout->rle ? available / (1 + layout->pixelBytes) * 128 : available / layout->pixelBytes;
    // For example, 300 bytes at 3 bytes a pixel hold at most 100 raw pixels, or 300 / 4 * 128 =
    // 9600 run-length pixels. A header claiming more is refused before allocation.
    if (pixels > most) return std::nullopt;
    auto picture = makePicture(layout->width, layout->height);
    if (!picture) return std::nullopt;
    TgaSink sink(*picture, layout->topDown);
    bool ok = layout->rle ? decodeTgaRle(data, *layout, sink) : decodeTgaRaw(data, *layout, sink);
    if (!ok) return std::nullopt;
    return picture;
}

std::optional<Picture> decodeJpeg(Bytes data) {
    if (data.empty()) return std::nullopt;
    // The libjpeg state and the result live here, outside the frame that setjmp marks in runJpeg.
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    std::optional<Picture> picture;
    if (!runJpeg(info, errors, data, picture)) return std::nullopt;
    return picture;
}

std::optional<GifPicture> decodeGif(Bytes data) {
    GifSource source{data};
    int error = 0;
    GifHandle gif(DGifOpen(&source, gifRead, &error));
    if (!gif) return std::nullopt;

    GifPicture result;
    Rgb keyColour;
    // The key is packed with red in the low byte. An index outside the global table gives no key.
    if (auto index = gifTransparentIndex(data); index && gifColour(gif->SColorMap, *index, keyColour))
        result.colourKey = keyColour.r | (uint32_t{keyColour.g} << 8) | (uint32_t{keyColour.b} << 16);

    GifRecordType record = UNDEFINED_RECORD_TYPE;
    // Extensions before the first image are skipped. A terminator before any image, or a read
    // error, gives nullopt.
    do {
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
        if (record == EXTENSION_RECORD_TYPE && !skipGifExtension(gif.get())) return std::nullopt;
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;

    // The uncovered part of the screen shows the transparent colour, so it stays clear.
    std::optional<Rgb> fill;
    if (result.colourKey) fill = keyColour;
    auto picture = gifCanvas(gif.get(), data.size(), fill);
    if (!picture || !readGifFrame(gif.get(), *picture, data.size())) return std::nullopt;
    result.picture = std::move(*picture);
    return result;
}

std::optional<Picture> decodePng(Bytes data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the size can be checked before the buffer exists.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
    // Deflate packs at most about 1032 bytes into one; count a pixel as one byte.
    auto picture = makePicture(image.width, image.height, pixelBudget(data.size(), 8 * 1032));
    if (!picture) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng use width * 4 bytes a row, which matches the picture's layout.
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

std::optional<std::vector<uint8_t>> readImageFile(const std::filesystem::path& file) {
    // Opening a FIFO under the name would wait for a writer that never comes.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // The file is opened at its end so tellg gives the size, then rewound. Files above
    // kMaxImageFileBytes are refused before the buffer is allocated, and a short read fails.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxImageFileBytes) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

// A path that is not a regular file gives a 1 x 1 opaque black picture. A file that exists but
// cannot be read or decoded gives nullopt.
std::optional<Picture> loadTgaFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return makePicture(1, 1);
    auto bytes = readImageFile(file);
    if (!bytes) return std::nullopt;
    return decodeTga(*bytes);
}

// Starts fully opaque and copies only where the two pictures overlap. For example, a 4 x 4 colour
// picture with a 2 x 2 opacity picture takes blue bytes for the top-left 2 x 2 and keeps 255
// elsewhere, and an empty opacity picture changes nothing.
std::vector<uint8_t> opacityFromBlue(const Picture& colour, const Picture& opacity) {
    std::vector<uint8_t> alpha(size_t(colour.width) * colour.height, 255);
    const int width = std::min(colour.width, opacity.width), height = std::min(colour.height, opacity.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * colour.width + x] = opacity.rgba[(size_t(y) * opacity.width + x) * 4 + 2];
    return alpha;
}

}  // namespace tessaly
