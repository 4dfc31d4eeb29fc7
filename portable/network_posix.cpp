#include "portable/network.h"

#include "portable/files.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rangeconv::portable {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAbandonCheckMs = 100;
// A host that drops the connection request says nothing; the system would wait two minutes
// before the next address gets its turn.
constexpr std::chrono::seconds kAnswerLimit{10};

// Frees the list however open is left, by return or by exception. A copy would free it twice.
struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first)
            ::freeaddrinfo(first);
    }
};

void resolve(const std::string& host, std::uint16_t port, AddressList& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.first);
    switch (status) {
    case 0:
        return;
    case EAI_AGAIN: // the name server did not answer: later it may
        throw NetworkError(::gai_strerror(status));
    case EAI_SYSTEM:
        // Here the reason is in errno; status says only that a system call failed.
        throw NetworkError(errorText(errno));
    case EAI_MEMORY:
        throw std::bad_alloc();
    default:
        throw HostNotResolved("cannot resolve " + host + ": " + ::gai_strerror(status));
    }
}

void keepAlive(int fd) {
    // A server that vanishes without closing (a cable pulled) is noticed in about two
    // minutes rather than the system's two hours.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    // The first probe follows 60 s of silence; six unanswered ones 10 s apart end the connection:
    // 60 + 6 * 10 = 120 s.
    const int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

int newSocket(const addrinfo& address) {
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
    return ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    address.ai_protocol);
#else
    const int fd = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
#endif
}

enum class Attempt { Connected, Failed, Abandoned };

// The socket is non-blocking, so that waiting for the answer can be given up.
Attempt connectTo(int fd, const addrinfo& address, const std::function<bool()>& abandon,
                  int& error) {
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return Attempt::Connected;
    // EINPROGRESS is the usual answer of a non-blocking connect, and after EINTR the attempt also
    // goes on by itself. Both are awaited below.
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return Attempt::Failed;
    }
    const auto limit = Clock::now() + kAnswerLimit;
    for (;;) {
        // Asked on each pass before the time limit, so giving up wins over a timeout. An
        // interrupted poll also comes back here and starts a new wait.
        if (abandon && abandon())
            return Attempt::Abandoned;
        if (Clock::now() >= limit) {
            error = ETIMEDOUT;
            return Attempt::Failed;
        }
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, kAbandonCheckMs);
        if (ready < 0 && errno != EINTR) {
            error = errno;
            return Attempt::Failed;
        }
        // poll also wakes for an error or a hang-up, so ready does not mean connected. SO_ERROR
        // holds the outcome: 0, or an errno value such as ECONNREFUSED.
        if (ready > 0) {
            int status = 0;
            socklen_t length = sizeof status;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0)
                status = errno;
            if (status == 0)
                return Attempt::Connected;
            error = status;
            return Attempt::Failed;
        }
    }
}

} // namespace

std::optional<TcpConnection> TcpConnection::open(const std::string& host, std::uint16_t port,
                                                 const std::function<bool()>& abandon) {
    AddressList addresses;
    resolve(host, port, addresses);
    // Reported only if no address is tried; otherwise each failure overwrites it and the last one
    // is thrown.
    int error = EHOSTUNREACH;
    for (const addrinfo* address = addresses.first; address; address = address->ai_next) {
        const int fd = newSocket(*address);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // Owns the socket before connecting, so it is closed if abandon is true or throws, and
        // after a failed attempt before the next address is tried.
        TcpConnection connection(fd);
        switch (connectTo(fd, *address, abandon, error)) {
        case Attempt::Connected:
            keepAlive(fd);
            return connection;
        case Attempt::Abandoned:
            return std::nullopt;
        case Attempt::Failed:
            break;
        }
    }
    throw NetworkError(errorText(error));
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak otherwise. The self check above keeps this from
        // closing the socket being moved.
        close();
        socket_ = std::exchange(other.socket_, -1);
    }
    return *this;
}

TcpConnection::~TcpConnection() {
    close();
}

void TcpConnection::close() noexcept {
    // socket_ is -1 before the descriptor is closed, so closing twice cannot hit a number the
    // system has since reused.
    if (socket_ >= 0)
        ::close(static_cast<int>(std::exchange(socket_, -1)));
}

Received TcpConnection::read(char* buffer, std::size_t capacity, std::chrono::milliseconds wait) {
    const int fd = static_cast<int>(socket_);
    pollfd entry{fd, POLLIN, 0};
    // A negative timeout would make poll wait for ever, so -5 ms becomes 0. The upper bound,
    // 3,600,000 ms, fits an int.
    const auto waitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        wait.count(), 0, std::chrono::milliseconds(std::chrono::hours(1)).count()));
    const int ready = ::poll(&entry, 1, waitMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return {};
    if (ready < 0)
        throw NetworkError(errorText(errno));
    const ssize_t got = ::recv(fd, buffer, capacity, 0);
    if (got > 0)
        return {static_cast<std::size_t>(got), false};
    // recv also returns 0 when asked for 0 bytes, so capacity must be above 0 for this to mean the
    // server closed.
    if (got == 0)
        return {0, true};
    // poll can report a socket ready and recv still find nothing; that counts as nothing in time,
    // not as an error.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {};
    throw NetworkError(errorText(errno));
}

} // namespace rangeconv::portable

namespace rangeconv::portable {

const int kSendWithoutSignal = MSG_NOSIGNAL;

void setListenerOptions(std::intptr_t socket) {
    const int yes = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string lastSocketError() {
    const int error = errno;
    switch (error) {
    case EADDRINUSE:
        return "address already in use";
    case EADDRNOTAVAIL:
        return "this machine has no such address";
    case EACCES:
        return "permission denied";
    default:
        std::string text = errorText(error);
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = static_cast<char>(text[0] - 'A' + 'a');
        return text;
    }
}

} // namespace rangeconv::portable
