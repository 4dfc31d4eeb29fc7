#pragma once

#include "coverage/outline.h"
#include "survey/confirmation.h"
#include "survey/station_view.h"

#include <array>
#include <cstdint>
#include <optional>

namespace rangeconv::survey {

/// The five classic layers (25 to 29) and the 360 bearing buckets of each.
inline constexpr int kSurveyLayers = 5;
inline constexpr int kBuckets = 360;

/// Bucket k holds bearings from k - 0.5 up to k + 0.5 degrees; 359.5 and above are bucket 0.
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
    /// Offers a position known already (an earlier result): layerIndex 0..4 for 25..29, in the
    /// bucket of its bearing. The caller marks it fromEarlierResult.
    void offer(int layerIndex, const FarthestPosition& position);
    /// Takes every bucket of other that wins against this one's.
    void merge(const FarthestPositions& other);

    const std::optional<FarthestPosition>& at(int layerIndex, int bucket) const;
    /// How many geodesics were computed: for benchmarks and tests of the bounds. merge() adds
    /// the other table's.
    std::uint64_t geodesicsComputed() const { return geodesics_; }

  private:
    // A position offered for a bucket: its distance exact, or within bounds while its
    // geodesic waits.
    struct Candidate {
        FarthestPosition position;
        double lowNm = 0;
        double highNm = 0;
        bool exact = false;
    };
    bool anyMayWin(int band, const StationView::Rough& bounds) const;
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
    // Per layer the least low bound of its buckets, -1 while one is empty: a report surely
    // nearer than that cannot take a bucket of the layer, whatever its bearing. Stale after a
    // change to the bucket that held it, and found again when next needed.
    mutable std::array<double, kSurveyLayers> nearest_{};
    mutable std::array<bool, kSurveyLayers> nearestStale_{};
    void setLow(std::size_t layer, std::size_t bucket, double low) const;
    double nearest(int layerIndex) const;
    mutable std::uint64_t geodesics_ = 0;
};

/// Whether a beats b: farther; of equal distances one from an earlier result, then the lower
/// order.
bool beats(const FarthestPosition& a, const FarthestPosition& b);

} // namespace rangeconv::survey
