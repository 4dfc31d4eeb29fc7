// A real decoder between the frames and the survey: Debian's dump1090-mutability, network
// only, on loopback. The test encodes airborne position frames of aircraft flying straight
// away from the station, feeds them to the decoder's raw input port and reads what the
// decoder makes of them on its SBS port: first with a plain socket, then through
// `rangeconv survey --connect`, whose outline must end where the aircraft were last.
#include "adsb_frames.h"
#include "coverage/geodesy.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
namespace adsb = testing_support::adsb;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr coverage::LatLon kStation{-17.7553, 177.4431}; // east of it lies the antimeridian
constexpr int kFramesPerFlight = 8;
constexpr double kStepNm = 0.05;    // between frames: 600 kt at the pause below
constexpr auto kFramePause = 300ms; // the decoder stamps lines with its own clock
// CPR's 17 bits resolve about 5 m; the decoder prints five decimals, about 1 m more.
constexpr double kDecodedWithinM = 6;

// An aircraft flying straight away from the station on a bearing, its last frame the farthest.
struct Flight {
    const char* name;
    std::uint32_t icao;
    double bearing;
    double farthestNm;
    int altitudeFt;
    int layer; // the classic layer of its altitude
};
const Flight kFlights[] = {
    {"north-east, over the antimeridian", 0xC81A01, 45, 240, 37000, 28},
    {"south-east", 0xC81A02, 135, 120.4, 25000, 27},
    {"south-west", 0xC81A03, 225, 60.2, 15025, 26},
    {"north-west, low", 0xC81A04, 315, 30.6, 5000, 25},
    {"a hair west of north: bucket 0", 0xC81A05, 359.7, 200.25, 32000, 28},
};

coverage::LatLon positionOf(const Flight& flight, int frame) {
    const double nm = flight.farthestNm - (kFramesPerFlight - 1 - frame) * kStepNm;
    return coverage::direct(kStation, flight.bearing, nm * coverage::kMetresPerNauticalMile);
}

double metresBetween(coverage::LatLon a, coverage::LatLon b) {
    return coverage::inverse(a, b).distanceM;
}

std::optional<fs::path> findDecoder() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / "dump1090-mutability";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// A port nothing listens on now: the system's choice for port 0.
std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "cannot bind a loopback port";
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

class Connection {
  public:
    Connection() = default;
    explicit Connection(int fd) : fd_(fd) {}
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Connection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

Connection connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return Connection(fd);
    if (fd >= 0)
        ::close(fd);
    return {};
}

bool sendAll(const Connection& to, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(to.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the process has ended, without reaping it (waitForProgram does that).
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Established connections whose local end is the port: the clients a server on it has.
int connectionsTo(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        if (colon != std::string::npos && state == "01" &&
            std::stoul(local.substr(colon + 1), nullptr, 16) == port)
            ++count;
    }
    return count;
}

// dump1090-mutability on loopback with a raw input port and an SBS port, every other port
// it would open closed.
class Decoder {
  public:
    Decoder(const fs::path& program, const fs::path& folder) {
        settings_.cwd = folder;
        settings_.captures = folder;
        // A port taken between freePort() and the decoder's bind makes it exit: try afresh.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            rawPort_ = freePort();
            sbsPort_ = freePort();
            if (rawPort_ == 0 || sbsPort_ == 0 || rawPort_ == sbsPort_)
                continue;
            pid_ = testing_support::startProgram(
                program,
                {"--net-only", "--net-bind-address", "127.0.0.1", "--net-ri-port",
                 std::to_string(rawPort_), "--net-sbs-port", std::to_string(sbsPort_),
                 "--net-ro-port", "0", "--net-bi-port", "0", "--net-bo-port", "0",
                 "--net-heartbeat", "0", "--quiet"},
                settings_);
            const auto deadline = Clock::now() + 10s;
            while (Clock::now() < deadline && !hasEnded(pid_)) {
                if (connectTo(rawPort_) && connectTo(sbsPort_)) {
                    running_ = true;
                    break;
                }
                std::this_thread::sleep_for(20ms);
            }
            if (!running_)
                stop();
        }
    }
    ~Decoder() { stop(); }

    bool running() const { return running_; }
    std::uint16_t rawPort() const { return rawPort_; }
    std::uint16_t sbsPort() const { return sbsPort_; }
    std::string log() const { return log_; }

  private:
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const testing_support::ProgramRun run = testing_support::waitForProgram(pid_, settings_);
        log_ = run.out + run.err;
        pid_ = -1;
    }

    testing_support::RunSettings settings_;
    pid_t pid_ = -1;
    bool running_ = false;
    std::uint16_t rawPort_ = 0;
    std::uint16_t sbsPort_ = 0;
    std::string log_;
};

