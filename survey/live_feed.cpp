#include "survey/live_feed.h"

#include "portable/local_time.h"
#include "portable/network.h"
#include "portable/stop_requests.h"
#include "survey/confirmation.h"
#include "survey/log_survey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

namespace rangeconv::survey {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks up from the socket to see a stop request or the deadline.
constexpr milliseconds kTick{100};
constexpr milliseconds kProgressEvery{250};
constexpr milliseconds kWatchEvery{250};
constexpr std::chrono::seconds kFirstPause{1};
constexpr std::chrono::seconds kLongestPause{60};
// What is kept of a line: enough for the reader to call a longer one malformed, as it does
// in a log, without memory growing.
constexpr std::size_t kLongestLine = kMaxSbsLineBytes + 1;
constexpr std::size_t kReadSize = 64 * 1024;
// The first state write comes soon after the start, so that a run killed early keeps its lines.
constexpr milliseconds kFirstSaveWithin{60 * 1000};
constexpr milliseconds kReleaseEvery{60 * 1000};

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result.append(text).push_back('"');
    return result;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes the whole argument too, so that the message shows what the user typed. A number too large
// for unsigned long is caught through error, one like 70000 by the range check; leading zeros
// pass, so "0080" gives 80.
std::uint16_t parsePort(std::string_view text, std::string_view whole) {
    unsigned long port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (!allDigits(text) || error != std::errc() || end != text.data() + text.size() || port < 1 ||
        port > 65535)
        throw std::invalid_argument(quoted(whole) + ": the port must be a number from 1 to 65535");
    return static_cast<std::uint16_t>(port);
}

// Cuts the stream into lines at LF (the SBS reader takes a CR before it); a line too long is
// cut off at the limit and fed as it is, its rest up to the LF skipped. A byte order mark at
// the stream's start is not its first line's.
class LineSplitter {
  public:
    /// A connection begins.
    void start() {
        drop();
        atStart_ = true;
    }

    template <typename Take> void feed(std::string_view bytes, Take&& take) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!skipping_) {
                const std::size_t room = kLongestLine - partial_.size();
                partial_.append(piece.substr(0, room));
                if (piece.size() > room) {
                    give(take);
                    partial_.clear();
                    skipping_ = true;
                }
            }
            if (end == std::string_view::npos)
                return;
            if (!skipping_)
                give(take);
            partial_.clear();
            skipping_ = false;
            bytes.remove_prefix(end + 1);
        }
    }

    /// The stream ended: what came of its last line is a line.
    template <typename Take> void end(Take&& take) {
        if (!partial_.empty() && !skipping_)
            give(take);
        drop();
    }

    void drop() {
        partial_.clear();
        skipping_ = false;
    }

  private:
    template <typename Take> void give(Take& take) {
        std::string_view line(partial_);
        if (atStart_)
            line = withoutByteOrderMark(line);
        atStart_ = false;
        take(line);
    }

    std::string partial_;
    bool skipping_ = false;
    bool atStart_ = true;
};

// This machine's local time, as a decoder stamps its lines.
std::int64_t localClockMs() {
    const std::int64_t ms = std::chrono::duration_cast<milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::tm local = portable::localTime(static_cast<std::time_t>(seconds));
    return sbsClockMs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec, static_cast<int>(ms - seconds * 1000));
}

class LiveRun {
  public:
    LiveRun(const LiveSource& source, std::optional<milliseconds> duration,
            SurveyAccumulator& survey, const LiveHooks& hooks, std::uint64_t firstLineNumber)
        : source_(source), name_(liveInputName(source)), survey_(survey), hooks_(hooks),
          start_(Clock::now()), nextRelease_(start_ + kReleaseEvery), lineNumber_(firstLineNumber) {
        if (duration)
            deadline_ = start_ + *duration;
        if (hooks.every && hooks.every->count() > 0)
            nextPublish_ = start_ + *hooks.every;
        if (hooks.save && hooks.saveEvery && hooks.saveEvery->count() > 0)
            nextSave_ = start_ + std::min(*hooks.saveEvery, kFirstSaveWithin);
        buffer_.resize(kReadSize);
    }

    void run() {
        std::chrono::seconds pause = kFirstPause;
        bool failedBefore = false;
        while (!stopping()) {
            std::string failure;
            bool delivered = false;
            try {
                auto connection = portable::TcpConnection::open(source_.host, source_.port, [&] {
                    idle();
                    return stopping();
                });
                if (!connection)
                    break;
                if (failedBefore)
                    say("reconnected to " + name_);
                failure = readFrom(*connection, delivered);
            } catch (const portable::HostNotResolved& error) {
                // A name a boot has not made resolvable yet may be soon.
                failure = std::string(error.what()) + " (the name did not resolve)";
            } catch (const portable::NetworkError& error) {
                failure = "cannot connect to " + name_ + ": " + error.what();
            }
            if (stopping())
                break;
            if (delivered)
                pause = kFirstPause;
            failedBefore = true;
            say(failure + "; retrying in " + std::to_string(pause.count()) + " s");
            waitFor(pause);
            pause = std::min(pause * 2, kLongestPause);
        }
        lines_.drop();
        finish();
    }

