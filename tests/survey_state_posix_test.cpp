// rangeconv survey --connect ... --state FILE on a POSIX system, where a service manager sends
// it signals and its disk may fill: SIGHUP writes the state and the output and the survey
// goes on; a write that fails is said and tried again at the next one; the state reaches the
// disk as a temporary file synced, renamed over the file, and the folder synced.

#include "scripted_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using testing_support::namesIn;
using testing_support::pollUntil;
using testing_support::readBytes;
using testing_support::RunSettings;
using testing_support::ScriptedServer;
using testing_support::Session;

const fs::path kSurveyData = fs::path(RANGECONV_TEST_DATA) / "survey_cli";
constexpr const char* kLat = "51.47";
constexpr const char* kLon = "-0.4543";

class Converter {
  public:
    explicit Converter(pid_t pid) : pid_(pid) {}
    ~Converter() {
        if (pid_ > 0 && !ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ended() {
        reaped_ = reaped_ || ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return reaped_;
    }
    pid_t pid() const { return pid_; }
    int status() const { return status_; }

  private:
    pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SurveyStatePosixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        scratch_.emplace("survey_state_posix");
        work_ = scratch_->path() / "work";
        captures_ = scratch_->path() / "captures";
        fs::create_directory(work_);
        fs::create_directory(captures_);
    }

    RunSettings settings() const {
        RunSettings s;
        s.cwd = work_;
        s.captures = captures_;
        return s;
    }

    // Empty until the program has opened it.
    std::string err() const {
        const fs::path path = captures_ / "stderr";
        return fs::exists(path) ? readBytes(path.string()) : std::string();
    }
    bool says(const std::string& part) const { return err().find(part) != std::string::npos; }

    void waitFor(Converter& run, const std::string& part, std::size_t times = 1) {
        ASSERT_TRUE(pollUntil([&] { return occurrences(err(), part) >= times || run.ended(); },
                              std::chrono::seconds(30)))
            << "never said: " << part << "\n"
            << err();
        ASSERT_FALSE(run.ended()) << "ended before saying: " << part << "\n" << err();
    }

    void stop(Converter& run) {
        EXPECT_EQ(::kill(run.pid(), SIGTERM), 0);
        ASSERT_TRUE(pollUntil([&] { return run.ended(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0)
            << "wait status " << run.status() << "\n"
            << err();
    }

    fs::path binary_;
    std::optional<testing_support::ScratchDir> scratch_;
    fs::path work_;
    fs::path captures_;
};

// With writes an hour apart, SIGHUP writes the state and the output at once, as often as it
// comes, and the survey goes on until it is stopped.
TEST_F(SurveyStatePosixTest, SighupWritesTheStateAndTheOutputAndTheSurveyGoesOn) {
    const ScriptedServer server(
        {Session{{readBytes((kSurveyData / "small.log").string())}, Session::End::Hold}});
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    Converter run(testing_support::startProgram(
        binary_,
        {"survey", "--connect", name, "--lat", kLat, "--lon", kLon, "--state", "s.state",
         "--state-every", "1h", "-o", "out.txt", "--every", "1h", "--duration", "60s"},
        settings()));
    ASSERT_GT(run.pid(), 0);
    waitFor(run, "connecting to " + name);
    // Until the whole log has come: each SIGHUP writes, whatever it holds.
    ASSERT_TRUE(pollUntil(
        [&] {
            ::kill(run.pid(), SIGHUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return says("state written to s.state: 36 lines") || run.ended();
        },
        std::chrono::seconds(30)))
        << err();
    ASSERT_FALSE(run.ended()) << err();
    EXPECT_TRUE(fs::exists(work_ / "out.txt"));
    const std::string state = readBytes((work_ / "s.state").string());
    EXPECT_TRUE(state.starts_with("rangeconv survey state\n"));
    // Once more: it is still listening, and writes again.
    const std::size_t writes = occurrences(err(), "state written to s.state: ");
    ::kill(run.pid(), SIGHUP);
    waitFor(run, "state written to s.state: ", writes + 1);
    stop(run);
    EXPECT_EQ(namesIn(work_), (std::set<std::string>{"out.txt", "s.state"}));
}

// A folder in the place of the state and of the output makes each write fail, as a full disk
// would: each failure is said, the survey goes on, and once the folder is gone the next write
// succeeds.
TEST_F(SurveyStatePosixTest, AFailedWriteIsSaidAndTriedAgainAtTheNextOne) {
    const ScriptedServer server(
        {Session{{readBytes((kSurveyData / "small.log").string())}, Session::End::Hold}});
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    // The output's folder is there from the start (the file is replaced, never read); the
    // state's comes once the run has found no state there.
    fs::create_directory(work_ / "out.txt");
    Converter run(testing_support::startProgram(
        binary_,
        {"survey", "--connect", name, "--lat", kLat, "--lon", kLon, "--state", "s.state",
         "--state-every", "2s", "-o", "out.txt", "--every", "1s", "--duration", "60s"},
        settings()));
    ASSERT_GT(run.pid(), 0);
    waitFor(run, "no state at s.state yet");
    fs::create_directory(work_ / "s.state");
    const std::string stateFailed =
        "rangeconv: s.state: Cannot replace the file: Is a directory; trying again at the next "
        "write\n";
    const std::string outputFailed =
        "rangeconv: out.txt: Cannot replace the file: Is a directory; trying again at the next "
        "write\n";
    waitFor(run, stateFailed, 2);
    waitFor(run, outputFailed, 2);
    EXPECT_FALSE(says("state written to"));
    fs::remove(work_ / "s.state");
    fs::remove(work_ / "out.txt");
    waitFor(run, "state written to s.state: 36 lines");
    waitFor(run, "rangeconv: out.txt written again\n");
    stop(run);
    EXPECT_TRUE(readBytes((work_ / "s.state").string()).starts_with("rangeconv survey state\n"));
    EXPECT_EQ(namesIn(work_), (std::set<std::string>{"out.txt", "s.state"}));
}

// Under strace: every write of the state goes to a temporary file beside it, which is synced,
// renamed over the state, and then the folder is synced; the output is replaced the same way.
TEST_F(SurveyStatePosixTest, TheStateIsSyncedRenamedAndItsFolderSynced) {
    if (testing_support::testingWindowsBuild() || std::getenv("RANGECONV_CONVERTER"))
        GTEST_SKIP() << "strace follows this machine's own build only";
    const fs::path strace = "/usr/bin/strace";
    const fs::path probe = scratch_->path() / "probe";
    if (!fs::exists(strace) ||
        std::system((strace.string() + " -f -o '" + probe.string() + "' true").c_str()) != 0)
        GTEST_SKIP() << "strace is missing or cannot trace here (Debian's strace package; a "
                        "container may forbid ptrace)";
    const ScriptedServer server(
        {Session{{readBytes((kSurveyData / "small.log").string())}, Session::End::Close}});
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    const fs::path trace = scratch_->path() / "trace";
    const testing_support::ProgramRun r =
        testing_support::runProgram(strace,
                                    {"-f",
                                     "-o",
                                     trace.string(),
                                     "-e",
                                     "trace=openat,write,fsync,fdatasync,rename,renameat,renameat2",
                                     binary_.string(),
                                     "survey",
                                     "--connect",
                                     name,
                                     "--lat",
                                     kLat,
                                     "--lon",
                                     kLon,
                                     "--state",
                                     "s.state",
                                     "--state-every",
                                     "1s",
                                     "-o",
                                     "out.txt",
                                     "--duration",
                                     "3s",
                                     "--quiet"},
                                    settings());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string calls = readBytes(trace.string());
    for (const std::string file : {"s.state", "out.txt"}) {
        SCOPED_TRACE(file);
        // rename(".s.state.Ab12Cd", "s.state") = 0, or renameat's or renameat2's form of it.
        std::smatch m;
        const std::regex renamed("rename[a-z0-9]*\\([^\"]*\"(\\." +
                                 std::regex_replace(file, std::regex("\\."), "\\.") +
                                 "\\.[A-Za-z0-9]{6})\", [^\"]*\"" + file + "\"");
        ASSERT_TRUE(std::regex_search(calls, m, renamed)) << calls;
        const std::string temp = m[1].str();
        const std::size_t renameAt = static_cast<std::size_t>(m.position(0));
        const std::string after = m.suffix();
        // Made, written and synced before the rename.
        const std::string before = calls.substr(0, renameAt);
        const std::regex created("openat\\([^\"]*\"" +
                                 std::regex_replace(temp, std::regex("\\."), "\\.") +
                                 "\", [^)]*O_CREAT[^)]*\\) = ([0-9]+)");
        ASSERT_TRUE(std::regex_search(before, m, created)) << before;
        const std::string fd = m[1].str();
        const std::string between = m.suffix();
        const std::size_t wrote = between.find("write(" + fd + ", \"");
        const std::size_t synced = between.find("fsync(" + fd + ")");
        ASSERT_NE(wrote, std::string::npos) << between;
        ASSERT_NE(synced, std::string::npos) << between;
        EXPECT_LT(wrote, synced);
        // Then the folder, opened and synced.
        const std::regex folder("openat\\([^\"]*\"\\.\", O_RDONLY[^)]*O_DIRECTORY[^)]*\\) = "
                                "([0-9]+)");
        ASSERT_TRUE(std::regex_search(after, m, folder)) << after.substr(0, 2000);
        EXPECT_NE(m.suffix().str().find("fsync(" + m[1].str() + ")"), std::string::npos);
    }
}

} // namespace
} // namespace rangeconv
