/*
 * Checks that a layered plotter file becomes an outline with the right layers, positions, order
 * and messages. Each test builds the file's text from generated layers of 360 records, writes it
 * to a scratch directory and reads it back through the fixture, with Frankfurt as the station.
 * Faults in a record's comment end its layer and are reported through a callback, while a position
 * that is no place throws ConversionError and ends the whole read. The KML conversion is run on
 * the same bytes to show that both report alike.
 */
#include "conversion/errors.h"
#include "conversion/layered_outline_model.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"
#include "coverage/outline.h"

#include "sphere_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rangeconv {
namespace {

using namespace testing_support;

// The positions in the tests are chosen around these numbers: 51.0379 at the same longitude is
// exactly one degree north. Moving the station breaks the expected order of points and distances.
const coverage::Station kFrankfurt{50.0379, 8.5622};

// Indexed by layer number minus 25, so layerText takes 25 to 29 only.
const char* const kHeaders[] = {
    "{ Layer 25 = GND to 9999 ft }",    "{ Layer 26 = 10000 to 19999 ft }",
    "{ Layer 27 = 20000 to 29999 ft }", "{ Layer 28 = above 30000 ft }",
    "{ Layer 29 = all data }",
};

std::string pad3(int k) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", k);
    return text;
}

// One layer: header, type line, 360 records. Bearings not in `positions` have no data
// (440.0, with a position that must never be read); `comments` replaces comment lines.
std::string layerText(int layer, const std::map<int, std::string>& positions,
                      const std::map<int, std::string>& comments = {}) {
    std::string text =
        std::string(kHeaders[layer - 25]) + "\r\n$TYPE=" + std::to_string(layer) + "\r\n";
    // A record is two lines, comment and position, so a layer is 2 + 720 = 722 lines long. The
    // line numbers in the expected reports depend on this.
    for (int k = 0; k < 360; ++k) {
        const auto position = positions.find(k);
        const bool far = position == positions.end();
        const auto comment = comments.find(k);
        text += comment != comments.end()
                    ? comment->second
                    : "{ trk=" + pad3(k) + (far ? " d=440.0 }" : " d=060.0 }");
        text += "\r\n";
        // Latitude 99 lies beyond the pole, so a reader that took this position in spite of
        // d=440.0 would throw and not pass unnoticed.
        text += far ? "99.000000+99.000000" : position->second;
        text += "\r\n";
    }
    return text;
}

using LatLon = std::pair<double, double>;

// Keeps the order of the points, so comparing the result checks the clockwise order as well as the
// exact values.
std::vector<LatLon> positions(const coverage::Layer& layer) {
    std::vector<LatLon> got;
    for (const coverage::OutlinePoint& p : layer.points)
        got.emplace_back(p.lat, p.lon);
    return got;
}

// GoogleTest makes a new fixture for each test, so reports_ starts empty there, but it gathers
// over all calls of read within one test.
class LayeredModel : public testing::Test {
  protected:
    coverage::Outline read(const std::string& bytes) {
        return readLayeredOutline(dir_.write("cover.out", bytes), kFrankfurt,
                                  [this](const std::string& m) { reports_.push_back(m); });
    }

    // Runs the KML conversion for its messages alone: the output is dropped, and the messages go
    // to a list of their own, so that those in reports_ stay apart for the comparison.
    std::vector<std::string> kmlReports(const std::string& bytes) {
        LayeredConversion job;
        job.path = dir_.write("cover.out", bytes);
        job.ticked = {true, true, true, true, true};
        std::vector<std::string> reports;
        StringOutput out;
        LayeredOutlineReader reader(out, [&](const std::string& m) { reports.push_back(m); });
        reader.write(job);
        return reports;
    }

    ScratchDir dir_{"rangeconv_layered_model"};
    std::vector<std::string> reports_;
};

