// The live page as a user runs it: `survey --serve` of a log and of a live feed (a server of the
// test on 127.0.0.1), `serve` of saved files that change, read over HTTP from 127.0.0.1 on the
// port the converter chose. What it writes is what it writes without the page; the page's
// statistics are those of `stats --json`, its downloads the bytes of `survey --as`.

#include "scripted_server.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::pollUntil;
using testing_support::ProgramRun;
using testing_support::readBytes;
using testing_support::RunSettings;
using testing_support::ScriptedServer;
using testing_support::Session;

const fs::path kSurveyData = fs::path(RANGECONV_TEST_DATA) / "survey_cli";
// small.log's station (see survey_cli_test).
constexpr const char* kLat = "51.47";
constexpr const char* kLon = "-0.4543";
// Given to each run in the test of the downloads, whose outputs are compared byte for byte.
constexpr const char* kTime = "2026-06-21T14:05:33";
// How long a wait may last before it counts as failed. The waits end as soon as their condition
// holds, so a generous limit costs a passing test nothing.
constexpr std::chrono::seconds kPatience{30};

// What httpGet makes of a reply. status stays 0 when there was no connection or no complete
// HTTP/1.1 head, so a check for 200 covers those cases as well.
struct Response {
    int status = 0;
    std::string body;
};

