#include "portable/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rangeconv::portable {

// A day's log passes 2 GiB: a 32-bit system must be built with _FILE_OFFSET_BITS=64 (the armhf
// toolchain file), or readAt's offsets would wrap and every open of such a file fail.
static_assert(sizeof(off_t) == 8, "files need 64-bit offsets: build with -D_FILE_OFFSET_BITS=64");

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

// As many links as Linux follows in one path.
constexpr int kMostLinks = 40;

std::string linkText(const std::string& link) {
    // A link's size is only a hint: /proc reports none for its own.
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
        if (n < 0)
            failWith(errno);
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The path the last link of a chain names, which need not exist. A relative link is read from
// the folder that holds it; the folder part is kept as written, since the system resolves
// ".." after a linked folder from where that folder really is, not from the text.
std::string endOfLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (hops == kMostLinks)
            failWith(ELOOP);
        const std::string target = linkText(current);
        current = target.starts_with('/') ? target : current.substr(0, nameStart(current)) + target;
    }
}

int openRetrying(const std::string& path, int flags) {
    int fd;
    do
        fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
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
        const ssize_t n =
            ::pread(::fileno(file), into + done, size - done, static_cast<off_t>(offset + done));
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

OutputTarget outputTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ELOOP)
            failWith(error);
        // Nothing there, or a link to nothing yet; any other failure is replacing's to report,
        // in the words it always had.
        return {OutputKind::Replace, error == ENOENT ? endOfLinks(path) : path};
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return {OutputKind::WriteThrough, path};
    if (S_ISBLK(st.st_mode))
        throw SystemError("Is a block device");
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw SystemError("Not a file, a device, a FIFO or a socket");
    return {OutputKind::Replace, endOfLinks(path)};
}

std::FILE* openForWritingThrough(const std::string& path) {
    // A socket cannot be opened, only connected to.
    struct stat st {};
    const bool socket = ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    const int fd = socket ? connectTo(path) : openRetrying(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failWith(errno);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        failWith(error);
    }
    return stream;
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

std::vector<std::string> removeStaleTemporaries(const std::string& target) {
    const std::size_t start = nameStart(target);
    const std::string folder = start == 0 ? "." : target.substr(0, start);
    const std::string stem = "." + target.substr(start) + ".";
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != stem.size() + 6 || !name.starts_with(stem))
            continue;
        const std::string_view suffix = name.substr(stem.size());
        if (std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            names.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = target.substr(0, start) + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    return removed;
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

FileStamp fileStamp(const std::string& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // A file written twice within a second keeps its second; its nanoseconds move on.
    return {true, static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace rangeconv::portable
