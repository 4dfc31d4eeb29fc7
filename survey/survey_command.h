#pragma once

#include "conversion/clock.h"
#include "coverage/outline.h"
#include "survey/live_feed.h"
#include "survey/log_survey.h"
#include "survey/survey.h"
#include "survey/survey_writers.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// `rangeconv survey` once its options are parsed: the survey of logs or of a live feed, the
// earlier result merged in, the document, the progress line and the summary.
namespace rangeconv::survey {

/// How a watched survey stands when it hands out its result.
struct SurveyWatchState {
    bool connected = false; ///< a live survey has its connection
    bool ended = false;     ///< the survey is over: the last call
};

/// Gets the survey's result so far, the earlier result (--merge) competing, as the document
/// would be drawn of it now. Called on the survey's own thread: it must not wait for long.
using SurveyWatch = std::function<void(SurveyResult combined, const SurveyWatchState& state)>;

/// A write of the document or of the state that failed: a live survey says so and goes on,
/// trying again at the next write. what() names the file (UTF-8).
class OutputFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Replaces the state file with these bytes; throws OutputFailed.
using SaveState = std::function<void(const std::string& bytes)>;

/// One run of the survey command. Texts are UTF-8.
struct SurveyJob {
    std::vector<std::string> inputs; ///< the logs in order, "-" for standard input
    std::optional<LiveSource> live;  ///< instead of logs
    std::optional<std::chrono::milliseconds> duration; ///< of a live run; none: until stopped
    std::optional<std::chrono::milliseconds> every;    ///< a live run also publishes this often
    std::string latText;                               ///< the station as typed
    std::string lonText;
    coverage::Station station;
    double maxRangeNm = 500;
    bool confirm = true;
    bool mlat = false;    ///< MLAT positions count too
    unsigned threads = 0; ///< 0: every core
    std::optional<std::string> mergePath;
    SurveyDocument as = SurveyDocument::Outline;
    std::array<bool, 5> layers{false, false, false, false, true};
    bool layersGiven = false;
    std::string airport = "UHHH1";
    bool includeHome = true;
    Clock clock = readSystemClock;         ///< the range diagram's date
    std::optional<std::string> outputPath; ///< names the KML; the writing is publish's
    bool quiet = false;                    ///< no progress line, no summary
    bool statsJson = false;                ///< --as stats as JSON
    /// When the table moved, at most four times a second and within a second of the report
    /// that moved it; when only the counts or the connection did, at most once a second; and
    /// once at the end. Empty: nobody watches. The documents are the same either way.
    SurveyWatch watch;
    /// A live survey's state file: read at the start when it exists, written by saveState.
    std::optional<std::string> statePath;
    std::chrono::milliseconds stateEvery{15 * 60 * 1000};
    SaveState saveState;
};

/// Where the job's reports come from and how they are screened, as its documents' notes say.
SurveyOrigin surveyOrigin(const SurveyJob& job);
/// How the job's document is drawn, but for the range diagram's date (dateText).
DocumentOptions surveyDocumentOptions(const SurveyJob& job);

/// Gets each finished document, its bytes as they go to the file, and replaces the output
/// with it.
using Publish = std::function<void(const std::string& document)>;

/// An earlier result's points, each with the layer (0 to 4 for 25 to 29) it competes in.
struct EarlierResult {
    std::string name; ///< as messages name the file
    std::vector<std::pair<int, FarthestPosition>> points;
};

/// Reads an earlier result, any outline the tool reads, seen from the station: each classic
/// layer's points, bearing and distance from the station by the geodesic; points beyond
/// maxRangeNm never count, so they are left out. Its data checks go to standard error.
/// Throws SurveyInputError, whose message names the file.
EarlierResult readEarlierResult(const std::string& path, coverage::Station station,
                                double maxRangeNm);

/// The result with the earlier points competing: they come first, so that of equal distances
/// the earlier one stays.
SurveyResult withEarlierResult(const SurveyResult& result, const StationView& station,
                               const EarlierResult& earlier);

/// The summary's lines, without line ends: the counts, per layer the bearings with data and
/// the farthest range with its bearing, what stayed of the earlier result, the first
/// malformed lines quoted with input, line number and reason. confirm: as the survey ran.
std::vector<std::string> surveySummary(const SurveyResult& result, const EarlierResult* earlier,
                                       bool confirm = true);

/// Surveys the logs or the live feed, lets the earlier result's points compete, hands the
/// document to publish (once; a live run with `every` each time and at the end, a stop
/// request included), then says the summary on standard error. Unless quiet, a progress line
/// is shown while it runs when standard error is a terminal. The earlier result is read
/// before anything else, so it may be the very file that publish replaces. Throws
/// SurveyInputError, StateFileError, OutputFailed (a write that failed at the end) and what
/// publish throws; nothing is published then, except by a live run that had published before.
void runSurvey(const SurveyJob& job, const Publish& publish);

} // namespace rangeconv::survey
