/*
 * Checks that readGeoJsonOutline undoes writeGeoJson and that it names the exact spot in JSON it
 * refuses. A round trip passes an outline through seenFromStation, then geoJsonOf and readBack,
 * and compares the layers with expectSameLayer. The first step is needed because the reader works
 * out bearing and distance from the station and the positions, so the expected values must be
 * derived the same way. The other tests feed the reader JSON put together by hand.
 */
#include "coverage/geojson_outline.h"

#include "coverage/format_error.h"
#include "coverage/geodesy.h"
#include "coverage/geojson_writer.h"
#include "coverage/seen_from_station.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace rangeconv::coverage;
using namespace rangeconv::writer_testing;

// The outline as a reader of positions gives it: every point seen from the station.
Outline seenFromStation(Outline outline) {
    const GeodesicFan fan({outline.station.lat, outline.station.lon});
    for (Layer& layer : outline.layers) {
        // Each point is replaced whole from its latitude and longitude, so the bearing and
        // distance it was built with do not survive.
        for (OutlinePoint& p : layer.points)
            p = pointSeenFrom(fan, {p.lat, p.lon});
        // Has to follow the loop, since a recomputed bearing can differ from the old one and with
        // it the order.
        sortClockwise(layer.points);
    }
    return outline;
}

// The station name is the same on each call, so two documents differ only where their outlines do;
// the byte comparison of the round trip relies on that.
std::string geoJsonOf(const Outline& outline) {
    std::vector<std::string> lines;
    writeGeoJson(outline, "UHHH1", collectInto(lines));
    return asDocument(lines);
}

// Stands in for the callback that supplies a station when the document has none. Throwing makes an
// unneeded call fail the test.
Station noStation() {
    throw std::logic_error("the file names its station");
}

Outline readBack(const Outline& outline) {
    return readGeoJsonOutline(geoJsonOf(outline), noStation);
}

// A tolerance of 0 asks for equal doubles; another value is the allowed difference, in degrees and
// nautical miles alike.
void expectSameLayer(const Layer& got, const Layer& want, double tolerance) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.classic, want.classic);
    EXPECT_EQ(got.altitude.lowFt, want.altitude.lowFt);
    EXPECT_EQ(got.altitude.highFt, want.altitude.highFt);
    EXPECT_EQ(got.colour, want.colour);
    // Fatal, so that the loop cannot index want.points past its end. It leaves this helper only,
    // and the calling test goes on.
    ASSERT_EQ(got.points.size(), want.points.size());
    for (std::size_t i = 0; i < got.points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const OutlinePoint& g = got.points[i];
        const OutlinePoint& w = want.points[i];
        if (tolerance == 0) {
            EXPECT_EQ(g.lat, w.lat);
            EXPECT_EQ(g.lon, w.lon);
            EXPECT_EQ(g.bearing, w.bearing);
            EXPECT_EQ(g.distanceNm, w.distanceNm);
        } else {
            EXPECT_NEAR(g.lat, w.lat, tolerance);
            // One meridian can be written as 180 or -180: the plain difference is 360, its
            // remainder by 360 is 0.
            EXPECT_NEAR(std::remainder(g.lon - w.lon, 360.0), 0, tolerance);
            EXPECT_NEAR(g.bearing, w.bearing, tolerance);
            EXPECT_NEAR(g.distanceNm, w.distanceNm, tolerance);
        }
    }
}

// Leaves classic at its default, unset. An empty low or high is an end without a limit.
Layer band(std::string name, std::optional<double> low, std::optional<double> high, Colour colour) {
    Layer layer;
    layer.name = std::move(name);
    layer.altitude = {low, high};
    layer.colour = colour;
    return layer;
}

