/*
 * Runs inverse from a start on the meridian of 0 degrees towards five points and holds each
 * azimuth to [0, 360) and to its expected value.
 */
#include "coverage/geodesy.h"

#include <gtest/gtest.h>

namespace rangeconv::coverage {
namespace {

// Azimuths are in [0, 360) whichever side of north a point lies, however close.
TEST(Geodesy, InverseAzimuthInRange) {
    struct Case {
        const char* name;
        LatLon to;
        double azimuth;
    };
    const Case cases[] = {
        {"due north", {11, 0}, 0},
        {"a hair west of north, which once gave 360", {11, -1e-16}, 0},
        {"due east on the equator", {0, 1}, 90},
        {"due south", {9, 0}, 180},
        {"due west on the equator", {0, -1}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // East and west cases start on the equator: along another parallel the shortest path would
        // not leave at exactly 90 or 270 degrees.
        const LatLon from = c.to.lat == 0 ? LatLon{0, 0} : LatLon{10, 0};
        const double azimuth = inverse(from, c.to).azimuth;
        EXPECT_GE(azimuth, 0.0);
        EXPECT_LT(azimuth, 360.0);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-9);
    }
}

} // namespace
} // namespace rangeconv::coverage
