/*
 * Checks that detectInput tells an outline's kind from its bytes and that readAnyOutline reads or
 * refuses it accordingly. The tests write small inputs, taken from stored samples or built in
 * place, into a scratch directory and pass the path on, or "-" for standard input. ReadOptions
 * carries the station, the placement and a report callback into the reader. The expectations fix
 * kinds, layer and point counts, the station used and the exact error texts, so rewording a
 * message breaks tests here.
 */
#include "conversion/any_outline.h"
#include "conversion/errors.h"
#include "coverage/format_error.h"
#include "coverage/json_outline.h"
#include "coverage/outline.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;

const std::string kData = RANGECONV_TEST_DATA;
const coverage::Station kStation{50.0, 8.5};

std::string fixture(const std::string& name) {
    return readBytes(kData + "/" + name);
}

// Builds a layered outline of one layer that reads as a single point. There is one record per
// degree, a trk comment followed by a position line, and the 359 records at "0+0" add no point.
// The one at track 0 lies at 51 N 8.5 E, one degree north of kStation, which matches its d=060.0:
// 60 minutes of latitude are 60 NM.
std::string layeredFile() {
    std::string text = "{ Plotfold - layered outline }\r\n{ Layer 28 = above 30000 ft }\r\n"
                       "$TYPE=28\r\n";
    for (int k = 0; k < 360; ++k) {
        // A record comment takes 21 characters, line end included, so 32 leave room for the
        // terminator; snprintf would cut a longer one silently.
        char comment[32];
        std::snprintf(comment, sizeof comment, "{ trk=%03d d=%s }\r\n", k,
                      k == 0 ? "060.0" : "440.0");
        text += comment;
        text += k == 0 ? "51.000000+8.500000\r\n" : "0+0\r\n";
    }
    return text;
}

// GoogleTest builds a new fixture object for each test, so a test has its own ScratchDir object.
// Within a test the cases often write to one name again, which relies on the later write replacing
// the earlier bytes.
class AnyOutline : public testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& bytes) {
        return dir_.write(name, bytes);
    }

    ScratchDir dir_{"rangeconv_any_outline"};
};

// The file name must not sway the result, hence the samples under misleading names. Content
// without a layer header or an opening JSON object falls back to RangeFile, be it empty, binary or
// a JSON array. An object with unfamiliar keys is UnknownJson instead, so that reading it can give
// an error about outlines rather than about integers.
TEST_F(AnyOutline, KindByContentWhateverTheName) {
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        InputKind kind;
    };
    // Several cases pin how far detection looks: a layer header behind 5000 line ends and a JSON
    // object behind 100000 are still found, so a short fixed prefix would not do. The readsb
    // sample cut to 60 bytes keeps its kind, as detection does not need a complete JSON text. A
    // layer header counts only if nothing stands between its closing brace and the line end.
    const Case cases[] = {
        {"range file", "d012.dat", "223\r\n224\r\n", InputKind::RangeFile},
        {"empty file", "d012.dat", "", InputKind::RangeFile},
        {"binary junk", "d012.dat", fixture("not_range.bin"), InputKind::RangeFile},
        {"range file named .json", "outline.json", "223\n", InputKind::RangeFile},
        {"layered outline", "cover.out", layeredFile(), InputKind::LayeredOutline},
        {"layered outline named .dat", "d012.dat", layeredFile(), InputKind::LayeredOutline},
        {"a header far down", "cover.out",
         std::string(5000, '\n') + "{ Layer 25 = GND to 9999 ft }\r\n", InputKind::LayeredOutline},
        {"a header with a blank after it", "cover.out", "{ Layer 29 = all data } \r\n1\r\n",
         InputKind::RangeFile},
        {"the range outline written by rangeconv out", "range.out",
         fixture("range_small.out.golden"), InputKind::LayeredOutline},
        {"readsb", "outline.json", fixture("readsb_outline.json"), InputKind::Readsb},
        {"readsb, older form", "outline.json", fixture("readsb_outline_old.json"),
         InputKind::Readsb},
        {"readsb named .out", "coverage.out", fixture("readsb_outline.json"), InputKind::Readsb},
        {"readsb with a byte order mark", "outline.json",
         "\xEF\xBB\xBF" + fixture("readsb_outline.json"), InputKind::Readsb},
        {"readsb after blank lines", "outline.json",
         std::string(100000, '\n') + fixture("readsb_outline.json"), InputKind::Readsb},
        {"readsb cut short", "outline.json", fixture("readsb_outline.json").substr(0, 60),
         InputKind::Readsb},
        {"Virtual Radar Server", "PolarPlot.json", fixture("vrs_polar_plot.json"), InputKind::Vrs},
        {"heywhatsthat", "upintheair.json", fixture("heywhatsthat_upintheair.json"),
         InputKind::Heywhatsthat},
        {"GeoJSON of geojson", "coverage.geojson", fixture("vrs_polar_plot.geojson.golden"),
         InputKind::GeoJson},
        {"GeoJSON named .out", "coverage.out", fixture("heywhatsthat_upintheair.geojson.golden"),
         InputKind::GeoJson},
        {"JSON of another kind", "aircraft.json", R"({"now":1,"aircraft":[]})",
         InputKind::UnknownJson},
        {"an empty object", "x.json", "{ }", InputKind::UnknownJson},
        {"a JSON array", "x.json", "[[50,8,1000]]", InputKind::RangeFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectInput(write(c.fileName, c.bytes)), c.kind);
    }
}

