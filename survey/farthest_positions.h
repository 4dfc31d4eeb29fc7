#pragma once

#include "coverage/outline.h"
#include "survey/bucket_grid.h"
#include "survey/confirmation.h"
#include "survey/station_view.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace rangeconv::survey {

/// The five classic layers (25 to 29), each of kBuckets bearing buckets.
inline constexpr int kSurveyLayers = 5;

/// The bucket of a bearing (kBuckets).
int bucketOf(double bearing);

/// The farthest position of one bucket of one layer.
struct FarthestPosition {
    double lat = 0;
    double lon = 0;
    double distanceNm = 0;
    double bearing = 0; ///< the geodesic azimuth from the station, [0, 360)
    std::int32_t altitudeFt = 0;
    bool hasAltitude = false;
    std::int64_t timeMs = 0;
    std::uint32_t icao = 0;
    bool fromEarlierResult = false; ///< came in by merge(): no time, address or altitude
    std::uint64_t order = 0;        ///< ties keep the lower
};

/// What the tables of one survey, each filled from its own share of the aircraft on its own
/// thread, have reached in each layer and bucket: a report that falls short of what any table
/// holds cannot be the survey's farthest, so every table may turn it away.
class SharedReach {
  public:
    SharedReach();
    /// Some table holds a position at least low away.
    void raise(std::size_t layer, std::size_t bucket, double low);
    double at(std::size_t layer, std::size_t bucket) const {
        return bounds_[layer][bucket].load(std::memory_order_relaxed);
    }

  private:
    std::array<std::array<std::atomic<double>, kBuckets>, kSurveyLayers> bounds_;
};

/// Per layer and bucket, the farthest counted position. A report goes to its band's layer
/// (on the ground and below 10000 ft: 25, ...) and to layer 29; one without altitude to 29
/// only. Farther wins; of equal distances the lower order. Since that is a total order,
/// merging tables filled from any split of the reports gives the same table.
///
/// The geodesic is computed only where it decides: a report that the bounds show farther
/// than a bucket's holder takes the bucket on its bounds alone, and its geodesic waits until
/// a report comes too close to tell, or the bucket is read. So an aircraft flying out past
/// the farthest so far costs one geodesic, not one a report. at() and merge() may compute
/// what waits: not for several threads on one table at once.
class FarthestPositions {
  public:
    explicit FarthestPositions(const StationView& station);

    /// Offers a counted report.
    void offer(const OrderedReport& report);
    /// Asks the cache for what offering a report at this position will need.
    void prefetch(double lat, double lon) const {
        if (const BucketGrid* grid = station_.bucketGrid())
            grid->prefetch(lat, lon);
    }
    /// Offers a position known already (an earlier result): layerIndex 0..4 for 25..29, in the
    /// bucket of its bearing. The caller marks it fromEarlierResult.
    void offer(int layerIndex, const FarthestPosition& position);
    /// Puts a position known to hold that bucket (a saved table) where it competes as a holder
    /// would; its distance and bearing are taken as exact.
    void place(int layerIndex, int bucket, const FarthestPosition& position);
    /// Takes every bucket of other that wins against this one's.
    void merge(const FarthestPositions& other);
    /// Says what this table has reached since the last call, and learns what the others have;
    /// from one thread at a time for each table.
    void share(SharedReach& shared);

    const std::optional<FarthestPosition>& at(int layerIndex, int bucket) const;
    /// How many geodesics were computed: for benchmarks and tests of the bounds. merge() adds
    /// the other table's.
    std::uint64_t geodesicsComputed() const { return geodesics_; }
    /// Bumped whenever a bucket takes a new holder: whoever shows the table live redraws only
    /// when it moved.
    std::uint64_t changes() const { return changes_; }

  private:
    // A position offered for a bucket: its distance exact, or within bounds while its
    // geodesic waits.
    struct Candidate {
        FarthestPosition position;
        double lowNm = 0;
        double highNm = 0;
        bool exact = false;
    };
    bool anyMayWin(int band, BucketRange range, double maxNm) const;
    void makeExact(Candidate& c) const;
    void contend(int layerIndex, int bucket, Candidate& c);
    void resolve(int layerIndex, int bucket) const;

    StationView station_;
    mutable std::array<std::array<std::optional<FarthestPosition>, kBuckets>, kSurveyLayers> table_;
    // The bounds of each holder's distance: equal once exact, -1 while the bucket is empty. A
    // report that cannot reach a bucket's low bound is turned away on its own bounds, from
    // this small table that stays in the cache.
    mutable std::array<std::array<double, kBuckets>, kSurveyLayers> low_;
    mutable std::array<std::array<double, kBuckets>, kSurveyLayers> high_;
    mutable std::array<std::array<bool, kBuckets>, kSurveyLayers> waiting_{};
    // What a report must reach to take a bucket, for turning reports away: the holder's low
    // bound, or more where another table holds more (share()).
    mutable std::array<std::array<double, kBuckets>, kSurveyLayers> reach_;
    mutable std::array<std::array<bool, kBuckets>, kSurveyLayers> unshared_{};
    // Per layer the least low bound of its buckets, -1 while one is empty: a report surely
    // nearer than that cannot take a bucket of the layer, whatever its bearing. Stale after a
    // change to the bucket that held it, and found again when next needed.
    mutable std::array<double, kSurveyLayers> nearest_{};
    mutable std::array<bool, kSurveyLayers> nearestStale_{};
    void setLow(std::size_t layer, std::size_t bucket, double low) const;
    double nearest(int layerIndex) const;
    mutable std::uint64_t geodesics_ = 0;
    std::uint64_t changes_ = 0;
};

/// Whether a beats b: farther; of equal distances one from an earlier result, then the lower
/// order.
bool beats(const FarthestPosition& a, const FarthestPosition& b);

} // namespace rangeconv::survey
