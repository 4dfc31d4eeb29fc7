// The page's JSON of a snapshot: what a bearing holds, where a value is absent, the statistics
// against those `stats --json` gives of the same outline, the comparison with another file and
// the share of a theoretical horizon reached, worked out by hand for small made-up tables.

#include "conversion/output_text.h"
#include "coverage/coverage_stats.h"
#include "coverage/geodesy.h"
#include "serve/coverage_json.h"
#include "serve/downloads.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rangeconv::serve {
namespace {

using nlohmann::json;
using survey::FarthestPosition;

// Places made-up positions around one fixed station, puts them into a CoverageSnapshot, renders it
// with coverageJson and checks the fields of the parsed text. The helpers form a chain: a position
// is made from bearing and distance, given report data or marked as earlier, then offered to a
// layer of the snapshot's farthest table. Tests change the returned snapshot directly, and must do
// so before it is rendered, since the JSON is text made at that moment. Expected values come from
// the case tables, from the snapshot itself or from the survey's outline and statistics code. The
// last test asks for downloads by name.
const coverage::Station kStation{51.47, -0.4543};

// A position at a bearing and distance from the station, as the survey holds it.
FarthestPosition at(double bearing, double nm) {
    // Distance and bearing are measured back from the computed point, not copied from the
    // arguments, so the four fields agree with one another. They can differ from the requested
    // numbers in the last digits, which is why tests against a round distance such as 90 NM use a
    // tolerance.
    const coverage::GeodesicFan fan({kStation.lat, kStation.lon});
    const coverage::LatLon p = fan.at(bearing, nm * coverage::kMetresPerNauticalMile);
    const coverage::Separation seen = fan.to(p);
    FarthestPosition position;
    position.lat = p.lat;
    position.lon = p.lon;
    position.distanceNm = seen.distanceM / coverage::kMetresPerNauticalMile;
    position.bearing = seen.azimuth;
    return position;
}

// The altitude given here does not choose a layer: the caller names the layer when handing the
// point to snapshotOf, and the same report can be offered to several.
FarthestPosition report(double bearing, double nm, std::int32_t altitudeFt, std::int64_t timeMs,
                        std::uint32_t icao, std::uint64_t order) {
    FarthestPosition p = at(bearing, nm);
    p.altitudeFt = altitudeFt;
    p.hasAltitude = true;
    p.timeMs = timeMs;
    p.icao = icao;
    p.order = order;
    return p;
}

// Sets no altitude, time or address. The bearings test expects null for all three of such a point.
FarthestPosition earlier(double bearing, double nm) {
    FarthestPosition p = at(bearing, nm);
    p.fromEarlierResult = true;
    return p;
}

// The int of each pair is a layer index from 0 to 4, which the JSON shows as layers 25 to 29. The
// table holds at most one position per layer and bearing bucket, so points falling in the same
// bucket compete. The result is shared and not const, so that a test can set further fields.
std::shared_ptr<CoverageSnapshot>
snapshotOf(const std::vector<std::pair<int, FarthestPosition>>& points) {
    auto s = std::make_shared<CoverageSnapshot>(survey::StationView(kStation));
    s->station = kStation;
    s->origin.inputs = {"day.log"};
    // The texts repeat the coordinates of kStation, so the two have to be changed together.
    s->origin.latText = "51.47";
    s->origin.lonText = "-0.4543";
    for (const auto& [layer, position] : points)
        s->result.farthest.offer(layer, position);
    return s;
}

// A text that does not parse is reported as a failed expectation showing its first 400 characters,
// or all of a shorter one. The caller then gets a null document.
json parsed(const CoverageSnapshot& s) {
    const std::string text = coverageJson(s);
    json document;
    EXPECT_NO_THROW(document = json::parse(text)) << text.substr(0, 400);
    return document;
}

// 2024-06-01 00:00:00 as ms from 1970.
constexpr std::int64_t kJune1 = 1717200000000;

TEST(CoverageJson, BearingsHoldWhatIsKnownOfEachPoint) {
    // An altitude of 0 is a possible value, so the flag alone tells that none is known. The JSON
    // must then give null and not 0.
    FarthestPosition noAltitude = report(200, 42, 0, kJune1 + 61'000, 0xABCDEF, 3);
    noAltitude.hasAltitude = false;
    // The report at bearing 90 goes to indices 0 and 4, so the checks at the end can show that a
    // point appears in the layers it was offered to and not in layer 1. Its offset of 3,723,000 ms
    // is 1 h, 2 min and 3 s, hence 01:02:03.
    const auto s = snapshotOf({
        {0, report(90, 120.5, 8000, kJune1 + 3'723'000, 0x4CA1B2, 1)},
        {4, report(90, 120.5, 8000, kJune1 + 3'723'000, 0x4CA1B2, 1)},
        {4, report(10, 5, 35000, kJune1, 0x00A0F1, 2)},
        {4, noAltitude},
        {4, earlier(300, 250)},
    });
    const json j = parsed(*s);
    ASSERT_EQ(j["layers"].size(), 5u);
    const std::vector<coverage::Layer> classic = coverage::classicLayers();
    for (std::size_t l = 0; l < 5; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(j["layers"][l]["layer"], 25 + static_cast<int>(l));
        EXPECT_EQ(j["layers"][l]["name"], classic[l].name);
        EXPECT_EQ(j["layers"][l]["colour"], coverage::cssHex(classic[l].colour));
        ASSERT_EQ(j["layers"][l]["bearings"].size(), 360u);
    }

    const json& all = j["layers"][4]["bearings"];
    struct Case {
        const char* name;
        int bucket;
        json alt;
        json time;
        json address;
    };
    // An address is written as six upper-case hex digits with its zeros kept: 0xA0F1 becomes
    // 00A0F1. A nullptr here makes a JSON null, which is not equal to 0 or to an empty text.
    const Case cases[] = {
        {"a report", 90, 8000, "2024-06-01T01:02:03Z", "4CA1B2"},
        {"an address with zeros in front", 10, 35000, "2024-06-01T00:00:00Z", "00A0F1"},
        {"no altitude", 200, nullptr, "2024-06-01T00:01:01Z", "ABCDEF"},
        {"a point of an earlier result", 300, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json& b = all[static_cast<std::size_t>(c.bucket)];
        ASSERT_TRUE(b.is_object()) << b;
        const std::optional<FarthestPosition>& held = s->result.farthest.at(4, c.bucket);
        ASSERT_TRUE(held);
        // Compared exactly, so the number written must read back as the very same double; rounding
        // in the JSON would fail here. Kilometres are a product, and get the few last-place units
        // that EXPECT_DOUBLE_EQ allows.
        EXPECT_EQ(b["nm"].get<double>(), held->distanceNm);
        EXPECT_DOUBLE_EQ(b["km"].get<double>(), held->distanceNm * 1.852);
        EXPECT_EQ(b["lat"].get<double>(), held->lat);
        EXPECT_EQ(b["lon"].get<double>(), held->lon);
        EXPECT_EQ(b["bearing"].get<double>(), held->bearing);
        EXPECT_EQ(b["alt"], c.alt);
        EXPECT_EQ(b["time"], c.time);
        EXPECT_EQ(b["address"], c.address);
    }
    // Counting the filled entries shows that the other 356 bearings are null, which the case table
    // alone would not reveal.
    int filled = 0;
    for (const json& b : all)
        filled += b.is_null() ? 0 : 1;
    EXPECT_EQ(filled, 4);
    EXPECT_TRUE(j["layers"][0]["bearings"][90].is_object());
    EXPECT_TRUE(j["layers"][0]["bearings"][10].is_null());
    EXPECT_TRUE(j["layers"][1]["bearings"][90].is_null());
}

TEST(CoverageJson, StatisticsAreThoseOfTheSurveysOwnOutline) {
    // The distances differ from bearing to bearing, from 20 to 56.63 NM in index 0 and from 50 to
    // 268.99 NM in index 4, so a statistic taken from the wrong bearing does not match by chance.
    std::vector<std::pair<int, FarthestPosition>> points;
    // Layer 25 a ring of 100 bearings, 29 of all 360 at growing distances, 26 two points (no
    // area), 27 none; 28 one beyond what the outline's records can hold (written 439.9).
    for (int k = 0; k < 100; ++k)
        points.push_back({0, report(k, 20 + k * 0.37, 5000, kJune1 + k, 0x100 + k, k)});
    for (int k = 0; k < 360; ++k)
        points.push_back({4, report(k, 50 + k * 0.61, 30000, kJune1 + k, 0x200 + k, 1000 + k)});
    points.push_back({1, report(45, 60, 12000, kJune1, 1, 5000)});
    points.push_back({1, report(46, 61, 12000, kJune1, 1, 5001)});
    points.push_back({3, report(12, 480, 35000, kJune1, 2, 5002)});
    const auto s = snapshotOf(points);
    const json j = parsed(*s);

    // The second way to the same numbers: the result is written as outline text, read back and
    // summarised by the statistics writer. Its lines are joined without separators before parsing,
    // as JSON needs no line breaks between tokens.
    StringOutput outline;
    survey::writeSurveyOutline(s->result, kStation, s->origin, outline);
    std::string statsText;
    coverage::writeStatsJson(survey::outlineOfText(outline.text(), kStation),
                             [&statsText](std::string_view line) { statsText += line; });
    const json stats = json::parse(statsText);
    ASSERT_EQ(stats["layers"].size(), 5u);
    for (std::size_t l = 0; l < 5; ++l) {
        SCOPED_TRACE(25 + l);
        // A copy, because the layer number and name are taken out: the page has them beside its
        // stats object, not inside it. What remains must be equal field for field.
        json expected = stats["layers"][l];
        expected.erase("layer");
        expected.erase("name");
        EXPECT_EQ(j["layers"][l]["stats"], expected);
    }
    // A layer without points has no maximum range, and null keeps that apart from a range of 0.
    EXPECT_TRUE(j["layers"][2]["stats"]["max_range_nm"].is_null());
    // From the outline's position line, as `stats` reads it, not from its "d=439.9".
    EXPECT_NEAR(j["layers"][3]["stats"]["max_range_nm"].get<double>(), 480, 1e-3);
    EXPECT_TRUE(j["compare"].is_null());
    EXPECT_TRUE(j["theoretical"].is_null());
    for (const json& layer : j["layers"]) {
        EXPECT_TRUE(layer["compare"].is_null());
        EXPECT_TRUE(layer["theoretical_percent"].is_null());
    }
}

// The kind follows from two things: a live address makes it "live", and without one the Following
// state makes it "files" and the other states here "logs". The connected field is false for a live
// source that is not connected but null where there is no live source, though the snapshot's flag
// is false in both cases.
TEST(CoverageJson, SurveyTellsWhereItsReportsCameFrom) {
    struct Case {
        const char* name;
        SnapshotState state;
        std::string live;
        bool connected;
        std::optional<std::string> merged;
        json kind;
        json liveJson;
        json connectedJson;
        json stateJson;
    };
    const Case cases[] = {
        {"logs", SnapshotState::Surveying, "", false, std::nullopt, "logs", nullptr, nullptr,
         "surveying"},
        {"logs done, merged", SnapshotState::Done, "", false, "all.out", "logs", nullptr, nullptr,
         "done"},
        {"live, connected", SnapshotState::Surveying, "127.0.0.1:30003", true, std::nullopt, "live",
         "127.0.0.1:30003", true, "surveying"},
        {"live, not connected", SnapshotState::Surveying, "[::1]:30003", false, std::nullopt,
         "live", "[::1]:30003", false, "surveying"},
        {"saved files", SnapshotState::Following, "", false, std::nullopt, "files", nullptr,
         nullptr, "following"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = snapshotOf({});
        s->state = c.state;
        s->origin.live = c.live;
        s->connected = c.connected;
        s->origin.merged = c.merged;
        s->origin.maxRangeNm = 250.5;
        s->version = 12;
        // Filled in the order in which the counters are declared, so reordering them changes what
        // this sets. The nine values all differ, so two counters swapped in the JSON would show.
        s->result.counts = {10, 9, 8, 7, 6, 5, 4, 3, 2};
        const json j = parsed(*s);
        EXPECT_EQ(j["version"], 12);
        EXPECT_EQ(j["state"], c.stateJson);
        EXPECT_EQ(j["survey"]["kind"], c.kind);
        EXPECT_EQ(j["survey"]["live"], c.liveJson);
        EXPECT_EQ(j["survey"]["connected"], c.connectedJson);
        EXPECT_EQ(j["survey"]["merged"], c.merged ? json(*c.merged) : json(nullptr));
        EXPECT_EQ(j["survey"]["inputs"], json::array({"day.log"}));
        EXPECT_EQ(j["survey"]["max_range_nm"], 250.5);
        EXPECT_EQ(j["survey"]["counts"],
                  json::parse(R"({"lines":10,"position_reports":9,"counted":8,"malformed":7,
                      "beyond_range":6,"not_confirmed":5,"aircraft":4,"mlat":3,"untimed":2})"));
        EXPECT_EQ(j["station"], json::parse(R"({"lat":51.47,"lon":-0.4543})"));
        EXPECT_TRUE(j["survey"]["since"].is_null());
        EXPECT_TRUE(j["survey"]["until"].is_null());
        EXPECT_TRUE(j["survey"]["hours"].is_null());
    }
}

TEST(CoverageJson, TimesAreUtcTextsAndTheSpanIsInHours) {
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    // Milliseconds are rounded down to the second, also before 1970: -1 belongs to 23:59:59 of the
    // day before, where division towards zero would give 00:00:00. A time of 0 is a real time and
    // gets a text, while the snapshots without times in the test above give null.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {999, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {951782400000, "2000-02-29T00:00:00Z"},
        {4102444799999, "2099-12-31T23:59:59Z"},
        {1798711502000, "2026-12-31T10:05:02Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = snapshotOf({});
        s->publishedMs = c.ms;
        s->result.firstTimeMs = c.ms;
        // 15,300,000 ms are 15,300 s, or 4.25 h. That value is exact in binary, so the hours can
        // be compared without a tolerance.
        s->result.lastTimeMs = c.ms + 15'300'000;
        const json j = parsed(*s);
        EXPECT_EQ(j["published"], c.text);
        EXPECT_EQ(j["survey"]["since"], c.text);
        EXPECT_EQ(j["survey"]["hours"], 4.25);
    }
}

// The median change is the difference of two medians, each over the bearings its own side holds,
// not the median of the changes at shared bearings. Bucket 20 is the one shared bearing and fell
// from 120 to 100 NM, yet the result is +10. Being on both sides, it counts as neither gained nor
// lost.
TEST(CoverageJson, CompareCountsBearingsGainedAndLostAndTheMedianChange) {
    // Layer 29 now: buckets 20 (100 NM), 30 (200 NM), 40 (60 NM); then: 10 (50), 20 (120),
    // 21 and 21.3 in one bucket (the farther, 90, counts). Layer 25 now has none, then one.
    auto s = snapshotOf({
        {4, report(20, 100, 30000, kJune1, 1, 1)},
        {4, report(30, 200, 30000, kJune1, 1, 2)},
        {4, report(40, 60, 30000, kJune1, 1, 3)},
    });
    auto compare = std::make_shared<survey::EarlierResult>();
    compare->name = "lastweek.out";
    // These are loose points, not yet one per bucket, so the farthest of each bucket has to be
    // picked while rendering: four points for index 4 become three bearings.
    compare->points = {{4, earlier(10, 50)},
                       {4, earlier(20, 120)},
                       {4, earlier(21, 80)},
                       {4, earlier(21.3, 90)},
                       {0, earlier(5, 10)}};
    s->compare = compare;
    s->compareName = compare->name;
    const json j = parsed(*s);

    const json& all = j["layers"][4]["compare"];
    EXPECT_EQ(all["bearings_gained"], 2); // 30, 40
    EXPECT_EQ(all["bearings_lost"], 2);   // 10, 21
    // Medians: now 100 (of 60, 100, 200), then 90 (of 50, 90, 120).
    EXPECT_NEAR(all["median_change_nm"].get<double>(), 100 - 90, 1e-6);
    const json& ground = j["layers"][0]["compare"];
    EXPECT_EQ(ground["bearings_gained"], 0);
    EXPECT_EQ(ground["bearings_lost"], 1);
    // With one side empty there is no median to subtract, so the change is null rather than -10.
    EXPECT_TRUE(ground["median_change_nm"].is_null());
    EXPECT_EQ(j["layers"][1]["compare"],
              json::parse(R"({"bearings_gained":0,"bearings_lost":0,"median_change_nm":null})"));

    ASSERT_TRUE(j["compare"].is_object());
    EXPECT_EQ(j["compare"]["name"], "lastweek.out");
    ASSERT_EQ(j["compare"]["layers"].size(), 5u);
    const json& ghost = j["compare"]["layers"][4];
    EXPECT_EQ(ghost["layer"], 29);
    ASSERT_EQ(ghost["bearings"].size(), 360u);
    int filled = 0;
    for (const json& b : ghost["bearings"])
        filled += b.is_null() ? 0 : 1;
    EXPECT_EQ(filled, 3);
    const json& b21 = ghost["bearings"][21];
    EXPECT_NEAR(b21["nm"].get<double>(), 90, 1e-6);
    EXPECT_EQ(b21.size(), 3u) << b21; // nm, lat, lon
    // The position must be that of the point at 21.3, not a bucket centre or the nearer point at
    // 21. Building it again gives the same doubles, so an exact comparison holds.
    EXPECT_EQ(b21["lat"].get<double>(), earlier(21.3, 90).lat);
    EXPECT_EQ(b21["lon"].get<double>(), earlier(21.3, 90).lon);
}

// A heywhatsthat-like ring at one altitude, its points at the ranges given per bearing.
coverage::Layer ring(double feet, const std::string& name, double nm, int fromBearing,
                     int toBearing) {
    coverage::Layer layer;
    layer.name = name;
    layer.altitude = {feet, feet};
    // Both ends are included, so 0 to 359 gives 360 points, and the point at index i has the
    // bearing fromBearing + i.
    for (int k = fromBearing; k <= toBearing; ++k) {
        const FarthestPosition p = at(k, nm);
        layer.points.push_back({p.lat, p.lon, p.bearing, p.distanceNm, feet});
    }
    return layer;
}

// Each bearing of the chosen ring adds the distance reached, at most the ring's own range, and the
// sum is divided by the sum of the ring's ranges. For layer 26 the reports at 50 and 150 NM count
// as 50 and 110, so 160 of 180 * 110 = 19,800 NM, about 0.81 percent.
TEST(CoverageJson, TheoreticalPercentIsTheShareOfTheHighestRingOfTheBandReached) {
    auto s = snapshotOf({
        {1, report(0, 50, 12000, kJune1, 1, 1)},  // half the 10000 ft ring's 100 NM
        {1, report(1, 150, 12000, kJune1, 1, 2)}, // beyond it: counts as its 100
        {3, report(0, 300, 35000, kJune1, 1, 3)}, // beyond the 40000 ft ring's 200
        {4, report(0, 300, 35000, kJune1, 1, 3)},
        {4, report(200, 20, 35000, kJune1, 1, 4)}, // where the highest ring has no range
    });
    auto theory = std::make_shared<coverage::Outline>();
    theory->station = kStation;
    theory->layers = {ring(10000, "10000 ft (3048 m)", 100, 0, 359),
                      ring(12000, "12000 ft (3657.6 m)", 110, 0, 359),
                      ring(40000, "40000 ft (12192 m)", 200, 0, 179),
                      ring(5000, "5000 ft (1524 m)", 10, 0, 9)};
    // The 12000 ft ring is the highest of band 26.
    theory->layers[1].points.resize(180);
    s->theoretical = theory;
    s->theoreticalName = "upintheair.json";
    const json j = parsed(*s);

    struct Case {
        int layer;
        std::optional<double> percent;
    };
    // A band with a ring but no reception gives 0, a band without a ring gives null. Layer 29 is
    // measured against the highest ring of the whole outline, although that ring itself is listed
    // under 28. The report in bucket 200 has no ring point to compare with and adds to neither
    // sum.
    const Case cases[] = {
        {25, 0.0},                              // nothing reached of the 5000 ft ring
        {26, 100.0 * (50 + 110) / (180 * 110)}, // the 12000 ft ring, 180 bearings
        {27, std::nullopt},                     // no ring in the band
        {28, 100.0 * 200 / (180 * 200)},
        {29, 100.0 * 200 / (180 * 200)}, // the 40000 ft ring, bucket 200 outside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const json& p = j["layers"][static_cast<std::size_t>(c.layer - 25)]["theoretical_percent"];
        if (!c.percent)
            EXPECT_TRUE(p.is_null()) << p;
        else
            EXPECT_NEAR(p.get<double>(), *c.percent, 1e-6);
    }

    ASSERT_TRUE(j["theoretical"].is_object());
    EXPECT_EQ(j["theoretical"]["name"], "upintheair.json");
    const json& rings = j["theoretical"]["rings"];
    ASSERT_EQ(rings.size(), 4u);
    // The rings keep the order of the outline, not that of altitude. Metres are feet times 0.3048
    // and keep their fraction, as the 3657.6 of the next ring shows. The JSON library compares
    // whole and fractional numbers by value, so 3048 also equals 3048.0.
    EXPECT_EQ(rings[0]["alt_ft"], 10000);
    EXPECT_EQ(rings[0]["alt_m"], 3048);
    EXPECT_EQ(rings[0]["layer"], 26);
    EXPECT_EQ(rings[1]["alt_m"], 3657.6);
    EXPECT_EQ(rings[2]["layer"], 28);
    EXPECT_EQ(rings[3]["layer"], 25);
    ASSERT_EQ(rings[3]["points"].size(), 10u);
    EXPECT_EQ(rings[3]["points"][2],
              json::array({theory->layers[3].points[2].lat, theory->layers[3].points[2].lon}));
}

TEST(CoverageJson, TilesAndDownloadsAreListed) {
    auto s = snapshotOf({});
    EXPECT_TRUE(parsed(*s)["tiles"].is_null());
    s->tiles = "https://tile.example.org/{z}/{x}/{y}.png";
    const json j = parsed(*s);
    EXPECT_EQ(j["tiles"], "https://tile.example.org/{z}/{x}/{y}.png");
    const json& downloads = j["downloads"];
    // The loop uses one index for both lists, so they must have the same length and order. It
    // stops here if the lengths differ.
    ASSERT_EQ(downloads.size(), downloadKinds().size());
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const std::string name(downloadKinds()[i].fileName);
        EXPECT_EQ(downloads[i]["name"], name);
        // Relative: the page may sit under a path of a reverse proxy.
        EXPECT_EQ(downloads[i]["url"], "download/" + name);
        EXPECT_EQ(downloads[i]["label"], std::string(downloadKinds()[i].label));
        // Every listed name must give a download even for a snapshot without a single point.
        EXPECT_TRUE(renderDownload(*s, name)) << name;
    }
}

TEST(Downloads, OnlyTheListedNamesAreDownloads) {
    const auto s = snapshotOf({{4, report(10, 5, 35000, kJune1, 1, 1)}});
    // Names must match exactly: another case, a missing or different ending, or a slash or parent
    // path around a valid name gives no download.
    for (const char* name : {"", "coverage", "COVERAGE.OUT", "coverage.out/", "/coverage.out",
                             "../coverage.out", "coverage.range", "coverage-stats"})
        EXPECT_FALSE(renderDownload(*s, name)) << name;
    // The variable hides the alias json from here on, so the parse below spells out
    // nlohmann::json.
    const std::optional<Download> json = renderDownload(*s, "coverage-stats.json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->fileName, "coverage-stats.json");
    EXPECT_EQ(nlohmann::json::parse(json->bytes)["layers"].size(), 5u);
    const std::optional<Download> table = renderDownload(*s, "coverage-stats.txt");
    ASSERT_TRUE(table);
    // The text table ends its lines with CR LF and writes the station with six decimals, so
    // -0.4543 becomes -0.454300.
    EXPECT_TRUE(table->bytes.starts_with("station 51.470000 -0.454300\r\n")) << table->bytes;
}

} // namespace
} // namespace rangeconv::serve
