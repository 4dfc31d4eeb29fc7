#pragma once

#include "coverage/outline.h"
#include "survey/confirmation.h"
#include "survey/farthest_positions.h"
#include "survey/station_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv::survey {

struct SurveySettings {
    coverage::Station station;
    double maxRangeNm = 500; ///< farther positions never count
    bool confirm = true;     ///< false: --no-confirm, every report counts
    bool mlat = false;       ///< --mlat: MLAT positions count like the station's own
};

struct SurveyCounts {
    std::uint64_t lines = 0;
    std::uint64_t positionReports = 0; ///< lines with a position
    std::uint64_t counted = 0;
    std::uint64_t malformed = 0;
    std::uint64_t beyondRange = 0; ///< beyond the maximum range, outside +-90/+-180, or 0,0
    std::uint64_t notConfirmed = 0;
    std::uint64_t aircraft = 0; ///< addresses with at least one position report
    std::uint64_t mlat = 0;     ///< MLAT positions, passed over without --mlat
    std::uint64_t untimed = 0;  ///< position reports without a time, confirmed by order
};

/// A line quoted in the summary.
struct QuotedLine {
    std::string input; ///< as messages name it
    std::uint64_t lineNumber = 0;
    std::string text;   ///< without its CR, at most kQuotedLineBytes of it
    std::string reason; ///< why it is malformed (sbsLineFault), of the whole line
};
inline constexpr std::size_t kQuotedMalformedLines = 5;
/// A malformed line can be a megabyte of anything: the quote keeps its start.
inline constexpr std::size_t kQuotedLineBytes = 200;
/// The quote of a malformed line as SurveyAccumulator makes it, for every way of running the
/// survey.
QuotedLine quoteLine(std::string_view input, std::uint64_t lineNumber, std::string_view line);

/// The position lines (isPositionLine) of an input that could not be read.
struct UnreadPositionLines {
    std::uint64_t lines = 0;
    bool anyRead = false; ///< some position line of the input could be read
    std::optional<QuotedLine> first;
};
/// An input with position lines of which none could be read has given nothing: the error
/// that says so ("day.log: none of its 2,492 position lines could be read; the first: line 1
/// 'MSG,3,...': field 15 (latitude): 'abc' is not a number"), UTF-8; none otherwise.
std::optional<std::string> nothingReadError(std::string_view input,
                                            const UnreadPositionLines& unread);

/// "1,234,567": the counts of a day run to millions.
std::string withThousands(std::uint64_t n);

struct SurveyResult {
    explicit SurveyResult(const StationView& station) : farthest(station) {}
    FarthestPositions farthest;
    SurveyCounts counts;
    std::vector<QuotedLine> firstMalformed;  ///< the first kQuotedMalformedLines, in input order
    std::optional<std::int64_t> firstTimeMs; ///< of the counted reports with a time
    std::optional<std::int64_t> lastTimeMs;
};

/// Whether a report may count at all: a real position (within +-90/+-180, not 0,0) at most
/// settings.maxRangeNm from the station. Every way of running the survey screens by this.
bool withinReach(const PositionReport& report, const StationView& station,
                 const SurveySettings& settings);

/// Everything a SurveyAccumulator holds: what a survey saves to go on with it later.
struct AccumulatorState {
    SurveyCounts counts; ///< as lines come: notConfirmed and aircraft are the confirmation's
    std::vector<QuotedLine> firstMalformed;
    std::optional<std::int64_t> firstTimeMs;
    std::optional<std::int64_t> lastTimeMs;
    std::optional<std::int64_t> latestMs; ///< of every report with a time given to the windows
    UnreadPositionLines unread;
    /// The table's holders: layer index, bucket, position.
    struct Holder {
        int layer = 0;
        int bucket = 0;
        FarthestPosition position;
    };
    std::vector<Holder> table;
    ConfirmationState confirmation;
};

/// The survey line by line on one thread: what the live feed uses, and the reference every
/// split of the work over threads must equal byte for byte.
class SurveyAccumulator {
  public:
    explicit SurveyAccumulator(const SurveySettings& settings);

    /// One line without its LF, lineNumber counting from 1 in its input. A report without a
    /// time takes arrivalMs where given (a live feed's clock), and is then one with a time.
    void addLine(std::string_view line, std::string_view input, std::uint64_t lineNumber,
                 std::optional<std::int64_t> arrivalMs = std::nullopt);
    /// The result as if the input ended now; the accumulator goes on.
    SurveyResult snapshot() const;
    /// The input has ended.
    SurveyResult finish();
    /// Of every line added, whatever its input.
    const UnreadPositionLines& unreadPositionLines() const { return unread_; }
    /// Lines added so far.
    std::uint64_t lines() const { return result_.counts.lines; }
    /// Moves whenever a counted report takes a bucket (FarthestPositions::changes).
    std::uint64_t tableChanges() const { return result_.farthest.changes(); }

    /// What it holds, for going on with the survey later; not after finish().
    AccumulatorState state() const;
    /// Takes up a state() of an accumulator with the same settings, in place of what it holds.
    void restore(const AccumulatorState& state);
    /// Gives back the confirmation windows of aircraft not heard for a long time, by the
    /// reports' own times (Confirmation::releaseIdle): a survey that runs for months calls it
    /// now and then. The verdicts stay those of reports that come in time order.
    void releaseIdleWindows();
    /// The confirmation windows held now.
    std::size_t windowsHeld() const { return confirmation_.windowsHeld(); }

  private:
    void count(const OrderedReport& report);

    SurveySettings settings_;
    StationView station_;
    Confirmation confirmation_;
    SurveyResult result_;
    std::vector<OrderedReport> counted_; ///< what the confirmation hands out, line by line
    UnreadPositionLines unread_;
    std::optional<std::int64_t> latestMs_;
};

} // namespace rangeconv::survey
