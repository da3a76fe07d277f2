/*
 * Implements LineReader's line splitting and value conversion over a borrowed text view, plus
 * fixed-column extraction of header values. Conversions report through fail, so only the first
 * error is kept.
 */
#include "data/line_reader.h"

#include <cstring>

#include "world/text.h"

namespace tessaly {

// Finds the next newline with memchr. A last line without one runs to the end of the text, and a
// trailing carriage return is dropped so CRLF files read alike. For "ab\r\ncd", pos 0 gives "ab"
// and moves to 4, then "cd" moves to 6.
std::string_view LineReader::lineAt(size_t& pos) const {
    if (pos >= text_.size()) return {};
    const char* start = text_.data() + pos;
    const void* lf = std::memchr(start, '\n', text_.size() - pos);
    size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : text_.size() - pos;
    pos += length + (lf ? 1 : 0);
    std::string_view line(start, length);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view LineReader::next() {
    ++line_;
    return lineAt(pos_);
}

// Works on a copy of the position, so neither the position nor the line count moves.
std::string_view LineReader::peek() const {
    size_t pos = pos_;
    return lineAt(pos);
}

void LineReader::skip(int count) {
    for (int i = 0; i < count; ++i) next();
}

int LineReader::toNumber(std::string_view text) {
    int value = 0;
    if (!tryParseInt(text, value)) fail(integerError(text));
    return value;
}

bool LineReader::toBoolean(std::string_view text) {
    bool value = false;
    if (!tryParseBool(text, value)) fail("'" + std::string(text) + "' is not a valid boolean value");
    return value;
}

double LineReader::toFraction(std::string_view text) {
    double value = 0.0;
    if (!tryParseFraction(text, value)) fail(fractionError(text));
    return value;
}

// The first recorded error wins; later failures are dropped.
void LineReader::failAt(int line, std::string message) {
    if (!error_) error_ = LoadError{file_, line, std::move(message)};
}

std::string_view columnValue(std::string_view line, int column) {
    size_t start = static_cast<size_t>(column - 1);
    return start < line.size() ? line.substr(start) : std::string_view{};
}

std::string_view columnValue(std::string_view line, int column, int length) {
    return columnValue(line, column).substr(0, static_cast<size_t>(length));
}

}  // namespace tessaly
