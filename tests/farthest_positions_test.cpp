#include "survey/farthest_positions.h"

#include "coverage/geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace rangeconv::survey {
namespace {

constexpr double kMetresPerNm = coverage::kMetresPerNauticalMile;

TEST(FarthestPositions, BucketOf) {
    const std::pair<double, int> cases[] = {{0, 0},          {0.4999, 0},
                                            {0.5, 1},        {1.49, 1},
                                            {359.4999, 359}, {359.5, 0},
                                            {359.999, 0},    {180, 180},
                                            {-0.4, 0},       {-0.6, 359},
                                            {360, 0},        {720.2, 0},
                                            {89.5, 90},      {89.49999999999999, 89}};
    for (const auto& [bearing, bucket] : cases)
        EXPECT_EQ(bucketOf(bearing), bucket) << bearing;
}

// The table as the definition has it: every report's geodesic, its bucket, and in each of its
// layers the farther, of equal ones the earlier result, then the lower order.
class BruteForce {
  public:
    explicit BruteForce(const StationView& station) : station_(station) {}
    void offer(const OrderedReport& o) {
        const coverage::Separation s = station_.exact(o.report.lat, o.report.lon);
        FarthestPosition p;
        p.lat = o.report.lat;
        p.lon = o.report.lon;
        p.distanceNm = s.distanceM / kMetresPerNm;
        p.bearing = s.azimuth;
        p.altitudeFt = o.report.altitudeFt;
        p.hasAltitude = o.report.hasAltitude;
        p.timeMs = o.report.timeMs;
        p.icao = o.report.icao;
        p.order = o.order;
        const int bucket = bucketOf(s.azimuth);
        if (o.report.onGround)
            place(0, bucket, p);
        else if (o.report.hasAltitude)
            place(coverage::classicBandOf(o.report.altitudeFt) - 25, bucket, p);
        place(4, bucket, p);
    }
    void place(int layer, int bucket, const FarthestPosition& p) {
        auto& held = table_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(bucket)];
        if (!held || beats(p, *held))
            held = p;
    }
    const std::optional<FarthestPosition>& at(int layer, int bucket) const {
        return table_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(bucket)];
    }

  private:
    StationView station_;
    std::array<std::array<std::optional<FarthestPosition>, kBuckets>, kSurveyLayers> table_;
};

template <typename A, typename B> void expectSameTable(const A& a, const B& b) {
    int filled = 0;
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const auto& x = a.at(layer, bucket);
            const auto& y = b.at(layer, bucket);
            ASSERT_EQ(x.has_value(), y.has_value()) << layer << " " << bucket;
            if (!x)
                continue;
            ++filled;
            EXPECT_EQ(x->order, y->order) << layer << " " << bucket;
            EXPECT_EQ(x->distanceNm, y->distanceNm) << layer << " " << bucket;
            EXPECT_EQ(x->bearing, y->bearing) << layer << " " << bucket;
            EXPECT_EQ(x->lat, y->lat);
            EXPECT_EQ(x->lon, y->lon);
            EXPECT_EQ(x->altitudeFt, y->altitudeFt);
            EXPECT_EQ(x->hasAltitude, y->hasAltitude);
            EXPECT_EQ(x->timeMs, y->timeMs);
            EXPECT_EQ(x->icao, y->icao);
            EXPECT_EQ(x->fromEarlierResult, y->fromEarlierResult);
        }
    }
    EXPECT_GT(filled, 0);
}

PositionReport report(coverage::LatLon p, std::int32_t altitude, std::uint32_t icao,
                      std::int64_t timeMs) {
    PositionReport r;
    r.lat = p.lat;
    r.lon = p.lon;
    r.altitudeFt = altitude;
    r.hasAltitude = true;
    r.icao = icao;
    r.timeMs = timeMs;
    return r;
}

