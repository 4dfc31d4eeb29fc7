/*
 * Carries finished lines to a C stream and puts a finished file in place of an old one.
 * StreamOutput converts and writes each line at once, while ReplacementFile owns a temporary file
 * whose stream it lends out. A caller writes through that stream, then calls commit(). Failures
 * surface as WriteError naming the target, not the temporary path.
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

} // namespace

StreamOutput::StreamOutput(std::FILE* stream, std::string target, Encoding encoding)
    : stream_(stream), target_(std::move(target)), encoding_(encoding) {}

void StreamOutput::clear() {
    if (written_)
        throw std::logic_error("a stream output cannot be cleared once written to");
}

void StreamOutput::add(std::string_view line) {
    if (encoding_ == Encoding::Utf8FromCp1252)
        write(cp1252ToUtf8(line));
    else
        write(line);
    write("\r\n");
    written_ = true;
}

void StreamOutput::flush() {
    // Cleared first so that a stale code from an earlier call is not given as the reason; a
    // failure that leaves it 0 reads "I/O error".
    errno = 0;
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

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
    // In the target's folder, so that replacing it cannot cross file systems.
    portable::NewFile file;
    try {
        file = portable::createFileBeside(target_);
    } catch (const portable::SystemError& e) {
        fail("Cannot create a temporary file", e.what());
    }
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

ReplacementFile::~ReplacementFile() {
    if (stream_)
        std::fclose(stream_);
    if (!committed_)
        portable::removeFile(tempPath_);
}

void ReplacementFile::commit() {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        fail("Cannot write", reasonFor(errno));
    try {
        // The contents must be on disk before the rename, or a crash could leave the target's name
        // on incomplete data.
        portable::syncToDisk(stream_);
    } catch (const portable::SystemError& e) {
        fail("Cannot write", e.what());
    }
    // fclose gives up the stream even when it fails, so stream_ is emptied first and the
    // destructor cannot close it twice. It still removes the temporary file, as committed_ is
    // false.
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0)
        fail("Cannot write", reasonFor(errno));
    try {
        portable::replaceFile(tempPath_, target_);
    } catch (const portable::SystemError& e) {
        fail("Cannot replace the file", e.what());
    }
    committed_ = true;
}

void ReplacementFile::fail(const std::string& what, const std::string& reason) const {
    throw WriteError(target_, what + ": " + reason);
}

} // namespace rangeconv
