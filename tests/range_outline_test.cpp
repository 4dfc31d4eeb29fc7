/*
 * Checks where a bearing and a distance in nautical miles put a point on the globe, and how a
 * range file, one distance per line with the line's index as its bearing, becomes an outline or a
 * document. Expected positions come from separate arithmetic: the meridian's length, integrated
 * and inverted, for north and south, and a plain circle for the equator. The file tests write
 * their text to a scratch folder first. The last group runs a writer under both placements and
 * compares the two documents line by line.
 */
#include "conversion/errors.h"
#include "conversion/output_text.h"
#include "conversion/point_placement.h"
#include "conversion/range_conversion.h"
#include "conversion/range_outline.h"
#include "coverage/geodesy.h"
#include "coverage/outline.h"

#include "sphere_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

using namespace testing_support;

// WGS-84, for values worked out here without GeographicLib.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kE2 = kF * (2 - kF);
constexpr double kNm = 1852.0;

double degrees(double rad) {
    return rad * 180.0 / kPi;
}

// Radius of curvature along the meridian at phi (radians), so the metres of northing per radian of
// latitude. It grows from about 6335 km at the equator to about 6400 km at the poles.
double meridianRadius(double phi) {
    const double s = std::sin(phi);
    return kA * (1 - kE2) / std::pow(1 - kE2 * s * s, 1.5);
}

// Length of the meridian from the equator to latitude phi (radians), by Simpson's rule.
double meridianArc(double phi) {
    // Simpson's rule needs an even number of intervals: the ends weigh 1, odd nodes 4, inner even
    // nodes 2. A negative phi gives a negative step and so a negative arc, which keeps southern
    // latitudes consistent.
    const int n = 4000;
    const double h = phi / n;
    double sum = meridianRadius(0) + meridianRadius(phi);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4 : 2) * meridianRadius(i * h);
    return sum * h / 3;
}

// The latitude (degrees) reached going s metres north along the meridian from latDeg.
double latitudeAlongMeridian(double latDeg, double s) {
    // Newton's iteration solves meridianArc(phi) = target, with meridianRadius as the derivative
    // of the arc. The spherical guess s / kA starts it close by; the number of rounds is fixed,
    // with no convergence test. A negative s goes south.
    const double target = meridianArc(radians(latDeg)) + s;
    double phi = radians(latDeg) + s / kA;
    for (int i = 0; i < 20; ++i)
        phi += (target - meridianArc(phi)) / meridianRadius(phi);
    return degrees(phi);
}

