/*
 * Opens TCP connections with Winsock, reads from them, and supplies socket options and error texts
 * for a listener. Opening starts Winsock once, resolves the host, then tries each address in turn
 * on a non-blocking socket until one answers, the caller abandons the attempt or the list runs
 * out. The connection object owns its socket from creation, so leaving early closes it. Failures
 * surface as exceptions carrying the system's own sentence.
 */
#include "portable/network.h"

// Winsock 2 before windows.h, which would bring in the first Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mstcpip.h>

#include "portable/wide_text_windows.h"

#include <algorithm>
#include <new>
#include <utility>

namespace rangeconv::portable {

namespace {

using Clock = std::chrono::steady_clock;
// A tenth of a second: the longest one select waits before the caller is asked again whether to
// give up.
constexpr long kAbandonCheckUs = 100'000;
// A host that drops the connection request says nothing; the system would wait twenty
// seconds before the next address gets its turn.
constexpr std::chrono::seconds kAnswerLimit{10};

// The system's sentence, without the full stop that would end the caller's message early.
std::string reason(int code) {
    std::string text = systemMessage(static_cast<DWORD>(code));
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Once for the whole program; Winsock stays until the program ends.
void startWinsock() {
    // The static is initialized once even with several threads, and a failure is remembered: later
    // calls throw the same error without a new attempt.
    static const int status = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on before it
    // succeeds.
    if (status != 0)
        throw NetworkError(reason(status));
}

// Owns the list from GetAddrInfoW and frees it on every way out, exceptions included. Pass it by
// reference: a copy would free the same list twice.
struct AddressList {
    ADDRINFOW* first = nullptr;
    ~AddressList() {
        if (first)
            ::FreeAddrInfoW(first);
    }
};

void resolve(const std::string& host, std::uint16_t port, AddressList& addresses) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The service is the port in decimal, so no service name needs looking up.
    hints.ai_flags = AI_NUMERICSERV;
    const std::wstring name = wideFromUtf8(host);
    const std::wstring service = std::to_wstring(port);
    const int status = ::GetAddrInfoW(name.c_str(), service.c_str(), &hints, &addresses.first);
    switch (status) {
    case 0:
        return;
    case WSATRY_AGAIN: // the name server did not answer: later it may
        throw NetworkError(reason(status));
    case WSA_NOT_ENOUGH_MEMORY:
        throw std::bad_alloc();
    // These codes throw HostNotResolved, with the host in the message, instead of the general
    // NetworkError.
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSANO_RECOVERY:
    case WSAEAFNOSUPPORT:
    case WSATYPE_NOT_FOUND:
    case WSAEINVAL:
        throw HostNotResolved("cannot resolve " + host + ": " + reason(status));
    default:
        throw NetworkError(reason(status));
    }
}

void keepAlive(SOCKET socket) {
    // A server that vanishes without closing (a cable pulled) is noticed in about two
    // minutes rather than the system's two hours.
    tcp_keepalive settings{};
    settings.onoff = 1;
    // Both times are in milliseconds: a minute of silence, then probes ten seconds apart.
    settings.keepalivetime = 60'000;
    settings.keepaliveinterval = 10'000;
    DWORD returned = 0;
    // If the timings are refused, plain keep-alive with the system's own timings is tried. That
    // result is ignored, since the connection works without it.
    if (::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0, &returned,
                   nullptr, nullptr) != 0) {
        const BOOL on = TRUE;
        ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                     sizeof on);
    }
}

// Failed sends open on to the next address; Abandoned ends the whole search.
enum class Attempt { Connected, Failed, Abandoned };

// The socket is non-blocking, so that waiting for the answer can be given up.
Attempt connectTo(SOCKET socket, const ADDRINFOW& address, const std::function<bool()>& abandon,
                  int& error) {
    if (::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return Attempt::Connected;
    // WSAEWOULDBLOCK only means the attempt is under way; any other code is final for this
    // address.
    if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        error = ::WSAGetLastError();
        return Attempt::Failed;
    }
    const auto limit = Clock::now() + kAnswerLimit;
    for (;;) {
        // An empty function means the wait cannot be abandoned.
        if (abandon && abandon())
            return Attempt::Abandoned;
        if (Clock::now() >= limit) {
            error = WSAETIMEDOUT;
            return Attempt::Failed;
        }
        // select overwrites the sets with its results, so they are rebuilt on each round.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval wait{0, kAbandonCheckUs};
        const int ready = ::select(0, nullptr, &writable, &failed, &wait);
        if (ready == SOCKET_ERROR) {
            error = ::WSAGetLastError();
            return Attempt::Failed;
        }
        if (ready > 0) {
            // Windows tells a failed attempt by the exception set, not by writability.
            int status = 0;
            int length = sizeof status;
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status),
                             &length) != 0)
                status = ::WSAGetLastError();
            if (status == 0 && FD_ISSET(socket, &writable))
                return Attempt::Connected;
            // The exception set can be signalled with no error stored; refusal is then reported,
            // so that a failure never carries code 0.
            error = status != 0 ? status : WSAECONNREFUSED;
            return Attempt::Failed;
        }
    }
}

