// Shape, morph shape and glyph records.
#include "platform/flash/swf_shapes.h"

#include <optional>

namespace tessaly::swf {

namespace {

// Shapes of version 3 and later store four-byte RGBA colours, and earlier ones three-byte RGB;
// morph shapes and second-version line styles read RGBA directly.
Rgba shapeColour(BitReader& in, int version) { return version >= 3 ? in.rgba() : in.rgb(); }

// Only the low four bits of the header give the stop count, so at most 15 stops are read; the high
// bits are dropped.
void readGradient(BitReader& in, int version, FillStyle& fill) {
    const uint8_t header = in.u8();
    const int count = header & 0x0F;
    (void)version;
    for (int i = 0; i < count && !in.failed(); ++i) {
        GradientStop stop;
        stop.ratio = in.u8();
        stop.colour = shapeColour(in, version);
        fill.stops.push_back(stop);
    }
}

// The type byte picks the layout: 0x00 is solid, 0x10 is a linear gradient, 0x12 and 0x13 are
// radial, and 0x40 to 0x43 are bitmaps. Of the bitmap types the even ones repeat and 0x40 and 0x41
// are smoothed, so 0x43 is clipped and unsmoothed.
FillStyle readFillStyle(BitReader& in, int version) {
    FillStyle fill;
    const uint8_t type = in.u8();
    switch (type) {
    case 0x00:
        fill.colour = shapeColour(in, version);
        break;
    case 0x10:
    case 0x12:
    case 0x13:
        fill.kind = type == 0x10 ? FillKind::linear : FillKind::radial;
        fill.matrix = in.matrix();
        readGradient(in, version, fill);
        if (type == 0x13) fill.focalPoint = in.fixed8();
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        fill.kind = FillKind::bitmap;
        fill.bitmapId = in.u16();
        fill.matrix = in.matrix();
        fill.repeating = type == 0x40 || type == 0x42;
        fill.smoothed = type <= 0x41;
        break;
    default:
        in.skip(in.remaining() + 1);  // an unknown fill type cannot be skipped: fail
        break;
    }
    return fill;
}

// The caps, join and flags of a second-version line style; true when a fill style
// follows instead of a colour.
bool readLineStyle2(BitReader& in, LineStyle& line) {
    // Code 0 maps to round, 1 to none and 2 to square; code 3 also gives round, for caps and for
    // the join below.
    auto cap = [](uint32_t bits) { return bits == 1 ? LineCap::none : bits == 2 ? LineCap::square : LineCap::round; };
    line.startCap = cap(in.ubits(2));
    const uint32_t join = in.ubits(2);
    line.join = join == 1 ? LineJoin::bevel : join == 2 ? LineJoin::miter : LineJoin::round;
    const bool hasFill = in.ubits(1);
    in.ubits(3);  // no horizontal scaling, no vertical scaling, pixel hinting
    in.ubits(5);  // reserved
    line.noClose = in.ubits(1);
    line.endCap = cap(in.ubits(2));
    // The miter limit is in the data only for a miter join, so reading it in any other case would
    // shift every later field.
    if (join == 2) line.miterLimit = in.fixed8();
    return hasFill;
}

// A count byte of 0xFF escapes to a 16-bit count only from version 2 on; in version 1 it means 255
// styles.
int styleCount(BitReader& in, int version) {
    int count = in.u8();
    if (count == 0xFF && version >= 2) count = in.u16();
    return count;
}

void readStyles(BitReader& in, int version, Shape& shape) {
    const int fills = styleCount(in, version);
    for (int i = 0; i < fills && !in.failed(); ++i) shape.fills.push_back(readFillStyle(in, version));
    int lines = in.u8();
    if (lines == 0xFF) lines = in.u16();
    for (int i = 0; i < lines && !in.failed(); ++i) {
        LineStyle line;
        line.width = in.u16();
        if (version >= 4) {
            if (readLineStyle2(in, line)) {
                const FillStyle fill = readFillStyle(in, version);
                // A line drawn with a fill style keeps only a colour: a solid fill's own colour, a
                // gradient's first stop, or, for a bitmap fill, the default opaque black of Rgba.
                line.colour = fill.stops.empty() ? fill.colour : fill.stops.front().colour;
            } else {
                line.colour = in.rgba();
            }
        } else {
            line.colour = shapeColour(in, version);
        }
        shape.lines.push_back(line);
    }
}

}  // namespace

namespace {

// Index 0 means no style and stays 0; any other index is offset past the styles read before the
// latest block. For example, with 3 fills already read, new index 2 becomes 5.
int styleIndex(uint32_t value, int base) { return value == 0 ? 0 : static_cast<int>(value) + base; }

// Edge coordinates are deltas from the current point `at`, which each edge moves to its end. The
// 4-bit size plus 2 gives 2 to 17 bits per delta.
void readEdge(BitReader& in, Point& at, ShapePath& path) {
    Edge edge;
    edge.from = at;
    const bool straight = in.ubits(1);
    const int bits = static_cast<int>(in.ubits(4)) + 2;
    if (straight) {
        double dx = 0, dy = 0;
        // If the general-line bit is set, both deltas follow; otherwise a second bit chooses a
        // vertical line (dy only) or a horizontal one (dx only).
        if (in.ubits(1)) {
            dx = in.sbits(bits);
            dy = in.sbits(bits);
        } else if (in.ubits(1)) {
            dy = in.sbits(bits);
        } else {
            dx = in.sbits(bits);
        }
        edge.to = {at.x + dx, at.y + dy};
        // A straight edge's control point is its midpoint, so every edge can be treated as a
        // quadratic curve.
        edge.control = {(edge.from.x + edge.to.x) / 2, (edge.from.y + edge.to.y) / 2};
    } else {
        edge.curved = true;
        edge.control = {at.x + in.sbits(bits), at.y + in.sbits(bits)};
        edge.to = {edge.control.x + in.sbits(bits), edge.control.y + in.sbits(bits)};
    }
    at = edge.to;
    path.edges.push_back(edge);
}

}  // namespace

// Records are bit-packed from a byte boundary, after the two 4-bit index widths. A set first bit
// marks an edge; otherwise five flags follow, and all-zero flags end the shape. Each style change
// record closes the current path, so each path is a run of edges sharing one style triple.
void readShapeRecords(BitReader& in, int version, Shape& shape, bool withStyles) {
    in.align();
    int fillBits = static_cast<int>(in.ubits(4)), lineBits = static_cast<int>(in.ubits(4));
    int fillBase = 0, lineBase = 0;
    ShapePath current;
    Point at;
    // Only the edges are cleared, so the next path inherits the style indices until a record
    // changes them; a path with no edges is dropped.
    auto finishPath = [&] {
        if (!current.edges.empty()) shape.paths.push_back(current);
        current.edges.clear();
    };
    while (!in.failed()) {
        if (in.ubits(1) == 1) {
            readEdge(in, at, current);
            continue;
        }
        const uint32_t flags = in.ubits(5);
        if (flags == 0) break;
        finishPath();
        if (flags & 0x01) {
            const int bits = static_cast<int>(in.ubits(5));
            at.x = in.sbits(bits);
            at.y = in.sbits(bits);
        }
        // Style indices of a record that also brings new styles name the new ones.
        std::optional<uint32_t> fill0, fill1, line;
        if (flags & 0x02) fill0 = in.ubits(fillBits);
        if (flags & 0x04) fill1 = in.ubits(fillBits);
        if (flags & 0x08) line = in.ubits(lineBits);
        if (flags & 0x10) {
            if (!withStyles || version < 2) break;  // only DefineShape2 and later may renew styles
            // The bases are taken before readStyles appends, so the indices of this record and
            // later ones resolve into the newly read block.
            fillBase = static_cast<int>(shape.fills.size());
            lineBase = static_cast<int>(shape.lines.size());
            readStyles(in, version, shape);
            fillBits = static_cast<int>(in.ubits(4));
            lineBits = static_cast<int>(in.ubits(4));
            // The old block's indices no longer apply, so paths have no styles until a record
            // names them again.
            current.fill0 = current.fill1 = current.line = 0;
        }
        if (fill0) current.fill0 = styleIndex(*fill0, fillBase);
        if (fill1) current.fill1 = styleIndex(*fill1, fillBase);
        if (line) current.line = styleIndex(*line, lineBase);
    }
    // This also runs after a failed read, so edges read before the failure are kept.
    finishPath();
}

void readShapeWithStyles(BitReader& in, int version, Shape& shape) {
    readStyles(in, version, shape);
    readShapeRecords(in, version, shape, true);
}

namespace {

// Morph fill styles: start and end values of each, split into the two shapes.
void readMorphFill(BitReader& in, FillStyle& start, FillStyle& end) {
    // Morph fills always use RGBA. A gradient stores each stop's start and end values interleaved,
    // and a bitmap stores one id and two matrices; an unknown type fails the reader.
    const uint8_t type = in.u8();
    if (type == 0x00) {
        start.colour = in.rgba();
        end.colour = in.rgba();
        return;
    }
    if (type == 0x10 || type == 0x12 || type == 0x13) {
        start.kind = end.kind = type == 0x10 ? FillKind::linear : FillKind::radial;
        start.matrix = in.matrix();
        end.matrix = in.matrix();
        const int count = in.u8() & 0x0F;
        for (int i = 0; i < count && !in.failed(); ++i) {
            GradientStop a, b;
            a.ratio = in.u8();
            a.colour = in.rgba();
            b.ratio = in.u8();
            b.colour = in.rgba();
            start.stops.push_back(a);
            end.stops.push_back(b);
        }
        return;
    }
    if (type >= 0x40 && type <= 0x43) {
        start.kind = end.kind = FillKind::bitmap;
        start.bitmapId = end.bitmapId = in.u16();
        start.matrix = in.matrix();
        end.matrix = in.matrix();
        start.repeating = end.repeating = type == 0x40 || type == 0x42;
        start.smoothed = end.smoothed = type <= 0x41;
        return;
    }
    in.skip(in.remaining() + 1);
}

int morphCount(BitReader& in) {
    int count = in.u8();
    if (count == 0xFF) count = in.u16();
    return count;
}

}  // namespace

// The end edges begin endOffset bytes after the offset field, so endAt is fixed before the styles
// are read. Both shapes read their records at version 3 with no style blocks, indexing their own
// parallel fill and line lists.
void readMorphShape(BitReader& in, int morphVersion, MorphShape& morph) {
    morph.start.bounds = in.rect();
    morph.end.bounds = in.rect();
    if (morphVersion == 2) {
        // The second version adds two rects and a flags byte, which are read and ignored.
        in.rect();
        in.rect();
        in.u8();
    }
    const uint32_t endOffset = in.u32();
    const size_t endAt = in.position() + endOffset;
    const int fills = morphCount(in);
    for (int i = 0; i < fills && !in.failed(); ++i) {
        FillStyle a, b;
        readMorphFill(in, a, b);
        morph.start.fills.push_back(a);
        morph.end.fills.push_back(b);
    }
    const int lines = morphCount(in);
    for (int i = 0; i < lines && !in.failed(); ++i) {
        LineStyle a, b;
        a.width = in.u16();
        b.width = in.u16();
        if (morphVersion == 2) {
            const bool hasFill = readLineStyle2(in, a);
            // The end line takes the start line's caps, join, miter limit and close flag, since
            // these are stored once.
            b.startCap = a.startCap, b.endCap = a.endCap, b.join = a.join, b.miterLimit = a.miterLimit;
            b.noClose = a.noClose;
            if (hasFill) {
                FillStyle fa, fb;
                readMorphFill(in, fa, fb);
                a.colour = fa.stops.empty() ? fa.colour : fa.stops.front().colour;
                b.colour = fb.stops.empty() ? fb.colour : fb.stops.front().colour;
            } else {
                a.colour = in.rgba();
                b.colour = in.rgba();
            }
        } else {
            a.colour = in.rgba();
            b.colour = in.rgba();
        }
        morph.start.lines.push_back(a);
        morph.end.lines.push_back(b);
    }
    readShapeRecords(in, 3, morph.start, false);
    in.align();  // the start edges' last byte may be partly used: the end edges start after it
    // When reading has failed or endAt lies inside data already read, the end shape gets no edges.
    if (in.failed() || endAt < in.position()) return;
    in.skip(endAt - in.position());
    readShapeRecords(in, 3, morph.end, false);
}

}  // namespace tessaly::swf
