#pragma once

#include "coverage/geodesy.h"

#include <vector>

// A ring on the globe as polygons a flat longitude-latitude map can draw: what GeoJSON wants
// (RFC 7946: longitudes within [-180, 180], rings cut at the antimeridian, exteriors
// counter-clockwise).
namespace rangeconv::coverage {

/// A position in GeoJSON's order.
struct LonLat {
    double lon = 0;
    double lat = 0;

    friend bool operator==(const LonLat&, const LonLat&) = default;
};

/// Closed: the last position repeats the first.
using LonLatRing = std::vector<LonLat>;

/// The polygon through `vertices` (in order, not closed) as one or more closed,
/// counter-clockwise rings with every longitude in [-180, 180]. Each edge runs the short way
/// round in longitude, straight in longitude and latitude, and is cut where it meets the
/// antimeridian; the parts on either side are closed along it, so an outline across it becomes
/// several rings. A ring that winds round a pole is closed through the pole on `station`'s
/// side. Fewer than 3 distinct vertices give no ring.
std::vector<LonLatRing> splitAtAntimeridian(const std::vector<LatLon>& vertices, LatLon station);

/// Twice the signed area of a ring in the longitude-latitude plane (shoelace), positive when
/// counter-clockwise; the ring may be closed or not.
double signedArea2(const LonLatRing& ring);

} // namespace rangeconv::coverage