// INVALID_SOCKET has all bits set, so it becomes -1 as intptr_t and converts back unchanged.
SOCKET toSocket(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

std::optional<TcpConnection> TcpConnection::open(const std::string& host, std::uint16_t port,
                                                 const std::function<bool()>& abandon) {
    startWinsock();
    AddressList addresses;
    resolve(host, port, addresses);
    // Reported if no address yields an error of its own; otherwise the last failure replaces it.
    int error = WSAEHOSTUNREACH;
    for (const ADDRINFOW* address = addresses.first; address; address = address->ai_next) {
        const SOCKET socket =
            ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (socket == INVALID_SOCKET) {
            error = ::WSAGetLastError();
            continue;
        }
        // Takes ownership at once: each continue, return or exception below closes the socket
        // unless it is moved out.
        TcpConnection connection(static_cast<std::intptr_t>(socket));
        // A program this one starts must not hold the connection open.
        ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
        // The socket stays non-blocking after connecting, which is why read must handle
        // WSAEWOULDBLOCK.
        u_long nonBlocking = 1;
        if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
            error = ::WSAGetLastError();
            continue;
        }
        switch (connectTo(socket, *address, abandon, error)) {
        case Attempt::Connected:
            keepAlive(socket);
            return connection;
        case Attempt::Abandoned:
            return std::nullopt;
        case Attempt::Failed:
            break;
        }
    }
    throw NetworkError(reason(error));
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : socket_(std::exchange(other.socket_, static_cast<std::intptr_t>(INVALID_SOCKET))) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    // Without this test, assigning a connection to itself would close its socket.
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, static_cast<std::intptr_t>(INVALID_SOCKET));
    }
    return *this;
}

TcpConnection::~TcpConnection() {
    close();
}

// The handle is cleared before closing, so a second call, or one on a moved-from object, does
// nothing.
void TcpConnection::close() noexcept {
    const SOCKET socket =
        toSocket(std::exchange(socket_, static_cast<std::intptr_t>(INVALID_SOCKET)));
    if (socket != INVALID_SOCKET)
        ::closesocket(socket);
}

// Returns an empty result when nothing arrived in time and sets the flag once the peer has closed.
// Capacity must be above zero: recv returns 0 for an empty buffer too, which would look like the
// end.
Received TcpConnection::read(char* buffer, std::size_t capacity, std::chrono::milliseconds wait) {
    const SOCKET socket = toSocket(socket_);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // A negative wait becomes a poll and a long one is cut to an hour, keeping the seconds within
    // a long. For example, 1500 ms gives 1 s and 500,000 µs.
    const auto waitUs = std::clamp<std::chrono::microseconds::rep>(
        std::chrono::microseconds(wait).count(), 0,
        std::chrono::microseconds(std::chrono::hours(1)).count());
    timeval timeout{static_cast<long>(waitUs / 1'000'000), static_cast<long>(waitUs % 1'000'000)};
    const int ready = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == 0)
        return {};
    if (ready == SOCKET_ERROR)
        throw NetworkError(reason(::WSAGetLastError()));
    // recv takes an int, so larger buffers are filled at most 2^30 bytes at a time.
    const int take = static_cast<int>(std::min<std::size_t>(capacity, 1 << 30));
    const int got = ::recv(socket, buffer, take, 0);
    if (got > 0)
        return {static_cast<std::size_t>(got), false};
    if (got == 0)
        return {0, true};
    const int error = ::WSAGetLastError();
    // Readiness from select is no promise that recv finds data; the caller simply tries again.
    if (error == WSAEWOULDBLOCK || error == WSAEINTR)
        return {};
    throw NetworkError(reason(error));
}

} // namespace rangeconv::portable

namespace rangeconv::portable {

// Windows raises no SIGPIPE when the peer has gone, so no flag is needed.
const int kSendWithoutSignal = 0;

// Call before bind; the option has to be in place when the port is claimed.
void setListenerOptions(std::intptr_t socket) {
    // SO_REUSEADDR on Windows would let a second server take a port that one listens on.
    const BOOL yes = TRUE;
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&yes), sizeof yes);
}

// Call straight after the failed socket call, on the same thread: the code is kept per thread and
// a later Winsock call may replace it.
std::string lastSocketError() {
    const int error = ::WSAGetLastError();
    switch (error) {
    case WSAEADDRINUSE:
        return "address already in use";
    case WSAEADDRNOTAVAIL:
        return "this machine has no such address";
    case WSAEACCES:
        return "permission denied";
    default:
        return reason(error);
    }
}

} // namespace rangeconv::portable
