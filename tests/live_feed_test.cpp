// The live feed against servers on 127.0.0.1 that play a script to each connection: lines
// however the bytes arrive, lost connections and the pause before each retry, stop requests
// and deadlines, the result published on the way and at the end. And the stop requests
// themselves, beside the removal of a half-written file.

#include "scripted_server.h"

#include "coverage/geodesy.h"
#include "portable/interrupts.h"
#include "portable/local_time.h"
#include "portable/stop_requests.h"
#include "survey/live_feed.h"
#include "survey/log_survey.h"
#include "survey/sbs_message.h"
#include "survey/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace rangeconv::survey {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing_support::chunked;
using testing_support::RefusingPort;
using testing_support::ScriptedServer;
using testing_support::Session;

// ---------------------------------------------------------------------------------------------
// What the user types

TEST(LiveSourceTest, ReadsHostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
        const char* name;
    };
    const Case cases[] = {
        {"localhost", "localhost", 30003, "localhost:30003"},
        {"radar.local:30103", "radar.local", 30103, "radar.local:30103"},
        {"192.168.1.20:1", "192.168.1.20", 1, "192.168.1.20:1"},
        {"192.168.1.20:65535", "192.168.1.20", 65535, "192.168.1.20:65535"},
        {"[::1]:30003", "::1", 30003, "[::1]:30003"},
        {"[fe80::1]", "fe80::1", 30003, "[fe80::1]:30003"},
        {"::1", "::1", 30003, "[::1]:30003"},
        {"2001:db8::7", "2001:db8::7", 30003, "[2001:db8::7]:30003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LiveSource source = parseLiveSource(c.text);
        EXPECT_EQ(source.host, c.host);
        EXPECT_EQ(source.port, c.port);
        EXPECT_EQ(liveInputName(source), c.name);
    }
}

TEST(LiveSourceTest, RefusesWhatIsNoHostOrPort) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"", "no host"},
        {":30003", "no host"},
        {"[]:30003", "no host"},
        {"host:", "no port"},
        {"[::1]:", "no port"},
        {"host:0", "1 to 65535"},
        {"host:65536", "1 to 65535"},
        {"host:99999999999999999999", "1 to 65535"},
        {"host:-1", "1 to 65535"},
        {"host:+80", "1 to 65535"},
        {"host:8o", "1 to 65535"},
        {"host: 80", "1 to 65535"},
        {"[::1", "lacks its ]"},
        {"[::1]30003", "after ]"},
        {"my host", "not a host"},
        {"host/path:80", "not a host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseLiveSource(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("\"") + c.text + "\""), std::string::npos)
                << message;
        }
    }
}

TEST(SpanTest, ReadsWholeNumbersOfAUnit) {
    struct Case {
        const char* text;
        milliseconds span;
    };
    const Case cases[] = {
        {"90s", 90s},    {"1s", 1s},   {"15m", 15min},          {"24h", 24h},
        {"7d", 7 * 24h}, {"007s", 7s}, {"36500d", 36500 * 24h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSpan(c.text), c.span);
    }
}

TEST(SpanTest, RefusesAnythingElse) {
    const char* const cases[] = {"",      "s",   "90",   "0s",  "00m",
                                 "-5m",   "+5m", "1.5h", "5 s", " 5s",
                                 "5S",    "5w",  "5ms",  "h5",  "99999999999999999999999d",
                                 "40000d"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseSpan(text), std::invalid_argument);
    }
}

// ---------------------------------------------------------------------------------------------
// Stop requests

// A signal raised on this thread has been handled by the time raise() returns.
TEST(StopRequestsTest, TheFirstSignalOnlyRequestsAStop) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(portable::StopRequests::requested());
        {
            const portable::StopRequests stops;
            EXPECT_FALSE(portable::StopRequests::requested());
            std::raise(signal);
            EXPECT_TRUE(portable::StopRequests::requested());
        }
        EXPECT_FALSE(portable::StopRequests::requested());
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "not given back";
    }
}

