/*
 * Takes a survey through its text one line at a time and keeps the running result. A parsed
 * position is screened by its MLAT flag and its reach, then given to the confirmation, which hands
 * back through counted_ the reports that may count; these update the farthest table and the time
 * span. Lines that cannot be read are tallied and quoted instead. Reports the confirmation still
 * holds are settled by finish(), so the result is complete only there or in snapshot(), which
 * finishes a copy. state() and restore() carry the unfinished survey over to another accumulator.
 */
#include "survey/survey.h"

#include "conversion/cp1252.h"
#include "conversion/errors.h"

#include <algorithm>
#include <cmath>

namespace rangeconv::survey {

bool withinReach(const PositionReport& report, const StationView& station,
                 const SurveySettings& settings) {
    // Negated, so that a NaN never passes. 0,0 is what some decoders send for no position.
    if (!(std::fabs(report.lat) <= 90) || !(std::fabs(report.lon) <= 180))
        return false;
    if (report.lat == 0 && report.lon == 0)
        return false;
    // Inclusive: a position at exactly maxRangeNm counts.
    return station.within(report.lat, report.lon, settings.maxRangeNm);
}

QuotedLine quoteLine(std::string_view input, std::uint64_t lineNumber, std::string_view line) {
    // Taken before the CR and the tail are cut off, since the reason is that of the whole line.
    std::string reason = sbsLineFault(line);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return {std::string(input), lineNumber, std::string(line.substr(0, kQuotedLineBytes)),
            std::move(reason)};
}

std::optional<std::string> nothingReadError(std::string_view input,
                                            const UnreadPositionLines& unread) {
    // One readable position line is enough for no error, and so is an input without any position
    // lines.
    if (unread.lines == 0 || unread.anyRead || !unread.first)
        return std::nullopt;
    const QuotedLine& first = *unread.first;
    const std::string quote = "line " + std::to_string(first.lineNumber) + " '" +
                              cp1252ToUtf8(messageExcerpt(first.text)) +
                              "': " + cp1252ToUtf8(first.reason);
    if (unread.lines == 1)
        return std::string(input) + ": its one position line could not be read: " + quote;
    return std::string(input) + ": none of its " + withThousands(unread.lines) +
           " position lines could be read; the first: " + quote;
}

std::string withThousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // From the right, so that an insertion leaves the places still to come unmoved: 1234567
    // becomes 1234,567 at 7, then 1,234,567 at 4, and stops at 1. Three digits or fewer get no
    // comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

// station_ is declared before result_, which is built from it; the members must keep that order.
SurveyAccumulator::SurveyAccumulator(const SurveySettings& settings)
    : settings_(settings), station_(StationView::withBucketGrid(settings.station)),
      confirmation_(settings.confirm), result_(station_) {}

void SurveyAccumulator::addLine(std::string_view line, std::string_view input,
                                std::uint64_t lineNumber, std::optional<std::int64_t> arrivalMs) {
    // One order per line, so that ties go to the line read first whatever the split.
    const std::uint64_t order = result_.counts.lines++;
    PositionReport report;
    switch (readSbsLine(line, report)) {
    case SbsLineKind::Other:
        // A position line that is not malformed shows the input to be readable, even if it gave no
        // position.
        if (!unread_.anyRead && isPositionLine(line))
            unread_.anyRead = true;
        return;
    case SbsLineKind::Malformed:
        ++result_.counts.malformed;
        if (result_.firstMalformed.size() < kQuotedMalformedLines)
            result_.firstMalformed.push_back(quoteLine(input, lineNumber, line));
        // Quoted separately from firstMalformed, whose places may all have gone to malformed lines
        // of other kinds.
        if (isPositionLine(line) && unread_.lines++ == 0)
            unread_.first = quoteLine(input, lineNumber, line);
        return;
    case SbsLineKind::Position:
        break;
    }
    unread_.anyRead = true;
    ++result_.counts.positionReports;
    if (!report.hasTime) {
        if (arrivalMs) {
            report.timeMs = *arrivalMs;
            report.hasTime = true;
        } else {
            // Counted before the screening below, so an untimed report may also appear under mlat
            // or beyondRange.
            ++result_.counts.untimed;
        }
    }
    // Ahead of the range test, so that an MLAT position out of reach counts under mlat alone.
    if (report.mlat && !settings_.mlat) {
        ++result_.counts.mlat;
        confirmation_.see(report.icao);
        return;
    }
    if (!withinReach(report, station_, settings_)) {
        ++result_.counts.beyondRange;
        confirmation_.see(report.icao);
        return;
    }
    if (report.hasTime && (!latestMs_ || report.timeMs > *latestMs_))
        latestMs_ = report.timeMs;
    // The loop below counts whatever is in here, so reports left from an earlier line would count
    // twice.
    counted_.clear();
    confirmation_.add({report, order}, counted_);
    for (const OrderedReport& c : counted_)
        count(c);
}

void SurveyAccumulator::count(const OrderedReport& ordered) {
    ++result_.counts.counted;
    result_.farthest.offer(ordered);
    // A report without a time still counts and may take a bucket; it only leaves the time span
    // alone.
    if (!ordered.report.hasTime)
        return;
    const std::int64_t t = ordered.report.timeMs;
    // Earliest and latest rather than first and last: the order in which verdicts come
    // differs with the split.
    result_.firstTimeMs = result_.firstTimeMs ? std::min(*result_.firstTimeMs, t) : t;
    result_.lastTimeMs = result_.lastTimeMs ? std::max(*result_.lastTimeMs, t) : t;
}

SurveyResult SurveyAccumulator::snapshot() const {
    // finish() changes the confirmation and the counts, so it runs on a copy and the reports held
    // here stay open.
    SurveyAccumulator copy = *this;
    return copy.finish();
}

SurveyResult SurveyAccumulator::finish() {
    counted_.clear();
    confirmation_.finish(counted_);
    for (const OrderedReport& c : counted_)
        count(c);
    // Read after the confirmation has finished, when the reports still waiting have been decided.
    result_.counts.notConfirmed = confirmation_.notConfirmed();
    result_.counts.aircraft = confirmation_.aircraftSeen();
    return result_;
}

AccumulatorState SurveyAccumulator::state() const {
    AccumulatorState state;
    state.counts = result_.counts;
    state.firstMalformed = result_.firstMalformed;
    state.firstTimeMs = result_.firstTimeMs;
    state.lastTimeMs = result_.lastTimeMs;
    state.latestMs = latestMs_;
    state.unread = unread_;
    for (int layer = 0; layer < kSurveyLayers; ++layer)
        for (int bucket = 0; bucket < kBuckets; ++bucket)
            if (const std::optional<FarthestPosition>& p = result_.farthest.at(layer, bucket))
                state.table.push_back({layer, bucket, *p});
    state.confirmation = confirmation_.state();
    return state;
}

void SurveyAccumulator::restore(const AccumulatorState& state) {
    result_ = SurveyResult(station_);
    // The line count comes back too, and with it the order: after 1000 saved lines the next one
    // gets order 1000, behind all the earlier ones in a tie.
    result_.counts = state.counts;
    result_.firstMalformed = state.firstMalformed;
    result_.firstTimeMs = state.firstTimeMs;
    result_.lastTimeMs = state.lastTimeMs;
    latestMs_ = state.latestMs;
    unread_ = state.unread;
    for (const AccumulatorState::Holder& holder : state.table)
        result_.farthest.place(holder.layer, holder.bucket, holder.position);
    confirmation_ = Confirmation(settings_.confirm);
    confirmation_.restore(state.confirmation);
}

void SurveyAccumulator::releaseIdleWindows() {
    // Without a timed report so far there is no time to measure idleness against, and nothing is
    // released.
    if (latestMs_)
        confirmation_.releaseIdle(*latestMs_);
}

} // namespace rangeconv::survey
