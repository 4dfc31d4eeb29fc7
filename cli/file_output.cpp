/*
 * Writes converted lines to a stdio stream and puts finished documents in place. StreamOutput
 * borrows its stream and never closes it; for a named target the stream comes from OutputFile,
 * which does. The target's kind decides the path: written through directly, or built in a
 * temporary file that commit() renames over it.
 */
#include "cli/file_output.h"

#include "conversion/cp1252.h"

#include "portable/files.h"

#include <cerrno>
#include <stdexcept>

namespace rangeconv {

namespace {

// errno is not always set by a failed stream operation.
std::string reasonFor(int error) {
    return error ? portable::errorText(error) : "I/O error";
}

portable::OutputTarget placeOf(const std::string& target) {
    try {
        return portable::outputTarget(target);
    } catch (const portable::SystemError& e) {
        throw WriteError(target, std::string("Cannot write: ") + e.what());
    }
}

} // namespace

StreamOutput::StreamOutput(std::FILE* stream, std::string target, Encoding encoding)
    : stream_(stream), target_(std::move(target)), encoding_(encoding) {}

void StreamOutput::clear() {
    if (written_)
        throw std::logic_error("a stream output cannot be cleared once written to");
}

void StreamOutput::add(std::string_view line) {
    // Each cp1252 character is one byte, so converting line by line splits none: "café" goes from
    // 4 bytes to 5, then CR LF makes 7.
    if (encoding_ == Encoding::Utf8FromCp1252)
        write(cp1252ToUtf8(line));
    else
        write(line);
    write("\r\n");
    written_ = true;
}

void StreamOutput::flush() {
    errno = 0;
    // The stream's error flag stays set after an earlier failed write, even if this flush
    // succeeds; errno is then still 0 and the message falls back to "I/O error".
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        fail(errno);
}

void StreamOutput::write(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        fail(errno);
}

void StreamOutput::fail(int error) const {
    throw WriteError(target_, "Cannot write: " + reasonFor(error));
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    portable::OutputTarget place = placeOf(target_);
    if (place.kind == portable::OutputKind::WriteThrough) {
        try {
            stream_ = portable::openForWritingThrough(place.path);
        } catch (const portable::SystemError& e) {
            fail("Cannot write", e.what());
        }
        return;
    }
    replaced_ = std::move(place.path);
    // In the replaced file's folder, so that replacing it cannot cross file systems.
    portable::NewFile file;
    try {
        file = portable::createFileBeside(replaced_);
    } catch (const portable::SystemError& e) {
        fail("Cannot create a temporary file", e.what());
    }
    // From here a non-empty tempPath_ marks replacement mode for commit() and the destructor.
    tempPath_ = std::move(file.path);
    stream_ = file.stream;
    try {
        removalOnInterrupt_.emplace(tempPath_);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        std::fclose(stream_);
        portable::removeFile(tempPath_);
        throw;
    }
}

OutputFile::~OutputFile() {
    if (stream_)
        std::fclose(stream_);
    if (!committed_ && !tempPath_.empty())
        portable::removeFile(tempPath_);
}

void OutputFile::probe(const std::string& target) {
    if (placeOf(target).kind == portable::OutputKind::Replace)
        OutputFile file(target);
}

void OutputFile::commit() {
    const bool replacing = !tempPath_.empty();
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        fail("Cannot write", reasonFor(errno));
    // Synced before the rename, so that the target's name does not come to stand for data still
    // only in the system's cache.
    if (replacing) {
        try {
            portable::syncToDisk(stream_);
        } catch (const portable::SystemError& e) {
            fail("Cannot write", e.what());
        }
    }
    // Cleared first because fclose ends the stream even when it fails; the destructor would
    // otherwise close it twice.
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0)
        fail("Cannot write", reasonFor(errno));
    if (replacing) {
        try {
            portable::replaceFile(tempPath_, replaced_);
        } catch (const portable::SystemError& e) {
            fail("Cannot replace the file", e.what());
        }
    }
    // Set last: a throw from any step above leaves it false, so the destructor still removes the
    // temporary file.
    committed_ = true;
}

void OutputFile::fail(const std::string& what, const std::string& reason) const {
    throw WriteError(target_, what + ": " + reason);
}

} // namespace rangeconv