// While writes are requested by SIGHUP, it no longer stops: each one is one request, taken once;
// SIGINT and SIGTERM still stop. A SIGHUP during a file's write is a request too, and the file
// is finished. Gone, SIGHUP stops again.
TEST(StopRequestsTest, SighupRequestsAWriteWhileWritesAreRequested) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("live_feed_test_hup_" + std::to_string(::getpid()));
    std::ofstream(file) << "half";
    {
        const portable::StopRequests stops;
        {
            const portable::WriteRequests writes;
            EXPECT_FALSE(portable::WriteRequests::take());
            std::raise(SIGHUP);
            EXPECT_FALSE(portable::StopRequests::requested());
            EXPECT_TRUE(portable::WriteRequests::take());
            EXPECT_FALSE(portable::WriteRequests::take()) << "taken twice";
            {
                const portable::RemovalOnInterrupt removal(file.string());
                std::raise(SIGHUP);
            }
            EXPECT_TRUE(std::filesystem::exists(file));
            EXPECT_FALSE(portable::StopRequests::requested());
            EXPECT_TRUE(portable::WriteRequests::take());
            std::raise(SIGTERM);
            EXPECT_TRUE(portable::StopRequests::requested());
            EXPECT_FALSE(portable::WriteRequests::take());
        }
        EXPECT_FALSE(portable::WriteRequests::take());
    }
    {
        const portable::StopRequests stops;
        std::raise(SIGHUP);
        EXPECT_TRUE(portable::StopRequests::requested());
    }
    std::filesystem::remove(file);
}

