/*
 * Generates SBS logs in memory and checks them with a reader written separately from the
 * generator. readLog splits each line, turns its stamps into milliseconds and its position into
 * distance and bearing from the station, and gathers the findings in a Reading. The tests compare
 * that with the counts the generator reports and with receptionLimitNm. Other tests cover the
 * limit's shape, repeatable output, the optional kinds of line, refused settings and time parsing.
 * Seeds are fixed, so the statistical bounds meet the same log on each run.
 */
#include "tools/sbs_log/sbs_log_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv::sbs_log {
namespace {

// The generated log read back the way a survey reads it, with code of the test's own.

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        // With no comma left, comma - start is still huge and substr cuts it to the rest of the
        // line. Empty fields are kept, so "a,,b" gives three, and even an empty line gives one;
        // callers can therefore read fields[0] without a check.
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

bool parseNumber(std::string_view text, double& value) {
    // from_chars ignores the locale and stops at the first character it can't use, so comparing
    // end with the end of the text refuses trailing rubbish such as "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

struct SeenFromStation {
    double nm = 0;
    double bearing = 0;
};

SeenFromStation seen(const GeneratorSettings& settings, double lat, double lon) {
    const double r = 3.14159265358979323846 / 180;
    const double p1 = settings.stationLat * r;
    const double p2 = lat * r;
    const double dl = (lon - settings.stationLon) * r;
    // The haversine form stays accurate for points close to the station, where a formula based on
    // the arc cosine would lose digits. The radius is the Earth's mean in metres, and 1852 metres
    // make a nautical mile.
    const double h = std::pow(std::sin((p2 - p1) / 2), 2) +
                     std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    const double nm = 2 * 6371008.8 / 1852 * std::asin(std::sqrt(h));
    double bearing =
        std::atan2(std::sin(dl) * std::cos(p2),
                   std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
        r;
    // atan2 gives -180 to 180 degrees; west of north is moved up, so -90 becomes 270.
    return {nm, bearing < 0 ? bearing + 360 : bearing};
}

// "2024/06/01" and "00:00:00.000" as ms from 1970, by the calendar's own rules.
std::int64_t stampOf(std::string_view date, std::string_view time) {
    const int y = std::atoi(std::string(date.substr(0, 4)).c_str());
    const int m = std::atoi(std::string(date.substr(5, 2)).c_str());
    const int d = std::atoi(std::string(date.substr(8, 2)).c_str());
    std::int64_t days = 0;
    // Counts whole years, then whole months, then days. For 2024/06/01 that is 19723 + 152 + 0 =
    // 19875 days, or 1717200000000 ms, the value the ParseUtcTime test expects for the same
    // moment.
    for (int year = 1970; year < y; ++year)
        days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month < m; ++month)
        days += monthDays[month - 1] + (month == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
    days += d - 1;
    const int hh = std::atoi(std::string(time.substr(0, 2)).c_str());
    const int mm = std::atoi(std::string(time.substr(3, 2)).c_str());
    const int ss = std::atoi(std::string(time.substr(6, 2)).c_str());
    const int ms = std::atoi(std::string(time.substr(9, 3)).c_str());
    return ((days * 24 + hh) * 60 + mm) * 60'000 + ss * 1000 + ms;
}

// Each limit belongs to the band above it: 9999 ft gives 25, 10000 ft gives 26, and 30000 ft and
// up give 28.
int bandOf(double altitudeFt) {
    if (altitudeFt < 10000)
        return 25;
    if (altitudeFt < 20000)
        return 26;
    return altitudeFt < 30000 ? 27 : 28;
}

// What the test finds in a log.
struct Reading {
    std::uint64_t lines = 0;
    std::uint64_t positions = 0;
    std::uint64_t withoutPosition = 0;
    // MSG lines without exactly 22 fields, and positions whose numbers can't be read.
    std::uint64_t malformed = 0;
    std::uint64_t beyondLimit = 0; // positions outside the reception limit, 0,0 among them
    std::set<std::string> kinds;   // "MSG,3", "AIR", ...
    std::set<int> bands;
    std::set<int> sectors; // bearings of positions, ten degrees each
    std::set<std::string> addresses;
    std::set<std::string> firstWithPosition; // addresses whose first MSG,3 had a position
    // Broken rules, with the line's text or byte offset. Tests compare this with an empty vector,
    // so a failure prints the offending lines.
    std::vector<std::string> problems;
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
};

Reading readLog(const std::string& log, const GeneratorSettings& settings) {
    Reading r;
    std::set<std::string> msg3Seen;
    std::int64_t previousMs = INT64_MIN;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        // The second condition finds the first LF from the start of the line and wants it right
        // after the CR. A bare LF inside the line would otherwise go unnoticed and merge two lines
        // into one.
        if (end == std::string::npos || log.find('\n', start) != end + 1) {
            r.problems.push_back("a line without CR LF at byte " + std::to_string(start));
            break;
        }
        const std::string_view line(log.data() + start, end - start);
        start = end + 2;
        ++r.lines;
        const auto fields = splitFields(line);
        const bool message = fields[0] == "MSG";
        // Leaves early, so the code below can index a MSG line up to field 21. Malformed lines are
        // also kept out of the kinds and the time order.
        if (message && fields.size() != 22) {
            ++r.malformed;
            continue;
        }
        r.kinds.insert(std::string(message ? line.substr(0, 5) : fields[0]));
        if (fields.size() < 10) {
            r.problems.push_back("too short: " + std::string(line));
            continue;
        }
        const std::int64_t generated = stampOf(fields[6], fields[7]);
        const std::int64_t logged = stampOf(fields[8], fields[9]);
        // previousMs starts at the smallest value, so the first line can't fail here. Equal times
        // are allowed.
        if (generated < previousMs)
            r.problems.push_back("time goes back: " + std::string(line));
        if (logged < generated)
            r.problems.push_back("logged before generated: " + std::string(line));
        if (r.lines == 1)
            r.firstMs = generated;
        r.lastMs = previousMs = generated;
        if (!message)
            continue;
        const std::string address(fields[4]);
        const bool position = fields[1] == "2" || fields[1] == "3";
        if (!position)
            continue;
        if (fields[14].empty() != fields[15].empty())
            r.problems.push_back("half a position: " + std::string(line));
        if (fields[14].empty()) {
            ++r.withoutPosition;
            // An empty position still marks the aircraft as seen, so its next MSG,3 isn't taken
            // for its first.
            msg3Seen.insert(address);
            continue;
        }
        double lat = 0;
        double lon = 0;
        double altitude = 0;
        const bool ground = fields[1] == "2";
        // A surface position needs no altitude: field 11 isn't looked at and altitude stays 0.
        if (!parseNumber(fields[14], lat) || !parseNumber(fields[15], lon) ||
            (!ground && !parseNumber(fields[11], altitude))) {
            ++r.malformed;
            continue;
        }
        ++r.positions;
        r.addresses.insert(address);
        // insert reports true just for an address not seen before. The type is tested first, so a
        // surface position doesn't mark the aircraft as seen.
        if (fields[1] == "3" && msg3Seen.insert(address).second)
            r.firstWithPosition.insert(address);
        if (ground && fields[21] != "-1")
            r.problems.push_back("a surface position not on the ground: " + std::string(line));
        const SeenFromStation s = seen(settings, lat, lon);
        // Five decimals move a position by up to a metre: a hair of slack.
        if ((lat == 0 && lon == 0) ||
            s.nm > receptionLimitNm(s.bearing, ground ? 0 : altitude) + 0.01) {
            ++r.beyondLimit;
            continue;
        }
        // Only positions within the limit get here, so a wild report can't fill a band or sector
        // that true traffic left empty.
        r.bands.insert(ground ? 25 : bandOf(altitude));
        r.sectors.insert(static_cast<int>(s.bearing / 10));
    }
    return r;
}

GeneratorSettings busyHours() {
    GeneratorSettings settings;
    settings.stationLat = 48.492795;
    settings.stationLon = 135.064496;
    settings.lines = 300'000;
    settings.seed = 7;
    // Twenty minutes before midnight on New Year's Eve, so the log crosses a day, a month and a
    // year.
    settings.startMs = parseUtcTime("2024-12-31T23:40:00");
    return settings;
}

// What a survey of the log depends on: the line count, CR LF, times in order, 22 fields to a
// MSG line, a first MSG,3 per aircraft without position, every band and bearing, every kind
// of line; and the counts say what the lines hold.
TEST(SbsLogGenerator, LogReadsBackAsCounted) {
    const GeneratorSettings settings = busyHours();
    GeneratedCounts counts;
    const std::string log = generateSbsLog(settings, &counts);
    const Reading r = readLog(log, settings);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.lines, settings.lines);
    EXPECT_EQ(counts.lines, settings.lines);
    EXPECT_EQ(r.positions, counts.positions);
    EXPECT_EQ(r.withoutPosition, counts.withoutPosition);
    EXPECT_EQ(r.malformed, counts.malformed);
    EXPECT_EQ(r.firstMs, counts.firstMs);
    EXPECT_EQ(r.lastMs, counts.lastMs);
    EXPECT_GE(r.firstMs, settings.startMs);
    EXPECT_EQ(r.addresses.size(), counts.aircraft);
    EXPECT_EQ(r.firstWithPosition, std::set<std::string>{});
    // Wild reports land anywhere, some inside the limit; no true one lands outside it.
    EXPECT_GT(counts.wild, 0u);
    // At most, not equal: a wild report that happens to land within the limit can't be told from a
    // true one by this reader.
    EXPECT_LE(r.beyondLimit, counts.wild);
    EXPECT_GT(r.beyondLimit, 0u);
    EXPECT_GT(counts.malformed, 0u);
    EXPECT_EQ(r.bands, (std::set<int>{25, 26, 27, 28}));
    // Ten-degree sectors numbered 0 to 35, so 36 means positions all round the station.
    EXPECT_EQ(r.sectors.size(), 36u);
    const std::set<std::string> kinds = {"MSG,1", "MSG,2", "MSG,3", "MSG,4", "MSG,5",
                                         "MSG,6", "MSG,7", "MSG,8", "AIR",   "ID",
                                         "SEL",   "STA",   "CLK"};
    EXPECT_EQ(r.kinds, kinds);
    // Over midnight into the new year: the dates roll over.
    EXPECT_NE(log.find(",2025/01/01,"), std::string::npos);
}

// The positions fill the reception limit: on the bearings a survey sees, the farthest high
// report is close to the limit, and the terrain's cut shows.
TEST(SbsLogGenerator, FarthestPositionsFollowTheLimit) {
    GeneratorSettings settings = busyHours();
    settings.lines = 1'000'000;
    // One wild position would become the farthest of its bearing and hide what the true ones
    // reach, so both kinds of bad line are switched off.
    settings.wildEvery = 0;
    settings.malformedEvery = 0;
    std::map<int, double> farthest; // whole degrees, reports at 30000 ft and above
    const std::string log = generateSbsLog(settings);
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        const auto fields = splitFields(std::string_view(log.data() + start, end - start));
        start = end + 2;
        double lat = 0;
        double lon = 0;
        double altitude = 0;
        if (fields.size() != 22 || fields[1] != "3" || !parseNumber(fields[14], lat) ||
            !parseNumber(fields[15], lon) || !parseNumber(fields[11], altitude) || altitude < 30000)
            continue;
        const SeenFromStation s = seen(settings, lat, lon);
        // Rounds to the nearest degree, and the remainder folds 359.6, which rounds to 360, onto
        // 0. A bearing met for the first time starts at 0 nm.
        double& best = farthest[static_cast<int>(std::floor(s.bearing + 0.5)) % 360];
        best = std::max(best, s.nm);
    }
    struct Case {
        int bearing;
        double limitNm; // at 41000 ft
    };
    // Without the cut the limit is 230 + 70 * cos(bearing - 45): 300 at 45 degrees, 230 at 135 and
    // 315, and 160 at 225. At 270 the terrain leaves 0.4 of it, about 72 nm.
    const Case cases[] = {{45, 300},
                          {135, 230},
                          {225, 160},
                          {270, 0.4 * (230 + 70 * std::cos(225 * 3.14159265358979323846 / 180))},
                          {315, 230}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        EXPECT_NEAR(receptionLimitNm(c.bearing, 41000), c.limitNm, 1e-9);
        // A whole degree collects bearings from half a degree below to just under half a degree
        // above, and the limit changes within that span. The upper bound therefore takes the
        // largest of both edges and the middle; 0.4999 is used because 0.5 would already round to
        // the next degree.
        const double widest = std::max({receptionLimitNm(c.bearing - 0.5, 41000), c.limitNm,
                                        receptionLimitNm(c.bearing + 0.4999, 41000)});
        EXPECT_LE(farthest[c.bearing], widest + 0.01);
        // A log of finite length needn't hold a report right at the limit, so reaching 85 percent
        // of it is enough.
        EXPECT_GE(farthest[c.bearing], 0.85 * c.limitNm);
    }
}

