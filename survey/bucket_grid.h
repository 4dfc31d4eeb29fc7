#pragma once

#include "survey/rough_math.h"
#include "survey/station_view.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rangeconv::survey {

/// The bearing buckets of the outline: bucket k holds bearings from k - 0.5 up to k + 0.5
/// degrees; 359.5 and above are bucket 0.
inline constexpr int kBuckets = 360;

/// Buckets first to last, each taken modulo kBuckets; first is never negative.
struct BucketRange {
    int first = 0;
    int last = kBuckets - 1;
};
/// The buckets a bearing within bounds.bearingSlack of bounds.bearing can fall into; all of
/// them for a slack of 180 or bounds that are no numbers.
BucketRange bucketsOf(const StationView::Rough& bounds);

/// Small cells of latitude and longitude around the station, each with the buckets that its
/// positions' azimuths can fall into and the farthest they can be: one lookup, without a
/// sine, tells most reports that they cannot take a bucket. The station sits on a corner of
/// four cells; the cells are 1/12 degree of latitude and as wide on the ground at the
/// station's latitude, out to rangeNm.
class BucketGrid {
  public:
    static constexpr double kRangeNm = 500;

    BucketGrid(const StationView& station, double rangeNm);

    struct Cell {
        float maxNm = 0; ///< no position of the cell is farther
        std::uint16_t first = 1;
        std::uint16_t last = 0; ///< below first where the cell bounds nothing
    };
    /// The cell of a position; null outside the grid and where the cell bounds nothing.
    const Cell* find(double lat, double lon) const {
        const Cell* cell = cellAt(lat, lon);
        return cell && cell->first <= cell->last ? cell : nullptr;
    }

    /// Asks the cache for the cell of a position, ahead of find().
    void prefetch(double lat, double lon) const {
        if (const Cell* cell = cellAt(lat, lon))
            __builtin_prefetch(cell);
    }

    /// For tests of the cells' edges: the latitude and longitude of cell row 0, column 0's
    /// south-west corner is south(), west(), and cells are latitudeStep() by longitudeStep().
    double south() const { return south_; }
    double west() const { return stationLon_ - halfWidth_; }
    double latitudeStep() const { return 1 / rowsPerDegree_; }
    double longitudeStep() const { return 1 / columnsPerDegree_; }

  private:
    // The cell the position lies in, whether it bounds anything or not; null outside the grid.
    const Cell* cellAt(double lat, double lon) const {
        const double row = (lat - south_) * rowsPerDegree_;
        const double column =
            (rough::wrappedDegrees(lon - stationLon_) + halfWidth_) * columnsPerDegree_;
        if (!(row >= 0 && row < rows_ && column >= 0 && column < columns_))
            return nullptr;
        return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(column)];
    }

    double south_ = 0;
    double stationLon_ = 0;
    double halfWidth_ = 0; ///< degrees of longitude either side of the station
    double rowsPerDegree_ = 1;
    double columnsPerDegree_ = 1;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Cell> cells_;
};

} // namespace rangeconv::survey
