/*
 * Builds SWF movie bytes for tests. BitWriter packs bit fields most significant bit first and
 * whole numbers little-endian; free helpers build fill style and action records as byte vectors.
 * SwfWriter appends each record to its tag stream through tag(), which picks the short or long tag
 * header. The frame count grows only with showFrame, and the top-level End tag is added only by
 * end(), so callers close the stream themselves before fws, cws or zws prefix it with the stage
 * rectangle, frame rate and frame count and wrap it in a plain, zlib or LZMA file header.
 */
#include "flash/swf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include <lzma.h>
#include <zlib.h>

namespace tessaly::test {

// Writes the low `count` bits of value from the highest down. bit_ is the position inside the last
// byte, and a new zero byte is pushed whenever it is 0. For example, ubits(5, 3) on an empty
// writer pushes 0x00, sets bits 1,0,1 to give 0xA0, and leaves bit_ at 3.
void BitWriter::ubits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (bit_ == 0) data.push_back(0);
        if ((value >> i) & 1u) data.back() |= static_cast<uint8_t>(0x80 >> bit_);
        bit_ = (bit_ + 1) % 8;
    }
}

// Masks the two's-complement value to `count` bits, so sbits(-1, 3) writes 111. The 32 case avoids
// shifting by the full width.
void BitWriter::sbits(int32_t value, int count) { ubits(static_cast<uint32_t>(value) & (count >= 32 ? ~0u : (1u << count) - 1), count); }
// Only resets the bit position; the partly filled last byte keeps its zero padding, and the next
// write starts a new byte.
void BitWriter::align() { bit_ = 0; }
void BitWriter::u8(uint8_t value) {
    align();
    data.push_back(value);
}
// Low byte first. Each u8 aligns, so byte fields always start on a byte boundary.
void BitWriter::u16(uint16_t value) {
    u8(value & 0xFF);
    u8(value >> 8);
}
void BitWriter::u32(uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
}
void BitWriter::bytes(const std::vector<uint8_t>& more) {
    align();
    data.insert(data.end(), more.begin(), more.end());
}
void BitWriter::string(const std::string& text) {
    align();
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
}

// Smallest width b with -2^(b-1) <= value < 2^(b-1): 0 and -1 need 1 bit, 1 needs 2, and 200 needs
// 9.
int signedBits(int32_t value) {
    int bits = 1;
    while (value < -(1 << (bits - 1)) || value >= (1 << (bits - 1))) ++bits;
    return bits;
}

// A 5-bit width shared by all four values, then the four signed values. For example, rect(0,
// 11000, 0, 8000) uses 15 bits each, which is 65 bits in 9 bytes.
void BitWriter::rect(int xMin, int xMax, int yMin, int yMax) {
    align();
    int bits = 1;
    for (int v : {xMin, xMax, yMin, yMax}) bits = std::max(bits, signedBits(v));
    ubits(bits, 5);
    for (int v : {xMin, xMax, yMin, yMax}) sbits(v, bits);
    align();
}

// Scale and rotate terms are 16.16 fixed point and are written only when they differ from the
// identity. The translation is always written. translate(0, 0) therefore takes two zero flags, a
// width of 1 and two 1-bit zeros: 9 bits in 2 bytes.
void BitWriter::matrix(double sx, double sy, double r0, double r1, int tx, int ty) {
    align();
    // Example: a scale of 0.5 becomes 32768, which needs 17 bits.
    auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
    const bool scale = sx != 1 || sy != 1, rotate = r0 != 0 || r1 != 0;
    ubits(scale, 1);
    if (scale) {
        const int bits = std::max(signedBits(fixed(sx)), signedBits(fixed(sy)));
        ubits(bits, 5);
        sbits(fixed(sx), bits);
        sbits(fixed(sy), bits);
    }
    ubits(rotate, 1);
    if (rotate) {
        const int bits = std::max(signedBits(fixed(r0)), signedBits(fixed(r1)));
        ubits(bits, 5);
        sbits(fixed(r0), bits);
        sbits(fixed(r1), bits);
    }
    const int bits = std::max(signedBits(tx), signedBits(ty));
    ubits(bits, 5);
    sbits(tx, bits);
    sbits(ty, bits);
    align();
}

