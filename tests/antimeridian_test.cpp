#include "coverage/antimeridian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace rangeconv::coverage;

/// Twice the area of a ring given in continuous longitudes (shoelace, closed or not).
double planarArea2(const std::vector<LonLat>& ring) {
    return std::fabs(signedArea2(LonLatRing(ring.begin(), ring.end())));
}

/// The latitudes at which the parts meet the meridian `lon`.
std::multiset<double> latitudesOn(const std::vector<LonLatRing>& parts, double lon) {
    std::multiset<double> lats;
    for (const LonLatRing& part : parts)
        for (std::size_t i = 0; i + 1 < part.size(); ++i)
            if (part[i].lon == lon)
                lats.insert(part[i].lat);
    return lats;
}

struct RingCase {
    std::string name;
    LatLon station;
    std::vector<LonLat> ring; ///< in continuous longitudes, as an unwrapped map would draw it
    std::size_t parts;
};

void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitAtAntimeridian : public ::testing::TestWithParam<RingCase> {};

// Whatever the ring, the parts are closed, counter-clockwise, within [-180, 180], meet on the
// antimeridian at the same latitudes from both sides, and together cover the ring's area.
TEST_P(SplitAtAntimeridian, PartsAreClosedCounterClockwiseAndCoverTheRing) {
    const RingCase& c = GetParam();
    std::vector<LatLon> vertices;
    for (const LonLat& p : c.ring)
        vertices.push_back({p.lat, std::remainder(p.lon, 360.0)});

    const std::vector<LonLatRing> parts = splitAtAntimeridian(vertices, c.station);

    ASSERT_EQ(parts.size(), c.parts);
    double area = 0;
    for (const LonLatRing& part : parts) {
        ASSERT_GE(part.size(), 4u);
        EXPECT_EQ(part.front(), part.back()) << "not closed";
        EXPECT_GT(signedArea2(part), 0) << "not counter-clockwise";
        for (const LonLat& p : part) {
            EXPECT_GE(p.lon, -180.0);
            EXPECT_LE(p.lon, 180.0);
        }
        area += signedArea2(part);
    }
    EXPECT_NEAR(area, planarArea2(c.ring), 1e-9 * planarArea2(c.ring));
    if (parts.size() > 1) {
        EXPECT_EQ(latitudesOn(parts, 180), latitudesOn(parts, -180));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SplitAtAntimeridian,
    ::testing::Values(
        RingCase{
            "AwayFromTheAntimeridian", {10.5, 10.5}, {{10, 10}, {11, 10}, {11, 11}, {10, 11}}, 1},
        RingCase{"ClockwiseIsTurned", {10.5, 10.5}, {{10, 10}, {10, 11}, {11, 11}, {11, 10}}, 1},
        RingCase{"AcrossFromTheEast", {0.5, 179.5}, {{179, 0}, {181, 0}, {181, 1}, {179, 1}}, 2},
        RingCase{
            "AcrossFromTheWest", {0.5, -179.5}, {{-181, 0}, {-179, 0}, {-179, 1}, {-181, 1}}, 2},
        // Clockwise, as outlines come in bearing order, and cut twice along one line.
        RingCase{"SlantedEdges", {0, 179}, {{178, -1}, {179, 2}, {182, 1}, {181, -2}}, 2},
        RingCase{"VertexOnTheAntimeridian", {1, 179.5}, {{179, 0}, {180, 1}, {179, 2}}, 1},
        RingCase{
            "EdgeAlongTheAntimeridian", {0.5, 179.5}, {{179, 0}, {180, 0}, {180, 1}, {179, 1}}, 1},
        // Two fingers reach east across the line from a body west of it: three parts.
        RingCase{"TwoFingersAcross",
                 {2.5, 178.5},
                 {{178, 0},
                  {179, 0},
                  {179, 1},
                  {181, 1},
                  {181, 2},
                  {179, 2},
                  {179, 3},
                  {181, 3},
                  {181, 4},
                  {179, 4},
                  {179, 5},
                  {178, 5}},
                 3},
        // The same reaching west into a body east of the line, seen from the other side.
        RingCase{"TwoFingersBack",
                 {2.5, -178.5},
                 {{182, 0},
                  {182, 5},
                  {181, 5},
                  {181, 4},
                  {179, 4},
                  {179, 3},
                  {181, 3},
                  {181, 2},
                  {179, 2},
                  {179, 1},
                  {181, 1},
                  {181, 0}},
                 3}),
    [](const auto& info) { return info.param.name; });

// Jagged outlines of many notches around stations near the antimeridian: each crosses it
// several times, and the parts must still add up to the ring.
TEST(SplitAtAntimeridian, JaggedOutlinesKeepTheirArea) {
    std::mt19937 random(20240621); // raw draws only: the same rings with every library
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * static_cast<double>(random()) / 4294967296.0;
    };
    for (int round = 0; round < 200; ++round) {
        const LatLon station{uniform(-60, 60), uniform(178, 182) - (round % 2 ? 360 : 0)};
        std::vector<LonLat> unwrapped;
        std::vector<LatLon> vertices;
        const int count = 12 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) {
            const double bearing = 2 * std::numbers::pi * k / count;
            const double radius = uniform(0.2, 4);
            unwrapped.push_back({station.lon + radius * std::sin(bearing),
                                 station.lat + radius * std::cos(bearing)});
            vertices.push_back({unwrapped.back().lat, std::remainder(unwrapped.back().lon, 360.0)});
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<LonLatRing> parts = splitAtAntimeridian(vertices, station);
        ASSERT_FALSE(parts.empty());
        double area = 0;
        for (const LonLatRing& part : parts) {
            EXPECT_EQ(part.front(), part.back());
            EXPECT_GT(signedArea2(part), 0);
            for (const LonLat& p : part)
                EXPECT_TRUE(p.lon >= -180 && p.lon <= 180) << p.lon;
            area += signedArea2(part);
        }
        EXPECT_NEAR(area, planarArea2(unwrapped), 1e-9 * planarArea2(unwrapped));
        EXPECT_EQ(latitudesOn(parts, 180), latitudesOn(parts, -180));
    }
}

