#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rangeconv {

/// A byte form that breaks its own rules: cut short, unknown tag, bad UTF-8, nesting too deep.
class StreamFormatError : public std::runtime_error {
  public:
    /// The message is "Invalid stream format: " followed by what.
    explicit StreamFormatError(const std::string& what);
};

/// Appends to text the text form of the component description in bytes (which starts with
/// stream::kStreamSignature and holds exactly one object; bytes after it are an error).
/// Throws StreamFormatError; never reads outside bytes; on error text may hold a partial result.
///
///   std::string text;
///   ObjectBinaryToText(bytes, text);  // "object Form1: TForm1\r\n  Tag = 0\r\n..."
void ObjectBinaryToText(std::string_view bytes, std::string& text);

} // namespace rangeconv
