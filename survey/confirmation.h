#pragma once

#include "survey/address_index.h"
#include "survey/sbs_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rangeconv::survey {

/// A report and its place in the input, which breaks ties: a lower order was read first.
struct OrderedReport {
    PositionReport report;
    std::uint64_t order = 0;
};

/// What a report is compared with: the reports of its aircraft up to this many before it and
/// this many after it.
inline constexpr int kConfirmationWindow = 8;
inline constexpr std::int64_t kConfirmationMaxGapMs = 60000;
inline constexpr double kConfirmationSpeedKt = 1200;
inline constexpr double kConfirmationSlackNm = 1;
/// How far a report without a time may lie from the report of its aircraft before or after
/// it: as far as the longest gap allows, 21 NM.
inline constexpr double kConfirmationByOrderNm =
    kConfirmationSpeedKt * static_cast<double>(kConfirmationMaxGapMs) / 3600000.0 +
    kConfirmationSlackNm;

/// Whether two reports with a time agree: at most 60 s apart, and no farther apart than
/// 1,200 kt over the time between them plus 1 NM. The distance is the local flat-earth one,
/// good to metres at these ranges (confirmation.cpp).
bool reportsAgree(const PositionReport& a, const PositionReport& b);
/// Whether a report without a time agrees with a report next to it: kConfirmationByOrderNm
/// apart at most, by the same distance.
bool reportsAgreeByOrder(const PositionReport& a, const PositionReport& b);

/// What a Confirmation holds, in a form that does not depend on how it is laid out: for
/// saving a survey and going on with it later.
struct ConfirmationState {
    struct Waiting {
        OrderedReport ordered;
        bool pending = false; ///< still waiting for its verdict
    };
    struct Untimed {
        OrderedReport latest;
        bool latestIsLast = false;
        bool waiting = false;
    };
    /// One aircraft whose window is held.
    struct Window {
        std::uint32_t icao = 0;
        std::vector<Waiting> reports; ///< its last reports with a time, oldest first
        std::optional<Untimed> untimed;
    };
    std::vector<Window> windows;        ///< in the order the aircraft first came
    std::vector<std::uint32_t> retired; ///< aircraft whose windows were given back, ascending
    std::uint64_t notConfirmed = 0;
};

/// How many ms later is than earlier, 0 when it is not later: for any two times, however
/// odd, without overflow.
inline std::uint64_t msAfter(std::int64_t earlier, std::int64_t later) {
    return later > earlier ? static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier)
                           : 0;
}

/// How long an aircraft's window is kept after its last report (by the reports' times): far
/// beyond the kConfirmationMaxGapMs that any comparison reaches.
inline constexpr std::int64_t kWindowKeptMs = 10 * 60 * 1000;

/// Decides which reports count. A decoder's bad position decode puts an aircraft far away
/// for one report; a real position agrees with another report of the same aircraft: at most
/// 60 s apart and no farther from it than 1,200 kt over the time between them plus 1 NM.
/// What a report is compared with is bounded per aircraft, so memory follows the aircraft,
/// not the lines. The verdicts depend only on each aircraft's own reports in input order,
/// so any split of the aircraft over several Confirmations gives the same reports.
///
/// A report counts when one of the kConfirmationWindow reports of its aircraft before it, or
/// one of the kConfirmationWindow after it, agrees with it. It waits for its verdict until one
/// of them agrees or the last of them has come (or the input ends), so a report that a later
/// one confirms is handed out with that later one. Only reports with a time are compared so,
/// and the window holds only those.
///
/// A report without a time has no gap to any other: it counts when the report of its aircraft
/// just before it, or the one just after it (with a time or not), agrees by order. It waits
/// for its verdict only until the next report of its aircraft comes (or the input ends).
class Confirmation {
  public:
    /// required false: every report counts at once.
    explicit Confirmation(bool required = true);

    /// Takes the next report in input order; appends to counted the reports whose turn has
    /// come (this one or earlier ones that it confirmed), in no particular order.
    void add(const OrderedReport& report, std::vector<OrderedReport>& counted);
    /// An aircraft seen in a report that cannot count (beyond reach): for aircraftSeen() only.
    void see(std::uint32_t icao);
    /// Asks the cache for what a report of the aircraft will need, some reports ahead of it:
    /// first where its number lies, then (once that has come) its track.
    void prefetchNumber(std::uint32_t icao) const { aircraft_.prefetch(icao); }
    void prefetchTrack(std::uint32_t icao) const;
    /// The input has ended: every report still waiting for a verdict gets one.
    void finish(std::vector<OrderedReport>& counted);

    /// Gives back the windows of the aircraft whose last report with a time is more than
    /// kWindowKeptMs before nowMs, their waiting reports getting their verdict now (none can
    /// be confirmed any more by reports that come in time order); only their addresses stay,
    /// for aircraftSeen(). An aircraft with a report without a time keeps its window. For a
    /// survey that runs for months; a log survey never needs it.
    void releaseIdle(std::int64_t nowMs);
    /// The windows held now.
    std::size_t windowsHeld() const { return tracks_.size(); }

    ConfirmationState state() const;
    /// Takes up a state from state() of a Confirmation with the same `required`.
    void restore(const ConfirmationState& state);

    std::uint64_t notConfirmed() const { return notConfirmed_; }
    /// Every address given to add() or see().
    std::size_t aircraftSeen() const { return aircraft_.size() + retired_.size() - returned_; }

  private:
    struct Entry {
        OrderedReport ordered;
        double cosLat = 1;
    };
    static constexpr std::uint32_t kNoUntimed = ~std::uint32_t{0};
    // The last kConfirmationWindow reports with a time of one aircraft.
    struct Track {
        std::uint8_t next = 0; ///< the slot of the next report
        std::uint8_t size = 0;
        std::uint8_t pending = 0;           ///< a bit per slot: still waiting for its verdict
        std::uint32_t untimed = kNoUntimed; ///< in untimed_, once the aircraft has sent one
        std::array<Entry, kConfirmationWindow> ring;
    };
    // The latest report without a time of an aircraft, kept apart: most logs have none.
    struct Untimed {
        Entry latest;
        bool latestIsLast = false; ///< no report of the aircraft has come after it
        bool waiting = false;      ///< it waits for the next one
    };

    bool addByOrder(Track& track, const OrderedReport& report, double cosLat,
                    std::vector<OrderedReport>& counted);

    void noteNew(std::uint32_t icao) {
        if (retired_.size() > 0 && retired_.find(icao))
            ++returned_;
    }

    bool required_;
    AddressIndex aircraft_;
    AddressIndex retired_{0};   ///< addresses whose windows were given back
    std::size_t returned_ = 0;  ///< of them, those that came back into aircraft_
    std::vector<Track> tracks_; ///< by the aircraft's number in aircraft_
    std::vector<Untimed> untimed_;
    std::uint64_t notConfirmed_ = 0;
};

} // namespace rangeconv::survey
