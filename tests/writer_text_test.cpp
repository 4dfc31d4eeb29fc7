/*
 * Checks the helpers that put strings and numbers into output text. One parameterised test sends
 * each TextCase through the JSON, XML and plain-text functions, so a new input needs just another
 * row in the table. Separate tests cover number formatting and display width. Bytes that are not
 * valid UTF-8 are expected to turn into one U+FFFD each in all three forms, whereas control
 * characters are treated differently by each form.
 */
#include "coverage/writer_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using namespace rangeconv::coverage;

struct TextCase {
    std::string name;
    std::string in;
    std::string json; ///< quotes included
    std::string xml;
    std::string plain;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WriterText, EscapesForJsonXmlAndPlainText) {
    const TextCase& c = GetParam();
    std::string json;
    appendJsonString(json, c.in);
    EXPECT_EQ(json, c.json);
    std::string xml;
    appendXmlEscaped(xml, c.in);
    EXPECT_EQ(xml, c.xml);
    std::string plain;
    appendPrintable(plain, c.in);
    EXPECT_EQ(plain, c.plain);
}

// U+FFFD, as UTF-8.
#define BAD "\xEF\xBF\xBD"

// Literals are split after some hex escapes because an escape swallows any hex digits that follow:
// "\x01e" would be one character. In Controls, JSON escapes what lies below 0x20, XML keeps tab,
// LF and CR but replaces the others, and plain text replaces them all; DEL (0x7F) survives in JSON
// and XML. U+FFFE is valid UTF-8 but not allowed in XML, so XML alone replaces it.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriterText,
    ::testing::Values(
        TextCase{"Plain", "all data", "\"all data\"", "all data", "all data"},
        TextCase{"Markup", "<a & 'b' \"c\">", R"("<a & 'b' \"c\">")",
                 "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;", "<a & 'b' \"c\">"},
        TextCase{"Backslash", "C:\\data", R"("C:\\data")", "C:\\data", "C:\\data"},
        TextCase{"Controls",
                 "a\tb\nc\rd\x01"
                 "e\x1f\x7f",
                 R"("a\tb\nc\rd\u0001e\u001f)"
                 "\x7f\"",
                 "a\tb\nc\rd" BAD "e" BAD "\x7f", "a" BAD "b" BAD "c" BAD "d" BAD "e" BAD BAD},
        TextCase{"BeyondAscii", "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9",
                 "\"\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9\"",
                 "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9",
                 "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9"},
        // Windows-1252 bytes that were never turned into UTF-8: each becomes one U+FFFD.
        TextCase{"EightBitByte", "caf\xE9!", "\"caf" BAD "!\"", "caf" BAD "!", "caf" BAD "!"},
        TextCase{"CutShort", "ab\xE2\x80", "\"ab" BAD BAD "\"", "ab" BAD BAD, "ab" BAD BAD},
        TextCase{"Overlong", "\xC0\xAF", "\"" BAD BAD "\"", BAD BAD, BAD BAD},
        TextCase{"Surrogate", "\xED\xA0\x80", "\"" BAD BAD BAD "\"", BAD BAD BAD, BAD BAD BAD},
        TextCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\"" BAD BAD BAD BAD "\"", BAD BAD BAD BAD,
                 BAD BAD BAD BAD},
        TextCase{"NotACharacterInXml", "\xEF\xBF\xBE", "\"\xEF\xBF\xBE\"", BAD, "\xEF\xBF\xBE"},
        TextCase{"C1Control",
                 "a\xC2\x85"
                 "b",
                 "\"a\xC2\x85"
                 "b\"",
                 "a\xC2\x85"
                 "b",
                 "a" BAD "b"}),
    [](const auto& info) { return info.param.name; });

TEST(WriterText, NumbersWithoutLocaleOrNoise) {
    struct Case {
        double value;
        std::string shortest;
        std::string fixed1;
    };
    // Rounding -0.04 to one decimal must drop the minus sign, while -0.06 keeps it as "-0.1". 0.15
    // gives "0.1" because the nearest double lies slightly below 0.15.
    for (const Case& c :
         {Case{0.1, "0.1", "0.1"}, Case{135, "135", "135.0"}, Case{-0.04, "-0.04", "0.0"},
          Case{-0.06, "-0.06", "-0.1"}, Case{1e-7, "1e-07", "0.0"},
          Case{48.49279513007906, "48.49279513007906", "48.5"}, Case{0.15, "0.15", "0.1"}}) {
        std::string shortest;
        appendShortest(shortest, c.value);
        EXPECT_EQ(shortest, c.shortest);
        std::string fixed;
        appendFixed(fixed, c.value, 1);
        EXPECT_EQ(fixed, c.fixed1) << c.value;
    }
    std::string out;
    EXPECT_THROW(appendShortest(out, std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_THROW(appendFixed(out, -std::numeric_limits<double>::infinity(), 2),
                 std::invalid_argument);
    // A refused number must leave no partial text in the output.
    EXPECT_EQ(out, "");
}

// The long string counts 8 for the first word, then a space, a dash, a space and one four-byte
// character: 12 in all. A stray byte counts as one, matching the single U+FFFD that replaces it.
TEST(WriterText, DisplayWidthCountsCharacters) {
    EXPECT_EQ(displayWidth(""), 0u);
    EXPECT_EQ(displayWidth("all data"), 8u);
    EXPECT_EQ(displayWidth("\xC3\x9C"
                           "berflug \xE2\x80\x94 \xF0\x9F\x9B\xA9"),
              12u);
    EXPECT_EQ(displayWidth("caf\xE9"), 4u);
}

} // namespace
