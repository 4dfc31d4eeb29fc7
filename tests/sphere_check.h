#pragma once

#include "coverage/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Distances and bearings on a sphere of the Earth's mean radius: worked out apart from the
// ellipsoid the code under test uses, and within half a percent of it, which is close enough
// to catch a swapped latitude, a wrong unit or a bearing from the wrong end.
namespace rangeconv::testing_support {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kMeanRadiusM = 6371008.8;

inline double radians(double degrees) {
    return degrees * kPi / 180.0;
}

inline double sphereDistanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = radians(lat2 - lat1);
    const double dLon = radians(lon2 - lon1);
    const double h =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kMeanRadiusM * std::asin(std::sqrt(h)) / 1852.0;
}

/// Degrees clockwise from north, [0, 360).
inline double sphereBearing(double lat1, double lon1, double lat2, double lon2) {
    const double dLon = radians(lon2 - lon1);
    const double y = std::sin(dLon) * std::cos(radians(lat2));
    const double x = std::cos(radians(lat1)) * std::sin(radians(lat2)) -
                     std::sin(radians(lat1)) * std::cos(radians(lat2)) * std::cos(dLon);
    const double b = std::atan2(y, x) * 180.0 / kPi;
    return b < 0 ? b + 360.0 : b;
}

/// How far apart two bearings are, the short way round.
inline double bearingGap(double a, double b) {
    const double d = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
    return d;
}

/// Every point of every layer as the station sees it: bearing in [0, 360), clockwise order,
/// bearing and distance those of the sphere, within 0.3 degrees and 0.6 percent.
inline void expectSeenFromStation(const coverage::Outline& outline) {
    const coverage::Station& s = outline.station;
    for (const coverage::Layer& layer : outline.layers) {
        double previous = -1;
        for (const coverage::OutlinePoint& p : layer.points) {
            SCOPED_TRACE(layer.name + ": point " + std::to_string(p.lat) + ", " +
                         std::to_string(p.lon));
            EXPECT_GE(p.bearing, 0.0);
            EXPECT_LT(p.bearing, 360.0);
            EXPECT_GE(p.bearing, previous) << "not clockwise";
            previous = p.bearing;
            const double nm = sphereDistanceNm(s.lat, s.lon, p.lat, p.lon);
            EXPECT_NEAR(p.distanceNm, nm, nm * 0.006 + 1e-9);
            if (nm > 0.1) {
                EXPECT_LT(bearingGap(p.bearing, sphereBearing(s.lat, s.lon, p.lat, p.lon)), 0.3);
            }
        }
    }
}

} // namespace rangeconv::testing_support