// One GET on 127.0.0.1, the connection closed after it; status 0 when it could not be made.
Response httpGet(std::uint16_t port, const std::string& path) {
    Response response;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return response;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // With "Connection: close" the server's closing marks the end of the reply, so the loop
        // below can read until then without knowing a length.
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            // One deadline for the whole reply. The short poll in the loop brings a silent
            // server's case back to this check every 100 ms.
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            char buffer[65536];
            while (std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                // Zero is the orderly end and a negative count an error; in both cases the bytes
                // received so far go on to the parsing below.
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    const std::size_t headEnd = received.find("\r\n\r\n");
    if (!received.starts_with("HTTP/1.1 ") || headEnd == std::string::npos)
        return response;
    // The three digits follow the nine characters of "HTTP/1.1 ": in "HTTP/1.1 200 OK" they are at
    // 9 to 11.
    response.status = std::stoi(received.substr(9, 3));
    // Header names may come in any case, so a lowered copy of the head is searched. The body is
    // cut from the bytes as received, since the tests compare it exactly.
    std::string head = received.substr(0, headEnd);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string body = received.substr(headEnd + 4);
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
        std::string whole;
        std::size_t at = 0;
        // Each chunk is its size in hex, CR LF, its bytes, CR LF. In "5\r\nhello\r\n0\r\n" the
        // first lineEnd is 1, the five bytes start at 3, and at becomes 1 + 2 + 5 + 2 = 10, where
        // the size 0 ends the loop. After a chunk that was cut short, at lies past the end, find()
        // gives npos and the loop ends too.
        for (;;) {
            const std::size_t lineEnd = body.find("\r\n", at);
            if (lineEnd == std::string::npos)
                break;
            const std::size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
            if (size == 0)
                break;
            whole += body.substr(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        body = whole;
    } else if (const std::size_t length = head.find("content-length: ");
               length != std::string::npos) {
        // 16 is the length of "content-length: ", and stoul stops at the CR after the digits.
        // Without the min, resize would fill a body that was cut short with zero bytes up to the
        // promised length.
        body.resize(std::min(body.size(), std::stoul(head.substr(length + 16))));
    }
    response.body = std::move(body);
    return response;
}

// The page's coverage document. No value means that the page did not answer with 200; a body that
// is not JSON gives a discarded value instead of an exception, since parse is told not to throw.
// The callers check for both before they look inside.
std::optional<json> coverageOf(std::uint16_t port) {
    const Response r = httpGet(port, "/api/coverage.json");
    if (r.status != 200)
        return std::nullopt;
    return json::parse(r.body, nullptr, false);
}

// A converter that goes astray must not outlive the test.
class Converter {
  public:
    Converter(const fs::path& binary, std::vector<std::string> args, RunSettings settings)
        : settings_(std::move(settings)) {
        fs::create_directories(settings_.captures);
        pid_ = testing_support::startProgram(binary, std::move(args), settings_);
    }
    // ended() comes first because a reaped child's pid may belong to another process by now, which
    // the kill would hit. The blocking waitpid after SIGKILL collects the child, so that no zombie
    // is left.
    ~Converter() {
        if (pid_ > 0 && !ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Asks without blocking and remembers a yes: a child can be reaped once, and a later waitpid
    // for it would fail instead of returning pid_. status_ holds the exit status from the first
    // yes on.
    bool ended() {
        reaped_ = reaped_ || ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return reaped_;
    }
    // What the converter has said so far. The file is read anew on each call, so that a wait can
    // poll it while the program runs; before the file exists the text is empty.
    std::string err() const {
        const fs::path file = settings_.captures / "stderr";
        return fs::exists(file) ? readBytes(file.string()) : std::string();
    }

    // The port of "rangeconv: the page is at http://127.0.0.1:PORT/", once it is said.
    std::uint16_t port() {
        const std::string said = "rangeconv: the page is at http://127.0.0.1:";
        std::uint16_t port = 0;
        // Ends early when the converter has exited. The port is then still 0, and the callers
        // assert on that with the converter's stderr as the message.
        pollUntil(
            [&] {
                const std::string text = err();
                const std::size_t at = text.find(said);
                // The number counts only once the "/" and the LF behind it are there: the file may
                // be read in the middle of a write, and "80" of "8080/" would pass for a port.
                // stoi itself stops at the slash.
                if (at != std::string::npos && text.find("/\n", at) != std::string::npos)
                    port = static_cast<std::uint16_t>(std::stoi(text.substr(at + said.size())));
                return port != 0 || ended();
            },
            kPatience);
        return port;
    }

    // Stops it as Ctrl-C would (Wine turns SIGINT into the console's Ctrl-C event); true when
    // it then ended by itself with status 0.
    bool stop() {
        const int signal = testing_support::testingWindowsBuild() ? SIGINT : SIGTERM;
        if (pid_ <= 0 || ::kill(pid_, signal) != 0)
            return false;
        if (!pollUntil([&] { return ended(); }, kPatience))
            return false;
        // Death by the signal does not pass: the converter has to catch it and exit by itself.
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }

  private:
    RunSettings settings_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// The search goes on behind the inserted text, so a to that contains from is not replaced again.
// from must not be empty: it would match at every place and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of a text that do not contain part.
std::string without(const std::string& text, const std::string& part) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The + 1 takes the LF along, so that the kept lines join as they stood.
        const std::string line = text.substr(start, end - start + 1);
        if (line.find(part) == std::string::npos)
            kept += line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return kept;
}

// Gives each test a scratch directory of its own. The converter runs in its work directory, which
// starts with small.log and first.log, the log's first half; what the program says is captured
// beside that directory, so the tests can check work for files that a run must not write.
class ServeCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        scratch_.emplace("serve_cli");
        work_ = scratch_->path() / "work";
        fs::create_directory(work_);
        fs::copy_file(kSurveyData / "small.log", work_ / "small.log");
        const std::string log = readBytes((kSurveyData / "small.log").string());
        std::size_t cut = 0;
        // Each turn moves cut to the start of the next line, just behind an LF, and the next
        // search starts there. After 18 turns the log's 36 lines are split into two halves of 18,
        // which the live test sends over two connections.
        for (int line = 0; line < 18; ++line)
            cut = log.find('\n', cut) + 1;
        firstHalf_ = log.substr(0, cut);
        secondHalf_ = log.substr(cut);
        testing_support::writeBytes(work_ / "first.log", firstHalf_);
    }

    // Each name gets a captures directory of its own. A Converter may still be running while run()
    // or statsOf() start the program again, and their output must not overwrite the one being
    // polled.
    RunSettings settings(const std::string& captures) const {
        RunSettings s;
        s.cwd = work_;
        s.captures = scratch_->path() / ("captures-" + captures);
        fs::create_directories(s.captures);
        return s;
    }

    // Runs the converter to its end, where Converter leaves it running. The default captures name
    // is reused from run to run, which works because they come one after another.
    ProgramRun run(std::vector<std::string> args, const std::string& captures = "run") const {
        return testing_support::runProgram(binary_, std::move(args), settings(captures));
    }

    // What `stats --json` says of each layer of an outline file, as the page's stats say it.
    std::vector<json> statsOf(const std::string& file) const {
        const ProgramRun r = run({"stats", file, "--lat", kLat, "--lon", kLon, "--json"}, "stats");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<json> layers;
        const json stats = json::parse(r.out);
        for (json layer : stats["layers"]) {
            // The page's stats objects carry neither the layer nor its name, so both go before the
            // two are compared. layer is a copy, and the parsed document stays as it was.
            layer.erase("layer");
            layer.erase("name");
            layers.push_back(layer);
        }
        return layers;
    }

    // The stats of each layer in the page's order, in the same form as statsOf gives them, so that
    // the two can be compared with ==.
    static std::vector<json> pageStats(const json& coverage) {
        std::vector<json> layers;
        for (const json& layer : coverage["layers"])
            layers.push_back(layer["stats"]);
        return layers;
    }

    fs::path binary_;
    // Empty until SetUp has found the converter, as the directory is made there and not with the
    // fixture.
    std::optional<testing_support::ScratchDir> scratch_;
    fs::path work_;
    std::string firstHalf_;
    std::string secondHalf_;
};

// The survey of a log writes and says what it does without the page; the page then shows its
// result, done, and offers it as each --as would write it, until stopped.
TEST_F(ServeCliTest, ALogsSurveyStaysOnThePageUntilStopped) {
    // The arguments common to the plain run, the served one and the run for each download, so that
    // these differ just in their output options and --serve.
    const std::vector<std::string> survey{"survey", "small.log", "--lat",  kLat,
                                          "--lon",  kLon,        "--time", kTime};
    std::vector<std::string> plainArgs = survey;
    plainArgs.insert(plainArgs.end(), {"-o", "plain.out"});
    const ProgramRun plain = run(plainArgs);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;

    std::vector<std::string> servedArgs = survey;
    // Port 0 leaves the choice to the system, so that tests running side by side do not collide;
    // served.port() then reads the port from stderr.
    servedArgs.insert(servedArgs.end(), {"-o", "served.out", "--serve", "127.0.0.1:0"});
    Converter served(binary_, servedArgs, settings("served"));
    const std::uint16_t port = served.port();
    ASSERT_NE(port, 0) << served.err();
    // Waits for the message and not for the exit, since with --serve the process stays after the
    // survey. The outline is compared once this has been said.
    ASSERT_TRUE(pollUntil(
        [&] { return served.err().find("the survey is done") != std::string::npos; }, kPatience))
        << served.err();
    // Compared inside EXPECT_TRUE, so that a difference does not print both files whole.
    EXPECT_TRUE(readBytes((work_ / "served.out").string()) ==
                readBytes((work_ / "plain.out").string()))
        << "the page changed the outline";
    // Without the lines that speak of the page, the served run must have said exactly what the
    // plain one did.
    EXPECT_EQ(without(served.err(), " the page "), plain.err);

    const std::optional<json> coverage = coverageOf(port);
    ASSERT_TRUE(coverage && !coverage->is_discarded());
    EXPECT_EQ((*coverage)["state"], "done");
    EXPECT_EQ((*coverage)["survey"]["kind"], "logs");
    EXPECT_EQ((*coverage)["survey"]["inputs"], json::array({"small.log"}));
    EXPECT_EQ((*coverage)["survey"]["counts"]["lines"], 36);
    EXPECT_EQ(pageStats(*coverage), statsOf("plain.out"));

    struct Case {
        const char* download;
        std::vector<std::string> as;
    };
    // The format stands at index 1 of as, where the failure message below takes it from.
    const Case cases[] = {
        {"coverage.out", {"--as", "out"}},
        {"coverage.kml", {"--as", "kml"}},
        {"coverage.geojson", {"--as", "geojson"}},
        {"coverage.svg", {"--as", "svg"}},
        {"coverage-stats.txt", {"--as", "stats"}},
        {"coverage-stats.json", {"--as", "stats", "--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        std::vector<std::string> args = survey;
        args.insert(args.end(), c.as.begin(), c.as.end());
        args.insert(args.end(), {"-o", c.download, "--quiet"});
        const ProgramRun written = run(args);
        ASSERT_EQ(written.exitCode, 0) << written.err;
        // Asked for after the survey is done: each download is compared with a file that a
        // separate run of the same survey writes under the same name.
        const Response r = httpGet(port, std::string("/download/") + c.download);
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.body == readBytes((work_ / c.download).string()))
            << "the download differs from what survey " << c.as[1] << " writes";
    }
    EXPECT_TRUE(served.stop()) << served.err();
}

// A log that comes slowly (a decoder's output through a pipe) shows on the page as it is read,
// not only once it has ended. The survey takes a pipe in blocks of a megabyte: the first part
// is a few of them.
TEST_F(ServeCliTest, ALogShowsOnThePageWhileItIsRead) {
    const std::string log = readBytes((kSurveyData / "small.log").string());
    std::string first;
    // Whole copies of the log are added until 3 << 20, that is 3145728 bytes, are reached, so
    // first exceeds that by less than one copy.
    while (first.size() < (std::size_t{3} << 20))
        first += log;
    const int firstLines = static_cast<int>(std::count(first.begin(), first.end(), '\n'));
    int ends[2];
    // O_CLOEXEC keeps the write end out of the converter. If it inherited ends[1], its own copy
    // would hold the pipe open, and it would wait for the end of its input for good.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    RunSettings s = settings("pipe");
    s.stdinFd = ends[0];
    Converter served(
        binary_,
        {"survey", "-", "--lat", kLat, "--lon", kLon, "-o", "piped.out", "--serve", "127.0.0.1:0"},
        s);
    ::close(ends[0]);
    const std::uint16_t port = served.port();
    ASSERT_NE(port, 0) << served.err();
    const auto send = [&](const std::string& bytes) {
        // A write to a blocking pipe returns once every byte is in, unless a signal or an error
        // cuts it short, so the count must be the full size.
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    // On a thread of its own: a pipe holds far less than three megabytes, so the write blocks
    // until the converter has read most of them, and meanwhile this thread has to watch the page.
    std::thread writer([&] { send(first); });
    std::optional<json> seen;
    // Polls the page until its count of lines satisfies the condition in the given state. It also
    // ends, with true, when the converter has exited, so as not to sit out the limit. seen keeps
    // the last answer for the checks and messages that follow.
    const auto pageShows = [&](const std::function<bool(const json& lines)>& lines,
                               const char* state) {
        return pollUntil(
            [&] {
                seen = coverageOf(port);
                return (seen && !seen->is_discarded() &&
                        lines((*seen)["survey"]["counts"]["lines"]) && (*seen)["state"] == state) ||
                       served.ended();
            },
            kPatience);
    };
    // The count may reach firstLines but not pass it, as nothing more has been sent. The state
    // must still be "surveying" because the write end is open and the log has not ended.
    EXPECT_TRUE(pageShows([&](const json& n) { return n > 0 && n <= firstLines; }, "surveying"))
        << (seen ? (*seen)["survey"].dump() : "") << served.err();
    // The first part has to be in the pipe before this thread writes to it, or the bytes of the
    // two could mix.
    writer.join();
    // The close after this send gives the converter its end of input; the log is not over before
    // that, and the page cannot be "done".
    send(log);
    ::close(ends[1]);
    EXPECT_TRUE(pageShows([&](const json& n) { return n == firstLines + 36; }, "done"))
        << (seen ? (*seen)["survey"].dump() : "") << served.err();
    // pageShows is true for a converter that has exited as well, so this check tells the two
    // apart.
    EXPECT_FALSE(served.ended()) << served.err();
    EXPECT_EQ((*seen)["survey"]["inputs"], json::array({"standard input"}));
    EXPECT_TRUE(served.stop()) << served.err();
}

// A live survey's page shows each report soon after it came, the connection as it stands, and
// what the survey writes at the end is what it writes without the page.
TEST_F(ServeCliTest, ALiveSurveyShowsWhatComesAndWritesTheSameBytes) {
    // Set by the test and read on the server's thread, hence atomic. It is declared before the
    // server, whose first session refers to it, so that it is destroyed after that thread has been
    // joined.
    std::atomic<bool> dropFirst{false};
    // The first connection delivers 18 lines and stays open until dropFirst is set. The converter
    // must then connect again to get the other 18, and that connection is held, so the survey is
    // not cut off a second time.
    const ScriptedServer server(
        {Session{{firstHalf_}, Session::End::Close, [&] { return dropFirst.load(); }},
         Session{{secondHalf_}, Session::End::Hold}});
    const std::string name = "127.0.0.1:" + std::to_string(server.port());

    const ProgramRun fromLog =
        run({"survey", "small.log", "--lat", kLat, "--lon", kLon, "-o", "log.out"});
    ASSERT_EQ(fromLog.exitCode, 0) << fromLog.err;
    // The two outlines may differ in the source they name and in nothing else. With "{ Log
    // small.log }" turned into the live name, the log's outline is what the live survey has to
    // write.
    testing_support::writeBytes(work_ / "expected.out",
                                replaced(readBytes((work_ / "log.out").string()),
                                         "{ Log small.log }", "{ Live " + name + " }"));
    const std::vector<json> expectedStats = statsOf("expected.out");

    // stop() is what ends this survey below; --duration sets the bound for it.
    Converter live(binary_,
                   {"survey", "--connect", name, "--duration", "60s", "--lat", kLat, "--lon", kLon,
                    "-o", "live.out", "--serve", "127.0.0.1:0"},
                   settings("live"));
    const std::uint16_t port = live.port();
    ASSERT_NE(port, 0) << live.err();

    std::optional<json> seen;
    // The count runs on over both connections: 18 lines after the first session, 36 after the
    // second. As in the pipe's test, a converter that has exited also ends the wait with true.
    const auto pageShows = [&](int lines, bool connected) {
        return pollUntil(
            [&] {
                seen = coverageOf(port);
                return (seen && !seen->is_discarded() &&
                        (*seen)["survey"]["counts"]["lines"] == lines &&
                        (*seen)["survey"]["connected"] == connected) ||
                       live.ended();
            },
            kPatience);
    };
    ASSERT_TRUE(pageShows(18, true)) << (seen ? seen->dump().substr(0, 600) : "") << live.err();
    EXPECT_EQ((*seen)["state"], "surveying");
    EXPECT_EQ((*seen)["survey"]["kind"], "live");
    EXPECT_EQ((*seen)["survey"]["live"], name);
    // Keeps the later comparison meaningful: if half the log already gave the final stats, finding
    // them at 36 lines would show nothing about the second half.
    EXPECT_NE(pageStats(*seen), expectedStats) << "the first half already shows it all";

    // Lets the server close the first connection. The converter has to come back without help, and
    // its count has to go on from 18 and not start again.
    dropFirst = true;
    ASSERT_TRUE(pageShows(36, true)) << (seen ? seen->dump().substr(0, 600) : "") << live.err();
    EXPECT_FALSE(live.ended()) << live.err();
    EXPECT_EQ(pageStats(*seen), expectedStats);

    // The outline is read after the stop, when the process has ended and its writing is over.
    EXPECT_TRUE(live.stop()) << live.err();
    EXPECT_TRUE(readBytes((work_ / "live.out").string()) ==
                readBytes((work_ / "expected.out").string()))
        << "the live outline differs from the log's";
}

// serve shows saved results and reads a file again when it changes; a change that does not
// read leaves the page as it was, said once.
TEST_F(ServeCliTest, ServeFollowsAFileThatChanges) {
    // Makes two saved results, one of the log's first half and one of all of it, to be swapped
    // under the running page.
    for (const auto& [log, out] :
         {std::pair{"first.log", "first.out"}, {"small.log", "full.out"}}) {
        const ProgramRun r = run({"survey", log, "--lat", kLat, "--lon", kLon, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // The page follows a copy, so that first.out and full.out stay whole for the comparisons.
    fs::copy_file(work_ / "first.out", work_ / "shown.out");
    const std::vector<json> firstStats = statsOf("first.out");
    const std::vector<json> fullStats = statsOf("full.out");
    // If the two were equal, the wait for the full stats below would end at once, without the file
    // having been read again.
    ASSERT_NE(firstStats, fullStats);

    Converter serving(
        binary_, {"serve", "shown.out", "--lat", kLat, "--lon", kLon, "--serve", "127.0.0.1:0"},
        settings("serve"));
    const std::uint16_t port = serving.port();
    ASSERT_NE(port, 0) << serving.err();
    // A single request and not a wait: once the address has been said, the page must already hold
    // the file.
    std::optional<json> seen = coverageOf(port);
    ASSERT_TRUE(seen && !seen->is_discarded());
    EXPECT_EQ((*seen)["state"], "following");
    EXPECT_EQ((*seen)["survey"]["kind"], "files");
    EXPECT_EQ((*seen)["survey"]["inputs"], json::array({"shown.out"}));
    EXPECT_EQ(pageStats(*seen), firstStats);

    // Replaced in one step, as --every and the file writers do.
    fs::copy_file(work_ / "full.out", work_ / "shown.tmp");
    // Both names are in work_, so the rename stays within one file system and swaps the file in
    // one step. The converter sees the old file or the new one, not a half-written mix.
    fs::rename(work_ / "shown.tmp", work_ / "shown.out");
    ASSERT_TRUE(pollUntil(
        [&] {
            seen = coverageOf(port);
            return (seen && !seen->is_discarded() && pageStats(*seen) == fullStats) ||
                   serving.ended();
        },
        kPatience))
        << serving.err();
    // Kept for the check after the broken write: an unchanged version then shows that the failed
    // read has put nothing new on the page.
    const json versionRead = (*seen)["version"];

    // Cut off half-way, as a writer in place leaves it for a moment.
    const std::string full = readBytes((work_ / "full.out").string());
    testing_support::writeBytes(work_ / "shown.out", full.substr(0, full.size() / 3));
    const std::string keeps = "; the page keeps what it held before";
    // Waits for the message before asking the page again. An earlier answer with the old stats
    // might just mean that the change had not been noticed yet.
    ASSERT_TRUE(
        pollUntil([&] { return serving.err().find(keeps) != std::string::npos; }, kPatience))
        << serving.err();
    seen = coverageOf(port);
    ASSERT_TRUE(seen && !seen->is_discarded());
    EXPECT_EQ(pageStats(*seen), fullStats);
    EXPECT_EQ((*seen)["version"], versionRead);

    EXPECT_TRUE(serving.stop()) << serving.err();
    // Read after the process has ended, when no more can be added. find and rfind give the same
    // place when the text is there once, and the wait above has shown that it is there.
    const std::string err = serving.err();
    EXPECT_EQ(err.find(keeps), err.rfind(keeps)) << "said more than once:\n" << err;
}

// A socket of the test's own that listens on 127.0.0.1, on a port of the system's choosing.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The braces leave sin_port at 0, which asks the system for a free port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // port_ is set when all three calls succeed and stays 0 otherwise. Nothing is thrown,
        // unlike in ScriptedServer: the test asserts on the port instead.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port in use stops the run before anything is read or written: not even the missing merge
// file is noticed.
TEST_F(ServeCliTest, APortInUseStopsTheRunBeforeItBegins) {
    // Lives until the test ends, so that the address stays taken through each run.
    const Listener taken;
    ASSERT_NE(taken.port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(taken.port());
    // The three ways to a page: the survey of a log, a live survey and saved files.
    const std::vector<std::vector<std::string>> runs{
        {"survey", "small.log", "--lat", kLat, "--lon", kLon, "--merge", "missing.out", "-o",
         "new.out", "--serve", address},
        {"survey", "--connect", "127.0.0.1:1", "--lat", kLat, "--lon", kLon, "-o", "new.out",
         "--serve", address},
        {"serve", "small.log", "--lat", kLat, "--lon", kLon, "--serve", address},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ProgramRun r = run(args);
        // Status 1 is for a run that failed, where UsageErrors expects 2 for a command line that
        // is refused.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.starts_with("rangeconv: cannot serve on " + address + ": ")) << r.err;
        // A single line leaves the port's error as all that was said; a complaint about a later
        // step, such as the merge file, would add another.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(fs::exists(work_ / "new.out"));
    }
}

// The page's own files are read before the survey starts: a bad one stops it, and nothing is
// written.
TEST_F(ServeCliTest, ABadFileOfThePageStopsTheRunBeforeTheSurvey) {
    struct Case {
        const char* name;
        std::vector<std::string> more;
        // With an LF at its end this is the whole of stderr, otherwise a part that must occur in
        // it.
        std::string err;
    };
    const Case cases[] = {
        {"a log for a horizon",
         {"--theoretical", "small.log"},
         "rangeconv: small.log: not a heywhatsthat upintheair.json\n"},
        {"a missing compared file", {"--compare", "missing.out"}, "\"missing.out\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is a good one and port 0 can be bound, so the file named in more is all that is
        // wrong with the run.
        std::vector<std::string> args{"survey", "small.log", "--lat",   kLat,      "--lon",
                                      kLon,     "-o",        "new.out", "--serve", "127.0.0.1:0"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        if (c.err.ends_with("\n"))
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_TRUE(r.err.find(c.err) != std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The survey would have left new.out here, so its absence shows that the run stopped
        // before writing.
        EXPECT_FALSE(fs::exists(work_ / "new.out"));
    }
}

// Command lines that are refused with status 2. Files named in them, such as a.out or up.json, are
// not in work_, yet the expected messages speak of the options alone: the command line is judged
// before the files are looked for.
TEST_F(ServeCliTest, UsageErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message; // the first line, or its start where it ends in "..."
    };
    const std::vector<std::string> survey{"survey", "small.log", "--lat", kLat, "--lon", kLon};
    // Adds to a copy of a survey line that is complete in itself, so that each case fails for what
    // it adds and the cases do not pile up.
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = survey;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::string tilesError = " is not a tile URL: http:// or https://, with {z}, {x} and {y}";
    const Case cases[] = {
        {"not a port", with({"--serve", "eighty"}), "rangeconv: --serve: ..."},
        {"port too big", with({"--serve", "127.0.0.1:70000"}), "rangeconv: --serve: ..."},
        {"no port", with({"--serve", "127.0.0.1:"}), "rangeconv: --serve: ..."},
        {"tiles of another scheme",
         with({"--serve", "0", "--tiles", "ftp://t.example/{z}/{x}/{y}"}),
         "rangeconv: --tiles: 'ftp://t.example/{z}/{x}/{y}'" + tilesError},
        {"tiles without y", with({"--serve", "0", "--tiles", "https://t.example/{z}/{x}.png"}),
         "rangeconv: --tiles: 'https://t.example/{z}/{x}.png'" + tilesError},
        {"tiles of a file", with({"--serve", "0", "--tiles", "file:///tiles/{z}/{x}/{y}.png"}),
         "rangeconv: --tiles: 'file:///tiles/{z}/{x}/{y}.png'" + tilesError},
        {"compare without the page", with({"--compare", "earlier.out"}),
         "rangeconv: --compare is for the live page: give --serve [ADDR:]PORT"},
        {"theoretical without the page", with({"--theoretical", "up.json"}),
         "rangeconv: --theoretical is for the live page: give --serve [ADDR:]PORT"},
        {"tiles without the page", with({"--tiles", "https://t.example/{z}/{x}/{y}.png"}),
         "rangeconv: --tiles is for the live page: give --serve [ADDR:]PORT"},
        {"the page of a classic command",
         {"kml", "d012.dat", "--serve", "8080"},
         "rangeconv: option '--serve' is not valid for command 'kml'"},
        {"the page of a map",
         {"stats", "x.out", "--serve", "8080"},
         "rangeconv: option '--serve' is not valid for command 'stats'"},
        {"serve without the page",
         {"serve", "a.out", "--lat", kLat, "--lon", kLon},
         "rangeconv: serve needs --serve [ADDR:]PORT"},
        {"serve without inputs",
         {"serve", "--lat", kLat, "--lon", kLon, "--serve", "0"},
         "rangeconv: serve needs INPUT files: the saved results to show"},
        {"serve without the station",
         {"serve", "a.out", "--serve", "0"},
         "rangeconv: serve needs the station: give --lat and --lon"},
        {"serve of standard input",
         {"serve", "-", "--lat", kLat, "--lon", kLon, "--serve", "0"},
         "rangeconv: serve reads its inputs again when they change: standard input cannot be one"},
        {"serve of standard input twice",
         {"serve", "a.out", "--lat", kLat, "--lon", kLon, "--serve", "0", "--compare", "-",
          "--theoretical", "-"},
         "rangeconv: standard input can be read only once"},
        {"serve writes no file",
         {"serve", "a.out", "--lat", kLat, "--lon", kLon, "--serve", "0", "-o", "x.out"},
         "rangeconv: option '-o' is not valid for command 'serve'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // Without an LF find gives npos, and substr takes the whole text.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        // Taking 3 off drops the dots: "rangeconv: --serve: ..." asks for a first line that starts
        // with "rangeconv: --serve: " and leaves the rest open.
        if (c.message.ends_with("..."))
            EXPECT_TRUE(first.starts_with(c.message.substr(0, c.message.size() - 3))) << r.err;
        else
            EXPECT_EQ(first, c.message);
        // The hint has to be the last line. Together with the check of the first line this fixes
        // both ends of stderr and leaves open what stands between them.
        EXPECT_TRUE(r.err.ends_with("Try 'rangeconv --help' for more information.\n")) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

} // namespace
} // namespace rangeconv