// What geojson writes reads back as the outline it was written of: the same station, layers,
// bands, colours and points, to the bit where no ring was cut.
TEST(GeoJsonOutline, ReadsBackWhatTheWriterWrote) {
    const Station khabarovsk{48.492795, 135.064496};
    // Bearings from `from` up to but not including `to` get a point, the others none. The range
    // changes with the bearing, so a shifted point shows: at nm 120, bearing 7 gives 120, bearing
    // 8 gives 121 and bearing 13 gives 126.
    const auto ring = [](Station at, Layer base, double nm, int from, int to) {
        return layerAround(at, std::move(base), [=](int bearing) -> std::optional<double> {
            return bearing >= from && bearing < to ? std::optional(nm + bearing % 7) : std::nullopt;
        });
    };
    const std::vector<Layer> classic = classicLayers();

    Outline others;
    others.station = khabarovsk;
    // A heywhatsthat ring and a slice of no classic band, as their readers make them.
    others.layers.push_back(
        ring(khabarovsk, band("10000 ft (3048 m)", 10000, 10000, {1, 2, 3}), 120, 0, 360));
    others.layers.push_back(
        ring(khabarovsk, band("5000 to 14999 ft", 5000, 14999, classic[0].colour), 80, 10, 200));
    // Keeps classic number 25 but ends at 10000 instead of 9999, so the reader must take the limit
    // from the file and not from the classic band.
    Layer slice = classic[0];
    slice.altitude.highFt = 10000; // the server's other way of saying below 10000
    others.layers.push_back(ring(khabarovsk, slice, 60, 0, 360));

    // Layers with too few points for a polygon, or with none, must still come back in their
    // places. Bearings stay below 360, so 500 to 600 matches nothing.
    Outline sparse;
    sparse.station = {-33.9461, 151.1772};
    sparse.layers.push_back(ring(sparse.station, classic[1], 30, 40, 41));   // one point
    sparse.layers.push_back(ring(sparse.station, classic[2], 30, 40, 42));   // two
    sparse.layers.push_back(ring(sparse.station, classic[3], 30, 500, 600)); // none
    sparse.layers.push_back(ring(sparse.station, classic[4], 30, 0, 360));

    Outline west;
    west.station = {44.427, -79.426};
    west.layers.push_back(ring(west.station, classic[4], 200, 0, 360));

    struct Case {
        const char* name;
        Outline outline;
    };
    const Case cases[] = {
        {"five classic layers", fiveLayerOutline()},
        {"layers of no classic band", others},
        {"a point, two, none", sparse},
        {"west of Greenwich", west},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides now derive bearing and distance from the same doubles, which makes a
        // tolerance of 0 possible, provided each written coordinate parses to the double it came
        // from.
        const Outline want = seenFromStation(c.outline);
        const Outline got = readBack(want);
        EXPECT_EQ(got.station.lat, want.station.lat);
        EXPECT_EQ(got.station.lon, want.station.lon);
        ASSERT_EQ(got.layers.size(), want.layers.size());
        for (std::size_t i = 0; i < got.layers.size(); ++i) {
            SCOPED_TRACE(want.layers[i].name);
            expectSameLayer(got.layers[i], want.layers[i], 0);
        }
        // And written once more, the same bytes.
        EXPECT_EQ(geoJsonOf(got), geoJsonOf(want));
    }
}

// Cut at the antimeridian, or closed through the pole, the rings hold positions of the cut
// that are no points; left out, the points are those written, to the last bits of a turn.
TEST(GeoJsonOutline, RingsCutAtTheAntimeridianGiveTheirPointsBack) {
    struct Case {
        const char* name;
        Station station;
        double rangeNm;
    };
    // Each range reaches past its obstacle: at latitude 60 half a degree of longitude is about 15
    // nm, against 200; latitude 85 is 300 nm from its pole, against 600; latitude -86 is 240 nm
    // from its own, against 500.
    const Case cases[] = {
        {"across it", {60, 179.5}, 200},
        {"across it from the west", {-45, -179.5}, 200},
        {"round the north pole", {85, 10}, 600},
        {"round the south pole", {-86, -100}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline outline;
        outline.station = c.station;
        outline.layers.push_back(
            layerAround(c.station, classicLayers().back(),
                        [&](int) -> std::optional<double> { return c.rangeNm; }));
        const Outline want = seenFromStation(outline);
        const std::string text = geoJsonOf(want);
        // Proves that the case exercises a cut. A ring led through a pole has a position ending in
        // ",90]" or ",-90]", because longitude is written first.
        ASSERT_TRUE(text.find("MultiPolygon") != std::string::npos ||
                    text.find(",90]") != std::string::npos ||
                    text.find(",-90]") != std::string::npos)
            << "no ring was cut";
        const Outline got = readGeoJsonOutline(text, noStation);
        ASSERT_EQ(got.layers.size(), 1u);
        // A cut position mistaken for a point fails on the number of points, whatever the
        // tolerance.
        expectSameLayer(got.layers[0], want.layers[0], 1e-9);
    }
}

TEST(GeoJsonOutline, TheStation) {
    // This position lies due north of the Point below, on the same meridian, so a bearing of
    // exactly 0 shows that the Point served as station.
    const std::string layer =
        R"({"type":"Feature","properties":{"name":"all data","layer":29},"geometry":)"
        R"({"type":"MultiPoint","coordinates":[[8.5,51]]}})";
    const std::string point = R"({"type":"Feature","properties":{"name":"EDDF"},"geometry":)"
                              R"({"type":"Point","coordinates":[8.5,50,110]}})";
    const auto collection = [](const std::string& features) {
        return R"({"type":"FeatureCollection","features":[)" + features + "]}";
    };
    int asked = 0;
    // Answers with longitude 9 where the file's Point has 8.5, so the result tells which station
    // was used.
    const auto given = [&asked] {
        ++asked;
        return Station{50, 9};
    };
    // The file's own, before or after the layers; the given one only without it.
    for (const std::string& features : {layer + "," + point, point + "," + layer}) {
        const Outline outline = readGeoJsonOutline(collection(features), given);
        EXPECT_EQ(outline.station.lat, 50);
        EXPECT_EQ(outline.station.lon, 8.5);
        EXPECT_EQ(asked, 0);
        ASSERT_EQ(outline.layers.size(), 1u);
        EXPECT_EQ(outline.layers[0].points[0].bearing, 0);
    }
    const Outline outline = readGeoJsonOutline(collection(layer), given);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(outline.station.lon, 9);
    // From longitude 9 the point at 8.5 lies west of north; a bearing of 0 would mean the given
    // station was not used for the points.
    EXPECT_NE(outline.layers[0].points[0].bearing, 0);
    // An exception from the callback must reach the caller with its text unchanged, without a
    // place in the file put before it.
    try {
        readGeoJsonOutline(collection(layer),
                           []() -> Station { throw std::runtime_error("give --lat and --lon"); });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "give --lat and --lon");
    }
}

