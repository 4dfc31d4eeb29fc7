/*
 * Checks how readReadsbOutline turns a readsb JSON text and a station position into an Outline.
 * The result holds five layers: indexes 0 to 3 are altitude bands and index 4 takes every point.
 * Accepted texts run through expectPositions, which compares one layer with the wanted points in
 * order, and mostly through expectSeenFromStation, which looks at the outline against its station.
 * Refused texts must end in a FormatError whose message names the exact place in the document.
 */
#include "coverage/format_error.h"
#include "coverage/outline.h"
#include "coverage/readsb_outline.h"

#include "sphere_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace rangeconv::coverage {
namespace {

using namespace testing_support;

// The macro comes from the build and must expand to a string: the directory holding the sample
// JSON files.
const std::string kData = RANGECONV_TEST_DATA;
// The inline points are laid out around this station: 51.0, 8.5 is due north and 49.0, 8.5 due
// south, so the expected clockwise order can be read off the numbers.
const Station kStation{50.0, 8.5};

struct Position {
    double lat;
    double lon;
    double altFt;
};

// Flattens a layer for comparison. A point without altitude is a non-fatal failure and goes on as
// -1, so the list keeps its length and the later checks still line up.
std::vector<Position> positions(const Layer& layer) {
    std::vector<Position> got;
    for (const OutlinePoint& p : layer.points) {
        EXPECT_TRUE(p.altitudeFt.has_value());
        got.push_back({p.lat, p.lon, p.altitudeFt.value_or(-1)});
    }
    return got;
}

// Order counts as much as content. The coordinates are compared exactly, since they should come
// through parsing as the same doubles that the literals here give.
void expectPositions(const Layer& layer, const std::vector<Position>& want) {
    SCOPED_TRACE("layer " + layer.name);
    const std::vector<Position> got = positions(layer);
    // The size is asserted because the loop indexes both lists. A failed ASSERT leaves only this
    // helper, so the calling test goes on to its next layer.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].lat, want[i].lat) << "point " << i;
        EXPECT_EQ(got[i].lon, want[i].lon) << "point " << i;
        EXPECT_EQ(got[i].altFt, want[i].altFt) << "point " << i;
    }
}

// Every point goes to layer 29 and to the band of its altitude, the band edges included;
// within a layer the points run clockwise from north.
TEST(ReadsbOutline, PointsGoToLayer29AndToTheBandOfTheirAltitude) {
    const Outline outline = readReadsbOutline(readBytes(kData + "/readsb_outline.json"), kStation);
    EXPECT_EQ(outline.station.lat, kStation.lat);
    EXPECT_EQ(outline.station.lon, kStation.lon);

    // The reference for the number, name and colour of each layer, and for the order in which the
    // reader must return them.
    const std::vector<Layer> classic = classicLayers();
    ASSERT_EQ(outline.layers.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(outline.layers[i].classic, classic[i].classic);
        EXPECT_EQ(outline.layers[i].name, classic[i].name);
        EXPECT_EQ(outline.layers[i].colour, classic[i].colour);
    }
    // A band takes its lower edge and leaves its upper one to the next: 9999 ft stays in layer 0,
    // while 10000 opens layer 1 and 19999 still belongs to it.
    expectPositions(outline.layers[0], {{50.0, 11.3, 9999}});
    expectPositions(outline.layers[1], {{48.9, 10.0, 10000}, {48.3, 8.5, 19999}});
    expectPositions(outline.layers[2],
                    {{51.0, 10.2, 24000}, {49.0, 7.0, 20000}, {51.2, 6.9, 29999}});
    expectPositions(outline.layers[3], {{51.8, 8.5, 35000}, {50.0, 5.9, 30000}});
    // "alltime" is not the last 24 hours: its point at 53 N is not read.
    expectPositions(outline.layers[4], {{51.8, 8.5, 35000},
                                        {51.0, 10.2, 24000},
                                        {50.0, 11.3, 9999},
                                        {48.9, 10.0, 10000},
                                        {48.3, 8.5, 19999},
                                        {49.0, 7.0, 20000},
                                        {50.0, 5.9, 30000},
                                        {51.2, 6.9, 29999}});
    expectSeenFromStation(outline);
    // Due north of the station along its meridian: 1.8 degrees, about 108 NM.
    EXPECT_EQ(outline.layers[4].points[0].bearing, 0.0);
    // On a sphere of mean Earth radius one degree is 60.04 NM, so 1.8 degrees come to 108.07 NM,
    // well within the tolerance.
    EXPECT_NEAR(outline.layers[4].points[0].distanceNm, 108.1, 0.2);
}

TEST(ReadsbOutline, ReadsTheOlderForm) {
    const Outline outline =
        readReadsbOutline(readBytes(kData + "/readsb_outline_old.json"), kStation);
    ASSERT_EQ(outline.layers.size(), 5u);
    // An altitude below zero still belongs to the lowest band, which has no lower end of its own.
    expectPositions(outline.layers[0], {{50.0, 9.9, -300}});
    expectPositions(outline.layers[1], {{50.9, 8.5, 12000}});
    expectPositions(outline.layers[3], {{49.1, 8.5, 41000}});
    expectPositions(outline.layers[4], {{50.9, 8.5, 12000}, {50.0, 9.9, -300}, {49.1, 8.5, 41000}});
    expectSeenFromStation(outline);
}

