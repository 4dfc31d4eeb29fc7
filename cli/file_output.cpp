#include "cli/file_output.h"

#include "conversion/cp1252.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rangeconv {

namespace {

// The temporary file the signal handler removes; one ReplacementFile exists at a time.
std::atomic<const char*> gTempPath{nullptr};
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[std::size(kCleanupSignals)];

void removeTempAndDie(int signal) {
    if (const char* path = gTempPath.load())
        ::unlink(path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installCleanup(const char* path) {
    gTempPath.store(path);
    struct sigaction action {};
    action.sa_handler = removeTempAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
        sigaction(kCleanupSignals[i], &action, &gPreviousActions[i]);
}

void removeCleanup() {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
        sigaction(kCleanupSignals[i], &gPreviousActions[i], nullptr);
    gTempPath.store(nullptr);
}

// A replaced file keeps its permissions; a new one gets what creating it would have given.
mode_t modeFor(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable; the new file is complete either way, so a failure here
// is not reported.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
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
    if (encoding_ == Encoding::Utf8FromCp1252)
        write(cp1252ToUtf8(line));
    else
        write(line);
    write("\r\n");
    written_ = true;
}

void StreamOutput::flush() {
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
    throw WriteError(target_,
                     std::string("Cannot write: ") + (error ? std::strerror(error) : "I/O error"));
}

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
    const std::size_t slash = target_.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Hidden and in the target's folder, so the rename cannot cross file systems.
    tempPath_ = target_.substr(0, nameStart) + "." + target_.substr(nameStart) + ".XXXXXX";
    const mode_t mode = modeFor(target_);

    const int fd = ::mkstemp(tempPath_.data());
    if (fd < 0) {
        const int error = errno;
        tempPath_.clear();
        fail("Cannot create a temporary file", error);
    }
    installCleanup(tempPath_.c_str());
    if (::fchmod(fd, mode) != 0 || !(stream_ = ::fdopen(fd, "wb"))) {
        // The destructor does not run for a constructor that throws.
        const int error = errno;
        ::close(fd);
        ::unlink(tempPath_.c_str());
        removeCleanup();
        tempPath_.clear();
        fail("Cannot create a temporary file", error);
    }
}

ReplacementFile::~ReplacementFile() {
    if (stream_)
        std::fclose(stream_);
    if (!committed_ && !tempPath_.empty())
        ::unlink(tempPath_.c_str());
    if (!tempPath_.empty())
        removeCleanup();
}

void ReplacementFile::commit() {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        fail("Cannot write", errno);
    if (::fsync(::fileno(stream_)) != 0)
        fail("Cannot write", errno);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0)
        fail("Cannot write", errno);
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0)
        fail("Cannot replace the file", errno);
    committed_ = true;
    syncFolderOf(target_);
}

void ReplacementFile::fail(const std::string& what, int error) const {
    throw WriteError(target_, what + ": " + (error ? std::strerror(error) : "I/O error"));
}

} // namespace rangeconv