// Reports of every kind the table must sort out: aircraft flying out past the farthest so
// far (a report a second, each a little farther), scattered positions, exact repeats of
// earlier positions (ties), positions on the very edge of a bucket, near the station, every
// band, on the ground, without altitude.
std::vector<OrderedReport> mixedReports(coverage::LatLon station, std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<OrderedReport> out;
    const std::int32_t altitudes[] = {500, 9999, 10000, 15000, 20000, 29999, 30000, 41000};
    while (static_cast<int>(out.size()) < count) {
        const std::uint64_t order = out.size();
        PositionReport r;
        const double pick = u(random);
        if (pick < 0.5) {
            // An outbound track of 20 reports on one bearing.
            const double azimuth = 360 * u(random);
            const double start = 50 + 250 * u(random);
            const std::int32_t altitude = altitudes[random() % 8];
            for (int k = 0; k < 20; ++k) {
                r = report(coverage::direct(station, azimuth + 0.01 * k,
                                            (start + 0.12 * k) * kMetresPerNm),
                           altitude, 0x400000 + static_cast<std::uint32_t>(order), 1000 * k);
                out.push_back({r, out.size()});
            }
            continue;
        }
        if (pick < 0.65 && !out.empty()) {
            // The same position again: a tie in distance.
            r = out[random() % out.size()].report;
        } else if (pick < 0.8) {
            // On a bucket's edge, a hair either side.
            const double azimuth = std::floor(360 * u(random)) + 0.5 + (u(random) - 0.5) * 2e-9;
            r = report(coverage::direct(station, azimuth, 300 * u(random) * kMetresPerNm),
                       altitudes[random() % 8], 7, 0);
        } else if (pick < 0.85) {
            // Within metres of the station, or on it.
            r = report(coverage::direct(station, 360 * u(random), 0.002 * u(random) * kMetresPerNm),
                       1000, 8, 0);
            if (u(random) < 0.2)
                r = report(station, 1000, 8, 0);
        } else {
            r = report(coverage::direct(station, 360 * u(random), 320 * u(random) * kMetresPerNm),
                       altitudes[random() % 8], 9, 0);
        }
        const double kind = u(random);
        if (kind < 0.1)
            r.onGround = true;
        else if (kind < 0.2)
            r.hasAltitude = false;
        out.push_back({r, order});
    }
    return out;
}

TEST(FarthestPositions, EqualsTheGeodesicOfEveryReport) {
    const coverage::LatLon stations[] = {
        {51.47, -0.45}, {0.1, 100}, {-33.9, 151.2}, {64.1, -179.9}, {84.9, 10}};
    for (const coverage::LatLon station : stations) {
        for (const bool grid : {false, true}) {
            SCOPED_TRACE(std::to_string(station.lat) + (grid ? ", grid" : ""));
            const StationView view = grid ? StationView::withBucketGrid({station.lat, station.lon})
                                          : StationView({station.lat, station.lon});
            const std::vector<OrderedReport> reports = mixedReports(station, 17, 30000);
            FarthestPositions table(view);
            BruteForce reference(view);
            for (const OrderedReport& o : reports) {
                table.offer(o);
                reference.offer(o);
            }
            expectSameTable(table, reference);
            // The geodesic only where it decides: a small share of the reports.
            EXPECT_LT(table.geodesicsComputed(), reports.size() / 4);
        }
    }
}

// An aircraft flying out past everything on one bearing: the bounds tell each report
// farther than the last, so the geodesic waits for the bucket to be read.
TEST(FarthestPositions, AnOutboundTrackCostsFewGeodesics) {
    const coverage::LatLon station{52, 0};
    const StationView view({station.lat, station.lon});
    FarthestPositions table(view);
    for (int k = 0; k < 3000; ++k)
        table.offer({report(coverage::direct(station, 123.2, (10 + 0.1 * k) * kMetresPerNm), 35000,
                            1, 1000 * k),
                     static_cast<std::uint64_t>(k)});
    EXPECT_LT(table.geodesicsComputed(), 10u);
    const auto& held = table.at(3, 123);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->order, 2999u);
    EXPECT_NEAR(held->distanceNm, 309.9, 1e-6);
    EXPECT_EQ(table.at(4, 123)->order, 2999u);
    EXPECT_FALSE(table.at(2, 123));
}

