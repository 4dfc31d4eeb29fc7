/*
 * Checks how one line of SBS text is sorted into Position, Other or Malformed, and which values a
 * Position line leaves in a PositionReport. Most tests take the valid line that Line builds,
 * replace one or two fields, and pass the joined text to readSbsLine, so a failure points at the
 * changed field. Further tests hold sbsLineFault, isPositionLine and withoutByteOrderMark to the
 * same lines or to similar ones. The tests share no changing state, but some call the reader
 * repeatedly in a chosen order or with the same report, to show that an earlier line does not
 * colour a later one.
 */
#include "survey/sbs_message.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace rangeconv::survey {
namespace {

// A position line as dump1090 writes it, with fields to replace: field n (1-based) is
// fields[n - 1].
struct Line {
    // Other tests rely on these exact defaults: type 3, an empty field 11, and a generated time
    // (fields 7 and 8) that differs from the logged one (fields 9 and 10). Changing one of them
    // also means changing the expected values and the byte offsets further down.
    std::string fields[22] = {"MSG",        "3",
                              "1",          "1",
                              "4CA2D6",     "1",
                              "2008/11/28", "14:53:50.594",
                              "2008/11/28", "14:58:51.153",
                              "",           "37000",
                              "",           "",
                              "51.45735",   "-1.02826",
                              "",           "",
                              "0",          "0",
                              "0",          "0"};
    // Returns the same object so that calls chain within one expression, as in Line().set(7,
    // "").set(8, "").text(). The index is not checked: n must be 1 to 22. The value goes in
    // unescaped, so a comma in it would add a field.
    Line& set(int n, std::string value) {
        fields[n - 1] = std::move(value);
        return *this;
    }
    // Joins the 22 fields with 21 commas and adds no line end; tests that need a CR or blanks
    // append them.
    std::string text() const {
        std::string t = fields[0];
        for (int i = 1; i < 22; ++i)
            t += "," + fields[i];
        return t;
    }
};

// The LL suffix matters: 1227884030 * 1000 does not fit a 32-bit int. The last 594 are the
// milliseconds, which lets tests derive other times, such as kTime - 594 for a line without a
// fraction.
constexpr std::int64_t kTime = 1227884030LL * 1000 + 594; // 2008-11-28 14:53:50.594

TEST(SbsMessage, AirbornePosition) {
    PositionReport r;
    ASSERT_EQ(readSbsLine(Line().text(), r), SbsLineKind::Position);
    EXPECT_EQ(r.icao, 0x4CA2D6u);
    EXPECT_EQ(r.timeMs, kTime);
    // Compared exactly, not within a tolerance: the reader must give the same double that the
    // compiler makes of the same digits.
    EXPECT_EQ(r.lat, 51.45735);
    EXPECT_EQ(r.lon, -1.02826);
    EXPECT_TRUE(r.hasAltitude);
    EXPECT_EQ(r.altitudeFt, 37000);
    EXPECT_FALSE(r.onGround);
}

TEST(SbsMessage, Kinds) {
    struct Case {
        const char* name;
        std::string line;
        SbsLineKind kind;
    };
    // Since this text starts with "MSG,", good.substr(4) is all after the first comma and
    // good.substr(3) keeps that comma. The cases use both to put another message type in front of
    // otherwise valid fields.
    const std::string good = Line().text();
    // The cases also fix which check wins. A MSG line needs 22 fields even when its type carries
    // no position, so MSG,8 with 21 fields is Malformed, while STA, CLK and the like are Other
    // with far fewer. MLAT may have 22 or 25 fields, not 23, 24 or 26. A missing latitude or
    // longitude gives Other, but one that is filled and unreadable gives Malformed. An address
    // with a leading ~ is Other; one with a stray letter is Malformed.
    const Case cases[] = {
        {"CR LF", good + "\r", SbsLineKind::Position},
        {"empty", "", SbsLineKind::Other},
        {"just CR", "\r", SbsLineKind::Other},
        {"selection",
         "SEL,,333,1234,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,BAW12",
         SbsLineKind::Other},
        {"new id", "ID,,,,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,BAW12",
         SbsLineKind::Other},
        {"new aircraft", "AIR,,333,1234,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594",
         SbsLineKind::Other},
        {"status", "STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153,2008/11/28,14:58:51.153,RM",
         SbsLineKind::Other},
        {"clock", "CLK,,,,,,2008/11/28,14:58:51.153,2008/11/28,14:58:51.153", SbsLineKind::Other},
        {"status without fields", "STA", SbsLineKind::Other},
        {"identification",
         "MSG,1,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,BAW12   ,,,,,,,,,,,0",
         SbsLineKind::Other},
        {"velocity", Line().set(2, "4").set(12, "").set(15, "").set(16, "").text(),
         SbsLineKind::Other},
        {"all-call reply",
         "MSG,8,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,,,,,,,,,,,,0",
         SbsLineKind::Other},
        {"a type that carries no position, with a position anyway", Line().set(2, "5").text(),
         SbsLineKind::Other},
        {"airborne without a position yet", Line().set(15, "").set(16, "").text(),
         SbsLineKind::Other},
        {"only the latitude", Line().set(16, "").text(), SbsLineKind::Other},
        {"an address that is not ICAO", Line().set(5, "~4CA2D6").text(), SbsLineKind::Other},
        {"unknown message type", "XYZ," + good.substr(4), SbsLineKind::Malformed},
        {"lower-case type", "msg," + good.substr(4), SbsLineKind::Malformed},
        {"MSG alone", "MSG", SbsLineKind::Malformed},
        {"binary", std::string("\x01\x02\xff", 3), SbsLineKind::Malformed},
        {"21 fields", good.substr(0, good.rfind(',')), SbsLineKind::Malformed},
        {"23 fields", good + ",0", SbsLineKind::Malformed},
        {"21 fields of a type without position",
         "MSG,8,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,,,,,,,,,,,0",
         SbsLineKind::Malformed},
        {"two lines run together", good + good, SbsLineKind::Malformed},
        {"a field past the longest line", Line().set(11, std::string(kMaxSbsLineBytes, 'A')).text(),
         SbsLineKind::Malformed},
        {"transmission type not a number", Line().set(2, "x").text(), SbsLineKind::Malformed},
        {"transmission type empty", Line().set(2, "").text(), SbsLineKind::Malformed},
        {"address not hex", Line().set(5, "4CA2G6").text(), SbsLineKind::Malformed},
        {"address too long", Line().set(5, "4CA2D60").text(), SbsLineKind::Malformed},
        {"address empty", Line().set(5, "").text(), SbsLineKind::Malformed},
        {"latitude not a number", Line().set(15, "51.4x").text(), SbsLineKind::Malformed},
        {"latitude nan", Line().set(15, "nan").text(), SbsLineKind::Malformed},
        {"longitude inf", Line().set(16, "-inf").text(), SbsLineKind::Malformed},
        {"longitude two points", Line().set(16, "1.0.2").text(), SbsLineKind::Malformed},
        {"latitude a sign alone", Line().set(15, "-").text(), SbsLineKind::Malformed},
        {"latitude two signs", Line().set(15, "+-5").text(), SbsLineKind::Malformed},
        {"altitude with a fraction", Line().set(12, "37000.0").text(), SbsLineKind::Malformed},
        {"altitude not a number", Line().set(12, "FL370").text(), SbsLineKind::Malformed},
        {"altitude beyond 32 bits", Line().set(12, "99999999999").text(), SbsLineKind::Malformed},
        {"on-ground flag 2", Line().set(22, "2").text(), SbsLineKind::Malformed},
        {"23 fields of MLAT", "MLAT" + good.substr(3) + ",0", SbsLineKind::Malformed},
        {"24 fields of MLAT", "MLAT" + good.substr(3) + ",0,0", SbsLineKind::Malformed},
        {"26 fields of MLAT", "MLAT" + good.substr(3) + ",0,0,0,0", SbsLineKind::Malformed},
        {"25 fields of MSG", good + ",0,0,0", SbsLineKind::Malformed},
        {"MLAT alone", "MLAT", SbsLineKind::Malformed},
        {"MLAT of a type without position",
         "MLAT,4,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:53:50.594,,,420,90,,,0,,,,,0",
         SbsLineKind::Other},
        {"a byte order mark inside a stream", "\xEF\xBB\xBF" + good, SbsLineKind::Malformed},
        {"GNSS height with two H", Line().set(12, "40025HH").text(), SbsLineKind::Malformed},
        {"GNSS H alone", Line().set(12, "H").text(), SbsLineKind::Malformed},
        {"GNSS H first", Line().set(12, "H40025").text(), SbsLineKind::Malformed},
        {"GNSS height with a fraction", Line().set(12, "40025.5H").text(), SbsLineKind::Malformed},
        {"GNSS sign and H", Line().set(12, "-H").text(), SbsLineKind::Malformed},
        {"a blank inside the last field", Line().set(22, "0 0").text(), SbsLineKind::Malformed},
        {"blanks alone", " \t \r ", SbsLineKind::Other},
        // One CR at most is the line's end: another is a byte of the last field.
        {"a CR, blanks and a CR", good + "\r \r", SbsLineKind::Malformed},
        {"a CR, blanks, a CR and blanks", good + "\r \r \t", SbsLineKind::Malformed},
        {"date with dashes", Line().set(7, "2008-11-28").text(), SbsLineKind::Malformed},
        {"month 13", Line().set(7, "2008/13/28").text(), SbsLineKind::Malformed},
        {"30 February", Line().set(7, "2008/02/30").text(), SbsLineKind::Malformed},
        {"29 February of 2023", Line().set(7, "2023/02/29").text(), SbsLineKind::Malformed},
        {"29 February of 1900", Line().set(7, "1900/02/29").text(), SbsLineKind::Malformed},
        {"hour 24", Line().set(8, "24:00:00.000").text(), SbsLineKind::Malformed},
        {"a point without digits", Line().set(8, "14:53:50.").text(), SbsLineKind::Malformed},
        {"a fraction with a letter", Line().set(8, "14:53:50.5x4").text(), SbsLineKind::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case, so nothing read from an earlier line is at hand.
        PositionReport r;
        // EXPECT rather than ASSERT, so one wrong case does not hide the results of those after
        // it.
        EXPECT_EQ(readSbsLine(c.line, r), c.kind) << c.line;
    }
}

TEST(SbsMessage, Fields) {
    struct Case {
        const char* name;
        std::string line;
        std::int64_t timeMs;
        bool hasAltitude;
        std::int32_t altitudeFt;
        bool onGround;
    };
    // Fractions are scaled by their digit count and cut, not rounded: ".5" is 500 ms, hence kTime
    // - 94, and ".594999" stays 594 ms. Times before 1970 are negative, so 23:59:59 on 1969/12/31
    // is -1000. Type 2 means on the ground even when field 22 says 0, whereas type 3 depends on
    // the flag, where both -1 and 1 count as set. A trailing H on the altitude is accepted and the
    // number before it is kept as it stands.
    const Case cases[] = {
        {"logged time when the generated one is missing", Line().set(7, "").set(8, "").text(),
         1227884331LL * 1000 + 153, true, 37000, false},
        {"logged time when the generated pair lacks its date", Line().set(7, "").text(),
         1227884331LL * 1000 + 153, true, 37000, false},
        {"logged time when the generated pair lacks its time", Line().set(8, "").text(),
         1227884331LL * 1000 + 153, true, 37000, false},
        {"the generated time wins", Line().text(), kTime, true, 37000, false},
        {"no fraction", Line().set(8, "14:53:50").text(), kTime - 594, true, 37000, false},
        {"one digit of fraction", Line().set(8, "14:53:50.5").text(), kTime - 94, true, 37000,
         false},
        {"six digits of fraction, cut to milliseconds", Line().set(8, "14:53:50.594999").text(),
         kTime, true, 37000, false},
        {"a leap day", Line().set(7, "2024/02/29").set(8, "00:00:00.000").text(),
         1709164800LL * 1000, true, 37000, false},
        {"a leap day of 2000", Line().set(7, "2000/02/29").set(8, "23:59:59.999").text(),
         951868799LL * 1000 + 999, true, 37000, false},
        {"the last second before 1970", Line().set(7, "1969/12/31").set(8, "23:59:59").text(),
         -1000, true, 37000, false},
        {"no altitude", Line().set(12, "").text(), kTime, false, 0, false},
        {"negative altitude", Line().set(12, "-1200").text(), kTime, true, -1200, false},
        {"altitude with a plus", Line().set(12, "+1200").text(), kTime, true, 1200, false},
        {"on the ground by the flag -1", Line().set(12, "").set(22, "-1").text(), kTime, false, 0,
         true},
        {"on the ground by the flag 1", Line().set(22, "1").text(), kTime, true, 37000, true},
        {"flag empty", Line().set(22, "").text(), kTime, true, 37000, false},
        {"surface position", Line().set(2, "2").set(12, "").set(22, "").text(), kTime, false, 0,
         true},
        {"surface position with an altitude and the flag clear",
         Line().set(2, "2").set(12, "25").set(22, "0").text(), kTime, true, 25, true},
        {"transmission type written 03", Line().set(2, "03").text(), kTime, true, 37000, false},
        {"GNSS height", Line().set(12, "40025H").text(), kTime, true, 40025, false},
        {"GNSS height below the ellipsoid", Line().set(12, "-75H").text(), kTime, true, -75, false},
        {"GNSS height with a plus", Line().set(12, "+1200H").text(), kTime, true, 1200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionReport r;
        // ASSERT ends the whole test at the first line that is not a Position, because the fields
        // compared below mean nothing unless the line was read.
        ASSERT_EQ(readSbsLine(c.line, r), SbsLineKind::Position) << c.line;
        EXPECT_EQ(r.timeMs, c.timeMs);
        EXPECT_EQ(r.hasAltitude, c.hasAltitude);
        // Where the line has no altitude, the table's 0 is only a filler, so the number is
        // compared only when the report claims to have one.
        if (c.hasAltitude) {
            EXPECT_EQ(r.altitudeFt, c.altitudeFt);
        }
        EXPECT_EQ(r.onGround, c.onGround);
    }
}

// Which time a line has: a pair counts when both its fields are filled, the generated one
// first; a line with neither is a report without a time.
TEST(SbsMessage, TimesWhereThePairsAreFilled) {
    // This is 301 seconds and some milliseconds from kTime, so the result shows clearly which of
    // the two pairs was used.
    constexpr std::int64_t kLogged = 1227884331LL * 1000 + 153; // 14:58:51.153
    struct Case {
        const char* name;
        std::string line;
        bool hasTime;
        std::int64_t timeMs;
    };
    // A pair with one empty half counts as absent, not as malformed. Halves are not combined
    // across pairs either: with the generated date and the logged time alone, the line is still a
    // Position but has no time.
    const Case cases[] = {
        {"both pairs", Line().text(), true, kTime},
        {"the logged pair alone", Line().set(7, "").set(8, "").text(), true, kLogged},
        {"the generated pair alone", Line().set(9, "").set(10, "").text(), true, kTime},
        {"neither", Line().set(7, "").set(8, "").set(9, "").set(10, "").text(), false, 0},
        {"halves of both", Line().set(8, "").set(9, "").text(), false, 0},
        {"a half generated pair, no logged one", Line().set(8, "").set(9, "").set(10, "").text(),
         false, 0},
        // dump1090's first lines: no ids either.
        {"the first dump1090s", "MSG,3,,,4B1908,,,,,,,2525,,,33.96693,-118.25598,,,0,0,0,0", false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionReport r;
        // No case expects 99, so a reader that claimed a time without storing one would fail the
        // comparison below.
        r.timeMs = 99;
        ASSERT_EQ(readSbsLine(c.line, r), SbsLineKind::Position) << c.line;
        EXPECT_EQ(r.hasTime, c.hasTime);
        // For a line without a time the test makes no demand on timeMs; hasTime has to be looked
        // at first.
        if (c.hasTime) {
            EXPECT_EQ(r.timeMs, c.timeMs);
        }
    }
    // A pair that is filled and does not parse stays malformed, whatever the other holds.
    for (const std::string& line :
         {Line().set(7, "2008-11-28").text(), Line().set(7, "").set(10, "14:58").text(),
          Line().set(8, "").set(9, "28/11/2008").text()}) {
        // The first line has a perfectly good logged pair, yet its bad generated date is not
        // passed over in favour of it. In the other two the generated pair is incomplete, so the
        // logged pair is the one read, and its short time or reversed date makes the line
        // Malformed.
        PositionReport r;
        EXPECT_EQ(readSbsLine(line, r), SbsLineKind::Malformed) << line;
    }
}

// mlat-client's lines: the SBS fields, then three more that are read past.
TEST(SbsMessage, MlatLines) {
    // Counts 25 fields: the on-ground flag is the 0 just before the 5, and "5,0.43,17" are fields
    // 23 to 25.
    const std::string extended =
        "MLAT,3,1,1,A76E37,1,2016/03/10,21:05:12.112,2016/03/10,21:05:12.112,,36000,451,268,"
        "40.02917,-75.51219,-64,,0,0,0,0,5,0.43,17";
    // Cutting at ",5,0.43,17" leaves exactly 22 fields, the shorter form an MLAT line may take.
    // Both forms must give the same report.
    const std::string plain = extended.substr(0, extended.rfind(",5,0.43,17"));
    for (const std::string& line : {extended, plain, extended + "\r", plain + " \t\r"}) {
        SCOPED_TRACE(line);
        PositionReport r;
        ASSERT_EQ(readSbsLine(line, r), SbsLineKind::Position);
        EXPECT_TRUE(r.mlat);
        EXPECT_EQ(r.icao, 0xA76E37u);
        EXPECT_EQ(r.lat, 40.02917);
        EXPECT_EQ(r.lon, -75.51219);
        EXPECT_EQ(r.altitudeFt, 36000);
        EXPECT_FALSE(r.onGround);
        EXPECT_TRUE(r.hasTime);
    }
    // The on-ground flag is field 22, not the line's last.
    PositionReport r;
    std::string grounded = extended;
    // The search text ",0,5," spans the end of field 21, all of field 22 and the start of field
    // 23, so only the flag changes from 0 to -1. The line still ends in 17, which a reader taking
    // the last field as the flag would trip over.
    grounded.replace(grounded.rfind(",0,5,"), 5, ",-1,5,");
    ASSERT_EQ(readSbsLine(grounded, r), SbsLineKind::Position);
    EXPECT_TRUE(r.onGround);
    // The three extra fields are never parsed: anything goes in them.
    ASSERT_EQ(readSbsLine(plain + ",x,,y?", r), SbsLineKind::Position);
    ASSERT_EQ(readSbsLine(Line().text(), r), SbsLineKind::Position);
    // The report was last filled from MLAT lines, so this holds only if reading a MSG line clears
    // the mark again.
    EXPECT_FALSE(r.mlat);
}

// Blanks and tabs at the end, before the CR or after it, are a logger's: the line reads as
// without them.
TEST(SbsMessage, BlanksAtTheEnd) {
    const std::string good = Line().text();
    PositionReport expected;
    ASSERT_EQ(readSbsLine(good, expected), SbsLineKind::Position);
    // Each ending holds at most one CR, with blanks or tabs on either side of it. Two CRs make a
    // line Malformed, as the cases in Kinds show.
    for (const char* end : {" ", "\t", "  \t ", " \r", "\r ", "\t\r\t", " \t\r \t"}) {
        // Printed with escapes, since tabs and CRs would be invisible in the trace or disturb it.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        PositionReport r;
        ASSERT_EQ(readSbsLine(good + end, r), SbsLineKind::Position);
        // The longitude shows that the fields in the middle are untouched, and the flag that the
        // field next to the blanks is.
        EXPECT_EQ(r.lon, expected.lon);
        EXPECT_EQ(r.onGround, expected.onGround);
        // The last field is read without them.
        ASSERT_EQ(readSbsLine(Line().set(22, "-1").text() + end, r), SbsLineKind::Position);
        // The flag has to be -1 here: with the default 0, a reader that took an unreadable last
        // field as clear would pass unnoticed.
        EXPECT_TRUE(r.onGround);
    }
}

// Every malformed line says why: which field and what it should be, or what is wrong with
// the line as a whole; a line that reads says nothing.
TEST(SbsMessage, Faults) {
    struct Case {
        const char* name;
        std::string line;
        // Empty means the line has no fault, which covers Other lines as well as Position lines.
        std::string fault;
    };
    const std::string good = Line().text();
    // Field faults give the 1-based number, the name and the quoted text; faults of the whole
    // line, such as a wrong field count, name no field. The form of a value is judged before its
    // range: '14:53' is not HH:MM:SS, while '24:00:00' has the form but is no time of day. In
    // quoted text the control bytes 01 and 02 come out as \x01 and \x02, while bytes from 0x80 up,
    // such as those of a byte order mark, pass unchanged.
    const Case cases[] = {
        {"latitude", Line().set(15, "abc").text(), "field 15 (latitude): 'abc' is not a number"},
        {"longitude", Line().set(16, "nan").text(), "field 16 (longitude): 'nan' is not a number"},
        {"21 fields", good.substr(0, good.rfind(',')), "21 fields, 22 expected"},
        {"23 fields", good + ",0", "23 fields, 22 expected"},
        {"MSG alone", "MSG", "1 field, 22 expected"},
        {"MLAT of 24 fields", "MLAT" + good.substr(3) + ",0,0", "24 fields, 22 or 25 expected"},
        {"address", Line().set(5, "XYZ").text(),
         "field 5 (aircraft address): 'XYZ' is not 1 to 6 hex digits"},
        {"address empty", Line().set(5, "").text(), "field 5 (aircraft address) is empty"},
        {"date", Line().set(7, "2016-03-10").text(),
         "field 7 (date): '2016-03-10' is not YYYY/MM/DD"},
        {"no such day", Line().set(7, "2023/02/29").text(),
         "field 7 (date): '2023/02/29' is no day of the calendar"},
        {"time", Line().set(8, "14:53").text(),
         "field 8 (time): '14:53' is not HH:MM:SS or HH:MM:SS.fff"},
        {"no such time", Line().set(8, "24:00:00").text(),
         "field 8 (time): '24:00:00' is no time of day"},
        {"logged date", Line().set(7, "").set(9, "10.03.2016").text(),
         "field 9 (date logged): '10.03.2016' is not YYYY/MM/DD"},
        {"logged time", Line().set(8, "").set(10, "14.58.51.153").text(),
         "field 10 (time logged): '14.58.51.153' is not HH:MM:SS or HH:MM:SS.fff"},
        {"on ground", Line().set(22, "2").text(), "field 22 (on ground): '2' is not -1, 0 or 1"},
        {"altitude", Line().set(12, "FL370").text(),
         "field 12 (altitude): 'FL370' is not a whole number of feet"},
        {"altitude beyond 32 bits", Line().set(12, "99999999999").text(),
         "field 12 (altitude): '99999999999' is out of range"},
        {"GNSS height beyond 32 bits", Line().set(12, "99999999999H").text(),
         "field 12 (altitude): '99999999999H' is out of range"},
        {"transmission type", Line().set(2, "x").text(),
         "field 2 (transmission type): 'x' is not a number"},
        {"transmission type empty", Line().set(2, "").text(),
         "field 2 (transmission type) is empty"},
        {"message type", "FOO" + good.substr(3), "'FOO' is no SBS message type"},
        {"binary", std::string("\x01\x02\xff", 3), "'\\x01\\x02\xff' is no SBS message type"},
        {"a byte order mark inside a stream", "\xEF\xBB\xBF" + good,
         "'\xEF\xBB\xBFMSG' is no SBS message type"},
        {"longer than a line can be", Line().set(11, std::string(kMaxSbsLineBytes, 'A')).text(),
         "longer than 64 KiB"},
        // A field is quoted as messages quote: cut after 40 characters.
        {"a long field", Line().set(15, std::string(50, '9') + "x").text(),
         "field 15 (latitude): '" + std::string(40, '9') + "...' is not a number"},
        {"fine", good, ""},
        {"fine without a time", Line().set(7, "").set(8, "").set(9, "").set(10, "").text(), ""},
        {"no position yet", Line().set(15, "").set(16, "").text(), ""},
        {"another type",
         "STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153,2008/11/28,14:58:51.153,RM", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sbsLineFault(c.line), c.fault);
        PositionReport r;
        // Ties the two functions together: a fault text must exist exactly when readSbsLine
        // answers Malformed. A new check in one of them needs its counterpart in the other.
        EXPECT_EQ(readSbsLine(c.line, r) == SbsLineKind::Malformed, !c.fault.empty());
    }
}

TEST(SbsMessage, PositionLines) {
    struct Case {
        std::string line;
        bool position;
    };
    // Only the first two fields decide: MSG or MLAT, then a type that reads as 2 or 3, with 03
    // allowed. The rest is not looked at, so a true answer does not promise that readSbsLine will
    // accept the line; "MSG,3" is true here although it has 2 fields.
    const Case cases[] = {
        {Line().text(), true}, {Line().set(2, "2").set(15, "x").text(), true},
        {"MSG,3", true},       {"MSG,3\r", true},
        {"MSG,03,junk", true}, {"MLAT,3,1,1,A76E37", true},
        {"MLAT,2,", true},     {Line().set(2, "4").text(), false},
        {"MSG,", false},       {"MSG,x,3", false},
        {"MSG3,", false},      {"STA,3,1", false},
        {"msg,3,", false},     {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPositionLine(c.line), c.position) << c.line;
}

TEST(SbsMessage, ByteOrderMark) {
    // Callers have to strip the mark themselves at the start of a stream, because readSbsLine
    // treats a line that begins with one as Malformed.
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBFMSG,3"), "MSG,3");
    // Only one mark is taken off; a second one stays as part of the text.
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFMSG"), "\xEF\xBB\xBFMSG");
    // Two of the three bytes are not a mark, so nothing is removed.
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBBMSG"), "\xEF\xBBMSG");
    EXPECT_EQ(withoutByteOrderMark(""), "");
}

// Lines one after another, each date read as it stands whatever the line before held: the same
// date again, one a byte apart, one that does not exist after one that does.
TEST(SbsMessage, DatesInTurn) {
    struct Step {
        const char* date;
        std::int64_t timeMs; ///< 0: malformed
    };
    // The order of the steps is the test, so they should not be sorted or thinned out. Each
    // invalid date follows a valid one that is close to it and is followed by a valid one again:
    // 2008/02/30 must not borrow the result of 2008/02/28, nor spoil the next reading of it. For
    // 1969/12/31 the sum is -86400000 + 53630594 = -32769406.
    const Step steps[] = {
        {"2008/11/28", 1227884030594},
        {"2008/11/28", 1227884030594},
        {"2008/11/29", 1227970430594},
        {"2008/11/28", 1227884030594},
        {"2008/11/08", 1226156030594},
        {"2008/02/28", 1204210430594},
        {"2008/02/30", 0},
        {"2008/02/28", 1204210430594},
        {"2024/02/29", 1709218430594},
        {"2023/02/29", 0},
        {"2024/03/01", 1709304830594},
        {"2024/13/01", 0},
        {"2024/03/01", 1709304830594},
        {"1969/12/31", -32769406},
        {"1969/12/3x", 0},
        {"1969/12/31", -32769406},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.date);
        PositionReport r;
        const SbsLineKind kind = readSbsLine(Line().set(7, step.date).text(), r);
        // Zero is free to stand for malformed because each line keeps the time 14:53:50.594: whole
        // days add multiples of 1000, so the 594 ms can never cancel out to 0.
        if (step.timeMs == 0) {
            EXPECT_EQ(kind, SbsLineKind::Malformed);
            continue;
        }
        ASSERT_EQ(kind, SbsLineKind::Position);
        EXPECT_EQ(r.timeMs, step.timeMs);
    }
}

TEST(SbsMessage, Addresses) {
    // One to six hex digits in either case are accepted, and leading zeros make no difference:
    // "000001" and "1" are the same address. Zero is read like any other value.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"000001", 1}, {"1", 1}, {"abcdef", 0xABCDEF}, {"FFFFFF", 0xFFFFFF}, {"0", 0}};
    for (const auto& [text, icao] : cases) {
        PositionReport r;
        ASSERT_EQ(readSbsLine(Line().set(5, text).text(), r), SbsLineKind::Position) << text;
        EXPECT_EQ(r.icao, icao) << text;
    }
}

// The numbers are read by hand where that is exact: every text must give from_chars's value,
// whether the hand path or the library's takes it.
TEST(SbsMessage, DegreesAsFromChars) {
    // The fixed seed makes a failure come back on the next run of the same build.
    std::mt19937_64 random(20240501);
    // The range goes beyond 90 and 180 degrees on purpose of coverage: a latitude of 150 must
    // still read as a Position, so the reader passes on the number as written.
    std::uniform_real_distribution<double> value(-200, 200);
    std::uniform_int_distribution<int> decimals(0, 17);
    for (int i = 0; i < 100000; ++i) {
        // Large enough: a sign, three digits, a point and 17 decimals make 22 characters, plus the
        // terminating zero.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals(random), value(random));
        std::string field = text;
        // Now and then forms the hand path leaves to the library: exponents, long digit runs,
        // a point last.
        const std::size_t digitsStart = field[0] == '-' ? 1 : 0;
        // Three of every ten texts are altered, and the other seven stay as printed.
        switch (i % 10) {
        case 0:
            field += "e-1";
            break;
        case 1:
            field.insert(digitsStart, "000000000000000");
            break;
        case 2:
            // Keeps the point and drops what follows, so "12.345" becomes "12.". A text printed
            // with no decimals has no point and is left alone.
            if (field.find('.') != std::string::npos)
                field.erase(field.find('.') + 1);
            break;
        default:
            break;
        }
        double expected = 0;
        const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), expected);
        ASSERT_EQ(ec, std::errc()) << field;
        // from_chars stops quietly at the first character it cannot use, so the end pointer is
        // checked to be sure that the expected value stands for the whole text.
        ASSERT_EQ(ptr, field.data() + field.size()) << field;
        PositionReport r;
        ASSERT_EQ(readSbsLine(Line().set(15, field).set(16, field).text(), r),
                  SbsLineKind::Position)
            << field;
        // Bit for bit, the sign of zero included.
        EXPECT_EQ(std::signbit(r.lat), std::signbit(expected)) << field;
        EXPECT_EQ(r.lat, expected) << field;
        EXPECT_EQ(r.lon, expected) << field;
    }
    PositionReport r;
    // Kept out of the loop because from_chars refuses a leading plus, so it could not supply the
    // expected value for "+5.".
    ASSERT_EQ(readSbsLine(Line().set(15, ".5").set(16, "+5.").text(), r), SbsLineKind::Position);
    EXPECT_EQ(r.lat, 0.5);
    EXPECT_EQ(r.lon, 5.0);
}

// Lines longer than the masks hold are scanned byte by byte: the same answers.
TEST(SbsMessage, LongLines) {
    // Put into field 11, this stretches the line from 103 to 403 characters and pushes the
    // altitude, position and flag far from the start. The content of field 11 itself has no effect
    // on the result.
    const std::string pad(300, ' ');
    struct Case {
        std::string line;
        SbsLineKind kind;
    };
    // The field count must hold for long lines too. Field 11 starts at offset 67 and its padding
    // ends at 367, so cutting at 340 leaves only 11 fields. One comma too many is Malformed even
    // for type 4, which would otherwise be Other.
    const Case cases[] = {
        {Line().set(11, pad).text(), SbsLineKind::Position},
        {Line().set(11, pad).text() + ",0", SbsLineKind::Malformed},
        {Line().set(11, pad).text().substr(0, 340), SbsLineKind::Malformed},
        {Line().set(2, "4").set(11, pad).text(), SbsLineKind::Other},
        {Line().set(2, "4").set(11, pad).text() + ",", SbsLineKind::Malformed},
    };
    for (const Case& c : cases) {
        PositionReport r;
        EXPECT_EQ(readSbsLine(c.line, r), c.kind) << c.line.size();
    }
    PositionReport r;
    ASSERT_EQ(readSbsLine(Line().set(11, pad).text(), r), SbsLineKind::Position);
    EXPECT_EQ(r.icao, 0x4CA2D6u);
    // The position lies behind the padding and the address and time before it, so together they
    // show that fields on both sides are found at the right place.
    EXPECT_EQ(r.lat, 51.45735);
    EXPECT_EQ(r.lon, -1.02826);
    EXPECT_EQ(r.timeMs, kTime);
}

// Every length around the chunks the commas are looked for in, and a comma at every place.
TEST(SbsMessage, EveryLength) {
    for (std::size_t length = 20; length <= 200; ++length) {
        // Field 11 takes up what the length asks for.
        const std::string base = Line().set(11, "").text();
        // The line with an empty field 11 is 103 characters long, so shorter lengths are skipped
        // and the checks run from 103 to 200.
        if (length < base.size())
            continue;
        const std::string line = Line().set(11, std::string(length - base.size(), 'x')).text();
        // Guards the arithmetic above: if the filler were miscounted, the loop would pass without
        // having tried the length it names.
        ASSERT_EQ(line.size(), length);
        PositionReport r;
        EXPECT_EQ(readSbsLine(line, r), SbsLineKind::Position) << length;
        EXPECT_EQ(r.lon, -1.02826) << length;
        for (std::size_t at = 0; at < line.size(); ++at) {
            // No other field contains an x, so this picks out exactly the filler of field 11. At
            // length 200 those are the 97 places from offset 67 to 163.
            if (line[at] != 'x')
                continue;
            std::string extra = line;
            // Replacing a character instead of inserting one keeps the length the same while the
            // count rises to 23 fields. The line is Malformed only if the reader sees the comma at
            // that very place.
            extra[at] = ',';
            EXPECT_EQ(readSbsLine(extra, r), SbsLineKind::Malformed) << length << " " << at;
        }
    }
}

} // namespace
} // namespace rangeconv::survey
