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

/// The file -o names, written as what it is. A file (or a new one, or the file a link leads to)
/// is replaced only on commit(): the document is written beside it under a temporary name
/// and renamed over it, so a failed conversion leaves neither a new file nor a half one, and
/// an existing one untouched; destroying it without commit(), or stopping the program while
/// it exists, removes the temporary file. A character device, FIFO or socket is written
/// straight through, as standard output is, and never replaced, removed or chmod-ed.
class OutputFile {
  public:
    /// Opens the temporary file or the device; throws WriteError.
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Throws the WriteError that opening target would, without opening a device or FIFO
    /// (a reader at its end would see an empty document): for a file, a temporary file beside
    /// it is made and removed.
    static void probe(const std::string& target);

    std::FILE* stream() const { return stream_; }
    const std::string& target() const { return target_; }

    /// Flushes and closes the stream; a temporary file is synced first, then renamed over the
    /// file it replaces. Throws WriteError; a temporary file is then removed by the destructor.
    void commit();

  private:
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const;

    std::string target_;
    std::string replaced_; // empty when written through
    std::string tempPath_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
    std::optional<portable::RemovalOnInterrupt> removalOnInterrupt_;
};

} // namespace rangeconv