  private:
    bool stopping() const {
        return portable::StopRequests::requested() || (deadline_ && Clock::now() >= *deadline_);
    }

    // Until the connection ends or a stop: the reason it ended, for the retry message.
    std::string readFrom(portable::TcpConnection& connection, bool& delivered) {
        connected_ = true;
        struct Disconnected {
            bool& connected;
            ~Disconnected() { connected = false; }
        } disconnected{connected_};
        // A line without a time takes the time its bytes came.
        std::int64_t arrivalMs = 0;
        const auto take = [this, &arrivalMs](std::string_view line) {
            survey_.addLine(line, name_, ++lineNumber_, arrivalMs);
        };
        lines_.start();
        try {
            while (!stopping()) {
                const portable::Received received =
                    connection.read(buffer_.data(), buffer_.size(), nextWait());
                if (received.bytes > 0) {
                    delivered = true;
                    arrivalMs = hooks_.clock ? hooks_.clock() : localClockMs();
                    lines_.feed(std::string_view(buffer_.data(), received.bytes), take);
                }
                if (received.ended) {
                    lines_.end(take);
                    return "connection to " + name_ + " lost: the server closed it";
                }
                idle();
            }
        } catch (const portable::NetworkError& error) {
            lines_.end(take);
            return "connection to " + name_ + " lost: " + error.what();
        }
        return {};
    }

    // The longest wait that still lets the next event come on time.
    milliseconds nextWait() const {
        auto until = Clock::now() + kTick;
        if (deadline_)
            until = std::min(until, *deadline_);
        if (nextPublish_)
            until = std::min(until, *nextPublish_);
        if (nextSave_)
            until = std::min(until, *nextSave_);
        return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(until - Clock::now()));
    }

    void waitFor(std::chrono::seconds pause) {
        const auto until = Clock::now() + pause;
        while (!stopping() && Clock::now() < until) {
            idle();
            std::this_thread::sleep_for(
                std::min(nextWait(), std::chrono::ceil<milliseconds>(until - Clock::now())));
        }
    }

    // What is due while the stream runs: the result so far, the progress line.
    void idle() {
        const auto now = Clock::now();
        // By the reports' clock too: a feed that catches up on a backlog brings days of
        // reports in minutes, and a state just taken up may hold idle windows.
        const std::optional<std::int64_t> latest = survey_.latestReportMs();
        const bool reportsMoved =
            latest && (!releasedAtMs_ || msAfter(*releasedAtMs_, *latest) >=
                                             static_cast<std::uint64_t>(kReleaseEvery.count()));
        if (now >= nextRelease_ || reportsMoved) {
            survey_.releaseIdleWindows();
            nextRelease_ = now + kReleaseEvery;
            releasedAtMs_ = latest;
        }
        if (portable::WriteRequests::take() && !stopping()) {
            if (hooks_.publish && hooks_.publishOnRequest &&
                !nothingReadError(name_, survey_.unreadPositionLines()))
                hooks_.publish(survey_.snapshot());
            if (hooks_.save)
                hooks_.save(LiveHooks::SaveCall::Asked);
        }
        if (nextSave_ && now >= *nextSave_ && !stopping()) {
            hooks_.save(LiveHooks::SaveCall::Period);
            *nextSave_ += *hooks_.saveEvery;
            if (*nextSave_ <= Clock::now())
                *nextSave_ = Clock::now() + *hooks_.saveEvery;
        }
        if (nextPublish_ && now >= *nextPublish_ && !stopping()) {
            // Not while every position line so far was unreadable: that is no result.
            if (hooks_.publish && !nothingReadError(name_, survey_.unreadPositionLines()))
                hooks_.publish(survey_.snapshot());
            // On the same beat; a publish that took longer than the period starts a new one
            // rather than making the next ones pile up.
            *nextPublish_ += *hooks_.every;
            if (*nextPublish_ <= Clock::now())
                *nextPublish_ = Clock::now() + *hooks_.every;
        }
        if (hooks_.progress && now >= nextProgress_) {
            hooks_.progress(LiveProgress{&survey_, elapsedSeconds(), connected_});
            nextProgress_ = now + kProgressEvery;
        }
        if (hooks_.watch && now >= nextWatch_) {
            hooks_.watch(LiveProgress{&survey_, elapsedSeconds(), connected_});
            nextWatch_ = now + kWatchEvery;
        }
    }

    void finish() {
        if (hooks_.save)
            hooks_.save(LiveHooks::SaveCall::End);
        SurveyResult result = survey_.finish();
        if (const std::optional<std::string> error =
                nothingReadError(name_, survey_.unreadPositionLines()))
            throw SurveyInputError(*error);
        if (hooks_.publish)
            hooks_.publish(result);
    }

    double elapsedSeconds() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }

    void say(const std::string& text) const {
        if (hooks_.say)
            hooks_.say(text);
    }

    const LiveSource& source_;
    const std::string name_;
    SurveyAccumulator& survey_;
    const LiveHooks& hooks_;
    const Clock::time_point start_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> nextPublish_;
    std::optional<Clock::time_point> nextSave_;
    Clock::time_point nextRelease_;
    std::optional<std::int64_t> releasedAtMs_; ///< the latest report's time at the last release
    Clock::time_point nextProgress_ = Clock::time_point::min();
    Clock::time_point nextWatch_ = Clock::time_point::min();
    bool connected_ = false;
    std::uint64_t lineNumber_ = 0;
    LineSplitter lines_;
    std::vector<char> buffer_;
};

} // namespace

