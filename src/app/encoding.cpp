/*
 * Converts UTF-8 text to Windows-1252 bytes and rejects the whole text on the first malformed
 * sequence or unmappable character. Each pass of the loop in utf8ToCp1252 has decode read one code
 * point and advance pos, then has toCp1252 map it to one byte.
 */
#include "app/encoding.h"

#include <cstdint>

namespace tessaly {

namespace {

// Code points of the Windows-1252 bytes 0x80..0x9F; 0 where the byte is undefined.
constexpr char32_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> toCp1252(char32_t cp) {
    // Below 0x80 and from 0xA0 to 0xFF the code point is the byte itself, so U+00E9 gives byte
    // 0xE9; only 0x80..0x9F need the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // Code point 0 has already returned above, so the table's zero gaps never match; U+20AC is
    // found at index 0 and gives byte 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHighBlock[i] == cp) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. nullopt on malformed input.
std::optional<char32_t> decode(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // The sequence's last byte, at pos + extra, must lie inside the text.
    if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size()) return std::nullopt;
    // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        uint8_t b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, code points past U+10FFFF and surrogates; C0 80 decodes to 0, below
    // 0x80, and fails.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

}  // namespace

std::optional<std::string> utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        auto cp = decode(text, pos);
        if (!cp) return std::nullopt;
        auto c = toCp1252(*cp);
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

}  // namespace tessaly
