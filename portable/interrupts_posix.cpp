#include "portable/interrupts.h"

#include "portable/stop_requests.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace rangeconv::portable {

namespace {

// Copied where the handler can read it without the owner's string, which may be going away.
char gPath[4096];
std::atomic<bool> gArmed{false};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kSignals)];

void removeAndDie(int signal) {
    // A program that saves its work when asked to stop finishes this file first; one that
    // takes SIGHUP as a request to write does so after this one.
    if (acceptWriteRequest(signal) || acceptStopRequest())
        return;
    if (gArmed.exchange(false))
        ::unlink(gPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

RemovalOnInterrupt::RemovalOnInterrupt(const std::string& path) {
    // A path the buffer cannot hold is not one the system would have created.
    const std::size_t length = std::min(path.size(), sizeof gPath - 1);
    std::memcpy(gPath, path.data(), length);
    gPath[length] = '\0';
    gArmed.store(true);
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
}

RemovalOnInterrupt::~RemovalOnInterrupt() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    gArmed.store(false);
}

} // namespace rangeconv::portable
