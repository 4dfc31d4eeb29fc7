// Inputs no station writes: lines of many megabytes, NUL and 8-bit bytes inside lines, layered
// files cut at every byte, layers without a single position. All of them are generated here,
// in a scratch folder, so the repository holds no large files.

#include "conversion/clock.h"
#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/number_text.h"
#include "conversion/output_text.h"
#include "conversion/projection.h"
#include "conversion/range_conversion.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;
using namespace std::string_literals;

// The longest line a file may hold must fail, or convert, like a short one: reading it whole
// is allowed, copying it into the error message is not. A line one byte longer, or far longer,
// stops the reading there.
constexpr std::size_t kLongLine = kMaxLineLength;
constexpr std::size_t kHugeLine = std::size_t{64} << 20;
const std::string kSecondLineTooLong = "Line 2 is longer than 1048576 bytes: not a range file";

const HomePosition kHome{48.5, 135.0};

const Clock kFixedClock = [] { return LocalDateTime{2013, 6, 21, 14, 5, 33}; };

// A text of the given size whose bytes tell their position, so that a cut in the wrong place
// shows: "x" and then the digits 0 to 9 over and over. Never a number.
std::string numberedText(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = i == 0 ? 'x' : static_cast<char>('0' + i % 10);
    return text;
}

RangeConversion rangeJob(const std::string& path) {
    RangeConversion job;
    job.path = path;
    job.home = kHome;
    job.latText = "48.5";
    job.lonText = "135.0";
    job.includeHome = false;
    return job;
}

struct Outcome {
    std::string text;                   // the output text, complete or as far as it got
    std::optional<std::string> failure; // the ConversionError's message
};

// The output text in memory, handed over without a copy: it may hold a line of 100 MB.
class MovableOutput : public OutputText {
  public:
    void clear() override { text.clear(); }
    void add(std::string_view line) override {
        text += line;
        text += "\r\n";
    }
    std::string text;
};

enum class RangeWriter { Outline, Kml };

Outcome runRange(RangeWriter writer, const std::string& path) {
    MovableOutput out;
    Outcome outcome;
    try {
        if (writer == RangeWriter::Outline)
            writeRangeOutline(rangeJob(path), "C:\\Data", kFixedClock, out);
        else
            writeRangeKml(rangeJob(path), kFixedClock, out);
    } catch (const ConversionError& e) {
        outcome.failure = e.message();
    }
    outcome.text = std::move(out.text);
    return outcome;
}

// Writes a range file around one long line without building it a second time.
std::string writeRangeFile(const ScratchDir& dir, const std::string& before,
                           const std::string& line, const std::string& after) {
    const fs::path path = dir.path() / "d012.dat";
    std::ofstream out(path, std::ios::binary);
    out << before << line << after;
    EXPECT_TRUE(out.good());
    return path.string();
}

const char* const kWriterNames[] = {"outline", "kml"};

// ---------------------------------------------------------------------------------------------
// Range lines of many megabytes

struct LongLineCase {
    const char* name;
    char fill;
    std::size_t size;
};

void PrintTo(const LongLineCase& c, std::ostream* os) {
    *os << c.name;
}

