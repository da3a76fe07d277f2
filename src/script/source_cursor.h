// A read position over one command source, seen as one stream of characters across
// its lines. Queue sources delete an item as soon as its last character is read.
#pragma once

#include <algorithm>
#include <string>

#include "world/script_state.h"

namespace tessaly {

class SourceCursor {
public:
    static constexpr int kNothing = -1;

    // A line list read by a persistent position.
    SourceCursor(const LineList& lines, ReadPosition& position) : lines_(&lines), position_(&position) { sanitize(); }
    // A queue read from its first item.
    SourceCursor(CommandQueue& queue, int& column) : queue_(&queue), column_(&column) {
        if (*column_ < 1) *column_ = 1;
    }

    bool atEnd() const { return queue_ ? queue_->empty() : position_->line >= static_cast<int>(lines_->size()); }

    // The character at the position; kNothing past the end of its line.
    int peek() const {
        const std::string& text = currentLine();
        const int c = column();
        return c <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[static_cast<size_t>(c - 1)])
                                                  : kNothing;
    }

    void advance() {
        const int length = static_cast<int>(currentLine().size());
        if (column() + 1 > length)
            nextLine();
        else
            setColumn(column() + 1);
    }

    // Appends the characters up to and including the next ")", braces left out, and
    // moves past them; at the end of the source, what was left. Works a line at a time:
    // the same as peek() and advance() character by character.
    void appendThroughClose(std::string& out) {
        while (!atEnd()) {
            const std::string& text = currentLine();
            const size_t from = static_cast<size_t>(column() - 1);
            const size_t close = from < text.size() ? text.find(')', from) : std::string::npos;
            const size_t stop = close == std::string::npos ? text.size() : close + 1;
            // The runs between braces, looked for only up to the ")": a line may hold
            // megabytes of statements.
            const auto isBrace = [](char c) { return c == '{' || c == '}'; };
            for (size_t i = from; i < stop;) {
                const size_t brace = size_t(std::find_if(text.begin() + std::ptrdiff_t(i),
                                                         text.begin() + std::ptrdiff_t(stop), isBrace) -
                                            text.begin());
                out.append(text, i, brace - i);
                i = brace + 1;
            }
            moveAfter(stop, text.size());
            if (close != std::string::npos) return;
        }
    }

    // The line a list source reads from, or nullptr (a queue, or the end).
    const std::string* listLine() const { return queue_ || atEnd() ? nullptr : &currentLine(); }
    // Moves past the first `stop` characters of the current line of `lineSize`.
    void moveAfter(size_t stop, size_t lineSize) {
        if (stop < lineSize)
            setColumn(static_cast<int>(stop) + 1);
        else
            nextLine();
    }

    bool isQueue() const { return queue_ != nullptr; }
    ReadPosition position() const { return queue_ ? ReadPosition{0, *column_} : *position_; }
    void moveTo(ReadPosition p) { *position_ = p; }  // list sources only
    const LineList* lines() const { return lines_; }

private:
    const std::string& currentLine() const {
        return queue_ ? queue_->front() : (*lines_)[static_cast<size_t>(position_->line)];
    }
    int column() const { return queue_ ? *column_ : position_->column; }
    void setColumn(int c) { (queue_ ? *column_ : position_->column) = c; }
    void nextLine() {
        if (queue_) {
            queue_->pop_front();
            *column_ = 1;
        } else {
            ++position_->line;
            position_->column = 1;
        }
    }
    // Positions restored from outside (saved games) may be out of range.
    void sanitize() {
        if (position_->line < 0) position_->line = 0;
        if (position_->column < 1) position_->column = 1;
    }

    const LineList* lines_ = nullptr;
    ReadPosition* position_ = nullptr;
    CommandQueue* queue_ = nullptr;
    int* column_ = nullptr;
};

}  // namespace tessaly
