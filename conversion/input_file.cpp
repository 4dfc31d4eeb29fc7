/*
 * Splits an 8-bit byte stream into lines of bounded length. eof() and readLine() share one window
 * of unread bytes, buffer_ from pos_ to end_, and call fill() for the next chunk once it is used
 * up. atEnd_ is set for good at the end of the data or at byte 26, after which nothing more is
 * read.
 */
#include "conversion/input_file.h"

#include "conversion/errors.h"
#include "portable/files.h"

#include <cerrno>
#include <utility>

namespace rangeconv {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kCtrlZ = 26;

} // namespace

std::string inputTitleName(const std::string& path) {
    if (path == kStandardInputPath)
        return std::string(kStandardInputName);
    const std::size_t start = portable::nameStart(path);
    return start < path.size() ? path.substr(start) : path;
}

InputFile::InputFile(const std::string& path, std::string_view kind)
    : name_(path), kind_(kind), buffer_(kChunk, '\0') {
    if (path == kStandardInputPath) {
        name_ = kStandardInputName;
        file_ = stdin;
        ownsFile_ = false;
        return;
    }
    file_ = portable::openFile(path, "rb");
    if (!file_)
        throw InputOutputError("Cannot open file \"" + path + "\". " + portable::errorText(errno));
}

// With atEnd_ set from the start, fill() does not touch the null file_. end_ takes its value from
// buffer_, so buffer_ must stay declared before end_ in the class.
InputFile::InputFile(Bytes bytes, std::string_view kind)
    : name_(std::move(bytes.name)), kind_(kind), ownsFile_(false), buffer_(std::move(bytes.data)),
      end_(buffer_.size()), atEnd_(true) {}

InputFile::~InputFile() {
    if (file_ && ownsFile_)
        std::fclose(file_);
}

void InputFile::failRead() const {
    const std::string what = ownsFile_ ? "file \"" + name_ + "\"" : name_;
    throw InputOutputError("Cannot read " + what + ". " + portable::errorText(errno));
}

void InputFile::failLength() const {
    throw ConversionError("Line " + std::to_string(lineNumber_) + " is longer than " +
                          std::to_string(kMaxLineLength) + " bytes: not a " + kind_);
}

// Overwrites the buffer, so it may be called only when pos_ == end_.
bool InputFile::fill() {
    if (atEnd_)
        return false;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0) {
        if (std::ferror(file_))
            failRead();
        atEnd_ = true;
        return false;
    }
    return true;
}

bool InputFile::eof() {
    if (pos_ == end_ && !fill())
        return true;
    if (buffer_[pos_] == kCtrlZ) {
        // Both steps count: the empty window hides what is left in the buffer, and atEnd_ stops
        // the next fill().
        atEnd_ = true;
        pos_ = end_ = 0;
        return true;
    }
    return false;
}

std::string InputFile::readLine() {
    std::string line;
    readLine(line);
    return line;
}

void InputFile::readLine(std::string& line) {
    line.clear();
    ++lineNumber_;
    // For "a", CR, "b", CR, LF the rounds append "a", drop the CR, append "b", drop the second CR
    // and return "ab" at the LF.
    for (;;) {
        if (pos_ == end_ && !fill())
            return;
        const char* begin = buffer_.data() + pos_;
        const std::size_t available = end_ - pos_;
        // Scan for the bytes that need a decision: a line end, a CR to drop, the end marker.
        std::size_t n = 0;
        while (n < available && begin[n] != '\n' && begin[n] != '\r' && begin[n] != kCtrlZ)
            ++n;
        // Tested before the append, so the line does not grow past the bound; one of exactly
        // kMaxLineLength bytes passes.
        if (line.size() + n > kMaxLineLength)
            failLength();
        line.append(begin, n);
        pos_ += n;
        // The line may go on in the next chunk, and a CR may be parted from its LF there.
        if (pos_ == end_)
            continue;
        const char c = buffer_[pos_];
        if (c == '\n') {
            ++pos_;
            return;
        }
        if (c == kCtrlZ) {
            atEnd_ = true;
            pos_ = end_ = 0;
            return;
        }
        ++pos_; // a CR: part of CR LF, or dropped; either way not part of the line
    }
}

} // namespace rangeconv