// One SBS line cut into its fields.
using Fields = std::vector<std::string>;

Fields fieldsOf(const std::string& line) {
    Fields fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// The decoder's SBS stream, read as it comes.
class SbsReader {
  public:
    explicit SbsReader(std::uint16_t port) : connection_(connectTo(port)) {}
    explicit operator bool() const { return static_cast<bool>(connection_); }

    /// Reads until done() holds for the lines so far or the time is up; false on the latter.
    template <typename Done> bool readUntil(Done done, std::chrono::milliseconds patience) {
        const auto deadline = Clock::now() + patience;
        while (!done(lines_)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                return false;
            pollfd want{connection_.fd(), POLLIN, 0};
            if (::poll(&want, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(connection_.fd(), buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            pending_.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending_.find('\n')) != std::string::npos) {
                std::string line = pending_.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                else
                    lfOnly_ = true;
                lines_.push_back(line);
                pending_.erase(0, end + 1);
            }
        }
        return true;
    }

    const std::vector<std::string>& lines() const { return lines_; }
    bool sawBareLf() const { return lfOnly_; }
    std::string text() const {
        std::string all;
        for (const std::string& line : lines_)
            all += line + "\n";
        return all;
    }

  private:
    Connection connection_;
    std::string pending_;
    std::vector<std::string> lines_;
    bool lfOnly_ = false;
};

std::string hexAddress(std::uint32_t icao) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", icao);
    return text;
}

// The MSG,3 lines of one aircraft.
std::vector<Fields> positionLinesOf(const std::vector<std::string>& lines, std::uint32_t icao) {
    std::vector<Fields> found;
    for (const std::string& line : lines) {
        Fields fields = fieldsOf(line);
        if (fields.size() == 22 && fields[0] == "MSG" && fields[1] == "3" &&
            fields[4] == hexAddress(icao))
            found.push_back(std::move(fields));
    }
    return found;
}

// Every flight's frames have come back as lines with a position.
bool allFlightsDecoded(const std::vector<std::string>& lines) {
    for (const Flight& flight : kFlights)
        if (positionLinesOf(lines, flight.icao).size() < kFramesPerFlight)
            return false;
    return true;
}

class Dump1090Survey : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto program = findDecoder();
        if (!program)
            GTEST_SKIP() << "dump1090-mutability is not installed "
                            "(apt-get install dump1090-mutability; scripts/setup.sh does it)";
        fs::create_directory(scratch_.path() / "decoder");
        decoder_.emplace(*program, scratch_.path() / "decoder");
        ASSERT_TRUE(decoder_->running()) << "dump1090-mutability did not start listening:\n"
                                         << decoder_->log();
    }

    // Sends one frame of an address not otherwise used until the reader sees its line: from
    // then on the decoder passes lines to every client it had accepted before. A single even
    // frame never gives a position, so nothing else reading the stream counts it.
    void markStream(SbsReader& reader, const Connection& raw) {
        const std::uint32_t icao = 0xE00000 + markers_++;
        const std::string frame = adsb::rawLine(adsb::airbornePositionFrame(
            {.icao = icao, .typeCode = 11, .altitudeFt = 1000, .lat = 0.5, .lon = 0.5}));
        const auto seen = [&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (line.find("," + hexAddress(icao) + ",") != std::string::npos)
                    return true;
            return false;
        };
        for (int attempt = 0; attempt < 50 && !seen(reader.lines()); ++attempt) {
            ASSERT_TRUE(sendAll(raw, frame + "\n"));
            reader.readUntil(seen, 200ms);
        }
        ASSERT_TRUE(seen(reader.lines())) << "the decoder printed nothing for a frame";
    }

    // The flights' frames, the flights taking turns, each flight's frames kFramePause apart.
    void flyAll(const Connection& raw) {
        for (int frame = 0; frame < kFramesPerFlight; ++frame) {
            std::string batch;
            for (const Flight& flight : kFlights) {
                const coverage::LatLon at = positionOf(flight, frame);
                batch += adsb::rawLine(adsb::airbornePositionFrame({.icao = flight.icao,
                                                                    .typeCode = 11,
                                                                    .altitudeFt = flight.altitudeFt,
                                                                    .lat = at.lat,
                                                                    .lon = at.lon,
                                                                    .odd = frame % 2 == 1})) +
                         "\n";
            }
            ASSERT_TRUE(sendAll(raw, batch));
            std::this_thread::sleep_for(kFramePause);
        }
    }

    testing_support::ScratchDir scratch_{"dump1090_survey"};
    std::optional<Decoder> decoder_;
    std::uint32_t markers_ = 0;
};