// The layers the file holds, 25 to 29 whatever the file's order, with the positions of the
// bearings that have data; bearing and distance from the station.
TEST_F(LayeredModel, TheLayersOfTheFileWithTheirPositions) {
    // The layers come as 29, 26, 25 and must be returned in ascending order. Layer 25 has a header
    // but no data and still appears, without points; 27 and 28 have no header and do not. The
    // lines before and between the layers must be skipped without a report.
    const std::string file =
        "{ Plotfold - layered outline }\r\n" +
        layerText(29, {{0, "51.037900+8.562200"},
                       {90, "50.037900+10.000000"},
                       {180, "49.037900+008.562200"},
                       {270, "50.037900+7.000000"}}) +
        "a line between layers\r\n" +
        layerText(26, {{10, "50.500000+8.700000"}, {350, "50.500000+8.400000"}}) +
        layerText(25, {});
    const coverage::Outline outline = read(file);
    EXPECT_EQ(outline.station.lat, kFrankfurt.lat);
    EXPECT_EQ(outline.station.lon, kFrankfurt.lon);

    const std::vector<coverage::Layer> classic = coverage::classicLayers();
    ASSERT_EQ(outline.layers.size(), 3u);
    const int numbers[] = {25, 26, 29};
    for (std::size_t i = 0; i < 3; ++i) {
        const coverage::Layer& want = classic[static_cast<std::size_t>(numbers[i] - 25)];
        EXPECT_EQ(outline.layers[i].classic, numbers[i]);
        EXPECT_EQ(outline.layers[i].name, want.name);
        EXPECT_EQ(outline.layers[i].colour, want.colour);
    }
    EXPECT_TRUE(outline.layers[0].points.empty());
    EXPECT_EQ(positions(outline.layers[1]), (std::vector<LatLon>{{50.5, 8.7}, {50.5, 8.4}}));
    EXPECT_EQ(positions(outline.layers[2]),
              (std::vector<LatLon>{
                  {51.0379, 8.5622}, {50.0379, 10.0}, {49.0379, 8.5622}, {50.0379, 7.0}}));
    expectSeenFromStation(outline);
    // One degree of latitude due north, about 60 NM: the file's own d= is not taken.
    EXPECT_EQ(outline.layers[2].points[0].bearing, 0.0);
    // The tolerance is narrower than the gap to the file's figure: d=060.0 is 0.07 away from
    // 60.07, so a distance copied from the comment would fail.
    EXPECT_NEAR(outline.layers[2].points[0].distanceNm, 60.07, 0.05);
    EXPECT_TRUE(reports_.empty());
}

// sbsplotter writes a position for bearing k; seen from another station, the points are put
// in clockwise order again, and a layer that comes twice gathers both.
TEST_F(LayeredModel, PointsClockwiseFromTheStationAndRepeatedLayersGathered) {
    // Both positions stand in the record of bearing 0, the eastern one first. Only bearings
    // computed from the station can put the northern one ahead.
    const std::string file =
        layerText(29, {{0, "50.037900+9.000000"}}) + layerText(29, {{0, "51.000000+8.562200"}});
    const coverage::Outline outline = read(file);
    ASSERT_EQ(outline.layers.size(), 1u);
    EXPECT_EQ(positions(outline.layers[0]), (std::vector<LatLon>{{51.0, 8.5622}, {50.0379, 9.0}}));
    expectSeenFromStation(outline);
}

// The data checks end the layer as they do for the KML, reported alike; the points before
// them stay.
TEST_F(LayeredModel, DataChecksAsForTheKml) {
    // Layer 27 fails on a bearing that does not match its record, layer 28 on a comment without
    // its opening brace. The "x" would throw if it were read, so the check of the comment has to
    // come before the position. Layer 29 shows that reading goes on at the next header.
    const std::string file =
        layerText(27, {{0, "50.500000+8.562200"}, {1, "50.500000+8.600000"}, {2, "x"}},
                  {{2, "{ trk=007 d=060.0 }"}}) +
        layerText(28, {{0, "50.600000+8.562200"}, {1, "50.600000+8.600000"}},
                  {{1, "  trk=001 d=060.0 }"}}) +
        layerText(29, {{0, "50.700000+8.562200"}});
    const coverage::Outline outline = read(file);
    ASSERT_EQ(outline.layers.size(), 3u);
    EXPECT_EQ(positions(outline.layers[0]), (std::vector<LatLon>{{50.5, 8.5622}, {50.5, 8.6}}));
    EXPECT_EQ(positions(outline.layers[1]), (std::vector<LatLon>{{50.6, 8.5622}}));
    EXPECT_EQ(positions(outline.layers[2]), (std::vector<LatLon>{{50.7, 8.5622}}));
    EXPECT_EQ(reports_, (std::vector<std::string>{
                            "Not FOUND ANGLE Data! Need:2 Readed:7 in Line:8 : { trk=007 "
                            "d=060.0 }",
                            "BAD Squence! Need { line IN:728 :   trk=001 d=060.0 } ANGLE:1"}));
    EXPECT_EQ(reports_, kmlReports(file));
}

