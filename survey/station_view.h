#pragma once

#include "coverage/geodesy.h"
#include "coverage/outline.h"

#include <memory>

namespace rangeconv::survey {

class BucketGrid;

/// Positions as the station sees them. The inverse geodesic costs about a microsecond, so
/// cheap bounds decide first: distance and bearing on a sphere, widened by what the
/// ellipsoid can make of them; the geodesic only where the bounds cannot decide.
class StationView {
  public:
    explicit StationView(coverage::Station station);
    /// The same view with a BucketGrid of its surroundings, which the survey's tables look up
    /// first (a few milliseconds to build; copies share it).
    static StationView withBucketGrid(coverage::Station station);
    /// Null unless made by withBucketGrid().
    const BucketGrid* bucketGrid() const { return grid_.get(); }

    /// Bounds of the geodesic distance and azimuth: rough()'s distance bounds are proven
    /// (station_view.cpp), its bearing slack measured, with a clear margin, by
    /// station_view_test.
    struct Rough {
        double minNm = 0;
        double maxNm = 0;
        double bearing = 0;      ///< degrees, [0, 360)
        double bearingSlack = 0; ///< the geodesic azimuth is within bearing +- this
    };
    Rough rough(double lat, double lon) const;
    /// rough() for every point within `radius` (radians on the sphere of geodetic latitude
    /// and longitude) of the given one: the distances widened by what the ellipsoid makes of
    /// the radius, the slack by the half-angle that a cap of that radius subtends.
    Rough roughAround(double lat, double lon, double radius) const;
    /// Much tighter bounds (a few millionths of the distance, thousandths of a degree) at a
    /// few times the cost of rough(), still far below the geodesic's: Lambert's distance and
    /// one step of Vincenty's azimuth on the auxiliary sphere. Their errors are measured, not
    /// proven (station_view_test); beyond kFineRangeNm this is rough().
    Rough fine(double lat, double lon) const;
    static constexpr double kFineRangeNm = 2000;

    /// The exact answer: the inverse problem on WGS-84.
    coverage::Separation exact(double lat, double lon) const;

    /// Whether the position is surely at most nm away, by a bound without a sine: the cheapest
    /// test, for positions well inside nm. False where it cannot tell.
    bool surelyWithin(double lat, double lon, double nm) const;
    /// Whether the position is at most maxNm away (exact: the geodesic where the bounds cannot
    /// tell).
    bool within(double lat, double lon, double maxNm) const;

    const coverage::Station& station() const { return station_; }

  private:
    // The position on the sphere: the central angle (radians) and the initial bearing's
    // east and north parts.
    struct Sphere {
        double angle = 0;
        double east = 0;
        double north = 0;
    };
    Sphere sphere(double lat, double lon) const;

    static double bearingOf(const Sphere& s);

    coverage::Station station_;
    coverage::GeodesicFan fan_;
    double sinLat_ = 0;
    double cosLat_ = 1;
    double sinReduced_ = 0; ///< of the station's reduced latitude
    double cosReduced_ = 1;
    std::shared_ptr<const BucketGrid> grid_;
};

} // namespace rangeconv::survey