// What the decoder prints for the frames: a first MSG,3 without position (one frame cannot
// be decoded alone), then each frame's position, close to where it was encoded.
TEST_F(Dump1090Survey, DecoderPrintsTheEncodedPositions) {
    SbsReader reader(decoder_->sbsPort());
    ASSERT_TRUE(reader);
    const Connection raw = connectTo(decoder_->rawPort());
    ASSERT_TRUE(raw);
    markStream(reader, raw);
    flyAll(raw);
    ASSERT_TRUE(reader.readUntil(allFlightsDecoded, 10s)) << reader.text();
    EXPECT_FALSE(reader.sawBareLf()) << "SBS lines end in CR LF";

    for (const Flight& flight : kFlights) {
        SCOPED_TRACE(flight.name);
        const std::vector<Fields> lines = positionLinesOf(reader.lines(), flight.icao);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFramesPerFlight)) << reader.text();
        EXPECT_EQ(lines[0][14], "");
        EXPECT_EQ(lines[0][15], "");
        for (int frame = 0; frame < kFramesPerFlight; ++frame) {
            const Fields& fields = lines[static_cast<std::size_t>(frame)];
            EXPECT_EQ(fields[11], std::to_string(flight.altitudeFt));
            EXPECT_EQ(fields[21], "0") << "on the ground";
            if (frame == 0)
                continue;
            const coverage::LatLon decoded{std::stod(fields[14]), std::stod(fields[15])};
            EXPECT_LE(metresBetween(decoded, positionOf(flight, frame)), kDecodedWithinM)
                << "frame " << frame << ": " << fields[14] << "," << fields[15];
        }
    }
}

// One record of a layered outline: bucket k's distance and position.
struct Record {
    double distanceNm = 0;
    coverage::LatLon position;
};
using Layers = std::map<int, std::map<int, Record>>;

// The layers of an outline written as `out`: "$TYPE=25" lines, each followed by records of
// "{ trk=000 d=223.0 }" and a position line such as "-15.123456-179.654321".
Layers readLayers(const std::string& text, std::string& problems) {
    Layers layers;
    std::istringstream in(text);
    std::string line;
    int layer = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("$TYPE=", 0) == 0) {
            layer = std::stoi(line.substr(6));
            continue;
        }
        int trk = -1;
        double d = 0;
        if (layer == 0 || std::sscanf(line.c_str(), "{ trk=%d d=%lf }", &trk, &d) != 2)
            continue;
        std::string position;
        std::getline(in, position);
        if (!position.empty() && position.back() == '\r')
            position.pop_back();
        const std::size_t sign = position.find_first_of("+-", 1);
        if (sign == std::string::npos) {
            problems += "no position after: " + line + "\n";
            continue;
        }
        layers[layer][trk] = {
            d, {std::stod(position.substr(0, sign)), std::stod(position.substr(sign))}};
    }
    return layers;
}

