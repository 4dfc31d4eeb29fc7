#include "survey/confirmation.h"

#include "coverage/geodesy.h"
#include "survey/rough_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace rangeconv::survey {

namespace {

constexpr double kA = 6378137.0;              // WGS-84
constexpr double kE2 = 0.0066943799901413165; // e^2
constexpr double kMsPerHour = 3600000.0;

double cosLatitude(double lat) {
    return rough::cosine(lat * rough::kRadiansPerDegree);
}

// The distance on the plane that touches the ellipsoid at the mean latitude, scaled by its
// radii of curvature there: N along the parallel, M along the meridian. Against the geodesic
// it is good to about a metre at the 21 NM that a minute allows, which the rounded positions
// of the stream outweigh by far. The cosine of the mean latitude is taken as the mean of the
// two cosines, cos(phi_m) cos(dphi / 2): 5e-6 relative at that range. N and M come from
// their series in e^2 sin^2(phi), cut after the squares (under 1e-6 relative).
bool within(const PositionReport& a, double cosA, const PositionReport& b, double cosB,
            double limitM) {
    const double cosMean = (cosA + cosB) / 2;
    const double u = kE2 * (1 - cosMean * cosMean);
    const double n = kA * (1 + u * (0.5 + u * 0.375));
    const double m = kA * (1 - kE2) * (1 + u * (1.5 + u * 1.875));
    const double north = m * (a.lat - b.lat) * rough::kRadiansPerDegree;
    const double east =
        n * cosMean * rough::wrappedDegrees(a.lon - b.lon) * rough::kRadiansPerDegree;
    return north * north + east * east <= limitM * limitM;
}

bool agree(const PositionReport& a, double cosA, const PositionReport& b, double cosB) {
    const std::uint64_t gap =
        a.timeMs >= b.timeMs
            ? static_cast<std::uint64_t>(a.timeMs) - static_cast<std::uint64_t>(b.timeMs)
            : static_cast<std::uint64_t>(b.timeMs) - static_cast<std::uint64_t>(a.timeMs);
    if (gap > static_cast<std::uint64_t>(kConfirmationMaxGapMs))
        return false;
    const double limitM =
        (kConfirmationSpeedKt * static_cast<double>(gap) / kMsPerHour + kConfirmationSlackNm) *
        coverage::kMetresPerNauticalMile;
    return within(a, cosA, b, cosB, limitM);
}

constexpr double kByOrderLimitM = kConfirmationByOrderNm * coverage::kMetresPerNauticalMile;

bool agreeByOrder(const PositionReport& a, double cosA, const PositionReport& b, double cosB) {
    return within(a, cosA, b, cosB, kByOrderLimitM);
}

} // namespace

bool reportsAgree(const PositionReport& a, const PositionReport& b) {
    return agree(a, cosLatitude(a.lat), b, cosLatitude(b.lat));
}

bool reportsAgreeByOrder(const PositionReport& a, const PositionReport& b) {
    return agreeByOrder(a, cosLatitude(a.lat), b, cosLatitude(b.lat));
}

Confirmation::Confirmation(bool required) : required_(required) {
    if (required_)
        tracks_.reserve(1024);
}

void Confirmation::prefetchTrack(std::uint32_t icao) const {
    const std::optional<std::uint32_t> number = aircraft_.find(icao);
    if (!number || *number >= tracks_.size())
        return;
    const char* const track = reinterpret_cast<const char*>(&tracks_[*number]);
    for (std::size_t offset = 0; offset < sizeof(Track); offset += 64)
        __builtin_prefetch(track + offset);
}

void Confirmation::see(std::uint32_t icao) {
    if (!aircraft_.insert(icao).second)
        return;
    noteNew(icao);
    if (required_)
        tracks_.emplace_back();
}

