/*
 * Simulates aircraft flying around a receiving station and writes, as SBS text lines, what the
 * station would hear of them. A min-heap holds one pending event per aircraft: nextEvent takes the
 * earliest, moves that aircraft, decides whether it is in reach and may write one line into the
 * shared buffer line[]. append may then damage that line, counts it and adds it with CR LF to the
 * caller's text, and generateSbsLog repeats this until the line limit is reached. All chance comes
 * from one Random in State, so adding, removing or reordering a single draw changes everything
 * generated after it. The constructor has to set up the station's trigonometry, then the airports,
 * then the aircraft, since each step uses the one before.
 */
#include "tools/sbs_log/sbs_log_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace rangeconv::sbs_log {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;
// More than the 300 NM that receptionLimitNm gives at most, so some aircraft start out of reach
// and fly into it.
constexpr double kSpawnRadiusNm = 340;
constexpr double kEarthRadiusNm = 6371008.8 / 1852; // the mean radius

// splitmix64: small, fast, and the same numbers everywhere, which the standard library's
// distributions do not promise.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits fill a double's mantissa exactly, so the result runs from 0 up to but not
    // including 1.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // Both ends are included: millis(0, 30) has 31 possible results. high must not be below low,
    // or the divisor is zero or wraps.
    std::int64_t millis(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // With n = 0 the answer is false and no number is drawn, so switching a setting off also
    // shifts the later draws. With n = 1 it is always true.
    bool oneIn(std::uint64_t n) { return n != 0 && next() % n == 0; }

  private:
    std::uint64_t state_;
};

// Brings a longitude or a difference of two back to -180..180: 190 gives 370, then 10, then -170.
// fmod keeps the sign of its argument, hence the two branches: -190 gives -10 and then 170. 180
// itself comes out as -180.
double wrapLongitude(double lon) {
    lon = std::fmod(lon + 180, 360);
    return lon < 0 ? lon + 180 : lon - 180;
}

// Overflight and Regional start in the air and change level now and then, in different height and
// speed ranges. Departure starts on the ground and climbs to one level; Arrival descends to its
// airport and is gone after taxiing.
enum class Kind { Overflight, Regional, Departure, Arrival };

struct Airport {
    double lat = 0;
    double lon = 0;
};

// One slot of the simulated sky. spawn overwrites the whole slot when its aircraft is gone or too
// far away, so every flag below belongs to the present occupant and starts again as false.
struct Aircraft {
    std::uint32_t icao = 0;
    // Three letters, at most four digits and the closing NUL fill it exactly.
    char callsign[8] = {};
    // Twelve bits, read as four octal digits when message prints it.
    int squawk = 0;
    Kind kind = Kind::Overflight;
    bool onGround = false;
    double lat = 0;
    double lon = 0;
    double heading = 0; ///< degrees
    double speedKt = 0;
    double altitudeFt = 0;
    double targetFt = 0;
    // Negative for an arrival, but a plain magnitude for the other kinds, whose direction follows
    // from targetFt. verticalRateShown evens out the difference.
    double verticalFpm = 0;
    std::int64_t timeMs = 0;        ///< when the state above holds
    std::int64_t groundUntilMs = 0; ///< the end of taxiing: take-off, or gone after landing
    // Index into State::airports, where 0 is the station's own.
    int airport = 0;
    // Whether it was in reach at its last event; nextEvent compares this with the present to
    // notice a contact beginning or ending.
    bool heard = false;
    // Stays set when contact is lost, so an aircraft that comes back into reach gets no second
    // chance of an AIR line.
    bool everHeard = false;
    bool hasFix = false; ///< the decoder has its position (even and odd frame seen)
    bool callsignSent = false;
    // An ID line is owed at the next event in reach; the first callsign message sets this half of
    // the time.
    bool idDue = false;
    bool selectedDue = false;
    bool gone = false;
    // Lets append count each aircraft once, at its first undamaged position line.
    bool positionSent = false;
    bool mlat = false; ///< heard by multilateration only
};

// What kind of line was written, for the counts.
enum class LineKind { Other, Message, Position, WildPosition, NoPosition };

// Days since 1970-01-01 from a civil date and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 0000-03-01, the start of a 400-year era of 146097 days. Day 0 of 1970 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, and so 1 January 1970.
    z += 719468;
    // Division truncates towards zero, so negative days are shifted first to get the floor;
    // otherwise doe would come out negative and wrap.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Pads with zeros on the left, so 7 in width 2 is "07". Digits beyond the width are dropped, so
