#include "portable/console.h"

#include "portable/wide_text_windows.h"

#include <algorithm>
#include <iterator>

#include <shellapi.h>

namespace rangeconv::portable {

std::vector<std::string> commandLineArguments(int, char**) {
    // argv holds the ANSI code page's rendering of the names, which loses every character
    // outside it; the UTF-16 command line has them all.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void writeToStandardError(std::initializer_list<std::string_view> parts) noexcept {
    // Gathered in a fixed buffer: one write, no allocation.
    char bytes[8192];
    std::size_t size = 0;
    for (std::string_view part : parts) {
        const std::size_t take = std::min(part.size(), sizeof bytes - size);
        std::copy_n(part.data(), take, bytes + size);
        size += take;
    }
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16; raw UTF-8 bytes would come out in its code page.
        wchar_t wide[8192];
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), wide,
                                                 static_cast<int>(std::size(wide)));
        DWORD written = 0;
        if (length > 0 &&
            ::WriteConsoleW(handle, wide, static_cast<DWORD>(length), &written, nullptr))
            return;
    }
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes + done, static_cast<DWORD>(size - done), &written,
                         nullptr) ||
            written == 0)
            return; // nowhere left to say it
        done += written;
    }
}

bool isTerminal(StandardStream stream) noexcept {
    // Only a console has a mode; a file, a pipe or Wine's redirected stream has none.
    const HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

} // namespace rangeconv::portable