// Written by an earlier rangeconv (no altitudes), or by hand: what is missing comes from the
// classic layer named.
TEST(GeoJsonOutline, PropertiesThatAreLeftOut) {
    // With a null geometry the layer has properties but no points, and at(0) throws if the reader
    // dropped it.
    const auto read = [](const std::string& properties) {
        const Outline outline = readGeoJsonOutline(
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)" +
                properties + R"(,"geometry":null}]})",
            [] {
                return Station{50, 8.5};
            });
        return outline.layers.at(0);
    };
    const std::vector<Layer> classic = classicLayers();
    const Layer low = read(R"({"layer":25,"name":"GND to 9999 ft"})");
    EXPECT_EQ(low.classic, 25);
    EXPECT_EQ(low.altitude.highFt, 9999);
    EXPECT_EQ(low.colour, classic[0].colour);
    // Without a number or altitudes the band stays empty. Hex digits are taken in upper or lower
    // case, and the alpha is 255.
    const Layer none = read(R"({"name":"mine","stroke":"#12AbEf"})");
    EXPECT_EQ(none.classic, std::nullopt);
    EXPECT_EQ(none.altitude.lowFt, std::nullopt);
    EXPECT_EQ(none.colour, (Colour{0x12, 0xab, 0xef, 255}));
    // A null high_ft leaves the band open at the top. From 31000 ft up it falls under "above 30000
    // ft", layer 28, and takes that colour.
    const Layer banded = read(R"({"name":"high","layer":null,"low_ft":31000,"high_ft":null})");
    EXPECT_EQ(banded.altitude.lowFt, 31000);
    EXPECT_EQ(classicLayerOf(banded), 28);
    EXPECT_EQ(banded.colour, classic[3].colour);
}