// "[::1]:30005" gives host ::1 and port 30005; "::1" has several colons, so it is all host and
// keeps the default port. An explicit but empty port, as in "host:", is refused.
LiveSource parseLiveSource(std::string_view text) {
    LiveSource source;
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            throw std::invalid_argument(quoted(text) + ": an IPv6 address in [ ] lacks its ]");
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                throw std::invalid_argument(quoted(text) + ": after ] comes :PORT or nothing");
            port = rest.substr(1);
            if (port.empty())
                throw std::invalid_argument(quoted(text) + ": no port after the colon");
        }
    } else if (const std::size_t colon = text.find(':');
               // More than one colon and no brackets: an IPv6 address on the usual port.
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty())
            throw std::invalid_argument(quoted(text) + ": no port after the colon");
    }
    if (host.empty())
        throw std::invalid_argument(quoted(text) + ": no host; give HOST or HOST:PORT");
    if (std::any_of(host.begin(), host.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '[' || c == ']' || c == '/';
        }))
        throw std::invalid_argument(quoted(text) + ": not a host name or address");
    source.host = std::string(host);
    // Empty can only mean that no port was given, as the branches above throw on a colon with
    // nothing after it.
    if (!port.empty())
        source.port = parsePort(port, text);
    return source;
}

milliseconds parseSpan(std::string_view text) {
    const auto fail = [&]() -> milliseconds {
        throw std::invalid_argument(quoted(text) +
                                    ": a span is a whole number and s, m, h or d (\"90s\", "
                                    "\"15m\", \"24h\", \"7d\")");
    };
    if (text.size() < 2)
        return fail();
    const std::string_view number = text.substr(0, text.size() - 1);
    std::int64_t unitMs = 0;
    switch (text.back()) {
    case 's':
        unitMs = 1000;
        break;
    case 'm':
        unitMs = 60 * 1000;
        break;
    case 'h':
        unitMs = 60 * 60 * 1000;
        break;
    case 'd':
        unitMs = 24 * 60 * 60 * 1000;
        break;
    default:
        return fail();
    }
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // Checked apart from error: digits too many for 64 bits are still all consumed, so they pass
    // here and get the message about length below.
    if (!allDigits(number) || end != number.data() + number.size())
        return fail();
    // A hundred years is as long as anyone listens; beyond, the clock's arithmetic would not hold.
    constexpr std::uint64_t kLongestMs = 100ULL * 366 * 24 * 60 * 60 * 1000;
    // Dividing the limit avoids a product that could overflow. For days the limit is 36600:
    // "36600d" passes and "36601d" does not.
    if (error != std::errc() || count > kLongestMs / static_cast<std::uint64_t>(unitMs))
        throw std::invalid_argument(quoted(text) + ": longer than a hundred years");
    if (count == 0)
        throw std::invalid_argument(quoted(text) + ": a span must be longer than nothing");
    return milliseconds(static_cast<std::int64_t>(count) * unitMs);
}

std::string liveInputName(const LiveSource& source) {
    // A colon in the host means IPv6, and the brackets keep its last group apart from the port;
    // parseLiveSource reads the result back.
    const bool v6 = source.host.find(':') != std::string::npos;
    return (v6 ? "[" + source.host + "]" : source.host) + ":" + std::to_string(source.port);
}

std::string liveProgressText(const LiveProgress& progress) {
    std::string text = "survey:";
    if (progress.survey) {
        const SurveyResult result = progress.survey->snapshot();
        const std::uint64_t positions = result.counts.positionReports;
        text.append(" ").append(withThousands(positions));
        text.append(positions == 1 ? " position, " : " positions, ");
        text.append(withThousands(result.counts.aircraft));
        text.append(" aircraft; farthest");
        for (int layer = 0; layer < kSurveyLayers; ++layer) {
            std::optional<double> farthest;
            for (int bucket = 0; bucket < kBuckets; ++bucket)
                if (const auto& position = result.farthest.at(layer, bucket))
                    farthest = std::max(farthest.value_or(0.0), position->distanceNm);
            text.append(" ").append(std::to_string(25 + layer)).append(":");
            text.append(farthest ? std::to_string(std::lround(*farthest)) : "-");
        }
        text.append(" NM");
    }
    if (!progress.connected)
        text.append(" (not connected)");
    return text;
}

void surveyLive(const LiveSource& source, std::optional<milliseconds> duration,
                SurveyAccumulator& survey, const LiveHooks& hooks, std::uint64_t firstLineNumber) {
    LiveRun(source, duration, survey, hooks, firstLineNumber).run();
}

} // namespace rangeconv::survey
