#pragma once

// What becomes of a half-written file when the program is stopped from outside.

#include <string>

namespace rangeconv::portable {

/// While it exists, stopping the program (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C,
/// Ctrl-Break, closing the console or shutting down) removes the file first. Where a
/// StopRequests exists with no stop pending, the signal is that request instead, and the
/// file is finished. One at a time.
class RemovalOnInterrupt {
  public:
    explicit RemovalOnInterrupt(const std::string& path);
    ~RemovalOnInterrupt();
    RemovalOnInterrupt(const RemovalOnInterrupt&) = delete;
    RemovalOnInterrupt& operator=(const RemovalOnInterrupt&) = delete;
};

} // namespace rangeconv::portable
