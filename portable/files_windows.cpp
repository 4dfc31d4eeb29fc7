#include "portable/files.h"

#include "portable/wide_text_windows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <winioctl.h>

namespace rangeconv::portable {

namespace {

// The errors a user meets most are said as on POSIX systems, so messages read the same on
// both; the rest in the system's own words.
[[noreturn]] void failWithSystemError(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        throw SystemError(errorText(ENOENT));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        throw SystemError(errorText(ENOSPC));
    default:
        throw SystemError(systemMessage(code));
    }
}

// Unique enough to make a clash rare; CREATE_NEW makes a clash harmless.
std::wstring candidateSuffix(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long mix = static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull;
    mix ^= (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^ counter++ ^ attempt;
    constexpr wchar_t kDigits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kDigits[mix % 36];
        mix /= 36;
    }
    return suffix;
}

// As many links as Windows follows in one path.
constexpr int kMostLinks = 63;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What FSCTL_GET_REPARSE_POINT gives for a symbolic link or a junction; the driver kit has it,
// mingw's headers do not.
struct LinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};
constexpr ULONG kRelativeLink = 1; // SYMLINK_FLAG_RELATIVE

bool startsWith(const std::wstring& text, const wchar_t* head) {
    return text.compare(0, std::wcslen(head), head) == 0;
}

// "\\?\C:\x" and "\??\C:\x" as "C:\x", "\\?\UNC\host\x" and "\??\UNC\host\x" as
// "\\host\x".
std::wstring withoutNtPrefix(std::wstring path) {
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\??\\")) {
        path.erase(0, 4);
        if (startsWith(path, L"UNC\\"))
            path.replace(0, 3, L"\\");
    }
    return path;
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

// Where the file behind an open handle really is; empty when the system cannot say.
std::wstring finalPathOf(HANDLE handle) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
        if (n == 0)
            return {};
        if (n < final.size()) {
            final.resize(n);
            return withoutNtPrefix(final);
        }
        final.resize(n);
    }
}

// The target a link holds, or nothing when path is no symbolic link or junction.
std::optional<std::wstring> linkTarget(const std::wstring& path) {
    const HANDLE handle =
        ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                        static_cast<DWORD>(data.size()), &size, nullptr);
    ::CloseHandle(handle);
    if (!read || size < sizeof(LinkData))
        return std::nullopt;
    LinkData link;
    std::memcpy(&link, data.data(), sizeof link);
    // A symbolic link has its flags before the names, a junction does not.
    std::size_t names = sizeof link;
    ULONG flags = 0;
    if (link.tag == IO_REPARSE_TAG_SYMLINK) {
        if (size < names + sizeof flags)
            return std::nullopt;
        std::memcpy(&flags, data.data() + names, sizeof flags);
        names += sizeof flags;
    } else if (link.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return std::nullopt;
    }
    const std::size_t start = names + link.substituteOffset;
    if (start + link.substituteLength > size)
        return std::nullopt;
    std::wstring target(link.substituteLength / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data.data() + start, target.size() * sizeof(wchar_t));
    if (flags & kRelativeLink) {
        const std::string folder = utf8FromWide(path.c_str(), static_cast<int>(path.size()));
        return wideFromUtf8(folder.substr(0, nameStart(folder))) + target;
    }
    return withoutNtPrefix(target);
}

// The path the last link of a chain names, for a chain that ends in nothing yet.
std::wstring endOfLinks(const std::wstring& path) {
    std::wstring current = path;
    for (int hops = 0;; ++hops) {
        std::optional<std::wstring> target = linkTarget(current);
        if (!target)
            return current;
        if (hops == kMostLinks)
            failWithSystemError(ERROR_CANT_RESOLVE_FILENAME);
        current = std::move(*target);
    }
}