TEST(SbsLogGenerator, ReceptionLimitShape) {
    struct Case {
        double bearing;
        double altitudeFt;
        double nm;
    };
    // The rows fit a factor of sqrt((altitude + 100) / 40100), which is 1 at 40000 ft and stays
    // there above. At 9900 ft it is 0.499, so the 150 nm written as 300 * 0.5 holds within the one
    // percent allowed below. The terrain's cut includes 250 degrees but not 290, and the row at
    // 249.99 pins the near edge.
    const Case cases[] = {
        {45, 40000, 300},
        {45, 50000, 300}, // no farther above 40000 ft
        {225, 40000, 160},
        {249.99, 40000, 230 + 70 * std::cos(204.99 * 3.14159265358979323846 / 180)},
        {250, 40000, 0.4 * (230 + 70 * std::cos(205 * 3.14159265358979323846 / 180))},
        {290, 40000, 230 + 70 * std::cos(245 * 3.14159265358979323846 / 180)},
        {45, 9900, 300 * 0.5},                   // sqrt(10000 / 40100)
        {45, 0, 300 * std::sqrt(100.0 / 40100)}, // the ground: a few miles
    };
    for (const Case& c : cases)
        EXPECT_NEAR(receptionLimitNm(c.bearing, c.altitudeFt), c.nm, 0.01 * c.nm)
            << c.bearing << " " << c.altitudeFt;
}

