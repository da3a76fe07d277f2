/*
 * Converts values to and from the ";"-separated text lines of a saved game. SaveWriter appends to
 * one growing string: it puts ";" before every field except the first of a line, and "\r\n" at
 * each end(). SaveReader first splits the whole file into line views. Each nextLine() then splits
 * the current line into field views, and the typed readers consume these left to right. Texts pass
 * through encodeSaveText and decodeSaveText, so a stored text never adds a separator or a line
 * break. The reader keeps only its first fault and returns neutral values after it.
 */
#include "save/save_format.h"

#include <cstdio>

#include <charconv>
#include <cmath>
#include <limits>

#include "world/text.h"

namespace tessaly {

namespace {

// A text needs encoding when it starts with the mark, so that on reading it is not taken as
// already encoded, or when it holds a byte that would split the field or the line. A whole-line
// text may keep ";".
bool needsEncoding(std::string_view text, bool separatorsAllowed) {
    if (!text.empty() && text.front() == kEncodedTextMark) return true;
    return text.find_first_of(separatorsAllowed ? "\r\n" : ";\r\n") != std::string_view::npos;
}

// Once a text is encoded, "%" is escaped too, so every "%" left in an encoded field starts an
// escape.
bool encodedByte(char c) { return c == ';' || c == '\r' || c == '\n' || c == '%' || c == kEncodedTextMark; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// std::to_chars gives the shortest text that reads back to the same value. A zero of either sign
// is written as "0".
template <class Number>
std::string shortest(Number value) {
    if (value == 0) return "0";  // no "-0"
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Example: "a;b" becomes the mark followed by "a%3Bb". "50%" holds no separator and is returned as
// it stands; this is safe to read back because only texts that begin with the mark are decoded.
std::string encodeSaveText(std::string_view text, bool separatorsAllowed) {
    if (!needsEncoding(text, separatorsAllowed)) return std::string(text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(1, kEncodedTextMark);
    for (char c : text) {
        if (!encodedByte(c)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

std::string decodeSaveText(std::string_view field) {
    if (field.empty() || field.front() != kEncodedTextMark) return std::string(field);
    std::string out;
    for (size_t i = 1; i < field.size(); ++i) {
        // A "%" needs two more characters, and both must be hex digits. Otherwise it is copied as
        // it stands, so a damaged escape gives back its raw characters instead of a fault.
        const bool escape = field[i] == '%' && i + 2 < field.size();
        const int high = escape ? hexDigit(field[i + 1]) : -1;
        const int low = escape ? hexDigit(field[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

// --- Writer ---------------------------------------------------------------------------

void SaveWriter::separate() {
    // Only the first field of a line is written without a leading ";".
    if (lineOpen_) out_ += ';';
    lineOpen_ = true;
}

SaveWriter& SaveWriter::raw(std::string_view field) {
    separate();
    out_ += field;
    return *this;
}

SaveWriter& SaveWriter::integer(long long value) { return raw(std::to_string(value)); }
SaveWriter& SaveWriter::fraction(double value) { return raw(shortest(value)); }
SaveWriter& SaveWriter::fraction(float value) { return raw(shortest(value)); }
SaveWriter& SaveWriter::boolean(bool value) { return raw(value ? "-1" : "0"); }
SaveWriter& SaveWriter::yesNo(bool value) { return raw(value ? "yes" : "no"); }
SaveWriter& SaveWriter::text(std::string_view value) { return raw(encodeSaveText(value)); }

void SaveWriter::end() {
    out_ += "\r\n";
    lineOpen_ = false;
}

// A line equal to `reserved`, such as "end", would close the reader's block. Prefixing the mark
// makes the line differ, and decodeSaveText returns the same text because it holds no "%".
void SaveWriter::lineText(std::string_view value, std::string_view reserved) {
    if (!reserved.empty() && value == reserved) {
        line(std::string(1, kEncodedTextMark) + std::string(value));
        return;
    }
    line(encodeSaveText(value, true));
}

void SaveWriter::line(std::string_view text) {
    // A field line that is still open is finished first, so a whole line never runs on from
    // earlier fields.
    if (lineOpen_) end();
    out_ += text;
    end();
}

// --- Reader ---------------------------------------------------------------------------

SaveReader::SaveReader(std::string_view contents) {
    // Lines are views into `contents`, which must outlive the reader. A "\r" before each "\n" is
    // dropped, so files with either kind of line break read the same. A final line break adds no
    // empty line.
    size_t start = 0;
    while (start < contents.size()) {
        size_t stop = contents.find('\n', start);
        if (stop == std::string_view::npos) stop = contents.size();
        std::string_view line = contents.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(line);
        start = stop + 1;
    }
}

bool SaveReader::nextLine() {
    fields_.clear();
    field_ = 0;
    if (!ok()) return false;
    // Reading past the last line is a fault, reported at one past the last line.
    if (atEnd()) {
        lineNumber_ = static_cast<int>(lines_.size()) + 1;
        fail("the file ends early");
        return false;
    }
    current_ = lines_[next_++];
    lineNumber_ = static_cast<int>(next_);
    // The line is cut at every ";". Example: "a;;b" gives "a", "" and "b", and an empty line gives
    // one empty field.
    size_t start = 0;
    while (true) {
        size_t stop = current_.find(';', start);
        fields_.push_back(current_.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return true;
}

void SaveReader::fail(std::string what) {
    // Only the first fault is kept, with the line it came from; later calls leave it unchanged.
    if (!ok()) return;
    error_ = std::move(what);
    errorLine_ = lineNumber_;
}

std::string_view SaveReader::raw() {
    if (!ok()) return {};
    // Running out of fields is a fault, so raw() never steps past the end of the line.
    if (field_ >= fields_.size()) {
        fail("a field is missing");
        return {};
    }
    return fields_[field_++];
}

// A field that trimView leaves empty counts as absent here.
bool SaveReader::present() const { return ok() && field_ < fields_.size() && !trimView(fields_[field_]).empty(); }

namespace {

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string quotedExcerpt(std::string_view field) {
    // A field of a damaged file may be megabytes long or hold control bytes: the message
    // shows its start, printable.
    constexpr size_t kShown = 24;
    static const char* const hex = "0123456789ABCDEF";
    std::string shown = "'";
    for (size_t i = 0; i < field.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c != 0x7F) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        }
    }
    shown += "'";
    if (field.size() > kShown) shown += " (" + std::to_string(field.size()) + " characters)";
    return shown;
}

int SaveReader::integer() {
    std::string_view field = raw();
    int value = 0;
    // After a fault every typed reader returns a neutral value: 0 here, `low` for the range
    // readers and false for the booleans.
    if (ok() && !tryParseInt(field, value)) fail(quotedExcerpt(field) + " is not a whole number");
    return ok() ? value : 0;
}

int SaveReader::integerIn(int low, int high) {
    const int value = integer();
    if (ok() && (value < low || value > high))
        fail(std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return ok() ? value : low;
}

double SaveReader::fraction() {
    std::string_view field = raw();
    double value = 0;
    // Infinite and NaN values are refused even if the parser accepts them.
    if (ok() && (!tryParseFraction(field, value) || !std::isfinite(value)))
        fail(quotedExcerpt(field) + " is not a number");
    return ok() ? value : 0.0;
}

double SaveReader::fractionIn(double low, double high) {
    const double value = fraction();
    if (ok() && (value < low || value > high))
        fail(shortNumber(value) + " is outside " + shortNumber(low) + ".." + shortNumber(high));
    return ok() ? value : low;
}

float SaveReader::position() {
    // Example: 12000000 is a fault, while 9999999.5 is accepted and cast to a float.
    constexpr double kLimit = 1e7;
    const double value = fraction();
    if (ok() && std::abs(value) > kLimit) fail(shortNumber(value) + " is not a position");
    return ok() ? static_cast<float>(value) : 0.0f;
}

bool SaveReader::boolean() {
    std::string_view field = raw();
    bool value = false;
    if (ok() && !tryParseBool(field, value)) fail(quotedExcerpt(field) + " is not a boolean");
    return ok() && value;
}

// Any text other than "yes" reads as false without a fault. Only a missing field fails, through
// raw().
bool SaveReader::yesNo() { return ok() && raw() == "yes"; }

std::string SaveReader::text() { return decodeSaveText(raw()); }

}  // namespace tessaly