void Confirmation::add(const OrderedReport& report, std::vector<OrderedReport>& counted) {
    const auto [number, isNew] = aircraft_.insert(report.report.icao);
    if (isNew)
        noteNew(report.report.icao);
    if (!required_) {
        counted.push_back(report);
        return;
    }
    if (isNew)
        tracks_.emplace_back();
    Track& track = tracks_[number];
    const double cosLat = cosLatitude(report.report.lat);
    if ((track.untimed != kNoUntimed || !report.report.hasTime) &&
        !addByOrder(track, report, cosLat, counted))
        return;

    // Newest first: a report usually agrees with the one before it, and once it is confirmed
    // only the reports still waiting need looking at.
    bool confirmed = false;
    int waiting = std::popcount(track.pending);
    for (int k = 1; k <= track.size; ++k) {
        if (confirmed && waiting == 0)
            break;
        const int slot = (track.next - k + kConfirmationWindow) % kConfirmationWindow;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << slot);
        const bool pending = (track.pending & bit) != 0;
        if (pending)
            --waiting;
        else if (confirmed)
            continue;
        const Entry& earlier = track.ring[slot];
        if (!agree(earlier.ordered.report, earlier.cosLat, report.report, cosLat))
            continue;
        confirmed = true;
        if (pending) {
            counted.push_back(earlier.ordered);
            track.pending &= static_cast<std::uint8_t>(~bit);
        }
    }

    // The oldest report has now seen the last report it is compared with.
    const int slot = track.next;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << slot);
    if (track.size == kConfirmationWindow && (track.pending & bit) != 0)
        ++notConfirmed_;
    track.ring[slot] = {report, cosLat};
    if (confirmed) {
        counted.push_back(report);
        track.pending &= static_cast<std::uint8_t>(~bit);
    } else {
        track.pending |= bit;
    }
    track.next = static_cast<std::uint8_t>((slot + 1) % kConfirmationWindow);
    if (track.size < kConfirmationWindow)
        ++track.size;
}

// The part of add() that order decides: the verdict of the report without a time just before
// this one, and of this one if it has none. False when nothing is left for the window to do.
bool Confirmation::addByOrder(Track& track, const OrderedReport& report, double cosLat,
                              std::vector<OrderedReport>& counted) {
    Untimed* untimed = track.untimed != kNoUntimed ? &untimed_[track.untimed] : nullptr;
    // The report just before this one, if it had no time, has waited for this one.
    std::optional<bool> previousAgrees;
    if (untimed && untimed->waiting) {
        untimed->waiting = false;
        previousAgrees = agreeByOrder(untimed->latest.ordered.report, untimed->latest.cosLat,
                                      report.report, cosLat);
        if (*previousAgrees)
            counted.push_back(untimed->latest.ordered);
        else
            ++notConfirmed_;
    }
    if (report.report.hasTime) {
        untimed->latestIsLast = false;
        return true;
    }
    if (!previousAgrees) {
        const Entry* previous = nullptr;
        if (untimed && untimed->latestIsLast)
            previous = &untimed->latest;
        else if (track.size > 0)
            previous = &track.ring[(track.next + kConfirmationWindow - 1) % kConfirmationWindow];
        previousAgrees = previous && agreeByOrder(previous->ordered.report, previous->cosLat,
                                                  report.report, cosLat);
    }
    if (!untimed) {
        track.untimed = static_cast<std::uint32_t>(untimed_.size());
        untimed = &untimed_.emplace_back();
    }
    untimed->latest = {report, cosLat};
    untimed->latestIsLast = true;
    untimed->waiting = !*previousAgrees;
    if (*previousAgrees)
        counted.push_back(report);
    return false;
}

void Confirmation::finish(std::vector<OrderedReport>&) {
    // Nothing later can agree with what is still waiting.
    for (Track& track : tracks_) {
        notConfirmed_ += static_cast<std::uint64_t>(std::popcount(track.pending));
        track.pending = 0;
    }
    for (Untimed& untimed : untimed_) {
        notConfirmed_ += untimed.waiting ? 1 : 0;
        untimed.waiting = false;
    }
}