// Both flags are set, so multiply and add terms are always present. They share one 4-bit width,
// the multiply terms come first, and each list runs red, green, blue, alpha. For fade's {256, 256,
// 256, 128} the width is 10.
void BitWriter::colourTransform(const int (&mul)[4], const int (&add)[4]) {
    align();
    int bits = 1;
    for (int i = 0; i < 4; ++i) bits = std::max({bits, signedBits(mul[i]), signedBits(add[i])});
    ubits(1, 1);
    ubits(1, 1);
    ubits(bits, 4);
    for (int v : mul) sbits(v, bits);
    for (int v : add) sbits(v, bits);
    align();
}

void BitWriter::rgba(uint32_t c) {
    // Byte order R, G, B, A, from the top byte of 0xRRGGBBAA down.
    for (int shift : {24, 16, 8, 0}) u8(static_cast<uint8_t>(c >> shift));
}

// --- Styles -------------------------------------------------------------------------

std::vector<uint8_t> solidFill(uint32_t rgba) {
    // Fill type 0 followed by the colour.
    BitWriter w;
    w.u8(0x00);
    w.rgba(rgba);
    return w.data;
}

namespace {

// The type byte, the gradient matrix, a record count of 2 in the low bits (the other bits of that
// byte left 0), then two stops at ratio 0 and ratio 255.
std::vector<uint8_t> gradientFill(uint8_t type, uint32_t from, uint32_t to, double sx, double sy, int tx, int ty) {
    BitWriter w;
    w.u8(type);
    w.matrix(sx, sy, 0, 0, tx, ty);
    w.u8(2);
    w.u8(0);
    w.rgba(from);
    w.u8(255);
    w.rgba(to);
    return w.data;
}

}  // namespace

std::vector<uint8_t> linearFill(uint32_t from, uint32_t to, double sx, int tx, int ty) {
    // The single scale argument is used for both axes.
    return gradientFill(0x10, from, to, sx, sx, tx, ty);
}
std::vector<uint8_t> radialFill(uint32_t inner, uint32_t outer, double scale, int tx, int ty) {
    return gradientFill(0x12, inner, outer, scale, scale, tx, ty);
}
std::vector<uint8_t> focalFill(uint32_t inner, uint32_t outer, double scale, int tx, int ty, double focalPoint) {
    BitWriter w;
    w.bytes(gradientFill(0x13, inner, outer, scale, scale, tx, ty));
    // The focal point is 8.8 fixed point stored as a signed 16-bit value. 0.5 becomes 128, and
    // -0.25 becomes -64, stored as 0xFFC0.
    w.u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(focalPoint * 256))));
    return w.data;
}
std::vector<uint8_t> bitmapFill(uint16_t id, double sx, double sy, int tx, int ty, bool clipped, bool smoothed) {
    BitWriter w;
    // 0x40 is the base bitmap fill type, 0x01 is added when clipped and 0x02 when not smoothed, so
    // clipped and smoothed gives 0x41.
    w.u8(static_cast<uint8_t>((clipped ? 0x41 : 0x40) | (smoothed ? 0 : 0x02)));
    w.u16(id);
    w.matrix(sx, sy, 0, 0, tx, ty);
    return w.data;
}

ShapeOutline rectangle(int x, int y, int width, int height, int fill) {
    // Pixels become twips (×20). rectangle(1, 2, 3, 4) gives l=20, t=40, r=80, b=120, and the four
    // straight edges end back at the start.
    const int l = x * 20, t = y * 20, r = (x + width) * 20, b = (y + height) * 20;
    return {l, t, {{r, t, {}}, {r, b, {}}, {l, b, {}}, {l, t, {}}}, fill};
}

// --- Movie --------------------------------------------------------------------------

SwfWriter::SwfWriter(int width, int height, double frameRate, int version)
    : width_(width), height_(height), frameRate_(frameRate), version_(version) {}

