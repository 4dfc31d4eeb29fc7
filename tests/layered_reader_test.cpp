/*
 * Tests the conversion of plotter layer files to KML by building input bytes and expected output
 * lines from the same small helpers and comparing the two. A test fills a job with the input path
 * and the ticked layers, runs the reader through the fixture, and inspects the collected output
 * text, reports and line number. Positions are derived from the bearing and a tag, so a mismatch
 * shows which record and layer a tuple came from. Parameterised tables cover ticked layers,
 * near-miss headers, bearings without reception, position splitting and input that stops the
 * conversion. The last table checks how the KML file name is derived, without running a reader.
 */
#include "conversion/errors.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;

// The build has to define this macro as a string: the directory of the fixture and golden files,
// without a trailing slash, since the tests append "/" and the file name.
const std::string kData = RANGECONV_TEST_DATA;

// These texts serve twice, as header lines in the input and as part of the placemark names in the
// expected output. The blanks and letter case count: the near-header cases show that one blank
// more or less makes a line no header.
const char* const kHeaders[] = {
    "{ Layer 25 = GND to 9999 ft }",    "{ Layer 26 = 10000 to 19999 ft }",
    "{ Layer 27 = 20000 to 29999 ft }", "{ Layer 28 = above 30000 ft }",
    "{ Layer 29 = all data }",
};

const char* header(int layer) {
    // There is no range check, so only 25 to 29 may be passed; 27 gives index 2, "{ Layer 27 =
    // 20000 to 29999 ft }".
    return kHeaders[layer - 25];
}

// Bearings run from 0 to 359, so the result is three digits wide: 7 becomes "007".
std::string pad3(int k) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", k);
    return text;
}

// The position sbsplotter would write for bearing k; the layer number goes into the
// latitude so that a tuple shows which layer it came from.
std::string latitude(int tag, int k) {
    // Tag 29 and bearing 3 give "29.003000".
    return std::to_string(tag) + "." + pad3(k) + "000";
}
// The leading plus doubles as the separator when a record joins both halves:
// "29.003000+135.003000" must come out as the tuple "+135.003000,29.003000,0".
std::string longitude(int k) {
    return "+135." + pad3(k) + "000";
}

// One bearing takes two lines of the input: the comment with angle and distance, then the position
// with latitude and longitude run together.
struct Record {
    std::string comment;
    std::string position;
};

// The distance 123.4 fills the five-character field exactly and lies below 440, so the reader
// takes the position as data.
Record normalRecord(int k, int tag) {
    return {"{ trk=" + pad3(k) + " d=123.4 }", latitude(tag, k) + longitude(k)};
}

// A bearing without reception; its position must never reach the output.
Record farRecord(int k) {
    // 440.0 is already out of reach, as the limit itself counts as no data. The 99 degree position
    // occurs in no expected tuple, so a leak fails the comparison.
    return {"{ trk=" + pad3(k) + " d=440.0 }", "99.000000+99.000000"};
}

// One layer as the plotter writes it: header, type line, 360 records. tag marks the
// positions (the layer number unless told otherwise).
std::string layerText(int layer, const std::map<int, Record>& changed = {}, int tag = 0) {
    // Zero stands for "use the layer number" and so cannot be a tag itself. Another tag is needed
    // when one layer occurs twice in a file and the copies must be told apart.
    if (tag == 0)
        tag = layer;
    std::string text = std::string(header(layer)) + "\r\n$TYPE=" + std::to_string(layer) + "\r\n";
    for (int k = 0; k < 360; ++k) {
        // The key is the place of the record in the layer, not the angle in its comment; a changed
        // record may therefore carry a wrong angle on purpose, as "trk=099" does at place 6.
        const auto it = changed.find(k);
        const Record r = it != changed.end() ? it->second : normalRecord(k, tag);
        text += r.comment + "\r\n" + r.position + "\r\n";
    }
    return text;
}

// Ready to pass to layerText; layerTuples given the same set yields the matching expectation.
std::map<int, Record> farRecords(const std::set<int>& far) {
    std::map<int, Record> changed;
    for (int k : far)
        changed[k] = farRecord(k);
    return changed;
}

