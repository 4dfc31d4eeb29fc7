#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace rangeconv {

/// The byte form of a component description, as the component writer emits it and the text
/// converter reads it. Compact and ours; only the text form is ever stored.
///
///   stream    := kStreamSignature object
///   object    := kObject string(class name) string(name) property* kEnd object* kEnd
///   property  := kProperty string(name) value
///   value     := kList value* kEnd
///              | kInteger varint(zigzag)     | kInt64 varint(zigzag)
///              | kFloat 8 bytes, IEEE double, little-endian
///              | kString string(UTF-8)       | kIdent string (also references, handlers)
///              | kFalse | kTrue | kNil
///              | kBinary varint(length) bytes
///              | kSet varint(count) string*  (member identifiers)
///              | kCollection (kItem property* kEnd)* kEnd
///   string    := varint(byte length) bytes
///   varint    := unsigned LEB128, at most 10 bytes (the tenth only 0 or 1)
namespace stream {

inline constexpr std::string_view kStreamSignature = "RCF1";

enum Tag : std::uint8_t {
    kEnd = 0x00,
    kList = 0x01,
    kInteger = 0x02,
    kInt64 = 0x03,
    kFloat = 0x04,
    kString = 0x05,
    kIdent = 0x06,
    kFalse = 0x07,
    kTrue = 0x08,
    kBinary = 0x09,
    kSet = 0x0A,
    kNil = 0x0B,
    kCollection = 0x0C,
    kItem = 0x0D,
    kProperty = 0x0E,
    kObject = 0x0F,
};

/// Appends the primitives of the byte form to a buffer.
class Encoder {
  public:
    explicit Encoder(std::string& out) : out_(out) {}

    void tag(Tag tag) { out_.push_back(static_cast<char>(tag)); }
    void unsignedNumber(std::uint64_t value) {
        do {
            std::uint8_t byte = value & 0x7F;
            value >>= 7;
            if (value)
                byte |= 0x80;
            out_.push_back(static_cast<char>(byte));
        } while (value);
    }
    void signedNumber(std::int64_t value) {
        // Zigzag, so small negative numbers stay short.
        const auto bits = static_cast<std::uint64_t>(value);
        unsignedNumber((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
    }
    void floatNumber(double value) {
        auto bits = std::bit_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8)
            out_.push_back(static_cast<char>(bits & 0xFF));
    }
    void text(std::string_view bytes) {
        unsignedNumber(bytes.size());
        out_.append(bytes);
    }
    void raw(std::string_view bytes) { out_.append(bytes); }

  private:
    std::string& out_;
};

} // namespace stream
} // namespace rangeconv
