#include "portable/stop_requests.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace rangeconv::portable {

namespace {

std::atomic<bool> gRequested{false};
std::atomic<bool> gActive{false};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kSignals)];
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by a signal handler");

void requestStop(int signal) {
    if (!gRequested.exchange(true))
        return;
    // The second time: what the signal did before this program took it over.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal)
            sigaction(signal, &gPrevious[i], nullptr);
    std::raise(signal);
}

std::atomic<bool> gWriteRequested{false};
std::atomic<bool> gWritesActive{false};
struct sigaction gHangupBefore;

void requestWrite(int) {
    gWriteRequested.store(true);
}

} // namespace

WriteRequests::WriteRequests() {
    gWriteRequested.store(false);
    struct sigaction action {};
    action.sa_handler = requestWrite;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, as for a stop: a wait ends early and the request is seen at once.
    sigaction(SIGHUP, nullptr, &gHangupBefore);
    if (gHangupBefore.sa_handler != SIG_IGN) {
        gWritesActive.store(true);
        sigaction(SIGHUP, &action, nullptr);
    }
}

WriteRequests::~WriteRequests() {
    if (gWritesActive.exchange(false))
        sigaction(SIGHUP, &gHangupBefore, nullptr);
    gWriteRequested.store(false);
}

bool WriteRequests::take() {
    return gWriteRequested.exchange(false);
}

bool acceptWriteRequest(int signal) noexcept {
    if (signal != SIGHUP || !gWritesActive.load())
        return false;
    gWriteRequested.store(true);
    return true;
}

StopRequests::StopRequests() {
    gRequested.store(false);
    gActive.store(true);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in a system call ends early and the request is seen at once.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &gPrevious[i]);
        if (gPrevious[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
}

StopRequests::~StopRequests() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    gActive.store(false);
    gRequested.store(false);
}

bool StopRequests::requested() {
    return gRequested.load();
}

bool acceptStopRequest() noexcept {
    return gActive.load() && !gRequested.exchange(true);
}

} // namespace rangeconv::portable