// West of Greenwich sbsplotter writes the latitude, its "+" separator and the negative
// longitude: "+-" is a minus, and reads as the padded form does, a zero's sign included.
TEST_F(LayeredModel, WesternLongitudeAfterAPlus) {
    struct Case {
        const char* name;
        const char* position;
        const char* samePlaceAs;
        LatLon expected;
    };
    // The plus is the separator and the minus after it belongs to the longitude. In the second row
    // the leading minus is the latitude's sign and must not be taken for a separator.
    const Case cases[] = {
        {"west", "44.427+-79.426", "44.427000-079.426000", {44.427, -79.426}},
        {"south-west", "-33.9461+-70.5", "-33.946100-070.500000", {-33.9461, -70.5}},
        {"zero", "51.477+-0.000", "51.477000-000.000000", {51.477, -0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const coverage::Outline plus = read(layerText(29, {{7, c.position}}));
        const coverage::Outline padded = read(layerText(29, {{7, c.samePlaceAs}}));
        ASSERT_EQ(plus.layers.size(), 1u);
        ASSERT_EQ(plus.layers[0].points.size(), 1u);
        ASSERT_EQ(padded.layers[0].points.size(), 1u);
        const coverage::OutlinePoint& p = plus.layers[0].points[0];
        const coverage::OutlinePoint& q = padded.layers[0].points[0];
        EXPECT_EQ(LatLon(p.lat, p.lon), c.expected);
        // Needed beside the comparison above, because -0.0 == 0.0 holds and a lost sign would not
        // show there.
        EXPECT_EQ(std::signbit(p.lon), std::signbit(c.expected.second));
        EXPECT_EQ(LatLon(p.lat, p.lon), LatLon(q.lat, q.lon));
        EXPECT_EQ(std::signbit(p.lon), std::signbit(q.lon));
        EXPECT_EQ(p.bearing, q.bearing);
        EXPECT_EQ(p.distanceNm, q.distanceNm);
    }
}

TEST_F(LayeredModel, RefusesPositionsThatAreNoPlace) {
    struct Case {
        const char* name;
        const char* position;
        const char* message;
    };
    // A half that is no number is quoted alone, the longitude together with its separator, as in
    // '+8.5x'. A position out of range or without a separator is quoted whole. With two pluses the
    // first one separates, so the second stays in the quoted longitude.
    const Case cases[] = {
        {"a comma for the point", "50,5+8.5", "'50,5' is not a valid floating point value"},
        {"letters in the longitude", "50.5+8.5x", "'+8.5x' is not a valid floating point value"},
        {"letters after a plus and minus, quoted as written", "44.427+-79.4x",
         "'+-79.4x' is not a valid floating point value"},
        {"two minus signs after the plus", "44.427+--79.426",
         "'+--79.426' is not a valid floating point value"},
        {"two pluses", "44.427++79.426", "'++79.426' is not a valid floating point value"},
        {"minus before plus: the plus separates", "44.427-+79.426",
         "'44.427-' is not a valid floating point value"},
        {"a plus and minus alone", "44.427+-", "'+-' is not a valid floating point value"},
        {"latitude beyond the pole", "95.000000+8.500000",
         "'95.000000+8.500000' is not a valid position value"},
        {"longitude beyond the antimeridian", "50.000000-180.500000",
         "'50.000000-180.500000' is not a valid position value"},
        {"no separator, as for the KML", "50.5", "'50.5' is not a valid position value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(layerText(29, {{3, c.position}}));
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// A comment in braces that is no layer header is not an error: the result is an outline with no
// layers.
TEST_F(LayeredModel, FileWithoutLayers) {
    const coverage::Outline outline = read("{ nothing here }\r\n");
    EXPECT_TRUE(outline.layers.empty());
}

} // namespace
} // namespace rangeconv
