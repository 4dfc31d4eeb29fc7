#pragma once

#include "conversion/errors.h"
#include "conversion/output_text.h"
#include "portable/interrupts.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rangeconv {

/// An output that could not be written; target names it as the user knows it.
class WriteError : public InputOutputError {
  public:
    WriteError(std::string target, const std::string& message)
        : InputOutputError(message), target_(std::move(target)) {}
    const std::string& target() const { return target_; }

  private:
    std::string target_;
};

/// How the 8-bit lines of the core reach the file.
enum class Encoding {
    Bytes,          ///< unchanged: the outline is Windows-1252
    Utf8FromCp1252, ///< KML declares UTF-8
};

/// Writes every line to a stream as soon as it is added, so memory stays bounded whatever
/// the input's size. Throws WriteError on the first failed write.
class StreamOutput : public OutputText {
  public:
    StreamOutput(std::FILE* stream, std::string target, Encoding encoding);

    /// Allowed only before the first line: a stream cannot take back what it wrote.
    void clear() override;
    void add(std::string_view line) override;
    /// Pushes out what the stream still buffers; throws WriteError if it does not arrive.
    void flush();

  private:
    void write(std::string_view bytes);
    [[noreturn]] void fail(int error) const;

    std::FILE* stream_;
    std::string target_;
    Encoding encoding_;
    bool written_ = false;
};

/// A file that replaces its target only on commit(): it is written beside the target under
/// a temporary name and renamed over it, so a failed conversion leaves neither a new file
/// nor a half one, and an existing target untouched. Destroying it without commit() removes
/// the temporary file; so does stopping the program while it exists.
class ReplacementFile {
  public:
    /// Creates the temporary file; throws WriteError.
    explicit ReplacementFile(std::string target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::string& target() const { return target_; }

    /// Flushes, syncs and closes the temporary file, then renames it over the target.
    /// Throws WriteError; the temporary file is then removed by the destructor.
    void commit();

  private:
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const;

    std::string target_;
    std::string tempPath_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
    std::optional<portable::RemovalOnInterrupt> removalOnInterrupt_;
};

} // namespace rangeconv
