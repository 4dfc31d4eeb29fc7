#include "coverage/coverage_stats.h"

#include "coverage/geodesy.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <utility>

namespace {

using namespace rangeconv::coverage;
using namespace rangeconv::writer_testing;

constexpr double kPi = std::numbers::pi;
// WGS-84, written out here so the expected areas do not come from the code under test.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kE2 = kF * (2 - kF);

/// A layer with the given (bearing, range) points, placed from the station geodesically.
Layer layerOf(Station station, const std::vector<std::pair<double, double>>& points) {
    Layer layer = classicLayers().back();
    for (const auto& [bearing, rangeNm] : points) {
        const LatLon at =
            direct({station.lat, station.lon}, bearing, rangeNm * kMetresPerNauticalMile);
        layer.points.push_back({at.lat, at.lon, bearing, rangeNm, {}});
    }
    return layer;
}

/// The 1 x 1 degree square north-east of 0 N 0 E, in bearing order from its middle; the
/// ranges are made up for round figures in a table, not the corners' true distances.
Layer unitSquare() {
    Layer layer = classicLayers().front();
    layer.points = {
        {1, 1, 45, 86, {}}, {0, 1, 135, 84, {}}, {0, 0, 225, 87, {}}, {1, 0, 315, 85, {}}};
    return layer;
}

struct RangeCase {
    std::string name;
    std::vector<std::pair<double, double>> points; ///< bearing, range in NM
    std::optional<double> max;
    std::optional<double> maxBearing;
    std::optional<double> median;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class LayerRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(LayerRanges, MaximumAndMedianAsWorkedOutByHand) {
    const RangeCase& c = GetParam();
    const LayerStats s = layerStats(layerOf({48.5, 135}, c.points));
    EXPECT_EQ(s.bearingsWithData, c.points.size());
    EXPECT_EQ(s.maxRangeNm, c.max);
    EXPECT_EQ(s.maxRangeBearing, c.maxBearing);
    EXPECT_EQ(s.medianRangeNm, c.median);
    if (c.points.size() < 3)
        EXPECT_EQ(s.areaKm2, 0);
    else
        EXPECT_GT(s.areaKm2, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerRanges,
    ::testing::Values(
        RangeCase{"Odd", {{0, 10}, {90, 30}, {180, 20}}, 30, 90, 20},
        RangeCase{"EvenTakesTheMeanOfTheMiddleTwo",
                  {{0, 10}, {90, 40}, {180, 20}, {270, 30}},
                  40,
                  90,
                  25},
        RangeCase{"TwoPoints", {{0, 10}, {180, 11}}, 11, 180, 10.5},
        RangeCase{"TiedMaximumKeepsTheFirstBearing", {{10, 50}, {100, 20}, {200, 50}}, 50, 10, 50},
        RangeCase{"FractionalBearings",
                  {{33.5, 7.25}, {120.25, 3}, {240, 7.25}, {300, 1}},
                  7.25,
                  33.5,
                  5.125},
        RangeCase{"OnePoint", {{45, 12.5}}, 12.5, 45, 12.5},
        RangeCase{"NoPoints", {}, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// One a one-degree bucket, k - 0.5 up to k + 0.5, as the survey counts them: points are not
// bearings.
TEST(CoverageStats, BearingsWithDataAreDistinctBuckets) {
    std::vector<double> quarterPast;
    for (int k = 0; k < 360; ++k)
        quarterPast.push_back(k + 0.25);
    struct Case {
        const char* name;
        std::vector<double> bearings;
        std::size_t buckets;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"one a bucket", {0, 1, 2, 359}, 4},
        {"two in one bucket", {10.1, 10.4, 11}, 2},
        {"either side of north is bucket 0", {359.5, 359.9, 0, 0.49}, 1},
        {"a half starts the next bucket", {0.49, 0.5, 1.49, 1.5}, 3},
        {"just below a half stays", {44.499999, 43.5}, 1},
        {"every bearing", quarterPast, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points;
        for (const double bearing : c.bearings)
            points.push_back({bearing, 100});
        const Layer layer = layerOf({48.5, 135}, points);
        EXPECT_EQ(bearingsWithData(layer), c.buckets);
        EXPECT_EQ(layerStats(layer).bearingsWithData, c.buckets);
    }
}

struct CircleCase {
    std::string name;
    Station station;
    double rangeNm;
};

void PrintTo(const CircleCase& c, std::ostream* os) {
    *os << c.name;
}

class CircleArea : public ::testing::TestWithParam<CircleCase> {};

// Every bearing at one range: a 360-gon inscribed in a geodesic circle. Against the same
// 360-gon on the sphere that osculates the ellipsoid at the station (radius sqrt(MN), the
// Gaussian curvature's): cut into 360 isosceles triangles of legs rho and apex 2 pi / 360, the
// base angle beta has cot beta = cos rho tan(pi / 360), and the spherical excess gives the area.
// The ellipsoid's curvature changes across the disc, but to first order evenly about the
// station, so that cancels; what is left is about e^2 (r/R)^2 of the curvature term
// (r/R)^2 / 12 of the area: below 2e-8 for 250 NM. Hence a tolerance of 1e-7.
TEST_P(CircleArea, MatchesTheSpherical360GonOfTheSameRadius) {
    const CircleCase& c = GetParam();
    std::vector<std::pair<double, double>> points;
    for (int bearing = 0; bearing < 360; ++bearing)
        points.push_back({bearing, c.rangeNm});
    const LayerStats s = layerStats(layerOf(c.station, points));

    const double sinLat = std::sin(c.station.lat * kPi / 180);
    const double gaussianRadius = kA * std::sqrt(1 - kE2) / (1 - kE2 * sinLat * sinLat);
    const double rho = c.rangeNm * 1852 / gaussianRadius;
    const int n = 360;
    const double beta = std::atan(1 / (std::cos(rho) * std::tan(kPi / n)));
    const double expectedKm2 =
        gaussianRadius * gaussianRadius * (2 * kPi + n * (2 * beta - kPi)) / 1e6;

    EXPECT_NEAR(s.areaKm2, expectedKm2, 1e-7 * expectedKm2);
    EXPECT_EQ(s.bearingsWithData, 360u);
    EXPECT_EQ(s.maxRangeNm, c.rangeNm);
    EXPECT_EQ(s.maxRangeBearing, 0);
    EXPECT_EQ(s.medianRangeNm, c.rangeNm);
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleArea,
                         ::testing::Values(CircleCase{"Equator250", {0, 135}, 250},
                                           CircleCase{"Khabarovsk100", {48.49, 135.06}, 100},
                                           CircleCase{"Khabarovsk250", {48.49, 135.06}, 250},
                                           CircleCase{"Arctic250", {70, -20}, 250},
                                           CircleCase{"Antimeridian200", {-40, 179.5}, 200}),
                         [](const auto& info) { return info.param.name; });

// The square between the equator, 1 N and the meridians 0 and 1 E. Bounded by the parallel,
// the ellipsoid's zone formula gives its area exactly:
//   dlon b^2/2 [sin p / (1 - e^2 sin^2 p) + atanh(e sin p) / e] from p = 0 to 1 degree.
// Its north edge is a geodesic, which bows poleward of the parallel by sin p cos p (dlon/2)^2 / 2
// radians, 4.2 m at its middle: a segment of 2/3 x 111.3 km x 4.2 m = 0.312 km² more, known
// to a percent, hence the tolerance of 0.01 km² (a millionth).
TEST(CoverageStats, AreaOfADegreeSquareAtTheEquator) {
    const double e = std::sqrt(kE2);
    const double b = kA * (1 - kF);
    const auto zone = [&](double lat) {
        const double s = std::sin(lat);
        return b * b / 2 * (s / (1 - kE2 * s * s) + std::atanh(e * s) / e);
    };
    const double degree = kPi / 180;
    const double betweenParallelsKm2 = degree * (zone(degree) - zone(0)) / 1e6;
    const double bowM = std::sin(degree) * std::cos(degree) * std::pow(degree / 2, 2) / 2 * 6.335e6;
    const double bowKm2 = 2.0 / 3 * 111.302 * bowM / 1000;
    ASSERT_NEAR(bowKm2, 0.312, 0.001); // the figures above

    const LayerStats s = layerStats(unitSquare());
    EXPECT_NEAR(s.areaKm2, betweenParallelsKm2 + bowKm2, 0.01);
}

Outline tableOutline() {
    Outline outline;
    outline.station = {0.5, 0.5};
    outline.layers.push_back(unitSquare());
    Layer unnumbered;
    unnumbered.name = "\xC3\x9C"
                      "berflug"; // Überflug: 8 characters, 9 bytes
    outline.layers.push_back(unnumbered);
    return outline;
}

TEST(CoverageStats, TableAlignsItsColumns) {
    std::vector<std::string> lines;
    writeStatsTable(tableOutline(), collectInto(lines));
    const std::vector<std::string> expected = {
        "station 0.500000 0.500000",
        "layer  name            bearings  max NM  max km  bearing  median NM  area km2",
        "25     GND to 9999 ft         4    87.0   161.1    225.0       85.5     12309",
        "-      \xC3\x9C"
        "berflug               0       -       -        -          -         0",
    };
    EXPECT_EQ(lines, expected);
}

TEST(CoverageStats, JsonHasTheFieldsInOrderAndNullsWhereALayerHasNone) {
    std::vector<std::string> lines;
    writeStatsJson(tableOutline(), collectInto(lines));
    const auto doc = nlohmann::ordered_json::parse(asDocument(lines));
    const double areaKm2 = layerStats(unitSquare()).areaKm2;
    const auto expected =
        nlohmann::ordered_json::parse(R"({"station":{"lat":0.5,"lon":0.5},"layers":[
        {"layer":25,"name":"GND to 9999 ft","bearings_with_data":4,"max_range_nm":87,
         "max_range_km":161.124,"max_range_bearing":225,"median_range_nm":85.5,"area_km2":0},
        {"layer":null,"name":"\u00dcberflug","bearings_with_data":0,"max_range_nm":null,
         "max_range_km":null,"max_range_bearing":null,"median_range_nm":null,"area_km2":0}]})");
    auto withArea = expected;
    withArea["layers"][0]["area_km2"] = areaKm2;
    EXPECT_EQ(doc, withArea) << doc.dump();
    // Shortest texts: 87 NM is "161.124" km, not 161.12400000000002.
    EXPECT_NE(lines[1].find(R"("max_range_km":161.124,)"), std::string::npos) << lines[1];
}

} // namespace