TEST(SplitAtAntimeridian, VerticesAwayFromTheCutComeBackUnchanged) {
    const std::vector<LatLon> square{{0, 179}, {1, 179}, {1, -179}, {0, -179}};
    const std::vector<LonLatRing> parts = splitAtAntimeridian(square, {0.5, 179.5});
    ASSERT_EQ(parts.size(), 2u);
    std::set<std::pair<double, double>> seen;
    for (const LonLatRing& part : parts)
        for (const LonLat& p : part)
            seen.insert({p.lon, p.lat});
    for (const LatLon& v : square)
        EXPECT_TRUE(seen.count({v.lon, v.lat})) << v.lat << " " << v.lon;
    EXPECT_EQ(latitudesOn(parts, 180), (std::multiset<double>{0, 1}));
}

TEST(SplitAtAntimeridian, TooFewVerticesGiveNoRing) {
    EXPECT_TRUE(splitAtAntimeridian({}, {0, 0}).empty());
    EXPECT_TRUE(splitAtAntimeridian({{1, 1}, {2, 2}}, {0, 0}).empty());
    EXPECT_TRUE(splitAtAntimeridian({{1, 1}, {2, 2}, {2, 2}, {1, 1}}, {0, 0}).empty());
}

// A ring round the pole has no inside on a flat map until it is closed through the pole: one
// part from -180 to 180 with its top edge on the pole.
TEST(SplitAtAntimeridian, RingRoundAPoleIsClosedThroughIt) {
    for (const double hemisphere : {1.0, -1.0}) {
        SCOPED_TRACE(hemisphere > 0 ? "north" : "south");
        std::vector<LatLon> ring;
        for (int step = 0; step < 24; ++step) // westward, as bearing order runs round the pole
            ring.push_back({hemisphere * (80 + step % 2), std::remainder(5.0 - 15 * step, 360.0)});
        const std::vector<LonLatRing> parts = splitAtAntimeridian(ring, {hemisphere * 85, 0});
        ASSERT_EQ(parts.size(), 1u);
        const LonLatRing& part = parts.front();
        EXPECT_EQ(part.front(), part.back());
        EXPECT_GT(signedArea2(part), 0);
        const auto has = [&](LonLat p) {
            return std::find(part.begin(), part.end(), p) != part.end();
        };
        EXPECT_TRUE(has({180, hemisphere * 90}));
        EXPECT_TRUE(has({-180, hemisphere * 90}));
        for (const LonLat& p : part) {
            EXPECT_GE(p.lon, -180.0);
            EXPECT_LE(p.lon, 180.0);
            EXPECT_GE(hemisphere * p.lat, 80.0);
        }
        // Every vertex of the ring is there, plus the two ends on the antimeridian and the pole's.
        EXPECT_EQ(part.size(), ring.size() + 2 + 2 + 1);
        // The ring band between the pole and about 80.5 degrees, 360 degrees wide.
        EXPECT_NEAR(signedArea2(part) / 2, 360 * 9.5, 360 * 0.1);
    }
}

} // namespace
