// The survey's documents from hand-made results: the layered outline record by record, the
// range file, the notes, the summary, and the earlier result competing with the new one.

#include "survey/sbs_message.h"
#include "survey/survey_command.h"
#include "survey/survey_writers.h"

#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rangeconv::survey {
namespace {

namespace fs = std::filesystem;
using testing_support::Lines;
using testing_support::splitLines;

const fs::path kData = RANGECONV_TEST_DATA;

// Sydney: a station south of the equator and east of Greenwich.
constexpr coverage::Station kSydney{-33.9461, 151.1772};
// The line the outline writes for a bucket without data: the station's own position, in the form
// of every position line. The latitude has six decimals, and the longitude's sign stands where a
// separator would be.
constexpr const char* kSydneyPosition = "-33.946100+151.177200";

// Bearing, distance and place are set as given and none is worked out from the others, so a row
// can test rounding or the cap with values that need not agree. All four arguments are doubles:
// swapping two of them still compiles. The other fields keep their defaults.
FarthestPosition at(double bearing, double distanceNm, double lat, double lon) {
    FarthestPosition p;
    p.bearing = bearing;
    p.distanceNm = distanceNm;
    p.lat = lat;
    p.lon = lon;
    return p;
}

// The bearing is padded with zeros to three digits and the distance with spaces to five
// characters, so the fields stay in the same columns: 9.96 rounds to " 10.0" and 0.04 to "  0.0".
// A distance of 440 must come out as 440.0, since that is the value an empty bucket carries.
TEST(SurveyWriters, RecordLinesHaveTheFieldsTheReaderCuts) {
    struct Case {
        int bearing;
        double distanceNm;
        const char* line;
    };
    const Case cases[] = {
        {0, 223.0, "{ trk=000 d=223.0 }"}, {7, 23.44, "{ trk=007 d= 23.4 }"},
        {45, 9.96, "{ trk=045 d= 10.0 }"}, {180, 0.04, "{ trk=180 d=  0.0 }"},
        {359, 440, "{ trk=359 d=440.0 }"}, {99, 439.9, "{ trk=099 d=439.9 }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outlineRecordLine(c.bearing, c.distanceNm), c.line) << c.line;
}

// The latitude has no plus sign and no padding (5.1 gives "5.100000"), while the longitude has
// both, so -0.459278 gives "-000.459278". The longitude's sign is the only thing between the two
// numbers and must be there for positive values too.
TEST(SurveyWriters, PositionLinesSignTheLongitudeWithThreeDigits) {
    struct Case {
        double lat;
        double lon;
        const char* line;
    };
    const Case cases[] = {
        {51.469222, -0.459278, "51.469222-000.459278"},
        {52.209462, 135.064496, "52.209462+135.064496"},
        {-33.123456, 151.2, "-33.123456+151.200000"},
        {-33.9, -70.5, "-33.900000-070.500000"},
        {5.1, -180, "5.100000-180.000000"},
        {-89.5, 180, "-89.500000+180.000000"},
        // What rounds to zero has no sign: "-0.000000" would read as a sign error.
        {-0.0000001, -0.0000004, "0.000000+000.000000"},
        {89.9999996, 9.9999996, "90.000000+010.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outlinePositionLine(c.lat, c.lon), c.line) << c.line;
}

// A result with a few buckets filled, and what each bucket's record must say.
struct Placed {
    // An index from 0 to 4, written as layer 25 to 29 in the outline.
    int layer;
    // Rounded to the nearest degree to find the bucket: 10.2 falls in bucket 10, and 359.7 goes
    // round to bucket 0.
    double bearing;
    // The distance before any cap. The outline stops at 439.9, but the range file and the summary
    // use this value as it is.
    double distanceNm;
    double lat;
    double lon;
    // The two lines expected in the outline for this bucket. They are written out by hand rather
    // than built with the functions under test.
    const char* record;
    const char* position;
};

// No two rows share a layer and a bucket, so every row is the farthest of its bucket and must show
// up in the output. An offer fills one layer only, which is why the 612.3 NM point stands here for
// layer 3 and again for layer 4. Layer 1 is left empty for the summary's "no data". The outline,
// range and summary tests all read these rows, so a changed row changes what each of them expects.
const Placed kPlaced[] = {
    {0, 10.2, 50.26, -33.2, 151.4, "{ trk=010 d= 50.3 }", "-33.200000+151.400000"},
    // 359.5 and above are bucket 0.
    {4, 359.7, 223.04, -30.2311111, 151.1772, "{ trk=000 d=223.0 }", "-30.231111+151.177200"},
    // 440 NM and more: 439.9, the true position kept.
    {3, 200.0, 612.3, -43.4, 147.0, "{ trk=200 d=439.9 }", "-43.400000+147.000000"},
    {4, 200.0, 612.3, -43.4, 147.0, "{ trk=200 d=439.9 }", "-43.400000+147.000000"},
    {4, 201.0, 439.96, -40.7, 147.1, "{ trk=201 d=439.9 }", "-40.700000+147.100000"},
    {4, 90.0, 439.94, -33.2, 160.0, "{ trk=090 d=439.9 }", "-33.200000+160.000000"},
    {4, 92.0, 0.04, -33.9461, 151.1773, "{ trk=092 d=  0.0 }", "-33.946100+151.177300"},
    {4, 94.0, 12.5, -33.95, 151.4, "{ trk=094 d= 12.5 }", "-33.950000+151.400000"},
    {4, 95.0, 12.49, -33.96, 151.4, "{ trk=095 d= 12.5 }", "-33.960000+151.400000"},
    // Across the antimeridian.
    {2, 100.0, 400.0, -35.0, -179.5, "{ trk=100 d=400.0 }", "-35.000000-179.500000"},
};

// The common starting point of the writer tests: the rows of kPlaced offered one by one, with
// counts and times that the notes and the summary quote.
SurveyResult placedResult(const StationView& view) {
    SurveyResult result(view);
    for (const Placed& p : kPlaced)
        result.farthest.offer(p.layer, at(p.bearing, p.distanceNm, p.lat, p.lon));
    // Filled by position: lines, position reports, counted, malformed, beyond range, not
    // confirmed, aircraft. The numbers add up, 640 + 3 + 20 + 137 = 800. The MLAT and untimed
    // counts are not given and stay zero, so their parts of the notes and the summary are left out
    // unless a test sets them.
    result.counts = {1200, 800, 640, 3, 20, 137, 12};
    result.firstTimeMs = 1227883930594; // 2008-11-28 14:52:10.594
    // The .999 shows that the notes cut the fraction off: they must say 14:59:59, where rounding
    // would give 15:00:00.
    result.lastTimeMs = 1227970799999;  // 2008-11-29 14:59:59.999
    return result;
}

// Range limit and confirmation are left at their defaults, which the notes below show as 500 NM
// and confirmed. The station is given as text because the notes print it as it was typed,
// "-33.9461" and not "-33.946100".
SurveyOrigin sydneyOrigin() {
    SurveyOrigin origin;
    origin.inputs = {"day1.log", "standard input"};
    origin.latText = "-33.9461";
    origin.lonText = "151.1772";
    return origin;
}

// The tests below pick lines out of this list by index: 1 to 5 are the notes that vary with the
// origin and the times, 7 is the line of what was not counted. A line added in the middle shifts
// those indices.
const Lines kSydneyNotes = {
    "{ rangeconv survey: the farthest position reports per bearing and altitude band }",
    "{ Station Latitude=-33.9461 Longitude=151.1772 }",
    "{ Log day1.log }",
    "{ Log standard input }",
    "{ Counted within 500 NM, each report confirmed by another of its aircraft }",
    "{ Reports from 2008-11-28 14:52:10 to 2008-11-29 14:59:59 }",
    "{ Lines 1200, position reports 800, counted 640 }",
    "{ Not counted: 3 malformed, 20 beyond range, 137 not confirmed }",
    "{ Aircraft 12 }",
};

// The whole document is compared, line by line. After the 9 notes each layer has a header, a type
// line, two lines for each of 360 buckets and an end line: 9 + 5 * 723 = 3624 lines.
TEST(SurveyWriters, OutlineHoldsEveryBucketOfEveryLayer) {
    const StationView view(kSydney);
    StringOutput out;
    writeSurveyOutline(placedResult(view), kSydney, sydneyOrigin(), out);

    Lines expected = kSydneyNotes;
    // Finds the row for a layer and bucket while the loops below go through all of them. The
    // pointers stay good because kPlaced lives as long as the program.
    std::map<std::pair<int, int>, const Placed*> filled;
    for (const Placed& p : kPlaced)
        filled[{p.layer, bucketOf(p.bearing)}] = &p;
    for (int layer = 0; layer < 5; ++layer) {
        expected.emplace_back(kLayers[static_cast<std::size_t>(layer)].header);
        expected.push_back("$TYPE=" + std::to_string(25 + layer));
        for (int k = 0; k < 360; ++k) {
            if (const auto it = filled.find({layer, k}); it != filled.end()) {
                expected.emplace_back(it->second->record);
                expected.emplace_back(it->second->position);
                continue;
            }
            // A bucket without data is written as 440.0 NM at the station's position. Real
            // distances are held to 439.9 so that none can be taken for this mark.
            char record[32];
            std::snprintf(record, sizeof record, "{ trk=%03d d=440.0 }", k);
            expected.emplace_back(record);
            expected.emplace_back(kSydneyPosition);
        }
        // Closes every layer, the last one included.
        expected.emplace_back("-1");
    }
    EXPECT_EQ(splitLines(out.text()), expected);
}

// Each case starts from the same result and differs only in its origin and in what its change
// does, so a difference in the notes comes from one of those two.
TEST(SurveyWriters, NotesSayWhereTheSurveyCameFrom) {
    struct Case {
        const char* name;
        SurveyOrigin origin;
        // May be empty, in which case the result is used as it stands.
        std::function<void(SurveyResult&)> change; // to placedResult's
        Lines notes;                               // between the first line and the line count
        // Most cases leave the causes as they are and take this default; only the case that passes
        // over MLAT positions has a line of its own.
        std::string notCounted = kSydneyNotes[7];
    };
    SurveyOrigin live;
    live.live = "[::1]:30003";
    live.latText = "51.47";
    live.lonText = "-0.4543";
    live.merged = "coverage.out";
    live.maxRangeNm = 250.5;
    live.confirm = false;
    SurveyOrigin oddName = sydneyOrigin();
    // The bytes C3 A9 are one accented letter in UTF-8 and must become the single byte E9. The
    // line feed must become a question mark, or the note would break into two lines. Setting the
    // list anew also drops the second log.
    oddName.inputs = {"caf\xC3\xA9\nx.log"};
    SurveyOrigin withMlat = sydneyOrigin();
    withMlat.mlat = true;
    const auto noTime = [](SurveyResult& r) {
        r.firstTimeMs.reset();
        r.lastTimeMs.reset();
    };
    // The count is captured by value, because the returned function is called long after this one
    // has returned.
    const auto untimed = [](std::uint64_t n) {
        return [n](SurveyResult& r) { r.counts.untimed = n; };
    };
    // Indices 1 to 5 of the notes: the station, the two logs, the rule of counting and the time
    // span. The end iterator is one past the last.
    const Lines logs(kSydneyNotes.begin() + 1, kSydneyNotes.begin() + 6);
    const auto logsAnd = [&](std::string note) {
        Lines notes = logs;
        notes.push_back(std::move(note));
        return notes;
    };
    const Case cases[] = {
        {"logs", sydneyOrigin(), {}, logs},
        {"live_merged_unconfirmed",
         live,
         [&](SurveyResult& r) {
             // With nothing counted and no times the note is "No report counted". The last case
             // also has no times but keeps its 640 counted reports, and must say "No report with a
             // time counted" instead.
             noTime(r);
             r.counts.counted = 0;
         },
         {"{ Station Latitude=51.47 Longitude=-0.4543 }", "{ Live [::1]:30003 }",
          "{ Merged coverage.out }", "{ Counted within 250.5 NM, unconfirmed }",
          "{ No report counted }"}},
        // Windows-1252 like the rest of the outline, and one line whatever the name holds.
        {"name_in_code_page",
         oddName,
         {},
         {"{ Station Latitude=-33.9461 Longitude=151.1772 }", "{ Log caf\xE9?x.log }",
          kSydneyNotes[4], kSydneyNotes[5]}},
        {"mlat_counted",
         withMlat,
         {},
         {kSydneyNotes[1], kSydneyNotes[2], kSydneyNotes[3],
          "{ Counted within 500 NM, each report confirmed by another of its aircraft, MLAT "
          "positions included }",
          kSydneyNotes[5]}},
        {"mlat_passed_over", sydneyOrigin(), [](SurveyResult& r) { r.counts.mlat = 45; }, logs,
         "{ Not counted: 3 malformed, 20 beyond range, 137 not confirmed, 45 MLAT }"},
        {"untimed", sydneyOrigin(), untimed(612),
         logsAnd("{ 612 position reports had no time; confirmed by order }")},
        {"one untimed", sydneyOrigin(), untimed(1),
         logsAnd("{ 1 position report had no time; confirmed by order }")},
        {"untimed_unconfirmed",
         live,
         untimed(3),
         {"{ Station Latitude=51.47 Longitude=-0.4543 }", "{ Live [::1]:30003 }",
          "{ Merged coverage.out }", "{ Counted within 250.5 NM, unconfirmed }", kSydneyNotes[5],
          "{ 3 position reports had no time }"}},
        // The span is of the reports with a time.
        {"every_counted_report_untimed",
         sydneyOrigin(),
         [&](SurveyResult& r) {
             noTime(r);
             // As many as there are position reports, so not one of them had a time.
             r.counts.untimed = 800;
         },
         {kSydneyNotes[1], kSydneyNotes[2], kSydneyNotes[3], kSydneyNotes[4],
          "{ No report with a time counted }",
          "{ 800 position reports had no time; confirmed by order }"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StationView view(kSydney);
        SurveyResult result = placedResult(view);
        if (c.change)
            c.change(result);
        StringOutput out;
        // The station passed here is Sydney even for the live case, whose texts say 51.47 and
        // -0.4543. The expected note holds the texts, so it must come from the origin and not from
        // the coordinates.
        writeSurveyOutline(result, kSydney, c.origin, out);
        const Lines lines = splitLines(out.text());
        ASSERT_GE(lines.size(), c.notes.size() + 4);
        EXPECT_EQ(lines.front(), kSydneyNotes.front());
        EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 1 + c.notes.size()), c.notes);
        EXPECT_EQ(lines[c.notes.size() + 1], "{ Lines 1200, position reports 800, counted " +
                                                 std::to_string(result.counts.counted) + " }");
        EXPECT_EQ(lines[c.notes.size() + 2], c.notCounted);
        // The layer's header in its exact place shows that no further note has slipped in before
        // it.
        EXPECT_EQ(lines[c.notes.size() + 4], "{ Layer 25 = GND to 9999 ft }");
    }
}

// One line for each bearing from 0 to 359, with 0 where there is no data. Only the last layer
// counts: the points at bearing 10 in layer 25 and at bearing 100 in layer 27 leave their lines at
// 0.
TEST(SurveyWriters, RangeFileIsLayer29InWholeMiles) {
    const StationView view(kSydney);
    StringOutput out;
    writeSurveyRange(placedResult(view), out);
    Lines expected(360, "0");
    expected[0] = "223";
    expected[200] = "612"; // no cap: the range file has no mark for no data but 0
    expected[201] = "440";
    expected[90] = "440";
    // 0.04 NM would round to 0 and be read as an empty bearing, so the smallest distance written
    // is 1.
    expected[92] = "1"; // a position by the station is still data
    // 12.5 goes up to 13, while rounding halves to the even number would give 12. The next line,
    // 12.49, shows that anything below the half goes down.
    expected[94] = "13";
    expected[95] = "12";
    EXPECT_EQ(splitLines(out.text()), expected);
}

// Distances appear here without the outline's cap, so layers 28 and 29 say 612.3 NM. The bearing
// is that of the position itself, 10.2, and not its bucket's 10.
TEST(SurveyWriters, SummaryCountsLayersAndQuotesMalformedLines) {
    const StationView view(kSydney);
    SurveyResult result = placedResult(view);
    // Each entry is the input's name, the line number, the text and the reason. The second reason
    // comes from the real check, which quotes the line itself, so the expected summary holds that
    // quote twice. A quote is cut after 40 characters of the line, and the control byte counts as
    // one of them although it is shown as four.
    result.firstMalformed = {
        {"day1.log", 17, "MSG,3,1", "3 fields, 22 expected"},
        {"standard input", 2, "bell\x07 and a line longer than forty characters in all",
         sbsLineFault("bell\x07 and a line longer than forty characters in all")},
    };
    const Lines expected = {
        "1,200 lines, 800 position reports, 640 counted",
        "not counted: 3 malformed, 20 beyond range, 137 not confirmed",
        "12 aircraft seen",
        "layer 25 GND to 9999 ft: 1 bearing with data, farthest 50.3 NM at bearing 10.2",
        "layer 26 10000 to 19999 ft: no data",
        "layer 27 20000 to 29999 ft: 1 bearing with data, farthest 400.0 NM at bearing 100.0",
        "layer 28 above 30000 ft: 1 bearing with data, farthest 612.3 NM at bearing 200.0",
        "layer 29 all data: 7 bearings with data, farthest 612.3 NM at bearing 200.0",
        "day1.log:17: malformed line 'MSG,3,1': 3 fields, 22 expected",
        "standard input:2: malformed line 'bell\\x07 and a line longer than forty chara...': "
        "'bell\\x07 and a line longer than forty chara...' is no SBS message type",
    };
    // A null pointer stands for no earlier result, and the summary then has no line about one.
    EXPECT_EQ(surveySummary(result, nullptr), expected);
}

// The counts' lines of the summary: a cause only where it counted something, a count of one
// with its noun in the singular.
TEST(SurveyWriters, SummaryCountLines) {
    struct Case {
        const char* name;
        SurveyCounts counts;
        // Decides only whether the line about reports without a time ends in "confirmed by order".
        bool confirm;
        Lines lines; // before the layers
    };
    // Every position report that is not passed over as MLAT is taken as counted: 2,400 less 1,234
    // leaves 1,166. Reports without a time still count, so 9,000 untimed of 9,000 leaves all 9,000
    // counted.
    const auto counts = [](std::uint64_t lines, std::uint64_t positions, std::uint64_t mlat,
                           std::uint64_t untimed) {
        SurveyCounts n;
        n.lines = lines;
        n.positionReports = positions;
        n.counted = positions - mlat;
        n.mlat = mlat;
        n.untimed = untimed;
        n.aircraft = 1;
        return n;
    };
    const Case cases[] = {
        {"one of each",
         counts(1, 1, 0, 0),
         true,
         {"1 line, 1 position report, 1 counted",
          "not counted: 0 malformed, 0 beyond range, 0 not confirmed", "1 aircraft seen"}},
        {"MLAT passed over",
         counts(5000, 2400, 1234, 0),
         true,
         {"5,000 lines, 2,400 position reports, 1,166 counted",
          "not counted: 0 malformed, 0 beyond range, 0 not confirmed, 1,234 MLAT",
          "1 aircraft seen"}},
        {"without a time",
         counts(26880, 9000, 0, 9000),
         true,
         {"26,880 lines, 9,000 position reports, 9,000 counted",
          "not counted: 0 malformed, 0 beyond range, 0 not confirmed",
          "9,000 position reports had no time; confirmed by order", "1 aircraft seen"}},
        {"one without a time, unconfirmed",
         counts(3, 2, 0, 1),
         false,
         {"3 lines, 2 position reports, 2 counted",
          "not counted: 0 malformed, 0 beyond range, 0 not confirmed",
          "1 position report had no time", "1 aircraft seen"}},
    };
    const StationView view(kSydney);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyResult result(view);
        result.counts = c.counts;
        const Lines summary = surveySummary(result, nullptr, c.confirm);
        // The result has no points and no malformed lines to quote, so exactly one "no data" line
        // for each of the five layers follows the count lines.
        ASSERT_EQ(summary.size(), c.lines.size() + 5);
        EXPECT_EQ(Lines(summary.begin(), summary.begin() + static_cast<long>(c.lines.size())),
                  c.lines);
    }
}

// An earlier result's point against a new one in the same bucket of layer 29.
TEST(SurveyWriters, EarlierPointsCompeteWithTheNewOnes) {
    struct Case {
        const char* name;
        // No value means that this side has no point in the bucket, which tests the other side
        // standing alone.
        std::optional<double> earlierNm;
        std::optional<double> newNm;
        bool earlierStays;
    };
    const Case cases[] = {
        {"earlier_farther", 120.0, 110.0, true},       {"earlier_nearer", 100.0, 110.0, false},
        {"tie_keeps_the_earlier", 110.0, 110.0, true}, {"earlier_alone", 90.0, std::nullopt, true},
        {"new_alone", std::nullopt, 90.0, false},
    };
    const StationView view(kSydney);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyResult fresh(view);
        // Bearing 45.2 rounds down to bucket 45 and the earlier point's 44.8 rounds up to it, so
        // the two meet in one bucket. Their latitudes differ, -32.0 and -32.5, which shows below
        // whose position was kept.
        if (c.newNm)
            fresh.farthest.offer(4, at(45.2, *c.newNm, -32.0, 153.0));
        // Values easy to recognise, to check that combining keeps the new survey's counts and
        // times: an earlier result brings points only.
        fresh.counts.counted = 7;
        fresh.firstTimeMs = 5;
        EarlierResult earlier;
        earlier.name = "coverage.out";
        if (c.earlierNm) {
            FarthestPosition p = at(44.8, *c.earlierNm, -32.5, 153.5);
            // Set by hand here, as readEarlierResult sets it on the points it reads; the summary's
            // count of earlier points still the farthest is checked against it.
            p.fromEarlierResult = true;
            earlier.points.emplace_back(4, p);
        }
        const SurveyResult combined = withEarlierResult(fresh, view, earlier);
        const std::optional<FarthestPosition>& winner = combined.farthest.at(4, 45);
        ASSERT_TRUE(winner.has_value());
        EXPECT_EQ(winner->fromEarlierResult, c.earlierStays);
        EXPECT_EQ(winner->lat, c.earlierStays ? -32.5 : -32.0);
        EXPECT_EQ(combined.counts.counted, 7u);
        EXPECT_EQ(combined.firstTimeMs, 5);
        const Lines summary = surveySummary(combined, &earlier);
        const std::string points = c.earlierNm ? "1 earlier point" : "0 earlier points";
        // Three count lines and five layers come first, so the earlier result's line has index 8.
        // That holds only while no report is untimed, since the untimed note would add a line
        // before it.
        EXPECT_EQ(summary[8], "coverage.out: " + points + ", " + (c.earlierStays ? "1" : "0") +
                                  " of them still the farthest");
    }
}

TEST(SurveyWriters, EarlierResultIsSeenFromTheStation) {
    // tests/data/survey_cli/earlier.out, drawn around 51.47 -0.4543: layer 28 one point 67.9
    // NM north and one 539 NM out; layer 29 the same north point and three more.
    const coverage::Station station{51.47, -0.4543};
    struct Expected {
        int layer;
        int bucket;
        double distanceNm; // by Vincenty's formulae, independently of the survey's geodesy
    };
    // In the order in which the points must come, by layer and then by bearing, because they are
    // compared index by index.
    const Expected all[] = {
        {3, 0, 67.8903},   {3, 43, 539.1249}, {4, 0, 67.8903},
        {4, 103, 28.3640}, {4, 201, 36.6434}, {4, 270, 42.9856},
    };
    // The limit drops points of the earlier result as well: 500 NM leaves out only the one at 539,
    // 40 NM keeps only those at 28.4 and 36.6, and 1000 NM keeps all six.
    for (const double maxNm : {500.0, 40.0, 1000.0}) {
        SCOPED_TRACE(maxNm);
        const EarlierResult earlier =
            readEarlierResult((kData / "survey_cli" / "earlier.out").string(), station, maxNm);
        std::vector<Expected> within;
        for (const Expected& e : all)
            if (e.distanceNm <= maxNm)
                within.push_back(e);
        ASSERT_EQ(earlier.points.size(), within.size());
        for (std::size_t i = 0; i < within.size(); ++i) {
            const auto& [layer, p] = earlier.points[i];
            EXPECT_EQ(layer, within[i].layer);
            EXPECT_EQ(bucketOf(p.bearing), within[i].bucket);
            // The expected distances have four decimals, so the tolerance is one unit of the last.
            EXPECT_NEAR(p.distanceNm, within[i].distanceNm, 1e-4);
            EXPECT_TRUE(p.fromEarlierResult);
        }
    }
}

// Both a file that cannot be opened and one with a bad number must end in the same exception type,
// with the whole message compared. The second file has a comma for its decimal point.
TEST(SurveyWriters, UnreadableEarlierResultNamesItsFile) {
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string bad = (kData / "layered_bad_distance.out").string();
    const std::string missing = (kData / "survey_cli" / "missing.out").string();
    const Case cases[] = {
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
        {bad, bad + ": '050,0' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            readEarlierResult(c.path, {51.47, -0.4543}, 500);
            // Reached only if the file was read without an exception; without this line the test
            // would then pass.
            ADD_FAILURE() << "read";
        } catch (const SurveyInputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The layers command reads a file; the survey's KML comes of text in memory, by the same rules.
TEST(SurveyWriters, KmlOfTextIsTheLayersCommandsOfTheFile) {
    // One outline goes both ways, through a file and straight from memory, with the same job, and
    // the two KML texts must be equal byte for byte.
    const StationView view(kSydney);
    StringOutput outline;
    writeSurveyOutline(placedResult(view), kSydney, sydneyOrigin(), outline);
    // Must outlive the loops, since the reader opens the file again for every combination.
    testing_support::ScratchDir scratch("survey_writers");
    const std::string path = scratch.write("coverage.out", outline.text());
    // One flag for each layer, 25 to 29. The last entry, an empty list, has all five false and
    // tests a conversion with no layer chosen.
    const std::array<bool, 5> tickings[] = {
        {false, false, false, false, true},
        {true, true, true, true, true},
        {true, false, true, false, false},
        {},
    };
    for (const auto& ticked : tickings) {
        for (const bool home : {true, false}) {
            LayeredConversion job;
            job.path = path;
            job.outputName = "coverage.kml";
            job.ticked = ticked;
            job.includeHome = home;
            job.airport = "YSSY";
            job.latText = "-33.9461";
            job.lonText = "151.1772";
            StringOutput fromFile;
            std::vector<std::string> reports;
            LayeredOutlineReader reader(fromFile,
                                        [&](const std::string& m) { reports.push_back(m); });
            reader.write(job);
            // The reader hands its messages to the callback, so this makes sure that the text
            // compared below comes from a conversion without any.
            EXPECT_EQ(reports, std::vector<std::string>{});
            StringOutput fromText;
            // The job still names the file, but the outline itself is handed over as text.
            writeLayeredKmlOfText(outline.text(), job, fromText);
            EXPECT_EQ(fromText.text(), fromFile.text());
        }
    }
}

} // namespace
} // namespace rangeconv::survey
