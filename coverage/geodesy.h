#pragma once

#include <vector>

// Geodesy on the WGS-84 ellipsoid. The one place that knows GeographicLib: everything else
// asks here.
namespace rangeconv::coverage {

inline constexpr double kMetresPerNauticalMile = 1852.0;

struct LatLon {
    double lat = 0;
    double lon = 0;
};

/// The inverse problem: how far and in which direction the second point lies from the first.
struct Separation {
    double distanceM = 0;
    double azimuth = 0; ///< degrees clockwise from north at the first point, [0, 360)
};
Separation inverse(LatLon from, LatLon to);

/// The direct problem: the point distanceM along azimuth (degrees from north) from `from`;
/// longitude in [-180, 180).
LatLon direct(LatLon from, double azimuth, double distanceM);

/// The direct and inverse problems from one station, the point every outline is seen from.
class GeodesicFan {
  public:
    explicit GeodesicFan(LatLon station);
    LatLon at(double azimuth, double distanceM) const;
    Separation to(LatLon point) const;

  private:
    LatLon station_;
};

/// The area a polygon of geodesic edges encloses, in square metres, whatever the order of its
/// vertices; the polygon closes itself (no repeated first vertex needed).
double polygonAreaM2(const std::vector<LatLon>& vertices);

} // namespace rangeconv::coverage
