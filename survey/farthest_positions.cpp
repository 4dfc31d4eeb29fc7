/*
 * Keeps, per layer and bearing bucket, the farthest position offered so far, working on distance
 * bounds and computing a geodesic only when the bounds cannot decide. A report passes ever finer
 * range checks in offer(), and what survives goes to contend(), where saved positions and merged
 * tables arrive too. A holder taken on bounds alone stays marked in waiting_ until resolve()
 * settles it. Tables on several threads tell each other their reach through SharedReach, which
 * only turns reports away and never changes a holder.
 */
#include "survey/farthest_positions.h"

#include <algorithm>
#include <cmath>

namespace rangeconv::survey {

namespace {

constexpr int kAllDataLayer = kSurveyLayers - 1; // 29

std::size_t index(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

int bucketOf(double bearing) {
    return coverage::bearingBucket(bearing);
}

bool beats(const FarthestPosition& a, const FarthestPosition& b) {
    if (a.distanceNm != b.distanceNm)
        return a.distanceNm > b.distanceNm;
    // Two positions both from earlier results, or both not, fall through to the order. A full tie
    // returns false, so contend() then keeps the holder.
    if (a.fromEarlierResult != b.fromEarlierResult)
        return a.fromEarlierResult;
    return a.order < b.order;
}

SharedReach::SharedReach() {
    // -1 lies below any real distance, so the first raise() of a bucket succeeds. Relaxed order is
    // enough here: each bound stands alone and no other data is published through it.
    for (auto& layer : bounds_)
        for (std::atomic<double>& bound : layer)
            bound.store(-1, std::memory_order_relaxed);
}

void SharedReach::raise(std::size_t layer, std::size_t bucket, double low) {
    std::atomic<double>& bound = bounds_[layer][bucket];
    double seen = bound.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored as much or
    // more. Raising 100 to 120 while another thread stores 150 leaves 150: the bound never falls.
    while (low > seen && !bound.compare_exchange_weak(seen, low, std::memory_order_relaxed)) {
    }
}

FarthestPositions::FarthestPositions(const StationView& station) : station_(station) {
    for (auto& layer : low_)
        layer.fill(-1);
    for (auto& layer : reach_)
        layer.fill(-1);
    for (auto& layer : high_)
        layer.fill(-1);
    // Agrees with the -1 just put in every bucket, so nothing needs to start out stale.
    nearest_.fill(-1);
}

// The old low bound must be compared before it is overwritten. reach_ may already be higher
// through share(): with 180 learnt from another table, an own low of 150 changes low_ but neither
// reach_ nor unshared_.
void FarthestPositions::setLow(std::size_t layer, std::size_t bucket, double low) const {
    // A bucket's low bound only grows: the least changes only where it was this bucket's.
    if (low_[layer][bucket] <= nearest_[layer])
        nearestStale_[layer] = true;
    low_[layer][bucket] = low;
    if (low > reach_[layer][bucket]) {
        reach_[layer][bucket] = low;
        unshared_[layer][bucket] = true;
    }
}

void FarthestPositions::share(SharedReach& shared) {
    for (std::size_t l = 0; l < kSurveyLayers; ++l) {
        for (std::size_t b = 0; b < kBuckets; ++b) {
            if (unshared_[l][b]) {
                // While the flag is set, reach_ still holds this table's own low bound, since only
                // setLow() and this loop write it.
                shared.raise(l, b, reach_[l][b]);
                unshared_[l][b] = false;
            }
            reach_[l][b] = std::max(reach_[l][b], shared.at(l, b));
        }
    }
}

double FarthestPositions::nearest(int layerIndex) const {
    const std::size_t l = index(layerIndex);
    if (nearestStale_[l]) {
        nearest_[l] = *std::min_element(low_[l].begin(), low_[l].end());
        nearestStale_[l] = false;
    }
    return nearest_[l];
}

bool FarthestPositions::anyMayWin(int band, BucketRange range, double maxNm) const {
    // A report can only take a bucket its bearing may fall into, and only if it may reach as
    // far as that bucket's holder (or another table's, which wins over it in the end): a tie
    // is decided by the geodesics.
    for (int k = range.first; k <= range.last; ++k) {
        // A range may run past the last bucket and go on at 0: from kBuckets - 1 to kBuckets it
        // covers the last bucket and the first.
        const std::size_t bucket = index(k % kBuckets);
        if (reach_[index(kAllDataLayer)][bucket] <= maxNm ||
            (band >= 0 && reach_[index(band)][bucket] <= maxNm))
            return true;
    }
    return false;
}

// Closes both bounds onto the geodesic distance and fills in the bearing. Calling it again costs
// nothing, as exact is then set.
void FarthestPositions::makeExact(Candidate& c) const {
    if (c.exact)
        return;
    ++geodesics_;
    const coverage::Separation exact = station_.exact(c.position.lat, c.position.lon);
    c.position.distanceNm = exact.distanceM / coverage::kMetresPerNauticalMile;
    c.position.bearing = exact.azimuth;
    c.lowNm = c.highNm = c.position.distanceNm;
    c.exact = true;
}

void FarthestPositions::resolve(int layerIndex, int bucket) const {
    const std::size_t l = index(layerIndex), b = index(bucket);
    if (!waiting_[l][b])
        return;
    // Only a filled bucket can be waiting, so the dereference holds.
    Candidate c{*table_[l][b], low_[l][b], high_[l][b], false};
    makeExact(c);
    table_[l][b] = c.position;
    setLow(l, b, c.position.distanceNm);
    high_[l][b] = c.position.distanceNm;
    waiting_[l][b] = false;
}

// With a holder between 100.0 and 100.2 NM, a candidate reaching at most 99.9 is dropped, one of
// at least 100.3 takes the bucket unresolved, and one between 100.1 and 100.3 has both made exact
// for beats() to decide. An empty bucket takes any candidate.
void FarthestPositions::contend(int layerIndex, int bucket, Candidate& c) {
    const std::size_t l = index(layerIndex), b = index(bucket);
    auto& held = table_[l][b];
    if (held) {
        // Farther than the holder can be, or nearer: the bounds tell; else the geodesics.
        if (c.highNm < low_[l][b])
            return;
        if (!(c.lowNm > high_[l][b])) {
            makeExact(c);
            resolve(layerIndex, bucket);
            if (!beats(c.position, *held))
                return;
        }
    }
    held = c.position;
    ++changes_;
    setLow(l, b, c.lowNm);
    high_[l][b] = c.highNm;
    waiting_[l][b] = !c.exact;
}

void FarthestPositions::offer(const OrderedReport& ordered) {
    const PositionReport& report = ordered.report;
    // The band's layer; none without altitude (29 only).
    int band = -1;
    if (report.onGround)
        band = 0;
    else if (report.hasAltitude)
        band = coverage::classicBandOf(report.altitudeFt) - 25;

    // Most reports fall short of the buckets their cell of the grid may fall into; else of
    // every bucket of their layers. Most of the rest fall short of the buckets they may fall
    // into on rough bounds, most of the rest on the finer ones.
    const BucketGrid* grid = station_.bucketGrid();
    if (const BucketGrid::Cell* cell = grid ? grid->find(report.lat, report.lon) : nullptr) {
        if (!anyMayWin(band, {cell->first, cell->last}, cell->maxNm))
            return;
    } else {
        // The report must fall short in both its layers, hence the smaller of the two. A layer
        // with an empty bucket gives -1, which switches this shortcut off; the factor leaves a
        // hair for rounding, 1e-10 NM at 100 NM.
        const double reach =
            band >= 0 ? std::min(nearest(band), nearest(kAllDataLayer)) : nearest(kAllDataLayer);
        if (reach > 0 && station_.surelyWithin(report.lat, report.lon, reach * (1 - 1e-12)))
            return;
    }
    const StationView::Rough rough = station_.rough(report.lat, report.lon);
    if (!anyMayWin(band, bucketsOf(rough), rough.maxNm))
        return;
    const StationView::Rough fine = station_.fine(report.lat, report.lon);
    const BucketRange range = bucketsOf(fine);
    if (!anyMayWin(band, range, fine.maxNm))
        return;

    Candidate c;
    c.position.lat = report.lat;
    c.position.lon = report.lon;
    c.position.altitudeFt = report.altitudeFt;
    c.position.hasAltitude = report.hasAltitude;
    c.position.timeMs = report.timeMs;
    c.position.icao = report.icao;
    c.position.order = ordered.order;
    c.lowNm = fine.minNm;
    c.highNm = fine.maxNm;
    // Near a bucket's edge only the geodesic tells the bucket.
    int bucket = range.first % kBuckets;
    if (range.first != range.last) {
        makeExact(c);
        bucket = bucketOf(c.position.bearing);
    }
    // The same candidate goes to both layers, so a geodesic computed for the band is not computed
    // again for the last layer.
    if (band >= 0)
        contend(band, bucket, c);
    contend(kAllDataLayer, bucket, c);
}

void FarthestPositions::offer(int layerIndex, const FarthestPosition& position) {
    if (layerIndex < 0 || layerIndex >= kSurveyLayers)
        return;
    Candidate c{position, position.distanceNm, position.distanceNm, true};
    contend(layerIndex, bucketOf(position.bearing), c);
}

// Takes the bucket as given instead of deriving it from the bearing. Indices out of range are
// ignored, and a bucket already held goes to the winner of contend().
void FarthestPositions::place(int layerIndex, int bucket, const FarthestPosition& position) {
    if (layerIndex < 0 || layerIndex >= kSurveyLayers || bucket < 0 || bucket >= kBuckets)
        return;
    Candidate c{position, position.distanceNm, position.distanceNm, true};
    contend(layerIndex, bucket, c);
}

void FarthestPositions::merge(const FarthestPositions& other) {
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const std::size_t l = index(layer), b = index(bucket);
            if (!other.table_[l][b])
                continue;
            // A copy competes with the other table's bounds, so a position still waiting there can
            // win here and stay waiting. Resolving the copy leaves the other table as it was.
            Candidate c{*other.table_[l][b], other.low_[l][b], other.high_[l][b],
                        !other.waiting_[l][b]};
            contend(layer, bucket, c);
        }
    }
    geodesics_ += other.geodesics_;
}

const std::optional<FarthestPosition>& FarthestPositions::at(int layerIndex, int bucket) const {
    // Settles a waiting holder first, so the caller sees the exact distance and bearing. The
    // indices are not checked here, unlike in place().
    resolve(layerIndex, bucket);
    return table_[index(layerIndex)][index(bucket)];
}

} // namespace rangeconv::survey
