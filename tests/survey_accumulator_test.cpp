#include "survey/survey.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rangeconv::survey {
namespace {

// tests/data/survey/small.sbs, seen from 51.5 N 0.5 W, CR LF throughout:
// - 4CA2D6 at 37000 ft flying out on bearing 90 from 120 to 121.1 NM, a report a second,
//   the seventh a bad decode 300 NM away on bearing 250 (line 12);
// - 400AE7 at 8000 ft coming in on bearing 200 from 40 NM, after a position message without
//   a position;
// - 3C6589 on the ground 2 NM out on bearing 10 (surface positions);
// - A1B2C3 600 NM out, and once at 0,0;
// - 4D0001, one report only, 80 NM out on bearing 330, without altitude;
// - every other message type, an empty line, and six malformed lines (35 to 40).
std::vector<std::string> fixtureLines() {
    const std::string bytes = testing_support::readBytes(RANGECONV_TEST_DATA "/survey/small.sbs");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(bytes.substr(start, nl - start));
    return lines;
}

SurveySettings london() {
    SurveySettings s;
    s.station = {51.5, -0.5};
    return s;
}

SurveyResult survey(const SurveySettings& settings, const std::vector<std::string>& lines) {
    SurveyAccumulator accumulator(settings);
    for (std::size_t i = 0; i < lines.size(); ++i)
        accumulator.addLine(lines[i], "small.sbs", i + 1);
    return accumulator.finish();
}

constexpr std::int64_t kNoon = 1714564800LL * 1000; // 2024-05-01 12:00:00

TEST(SurveyAccumulator, Counts) {
    const SurveyResult r = survey(london(), fixtureLines());
    EXPECT_EQ(r.counts.lines, 41u);
    EXPECT_EQ(r.counts.positionReports, 24u);
    EXPECT_EQ(r.counts.malformed, 6u);
    EXPECT_EQ(r.counts.beyondRange, 3u);
    EXPECT_EQ(r.counts.notConfirmed, 2u);
    EXPECT_EQ(r.counts.counted, 19u);
    EXPECT_EQ(r.counts.aircraft, 5u);
    EXPECT_EQ(r.firstTimeMs, kNoon + 1000);
    EXPECT_EQ(r.lastTimeMs, kNoon + 12000);
}

TEST(SurveyAccumulator, QuotesTheFirstMalformedLines) {
    const std::vector<std::string> lines = fixtureLines();
    const SurveyResult r = survey(london(), lines);
    ASSERT_EQ(r.firstMalformed.size(), kQuotedMalformedLines);
    for (std::size_t i = 0; i < kQuotedMalformedLines; ++i) {
        EXPECT_EQ(r.firstMalformed[i].input, "small.sbs");
        EXPECT_EQ(r.firstMalformed[i].lineNumber, 35 + i);
        // Without its CR.
        EXPECT_EQ(r.firstMalformed[i].text + "\r", lines[34 + i]);
    }
    EXPECT_EQ(r.firstMalformed[3].text, "XYZ,1,2,3");
}

TEST(SurveyAccumulator, ALongMalformedLineIsQuotedShort) {
    SurveyAccumulator accumulator(london());
    accumulator.addLine(std::string(100000, 'x') + "\r", "-", 7);
    const SurveyResult r = accumulator.finish();
    ASSERT_EQ(r.firstMalformed.size(), 1u);
    EXPECT_EQ(r.firstMalformed[0].text, std::string(kQuotedLineBytes, 'x'));
    EXPECT_EQ(r.firstMalformed[0].lineNumber, 7u);
    EXPECT_EQ(r.firstMalformed[0].input, "-");
}

TEST(SurveyAccumulator, FarthestPositions) {
    const SurveyResult r = survey(london(), fixtureLines());
    // 4CA2D6's last report, line 18, in 30000 ft and above and in all data.
    for (const int layer : {3, 4}) {
        const auto& p = r.farthest.at(layer, 90);
        ASSERT_TRUE(p) << layer;
        EXPECT_EQ(p->order, 17u);
        EXPECT_EQ(p->icao, 0x4CA2D6u);
        EXPECT_EQ(p->timeMs, kNoon + 12000);
        EXPECT_EQ(p->altitudeFt, 37000);
        EXPECT_NEAR(p->distanceNm, 121.1, 0.7);
        EXPECT_FALSE(p->fromEarlierResult);
    }
    // 400AE7's first, 40 NM out at 8000 ft, and the surface positions' farthest: the lowest
    // band.
    ASSERT_TRUE(r.farthest.at(0, 200));
    EXPECT_EQ(r.farthest.at(0, 200)->order, 20u);
    ASSERT_TRUE(r.farthest.at(0, 10));
    EXPECT_EQ(r.farthest.at(0, 10)->order, 29u);
    EXPECT_FALSE(r.farthest.at(0, 10)->hasAltitude);
    // The bad decode and the lone report count nowhere.
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        EXPECT_FALSE(r.farthest.at(layer, 250));
        EXPECT_FALSE(r.farthest.at(layer, 330));
    }
    int filled = 0;
    for (int bucket = 0; bucket < kBuckets; ++bucket)
        filled += r.farthest.at(4, bucket).has_value();
    EXPECT_EQ(filled, 3);
}

