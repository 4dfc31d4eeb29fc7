#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// HTTP from raw TCP connections to 127.0.0.1, for the tests of the live page's server: exact
// bytes out (a client library would tidy the paths), whatever comes back kept as it came.
namespace rangeconv::testing_support::raw_http {

/// Generous: the suite also runs under sanitizers, qemu and Wine. Nothing measures speed.
constexpr std::chrono::seconds kPatience{30};

class RawClient {
  public:
    /// Connects to 127.0.0.1:port; a failure fails the current test.
    explicit RawClient(std::uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void close();
    /// A small receive buffer, so that a client that never reads stalls the server soon.
    void shrinkReceiveBuffer();
    /// Sends all of it, or as much as the server takes before it closes.
    void send(std::string_view bytes);
    /// Reads until `done` says the bytes so far are enough (true), the server closes or the
    /// limit passes (then what `done` says of what came); everything stays in received().
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::steady_clock::duration limit = kPatience);
    /// True when the server closes the connection within the limit.
    bool closedByServer(std::chrono::steady_clock::duration limit = kPatience);
    /// True when the text comes within the limit.
    bool contains(std::string_view text, std::chrono::steady_clock::duration limit = kPatience);

    const std::string& received() const { return received_; }
    bool ended() const { return ended_; }

  private:
    int fd_ = -1;
    std::string received_;
    bool ended_ = false;
};

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;

    /// The header's value; empty when there is none.
    std::string header(const std::string& name) const;
};

/// The status, headers and what follows them; a response without a whole head fails the
/// current test.
Reply parseReply(const std::string& raw);

/// True when the bytes hold a whole response: its head, and its body by Content-Length.
bool wholeResponse(const std::string& got, bool head);

/// Sends the request's exact bytes on a new connection and reads one whole response.
Reply exchange(std::uint16_t port, const std::string& request, bool head = false);

/// METHOD target HTTP/1.1 with Host and Connection: close.
Reply get(std::uint16_t port, const std::string& target, const std::string& method = "GET");

} // namespace rangeconv::testing_support::raw_http