// Named in the system's own spaces, as \\.\COM1 or \\?\C:\x, not as a user names a file.
bool inDeviceSpace(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return startsWith(path, L"\\\\.\\") || startsWith(path, L"\\\\?\\");
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

std::string errorText(int errnoValue) {
    return std::strerror(errnoValue);
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return ::_wfopen(wideFromUtf8(path).c_str(), wideFromUtf8(mode).c_str());
}

std::size_t readAt(std::FILE* file, std::uint64_t offset, char* into, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    std::size_t done = 0;
    while (done < size) {
        // The offset goes with the call, so threads sharing the handle do not race on its
        // position.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, DWORD{1} << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, into + done, want, &got, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            failWithSystemError(error);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void useBinaryStandardStreams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::size_t nameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos)
        return separator + 1;
    if (path.size() >= 2 && path[1] == ':') // "C:name" is in drive C's current folder
        return 2;
    return 0;
}

OutputTarget outputTarget(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    const std::wstring full = fullPathOf(wide);
    // A name Windows keeps for a character device in every folder (NUL, CON, COM1): that is
    // what it is, whatever its handle says of itself (Wine calls NUL a disk file).
    if (startsWith(full, L"\\\\.\\") && !inDeviceSpace(wide))
        return {OutputKind::WriteThrough, path};
    // Opening a pipe takes one of its instances; it is only ever written.
    if (startsWith(full, L"\\\\.\\pipe\\"))
        return {OutputKind::WriteThrough, path};
    // A device by the name the system gives it (\\.\COM1, \\.\C:), which the handle tells.
    const bool device = startsWith(full, L"\\\\.\\") && full.find(L'\\', 4) == std::wstring::npos;
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Some devices open only for reading or writing.
        if (device)
            return {OutputKind::WriteThrough, path};
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            failWithSystemError(error);
        // Nothing there, or a link to nothing yet; any other failure is replacing's to report,
        // in the words it always had.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            const std::wstring end = endOfLinks(wide);
            if (end == wide)
                return {OutputKind::Replace, path};
            return {OutputKind::Replace, utf8FromWide(end.c_str(), static_cast<int>(end.size()))};
        }
        return {OutputKind::Replace, path};
    }
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        ::CloseHandle(handle);
        return {OutputKind::WriteThrough, path};
    }
    // Reached through a link (or a drive letter that stands for another place): replaced where
    // it really is, so that the link stays and the new file shares the old one's folder.
    const std::wstring final = device ? std::wstring() : finalPathOf(handle);
    ::CloseHandle(handle);
    // A disk or a volume by its device name (\\.\C:, \\.\PhysicalDrive0).
    if (device)
        throw SystemError("Is a disk device");
    if (final.empty() || equalIgnoringCase(final, full))
        return {OutputKind::Replace, path};
    return {OutputKind::Replace, utf8FromWide(final.c_str(), static_cast<int>(final.size()))};
}

std::FILE* openForWritingThrough(const std::string& path) {
    const HANDLE handle =
        ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        failWithSystemError(::GetLastError());
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    std::FILE* stream = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        if (fd >= 0)
            ::_close(fd);
        else
            ::CloseHandle(handle);
        throw SystemError(errorText(error));
    }
    return stream;
}

NewFile createFileBeside(const std::string& target) {
    const std::size_t start = nameStart(target);
    const std::string stem = target.substr(0, start) + "." + target.substr(start) + ".";
    const std::wstring wideStem = wideFromUtf8(stem);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring suffix = candidateSuffix(attempt);
        // Shared for deletion, so that an interrupt can remove it while it is being written.
        const HANDLE handle = ::CreateFileW((wideStem + suffix).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            failWithSystemError(error);
        }
        NewFile file;
        file.path = stem + utf8FromWide(suffix.c_str(), static_cast<int>(suffix.size()));
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
        if (fd < 0 || !(file.stream = ::_fdopen(fd, "wb"))) {
            const int error = errno;
            if (fd >= 0)
                ::_close(fd);
            else
                ::CloseHandle(handle);
            removeFile(file.path);
            throw SystemError(errorText(error));
        }
        return file;
    }
    failWithSystemError(ERROR_FILE_EXISTS);
}

std::vector<std::string> removeStaleTemporaries(const std::string& target) {
    const std::size_t start = nameStart(target);
    const std::string folder = target.substr(0, start);
    const std::string stem = "." + target.substr(start) + ".";
    std::vector<std::string> removed;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wideFromUtf8(folder + stem + "??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return removed;
    std::vector<std::string> names;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::string name = utf8FromWide(found.cFileName);
        if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string suffix = name.substr(stem.size());
        if (std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::string& name : names)
        if (::DeleteFileW(wideFromUtf8(folder + name).c_str()))
            removed.push_back(folder + name);
    return removed;
}

void syncToDisk(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (!::FlushFileBuffers(handle))
        failWithSystemError(::GetLastError());
}

void replaceFile(const std::string& from, const std::string& to) {
    const std::wstring target = wideFromUtf8(to);
    // Windows refuses to replace a read-only file; asked first, so that every file system
    // (and Wine) keeps what the user protected.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw SystemError(systemMessage(ERROR_ACCESS_DENIED));
    // rename never replaces on Windows; this does, in one step, and reaches the disk before
    // it returns.
    if (!::MoveFileExW(wideFromUtf8(from).c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw SystemError(systemMessage(::GetLastError()));
}

void removeFile(const std::string& path) noexcept {
    try {
        ::DeleteFileW(wideFromUtf8(path).c_str());
    } catch (...) {
        // out of memory for the name: the leftover stays
    }
}

FileStamp fileStamp(const std::string& path) noexcept {
    try {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (!::GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &info))
            return {};
        const auto joined = [](DWORD high, DWORD low) {
            return (static_cast<std::uint64_t>(high) << 32) | low;
        };
        return {true, joined(info.nFileSizeHigh, info.nFileSizeLow),
                static_cast<std::int64_t>(joined(info.ftLastWriteTime.dwHighDateTime,
                                                 info.ftLastWriteTime.dwLowDateTime))};
    } catch (...) {
        return {}; // a name that cannot become UTF-16 names no file
    }
}

} // namespace rangeconv::portable