// The 16-bit header holds the code in its top 10 bits and the length in its low 6. A length of
// 0x3F means a 32-bit length follows. Bodies of 63 bytes or more, and the five listed codes at any
// size, take the long form. showFrame's empty tag 1 becomes the bytes 40 00.
void SwfWriter::tag(uint16_t code, const std::vector<uint8_t>& body) {
    BitWriter w;
    if (body.size() < 0x3F && code != 6 && code != 20 && code != 21 && code != 35 && code != 36) {
        w.u16(static_cast<uint16_t>(code << 6 | body.size()));
    } else {
        w.u16(static_cast<uint16_t>(code << 6 | 0x3F));
        w.u32(static_cast<uint32_t>(body.size()));
    }
    w.bytes(body);
    tags_.insert(tags_.end(), w.data.begin(), w.data.end());
}

// Only the low three bytes are written, as R, G, B. The top byte of rgb is ignored.
void SwfWriter::background(uint32_t rgb) {
    BitWriter w;
    w.u8(static_cast<uint8_t>(rgb >> 16));
    w.u8(static_cast<uint8_t>(rgb >> 8));
    w.u8(static_cast<uint8_t>(rgb));
    tag(9, w.data);
}

namespace {

// SHAPE records: the style bits, each outline as a move with its styles and its edges,
// the end record. With no style bits the styles are left out (a morph's end edges).
void writeOutlines(BitWriter& w, const std::vector<ShapeOutline>& outlines, int styleBits) {
    // Fill and line index widths; callers pass 4, so style indexes must fit 0..15.
    w.ubits(static_cast<uint32_t>(styleBits), 4);
    w.ubits(static_cast<uint32_t>(styleBits), 4);
    for (const ShapeOutline& o : outlines) {
        // Style change: move, and fill0, fill1 and line where there are styles.
        w.ubits(0, 1);
        // The five flags run new styles, line, fill1, fill0, move. 0x0F sets all but new styles,
        // and 0x01 is a move alone.
        w.ubits(styleBits ? 0x0F : 0x01, 5);
        const int moveBits = std::max(signedBits(o.startX), signedBits(o.startY));
        w.ubits(moveBits, 5);
        w.sbits(o.startX, moveBits);
        w.sbits(o.startY, moveBits);
        if (styleBits) {
            // The order fill0, fill1, line follows the flag order above.
            w.ubits(o.fill0, styleBits);
            w.ubits(o.fill1, styleBits);
            w.ubits(o.line, styleBits);
        }
        // Move points are absolute, but edges are stored as deltas from the previous point, so x
        // and y track the current pen position.
        int x = o.startX, y = o.startY;
        for (const ShapeEdge& e : o.edges) {
            w.ubits(1, 1);
            if (e.control) {
                // Both deltas are relative: control minus pen, then anchor minus control.
                const int cx = e.control->first - x, cy = e.control->second - y;
                const int ax = e.x - e.control->first, ay = e.y - e.control->second;
                // The stored field is bits minus 2, so the width is at least 2.
                const int bits = std::max({signedBits(cx), signedBits(cy), signedBits(ax), signedBits(ay), 2});
                w.ubits(0, 1);
                w.ubits(bits - 2, 4);
                for (int v : {cx, cy, ax, ay}) w.sbits(v, bits);
            } else {
                // Example: an edge from (20,40) to (80,40) has dx=60 and dy=0. That needs 7 bits,
                // so 5 is stored.
                const int dx = e.x - x, dy = e.y - y;
                const int bits = std::max({signedBits(dx), signedBits(dy), 2});
                w.ubits(1, 1);
                w.ubits(bits - 2, 4);
                w.ubits(1, 1);  // general line
                w.sbits(dx, bits);
                w.sbits(dy, bits);
            }
            x = e.x;
            y = e.y;
        }
    }
    // Type bit 0 with all five flags 0 ends the shape.
    w.ubits(0, 6);  // end of shape
    w.align();
}

}  // namespace

