/*
 * Speaks HTTP over plain loopback sockets and takes the answers apart for tests. RawClient gathers
 * all received bytes in one growing string, and readUntil is the loop that fills it;
 * closedByServer and contains are just conditions given to that loop. exchange connects, sends,
 * reads until wholeResponse is satisfied and passes the bytes to parseReply, and get builds the
 * request for it. Trouble on the way is recorded as a gtest failure and not thrown, so callers
 * still get a Reply back.
 */
#include "raw_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rangeconv::testing_support::raw_http {

using namespace std::chrono_literals;

RawClient::RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port;
}

RawClient::~RawClient() {
    close();
}

// Resetting fd_ makes a second call do nothing, so a test may close early and the destructor won't
// close a descriptor number that has been reused since.
void RawClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void RawClient::shrinkReceiveBuffer() {
    const int size = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

void RawClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process. A call may take only part of the bytes, hence
        // the loop.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return; // the server may already have given up on us
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool RawClient::readUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::steady_clock::duration limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before any read, so bytes left from an earlier call can satisfy it at
    // once.
    while (!done(received_)) {
        if (ended_)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return false;
        pollfd entry{fd_, POLLIN, 0};
        // Waits come in slices of at most 100 ms. A timeout or an interrupted poll just goes round
        // again, and the deadline above ends the loop.
        if (::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0)
            continue;
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // An orderly close and a receive error both count as the end. The condition is asked once
        // more because it may depend on ended_, as the one in closedByServer does.
        if (n <= 0) {
            ended_ = true;
            return done(received_);
        }
        received_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool RawClient::closedByServer(std::chrono::steady_clock::duration limit) {
    readUntil([this](const std::string&) { return ended_; }, limit);
    return ended_;
}

bool RawClient::contains(std::string_view text, std::chrono::steady_clock::duration limit) {
    return readUntil([&](const std::string& got) { return got.find(text) != std::string::npos; },
                     limit);
}

std::string Reply::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Reply parseReply(const std::string& raw) {
    Reply reply;
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        ADD_FAILURE() << "no complete response head in: " << raw.substr(0, 200);
        return reply;
    }
    std::size_t at = raw.find("\r\n");
    const std::string statusLine = raw.substr(0, at);
    if (statusLine.rfind("HTTP/1.1 ", 0) != 0 || statusLine.size() < 12)
        ADD_FAILURE() << "not a status line: " << statusLine;
    else
        reply.status = std::stoi(statusLine.substr(9, 3));
    // at stands on the CR LF before the next header line. The last header's own CR LF is where the
    // blank line's search matched, so at reaches end there and the body is never read as headers.
    while (at < end) {
        const std::size_t next = raw.find("\r\n", at + 2);
        const std::string line = raw.substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string value = line.substr(colon + 1);
            // For a value of blanks only, the search returns npos and erase clears it all. A
            // repeated header keeps its last value.
            value.erase(0, value.find_first_not_of(' '));
            reply.headers[name] = value;
        }
        at = next;
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

bool wholeResponse(const std::string& got, bool head) {
    const std::size_t end = got.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    // An answer to HEAD may announce a Content-Length but carries no body, so waiting for one
    // would last until the limit.
    if (head)
        return true;
    // Parsed only once the head is complete, since parseReply records a failure for a partial one.
    // Without a Content-Length the answer never counts as whole.
    const Reply reply = parseReply(got);
    const std::string length = reply.header("content-length");
    return !length.empty() && reply.body.size() >= std::stoul(length);
}

Reply exchange(std::uint16_t port, const std::string& request, bool head) {
    RawClient client(port);
    client.send(request);
    EXPECT_TRUE(client.readUntil([&](const std::string& got) { return wholeResponse(got, head); }))
        << "no whole answer to " << request.substr(0, 200)
        << "\ngot: " << client.received().substr(0, 200);
    return parseReply(client.received());
}

Reply get(std::uint16_t port, const std::string& target, const std::string& method) {
    return exchange(
        port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
        method == "HEAD");
}

} // namespace rangeconv::testing_support::raw_http