// The survey listening to the decoder: each flight's last position, and nothing else, is in
// its band's layer and in layer 29 on its bearing.
TEST_F(Dump1090Survey, SurveyThroughTheDecoder) {
    const fs::path converter = testing_support::converterBinary();
    ASSERT_FALSE(converter.empty());
    SbsReader reader(decoder_->sbsPort());
    ASSERT_TRUE(reader);
    const Connection raw = connectTo(decoder_->rawPort());
    ASSERT_TRUE(raw);
    markStream(reader, raw);

    fs::create_directory(scratch_.path() / "survey");
    testing_support::RunSettings inSurvey;
    inSurvey.cwd = scratch_.path() / "survey";
    inSurvey.captures = inSurvey.cwd;
    const std::string source = "127.0.0.1:" + std::to_string(decoder_->sbsPort());
    const pid_t survey = testing_support::startProgram(converter,
                                                       {"survey", "--connect", source, "--duration",
                                                        "20s", "-o", "coverage.out", "--as", "out",
                                                        "--lat", "-17.7553", "--lon", "177.4431"},
                                                       inSurvey);
    ASSERT_GT(survey, 0);
    // The survey's connection, besides the reader's; the Windows build starts slowly under Wine.
    const auto deadline = Clock::now() + 15s;
    while (connectionsTo(decoder_->sbsPort()) < 2 && Clock::now() < deadline && !hasEnded(survey))
        std::this_thread::sleep_for(50ms);
    const bool connected = connectionsTo(decoder_->sbsPort()) >= 2;
    if (connected) {
        markStream(reader, raw);
        flyAll(raw);
        EXPECT_TRUE(reader.readUntil(allFlightsDecoded, 10s)) << reader.text();
    }
    // It ends by itself after its 20 s.
    const auto end = Clock::now() + 60s;
    while (!hasEnded(survey) && Clock::now() < end)
        std::this_thread::sleep_for(100ms);
    if (!hasEnded(survey))
        ::kill(survey, SIGKILL);
    const testing_support::ProgramRun run = testing_support::waitForProgram(survey, inSurvey);
    ASSERT_TRUE(connected) << "the survey never connected to the decoder:\n" << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string text = testing_support::readBytes((inSurvey.cwd / "coverage.out").string());
    std::string problems;
    const Layers layers = readLayers(text, problems);
    EXPECT_EQ(problems, "");
    std::set<std::pair<int, int>> withData;
    for (const Flight& flight : kFlights) {
        SCOPED_TRACE(flight.name);
        const int bucket = static_cast<int>(std::lround(flight.bearing)) % 360;
        const coverage::LatLon farthest = positionOf(flight, kFramesPerFlight - 1);
        for (const int layer : {flight.layer, 29}) {
            SCOPED_TRACE(layer);
            withData.insert({layer, bucket});
            ASSERT_TRUE(layers.count(layer) && layers.at(layer).count(bucket)) << text;
            const Record& record = layers.at(layer).at(bucket);
            EXPECT_NEAR(record.distanceNm, flight.farthestNm,
                        0.05 + kDecodedWithinM / coverage::kMetresPerNauticalMile);
            EXPECT_LE(metresBetween(record.position, farthest), kDecodedWithinM)
                << record.position.lat << " " << record.position.lon;
        }
    }
    for (const int layer : {25, 26, 27, 28, 29}) {
        ASSERT_EQ(layers.count(layer), 1u) << "layer " << layer << " missing:\n" << text;
        EXPECT_EQ(layers.at(layer).size(), 360u) << "layer " << layer;
        for (const auto& [bucket, record] : layers.at(layer)) {
            if (!withData.count({layer, bucket})) {
                EXPECT_EQ(record.distanceNm, 440.0) << "layer " << layer << " bucket " << bucket;
            }
        }
    }
}

} // namespace
} // namespace rangeconv
