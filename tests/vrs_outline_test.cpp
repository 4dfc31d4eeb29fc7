/*
 * Checks how readVrsOutline turns polar plot JSON into the layers of an Outline. One test reads a
 * stored sample and compares every layer in full; the others build small documents in memory, each
 * aimed at one rule: naming and colouring of slices, dropping of plots near the station, and the
 * messages for input that is refused. The tests share one station and take the expected names and
 * colours from classicLayers, so those are not spelled out twice. Tables drive the tests, and
 * SCOPED_TRACE names the row that failed.
 */
#include "coverage/format_error.h"
#include "coverage/outline.h"
#include "coverage/vrs_outline.h"

#include "sphere_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rangeconv::coverage {
namespace {

using namespace testing_support;

const std::string kData = RANGECONV_TEST_DATA;
const Station kHeathrow{51.47, -0.45};

using LatLng = std::pair<double, double>;

// Reduces a layer to pairs, which compare with ==, and checks on the way that no point carries an
// altitude of its own: in this format the altitude belongs to the slice.
std::vector<LatLng> positions(const Layer& layer) {
    std::vector<LatLng> got;
    for (const OutlinePoint& p : layer.points) {
        EXPECT_FALSE(p.altitudeFt.has_value());
        got.emplace_back(p.lat, p.lon);
    }
    return got;
}

// Layers 25 to 29 sit at indexes 0 to 4, so 27 reads index 2; the number is not checked, so pass
// only those five. The list is static because the function returns a reference into it.
const Layer& classicLayer(int number) {
    static const std::vector<Layer> classic = classicLayers();
    return classic[static_cast<std::size_t>(number - 25)];
}

// The server's five slices are the classic layers, in the file's order; the plots at the
// receiver's own position are bearings it has no data for.
TEST(VrsOutline, TheUsualFiveSlicesAreTheClassicLayers) {
    const Outline outline = readVrsOutline(readBytes(kData + "/vrs_polar_plot.json"), kHeathrow);
    EXPECT_EQ(outline.station.lat, kHeathrow.lat);
    EXPECT_EQ(outline.station.lon, kHeathrow.lon);

    struct Expected {
        int classic;
        std::optional<double> lowFt;
        std::optional<double> highFt;
        std::vector<LatLng> points;
    };
    // The rows stand in the order of the slices, with 29 first. An empty low or high means that
    // the slice is open at that end. Layers 29 and 28 expect the same points and differ only in
    // their low end.
    const Expected expected[] = {
        {29,
         std::nullopt,
         std::nullopt,
         {{53.1, -0.45}, {51.47, 2.1}, {49.8, -0.45}, {51.47, -3.2}}},
        {25, std::nullopt, 9999, {{51.9, -0.45}, {51.47, 0.3}, {51.1, -0.45}}},
        {26, 10000, 19999, {{52.4, -0.45}, {51.47, 1.0}, {50.6, -0.45}, {51.47, -1.9}}},
        {27, 20000, 29999, {{52.8, -0.45}, {51.47, 1.6}, {50.2, -0.45}, {51.47, -2.6}}},
        {28, 30000, std::nullopt, {{53.1, -0.45}, {51.47, 2.1}, {49.8, -0.45}, {51.47, -3.2}}},
    };
    // Must stop the test on a mismatch, as the loop below indexes the layers by the table's size.
    ASSERT_EQ(outline.layers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Layer& layer = outline.layers[i];
        const Expected& want = expected[i];
        SCOPED_TRACE("slice " + std::to_string(i));
        EXPECT_EQ(layer.classic, want.classic);
        EXPECT_EQ(layer.name, classicLayer(want.classic).name);
        EXPECT_EQ(layer.colour, classicLayer(want.classic).colour);
        EXPECT_EQ(layer.altitude.lowFt, want.lowFt);
        EXPECT_EQ(layer.altitude.highFt, want.highFt);
        EXPECT_EQ(positions(layer), want.points);
    }
    expectSeenFromStation(outline);
}

TEST(VrsOutline, NamesAndColoursOfSlices) {
    struct Case {
        const char* name;
        // Held as text because it is pasted unquoted into the JSON, where it becomes a number. The
        // lowest and highest 32-bit integers stand for an open end.
        const char* lowAlt;
        const char* highAlt;
        const char* layerName;
        std::optional<int> classic;
        int colourOf; ///< the classic layer whose colour the slice takes
    };
    // A high end equal to the start of the next classic layer is taken as exclusive: 10000 becomes
    // 9999 and the slice is layer 25, while 10001 stays as it is and matches no classic layer. In
    // these rows the colour goes with the low end: 5000 to 14999 takes that of 25, 15000 upwards
    // that of 26, and an open low end that of 25.
    const Case cases[] = {
        {"below 10000 ending at 10000", "-2147483648", "10000", "GND to 9999 ft", 25, 25},
        {"10000 to 20000", "10000", "20000", "10000 to 19999 ft", 26, 26},
        {"20000 to 30000", "20000", "30000", "20000 to 29999 ft", 27, 27},
        {"a band of its own", "5000", "14999", "5000 to 14999 ft", std::nullopt, 25},
        {"open above, from 15000", "15000", "2147483647", "above 15000 ft", std::nullopt, 26},
        {"open below, up to 4999", "-2147483648", "4999", "GND to 4999 ft", std::nullopt, 25},
        {"one altitude", "35000", "35000", "35000 to 35000 ft", std::nullopt, 28},
        {"open below, up to 10001", "-2147483648", "10001", "GND to 10001 ft", std::nullopt, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = std::string(R"({"slices":[{"lowAlt":)") + c.lowAlt +
                                 R"(,"highAlt":)" + c.highAlt + R"(,"plots":[]}]})";
        const Outline outline = readVrsOutline(json, kHeathrow);
        ASSERT_EQ(outline.layers.size(), 1u);
        EXPECT_EQ(outline.layers[0].name, c.layerName);
        EXPECT_EQ(outline.layers[0].classic, c.classic);
        EXPECT_EQ(outline.layers[0].colour, classicLayer(c.colourOf).colour);
    }
}

// The station is typed, the server's receiver position is stored: a plot that close to the
// station is the server's "no data", wherever the typing rounded.
TEST(VrsOutline, PlotsAtTheReceiverAreNoData) {
    struct Case {
        const char* name;
        double lat;
        double lng;
        bool kept;
    };
    // A minute of latitude is one nautical mile, so 51.485 lies 0.015 * 60 = 0.9 NM from the
    // station and 51.49 lies 1.2 NM away; the limit must fall between the two. Rounding to two
    // decimals moves the second row's position by only about 0.35 NM.
    const Case cases[] = {
        {"the station itself", 51.47, -0.45, false},
        {"the receiver, station typed to two decimals", 51.4749, -0.4549, false},
        {"0.9 NM north", 51.485, -0.45, false},
        {"1.2 NM north", 51.49, -0.45, true},
        {"far east", 51.47, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends of the slice are open, so altitude plays no part in whether the plot is kept.
        const std::string json = R"({"slices":[{"lowAlt":-2147483648,"highAlt":2147483647,)"
                                 R"("plots":[{"lat":)" +
                                 std::to_string(c.lat) + R"(,"lng":)" + std::to_string(c.lng) +
                                 "}]}]}";
        const Outline outline = readVrsOutline(json, kHeathrow);
        ASSERT_EQ(outline.layers.size(), 1u);
        // The slice itself stays even when its only plot is dropped: an empty layer is not an
        // error.
        EXPECT_EQ(outline.layers[0].points.size(), c.kept ? 1u : 0u);
    }
}

TEST(VrsOutline, RefusesWhatItsFormatDoesNotAllow) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Each message gives the path to the offending value with indexes from zero, hence the rows
    // with a valid first plot or slice before the bad one. Each row breaks one rule only: 20000
    // above 9999 has both values within the allowed range, so just their order can be refused. An
    // open-end value is accepted only at its own end, which is why 2147483647 as lowAlt is
    // reported as out of range.
    const Case cases[] = {
        {"no slices", R"({"plots":[]})", "slices is missing"},
        {"slices an object", R"({"slices":{}})", "slices is not an array"},
        {"slice a number", R"({"slices":[7]})", "slices[0] is not an object"},
        {"no lowAlt", R"({"slices":[{"highAlt":1,"plots":[]}]})", "slices[0].lowAlt is missing"},
        {"lowAlt a string", R"({"slices":[{"lowAlt":"0","highAlt":1,"plots":[]}]})",
         "slices[0].lowAlt is not a number"},
        {"no highAlt", R"({"slices":[{"lowAlt":0,"plots":[]}]})", "slices[0].highAlt is missing"},
        {"highAlt absurd", R"({"slices":[{"lowAlt":0,"highAlt":5000000,"plots":[]}]})",
         "slices[0].highAlt is 5000000 ft, outside [-2000, 200000]"},
        {"the high sentinel at the low end",
         R"({"slices":[{"lowAlt":2147483647,"highAlt":2147483647,"plots":[]}]})",
         "slices[0].lowAlt is 2147483647 ft, outside [-2000, 200000]"},
        {"low above high", R"({"slices":[{"lowAlt":20000,"highAlt":9999,"plots":[]}]})",
         "slices[0] has lowAlt 20000 above highAlt 9999"},
        {"no plots", R"({"slices":[{"lowAlt":0,"highAlt":1}]})", "slices[0].plots is missing"},
        {"plots an object", R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":{}}]})",
         "slices[0].plots is not an array"},
        {"plot an array",
         R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[{"lat":52,"lng":0},[52,0]]}]})",
         "slices[0].plots[1] is not an object"},
        {"plot without lat", R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[{"lng":0}]}]})",
         "slices[0].plots[0].lat is missing"},
        {"plot with lon for lng",
         R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[{"lat":52,"lon":0}]}]})",
         "slices[0].plots[0].lng is missing"},
        {"lat a string", R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[{"lat":"52","lng":0}]}]})",
         "slices[0].plots[0].lat is not a number"},
        {"lat beyond the pole",
         R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[{"lat":-91,"lng":0}]}]})",
         "slices[0].plots[0].lat is -91, outside [-90, 90]"},
        {"lng beyond the antimeridian, second slice",
         R"({"slices":[{"lowAlt":0,"highAlt":1,"plots":[]},)"
         R"({"lowAlt":0,"highAlt":1,"plots":[{"lat":52,"lng":200}]}]})",
         "slices[1].plots[0].lng is 200, outside [-180, 180]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readVrsOutline(c.json, kHeathrow);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure of the test.
            ADD_FAILURE() << "no FormatError";
        } catch (const FormatError& e) {
            // Compares the whole message, so a change of wording in the reader has to be made in
            // the table as well.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace rangeconv::coverage
