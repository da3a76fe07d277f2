/*
 * Text helpers for the engine's Windows-1252 strings: case folding, trimming, semicolon-separated
 * argument fields, strict number and boolean parsing, rounding, case-insensitive comparison,
 * conversion to UTF-8 and wildcard matching. The lower-casing functions, the comparisons and the
 * matcher all fold through lowerChar, so they agree on which bytes count as letters. The try*
 * parsers return false on bad input and leave their output untouched. The to* forms wrap them and
 * throw ConversionError with a message that quotes the text.
 */
#include "world/text.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tessaly {

namespace {

// Each byte maps to itself, then A..Z and 0xC0..0xDE, apart from 0xD7, move up by 32. The four
// single entries pair bytes of the 0x80..0x9F range with their lower-case partners.
constexpr std::array<unsigned char, 256> makeLowerTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) table[c] = static_cast<unsigned char>(c + 32);
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

constexpr auto kLowerTable = makeLowerTable();

// Only these four count as blank, so other control bytes survive trimming.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Unicode code points of 0x80..0x9F in Windows-1252 (0 = undefined, kept as U+FFFD).
constexpr unsigned short kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one code point as one to three bytes. Callers pass at most 0xFFFD, so four-byte forms
// never arise. Example: 0x20AC gives 0xE2, 0x82, 0xAC.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

char lowerChar(char c) { return static_cast<char>(kLowerTable[static_cast<unsigned char>(c)]); }

void lowerInPlace(std::string& text) {
    for (char& c : text) c = lowerChar(c);
}

std::string toLower(std::string_view text) {
    std::string out(text);
    lowerInPlace(out);
    return out;
}

// The result points into the caller's text and is only valid while that text lives. All-blank
// input gives an empty view.
std::string_view trimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

// Fields count from 1. Example: `a; "b c" ;d` with n = 2 yields `b c`, trimmed and with one quote
// taken off each end. Asking past the last field, or for n below 1, returns empty, the same as an
// empty field.
std::string argField(std::string_view line, int n) {
    if (n < 1) return {};
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        size_t sep = line.find(';', start);
        if (sep == std::string_view::npos) return {};
        start = sep + 1;
    }
    size_t end = line.find(';', start);
    std::string_view field = trimView(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (!field.empty() && field.front() == '"') field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    return std::string(field);
}

// from_chars rejects a leading '+', so one is stripped first. Parsing into long long lets
// out-of-range values fail instead of wrapping. " +42 " gives 42, while "42x" and "3000000000"
// fail.
bool tryParseInt(std::string_view text, int& out) {
    text = trimView(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

// A comma counts as the decimal point, so "1,5" reads as 1.5. The character check also keeps out
// "inf", "nan" and hex. "1.2.3" fails because from_chars stops before the end.
bool tryParseFraction(std::string_view text, double& out) {
    text = trimView(text);
    if (text.empty()) return false;
    std::string buffer(text);
    for (char& c : buffer) {
        if (c == ',') c = '.';
        // Only plain decimal notation: digits, one point, a sign and an exponent.
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return false;
    }
    if (buffer.front() == '+') buffer.erase(0, 1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc() || ptr != buffer.data() + buffer.size()) return false;
    out = value;
    return true;
}

// Accepts true or false in any case, otherwise any integer: "2" gives true, while "yes" fails.
bool tryParseBool(std::string_view text, bool& out) {
    std::string_view t = trimView(text);
    if (equalsNoCase(t, "true")) {
        out = true;
        return true;
    }
    if (equalsNoCase(t, "false")) {
        out = false;
        return true;
    }
    int number = 0;
    if (!tryParseInt(t, number)) return false;
    out = number != 0;
    return true;
}

std::string integerError(std::string_view text) { return "'" + std::string(text) + "' is not a valid integer value"; }

std::string fractionError(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

int toInt(std::string_view text) {
    int value = 0;
    if (!tryParseInt(text, value)) throw ConversionError(integerError(text));
    return value;
}

double toFraction(std::string_view text) {
    double value = 0;
    if (!tryParseFraction(text, value)) throw ConversionError(fractionError(text));
    return value;
}

bool toBool(std::string_view text) {
    bool value = false;
    if (!tryParseBool(text, value)) throw ConversionError("'" + std::string(text) + "' is not a valid boolean value");
    return value;
}

// Non-finite input gives 0. Examples: 2.5 gives 2, 3.5 gives 4.
long long roundHalfEven(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<long long>(std::nearbyint(value));  // default rounding mode: to nearest, ties to even
}

// Cuts toward zero, so -2.7 gives -2. NaN and infinities give 0.
long long truncToward(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<long long>(std::trunc(value));
}

// Compares byte by byte after folding, so 'É' equals 'é'. Texts of different lengths never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// Bytes 0xA0..0xFF equal their code points and take two bytes each. The reserve is only a lower
// bound on the output size.
std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            unsigned code = kHighControls[c - 0x80];
            appendUtf8(out, code ? code : 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

// Unlike cp1252ToUtf8, an undefined byte here returns 0, not U+FFFD.
char32_t cp1252CodePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }

// '*' matches any run of characters, including none, and '?' matches exactly one; letters compare
// without case. On a mismatch the last star absorbs one more character. Example: "a*c" against
// "abxc" retries at 'b' and 'x', matches 'c' and succeeds.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // Iterative matcher with single backtracking point: linear in practice, no recursion.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerChar(pattern[p]) == lowerChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace tessaly