void SwfWriter::shape(uint16_t id, const std::vector<std::vector<uint8_t>>& fills,
                      const std::vector<ShapeOutline>& outlines, int shapeVersion, bool nonZero,
                      std::vector<std::pair<int, uint32_t>> lines, LineEnds ends) {
    BitWriter w;
    w.u16(id);
    // The bounds cover start points, end points and curve control points. With no outlines they
    // stay at 0,0,0,0.
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool first = true;
    for (const ShapeOutline& o : outlines) {
        auto grow = [&](int x, int y) {
            if (first) {
                xMin = xMax = x;
                yMin = yMax = y;
                first = false;
            }
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        };
        grow(o.startX, o.startY);
        for (const ShapeEdge& e : o.edges) {
            grow(e.x, e.y);
            if (e.control) grow(e.control->first, e.control->second);
        }
    }
    w.rect(xMin, xMax, yMin, yMax);
    // Shape version 4 adds edge bounds, set equal to the shape bounds, and a flags byte where 0x04
    // marks non-zero winding.
    if (shapeVersion == 4) {
        w.rect(xMin, xMax, yMin, yMax);
        w.u8(nonZero ? 0x04 : 0);
    }
    // The fill and line style counts are one byte each.
    w.u8(static_cast<uint8_t>(fills.size()));
    for (const auto& f : fills) w.bytes(f);
    w.u8(static_cast<uint8_t>(lines.size()));
    for (const auto& [width, colour] : lines) {
        w.u16(static_cast<uint16_t>(width));
        if (shapeVersion == 4) {
            // Version 4 line style: start cap, join, 10 zero flag bits, then end cap, which is 16
            // bits in all. A miter limit in 8.8 follows only for join 2, so 3 becomes 768.
            w.ubits(static_cast<uint32_t>(ends.cap), 2);
            w.ubits(static_cast<uint32_t>(ends.join), 2);
            w.ubits(0, 10);  // no fill, no flags, closing
            w.ubits(static_cast<uint32_t>(ends.cap), 2);
            if (ends.join == 2) w.u16(static_cast<uint16_t>(std::lround(ends.miterLimit * 256)));
        }
        w.rgba(colour);
    }
    writeOutlines(w, outlines, 4);
    // The tag code comes from the version: 4→83, 3→32, 2→22, anything else→2.
    tag(shapeVersion == 4 ? 83 : shapeVersion == 3 ? 32 : shapeVersion == 2 ? 22 : 2, w.data);
}

void SwfWriter::place(int depth, uint16_t id, int x, int y, int clipDepth) {
    BitWriter w;
    // 0x02 has character, 0x04 has matrix, 0x40 has clip depth. A clipDepth of 0 writes no clip
    // field.
    w.u8(static_cast<uint8_t>(0x02 | 0x04 | (clipDepth ? 0x40 : 0)));
    w.u16(static_cast<uint16_t>(depth));
    w.u16(id);
    w.translate(x * 20, y * 20);
    if (clipDepth) w.u16(static_cast<uint16_t>(clipDepth));
    tag(26, w.data);
}

void SwfWriter::radialMorph(uint16_t id, const ShapeOutline& outline, uint32_t startInner, uint32_t endInner,
                            uint32_t outerRgba) {
    // The bounds come from the start point and edge end points only, with the minimum taken from
    // the start point.
    const int xMin = outline.startX, yMin = outline.startY;
    int xMax = xMin, yMax = yMin;
    for (const ShapeEdge& e : outline.edges) {
        xMax = std::max(xMax, e.x);
        yMax = std::max(yMax, e.y);
    }
    BitWriter head, fills, end;
    head.u16(id);
    head.rect(xMin, xMax, yMin, yMax);
    head.rect(xMin, xMax, yMin, yMax);
    fills.u8(1);
    fills.u8(0x12);
    for (int side = 0; side < 2; ++side)
        fills.matrix((xMax - xMin) / 32768.0, (yMax - yMin) / 32768.0, 0, 0, (xMin + xMax) / 2, (yMin + yMax) / 2);
    fills.u8(2);
    // Each stop is written as a ratio and colour for the start shape, then a ratio and colour for
    // the end shape. Only the inner colour changes.
    for (const auto& [start, finish, ratio] : {std::tuple{startInner, endInner, 0}, std::tuple{outerRgba, outerRgba, 255}}) {
        fills.u8(static_cast<uint8_t>(ratio));
        fills.rgba(start);
        fills.u8(static_cast<uint8_t>(ratio));
        fills.rgba(finish);
    }
    fills.u8(0);  // no line styles
    writeOutlines(fills, {outline}, 4);
    // The end edges have no style bits, so their moves carry no style indexes.
    writeOutlines(end, {outline}, 0);
    // The offset counts the bytes after this field up to the end edges, which are the fill styles,
    // the line style count and the start edges.
    head.u32(static_cast<uint32_t>(fills.data.size()));  // to the end edges
    head.bytes(fills.data);
    head.bytes(end.data);
    tag(46, head.data);
}