void Confirmation::releaseIdle(std::int64_t nowMs) {
    if (!required_)
        return; // nothing but addresses is held
    const std::vector<std::uint32_t> addresses = aircraft_.addresses();
    std::vector<std::uint32_t> kept;
    for (std::size_t number = 0; number < tracks_.size(); ++number) {
        const Track& track = tracks_[number];
        bool idle = track.untimed == kNoUntimed;
        if (idle && track.size > 0) {
            const Entry& newest =
                track.ring[(track.next + kConfirmationWindow - 1) % kConfirmationWindow];
            idle = msAfter(newest.ordered.report.timeMs, nowMs) >
                   static_cast<std::uint64_t>(kWindowKeptMs);
        }
        if (!idle) {
            kept.push_back(static_cast<std::uint32_t>(number));
            continue;
        }
        notConfirmed_ += static_cast<std::uint64_t>(std::popcount(track.pending));
        if (!retired_.insert(addresses[number]).second)
            --returned_;
    }
    if (kept.size() == tracks_.size())
        return;
    // Numbered afresh: the verdicts depend on each aircraft's own reports, not on its number.
    AddressIndex aircraft(kept.size());
    std::vector<Track> tracks;
    tracks.reserve(std::max<std::size_t>(kept.size(), 1024));
    for (const std::uint32_t number : kept) {
        aircraft.insert(addresses[number]);
        tracks.push_back(tracks_[number]);
    }
    aircraft_ = std::move(aircraft);
    tracks_ = std::move(tracks);
}

ConfirmationState Confirmation::state() const {
    ConfirmationState state;
    state.notConfirmed = notConfirmed_;
    const std::vector<std::uint32_t> addresses = aircraft_.addresses();
    for (std::size_t number = 0; number < addresses.size(); ++number) {
        ConfirmationState::Window window;
        window.icao = addresses[number];
        if (number < tracks_.size()) {
            const Track& track = tracks_[number];
            for (int k = track.size; k >= 1; --k) {
                const int slot = (track.next - k + kConfirmationWindow) % kConfirmationWindow;
                window.reports.push_back({track.ring[static_cast<std::size_t>(slot)].ordered,
                                          (track.pending & (1u << slot)) != 0});
            }
            if (track.untimed != kNoUntimed) {
                const Untimed& untimed = untimed_[track.untimed];
                window.untimed = ConfirmationState::Untimed{untimed.latest.ordered,
                                                            untimed.latestIsLast, untimed.waiting};
            }
        }
        state.windows.push_back(std::move(window));
    }
    state.retired = retired_.addresses();
    std::sort(state.retired.begin(), state.retired.end());
    return state;
}

void Confirmation::restore(const ConfirmationState& state) {
    aircraft_ = AddressIndex(state.windows.size());
    retired_ = AddressIndex(state.retired.size());
    tracks_.clear();
    untimed_.clear();
    returned_ = 0;
    notConfirmed_ = state.notConfirmed;
    for (const std::uint32_t icao : state.retired)
        retired_.insert(icao);
    for (const ConfirmationState::Window& window : state.windows) {
        if (!aircraft_.insert(window.icao).second)
            continue; // an address twice: the first holds its window
        noteNew(window.icao);
        if (!required_)
            continue;
        Track& track = tracks_.emplace_back();
        // The newest kConfirmationWindow; a window holds no more.
        const std::size_t skip = window.reports.size() > kConfirmationWindow
                                     ? window.reports.size() - kConfirmationWindow
                                     : 0;
        for (std::size_t i = skip; i < window.reports.size(); ++i) {
            const ConfirmationState::Waiting& waiting = window.reports[i];
            const int slot = track.size;
            track.ring[static_cast<std::size_t>(slot)] = {waiting.ordered,
                                                          cosLatitude(waiting.ordered.report.lat)};
            if (waiting.pending)
                track.pending |= static_cast<std::uint8_t>(1u << slot);
            ++track.size;
        }
        track.next = static_cast<std::uint8_t>(track.size % kConfirmationWindow);
        if (window.untimed) {
            track.untimed = static_cast<std::uint32_t>(untimed_.size());
            const ConfirmationState::Untimed& u = *window.untimed;
            untimed_.push_back(
                {{u.latest, cosLatitude(u.latest.report.lat)}, u.latestIsLast, u.waiting});
        }
    }
}

} // namespace rangeconv::survey
