/*
 * Converts a binary object stream to its indented text form in one forward pass. Reader hands out
 * bytes, numbers and slices, checking bounds as it goes; Converter descends from the root object
 * through properties, values and child objects, appending text along the way. Functions are called
 * with the tag of their item already consumed, and they read up to and including its end.
 * Malformed input throws StreamFormatError, which leaves the text written so far in the output
 * string.
 */
#include "platform/components/object_text.h"

#include "platform/components/stream_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {

StreamFormatError::StreamFormatError(const std::string& what)
    : std::runtime_error("Invalid stream format: " + what) {}

namespace {

// Deep enough for any window; shallow enough that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Characters of a string per line; longer strings are broken over lines.
constexpr std::size_t kStringLineChars = 64;
constexpr std::size_t kBinaryLineBytes = 32;
// Each byte carries seven bits, so nine bytes hold 63 bits and a full 64-bit number needs a tenth.
constexpr std::size_t kMaxNumberBytes = 10;

// Being noreturn lets functions with a result end in a call to this without a return statement.
[[noreturn]] void fail(const std::string& what) {
    throw StreamFormatError(what);
}

std::string hexByte(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string tagText(std::uint8_t tag) {
    return "0x" + hexByte(tag);
}

// Every access is checked against what is left, so no input can make it read past the end.
class Reader {
  public:
    // Only a view is kept, so the input must outlive the reader and the slices it hands out.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }

    std::uint8_t byte() {
        if (atEnd())
            fail("unexpected end of data");
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }

    // The lowest seven bits come first, and a set high bit means another byte follows: 0xAC 0x02
    // gives 44 + (2 << 7) = 300.
    std::uint64_t unsignedNumber() {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < kMaxNumberBytes; ++i) {
            const std::uint8_t b = byte();
            // The tenth byte holds only the 64th bit.
            if (i == kMaxNumberBytes - 1 && (b & 0x7F) > 1)
                fail("number beyond 64 bits");
            value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0)
                return value;
        }
        fail("number longer than 10 bytes");
    }

    std::int64_t signedNumber() {
        const std::uint64_t zigzag = unsignedNumber();
        // Zigzag keeps the sign in the lowest bit. The right-hand term is 0 for an even number and
        // all ones for an odd one, so 4 gives 2 and 3 gives 1 with its bits flipped, which is -2.
        // Working unsigned keeps the negation free of overflow.
        return static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    }

    std::string_view take(std::uint64_t count) {
        // Compared with what is left instead of added to pos_, because a huge count could wrap the
        // sum. It also makes the narrowing to size_t below lossless.
        if (count > bytes_.size() - pos_)
            fail("length beyond the end of data");
        const std::string_view part = bytes_.substr(pos_, static_cast<std::size_t>(count));
        pos_ += part.size();
        return part;
    }

    // A length in bytes, then that many bytes, returned undecoded; binary data is read the same
    // way.
    std::string_view text() { return take(unsignedNumber()); }

    double floatNumber() {
        const std::string_view raw = take(8);
        std::uint64_t bits = 0;
        // The lowest byte comes first in the stream, so going backwards builds the right bits on a
        // host of either byte order.
        for (std::size_t i = raw.size(); i-- > 0;)
            bits = (bits << 8) | static_cast<std::uint8_t>(raw[i]);
        return std::bit_cast<double>(bits);
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Strict decoding: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::vector<char32_t> decodeUtf8(std::string_view bytes) {
    std::vector<char32_t> chars;
    // A character takes at least one byte, so this is enough room for the whole string.
    chars.reserve(bytes.size());
    std::size_t i = 0;
    // The caller passes the range allowed for this byte. Narrowing it for the second byte of a
    // sequence is what shuts out overlong forms and surrogates.
    auto continuation = [&](std::uint8_t low, std::uint8_t high) -> char32_t {
        if (i >= bytes.size())
            fail("UTF-8 sequence cut short");
        const auto b = static_cast<std::uint8_t>(bytes[i++]);
        if (b < low || b > high)
            fail("invalid UTF-8");
        return b & 0x3F;
    };
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i++]);
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = (lead & 0x1Fu) << 6;
            c |= continuation(0x80, 0xBF);
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // After 0xE0 a second byte below 0xA0 would encode a character that fits in two bytes;
            // after 0xED one above 0x9F would start a surrogate. For 0xE2 0x82 0xAC the parts are
            // 8192 + 128 + 44 = 8364, U+20AC.
            const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
            const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
            c = (lead & 0x0Fu) << 12;
            c |= continuation(low, high) << 6;
            c |= continuation(0x80, 0xBF);
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // After 0xF0 a second byte below 0x90 would fit in three bytes, and after 0xF4 one
            // above 0x8F would pass U+10FFFF.
            const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
            const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
            c = (lead & 0x07u) << 18;
            c |= continuation(low, high) << 12;
            c |= continuation(0x80, 0xBF) << 6;
            c |= continuation(0x80, 0xBF);
        } else {
            fail("invalid UTF-8");
        }
        chars.push_back(c);
    }
    return chars;
}

