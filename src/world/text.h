// Text and number helpers shared by the game data reader and the script interpreter.
// Game text is kept as Windows-1252 bytes; conversion to UTF-8 happens only where
// text leaves the program.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessaly {

// Raised when a script or data number cannot be converted. The process step catches
// it, reports the message and goes on with the next step.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows-1252 aware lower-casing: ASCII A-Z plus the accented capitals
// (0xC0-0xDE except 0xD7) and the three letters whose lower forms live elsewhere
// (0x8A Š, 0x8C Œ, 0x8E Ž, 0x9F Ÿ).
char lowerChar(char c);
std::string toLower(std::string_view text);
void lowerInPlace(std::string& text);

std::string_view trimView(std::string_view text);
std::string trim(std::string_view text);

// Field n (from 1) of a ";"-separated line, trimmed, with one leading and one
// trailing double quote removed. A missing field is empty.
std::string argField(std::string_view line, int n);

// "True"/"False" in any case, or an integer (0 false, anything else true).
bool tryParseBool(std::string_view text, bool& out);
// A decimal integer with an optional leading sign; surrounding blanks allowed.
bool tryParseInt(std::string_view text, int& out);
// A decimal fraction written with "." or ",".
bool tryParseFraction(std::string_view text, double& out);

// Throwing forms for the interpreter: "'%s' is not a valid integer value" and
// "'%s' is not a valid floating point value".
int toInt(std::string_view text);
double toFraction(std::string_view text);
bool toBool(std::string_view text);
std::string integerError(std::string_view text);
std::string fractionError(std::string_view text);

// Rounding to the nearest integer with halves to the even neighbour.
long long roundHalfEven(double value);
// Rounding toward zero.
long long truncToward(double value);

// Inline: the script reader asks it several times for every statement it reads.
inline bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// Case-insensitive (Windows-1252) comparison.
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// Windows-1252 bytes to UTF-8, for text leaving the program.
std::string cp1252ToUtf8(std::string_view text);
// The Unicode code point of one Windows-1252 byte; 0 for the five unused codes.
char32_t cp1252CodePoint(unsigned char c);

// Glob match with "*" and "?", case-insensitive; used for archive patterns.
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace tessaly
