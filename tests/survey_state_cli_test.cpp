// rangeconv survey --connect ... --state FILE as a service runs it, under Wine too: a run
// stopped and started again on the rest of the stream writes what the survey of the whole log
// writes; a state file that cannot be used stops the run with exit status 3 and stays as it
// is; leftovers of a killed run are removed, nothing else; a station that is not a number is
// a usage error.

#include "scripted_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using testing_support::Converter;
using testing_support::namesIn;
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

class SurveyStateCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        scratch_.emplace("survey_state_cli");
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

    // Wine turns SIGINT into the console's Ctrl-C event; SIGTERM would end the program.
    static int stopSignal() { return testing_support::testingWindowsBuild() ? SIGINT : SIGTERM; }

    // Stops the converter and waits for it: it ends by itself with exit status 0.
    void stop(Converter& converter) {
        EXPECT_EQ(::kill(converter.pid(), stopSignal()), 0);
        ASSERT_TRUE(pollUntil([&] { return converter.ended(); }, std::chrono::seconds(30)))
            << "the converter outlived the signal";
        EXPECT_TRUE(WIFEXITED(converter.status()) && WEXITSTATUS(converter.status()) == 0)
            << "wait status " << converter.status() << "\n"
            << err();
    }

    bool says(const std::string& part) const { return err().find(part) != std::string::npos; }

    fs::path binary_;
    std::optional<testing_support::ScratchDir> scratch_;
    fs::path work_;
    fs::path captures_;
};

// small.log cut after its k-th line.
std::pair<std::string, std::string> cutAfter(const std::string& log, int k) {
    std::size_t cut = 0;
    for (int line = 0; line < k; ++line)
        cut = log.find('\n', cut) + 1;
    return {log.substr(0, cut), log.substr(cut)};
}

// One run hears the first lines and is stopped once its state holds them; a second run on the
// same state hears the rest: its outline and summary are those of the survey of the whole log,
// its line numbers go on, and it says what it took up.
TEST_F(SurveyStateCliTest, ARestartedRunGoesOnWhereTheStateLeftIt) {
    const std::string log = readBytes((kSurveyData / "small.log").string());
    for (const int k : {7, 18, 33}) {
        SCOPED_TRACE("stopped after line " + std::to_string(k));
        const auto [first, rest] = cutAfter(log, k);
        // The first run's connection is held open; the second run's brings the rest and ends.
        const ScriptedServer server(
            {Session{{first}, Session::End::Hold}, Session{{rest}, Session::End::Close}});
        const std::string name = "127.0.0.1:" + std::to_string(server.port());

        // What the survey of the whole log writes and says, its input named as the live one's.
        fs::copy_file(kSurveyData / "small.log", work_ / "small.log");
        const testing_support::ProgramRun whole = testing_support::runProgram(
            binary_, {"survey", "small.log", "--lat", kLat, "--lon", kLon, "-o", "log.out"},
            settings());
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const std::string expected = replaced(readBytes((work_ / "log.out").string()),
                                              "{ Log small.log }", "{ Live " + name + " }");
        const std::string expectedSummary = replaced(whole.err, "small.log:", name + ":");
        fs::remove(work_ / "small.log");
        fs::remove(work_ / "log.out");

        const std::vector<std::string> args = {
            "survey",  "--connect",     name, "--lat", kLat,       "--lon",      kLon, "--state",
            "s.state", "--state-every", "1s", "-o",    "live.out", "--duration", "60s"};
        {
            Converter run(testing_support::startProgram(binary_, args, settings()));
            ASSERT_GT(run.pid(), 0);
            ASSERT_TRUE(pollUntil(
                [&] {
                    return says("state written to s.state: " + std::to_string(k) + " lines") ||
                           run.ended();
                },
                std::chrono::seconds(30)))
                << err();
            ASSERT_FALSE(run.ended()) << err();
            EXPECT_TRUE(err().starts_with("rangeconv: no state at s.state yet; starting empty; "
                                          "connecting to " +
                                          name + "\n"))
                << err();
            stop(run);
        }
        {
            Converter run(testing_support::startProgram(binary_, args, settings()));
            ASSERT_GT(run.pid(), 0);
            ASSERT_TRUE(
                pollUntil([&] { return says("state written to s.state: 36 lines") || run.ended(); },
                          std::chrono::seconds(30)))
                << err();
            ASSERT_FALSE(run.ended()) << err();
            stop(run);
        }
        const std::string said = err();
        EXPECT_TRUE(said.starts_with("rangeconv: state read from s.state: "));
        // "since" the first counted report, once there is one.
        const std::string start = said.substr(0, said.find('\n') + 1);
        EXPECT_TRUE(start.starts_with("rangeconv: state read from s.state: ")) << start;
        EXPECT_TRUE(start.find(" points, " + std::to_string(k) + " lines") != std::string::npos ||
                    start.find(" point, " + std::to_string(k) + " lines") != std::string::npos)
            << start;
        EXPECT_TRUE(start.ends_with("; connecting to " + name + "\n")) << start;
        if (k > 18) {
            EXPECT_NE(said.find(" lines since 2008-11-28 14:50:"), std::string::npos) << said;
        }
        EXPECT_TRUE(said.ends_with(expectedSummary)) << said;
        EXPECT_TRUE(readBytes((work_ / "live.out").string()) == expected)
            << "the outline of the two runs differs from the log's";
        EXPECT_EQ(namesIn(work_), (std::set<std::string>{"live.out", "s.state"}));
        fs::remove(work_ / "live.out");
        fs::remove(work_ / "s.state");
    }
}

