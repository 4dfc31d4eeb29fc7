/*
 * Reads HeyWhatsThat JSON, from a sample file and from texts built in place, and checks the
 * outline that comes out: one layer a ring, altitudes turned from metres to feet, and a classic
 * band derived from them. readHeywhatsthatOutline makes the layers, and classicBandOfRing then
 * works on a single layer. Good input is checked for exact names and positions, bad input for the
 * full text of the FormatError.
 */
#include "coverage/format_error.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/outline.h"

#include "sphere_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rangeconv::coverage {
namespace {

using namespace testing_support;

const std::string kData = RANGECONV_TEST_DATA;

using LatLon = std::pair<double, double>;

// Drops bearing, distance and altitude, so a ring can be compared with its table of points in one
// step, order included.
std::vector<LatLon> positions(const Layer& layer) {
    std::vector<LatLon> got;
    for (const OutlinePoint& p : layer.points)
        got.emplace_back(p.lat, p.lon);
    return got;
}

// number counts from 25, the first entry, and has to be within the list. The vector is static
// because the function returns a reference into it.
const Colour& classicColour(int number) {
    static const std::vector<Layer> classic = classicLayers();
    return classic[static_cast<std::size_t>(number - 25)].colour;
}

// One layer per ring, in the file's order, at the station the file names.
TEST(HeywhatsthatOutline, OneLayerPerRingAroundTheFilesStation) {
    const Outline outline =
        readHeywhatsthatOutline(readBytes(kData + "/heywhatsthat_upintheair.json"));
    EXPECT_EQ(outline.station.lat, 48.5);
    EXPECT_EQ(outline.station.lon, 135.0);

    struct Expected {
        const char* name;
        double feet;
        int band;
        std::vector<LatLon> points;
    };
    // Feet are the file's metres divided by 0.3048: 1000 m is 3280.84 ft, rounded to 3281. The
    // last ring has two points, too few to enclose an area, and still becomes a layer.
    const Expected expected[] = {
        {"10000 ft (3048 m)",
         10000,
         26,
         {{49.4, 135.0}, {48.5, 136.3}, {47.6, 135.0}, {48.5, 133.7}}},
        {"40000 ft (12192 m)",
         40000,
         28,
         {{50.6, 135.0}, {48.5, 138.2}, {46.4, 135.0}, {48.5, 131.8}}},
        {"3281 ft (1000 m)", 3281, 25, {{48.9, 135.0}, {48.1, 135.0}}},
    };
    ASSERT_EQ(outline.layers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Layer& layer = outline.layers[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(layer.name, want.name);
        // A ring's layer has no classic number of its own; its band comes from its altitude, and
        // its colour is that of the band's classic layer.
        EXPECT_EQ(layer.classic, std::nullopt);
        EXPECT_EQ(layer.altitude.lowFt, want.feet);
        EXPECT_EQ(layer.altitude.highFt, want.feet);
        EXPECT_EQ(layer.colour, classicColour(want.band));
        EXPECT_EQ(classicBandOfRing(layer), want.band);
        EXPECT_EQ(positions(layer), want.points);
        for (const OutlinePoint& p : layer.points)
            EXPECT_EQ(p.altitudeFt, want.feet);
    }
    expectSeenFromStation(outline);
    // 0.9 degrees of latitude due north: about 54 NM.
    EXPECT_EQ(outline.layers[0].points[0].bearing, 0.0);
    EXPECT_NEAR(outline.layers[0].points[0].distanceNm, 54.1, 0.1);
}

TEST(HeywhatsthatOutline, RingNamesInWholeFeet) {
    struct Case {
        const char* name;
        const char* alt; ///< as it stands in the file
        const char* layerName;
        int band;
    };
    // The band follows the rounded feet: 3047.9 m is 9999.67 ft, named 10000 ft and so put in band
    // 26. -0.1 m is -0.33 ft and would round to minus zero, which must be printed as 0. The text
    // in parentheses keeps the metres as the file has them.
    const Case cases[] = {
        {"FL100", R"("3048")", "10000 ft (3048 m)", 26},
        {"FL400", R"("12192")", "40000 ft (12192 m)", 28},
        {"rounded up", R"("1000")", "3281 ft (1000 m)", 25},
        {"rounded down", R"("100")", "328 ft (100 m)", 25},
        {"metres with a fraction", R"("304.8")", "1000 ft (304.8 m)", 25},
        {"just under the classic band edge", R"("3047.9")", "10000 ft (3047.9 m)", 26},
        {"ground", R"("0")", "0 ft (0 m)", 25},
        {"below the sea, no minus zero", R"("-0.1")", "0 ft (-0.1 m)", 25},
        {"a number for the text", "9144", "30000 ft (9144 m)", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // alt goes in as it is, since the cases bring their own quotes; points can be empty, as
        // the name and band come from the altitude.
        const std::string json =
            std::string(R"({"lat":48.5,"lon":135,"rings":[{"alt":)") + c.alt + R"(,"points":[]}]})";
        const Outline outline = readHeywhatsthatOutline(json);
        ASSERT_EQ(outline.layers.size(), 1u);
        EXPECT_EQ(outline.layers[0].name, c.layerName);
        EXPECT_EQ(classicBandOfRing(outline.layers[0]), c.band);
    }
}

TEST(HeywhatsthatOutline, ClassicBandOfALayerThatIsNoRing) {
    // A classic layer is refused with invalid_argument, the caller's mistake, and not with the
    // FormatError kept for bad files.
    EXPECT_THROW(classicBandOfRing(classicLayers().front()), std::invalid_argument);
}

TEST(HeywhatsthatOutline, RefusesWhatItsFormatDoesNotAllow) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Messages give the place as a path with indexes from 0, so the second ring is rings[1]. The
    // altitude limits, -609.6 and 60960 m, are -2000 and 200000 ft. "inf" has its own case because
    // C++ number parsing accepts it.
    const Case cases[] = {
        {"no lat", R"({"lon":135,"rings":[]})", "lat is missing"},
        {"lat a string", R"({"lat":"48.5","lon":135,"rings":[]})", "lat is not a number"},
        {"lat beyond the pole", R"({"lat":95,"lon":135,"rings":[]})",
         "lat is 95, outside [-90, 90]"},
        {"no lon", R"({"lat":48.5,"rings":[]})", "lon is missing"},
        {"lon beyond the antimeridian", R"({"lat":48.5,"lon":-181,"rings":[]})",
         "lon is -181, outside [-180, 180]"},
        {"no rings", R"({"lat":48.5,"lon":135})", "rings is missing"},
        {"rings an object", R"({"lat":48.5,"lon":135,"rings":{}})", "rings is not an array"},
        {"ring an array", R"({"lat":48.5,"lon":135,"rings":[[]]})", "rings[0] is not an object"},
        {"no alt", R"({"lat":48.5,"lon":135,"rings":[{"points":[]}]})", "rings[0].alt is missing"},
        {"alt with a unit", R"({"lat":48.5,"lon":135,"rings":[{"alt":"12k","points":[]}]})",
         "rings[0].alt is not a number of metres"},
        {"alt empty", R"({"lat":48.5,"lon":135,"rings":[{"alt":"","points":[]}]})",
         "rings[0].alt is not a number of metres"},
        {"alt with a blank in front",
         R"({"lat":48.5,"lon":135,"rings":[{"alt":" 3048","points":[]}]})",
         "rings[0].alt is not a number of metres"},
        {"alt infinite", R"({"lat":48.5,"lon":135,"rings":[{"alt":"inf","points":[]}]})",
         "rings[0].alt is not a number of metres"},
        {"alt true", R"({"lat":48.5,"lon":135,"rings":[{"alt":true,"points":[]}]})",
         "rings[0].alt is not a number of metres"},
        {"alt in space", R"({"lat":48.5,"lon":135,"rings":[{"alt":"99999","points":[]}]})",
         "rings[0].alt is 99999 m, outside [-609.6, 60960]"},
        {"no points", R"({"lat":48.5,"lon":135,"rings":[{"alt":"3048"}]})",
         "rings[0].points is missing"},
        {"point with an altitude",
         R"({"lat":48.5,"lon":135,"rings":[{"alt":"3048","points":[[49,135],[49,135,1]]}]})",
         "rings[0].points[1] is not [lat, lon]"},
        {"point latitude beyond the pole, second ring",
         R"({"lat":48.5,"lon":135,"rings":[{"alt":"3048","points":[]},)"
         R"({"alt":"6096","points":[[91,135]]}]})",
         "rings[1].points[0] has latitude 91, outside [-90, 90]"},
        {"point longitude beyond the antimeridian",
         R"({"lat":48.5,"lon":135,"rings":[{"alt":"3048","points":[[49,180.5]]}]})",
         "rings[0].points[0] has longitude 180.5, outside [-180, 180]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped, as the call has to throw; an exception of another type leaves
            // the try block and fails the test.
            readHeywhatsthatOutline(c.json);
            ADD_FAILURE() << "no FormatError";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace rangeconv::coverage
