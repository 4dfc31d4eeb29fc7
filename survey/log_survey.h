#pragma once

#include "survey/survey.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Logs read from files or standard input, plain, gzip, zstd or xz, with the work split over
// threads.
namespace rangeconv::survey {

/// An input that cannot be surveyed: not an SBS log, a corrupt compressed file, a read error.
/// The message names the input ("FILE: not an SBS BaseStation log").
class SurveyInputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// How far the reading has come, for the progress line.
struct LogProgress {
    std::uint64_t bytesRead = 0;  ///< of the files as stored (compressed bytes)
    std::uint64_t bytesTotal = 0; ///< 0 where unknown (standard input, a pipe)
    std::uint64_t positionReports = 0;
    double elapsedSeconds = 0;
};

struct LogSurveyHooks {
    /// Called at most four times a second, from the calling thread; may be empty.
    std::function<void(const LogProgress&)> progress;
    /// Said on standard error by the caller: a compressed file cut short, and the like.
    std::function<void(std::string_view warning)> warn;
    /// The survey so far, for a live view; may be empty. Called from the calling thread while
    /// the logs are read, at most four times a second and only once something has changed;
    /// the final result is what surveyLogs returns, not a call. The table is every shard's
    /// merged as the final one is, less the reports whose verdict is still waiting (a report
    /// waits until one of its aircraft's next reports agrees with it, or they have all come).
    /// "So far" is, for lines, position reports, malformed, beyond range, MLAT, untimed and the
    /// quoted lines: of the lines put in input order so far, a prefix of the inputs; for
    /// counted, not confirmed and the times: of the reports that have had their verdict; for
    /// aircraft: of the reports that confirmation has taken; both from within that prefix.
    /// Every bucket reaches at least as far as in the call before, and the final result at
    /// least as far as in the last call.
    std::function<void(const SurveyResult& soFar)> snapshot;
};

/// Surveys the inputs in order ("-" is standard input; gzip, zstd and xz recognised by their
/// first bytes) on `threads` threads (0: every core). The result is the same bytes for any
/// thread count and for the same lines split over several inputs in order. Throws
/// SurveyInputError; memory stays bounded whatever the inputs' size. A line longer than 64 KiB
/// is malformed. A compressed file cut short is read up to its last whole line, with a
/// warning. Standard input is read as it is, so it must carry bytes unchanged
/// (portable::useBinaryStandardStreams).
SurveyResult surveyLogs(const std::vector<std::string>& inputs, const SurveySettings& settings,
                        unsigned threads, const LogSurveyHooks& hooks);

/// The progress line for a terminal, without a line end: "survey: 42% read, 1.2M
/// positions/s, 0:35 left"; where the size is unknown, "survey: 356 MB read, 1.2M
/// positions/s".
std::string progressLine(const LogProgress& progress);

} // namespace rangeconv::survey
