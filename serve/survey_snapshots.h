#pragma once

#include "conversion/clock.h"
#include "coverage/outline.h"
#include "portable/files.h"
#include "serve/coverage_snapshot.h"
#include "survey/survey_command.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// From a survey's results to the snapshots on the board, and the saved results that `serve`
// shows and follows.
namespace rangeconv::serve {

/// What every snapshot of one run shares.
struct SnapshotFrame {
    coverage::Station station;
    survey::SurveyOrigin origin;
    survey::DocumentOptions document; ///< its dateText comes from clock at each snapshot
    Clock clock = readSystemClock;    ///< the range diagram's date
    std::shared_ptr<const survey::EarlierResult> compare;
    std::string compareName;
    std::shared_ptr<const coverage::Outline> theoretical;
    std::string theoreticalName;
    std::string tiles;
};

/// Makes the result the board's latest snapshot, stamped with this machine's clock. Takes the
/// result by value: the survey hands over a copy of its own and never waits for a reader.
void publishSnapshot(SnapshotBoard& board, const SnapshotFrame& frame, survey::SurveyResult result,
                     SnapshotState state, bool connected = false);

/// The survey's watch that publishes each result it hands out: "surveying" while it runs,
/// "done" at the end.
survey::SurveyWatch watchingSurvey(SnapshotBoard& board, const SnapshotFrame& frame);

/// Saved results, each file read as --merge reads an earlier result (seen from the station),
/// all of them competing in one table, the first file's point staying of equal distances.
class SavedResults {
  public:
    /// Reads every file; throws SurveyInputError, its message naming the file.
    SavedResults(std::vector<std::string> paths, coverage::Station station, double maxRangeNm);

    /// Reads again each file whose size or time of change moved since it was last read, and
    /// says whether any was read. A file that does not read keeps what it last gave; say
    /// gets that once, until the file reads again.
    bool poll(const std::function<void(std::string_view)>& say);

    /// The files' points in one table; no counts, no times.
    survey::SurveyResult table() const;

  private:
    struct File {
        std::string path;
        portable::FileStamp stamp;
        survey::EarlierResult points;
        bool failing = false;
    };
    std::vector<File> files_;
    coverage::Station station_;
    double maxRangeNm_;
};

/// Until a stop request (portable::StopRequests, which the caller holds): looks at the files
/// about once a second and publishes a "following" snapshot whenever one was read again.
void followSavedResults(SavedResults& saved, SnapshotBoard& board, const SnapshotFrame& frame,
                        const std::function<void(std::string_view)>& say);

/// Until a stop request (portable::StopRequests, which the caller holds), noticed within a
/// fifth of a second.
void waitForStopRequest();

} // namespace rangeconv::serve