// Verdicts are a total order: the reports in any order, or split over two tables merged in
// either direction, give the same table.
TEST(FarthestPositions, AnyOrderAndAnySplit) {
    const coverage::LatLon station{48.49, 135.06};
    const StationView view({station.lat, station.lon});
    std::vector<OrderedReport> reports = mixedReports(station, 23, 20000);
    FarthestPositions whole(view);
    for (const OrderedReport& o : reports)
        whole.offer(o);
    std::mt19937_64 random(29);
    for (int round = 0; round < 4; ++round) {
        std::shuffle(reports.begin(), reports.end(), random);
        FarthestPositions shuffled(view);
        FarthestPositions half[2] = {FarthestPositions(view), FarthestPositions(view)};
        for (const OrderedReport& o : reports) {
            shuffled.offer(o);
            half[random() % 2].offer(o);
        }
        expectSameTable(shuffled, whole);
        FarthestPositions ab = half[0];
        ab.merge(half[1]);
        expectSameTable(ab, whole);
        FarthestPositions ba = half[1];
        ba.merge(half[0]);
        expectSameTable(ba, whole);
    }
}

// Tables that turn reports away by what the others have reached still merge into the table
// of all the reports, however the sharing falls between them.
TEST(FarthestPositions, SharedReachLeavesTheMergedTableAsItWas) {
    const coverage::LatLon station{48.49, 135.06};
    const StationView view = StationView::withBucketGrid({station.lat, station.lon});
    const std::vector<OrderedReport> reports = mixedReports(station, 31, 30000);
    FarthestPositions whole(view);
    for (const OrderedReport& o : reports)
        whole.offer(o);
    std::mt19937_64 random(37);
    for (const int tables : {2, 3, 8}) {
        SCOPED_TRACE(tables);
        SharedReach shared;
        std::vector<FarthestPositions> parts(static_cast<std::size_t>(tables),
                                             FarthestPositions(view));
        for (const OrderedReport& o : reports) {
            // Each aircraft to one table, as the survey's shards have them.
            FarthestPositions& part = parts[o.report.icao % static_cast<std::uint32_t>(tables)];
            part.offer(o);
            if (random() % 64 == 0)
                part.share(shared);
        }
        FarthestPositions merged(view);
        for (const FarthestPositions& part : parts)
            merged.merge(part);
        expectSameTable(merged, whole);
    }
}

// An earlier result's point competes like a report, and wins a tie.
TEST(FarthestPositions, EarlierResults) {
    const coverage::LatLon station{52, 0};
    const StationView view({station.lat, station.lon});
    const coverage::LatLon p = coverage::direct(station, 45, 200 * kMetresPerNm);
    const coverage::Separation s = view.exact(p.lat, p.lon);
    FarthestPosition earlier;
    earlier.lat = p.lat;
    earlier.lon = p.lon;
    earlier.distanceNm = s.distanceM / kMetresPerNm;
    earlier.bearing = s.azimuth;
    earlier.fromEarlierResult = true;
    const OrderedReport same{report(p, 35000, 1, 0), 0};
    const OrderedReport farther{
        report(coverage::direct(station, 45, 201 * kMetresPerNm), 35000, 1, 0), 1};
    for (const bool earlierFirst : {true, false}) {
        FarthestPositions table(view);
        if (earlierFirst)
            table.offer(4, earlier);
        table.offer(same);
        if (!earlierFirst)
            table.offer(4, earlier);
        ASSERT_TRUE(table.at(4, 45));
        EXPECT_TRUE(table.at(4, 45)->fromEarlierResult);
        // The report still holds its band's layer, where no earlier point was offered.
        ASSERT_TRUE(table.at(3, 45));
        EXPECT_FALSE(table.at(3, 45)->fromEarlierResult);
        table.offer(farther);
        EXPECT_EQ(table.at(4, 45)->order, 1u);
        EXPECT_FALSE(table.at(4, 45)->fromEarlierResult);
    }
}

} // namespace
} // namespace rangeconv::survey