bool isPrintable(char32_t c) {
    // The quote is excluded so that it cannot end a quoted run early; it is written as #39.
    return c >= 32 && c <= 127 && c != U'\'';
}

void appendInteger(std::string& out, std::int64_t value) {
    // The longest value, the lowest 64-bit one, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool allZeroDigits(std::string_view text) {
    // Signs and points are ignored, so "-0.000" counts as zero; appendFloat uses this to drop the
    // minus from such a result.
    return text.find_first_of("123456789") == std::string_view::npos;
}

// Sixteen significant digits in fixed notation with eighteen decimals; the eighteen decimals
// win where they hold fewer digits, with one rounding either way.
void appendFloat(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    char buffer[64];
    // Fifteen decimals after the leading digit make the sixteen. The exponent is taken from this
    // rounded text, so a carry into the next power of ten is already in it.
    const auto sci =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    const std::string_view scientific(buffer, static_cast<std::size_t>(sci.ptr - buffer));
    const bool negative = scientific.front() == '-';
    const std::size_t exponentAt = scientific.find('e');
    const std::size_t signLength = negative ? 1 : 0;
    const std::string_view mantissa = scientific.substr(signLength, exponentAt - signLength);
    const std::string_view exponentText = scientific.substr(exponentAt + 1);
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so the plus is stepped over.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);

    // From here up the exponent form is used: 1e18 becomes 1.000000000000000E+18.
    if (exponent >= 18) {
        if (negative)
            out += '-';
        out += mantissa;
        out += 'E';
        out += exponentText;
        return;
    }
    // At exponent -3 the sixteenth digit falls exactly on the eighteenth decimal; any smaller and
    // digits would be cut off. Formatting the value afresh here avoids rounding digits that were
    // already rounded.
    if (exponent < -3) {
        char fixed[64];
        const auto result =
            std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 18);
        std::string_view text(fixed, static_cast<std::size_t>(result.ptr - fixed));
        // A value such as -1e-30 rounds to nothing but zeros and loses its sign.
        if (negative && allZeroDigits(text))
            text.remove_prefix(1);
        out += text;
        return;
    }

    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;
    if (negative && !allZeroDigits(digits))
        out += '-';
    std::string fraction;
    if (exponent >= 0) {
        // 12.5 has exponent 1, so two digits go before the point and the rest become the fraction,
        // giving 12.500000000000000000.
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (integerDigits >= digits.size()) {
            out += digits;
            // Exponents 16 and 17 need more integer digits than the sixteen known, so zeros fill
            // the gap.
            out.append(integerDigits - digits.size(), '0');
        } else {
            out += std::string_view(digits).substr(0, integerDigits);
            fraction = digits.substr(integerDigits);
        }
    } else {
        out += '0';
        // 0.05 has exponent -2, so one zero precedes its digits: 0.050000000000000000.
        fraction.assign(static_cast<std::size_t>(-exponent - 1), '0');
        fraction += digits;
    }
    // This only pads: at most two zeros and sixteen digits are there already.
    fraction.resize(18, '0');
    out += '.';
    out += fraction;
}

class Converter {
  public:
    Converter(std::string_view bytes, std::string& out) : in_(bytes), out_(out) {}

    void run() {
        if (!startsWithSignature())
            fail("missing signature");
        if (in_.byte() != stream::kObject)
            fail("expected an object");
        // The root counts as depth 1, so 64 levels pass and the 65th fails.
        object(0, 1);
        if (!in_.atEnd())
            fail("data after the object");
    }

  private:
    bool startsWithSignature() {
        const std::string_view signature = stream::kStreamSignature;
        for (const char expected : signature) {
            // Testing for the end first makes input that is too short report a missing signature
            // instead of an unexpected end.
            if (in_.atEnd() || in_.byte() != static_cast<std::uint8_t>(expected))
                return false;
        }
        return true;
    }

    // Depth counts nesting and is separate from the indentation level, which grows by two for a
    // collection's properties.
    static void checkDepth(int depth) {
        if (depth > kMaxDepth)
            fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    }

