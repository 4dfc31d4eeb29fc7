/*
 * Checks the text writeGeoJson produces in three ways: parsed with nlohmann::json for its values,
 * as raw lines for layout and digits, and through GDAL's ogrinfo as an independent reader.
 * geoJsonLines gathers the output, geoJson parses it, and circle supplies outlines of constant
 * range for the antimeridian and error tests. Positions are longitude first in the GeoJSON but
 * latitude first in Station and OutlinePoint, so expected values swap the two.
 */
#include "coverage/geojson_writer.h"

#include "test_support.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using namespace rangeconv::coverage;
using namespace rangeconv::writer_testing;
using nlohmann::json;
using rangeconv::testing_support::ScratchDir;

// Keeps the lines apart, since some tests count them, index them or check that none were written.
std::vector<std::string> geoJsonLines(const Outline& outline, std::string_view station = "UHHH1") {
    std::vector<std::string> lines;
    writeGeoJson(outline, station, collectInto(lines));
    return lines;
}

// json::parse throws on malformed text, so a test that calls this checks the syntax too.
json geoJson(const Outline& outline, std::string_view station = "UHHH1") {
    return json::parse(asDocument(geoJsonLines(outline, station)));
}

/// A layer of all data: every bearing at the same range.
Outline circle(Station station, double rangeNm) {
    Outline outline;
    outline.station = station;
    outline.layers.push_back(layerAround(station, classicLayers().back(),
                                         [&](int) -> std::optional<double> { return rangeNm; }));
    return outline;
}

// Twice the signed area with longitude as x and latitude as y, positive for counter-clockwise. The
// ring must be closed, since the last edge ends at the repeated first position. For (0,0), (1,0),
// (1,1), (0,0) the terms are 0, 1 and 0: a sum of 1 for an area of 0.5.
double shoelace(const json& ring) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i][0].get<double>() * ring[i + 1][1].get<double>() -
               ring[i + 1][0].get<double>() * ring[i][1].get<double>();
    return sum;
}

TEST(GeoJsonWriter, OneFeatureALayerThenTheStation) {
    const Outline outline = fiveLayerOutline();
    const std::vector<std::string> lines = geoJsonLines(outline);
    // Opening, one line a feature, closing.
    ASSERT_EQ(lines.size(), outline.layers.size() + 3);
    const json doc = json::parse(asDocument(lines));
    EXPECT_EQ(doc["type"], "FeatureCollection");
    ASSERT_EQ(doc["features"].size(), 6u);

    struct Expected {
        int layer;
        std::string name;
        std::string colour;
    };
    const Expected expected[] = {{25, "GND to 9999 ft", "#ff0000"},
                                 {26, "10000 to 19999 ft", "#ffaa00"},
                                 {27, "20000 to 29999 ft", "#55aaff"},
                                 {28, "above 30000 ft", "#00ff00"},
                                 {29, "all data", "#ffff00"}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        const json& feature = doc["features"][i];
        const Layer& layer = outline.layers[i];
        EXPECT_EQ(feature["type"], "Feature");
        const json& properties = feature["properties"];
        EXPECT_EQ(properties["layer"], expected[i].layer);
        EXPECT_EQ(properties["name"], expected[i].name);
        EXPECT_EQ(properties["bearings_with_data"], layer.points.size());
        // An open end of a band has to be written as null, which is the value of a default json.
        EXPECT_EQ(properties["low_ft"],
                  layer.altitude.lowFt ? json(*layer.altitude.lowFt) : json());
        EXPECT_EQ(properties["high_ft"],
                  layer.altitude.highFt ? json(*layer.altitude.highFt) : json());
        // Compared without tolerance below, so the largest distance must be written unrounded.
        double farthest = 0;
        for (const OutlinePoint& p : layer.points)
            farthest = std::max(farthest, p.distanceNm);
        EXPECT_EQ(properties["max_range_nm"].get<double>(), farthest);
        EXPECT_EQ(properties["stroke"], expected[i].colour);
        EXPECT_EQ(properties["fill"], expected[i].colour);
        EXPECT_EQ(properties["fill-opacity"].get<double>(), 0.15);
        EXPECT_EQ(feature["geometry"]["type"], "Polygon");
        EXPECT_EQ(feature["geometry"]["coordinates"].size(), 1u) << "no holes";
    }
    // Layer 25 has no data to the south-west: its ring is shorter.
    EXPECT_EQ(doc["features"][0]["geometry"]["coordinates"][0].size(), 360u - 45 + 1);

    const json& station = doc["features"][5];
    // Comparing the whole object also rules out further properties, such as those of a layer.
    EXPECT_EQ(station["properties"], json({{"name", "UHHH1"}}));
    EXPECT_EQ(station["geometry"],
              json({{"type", "Point"}, {"coordinates", {135.064496, 48.492795}}}));
}

