#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rangeconv::testing_support {

/// How one connection goes: the chunks, sent one by one, then its end.
struct Session {
    enum class End { Close, Reset, Hold };
    Session(std::vector<std::string> chunks, End end, std::function<bool()> endWhen = {})
        : chunks(std::move(chunks)), end(end), endWhen(std::move(endWhen)) {}

    std::vector<std::string> chunks;
    End end;
    /// When set, the end waits until it says yes: a reset discards whatever the reader has not
    /// taken yet, which a slow reader (under emulation, say) would otherwise lose.
    std::function<bool()> endWhen;
};

/// Listens on 127.0.0.1, on a port of the system's choosing, and plays the sessions to the
/// connections in turn; a connection after them is held open and silent. Stops when destroyed.
class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<Session> sessions);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    /// Connections accepted so far.
    int accepted() const { return accepted_; }

  private:
    void serve();

    std::vector<Session> sessions_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> held_;
    std::thread thread_;
};

/// A port on 127.0.0.1 that refuses every connection while this lives: bound, never
/// listening, so that no other test's server can take it in the meantime.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

/// The bytes in chunks of size, the last one shorter.
std::vector<std::string> chunked(const std::string& bytes, std::size_t size);

} // namespace rangeconv::testing_support