// The tuples of a layer: far bearings repeat the tuple before, or write none when there
// is none yet.
Lines layerTuples(int tag, const std::set<int>& far = {}) {
    Lines tuples;
    std::string last;
    for (int k = 0; k < 360; ++k) {
        // A far bearing leaves the last tuple as it was, so it is pushed again below. With {10,
        // 11, 12} the tuple of bearing 9 appears four times in a row and the total stays 360.
        if (far.count(k) == 0)
            last = longitude(k) + "," + latitude(tag, k) + ",0";
        // Still empty only while no bearing has had data: with {0, 1} nothing is written for these
        // two, leaving 358 tuples that start at bearing 2.
        if (!last.empty())
            tuples.push_back(last);
    }
    return tuples;
}

// The two kml literals have no comma between them and join into one line, so the head is three
// lines long and the document name follows at index 3.
const Lines kHead = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2")"
    R"( xmlns:kml="http://www.opengis.net/kml/2.2" xmlns:atom="http://www.w3.org/2005/Atom">)",
    "<Document>",
};

// Runs parallel to the colours, both indexed by layer minus 25. The last id has no number, which
// placemark() must mirror in its style reference.
const char* const kStyleIds[] = {"QELM25", "QELM26", "QELM27", "QELM28", "QELM"};
const char* const kColours[] = {"ff0000ff", "ff00aaff", "ffffaa55", "ff00ff00", "ff00ffff"};

