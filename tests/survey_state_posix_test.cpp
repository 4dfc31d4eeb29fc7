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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using testing_support::Converter;
using testing_support::namesIn;
using testing_support::occurrences;
using testing_support::pollUntil;
using testing_support::readBytes;
using testing_support::RunSettings;
using testing_support::ScriptedServer;
using testing_support::Session;

const fs::path kSurveyData = fs::path(RANGECONV_TEST_DATA) / "survey_cli";
constexpr const char* kLat = "51.47";
constexpr const char* kLon = "-0.4543";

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
    // The leak checker of a sanitizer build cannot work under ptrace; the rest of it can.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    const testing_support::ProgramRun r =
        testing_support::runProgram(strace,
                                    {"-f",
                                     "-E",
                                     asanOptions,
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
    std::vector<std::string> calls;
    {
        const std::string text = readBytes(trace.string());
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            calls.push_back(text.substr(start, nl - start));
    }
    const auto has = [](const std::string& line, const std::string& part) {
        return line.find(part) != std::string::npos;
    };
    // What a call returned: "openat(...) = 5" gives "5".
    const auto result = [](const std::string& line) {
        const std::size_t at = line.rfind(" = ");
        return at == std::string::npos ? std::string() : line.substr(at + 3);
    };
    const auto dump = [&calls] {
        std::string all;
        for (const std::string& line : calls)
            all += line + "\n";
        return all;
    };
    for (const std::string file : {"s.state", "out.txt"}) {
        SCOPED_TRACE(file);
        // rename(".s.state.Ab12Cd", "s.state") = 0, or renameat's or renameat2's form of it.
        const std::string stem = "\"." + file + ".";
        std::size_t renamed = 0;
        while (renamed < calls.size() &&
               !(has(calls[renamed], "rename") && has(calls[renamed], stem) &&
                 has(calls[renamed], "\"" + file + "\"")))
            ++renamed;
        ASSERT_LT(renamed, calls.size()) << dump();
        const std::string& line = calls[renamed];
        const std::size_t at = line.find(stem) + 1;
        const std::string temp = line.substr(at, line.find('"', at) - at);
        EXPECT_EQ(temp.size(), file.size() + 8) << line;
        // Made, written and synced before the rename.
        std::size_t created = renamed;
        while (created > 0 &&
               !(has(calls[created - 1], "openat(") &&
                 has(calls[created - 1], "\"" + temp + "\"") && has(calls[created - 1], "O_CREAT")))
            --created;
        ASSERT_GT(created, 0u) << dump();
        const std::string fd = result(calls[created - 1]);
        std::size_t wrote = calls.size(), synced = calls.size();
        for (std::size_t k = created; k < renamed; ++k) {
            if (wrote == calls.size() && has(calls[k], "write(" + fd + ", \""))
                wrote = k;
            if (synced == calls.size() && has(calls[k], "fsync(" + fd + ")"))
                synced = k;
        }
        ASSERT_LT(wrote, renamed) << "no write before the rename\n" << dump();
        ASSERT_LT(synced, renamed) << "no sync before the rename\n" << dump();
        EXPECT_LT(wrote, synced);
        // Then the folder, opened and synced.
        std::size_t folder = renamed + 1;
        while (folder < calls.size() &&
               !(has(calls[folder], "openat(") && has(calls[folder], "\".\", O_RDONLY") &&
                 has(calls[folder], "O_DIRECTORY")))
            ++folder;
        ASSERT_LT(folder, calls.size()) << dump();
        const std::string folderFd = result(calls[folder]);
        bool folderSynced = false;
        for (std::size_t k = folder + 1; k < calls.size() && !folderSynced; ++k)
            folderSynced = has(calls[k], "fsync(" + folderFd + ")");
        EXPECT_TRUE(folderSynced) << dump();
    }
}

} // namespace
} // namespace rangeconv