TEST(GeoJsonOutline, RefusesWhatIsNoOutline) {
    const std::string polygon =
        R"({"type":"Polygon","coordinates":[[[8,50],[9,50],[9,51],[8,50]]]})";
    // Both arguments are pasted in as raw JSON, so a case can pass null, {} or a malformed
    // geometry.
    const auto feature = [](const std::string& properties, const std::string& geometry) {
        return R"({"type":"Feature","properties":)" + properties + R"(,"geometry":)" + geometry +
               "}";
    };
    // Properties that pass by themselves, so that the cases about geometry fail on the geometry.
    const std::string named = R"({"name":"x"})";
    const auto point = [](const std::string& position) {
        return R"({"type":"Point","coordinates":)" + position + "}";
    };
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    const auto in = [](const std::string& features) {
        return R"({"type":"FeatureCollection","features":[)" + features + "]}";
    };
    // Paths count from 0: in [[[]],[[],[]]] the second part has a second ring, reported as
    // coordinates[1][1]. The rings there are empty, so a hole must be reported ahead of missing
    // positions. The station cases pass {} as properties because a Point needs no name.
    const Case cases[] = {
        {"a single feature", feature(named, polygon), "type is not \"FeatureCollection\""},
        {"no features", R"({"type":"FeatureCollection"})", "features is missing"},
        {"features not an array", R"({"type":"FeatureCollection","features":{}})",
         "features is not an array"},
        {"a feature of another type", in(R"({"type":"Polygon"})"),
         "features[0].type is not \"Feature\""},
        {"a type that is no text", in(R"({"type":7})"), "features[0].type is not a text"},
        {"no geometry", in(R"({"type":"Feature","properties":{"name":"x"}})"),
         "features[0].geometry is missing"},
        {"no properties", in(R"({"type":"Feature","geometry":null})"),
         "features[0].properties is missing"},
        {"null properties", in(feature("null", "null")), "features[0].properties is not an object"},
        {"no name", in(feature("{}", "null")), "features[0].properties.name is missing"},
        {"a name that is no text", in(feature(R"({"name":5})", "null")),
         "features[0].properties.name is not a text"},
        {"layer 30", in(feature(R"({"name":"x","layer":30})", "null")),
         "features[0].properties.layer is 30, not a layer 25 to 29"},
        {"layer 25.5", in(feature(R"({"name":"x","layer":25.5})", "null")),
         "features[0].properties.layer is 25.5, not a layer 25 to 29"},
        {"layer as text", in(feature(R"({"name":"x","layer":"25"})", "null")),
         "features[0].properties.layer is not a number"},
        {"an altitude too high", in(feature(R"({"name":"x","low_ft":300000})", "null")),
         "features[0].properties.low_ft is 300000 ft, outside [-2000, 200000]"},
        {"a band upside down", in(feature(R"({"name":"x","low_ft":9000,"high_ft":5000})", "null")),
         "features[0].properties has low_ft 9000 above high_ft 5000"},
        {"a colour of a name", in(feature(R"({"name":"x","stroke":"red"})", "null")),
         "features[0].properties.stroke is not a colour \"#rrggbb\""},
        {"a colour of no hex", in(feature(R"({"name":"x","stroke":"#12345g"})", "null")),
         "features[0].properties.stroke is not a colour \"#rrggbb\""},
        {"a line string", in(feature(named, R"({"type":"LineString","coordinates":[]})")),
         "features[0].geometry.type is \"LineString\", not a Polygon, MultiPolygon or MultiPoint "
         "of a layer"},
        {"a collection of geometries",
         in(feature(named, R"({"type":"GeometryCollection","geometries":[]})")),
         "features[0].geometry.type is \"GeometryCollection\", not a Polygon, MultiPolygon or "
         "MultiPoint of a layer"},
        {"a type of no geometry, not quoted",
         in(feature(named, "{\"type\":\"Polyg\x7f\\n\",\"coordinates\":[]}")),
         "features[0].geometry.type is not a Polygon, MultiPolygon or MultiPoint of a layer"},
        {"a geometry that is no object", in(feature(named, "[]")),
         "features[0].geometry is not an object"},
        {"no coordinates", in(feature(named, R"({"type":"Polygon"})")),
         "features[0].geometry.coordinates is missing"},
        {"a hole", in(feature(named, R"({"type":"Polygon","coordinates":[[],[]]})")),
         "features[0].geometry.coordinates[1] is a hole: an outline has none"},
        {"a hole in a part",
         in(feature(named, R"({"type":"MultiPolygon","coordinates":[[[]],[[],[]]]})")),
         "features[0].geometry.coordinates[1][1] is a hole: an outline has none"},
        {"a position of one number",
         in(feature(named, R"({"type":"MultiPoint","coordinates":[[8.5,50],[8.5]]})")),
         "features[0].geometry.coordinates[1] is not [lon, lat]"},
        {"a position of text",
         in(feature(named, R"({"type":"MultiPoint","coordinates":[["8.5","50"]]})")),
         "features[0].geometry.coordinates[0] is not [lon, lat]"},
        {"latitude and longitude swapped",
         in(feature(named, R"({"type":"MultiPoint","coordinates":[[50,135]]})")),
         "features[0].geometry.coordinates[0] has latitude 135, outside [-90, 90]"},
        {"a longitude past the antimeridian",
         in(feature(named, R"({"type":"MultiPoint","coordinates":[[180.5,50]]})")),
         "features[0].geometry.coordinates[0] has longitude 180.5, outside [-180, 180]"},
        {"a station off the globe", in(feature("{}", point("[8,95]"))),
         "features[0].geometry.coordinates has latitude 95, outside [-90, 90]"},
        {"two stations", in(feature("{}", point("[8,50]")) + "," + feature("{}", point("[9,50]"))),
         "features[1].geometry is a second Point: an outline has one station"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catches FormatError alone; an exception of an unrelated type escapes and fails the test.
        try {
            readGeoJsonOutline(c.json, [] { return Station{50, 8.5}; });
            ADD_FAILURE() << "no FormatError";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