// Every case is stored under the bare name "input", so the content alone picks the reader.
// Counting the points of the last layer as well shows that reading went through to the end of the
// outline.
TEST_F(AnyOutline, ReadsEachKind) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t layers;
        std::size_t pointsInLast;
    };
    const Case cases[] = {
        {"range file", "60\r\n0\r\n30\r\n", 1, 2},
        {"layered outline", layeredFile(), 1, 1},
        {"readsb", fixture("readsb_outline.json"), 5, 8},
        {"Virtual Radar Server", fixture("vrs_polar_plot.json"), 5, 4},
        {"heywhatsthat", fixture("heywhatsthat_upintheair.json"), 3, 2},
        {"GeoJSON", fixture("vrs_polar_plot.geojson.golden"), 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOptions options;
        options.station = kStation;
        const coverage::Outline outline = readAnyOutline(write("input", c.bytes), options);
        // An assertion rather than an expectation, because back() on an empty layer list is
        // undefined; a mismatch ends the test before reaching it.
        ASSERT_EQ(outline.layers.size(), c.layers);
        EXPECT_EQ(outline.layers.back().points.size(), c.pointsInLast);
    }
}

// A station named in the file wins over the one in the options, the given one serves when the file
// has none, and with neither a StationError names the kind of file. A given station outside the
// latitude or longitude range is refused too.
TEST_F(AnyOutline, TheStation) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<coverage::Station> station;
        const char* message; ///< of the StationError; null: read, at the station below
        coverage::Station readAt;
    };
    // The broken readsb text is cut off after two brackets, yet the expected error is the missing
    // station. The station is therefore checked before the JSON syntax is reported, and swapping
    // those steps would change which error the user sees. GeoJSON differs in that its station may
    // be in the file, so the content has to be read first.
    const Case cases[] = {
        {"range file without",
         "60\r\n",
         std::nullopt,
         "a range file needs the station: give --lat and --lon",
         {}},
        {"layered outline without",
         layeredFile(),
         std::nullopt,
         "a layered outline file needs the station: give --lat and --lon",
         {}},
        {"readsb without",
         fixture("readsb_outline.json"),
         std::nullopt,
         "a readsb outline needs the station: give --lat and --lon",
         {}},
        {"Virtual Radar Server without",
         fixture("vrs_polar_plot.json"),
         std::nullopt,
         "a Virtual Radar Server polar plot needs the station: give --lat and --lon",
         {}},
        {"a broken readsb file without",
         R"({"points":[[)",
         std::nullopt,
         "a readsb outline needs the station: give --lat and --lon",
         {}},
        {"latitude beyond the pole",
         "60\r\n",
         coverage::Station{90.5, 8.5},
         "the station's latitude 90.5 is outside [-90, 90]",
         {}},
        {"longitude beyond the antimeridian",
         fixture("readsb_outline.json"),
         coverage::Station{50, -200},
         "the station's longitude -200 is outside [-180, 180]",
         {}},
        {"heywhatsthat names its own",
         fixture("heywhatsthat_upintheair.json"),
         std::nullopt,
         nullptr,
         {48.5, 135.0}},
        {"and its own wins",
         fixture("heywhatsthat_upintheair.json"),
         kStation,
         nullptr,
         {48.5, 135.0}},
        {"GeoJSON names its own",
         fixture("heywhatsthat_upintheair.geojson.golden"),
         std::nullopt,
         nullptr,
         {48.5, 135.0}},
        {"and its own wins too",
         fixture("heywhatsthat_upintheair.geojson.golden"),
         kStation,
         nullptr,
         {48.5, 135.0}},
        {"GeoJSON without a station Point",
         R"({"type":"FeatureCollection","features":[]})",
         std::nullopt,
         "a GeoJSON outline needs the station: give --lat and --lon",
         {}},
        {"which takes the given one", R"({"type":"FeatureCollection","features":[]})", kStation,
         nullptr, kStation},
        {"given and used", "60\r\n", kStation, nullptr, kStation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOptions options;
        options.station = c.station;
        const std::string path = write("input", c.bytes);
        if (!c.message) {
            const coverage::Outline outline = readAnyOutline(path, options);
            // Exact comparison of doubles works because 48.5, 135, 50 and 8.5 have exact binary
            // forms and the station should pass through without arithmetic.
            EXPECT_EQ(outline.station.lat, c.readAt.lat);
            EXPECT_EQ(outline.station.lon, c.readAt.lon);
            continue;
        }
        try {
            readAnyOutline(path, options);
            // Without this line a call that throws nothing would pass unnoticed. An exception of
            // another type is not caught below and fails the test as well.
            ADD_FAILURE() << "no StationError";
        } catch (const StationError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(AnyOutline, ErrorsOfEachKindComeThrough) {
    ReadOptions options;
    options.station = kStation;
    // Returns the message of the FormatError, or a fixed text that matches no expectation, so a
    // read that succeeds shows up as a plain string difference.
    const auto formatError = [&](const std::string& bytes) {
        try {
            readAnyOutline(write("input", bytes), options);
        } catch (const coverage::FormatError& e) {
            return std::string(e.what());
        }
        return std::string("no FormatError");
    };
    EXPECT_EQ(formatError(R"({"aircraft":[]})"),
              "no actualRange, points, slices or rings at the top, nor a GeoJSON "
              "FeatureCollection: not an outline of readsb, Virtual Radar Server, heywhatsthat "
              "or rangeconv geojson");
    // The column counts from 1: the closing brace after the comma is the 16th character.
    EXPECT_EQ(formatError(R"({"aircraft":[1,}])"),
              "the JSON text is not valid at line 1, column 16");
    // The message gives the path to the missing member, with the slice index counted from 0.
    EXPECT_EQ(formatError(R"({"slices":[{"lowAlt":1}]})"), "slices[0].highAlt is missing");
    EXPECT_EQ(formatError(R"({"points":[[50,8,1000],[50,)"), "the JSON text is cut short");

    try {
        // The second line holds a letter O instead of a zero, so it must be refused whole rather
        // than read as 6.
        readAnyOutline(write("input", "60\r\n6O\r\n"), options);
        ADD_FAILURE() << "no ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'6O' is not a valid integer value");
    }
    const std::string missing = (dir_.path() / "none.json").string();
    try {
        readAnyOutline(missing, options);
        ADD_FAILURE() << "no InputOutputError";
    } catch (const InputOutputError& e) {
        EXPECT_EQ(e.message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
}

// Each option is proved by a result that changes with it. The first read leaves placement at its
// default, which has to be the flat one.
TEST_F(AnyOutline, OptionsReachTheReaders) {
    ReadOptions options;
    options.station = coverage::Station{48.5, 135.0};
    const std::string range = write("d012.dat", "250\r\n");
    const coverage::Outline flat = readAnyOutline(range, options);
    options.placement = Placement::Geodesic;
    const coverage::Outline geodesic = readAnyOutline(range, options);
    // Flat, 250 NM north is 250 minutes of latitude; on the ellipsoid a minute of latitude
    // is about 1854 m up there, so 250 NM reach 249.73 minutes.
    EXPECT_NEAR(flat.layers[0].points[0].lat, 48.5 + 250 / 60.0, 1e-12);
    // The two placements differ here by 0.27 minutes, about 0.0045 degrees. The tolerance of
    // 0.0002 is far below that, so a flat result would fail.
    EXPECT_NEAR(geodesic.layers[0].points[0].lat, 48.5 + 249.73 / 60.0, 0.0002);

    std::string layered = layeredFile();
    // Replaces the nine characters of the first record's track, so the reader meets 5 where it
    // needs 0. The mismatch goes to the report callback once and does not stop the reading.
    layered.replace(layered.find("{ trk=000"), 9, "{ trk=005");
    std::vector<std::string> reports;
    options.report = [&](const std::string& m) { reports.push_back(m); };
    readAnyOutline(write("cover.out", layered), options);
    EXPECT_EQ(reports,
              std::vector<std::string>{
                  "Not FOUND ANGLE Data! Need:0 Readed:5 in Line:5 : { trk=005 d=060.0 }"});
}

// A file of any size costs at most the bound plus a byte: a sparse gigabyte behind an outline's
// start, and a device that never ends.
TEST_F(AnyOutline, HugeInputsAreRefusedWithinTheBound) {
    const std::string huge = write("outline.json", R"({"points":[)");
    // Growing the file fills it with zero bytes up to 1 GiB, 16 times the bound of 64 MiB named in
    // the message. Detection must still answer from the start of the text.
    fs::resize_file(huge, std::uintmax_t{1} << 30);
    ReadOptions options;
    options.station = kStation;
    EXPECT_EQ(detectInput(huge), InputKind::Readsb);
    try {
        readAnyOutline(huge, options);
        ADD_FAILURE() << "no FormatError";
    } catch (const coverage::FormatError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the JSON text is longer than 67108864 bytes: not an outline");
    }
    try {
        // An endless run of zero bytes has neither a brace nor a line end, so it is taken as a
        // range file. There the limit on a single line, 1 MiB, is what ends the reading.
        readAnyOutline("/dev/zero", options);
        ADD_FAILURE() << "no ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "Line 1 is longer than 1048576 bytes: not a range file");
    }
}

// Standard input is read once: telling its kind and reading it see the same bytes. Each case
// runs in a child process of its own, standard input from the file.
TEST_F(AnyOutline, StandardInput) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* summary; ///< kind, layers, points of the last layer; or the error
    };
    // The last case is one byte over the JSON bound although its line ends make it a range file:
    // on standard input the bound holds for that kind too.
    const Case cases[] = {
        {"readsb", fixture("readsb_outline.json"), "readsb outline: 5 layers, 8 points"},
        {"range file", "60\r\n0\r\n30\r\n", "range file: 1 layers, 2 points"},
        {"layered outline", layeredFile(), "layered outline file: 1 layers, 1 points"},
        {"range file beyond the bound", std::string(coverage::kMaxOutlineJsonBytes + 1, '\n'),
         "the input is longer than 67108864 bytes: not an outline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("stdin", c.bytes);
        // freopen redirects standard input in the child alone, and exit code 3 sets a failed
        // redirection apart. detectInput runs first and outside the try, so the read after it must
        // get the bytes already consumed, and an exception from detection fails the case. The
        // summary is matched as a regular expression, so special characters in a new one need
        // escaping. Commas in this block must stay inside parentheses, or the macro splits its
        // arguments there.
        EXPECT_EXIT(
            {
                if (!std::freopen(path.c_str(), "rb", stdin))
                    std::exit(3);
                ReadOptions options;
                options.station = kStation;
                const InputKind kind = detectInput("-");
                try {
                    const coverage::Outline outline = readAnyOutline("-", options);
                    std::fprintf(stderr, "%s: %zu layers, %zu points\n",
                                 std::string(inputKindName(kind)).c_str(), outline.layers.size(),
                                 outline.layers.back().points.size());
                } catch (const coverage::FormatError& e) {
                    // The refusal is an expected outcome here, so it is printed for the match and
                    // the child still exits with 0.
                    std::fprintf(stderr, "%s\n", e.what());
                }
                std::exit(0);
            },
            testing::ExitedWithCode(0), std::string("^") + c.summary + "\n$");
    }
}

} // namespace
} // namespace rangeconv
