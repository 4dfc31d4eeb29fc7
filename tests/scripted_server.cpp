/*
 * Plays scripted TCP connections to a test on loopback. The constructor binds and listens before
 * it starts the one server thread, which accepts a connection, plays its session to the end and
 * then takes the next. That thread alone adds to the held sockets, and the destructor closes them
 * after the join, so the list needs no lock; the stop flag and the count of connections cross
 * threads and are atomic. A second type keeps a port bound without listening.
 */
#include "scripted_server.h"

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rangeconv::testing_support {

ScriptedServer::ScriptedServer(std::vector<Session> sessions) : sessions_(std::move(sessions)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("no server on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since serve() uses the listener and the sessions from its first step.
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    thread_.join();
    for (const int fd : held_)
        ::close(fd);
    ::close(listener_);
}

void ScriptedServer::serve() {
    while (!stop_) {
        pollfd entry{listener_, POLLIN, 0};
        // The 20 ms bound how long an idle loop takes to notice stop_.
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The count before the increment picks the session: the first connection gets
        // sessions_[0].
        const std::size_t index = static_cast<std::size_t>(accepted_++);
        if (index >= sessions_.size()) {
            held_.push_back(fd);
            continue;
        }
        const Session& session = sessions_[index];
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (const std::string& chunk : session.chunks) {
            ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            // Apart, so that the reader gets them in pieces more often than not.
            if (session.chunks.size() < 2000)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // stop_ ends this wait too; otherwise a condition that stays false would block the
        // destructor's join.
        while (session.endWhen && !session.endWhen() && !stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (session.end == Session::End::Hold) {
            held_.push_back(fd);
            continue;
        }
        if (session.end == Session::End::Reset) {
            // Linger switched on with zero seconds makes close() send a reset instead of an
            // orderly end.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(fd);
    }
}

RefusingPort::RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (socket_ >= 0)
            ::close(socket_);
        throw std::runtime_error("no port on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
    ::close(socket_);
}

std::vector<std::string> chunked(const std::string& bytes, std::size_t size) {
    std::vector<std::string> chunks;
    // Seven bytes in chunks of three give 3, 3 and 1. size must be above zero, or at would not
    // advance.
    for (std::size_t at = 0; at < bytes.size(); at += size)
        chunks.push_back(bytes.substr(at, size));
    return chunks;
}

} // namespace rangeconv::testing_support
