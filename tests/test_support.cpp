/*
 * Gives the tests their files, child processes and reader threads. startProgram forks a program
 * with its standard output and error sent to files, and waitForProgram reaps it and reads them
 * back, so both calls need the same settings, and runs sharing a captures folder must not overlap.
 * The FIFO and socket readers each fill a plain container on their own thread and hand it over
 * only after joining that thread, which is why it has no lock. Checks made with EXPECT or
 * ADD_FAILURE do not stop a helper, so it still returns a value after a failure.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv::testing_support {

namespace fs = std::filesystem;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out) << path;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // done() is asked before the clock, so a condition that already holds gives true even with a
    // limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Lines splitLines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    // "a\r\nb\r\n" moves start through 0, 3 and 6, and 6 is the size, so the final CR LF adds no
    // empty line. Empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end in CR LF: " << text.substr(start);
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

ScratchDir::ScratchDir(const std::string& prefix) {
    // Named after the test to be found when one fails, and made unique by mkdtemp: the same
    // test may run in two processes at once (two builds' suites, a loop beside the suite).
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Needs a running test: gtest has no current test info outside one.
    std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name();
    // Parameterized tests have slashes in their names, and a slash left in would point mkdtemp
    // into a folder that does not exist.
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::string pattern = (fs::temp_directory_path() / (name + ".XXXXXX")).string();
    // mkdtemp fills in the X's in place, so pattern is the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder " + pattern + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error_code, a file system error is dropped here instead of thrown out of a
    // destructor, which would end the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << file;
    return file.string();
}

// The thread starts inside the initializer list, so thread_ has to stay the last member declared:
// run() uses the others at once.
FifoReader::FifoReader(fs::path fifo) : fifo_(std::move(fifo)), thread_([this] { run(); }) {}

FifoReader::~FifoReader() {
    // After a call to stop() the thread is no longer joinable, and nothing is left to do here.
    if (thread_.joinable())
        stop();
}

// Opened without waiting for a writer, so that the thread can always see that it is to stop;
// -1 once the path is no FIFO (the writer replaced it).
int FifoReader::open() const {
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // The descriptor is checked, not the path, so the answer holds for what was really opened.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        return fd;
    ADD_FAILURE() << fifo_ << " is no FIFO any more";
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void FifoReader::run() {
    int fd = open();
    std::string document;
    while (fd >= 0) {
        // A hang-up shows only once a writer has come since the open, and then it ends that
        // writer's document: an open that wrote nothing gives an empty one.
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, 20);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Looked at only when a poll brings nothing, so waiting data is read before the thread
            // ends. A document whose writer has not closed by then is dropped.
            if (stopping_)
                break;
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            document.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // A read of 0 bytes means that no writer has the FIFO open any more, which completes the
        // document.
        documents_.push_back(std::move(document));
        document.clear();
        ++count_;
        ::close(fd);
        // The old descriptor would go on reporting the hang-up, and each turn would count one more
        // empty document; a fresh one stays quiet until the next writer.
        fd = open();
    }
    if (fd >= 0)
        ::close(fd);
}

std::vector<std::string> FifoReader::stop() {
    stopping_ = true;
    // The thread may add documents until it ends, so the join comes before the move. A second call
    // would throw, as the thread can be joined only once.
    thread_.join();
    return std::move(documents_);
}

UnixSocketReader::UnixSocketReader(const fs::path& socket) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    // The failed check above does not return, so the length is capped here; the last byte stays
    // zero from the initialization and ends the path.
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << path << ": " << std::strerror(errno);
    EXPECT_EQ(::listen(listener_, 1), 0) << std::strerror(errno);
    // Started after listen(), so the thread polls a listening socket and a client can connect once
    // the constructor returns.
    thread_ = std::thread([this] { run(); });
}

void UnixSocketReader::run() {
    // A client already waiting is taken even after received() is called.
    int connection = -1;
    while (connection < 0) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0)
            connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        else if (stopping_)
            return;
    }
    // From here stopping_ is not looked at: received() waits until the client closes or these 30
    // seconds, counted from the accept, are over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{connection, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received_.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(connection);
}

UnixSocketReader::~UnixSocketReader() {
    // The thread polls listener_, so it is joined before the descriptor is closed.
    if (thread_.joinable()) {
        stopping_ = true;
        thread_.join();
    }
    ::close(listener_);
}

std::string UnixSocketReader::received() {
    stopping_ = true;
    thread_.join();
    return std::move(received_);
}

std::string makeDeviceNode(const fs::path& node, mode_t type, unsigned major, unsigned minor,
                           mode_t permissions) {
    if (::geteuid() != 0)
        return "making a device node takes root";
    if (::mknod(node.c_str(), type | permissions, makedev(major, minor)) != 0)
        return "cannot make a device node here: " + std::string(std::strerror(errno));
    // The umask trims what mknod sets.
    ::chmod(node.c_str(), permissions);
    if (type == S_IFCHR) {
        // On a nodev mount mknod succeeds and only the open is refused, so opening is the test.
        // Block devices are not tried.
        const int fd = ::open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Kept before unlink, which may change errno.
            const std::string reason = std::strerror(errno);
            ::unlink(node.c_str());
            return "a device node here cannot be opened (a file system mounted nodev?): " + reason;
        }
        ::close(fd);
    }
    return {};
}

pid_t startProgram(const fs::path& program, std::vector<std::string> args,
                   const RunSettings& settings) {
    const std::string outPath = settings.stdoutTo.value_or(settings.captures / "stdout").string();
    const std::string errPath = (settings.captures / "stderr").string();
    args.insert(args.begin(), program.string());
    // The pointers lead into the strings of args, which must not change from here on. All this is
    // built before the fork because another thread may hold the heap's lock at that moment, and
    // the child could then never allocate.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (pid == 0) {
        // Whatever the test runner blocks or ignores, the program starts as from a shell.
        sigset_t none;
        // A signal mask and ignored signals survive exec, so they are reset by hand.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        ::umask(settings.umask);
        const int in = settings.stdinFd >= 0 ? settings.stdinFd : ::open("/dev/null", O_RDONLY);
        // Opened before the chdir below, so relative capture paths count from the test's folder,
        // while a relative program path counts from settings.cwd.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The dup2 copies lose the close-on-exec flag and so reach the program. Any failure ends
        // in exit code 127, by _exit, so that the child does not flush output buffers copied from
        // the test.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(settings.cwd.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

ProgramRun waitForProgram(pid_t pid, const RunSettings& settings) {
    ProgramRun result;
    // A failed start gives -1, which waitpid would take as any child; exitCode stays -1.
    if (pid <= 0)
        return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return result;
        }
    }
    // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!settings.stdoutTo)
        result.out = readBytes((settings.captures / "stdout").string());
    result.err = readBytes((settings.captures / "stderr").string());
    return result;
}

ProgramRun runProgram(const fs::path& program, std::vector<std::string> args,
                      const RunSettings& settings) {
    return waitForProgram(startProgram(program, std::move(args), settings), settings);
}

bool testingWindowsBuild() {
    const char* wrapper = std::getenv("RANGECONV_WINDOWS_CONVERTER");
    // A variable set to an empty text counts as unset.
    return wrapper && *wrapper;
}

fs::path converterBinary() {
    // The order decides: with both variables set, the Windows one wins.
    for (const char* variable : {"RANGECONV_WINDOWS_CONVERTER", "RANGECONV_CONVERTER"}) {
        const char* wrapper = std::getenv(variable);
        if (wrapper && *wrapper) {
            EXPECT_TRUE(fs::is_regular_file(wrapper)) << variable << ": " << wrapper;
            return wrapper;
        }
    }
#ifdef RANGECONV_CONVERTER_RUNNER
    // A cross build's converter runs under the emulator, through the runner its build wrote.
    return RANGECONV_CONVERTER_RUNNER;
#endif
    const char* dir = std::getenv("RANGECONV_BIN_DIR");
    if (!dir) {
        ADD_FAILURE() << "RANGECONV_BIN_DIR is not set";
        return {};
    }
    const fs::path binary = fs::path(dir) / "cli" / "rangeconv";
    EXPECT_TRUE(fs::is_regular_file(binary)) << binary;
    return binary;
}

Converter::~Converter() {
    // kill with -1 would signal every process it may, hence the check on pid_. ended() comes first
    // so that a process already reaped, whose number may be in use again, is not signalled.
    if (pid_ > 0 && !ended()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Converter::ended() {
    // Once reaped, waitpid is not called again, which keeps status_ as it was. While the process
    // runs, WNOHANG makes it return 0.
    reaped_ = reaped_ || ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return reaped_;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement containing from is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Moving on by one character finds overlaps: "aa" occurs twice in "aaa", at 0 and 1.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace rangeconv::testing_support
