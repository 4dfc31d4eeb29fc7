#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One log as the text it holds: a file or standard input, plain, gzip, zstd or xz, told apart
// by the first bytes and not by the name.
namespace rangeconv::survey {

/// What messages call an input: its path, or "standard input" for "-".
std::string inputName(const std::string& path);

enum class LogCompression { None, Gzip, Zstd, Xz };

/// Enough first bytes for compressionOf to tell every format.
inline constexpr std::size_t kCompressionMagicBytes = 6;

/// What an input's first bytes say it is compressed with: gzip's member, zstd's frame (or a
/// skippable frame), xz's stream; None for anything else, which is read as plain text.
LogCompression compressionOf(const unsigned char* bytes, std::size_t size);

/// The format's name in messages: "gzip", "zstd", "xz"; "plain" for None.
const char* compressionName(LogCompression compression);

/// The largest window a zstd frame or xz stream (its dictionary) may need to be read: memory
/// stays bounded whatever the file asks for. zstd's own decoder allows the same by default.
inline constexpr std::uint64_t kMostWindowBytes = std::uint64_t{128} << 20;

class LogInput {
  public:
    /// Opens the input and looks at its first bytes. Every byte taken from the file (as stored,
    /// compressed for gzip, zstd and xz) is added to bytesRead. Throws SurveyInputError
    /// "NAME: reason".
    LogInput(const std::string& path, std::atomic<std::uint64_t>& bytesRead);
    ~LogInput();
    LogInput(const LogInput&) = delete;
    LogInput& operator=(const LogInput&) = delete;

    /// The next bytes of the text into `into`, as many as fit: fewer only at the end, 0 there.
    /// Members (gzip's members, zstd's frames, xz's streams) that follow each other are one
    /// text. Throws SurveyInputError on a read error, corrupt data ("NAME: corrupt zstd data
    /// (reason)") or a window above kMostWindowBytes.
    std::size_t read(char* into, std::size_t size);

    LogCompression compression() const { return compression_; }
    /// After the end: the compressed data stopped inside a member, the file cut short.
    bool endedEarly() const { return endedEarly_; }
    /// After the end: what to warn of, each "NAME: ...": the data cut short, what followed it.
    std::vector<std::string> endWarnings() const;
    const std::string& name() const { return name_; }

    /// One format's decoding, member by member; its kinds live in log_input.cpp.
    class Decoder;

  private:
    enum class State { BetweenMembers, InMember, Done };

    bool refill();
    std::size_t readPlain(char* into, std::size_t size);
    std::size_t decodeInto(char* into, std::size_t size);
    [[noreturn]] void failRead() const;

    std::string name_;
    std::atomic<std::uint64_t>& bytesRead_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;
    // Bytes as stored, read ahead: the first ones to tell the format, then the decoder's input.
    std::unique_ptr<unsigned char[]> raw_;
    std::size_t rawBegin_ = 0;
    std::size_t rawEnd_ = 0;
    bool fileEnded_ = false;
    LogCompression compression_ = LogCompression::None;
    std::unique_ptr<Decoder> decoder_;
    State state_ = State::BetweenMembers;
    bool endedEarly_ = false;
    bool trailingData_ = false;
};

} // namespace rangeconv::survey
