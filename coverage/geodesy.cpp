/*
 * Solves distance, direction and area on the WGS-84 ellipsoid through GeographicLib. Results pass
 * through two normalisers, so callers get azimuths in [0, 360) and longitudes in [-180, 180)
 * whatever range the library answers in.
 */
#include "coverage/geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>

#include <cmath>

namespace rangeconv::coverage {

namespace {

const GeographicLib::Geodesic& wgs84() {
    return GeographicLib::Geodesic::WGS84();
}

double normalisedAzimuth(double azimuth) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    const double a = std::fmod(azimuth, 360.0);
    if (a >= 0)
        return a;
    // A hair west of north (-5.7e-15) plus 360 rounds to 360 itself, which is north: 0.
    const double turned = a + 360.0;
    return turned < 360.0 ? turned : 0.0;
}

// 190 becomes -170. Both 180 and -180 name the antimeridian, so 180 is folded onto -180 to keep
// the range half open.
double normalisedLongitude(double lon) {
    const double l = std::remainder(lon, 360.0); // [-180, 180]
    return l == 180.0 ? -180.0 : l;
}

} // namespace

Separation inverse(LatLon from, LatLon to) {
    double distance = 0;
    double azimuthFrom = 0;
    double azimuthTo = 0;
    wgs84().Inverse(from.lat, from.lon, to.lat, to.lon, distance, azimuthFrom, azimuthTo);
    return {distance, normalisedAzimuth(azimuthFrom)};
}

LatLon direct(LatLon from, double azimuth, double distanceM) {
    LatLon to;
    wgs84().Direct(from.lat, from.lon, azimuth, distanceM, to.lat, to.lon);
    to.lon = normalisedLongitude(to.lon);
    return to;
}

GeodesicFan::GeodesicFan(LatLon station) : station_(station) {}

LatLon GeodesicFan::at(double azimuth, double distanceM) const {
    return direct(station_, azimuth, distanceM);
}

Separation GeodesicFan::to(LatLon point) const {
    return inverse(station_, point);
}

double polygonAreaM2(const std::vector<LatLon>& vertices) {
    GeographicLib::PolygonArea polygon(wgs84());
    for (const LatLon& v : vertices)
        polygon.AddPoint(v.lat, v.lon);
    double perimeter = 0;
    double area = 0;
    // Signed by orientation, and reversed or not: the magnitude is what encloses the polygon.
    polygon.Compute(false, true, perimeter, area);
    // Asked for without a sign, Compute would give a clockwise ring the rest of the ellipsoid's
    // surface instead.
    return std::fabs(area);
}

} // namespace rangeconv::coverage