void SwfWriter::showRatio(int depth, uint16_t ratio) {
    BitWriter w;
    // 0x01 modifies the object already at the depth, and 0x10 says a ratio follows.
    w.u8(0x01 | 0x10);
    w.u16(static_cast<uint16_t>(depth));
    w.u16(ratio);
    tag(26, w.data);
}

void SwfWriter::placeNamed(int depth, uint16_t id, const std::string& name) {
    BitWriter w;
    // 0x20 has a name. The name follows the matrix as a null-terminated string.
    w.u8(0x02 | 0x04 | 0x20);
    w.u16(static_cast<uint16_t>(depth));
    w.u16(id);
    w.translate(0, 0);
    w.string(name);
    tag(26, w.data);
}

void SwfWriter::placeScaled(int depth, uint16_t id, double scale, int x, int y) {
    BitWriter w;
    w.u8(0x02 | 0x04);
    w.u16(static_cast<uint16_t>(depth));
    w.u16(id);
    w.matrix(scale, scale, 0, 0, x * 20, y * 20);
    tag(26, w.data);
}

void SwfWriter::moveTo(int depth, int x, int y) {
    BitWriter w;
    // There is no character flag, so the object already at `depth` keeps its character and only
    // its translation changes.
    w.u8(0x01 | 0x04);
    w.u16(static_cast<uint16_t>(depth));
    w.translate(x * 20, y * 20);
    tag(26, w.data);
}

// The alpha multiplier is in 1/256 units, so 128 halves the opacity and 256 leaves it unchanged.
// The colour channels are kept at 256.
void SwfWriter::fade(int depth, int alphaMul256) {
    BitWriter w;
    w.u8(0x01 | 0x08);
    w.u16(static_cast<uint16_t>(depth));
    w.colourTransform({256, 256, 256, alphaMul256}, {0, 0, 0, 0});
    tag(26, w.data);
}

void SwfWriter::remove(int depth) {
    BitWriter w;
    w.u16(static_cast<uint16_t>(depth));
    // Tag 28 carries only the depth.
    tag(28, w.data);
}

void SwfWriter::showFrame() {
    tag(1, {});
    // frames_ is the only source of the header's frame count.
    ++frames_;
}

void SwfWriter::label(const std::string& name) {
    BitWriter w;
    w.string(name);
    tag(43, w.data);
}

namespace {

// Joins the records and ends the list with a zero action byte.
std::vector<uint8_t> actionBytes(const std::vector<std::vector<uint8_t>>& list) {
    std::vector<uint8_t> out;
    for (const auto& a : list) out.insert(out.end(), a.begin(), a.end());
    out.push_back(0);
    return out;
}

}  // namespace

void SwfWriter::actions(const std::vector<std::vector<uint8_t>>& list) { tag(12, actionBytes(list)); }

// Only the tag stream of `body` is copied. The frame count comes from the `frames` argument, and
// the End tag header (u16 0) is added here.
void SwfWriter::sprite(uint16_t id, const SwfWriter& body, int frames) {
    BitWriter w;
    w.u16(id);
    w.u16(static_cast<uint16_t>(frames));
    w.bytes(body.tags());
    w.u16(0);  // End
    tag(39, w.data);
}