// readsb writes the points in bearing order from where it thinks the receiver is; the station
// given may be elsewhere, so the points are put in order again.
TEST(ReadsbOutline, PutsPointsClockwiseFromTheGivenStation) {
    // The input runs west, south, north, east. Seen from the station it must come out as north,
    // east, south, west.
    const Outline outline = readReadsbOutline(
        R"({"points":[[50.0,5.0,1000],[49.0,8.5,1000],[51.0,8.5,1000],[50.0,12.0,1000]]})",
        kStation);
    expectPositions(outline.layers[4],
                    {{51.0, 8.5, 1000}, {50.0, 12.0, 1000}, {49.0, 8.5, 1000}, {50.0, 5.0, 1000}});
    expectSeenFromStation(outline);
}

// Accepted documents, judged by layer 4 alone because it holds every point whatever its altitude.
TEST(ReadsbOutline, WhichPointsAreRead) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<Position> all;
    };
    // The altitudes tell the two forms apart: 1 ft stands in the older points array and 2 ft in
    // the newer one, so the result shows which was read. An empty array is valid and still gives
    // five layers. The last case proves the limits inclusive, and its two points swap places
    // because the north pole lies at bearing 0 and the south pole at 180.
    const Case cases[] = {
        {"newer form wins over the older",
         R"({"points":[[49.0,8.5,1]],
          "actualRange":{"last24h":{"points":[[51.0,8.5,2]]}}})",
         {{51.0, 8.5, 2}}},
        {"no points", R"({"actualRange":{"last24h":{"points":[]}}})", {}},
        {"other keys beside",
         R"({"version":3,"actualRange":{"last24h":{"points":[[51.0,8.5,2]],
          "first":0}}})",
         {{51.0, 8.5, 2}}},
        {"ranges at their very ends",
         R"({"points":[[-90,-180,-2000],[90,180,200000]]})",
         {{90, 180, 200000}, {-90, -180, -2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outline outline = readReadsbOutline(c.json, kStation);
        ASSERT_EQ(outline.layers.size(), 5u);
        expectPositions(outline.layers[4], c.all);
    }
}

// The document with points[17] replaced, sixteen good points before it.
std::string withPoint17(const std::string& point) {
    // Only the newer form is built here, so the expected messages carry the full path from
    // actualRange down.
    std::string json = R"({"actualRange":{"last24h":{"points":[)";
    // The filler points take indexes 0 to 16, with latitudes written 50.0 to 50.16, so the
    // caller's text lands at index 17. Each brings its own trailing comma, which keeps the array
    // valid JSON once the point is added.
    for (int i = 0; i < 17; ++i)
        json += "[50." + std::to_string(i) + ",8.5,1000],";
    return json + point + "]}}}";
}

TEST(ReadsbOutline, RefusesWhatItsFormatDoesNotAllow) {
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    // The cases go down the document level by level, and the message names the first level that
    // fails. With neither form present, the newer one is reported missing. A point of the wrong
    // length or with a wrong type gets one common message; a number out of range is named with its
    // value and limits.
    const Case cases[] = {
        {"top level an array", "[[50,8,1000]]", "the JSON text is not an object"},
        {"neither form", R"({"range":[]})", "actualRange is missing"},
        {"actualRange an array", R"({"actualRange":[]})", "actualRange is not an object"},
        {"no last24h", R"({"actualRange":{"alltime":{"points":[]}}})",
         "actualRange.last24h is missing"},
        {"last24h a number", R"({"actualRange":{"last24h":1}})",
         "actualRange.last24h is not an object"},
        {"no points", R"({"actualRange":{"last24h":{}}})", "actualRange.last24h.points is missing"},
        {"points an object", R"({"actualRange":{"last24h":{"points":{}}}})",
         "actualRange.last24h.points is not an array"},
        {"point 17 too short", withPoint17("[50,8]"),
         "actualRange.last24h.points[17] is not [lat, lon, alt]"},
        {"point 17 too long", withPoint17("[50,8,1000,1]"),
         "actualRange.last24h.points[17] is not [lat, lon, alt]"},
        {"longitude a string", withPoint17(R"([50,"8",1000])"),
         "actualRange.last24h.points[17] is not [lat, lon, alt]"},
        {"altitude null", withPoint17("[50,8,null]"),
         "actualRange.last24h.points[17] is not [lat, lon, alt]"},
        {"point an object", withPoint17(R"({"lat":50})"),
         "actualRange.last24h.points[17] is not [lat, lon, alt]"},
        {"latitude beyond the pole", withPoint17("[90.5,8,1000]"),
         "actualRange.last24h.points[17] has latitude 90.5, outside [-90, 90]"},
        {"longitude beyond the antimeridian", withPoint17("[50,-180.25,1000]"),
         "actualRange.last24h.points[17] has longitude -180.25, outside [-180, 180]"},
        {"altitude in space", withPoint17("[50,8,1000000]"),
         "actualRange.last24h.points[17] has altitude 1000000 ft, outside [-2000, 200000]"},
        {"altitude deep underground", withPoint17("[50,8,-2001]"),
         "actualRange.last24h.points[17] has altitude -2001 ft, outside [-2000, 200000]"},
        {"older form not an array", R"({"points":3})", "points is not an array"},
        {"older form point short", R"({"points":[[50,8]]})", "points[0] is not [lat, lon, alt]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block instead of EXPECT_THROW, because the message has to be compared too. An
        // exception of another type is not caught here and fails the whole test, leaving the
        // remaining cases unrun.
        try {
            readReadsbOutline(c.json, kStation);
            ADD_FAILURE() << "no FormatError";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace rangeconv::coverage
