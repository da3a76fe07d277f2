// Line-by-line reading of a game data text file with sticky error reporting: the
// first conversion error is kept (file, line, message) and later reads go on quietly,
// so the parsing code can stay straight-line and check once after each block.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/game_reader.h"

namespace tessaly {

class LineReader {
public:
    LineReader(std::string_view text, std::string fileName) : text_(text), file_(std::move(fileName)) {}

    const std::string& fileName() const { return file_; }
    bool atEnd() const { return pos_ >= text_.size(); }
    // Number of the line returned last (from 1); lines past the end keep counting.
    int lineNumber() const { return line_; }

    // The next line without its line end; past the end of the text an empty line.
    std::string_view next();
    std::string_view peek() const;
    void skip(int count);

    // The next line converted; a malformed value records the error and gives 0/false.
    int number() { return toNumber(next()); }
    bool boolean() { return toBoolean(next()); }
    std::string text() { return std::string(next()); }

    // Conversions of a piece of the line returned last.
    int toNumber(std::string_view text);
    bool toBoolean(std::string_view text);
    double toFraction(std::string_view text);

    // Records an error at the line returned last, unless one is already recorded.
    void fail(std::string message) { failAt(line_, std::move(message)); }
    void failAt(int line, std::string message);

    bool ok() const { return !error_; }
    const std::optional<LoadError>& error() const { return error_; }

private:
    // The line starting at pos; advances pos past its line end.
    std::string_view lineAt(size_t& pos) const;

    std::string_view text_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 0;
    std::optional<LoadError> error_;
};

// The value of a header line that starts at a fixed column (from 1): the rest of the
// line, or exactly `length` characters. Short lines give what is there.
std::string_view columnValue(std::string_view line, int column);
std::string_view columnValue(std::string_view line, int column, int length);

}  // namespace tessaly