void SwfWriter::button(uint16_t id, uint16_t upShape, uint16_t downShape,
                       const std::vector<std::vector<uint8_t>>& onRelease, uint16_t hitShape) {
    BitWriter w;
    w.u16(id);
    // Zero flags byte, then the records written into a separate writer so that their size is known
    // first.
    w.u8(0);
    BitWriter records;
    auto record = [&](uint8_t states, uint16_t character) {
        records.u8(states);
        records.u16(character);
        // Every record uses depth 1.
        records.u16(1);
        records.translate(0, 0);
        records.colourTransform({256, 256, 256, 256}, {0, 0, 0, 0});
    };
    // State bits are 0x01 up, 0x02 over, 0x04 down and 0x08 hit test. The up character also serves
    // as the hit area when no hit shape is given.
    record(hitShape ? 0x01 : 0x01 | 0x08, upShape);
    record(0x02 | 0x04, downShape);
    if (hitShape) record(0x08, hitShape);
    records.u8(0);
    // The offset to the actions counts the two bytes of this field itself plus the records.
    w.u16(static_cast<uint16_t>(records.data.size() + 2));
    w.bytes(records.data);
    const std::vector<uint8_t> actions = actionBytes(onRelease);
    w.u16(0);  // last condition
    w.u16(0x0008);  // released over the button
    w.bytes(actions);
    tag(34, w.data);
}

// Converts straight RGBA into premultiplied ARGB. Example: (200,100,50,128) becomes A=128, R=100,
// G=50, B=25. Trailing bytes that do not make a whole pixel are skipped.
void SwfWriter::losslessBitmap(uint16_t id, int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> argb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const uint8_t a = rgba[i + 3];
        argb.push_back(a);
        for (int k = 0; k < 3; ++k) argb.push_back(static_cast<uint8_t>(rgba[i + k] * a / 255));
    }
    uLongf packedSize = compressBound(argb.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, argb.data(), argb.size());
    packed.resize(packedSize);
    BitWriter w;
    w.u16(id);
    // Format 5, 32-bit pixels, followed by the zlib-compressed pixel data.
    w.u8(5);
    w.u16(static_cast<uint16_t>(width));
    w.u16(static_cast<uint16_t>(height));
    w.bytes(packed);
    tag(36, w.data);
}

