#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rangeconv {

/// A text that should be a number and is not. The message names the text as read.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// An input file that cannot be opened or read, or an output that cannot be written.
class InputOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Throws "'text' is not a valid integer value".
[[noreturn]] void throwNotInteger(std::string_view text);
/// Throws "'text' is not a valid floating point value".
[[noreturn]] void throwNotFloat(std::string_view text);

} // namespace rangeconv
