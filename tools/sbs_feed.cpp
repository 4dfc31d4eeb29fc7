// sbs-feed: a decoder's SBS port for the station tests. Serves the lines of a log, at a
// steady pace, to one client at a time, each new connection going on from the line after
// the last one wholly sent on the previous; and records what each connection was sent, so
// that a test knows which lines a survey killed mid-stream can have seen. POSIX only: the
// tests it serves boot a Linux container.

#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

const char* kUsage =
    "usage: sbs-feed --log FILE [--listen ADDR:PORT] [--rate LINES] [--record FILE]\n"
    "                [--for SECONDS]\n"
    "\n"
    "  --log FILE       the SBS lines to serve, in order, over all connections\n"
    "  --listen A:P     where to listen (default 127.0.0.1:30003; port 0: a free one)\n"
    "  --rate LINES     lines a second (default 200)\n"
    "  --record FILE    append a line per connection when it ends:\n"
    "                   'connection N first F sent S' (F counts from 0; S lines wholly sent)\n"
    "  --for SECONDS    end after SECONDS (default 600); SIGTERM or SIGINT end it too\n"
    "\n"
    "Says 'listening on A:P' on standard output once the port is open. When every line is\n"
    "sent, the connection is held open with nothing more on it.\n";

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "sbs-feed: " << message << "\n" << kUsage;
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "sbs-feed: " << message << "\n";
    std::exit(1);
}

long positiveNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value <= 0)
        usageError(option + " takes a whole number above 0, not '" + text + "'");
    return value;
}

struct Options {
    std::string log;
    std::string address = "127.0.0.1";
    int port = 30003;
    long rate = 200;
    std::string record;
    long seconds = 600;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc)
            usageError(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument '" + arg + "'");
        const std::string value = argv[++i];
        if (arg == "--log") {
            options.log = value;
        } else if (arg == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos) usageError("--listen takes ADDR:PORT, not '" + value + "'");
            options.address = value.substr(0, colon);
            // Port 0: a free one, said in the 'listening on' line.
            const std::string portText = value.substr(colon + 1);
            const long port = portText == "0" ? 0 : positiveNumber("--listen's port", portText);
            if (port > 65535) usageError("--listen's port is above 65535: " + value);
            options.port = static_cast<int>(port);
        } else if (arg == "--rate") {
            options.rate = positiveNumber(arg, value);
        } else if (arg == "--record") {
            options.record = value;
        } else if (arg == "--for") {
            options.seconds = positiveNumber(arg, value);
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    if (options.log.empty()) usageError("--log FILE is required");
    return options;
}

// The log as one text and where each line ends (one past its LF), so that what a connection
// was sent is counted in whole lines.
struct Log {
    std::string text;
    std::vector<std::size_t> ends;
};

Log readLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    Log log{buffer.str(), {}};
    for (std::size_t i = 0; i < log.text.size(); ++i)
        if (log.text[i] == '\n') log.ends.push_back(i + 1);
    // A last line without its LF is not served: a client could not tell it was whole.
    if (log.ends.empty()) fail(path + " has no whole line");
    log.text.resize(log.ends.back());
    return log;
}

int listenOn(const Options& options, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    if (::inet_pton(AF_INET, options.address.c_str(), &address.sin_addr) != 1)
        usageError("--listen takes an IPv4 address, not '" + options.address + "'");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
        fail("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
             std::strerror(errno));
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail(std::string("getsockname: ") + std::strerror(errno));
    port = ntohs(address.sin_port);
    return fd;
}

void record(const Options& options, int connection, std::size_t first, std::size_t sent) {
    if (options.record.empty()) return;
    std::ofstream out(options.record, std::ios::app);
    out << "connection " << connection << " first " << first << " sent " << sent << "\n";
    if (!out.flush()) fail("cannot write " + options.record);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const Log log = readLog(options.log);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGPIPE, SIG_IGN);

    int port = 0;
    const int listener = listenOn(options, port);
    std::cout << "listening on " << options.address << ":" << port << std::endl;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(options.seconds);
    // A batch every 10 ms keeps the pace even at a few lines a second.
    const auto tick = std::chrono::milliseconds(10);

    std::size_t nextLine = 0; // the first line not yet wholly sent on any connection
    int connections = 0;
    while (!stopRequested && Clock::now() < deadline) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        ++connections;
        const std::size_t first = nextLine;
        std::size_t sentBytes = first == 0 ? 0 : log.ends[first - 1];
        double allowance = 0; // lines the pace allows that are not sent yet
        auto last = Clock::now();
        bool open = true;
        while (open && !stopRequested && Clock::now() < deadline) {
            pollfd watch{client, POLLIN | POLLRDHUP, 0};
            if (::poll(&watch, 1, static_cast<int>(tick.count())) > 0) {
                char discard[512];
                const ssize_t got = ::recv(client, discard, sizeof discard, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) open = false;
            }
            const auto now = Clock::now();
            allowance += std::chrono::duration<double>(now - last).count() * static_cast<double>(options.rate);
            last = now;
            // A client that stalls gets no burst when it reads again: at most a second's lines.
            if (allowance > static_cast<double>(options.rate)) allowance = static_cast<double>(options.rate);
            if (!open || nextLine >= log.ends.size()) continue;
            std::size_t target = nextLine + static_cast<std::size_t>(allowance);
            if (target == nextLine) continue;
            if (target > log.ends.size()) target = log.ends.size();
            const std::size_t end = log.ends[target - 1];
            const ssize_t wrote = ::send(client, log.text.data() + sentBytes, end - sentBytes, MSG_NOSIGNAL);
            if (wrote < 0) {
                if (errno != EAGAIN && errno != EINTR) open = false;
                continue;
            }
            sentBytes += static_cast<std::size_t>(wrote);
            std::size_t whole = nextLine;
            while (whole < log.ends.size() && log.ends[whole] <= sentBytes) ++whole;
            allowance -= static_cast<double>(whole - nextLine);
            nextLine = whole;
        }
        // A line cut by the end of a connection is sent whole on the next one.
        record(options, connections, first, nextLine - first);
        ::close(client);
    }
    ::close(listener);
    return 0;
}