class LongRangeLine : public testing::TestWithParam<LongLineCase> {
  protected:
    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(LongRangeLine, FailsBothWritersWithABoundedMessage) {
    const std::string line(GetParam().size, GetParam().fill);
    const std::string path = writeRangeFile(dir_, "60\r\n", line, "\r\n0\r\n");
    const std::string message = "'" + line.substr(0, 40) + "...' is not a valid integer value";

    for (RangeWriter writer : {RangeWriter::Outline, RangeWriter::Kml}) {
        SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
        const Outcome r = runRange(writer, path);
        ASSERT_TRUE(r.failure);
        ASSERT_EQ(r.failure->size(), message.size()); // before a message of 100 MB is printed
        EXPECT_EQ(*r.failure, message);
        const std::string_view text = r.text;
        if (writer == RangeWriter::Outline) {
            // The comment line echoes the line whole, as read, and is the last one written.
            const std::string head =
                outlineCoordText(project(0, 60, kHome)) + "\r\n{               trk=1 - d= ";
            ASSERT_GT(text.size(), head.size() + line.size() + 3);
            const std::size_t at = text.size() - 3 - line.size() - head.size();
            EXPECT_EQ(text.substr(at, head.size()), head);
            EXPECT_TRUE(text.substr(at + head.size(), line.size()) == line);
            EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
        } else {
            EXPECT_TRUE(text.ends_with("\t<coordinates>\r\n" + kmlTupleText(project(0, 60, kHome)) +
                                       "\r\n"));
        }
    }
}

// Digits overflow, letters stop at once, blanks leave no number: every kind of bad value.
INSTANTIATE_TEST_SUITE_P(Cases, LongRangeLine,
                         testing::Values(LongLineCase{"Digits", '7', kLongLine},
                                         LongLineCase{"Letters", 'x', kLongLine},
                                         LongLineCase{"Blanks", ' ', kLongLine}),
                         [](const auto& info) { return std::string(info.param.name); });

class OverlongRangeLine : public testing::TestWithParam<LongLineCase> {
  protected:
    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(OverlongRangeLine, StopsBothWritersBeforeTheLine) {
    const std::string path =
        writeRangeFile(dir_, "60\r\n", std::string(GetParam().size, GetParam().fill), "\r\n0\r\n");
    for (RangeWriter writer : {RangeWriter::Outline, RangeWriter::Kml}) {
        SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
        const Outcome r = runRange(writer, path);
        EXPECT_EQ(r.failure, kSecondLineTooLong);
        // Nothing of the line reaches the document: it ends with the record before it.
        const std::string last = writer == RangeWriter::Outline
                                     ? outlineCoordText(project(0, 60, kHome))
                                     : kmlTupleText(project(0, 60, kHome));
        EXPECT_TRUE(r.text.ends_with("\n" + last + "\r\n")) << r.text.substr(r.text.size() - 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlongRangeLine,
                         testing::Values(LongLineCase{"DigitsOneOver", '7', kLongLine + 1},
                                         LongLineCase{"BlanksOneOver", ' ', kLongLine + 1},
                                         LongLineCase{"NulsFarOver", '\0', kHugeLine}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongRangeLineValue, LeadingBlanksOfAValidValueConvertUpToTheBound) {
    ScratchDir dir{"rangeconv_hostile"};
    const std::string blanks(kLongLine - 3, ' ');
    const std::string longPath = writeRangeFile(dir, "60\r\n", blanks, "120\r\n30\r\n");
    const Outcome longKml = runRange(RangeWriter::Kml, longPath);
    const Outcome longOutline = runRange(RangeWriter::Outline, longPath);
    const std::string shortPath = dir.write("short.dat", "60\r\n120\r\n30\r\n");
    const Outcome shortKml = runRange(RangeWriter::Kml, shortPath);
    const Outcome shortOutline = runRange(RangeWriter::Outline, shortPath);

    // The same documents as with the bare value, but for the echo of the line as read.
    EXPECT_FALSE(longKml.failure);
    EXPECT_EQ(longKml.text, shortKml.text);
    EXPECT_FALSE(longOutline.failure);
    const std::string_view echo = "{               trk=1 - d= ";
    const std::size_t at = shortOutline.text.find(echo);
    ASSERT_NE(at, std::string::npos);
    const std::size_t blanksAt = at + echo.size();
    const std::string_view text = longOutline.text;
    ASSERT_EQ(text.size(), shortOutline.text.size() + blanks.size());
    EXPECT_EQ(text.substr(0, blanksAt), shortOutline.text.substr(0, blanksAt));
    EXPECT_EQ(text.find_first_not_of(' ', blanksAt), blanksAt + blanks.size());
    EXPECT_EQ(text.substr(blanksAt + blanks.size()), shortOutline.text.substr(blanksAt));
    EXPECT_NE(
        shortOutline.text.find("d= 120}\r\n" + outlineCoordText(project(1, 120, kHome)) + "\r\n"),
        std::string::npos);

    const std::string overlongPath = writeRangeFile(dir, "60\r\n ", blanks, "120\r\n30\r\n");
    EXPECT_EQ(runRange(RangeWriter::Kml, overlongPath).failure, kSecondLineTooLong);
    EXPECT_EQ(runRange(RangeWriter::Outline, overlongPath).failure, kSecondLineTooLong);
}

// ---------------------------------------------------------------------------------------------
// How much of a text the messages quote

struct ExcerptCase {
    const char* name;
    std::size_t size;   // of the bad text
    std::size_t quoted; // bytes of it in the message
    bool ellipsis;      // "..." after them
};

void PrintTo(const ExcerptCase& c, std::ostream* os) {
    *os << c.name;
}

const ExcerptCase kExcerpts[] = {
    {"Short", 20, 20, false},  {"BelowLimit", 39, 39, false}, {"AtLimit", 40, 40, false},
    {"OneOver", 41, 40, true}, {"TwoOver", 42, 40, true},     {"Long", 100000, 40, true},
};

class Excerpt : public testing::TestWithParam<ExcerptCase> {
  protected:
    // What the message must show of a bad text t.
    static std::string excerpt(const std::string& t) {
        const ExcerptCase& c = GetParam();
        return t.substr(0, c.quoted) + (c.ellipsis ? "..." : "");
    }

    // The data-check report of a layer whose first record has the comment line given.
    std::vector<std::string> reportsFor(const std::string& comment) {
        const std::string path = dir_.write("cover.out", "{ Layer 29 = all data }\r\n$TYPE=29\r\n" +
                                                             comment + "\r\n48.5+135.0\r\n");
        LayeredConversion job;
        job.path = path;
        job.outputName = "cover.kml";
        job.includeHome = false;
        std::vector<std::string> reports;
        StringOutput out;
        LayeredOutlineReader reader(out, [&](const std::string& m) { reports.push_back(m); });
        reader.write(job);
        return reports;
    }

    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(Excerpt, NumberMessages) {
    const std::string text = numberedText(GetParam().size);
    try {
        parseInteger(text);
        ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'" + excerpt(text) + "' is not a valid integer value");
    }
    try {
        parseDecimal(text);
        ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'" + excerpt(text) + "' is not a valid floating point value");
    }
}

TEST_P(Excerpt, RangeLineMessage) {
    const std::string text = numberedText(GetParam().size);
    const std::string path = dir_.write("d012.dat", "60\r\n" + text + "\r\n");
    for (RangeWriter writer : {RangeWriter::Outline, RangeWriter::Kml}) {
        SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
        EXPECT_EQ(runRange(writer, path).failure,
                  "'" + excerpt(text) + "' is not a valid integer value");
    }
}

TEST_P(Excerpt, PositionMessage) {
    // A position line without any sign after its first byte.
    std::string position = numberedText(GetParam().size);
    position[0] = '4';
    const std::string path = dir_.write("cover.out", "{ Layer 29 = all data }\r\n$TYPE=29\r\n"
                                                     "{ trk=000 d=050.0 }\r\n" +
                                                         position + "\r\n");
    LayeredConversion job;
    job.path = path;
    job.outputName = "cover.kml";
    StringOutput out;
    LayeredOutlineReader reader(out, nullptr);
    try {
        reader.write(job);
        ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'" + excerpt(position) + "' is not a valid position value");
    }
}

TEST_P(Excerpt, DataCheckReports) {
    // The comment lines are padded with digits to the size of the case, after their fields.
    const std::string padding = numberedText(GetParam().size - 19 + 1).substr(1);
    const std::string wrongAngle = "{ trk=005 d=050.0 }" + padding;
    const std::string noBrace = "x trk=000 d=050.0 }" + padding;
    ASSERT_EQ(wrongAngle.size(), GetParam().size);
    EXPECT_EQ(reportsFor(wrongAngle),
              std::vector<std::string>{"Not FOUND ANGLE Data! Need:0 Readed:5 in Line:4 : " +
                                       excerpt(wrongAngle)});
    EXPECT_EQ(reportsFor(noBrace), std::vector<std::string>{"BAD Squence! Need { line IN:4 : " +
                                                            excerpt(noBrace) + " ANGLE:0"});
}

INSTANTIATE_TEST_SUITE_P(Cases, Excerpt, testing::ValuesIn(kExcerpts),
                         [](const auto& info) { return std::string(info.param.name); });

// Control characters would go invisible or move the cursor: they are shown by their code, and
// the bound still counts the characters of the line, not those of the message.
struct ControlCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

const ControlCase kControls[] = {
    {"C0", "\0\x01\t\n\x1F"s, "\\x00\\x01\\x09\\x0A\\x1F"},
    {"DelAndUndefinedBytes", "\x7F\x81\x8D\x8F\x90\x9D", "\\x7F\\x81\\x8D\\x8F\\x90\\x9D"},
    {"PrintableKept", "\x80\x9F\xA0\xFF~ ", "\x80\x9F\xA0\xFF~ "},
    {"BoundInCharactersRead", std::string(41, '\x1B'),
     [] {
         std::string shown;
         for (int i = 0; i < 40; ++i)
             shown += "\\x1B";
         return shown + "...";
     }()},
};

class ControlCharacters : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlCharacters, AreShownByTheirCode) {
    EXPECT_EQ(messageExcerpt(GetParam().text), GetParam().shown);
    try {
        parseInteger(GetParam().text);
        ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'" + GetParam().shown + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlCharacters, testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// NUL and 8-bit bytes inside lines, through the core

struct BadByteLineCase {
    const char* name;
    std::string line;
    std::string quoted; ///< as the message shows it
};

void PrintTo(const BadByteLineCase& c, std::ostream* os) {
    *os << c.name;
}

const BadByteLineCase kBadByteLines[] = {
    {"NulAfterNumber", "120\0"s, "120\\x00"},
    {"NulInsideNumber",
     "1\0"
     "20"s,
     "1\\x0020"},
    {"NulFirst",
     "\0"
     "120"s,
     "\\x00120"},
    {"OnlyNul", "\0"s, "\\x00"},
    {"HighBytesAfterNumber", "12\x81\xA0\xFF", "12\\x81\xA0\xFF"},
    // A no-break space is no blank.
    {"NoBreakSpaceBeforeNumber",
     "\xA0"
     "120",
     "\xA0"
     "120"},
    {"NulAndHighBytes", "\x80\0\xFF\0"s, "\x80\\x00\xFF\\x00"},
};

class BadBytesInRangeLine : public testing::TestWithParam<BadByteLineCase> {
  protected:
    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(BadBytesInRangeLine, MessageAndEchoHoldTheBytesAsRead) {
    const std::string& line = GetParam().line;
    const std::string path = dir_.write("d012.dat", "60\r\n" + line + "\r\n30\r\n");
    const std::string message = "'" + GetParam().quoted + "' is not a valid integer value";
    for (RangeWriter writer : {RangeWriter::Outline, RangeWriter::Kml}) {
        SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
        const Outcome r = runRange(writer, path);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(*r.failure, message);
        EXPECT_EQ(r.failure->size(), message.size());
        if (writer == RangeWriter::Outline) {
            EXPECT_TRUE(r.text.ends_with("{               trk=1 - d= " + line + "}\r\n"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBytesInRangeLine, testing::ValuesIn(kBadByteLines),
                         [](const auto& info) { return std::string(info.param.name); });

// One layer of a layered file, 360 records: the given comment and position lines at bearing 0,
// plain ones after it.
std::string layerWithFirstRecord(const std::string& header, const std::string& comment,
                                 const std::string& position) {
    std::string text = header + "\r\n$TYPE=29\r\n" + comment + "\r\n" + position + "\r\n";
    for (int k = 1; k < 360; ++k) {
        char record[64];
        std::snprintf(record, sizeof record, "{ trk=%03d d=050.0 }\r\n48.%03d000+135.%03d000\r\n",
                      k, k, k);
        text += record;
    }
    return text;
}

struct LayeredBytesCase {
    const char* name;
    std::string header;
    std::string comment;
    std::string position;
    bool placemark;         // false: the header is none
    std::string firstTuple; // empty: the layer ends at bearing 0
    std::optional<std::string> failure;
    std::vector<std::string> reports;
};

void PrintTo(const LayeredBytesCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kHeader29 = "{ Layer 29 = all data }";

const LayeredBytesCase kLayeredBytes[] = {
    {"CommentBytesOutsideTheFields",
     kHeader29,
     "{ trk=000 d=050.0 }\0\x81\xA0\xFF"s,
     "48.5+135.0",
     true,
     "+135.0,48.5,0",
     std::nullopt,
     {}},
    {"PositionBytesKeptAndEscaped",
     kHeader29,
     "{ trk=000 d=050.0 }",
     "48.5\xA0\0&+135\x81<\xFF>"s,
     true,
     "+135\x81&lt;\xFF&gt;,48.5\xA0\0&amp;,0"s,
     std::nullopt,
     {}},
    {"NulBeforeTheSign",
     kHeader29,
     "{ trk=000 d=050.0 }",
     "\0+135.0"s,
     true,
     "+135.0,\0,0"s,
     std::nullopt,
     {}},
    {"NulAfterHeaderIsNoHeader",
     "{ Layer 29 = all data }\0"s,
     "{ trk=000 d=050.0 }",
     "48.5+135.0",
     false,
     "",
     std::nullopt,
     {}},
    {"HighByteAfterHeaderIsNoHeader",
     "{ Layer 29 = all data }\xA0",
     "{ trk=000 d=050.0 }",
     "48.5+135.0",
     false,
     "",
     std::nullopt,
     {}},
    {"NulInAngleField",
     kHeader29,
     "{ trk=0\0"
     "0 d=050.0 }"s,
     "48.5+135.0",
     true,
     "",
     "'0\\x000' is not a valid integer value",
     {}},
    {"NoBreakSpaceInDistanceField",
     kHeader29,
     "{ trk=000 d=\xA0"
     "50.0 }",
     "48.5+135.0",
     true,
     "",
     "'\xA0"
     "50.0' is not a valid floating point value",
     {}},
    {"NoBracePastNulAndHighBytes",
     kHeader29,
     "\0\xFF{ trk=000 d=050.0 }"s,
     "48.5+135.0",
     true,
     "",
     std::nullopt,
     {"BAD Squence! Need { line IN:4 : \\x00\xFF{ trk=000 d=050.0 } ANGLE:0"}},
    {"NoSignInEightBitPosition",
     kHeader29,
     "{ trk=000 d=050.0 }",
     "48.5\x80\0\xFF"s,
     true,
     "",
     "'48.5\x80\\x00\xFF' is not a valid position value",
     {}},
};

class BadBytesInLayeredFile : public testing::TestWithParam<LayeredBytesCase> {
  protected:
    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(BadBytesInLayeredFile, BytesAreKeptAsRead) {
    const LayeredBytesCase& c = GetParam();
    LayeredConversion job;
    job.path = dir_.write("cover.out", layerWithFirstRecord(c.header, c.comment, c.position));
    job.outputName = "cover.kml";
    job.includeHome = false;
    job.airport = "TEST";
    StringOutput out;
    std::vector<std::string> reports;
    LayeredOutlineReader reader(out, [&](const std::string& m) { reports.push_back(m); });
    std::optional<std::string> failure;
    try {
        reader.write(job);
    } catch (const ConversionError& e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(reports, c.reports);

    const Lines lines = splitLines(out.text());
    const std::size_t placemark = 10; // head, name and the one style
    ASSERT_GE(lines.size(), placemark + 2);
    if (!c.placemark) {
        EXPECT_EQ(lines.size(), placemark + 2) << "no placemark, just the tail";
        return;
    }
    ASSERT_GE(lines.size(), placemark + 6);
    EXPECT_EQ(lines[placemark + 1], "\t\t\t\t<name>TEST { Layer 29 = all data }</name>");
    if (c.firstTuple.empty()) {
        // Stopped at bearing 0: the placemark is left open or closed without a tuple.
        const std::size_t expected = failure ? placemark + 6 : placemark + 6 + 4 + 2;
        EXPECT_EQ(lines.size(), expected);
        EXPECT_EQ(lines[placemark + 5], "\t\t\t\t\t\t<coordinates>");
        return;
    }
    EXPECT_EQ(lines[placemark + 6], c.firstTuple);
    EXPECT_EQ(lines[placemark + 7], "+135.001000,48.001000,0");
    EXPECT_EQ(lines.size(), placemark + 6 + 360 + 4 + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBytesInLayeredFile, testing::ValuesIn(kLayeredBytes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A layered file cut at every byte

// The five layers in the order their styles are written.
struct Layer {
    int number;
    const char* header;
    const char* styleId;
    const char* colour;
};

const Layer kLayerTable[] = {
    {25, "{ Layer 25 = GND to 9999 ft }", "QELM25", "ff0000ff"},
    {26, "{ Layer 26 = 10000 to 19999 ft }", "QELM26", "ff00aaff"},
    {27, "{ Layer 27 = 20000 to 29999 ft }", "QELM27", "ffffaa55"},
    {28, "{ Layer 28 = above 30000 ft }", "QELM28", "ff00ff00"},
    {29, "{ Layer 29 = all data }", "QELM", "ff00ffff"},
};

const Layer& layer(int number) {
    return kLayerTable[number - 25];
}

Lines styleLines(const Layer& l) {
    return {"\t<Style id=\"" + std::string(l.styleId) + "\">",
            "\t\t<LineStyle>",
            "\t\t\t<color>" + std::string(l.colour) + "</color>",
            "\t\t\t<width>1</width>",
            "\t\t</LineStyle>",
            "\t</Style>"};
}

Lines placemarkStart(const Layer& l) {
    const std::string suffix = l.number == 29 ? "" : std::to_string(l.number);
    return {"\t\t\t<Placemark>",
            "\t\t\t\t<name>TEST " + std::string(l.header) + "</name>",
            "\t\t\t\t<styleUrl>#QELM" + suffix + "</styleUrl>",
            "\t\t\t\t<MultiGeometry>",
            "\t\t\t\t\t<LineString>",
            "\t\t\t\t\t\t<coordinates>"};
}

const Lines kPlacemarkEnd = {"\t\t\t\t\t\t</coordinates>", "\t\t\t\t\t</LineString>",
                             "\t\t\t\t</MultiGeometry>", "\t\t\t</Placemark>"};

void append(Lines& to, const Lines& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// The records of one layer in the generated file.
enum class Kind {
    Normal,     // "{ trk=kkk d=050.0 }" and a position
    Far,        // "{ trk=kkk d=450.0 }" and a position that must not count
    WrongAngle, // "{ trk=jjj d=050.0 }" with j != k: ends the layer with a report
    NoBrace,    // "x{ trk=kkk d=050.0 }": ends the layer with a report
};

enum class Role { Other, Header, Type, Comment, Position };

struct FileLine {
    std::string text;
    Role role = Role::Other;
    int k = 0;
    Kind kind = Kind::Normal;
    int angle = 0;             // of a comment line
    std::size_t separator = 0; // of a position line: where the longitude starts
    bool hasTuple = false;     // a far record: whether a tuple is there to repeat
    std::size_t before = 0;    // document lines written before the reader takes this line
};

// A file of layers together with the document the reader must make of it.
struct CutFixture {
    std::vector<FileLine> lines;
    Lines document;
    std::vector<std::size_t> start; // byte offset of each line
    std::string bytes;
    std::vector<std::pair<std::size_t, std::string>> reports; // line index, report
};

struct LayerPlan {
    int layer;
    bool ticked;
    std::string latPrefix; // "48." and such, a sign in front for the south
    char lonSign;
    std::vector<Kind> records; // fewer than 360 when a data check ends the layer
};

std::string pad3(int k) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", k);
    return text;
}

CutFixture makeCutFixture(const std::vector<LayerPlan>& plans) {
    CutFixture f;
    Lines& doc = f.document;
    doc = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2")"
        R"( xmlns:kml="http://www.opengis.net/kml/2.2" xmlns:atom="http://www.w3.org/2005/Atom">)",
        "<Document>", "\t<name>OUT Diagram - cover.kml</name>"};
    for (const Layer& l : kLayerTable)
        for (const LayerPlan& plan : plans)
            if (plan.layer == l.number && plan.ticked) {
                append(doc, styleLines(l));
                break;
            }

    auto add = [&](FileLine line) {
        line.before = doc.size();
        f.lines.push_back(std::move(line));
    };
    add({"{ sbsplotter coverage of TEST }"});
    for (const LayerPlan& plan : plans) {
        const Layer& l = layer(plan.layer);
        if (!plan.ticked) {
            // Its lines are lines like any other.
            add({l.header});
            add({"$TYPE=" + std::to_string(plan.layer)});
            for (std::size_t k = 0; k < plan.records.size(); ++k) {
                add({"{ trk=" + pad3(static_cast<int>(k)) + " d=050.0 }"});
                add({"48.000000+135.000000"});
            }
            continue;
        }
        add({l.header, Role::Header});
        append(doc, placemarkStart(l));
        add({"$TYPE=" + std::to_string(plan.layer), Role::Type});
        std::string lastTuple;
        for (std::size_t i = 0; i < plan.records.size(); ++i) {
            const int k = static_cast<int>(i);
            const Kind kind = plan.records[i];
            const std::string lat = plan.latPrefix + pad3(k) + "000";
            const std::string lon = plan.lonSign + std::string("135.") + pad3(k) + "000";
            FileLine comment{"", Role::Comment, k, kind, k};
            switch (kind) {
            case Kind::Normal:
                comment.text = "{ trk=" + pad3(k) + " d=050.0 }";
                break;
            case Kind::Far:
                comment.text = "{ trk=" + pad3(k) + " d=450.0 }";
                comment.hasTuple = !lastTuple.empty();
                break;
            case Kind::WrongAngle:
                comment.angle = k + 7;
                comment.text = "{ trk=" + pad3(k + 7) + " d=050.0 }";
                break;
            case Kind::NoBrace:
                comment.text = "x{ trk=" + pad3(k) + " d=050.0 }";
                break;
            }
            add(comment);
            if (kind == Kind::WrongAngle || kind == Kind::NoBrace) {
                const std::size_t line = f.lines.size() + 1; // 1-based, of the comment
                const std::string report =
                    kind == Kind::WrongAngle
                        ? "Not FOUND ANGLE Data! Need:" + std::to_string(k) +
                              " Readed:" + std::to_string(k + 7) +
                              " in Line:" + std::to_string(line) + " : " + comment.text
                        : "BAD Squence! Need { line IN:" + std::to_string(line) + " : " +
                              comment.text + " ANGLE:" + std::to_string(k);
                f.reports.emplace_back(f.lines.size() - 1, report);
                append(doc, kPlacemarkEnd);
                add({lat + lon}); // read by the scan now
                break;
            }
            if (kind == Kind::Far) {
                FileLine position{"0.000000+0.000000", Role::Position, k, kind};
                position.hasTuple = comment.hasTuple;
                add(position);
                if (!lastTuple.empty())
                    doc.push_back(lastTuple);
            } else {
                FileLine position{lat + lon, Role::Position, k, kind};
                position.separator = lat.size();
                add(position);
                lastTuple = lon + "," + lat + ",0";
                doc.push_back(lastTuple);
            }
            if (k == 359)
                append(doc, kPlacemarkEnd);
        }
    }
    add({"{ end of coverage }"});
    doc.insert(doc.end(), {"</Document>", "</kml>"});

    for (const FileLine& line : f.lines) {
        f.start.push_back(f.bytes.size());
        f.bytes += line.text + "\r\n";
    }
    return f;
}

std::vector<Kind> fullLayer(std::set<int> far = {}) {
    std::vector<Kind> records(360, Kind::Normal);
    for (int k : far)
        records[static_cast<std::size_t>(k)] = Kind::Far;
    return records;
}

struct CutResult {
    Lines document;
    std::optional<std::string> failure;
    std::vector<std::string> reports;
};

// What the reader must give for the file cut after `cut` bytes. It reads the lines before the
// line the cut falls in as usual; of that line it gets the first m bytes, and after them only
// empty lines (the end of the data).
CutResult expectedCut(const CutFixture& f, std::size_t cut) {
    std::size_t i = 0;
    while (i + 1 < f.lines.size() && f.start[i + 1] <= cut)
        ++i;
    const FileLine& line = f.lines[i];
    // A cut between CR and LF leaves a lone CR, which is dropped.
    const std::size_t m = std::min(cut - f.start[i], line.text.size());
    const std::string part = line.text.substr(0, m);
    const bool whole = m == line.text.size();

    CutResult r;
    for (const auto& [at, report] : f.reports)
        if (at < i)
            r.reports.push_back(report);
    const auto upTo = [&](std::size_t n) {
        return Lines(f.document.begin(), f.document.begin() + static_cast<std::ptrdiff_t>(n));
    };
    const Lines tail = {"</Document>", "</kml>"};
    const auto finished = [&](Lines lines) {
        lines.insert(lines.end(), tail.begin(), tail.end());
        return lines;
    };
    const std::string noInteger = "'' is not a valid integer value";
    const std::string noFloat = "'' is not a valid floating point value";
    // After the record of bearing k, the end of the data: a layer short of 360 bearings
    // reads an empty comment line next; the last bearing closes the layer.
    const auto endAfterRecord = [&](int k) {
        if (k < 359) {
            r.failure = noInteger;
        } else {
            append(r.document, kPlacemarkEnd);
            r.document = finished(r.document);
        }
    };

    switch (line.role) {
    case Role::Other:
        r.document = finished(upTo(line.before));
        break;
    case Role::Header:
        if (whole) {
            r.document = upTo(line.before + 6);
            r.failure = noInteger; // the empty comment line after an empty type line
        } else {
            r.document = finished(upTo(line.before)); // no header
        }
        break;
    case Role::Type:
        r.document = upTo(line.before);
        r.failure = noInteger;
        break;
    case Role::Comment: {
        // "{ trk=" ends at 6, the angle field takes 6 to 8, "d=" ends at 12, the distance
        // field 12 to 16; a comment without its brace has everything one further on.
        const std::size_t shift = line.kind == Kind::NoBrace ? 1 : 0;
        if (m < 7 + shift) {
            r.document = upTo(line.before);
            r.failure = noInteger;
            break;
        }
        if (m < 13 + shift) {
            r.document = upTo(line.before);
            r.failure = noFloat;
            break;
        }
        // "450.0" is 440 or more from its third digit on; "4", "45" and all of "050.0" not.
        const bool far = line.kind == Kind::Far && m >= 15;
        if (far) {
            // The position line is read and dropped, the last tuple repeated.
            r.document = upTo(line.before + (line.hasTuple ? 1 : 0));
            endAfterRecord(line.k);
            break;
        }
        if (line.kind == Kind::WrongAngle || line.kind == Kind::NoBrace) {
            const std::string lineNumber = std::to_string(i + 2);
            r.reports.push_back(line.kind == Kind::WrongAngle
                                    ? "Not FOUND ANGLE Data! Need:" + std::to_string(line.k) +
                                          " Readed:" + std::to_string(line.angle) +
                                          " in Line:" + lineNumber + " : " + part
                                    : "BAD Squence! Need { line IN:" + lineNumber + " : " + part +
                                          " ANGLE:" + std::to_string(line.k));
            r.document = finished(upTo(line.before + 4)); // the placemark closed
            break;
        }
        r.document = upTo(line.before);
        r.failure = "'' is not a valid position value";
        break;
    }
    case Role::Position:
        if (line.kind == Kind::Far) {
            r.document = upTo(line.before + (line.hasTuple ? 1 : 0));
        } else if (m <= line.separator) {
            r.document = upTo(line.before);
            r.failure = "'" + part + "' is not a valid position value";
            break;
        } else {
            // The longitude as far as it got.
            r.document = upTo(line.before);
            r.document.push_back(part.substr(line.separator) + "," +
                                 part.substr(0, line.separator) + ",0");
            if (whole) {
                EXPECT_EQ(r.document.back(), f.document[line.before]); // sound fixture
            }
        }
        endAfterRecord(line.k);
        break;
    }
    return r;
}

CutResult convertLayered(const std::string& path, const std::set<int>& ticked) {
    LayeredConversion job;
    job.path = path;
    job.outputName = "cover.kml";
    job.ticked = {false, false, false, false, false};
    for (int number : ticked)
        job.ticked[static_cast<std::size_t>(number - 25)] = true;
    job.includeHome = false;
    job.airport = "TEST";
    StringOutput out;
    CutResult r;
    LayeredOutlineReader reader(out, [&r](const std::string& m) { r.reports.push_back(m); });
    try {
        reader.write(job);
    } catch (const ConversionError& e) {
        r.failure = e.message();
    }
    r.document = splitLines(out.text());
    return r;
}

TEST(LayeredFileCut, EveryCutGivesThePartialDocumentOrTheConversionError) {
    // Two short layers that data checks end, two full ones, and an unticked one in between.
    const std::vector<LayerPlan> plans = {
        {26, true, "51.", '-', {Kind::Normal, Kind::Far, Kind::NoBrace}},
        {25, true, "48.", '+', fullLayer()},
        {27, false, "0.", '+', {Kind::Normal, Kind::Normal}},
        {28, true, "-33.", '+', fullLayer({0, 1, 358, 359})},
        {29, true, "52.", '+', {Kind::Far, Kind::Normal, Kind::WrongAngle}},
    };
    const std::set<int> ticked = {25, 26, 28, 29};
    const CutFixture f = makeCutFixture(plans);
    ScratchDir dir{"rangeconv_hostile"};

    // The uncut file first: the document every cut is a part of.
    const CutResult whole = convertLayered(dir.write("cover.out", f.bytes), ticked);
    ASSERT_EQ(whole.failure, std::nullopt);
    ASSERT_EQ(whole.document, f.document);
    ASSERT_EQ(whole.reports.size(), 2u);
    ASSERT_EQ(whole.reports[0], f.reports[0].second);
    ASSERT_EQ(whole.reports[1], f.reports[1].second);

    // Bearings in the middle of a full layer all behave alike: a few of them stand for all.
    const auto cutsIn = [](const FileLine& line) {
        const bool record = line.role == Role::Comment || line.role == Role::Position;
        return !record || line.k < 3 || line.k > 356 || line.k % 90 == 45;
    };
    std::size_t cuts = 0;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        if (!cutsIn(f.lines[i]))
            continue;
        const std::size_t end = i + 1 < f.lines.size() ? f.start[i + 1] : f.bytes.size() + 1;
        for (std::size_t cut = f.start[i]; cut < end; ++cut, ++cuts) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes, in line " +
                         std::to_string(i + 1) + ": " + f.lines[i].text);
            const CutResult expected = expectedCut(f, cut);
            const CutResult got =
                convertLayered(dir.write("cut.out", f.bytes.substr(0, cut)), ticked);
            ASSERT_EQ(got.failure, expected.failure);
            ASSERT_EQ(got.reports, expected.reports);
            ASSERT_EQ(got.document, expected.document);
        }
    }
    EXPECT_GT(cuts, 1000u);
}

// ---------------------------------------------------------------------------------------------
// Layers without a single position

struct FarLayerCase {
    int layer;
    int firstReal; // bearings before it are far
    int lastReal;  // bearings after it are far; lastReal < firstReal: all far
};

TEST(FarLayers, NoCoordinatesBeforeTheFirstRealPositionAndRepeatsAfterTheLast) {
    // Far distances written in every form the field allows; far positions that could never
    // be split, which must not matter since they are not read into a tuple.
    const char* const farFields[] = {"440.0", "  440", "999.9", "4.4E2", "450.0"};
    const char* const farPositions[] = {"0.000000+0.000000", "", "no position", "-", "+"};
    const FarLayerCase cases[] = {
        {25, 10, 349},  // far at both ends
        {26, 1, 358},   // the first and the last far
        {27, 359, 359}, // one tuple, the last bearing
        {28, 0, 0},     // one real position, then far to the end
        {29, 1, 0},     // all far
    };
    std::string text = "{ sbsplotter coverage of TEST }\r\n";
    Lines expected = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2")"
        R"( xmlns:kml="http://www.opengis.net/kml/2.2" xmlns:atom="http://www.w3.org/2005/Atom">)",
        "<Document>", "\t<name>OUT Diagram - cover.kml</name>"};
    for (const Layer& l : kLayerTable)
        append(expected, styleLines(l));
    for (const FarLayerCase& c : cases) {
        const Layer& l = layer(c.layer);
        text += std::string(l.header) + "\r\n$TYPE=" + std::to_string(c.layer) + "\r\n";
        append(expected, placemarkStart(l));
        std::string last;
        for (int k = 0; k < 360; ++k) {
            const bool real = k >= c.firstReal && k <= c.lastReal;
            const std::string lat = std::to_string(c.layer) + "." + pad3(k);
            const std::string lon = "+135." + pad3(k);
            if (real) {
                text += "{ trk=" + pad3(k) + " d=050.0 }\r\n" + lat + lon + "\r\n";
                last = lon + "," + lat + ",0";
            } else {
                text += "{ trk=" + pad3(k) + " d=" + farFields[k % 5] + " }\r\n" +
                        farPositions[k % 5] + "\r\n";
            }
            if (!last.empty())
                expected.push_back(last);
        }
        append(expected, kPlacemarkEnd);
    }
    expected.insert(expected.end(), {"</Document>", "</kml>"});

    ScratchDir dir{"rangeconv_hostile"};
    const CutResult r = convertLayered(dir.write("cover.out", text), {25, 26, 27, 28, 29});
    EXPECT_EQ(r.failure, std::nullopt);
    EXPECT_TRUE(r.reports.empty());
    EXPECT_EQ(r.document, expected);
}

// ---------------------------------------------------------------------------------------------
// Random bytes: what a video or a disk image picked by mistake holds

struct RandomCase {
    const char* name;
    std::size_t size;
    std::string dropped; ///< bytes taken out of the random stream
    std::optional<std::string> layeredFailure;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

const RandomCase kRandomCases[] = {
    // A byte 26 comes within a few hundred bytes and ends the file.
    {"AsTheyCome", std::size_t{4} << 20, "", std::nullopt},
    // Without it the layered reader goes through every line, none of them a header.
    {"NoEndMarker", std::size_t{4} << 20, "\x1a", std::nullopt},
    {"NoLineEnd", std::size_t{3} << 20, "\x1a\n",
     "Line 1 is longer than 1048576 bytes: not a layered outline file"},
};

std::string randomBytes(const RandomCase& c) {
    std::mt19937 random(20261224);
    std::string bytes;
    bytes.reserve(c.size);
    while (bytes.size() < c.size) {
        const char b = static_cast<char>(random() & 0xFF);
        if (c.dropped.find(b) == std::string::npos)
            bytes += b;
    }
    return bytes;
}

// Short, and nothing in it that a dialog or a terminal would not show.
void expectReadable(const std::string& message) {
    EXPECT_LE(message.size(), 200u) << message;
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << message;
}

class RandomBytes : public testing::TestWithParam<RandomCase> {
  protected:
    ScratchDir dir_{"rangeconv_hostile"};
};

TEST_P(RandomBytes, RangeWritersStopWithAReadableMessage) {
    const std::string path = dir_.write("d012.dat", randomBytes(GetParam()));
    const bool oneLine = GetParam().dropped.find('\n') != std::string::npos;
    for (RangeWriter writer : {RangeWriter::Outline, RangeWriter::Kml}) {
        SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
        const Outcome r = runRange(writer, path);
        ASSERT_TRUE(r.failure);
        if (oneLine)
            EXPECT_EQ(*r.failure, "Line 1 is longer than 1048576 bytes: not a range file");
        else
            EXPECT_TRUE(r.failure->ends_with("' is not a valid integer value")) << *r.failure;
        expectReadable(*r.failure);
    }
}

TEST_P(RandomBytes, LayeredReaderFindsNoLayer) {
    const CutResult r =
        convertLayered(dir_.write("cover.out", randomBytes(GetParam())), {25, 26, 27, 28, 29});
    EXPECT_EQ(r.failure, GetParam().layeredFailure);
    EXPECT_TRUE(r.reports.empty());
    if (!GetParam().layeredFailure) {
        ASSERT_FALSE(r.document.empty());
        EXPECT_EQ(r.document.back(), "</kml>");
        EXPECT_EQ(std::count(r.document.begin(), r.document.end(), "\t\t\t<Placemark>"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomBytes, testing::ValuesIn(kRandomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The same bytes through the rangeconv binary: Windows-1252 in, UTF-8 out

using CliRun = ProgramRun;

class HostileCli : public testing::Test {
  protected:
    void SetUp() override {
        binary_ = converterBinary();
        ASSERT_FALSE(binary_.empty());
    }

    // Runs rangeconv in the scratch folder, where the inputs are.
    CliRun run(const std::vector<std::string>& args) {
        RunSettings settings;
        settings.cwd = dir_.path();
        settings.captures = dir_.path();
        return runProgram(binary_, args, settings);
    }

    ScratchDir dir_{"rangeconv_hostile_cli"};
    fs::path binary_;
};

TEST_F(HostileCli, RangeLineBytesReachTheMessageAsUtf8AndTheOutlineAsRead) {
    const std::string line = "12\0\x81\xA0\xFF\x80"s;
    dir_.write("d012.dat", "60\r\n" + line + "\r\n");
    const std::string message =
        "rangeconv: d012.dat: '12\\x00\\x81\xC2\xA0\xC3\xBF\xE2\x82\xAC' is not a valid "
        "integer value\n"s;
    const CliRun outline = run({"out", "d012.dat", "--time", "2013-06-21T14:05:33"});
    EXPECT_EQ(outline.exitCode, 1);
    EXPECT_EQ(outline.err, message);
    EXPECT_TRUE(outline.out.ends_with("{               trk=1 - d= " + line + "}\r\n"))
        << outline.out;

    const CliRun kml = run({"kml", "d012.dat", "--time", "2013-06-21T14:05:33"});
    EXPECT_EQ(kml.exitCode, 1);
    EXPECT_EQ(kml.err, message);
}

TEST_F(HostileCli, LongLineGivesAShortMessage) {
    // 40 of the characters quoted, each two bytes in UTF-8: the bound is in characters as read.
    const std::string line(kLongLine, '\xE9');
    dir_.write("d012.dat", "60\r\n" + line + "\r\n");
    std::string quotedText;
    for (int i = 0; i < 40; ++i)
        quotedText += "\xC3\xA9";
    const CliRun r = run({"kml", "d012.dat"});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_LT(r.err.size(), 1000u);
    EXPECT_EQ(r.err, "rangeconv: d012.dat: '" + quotedText + "...' is not a valid integer value\n");
}

TEST_F(HostileCli, LayeredBytesReachTheDocumentAndTheReportAsUtf8) {
    std::string text =
        layerWithFirstRecord(kHeader29, "{ trk=000 d=050.0 }", "48.5\xA0\0&+135\x81<\xFF\x80"s);
    text += "{ Layer 25 = GND to 9999 ft }\r\n$TYPE=25\r\n";
    text += "\0\xFF{ trk=000 d=050.0 }\r\n"s;
    dir_.write("cover.out", text);
    const CliRun r = run({"layers", "cover.out", "--layers", "25,29", "--no-home"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "rangeconv: cover.out: BAD Squence! Need { line IN:726 : "
                     "\\x00\xC3\xBF{ trk=000 d=050.0 } ANGLE:0\n"s);
    const std::string tuple = "\r\n+135\xC2\x81&lt;\xC3\xBF\xE2\x82\xAC,48.5\xC2\xA0\0&amp;,0\r\n"
                              "+135.001000,48.001000,0\r\n"s;
    EXPECT_NE(r.out.find(tuple), std::string::npos) << r.out;
}

} // namespace
} // namespace rangeconv
