#pragma once

// Stopping the program from outside as a request, so that it can save its work first.

namespace rangeconv::portable {

/// While it exists, the first SIGINT, SIGTERM or SIGHUP (on Windows Ctrl-C, Ctrl-Break,
/// closing the console, shutting down) does not end the program but makes requested()
/// true; another one while that request is pending ends the program as usual. A signal
/// that the program was started ignoring stays ignored (nohup). A RemovalOnInterrupt made
/// while it exists takes over until that one is gone. One at a time.
class StopRequests {
  public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    /// Whether a stop was requested while the current StopRequests exists; any thread may
    /// ask. False when none exists.
    static bool requested();
};

/// While it exists (made after a StopRequests, gone before it), SIGHUP no longer asks for a
/// stop but for a write of what the program holds: take() tells, once per request, within
/// the time it takes the caller to ask. Windows has no SIGHUP: there it does nothing.
class WriteRequests {
  public:
    WriteRequests();
    ~WriteRequests();
    WriteRequests(const WriteRequests&) = delete;
    WriteRequests& operator=(const WriteRequests&) = delete;

    /// Whether a write was asked for since the last call; false when none exists.
    static bool take();
};

/// For the handlers of RemovalOnInterrupt: if a WriteRequests exists and the signal is the
/// one it takes, records the request and returns true. Async-signal-safe.
bool acceptWriteRequest(int signal) noexcept;

/// For the handlers of RemovalOnInterrupt, which stand in for a StopRequests while a file is
/// being written: if a StopRequests exists and no stop is pending, records the request and
/// returns true (the signal then asks, it does not end); else false. Async-signal-safe.
bool acceptStopRequest() noexcept;

} // namespace rangeconv::portable