// Bearing order is clockwise; RFC 7946 wants exteriors counter-clockwise, so the ring is the
// points backwards, closed, each position the point's own numbers read back exactly.
TEST(GeoJsonWriter, RingIsThePointsCounterClockwiseAndClosed) {
    const Outline outline = fiveLayerOutline();
    const Layer& layer = outline.layers[3];
    const json ring = geoJson(outline)["features"][3]["geometry"]["coordinates"][0];
    const std::size_t n = layer.points.size();
    ASSERT_EQ(ring.size(), n + 1);
    EXPECT_EQ(ring.front(), ring.back());
    EXPECT_GT(shoelace(ring), 0);

    const auto position = [](const OutlinePoint& p) { return json::array({p.lon, p.lat}); };
    // Where the ring starts is left open; the walk begins wherever point 0 is found.
    const auto first = std::find(ring.begin(), ring.end(), position(layer.points[0]));
    ASSERT_NE(first, ring.end());
    const std::size_t start = static_cast<std::size_t>(first - ring.begin());
    // Both indices wrap at n, because the last position repeats the first. With n = 360, step 0
    // expects point 0, step 1 point 359 and step 359 point 1.
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(ring[(start + k) % n], position(layer.points[(n - k) % n])) << "step " << k;
}

// A station at 179.5 degrees: its circle reaches across the antimeridian and is cut there into
// a part on either side, each closed along the meridian at the same latitudes.
TEST(GeoJsonWriter, OutlineAcrossTheAntimeridianBecomesTwoPolygons) {
    // Half a degree from the antimeridian is 30 nm at the equator and less elsewhere, so a range
    // of 200 crosses it from either side.
    for (const Station station : {Station{0, 179.5}, Station{60, 179.5}, Station{-45, -179.5}}) {
        SCOPED_TRACE(std::to_string(station.lat) + " " + std::to_string(station.lon));
        const Outline outline = circle(station, 200);
        const json geometry = geoJson(outline)["features"][0]["geometry"];
        ASSERT_EQ(geometry["type"], "MultiPolygon");
        ASSERT_EQ(geometry["coordinates"].size(), 2u);

        // A multiset, so that two cuts at one latitude would still count as two.
        std::multiset<double> cutEast; // latitudes where a part meets +180
        std::multiset<double> cutWest; // ... and -180
        std::set<std::vector<double>> positions;
        std::size_t total = 0;
        for (const json& polygon : geometry["coordinates"]) {
            ASSERT_EQ(polygon.size(), 1u);
            const json& ring = polygon[0];
            EXPECT_EQ(ring.front(), ring.back()) << "not closed";
            EXPECT_GT(shoelace(ring), 0) << "not counter-clockwise";
            bool east = false;
            bool west = false;
            // Stops before the closing position, or a cut that starts a ring would be counted
            // twice.
            for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
                const double lon = ring[i][0];
                EXPECT_TRUE(lon >= -180 && lon <= 180) << lon;
                (lon > 0 ? east : west) = true;
                // An exact comparison, as a cut has to lie on the meridian itself.
                if (lon == 180)
                    cutEast.insert(ring[i][1].get<double>());
                if (lon == -180)
                    cutWest.insert(ring[i][1].get<double>());
                positions.insert(ring[i].get<std::vector<double>>());
            }
            EXPECT_NE(east, west) << "a part on both sides of the antimeridian";
            total += ring.size();
        }
        // The circle crosses the meridian once going out and once coming back. Equal latitudes on
        // both sides mean the parts meet without a gap.
        EXPECT_EQ(cutEast.size(), 2u);
        EXPECT_EQ(cutEast, cutWest);
        // Every point is in one part as it is; the parts add the two cuts, each twice, and
        // their closing positions.
        for (const OutlinePoint& p : outline.layers[0].points) {
            // A point at exactly 180 would be taken for a cut above and upset the counts.
            ASSERT_NE(std::fabs(p.lon), 180.0) << "the fixture needs no point on the cut";
            EXPECT_TRUE(positions.count({p.lon, p.lat})) << p.bearing;
        }
        EXPECT_EQ(total, 360u + 4 + 2);
    }
}

