/*
 * Carries out file access and replacement with POSIX calls. To replace a file, createFileBeside
 * makes a temporary one in the target's folder, the caller fills and closes it, and replaceFile
 * renames it over the target; sharing the folder matters because rename cannot cross file systems.
 * Refused reads, creations and renames are thrown as SystemError.
 */
#include "portable/files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rangeconv::portable {

namespace {

[[noreturn]] void failWith(int error) {
    throw SystemError(error ? errorText(error) : "I/O error");
}

// A replaced file keeps its permissions; a new one gets what creating it would have given.
mode_t modeFor(const std::string& target) {
    struct stat st {};
    // Keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a rename durable; the file is complete either way, so a failure is not reported.
void syncFolderOf(const std::string& path) {
    const std::size_t start = nameStart(path);
    // "a.kml" gives ".", and "/tmp/a.kml" gives "/tmp/".
    const std::string folder = start == 0 ? "." : path.substr(0, start);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string errorText(int errnoValue) {
    return std::strerror(errnoValue);
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::size_t readAt(std::FILE* file, std::uint64_t offset, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Each pass asks for the rest: if 60 of 100 bytes arrive, the next reads 40 at offset +
        // 60.
        const ssize_t n = ::pread(::fileno(file), into + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void useBinaryStandardStreams() {} // POSIX streams are bytes already

std::size_t nameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

NewFile createFileBeside(const std::string& target) {
    const std::size_t start = nameStart(target);
    NewFile file;
    // "dir/a.kml" gives "dir/.a.kml.XXXXXX"; mkstemp overwrites the X's in place, so path ends up
    // holding the real name.
    file.path = target.substr(0, start) + "." + target.substr(start) + ".XXXXXX";
    const mode_t mode = modeFor(target);
    const int fd = ::mkstemp(file.path.data());
    if (fd < 0)
        failWith(errno);
    // mkstemp creates the file for its owner alone, so the mode is set explicitly.
    if (::fchmod(fd, mode) != 0 || !(file.stream = ::fdopen(fd, "wb"))) {
        // Saved first because close and unlink may change errno.
        const int error = errno;
        ::close(fd);
        ::unlink(file.path.c_str());
        failWith(error);
    }
    return file;
}

void syncToDisk(std::FILE* stream) {
    if (::fsync(::fileno(stream)) != 0)
        failWith(errno);
}

void replaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        failWith(errno);
    // Follows the rename, since the folder's changed entry is what must reach the disk.
    syncFolderOf(to);
}

void removeFile(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

} // namespace rangeconv::portable