TEST(StopRequestsTest, ASecondSignalEndsTheProgram) {
    EXPECT_EXIT(
        {
            const portable::StopRequests stops;
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopRequestsTest, AnIgnoredSignalStaysIgnored) {
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, &before);
    {
        const portable::StopRequests stops;
        std::raise(SIGHUP);
        EXPECT_FALSE(portable::StopRequests::requested());
    }
    struct sigaction now {};
    sigaction(SIGHUP, &before, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// While stops are requests, the first signal during a write is one too: the file is finished
// and the program goes on to save. A second one removes the half-written file and ends it.
TEST(StopRequestsTest, AFileBeingWrittenIsFinishedOnAStopRequest) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("live_feed_test_" + std::to_string(::getpid()) + ".tmp");
    std::ofstream(file) << "half";
    {
        const portable::StopRequests stops;
        {
            const portable::RemovalOnInterrupt removal(file.string());
            std::raise(SIGTERM);
            EXPECT_TRUE(portable::StopRequests::requested());
            EXPECT_TRUE(std::filesystem::exists(file));
        }
        EXPECT_TRUE(portable::StopRequests::requested());
    }
    EXPECT_TRUE(std::filesystem::exists(file));

    EXPECT_EXIT(
        {
            const portable::StopRequests stops;
            const portable::RemovalOnInterrupt removal(file.string());
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_FALSE(std::filesystem::exists(file));

    // Without stop requests the file goes at the first signal, as for every conversion.
    std::ofstream(file) << "half";
    EXPECT_EXIT(
        {
            const portable::RemovalOnInterrupt removal(file.string());
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// ---------------------------------------------------------------------------------------------
// The stream

const coverage::Station kStation{51.5, -0.5};

SurveySettings settings() {
    SurveySettings s;
    s.station = kStation;
    return s;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An airborne position line as decoders write them.
std::string positionLine(const char* icao, int second, int altitudeFt, double lat, double lon) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "MSG,3,1,1,%s,1,2024/05/01,12:%02d:%02d.000,2024/05/01,12:%02d:%02d.000,,%d,,,"
                  "%.5f,%.5f,,,0,0,0,0",
                  icao, second / 60, second % 60, second / 60, second % 60, altitudeFt, lat, lon);
    return line;
}

// Two aircraft flying outwards, confirming each other's reports, with lines of other kinds
// and broken ones between.
std::vector<std::string> recordedLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back(positionLine("4CA2D6", i * 2, 37000, 51.6 + 0.02 * i, -0.5 + 0.01 * i));
        lines.push_back(positionLine("40621D", i * 2 + 1, 8000, 51.4 - 0.02 * i, -0.6 - 0.03 * i));
        if (i % 7 == 0)
            lines.push_back("MSG,4,1,1,4CA2D6,1,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,,,"
                            "420,90,,,0,,0,0,0,0");
        if (i % 11 == 3)
            lines.push_back("MSG,3,1,1,4CA2D6,1,2024/05/01,12:00:0");
    }
    lines.emplace_back(); // an empty line is a line too
    return lines;
}

// What lines become on the wire: LF, or CR LF for every third.
std::string wire(const std::vector<std::string>& lines) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i)
        bytes += lines[i] + (i % 3 == 0 ? "\r\n" : "\n");
    return bytes;
}

LiveSource loopback(const ScriptedServer& server) {
    return LiveSource{"127.0.0.1", server.port()};
}

// The lines fed to a survey of their own, numbered as the live feed numbers them.
SurveyResult surveyOf(const std::vector<std::string>& lines, const std::string& input) {
    SurveyAccumulator survey(settings());
    std::uint64_t number = 0;
    for (const std::string& line : lines)
        survey.addLine(line, input, ++number);
    return survey.finish();
}

void expectSameResult(const SurveyResult& got, const SurveyResult& expected) {
    EXPECT_EQ(got.counts.lines, expected.counts.lines);
    EXPECT_EQ(got.counts.positionReports, expected.counts.positionReports);
    EXPECT_EQ(got.counts.counted, expected.counts.counted);
    EXPECT_EQ(got.counts.malformed, expected.counts.malformed);
    EXPECT_EQ(got.counts.beyondRange, expected.counts.beyondRange);
    EXPECT_EQ(got.counts.notConfirmed, expected.counts.notConfirmed);
    EXPECT_EQ(got.counts.aircraft, expected.counts.aircraft);
    EXPECT_EQ(got.firstTimeMs, expected.firstTimeMs);
    EXPECT_EQ(got.lastTimeMs, expected.lastTimeMs);
    ASSERT_EQ(got.firstMalformed.size(), expected.firstMalformed.size());
    for (std::size_t i = 0; i < got.firstMalformed.size(); ++i) {
        EXPECT_EQ(got.firstMalformed[i].input, expected.firstMalformed[i].input);
        EXPECT_EQ(got.firstMalformed[i].lineNumber, expected.firstMalformed[i].lineNumber);
        EXPECT_EQ(got.firstMalformed[i].text, expected.firstMalformed[i].text);
    }
    int differing = 0;
    for (int layer = 0; layer < kSurveyLayers; ++layer)
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const auto& a = got.farthest.at(layer, bucket);
            const auto& b = expected.farthest.at(layer, bucket);
            const bool same =
                a.has_value() == b.has_value() &&
                (!a || (a->lat == b->lat && a->lon == b->lon && a->distanceNm == b->distanceNm &&
                        a->icao == b->icao && a->timeMs == b->timeMs && a->order == b->order));
            if (!same)
                ++differing;
        }
    EXPECT_EQ(differing, 0) << "buckets that differ";
}

// As the user stops it; once, since a second signal would end the test program.
void stopTheFeed() {
    if (!portable::StopRequests::requested())
        std::raise(SIGTERM);
}

// What surveyLive handed out and said.
struct Calls {
    std::vector<std::string> said;
    std::vector<SurveyResult> published;
};

LiveHooks recording(Calls& calls) {
    LiveHooks hooks;
    hooks.publish = [&calls](const SurveyResult& result) { calls.published.push_back(result); };
    hooks.say = [&calls](std::string_view text) { calls.said.emplace_back(text); };
    return hooks;
}

// Every case ends when the server has nothing more to say: the retry after its close is
// stopped, and the deadline is only the test's safety net.
TEST(LiveFeedTest, LinesAreTheSameHoweverTheBytesArrive) {
    const std::vector<std::string> lines = recordedLines();
    const std::string bytes = wire(lines);
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{150}, bytes.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(size));
        const ScriptedServer server({Session{chunked(bytes, size), Session::End::Close}});
        Calls calls;
        LiveHooks hooks = recording(calls);
        const portable::StopRequests stops;
        hooks.say = [&calls](std::string_view text) {
            calls.said.emplace_back(text);
            stopTheFeed();
        };
        SurveyAccumulator survey(settings());
        surveyLive(loopback(server), 20s, survey, hooks);
        ASSERT_EQ(calls.published.size(), 1u);
        expectSameResult(calls.published.back(), surveyOf(lines, liveInputName(loopback(server))));
        ASSERT_EQ(calls.said.size(), 1u);
        EXPECT_EQ(calls.said[0], "connection to 127.0.0.1:" + std::to_string(server.port()) +
                                     " lost: the server closed it; retrying in 1 s");
    }
}