// A good state, then the ways it goes wrong: each stops the run before it listens, with one
// line saying what is wrong and exit status 3, and leaves the file byte for byte.
TEST_F(SurveyStateCliTest, AStateThatCannotBeUsedStopsTheRunAndStaysAsItIs) {
    const testing_support::RefusingPort refusing;
    const std::string name = "127.0.0.1:" + std::to_string(refusing.port());
    std::string good;
    {
        const ScriptedServer server(
            {Session{{readBytes((kSurveyData / "small.log").string())}, Session::End::Hold}});
        const testing_support::ProgramRun r = testing_support::runProgram(
            binary_,
            {"survey", "--connect", "127.0.0.1:" + std::to_string(server.port()), "--lat", kLat,
             "--lon", kLon, "--state", "good.state", "--duration", "3s", "--quiet"},
            settings());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        good = readBytes((work_ / "good.state").string());
        fs::remove(work_ / "good.state");
    }
    ASSERT_FALSE(good.empty());
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x08);
    std::string newer = good;
    newer.replace(newer.find("\nversion 1\n"), 11, "\nversion 7\n");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> options; // instead of the station's
        std::string says;
    };
    const std::vector<std::string> station = {"--lat", kLat, "--lon", kLon};
    const Case cases[] = {
        {"cut", good.substr(0, good.size() * 2 / 3), station,
         "the survey state is damaged (cut short: it does not end with its checksum)"},
        {"zeroed", std::string(good.size(), '\0'), station,
         "the survey state is damaged (it holds only zero bytes)"},
        {"a flipped bit", flipped, station,
         "the survey state is damaged (its checksum does not match what it holds)"},
        {"another program's file", readBytes((kSurveyData / "small.log").string()), station,
         "not a survey state of rangeconv"},
        {"a newer version", newer, station,
         "the survey state is of a newer format (version 7; this rangeconv reads version 1)"},
        {"another station",
         good,
         {"--lat", "51.5", "--lon", kLon},
         "the survey of another station (51.47, -0.4543; this one is 51.5, -0.4543)"},
        {"another --max-range",
         good,
         {"--lat", kLat, "--lon", kLon, "--max-range", "200"},
         "surveyed with --max-range 500 (this run: 200)"},
        {"--no-confirm",
         good,
         {"--lat", kLat, "--lon", kLon, "--no-confirm"},
         "surveyed with each report confirmed (this run: --no-confirm)"},
        {"--mlat",
         good,
         {"--lat", kLat, "--lon", kLon, "--mlat"},
         "surveyed without --mlat (this run: with)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeBytes(work_ / "s.state", c.bytes);
        std::vector<std::string> args = {"survey",     "--connect", name, "--state", "s.state",
                                         "--duration", "30s",       "-o", "out.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const testing_support::ProgramRun r =
            testing_support::runProgram(binary_, args, settings());
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(r.err.starts_with("rangeconv: s.state: " + c.says)) << r.err;
        EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
        EXPECT_TRUE(readBytes((work_ / "s.state").string()) == c.bytes) << "the file was changed";
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"s.state"});
    }
}

