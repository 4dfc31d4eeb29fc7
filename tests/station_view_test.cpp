// The cheap bounds that spare the survey its geodesics, against GeographicLib's geodesic on
// WGS-84. Nothing but these tests shows the bearing slacks and the fine bounds safe, so they
// go over millions of pairs: every latitude, the poles and the antimeridian, distances from
// millimetres to thousands of miles.
#include "survey/rough_math.h"
#include "survey/station_view.h"

#include "coverage/geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace rangeconv::survey {
namespace {

constexpr double kMetresPerNm = coverage::kMetresPerNauticalMile;

// The fast functions against the correctly rounded ones the build links.
TEST(RoughMath, SinCos) {
    double shortError = 0, longError = 0;
    for (int i = -200000; i <= 200000; ++i) {
        const double x = rough::kPi / 2 * 1.0001 * i / 200000;
        const rough::SinCos sc = rough::sinCos(x);
        const double e = std::max(std::fabs(sc.sin - std::sin(x)), std::fabs(sc.cos - std::cos(x)));
        double& worst = std::fabs(x) <= 0.25 ? shortError : longError;
        worst = std::max(worst, e);
    }
    EXPECT_LT(shortError, 3e-16);
    EXPECT_LT(longError, 1e-13);
    // Small angles keep their relative precision.
    for (const double x : {1e-300, 1e-12, 1e-6, -3e-4})
        EXPECT_NEAR(rough::sinCos(x).sin / std::sin(x), 1, 1e-15);
}

TEST(RoughMath, Cosine) {
    double worst = 0;
    for (int i = -200000; i <= 200000; ++i) {
        const double x = rough::kPi / 2 * 1.0001 * i / 200000;
        worst = std::max(worst, std::fabs(rough::cosine(x) - std::cos(x)));
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_EQ(rough::cosine(0), 1);
}

TEST(RoughMath, Atan2) {
    double worst = 0;
    for (int i = 0; i <= 400000; ++i) {
        const double t = i / 400000.0;
        worst = std::max(worst, std::fabs(rough::atanUnit(t) - std::atan(t)));
    }
    EXPECT_LT(worst, 4e-11);
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> u(-1, 1);
    worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double y = u(random) * (i % 3 == 0 ? 1e-9 : 1);
        const double x = u(random);
        worst = std::max(worst, std::fabs(rough::atan2(y, x) - std::atan2(y, x)));
    }
    EXPECT_LT(worst, 5e-11);
    // The axes.
    EXPECT_EQ(rough::atan2(0, 1), 0);
    EXPECT_NEAR(rough::atan2(1, 0), rough::kPi / 2, 1e-15);
    EXPECT_NEAR(rough::atan2(0, -1), rough::kPi, 1e-15);
    EXPECT_NEAR(rough::atan2(-1, 0), -rough::kPi / 2, 1e-15);
    EXPECT_EQ(rough::atan2(0, 0), 0);
}

TEST(RoughMath, CentralAngle) {
    double nearWorst = 0, farWorst = 0;
    for (int i = 1; i <= 200000; ++i) {
        const double h = std::pow(10.0, -16 + 16.0 * i / 200000);
        const double exact = 2 * std::asin(std::sqrt(h));
        double& worst = h <= 0.01 ? nearWorst : farWorst;
        worst = std::max(worst, std::fabs(rough::centralAngle(h) - exact) / exact);
    }
    EXPECT_LT(nearWorst, 1e-15);
    EXPECT_LT(farWorst, 2e-10);
    EXPECT_EQ(rough::centralAngle(0), 0);
}

double circularDifference(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

// A station and a position from it, drawn over the whole range of what the bounds must hold
// for; `pairs` of them, each checked against the geodesic.
struct Sampler {
    std::mt19937_64 random{20240501};
    std::uniform_real_distribution<double> u{0, 1};

    coverage::LatLon station(int i) {
        double lat = -90 + 180 * u(random);
        switch (i % 8) {
        case 0: // high latitudes, where the ellipsoid's radii meet
            lat = (u(random) < 0.5 ? -1 : 1) * (80 + 10 * u(random));
            break;
        case 1: // within a few kilometres of a pole, and on it
            lat = (u(random) < 0.5 ? -1 : 1) * (i % 16 == 1 ? 90 : 89.97 + 0.03 * u(random));
            break;
        case 2: // the equator, where the anisotropy is largest
            lat = u(random) - 0.5;
            break;
        default:
            break;
        }
        double lon = -180 + 360 * u(random);
        if (i % 5 == 0) // beside the antimeridian, on either side
            lon = (u(random) < 0.5 ? -180 : 180) + (u(random) - 0.5) * 0.2;
        return {lat, std::clamp(lon, -180.0, 180.0)};
    }
    double distanceNm(int i) {
        if (i % 3 == 0) // evenly to the farthest a station hears
            return 600 * u(random);
        // From a millimetre to beyond the fine bounds' range.
        return std::exp(std::log(1e-6) + (std::log(2500.0) - std::log(1e-6)) * u(random));
    }
};

struct Worst {
    double bearing = 0; // largest |rough bearing - geodesic azimuth| where the slack is small
    double fineBearing = 0;
};

// The proven distance bounds and the measured bearing slack of rough(), and the measured
// bounds of fine(), hold for every pair.
TEST(StationView, BoundsHoldAgainstTheGeodesic) {
    Sampler sampler;
    Worst worst;
    double worstWithin600 = 0; // stations up to 85 degrees, positions up to 600 NM
    const int pairs = 600000;
    for (int i = 0; i < pairs; ++i) {
        const coverage::LatLon from = sampler.station(i);
        const StationView view({from.lat, from.lon});
        const double nm = sampler.distanceNm(i);
        const coverage::LatLon to =
            coverage::direct(from, 360 * sampler.u(sampler.random), nm * kMetresPerNm);
        const coverage::Separation exact = view.exact(to.lat, to.lon);
        const double exactNm = exact.distanceM / kMetresPerNm;
        for (const bool fine : {false, true}) {
            const StationView::Rough r =
                fine ? view.fine(to.lat, to.lon) : view.rough(to.lat, to.lon);
            ASSERT_LE(r.minNm, exactNm)
                << fine << " " << from.lat << " " << from.lon << " " << to.lat << " " << to.lon;
            ASSERT_GE(r.maxNm, exactNm)
                << fine << " " << from.lat << " " << from.lon << " " << to.lat << " " << to.lon;
            ASSERT_GE(r.bearing, 0);
            ASSERT_LT(r.bearing, 360);
            const double d = circularDifference(r.bearing, exact.azimuth);
            ASSERT_LE(d, r.bearingSlack)
                << fine << " " << from.lat << " " << from.lon << " " << to.lat << " " << to.lon;
            if (r.bearingSlack < 180) {
                double& w = fine ? worst.fineBearing : worst.bearing;
                w = std::max(w, d / r.bearingSlack);
                if (!fine && std::fabs(from.lat) <= 85 && exactNm <= 600)
                    worstWithin600 = std::max(worstWithin600, d);
            }
        }
    }
    // The slacks leave a clear margin over the largest difference seen: the anisotropy alone
    // is 0.1925 degrees against a slack of 0.25.
    EXPECT_LT(worst.bearing, 0.8);
    EXPECT_LT(worst.fineBearing, 0.5);
    EXPECT_GT(worstWithin600, 0.19);
    EXPECT_LT(worstWithin600, 0.1926);
    std::printf("largest bearing difference up to 600 NM: %.4f degrees; share of the slack "
                "used: rough %.3f, fine %.3f\n",
                worstWithin600, worst.bearing, worst.fineBearing);
}

// The fine bounds are what keeps the geodesics few: a few millionths wide.
TEST(StationView, FineBoundsAreTight) {
    Sampler sampler;
    for (int i = 0; i < 20000; ++i) {
        const coverage::LatLon from = sampler.station(i);
        const StationView view({from.lat, from.lon});
        const double nm = 1 + 599 * sampler.u(sampler.random);
        const coverage::LatLon to =
            coverage::direct(from, 360 * sampler.u(sampler.random), nm * kMetresPerNm);
        const StationView::Rough r = view.fine(to.lat, to.lon);
        EXPECT_LT(r.maxNm - r.minNm, 3e-5 * nm);
        EXPECT_LE(r.bearingSlack, 0.002);
    }
}

// Positions anywhere on the globe, whatever their distance: the bounds stay honest, the
// bearing unbounded where nothing was measured.
TEST(StationView, AnyPositionOnTheGlobe) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 100000; ++i) {
        const StationView view({-90 + 180 * u(random), -180 + 360 * u(random)});
        const double lat = -90 + 180 * u(random);
        const double lon = -180 + 360 * u(random);
        const coverage::Separation exact = view.exact(lat, lon);
        const double exactNm = exact.distanceM / kMetresPerNm;
        for (const StationView::Rough& r : {view.rough(lat, lon), view.fine(lat, lon)}) {
            ASSERT_LE(r.minNm, exactNm) << lat << " " << lon;
            ASSERT_GE(r.maxNm, exactNm) << lat << " " << lon;
            ASSERT_LE(circularDifference(r.bearing, exact.azimuth), r.bearingSlack)
                << lat << " " << lon;
            if (r.maxNm > 2100) {
                EXPECT_EQ(r.bearingSlack, 180);
            }
        }
    }
}

