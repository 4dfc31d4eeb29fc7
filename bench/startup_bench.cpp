// Start-up to the first shown window: the time from starting a program to the X server
// mapping its first top-level window, for the window program and for a bare Qt window with
// the same controls. Needs an X server of its own (bench/run.sh starts one with
// scripts/x_server.sh).

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// One connection for the whole run: an X server that resets (xvfb-run's does) whenever its
// last client leaves, and would refuse connections meanwhile.
class XcbConnection {
  public:
    XcbConnection() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("no X server: run under scripts/x_server.sh");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~XcbConnection() { xcb_disconnect(connection_); }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    /// Waits for the next top-level window to be mapped; false when the server goes away.
    bool waitForMappedWindow() {
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_wait_for_event(connection_), &std::free);
            if (!event)
                return false;
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                return true;
        }
    }

  private:
    xcb_connection_t* connection_;
};

XcbConnection& display() {
    static XcbConnection connection;
    return connection;
}

// Starts the program and returns the seconds until its first window is mapped; the
// program is then killed, so that nothing it does at close is measured or left behind.
double secondsToFirstWindow(const char* program) {
    XcbConnection& x = display();

    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error(std::string("cannot start ") + program);
    const bool mapped = x.waitForMappedWindow();
    const auto end = std::chrono::steady_clock::now();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!mapped)
        throw std::runtime_error("the X server went away");
    return std::chrono::duration<double>(end - start).count();
}

void BM_StartUp(benchmark::State& state, const char* program) {
    for (auto _ : state)
        state.SetIterationTime(secondsToFirstWindow(program));
}

BENCHMARK_CAPTURE(BM_StartUp, window, RANGECONV_GUI_BINARY)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, bare_qt_window, BARE_WINDOW_BINARY)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