namespace {

uint8_t soundBits(int format, int rateIndex, bool sixteenBit, bool stereo) {
    // Format in 4 bits, rate index in 2, then size and stereo bits. Format 2, rate 3, 16-bit,
    // stereo gives 0x2F.
    return static_cast<uint8_t>(format << 4 | rateIndex << 2 | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

}  // namespace

void SwfWriter::sound(uint16_t id, int format, int rateIndex, bool sixteenBit, bool stereo, uint32_t samples,
                      const std::vector<uint8_t>& data) {
    BitWriter w;
    w.u16(id);
    w.u8(soundBits(format, rateIndex, sixteenBit, stereo));
    w.u32(samples);
    w.bytes(data);
    tag(14, w.data);
}

void SwfWriter::startSound(uint16_t id, bool stop) {
    BitWriter w;
    w.u16(id);
    // 0x20 asks to stop the sound instead of starting it.
    w.u8(stop ? 0x20 : 0);
    tag(15, w.data);
}

void SwfWriter::soundStreamHead(int format, int rateIndex, bool sixteenBit, bool stereo, int samplesPerFrame) {
    BitWriter w;
    // The first byte is the playback settings with a format nibble of 0. The second byte adds the
    // stream's format.
    w.u8(soundBits(0, rateIndex, sixteenBit, stereo));
    w.u8(soundBits(format, rateIndex, sixteenBit, stereo));
    w.u16(static_cast<uint16_t>(samplesPerFrame));
    tag(18, w.data);
}

void SwfWriter::editText(uint16_t id, int width, int height, const std::string& text, int fontHeight, uint32_t rgba,
                         bool html) {
    BitWriter w;
    w.u16(id);
    w.rect(0, width * 20, 0, height * 20);
    w.u8(0x80 | 0x08 | 0x04 | 0x01);  // text, read-only, colour, font
    // 0x02 in the second flags byte makes the text read as HTML.
    w.u8(html ? 0x02 : 0);
    w.u16(1);  // a font id that names no embedded font: the device font draws it
    // Pixels become twips, so 12 becomes 240.
    w.u16(static_cast<uint16_t>(fontHeight * 20));
    w.rgba(rgba);
    // The variable name is always "field".
    w.string("field");
    w.string(text);
    tag(37, w.data);
}

void SwfWriter::soundStreamBlock(const std::vector<uint8_t>& data) { tag(19, data); }

// End tag code 0 with an empty body, written as the bytes 00 00.
void SwfWriter::end() { tag(0, {}); }

std::vector<uint8_t> SwfWriter::headerBody() const {
    BitWriter w;
    w.rect(0, width_ * 20, 0, height_ * 20);
    // The frame rate is 8.8 fixed point, so 24 fps becomes 6144, written as the bytes 00 18.
    w.u16(static_cast<uint16_t>(std::lround(frameRate_ * 256)));
    w.u16(static_cast<uint16_t>(frames_));
    w.bytes(tags_);
    return w.data;
}

namespace {

// Signature letter, 'W', 'S', version byte, then the 32-bit length.
std::vector<uint8_t> withHeader(char kind, int version, uint32_t length, const std::vector<uint8_t>& payload) {
    BitWriter w;
    w.u8(static_cast<uint8_t>(kind));
    w.u8('W');
    w.u8('S');
    w.u8(static_cast<uint8_t>(version));
    w.u32(length);
    w.bytes(payload);
    return w.data;
}

}  // namespace

std::vector<uint8_t> SwfWriter::fws() const {
    const std::vector<uint8_t> body = headerBody();
    // The length counts the 8 header bytes plus the body.
    return withHeader('F', version_, static_cast<uint32_t>(body.size() + 8), body);
}

std::vector<uint8_t> SwfWriter::cws() const {
    const std::vector<uint8_t> body = headerBody();
    uLongf packedSize = compressBound(body.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, body.data(), body.size());
    packed.resize(packedSize);
    // The length field holds the uncompressed size plus 8. The version is raised to at least 6.
    return withHeader('C', std::max(version_, 6), static_cast<uint32_t>(body.size() + 8), packed);
}

std::vector<uint8_t> SwfWriter::zws() const {
    const std::vector<uint8_t> body = headerBody();
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    // A raw LZMA1 stream with preset 6. The properties are encoded separately below.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The output buffer is twice the body plus 1024 bytes. A failed encode throws
    // std::runtime_error.
    std::vector<uint8_t> packed(body.size() * 2 + 1024);
    size_t packedSize = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, body.data(), body.size(), packed.data(), &packedSize,
                               packed.size()) != LZMA_OK)
        throw std::runtime_error("lzma encoding failed");
    packed.resize(packedSize);
    uint8_t properties[5] = {};
    lzma_properties_encode(&filters[0], properties);
    BitWriter w;
    // After the header come the compressed size, the 5 LZMA property bytes and the packed data.
    // The version is raised to at least 13.
    w.u32(static_cast<uint32_t>(packed.size()));
    for (uint8_t p : properties) w.u8(p);
    w.bytes(packed);
    return withHeader('Z', std::max(version_, 13), static_cast<uint32_t>(body.size() + 8), w.data);
}

// --- Actions ------------------------------------------------------------------------

std::vector<uint8_t> actionStop() { return {0x07}; }
std::vector<uint8_t> actionPlay() { return {0x06}; }
std::vector<uint8_t> actionNextFrame() { return {0x04}; }
std::vector<uint8_t> actionPreviousFrame() { return {0x05}; }
std::vector<uint8_t> actionGotoFrame(int frame) {
    // Code 0x81, length 2, then the frame as u16 low byte first.
    return {0x81, 2, 0, static_cast<uint8_t>(frame & 0xFF), static_cast<uint8_t>(frame >> 8)};
}

