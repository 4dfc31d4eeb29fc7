#include "portable/files.h"

#include "portable/wide_text_windows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>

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

} // namespace rangeconv::portable
