/*
 * Tests text and number helpers: round-half-even, truncation, splitting on semicolons, parsers
 * that report success through a bool, converters that throw with fixed messages, Windows-1252
 * lower-casing, case-insensitive wildcards and conversion to UTF-8.
 */
#include "world/text.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Round, HalvesGoToEvenNeighbour) {
    struct Case { double in; long long out; };
    // Only exact halves go to the even neighbour: 2.5 and 12.5 become 2 and 12, 3.5 becomes 4, and
    // 2.4999 rounds down.
    for (auto c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {3.5, 4}, {2.4999, 2}, {12.5, 12}})
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Trunc, RoundsTowardZero) {
    EXPECT_EQ(truncToward(2.9), 2);
    EXPECT_EQ(truncToward(-2.9), -2);
}

TEST(ArgField, SplitsTrimsAndUnquotes) {
    struct Case { const char* line; int n; const char* out; };
    // Fields count from 1 and are trimmed, and one pair of surrounding quotes is removed; a field
    // past the end, or between two semicolons, is empty.
    for (auto c : {Case{"a;b;c", 2, "b"}, {"  x  ; y", 1, "x"}, {"a;\"quoted text\" ;c", 2, "quoted text"},
                   {"a;b", 3, ""}, {"\"\"hole\"\"", 1, "\"hole\""}, {"a;;c", 2, ""}, {"only", 1, "only"}})
        EXPECT_EQ(argField(c.line, c.n), c.out) << c.line << " field " << c.n;
}

TEST(Conversions, NumbersBooleansAndFractions) {
    int i = 0;
    // Surrounding spaces are allowed, but trailing junk, empty text and values beyond int range
    // fail.
    EXPECT_TRUE(tryParseInt(" -42 ", i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(tryParseInt("4x", i));
    EXPECT_FALSE(tryParseInt("", i));
    EXPECT_FALSE(tryParseInt("99999999999", i));
    bool b = false;
    // TRUE in any case, 0 and -1 are accepted; yes is not.
    EXPECT_TRUE(tryParseBool("TRUE", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(tryParseBool("0", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(tryParseBool("-1", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(tryParseBool("yes", b));
    double d = 0;
    // Both a comma and a point work as the decimal separator.
    EXPECT_TRUE(tryParseFraction("1,5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_TRUE(tryParseFraction("0.25", d));
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_FALSE(tryParseFraction("1.5x", d));
}

TEST(Conversions, ErrorMessagesNameTheText) {
    try {
        // FAIL is reached only if no exception is thrown.
        toInt("x1");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
    try {
        toFraction("a,b");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'a,b' is not a valid floating point value");
    }
}

// Lower-casing covers the Windows-1252 letters above ASCII, not only A..Z.
TEST(LowerCase, FollowsWindows1252Letters) {
    EXPECT_EQ(toLower("HALL"), "hall");
    EXPECT_EQ(toLower("\xC4PFEL"), "\xE4pfel");  // Äpfel
    EXPECT_EQ(toLower("\xD7"), "\xD7");          // multiplication sign is no letter
    EXPECT_EQ(toLower("\x8A\x9F"), "\x9A\xFF");  // Š Ÿ
}

TEST(Wildcard, MatchesCaseInsensitively) {
    // * and ? are wildcards and the whole name must match, so door.bmp does not match door2.bmp.
    EXPECT_TRUE(wildcardMatch("treeho*.jpg", "TreeHouse.JPG"));
    EXPECT_TRUE(wildcardMatch("*.001", "game.001"));
    EXPECT_FALSE(wildcardMatch("door.bmp", "door2.bmp"));
    EXPECT_TRUE(wildcardMatch("d?or*", "door"));
    EXPECT_FALSE(wildcardMatch("*.pna", "x.pnj"));
}

TEST(Utf8, ConvertsWindows1252) {
    // ASCII passes through unchanged; other bytes become multi-byte UTF-8, two bytes for 0xA6 and
    // three for 0x80.
    EXPECT_EQ(cp1252ToUtf8("\xA6"), "\xC2\xA6");
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(cp1252ToUtf8("abc"), "abc");
}

}  // namespace
}  // namespace tessaly
