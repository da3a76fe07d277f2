/*
 * Turns font, static text and edit text tags into their records. Glyph outlines are cut from the
 * tag's remaining bytes by an offset table, and each is decoded by readShapeRecords with its own
 * BitReader, so a glyph with bad data comes out short or empty without stopping the others. Each
 * text record takes its style from the one before.
 */
#include "platform/flash/swf_text.h"

#include <algorithm>

#include "platform/flash/swf_shapes.h"

namespace tessaly::swf {

namespace {

// A glyph is filled with the text's colour: every fill index names the one solid fill.
Shape readGlyph(std::span<const uint8_t> data) {
    BitReader in(data);
    Shape glyph;
    glyph.fills.push_back(FillStyle{});
    readShapeRecords(in, 1, glyph, false);
    for (ShapePath& path : glyph.paths) {
        // Clamping keeps indices from the glyph data inside the one-entry fill list; 0 stays no
        // fill.
        path.fill0 = std::min(path.fill0, 1);
        path.fill1 = std::min(path.fill1, 1);
        path.line = 0;
    }
    return glyph;
}

// Glyphs between consecutive offsets (from the offset table's start), the last one up to
// `end`; offsets out of order or past the end give empty glyphs.
void readGlyphs(std::span<const uint8_t> table, const std::vector<uint32_t>& offsets, size_t end, Font& font) {
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t from = offsets[i], to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        if (from > to || to > table.size()) {
            font.glyphs.emplace_back();
            continue;
        }
        font.glyphs.push_back(readGlyph(table.subspan(from, to - from)));
    }
}

}  // namespace

Font readFont1(BitReader& in) {
    const auto table = in.rest();
    BitReader offsetsIn(table);
    // The first offset points just past the table of 16-bit offsets, so halving it gives the glyph
    // count: a first offset of 8 means 4 glyphs. The reader then restarts so that this first
    // offset is read again as glyph 0's.
    const size_t count = offsetsIn.u16() / 2;
    std::vector<uint32_t> offsets;
    offsetsIn = BitReader(table);
    for (size_t i = 0; i < count && !offsetsIn.failed(); ++i) offsets.push_back(offsetsIn.u16());
    Font font;
    readGlyphs(table, offsets, table.size(), font);
    return font;
}

Font readFont23(BitReader& in, bool font3) {
    const uint8_t flags = in.u8();
    in.u8();  // language
    in.skip(in.u8());  // name
    const int count = in.u16();
    // Flag 0x08 widens the offsets to 32 bits; codes are 16-bit for DefineFont3 or with flag 0x04,
    // and 8-bit otherwise.
    const bool wideOffsets = flags & 0x08, wideCodes = font3 || (flags & 0x04);
    const auto table = in.rest();
    BitReader t(table);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < count && !t.failed(); ++i) offsets.push_back(wideOffsets ? t.u32() : t.u16());
    // The code table's offset follows the glyph offsets, and the last glyph ends there, clamped to
    // the table.
    const uint32_t codesAt = count > 0 ? (wideOffsets ? t.u32() : t.u16()) : 0;
    Font font;
    font.emSquare20 = font3;
    if (t.failed()) return font;
    readGlyphs(table, offsets, std::min<size_t>(codesAt, table.size()), font);
    if (codesAt > table.size()) return font;
    BitReader codes(table.subspan(codesAt));
    for (int i = 0; i < count && !codes.failed(); ++i) font.codes.push_back(wideCodes ? codes.u16() : codes.u8());
    return font;
}

Text readText(BitReader& in, bool withAlpha) {
    Text text;
    text.bounds = in.rect();
    text.matrix = in.matrix();
    const int glyphBits = in.u8(), advanceBits = in.u8();
    TextRecord style;
    double x = 0;
    while (!in.failed()) {
        const uint8_t flags = in.u8();
        if (flags == 0) break;
        // Each record starts from the previous one's font, colour, y and height; only its glyphs
        // are new.
        TextRecord record = style;
        record.glyphs.clear();
        if (flags & 0x08) record.fontId = in.u16();
        if (flags & 0x04) record.colour = withAlpha ? in.rgba() : in.rgb();
        // x is kept outside the records, so a record without a new x continues from where the last
        // advance left the pen.
        if (flags & 0x01) x = in.s16();
        if (flags & 0x02) record.y = in.s16();
        if (flags & 0x08) record.height = in.u16();
        const int count = in.u8();
        for (int i = 0; i < count && !in.failed(); ++i) {
            TextGlyph glyph;
            // A glyph's x is the pen position before its advance. At x 100 with advances 50 and
            // 60, the glyphs sit at 100 and 150 and the next starts at 210.
            glyph.index = static_cast<int>(in.ubits(glyphBits));
            glyph.x = x;
            x += in.sbits(advanceBits);
            record.glyphs.push_back(glyph);
        }
        // Glyph entries are bit-packed, and the next record's flags start on a whole byte.
        in.align();
        style = record;
        text.records.push_back(std::move(record));
    }
    return text;
}

EditText readEditText(BitReader& in) {
    EditText edit;
    edit.bounds = in.rect();
    const uint8_t flags = in.u8(), flags2 = in.u8();
    if (flags & 0x01) in.u16();  // font id: the device font draws every field, embedded or not
    if (flags2 & 0x80) in.string();
    if ((flags & 0x01) || (flags2 & 0x80)) edit.height = in.u16();
    if (flags & 0x04) edit.colour = in.rgba();
    if (flags & 0x02) in.u16();
    if (flags2 & 0x20) {
        edit.align = in.u8();
        in.skip(8);
    }
    in.string();  // variable name
    edit.hasText = flags & 0x80;
    edit.html = flags2 & 0x02;
    if (edit.hasText) edit.initialText = in.string();
    return edit;
}

}  // namespace tessaly::swf
