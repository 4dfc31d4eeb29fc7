/*
 * Checks the conversion between Windows-1252 bytes and UTF-8, first with a sweep over the 256 byte
 * values, then with table rows run as parameterized tests. Byte rows must match exactly in both
 * directions. Text rows go only from UTF-8 to bytes, because a character replaced by a question
 * mark cannot be recovered.
 */
#include "conversion/cp1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace rangeconv {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string bytes;
    // An int counter can reach 256 and end the loop; an unsigned char would wrap from 255 to 0.
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    const std::string utf8 = cp1252ToUtf8(bytes);
    EXPECT_EQ(utf8ToCp1252(utf8), bytes);
    // Only the question mark itself may turn into one.
    EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '?'), 1);
}

struct ByteCase {
    const char* name;
    std::string byte;
    std::string utf8;
};

// Test names carry the row name; the raw bytes of a row say nothing.
void PrintTo(const ByteCase& c, std::ostream* os) {
    *os << c.name;
}

// The Nul row gives its length explicitly, since a string built from a plain literal would stop at
// the zero and be empty.
const ByteCase kBytes[] = {
    {"Ascii", "A", "A"},
    {"Nul", std::string(1, '\0'), std::string(1, '\0')},
    {"Euro", "\x80", "\xE2\x82\xAC"},
    {"LowQuote", "\x82", "\xE2\x80\x9A"},
    {"Ellipsis", "\x85", "\xE2\x80\xA6"},
    {"SCaron", "\x8A", "\xC5\xA0"},
    {"TradeMark", "\x99", "\xE2\x84\xA2"},
    {"YDiaeresis", "\x9F", "\xC5\xB8"},
    {"UndefinedKeptAsControl", "\x81", "\xC2\x81"},
    {"UndefinedKeptAsControl2", "\x9D", "\xC2\x9D"},
    {"NoBreakSpace", "\xA0", "\xC2\xA0"},
    {"Degree", "\xB0", "\xC2\xB0"},
    {"EAcute", "\xE9", "\xC3\xA9"},
    {"LastByte", "\xFF", "\xC3\xBF"},
};

class Cp1252Byte : public testing::TestWithParam<ByteCase> {};

TEST_P(Cp1252Byte, BothDirections) {
    EXPECT_EQ(cp1252ToUtf8(GetParam().byte), GetParam().utf8);
    EXPECT_EQ(utf8ToCp1252(GetParam().utf8), GetParam().byte);
}

// The row name becomes part of the test name, so it must be unique here and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Cp1252Byte, testing::ValuesIn(kBytes),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::string utf8;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// A well-formed character without a byte becomes one question mark whatever its length, so F0 9F
// 98 80 gives a single one; malformed bytes pass through unchanged. Literals are split before a
// letter that is also a hex digit, or "\x81b" would read as one escape.
const TextCase kTexts[] = {
    {"Mixed", "48\xC2\xB0 N \xE2\x82\xAC", "48\xB0 N \x80"},
    {"OutsideCodePage",
     "a\xC4\x81"
     "b",
     "a?b"},
    {"OutsideCodePageThreeBytes", "\xE6\x97\xA5", "?"},
    {"OutsideCodePageFourBytes", "x\xF0\x9F\x98\x80y", "x?y"},
    {"C1ControlWithoutGlyph", "\xC2\x80", "?"},
    {"LoneHighByte", "caf\xE9", "caf\xE9"},
    {"LoneContinuation",
     "a\x80"
     "b",
     "a\x80"
     "b"},
    {"CutSequenceAtEnd", "ab\xC3", "ab\xC3"},
    {"CutSequenceInside",
     "\xE2\x82"
     "A",
     "\xE2\x82"
     "A"},
    {"Overlong", "\xC0\xAF", "\xC0\xAF"},
    {"Surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
};

class Utf8Text : public testing::TestWithParam<TextCase> {};

TEST_P(Utf8Text, ToCodePage) {
    EXPECT_EQ(utf8ToCp1252(GetParam().utf8), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Text, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rangeconv
