#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace rangeconv {

/// An error that ends a conversion. message() keeps the whole text, NUL bytes included,
/// where what() stops at the first one.
class Error : public std::runtime_error {
  public:
    explicit Error(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

/// A text that should be a number and is not. The message quotes the text as read, in
/// Windows-1252 like the input.
class ConversionError : public Error {
  public:
    using Error::Error;
};

/// An input file that cannot be opened or read, or an output that cannot be written. The
/// message names the file by its path as given.
class InputOutputError : public Error {
  public:
    using Error::Error;
};

/// A line of an input file may be of any length, and a message ends up in a dialog or on a
/// terminal: messages quote at most this many bytes of it.
inline constexpr std::size_t kQuoteLimit = 255;

/// The text as it goes into a message: unchanged up to kQuoteLimit bytes, otherwise its first
/// kQuoteLimit bytes followed by "...".
std::string messageExcerpt(std::string_view text);

/// Throws "'text' is not a valid integer value", the text bounded by messageExcerpt.
[[noreturn]] void throwNotInteger(std::string_view text);
/// Throws "'text' is not a valid floating point value", likewise.
[[noreturn]] void throwNotFloat(std::string_view text);

} // namespace rangeconv
