#pragma once

#include <cstdio>
#include <string>

namespace rangeconv {

/// Sequential 8-bit line reader with the range file's rules: lines end in LF or CR LF, a CR
/// not followed by LF is dropped, byte 26 ends the file, lines of any length are read whole.
/// Test eof() before each readLine(); reading at the end gives an empty line.
class InputFile {
  public:
    /// Opens the file; throws InputOutputError when it cannot be opened.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// True at the end of the data or in front of a byte 26. Throws InputOutputError on a
    /// read failure.
    bool eof();
    /// Reads the next line without its line end. Throws InputOutputError on a read failure.
    std::string readLine();
    /// Reads the next line into line, reusing its storage.
    void readLine(std::string& line);

    const std::string& path() const { return path_; }

  private:
    bool fill();
    [[noreturn]] void failRead() const;

    std::string path_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

} // namespace rangeconv
