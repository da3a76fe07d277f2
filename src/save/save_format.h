// The line and field level of saved games: values are written as text fields
// separated by ";", one record a line. The writer and the reader are mirrors; each
// group of the file uses the same pair of calls in the same order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct Engine;

// Texts that hold ";", a line break or begin with the mark byte are written as the
// mark followed by the text with those bytes as "%XX" (and "%" itself as "%25"). Older
// files never begin a field with the mark (a control character no script can type),
// so they read exactly as before.
inline constexpr char kEncodedTextMark = '\x01';
std::string encodeSaveText(std::string_view text, bool separatorsAllowed = false);
std::string decodeSaveText(std::string_view field);

// A field as an error message quotes it: its first characters, control bytes as \xNN,
// and the field's length when it was cut.
std::string quotedExcerpt(std::string_view field);

class SaveWriter {
public:
    // Fields of the current line; the line is finished by end().
    SaveWriter& integer(long long value);
    SaveWriter& fraction(double value);  // shortest form that reads back exactly
    SaveWriter& fraction(float value);
    SaveWriter& boolean(bool value);     // "-1" or "0"
    SaveWriter& yesNo(bool value);       // "yes" or "no"
    SaveWriter& text(std::string_view value);
    // A text that fills a line on its own, where ";" needs no protection. `reserved`
    // is a line the reader takes as a block's end.
    void lineText(std::string_view value, std::string_view reserved = {});
    SaveWriter& raw(std::string_view field);
    void end();
    // A line written as it stands (already formatted, or a whole-line text).
    void line(std::string_view text);

    const std::string& contents() const { return out_; }

private:
    void separate();
    std::string out_;
    bool lineOpen_ = false;
};

// Reads a file written by SaveWriter (or by older versions of the engine). The first
// fault is kept with its line number and every later read returns a neutral value,
// so a group's reader reads straight through and the caller checks ok() at the end.
class SaveReader {
public:
    explicit SaveReader(std::string_view contents);

    // Moves to the next line; false (and a fault) when the file ends here.
    bool nextLine();
    bool atEnd() const { return next_ >= lines_.size(); }
    // The current line as a whole, without its line break.
    std::string_view wholeLine() const { return current_; }
    int lineNumber() const { return lineNumber_; }

    // The next field of the current line, as the type asked for.
    int integer();
    int integerIn(int low, int high);
    double fraction();
    double fractionIn(double low, double high);
    // A position kept as a float; far beyond any screen is a fault.
    float position();
    bool boolean();
    bool yesNo();  // true only for "yes"
    std::string text();
    std::string_view raw();
    // The current line read as one text (see SaveWriter::lineText).
    std::string lineText() const { return decodeSaveText(current_); }
    // Whether the current line has another non-empty field.
    bool present() const;
    // Whether the current line has another field (even an empty one).
    bool hasField() const { return field_ < fields_.size(); }
    // Passes over the next field, if there is one.
    void skip() {
        if (hasField()) ++field_;
    }

    void fail(std::string what);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int errorLine() const { return errorLine_; }

private:
    std::vector<std::string_view> lines_;
    size_t next_ = 0;
    std::string_view current_;
    std::vector<std::string_view> fields_;
    size_t field_ = 0;
    int lineNumber_ = 0;
    std::string error_;
    int errorLine_ = 0;
};

// What a read file will change, collected while the file is read and applied only
// when the whole file has been read without a fault.
struct LoadPlan {
    std::vector<std::function<void(Engine&)>> steps;
    // Script commands the load runs once every step has been applied.
    std::vector<std::string> commands;

    void then(std::function<void(Engine&)> step) { steps.push_back(std::move(step)); }

    // What tells a whole file from one cut short.
    bool formatMark = false;   // the file was written by this program ...
    bool endMark = false;      // ... and its last line was reached
    bool textOutputs = false;  // every file holds the text outputs
};

}  // namespace tessaly
