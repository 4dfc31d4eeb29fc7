#pragma once

// A TCP client that reads what a server sends, and what a server's listening socket needs:
// POSIX sockets, or Winsock on Windows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace rangeconv::portable {

/// A connection that could not be made or went wrong; what() is the system's reason, ready
/// for a message ("Connection refused").
class NetworkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The host name does not resolve, and asking again will not change that (a name server
/// that does not answer is a NetworkError instead). what() is "cannot resolve HOST: reason".
class HostNotResolved : public NetworkError {
  public:
    using NetworkError::NetworkError;
};

/// What one read brought.
struct Received {
    std::size_t bytes = 0; ///< 0 and not ended: nothing came in time
    bool ended = false;    ///< the server closed the connection
};

/// A connection to a TCP server, closed when destroyed.
class TcpConnection {
  public:
    /// Resolves host (a name, an IPv4 or an IPv6 address) and connects to the first of its
    /// addresses that accepts. Resolving blocks; while connecting, abandon is asked every
    /// 100 ms or so, and true gives up: then nothing is returned. Throws HostNotResolved, or
    /// NetworkError with the system's reason for the last address tried.
    static std::optional<TcpConnection> open(const std::string& host, std::uint16_t port,
                                             const std::function<bool()>& abandon);

    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;
    ~TcpConnection();

    /// Waits at most `wait` for bytes and takes what has come, up to capacity. A signal
    /// may end the wait early. Throws NetworkError (a reset connection, say).
    Received read(char* buffer, std::size_t capacity, std::chrono::milliseconds wait);

    void close() noexcept;

  private:
    explicit TcpConnection(std::intptr_t socket) : socket_(socket) {}
    std::intptr_t socket_;
};

/// Options for a server's listening socket: the port may be taken again as soon as an earlier
/// server has ended, but never while another one listens on it (POSIX: SO_REUSEADDR alone;
/// Windows: exclusive use).
void setListenerOptions(std::intptr_t socket);

/// The flags a server's send() takes so that a client gone away is an error, not a signal
/// (MSG_NOSIGNAL on POSIX; Windows raises none).
extern const int kSendWithoutSignal;

/// Why the last socket call on this thread failed, as a message ends ("address already in
/// use").
std::string lastSocketError();

} // namespace rangeconv::portable