// The same settings give the same bytes, in whatever pieces they are asked for; another seed
// another log.
TEST(SbsLogGenerator, Deterministic) {
    GeneratorSettings settings = busyHours();
    settings.lines = 20'000;
    const std::string whole = generateSbsLog(settings);
    SbsLogGenerator generator(settings);
    std::string pieces;
    // append does the work in the condition and its result ends the loop, so the body is empty.
    // Asking for as little as possible each time shows that the places where the output is split
    // don't influence it.
    while (generator.append(pieces, 1)) {
    }
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(generateSbsLog(settings), whole);
    settings.seed = 8;
    EXPECT_NE(generateSbsLog(settings), whole);
}

// A zero interval means never. With no wild reports left, beyondLimit must be exactly 0, a
// stricter check than the upper bound in LogReadsBackAsCounted.
TEST(SbsLogGenerator, NothingWildOrMalformedWhenAskedFor) {
    GeneratorSettings settings = busyHours();
    settings.lines = 100'000;
    settings.wildEvery = 0;
    settings.malformedEvery = 0;
    GeneratedCounts counts;
    const Reading r = readLog(generateSbsLog(settings, &counts), settings);
    EXPECT_EQ(counts.wild, 0u);
    EXPECT_EQ(counts.malformed, 0u);
    EXPECT_EQ(r.malformed, 0u);
    EXPECT_EQ(r.beyondLimit, 0u);
}

