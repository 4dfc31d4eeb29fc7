#include "survey/confirmation.h"

#include "coverage/geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace rangeconv::survey {
namespace {

constexpr double kMetresPerNm = coverage::kMetresPerNauticalMile;

PositionReport at(std::uint32_t icao, std::int64_t timeMs, coverage::LatLon p) {
    PositionReport r;
    r.icao = icao;
    r.timeMs = timeMs;
    r.lat = p.lat;
    r.lon = p.lon;
    r.altitudeFt = 35000;
    r.hasAltitude = true;
    return r;
}

PositionReport untimed(std::uint32_t icao, coverage::LatLon p) {
    PositionReport r = at(icao, 0, p);
    r.hasTime = false;
    return r;
}

// Feeds the reports in order (their order is their index) and returns the orders counted,
// finish included.
struct Verdicts {
    std::set<std::uint64_t> counted;
    std::uint64_t notConfirmed = 0;
    std::size_t aircraft = 0;
};
Verdicts run(const std::vector<PositionReport>& reports, bool required = true) {
    Confirmation confirmation(required);
    std::vector<OrderedReport> out;
    for (std::size_t i = 0; i < reports.size(); ++i)
        confirmation.add({reports[i], i}, out);
    confirmation.finish(out);
    Verdicts v;
    for (const OrderedReport& o : out) {
        EXPECT_TRUE(v.counted.insert(o.order).second) << "counted twice: " << o.order;
        EXPECT_EQ(o.report.timeMs, reports[o.order].timeMs);
        EXPECT_EQ(o.report.hasTime, reports[o.order].hasTime);
    }
    v.notConfirmed = confirmation.notConfirmed();
    v.aircraft = confirmation.aircraftSeen();
    EXPECT_EQ(v.counted.size() + v.notConfirmed, reports.size());
    return v;
}

// An aircraft at 450 kt due east from 52N 0E, a report a second.
std::vector<PositionReport> track(std::uint32_t icao, int count, std::int64_t startMs = 0) {
    std::vector<PositionReport> reports;
    for (int i = 0; i < count; ++i)
        reports.push_back(at(icao, startMs + 1000 * i,
                             coverage::direct({52, 0}, 90, 450.0 / 3600 * i * kMetresPerNm)));
    return reports;
}

TEST(Confirmation, WildReportAmongGoodOnesIsDropped) {
    std::vector<PositionReport> reports = track(0x4CA2D6, 30);
    // A bad decode 300 NM off, one report.
    reports[12] =
        at(0x4CA2D6, reports[12].timeMs, coverage::direct({52, 0}, 200, 300 * kMetresPerNm));
    const Verdicts v = run(reports);
    EXPECT_EQ(v.notConfirmed, 1u);
    EXPECT_EQ(v.counted.count(12), 0u);
    EXPECT_EQ(v.counted.size(), 29u);
    EXPECT_EQ(v.aircraft, 1u);
}

TEST(Confirmation, ALoneReportIsNotConfirmed) {
    const Verdicts v = run({at(1, 0, {52, 0})});
    EXPECT_TRUE(v.counted.empty());
    EXPECT_EQ(v.notConfirmed, 1u);
}

// A decoder may stamp a burst with one time: then 1 NM is all the room there is.
TEST(Confirmation, BurstWithOneTime) {
    const coverage::LatLon base{52, 0};
    std::vector<PositionReport> reports;
    for (int i = 0; i < 4; ++i)
        reports.push_back(at(7, 5000, coverage::direct(base, 90, 0.3 * i * kMetresPerNm)));
    // The same instant, 1.5 NM from the nearest of them.
    reports.push_back(at(7, 5000, coverage::direct(base, 90, (0.9 + 1.5) * kMetresPerNm)));
    const Verdicts v = run(reports);
    EXPECT_EQ(v.counted, (std::set<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(v.notConfirmed, 1u);
}

TEST(Confirmation, TimeAndDistanceLimits) {
    struct Case {
        const char* name;
        std::int64_t gapMs;
        double apartNm;
        bool agree;
    };
    // 1200 kt over 30 s is 10 NM, plus 1.
    const Case cases[] = {
        {"60 s, the same place", 60000, 0, true},
        {"just over 60 s", 60001, 0, false},
        {"over 60 s, however close", 61000, 0.01, false},
        {"30 s, just inside 11 NM", 30000, 10.98, true},
        {"30 s, just beyond 11 NM", 30000, 11.02, false},
        {"no time between, 0.98 NM", 0, 0.98, true},
        {"no time between, 1.02 NM", 0, 1.02, false},
        {"60 s, 20.98 NM", 60000, 20.98, true},
        {"60 s, 21.02 NM", 60000, 21.02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both orders of time, and a northbound and an eastbound pair far north.
        for (const coverage::LatLon from : {coverage::LatLon{51, -1}, coverage::LatLon{70, 20}}) {
            for (const double azimuth : {0.0, 90.0, 225.0}) {
                const PositionReport a = at(3, 100000, from);
                const PositionReport b = at(
                    3, 100000 + c.gapMs, coverage::direct(from, azimuth, c.apartNm * kMetresPerNm));
                EXPECT_EQ(reportsAgree(a, b), c.agree);
                EXPECT_EQ(reportsAgree(b, a), c.agree);
                const Verdicts forward = run({a, b});
                EXPECT_EQ(forward.counted.size(), c.agree ? 2u : 0u);
                const Verdicts backward = run({b, a});
                EXPECT_EQ(backward.counted.size(), c.agree ? 2u : 0u);
            }
        }
    }
}

// The flat-earth distance against the geodesic, over random pairs up to the largest distance
// a minute allows: its verdict is the geodesic's except within 0.01 NM of the limit.
TEST(Confirmation, AgreementFollowsTheGeodesic) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const coverage::LatLon from{-85 + 170 * u(random), -180 + 360 * u(random)};
        const std::int64_t gap = static_cast<std::int64_t>(60000 * u(random));
        const double limitNm = 1200.0 * gap / 3600000 + 1;
        const double apartNm = limitNm * (0.9 + 0.2 * u(random));
        const coverage::LatLon to = coverage::direct(from, 360 * u(random), apartNm * kMetresPerNm);
        const double geodesicNm = coverage::inverse(from, to).distanceM / kMetresPerNm;
        if (std::abs(geodesicNm - limitNm) < 0.01)
            continue;
        EXPECT_EQ(reportsAgree(at(1, 0, from), at(1, gap, to)), geodesicNm <= limitNm)
            << from.lat << " " << from.lon << " " << gap << " " << apartNm;
    }
}

TEST(Confirmation, ALaterReportConfirmsAnEarlierOne) {
    const std::vector<PositionReport> reports = track(9, 2);
    Confirmation confirmation;
    std::vector<OrderedReport> out;
    confirmation.add({reports[0], 0}, out);
    EXPECT_TRUE(out.empty());
    confirmation.add({reports[1], 1}, out);
    ASSERT_EQ(out.size(), 2u);
    std::set<std::uint64_t> orders{out[0].order, out[1].order};
    EXPECT_EQ(orders, (std::set<std::uint64_t>{0, 1}));
}

// The window: a report is compared with the kConfirmationWindow reports of its aircraft
// before it and after it, and no others.
TEST(Confirmation, Window) {
    for (const int between : {kConfirmationWindow - 1, kConfirmationWindow}) {
        SCOPED_TRACE(between);
        // Two reports that agree, with wild ones of the same aircraft between them, each far
        // from every other.
        std::vector<PositionReport> reports{at(5, 0, {52, 0})};
        for (int i = 0; i < between; ++i)
            reports.push_back(
                at(5, 100 * (i + 1), coverage::direct({52, 0}, 36.0 * i, 200 * kMetresPerNm)));
        reports.push_back(at(5, 100 * (between + 1), {52, 0.001}));
        const Verdicts v = run(reports);
        if (between + 1 <= kConfirmationWindow) {
            EXPECT_EQ(v.counted, (std::set<std::uint64_t>{0, reports.size() - 1}));
        } else {
            EXPECT_TRUE(v.counted.empty());
        }
    }
}

TEST(Confirmation, AircraftDoNotConfirmEachOther) {
    std::vector<PositionReport> a = track(0xA, 20);
    std::vector<PositionReport> b = track(0xB, 20, 500);
    // B flies the same track, but one of its reports is wild, and near A's track.
    b[10] = at(0xB, b[10].timeMs, coverage::direct({52, 0}, 90, 450.0 / 3600 * 3 * kMetresPerNm));
    for (auto& r : b)
        if (&r != &b[10])
            r.lat += 2;
    std::vector<PositionReport> interleaved;
    for (int i = 0; i < 20; ++i) {
        interleaved.push_back(a[static_cast<std::size_t>(i)]);
        interleaved.push_back(b[static_cast<std::size_t>(i)]);
    }
    const Verdicts v = run(interleaved);
    EXPECT_EQ(v.notConfirmed, 1u);
    EXPECT_EQ(v.counted.count(21), 0u); // b[10]
    EXPECT_EQ(v.aircraft, 2u);
}

// Reports without a time, alone or among timed ones: each agrees only with the report of its
// aircraft just before it and the one just after it, within 21 NM; a timed report only with
// the timed ones of its window.
TEST(Confirmation, ByOrder) {
    const coverage::LatLon base{52, 0};
    const auto east = [&](double nm) { return coverage::direct(base, 90, nm * kMetresPerNm); };
    const auto north = [&](double nm) { return coverage::direct(base, 0, nm * kMetresPerNm); };
    struct Case {
        const char* name;
        std::vector<PositionReport> reports;
        std::set<std::uint64_t> counted;
    };
    const Case cases[] = {
        {"alone", {untimed(1, base)}, {}},
        {"two within 21 NM", {untimed(1, base), untimed(1, east(20.98))}, {0, 1}},
        {"two beyond 21 NM", {untimed(1, base), untimed(1, east(21.02))}, {}},
        {"21 NM whatever the direction", {untimed(1, north(20.98)), untimed(1, base)}, {0, 1}},
        // 20 NM from a timed report is far more than any gap allows between two timed ones.
        {"after a timed one", {at(1, 5000, base), untimed(1, east(20))}, {1}},
        {"before a timed one", {untimed(1, east(20)), at(1, 5000, base)}, {0}},
        {"confirmed by the next, not the one before",
         {untimed(1, east(100)), untimed(1, base), untimed(1, east(5))},
         {1, 2}},
        {"a neighbour's neighbour does not count",
         {untimed(1, base), untimed(1, east(200)), untimed(1, east(1))},
         {}},
        {"a wild one between two that agree",
         {untimed(1, base), untimed(1, east(200)), untimed(1, east(1)), untimed(1, east(2))},
         {2, 3}},
        {"another aircraft between is not a neighbour",
         {untimed(1, base), untimed(2, east(300)), untimed(1, east(3)), untimed(2, east(600))},
         {0, 2}},
        {"timed ones see past those without a time",
         {at(1, 1000, base), untimed(1, east(300)), untimed(1, east(400)), at(1, 2000, east(0.1))},
         {0, 3}},
        {"a timed window of eight, whatever lies between",
         [&] {
             std::vector<PositionReport> reports{at(1, 1000, base)};
             for (int i = 0; i < 2 * kConfirmationWindow; ++i)
                 reports.push_back(untimed(1, east(100 + 50.0 * i)));
             reports.push_back(at(1, 3000, east(0.2)));
             return reports;
         }(),
         {0, 2 * kConfirmationWindow + 1}},
        {"a timed one is not confirmed by one without a time",
         {at(1, 1000, base), untimed(1, east(0.1)), at(1, 90000, east(0.2))},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdicts v = run(c.reports);
        EXPECT_EQ(v.counted, c.counted);
        EXPECT_EQ(v.notConfirmed, c.reports.size() - c.counted.size());
    }
    EXPECT_EQ(kConfirmationByOrderNm, 21.0);
    EXPECT_TRUE(reportsAgreeByOrder(untimed(1, base), untimed(1, east(20.98))));
    EXPECT_FALSE(reportsAgreeByOrder(untimed(1, base), untimed(1, east(21.02))));
}

// A report without a time waits only for the next report of its aircraft.
TEST(Confirmation, ByOrderTheVerdictComesWithTheNextReport) {
    Confirmation confirmation;
    std::vector<OrderedReport> out;
    confirmation.add({untimed(1, {52, 0}), 0}, out);
    confirmation.add({at(2, 0, {10, 10}), 1}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(confirmation.notConfirmed(), 0u);
    confirmation.add({untimed(1, {40, 0}), 2}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(confirmation.notConfirmed(), 1u);
    confirmation.add({untimed(1, {40, 0.01}), 3}, out);
    std::set<std::uint64_t> orders;
    for (const OrderedReport& o : out)
        orders.insert(o.order);
    EXPECT_EQ(orders, (std::set<std::uint64_t>{2, 3}));
    confirmation.finish(out);
    // Aircraft 2's lone report.
    EXPECT_EQ(confirmation.notConfirmed(), 2u);
}

TEST(Confirmation, NotRequired) {
    Confirmation confirmation(false);
    std::vector<OrderedReport> out;
    confirmation.add({at(1, 0, {52, 0}), 0}, out);
    confirmation.add({at(1, 1000, {10, 10}), 1}, out);
    confirmation.add({at(2, 1000, {10, 10}), 2}, out);
    EXPECT_EQ(out.size(), 3u);
    confirmation.finish(out);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(confirmation.notConfirmed(), 0u);
    EXPECT_EQ(confirmation.aircraftSeen(), 2u);
}

// Many aircraft, tracks with wild reports, bursts and gaps, split by address over two
// Confirmations in every way: the same reports count.
TEST(Confirmation, AnySplitOfTheAircraftGivesTheSameReports) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<PositionReport> reports;
    const int aircraft = 40;
    std::vector<coverage::LatLon> where(aircraft);
    std::vector<std::int64_t> when(aircraft);
    for (int a = 0; a < aircraft; ++a)
        where[static_cast<std::size_t>(a)] = {50 + 4 * u(random), -2 + 4 * u(random)};
    for (int i = 0; i < 20000; ++i) {
        const auto a = static_cast<std::size_t>(random() % aircraft);
        // Mostly a second or two, now and then the same time or a long gap.
        const double pick = u(random);
        const std::int64_t step = pick < 0.1    ? 0
                                  : pick < 0.97 ? 500 + random() % 2000
                                                : 50000 + random() % 30000;
        when[a] += step;
        where[a] =
            coverage::direct(where[a], 360 * u(random), 450.0 / 3600000 * step * kMetresPerNm);
        coverage::LatLon p = where[a];
        if (u(random) < 0.05)
            p = coverage::direct(p, 360 * u(random), (5 + 100 * u(random)) * kMetresPerNm);
        reports.push_back(at(static_cast<std::uint32_t>(0x400000 + a), when[a], p));
        // A fifth without a time, most of them of a few aircraft.
        if (u(random) < (a < 8 ? 0.7 : 0.05))
            reports.back().hasTime = false;
    }
    const Verdicts whole = run(reports);
    EXPECT_GT(whole.notConfirmed, 100u);
    EXPECT_GT(whole.counted.size(), 15000u);
    for (int split = 0; split < 20; ++split) {
        const std::uint64_t mask = random();
        Confirmation part[2];
        std::vector<OrderedReport> out;
        for (std::size_t i = 0; i < reports.size(); ++i)
            part[(mask >> (reports[i].icao % 64)) & 1].add({reports[i], i}, out);
        part[0].finish(out);
        part[1].finish(out);
        std::set<std::uint64_t> counted;
        for (const OrderedReport& o : out)
            counted.insert(o.order);
        EXPECT_EQ(counted, whole.counted);
        EXPECT_EQ(part[0].notConfirmed() + part[1].notConfirmed(), whole.notConfirmed);
        EXPECT_EQ(part[0].aircraftSeen() + part[1].aircraftSeen(), whole.aircraft);
    }
}

} // namespace
} // namespace rangeconv::survey
