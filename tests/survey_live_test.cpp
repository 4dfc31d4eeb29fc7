// The live survey as a user runs it: rangeconv listens to a server of the test on 127.0.0.1
// that serves small.log, drops the connection half way and comes back. Stopped by SIGTERM (the
// Windows build by Ctrl-C) or by its --duration, it writes what it heard, and that is what the
// survey of the log itself writes.

#include "scripted_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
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
using testing_support::replaced;
using testing_support::RunSettings;
using testing_support::ScriptedServer;
using testing_support::Session;

const fs::path kSurveyData = fs::path(RANGECONV_TEST_DATA) / "survey_cli";
// small.log's station (see survey_cli_test).
constexpr const char* kLat = "51.47";
constexpr const char* kLon = "-0.4543";

// small.log cut after its eighteenth line.
struct Halves {
    std::string first;
    std::string second;
};
Halves halvesOfTheLog() {
    const std::string log = readBytes((kSurveyData / "small.log").string());
    std::size_t cut = 0;
    for (int line = 0; line < 18; ++line)
        cut = log.find('\n', cut) + 1;
    return {log.substr(0, cut), log.substr(cut)};
}

class SurveyLiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        scratch_.emplace("survey_live");
        work_ = scratch_->path() / "work";
        captures_ = scratch_->path() / "captures";
        fs::create_directory(work_);
        fs::create_directory(captures_);
    }

    RunSettings settings() const {
        RunSettings s;
        s.cwd = kSurveyData;
        s.captures = captures_;
        return s;
    }

    // What the survey of small.log writes and says, its input named as the live one's.
    struct Expected {
        std::string outline;
        std::string err;
    };
    Expected fromTheLog(const std::string& liveName) {
        const fs::path out = work_ / "log.out";
        const testing_support::ProgramRun r = testing_support::runProgram(
            binary_, {"survey", "small.log", "--lat", kLat, "--lon", kLon, "-o", out.string()},
            settings());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Expected expected{readBytes(out.string()), r.err};
        fs::remove(out);
        expected.outline =
            replaced(expected.outline, "{ Log small.log }", "{ Live " + liveName + " }");
        expected.err = replaced(expected.err, "small.log:", liveName + ":");
        return expected;
    }

    // Empty until the program has opened it.
    std::string err() const {
        const fs::path path = captures_ / "stderr";
        return fs::exists(path) ? readBytes(path.string()) : std::string();
    }

    fs::path binary_;
    std::optional<testing_support::ScratchDir> scratch_;
    fs::path work_;
    fs::path captures_;
};

// Stopped while it waits to retry or while it is connected, after the second connection
// has brought the rest of the log: the file is written, and holds what the log's survey holds.
TEST_F(SurveyLiveTest, StoppedAfterALostConnectionItWritesWhatTheLogGives) {
    // Wine turns SIGINT into the console's Ctrl-C event; SIGTERM would end the program.
    const int stop = testing_support::testingWindowsBuild() ? SIGINT : SIGTERM;
    const Halves log = halvesOfTheLog();
    struct Case {
        const char* name;
        const char* stopAfter; // the second time the converter says this
    };
    const Case cases[] = {
        {"waiting to retry", " lost: "},
        {"connected", "reconnected to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptedServer server({Session{{log.first}, Session::End::Close},
                                     Session{{log.second}, Session::End::Close}});
        const std::string name = "127.0.0.1:" + std::to_string(server.port());
        const Expected expected = fromTheLog(name);
        const fs::path out = work_ / "live.out";
        // --duration only as a safety net: the signal ends the run.
        Converter converter(
            testing_support::startProgram(binary_,
                                          {"survey", "--connect", name, "--duration", "60s",
                                           "--lat", kLat, "--lon", kLon, "-o", out.string()},
                                          settings()));
        ASSERT_GT(converter.pid(), 0);
        ASSERT_TRUE(
            pollUntil([&] { return occurrences(err(), c.stopAfter) >= 2 || converter.ended(); },
                      std::chrono::seconds(30)))
            << err();
        ASSERT_FALSE(converter.ended()) << "ended before the signal: " << err();
        EXPECT_FALSE(fs::exists(out)) << "written before the end";

        EXPECT_EQ(::kill(converter.pid(), stop), 0);
        ASSERT_TRUE(pollUntil([&] { return converter.ended(); }, std::chrono::seconds(30)))
            << "the converter outlived the signal";
        EXPECT_TRUE(WIFEXITED(converter.status()) && WEXITSTATUS(converter.status()) == 0)
            << "wait status " << converter.status() << "\n"
            << err();
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"live.out"});
        EXPECT_TRUE(readBytes(out.string()) == expected.outline)
            << "the live outline differs from the log's";

        std::string said = "rangeconv: connection to " + name +
                           " lost: the server closed it; retrying in 1 s\n"
                           "rangeconv: reconnected to " +
                           name + "\n";
        said += said;
        if (c.stopAfter == std::string(" lost: "))
            said.resize(said.rfind("rangeconv: reconnected"));
        EXPECT_EQ(err(), said + expected.err);
        fs::remove(out);
    }
}

