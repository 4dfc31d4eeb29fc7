/*
 * Checks the range diagram on three levels: the ring scale computed by rangeDiagramFrame, the SVG
 * text written by writeRangeDiagram, and the picture a renderer makes of it. Most tests build an
 * Outline, turn it into one SVG string with diagram(), and hand that to draw(), which lints it,
 * renders it and decodes the PNG. From there xpath() queries the saved SVG, while Scope turns
 * bearing and range into pixel positions using the frame of the same outline. The external
 * programs xmllint and rsvg-convert must therefore be runnable wherever these tests run.
 */
#include "coverage/svg_diagram.h"

#include "test_support.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace {

using namespace rangeconv::coverage;
using namespace rangeconv::writer_testing;
using rangeconv::testing_support::readBytes;
using rangeconv::testing_support::ScratchDir;

// These must match the colours the diagram draws with. The background is also the zero point from
// which towards() measures, so changing it shifts every threshold based on that function.
constexpr Pixel kBackground{0x11, 0x18, 0x27, 255};
constexpr Pixel kGrid{0x3b, 0x46, 0x58, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};

std::string diagram(const Outline& outline, std::string_view input = "coverage.out",
                    std::string_view date = "2026-06-21") {
    std::vector<std::string> lines;
    writeRangeDiagram(outline, input, date, collectInto(lines));
    return asDocument(lines);
}

/// Where a drawn SVG ends up: checked by xmllint, drawn by rsvg-convert.
struct Drawn {
    // Names the file the image was rendered from, so xpath() queries and pixel checks look at the
    // same SVG.
    std::string svgPath;
    Image image;
};