TEST(RangePlacement, AgainstValuesWorkedOutApart) {
    struct Case {
        const char* name;
        HomePosition home;
        Placement placement;
        int k;
        int d;
        double lat;
        double lon;
    };
    // 250 NM is 463000 m. On the equator, a circle of radius kA, that is 463000 / 6378137 rad or
    // about 4.159 degrees: 10 becomes 14.159 eastwards, and -179 becomes -183.159 westwards, which
    // has to come back as 176.841. Flat placement counts 60 NM as one degree and divides the
    // eastward part by the cosine of the home latitude, giving about 1.509 degrees at 48.5.
    const Case cases[] = {
        {"geodesic: distance 0 is the station",
         {48.5, 135.0},
         Placement::Geodesic,
         37,
         0,
         48.5,
         135.0},
        {"geodesic: north along the meridian from the equator",
         {0, 0},
         Placement::Geodesic,
         0,
         250,
         latitudeAlongMeridian(0, 250 * kNm),
         0},
        {"geodesic: north from 48.5 N",
         {48.5, 135.0},
         Placement::Geodesic,
         0,
         250,
         latitudeAlongMeridian(48.5, 250 * kNm),
         135.0},
        {"geodesic: south from 48.5 N",
         {48.5, 135.0},
         Placement::Geodesic,
         180,
         250,
         latitudeAlongMeridian(48.5, -250 * kNm),
         135.0},
        {"geodesic: east on the equator",
         {0, 10},
         Placement::Geodesic,
         90,
         250,
         0,
         10 + degrees(250 * kNm / kA)},
        {"geodesic: west on the equator, over the antimeridian",
         {0, -179},
         Placement::Geodesic,
         270,
         250,
         0,
         181 - degrees(250 * kNm / kA)},
        {"flat: 60 NM north is one degree", {48.5, 135.0}, Placement::Flat, 0, 60, 49.5, 135.0},
        {"flat: east offsets over the cosine",
         {48.5, 135.0},
         Placement::Flat,
         90,
         60,
         48.5,
         135.0 + 1 / std::cos(radians(48.5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeoPoint p = RangePlacement(c.home, c.placement).at(c.k, c.d);
        EXPECT_NEAR(p.lat, c.lat, 1e-9);
        EXPECT_NEAR(p.lon, c.lon, 1e-9);
    }
}

// How far the classic flat placement strays from the geodesic one, the furthest over the 360
// bearings at 250 NM from 48.5 N. The geodesic points are where they should be, to the
// millimetre: at 250 NM, on their bearing.
TEST(RangePlacement, FlatAgainstGeodesicAt250Nm) {
    const HomePosition home{48.5, 135.0};
    const RangePlacement flat(home, Placement::Flat);
    const RangePlacement geodesic(home, Placement::Geodesic);
    double worstM = 0;
    int worstBearing = 0;
    for (int k = 0; k < 360; ++k) {
        const GeoPoint f = flat.at(k, 250);
        const GeoPoint g = geodesic.at(k, 250);
        // Measures back from home to the geodesic point. The azimuth goes through bearingGap
        // because bearings wrap at 360, where plain subtraction would put 359.999 and 0 far apart.
        const coverage::Separation fromHome =
            coverage::inverse({home.lat, home.lon}, {g.lat, g.lon});
        EXPECT_NEAR(fromHome.distanceM, 250 * kNm, 1e-3) << "bearing " << k;
        EXPECT_LT(bearingGap(fromHome.azimuth, k), 1e-9) << "bearing " << k;
        const double apart = coverage::inverse({f.lat, f.lon}, {g.lat, g.lon}).distanceM;
        if (apart > worstM)
            worstM = apart, worstBearing = k;
    }
    RecordProperty("flat_vs_geodesic_max_m", std::to_string(worstM));
    RecordProperty("flat_vs_geodesic_max_bearing", worstBearing);
    std::printf("flat against geodesic at 250 NM from 48.5 N: at most %.0f m (%.2f NM), "
                "bearing %d\n",
                worstM, worstM / kNm, worstBearing);
    // Near the station the two agree, so the difference is the placement's, not an offset.
    EXPECT_LT(coverage::inverse({flat.at(45, 1).lat, flat.at(45, 1).lon},
                                {geodesic.at(45, 1).lat, geodesic.at(45, 1).lon})
                  .distanceM,
              20.0);
    // A lower bound: if both placements ran through the same formula, worstM would be near 0 and
    // this would fail.
    EXPECT_GT(worstM, 1000.0);
}

class RangeOutline : public testing::Test {
  protected:
    // One file name serves all calls, so a loop over cases must read each file before writing the
    // next.
    std::string write(const std::string& bytes) { return dir_.write("d012.dat", bytes); }

    // An element's index is its line's index and so its bearing. The last line gets its CR LF too;
    // an empty list gives an empty file.
    static std::string linesOf(const std::vector<int>& distances) {
        std::string text;
        for (int d : distances)
            text += std::to_string(d) + "\r\n";
        return text;
    }

    ScratchDir dir_{"rangeconv_range_outline"};
};

// Plain == on doubles is enough here, since the bearings and distances in these tests are whole
// numbers, which a double holds exactly.
struct BearingDistance {
    double bearing;
    double distanceNm;
    friend bool operator==(const BearingDistance&, const BearingDistance&) = default;
};

std::ostream& operator<<(std::ostream& os, const BearingDistance& p) {
    return os << "(" << p.bearing << ", " << p.distanceNm << ")";
}

std::vector<BearingDistance> bearingsAndDistances(const coverage::Layer& layer) {
    std::vector<BearingDistance> got;
    for (const coverage::OutlinePoint& p : layer.points)
        got.push_back({p.bearing, p.distanceNm});
    return got;
}

TEST_F(RangeOutline, OneLayer29WithTheBearingsThatHaveData) {
    const coverage::Station station{48.5, 135.0};
    const std::string path = write("60\r\n0\r\n  120\r\n-5\r\n30");
    for (const Placement placement : {Placement::Flat, Placement::Geodesic}) {
        SCOPED_TRACE(placement == Placement::Flat ? "flat" : "geodesic");
        const coverage::Outline outline = readRangeOutline(path, station, placement);
        EXPECT_EQ(outline.station.lat, 48.5);
        EXPECT_EQ(outline.station.lon, 135.0);
        ASSERT_EQ(outline.layers.size(), 1u);
        const coverage::Layer& layer = outline.layers[0];
        const coverage::Layer all = coverage::classicLayers().back();
        EXPECT_EQ(layer.classic, 29);
        EXPECT_EQ(layer.name, all.name);
        EXPECT_EQ(layer.colour, all.colour);
        EXPECT_EQ(bearingsAndDistances(layer),
                  (std::vector<BearingDistance>{{0, 60}, {2, 120}, {4, 30}}));
        for (const coverage::OutlinePoint& p : layer.points)
            EXPECT_FALSE(p.altitudeFt.has_value());
    }

    const coverage::Layer flat = readRangeOutline(path, station, Placement::Flat).layers[0];
    EXPECT_NEAR(flat.points[0].lat, 49.5, 1e-12);
    EXPECT_NEAR(flat.points[0].lon, 135.0, 1e-12);
    // 120 NM is 2 degrees. On bearing 2 its northward part gives latitude about 50.4988; its
    // eastward part, stretched by the cosine of 48.5, gives longitude about 135.1053.
    EXPECT_NEAR(flat.points[1].lat, 48.5 + 2 * std::cos(radians(2)), 1e-9);
    EXPECT_NEAR(flat.points[1].lon, 135.0 + 2 * std::sin(radians(2)) / std::cos(radians(48.5)),
                1e-9);

    const coverage::Layer geodesic = readRangeOutline(path, station, Placement::Geodesic).layers[0];
    EXPECT_NEAR(geodesic.points[0].lat, latitudeAlongMeridian(48.5, 60 * kNm), 1e-9);
    EXPECT_NEAR(geodesic.points[0].lon, 135.0, 1e-9);
    for (const coverage::OutlinePoint& p : geodesic.points) {
        // A sphere only approximates the ellipsoid, so 0.6 percent is allowed, 0.72 NM at 120 NM.
        // This is a coarse guard for the points off the meridian.
        const double nm = sphereDistanceNm(48.5, 135.0, p.lat, p.lon);
        EXPECT_NEAR(p.distanceNm, nm, nm * 0.006);
    }
}

// A file of more than 360 lines goes round again; each bearing keeps its farthest distance.
TEST_F(RangeOutline, LinesAfterThe360thGoRoundAgain) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> lines; ///< line, distance; every other line 0
        int lineCount;
        std::vector<BearingDistance> points;
    };
    const Case cases[] = {
        {"360 lines", {{0, 10}, {359, 20}}, 360, {{0, 10}, {359, 20}}},
        {"line 360 closes the ring", {{0, 10}, {360, 10}}, 361, {{0, 10}}},
        {"a farther distance later",
         {{0, 10}, {1, 70}, {360, 50}, {361, 20}},
         362,
         {{0, 50}, {1, 70}}},
        {"no data later does not erase", {{0, 40}, {360, -3}}, 361, {{0, 40}}},
        {"three laps", {{5, 1}, {365, 3}, {725, 2}}, 1080, {{5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> distances(static_cast<std::size_t>(c.lineCount), 0);
        for (const auto& [line, d] : c.lines)
            distances[static_cast<std::size_t>(line)] = d;
        const coverage::Outline outline =
            readRangeOutline(write(linesOf(distances)), {48.5, 135.0}, Placement::Flat);
        EXPECT_EQ(bearingsAndDistances(outline.layers.at(0)), c.points);
    }
}

TEST_F(RangeOutline, EmptyFileHasNoPoints) {
    const coverage::Outline outline = readRangeOutline(write(""), {48.5, 135.0}, Placement::Flat);
    ASSERT_EQ(outline.layers.size(), 1u);
    EXPECT_TRUE(outline.layers[0].points.empty());
}

// A flat offset past a pole or the antimeridian is the same place, in range.
TEST_F(RangeOutline, FlatPointsStayOnTheGlobe) {
    struct Case {
        const char* name;
        coverage::Station station;
        int bearing;
        int d;
        double lat;
        double lon;
    };
    // 400 NM north of 85 is latitude 91.667, so the point lies 1.667 past the pole: 88.333 on the
    // opposite meridian, 179.5 + 180 = 359.5, given as -0.5. In the south -91 turns into -89 and
    // longitude 10 into 190, that is -170. On the equator the cosine is 1, so 60 NM shifts the
    // longitude by one degree.
    const Case cases[] = {
        {"over the north pole", {85, 179.5}, 0, 400, 180 - (85 + 400 / 60.0), -0.5},
        {"over the south pole", {-88, 10}, 180, 180, -180 + (88 + 3), -170},
        {"over the antimeridian eastwards", {0, 179.5}, 90, 60, 0, -179.5},
        {"over the antimeridian westwards", {0, -179.5}, 270, 60, 0, 179.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> distances(360, 0);
        distances[static_cast<std::size_t>(c.bearing)] = c.d;
        const coverage::Outline outline =
            readRangeOutline(write(linesOf(distances)), c.station, Placement::Flat);
        ASSERT_EQ(outline.layers.at(0).points.size(), 1u);
        const coverage::OutlinePoint& p = outline.layers[0].points[0];
        EXPECT_NEAR(p.lat, c.lat, 1e-9);
        EXPECT_NEAR(p.lon, c.lon, 1e-9);
        EXPECT_EQ(p.bearing, c.bearing);
    }
}

// The model reads the lines by the writers' rule: the same file fails with the same message.
TEST_F(RangeOutline, FailsLikeTheWriters) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // 400 good lines put the bad one past the first lap, where parsing has to be as strict as
    // before.
    std::string afterALap;
    for (int k = 0; k < 400; ++k)
        afterALap += "100\r\n";
    afterALap += "1O0\r\n";
    // 2147483648 is one more than a signed 32-bit integer holds. The last row is 2097152 digits
    // without a line end, twice the limit, and fails on its length, not its value.
    const Case cases[] = {
        {"a letter O", "120\r\n12O\r\n", "'12O' is not a valid integer value"},
        {"beyond 32 bits", "2147483648\r\n", "'2147483648' is not a valid integer value"},
        {"an empty line", "120\r\n\r\n30\r\n", "'' is not a valid integer value"},
        {"a bad line after the 360th", afterALap, "'1O0' is not a valid integer value"},
        {"a line of 2 MiB", std::string(2 << 20, '7'),
         "Line 1 is longer than 1048576 bytes: not a range file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.bytes);
        // Declared outside the try because the writer's message is compared with it below. It
        // stays empty if the reader does not throw.
        std::string modelMessage;
        try {
            readRangeOutline(path, {48.5, 135.0}, Placement::Geodesic);
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& e) {
            modelMessage = e.message();
        }
        EXPECT_EQ(modelMessage, c.message);

        RangeConversion job;
        job.path = path;
        job.home = {48.5, 135.0};
        StringOutput out;
        try {
            writeRangeKml(
                job, [] { return LocalDateTime{2024, 1, 2, 3, 4, 5}; }, out);
            ADD_FAILURE() << "the writer took it";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), modelMessage);
        }
    }
}

TEST_F(RangeOutline, MissingFile) {
    const std::string path = (dir_.path() / "none.dat").string();
    try {
        readRangeOutline(path, {48.5, 135.0}, Placement::Flat);
        ADD_FAILURE() << "no InputOutputError";
    } catch (const InputOutputError& e) {
        EXPECT_EQ(e.message(), "Cannot open file \"" + path + "\". No such file or directory");
    }
}

// Parses all of text or records a failure: the end pointer must reach the end, so trailing
// characters are noticed. from_chars takes a minus sign and an exponent but no leading plus, which
// callers have to strip.
double number(std::string_view text) {
    double x = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), x);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << "'" << text << "'";
    return x;
}

// Both documents, flat and geodesic, on a range file whose line 0 runs north along the
// meridian and line 90 east along the equator; lines 1 to 89 are the station itself.
class GeodesicWriters : public RangeOutline {
  protected:
    void SetUp() override {
        std::vector<int> distances(91, 0);
        distances[0] = 250;
        distances[90] = 250;
        job_.path = write(linesOf(distances));
        job_.home = {0, 0};
        job_.latText = "0.0";
        job_.lonText = "0.0";
    }

    Lines document(Placement placement, bool kml) {
        // A copy, so the fixture's job keeps its placement. The fixed clock keeps time stamps from
        // differing between the two documents compared.
        RangeConversion job = job_;
        job.placement = placement;
        StringOutput out;
        const Clock clock = [] { return LocalDateTime{2024, 6, 21, 14, 5, 33}; };
        if (kml)
            writeRangeKml(job, clock, out);
        else
            writeRangeOutline(job, "C:\\Data", clock, out);
        return splitLines(out.text());
    }

    // Everything but the coordinates is today's document; coordinates are those worked out
    // apart. coordinates(line) gives lat and lon of a coordinate line.
    template <typename Coordinates>
    void expectGeodesicDocument(bool kml, std::size_t firstCoordinate, Coordinates coordinates) {
        const Lines flat = document(Placement::Flat, kml);
        const Lines geodesic = document(Placement::Geodesic, kml);
        ASSERT_EQ(geodesic.size(), flat.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            // The KML has 91 consecutive coordinate lines. The outline has 91 pairs, comment
            // first, so there firstCoordinate points at the first comment and the odd offsets are
            // coordinates: from 7, these are indexes 8, 10 and so on to 188.
            const bool isCoordinate = i >= firstCoordinate &&
                                      i < firstCoordinate + 91 * (kml ? 1 : 2) &&
                                      (kml || (i - firstCoordinate) % 2 == 1);
            if (!isCoordinate) {
                EXPECT_EQ(geodesic[i], flat[i]) << "line " << i;
                continue;
            }
            SCOPED_TRACE("bearing " + std::to_string(k) + ": " + geodesic[i]);
            const auto [lat, lon] = coordinates(geodesic[i]);
            // k equals the bearing. Bearing 0 moves only in latitude, bearing 90 only in
            // longitude, and the zero distances between them stay at 0, 0.
            const double wantLat = k == 0 ? latitudeAlongMeridian(0, 250 * kNm) : 0;
            const double wantLon = k == 90 ? degrees(250 * kNm / kA) : 0;
            EXPECT_NEAR(lat, wantLat, 1e-12);
            EXPECT_NEAR(lon, wantLon, 1e-12);
            ++k;
        }
        // A wrong start index could end the loop with fewer comparisons; the count shows that
        // every bearing was reached.
        EXPECT_EQ(k, 91u);
    }

    RangeConversion job_;
};

TEST_F(GeodesicWriters, KmlChangesOnlyTheCoordinates) {
    // Head, style, folder, home placemark, line string start: 26 lines before the tuples.
    expectGeodesicDocument(true, 26, [](const std::string& line) {
        // "lon,lat,75 "
        const std::size_t comma = line.find(',');
        const std::size_t second = line.find(',', comma + 1);
        EXPECT_EQ(line.substr(second), ",75 ");
        return std::pair{number(std::string_view(line).substr(comma + 1, second - comma - 1)),
                         number(std::string_view(line).substr(0, comma))};
    });
}

TEST_F(GeodesicWriters, OutlineChangesOnlyTheCoordinates) {
    // Seven head lines, then a comment and a coordinate line per bearing.
    expectGeodesicDocument(false, 7, [](const std::string& line) {
        // "lat+lon" or "lat-lon"; an exponent's sign ("1E-15") is no separator.
        std::size_t sign = 1;
        // Starting at 1 leaves a leading minus to the latitude. In 4.1E-15-2 the minus after E is
        // passed over and the next one separates.
        while (sign < line.size() &&
               !((line[sign] == '+' || line[sign] == '-') && line[sign - 1] != 'E'))
            ++sign;
        EXPECT_LT(sign, line.size());
        const std::string_view text = line;
        // A plus is only the separator and is dropped; a minus is also the longitude's own sign
        // and is kept, so 49.5-135 gives -135.
        const std::string_view lon = text.substr(text[sign] == '+' ? sign + 1 : sign);
        return std::pair{number(text.substr(0, sign)), number(lon)};
    });
}

} // namespace
} // namespace rangeconv