    void indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }

    void newLine(int level) {
        out_ += "\r\n";
        indent(level);
    }

    // The object's tag has been read.
    void object(int level, int depth) {
        checkDepth(depth);
        // The stream has the class before the name, while the text puts the name first, so both
        // are read before either is written.
        const std::string_view className = in_.text();
        const std::string_view name = in_.text();
        indent(level);
        out_ += "object ";
        if (!name.empty()) {
            out_ += name;
            out_ += ": ";
        }
        out_ += className;
        out_ += "\r\n";
        properties(level + 1, depth, true);
        // An object has two end tags: properties() consumed the first, and the one met here closes
        // the child list.
        for (;;) {
            const std::uint8_t tag = in_.byte();
            if (tag == stream::kEnd)
                break;
            if (tag != stream::kObject)
                fail("expected a child object or its end, found tag " + tagText(tag));
            object(level + 1, depth + 1);
        }
        indent(level);
        out_ += "end\r\n";
    }

    // Properties up to their end tag; each on its own line at level, ending the line in
    // CR LF when the caller writes whole lines, or starting it with CR LF inside a collection.
    void properties(int level, int depth, bool wholeLines) {
        for (;;) {
            const std::uint8_t tag = in_.byte();
            if (tag == stream::kEnd)
                return;
            if (tag != stream::kProperty)
                fail("expected a property or its end, found tag " + tagText(tag));
            const std::string_view name = in_.text();
            if (wholeLines)
                indent(level);
            else
                newLine(level);
            out_ += name;
            out_ += " = ";
            value(in_.byte(), level, depth);
            if (wholeLines)
                out_ += "\r\n";
        }
    }

    // Level is that of the line the value starts on.
    void value(std::uint8_t tag, int level, int depth) {
        switch (tag) {
        case stream::kInteger:
        case stream::kInt64:
            appendInteger(out_, in_.signedNumber());
            return;
        case stream::kFloat:
            appendFloat(out_, in_.floatNumber());
            return;
        case stream::kString:
            string(in_.text(), level);
            return;
        case stream::kIdent:
            out_ += in_.text();
            return;
        case stream::kFalse:
            out_ += "False";
            return;
        case stream::kTrue:
            out_ += "True";
            return;
        case stream::kNil:
            out_ += "nil";
            return;
        case stream::kSet:
            set();
            return;
        case stream::kBinary:
            binary(level);
            return;
        case stream::kList:
            // Lists and collections can nest, so they go one deeper and check the limit
            // themselves.
            list(level, depth + 1);
            return;
        case stream::kCollection:
            collection(level, depth + 1);
            return;
        default:
            fail("unknown value tag " + tagText(tag));
        }
    }

    void string(std::string_view utf8, int level) {
        const std::vector<char32_t> chars = decodeUtf8(utf8);
        if (chars.empty()) {
            out_ += "''";
            return;
        }
        // The limit counts characters, not UTF-8 bytes. A string of 64 stays on the property's
        // line; one of 65 starts on a line of its own.
        if (chars.size() > kStringLineChars)
            newLine(level + 1);
        bool quoted = false;
        std::size_t onLine = 0;
        for (const char32_t c : chars) {
            // The break is made only when another character is waiting, so 128 characters fill two
            // lines with no plus after the second.
            if (onLine == kStringLineChars) {
                if (quoted)
                    out_ += '\'';
                quoted = false;
                out_ += " +";
                newLine(level + 1);
                onLine = 0;
            }
            if (isPrintable(c)) {
                if (!quoted)
                    out_ += '\'';
                quoted = true;
                out_ += static_cast<char>(c);
            } else {
                // Number codes stand outside the quotes, so it's is written as 'it'#39's'.
                if (quoted)
                    out_ += '\'';
                quoted = false;
                out_ += '#';
                appendInteger(out_, c);
            }
            ++onLine;
        }
        if (quoted)
            out_ += '\'';
    }

    void set() {
        // Each member takes at least one byte, so a false count runs out of data quickly.
        const std::uint64_t count = in_.unsignedNumber();
        out_ += '[';
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i > 0)
                out_ += ", ";
            out_ += in_.text();
        }
        out_ += ']';
    }

    void binary(int level) {
        const std::string_view bytes = in_.text();
        out_ += '{';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // True for the first byte as well, so data starts on a fresh line, while empty data
            // gives just {}.
            if (i % kBinaryLineBytes == 0)
                newLine(level + 1);
            out_ += hexByte(static_cast<std::uint8_t>(bytes[i]));
        }
        out_ += '}';
    }

    void list(int level, int depth) {
        checkDepth(depth);
        out_ += '(';
        for (;;) {
            const std::uint8_t tag = in_.byte();
            // The end has to be caught here, since value() would reject its tag as unknown.
            if (tag == stream::kEnd)
                break;
            newLine(level + 1);
            value(tag, level + 1, depth);
        }
        out_ += ')';
    }

    void collection(int level, int depth) {
        checkDepth(depth);
        out_ += '<';
        for (;;) {
            const std::uint8_t tag = in_.byte();
            if (tag == stream::kEnd)
                break;
            if (tag != stream::kItem)
                fail("expected a collection item or its end, found tag " + tagText(tag));
            newLine(level + 1);
            out_ += "item";
            // Passing false makes each property start its own line instead of ending it, so the
            // line break before "end" leaves no blank line.
            properties(level + 2, depth, false);
            newLine(level + 1);
            out_ += "end";
        }
        out_ += '>';
    }

    Reader in_;
    std::string& out_;
};

} // namespace

void ObjectBinaryToText(std::string_view bytes, std::string& text) {
    // Text is appended, so whatever the string already held stays in front.
    Converter(bytes, text).run();
}

} // namespace rangeconv