// the caller must pass a width that fits.
char* writeDigits(char* p, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

char* writeInt(char* p, long long value) {
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    char digits[20];
    int n = 0;
    // Runs at least once, so that zero is written as "0" and not as nothing. The digits come out
    // lowest first and are copied in reverse below.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// Five decimals, as decoders print positions.
char* writeDegrees(char* p, double value) {
    // Rounding to a whole number of 1e-5 degrees before splitting lets a carry reach the degrees:
    // 0.999996 becomes 100000 and prints as 1.00000. The sign is left out when the value rounds to
    // zero, so there is no -0.00000.
    const long long scaled = std::llround(std::fabs(value) * 1e5);
    if (value < 0 && scaled != 0)
        *p++ = '-';
    p = writeInt(p, scaled / 100000);
    *p++ = '.';
    return writeDigits(p, static_cast<unsigned>(scaled % 100000), 5);
}

// Like the other writers it adds no NUL and returns the new end, so calls can be chained; the
// caller must have the room.
char* writeText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

char* writeHex(char* p, std::uint32_t icao) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Six digits from the highest down, for a 24-bit address; leading zeros are kept.
    for (int shift = 20; shift >= 0; shift -= 4)
        *p++ = kHex[(icao >> shift) & 0xF];
    return p;
}

// "2024/06/01,00:00:00.000", the day's text kept between calls.
class StampWriter {
  public:
    char* write(char* p, std::int64_t ms) {
        // Floor division, so that times before 1970 work as well: -1 ms is day -1, and inDay below
        // is then 86,399,999 and not a negative number.
        const std::int64_t day = (ms >= 0 ? ms : ms - 86'399'999) / 86'400'000;
        if (day != day_) {
            day_ = day;
            std::int64_t y = 0;
            unsigned m = 0;
            unsigned d = 0;
            civilFromDays(day, y, m, d);
            char* q = writeDigits(date_, static_cast<unsigned>(y), 4);
            *q++ = '/';
            q = writeDigits(q, m, 2);
            *q++ = '/';
            writeDigits(q, d, 2);
        }
        // date_ is exactly ten characters without a NUL, so its length is passed along.
        p = writeText(p, {date_, sizeof date_});
        *p++ = ',';
        auto inDay = static_cast<unsigned>(ms - day * 86'400'000);
        p = writeDigits(p, inDay / 3'600'000, 2);
        *p++ = ':';
        p = writeDigits(p, inDay / 60'000 % 60, 2);
        *p++ = ':';
        p = writeDigits(p, inDay / 1000 % 60, 2);
        *p++ = '.';
        return writeDigits(p, inDay % 1000, 3);
    }

  private:
    // A day number that no time in milliseconds can give, so the first write always fills date_.
    std::int64_t day_ = INT64_MIN;
    char date_[10] = {};
};

// spawn copies exactly three characters of the entry it draws, so each must have that many.
constexpr const char* kAirlines[] = {"BAW", "DLH", "AFR", "KLM", "RYR", "EZY", "UAE", "SAS",
                                     "IBE", "THY", "AAL", "UAL", "QTR", "VIR", "WZZ", "TAP"};

} // namespace

// The farthest distance at which an aircraft is heard: 300 NM towards 45 degrees and 160 NM
// towards 225, cut to 0.4 of that between bearings 250 and 290, then scaled by the square root of
// the height. At 40000 ft the factor is 1; at 0 ft it is about 0.05, which leaves at most 15 NM.
double receptionLimitNm(double bearing, double altitudeFt) {
    const double lobe = 230 + 70 * std::cos((bearing - 45) * kRadians);
    const double terrain = bearing >= 250 && bearing < 290 ? 0.4 : 1.0;
    const double horizon = std::min(1.0, std::sqrt((std::max(altitudeFt, 0.0) + 100) / 40100));
    return lobe * terrain * horizon;
}

struct SbsLogGenerator::State {
    explicit State(const GeneratorSettings& s)
        : settings(s), random(s.seed ^ 0x5B5D0C1A6E2F4B37ull) {}

    GeneratorSettings settings;
    Random random;
    GeneratedCounts counts;
    // Sized once in the constructor. Events refer to its elements by index and speaking by
    // pointer, so it must not be resized afterwards.
    std::vector<Aircraft> sky;
    std::vector<Airport> airports;
    std::vector<std::pair<std::int64_t, std::uint32_t>> events; // a min-heap by time
    // When the next CLK line is due; they come one simulated minute apart.
    std::int64_t nextClockMs = 0;
    // Wild positions owed. append adds to it after any line, but only an airborne position can pay
    // one off, so the debt waits for the next of those.
    std::uint64_t wildDue = 0;
    // Damaged lines owed; the debt stays until breakLine accepts a line.
    std::uint64_t malformedDue = 0;
    // The station's latitude in radians with its cosine and sine, worked out once for
    // seenFromStation, which runs at every aircraft event. The defaults are those of latitude 0.
    double stationPhi = 0;
    double stationCos = 1;
    double stationSin = 0;
    StampWriter generatedStamp;
    // Kept apart from generatedStamp because the logged time can be up to 30 ms later and fall on
    // the next day; a shared writer would then rebuild its date text back and forth.
    StampWriter loggedStamp;
    bool untimed = false; ///< the line in line[] has no time
    char line[256] = {};
    Aircraft* speaking = nullptr; ///< whose message line[] holds

    void schedule(std::uint32_t index, std::int64_t ms) {
        // Time comes first in the pair, so greater<> puts the earliest event at the front; equal
        // times go by index, which keeps the order fixed. Every path of nextEvent that takes an
        // event must schedule one for that aircraft, or it would fall silent for good.
        events.emplace_back(ms, index);
        std::push_heap(events.begin(), events.end(), std::greater<>());
    }

    // Station-centred plane in NM, east and north: good enough for placing and flying the
    // aircraft, not for what the station hears (seenFromStation).
    void toPlane(double lat, double lon, double& x, double& y) const {
        // A degree of latitude counts as 60 NM; degrees of longitude shrink with the cosine of the
        // mean latitude. The longitude difference is wrapped, so a station at 179 and an aircraft
        // at -179 are 2 degrees apart, not 358.
        y = (lat - settings.stationLat) * 60;
        x = wrapLongitude(lon - settings.stationLon) * 60 *
            std::cos((lat + settings.stationLat) * 0.5 * kRadians);
    }
    // Distance (NM) and bearing on a sphere, what a survey measures give or take a fraction
    // of a percent: the plane's bearings would be degrees off at these ranges.
    void seenFromStation(double lat, double lon, double& nm, double& bearing) const {
        const double phi = lat * kRadians;
        const double dlam = (lon - settings.stationLon) * kRadians;
        const double cosPhi = std::cos(phi);
        const double sinHalfDphi = std::sin((phi - stationPhi) / 2);
        const double sinHalfDlam = std::sin(dlam / 2);
        const double h =
            sinHalfDphi * sinHalfDphi + stationCos * cosPhi * sinHalfDlam * sinHalfDlam;
        // Haversine distance. Rounding can push the root slightly above 1, where asin would give
        // NaN, hence the min.
        nm = 2 * kEarthRadiusNm * std::asin(std::min(1.0, std::sqrt(h)));
        bearing = std::atan2(std::sin(dlam) * cosPhi,
                             stationCos * std::sin(phi) - stationSin * cosPhi * std::cos(dlam)) /
                  kRadians;
        // atan2 gives -180..180 clockwise from north, while receptionLimitNm compares bearings on
        // a 0..360 scale.
        if (bearing < 0)
            bearing += 360;
    }

    void fromPlane(double x, double y, double& lat, double& lon) const {
        // The latitude must come first, since the longitude uses the mean of it and the station's,
        // just as toPlane does. With the station within 70 degrees and this limit of 89, the mean
        // stays within 79.5 degrees and the divisor well above zero.
        lat = std::clamp(settings.stationLat + y / 60, -89.0, 89.0);
        lon = wrapLongitude(settings.stationLon +
                            x / (60 * std::cos((lat + settings.stationLat) * 0.5 * kRadians)));
    }

    void spawn(Aircraft& a, std::int64_t now) {
        a = Aircraft{};
        a.timeMs = now;
        // From 1 to 0xFFFFFE, so neither all zeros nor all ones. Nothing checks for an address
        // already in use, so two aircraft may share one.
        a.icao = static_cast<std::uint32_t>(random.next() % 0xFFFFFE) + 1;
        a.mlat = random.oneIn(settings.mlatEvery);
        const char* airline = kAirlines[random.next() % std::size(kAirlines)];
        std::memcpy(a.callsign, airline, 3);
        // A number from 10 to 9009: four digits at most, the most that callsign has room for.
        char* end = writeInt(a.callsign + 3, static_cast<long long>(random.next() % 9000 + 10));
        *end = 0;
        a.squawk = static_cast<int>(random.next() % 4096);
        // The shares are 45% overflights, 15% regional flights, 20% departures and 20% arrivals.
        const double roll = random.uniform();
        a.kind = roll < 0.45   ? Kind::Overflight
                 : roll < 0.60 ? Kind::Regional
                 : roll < 0.80 ? Kind::Departure
                               : Kind::Arrival;
        // The station's own airport has the most traffic, and the only surface movements heard.
        a.airport = random.uniform() < 0.4
                        ? 0
                        : 1 + static_cast<int>(random.next() % (airports.size() - 1));
        const Airport& airport = airports[static_cast<std::size_t>(a.airport)];
        switch (a.kind) {
        case Kind::Overflight:
        case Kind::Regional: {
            // The square root spreads aircraft evenly over the area: a draw of 0.25 gives 170 NM,
            // and half the radius does hold a quarter of the disc. Without it they would crowd
            // around the station.
            const double r = kSpawnRadiusNm * std::sqrt(random.uniform());
            const double angle = random.between(0, 360) * kRadians;
            fromPlane(r * std::sin(angle), r * std::cos(angle), a.lat, a.lon);
            a.heading = random.between(0, 360);
            if (a.kind == Kind::Overflight) {
                a.altitudeFt = 1000 * std::round(random.between(24, 41));
                a.speedKt = random.between(380, 500);
            } else {
                a.altitudeFt = 500 * std::round(random.between(6, 40));
                a.speedKt = random.between(180, 300);
            }
            // Equal heights mean level flight, until advance picks a new target.
            a.targetFt = a.altitudeFt;
            break;
        }
        case Kind::Departure:
            a.lat = airport.lat;
            a.lon = airport.lon;
            a.onGround = true;
            a.speedKt = 15;
            a.heading = random.between(0, 360);
            a.groundUntilMs = now + random.millis(60'000, 240'000);
            a.targetFt = 1000 * std::round(random.between(28, 39));
            a.verticalFpm = random.between(1500, 3000);
            break;
        case Kind::Arrival: {
            double ax = 0;
            double ay = 0;
            toPlane(airport.lat, airport.lon, ax, ay);
            const double r = random.between(80, 220);
            const double angle = random.between(0, 360) * kRadians;
            double x = ax + r * std::sin(angle);
            double y = ay + r * std::cos(angle);
            const double fromStation = std::hypot(x, y);
            // An airport 150 NM out and a start 220 NM beyond it make 370 NM; such a start is
            // pulled straight towards the station, to 340 NM. Heading and descent rate are left
            // for advance to set.
            if (fromStation > kSpawnRadiusNm) {
                x *= kSpawnRadiusNm / fromStation;
                y *= kSpawnRadiusNm / fromStation;
            }
            fromPlane(x, y, a.lat, a.lon);
            a.altitudeFt = 1000 * std::round(random.between(24, 39));
            a.targetFt = 0;
            a.speedKt = 420;
            break;
        }
        }
    }

    // Moves the aircraft to now: flies, climbs or descends, lands, takes off, or is gone.
    void advance(Aircraft& a, std::int64_t now) {
        // The step covers the time since this aircraft's own last event, so its movement does not
        // depend on how often it is visited.
        const double hours = static_cast<double>(now - a.timeMs) / 3.6e6;
        a.timeMs = now;
        if (a.onGround) {
            if (now >= a.groundUntilMs) {
                if (a.kind == Kind::Arrival) {
                    a.gone = true;
                    return;
                }
                a.onGround = false;
                a.speedKt = 160;
            } else if (random.uniform() < 0.2) {
                // Adding 360 before fmod keeps the heading from going negative on a left turn: 10
                // - 90 + 360 = 280.
                a.heading = std::fmod(a.heading + random.between(-90, 90) + 360, 360);
            }
        } else {
            const double minutes = hours * 60;
            if (a.kind == Kind::Arrival) {
                const Airport& airport = airports[static_cast<std::size_t>(a.airport)];
                double x = 0;
                double y = 0;
                double ax = 0;
                double ay = 0;
                toPlane(a.lat, a.lon, x, y);
                toPlane(airport.lat, airport.lon, ax, ay);
                const double toGo = std::hypot(ax - x, ay - y);
                // Within 2 NM counts as arrived, since a step could otherwise jump over the
                // airport. The return leaves the aircraft where it is for this event.
                if (toGo < 2 || a.altitudeFt <= 0) {
                    a.onGround = true;
                    a.altitudeFt = 0;
                    a.verticalFpm = 0;
                    a.speedKt = 15;
                    a.groundUntilMs = now + random.millis(60'000, 180'000);
                    return;
                }
                // The course is set afresh at every event, so the errors of the flat plane do not
                // add up on the way.
                a.heading = std::fmod(std::atan2(ax - x, ay - y) / kRadians + 360, 360);
                a.speedKt = 250 + 200 * std::min(a.altitudeFt / 30000, 1.0);
                // The rate that reaches 0 ft just at the airport: 30000 ft with 150 NM to go at
                // 450 kt is 20 minutes, so -1500 ft/min. At least one minute is assumed, which
                // keeps the division finite close in.
                a.verticalFpm = std::clamp(-a.altitudeFt / std::max(toGo / a.speedKt * 60, 1.0),
                                           -3500.0, -200.0);
                a.altitudeFt = std::max(a.altitudeFt + a.verticalFpm * minutes, 0.0);
            } else {
                // The chance grows with the length of the step, so a level lasts about 15 minutes
                // on average however often events come. Departures are left out and keep their
                // first target.
                if (a.kind != Kind::Departure && random.uniform() < minutes / 15) {
                    // A new level: climbs and descents through the bands on the way.
                    const double floor = a.kind == Kind::Overflight ? 10000 : 3000;
                    const double step = 1000 * std::round(random.between(2, 8));
                    a.targetFt = std::clamp(a.altitudeFt + (random.uniform() < 0.5 ? -step : step),
                                            floor, 41000.0);
                    a.verticalFpm = random.between(800, 2500);
                }
                if (a.targetFt != a.altitudeFt) {
                    const double change = a.verticalFpm * minutes;
                    // The last step lands exactly on the target. The tests for level flight
                    // compare the two heights for equality, so stopping merely close would show a
                    // climb or descent for ever.
                    if (std::fabs(a.targetFt - a.altitudeFt) <= change)
                        a.altitudeFt = a.targetFt;
                    else
                        a.altitudeFt += a.targetFt > a.altitudeFt ? change : -change;
                }
                if (a.kind == Kind::Departure)
                    a.speedKt = 160 + 290 * std::min(a.altitudeFt / 30000, 1.0);
            }
        }
        const double nm = a.speedKt * hours;
        a.lat = std::clamp(a.lat + nm * std::cos(a.heading * kRadians) / 60, -89.0, 89.0);
        // The floor of 0.05 under the cosine keeps a step near a pole from becoming a huge change
        // of longitude.
        a.lon = wrapLongitude(a.lon + nm * std::sin(a.heading * kRadians) /
                                          (60 * std::max(std::cos(a.lat * kRadians), 0.05)));
    }

    double verticalRateShown(const Aircraft& a) const {
        if (a.onGround || a.altitudeFt == a.targetFt)
            return 0;
        const double rate = a.kind == Kind::Arrival || a.targetFt < a.altitudeFt
                                ? -std::fabs(a.verticalFpm)
                                : std::fabs(a.verticalFpm);
        // Shown in steps of 64 ft/min: 1500 / 64 is 23.4, rounded to 23, which prints as 1472.
        return 64 * std::round(rate / 64);
    }

    // The fields up to the times: "MSG,3,1,1,4CA2D6,1,date,time,date,time"; the other
    // records' type ("AIR,") leaves the transmission type empty. The first dump1090s wrote
    // "MSG,3,,,4CA2D6,,,,,".
    char* head(char* p, std::string_view type, const Aircraft* a, std::int64_t now) {
        // Both forms end in the tenth field, so callers go on with a comma that opens the
        // eleventh.
        p = writeText(p, type);
        // Set anew by every call, so it describes the line now in line[]. CLK, AIR and MLAT lines
        // always carry their times.
        untimed = a && type.starts_with("MSG") && random.oneIn(settings.untimedEvery);
        if (untimed) {
            p = writeText(p, ",,,");
            p = writeHex(p, a->icao);
            return writeText(p, ",,,,,");
        }
        if (a) {
            p = writeText(p, ",1,1,");
            p = writeHex(p, a->icao);
            p = writeText(p, ",1,");
        } else {
            p = writeText(p, ",1,-1,,-1,"); // the clock belongs to no aircraft
        }
        p = generatedStamp.write(p, now);
        *p++ = ',';
        return loggedStamp.write(p, now + random.millis(0, 30));
    }

    // The airborne or surface position line, wild when one is due.
    char* position(char* p, Aircraft& a, std::int64_t now, LineKind& kind) {
        if (a.mlat)
            p = head(p, a.onGround ? "MLAT,2" : "MLAT,3", &a, now);
        else
            p = head(p, a.onGround ? "MSG,2" : "MSG,3", &a, now);
        // Leaves the callsign field empty and stands at the altitude. Airborne lines fill that
        // one, surface lines fill speed and heading after it, and both then reach the latitude as
        // the 15th field, which breakLine relies on.
        p = writeText(p, ",,");
        if (!a.onGround)
            p = writeInt(p, static_cast<long long>(25 * std::round(a.altitudeFt / 25)));
        *p++ = ',';
        if (a.onGround) {
            p = writeInt(p, std::lround(a.speedKt));
            *p++ = ',';
            // lround can give 360 for a heading such as 359.7; the remainder turns that into 0.
            p = writeInt(p, std::lround(a.heading) % 360);
        } else {
            *p++ = ',';
        }
        *p++ = ',';
        // Copies, so that a wild report changes only the line: the aircraft stays on its track and
        // its next position is a sound one.
        double lat = a.lat;
        double lon = a.lon;
        kind = LineKind::Position;
        if (!a.onGround && wildDue > 0) {
            --wildDue;
            kind = LineKind::WildPosition;
            // A bad decode: one report far off the track; now and then the null island.
            if (random.oneIn(10)) {
                lat = 0;
                lon = 0;
            } else {
                const double off = random.between(250, 350);
                const double angle = random.between(0, 360) * kRadians;
                lat = std::clamp(a.lat + off * std::cos(angle) / 60, -89.9, 89.9);
                lon = wrapLongitude(a.lon + off * std::sin(angle) /
                                                (60 * std::max(std::cos(a.lat * kRadians), 0.05)));
            }
        }
        p = writeDegrees(p, lat);
        *p++ = ',';
        p = writeDegrees(p, lon);
        // Either ending brings the line to 22 fields; the last says whether the aircraft is on the
        // ground, -1 for yes and 0 for no.
        p = writeText(p, a.onGround ? ",,,,,,-1" : ",,,0,0,0,0");
        // Three fields of mlat-client's own after the SBS ones, which a survey reads past.
        return a.mlat ? writeText(p, ",4,0.6,17") : p;
    }

    // One message of a heard aircraft, picked as a decoder's mix of them.
    char* message(char* p, Aircraft& a, std::int64_t now, LineKind& kind) {
        kind = LineKind::Message;
        // On the ground 60% are positions, 30% MSG,8 and the rest MSG,1. In the air the shares are
        // 40% MSG,3, 20% MSG,4, 12% MSG,5, 3% MSG,6, 12% MSG,7, 10% MSG,8 and 3% MSG,1. MSG,1 is
        // what is left when no branch returns.
        const double roll = random.uniform();
        if (a.onGround) {
            if (roll < 0.6)
                return position(p, a, now, kind);
            if (roll < 0.9)
                return writeText(head(p, "MSG,8", &a, now), ",,,,,,,,,,,,-1");
        } else {
            const auto altitude = static_cast<long long>(25 * std::round(a.altitudeFt / 25));
            if (roll < 0.40) {
                if (a.hasFix)
                    return position(p, a, now, kind);
                // A single frame gives no position: the decoder waits for the other parity.
                a.hasFix = true;
                kind = LineKind::NoPosition;
                p = writeText(head(p, "MSG,3", &a, now), ",,");
                p = writeInt(p, altitude);
                return writeText(p, ",,,,,,,0,0,0,0");
            }
            if (roll < 0.60) {
                p = writeText(head(p, "MSG,4", &a, now), ",,,");
                p = writeInt(p, std::lround(a.speedKt));
                *p++ = ',';
                p = writeInt(p, std::lround(a.heading) % 360);
                p = writeText(p, ",,,");
                p = writeInt(p, static_cast<long long>(verticalRateShown(a)));
                return writeText(p, ",,,,,0");
            }
            if (roll < 0.72) {
                p = writeText(head(p, "MSG,5", &a, now), ",,");
                p = writeInt(p, altitude);
                return writeText(p, ",,,,,,,0,,0,0");
            }
            if (roll < 0.75) {
                p = writeText(head(p, "MSG,6", &a, now), ",,");
                p = writeInt(p, altitude);
                p = writeText(p, ",,,,,,");
                // Turns the octal digits into a decimal number that prints the same: 668 is 1234
                // in octal, so 1 * 1000 + 2 * 100 + 3 * 10 + 4 is written. Four digits are always
                // printed, zeros included.
                p = writeDigits(p,
                                static_cast<unsigned>((a.squawk >> 9 & 7) * 1000 +
                                                      (a.squawk >> 6 & 7) * 100 +
                                                      (a.squawk >> 3 & 7) * 10 + (a.squawk & 7)),
                                4);
                return writeText(p, ",0,0,0,0");
            }
            if (roll < 0.87) {
                p = writeText(head(p, "MSG,7", &a, now), ",,");
                p = writeInt(p, altitude);
                return writeText(p, ",,,,,,,,,,0");
            }
            if (roll < 0.97)
                return writeText(head(p, "MSG,8", &a, now), ",,,,,,,,,,,,0");
        }
        p = writeText(head(p, "MSG,1", &a, now), ",");
        p = writeText(p, a.callsign);
        if (!a.callsignSent) {
            a.callsignSent = true;
            a.idDue = random.uniform() < 0.5;
        }
        return writeText(p, a.onGround ? ",,,,,,,,,,,-1" : ",,,,,,,,,,,0");
    }

    // The next line into line[]: its end, or nullptr when this event wrote none.
    char* nextEvent(LineKind& kind, std::int64_t& when) {
        kind = LineKind::Other;
        // A copy, not a reference, because the heap is rearranged below while both values are
        // still needed.
        const auto [now, index] = events.front();
        when = now;
        // A clock line that is due goes first and leaves the aircraft's event on the heap for a
        // later call. That keeps times in order, and a gap of several minutes gives one CLK line
        // per call.
        if (nextClockMs <= now) {
            when = nextClockMs;
            char* p = head(line, "CLK,", nullptr, nextClockMs);
            nextClockMs += 60'000;
            return p;
        }
        std::pop_heap(events.begin(), events.end(), std::greater<>());
        events.pop_back();
        Aircraft& a = sky[index];
        advance(a, now);
        double range = 0;
        double bearing = 0;
        seenFromStation(a.lat, a.lon, range, bearing);
        // The slot gets a new aircraft at once, so the number in the sky stays constant. No line
        // marks the change, even if the old one was in reach.
        if (a.gone || range > kSkyRadiusNm) {
            spawn(a, now);
            schedule(index, now + random.millis(0, 2000));
            return nullptr;
        }
        // Height 0 on the ground limits reach to 15 NM. The other airports are at least 40 NM
        // away, so their traffic is heard only once airborne.
        const bool heard = range <= receptionLimitNm(bearing, a.onGround ? 0 : a.altitudeFt);
        if (!heard) {
            schedule(index, now + random.millis(5000, 10'000));
            if (!a.heard)
                return nullptr;
            a.heard = false;
            // After a gap the next airborne MSG,3 is again one without a position.
            a.hasFix = false;
            if (random.uniform() < 0.5)
                return writeText(writeText(head(line, "STA,", &a, now), ","), "RM");
            return nullptr;
        }
        if (!a.heard) {
            // The first event in reach brings an AIR line at most; the messages start 5 to 60 ms
            // later.
            a.heard = true;
            schedule(index, now + random.millis(5, 60));
            if (!a.everHeard) {
                a.everHeard = true;
                a.selectedDue = random.uniform() < 0.02;
                if (random.uniform() < 0.8)
                    return head(line, "AIR,", &a, now);
            }
            return nullptr;
        }
        if (a.idDue || a.selectedDue) {
            schedule(index, now + random.millis(5, 60));
            // When both are owed the ID line goes first, and the SEL line waits for the next
            // event.
            const bool id = a.idDue;
            (id ? a.idDue : a.selectedDue) = false;
            return writeText(writeText(head(line, id ? "ID," : "SEL,", &a, now), ","), a.callsign);
        }
        schedule(index, now + (a.onGround ? random.millis(500, 3000) : random.millis(200, 1800)));
        // Set only on this path, so append may follow the pointer only for kinds that message
        // produces.
        speaking = &a;
        return message(line, a, now, kind);
    }

    // Breaks a MSG line the ways a log breaks: cut short, a comma lost, one too many, a
    // number mangled; false when it cannot.
    bool breakLine(char*& end, LineKind kind) {
        const std::size_t size = static_cast<std::size_t>(end - line);
        // The MSG,3 without position stays: tests rely on an aircraft's first MSG,3 being one.
        if (size < 4 || std::memcmp(line, "MSG,", 4) != 0 || kind == LineKind::NoPosition)
            return false;
        const double roll = random.uniform();
        if ((kind == LineKind::Position || kind == LineKind::WildPosition) && roll < 0.4) {
            // A letter in the latitude: the 15th field.
            std::size_t commas = 0;
            std::size_t i = 0;
            while (i < size && commas < 14)
                commas += line[i++] == ',';
            // The loop stops just after the 14th comma, so i is the first character of the
            // latitude and the one after it is replaced: 48.49000 becomes 4O.49000.
            line[i + 1 < size ? i + 1 : i] = 'O';
            return true;
        }
        const char* lastComma = static_cast<const char*>(std::memchr(line, ',', size));
        for (const char* q = line; q < end; ++q)
            if (*q == ',')
                lastComma = q;
        if (roll < 0.7) {
            // Keeps at least ten characters and ends no later than the last comma, so at least one
            // field is missing.
            const auto keep =
                static_cast<std::size_t>(random.between(10, static_cast<double>(lastComma - line)));
            end = line + keep;
        } else if (roll < 0.85) {
            // Starts anywhere from offset 10 to the last comma and moves on to the next comma; the
            // last one guarantees that the search ends inside the line.
            char* comma =
                line + 10 + random.next() % static_cast<std::size_t>(lastComma - line - 9);
            while (*comma != ',')
                ++comma;
            // Source and destination overlap, which memmove allows and memcpy does not.
            std::memmove(comma, comma + 1, static_cast<std::size_t>(end - comma - 1));
            --end;
        } else {
            *end++ = ',';
        }
        return true;
    }
};

SbsLogGenerator::SbsLogGenerator(const GeneratorSettings& settings)
    : state_(std::make_unique<State>(settings)) {
    State& s = *state_;
    if (settings.aircraft < 1)
        throw std::invalid_argument("at least one aircraft");
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(settings.stationLat) <= 70) || !(std::fabs(settings.stationLon) <= 180))
        throw std::invalid_argument("the station must be within 70 degrees of the equator");
    s.stationPhi = settings.stationLat * kRadians;
    s.stationCos = std::cos(s.stationPhi);
    s.stationSin = std::sin(s.stationPhi);
    // The station's own airport a mile or two away, and three others out to 150 NM.
    s.airports.resize(4);
    s.fromPlane(1.2, 0.8, s.airports[0].lat, s.airports[0].lon);
    for (std::size_t i = 1; i < s.airports.size(); ++i) {
        const double r = s.random.between(40, 150);
        const double angle = s.random.between(0, 360) * kRadians;
        s.fromPlane(r * std::sin(angle), r * std::cos(angle), s.airports[i].lat, s.airports[i].lon);
    }
    s.sky.resize(static_cast<std::size_t>(settings.aircraft));
    for (std::size_t i = 0; i < s.sky.size(); ++i) {
        // spawn picks among the airports and reads their places, so they must be set by now.
        s.spawn(s.sky[i], settings.startMs);
        // First events are spread over five seconds, so that the aircraft do not all speak at the
        // start.
        s.schedule(static_cast<std::uint32_t>(i), settings.startMs + s.random.millis(0, 5000));
    }
    s.nextClockMs = settings.startMs + 60'000;
    // These values stand if no line is ever written; otherwise append replaces them.
    s.counts.firstMs = settings.startMs;
    s.counts.lastMs = settings.startMs;
}

// Defined here, where State is a complete type, as the unique_ptr needs in order to delete it.
SbsLogGenerator::~SbsLogGenerator() = default;

const GeneratedCounts& SbsLogGenerator::counts() const {
    return state_->counts;
}

// Adds whole lines until at least minBytes are new or the line limit is reached, so it can
// overshoot by part of a line. True means that lines remain; minBytes must be above 0, or a caller
// that loops on the result makes no progress.
bool SbsLogGenerator::append(std::string& out, std::size_t minBytes) {
    State& s = *state_;
    const std::size_t start = out.size();
    while (s.counts.lines < s.settings.lines && out.size() - start < minBytes) {
        LineKind kind = LineKind::Other;
        std::int64_t when = 0;
        char* end = s.nextEvent(kind, when);
        if (!end)
            continue;
        // Drawn only for events that wrote a line. The line is already made, so a wild position
        // falling due here appears in a later one.
        if (s.random.oneIn(s.settings.wildEvery))
            ++s.wildDue;
        if (s.random.oneIn(s.settings.malformedEvery))
            ++s.malformedDue;
        // A damaged line counts as malformed and nothing else: even if it was a position, it adds
        // nothing to the counts of positions, wild reports or aircraft.
        if (s.malformedDue > 0 && s.breakLine(end, kind)) {
            --s.malformedDue;
            ++s.counts.malformed;
        } else if (kind == LineKind::Position || kind == LineKind::WildPosition) {
            ++s.counts.positions;
            // Only undamaged position lines add to the untimed and mlat counts; other messages of
            // those sorts do not.
            s.counts.untimed += s.untimed;
            s.counts.mlat += s.speaking->mlat;
            if (!s.speaking->positionSent) {
                s.speaking->positionSent = true;
                ++s.counts.aircraft;
            }
            s.counts.wild += kind == LineKind::WildPosition;
        } else if (kind == LineKind::NoPosition) {
            ++s.counts.withoutPosition;
        }
        *end++ = '\r';
        *end++ = '\n';
        out.append(s.line, static_cast<std::size_t>(end - s.line));
        // The time of the event, not the logged stamp, which may be up to 30 ms later.
        if (s.counts.lines == 0)
            s.counts.firstMs = when;
        s.counts.lastMs = when;
        ++s.counts.lines;
    }
    return s.counts.lines < s.settings.lines;
}

std::string generateSbsLog(const GeneratorSettings& settings, GeneratedCounts* counts) {
    SbsLogGenerator generator(settings);
    std::string out;
    // About a megabyte per round; append does all the work, so the body is empty. A limit of 0
    // lines ends at once with an empty text.
    while (generator.append(out, 1 << 20)) {
    }
    if (counts)
        *counts = generator.counts();
    return out;
}

std::int64_t parseUtcTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, optionally .mmm
    const auto bad = [&] {
        return std::invalid_argument("not a time YYYY-MM-DDTHH:MM:SS: " + std::string(text));
    };
    // The length is checked first because everything below reads fixed offsets.
    if (text.size() != 19 && text.size() != 23)
        throw bad();
    const auto number = [&](std::size_t at, std::size_t width) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            // Accepts digits only, so signs and blanks are refused, which strtol and its like
            // would let through.
            if (text[i] < '0' || text[i] > '9')
                throw bad();
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        (text.size() == 23 && text[19] != '.'))
        throw bad();
    const unsigned y = number(0, 4);
    const unsigned m = number(5, 2);
    const unsigned d = number(8, 2);
    const unsigned hh = number(11, 2);
    const unsigned mm = number(14, 2);
    const unsigned ss = number(17, 2);
    const unsigned ms = text.size() == 23 ? number(20, 3) : 0;
    // February is given 29 days here, and the leap test below refuses the 29th in other years:
    // 2024-02-29 passes, 2023-02-29 does not.
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1] || (m == 2 && d == 29 && !leap) ||
        hh > 23 || mm > 59 || ss > 59)
        throw bad();
    // 1970-01-02T00:00:01.500 gives 1 * 86,400,000 + 1000 + 500 = 86,401,500.
    return daysFromCivil(y, m, d) * 86'400'000 + hh * 3'600'000LL + mm * 60'000LL + ss * 1000LL +
           ms;
}

} // namespace rangeconv::sbs_log
