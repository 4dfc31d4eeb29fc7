/*
 * Builds the error texts for bad numbers, quoting the input in a bounded, printable form.
 */
#include "conversion/errors.h"

namespace rangeconv {

namespace {

bool isControl(unsigned char b) {
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

} // namespace

std::string messageExcerpt(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The limit counts input bytes, before escaping: 40 control bytes come out as 160 characters
    // plus the dots.
    const std::string_view shown = text.substr(0, kQuoteLimit);
    std::string excerpt;
    excerpt.reserve(shown.size() + 3);
    for (const char c : shown) {
        // Plain char may be signed, and a negative value would index outside kHex. Byte 0x9D is
        // shown as \x9D.
        const auto b = static_cast<unsigned char>(c);
        if (isControl(b)) {
            excerpt += "\\x";
            excerpt += kHex[b >> 4];
            excerpt += kHex[b & 0xF];
        } else {
            excerpt += c;
        }
    }
    if (text.size() > kQuoteLimit)
        excerpt += "...";
    return excerpt;
}

void throwNotInteger(std::string_view text) {
    throw ConversionError("'" + messageExcerpt(text) + "' is not a valid integer value");
}

void throwNotFloat(std::string_view text) {
    throw ConversionError("'" + messageExcerpt(text) + "' is not a valid floating point value");
}

} // namespace rangeconv
