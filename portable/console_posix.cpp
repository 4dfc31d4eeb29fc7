/*
 * Takes arguments as the system passes them and writes error text straight to the descriptor, past
 * the stdio buffers.
 */
#include "portable/console.h"

#include <cerrno>

#include <sys/uio.h>
#include <unistd.h>

namespace rangeconv::portable {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // With argc 0 there is no name to skip, and the range stays empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void writeToStandardError(std::initializer_list<std::string_view> parts) noexcept {
    // The fixed array avoids allocation; parts after the eighth are dropped.
    constexpr std::size_t kMaxParts = 8;
    iovec pieces[kMaxParts];
    std::size_t count = 0;
    for (std::string_view part : parts)
        if (count < kMaxParts)
            pieces[count++] = {const_cast<char*>(part.data()), part.size()};
    std::size_t first = 0;
    while (first < count) {
        const ssize_t written =
            ::writev(STDERR_FILENO, pieces + first, static_cast<int>(count - first));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere left to say it
        auto left = static_cast<std::size_t>(written);
        // A write may stop inside a piece: of pieces with 5 and 10 bytes, 8 written skips the
        // first and resumes the second at byte 3 with 7 left.
        while (first < count && left >= pieces[first].iov_len)
            left -= pieces[first++].iov_len;
        if (first < count) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
}

bool isTerminal(StandardStream stream) noexcept {
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace rangeconv::portable
