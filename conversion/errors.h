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

/// Input that its format does not allow: a text that should be a number and is not, a line
/// far too long for the format. The message quotes the text as read, in Windows-1252 like
/// the input.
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

/// A message ends up in a dialog or on a terminal, and the line it quotes may be binary
/// junk: messages quote at most this many characters of it.
inline constexpr std::size_t kQuoteLimit = 40;

/// The text as it goes into a message: its first kQuoteLimit characters, then "..." if there
/// were more; control characters (C0, DEL and the bytes Windows-1252 leaves undefined) are
/// shown as \xNN so that nothing in a dialog or on a terminal goes invisible or wild.
std::string messageExcerpt(std::string_view text);

/// Throws "'text' is not a valid integer value", the text bounded by messageExcerpt.
[[noreturn]] void throwNotInteger(std::string_view text);
/// Throws "'text' is not a valid floating point value", likewise.
[[noreturn]] void throwNotFloat(std::string_view text);

} // namespace rangeconv