// A line ends in LF or CR LF, and one without its end when the server closes is a line; one far too
// long is cut off and the rest of it up to its end skipped, so memory stays small whatever comes.
TEST(LiveFeedTest, ALastLineWithoutEndCountsAndAnEndlessOneIsCutOff) {
    const std::string position = positionLine("4CA2D6", 0, 37000, 51.9, -0.4);
    const std::string confirming = positionLine("4CA2D6", 1, 37000, 51.9, -0.4);
    const std::string garbage(100'000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF",
         "MSG,3,oops\r\n" + position + "\r\n" + confirming + "\r\n",
         {"MSG,3,oops", position, confirming}},
        {"no end", position + "\n" + confirming, {position, confirming}},
        {"CR without LF", position + "\r\n" + confirming + "\r", {position, confirming}},
        {"long line between",
         position + "\n" + garbage + "\n" + confirming + "\n",
         {position, garbage.substr(0, kMaxSbsLineBytes + 1), confirming}},
        {"long position line",
         position + std::string(70'000, '0') + "\r\n" + confirming + "\n",
         {(position + std::string(70'000, '0')).substr(0, kMaxSbsLineBytes + 1), confirming}},
        {"long line at the end",
         position + "\n" + garbage,
         {position, garbage.substr(0, kMaxSbsLineBytes + 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t size : {std::size_t{999}, c.bytes.size()}) {
            SCOPED_TRACE("chunks of " + std::to_string(size));
            const ScriptedServer server({Session{chunked(c.bytes, size), Session::End::Close}});
            Calls calls;
            LiveHooks hooks = recording(calls);
            const portable::StopRequests stops;
            hooks.say = [](std::string_view) { stopTheFeed(); };
            SurveyAccumulator survey(settings());
            surveyLive(loopback(server), 20s, survey, hooks);
            ASSERT_EQ(calls.published.size(), 1u);
            expectSameResult(calls.published.back(),
                             surveyOf(c.lines, liveInputName(loopback(server))));
        }
    }
}

// Dropped half way and back: the lines are numbered on over both connections, and the
// result is that of the whole stream, whether the server closed or reset the connection.
TEST(LiveFeedTest, ALostConnectionIsRetriedAndTheLinesGoOn) {
    const std::vector<std::string> lines = recordedLines();
    const std::size_t half = lines.size() / 2;
    const std::vector<std::string> first(lines.begin(), lines.begin() + half);
    const std::vector<std::string> second(lines.begin() + half, lines.end());
    struct Case {
        const char* name;
        Session::End end;
        const char* says;
    };
    const Case cases[] = {
        {"closed", Session::End::Close, " lost: the server closed it; retrying in 1 s"},
        {"reset", Session::End::Reset, " lost: Connection reset by peer; retrying in 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<std::uint64_t> linesSeen{0};
        // The first connection ends once its lines are read, however slowly.
        const auto firstRead = [&] { return linesSeen >= first.size(); };
        const ScriptedServer server({Session{{wire(first)}, c.end, firstRead},
                                     Session{{wire(second)}, Session::End::Hold}});
        Calls calls;
        LiveHooks hooks = recording(calls);
        const portable::StopRequests stops;
        hooks.progress = [&](const LiveProgress& progress) {
            linesSeen = progress.survey->snapshot().counts.lines;
            if (linesSeen == lines.size())
                stopTheFeed();
        };
        SurveyAccumulator survey(settings());
        surveyLive(loopback(server), 20s, survey, hooks);
        EXPECT_EQ(linesSeen.load(), lines.size());
        const std::string name = "127.0.0.1:" + std::to_string(server.port());
        EXPECT_EQ(calls.said, (std::vector<std::string>{"connection to " + name + c.says,
                                                        "reconnected to " + name}));
        ASSERT_EQ(calls.published.size(), 1u);
        expectSameResult(calls.published.back(), surveyOf(lines, name));
    }
}

// The pause doubles while connections bring nothing, and is back to a second after one that
// brought data. Each retry is said; the stop comes during the last pause.
TEST(LiveFeedTest, ThePauseDoublesUntilAConnectionBringsData) {
    const std::vector<std::string> lines = recordedLines();
    const ScriptedServer server({Session{{}, Session::End::Close}, Session{{}, Session::End::Close},
                                 Session{{wire(lines)}, Session::End::Close}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    const portable::StopRequests stops;
    hooks.say = [&calls](std::string_view text) {
        calls.said.emplace_back(text);
        if (calls.said.size() == 5)
            stopTheFeed();
    };
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 20s, survey, hooks);
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    const std::string lost = "connection to " + name + " lost: the server closed it";
    EXPECT_EQ(calls.said,
              (std::vector<std::string>{lost + "; retrying in 1 s", "reconnected to " + name,
                                        lost + "; retrying in 2 s", "reconnected to " + name,
                                        lost + "; retrying in 1 s"}));
    EXPECT_EQ(server.accepted(), 3);
    ASSERT_EQ(calls.published.size(), 1u);
    expectSameResult(calls.published.back(), surveyOf(lines, liveInputName(loopback(server))));
}

// Nobody listening: each refusal is said with the system's reason, the pause doubling, until
// the deadline; the result is published even so.
TEST(LiveFeedTest, ARefusedConnectionIsRetriedUntilTheDeadline) {
    const RefusingPort refusing;
    const std::uint16_t port = refusing.port();
    Calls calls;
    SurveyAccumulator survey(settings());
    surveyLive(LiveSource{"127.0.0.1", port}, 2500ms, survey, recording(calls));
    ASSERT_GE(calls.said.size(), 1u);
    for (std::size_t i = 0; i < calls.said.size(); ++i)
        EXPECT_EQ(calls.said[i], "cannot connect to 127.0.0.1:" + std::to_string(port) +
                                     ": Connection refused; retrying in " + std::to_string(1 << i) +
                                     " s");
    ASSERT_EQ(calls.published.size(), 1u);
    EXPECT_EQ(calls.published[0].counts.lines, 0u);
}

// A name that does not resolve may resolve later (a station's network comes up after the
// survey): it is retried as a refused connection is, each retry saying why.
TEST(LiveFeedTest, AHostThatDoesNotResolveIsRetried) {
    Calls calls;
    SurveyAccumulator survey(settings());
    // Refused by the resolver itself, without asking a name server.
    surveyLive(LiveSource{"no..such..host", 30003}, 2500ms, survey, recording(calls));
    ASSERT_GE(calls.said.size(), 2u);
    for (std::size_t i = 0; i < calls.said.size(); ++i) {
        EXPECT_TRUE(calls.said[i].starts_with("cannot resolve no..such..host: ")) << calls.said[i];
        EXPECT_TRUE(calls.said[i].ends_with(" (the name did not resolve); retrying in " +
                                            std::to_string(1 << i) + " s"))
            << calls.said[i];
    }
    ASSERT_EQ(calls.published.size(), 1u);
    EXPECT_EQ(calls.published[0].counts.lines, 0u);
}

// A stop while connected ends the run with the lines that were whole; what came of the last
// one is dropped, since its end never will.
TEST(LiveFeedTest, AStopRequestPublishesWhatCameBefore) {
    const std::vector<std::string> lines = recordedLines();
    const std::string partial = positionLine("4CA2D6", 200, 37000, 52.9, 0.3).substr(0, 60);
    const ScriptedServer server({Session{{wire(lines) + partial}, Session::End::Hold}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    const portable::StopRequests stops;
    hooks.progress = [&](const LiveProgress& progress) {
        if (progress.survey->snapshot().counts.lines == lines.size())
            stopTheFeed();
    };
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 20s, survey, hooks);
    EXPECT_TRUE(calls.said.empty());
    ASSERT_EQ(calls.published.size(), 1u);
    expectSameResult(calls.published.back(), surveyOf(lines, liveInputName(loopback(server))));
}

// With `every`, the result so far is published on the way; the end publishes the finished
// result once more.
TEST(LiveFeedTest, TheResultIsPublishedOnTheWayAndAtTheEnd) {
    const std::vector<std::string> lines = recordedLines();
    const ScriptedServer server({Session{{wire(lines)}, Session::End::Hold}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    hooks.every = 50ms;
    const portable::StopRequests stops;
    hooks.publish = [&](const SurveyResult& result) {
        calls.published.push_back(result);
        if (calls.published.size() >= 2 && result.counts.lines == lines.size())
            stopTheFeed();
    };
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 20s, survey, hooks);
    ASSERT_GE(calls.published.size(), 3u);
    for (const SurveyResult& result : calls.published)
        EXPECT_LE(result.counts.lines, lines.size());
    expectSameResult(calls.published.back(), surveyOf(lines, liveInputName(loopback(server))));
}

TEST(LiveFeedTest, TheDeadlineEndsASilentStream) {
    const ScriptedServer server({Session{{}, Session::End::Hold}});
    Calls calls;
    bool sawConnected = false;
    LiveHooks hooks = recording(calls);
    hooks.progress = [&](const LiveProgress& progress) {
        sawConnected = sawConnected || progress.connected;
    };
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 1s, survey, hooks);
    EXPECT_TRUE(sawConnected);
    EXPECT_TRUE(calls.said.empty());
    ASSERT_EQ(calls.published.size(), 1u);
    EXPECT_EQ(calls.published[0].counts.lines, 0u);
}

// The first dump1090s' lines: no ids, no dates or times.
std::string untimedLine(const char* icao, int altitudeFt, double lat, double lon) {
    char line[256];
    std::snprintf(line, sizeof line, "MSG,3,,,%s,,,,,,,%d,,,%.5f,%.5f,,,0,0,0,0", icao, altitudeFt,
                  lat, lon);
    return line;
}

// A line without a time takes the arrival clock's; one with a time keeps the decoder's.
TEST(LiveFeedTest, LinesWithoutATimeTakeTheArrivalClock) {
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
        lines.push_back(untimedLine("A1B2C3", 35000, 51.7 + 0.001 * i, -0.5));
        lines.push_back(positionLine("40621D", 30 + i, 8000, 51.4 - 0.002 * i, -0.6));
    }
    // Two reports of an aircraft far apart: at one instant, they cannot both be right.
    lines.push_back(untimedLine("4D0001", 20000, 52.0, 0.5));
    lines.push_back(untimedLine("4D0001", 20000, 52.05, 0.5));
    const std::int64_t arrival = 1714564800LL * 1000 + 5000; // 2024-05-01 12:00:05
    const ScriptedServer server({Session{chunked(wire(lines), 100), Session::End::Close}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    hooks.clock = [&] { return arrival; };
    const portable::StopRequests stops;
    hooks.say = [](std::string_view) { stopTheFeed(); };
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 20s, survey, hooks);
    ASSERT_EQ(calls.published.size(), 1u);
    const SurveyResult& result = calls.published.back();

    SurveyAccumulator expected(settings());
    std::uint64_t number = 0;
    for (const std::string& line : lines)
        expected.addLine(line, liveInputName(loopback(server)), ++number, arrival);
    expectSameResult(result, expected.finish());
    EXPECT_EQ(result.counts.untimed, 0u);
    EXPECT_EQ(result.counts.notConfirmed, 2u);
    EXPECT_EQ(result.counts.counted, 40u);
    // From the arrival to the decoder's last, 12:00:49.
    EXPECT_EQ(result.firstTimeMs, arrival);
    EXPECT_EQ(result.lastTimeMs, 1714564800LL * 1000 + 49000);
}

// Without a clock of the test's, the arrival is this machine's local time.
TEST(LiveFeedTest, TheArrivalClockIsTheLocalTime) {
    const std::vector<std::string> lines = {untimedLine("A1B2C3", 35000, 51.7, -0.5),
                                            untimedLine("A1B2C3", 35000, 51.701, -0.5)};
    const ScriptedServer server({Session{{wire(lines)}, Session::End::Close}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    const portable::StopRequests stops;
    hooks.say = [](std::string_view) { stopTheFeed(); };
    const auto localNow = [] {
        const std::time_t now = std::time(nullptr);
        const std::tm t = portable::localTime(now);
        return sbsClockMs(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                          0);
    };
    const std::int64_t before = localNow();
    SurveyAccumulator survey(settings());
    surveyLive(loopback(server), 20s, survey, hooks);
    const std::int64_t after = localNow() + 1000;
    ASSERT_EQ(calls.published.size(), 1u);
    const SurveyResult& result = calls.published.back();
    ASSERT_EQ(result.counts.counted, 2u);
    ASSERT_TRUE(result.firstTimeMs && result.lastTimeMs);
    EXPECT_GE(*result.firstTimeMs, before);
    EXPECT_LE(*result.lastTimeMs, after);
}

// A byte order mark at the start of each connection's stream, however its bytes arrive, is
// not the first line's.
TEST(LiveFeedTest, AByteOrderMarkStartsEachConnection) {
    const std::vector<std::string> lines = recordedLines();
    const std::size_t half = lines.size() / 2;
    const std::vector<std::string> first(lines.begin(), lines.begin() + half);
    const std::vector<std::string> second(lines.begin() + half, lines.end());
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
        SCOPED_TRACE("chunks of " + std::to_string(size));
        const ScriptedServer server(
            {Session{chunked(bom + wire(first), size), Session::End::Close},
             Session{chunked(bom + wire(second), size), Session::End::Close}});
        Calls calls;
        LiveHooks hooks = recording(calls);
        const portable::StopRequests stops;
        hooks.say = [&calls](std::string_view text) {
            calls.said.emplace_back(text);
            if (calls.said.size() >= 3)
                stopTheFeed();
        };
        SurveyAccumulator survey(settings());
        surveyLive(loopback(server), 30s, survey, hooks);
        ASSERT_EQ(calls.published.size(), 1u);
        expectSameResult(calls.published.back(), surveyOf(lines, liveInputName(loopback(server))));
    }
}

// Position lines came and none could be read: nothing is published, on the way or at the
// end, and the survey ends in an error that says why.
TEST(LiveFeedTest, NoReadablePositionLineIsAnErrorAtTheEnd) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) {
        lines.push_back("MSG,4,1,1,4CA2D6,1,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,,,"
                        "420,90,,,0,,0,0,0,0");
        lines.push_back(
            replaced(positionLine("4CA2D6", i, 37000, 51.6, -0.5), "2024/05/01", "01.05.2024"));
    }
    const ScriptedServer server({Session{{wire(lines)}, Session::End::Hold}});
    Calls calls;
    LiveHooks hooks = recording(calls);
    hooks.every = 20ms;
    const std::string name = liveInputName(loopback(server));
    try {
        SurveyAccumulator survey(settings());
        surveyLive(loopback(server), 1s, survey, hooks);
        ADD_FAILURE() << "no error";
    } catch (const SurveyInputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  name + ": none of its 12 position lines could be read; the first: line 2 "
                         "'MSG,3,1,1,4CA2D6,1,01.05.2024,12:00:00.0...': field 7 (date): "
                         "'01.05.2024' is not YYYY/MM/DD");
    }
    EXPECT_TRUE(calls.published.empty());
}

// ---------------------------------------------------------------------------------------------
// The progress line

TEST(LiveProgressTest, SaysTheCountsAndEachLayersFarthestRange) {
    SurveySettings noConfirm = settings();
    noConfirm.confirm = false;
    SurveyAccumulator survey(noConfirm);
    std::uint64_t number = 0;
    // 1,234 reports of two aircraft, the farthest a degree and two degrees north.
    for (int i = 0; i < 1232; ++i)
        survey.addLine(positionLine("4CA2D6", i % 60, 37000, 51.9, -0.5), "feed", ++number);
    survey.addLine(positionLine("4CA2D6", 0, 37000, 53.5, -0.5), "feed", ++number);
    survey.addLine(positionLine("40621D", 0, 5000, 52.5, -0.5), "feed", ++number);
    const auto nm = [](double lat) {
        return std::to_string(
            std::lround(coverage::inverse({kStation.lat, kStation.lon}, {lat, -0.5}).distanceM /
                        coverage::kMetresPerNauticalMile));
    };
    const std::string counts = "survey: 1,234 positions, 2 aircraft; farthest 25:" + nm(52.5) +
                               " 26:- 27:- 28:" + nm(53.5) + " 29:" + nm(53.5) + " NM";
    EXPECT_EQ(liveProgressText(LiveProgress{&survey, 12.0, true}), counts);
    EXPECT_EQ(liveProgressText(LiveProgress{&survey, 12.0, false}), counts + " (not connected)");

    SurveyAccumulator nothing(settings());
    EXPECT_EQ(liveProgressText(LiveProgress{&nothing, 0.0, true}),
              "survey: 0 positions, 0 aircraft; farthest 25:- 26:- 27:- 28:- 29:- NM");

    SurveyAccumulator one(noConfirm);
    one.addLine(positionLine("4CA2D6", 0, 37000, 51.9, -0.5), "feed", 1);
    EXPECT_TRUE(liveProgressText(LiveProgress{&one, 0.0, true})
                    .starts_with("survey: 1 position, 1 aircraft; farthest "));
}

} // namespace
} // namespace rangeconv::survey
