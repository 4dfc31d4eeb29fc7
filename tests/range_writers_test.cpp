/*
 * Runs the outline and KML writers on small range files and compares their text with golden files
 * or with lines built here. Each test takes its job from smallJob, passes a clock that counts its
 * readings, and collects the result in a string output, which keeps what was written before an
 * exception. outlineHead and kmlHead hold what comes before the first distance, so the failure
 * tests can state exactly where the output stops.
 */
#include "conversion/clock.h"
#include "conversion/errors.h"
#include "conversion/output_text.h"
#include "conversion/range_conversion.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;

const std::string kData = RANGECONV_TEST_DATA;
const std::string kRadarBoxData = R"(C:\Program Files\AirNav Systems\AirNav RadarBox\Data)";

// The clock ticks one second at every reading, so each reading shows in the text.
struct TickingClock {
    int readings = 0;
    Clock clock() {
        // The function keeps a pointer to this object, which must outlive it. The first reading
        // gives second 33, the next 34; nothing carries into the minutes, so the seconds stay in
        // range for 27 readings.
        return [this] {
            LocalDateTime t{2013, 6, 21, 14, 5, 33};
            t.second += readings++;
            return t;
        };
    }
};

RangeConversion smallJob(bool includeHome) {
    RangeConversion job;
    job.path = kData + "/range_small.dat";
    // The typed latitude differs in form from the number, 48.5000 against 48.5, so the output
    // shows which of the two a writer used.
    job.home = {48.5, 135.0};
    job.latText = "48.5000";
    job.lonText = "135.0";
    job.includeHome = includeHome;
    return job;
}

class RangeWriters : public testing::Test {
  protected:
    std::string write(const std::string& bytes) { return dir_.write("d012.dat", bytes); }

    ScratchDir dir_{"rangeconv_range"};
    TickingClock ticks_;
    StringOutput out_;
};

// Lines 1 to 7 of the outline for the small job with its home line.
Lines outlineHead() {
    return {
        "{ Plotfold - RadarBox Diagram Data - converted by rangeconv "
        "(https://rangeconv.example.org) }",
        "{ Home Latitude=48.5000 Longitude=135.0 }",
        R"({ C:\Program Files\AirNav Systems\AirNav RadarBox\Data\21-13-2013_14-05-33.out })",
        "{ =============================}",
        "{ Layer 29 = all data }",
        "{ TYPE=CC - color of diagram line }",
        "$TYPE=29",
    };
}

// Lines 1 to 26 of the KML for the small job without its home placemark.
Lines kmlHead() {
    Lines golden = splitLines(readBytes(kData + "/range_small_nohome.kml.golden"));
    // Here the tuples begin after 18 lines, against 26 with the home placemark. Cutting the rest
    // leaves what the writer puts out before the first distance.
    golden.resize(18);
    return golden;
}

TEST_F(RangeWriters, OutlineWithHome) {
    writeRangeOutline(smallJob(true), kRadarBoxData, ticks_.clock(), out_);
    const std::string golden = readBytes(kData + "/range_small.out.golden");
    // Lines first, for a readable difference; comparing the whole text afterwards also checks the
    // line ends.
    EXPECT_EQ(splitLines(out_.text()), splitLines(golden));
    EXPECT_EQ(out_.text(), golden);
    EXPECT_EQ(ticks_.readings, 1);
}

TEST_F(RangeWriters, OutlineWithoutHome) {
    writeRangeOutline(smallJob(false), kRadarBoxData, ticks_.clock(), out_);
    Lines expected = splitLines(readBytes(kData + "/range_small.out.golden"));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(splitLines(out_.text()), expected);
}

TEST_F(RangeWriters, OutlineWithoutDataFolder) {
    writeRangeOutline(smallJob(false), "", ticks_.clock(), out_);
    const Lines lines = splitLines(out_.text());
    ASSERT_GE(lines.size(), 2u);
    // An empty folder still leaves the backslash before the name. Without the home line this
    // comment sits at index 1, not 2.
    EXPECT_EQ(lines[1], R"({ \21-13-2013_14-05-33.out })");
}

TEST_F(RangeWriters, KmlWithHome) {
    writeRangeKml(smallJob(true), ticks_.clock(), out_);
    const std::string golden = readBytes(kData + "/range_small_home.kml.golden");
    EXPECT_EQ(splitLines(out_.text()), splitLines(golden));
    EXPECT_EQ(out_.text(), golden);
    // The KML reads the clock twice, the outline once. An extra reading would move later stamps by
    // a second.
    EXPECT_EQ(ticks_.readings, 2);
}

TEST_F(RangeWriters, KmlWithoutHome) {
    writeRangeKml(smallJob(false), ticks_.clock(), out_);
    const std::string golden = readBytes(kData + "/range_small_nohome.kml.golden");
    EXPECT_EQ(splitLines(out_.text()), splitLines(golden));
    EXPECT_EQ(out_.text(), golden);
}

TEST_F(RangeWriters, EmptyFile) {
    RangeConversion job = smallJob(true);
    job.path = write("");

    writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_);
    Lines expected = outlineHead();
    expected.insert(expected.end(), {"-1", "{ =============================}"});
    EXPECT_EQ(splitLines(out_.text()), expected);

    StringOutput kml;
    // A fresh clock, because ticks_ has moved on with the outline and the golden file starts from
    // second 33.
    TickingClock kmlTicks;
    writeRangeKml(job, kmlTicks.clock(), kml);
    Lines golden = splitLines(readBytes(kData + "/range_small_home.kml.golden"));
    // The four tuple lines go; the coordinates element stays, empty.
    golden.erase(golden.begin() + 26, golden.begin() + 30);
    EXPECT_EQ(splitLines(kml.text()), golden);
}