// --duration ends the run by itself; --every has written the file on the way, and the end
// writes it once more.
TEST_F(SurveyLiveTest, TheDurationEndsTheRun) {
    const Halves log = halvesOfTheLog();
    const ScriptedServer server({Session{{log.first, log.second}, Session::End::Hold}});
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    const Expected expected = fromTheLog(name);
    const fs::path out = work_ / "live.out";
    Converter converter(
        testing_support::startProgram(binary_,
                                      {"survey", "--connect", name, "--duration", "2s", "--every",
                                       "1s", "--lat", kLat, "--lon", kLon, "-o", out.string()},
                                      settings()));
    ASSERT_GT(converter.pid(), 0);
    ASSERT_TRUE(pollUntil([&] { return converter.ended(); }, std::chrono::seconds(30)))
        << "still running: " << err();
    EXPECT_TRUE(WIFEXITED(converter.status()) && WEXITSTATUS(converter.status()) == 0)
        << "wait status " << converter.status() << "\n"
        << err();
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"live.out"});
    EXPECT_TRUE(readBytes(out.string()) == expected.outline)
        << "the live outline differs from the log's";
    EXPECT_EQ(err(), expected.err);
}

// A name that does not resolve (yet: a station's decoder may come up after it) is retried like
// a refused connection, each retry saying so; a stop ends the run as usual, the state written.
TEST_F(SurveyLiveTest, AHostThatDoesNotResolveIsRetriedUntilStopped) {
    const int stop = testing_support::testingWindowsBuild() ? SIGINT : SIGTERM;
    const fs::path state = work_ / "s.state";
    // The system's resolver refuses the name itself, without asking a name server.
    Converter converter(testing_support::startProgram(binary_,
                                                      {"survey", "--connect", "no..such..host",
                                                       "--duration", "60s", "--lat", kLat, "--lon",
                                                       kLon, "--state", state.string(), "--quiet"},
                                                      settings()));
    ASSERT_GT(converter.pid(), 0);
    ASSERT_TRUE(pollUntil(
        [&] { return occurrences(err(), "; retrying in 2 s\n") >= 1 || converter.ended(); },
        std::chrono::seconds(30)))
        << err();
    ASSERT_FALSE(converter.ended()) << err();
    EXPECT_EQ(::kill(converter.pid(), stop), 0);
    ASSERT_TRUE(pollUntil([&] { return converter.ended(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(WIFEXITED(converter.status()) && WEXITSTATUS(converter.status()) == 0)
        << "wait status " << converter.status() << "\n"
        << err();
    const std::string said = err();
    EXPECT_TRUE(said.starts_with("rangeconv: no state at " + state.string() +
                                 " yet; starting empty; connecting to no..such..host:30003\n"
                                 "rangeconv: cannot resolve no..such..host: "))
        << said;
    EXPECT_NE(said.find(" (the name did not resolve); retrying in 1 s\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find(" (the name did not resolve); retrying in 2 s\n"), std::string::npos)
        << said;
    EXPECT_TRUE(said.ends_with("rangeconv: state written to " + state.string() +
                               ": 0 lines, 0 counted reports, 0 points\n"))
        << said;
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"s.state"});
}

} // namespace
} // namespace rangeconv