// The variants asked for: MSG lines as the first dump1090s wrote them (no ids, dates or
// times), and aircraft heard by multilateration only, whose positions are all mlat-client's
// MLAT lines of 25 fields; by default neither.
TEST(SbsLogGenerator, LinesWithoutATimeAndMlatLines) {
    struct Case {
        std::uint64_t untimedEvery;
        std::uint64_t mlatEvery;
    };
    // Neither variant, both together, and each MSG line untimed.
    for (const Case c : {Case{0, 0}, Case{4, 5}, Case{1, 0}}) {
        SCOPED_TRACE(std::to_string(c.untimedEvery) + " " + std::to_string(c.mlatEvery));
        GeneratorSettings settings = busyHours();
        settings.lines = 100'000;
        // Malformed lines would break the reading below, which takes f[1] and f[4] without
        // checking the number of fields.
        settings.malformedEvery = 0;
        settings.untimedEvery = c.untimedEvery;
        settings.mlatEvery = c.mlatEvery;
        GeneratedCounts counts;
        const std::string log = generateSbsLog(settings, &counts);
        std::uint64_t untimedMessages = 0, messages = 0, untimed = 0, mlat = 0, positions = 0;
        std::set<std::string> mlatAircraft, msgPositionAircraft;
        std::vector<std::string> problems;
        for (std::size_t start = 0; start < log.size();) {
            const std::size_t end = log.find("\r\n", start);
            const std::string_view line(log.data() + start, end - start);
            start = end + 2;
            const auto f = splitFields(line);
            // The size is checked before field 14 is read, since lines other than MSG may be
            // shorter.
            const bool position = (f[1] == "2" || f[1] == "3") && f.size() >= 16 && !f[14].empty();
            if (f[0] == "MLAT") {
                if (f.size() != 25 || !position)
                    problems.push_back("an MLAT line not of a position in 25 fields: " +
                                       std::string(line));
                mlatAircraft.insert(std::string(f[4]));
                ++mlat;
            }
            if (f[0] == "MSG") {
                ++messages;
                // The aircraft's address in f[4] isn't among the emptied fields; it is still
                // needed to tell whose position the line holds.
                const bool noTime = f[2].empty() && f[3].empty() && f[5].empty() && f[6].empty() &&
                                    f[7].empty() && f[8].empty() && f[9].empty();
                if (!noTime && (f[6].empty() || f[7].empty() || f[2].empty()))
                    problems.push_back("half without a time: " + std::string(line));
                untimedMessages += noTime;
                // counts.untimed is about positions only, so an untimed line without one adds to
                // untimedMessages but not here.
                untimed += noTime && position;
                if (position)
                    msgPositionAircraft.insert(std::string(f[4]));
            }
            positions += position;
        }
        EXPECT_EQ(problems, std::vector<std::string>{});
        EXPECT_EQ(positions, counts.positions);
        EXPECT_EQ(untimed, counts.untimed);
        EXPECT_EQ(mlat, counts.mlat);
        // An aircraft belongs to one group or the other: an address with an MLAT line must have no
        // position in a MSG line.
        for (const std::string& icao : mlatAircraft)
            EXPECT_EQ(msgPositionAircraft.count(icao), 0u) << icao;
        if (c.untimedEvery == 0) {
            EXPECT_EQ(untimedMessages, 0u);
        } else {
            // An interval of 4 has to give a share of 0.25, give or take 0.02. An interval of 1
            // asks for nearly all messages.
            EXPECT_NEAR(static_cast<double>(untimedMessages) / static_cast<double>(messages),
                        1.0 / static_cast<double>(c.untimedEvery), 0.02);
        }
        if (c.mlatEvery == 0) {
            EXPECT_EQ(mlat, 0u);
        } else {
            // With an interval of 5 about a fifth of the positions is expected. The bounds are
            // wide because aircraft are chosen, not lines, and they needn't all send equally many
            // positions.
            EXPECT_GT(mlat, counts.positions / 10);
            EXPECT_LT(mlat, counts.positions / 3);
        }
    }
}

