#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text pieces the writers share: numbers without a locale, and UTF-8 made safe for JSON
// strings and XML. Each appends to `out`.
namespace rangeconv::coverage {

/// The shortest text that reads back to the same double ("0.1", "135", "1e-07"). Throws
/// std::invalid_argument for infinity and NaN, which neither JSON nor SVG can hold.
void appendShortest(std::string& out, double value);

/// The value rounded to `decimals` digits after the point, never "-0.0". Throws like
/// appendShortest.
void appendFixed(std::string& out, double value, int decimals);

/// A JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
void appendJsonString(std::string& out, std::string_view utf8);

/// Text for XML character data or a quoted attribute value; bytes that are not UTF-8, and the
/// control characters XML 1.0 forbids, become U+FFFD.
void appendXmlEscaped(std::string& out, std::string_view utf8);

/// Text for a line of plain text: control characters, which would break the line or the
/// terminal, and bytes that are not UTF-8 become U+FFFD.
void appendPrintable(std::string& out, std::string_view utf8);

/// How many characters a UTF-8 text shows, counting each code point once.
std::size_t displayWidth(std::string_view utf8);

/// One character of a UTF-8 text: its code point and its bytes.
struct TextCharacter {
    char32_t codePoint;
    std::string_view bytes;
};

/// The text's characters in order; a byte that starts no well-formed sequence is U+FFFD, with
/// U+FFFD's bytes.
std::vector<TextCharacter> characters(std::string_view utf8);

} // namespace rangeconv::coverage
