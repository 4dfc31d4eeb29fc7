#include "conversion/errors.h"

namespace rangeconv {

void throwNotInteger(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

void throwNotFloat(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

} // namespace rangeconv
