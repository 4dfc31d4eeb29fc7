#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// One log as the text it holds: a file or standard input, plain or gzip, told apart by the
// first bytes and not by the name.
namespace rangeconv::survey {

/// What messages call an input: its path, or "standard input" for "-".
std::string inputName(const std::string& path);

/// Whether an input's first bytes are gzip's.
bool startsAsGzip(const unsigned char* bytes, std::size_t size);

class LogInput {
  public:
    /// Opens the input and looks at its first bytes. Every byte taken from the file (as stored,
    /// compressed for gzip) is added to bytesRead. Throws SurveyInputError "NAME: reason".
    LogInput(const std::string& path, std::atomic<std::uint64_t>& bytesRead);
    ~LogInput();
    LogInput(const LogInput&) = delete;
    LogInput& operator=(const LogInput&) = delete;

    /// The next bytes of the text into `into`, as many as fit: fewer only at the end, 0 there.
    /// Throws SurveyInputError on a read error or corrupt gzip data.
    std::size_t read(char* into, std::size_t size);

    bool gzip() const { return gzip_ != nullptr; }
    /// After the end: the gzip data stopped inside a member, the file cut short.
    bool endedEarly() const { return endedEarly_; }
    /// After the end: bytes that are no gzip member followed the last one, and were ignored.
    bool ignoredTrailingData() const { return trailingData_; }
    const std::string& name() const { return name_; }

  private:
    struct Gzip;

    bool refill();
    std::size_t readPlain(char* into, std::size_t size);
    std::size_t inflateInto(char* into, std::size_t size);
    [[noreturn]] void failRead() const;

    std::string name_;
    std::atomic<std::uint64_t>& bytesRead_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;
    // Bytes as stored, read ahead: the first ones to tell gzip, then gzip's input.
    std::unique_ptr<unsigned char[]> raw_;
    std::size_t rawBegin_ = 0;
    std::size_t rawEnd_ = 0;
    bool fileEnded_ = false;
    std::unique_ptr<Gzip> gzip_;
    bool endedEarly_ = false;
    bool trailingData_ = false;
};

} // namespace rangeconv::survey
