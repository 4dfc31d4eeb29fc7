#include "survey/bucket_grid.h"

#include <algorithm>
#include <cmath>

namespace rangeconv::survey {

namespace {

constexpr double kRowsPerDegree = 12;
// A degree of latitude is at least 59.7 NM (the meridian's least radius of curvature, at the
// equator): what lies within a range lies within this many degrees of latitude.
constexpr double kLeastNmPerDegree = 59;
// Cells beyond this latitude reach over a pole: no bounds there.
constexpr double kPolarLatitude = 89.9;
constexpr int kMostColumns = 4096;

// The float at or above x, for a bound that must not shrink.
float floatAbove(double x) {
    float f = static_cast<float>(x);
    if (static_cast<double>(f) < x)
        f = std::nextafter(f, INFINITY);
    return f;
}

} // namespace

BucketRange bucketsOf(const StationView::Rough& bounds) {
    if (!(bounds.bearingSlack < 180) || !(bounds.bearing >= 0 && bounds.bearing < 360))
        return {};
    // A turn added so that both ends are positive, where truncation is floor (a call to the
    // library's floor on a baseline x86-64).
    return {static_cast<int>(bounds.bearing - bounds.bearingSlack + 360.5),
            static_cast<int>(bounds.bearing + bounds.bearingSlack + 360.5)};
}

BucketGrid::BucketGrid(const StationView& station, double rangeNm)
    : stationLon_(station.station().lon) {
    const double lat = station.station().lat;
    const double reach = rangeNm / kLeastNmPerDegree;
    const int halfRows = static_cast<int>(std::ceil(reach * kRowsPerDegree));
    rows_ = 2 * halfRows;
    rowsPerDegree_ = kRowsPerDegree;
    south_ = lat - halfRows / kRowsPerDegree;
    // On a parallel the same distance is more longitude; near a pole, all of it.
    const double farthestLat = std::fabs(lat) + reach;
    halfWidth_ = farthestLat < kPolarLatitude
                     ? std::min(180.0, reach / std::cos(farthestLat * rough::kRadiansPerDegree))
                     : 180;
    const double cosLat = std::cos(lat * rough::kRadiansPerDegree);
    const double step = std::max(1 / (kRowsPerDegree * std::max(cosLat, 1e-3)),
                                 2 * halfWidth_ / kMostColumns);
    const int halfColumns = static_cast<int>(std::ceil(halfWidth_ / step));
    halfWidth_ = halfColumns * step;
    columns_ = 2 * halfColumns;
    columnsPerDegree_ = 1 / step;
    cells_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_));

    const double halfHeight = 0.5 / kRowsPerDegree;
    const double halfStep = step / 2;
    for (int row = 0; row < rows_; ++row) {
        const double centreLat = south_ + (row + 0.5) / kRowsPerDegree;
        const double low = centreLat - halfHeight, high = centreLat + halfHeight;
        if (low < -kPolarLatitude || high > kPolarLatitude)
            continue;
        // Every point of the cell is within this of its centre on the sphere: along the
        // meridian to its latitude, then along that parallel, where the cosine is at most
        // that of the cell's latitude nearest the equator.
        const double nearestEquator = low <= 0 && high >= 0 ? 0 : std::min(std::fabs(low), std::fabs(high));
        const double cosMost = std::cos(nearestEquator * rough::kRadiansPerDegree);
        const double radius =
            (halfHeight + cosMost * halfStep) * rough::kRadiansPerDegree * (1 + 1e-9) + 1e-12;
        for (int column = 0; column < columns_; ++column) {
            const double centreLon = stationLon_ - halfWidth_ + (column + 0.5) * step;
            const StationView::Rough bounds = station.roughAround(centreLat, centreLon, radius);
            if (!(bounds.bearingSlack < 90))
                continue;
            const BucketRange range = bucketsOf(bounds);
            Cell& cell = cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                static_cast<std::size_t>(column)];
            cell.maxNm = floatAbove(bounds.maxNm);
            cell.first = static_cast<std::uint16_t>(range.first);
            cell.last = static_cast<std::uint16_t>(range.last);
        }
    }
}

} // namespace rangeconv::survey