TEST(SbsLogGenerator, StationOutOfReachIsRefused) {
    // NaN is in the list because it compares false with everything, so a check for "too far north
    // or too far south" alone would let it through.
    for (const double lat : {70.5, -80.0, std::nan("")}) {
        GeneratorSettings settings;
        settings.stationLat = lat;
        // The braces matter: with round brackets the statement would declare a new variable called
        // settings and never pass the latitude on.
        EXPECT_THROW(SbsLogGenerator{settings}, std::invalid_argument) << lat;
    }
    GeneratorSettings none;
    none.aircraft = 0;
    EXPECT_THROW(SbsLogGenerator{none}, std::invalid_argument);
}

TEST(SbsLogGenerator, ParseUtcTime) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    // The second last row is the final millisecond of a leap day, one short of 19783 whole days.
    // The last comes after 29 February 2000, a leap year by the rule of 400 although it divides by
    // 100.
    const Case good[] = {
        {"1970-01-01T00:00:00", 0},
        {"2024-06-01T00:00:00", 1'717'200'000'000},
        {"2024-02-29T23:59:59.999", 1'709'251'199'999},
        {"2000-03-01T12:00:00", 951'912'000'000},
    };
    for (const Case& c : good)
        EXPECT_EQ(parseUtcTime(c.text), c.ms) << c.text;
    // Each text breaks one rule: a day or month that doesn't exist, a blank for the T, hour 24,
    // missing seconds, a zone letter, and a fraction of one digit where the accepted one has
    // three.
    const char* bad[] = {"2023-02-29T00:00:00",  "2024-13-01T00:00:00", "2024-06-01 00:00:00",
                         "2024-06-01T24:00:00",  "2024-06-01T00:00",    "2024-06-01T00:00:00Z",
                         "2024-06-01T00:00:00.5"};
    for (const char* text : bad)
        EXPECT_THROW(parseUtcTime(text), std::invalid_argument) << text;
}

} // namespace
} // namespace rangeconv::sbs_log