namespace {

// Each string is null-terminated. The u16 length counts all strings with their terminators.
std::vector<uint8_t> stringAction(uint8_t code, const std::vector<std::string>& texts) {
    std::vector<uint8_t> body;
    for (const std::string& t : texts) {
        body.insert(body.end(), t.begin(), t.end());
        body.push_back(0);
    }
    std::vector<uint8_t> out{code, static_cast<uint8_t>(body.size() & 0xFF), static_cast<uint8_t>(body.size() >> 8)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

std::vector<uint8_t> actionGotoLabel(const std::string& label) { return stringAction(0x8C, {label}); }
// The URL is followed by the target "_blank".
std::vector<uint8_t> actionGetUrl(const std::string& url) { return stringAction(0x83, {url, "_blank"}); }
// Writes just the one code byte, with no length field.
std::vector<uint8_t> actionUnknown(uint8_t code) { return {code}; }

namespace {

// Code, then the u16 length of the body, then the body.
std::vector<uint8_t> withLength(uint8_t code, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out{code, static_cast<uint8_t>(body.size() & 0xFF), static_cast<uint8_t>(body.size() >> 8)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Copies the value's bytes in memory order, which is little-endian on little-endian hosts.
template <class T>
std::vector<uint8_t> littleEndian(T value) {
    std::vector<uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

}  // namespace

// Push type bytes come from the push helpers, whose records are joined into one body.
std::vector<uint8_t> actionPush(const std::vector<std::vector<uint8_t>>& values) {
    std::vector<uint8_t> body;
    for (const auto& v : values) body.insert(body.end(), v.begin(), v.end());
    return withLength(0x96, body);
}
// Type 0, then a null-terminated string.
std::vector<uint8_t> pushString(const std::string& text) {
    std::vector<uint8_t> out{0};
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}
std::vector<uint8_t> pushFloat(float value) {
    std::vector<uint8_t> out{1};
    const auto bytes = littleEndian(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
std::vector<uint8_t> pushDouble(double value) {
    // The high word first, each word little-endian.
    const auto bytes = littleEndian(value);
    // Type 6. Example: 1.0 comes out as 06 00 00 F0 3F 00 00 00 00.
    std::vector<uint8_t> out{6};
    out.insert(out.end(), bytes.begin() + 4, bytes.end());
    out.insert(out.end(), bytes.begin(), bytes.begin() + 4);
    return out;
}
std::vector<uint8_t> pushInteger(int32_t value) {
    std::vector<uint8_t> out{7};
    const auto bytes = littleEndian(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
std::vector<uint8_t> pushBoolean(bool value) { return {5, uint8_t(value)}; }
std::vector<uint8_t> pushNull() { return {2}; }
std::vector<uint8_t> pushRegister(uint8_t index) { return {4, index}; }
std::vector<uint8_t> pushConstant(uint16_t index) {
    // Type 8 with a 1-byte index below 256, otherwise type 9 with a u16 index.
    if (index < 256) return {8, static_cast<uint8_t>(index)};
    return {9, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8)};
}
std::vector<uint8_t> actionConstantPool(const std::vector<std::string>& constants) {
    // A u16 count, then null-terminated strings.
    std::vector<uint8_t> body{static_cast<uint8_t>(constants.size() & 0xFF), static_cast<uint8_t>(constants.size() >> 8)};
    for (const std::string& c : constants) {
        body.insert(body.end(), c.begin(), c.end());
        body.push_back(0);
    }
    return withLength(0x88, body);
}
std::vector<uint8_t> actionGotoFrame2(bool play, int sceneBias) {
    // Bit 0 means play after the jump. A nonzero bias sets bit 1 and adds a u16 bias, so 0 gives a
    // one-byte body.
    if (sceneBias == 0) return withLength(0x9F, {uint8_t(play)});
    return withLength(0x9F, {static_cast<uint8_t>(0x02 | play), static_cast<uint8_t>(sceneBias & 0xFF),
                             static_cast<uint8_t>(sceneBias >> 8)});
}
std::vector<uint8_t> actionSetTarget(const std::string& target) { return stringAction(0x8B, {target}); }
std::vector<uint8_t> actionSetTarget2() { return {0x20}; }
// The one body byte is a flags byte of 0.
std::vector<uint8_t> actionGetUrl2() { return withLength(0x9A, {0}); }
std::vector<uint8_t> actionPop() { return {0x17}; }
// Code 0x87 with a one-byte register index.
std::vector<uint8_t> actionStoreRegister(uint8_t index) { return withLength(0x87, {index}); }

}  // namespace tessaly::test