TEST(SurveyAccumulator, WithoutConfirmation) {
    SurveySettings settings = london();
    settings.confirm = false;
    const SurveyResult r = survey(settings, fixtureLines());
    EXPECT_EQ(r.counts.counted, 21u);
    EXPECT_EQ(r.counts.notConfirmed, 0u);
    ASSERT_TRUE(r.farthest.at(4, 250));
    EXPECT_EQ(r.farthest.at(4, 250)->order, 11u);
    ASSERT_TRUE(r.farthest.at(4, 330));
    EXPECT_FALSE(r.farthest.at(4, 330)->hasAltitude);
    // Without altitude: all data only.
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_FALSE(r.farthest.at(layer, 330));
}

TEST(SurveyAccumulator, MaximumRange) {
    SurveySettings settings = london();
    settings.maxRangeNm = 100;
    const SurveyResult r = survey(settings, fixtureLines());
    EXPECT_EQ(r.counts.beyondRange, 15u);
    EXPECT_EQ(r.counts.counted, 8u);
    EXPECT_EQ(r.counts.notConfirmed, 1u);
    EXPECT_EQ(r.counts.aircraft, 5u);
    EXPECT_FALSE(r.farthest.at(4, 90));
}

void expectSame(const SurveyResult& a, const SurveyResult& b) {
    EXPECT_EQ(a.counts.lines, b.counts.lines);
    EXPECT_EQ(a.counts.positionReports, b.counts.positionReports);
    EXPECT_EQ(a.counts.counted, b.counts.counted);
    EXPECT_EQ(a.counts.malformed, b.counts.malformed);
    EXPECT_EQ(a.counts.beyondRange, b.counts.beyondRange);
    EXPECT_EQ(a.counts.notConfirmed, b.counts.notConfirmed);
    EXPECT_EQ(a.counts.aircraft, b.counts.aircraft);
    EXPECT_EQ(a.firstTimeMs, b.firstTimeMs);
    EXPECT_EQ(a.lastTimeMs, b.lastTimeMs);
    EXPECT_EQ(a.firstMalformed.size(), b.firstMalformed.size());
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const auto& x = a.farthest.at(layer, bucket);
            const auto& y = b.farthest.at(layer, bucket);
            ASSERT_EQ(x.has_value(), y.has_value()) << layer << " " << bucket;
            if (x) {
                EXPECT_EQ(x->order, y->order);
                EXPECT_EQ(x->distanceNm, y->distanceNm);
            }
        }
    }
}

// A snapshot is the survey as if the input ended there, and the survey goes on unchanged.
TEST(SurveyAccumulator, Snapshot) {
    const std::vector<std::string> lines = fixtureLines();
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{7}, std::size_t{12}, std::size_t{30}}) {
        SCOPED_TRACE(cut);
        SurveyAccumulator accumulator(london());
        for (std::size_t i = 0; i < cut; ++i)
            accumulator.addLine(lines[i], "small.sbs", i + 1);
        const SurveyResult early = accumulator.snapshot();
        expectSame(early, survey(london(), {lines.begin(),
                                            lines.begin() + static_cast<std::ptrdiff_t>(cut)}));
        expectSame(accumulator.snapshot(), early);
        for (std::size_t i = cut; i < lines.size(); ++i)
            accumulator.addLine(lines[i], "small.sbs", i + 1);
        expectSame(accumulator.finish(), survey(london(), lines));
    }
}

TEST(SurveyAccumulator, WithinReach) {
    const SurveySettings settings = london();
    const StationView view(settings.station);
    struct Case {
        double lat;
        double lon;
        bool within;
    };
    const Case cases[] = {
        {51.5, -0.5, true}, {0, 0, false},     {90.5, 0, false},
        {51, 180.5, false}, {-91, 0, false},   {0, 0.0001, false},
        {52.5, -0.5, true}, {60, -0.5, false}, {std::nan(""), 0, false},
    };
    for (const Case& c : cases) {
        PositionReport r;
        r.lat = c.lat;
        r.lon = c.lon;
        EXPECT_EQ(withinReach(r, view, settings), c.within) << c.lat << " " << c.lon;
    }
}

} // namespace
} // namespace rangeconv::survey
