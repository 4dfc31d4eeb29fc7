#include "portable/interrupts.h"

#include "portable/stop_requests.h"

#include "portable/wide_text_windows.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace rangeconv::portable {

namespace {

// The handler runs on a thread of its own: the name lives where the owner cannot free it.
wchar_t gPath[32768];
std::atomic<bool> gArmed{false};
constexpr UINT kStoppedByControlEvent = 0xC000013A; // STATUS_CONTROL_C_EXIT

BOOL WINAPI removeOnStop(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // A program that saves its work when asked to stop finishes this file first; after
        // a close or a shutdown the system ends it once the handler returns, so hold on.
        if (acceptStopRequest()) {
            if (event == CTRL_CLOSE_EVENT || event == CTRL_SHUTDOWN_EVENT)
                ::Sleep(INFINITE);
            return TRUE;
        }
        if (gArmed.exchange(false)) {
            ::DeleteFileW(gPath); // shared for deletion: it goes when our handle does
            // At once and with the status Windows gives a program stopped by Ctrl-C; the
            // main thread must not go on to finish the file.
            ::TerminateProcess(::GetCurrentProcess(), kStoppedByControlEvent);
        }
        break;
    default:
        // Logging off: sent to every console program, also when another user leaves.
        break;
    }
    return FALSE;
}

} // namespace

RemovalOnInterrupt::RemovalOnInterrupt(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    const std::size_t length = std::min(wide.size(), std::size(gPath) - 1);
    std::copy_n(wide.data(), length, gPath);
    gPath[length] = L'\0';
    gArmed.store(true);
    ::SetConsoleCtrlHandler(removeOnStop, TRUE);
}

RemovalOnInterrupt::~RemovalOnInterrupt() {
    ::SetConsoleCtrlHandler(removeOnStop, FALSE);
    gArmed.store(false);
}

} // namespace rangeconv::portable
