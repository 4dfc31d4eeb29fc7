#pragma once

#include "survey/survey.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A decoder's live SBS stream over TCP.
namespace rangeconv::survey {

struct LiveSource {
    std::string host;
    std::uint16_t port = 30003;
};

/// "HOST", "HOST:PORT", "[v6]:PORT"; throws std::invalid_argument with a message for the user.
LiveSource parseLiveSource(std::string_view text);

/// "90s", "15m", "24h", "7d"; throws std::invalid_argument with a message for the user.
std::chrono::milliseconds parseSpan(std::string_view text);

struct LiveProgress {
    const SurveyAccumulator* survey = nullptr;
    double elapsedSeconds = 0;
    bool connected = false;
};

/// How messages name the stream and its lines: "HOST:PORT", "[v6]:PORT".
std::string liveInputName(const LiveSource& source);

struct LiveHooks {
    /// The result so far, every `every` while it runs and once at the end (also after a stop
    /// request): written by the caller, replacing its file. The call at the end gets
    /// survey.finish()'s result: the survey has ended then.
    std::function<void(const SurveyResult&)> publish;
    std::optional<std::chrono::milliseconds> every;
    /// A write request (portable::WriteRequests) publishes too: there is a file to replace.
    bool publishOnRequest = false;
    /// At most four times a second; may be empty.
    std::function<void(const LiveProgress&)> progress;
    /// Four times a second while it runs, terminal or not, for whoever shows the survey as it
    /// goes (the live page); may be empty.
    std::function<void(const LiveProgress&)> watch;
    /// Each lost or refused connection and retry, for standard error.
    std::function<void(std::string_view)> say;
    /// Saves the survey's state (the survey has not ended: its waiting reports are in it):
    /// first after the shorter of a minute and saveEvery, then every saveEvery, on a write
    /// request (portable::WriteRequests), and once at the end before the last publish.
    enum class SaveCall { Period, Asked, End };
    std::function<void(SaveCall)> save;
    std::optional<std::chrono::milliseconds> saveEvery;
    /// The arrival clock, ms from 1970 as a decoder writes its times; empty: this machine's
    /// local time. A line without a time takes the time its bytes came.
    std::function<std::int64_t()> clock;
};

/// The progress line for a terminal: "survey: 12,345 positions, 38 aircraft; farthest
/// 25:88 26:140 27:201 28:245 29:245 NM" (a layer without data "-"), and while there is no
/// connection "(not connected)" at the end.
std::string liveProgressText(const LiveProgress& progress);

/// Reads the stream into survey until duration has passed (none: until stopped) or a stop
/// is requested (portable::StopRequests), each noticed within a fifth of a second. A lost or
/// refused connection is retried after a pause that doubles from 1 s to 60 s, and back to
/// 1 s once a connection has brought data; so is a host name that does not resolve. A write
/// request publishes and saves at once. Now and then the confirmation windows of aircraft
/// not heard for long are given back. A line is fed when its end arrives or its
/// connection ends; what a stop leaves of a line is dropped. A byte order mark at the start of
/// a connection's stream is passed over. Lines are numbered on from firstLineNumber (a survey
/// taken up from its state goes on counting). Throws SurveyInputError at the end instead of
/// publishing when position lines came and none of them could be read (and publishes nothing
/// on the way while that is so).
void surveyLive(const LiveSource& source, std::optional<std::chrono::milliseconds> duration,
                SurveyAccumulator& survey, const LiveHooks& hooks,
                std::uint64_t firstLineNumber = 0);

} // namespace rangeconv::survey
