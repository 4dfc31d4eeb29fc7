/*
 * Turns positions into outline points measured from the station and puts them in bearing order,
 * the two steps the readsb and VRS readers share.
 */
#include "coverage/seen_from_station.h"

#include <algorithm>

namespace rangeconv::coverage {

OutlinePoint pointSeenFrom(const GeodesicFan& station, LatLon position,
                           std::optional<double> altitudeFt) {
    const Separation seen = station.to(position);
    OutlinePoint point;
    point.lat = position.lat;
    point.lon = position.lon;
    point.bearing = seen.azimuth;
    // The separation is in metres while the model holds nautical miles: 185200 m becomes 100.
    point.distanceNm = seen.distanceM / kMetresPerNauticalMile;
    point.altitudeFt = altitudeFt;
    return point;
}

void sortClockwise(std::vector<OutlinePoint>& points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const OutlinePoint& a, const OutlinePoint& b) { return a.bearing < b.bearing; });
}

} // namespace rangeconv::coverage
