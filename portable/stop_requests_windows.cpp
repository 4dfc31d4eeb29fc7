#include "portable/stop_requests.h"

#include <atomic>

#include <windows.h>

namespace rangeconv::portable {

namespace {

std::atomic<bool> gRequested{false};
std::atomic<bool> gActive{false};

// Runs on a thread of its own, which Windows starts for each event.
BOOL WINAPI requestStop(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The second time: the next handler, in the end Windows' own, which ends the program.
        if (gRequested.exchange(true))
            return FALSE;
        // After these two the system ends the program as soon as the handler returns (or a
        // few seconds later anyway): hold it here while the main thread saves its work and
        // ends the program itself.
        if (event == CTRL_CLOSE_EVENT || event == CTRL_SHUTDOWN_EVENT)
            ::Sleep(INFINITE);
        return TRUE;
    default:
        // Logging off: sent to every console program, also when another user leaves.
        return FALSE;
    }
}

} // namespace

StopRequests::StopRequests() {
    gRequested.store(false);
    gActive.store(true);
    ::SetConsoleCtrlHandler(requestStop, TRUE);
}

StopRequests::~StopRequests() {
    ::SetConsoleCtrlHandler(requestStop, FALSE);
    gActive.store(false);
    gRequested.store(false);
}

bool StopRequests::requested() {
    return gRequested.load();
}

bool acceptStopRequest() noexcept {
    return gActive.load() && !gRequested.exchange(true);
}

// Windows has no SIGHUP, and nothing else that asks for a write.
WriteRequests::WriteRequests() = default;
WriteRequests::~WriteRequests() = default;

bool WriteRequests::take() {
    return false;
}

bool acceptWriteRequest(int) noexcept {
    return false;
}

} // namespace rangeconv::portable