TEST(StationView, AtTheStation) {
    for (const coverage::Station s : {coverage::Station{51.5, -0.1}, coverage::Station{90, 0},
                                      coverage::Station{-90, 45}, coverage::Station{0, 180}}) {
        const StationView view(s);
        for (const StationView::Rough& r : {view.rough(s.lat, s.lon), view.fine(s.lat, s.lon)}) {
            EXPECT_EQ(r.minNm, 0);
            EXPECT_GE(r.maxNm, 0);
            EXPECT_LT(r.maxNm, 1e-5);
            EXPECT_EQ(r.bearingSlack, 180);
        }
        EXPECT_TRUE(view.within(s.lat, s.lon, 0));
    }
}

// within() against the geodesic right at the limit, where only the geodesic can tell.
TEST(StationView, WithinAtTheLimit) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 100000; ++i) {
        const coverage::LatLon from{-89 + 178 * u(random), -180 + 360 * u(random)};
        const StationView view({from.lat, from.lon});
        const double limit = i % 2 == 0 ? 500 : 1 + 2000 * u(random);
        // Mostly within a few metres of the limit, some far inside or out.
        const double nm = i % 10 == 0 ? 2 * limit * u(random) : limit + (u(random) - 0.5) * 0.01;
        const coverage::LatLon to = coverage::direct(from, 360 * u(random), nm * kMetresPerNm);
        const double exactNm = view.exact(to.lat, to.lon).distanceM / kMetresPerNm;
        EXPECT_EQ(view.within(to.lat, to.lon, limit), exactNm <= limit)
            << from.lat << " " << from.lon << " " << to.lat << " " << to.lon << " " << limit;
    }
}

} // namespace
} // namespace rangeconv::survey