// What a run killed while it wrote leaves beside the state and the output: our own pattern is
// removed at the start, and only that.
TEST_F(SurveyStateCliTest, LeftoversOfAKilledRunAreRemovedAndNothingElse) {
    const testing_support::RefusingPort refusing;
    const std::vector<std::string> leftovers = {".s.state.AbC123", ".s.state.zzzzzz",
                                                ".out.txt.q1w2e3"};
    const std::vector<std::string> others = {
        ".s.state.AbC12",   // five characters
        ".s.state.AbC1234", // seven
        "s.state.AbC123",   // not hidden
        ".t.state.AbC123",  // another file's
        ".s.state.Ab-123",  // not what mkstemp makes
        ".out.txt.",        // nothing after the dot
        "notes.txt",
    };
    for (const std::string& name : leftovers)
        testing_support::writeBytes(work_ / name, "half");
    for (const std::string& name : others)
        testing_support::writeBytes(work_ / name, "keep");
    fs::create_directory(work_ / ".s.state.folder"); // six characters, but a folder
    const testing_support::ProgramRun r = testing_support::runProgram(
        binary_,
        {"survey", "--connect", "127.0.0.1:" + std::to_string(refusing.port()), "--lat", kLat,
         "--lon", kLon, "--state", "s.state", "-o", "out.txt", "--duration", "1s", "--quiet"},
        settings());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({".s.state.folder", "s.state", "out.txt"});
    EXPECT_EQ(namesIn(work_), expected);
    for (const std::string& name : leftovers)
        EXPECT_NE(
            r.err.find("rangeconv: removed " + name + ", left half written by an earlier run\n"),
            std::string::npos)
            << r.err;
    for (const std::string& name : others)
        EXPECT_EQ(readBytes((work_ / name).string()), "keep");
}

// The station, and --state where it does not belong, are usage errors: exit status 2 before
// anything is read or written.
TEST_F(SurveyStateCliTest, AMalformedStationOrAMisplacedStateIsAUsageError) {
    const testing_support::RefusingPort refusing;
    const std::string name = "127.0.0.1:" + std::to_string(refusing.port());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {"an empty --lat",
         {"--connect", name, "--lat", "", "--lon", kLon},
         "rangeconv: --lat: '' is not a valid floating point value\n"},
        {"a --lon that is not a number",
         {"--connect", name, "--lat", kLat, "--lon", "west"},
         "rangeconv: --lon: 'west' is not a valid floating point value\n"},
        {"an empty --lat for a log",
         {"x.log", "--lat", "", "--lon", kLon},
         "rangeconv: --lat: '' is not a valid floating point value\n"},
        {"--state with logs",
         {"x.log", "--lat", kLat, "--lon", kLon, "--state", "s.state"},
         "rangeconv: --state is for a live survey: give --connect\n"},
        {"--state-every alone",
         {"--connect", name, "--lat", kLat, "--lon", kLon, "--state-every", "1m"},
         "rangeconv: --state-every needs --state FILE\n"},
        {"an empty --state",
         {"--connect", name, "--lat", kLat, "--lon", kLon, "--state", ""},
         "rangeconv: --state: the file name is empty\n"},
        {"a bad --state-every",
         {"--connect", name, "--lat", kLat, "--lon", kLon, "--state", "s", "--state-every", "0m"},
         "rangeconv: --state-every: \"0m\": a span must be longer than nothing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"survey"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testing_support::ProgramRun r =
            testing_support::runProgram(binary_, args, settings());
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.err.starts_with(c.says)) << r.err;
        EXPECT_TRUE(namesIn(work_).empty());
    }
}

} // namespace
} // namespace rangeconv