// The name becomes the file stem of both the SVG and the PNG, so drawings sharing a directory need
// different names. With keepIn left empty nothing is copied out of the scratch directory. The
// checks are non-fatal EXPECTs, so a lint complaint still lets the rendering go ahead.
Drawn draw(const ScratchDir& dir, const std::string& name, const std::string& svg,
           const std::filesystem::path& keepIn = {}) {
    const std::string svgPath = dir.write(name + ".svg", svg);
    const auto lint = runTool("xmllint", {"--noout", svgPath}, dir.path());
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // The exit code alone is not enough, because xmllint can print a warning and still exit with
    // 0.
    EXPECT_EQ(lint.err, "");
    const std::string pngPath = (dir.path() / (name + ".png")).string();
    const auto render = runTool("rsvg-convert", {"-o", pngPath, svgPath}, dir.path());
    EXPECT_EQ(render.exitCode, 0) << render.err;
    if (!keepIn.empty()) {
        // Overwriting is needed for repeated runs: without it copy_file throws when the previous
        // run's file is still there.
        std::filesystem::copy_file(svgPath, keepIn / (name + ".svg"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(pngPath, keepIn / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return {svgPath, decodePng(readBytes(pngPath))};
}

// Runs an XPath query through xmllint and returns what it prints. Exactly one trailing newline is
// removed, so that results compare equal to plain strings; newlines between several matched nodes
// stay.
std::string xpath(const ScratchDir& dir, const std::string& svgPath, const std::string& query) {
    const auto run = runTool("xmllint", {"--xpath", query, svgPath}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << query << ": " << run.err;
    std::string out = run.out;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

/// How far a pixel has gone from the background towards a colour: 0 is background, 1 the colour.
double towards(Pixel p, Pixel colour) {
    // Projects the pixel's offset from the background onto the colour's offset and divides by the
    // latter's squared length. A half-blended antialiased pixel gives 0.5. Other hues score low or
    // below zero: pure green measured towards kRed is -8069 / 58741, about -0.14. The colour must
    // differ from the background, or the divisor is zero.
    const double d[] = {double(colour.r) - kBackground.r, double(colour.g) - kBackground.g,
                        double(colour.b) - kBackground.b};
    const double q[] = {double(p.r) - kBackground.r, double(p.g) - kBackground.g,
                        double(p.b) - kBackground.b};
    return (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Straight-line distance in RGB, from 0 to about 441; alpha is ignored. Unlike towards(), it
// notices a deviation in whatever direction, which suits checks that a pixel is exactly some flat
// colour.
double distance(Pixel a, Pixel b) {
    return std::hypot(double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b);
}

/// The picture seen from the station: pixels by bearing and range, through the diagram's frame.
struct Scope {
    // Held by reference, so the image has to outlive the Scope; the tests keep the Drawn in a
    // local variable for that.
    const Image& image;
    // Has to come from the same outline as the image, otherwise ranges are scaled to the wrong
    // outer ring.
    RangeDiagramFrame frame;

    // Range grows linearly from the centre and bearing runs clockwise from north, hence sine for x
    // and a subtracted cosine for y, since image rows count downwards. With an outer ring of 200
    // NM, bearing 90 at 100 NM lands half a radius to the right of the centre.
    Pixel at(double bearing, double nm) const {
        const double r = nm * frame.radius / frame.outerRingNm;
        const double a = bearing * std::numbers::pi / 180;
        return image.at(static_cast<int>(std::lround(frame.centreX + r * std::sin(a))),
                        static_cast<int>(std::lround(frame.centreY - r * std::cos(a))));
    }
    /// The pixel within two pixels of that place that has gone farthest towards the colour.
    double strongest(double bearing, double nm, Pixel colour) const {
        // Starts below zero because towards() can be negative. The search covers a 5 by 5 block,
        // since rounding and antialiasing may put a thin line's strongest pixel beside the
        // computed spot.
        double best = -1;
        const double r = nm * frame.radius / frame.outerRingNm;
        const double a = bearing * std::numbers::pi / 180;
        const int x = static_cast<int>(std::lround(frame.centreX + r * std::sin(a)));
        const int y = static_cast<int>(std::lround(frame.centreY - r * std::cos(a)));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                best = std::max(best, towards(image.at(x + dx, y + dy), colour));
        return best;
    }
};

/// A red lobe to the north-east, 180 NM from 20 to 70 degrees and 60 NM elsewhere, under a
/// green circle of 120 NM: the outer ring is 200 NM.
Outline lobeOutline() {
    // The order matters to the tests: layers[0] is the red lobe and layers[1] the green circle.
    // The farthest point, 180 NM, needs four rings of 50 NM, which gives the 200 NM outer ring.
    Outline outline;
    outline.station = {48.5, 135};
    const std::vector<Layer> classic = classicLayers();
    outline.layers.push_back(
        layerAround(outline.station, classic[0], [](int bearing) -> std::optional<double> {
            return bearing >= 20 && bearing <= 70 ? 180 : 60;
        }));
    outline.layers.push_back(
        layerAround(outline.station, classic[3], [](int) -> std::optional<double> { return 120; }));
    return outline;
}

// The farthest point sits in the second layer and the first reaches only half as far, so a frame
// that looked at the first layer alone would come out too small.
Outline outlineReaching(double farthestNm) {
    Outline outline;
    outline.layers.push_back(classicLayers()[4]);
    outline.layers.push_back(classicLayers()[0]);
    outline.layers[0].points = {{0, 0, 10, farthestNm / 2, {}}};
    outline.layers[1].points = {{0, 0, 10, farthestNm, {}}};
    return outline;
}

// The rings follow the farthest point: a step of 1, 2 or 5 times a power of ten, four to
// seven rings, the nearest outer ring that reaches it.
TEST(RangeDiagram, RingsStepOneTwoOrFiveOutToTheFarthestPoint) {
    struct Case {
        std::string name;
        double farthestNm;
        double stepNm;
        int rings;
    };
    // For 50.1 NM, steps of 10 need six rings and end at 60, while steps of 20 would need the
    // minimum of four and end at 80, so 10 wins. For 15 NM, steps of 5 reach it in three rings but
    // are extended to four, because steps of 2 would take eight.
    const Case cases[] = {
        {"NoDataDrawsTo50", 0, 10, 5}, {"EightNm", 8, 2, 4},
        {"OnARing", 50, 10, 5},        {"JustPast", 50.1, 10, 6},
        {"Fifteen", 15, 5, 4},         {"Lobe", 180, 50, 4},
        {"Real", 245.2, 50, 5},        {"Far", 412.3, 100, 5},
        {"OneNm", 1, 0.2, 5},          {"BelowOneNmDrawsTo1", 0.3, 0.2, 5},
        {"Antipode", 10800, 2000, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeDiagramFrame frame = rangeDiagramFrame(outlineReaching(c.farthestNm));
        // Exact comparison of doubles is intended: the step must be the same value as the literal,
        // such as 0.2, and the outer ring exactly the ring count times the step.
        EXPECT_EQ(frame.ringStepNm, c.stepNm);
        EXPECT_EQ(frame.rings, c.rings);
        EXPECT_EQ(frame.outerRingNm, c.rings * c.stepNm);
    }
}

TEST(RangeDiagram, EveryRangeGetsFourToSevenRingsWithinTwiceItsReach) {
    // Growing by a factor spreads some 680 samples evenly over the powers of ten. It starts at 1
    // because shorter ranges are still drawn out to 1 NM, which breaks the upper bound: 0.3 NM
    // gets an outer ring of 1, more than twice its reach.
    for (double farthest = 1; farthest < 10802; farthest *= 1.0137) {
        SCOPED_TRACE(farthest);
        const RangeDiagramFrame frame = rangeDiagramFrame(outlineReaching(farthest));
        EXPECT_GE(frame.rings, 4);
        EXPECT_LE(frame.rings, 7);
        EXPECT_GE(frame.outerRingNm, farthest);
        EXPECT_LE(frame.outerRingNm, 2 * farthest);
        // Scales the step by tens into the range from 1 up to 10, so that 2000 and 0.2 both become
        // 2. The repeated scaling can leave a rounding error, which the 1e-9 tolerance below
        // absorbs.
        double mantissa = frame.ringStepNm;
        while (mantissa >= 10)
            mantissa /= 10;
        while (mantissa < 1)
            mantissa *= 10;
        const double rounded = std::round(mantissa);
        EXPECT_TRUE(rounded == 1 || rounded == 2 || rounded == 5) << frame.ringStepNm;
        EXPECT_NEAR(mantissa, rounded, 1e-9);
    }
}

// Labels are the rings' own numbers: a fifth of a mile three times is 0.6, not what adding
// 0.2 three times gives.
TEST(RangeDiagram, RingLabelsNameTheirDistance) {
    struct Case {
        std::string name;
        double farthestNm;
        std::string labels;
    };
    // The first case reaches only 0.9 NM and is drawn to 1, which also shows that whole numbers
    // are written without decimals. For 2.7 NM, six steps of 0.5 end at 3, nearer than four steps
    // of 1.
    const Case cases[] = {
        {"Fifths", 0.9, "0.2 NM 0.4 NM 0.6 NM 0.8 NM 1 NM"},
        {"Halves", 2.7, "0.5 NM 1 NM 1.5 NM 2 NM 2.5 NM 3 NM"},
        {"Twos", 8, "2 NM 4 NM 6 NM 8 NM"},
        {"Thousands", 5500, "1000 NM 2000 NM 3000 NM 4000 NM 5000 NM 6000 NM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = diagram(outlineReaching(c.farthestNm));
        std::string labels;
        // Each label is written twice, its halo and its text; the text follows the halo.
        const std::string marker = "fill=\"#9aa5b5\">";
        // Collects the text between each marker and the next tag. Texts of this fill that are not
        // ring distances are filtered out: those without the unit, and legend entries such as "max
        // 180.0 NM".
        for (std::size_t at = svg.find(marker); at != std::string::npos;
             at = svg.find(marker, at + 1)) {
            const std::size_t from = at + marker.size();
            const std::string text = svg.substr(from, svg.find('<', from) - from);
            if (text.ends_with(" NM") && !text.starts_with("max"))
                labels += (labels.empty() ? "" : " ") + text;
        }
        EXPECT_EQ(labels, c.labels);
    }
}

// Rendered, the picture has the station, the rings and each layer where the model puts them:
// north up, east to the right, scaled so that the outer ring is the frame's radius.
TEST(RangeDiagram, DrawsRingsLayersAndStationWhereTheyBelong) {
    const Outline outline = lobeOutline();
    const RangeDiagramFrame frame = rangeDiagramFrame(outline);
    // Fatal on purpose: the sampling points below are chosen for rings at 50, 100, 150 and 200 NM
    // and mean nothing on another scale.
    ASSERT_EQ(frame.outerRingNm, 200);
    const ScratchDir dir("svg_pixels");
    const Drawn drawn = draw(dir, "lobe", diagram(outline));
    // One pixel per SVG unit is what allows Scope to use the frame's coordinates directly as pixel
    // positions.
    ASSERT_EQ(drawn.image.width, static_cast<int>(frame.width));
    ASSERT_EQ(drawn.image.height, static_cast<int>(frame.height));
    const Scope scope{drawn.image, frame};

    // The centre is covered by both fills, so only a near-white marker drawn over them makes all
    // three channels bright.
    const Pixel station = scope.at(0, 0);
    EXPECT_TRUE(station.r > 220 && station.g > 220 && station.b > 220) << "no station";

    // The lobe's outline to the north-east, nowhere else at that range.
    EXPECT_GT(scope.strongest(45, 180, kRed), 0.7);
    // At these bearings 180 NM lies outside both layers and between the 150 and 200 NM rings, so
    // nothing but background may show.
    for (const double bearing : {135.0, 225.0, 315.0})
        EXPECT_LT(distance(scope.at(bearing, 180), kBackground), 3) << bearing;
    // Light fills: 15 % of the layer's colour over the background.
    const auto fill = [](Pixel colour) {
        // For red over the background this gives 0.15 * 255 + 0.85 * 17 = 52.7, rounded to 53, and
        // with the other channels (53, 20, 33).
        const auto mix = [](int c, int bg) {
            return static_cast<std::uint8_t>(std::lround(0.15 * c + 0.85 * bg));
        };
        return Pixel{mix(colour.r, kBackground.r), mix(colour.g, kBackground.g),
                     mix(colour.b, kBackground.b), 255};
    };
    // The sample places avoid overlaps: 155 NM to the north-east is beyond the green circle, 90 NM
    // at bearing 200 is beyond the red layer's 60 NM, and none of them lies on a ring.
    EXPECT_LT(distance(scope.at(45, 155), fill(kRed)), 4);
    EXPECT_GT(scope.strongest(200, 120, kGreen), 0.7);
    EXPECT_LT(distance(scope.at(200, 90), fill(kGreen)), 4);
    EXPECT_LT(distance(scope.at(200, 135), kBackground), 3);

    // Rings at 150 and 200 NM, thin: background a few pixels inside.
    for (const auto& [bearing, nm] : {std::pair{250.0, 150.0}, std::pair{100.0, 200.0}}) {
        // The threshold is lower than for layer outlines because a thin ring may be spread over
        // neighbouring pixels, none of which reaches the full grid colour.
        EXPECT_GT(scope.strongest(bearing, nm, kGrid), 0.4) << nm;
        EXPECT_LT(distance(scope.at(bearing, nm - 7), kBackground), 3) << nm;
    }
}

TEST(RangeDiagram, LabelsLegendAndTitleAreThere) {
    Outline outline = lobeOutline();
    // Contains characters that are markup in XML, so an unescaped name would already fail the lint
    // in draw().
    outline.layers[0].name = "low & <close>";
    const ScratchDir dir("svg_texts");
    const std::string svg = diagram(outline, "a&b \"c\" \xC3\xA9t\xC3\xA9.out", "21.06.2026 14:05");
    const Drawn drawn = draw(dir, "texts", svg);

    // string() returns the text with entities resolved, so the raw ampersand and quotes are
    // expected here. Elements are matched by local-name() because SVG elements are in a namespace
    // and a plain name would not find them. The date comes out exactly as passed in, whatever its
    // format.
    EXPECT_EQ(xpath(dir, drawn.svgPath, "string(/*/*[local-name()='title'])"),
              "Reception range \xC2\xB7 48.5000\xC2\xB0 N 135.0000\xC2\xB0 E \xC2\xB7 "
              "a&b \"c\" \xC3\xA9t\xC3\xA9.out \xC2\xB7 21.06.2026 14:05");
    // The filter is pasted into the predicate after the element test, so it has to begin with
    // "and" or be empty. Text nodes are printed as serialised XML, which is why the legend check
    // below expects &amp; and &lt;.
    const auto texts = [&](const std::string& filter) {
        return xpath(dir, drawn.svgPath, "//*[local-name()='text'" + filter + "]/text()");
    };
    // The anchor may be set on the text itself or on its parent, so both are queried. Labels come
    // every 30 degrees, with a letter in place of 0, 90, 180 and 270.
    EXPECT_EQ(texts("and @text-anchor='middle' or ../@text-anchor='middle'"),
              "N\n30\n60\nE\n120\n150\nS\n210\n240\nW\n300\n330");
    // Each distance appears twice in a row because the halo and the text are separate elements.
    EXPECT_NE(texts("").find("50 NM\n50 NM\n100 NM\n100 NM\n150 NM\n150 NM\n200 NM\n200 NM"),
              std::string::npos);
    EXPECT_NE(texts("").find("low &amp; &lt;close&gt;\nmax 180.0 NM\nabove 30000 ft\nmax 120.0 NM"),
              std::string::npos)
        << texts("");
}

// A long name gives way to an ellipsis, so the title ends inside the picture with its date;
// drawn, its row stays background up to the right margin, whatever the characters' widths.
TEST(RangeDiagram, TitleFitsThePictureWithItsDate) {
    struct Case {
        std::string name;
        std::string input;
        bool shortened;
    };
    const auto times = [](std::string_view piece, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += piece;
        return text;
    };
    // The cases stress different ways of shortening: very wide and very narrow letters, two-byte
    // characters that must not be cut in half, and symbols that grow into entities when escaped. A
    // split character or entity would make the SVG malformed and fail the lint.
    const Case cases[] = {
        {"Short", "coverage.out", false},
        {"WideLetters", "WWW" + times("MW", 60) + ".out", true},
        {"NarrowLetters", times("il", 300) + ".out", true},
        {"Cyrillic", times("\xD0\x96\xD0\xA9", 60) + ".out", true},
        {"Symbols", times("%@&<>", 40) + ".out", true},
    };
    const ScratchDir dir("svg_title");
    const std::string date = "2026-06-21 14:05";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outline outline = lobeOutline();
        const Drawn drawn = draw(dir, c.name, diagram(outline, c.input, date));
        const std::string shown =
            xpath(dir, drawn.svgPath, "string(//*[local-name()='text'][@font-size='20'])");
        EXPECT_TRUE(shown.ends_with(" \xC2\xB7 " + date)) << shown;
        const bool hasEllipsis = shown.find("\xE2\x80\xA6") != std::string::npos;
        EXPECT_EQ(hasEllipsis, c.shortened) << shown;
        // The first four bytes are whole characters in each shortened case; for the Cyrillic name
        // they are two letters.
        if (c.shortened) {
            // Its start and its end, the extension with it.
            EXPECT_NE(shown.find(c.input.substr(0, 4)), std::string::npos) << shown;
            EXPECT_NE(shown.find(".out \xC2\xB7 "), std::string::npos) << shown;
        }
        // The SVG's own title keeps the whole name.
        EXPECT_EQ(xpath(dir, drawn.svgPath, "string(/*/*[local-name()='title'])"),
                  "Reception range \xC2\xB7 48.5000\xC2\xB0 N 135.0000\xC2\xB0 E \xC2\xB7 " +
                      c.input + " \xC2\xB7 " + date);
        // Scans the rows of the title over the full width for the last pixel that clearly differs
        // from the background; the threshold of 40 ignores faint antialiasing.
        const Image& image = drawn.image;
        int rightmost = -1;
        for (int y = 18; y < 48; ++y)
            for (int x = 0; x < image.width; ++x)
                if (distance(image.at(x, y), kBackground) > 40)
                    rightmost = std::max(rightmost, x);
        // Without this lower bound a missing title would pass the margin check, as rightmost would
        // stay at -1.
        EXPECT_GT(rightmost, 300) << "no title drawn";
        EXPECT_LT(rightmost, image.width - 24) << "the title runs into the right margin";
    }
}

// Fills go under every outline; only a layer of three points or more has one.
TEST(RangeDiagram, EachLayerIsAFillAndAnOutlineAsItsPointsAllow) {
    Outline outline;
    outline.station = {48.5, 135};
    const std::vector<Layer> classic = classicLayers();
    // Builds a range function with points at bearings 0 to count - 1 only, at 100 NM plus the
    // bearing. The inner lambda captures count by value because it is used after the outer one has
    // returned.
    const auto first = [](int count) {
        return [count](int bearing) -> std::optional<double> {
            return bearing < count ? std::optional(100.0 + bearing) : std::nullopt;
        };
    };
    outline.layers.push_back(layerAround(outline.station, classic[0], first(0)));
    outline.layers.push_back(layerAround(outline.station, classic[1], first(1)));
    outline.layers.push_back(layerAround(outline.station, classic[2], first(2)));
    outline.layers.push_back(layerAround(outline.station, classic[3], first(3)));
    outline.layers.push_back(layerAround(outline.station, classic[4], first(360)));
    const ScratchDir dir("svg_shapes");
    const Drawn drawn = draw(dir, "shapes", diagram(outline));

    // The layers' shapes, in drawing order: element, colour, filled or outlined.
    const std::string shapes = xpath(dir, drawn.svgPath, "//*[@id='layers']/*");
    struct Shape {
        std::string element;
        std::string fill;
        std::string stroke;
        std::size_t points; ///< x,y pairs; none for a dot
    };
    // The two fills come first, then the outlines in layer order. The empty layer leaves no shape,
    // one point becomes a dot and two an open line, so neither of these has a fill polygon. The
    // dot carries no stroke attribute, which attribute() reports as an empty string.
    const std::vector<Shape> expected = {
        {"polygon", "#00ff00", "none", 3}, {"polygon", "#ffff00", "none", 360},
        {"circle", "#ffaa00", "", 0},      {"polyline", "none", "#55aaff", 2},
        {"polygon", "none", "#00ff00", 3}, {"polygon", "none", "#ffff00", 360},
    };
    // The leading space and the =" in the key make the match exact, so "fill" does not pick up
    // "fill-opacity". A missing attribute and an empty one both give an empty string.
    const auto attribute = [](const std::string& tag, const std::string& name) {
        const std::string key = " " + name + "=\"";
        const std::size_t at = tag.find(key);
        if (at == std::string::npos)
            return std::string();
        const std::size_t from = at + key.size();
        return tag.substr(from, tag.find('"', from) - from);
    };
    std::istringstream lines(shapes);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    // Fatal, because the loop below indexes got by the positions in expected.
    ASSERT_EQ(got.size(), expected.size()) << shapes;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(got[i].substr(0, 120));
        const Shape& e = expected[i];
        // rfind with position 0 can match only at the start of the string, so this tests the
        // element name as a prefix.
        EXPECT_EQ(got[i].rfind("<" + e.element + " ", 0), 0u);
        EXPECT_EQ(attribute(got[i], "fill"), e.fill);
        EXPECT_EQ(attribute(got[i], "stroke"), e.stroke);
        const std::string points = attribute(got[i], "points");
        // Pairs are separated by single spaces, so three points contain two spaces; an absent
        // attribute counts as no points.
        EXPECT_EQ(points.empty() ? 0 : std::count(points.begin(), points.end(), ' ') + 1,
                  static_cast<std::ptrdiff_t>(e.points));
        if (e.fill != "none" && e.element != "circle") {
            EXPECT_EQ(attribute(got[i], "fill-opacity"), "0.15");
        }
    }
}

TEST(RangeDiagram, PointThatCannotBeDrawnStopsTheDiagramBeforeItStarts) {
    struct Case {
        std::string name;
        double bearing;
        double rangeNm;
    };
    // The limit lies just past half the way round the globe: 10800 NM is accepted by the ring test
    // above, 10802 is refused here.
    const Case cases[] = {{"InfiniteRange", 10, INFINITY},
                          {"RangeNotANumber", 10, std::nan("")},
                          {"NegativeRange", 10, -1},
                          {"PastTheAntipode", 10, 10802},
                          {"BearingNotANumber", std::nan(""), 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline outline = lobeOutline();
        // The bad point is put in the second layer, behind a valid first one, so checking each
        // layer just before drawing it would already have written lines and fail the check that
        // none were.
        outline.layers[1].points[3].bearing = c.bearing;
        outline.layers[1].points[3].distanceNm = c.rangeNm;
        std::vector<std::string> lines;
        EXPECT_THROW(writeRangeDiagram(outline, "x", "y", collectInto(lines)),
                     std::invalid_argument);
        EXPECT_TRUE(lines.empty());
    }
}

// Five layers of a receiver, drawn and kept beside the test (build/tests) for a look. Each
// layer's colour is at its farthest point.
TEST(RangeDiagram, FiveLayersOfAReceiver) {
    const Outline outline = fiveLayerOutline();
    const ScratchDir dir("svg_five");
    const Drawn drawn =
        draw(dir, "range_diagram_five_layers", diagram(outline), RANGECONV_TEST_OUTPUT_DIR);
    const Scope scope{drawn.image, rangeDiagramFrame(outline)};
    for (const Layer& layer : outline.layers) {
        // On equal distances the first point wins. Each layer needs at least one point, since
        // front() is taken before the loop.
        const OutlinePoint* farthest = &layer.points.front();
        for (const OutlinePoint& p : layer.points)
            if (p.distanceNm > farthest->distanceNm)
                farthest = &p;
        const Pixel colour{layer.colour.r, layer.colour.g, layer.colour.b, 255};
        EXPECT_GT(scope.strongest(farthest->bearing, farthest->distanceNm, colour), 0.6)
            << layer.name;
    }
}

} // namespace
