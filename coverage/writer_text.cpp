/*
 * Turns doubles and UTF-8 text into output pieces for JSON, XML and plain lines. The number
 * functions reject non-finite values, format into a stack buffer and append the result. The text
 * functions share one route: forEachCodePoint walks the input through decodeUtf8 and hands each
 * code point with its bytes to a callback, which escapes, copies, replaces or counts it. Malformed
 * input is thus treated alike in escaping, width counting and splitting. No state is kept between
 * calls.
 */
#include "coverage/writer_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace rangeconv::coverage {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void requireFinite(double value) {
    if (!std::isfinite(value))
        throw std::invalid_argument("a coordinate or distance is not a finite number");
}

/// Length of the well-formed UTF-8 sequence at the start of `text`, its code point in `cp`;
/// 0 when the bytes there are no such sequence (overlong, surrogate, beyond U+10FFFF, cut).
std::size_t decodeUtf8(std::string_view text, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // The lead byte's pattern: the sequence's length, its payload bits, its smallest code point.
    struct Form {
        unsigned char mask, pattern, payload;
        std::size_t length;
        char32_t min;
    };
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if ((lead & f.mask) == f.pattern)
            form = &f;
    // Bytes 0x80 to 0xBF and 0xF8 upwards match no form, so a stray continuation byte ends here.
    if (!form)
        return 0;
    const std::size_t length = form->length;
    const char32_t min = form->min;
    cp = lead & form->payload;
    // Must come before the loop, since byte(i) indexes without a bounds check.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // The range can only be judged on the finished value: C0 AF decodes to 0x2F, below the
    // two-byte minimum of 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

/// Calls `each(codePoint, bytes)` for every code point, U+FFFD for every byte that starts no
/// well-formed sequence.
template <typename Each> void forEachCodePoint(std::string_view text, Each each) {
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t length = decodeUtf8(text, cp);
        if (length == 0) {
            each(char32_t{0xFFFD}, kReplacement);
            // Skips one byte, not the length the lead announced, so that valid text after a cut
            // sequence survives: E2 82 41 gives two U+FFFD and then "A".
            text.remove_prefix(1);
        } else {
            each(cp, text.substr(0, length));
            text.remove_prefix(length);
        }
    }
}

} // namespace

void appendShortest(std::string& out, double value) {
    requireFinite(value);
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        throw std::logic_error("number text does not fit");
    out.append(buffer, end);
}

void appendFixed(std::string& out, double value, int decimals) {
    requireFinite(value);
    // Sign, 309 digits and point take 311 characters, which leaves 41 decimals for the largest
    // double; more can end in the logic_error below.
    char buffer[352]; // the widest double in fixed notation, with room for the decimals
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        throw std::logic_error("number text does not fit");
    // With two decimals -0.004 becomes "0.00", while -0.01 keeps its sign because of the 1.
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // A small negative value rounds to "-0.00", which reads as a sign error in a table.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    out += text;
}

void appendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    forEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (cp < 0x20) {
                out += "\\u00";
                out += kHex[cp >> 4];
                out += kHex[cp & 0xF];
            } else {
                out += bytes;
            }
        }
    });
    out += '"';
}

void appendXmlEscaped(std::string& out, std::string_view utf8) {
    forEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Surrogates need no test here, as decodeUtf8 has already refused them.
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE ||
                cp == 0xFFFF)
                out += kReplacement;
            else
                out += bytes;
        }
    });
}

void appendPrintable(std::string& out, std::string_view utf8) {
    forEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
        // Tab and line feed are replaced too, unlike in appendXmlEscaped, and so are DEL and the
        // controls from 0x80 to 0x9F.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
            out += kReplacement;
        else
            out += bytes;
    });
}

std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    forEachCodePoint(utf8, [&](char32_t, std::string_view) { ++width; });
    return width;
}

std::vector<TextCharacter> characters(std::string_view utf8) {
    std::vector<TextCharacter> all;
    forEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
        // The views point into the caller's text or kReplacement, so the text must outlive the
        // returned vector.
        all.push_back({cp, bytes});
    });
    return all;
}

} // namespace rangeconv::coverage
