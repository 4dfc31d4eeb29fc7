#include "conversion/errors.h"

namespace rangeconv {

std::string messageExcerpt(std::string_view text) {
    if (text.size() <= kQuoteLimit)
        return std::string(text);
    return std::string(text.substr(0, kQuoteLimit)) + "...";
}

void throwNotInteger(std::string_view text) {
    throw ConversionError("'" + messageExcerpt(text) + "' is not a valid integer value");
}

void throwNotFloat(std::string_view text) {
    throw ConversionError("'" + messageExcerpt(text) + "' is not a valid floating point value");
}

} // namespace rangeconv