void append(Lines& to, const Lines& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

Lines style(int layer) {
    const std::size_t i = static_cast<std::size_t>(layer - 25);
    return {std::string("\t<Style id=\"") + kStyleIds[i] + "\">",
            "\t\t<LineStyle>",
            std::string("\t\t\t<color>") + kColours[i] + "</color>",
            "\t\t\t<width>1</width>",
            "\t\t</LineStyle>",
            "\t</Style>"};
}

// Six lines come before the tuples and four after them. Other tests rely on both counts: Split
// looks for the first tuple at offset 6, and Broken cuts off the last four lines.
Lines placemark(const std::string& name, int layer, const Lines& tuples) {
    // Layer 29 refers to plain "#QELM", the others to their number, such as "#QELM27"; otherwise
    // the reference would not match the ids in kStyleIds.
    const std::string suffix = layer == 29 ? "" : std::to_string(layer);
    Lines lines = {"\t\t\t<Placemark>",
                   "\t\t\t\t<name>" + name + "</name>",
                   "\t\t\t\t<styleUrl>#QELM" + suffix + "</styleUrl>",
                   "\t\t\t\t<MultiGeometry>",
                   "\t\t\t\t\t<LineString>",
                   "\t\t\t\t\t\t<coordinates>"};
    append(lines, tuples);
    append(lines, {"\t\t\t\t\t\t</coordinates>", "\t\t\t\t\t</LineString>",
                   "\t\t\t\t</MultiGeometry>", "\t\t\t</Placemark>"});
    return lines;
}

// Name and coordinates repeat the airport and position texts set in job(), with the longitude
// first as KML wants it. A change there has to be made here too.
const Lines kHomePlacemark = {
    "  <Placemark>",
    "    <name>KHAB</name>",
    "    <description>Your Home Location",
    "    </description>",
    "    <Point>",
    "      <coordinates>135.06449582576704,48.49279513007906,0</coordinates>",
    "    </Point>",
    "  </Placemark>",
};

// Head, name, the styles of the ticked layers and, when asked, the home placemark.
Lines documentStart(const std::set<int>& ticked, bool home) {
    Lines lines = kHead;
    // Must agree with the outputName that job() sets; a test that sets another name cannot use
    // this start.
    lines.push_back("\t<name>OUT Diagram - C:\\data\\cover.kml</name>");
    // A std::set iterates in ascending order, which gives the styles in table order however the
    // test lists the layers.
    for (int layer : ticked)
        append(lines, style(layer));
    if (home)
        append(lines, kHomePlacemark);
    return lines;
}

// GoogleTest creates a new fixture object for each test and parameter, so output and reports start
// empty every time.
class LayeredReader : public testing::Test {
  protected:
    std::string write(const std::string& bytes) { return dir_.write("cover.out", bytes); }

    // Builds a complete job with the texts that the expected documents contain; tests change
    // single fields afterwards when they need others.
    static LayeredConversion job(const std::string& path, const std::set<int>& ticked,
                                 bool includeHome = false) {
        LayeredConversion j;
        j.path = path;
        j.outputName = R"(C:\data\cover.kml)";
        j.ticked = {false, false, false, false, false};
        for (int layer : ticked)
            j.ticked[layerIndex(layer)] = true;
        j.includeHome = includeHome;
        j.airport = "KHAB";
        j.latText = "48.49279513007906";
        j.lonText = "135.06449582576704";
        return j;
    }

    // Runs the whole conversion; the reports land in reports_.
    Lines convert(const LayeredConversion& j) {
        // Nothing here empties out_ or reports_, so a test should run one conversion only.
        LayeredOutlineReader reader(out_, [this](const std::string& m) { reports_.push_back(m); });
        reader.write(j);
        // Reached only when write() returns; after an exception lineNumber_ would keep its earlier
        // value.
        lineNumber_ = reader.LineNumber();
        return splitLines(out_.text());
    }

    // Runs a conversion that must stop with a conversion error and returns its message.
    std::string convertFailing(const LayeredConversion& j) {
        LayeredOutlineReader reader(out_, [this](const std::string& m) { reports_.push_back(m); });
        try {
            reader.write(j);
        } catch (const ConversionError& e) {
            // Only a ConversionError is caught. Any other exception leaves this method and fails
            // the test.
            return e.message();
        }
        // ADD_FAILURE does not leave the function, so a value must still be returned.
        ADD_FAILURE() << "no conversion error";
        return {};
    }

    ScratchDir dir_{"rangeconv_layers"};
    StringOutput out_;
    Lines reports_;
    std::int32_t lineNumber_ = 0;
};

// Every file of these cases holds all five layers, not in table order.
const int kFileOrder[] = {29, 27, 25, 26, 28};

struct TickCase {
    // Becomes the last part of the test name, so it must be unique within the table and use only
    // letters and digits.
    const char* name;
    std::set<int> ticked;
    bool home;
};

// Test names carry the row name; the raw bytes of a row say nothing.
void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

const TickCase kTickCases[] = {
    {"OnlyAllData", {29}, false},
    {"SomeLayers", {25, 27, 29}, true},
    {"AllLayers", {25, 26, 27, 28, 29}, false},
    {"NoLayer", {}, true},
};

// LayeredReader already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Ticking : public LayeredReader, public testing::WithParamInterface<TickCase> {};

// For {25, 27, 29} the styles come as 25, 27, 29 but the placemarks as 29, 27, 25, because the
// file holds the layers in that order. Layers not ticked must leave no trace.
TEST_P(Ticking, StylesInTableOrderPlacemarksInFileOrder) {
    // Layers follow each other without a line between them.
    std::string text = "sbsplotter\r\n";
    for (int layer : kFileOrder)
        text += layerText(layer);
    const TickCase& c = GetParam();

    Lines expected = documentStart(c.ticked, c.home);
    for (int layer : kFileOrder)
        if (c.ticked.count(layer))
            append(expected,
                   placemark(std::string("KHAB ") + header(layer), layer, layerTuples(layer)));
    append(expected, {"</Document>", "</kml>"});

    EXPECT_EQ(convert(job(write(text), c.ticked, c.home)), expected);
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Ticking, testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Styles follow the ticks, not the file's contents: 26 gets its style although no placemark will
// use it.
TEST_F(LayeredReader, TickedLayerThatNeverOccurs) {
    Lines expected = documentStart({26, 29}, false);
    append(expected, placemark("KHAB { Layer 29 = all data }", 29, layerTuples(29)));
    append(expected, {"</Document>", "</kml>"});
    EXPECT_EQ(convert(job(write(layerText(29)), {26, 29})), expected);
}

TEST_F(LayeredReader, RepeatedHeaderGivesTwoPlacemarks) {
    // Tags 40 and 41 show that each copy keeps its own tuples and that they are neither merged nor
    // overwritten.
    const std::string text = layerText(29, {}, 40) + "between\r\n" + layerText(29, {}, 41);
    Lines expected = documentStart({29}, false);
    append(expected, placemark("KHAB { Layer 29 = all data }", 29, layerTuples(40)));
    append(expected, placemark("KHAB { Layer 29 = all data }", 29, layerTuples(41)));
    append(expected, {"</Document>", "</kml>"});
    EXPECT_EQ(convert(job(write(text), {29})), expected);
}

struct NearHeaderCase {
    const char* name;
    const char* line;
};

void PrintTo(const NearHeaderCase& c, std::ostream* os) {
    *os << c.name;
}

const NearHeaderCase kNearHeaders[] = {
    {"NoBlankBeforeBrace", "{ Layer 25 = GND to 9999 ft}"},
    {"TrailingBlank", "{ Layer 25 = GND to 9999 ft } "},
    {"LeadingBlank", " { Layer 25 = GND to 9999 ft }"},
    {"LowerCase", "{ layer 25 = GND to 9999 ft }"},
    {"TrailingTab", "{ Layer 25 = GND to 9999 ft }\t"},
};

class NearHeader : public LayeredReader, public testing::WithParamInterface<NearHeaderCase> {};

TEST_P(NearHeader, IsNoHeader) {
    // The layer body follows as usual; only the header line differs.
    std::string body = layerText(25);
    // Only the text before the first CR LF is replaced, so the line end and the 360 records stay
    // intact.
    body.replace(0, body.find("\r\n"), GetParam().line);
    Lines expected = documentStart({25}, false);
    // The style is still there, since the layer is ticked, but without a recognised header none of
    // the records produce output.
    append(expected, {"</Document>", "</kml>"});
    EXPECT_EQ(convert(job(write(body), {25})), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearHeader, testing::ValuesIn(kNearHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

struct FarCase {
    const char* name;
    std::set<int> far;
};

void PrintTo(const FarCase& c, std::ostream* os) {
    *os << c.name;
}

const FarCase kFarCases[] = {
    {"Inside", {10}}, {"Run", {10, 11, 12}}, {"Last", {359}}, {"First", {0}}, {"FirstTwo", {0, 1}},
};

class FarRecords : public LayeredReader, public testing::WithParamInterface<FarCase> {};

TEST_P(FarRecords, RepeatPreviousTuple) {
    const std::set<int>& far = GetParam().far;
    Lines expected = documentStart({28}, false);
    append(expected, placemark("KHAB { Layer 28 = above 30000 ft }", 28, layerTuples(28, far)));
    append(expected, {"</Document>", "</kml>"});
    EXPECT_EQ(convert(job(write(layerText(28, farRecords(far))), {28})), expected);
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FarRecords, testing::ValuesIn(kFarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayeredReader, DistanceFieldForms) {
    // The field is five characters after "d=": blanks around the number, an exponent, and
    // 440 as the first distance without data.
    std::map<int, Record> changed;
    // The field reads "  440", and 4.4E2 in the next record is the same number; both reach the
    // limit and count as no data, while 439.9 is just below it.
    changed[1] = {"{ trk=001 d=  440 }", "99.000000+99.000000"};
    changed[2] = {"{ trk=002 d=4.4E2 }", "99.000000+99.000000"};
    changed[3] = {"{ trk=003 d=439.9 }", latitude(29, 3) + longitude(3)};
    changed[4] = {"{ trk=  4 d= 12.5 }", latitude(29, 4) + longitude(4)};
    // The first marker counts; the rest of the line is not looked at.
    changed[5] = {"{ trk=005 d=012.5 trk=009 d=999.9 }", latitude(29, 5) + longitude(5)};
    // No angle check for a bearing without data.
    changed[6] = {"{ trk=099 d=500.0 }", "99.000000+99.000000"};

    Lines expected = documentStart({29}, false);
    // Bearings 1 and 2 repeat the tuple of bearing 0, and 6 repeats that of 5.
    append(expected, placemark("KHAB { Layer 29 = all data }", 29, layerTuples(29, {1, 2, 6})));
    append(expected, {"</Document>", "</kml>"});
    EXPECT_EQ(convert(job(write(layerText(29, changed)), {29})), expected);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(LayeredReader, DataChecksReportedAndDocumentCompleted) {
    LayeredConversion j = job(kData + "/layered_checks.out", {25, 28, 29}, true);
    // The golden file was made for this name, which stands in the document's name line.
    j.outputName = R"(C:\data\checks.kml)";
    const std::string golden = readBytes(kData + "/layered_checks.kml.golden");

    EXPECT_EQ(convert(j), splitLines(golden));
    // Comparing the lines first gives a readable difference; the whole text then also covers the
    // line ends.
    EXPECT_EQ(out_.text(), golden);
    // The spelling of these messages is part of what is checked. Both are reports, not errors: the
    // conversion goes on to the end of the document.
    EXPECT_EQ(reports_, (Lines{
                            "Not FOUND ANGLE Data! Need:4 Readed:5 in Line:13 : "
                            "{ trk=005 d=050.0 }",
                            "BAD Squence! Need { line IN:21 : x{ trk=002 d=050.0 } ANGLE:2",
                        }));
    EXPECT_EQ(lineNumber_, 23);
}

struct SplitCase {
    const char* name;
    std::string position;
    std::string tuple;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows pin down the split. A sign in first place is no separator; a later plus is preferred to
// a minus, so "48.5-1+135" parts before "+135"; a minus separates when there is no such plus. A
// plus directly before a minus is dropped, so "+-79.426" becomes "-79.426". Other sign pairs stay
// as they are.
const SplitCase kSplits[] = {
    {"Usual", "48.492795+135.064496", "+135.064496,48.492795,0"},
    {"SouthEast", "-33.946100+151.177200", "+151.177200,-33.946100,0"},
    {"NorthWest", "51.469222-000.459278", "-000.459278,51.469222,0"},
    {"SouthWest", "-33.946100-070.500000", "-070.500000,-33.946100,0"},
    {"LeadingPlusIsNoSeparator", "+48.5-135", "-135,+48.5,0"},
    {"PlusBeforeMinus", "48.5-1+135", "+135,48.5-1,0"},
    {"WestAfterAPlus", "44.427+-79.426", "-79.426,44.427,0"},
    {"ZeroWestAfterAPlus", "51.477+-0.000", "-0.000,51.477,0"},
    {"MinusBeforePlusAsItStands", "44.427-+79.426", "+79.426,44.427-,0"},
    {"TwoPlusesAsTheyStand", "44.427++79.426", "++79.426,44.427,0"},
    {"EscapedForXml", "48&5<+1>3", "+1&gt;3,48&amp;5&lt;,0"},
    {"EightBitKept", "48.5\xB0+135.0\xB0", "+135.0\xB0,48.5\xB0,0"},
};

class Split : public LayeredReader, public testing::WithParamInterface<SplitCase> {};

TEST_P(Split, FirstTuple) {
    std::map<int, Record> changed;
    changed[0] = {"{ trk=000 d=050.0 }", GetParam().position};
    convert(job(write(layerText(29, changed)), {29}));
    const Lines lines = splitLines(out_.text());
    const Lines start = documentStart({29}, false);
    ASSERT_GT(lines.size(), start.size() + 6);
    // The six opening lines of the placemark come first, so this is the tuple of bearing 0.
    EXPECT_EQ(lines[start.size() + 6], GetParam().tuple);
    EXPECT_EQ(lines[start.size() + 7], longitude(1) + "," + latitude(29, 1) + ",0");
}

INSTANTIATE_TEST_SUITE_P(Cases, Split, testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    const char* fixture;
    const char* message;
    Lines tuples; ///< written before the conversion stops
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// The quoted part of a message is the text that could not be read, empty where a marker or the
// line itself was absent. "-48.510000" fails because its only sign is in first place and so
// separates nothing.
const BrokenCase kBroken[] = {
    {"NoAngleMarker",
     "layered_no_angle_marker.out",
     "'' is not a valid integer value",
     {"+135.000000,48.500000,0"}},
    {"NoDistanceMarker",
     "layered_no_distance_marker.out",
     "'' is not a valid floating point value",
     {"+135.000000,48.500000,0"}},
    {"CommaInDistance",
     "layered_bad_distance.out",
     "'050,0' is not a valid floating point value",
     {"+135.000000,48.500000,0"}},
    {"NoSeparator",
     "layered_no_separator.out",
     "'-48.510000' is not a valid position value",
     {"+135.000000,48.500000,0"}},
    {"EmptyPositionLine",
     "layered_empty_position.out",
     "'' is not a valid position value",
     {"+135.000000,48.500000,0"}},
    {"EndsAfterComment",
     "layered_ends_after_comment.out",
     "'' is not a valid position value",
     {"+135.000000,48.500000,0"}},
    {"LayerCutShort",
     "layered_short_layer.out",
     "'' is not a valid integer value",
     {"+135.000000,48.500000,0", "+135.010000,48.510000,0"}},
};

class Broken : public LayeredReader, public testing::WithParamInterface<BrokenCase> {};

TEST_P(Broken, StopsTheConversion) {
    const BrokenCase& c = GetParam();
    EXPECT_EQ(convertFailing(job(kData + "/" + c.fixture, {29})), c.message);
    Lines expected = documentStart({29}, false);
    const Lines open = placemark("KHAB { Layer 29 = all data }", 29, c.tuples);
    // Dropping the four closing lines leaves the document open after its last tuple: what was
    // written before the error stays, and nothing is closed.
    expected.insert(expected.end(), open.begin(), open.end() - 4);
    EXPECT_EQ(splitLines(out_.text()), expected);
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Broken, testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayeredReader, MissingFileAfterHead) {
    LayeredOutlineReader reader(out_, [this](const std::string& m) { reports_.push_back(m); });
    EXPECT_THROW(reader.write(job((dir_.path() / "none.out").string(), {25, 29}, true)),
                 InputOutputError);
    // The head, both styles and the home placemark are already written when the missing input is
    // noticed.
    EXPECT_EQ(splitLines(out_.text()), documentStart({25, 29}, true));
}

TEST_F(LayeredReader, TextsFromWindowAndFileNameEscaped) {
    LayeredConversion j = job(write(layerText(29)), {29}, true);
    j.outputName = R"(C:\x&y\<z>.kml)";
    j.airport = "A&B<1>";
    j.latText = "<48>";
    j.lonText = "135&";
    const Lines lines = convert(j);
    // Stops the test before the fixed indices below could run past the end.
    ASSERT_GT(lines.size(), 23u);
    // Head lines are 0 to 2 and the single style 4 to 9, so the home placemark starts at 10 and
    // the layer's at 18; the indices below follow from that.
    EXPECT_EQ(lines[3], "\t<name>OUT Diagram - C:\\x&amp;y\\&lt;z&gt;.kml</name>");
    EXPECT_EQ(lines[11], "    <name>A&amp;B&lt;1&gt;</name>");
    EXPECT_EQ(lines[15], "      <coordinates>135&amp;,&lt;48&gt;,0</coordinates>");
    EXPECT_EQ(lines[19], "\t\t\t\t<name>A&amp;B&lt;1&gt; { Layer 29 = all data }</name>");
}

struct NameCase {
    const char* name;
    const char* path;
    const char* kml;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

// The marker is ".out" with its dot, in any letter case and at any place in the path, folders
// included; "/data/layout" has no dot before "out" and stays unchanged.
const NameCase kNames[] = {
    {"UpperCase", R"(C:\data\cover.OUT)", R"(C:\data\cover.kml)"},
    {"MixedCase", "/home/u/cover.oUt", "/home/u/cover.kml"},
    {"FolderToo", R"(D:\my.outlines\a.out)", R"(D:\my.kmllines\a.kml)"},
    {"Twice", "a.out.out", "a.kml.kml"},
    {"NotAtEnd", "cover.out.bak", "cover.kml.bak"},
    {"NoDot", "/data/layout", "/data/layout"},
    {"OtherExtension", "/data/d012.dat", "/data/d012.dat"},
    {"ShortOfMarker", "cover.ou", "cover.ou"},
};

// Needs no scratch directory or output, so it does without the LayeredReader fixture.
class KmlName : public testing::TestWithParam<NameCase> {};

TEST_P(KmlName, EveryOutReplaced) {
    EXPECT_EQ(kmlNameForOutFile(GetParam().path), GetParam().kml);
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlName, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rangeconv