TEST_F(RangeWriters, FullCircleAndOneMore) {
    RangeConversion job = smallJob(false);
    std::string bytes;
    for (int k = 0; k <= 360; ++k)
        bytes += "60\r\n";
    job.path = write(bytes);
    writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_);
    const Lines lines = splitLines(out_.text());
    ASSERT_EQ(lines.size(), 6u + 2u * 361u + 2u);
    EXPECT_EQ(lines[6], "{               trk=0 - d= 60}");
    EXPECT_EQ(lines[7], "49.5+135");
    EXPECT_EQ(lines[6 + 2 * 360], "{               trk=360 - d= 60}");
    EXPECT_EQ(lines[7 + 2 * 360], "49.5+135");
}

struct BadLineCase {
    const char* name;
    std::string bytes;
    std::string message;
    std::string lastComment; ///< the outline's last line when the conversion stops
};

// Test names carry the row name; the raw bytes of a row say nothing.
void PrintTo(const BadLineCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row starts with a good 60, so the failure falls on bearing 1 with one point already
// written. The Decimal row ends its lines with a bare LF, which is accepted as well.
const BadLineCase kBadLines[] = {
    {"TrailingBlank", "60\r\n120 \r\n0\r\n", "'120 ' is not a valid integer value",
     "{               trk=1 - d= 120 }"},
    {"ExtraEmptyLine", "60\r\n\r\n", "'' is not a valid integer value",
     "{               trk=1 - d= }"},
    {"Decimal", "60\n12.5\n", "'12.5' is not a valid integer value",
     "{               trk=1 - d= 12.5}"},
    {"EightBit", "60\r\n12\xB0\r\n", "'12\xB0' is not a valid integer value",
     "{               trk=1 - d= 12\xB0}"},
    {"TooLarge", "60\r\n2147483648\r\n", "'2147483648' is not a valid integer value",
     "{               trk=1 - d= 2147483648}"},
};

class BadLine : public RangeWriters, public testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLine, OutlineStopsAfterItsComment) {
    RangeConversion job = smallJob(true);
    job.path = write(GetParam().bytes);
    try {
        writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
    // The writer puts out the comment, echoing the raw text, before it converts the number. The
    // bad line therefore leaves its comment but no coordinate, and the closing -1 never comes.
    Lines expected = outlineHead();
    expected.insert(expected.end(),
                    {"{               trk=0 - d= 60}", "49.5+135", GetParam().lastComment});
    EXPECT_EQ(splitLines(out_.text()), expected);
}

TEST_P(BadLine, KmlLeftOpen) {
    RangeConversion job = smallJob(false);
    job.path = write(GetParam().bytes);
    try {
        writeRangeKml(job, ticks_.clock(), out_);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
    // A tuple is written only once its distance has been converted, so the bad line leaves no
    // trace and the closing elements are missing.
    Lines expected = kmlHead();
    expected.push_back("135,49.5,75 ");
    EXPECT_EQ(splitLines(out_.text()), expected);
}

// The test framework accepts only letters, digits and underscores in these names, and no
// duplicates, so new rows must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Cases, BadLine, testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RangeWriters, LeadingBlanksAcceptedAndEchoed) {
    RangeConversion job = smallJob(true);
    job.path = write("  60\r\n");
    writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_);
    Lines expected = outlineHead();
    // One blank belongs to the comment's format and two to the file's text, so three precede the
    // 60.
    expected.insert(expected.end(), {"{               trk=0 - d=   60}", "49.5+135", "-1",
                                     "{ =============================}"});
    EXPECT_EQ(splitLines(out_.text()), expected);
}

// Typed texts reach XML escaped; the outline is no XML and takes them as typed, 8-bit
// bytes included.
TEST_F(RangeWriters, TypedTextsEscapedOnlyInKml) {
    RangeConversion job = smallJob(true);
    job.path = write("");
    job.latText = "<48.5>";
    job.lonText = "135&\xB0";

    writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_);
    const Lines outline = splitLines(out_.text());
    ASSERT_GE(outline.size(), 2u);
    EXPECT_EQ(outline[1], "{ Home Latitude=<48.5> Longitude=135&\xB0 }");

    StringOutput kml;
    writeRangeKml(job, ticks_.clock(), kml);
    const Lines lines = splitLines(kml.text());
    ASSERT_GE(lines.size(), 18u);
    // KML puts longitude first, so the second typed text leads; its 8-bit byte passes through
    // unchanged.
    EXPECT_EQ(lines[17], "      <coordinates>135&amp;\xB0,&lt;48.5&gt;,0</coordinates>");
}

TEST_F(RangeWriters, MissingFileAfterHead) {
    RangeConversion job = smallJob(true);
    job.path = (dir_.path() / "missing" / "d012.dat").string();

    // The head goes out before the range file is opened, so it is in the output although the call
    // throws.
    EXPECT_THROW(writeRangeOutline(job, kRadarBoxData, ticks_.clock(), out_), InputOutputError);
    EXPECT_EQ(splitLines(out_.text()), outlineHead());

    StringOutput kml;
    TickingClock kmlTicks;
    job.includeHome = false;
    EXPECT_THROW(writeRangeKml(job, kmlTicks.clock(), kml), InputOutputError);
    EXPECT_EQ(splitLines(kml.text()), kmlHead());
}

} // namespace
} // namespace rangeconv
