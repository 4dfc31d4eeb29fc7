#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace rangeconv {

/// The path that names standard input, as Unix converters take it.
inline constexpr std::string_view kStandardInputPath = "-";
/// What messages and documents call standard input.
inline constexpr std::string_view kStandardInputName = "standard input";

/// How a picture's title names an input: by its last name ("d012.dat" for
/// "/srv/radarbox/d012.dat"), kStandardInputName for standard input; a path that ends in a
/// separator, as it stands.
std::string inputTitleName(const std::string& path);

/// No line of a real range or layered file comes near this many bytes; a longer one means
/// the user picked another kind of file (a video, a disk image, /dev/zero).
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

/// Sequential 8-bit line reader with the range file's rules: lines end in LF or CR LF, a CR
/// not followed by LF is dropped, byte 26 ends the file. A line longer than kMaxLineLength
/// stops the reading, so memory stays bounded whatever the file holds.
/// Test eof() before each readLine(); reading at the end gives an empty line.
class InputFile {
  public:
    /// Opens the file, or standard input for kStandardInputPath. kind names the format in
    /// the message for an overlong line ("range file"). Throws InputOutputError when the
    /// file cannot be opened.
    InputFile(const std::string& path, std::string_view kind);

    /// Bytes already in memory, read by the same rules: standard input, once it has been read
    /// to tell its kind.
    struct Bytes {
        std::string name; ///< what messages call the input
        std::string data;
    };
    InputFile(Bytes bytes, std::string_view kind);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// True at the end of the data or in front of a byte 26. Throws InputOutputError on a
    /// read failure.
    bool eof();
    /// Reads the next line without its line end. Throws InputOutputError on a read failure
    /// and ConversionError "Line N is longer than ... bytes: not a KIND" on an overlong line.
    std::string readLine();
    /// Reads the next line into line, reusing its storage.
    void readLine(std::string& line);

    /// The path as given, or kStandardInputName.
    const std::string& name() const { return name_; }

  private:
    bool fill();
    [[noreturn]] void failRead() const;
    [[noreturn]] void failLength() const;

    std::string name_;
    std::string kind_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::size_t lineNumber_ = 0;
};

} // namespace rangeconv