// Points that enclose no area are a MultiPoint, each position the point's own numbers; a
// layer without points has no geometry.
TEST(GeoJsonWriter, LayerThatEnclosesNothingIsItsPoints) {
    struct Case {
        std::string name;
        std::vector<std::pair<double, double>> positions; ///< lat, lon
        json maxRange;
    };
    // A minute of latitude counts as 1 nm: 50.2 is 0.2 degrees from the station's 50, so 12. Three
    // points in line show that the number of points alone does not make a polygon. Without points
    // the range is null, not 0.
    const std::vector<Case> cases = {
        {"none", {}, nullptr},
        {"one", {{50.1, 8.7}}, 6.0},
        {"two", {{50.1, 8.7}, {49.9, 8.7}}, 6.0},
        {"three on one meridian", {{50.2, 8.7}, {50.1, 8.7}, {49.9, 8.7}}, 12.0},
        {"west, past the antimeridian's half turn", {{50.1, -179.9}, {50.2, -179.9}}, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline outline;
        outline.station = {50, 8.7};
        Layer layer = classicLayers()[2];
        // Rounding removes the binary residue of 50.1 - 50, so 6.0 compares equal. Longitude is
        // ignored, so for the points at -179.9 the expected 12 matches the stored distance and not
        // the true one.
        for (const auto& [lat, lon] : c.positions)
            layer.points.push_back({lat, lon, 0, std::round(std::fabs(lat - 50) * 60), {}});
        outline.layers.push_back(layer);
        const json feature = geoJson(outline)["features"][0];
        // The member must exist even when its value is null.
        ASSERT_TRUE(feature.contains("geometry"));
        EXPECT_EQ(feature["properties"]["max_range_nm"], c.maxRange);
        if (c.positions.empty()) {
            EXPECT_TRUE(feature["geometry"].is_null());
            continue;
        }
        json expected = json::array();
        for (const auto& [lat, lon] : c.positions)
            expected.push_back({lon, lat});
        EXPECT_EQ(feature["geometry"], json({{"type", "MultiPoint"}, {"coordinates", expected}}));
    }
}

TEST(GeoJsonWriter, TextsAndNumbersReadBackAsTheyWere) {
    Outline outline;
    outline.station = {48.1, 135.1};
    Layer layer;
    // Quote, backslash, tab and the control byte need escapes in JSON; the UTF-8 sequences must
    // come back unchanged.
    layer.name = "\"quoted\" \\ tab\there \xD0\xA5\xD0\xB0\xD0\xB1\xD0\xB0\xD1\x80 \x01";
    layer.colour = {0x12, 0xab, 0xef, 255};
    outline.layers.push_back(layer);
    Layer broken;
    // A lead byte without its continuation is invalid UTF-8, which json::parse rejects. The writer
    // must put U+FFFD, bytes EF BF BD, in its place.
    broken.name = "cut \xD0"; // a sequence cut short
    outline.layers.push_back(broken);

    // With two layers the station is on lines[3], after the opening at index 0.
    const std::vector<std::string> lines = geoJsonLines(outline, "UHHH1 \xE2\x80\x94 <home>");
    const json doc = json::parse(asDocument(lines));
    EXPECT_EQ(doc["features"][0]["properties"]["name"], layer.name);
    EXPECT_TRUE(doc["features"][0]["properties"]["layer"].is_null());
    EXPECT_EQ(doc["features"][0]["properties"]["stroke"], "#12abef");
    EXPECT_EQ(doc["features"][1]["properties"]["name"], "cut \xEF\xBF\xBD");
    EXPECT_EQ(doc["features"][2]["properties"]["name"], "UHHH1 \xE2\x80\x94 <home>");
    // The shortest text of each double, not its 17 digits.
    EXPECT_NE(lines[3].find(R"("coordinates":[135.1,48.1])"), std::string::npos) << lines[3];
}

TEST(GeoJsonWriter, StationLongitudeIsWithinHalfATurn) {
    Outline outline;
    // 190 - 360 = -170. Without layers the station is feature 0.
    outline.station = {10, 190};
    const json doc = geoJson(outline);
    EXPECT_EQ(doc["features"][0]["geometry"]["coordinates"], json::array({-170.0, 10.0}));
}

TEST(GeoJsonWriter, NumberThatIsNotFiniteStopsTheDocumentBeforeItStarts) {
    Outline outline = circle({48.5, 135}, 100);
    // One bad value among 360 points is enough. The writer must check the numbers before it hands
    // over even the opening line, or its consumer would hold half a document.
    outline.layers[0].points[7].lat = std::nan("");
    std::vector<std::string> lines;
    EXPECT_THROW(writeGeoJson(outline, "UHHH1", collectInto(lines)), std::invalid_argument);
    EXPECT_TRUE(lines.empty());
}

struct OgrFeature {
    std::string geometry; ///< WKT type, empty for none
    std::size_t vertices = 0;
};

// A count of -1 means that no count line was found, and it matches no expected number.
struct OgrListing {
    int featureCount = -1;
    std::vector<OgrFeature> features;
};

/// GDAL's reading of a file: `ogrinfo -al`, feature by feature.
OgrListing ogrinfo(const ScratchDir& dir, const std::string& file) {
    const auto run = runTool("ogrinfo", {"-ro", "-al", "-geom=ISO_WKT", file}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A complaint from GDAL on stderr fails the test even when the exit code is 0.
    EXPECT_EQ(run.err, "");
    OgrListing listing;
    std::istringstream lines(run.out);
    // Relies on the order of the listing: an "OGRFeature(" line opens a feature, and a geometry
    // line belongs to the latest one opened.
    for (std::string line; std::getline(lines, line);) {
        static const std::string kCount = "Feature Count: ";
        // A geometry line: two blanks, a WKT type in capitals, its positions in parentheses.
        const std::size_t typeEnd = line.find(" (");
        // In "  POLYGON ((" the first " (" is at index 9, so the type is characters 2 to 8. Field
        // lines such as "  name (String) = " are indented alike, but their lower-case letters keep
        // them out.
        const bool geometry = line.rfind("  ", 0) == 0 && typeEnd != std::string::npos &&
                              typeEnd > 2 &&
                              std::all_of(line.begin() + 2, line.begin() + typeEnd,
                                          [](char c) { return c >= 'A' && c <= 'Z'; });
        if (line.rfind(kCount, 0) == 0) {
            listing.featureCount = std::stoi(line.substr(kCount.size()));
        } else if (line.rfind("OGRFeature(", 0) == 0) {
            listing.features.emplace_back();
        } else if (!listing.features.empty() && geometry) {
            OgrFeature& feature = listing.features.back();
            feature.geometry = line.substr(2, typeEnd - 2);
            // Each position is one "x y" between commas and parentheses.
            std::string positions = line.substr(typeEnd + 1);
            // Turns "((1 2),(3 4))" into ",,1 2,,,3 4,,", which splits into two tokens with text;
            // the blank ones are not counted.
            std::replace_if(
                positions.begin(), positions.end(), [](char c) { return c == '(' || c == ')'; },
                ',');
            std::istringstream tokens(positions);
            for (std::string token; std::getline(tokens, token, ',');)
                if (token.find_first_not_of(' ') != std::string::npos)
                    ++feature.vertices;
        }
    }
    return listing;
}

TEST(GeoJsonWriter, GdalReadsEveryDocumentBack) {
    Outline sparse;
    sparse.station = {48.5, 135};
    sparse.layers.push_back(
        layerAround(sparse.station, classicLayers()[0], [](int bearing) -> std::optional<double> {
            return bearing < 2 ? std::optional(80.0) : std::nullopt;
        }));
    struct Case {
        std::string name;
        Outline outline;
        std::vector<OgrFeature> expected;
    };
    // Closing positions count: 315 points make 316, 360 make 361, and the two cut parts have 360 +
    // 4 + 2 = 366. The last entry of each list is the station.
    const std::vector<Case> cases = {
        {"five_layers",
         fiveLayerOutline(),
         {{"POLYGON", 316},
          {"POLYGON", 361},
          {"POLYGON", 361},
          {"POLYGON", 361},
          {"POLYGON", 361},
          {"POINT", 1}}},
        {"antimeridian", circle({60, 179.5}, 200), {{"MULTIPOLYGON", 366}, {"POINT", 1}}},
        {"too_few_points", sparse, {{"MULTIPOINT", 2}, {"POINT", 1}}},
    };
    const ScratchDir dir("geojson_gdal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes part of the file name, so it has to be valid in a path.
        const std::string file =
            dir.write(c.name + ".geojson", asDocument(geoJsonLines(c.outline)));
        const OgrListing listing = ogrinfo(dir, file);
        EXPECT_EQ(listing.featureCount, static_cast<int>(c.expected.size()));
        // Fatal, since the loop indexes the listing by the expected count.
        ASSERT_EQ(listing.features.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(listing.features[i].geometry, c.expected[i].geometry) << "feature " << i;
            EXPECT_EQ(listing.features[i].vertices, c.expected[i].vertices) << "feature " << i;
        }
    }
}

} // namespace
