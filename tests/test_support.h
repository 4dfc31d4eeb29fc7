#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace rangeconv::testing_support {

using Lines = std::vector<std::string>;

/// The whole file as bytes; a missing file fails the current test.
std::string readBytes(const std::string& path);

/// Writes bytes to the file, replacing what it held.
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

/// The names of the entries in a folder.
std::set<std::string> namesIn(const std::filesystem::path& folder);

/// Polls every few milliseconds until done() or the limit; true when done() came true.
bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit);

/// Output text cut into its lines; a last line without CR LF fails the current test.
Lines splitLines(const std::string& text);

/// A new folder of the current test's own under the system's temporary folder, named after it,
/// and removed when destroyed.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// Writes bytes to a file of that name in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// The reading end of a FIFO, held on a thread of its own: what a writer sends from its open
/// to its close is one document, so an open that writes nothing shows as an empty one. Writers
/// that follow each other at once may run together. A FIFO replaced by a file fails the test.
class FifoReader {
  public:
    explicit FifoReader(std::filesystem::path fifo);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    /// How many documents have ended so far.
    std::size_t documentsSoFar() const { return count_; }

    /// Ends the reading (call it once the writers are done) and returns the documents in the
    /// order they came.
    std::vector<std::string> stop();

  private:
    int open() const;
    void run();

    std::filesystem::path fifo_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> count_{0};
    std::vector<std::string> documents_;
    std::thread thread_;
};

/// A Unix socket listening at a path, on a thread of its own, that takes what one client sends;
/// every wait has a deadline.
class UnixSocketReader {
  public:
    explicit UnixSocketReader(const std::filesystem::path& socket);
    ~UnixSocketReader();
    UnixSocketReader(const UnixSocketReader&) = delete;
    UnixSocketReader& operator=(const UnixSocketReader&) = delete;

    /// What the client sent (call it once the client is done); nothing if none came.
    std::string received();

  private:
    void run();

    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::string received_;
    std::thread thread_;
};

/// Makes a device node (type S_IFCHR or S_IFBLK) with the numbers and permissions given; the
/// reason it cannot when it cannot (it takes root, and a character device must open for
/// writing, which a file system mounted nodev refuses: it is opened, never written), else an
/// empty text.
std::string makeDeviceNode(const std::filesystem::path& node, mode_t type, unsigned major,
                           unsigned minor, mode_t permissions);

/// What a program that ran left behind.
struct ProgramRun {
    int exitCode = -1; ///< 128 + signal when the process was killed
    std::string out;
    std::string err;
};

struct RunSettings {
    std::filesystem::path cwd;      ///< where the program runs
    std::filesystem::path captures; ///< folder for the capture files of stdout and stderr
    std::optional<std::filesystem::path> stdoutTo; ///< instead of a capture; not read back
    mode_t umask = 022;
    int stdinFd = -1; ///< standard input, a close-on-exec descriptor; -1 for /dev/null
};

/// Starts the program with the arguments and returns at once, its signals as a shell leaves
/// them (none blocked or ignored); a failure to fork fails the current test and gives -1.
pid_t startProgram(const std::filesystem::path& program, std::vector<std::string> args,
                   const RunSettings& settings);

/// Waits for a program from startProgram and reads what it left in the captures.
ProgramRun waitForProgram(pid_t pid, const RunSettings& settings);

/// Runs the program with the arguments and waits for it; a failure to start it fails the
/// current test.
ProgramRun runProgram(const std::filesystem::path& program, std::vector<std::string> args,
                      const RunSettings& settings);

/// The rangeconv binary of this build, found through RANGECONV_BIN_DIR; a missing one fails
/// the current test. When RANGECONV_WINDOWS_CONVERTER names a program (one that runs
/// rangeconv.exe under Wine), that one; else when RANGECONV_CONVERTER does (one that runs
/// another build, such as an ARM one under qemu, which is tested as a Linux build), that one.
std::filesystem::path converterBinary();

/// True when the converter under test is the Windows build.
bool testingWindowsBuild();

/// A converter from startProgram that goes astray must not outlive the test: killed and
/// reaped when it has not ended by then.
class Converter {
  public:
    explicit Converter(pid_t pid) : pid_(pid) {}
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    /// Reaps it once it has ended; status() is then its wait status.
    bool ended();
    pid_t pid() const { return pid_; }
    int status() const { return status_; }

  private:
    pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
};

/// text with every from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to);

/// How often part occurs in text, overlaps counted.
std::size_t occurrences(const std::string& text, const std::string& part);

} // namespace rangeconv::testing_support
