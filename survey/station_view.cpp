#include "survey/station_view.h"

#include "survey/bucket_grid.h"
#include "survey/rough_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>

namespace rangeconv::survey {

namespace {

using coverage::kMetresPerNauticalMile;

// The rough distance. With the geodetic latitude and longitude taken as coordinates on the
// unit sphere, the WGS-84 metric is ds^2 = M^2 dphi^2 + N^2 cos^2(phi) dlambda^2 against the
// sphere's dphi^2 + cos^2(phi) dlambda^2, where the radii of curvature M = a(1-e^2)/W^3 and
// N = a/W, W = sqrt(1 - e^2 sin^2 phi), both lie between a(1-e^2) (M at the equator) and
// a/sqrt(1-e^2) (both at the poles). So every path's length on the ellipsoid lies between
// those radii times its length on the sphere: the geodesic is at least a(1-e^2) times the
// sphere's shortest path, the central angle, and at most a/sqrt(1-e^2) times it, the length
// of the path along the great circle.
constexpr double kLeastRadiusM = 6335439.3272928195;   // a (1 - e^2)
constexpr double kGreatestRadiusM = 6399593.625758493; // a / sqrt(1 - e^2)
// For the rounding, the fast functions (within 2e-10 relative, rough_math.h) and the
// geodesic's own error (nanometres): far more than all of them.
constexpr double kRelativeMargin = 1e-9;
constexpr double kAbsoluteMarginNm = 1e-6;

constexpr double kLeastNmPerRadian = kLeastRadiusM / kMetresPerNauticalMile * (1 - kRelativeMargin);
constexpr double kGreatestNmPerRadian =
    kGreatestRadiusM / kMetresPerNauticalMile * (1 + kRelativeMargin);

// The rough bearing, the sphere's initial bearing, differs from the geodesic azimuth by the
// ellipsoid's anisotropy, tan(geodesic) = (N/M) tan(sphere) near the station, at most
// atan((k-1)/(2 sqrt k)) for k = N/M <= 1/(1-e^2): 0.1925 degrees, at the equator. Farther
// out the paths part no more than that up to thousands of miles (the largest difference over
// millions of random pairs up to 2000 NM, stations at every latitude, the poles included, is
// 0.1924 degrees; near-antipodal pairs part widely). station_view_test holds the slack to it.
constexpr double kBearingSlack = 0.25;
constexpr double kSlackRangeNm = 2000;
// Closer than this, the bearing of the spherical formula and the geodesic's are both
// dominated by rounding (and at the station itself, each picks its own): no bound.
constexpr double kSlackShortestNm = 1e-3;

// WGS-84 for fine().
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
// Lambert's distance is within 1.5e-6 of the geodesic at every latitude up to kFineRangeNm,
// the azimuth of one Vincenty step within 0.0005 degrees (station_view_test): margins of
// several times that.
constexpr double kFineRelativeMargin = 1e-5;
constexpr double kFineBearingSlack = 0.002;

// sin and cos of the reduced latitude, tan(beta) = (1 - f) tan(phi), without a tangent.
rough::SinCos reduced(rough::SinCos phi) {
    const double s = (1 - kF) * phi.sin;
    const double r = std::sqrt(phi.cos * phi.cos + s * s);
    return {s / r, phi.cos / r};
}

} // namespace

StationView::StationView(coverage::Station station)
    : station_(station), fan_({station.lat, station.lon}) {
    const rough::SinCos sc = rough::sinCos(station.lat * rough::kRadiansPerDegree);
    sinLat_ = sc.sin;
    cosLat_ = sc.cos;
    const rough::SinCos beta = reduced(sc);
    sinReduced_ = beta.sin;
    cosReduced_ = beta.cos;
}

StationView StationView::withBucketGrid(coverage::Station station) {
    StationView view(station);
    // Surveys of one station, one after another (each --every of the live feed, the tests,
    // the fuzzer), share its grid rather than each build one.
    static std::mutex mutex;
    static std::array<std::pair<coverage::Station, std::shared_ptr<const BucketGrid>>, 8> recent;
    static std::size_t next = 0;
    std::lock_guard lock(mutex);
    for (const auto& [seen, grid] : recent) {
        if (grid && seen.lat == station.lat && seen.lon == station.lon) {
            view.grid_ = grid;
            return view;
        }
    }
    view.grid_ = std::make_shared<const BucketGrid>(view, BucketGrid::kRangeNm);
    recent[next] = {station, view.grid_};
    next = (next + 1) % recent.size();
    return view;
}

StationView::Sphere StationView::sphere(double lat, double lon) const {
    const double dPhi = (lat - station_.lat) * rough::kRadiansPerDegree;
    const double dLambda = rough::wrappedDegrees(lon - station_.lon) * rough::kRadiansPerDegree;
    const rough::SinCos halfPhi = rough::sinCos(dPhi / 2);
    const rough::SinCos halfLambda = rough::sinCos(dLambda / 2);
    // cos(lat) from the station's latitude and the half angle: no third sine.
    const double cosDPhi = 1 - 2 * halfPhi.sin * halfPhi.sin;
    const double sinDPhi = 2 * halfPhi.sin * halfPhi.cos;
    const double cosLat = std::max(0.0, cosLat_ * cosDPhi - sinLat_ * sinDPhi);
    const double sinHalfLambda2 = halfLambda.sin * halfLambda.sin;
    Sphere s;
    // The haversine: no cancellation at short range.
    const double h = halfPhi.sin * halfPhi.sin + cosLat_ * cosLat * sinHalfLambda2;
    s.angle = rough::centralAngle(std::clamp(h, 0.0, 1.0));
    // The initial bearing's north part, cos1 sin2 - sin1 cos2 cos dLambda, written so that it
    // does not cancel near the station either.
    s.east = 2 * halfLambda.sin * halfLambda.cos * cosLat;
    s.north = sinDPhi + 2 * sinLat_ * cosLat * sinHalfLambda2;
    return s;
}

double StationView::bearingOf(const Sphere& s) {
    double bearing = rough::atan2(s.east, s.north) * rough::kDegreesPerRadian;
    if (bearing < 0)
        bearing += 360;
    return bearing < 360 ? bearing : 0;
}

StationView::Rough StationView::rough(double lat, double lon) const {
    const Sphere s = sphere(lat, lon);
    Rough r;
    r.minNm = std::max(0.0, s.angle * kLeastNmPerRadian - kAbsoluteMarginNm);
    r.maxNm = s.angle * kGreatestNmPerRadian + kAbsoluteMarginNm;
    r.bearing = bearingOf(s);
    const bool bounded = r.maxNm <= kSlackRangeNm && r.maxNm >= kSlackShortestNm;
    r.bearingSlack = bounded ? kBearingSlack : 180;
    return r;
}

StationView::Rough StationView::roughAround(double lat, double lon, double radius) const {
    const Sphere s = sphere(lat, lon);
    Rough r;
    // The triangle inequality, on the ellipsoid: the path to a point within the radius is at
    // most kGreatestRadiusM times the radius longer or shorter.
    r.minNm = std::max(0.0, (s.angle - radius) * kLeastNmPerRadian - kAbsoluteMarginNm);
    r.maxNm = (s.angle + radius) * kGreatestNmPerRadian + kAbsoluteMarginNm;
    r.bearing = bearingOf(s);
    // Each point's own rough bearing is within kBearingSlack of its azimuth where rough()
    // bounds it, which takes every point of the cap in [kSlackShortestNm, kSlackRangeNm].
    // Seen from a point at angle A, a cap of radius a < A lies within asin(sin a / sin A) of
    // its centre's bearing; sin a <= a, sin A >= A (1 - A^2 / 6) and asin x <= x / sqrt(1 -
    // x^2) bound that without a sine.
    const double angle = s.angle * (1 - kRelativeMargin);
    const double ratio = radius / (angle * (1 - angle * angle / 6));
    const bool bounded = ratio >= 0 && ratio < 0.5 && angle < 1 && r.maxNm <= kSlackRangeNm &&
                         r.minNm >= kSlackShortestNm;
    r.bearingSlack = bounded ? kBearingSlack +
                                   ratio / std::sqrt(1 - ratio * ratio) * rough::kDegreesPerRadian *
                                       (1 + kRelativeMargin) +
                                   1e-6
                             : 180;
    return r;
}

StationView::Rough StationView::fine(double lat, double lon) const {
    const rough::SinCos beta = reduced(rough::sinCos(lat * rough::kRadiansPerDegree));
    const double s1 = sinReduced_, c1 = cosReduced_, s2 = beta.sin, c2 = beta.cos;
    const double lambda = rough::wrappedDegrees(lon - station_.lon) * rough::kRadiansPerDegree;
    const rough::SinCos half = rough::sinCos(lambda / 2);
    const double sinL = 2 * half.sin * half.cos;

    // The central angle on the auxiliary sphere, by the haversine; sin^2 of half the
    // latitude difference from its sine, which does not cancel.
    const double sinDBeta = s2 * c1 - c2 * s1;
    const double cosDBeta = c2 * c1 + s2 * s1;
    const double h = std::clamp(
        sinDBeta * sinDBeta / (2 * (1 + cosDBeta)) + c1 * c2 * half.sin * half.sin, 0.0, 1.0);
    const double sigma = rough::centralAngle(h);
    if (!(sigma * kGreatestNmPerRadian <= kFineRangeNm))
        return rough(lat, lon);
    const double sinSigma = 2 * std::sqrt(h * (1 - h));
    const double cosSigma = 1 - 2 * h;

    Rough r;
    // Lambert: sin P cos Q and cos P sin Q, P and Q the half sum and half difference of the
    // reduced latitudes, are half the sum and half the difference of their sines.
    const double sum = (s1 + s2) / 2;
    const double diff = (s2 - s1) / 2;
    const double x = (sigma - sinSigma) * sum * sum / (1 - h);
    const double y = h > 0 ? (sigma + sinSigma) * diff * diff / h : 0;
    const double nm = kA * (sigma - kF / 2 * (x + y)) / kMetresPerNauticalMile;
    r.minNm = std::max(0.0, nm * (1 - kFineRelativeMargin) - kAbsoluteMarginNm);
    r.maxNm = nm * (1 + kFineRelativeMargin) + kAbsoluteMarginNm;

    // Vincenty's first step: the longitude on the auxiliary sphere from the one on the
    // ellipsoid, lambda = L + delta, then the initial azimuth there.
    const double sinAlpha = sinSigma > 0 ? c1 * c2 * sinL / sinSigma : 0;
    const double cos2Alpha = 1 - sinAlpha * sinAlpha;
    const double cos2SigmaM = cos2Alpha > 0 ? cosSigma - 2 * s1 * s2 / cos2Alpha : 0;
    const double c = kF / 16 * cos2Alpha * (4 + kF * (4 - 3 * cos2Alpha));
    const double delta =
        (1 - c) * kF * sinAlpha *
        (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // delta is below f pi: two terms of its sine and cosine do.
    const double halfDelta = delta / 2;
    const double sinHalfDelta = halfDelta * (1 - halfDelta * halfDelta / 6);
    const double cosHalfDelta = 1 - halfDelta * halfDelta / 2;
    const double sinHalfLambda = half.sin * cosHalfDelta + half.cos * sinHalfDelta;
    const double cosHalfLambda = half.cos * cosHalfDelta - half.sin * sinHalfDelta;
    const double east = c2 * 2 * sinHalfLambda * cosHalfLambda;
    const double north = sinDBeta + 2 * s1 * c2 * sinHalfLambda * sinHalfLambda;
    double bearing = rough::atan2(east, north) * rough::kDegreesPerRadian;
    if (bearing < 0)
        bearing += 360;
    r.bearing = bearing < 360 ? bearing : 0;
    r.bearingSlack = r.maxNm >= kSlackShortestNm ? kFineBearingSlack : 180;
    return r;
}

coverage::Separation StationView::exact(double lat, double lon) const {
    return fan_.to({lat, lon});
}

bool StationView::surelyWithin(double lat, double lon, double nm) const {
    // sin(x) <= x bounds the haversine, 4h <= dphi^2 + cos1 cos2 dlambda^2 with
    // cos2 <= cos1 + |dphi|, and 4 sin^2(rho/2) >= rho^2 (1 - rho^2 / 12), so a position that
    // passes is within rho on the sphere, and so within nm.
    const double rho = (nm - kAbsoluteMarginNm) / kGreatestNmPerRadian;
    if (!(rho > 0 && rho < 1))
        return false;
    const double dPhi = (lat - station_.lat) * rough::kRadiansPerDegree;
    const double dLambda = rough::wrappedDegrees(lon - station_.lon) * rough::kRadiansPerDegree;
    const double bound = dPhi * dPhi + cosLat_ * (cosLat_ + std::fabs(dPhi)) * dLambda * dLambda;
    // 1e-12 for the rounding of both sides.
    return bound <= rho * rho * (1 - rho * rho / 12) * (1 - 1e-12);
}

bool StationView::within(double lat, double lon, double maxNm) const {
    if (surelyWithin(lat, lon, maxNm))
        return true;
    const double angle = sphere(lat, lon).angle;
    if (angle * kGreatestNmPerRadian + kAbsoluteMarginNm <= maxNm)
        return true;
    if (angle * kLeastNmPerRadian - kAbsoluteMarginNm > maxNm)
        return false;
    const Rough f = fine(lat, lon);
    if (f.maxNm <= maxNm)
        return true;
    if (f.minNm > maxNm)
        return false;
    return exact(lat, lon).distanceM / kMetresPerNauticalMile <= maxNm;
}

} // namespace rangeconv::survey
