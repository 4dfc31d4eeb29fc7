/*
 * Tests surveyLogs, mostly by comparing it with a slower twin: a seeded generator writes a log,
 * referenceOf feeds its lines one by one to a SurveyAccumulator, and surveyed runs the same bytes
 * through the pipeline with a chosen number of threads, block size and shards. differences turns
 * two results into text, and an empty text means that they agree. Inputs that must fail go through
 * inputError, which returns the message to compare. The snapshot tests hand a SnapshotWatch to the
 * survey, which checks each view against the one before it. Several tests swap descriptor 0 or
 * stdin for a pipe or a file, which the whole process shares, so tests here must not run side by
 * side in one process.
 */
#include "survey/log_pipeline.h"
#include "survey/log_survey.h"
#include "survey/survey.h"

#include "compressed_text.h"
#include "portable/files.h"
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace rangeconv::survey;
using rangeconv::testing_support::changed;
using rangeconv::testing_support::gzipped;
using rangeconv::testing_support::pollUntil;
using rangeconv::testing_support::ScratchDir;
namespace compressed = rangeconv::testing_support;

constexpr double kPi = std::numbers::pi;

// Near enough to London that tracks run through every band and bearing; tracks start up to
// 180 NM out and fly on past the 200 NM limit.
SurveySettings stationSettings(bool confirm = true) {
    SurveySettings s;
    s.station = {51.4700, -0.4543};
    // The generator's distances are tied to this limit: most aircraft start within 180 NM, kind 7
    // starts from 215 NM outward. The coordinates above are repeated as plain numbers in
    // newAircraft, so a change of either here must be carried over there, or the counts that the
    // tests ask for may no longer come up.
    s.maxRangeNm = 200;
    s.confirm = confirm;
    return s;
}

// ---- A small log generator, deterministic on every platform

class Random {
  public:
    // A xorshift state of zero stays zero, and the generator would then give zeros for good.
    // Adding 1 keeps seed 0 usable: 0 times the factor, plus 1, is 1. The product may overflow,
    // which for an unsigned type wraps by definition.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next() {
        // The three shifts and their order fix the sequence. A change to one of them changes every
        // generated log, and with it the counts that tests ask for as a minimum.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Dropping the low 11 bits leaves 53, as many as a double holds exactly, and the divisor is 2
    // to the 53rd. The result runs from 0 up to just below 1 and never reaches 1.
    double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // Gives 0 to n - 1, so n must be positive: zero would divide by zero, and a negative n would
    // turn into a huge unsigned number.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // A chance of 0 is never true, since uniform() is not below 0, but the call still uses up one
    // number of the sequence. Callers that want a variant to leave the sequence alone test its
    // setting first and let && skip the draw.
    bool chance(double p) { return uniform() < p; }

  private:
    std::uint64_t state_;
};

// One simulated flight. Its height and heading stay as newAircraft drew them, while move() carries
// the position forward and nextLine() decides from the times below what the aircraft says and when
// it is replaced.
struct Aircraft {
    std::uint32_t icao = 0;
    double lat = 0;
    double lon = 0;
    double heading = 0; // degrees
    double speedKt = 0;
    int altitudeFt = 0;
    bool hasAltitude = true;
    bool onGround = false;
    bool mlat = false; // its positions come from mlat-client
    // The log time for which lat and lon hold. move() flies the stretch from here to the present
    // and then sets it, so an aircraft that was not drawn for a while catches up in one step.
    std::int64_t lastMs = 0;
    // The earliest time for the next position line. The line comes when the aircraft is next drawn
    // after that, so the real gaps are somewhat longer than the planned ones.
    std::int64_t nextPositionMs = 0;
    std::int64_t intervalMs = 0; // between its position reports, on average
    // Once the log time has passed this, nextLine() puts a new aircraft with a new address in the
    // same place of the fleet.
    std::int64_t endMs = 0;
};

struct LogShape {
    std::size_t lines = 20000;
    bool someCrLf = true; // a tenth of the lines end in CR LF
    // When false the last line has no LF, so that a reader has to hand over what is left at the
    // end of the input as a line of its own.
    bool finalLineEnd = true;
    std::uint64_t seed = 1;
    // The variants, none by default: so many of the aircraft lines without ids, dates and
    // times, as the first dump1090s wrote them; so many of the aircraft heard only by MLAT
    // (mlat-client's lines, mostly of 25 fields); GNSS heights and blanks at the line ends now
    // and then.
    double untimed = 0;
    double mlat = 0;
    bool gnssAndBlanks = false;
};

// A log of every variant mixed in.
LogShape mixedShape() {
    LogShape shape;
    shape.untimed = 0.3;
    shape.mlat = 0.2;
    shape.gnssAndBlanks = true;
    return shape;
}

// Writes one log. The fleet, the clock and the random state all live on between calls, so a
// generator is good for one text: a second text() would add 24 more aircraft and go on from the
// later time. The order in which the random numbers are drawn is part of the output, and one more
// draw anywhere changes everything after it.
class LogGenerator {
  public:
    explicit LogGenerator(const LogShape& shape) : shape_(shape), random_(shape.seed) {}

    std::string text() {
        std::string out;
        for (int i = 0; i < 24; ++i)
            fleet_.push_back(newAircraft());
        for (std::size_t n = 0; n < shape_.lines; ++n) {
            // The clock moves on by 0 to 119 ms a line, 59.5 on average. 20,000 lines thus cover
            // about 20 minutes from 08:00, long enough for some aircraft, which last 10 to 40
            // minutes, to be replaced.
            nowMs_ += random_.below(120);
            std::string line = nextLine();
            out += line;
            // The setting is tested before the draw, so a log without this variant uses no random
            // number here and keeps its sequence. The blanks go before the line end, and so after
            // the last field.
            if (shape_.gnssAndBlanks && random_.chance(0.05))
                out += random_.chance(0.5) ? " " : "\t ";
            // Only the last line can go without an end. CR LF is drawn for each line anew, so both
            // kinds of line end are mixed in one file.
            if (n + 1 < shape_.lines || shape_.finalLineEnd)
                out += shape_.someCrLf && random_.chance(0.1) ? "\r\n" : "\n";
        }
        return out;
    }

  private:
    Aircraft newAircraft() {
        Aircraft a;
        a.icao = nextIcao_;
        // Steps of 1 to 5,000 keep the addresses of one log distinct. From 0x400000 there is room
        // for some 2,500 aircraft at the largest step before the number outgrows six hex digits.
        nextIcao_ += 1 + static_cast<std::uint32_t>(random_.below(5000));
        const double bearing = random_.between(0, 360) * kPi / 180;
        const int kind = random_.below(8);
        // Kind 7 flies away beyond the limit: an aircraft seen only there still counts as seen.
        const double out = kind == 6   ? random_.between(0, 3)
                           : kind == 7 ? random_.between(215, 300)
                                       : random_.between(5, 180);
        // A minute of latitude is about a nautical mile, so 180 NM due north adds 180 / 60 = 3
        // degrees. Going east the same distance takes more degrees because meridians draw
        // together: 3 / cos(51.47 degrees) is about 4.8. This flat reckoning is enough here, since
        // the survey works out its distances from the coordinates written.
        a.lat = 51.4700 + out / 60 * std::cos(bearing);
        a.lon = -0.4543 + out / 60 * std::sin(bearing) / std::cos(51.47 * kPi / 180);
        // Kind 7 flies on along its own bearing from the station, so it gets farther away and does
        // not come within range. The others take any heading and may pass close by or leave the
        // range during the log.
        a.heading = kind == 7 ? bearing * 180 / kPi : random_.between(0, 360);
        a.speedKt = random_.between(250, 520);
        // Kinds 0 to 3 stay inside one span of height each, for example 2000 to 9899 ft for kind 0
        // and 10000 to 19998 ft for kind 1. Kind 4 lies between 9950 and 10049 ft, so aircraft of
        // this one kind fall on both sides of 10000.
        switch (kind) {
        case 0:
            a.altitudeFt = 2000 + random_.below(7900);
            break;
        case 1:
            a.altitudeFt = 10000 + random_.below(9999);
            break;
        case 2:
            a.altitudeFt = 20000 + random_.below(9999);
            break;
        case 3:
            a.altitudeFt = 30000 + random_.below(11000);
            break;
        case 4:
            a.altitudeFt = 9950 + random_.below(100);
            break; // across a band's edge
        case 5:
            // positionLine() then leaves the altitude field empty, which gives position reports
            // whose height is not known.
            a.hasAltitude = false;
            break;
        case 6:
            a.onGround = true;
            a.speedKt = 15;
            break;
        case 7:
            a.altitudeFt = 38000;
            break;
        }
        // Drawn once for the aircraft and not for each line, so all its position lines come from
        // the same source. With a share of 0 nothing is drawn and the sequence stays as it is
        // without the variant.
        a.mlat = shape_.mlat > 0 && random_.chance(shape_.mlat);
        // One in eight reports so rarely that nothing confirms it.
        a.intervalMs = random_.chance(0.125) ? 70000 : 500 + random_.below(5000);
        // Starts the aircraft's clock now. Left at 0, the first move() would fly it for all the
        // hours since midnight and put it far from where it was placed.
        a.lastMs = nowMs_;
        a.nextPositionMs = nowMs_ + random_.below(3000);
        // A life of 600,000 to 2,399,999 ms, so between 10 and 40 minutes of log time.
        a.endMs = nowMs_ + 600000 + random_.below(1800000);
        return a;
    }

    void move(Aircraft& a) {
        // Works on the time since the last move: 480 knots over 3,000 ms is 480 * 3000 / 3600000 =
        // 0.4 NM, or 0.0067 degrees of latitude when heading north. A second call at the same log
        // time moves nothing.
        const double hours = static_cast<double>(nowMs_ - a.lastMs) / 3600000.0;
        const double nm = a.speedKt * hours;
        const double h = a.heading * kPi / 180;
        a.lat += nm / 60 * std::cos(h);
        a.lon += nm / 60 * std::sin(h) / std::cos(a.lat * kPi / 180);
        a.lastMs = nowMs_;
    }

    static std::string timeText(std::int64_t ms) {
        char text[32];
        // Counts from midnight: 28,800,007 ms gives 08:00:00.007. The hours wrap at 24 while
        // message() writes a fixed date, so times keep rising only in a log that ends before
        // midnight. At about 60 ms a line, the longest log here, 60,000 lines, covers about an
        // hour.
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(ms / 3600000 % 24),
                      static_cast<long long>(ms / 60000 % 60),
                      static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
        return text;
    }

    static std::string degrees(double d) {
        char text[32];
        // Five decimals are steps of about a metre. The survey and the reference both read this
        // rounded text, so the rounding cannot set them apart.
        std::snprintf(text, sizeof text, "%.5f", d);
        return text;
    }

    // The 22 fields of a MSG line; fields[0] is "MSG".
    std::vector<std::string> message(const Aircraft& a, int type) const {
        // Every field starts out empty, and callers fill in theirs by index. The index counts from
        // 0 while the survey's messages count from 1: f[14] is "field 15 (latitude)" and f[6] is
        // "field 7 (date)".
        std::vector<std::string> f(22);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X", a.icao);
        f[0] = "MSG";
        f[1] = std::to_string(type);
        f[4] = hex;
        // nextLine() draws this flag before it asks for a line. When set, the ids, dates and times
        // stay empty but keep their commas, so the line still has 22 fields.
        if (!untimedLine_) {
            f[2] = "1";
            f[3] = "1";
            f[5] = "1";
            f[6] = "2024/05/01";
            f[7] = timeText(nowMs_);
            f[8] = "2024/05/01";
            f[9] = timeText(nowMs_ + 7);
        }
        f[18] = f[19] = f[20] = "0";
        f[21] = a.onGround ? "-1" : "0";
        return f;
    }

    static std::string joined(const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The comma goes between fields, so 22 fields give 21 commas even when many are empty,
            // and an empty last field would still leave its comma.
            if (i > 0)
                line += ',';
            line += fields[i];
        }
        return line;
    }

    std::string positionLine(Aircraft& a) {
        // Message type 2 is a position on the ground, type 3 one in the air. The ground flag in
        // the last field, set by message(), goes with it.
        std::vector<std::string> f = message(a, a.onGround ? 2 : 3);
        if (a.hasAltitude)
            f[11] = std::to_string(a.onGround ? 0 : a.altitudeFt);
        // The letter marks a GNSS height, as in 35000H. The aircraft must have an altitude, as a
        // lone H in an otherwise empty field would be another case altogether.
        if (shape_.gnssAndBlanks && a.hasAltitude && random_.chance(0.1))
            f[11] += "H";
        if (a.mlat) {
            f[0] = "MLAT";
            // The three extra fields go on the end and make 25, so the indexes of latitude and
            // longitude below hold for both lengths. The remaining fifth of the MLAT lines keeps
            // 22 fields.
            if (random_.chance(0.8))
                f.insert(f.end(), {"4", "0.8", "17"});
        }
        // Copies, so that a bad decode spoils this one line and not the aircraft's track: the next
        // report is back where the flight really is.
        double lat = a.lat;
        double lon = a.lon;
        if (random_.chance(0.004)) {
            // A bad decode: one report far off the track.
            lat += random_.chance(0.5) ? 3.1 : -2.7;
            lon += random_.between(-4, 4);
        } else if (random_.chance(0.001)) {
            // Latitude and longitude 0 lie more than 51.47 * 60, about 3,090 NM, from the station,
            // far beyond the range limit.
            lat = lon = 0;
        }
        f[14] = degrees(lat);
        f[15] = degrees(lon);
        return joined(f);
    }

    std::string malformedLine(Aircraft& a) {
        // Starts from a complete airborne position line and then breaks one thing in it, so that
        // what is wrong is a single field or the length, not the line as a whole.
        std::vector<std::string> f = message(a, 3);
        f[11] = "35000";
        f[14] = degrees(a.lat);
        f[15] = degrees(a.lon);
        switch (random_.below(6)) {
        case 0: {
            const std::string line = joined(f);
            // Cuts the line to between 20 and 79 characters. substr() stops at the end of a
            // shorter string, so a line without ids and times may come back whole. The tests
            // therefore take the number of malformed lines from the reference and not from the
            // generator.
            return line.substr(0, 20 + static_cast<std::size_t>(random_.below(60)));
        }
        case 1:
            f[14] = "51.4x7";
            return joined(f);
        case 2:
            // Makes 23 fields, which is neither the 22 of a plain line nor the 25 of an MLAT line.
            return joined(f) + ",0";
        case 3:
            f[4] = "ZZZZZZ";
            return joined(f);
        case 4:
            // Has the shape of a date but a month 13, so a check of the digits and slashes alone
            // would let it pass.
            f[6] = "2024/13/01";
            return joined(f);
        default:
            return "#?* not a line of the stream " + std::to_string(random_.next() % 1000);
        }
    }

    std::string otherLine(Aircraft& a) {
        // The message types without a position; 2 and 3 are left to positionLine().
        static const int kTypes[] = {1, 4, 5, 6, 7, 8};
        // Seven in ten are messages of the types above, two in ten are position messages with no
        // coordinates, and one in ten is a line of another kind than MSG.
        const int roll = random_.below(10);
        if (roll < 7) {
            std::vector<std::string> f = message(a, kTypes[random_.below(6)]);
            if (f[1] == "1")
                f[10] = "BAW" + std::to_string(a.icao % 1000);
            if (f[1] == "4") {
                f[12] = std::to_string(static_cast<int>(a.speedKt));
                f[13] = std::to_string(static_cast<int>(a.heading));
            }
            return joined(f);
        }
        if (roll < 9) {
            // A position message before the decoder has a position.
            std::vector<std::string> f = message(a, 3);
            f[11] = std::to_string(a.altitudeFt);
            return joined(f);
        }
        static const char* kOthers[] = {"SEL", "ID", "AIR", "STA", "CLK"};
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X", a.icao);
        // Ten fields, with the times written whatever untimedLine_ says: the untimed variant
        // touches only the lines made by message().
        return std::string(kOthers[random_.below(5)]) + ",,1,1," + hex + ",1,2024/05/01," +
               timeText(nowMs_) + ",2024/05/01," + timeText(nowMs_);
    }

    std::string nextLine() {
        Aircraft& a =
            fleet_[static_cast<std::size_t>(random_.below(static_cast<int>(fleet_.size())))];
        // Has to come before a line is made, as the line states where the aircraft is now. The
        // reference stays good below because the fleet does not change size after text() has
        // filled it.
        move(a);
        // Set for each line before the builders run, since message() reads it. An earlier line's
        // value would otherwise carry over.
        untimedLine_ = shape_.untimed > 0 && random_.chance(shape_.untimed);
        std::string line;
        // About 4 lines in 1,000, so some 160 in the 40,000 lines of the largest comparison, well
        // over the 50 it asks for.
        if (random_.chance(0.004))
            line = malformedLine(a);
        else if (nowMs_ >= a.nextPositionMs) {
            line = positionLine(a);
            // Between half and one and a half times the average: for an interval of 1,000 ms the
            // next position is due 500 to 1,499 ms from now. Uneven gaps keep the aircraft from
            // reporting in step.
            a.nextPositionMs =
                nowMs_ + a.intervalMs / 2 + random_.below(static_cast<int>(a.intervalMs));
        } else {
            line = otherLine(a);
        }
        // Comes after the line is built, as this overwrites the aircraft the line was made from.
        // Replacing in place keeps the fleet at 24.
        if (nowMs_ > a.endMs)
            a = newAircraft();
        return line;
    }

    LogShape shape_;
    Random random_;
    std::vector<Aircraft> fleet_;
    bool untimedLine_ = false;
    std::int64_t nowMs_ = 8 * 3600000;
    std::uint32_t nextIcao_ = 0x400000;
};

std::string generatedLog(const LogShape& shape) {
    return LogGenerator(shape).text();
}

// ---- The reference and the comparison

// The lines of a text as a reader hands them over: cut at LF, CR kept, no empty line after a
// last LF.
std::vector<std::string_view> linesOf(std::string_view text) {
    // The views point into the caller's text, which must outlive them. "a\r\n\nb" gives "a\r", an
    // empty line and "b"; "a\n" gives just "a"; an empty text gives no lines.
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t lf = text.find('\n', begin);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        lines.push_back(text.substr(begin, end - begin));
        // When no LF was left, end is the size of the text and this goes one past it, which ends
        // the loop.
        begin = end + 1;
    }
    return lines;
}

// A text and the name under which it is surveyed. The name appears in quoted lines, so it has to
// be what the pipeline calls the same input: its path, or "standard input" for "-".
struct NamedText {
    std::string name;
    std::string text;
};

SurveyResult referenceOf(const std::vector<NamedText>& inputs,
                         const SurveySettings& settings = stationSettings()) {
    // One accumulator takes all the inputs in turn, as they make one survey, while the line
    // numbers start again at 1 for each. The settings must be those given to the run it is
    // compared with.
    SurveyAccumulator accumulator(settings);
    for (const NamedText& input : inputs) {
        std::uint64_t number = 0;
        // A byte order mark starts the input, not its first line.
        for (const std::string_view line : linesOf(withoutByteOrderMark(input.text)))
            accumulator.addLine(line, input.name, ++number);
    }
    return accumulator.finish();
}

// The differences between two results, empty when there are none: every count, quote, time
// and bucket, the order that breaks ties included.
std::string differences(const SurveyResult& expected, const SurveyResult& actual,
                        bool withQuotes = true) {
    std::ostringstream out;
    const auto field = [&](const char* name, auto e, auto a) {
        // Gathers every difference instead of stopping at the first, so a failed run shows at once
        // whether one count is off or the whole result.
        if (!(e == a))
            out << name << ": expected " << e << ", got " << a << "\n";
    };
    const SurveyCounts& e = expected.counts;
    const SurveyCounts& a = actual.counts;
    field("lines", e.lines, a.lines);
    field("positionReports", e.positionReports, a.positionReports);
    field("counted", e.counted, a.counted);
    field("malformed", e.malformed, a.malformed);
    field("beyondRange", e.beyondRange, a.beyondRange);
    field("notConfirmed", e.notConfirmed, a.notConfirmed);
    field("aircraft", e.aircraft, a.aircraft);
    field("mlat", e.mlat, a.mlat);
    field("untimed", e.untimed, a.untimed);
    // A missing time is compared as -1, so that a time on one side and none on the other shows up
    // as a difference.
    field("firstTimeMs", expected.firstTimeMs.value_or(-1), actual.firstTimeMs.value_or(-1));
    field("lastTimeMs", expected.lastTimeMs.value_or(-1), actual.lastTimeMs.value_or(-1));
    if (withQuotes) {
        field("quoted lines", expected.firstMalformed.size(), actual.firstMalformed.size());
        // Lists of different length have been reported just above; the entries they share are
        // still compared, without reading past the shorter one.
        const std::size_t n =
            std::min(expected.firstMalformed.size(), actual.firstMalformed.size());
        for (std::size_t i = 0; i < n; ++i) {
            const QuotedLine& qe = expected.firstMalformed[i];
            const QuotedLine& qa = actual.firstMalformed[i];
            field("quote input", qe.input, qa.input);
            field("quote line", qe.lineNumber, qa.lineNumber);
            field("quote text", qe.text, qa.text);
            field("quote reason", qe.reason, qa.reason);
        }
    }
    // At most five buckets are described. A run that went wrong from the start could otherwise
    // differ in bucket after bucket and bury the counts printed before them.
    int cells = 0;
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets && cells < 5; ++bucket) {
            const auto& pe = expected.farthest.at(layer, bucket);
            const auto& pa = actual.farthest.at(layer, bucket);
            const std::string where =
                "layer " + std::to_string(25 + layer) + " bucket " + std::to_string(bucket);
            if (pe.has_value() != pa.has_value()) {
                out << where << ": expected " << (pe ? "a position" : "none") << ", got "
                    << (pa ? "a position" : "none") << "\n";
                ++cells;
                continue;
            }
            if (!pe)
                continue;
            // The floating-point values must be equal to the last bit, with no tolerance. Both
            // sides do the same sums on the same text, and how the work is divided may not change
            // them. Comparing the order as well catches a tie at equal distance that was given to
            // the wrong report.
            const bool same =
                pe->lat == pa->lat && pe->lon == pa->lon && pe->distanceNm == pa->distanceNm &&
                pe->bearing == pa->bearing && pe->altitudeFt == pa->altitudeFt &&
                pe->hasAltitude == pa->hasAltitude && pe->timeMs == pa->timeMs &&
                pe->icao == pa->icao && pe->fromEarlierResult == pa->fromEarlierResult &&
                pe->order == pa->order;
            if (!same) {
                out << where << ": expected " << pe->distanceNm << " NM order " << pe->order
                    << " icao " << pe->icao << ", got " << pa->distanceNm << " NM order "
                    << pa->order << " icao " << pa->icao << "\n";
                ++cells;
            }
        }
    }
    return out.str();
}

// How a run divides its work. None of the three may have an effect on the result, which is what
// most tests here check.
struct Split {
    unsigned threads = 1;
    std::size_t blockBytes = std::size_t{1} << 20;
    unsigned shards = 0;
};

std::string describe(const Split& run) {
    return "threads " + std::to_string(run.threads) + ", blocks of " +
           std::to_string(run.blockBytes) + " bytes, shards " + std::to_string(run.shards);
}

struct Outcome {
    SurveyResult result;
    std::vector<std::string> warnings;
    LogPipelineStats stats;
};

Outcome surveyed(const std::vector<std::string>& paths, const Split& run = {},
                 const SurveySettings& settings = stationSettings()) {
    std::vector<std::string> warnings;
    LogSurveyHooks hooks;
    const std::thread::id caller = std::this_thread::get_id();
    // The hook refers to this function's variables, which is sound because they outlive the call
    // to surveyLogs. The list is moved into the outcome only after that call has returned.
    hooks.warn = [&](std::string_view w) {
        // Said by the caller's thread, so that a command can print it between progress lines.
        EXPECT_EQ(std::this_thread::get_id(), caller);
        warnings.emplace_back(w);
    };
    LogPipelineTuning tuning;
    tuning.blockBytes = run.blockBytes;
    tuning.shards = run.shards;
    LogPipelineStats stats;
    SurveyResult result = surveyLogs(paths, settings, run.threads, hooks, tuning, &stats);
    return {std::move(result), std::move(warnings), stats};
}

// The message of the SurveyInputError that surveying the paths throws; "" when none is.
std::string inputError(const std::vector<std::string>& paths, const Split& run = {}) {
    try {
        // The outcome is dropped, as only the error matters here. An exception of another type is
        // not caught below and fails the test that asked.
        surveyed(paths, run);
    } catch (const SurveyInputError& e) {
        return e.what();
    }
    return "";
}

std::string upToLastLineEnd(const std::string& text) {
    // "MSG\nMS" becomes "MSG\n": the LF is kept and the unfinished line dropped. A text without an
    // LF has no whole line and gives an empty string.
    const std::size_t lf = text.rfind('\n');
    return lf == std::string::npos ? std::string() : text.substr(0, lf + 1);
}

// A compressed file cut short, surveyed on one thread and on several, gives the survey of
// `whole` (what its library decodes of it, up to the last whole line) and one warning.
void expectReadUpToLastWholeLine(const std::string& path, const std::string& whole,
                                 const std::string& format) {
    // One thread with small blocks and four with large ones. The end of the data then falls into a
    // late block in the first run and into one of a few in the second.
    for (const Split& run : {Split{1, 4096}, Split{4, 1 << 20}}) {
        SCOPED_TRACE(describe(run));
        const Outcome outcome = surveyed({path}, run);
        EXPECT_EQ(differences(referenceOf({{path, whole}}), outcome.result), "");
        // Compares the whole list, so a second warning fails the test just as a missing one does.
        EXPECT_EQ(outcome.warnings,
                  std::vector<std::string>{path + ": the " + format +
                                           " data ends early; read up to its last whole line"});
    }
}

// Cuts of text at these fractions of its length, each a gzip member of its own.
std::string membersOf(const std::string& text, std::initializer_list<double> cuts) {
    // The cuts fall wherever the fraction lands, usually inside a line, so a line may begin in one
    // member and end in the next. Three cuts make four members.
    return compressed::membersOf(text, cuts,
                                 [](std::string_view t) { return compressed::gzipped(t); });
}

// ---- The tests

TEST(LogSurvey, EqualsTheAccumulatorForEveryThreadCountBlockSizeAndShardCount) {
    ScratchDir dir("log_survey");
    struct Run {
        const char* name;
        LogShape shape;
        bool confirm;
        bool mlat;
    };
    const Run logs[] = {
        {"plain", LogShape{}, true, false},
        {"plain, no confirmation", LogShape{}, false, false},
        {"variants", mixedShape(), true, false},
        {"variants, MLAT counted", mixedShape(), true, true},
        {"variants, no confirmation", mixedShape(), false, false},
    };
    for (const Run& log : logs) {
        SCOPED_TRACE(log.name);
        LogShape shape = log.shape;
        shape.lines = 40000;
        // The last line ends with the input and not with an LF. The check of the line count below
        // shows that it is still counted.
        shape.finalLineEnd = false;
        const std::string text = generatedLog(shape);
        // The same file is written anew for each kind of log, so the name in the quotes stays the
        // same.
        const std::string path = dir.write("day.sbs", text);
        SurveySettings settings = stationSettings(log.confirm);
        settings.mlat = log.mlat;
        const SurveyResult reference = referenceOf({{path, text}}, settings);
        // The log has what the comparison is about: a test of nothing would pass too.
        ASSERT_EQ(reference.counts.lines, shape.lines);
        ASSERT_GT(reference.counts.malformed, 50u);
        ASSERT_GT(reference.counts.beyondRange, 50u);
        ASSERT_GT(reference.counts.counted, 1000u);
        ASSERT_GT(reference.counts.aircraft, 30u);
        if (log.confirm) {
            // Without confirmation no report can fail it, so the count is asked for only when
            // confirmation is on.
            ASSERT_GT(reference.counts.notConfirmed, 20u);
        }
        if (shape.untimed > 0) {
            ASSERT_GT(reference.counts.untimed, 1000u);
        }
        // This count is of the reports left out for being MLAT. It says nothing when the settings
        // have them counted, so it is checked only in the other case.
        if (shape.mlat > 0 && !log.mlat) {
            ASSERT_GT(reference.counts.mlat, 500u);
        }
        // A full list means that there are at least as many malformed lines as can be quoted.
        // Which ones are kept, and in which order, then has to come out right over several
        // threads.
        ASSERT_EQ(reference.firstMalformed.size(), kQuotedMalformedLines);

        // A position line with its times is about 100 characters, so blocks of 200 bytes hold a
        // line or two and many lines meet a block's edge. At 1 MiB the log is only a few blocks,
        // fewer than eight threads could use. The odd sizes and the shard counts 1, 7 and 64 rule
        // out a result that holds just for round numbers.
        const Split runs[] = {
            {1, 200, 0}, {1, 4096, 0}, {1, 65536, 0},  {1, 1 << 20, 0},
            {2, 200, 0}, {2, 4096, 0}, {2, 65536, 7},  {2, 1 << 20, 0},
            {3, 333, 0}, {3, 4096, 1}, {3, 65536, 0},  {3, 1 << 20, 0},
            {8, 200, 0}, {8, 4096, 0}, {8, 65536, 64}, {8, 1 << 20, 0},
        };
        for (const Split& run : runs) {
            SCOPED_TRACE(describe(run));
            const Outcome outcome = surveyed({path}, run, settings);
            EXPECT_EQ(differences(reference, outcome.result), "");
            EXPECT_TRUE(outcome.warnings.empty());
            // The block size is what the blocks are cut to, give or take a line.
            EXPECT_LE(outcome.stats.largestBlock, run.blockBytes + 512);
        }
    }
}

// Several files given together are one log in the order of the list: confirmation, ties and the
// number of aircraft carry on over the borders between them.
TEST(LogSurvey, TheSameLinesSplitOverSeveralFilesGiveTheSameResult) {
    for (const LogShape& base : {LogShape{}, mixedShape()}) {
        SCOPED_TRACE(base.untimed > 0 ? "variants" : "plain");
        ScratchDir dir("log_survey");
        LogShape shape = base;
        shape.lines = 30000;
        shape.seed = 7;
        const std::string text = generatedLog(shape);
        const std::vector<std::string_view> lines = linesOf(text);
        const SurveyResult whole = referenceOf({{"whole", text}});

        // Where each file starts, in lines.
        const std::vector<std::vector<std::size_t>> splits = {
            {0, 9000, 21000},
            {0, 1, 2, 29999},
            {0, 15000},
        };
        for (const auto& starts : splits) {
            std::vector<NamedText> pieces;
            std::vector<std::string> paths;
            for (std::size_t k = 0; k < starts.size(); ++k) {
                const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
                std::string piece;
                // linesOf() took off the LF and kept a CR, so putting the LF back restores the
                // bytes. The generated log ends in an LF, so the pieces joined together are the
                // same text.
                for (std::size_t i = starts[k]; i < end; ++i)
                    (piece += lines[i]) += '\n';
                paths.push_back(dir.write("piece" + std::to_string(k) + ".sbs", piece));
                pieces.push_back({paths.back(), piece});
            }
            const SurveyResult reference = referenceOf(pieces);
            // Only the quotes, which name files and lines, tell the split.
            ASSERT_EQ(differences(whole, reference, false), "");
            for (const Split& run : {Split{1, 4096}, Split{3, 1 << 20}, Split{8, 1000}}) {
                SCOPED_TRACE(describe(run) + ", " + std::to_string(starts.size()) + " files");
                EXPECT_EQ(differences(reference, surveyed(paths, run).result), "");
            }
        }
    }
}

// The reference is made from the plain text, whatever wrapping the survey gets. An error in
// decompression therefore cannot cancel itself out.
TEST(LogSurvey, PlainCompressedSeveralMembersAndStandardInputGiveTheSameResult) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 20000;
    shape.seed = 3;
    const std::string text = generatedLog(shape);
    // Wrapped in lambdas because membersOf calls its function with one piece of text and nothing
    // else, while these take a second setting as well.
    const auto zstd = [](std::string_view t) { return compressed::zstdFrame(t); };
    const auto xz = [](std::string_view t) { return compressed::xzStream(t, 1); };

    struct Case {
        const char* what;
        std::string fileName;
        std::string bytes;
        bool throughStandardInput;
    };
    // Some cases carry names that do not match their contents, so the format has to be told from
    // the bytes. The empty gzip member must not pass for the end of the input. The eight zero
    // bytes after the xz streams are padding that the format allows in multiples of four, so no
    // warning is expected for them.
    const Case cases[] = {
        {"plain", "day.sbs", text, false},
        {"gzip", "day.sbs.gz", gzipped(text), false},
        {"gzip, fastest", "day.sbs.gz", gzipped(text, 1), false},
        {"gzip whatever the name", "day.log", gzipped(text, 9), false},
        // Members cut in the middle of lines, as a logger that appends a member an hour writes.
        {"four members", "day.sbs.gz", membersOf(text, {0.1, 0.5, 0.77}), false},
        {"an empty member", "day.sbs.gz", gzipped("") + gzipped(text), false},
        {"plain on standard input", "stdin.sbs", text, true},
        {"gzip on standard input", "stdin.sbs.gz", membersOf(text, {0.3}), true},
        {"zstd", "day.sbs.zst", compressed::zstdFrame(text), false},
        {"zstd frames", "day.sbs.zst", compressed::membersOf(text, {0.2, 0.6}, zstd), false},
        {"zstd whatever the name", "day.sbs.gz", compressed::zstdFrame(text, 9), false},
        {"zstd on standard input", "stdin.sbs.zst", compressed::membersOf(text, {0.3}, zstd), true},
        {"xz", "day.sbs.xz", compressed::xzStream(text), false},
        {"xz streams and padding", "day.sbs.xz",
         compressed::membersOf(text, {0.4}, xz) + std::string(8, '\0'), false},
        {"xz on standard input", "stdin.sbs.xz", compressed::membersOf(text, {0.3}, xz), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.fileName, c.bytes);
        std::string input = path;
        std::string name = path;
        if (c.throughStandardInput) {
            // Points the C library's stdin at the file, read from its start and with no
            // end-of-file mark left from the case before. It stays there until the next freopen.
            ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
            input = "-";
            name = "standard input";
        }
        const SurveyResult reference = referenceOf({{name, text}});
        const Outcome outcome = surveyed({input}, {3, 65536});
        EXPECT_EQ(differences(reference, outcome.result), "");
        EXPECT_TRUE(outcome.warnings.empty());
    }
}

TEST(LogSurvey, ReadsWhatTheGzipToolWrites) {
    // gzip -9 -N: the header has the file's name and time, which zlib's own files do not.
    const std::string dir = std::string(RANGECONV_TEST_DATA) + "/survey_logs/";
    const std::string text = rangeconv::testing_support::readBytes(dir + "day.sbs");
    // The text comes from the plain file, but the name is that of the compressed one, because
    // quoted lines carry the name of the input surveyed.
    const SurveyResult reference = referenceOf({{dir + "day.sbs.gz", text}});
    // Guards against data without a usable report, for which two empty results would agree.
    ASSERT_GT(reference.counts.counted, 0u);
    const Outcome outcome = surveyed({dir + "day.sbs.gz"}, {2, 4096});
    EXPECT_EQ(differences(reference, outcome.result), "");
    EXPECT_TRUE(outcome.warnings.empty());
}

TEST(LogSurvey, AFailureDoesNotWaitForStandardInputThatIsStillOpen) {
    // Standard input is a pipe that a writer keeps open and says nothing on, as a decoder's
    // log through `tail -f` does; the input before it is no log.
    ScratchDir dir("log_survey");
    const std::string notLog = dir.write("notes.txt", "shopping list\neggs\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Keeps the real standard input under another number, so that it can be put back after
    // descriptor 0 has been pointed at the pipe.
    const int savedInput = ::dup(0);
    ASSERT_EQ(::dup2(ends[0], 0), 0);
    ::close(ends[0]);
    // An earlier test may have read stdin to its end. With that mark still set, reading could stop
    // at once and nothing would be waiting on the pipe.
    clearerr(stdin);

    // The write end is still open at this point, so a survey that waited for its reader of
    // standard input before it gave the error would hang here and not fail.
    EXPECT_EQ(inputError({notLog, "-"}, {2, 65536}), notLog + ": not an SBS BaseStation log");

    // The reader still waiting on the pipe gets its end now; once it has let go of stdin,
    // standard input is put back.
    ::close(ends[1]);
    // Taking the stream's lock waits for a thread that is inside a read of stdin, since the C
    // library holds the lock for the length of the call. The write end has to be closed first:
    // otherwise that read would not return and this line would wait forever.
    flockfile(stdin);
    funlockfile(stdin);
    ::dup2(savedInput, 0);
    ::close(savedInput);
    // The reader met the end of the pipe, and the mark it left belongs to the pipe and not to the
    // input just put back.
    clearerr(stdin);
}

// All of the bytes to a pipe or file descriptor.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than it was given, so the rest goes round again. On a full
        // pipe it waits until the other side reads. A failed ASSERT leaves this function only and
        // not the test that called it.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

TEST(LogSurvey, ProgressIsSaidOnTheCallingThreadAtMostFourTimesASecond) {
    LogShape shape;
    shape.lines = 20000;
    const std::string text = generatedLog(shape);
    const std::size_t firstPart = text.size() / 2;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int savedInput = ::dup(0);
    ASSERT_EQ(::dup2(ends[0], 0), 0);
    ::close(ends[0]);
    clearerr(stdin);

    // The rest of the log comes only once progress has been said: a run long enough to say
    // it, on any machine.
    std::mutex mutex;
    std::condition_variable said;
    std::vector<LogProgress> seen;
    // The writing needs a thread of its own. A pipe holds far less than half of this log, so a
    // write before the survey starts would wait for a reader that does not exist yet.
    std::thread writer([&] {
        writeAll(ends[1], std::string_view(text).substr(0, firstPart));
        {
            std::unique_lock lock(mutex);
            // The limit makes a survey that says no progress fail at the check for an empty list
            // below, where waiting without one would hang the test.
            said.wait_for(lock, std::chrono::seconds(60), [&] { return !seen.empty(); });
        }
        writeAll(ends[1], std::string_view(text).substr(firstPart));
        ::close(ends[1]);
    });
    LogSurveyHooks hooks;
    const std::thread::id caller = std::this_thread::get_id();
    hooks.progress = [&](const LogProgress& p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        // The writer looks at the list while it waits, so adding to it takes the same lock. Once
        // the writer has been joined the list is read without it.
        std::lock_guard lock(mutex);
        seen.push_back(p);
        said.notify_all();
    };
    LogPipelineTuning tuning;
    tuning.blockBytes = 65536;
    const SurveyResult result = surveyLogs({"-"}, stationSettings(), 3, hooks, tuning);
    writer.join();
    ::dup2(savedInput, 0);
    ::close(savedInput);
    clearerr(stdin);

    EXPECT_EQ(differences(referenceOf({{"standard input", text}}), result), "");
    ASSERT_FALSE(seen.empty());
    // The second half is written only after the first progress has arrived, so that report cannot
    // have counted more bytes than the first half.
    EXPECT_LE(seen.front().bytesRead, firstPart);
    double lastSeconds = 0;
    std::uint64_t lastBytes = 0;
    for (const LogProgress& p : seen) {
        EXPECT_EQ(p.bytesTotal, 0u); // a pipe's size is not known
        // The first report is measured from 0, so it too must not come before a quarter of a
        // second has gone by.
        EXPECT_GE(p.elapsedSeconds - lastSeconds, 0.25);
        EXPECT_GE(p.bytesRead, lastBytes);
        EXPECT_LE(p.positionReports, result.counts.positionReports);
        lastSeconds = p.elapsedSeconds;
        lastBytes = p.bytesRead;
    }
}

TEST(LogSurvey, AGzipFileCutShortIsReadUpToItsLastWholeLineWithAWarning) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 20000;
    shape.seed = 5;
    const std::string text = generatedLog(shape);
    const std::string gz = gzipped(text);
    const std::string twoMembers = membersOf(text, {0.5});

    struct Case {
        const char* what;
        std::string bytes;
    };
    // A gzip member ends in 8 bytes, the CRC and the length. Cut just before them, the file still
    // decodes to the full text and yet has to bring the warning, because nothing vouches for its
    // end. In the last case the first member is whole and only the second is cut.
    const Case cases[] = {
        {"a third in", gz.substr(0, gz.size() / 3)},
        {"half way", gz.substr(0, gz.size() / 2)},
        {"before the trailer", gz.substr(0, gz.size() - 8)},
        {"inside the trailer", gz.substr(0, gz.size() - 1)},
        {"in the second member", twoMembers.substr(0, twoMembers.size() * 3 / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("cut.sbs.gz", c.bytes);
        // zlib's own reading of the same bytes, cut to its last whole line.
        const std::string whole = upToLastLineEnd(compressed::gzipDecodedPrefix(c.bytes));
        ASSERT_GT(whole.size(), 0u);
        // Makes sure that what zlib decoded is really the start of the log, so the expected result
        // does not rest on damaged text.
        ASSERT_EQ(text.compare(0, whole.size(), whole), 0);
        expectReadUpToLastWholeLine(path, whole, "gzip");
    }
}

TEST(LogSurvey, DataAfterTheGzipMembersIsIgnoredWithAWarning) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 3000;
    const std::string text = generatedLog(shape);
    // Ordinary text, a run of zeros as block devices pad with, and the single byte 1f, which is
    // the first of the two that open a gzip member but is not followed by the second.
    for (const std::string& after :
         {std::string("not gzip at all\n"), std::string(512, '\0'), std::string("\x1f")}) {
        const std::string path = dir.write("padded.sbs.gz", gzipped(text) + after);
        const Outcome outcome = surveyed({path});
        EXPECT_EQ(differences(referenceOf({{path, text}}), outcome.result), "");
        EXPECT_EQ(
            outcome.warnings,
            std::vector<std::string>{path + ": what follows the gzip data is not gzip; ignored"});
    }
}

TEST(LogSurvey, CorruptGzipDataIsAnError) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 5000;
    const std::string text = generatedLog(shape);
    const std::string gz = gzipped(text);
    struct Case {
        const char* what;
        std::string bytes;
        std::string zlibSays;
    };
    // The offsets follow the gzip layout: byte 2 is the method, where 8 is deflate, byte 3 holds
    // the flags, and the compressed data starts at byte 10. There 0x07 is binary 111, a last block
    // of the reserved type 3. The final 8 bytes are the CRC and then the length. Flipping a bit,
    // and not writing a fixed value, makes sure that the byte changes.
    const Case cases[] = {
        {"the CRC", changed(gz, gz.size() - 8, static_cast<unsigned char>(gz[gz.size() - 8] ^ 1)),
         "incorrect data check"},
        {"the length",
         changed(gz, gz.size() - 4, static_cast<unsigned char>(gz[gz.size() - 4] ^ 1)),
         "incorrect length check"},
        {"the method", changed(gz, 2, 7), "unknown compression method"},
        {"reserved flags", changed(gz, 3, 0xe0), "unknown header flags set"},
        {"a reserved block type", changed(gz, 10, 0x07), "invalid block type"},
        {"the second member's CRC",
         [&] {
             std::string two = membersOf(text, {0.5});
             // The first member is sound and its lines can be read, yet the input as a whole must
             // be refused.
             two[two.size() - 8] = static_cast<char>(two[two.size() - 8] ^ 0x40);
             return two;
         }(),
         "incorrect data check"},
    };
    const std::string good = dir.write("good.sbs", text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("corrupt.sbs.gz", c.bytes);
        const std::string expected = path + ": corrupt gzip data (" + c.zlibSays + ")";
        EXPECT_EQ(inputError({path}), expected);
        // With good files on both sides and eight threads the message must be the same as for the
        // file alone, whichever thread comes upon it.
        EXPECT_EQ(inputError({good, path, good}, {8, 4096}), expected);
    }
}

// zstd and xz as gzip is read: the warnings and errors of one pattern, through the whole
// pipeline; log_input_test has every case of the formats themselves.
TEST(LogSurvey, AZstdOrXzFileCutShortIsReadUpToItsLastWholeLineWithAWarning) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 20000;
    shape.seed = 5;
    const std::string text = generatedLog(shape);
    // Two frames cut at half the text; the three quarters taken below therefore end in the second,
    // with the whole first frame ahead of the break.
    const std::string zst = compressed::membersOf(
        text, {0.5}, [](std::string_view t) { return compressed::zstdFrame(t); });
    const std::string xz = compressed::xzStream(text, 1);
    struct Case {
        const char* what;
        std::string bytes;
        std::string prefix; // what the library decodes of them
        const char* format;
    };
    const Case cases[] = {
        {"zstd, in the second frame", zst.substr(0, zst.size() * 3 / 4),
         compressed::zstdDecodedPrefix(zst.substr(0, zst.size() * 3 / 4)), "zstd"},
        {"xz, half way", xz.substr(0, xz.size() / 2),
         compressed::xzDecodedPrefix(xz.substr(0, xz.size() / 2)), "xz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("cut.sbs", c.bytes);
        const std::string whole = upToLastLineEnd(c.prefix);
        ASSERT_GT(whole.size(), text.size() / 4);
        // Shows that the cut fell inside a line, so there was an unfinished line to drop.
        ASSERT_LT(whole.size(), c.prefix.size());
        ASSERT_EQ(text.compare(0, whole.size(), whole), 0);
        expectReadUpToLastWholeLine(path, whole, c.format);
    }
}

TEST(LogSurvey, WhatFollowsZstdOrXzDataIsIgnoredWithAWarningAndCorruptDataIsAnError) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 5000;
    const std::string text = generatedLog(shape);
    const std::string zst = compressed::zstdFrame(text);
    const std::string xz = compressed::xzStream(text);
    const std::string good = dir.write("good.sbs", text);
    struct Case {
        const char* what;
        std::string bytes;
        std::string said; // after "FILE: "
        bool error;
    };
    // The last byte of the zstd frame belongs to its checksum, so the text decodes and then fails
    // the check. The window byte 0xa8 holds the exponent 21 in its upper five bits; 10 + 21 makes
    // 2 to the 31st bytes, the 2048 MiB of the message. That frame must be refused for what it
    // asks, before its contents matter.
    const Case cases[] = {
        {"zstd, then a line", zst + "not zstd\n", "what follows the zstd data is not zstd; ignored",
         false},
        {"xz, then a line", xz + "not xz\n", "what follows the xz data is not xz; ignored", false},
        {"zstd's checksum", compressed::flipped(zst, zst.size() - 1, 0x80),
         "corrupt zstd data (Restored data doesn't match checksum)", true},
        {"xz's data", compressed::flipped(xz, xz.size() / 2, 0x08),
         "corrupt xz data (compressed data is corrupt)", true},
        {"zstd's window", compressed::zstdFrameWithWindowByte(text.substr(0, 2000), 0xa8),
         "the zstd data needs a window of 2048 MiB, more than the 128 MiB allowed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("log.sbs", c.bytes);
        const std::string said = path + ": " + c.said;
        if (c.error) {
            EXPECT_EQ(inputError({path}), said);
            EXPECT_EQ(inputError({good, path, good}, {8, 4096}), said);
        } else {
            const Outcome outcome = surveyed({path}, {3, 65536});
            EXPECT_EQ(differences(referenceOf({{path, text}}), outcome.result), "");
            EXPECT_EQ(outcome.warnings, std::vector<std::string>{said});
        }
    }
}

TEST(LogSurvey, AFileWithoutAnSbsLineInItsFirstMegabyteIsNoLog) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 2000;
    const std::string log = generatedLog(shape);
    std::string junkLines;
    // Goes on until the junk is longer than 1 MiB, so the good log after it begins too late to be
    // looked for. The file is refused although most of its remaining lines are fine.
    for (int i = 0; junkLines.size() <= (std::size_t{1} << 20); ++i)
        junkLines += "<junk line " + std::to_string(i) + " of no stream at all>\n";
    std::string binary(300000, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    Random random(11);
    for (char& c : binary)
        c = static_cast<char>(random.next() & 0xff);
    std::string rangeFile;
    for (int k = 0; k < 360; ++k)
        rangeFile += std::to_string(100 + k % 50) + "\r\n";
    const std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
                            "<Placemark><name>range</name><LineString><coordinates>\n"
                            "-0.45,51.47,0 -0.40,52.10,0\n</coordinates></LineString>"
                            "</Placemark>\n</Document>\n</kml>\n";

    // The compressed cases show that the text inside decides: a sound gzip, zstd or xz file is no
    // log when what it unpacks to is none. An empty input is refused too, and is not a survey with
    // no lines.
    const NamedText cases[] = {
        {"kml", kml},
        {"range file", rangeFile},
        {"binary junk", binary},
        {"empty", ""},
        {"only empty lines", "\n\r\n\n"},
        {"gzip of kml", gzipped(kml)},
        {"zstd of kml", compressed::zstdFrame(kml)},
        {"xz of kml", compressed::xzStream(kml)},
        {"a megabyte of junk lines first", junkLines + log},
        {"a megabyte of junk in one line first", std::string(1100000, 'x') + "\n" + log},
    };
    for (const NamedText& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("input.dat", c.text);
        for (const Split& run : {Split{1, 4096}, Split{4, 1 << 20}})
            EXPECT_EQ(inputError({path}, run), path + ": not an SBS BaseStation log");
        // Also after a good log, which does not make it one.
        const std::string good = dir.write("good.sbs", log);
        EXPECT_EQ(inputError({good, path}, {2, 65536}), path + ": not an SBS BaseStation log");
    }
}

TEST(LogSurvey, SbsLinesAfterJunkWithinTheFirstMegabyteMakeALog) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 3000;
    const std::string log = generatedLog(shape);
    const auto junkLinesOf = [](std::size_t bytes) {
        std::string junk;
        // Goes past the wanted size by less than one line of at most 18 bytes. With 200 bytes left
        // before the megabyte, the position line of 104 bytes that follows still lies wholly
        // inside it.
        for (int i = 0; junk.size() < bytes; ++i)
            junk += "<junk line " + std::to_string(i) + ">\n";
        return junk;
    };
    const NamedText cases[] = {
        {"100 KiB of junk lines", junkLinesOf(100 * 1024)},
        {"junk lines up to just before a megabyte", junkLinesOf((1 << 20) - 200)},
        // Most of it read past as an overlong line, which still counts toward the megabyte.
        {"one 100 KiB junk line", std::string(100 * 1024, 'x') + "\n"},
        {"one junk line up to just before a megabyte", std::string((1 << 20) - 200, 'x') + "\n"},
    };
    for (const NamedText& c : cases) {
        SCOPED_TRACE(c.name);
        // The first line after the junk is a position, whatever the generator starts with.
        const std::string text = c.text +
                                 "MSG,3,1,1,4CA2D6,1,2024/05/01,07:59:59.100,2024/05/01,"
                                 "07:59:59.120,,37000,,,51.45735,-1.02826,,,0,0,0,0\n" +
                                 log;
        const std::string path = dir.write("late.sbs", text);
        // The junk counts as lines of the log as well. The reference gets it too, so the malformed
        // count and the quotes include it.
        const SurveyResult reference = referenceOf({{path, text}});
        for (const Split& run : {Split{1, 4096}, Split{4, 1 << 20}}) {
            SCOPED_TRACE(describe(run));
            EXPECT_EQ(differences(reference, surveyed({path}, run).result), "");
        }
        const std::string gz = dir.write("late.sbs.gz", gzipped(text));
        EXPECT_EQ(differences(referenceOf({{gz, text}}), surveyed({gz}).result), "");
    }
}

// A byte order mark at the start of an input (a file, gzip, standard input) is no byte of its
// first line; further on it is.
TEST(LogSurvey, AByteOrderMarkStartsEachInput) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 6000;
    // Its first 200 lines, none of them malformed.
    std::string log = generatedLog(shape);
    std::size_t cut = 0;
    // Each round moves just past the next LF, so after 200 rounds cut is the length of the first
    // 200 lines with their ends.
    for (int i = 0; i < 200; ++i)
        cut = log.find('\n', cut) + 1;
    log.resize(cut);
    const std::string bom = "\xEF\xBB\xBF";
    // Its latitude cannot be read, so the line is quoted with a reason. If a mark before it were
    // taken as part of the line, the quoted text and the reason would show that, which a good line
    // would not.
    const std::string badFirst = "MSG,3,1,1,4CA2D6,1,2024/05/01,07:59:59.100,2024/05/01,"
                                 "07:59:59.120,,37000,,,51.4x,-1.02826,,,0,0,0,0\n";
    const std::string plain = dir.write("plain.sbs", badFirst + log);
    const SurveyResult withoutMark = surveyed({plain}).result;
    ASSERT_EQ(withoutMark.counts.malformed, 1u);
    ASSERT_GT(withoutMark.counts.counted, 10u);
    for (const Split& run : {Split{1, 4096}, Split{4, 1 << 20}}) {
        SCOPED_TRACE(describe(run));
        const std::string marked = dir.write("marked.sbs", bom + badFirst + log);
        // Compared without the quotes, since the two files have different names.
        EXPECT_EQ(differences(withoutMark, surveyed({marked}, run).result, false), "");
        const std::string again = dir.write("again.sbs", bom + badFirst + log);
        // Two marked files in one survey: the mark has to be taken off at the start of each input
        // and not just at the start of the first.
        const SurveyResult marks = surveyed({marked, again}, run).result;
        ASSERT_EQ(marks.counts.malformed, 2u);
        ASSERT_EQ(marks.firstMalformed.size(), 2u);
        EXPECT_EQ(marks.firstMalformed[1].input, again);
        for (const QuotedLine& quote : {marks.firstMalformed[0], marks.firstMalformed[1]}) {
            EXPECT_EQ(quote.lineNumber, 1u);
            EXPECT_TRUE(quote.text.starts_with("MSG,3,")) << quote.text;
            EXPECT_EQ(quote.reason, "field 15 (latitude): '51.4x' is not a number");
        }
        const std::string gz = dir.write("marked.sbs.gz", gzipped(bom + badFirst + log));
        EXPECT_EQ(differences(withoutMark, surveyed({gz}, run).result, false), "");
        // Further on it is a byte of its line: a malformed one.
        const std::string inside = dir.write("inside.sbs", badFirst + log + bom + log);
        const SurveyResult twice = surveyed({inside}, run).result;
        ASSERT_EQ(twice.counts.malformed, 2u);
        EXPECT_EQ(twice.firstMalformed[1].text, bom + log.substr(0, log.find('\n')));
    }
}

// An input with position lines of which none could be read gave nothing: an error, whatever
// its other lines; lines read but passed over, or a position line read without a position,
// are not unread.
TEST(LogSurvey, AnInputWhosePositionLinesAllAreUnreadableIsAnError) {
    ScratchDir dir("log_survey");
    // The number i sets both the time and the latitude: 1700 gives 08:28:20 and 51.11700. At five
    // digits the latitude has room for each i used here, the largest being 5000.
    const auto position = [](int i, const std::string& date) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "MSG,3,1,1,4CA2D6,1,%s,08:%02d:%02d.000,%s,08:%02d:%02d.000,,37000,,,"
                      "51.%05d,-1.02826,,,0,0,0,0\n",
                      date.c_str(), i / 60 % 60, i % 60, date.c_str(), i / 60 % 60, i % 60,
                      10000 + i);
        return std::string(line);
    };
    const auto velocity = [](int i) {
        // Seconds run from 10 to 59, which keeps them at two digits without any padding.
        return "MSG,4,1,1,4CA2D6,1,2024/05/01,08:00:" + std::to_string(10 + i % 50) +
               ".000,2024/05/01,08:00:" + std::to_string(10 + i % 50) +
               ".000,,,450,90,,,0,,0,0,0,0\n";
    };
    const std::string noPositionYet = "MSG,3,1,1,4CA2D6,1,2024/05/01,08:00:00.000,2024/05/01,"
                                      "08:00:00.000,,37000,,,,,,,0,0,0,0\n";
    std::string isoDates;
    for (int i = 0; i < 3000; ++i)
        isoDates += velocity(i) + position(i, "2024-05-01");
    std::string oneBad;
    for (int i = 0; i < 3000; ++i)
        oneBad += velocity(i) + (i == 1700 ? position(i, "2024-05-01") : "");
    std::string junk;
    for (int i = 0; i < 2000; ++i)
        junk += "<junk line " + std::to_string(i) + ">\n" + position(i, "01/05/2024");
    // The quote holds the first 40 characters of the line, which end within the seconds, followed
    // by three dots.
    const std::string firstQuote =
        "'MSG,3,1,1,4CA2D6,1,2024-05-01,08:00:00.0...': field 7 (date): '2024-05-01' is not "
        "YYYY/MM/DD";
    struct Case {
        const char* name;
        std::string text;
        std::string error; // after the file's name; empty for none
    };
    // A single position line that can be read is enough to let the input pass, wherever it stands
    // and even if it has no coordinates. An input without position lines passes as well, since
    // there was nothing to fail at.
    const Case cases[] = {
        {"every position line", isoDates,
         ": none of its 3,000 position lines could be read; the first: line 2 " + firstQuote},
        {"its one position line", oneBad,
         ": its one position line could not be read: line 1702 'MSG,3,1,1,4CA2D6,1,2024-05-01,"
         "08:28:20.0...': field 7 (date): '2024-05-01' is not YYYY/MM/DD"},
        {"junk and position lines", junk,
         ": none of its 2,000 position lines could be read; the first: line 2 'MSG,3,1,1,4CA2D6,"
         "1,01/05/2024,08:00:00.0...': field 7 (date): '01/05/2024' is not YYYY/MM/DD"},
        {"a position line read first, without a position", noPositionYet + isoDates, ""},
        {"a position line read last, without a position", isoDates + noPositionYet, ""},
        {"a position read last", isoDates + position(5000, "2024/05/01"), ""},
        {"no position line at all", velocity(1) + velocity(2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("day.sbs", c.text);
        const std::string gz = dir.write("day.sbs.gz", gzipped(c.text));
        const std::string good = dir.write("good.sbs", position(1, "2024/05/01"));
        // With blocks of 300 bytes the position lines of one file are spread over four threads.
        // Their number and the first of them must then be put together as if one thread had read
        // them.
        for (const Split& run : {Split{1, 4096}, Split{4, 300}, Split{3, 1 << 20}}) {
            SCOPED_TRACE(describe(run));
            EXPECT_EQ(inputError({path}, run), c.error.empty() ? "" : path + c.error);
            EXPECT_EQ(inputError({gz}, run), c.error.empty() ? "" : gz + c.error);
            // Said of the input it is true of, not of the survey.
            EXPECT_EQ(inputError({good, path}, run), c.error.empty() ? "" : path + c.error);
            // Both orders are tried: a good input must not make up for a bad one, whether its
            // reports come before or after.
            EXPECT_EQ(inputError({path, good}, run), c.error.empty() ? "" : path + c.error);
        }
        // The live survey's rule, on the same lines.
        SurveyAccumulator accumulator(stationSettings());
        std::uint64_t number = 0;
        for (const std::string_view line : linesOf(c.text))
            accumulator.addLine(line, "live", ++number);
        EXPECT_EQ(nothingReadError(path, accumulator.unreadPositionLines()).value_or(""),
                  c.error.empty() ? "" : path + c.error);
    }
}

TEST(LogSurvey, AnInputThatCannotBeOpenedIsAnErrorWithTheSystemsReason) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 1000;
    const std::string good = dir.write("good.sbs", generatedLog(shape));
    const std::string missing = (dir.path() / "no such.sbs").string();
    const std::string folder = dir.path().string();
    const std::string noReason = missing + ": " + rangeconv::portable::errorText(ENOENT);
    EXPECT_EQ(inputError({missing}), noReason);
    // Said at once, before the good file ahead of it is read.
    EXPECT_EQ(inputError({good, missing}), noReason);
    // A folder exists, and on Linux it can be opened for reading and fails only when it is read,
    // so it tests another path than the missing file does.
    EXPECT_EQ(inputError({folder}), folder + ": " + rangeconv::portable::errorText(EISDIR));
}

TEST(LogSurvey, AnOverlongLineIsMalformedAndReadPastInBoundedMemory) {
    ScratchDir dir("log_survey");
    LogShape shape;
    shape.lines = 6000;
    const std::string log = generatedLog(shape);
    const std::vector<std::string_view> lines = linesOf(log);
    // Lines from the first number up to but not including the second, so two calls that share a
    // number join without a gap or a repeated line.
    const auto linesFrom = [&](std::size_t from, std::size_t to) {
        std::string s;
        for (std::size_t i = from; i < to; ++i)
            (s += lines[i]) += '\n';
        return s;
    };
    const std::string huge(20 << 20, 'y');
    struct Case {
        const char* what;
        std::string text;
    };
    // One case is a single byte over the bound, where a slip in a comparison would show. The last
    // line without an end has no LF to stop at, and the three in a row have to count as three
    // malformed lines, so passing over one must not swallow the next.
    const Case cases[] = {
        {"in the middle",
         linesFrom(0, 2000) + std::string(200 * 1024, 'x') + "\r\n" + linesFrom(2000, 6000)},
        {"just over the bound", linesFrom(0, 3000) + std::string(kMaxLogLineBytes + 1, 'x') + "\n" +
                                    linesFrom(3000, 6000)},
        {"first", std::string(300 * 1024, 'x') + "\n" + log},
        {"20 MiB", linesFrom(0, 100) + huge + "\n" + linesFrom(100, 6000)},
        {"last, without a line end", log + huge},
        {"several in a row", linesFrom(0, 10) + std::string(70000, 'a') + "\n" +
                                 std::string(80000, 'b') + "\n" + std::string(90000, 'c') + "\n" +
                                 linesFrom(10, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("long.sbs", c.text);
        const SurveyResult reference = referenceOf({{path, c.text}});
        for (const Split& run :
             {Split{1, 200}, Split{1, 4096}, Split{4, 65536}, Split{2, 1 << 20}}) {
            SCOPED_TRACE(describe(run));
            const Outcome outcome = surveyed({path}, run);
            EXPECT_EQ(differences(reference, outcome.result), "");
            // The blocks keep their size whatever the lines: all of them together hold less
            // than the longest line.
            EXPECT_EQ(outcome.stats.bufferBytes, run.blockBytes + kMaxLogLineBytes + 2);
            // The long line is 20,971,520 bytes, so with blocks of 1 MiB there must be fewer than
            // 20 buffers. Holding the line in memory would break this bound.
            EXPECT_LT(outcome.stats.buffers * outcome.stats.bufferBytes, huge.size());
        }
    }
}

TEST(LogSurvey, TheProgressLineSaysShareRateAndTimeLeft) {
    struct Case {
        LogProgress progress;
        const char* line;
    };
    // The values are bytes read, bytes in total, position reports and seconds. The time left
    // assumes the same pace: 250 of 1000 bytes in 20 s leaves 750 / 250 * 20 = 60 s, shown as
    // 1:00. Before the first byte there is no pace and no time left is shown. A total of 0 means
    // that the size is not known, and the amount read takes the place of the share. A file that
    // grew while being read stops at 100%.
    const Case cases[] = {
        {{420, 1000, 1200000, 1.0}, "survey: 42% read, 1.2M positions/s, 0:01 left"},
        {{250, 1000, 50000, 20.0}, "survey: 25% read, 2.5k positions/s, 1:00 left"},
        {{1, 3601, 999, 1.0}, "survey: 0% read, 999 positions/s, 1:00:00 left"},
        {{1000, 1000, 12345678, 2.0}, "survey: 100% read, 6.2M positions/s, 0:00 left"},
        {{0, 1000, 0, 0.0}, "survey: 0% read, 0 positions/s"},
        {{356000000, 0, 30000000, 10.0}, "survey: 356 MB read, 3.0M positions/s"},
        {{2500000000, 0, 45000000, 9.0}, "survey: 2.5 GB read, 5.0M positions/s"},
        {{1200, 1000, 10, 1.0}, "survey: 100% read, 10 positions/s, 0:00 left"},
        {{500, 1000, 123456, 1.0}, "survey: 50% read, 123k positions/s, 0:01 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressLine(c.progress), c.line);
}

// ---- The snapshots while the logs are read

// How a later view of the survey falls short of an earlier one, empty when it does not: a
// count that went down, times that narrowed, quotes that are no continuation, a bucket that
// emptied or came nearer, or the same report shown otherwise. The final result is the latest
// view of all.
std::string shrinking(const SurveyResult& before, const SurveyResult& after) {
    std::ostringstream out;
    const auto count = [&](const char* name, std::uint64_t b, std::uint64_t a) {
        // Equal is fine, as a snapshot may come before anything new has been counted.
        if (a < b)
            out << name << " went from " << b << " down to " << a << "\n";
    };
    const SurveyCounts& b = before.counts;
    const SurveyCounts& a = after.counts;
    count("lines", b.lines, a.lines);
    count("positionReports", b.positionReports, a.positionReports);
    count("counted", b.counted, a.counted);
    count("malformed", b.malformed, a.malformed);
    count("beyondRange", b.beyondRange, a.beyondRange);
    // A falling count here would mean that a snapshot called a report not confirmed and a later
    // one took that back. A report whose verdict is still open therefore has to stay out of this
    // number.
    count("notConfirmed", b.notConfirmed, a.notConfirmed);
    count("aircraft", b.aircraft, a.aircraft);
    count("mlat", b.mlat, a.mlat);
    count("untimed", b.untimed, a.untimed);
    // The first time may appear late or move earlier, as more lines come in, but must not vanish
    // or move later. The last time is held to the mirror image of this.
    if (before.firstTimeMs && (!after.firstTimeMs || *after.firstTimeMs > *before.firstTimeMs))
        out << "firstTimeMs went later\n";
    if (before.lastTimeMs && (!after.lastTimeMs || *after.lastTimeMs < *before.lastTimeMs))
        out << "lastTimeMs went earlier\n";
    if (after.firstMalformed.size() < before.firstMalformed.size())
        out << "quotes went from " << before.firstMalformed.size() << " down to "
            << after.firstMalformed.size() << "\n";
    // The quotes shown first must stay at the front of the list. With several threads a later
    // block may be done first, and its malformed lines may not be shown while an earlier block
    // could still bring some that go before them.
    for (std::size_t i = 0; i < std::min(before.firstMalformed.size(), after.firstMalformed.size());
         ++i) {
        const QuotedLine& qb = before.firstMalformed[i];
        const QuotedLine& qa = after.firstMalformed[i];
        if (qb.input != qa.input || qb.lineNumber != qa.lineNumber || qb.text != qa.text)
            out << "quote " << i << " was line " << qb.lineNumber << ", is line " << qa.lineNumber
                << "\n";
    }
    int cells = 0;
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets && cells < 5; ++bucket) {
            const auto& pb = before.farthest.at(layer, bucket);
            const auto& pa = after.farthest.at(layer, bucket);
            if (!pb)
                continue;
            const std::string where =
                "layer " + std::to_string(25 + layer) + " bucket " + std::to_string(bucket);
            // Three ways to fall short: the bucket is empty again, the earlier report would still
            // win against the one shown now, or the same report, told by its order, comes with
            // other values. A report replaced by a better one is what should happen.
            if (!pa) {
                out << where << ": emptied\n";
                ++cells;
            } else if (beats(*pb, *pa)) {
                out << where << ": from " << pb->distanceNm << " NM order " << pb->order
                    << " back to " << pa->distanceNm << " NM order " << pa->order << "\n";
                ++cells;
            } else if (pb->order == pa->order &&
                       !(pb->lat == pa->lat && pb->lon == pa->lon &&
                         pb->distanceNm == pa->distanceNm && pb->bearing == pa->bearing &&
                         pb->altitudeFt == pa->altitudeFt && pb->hasAltitude == pa->hasAltitude &&
                         pb->timeMs == pa->timeMs && pb->icao == pa->icao)) {
                out << where << ": order " << pb->order << " shown as " << pb->distanceNm
                    << " NM, then as " << pa->distanceNm << " NM\n";
                ++cells;
            }
        }
    }
    return out.str();
}

// What one view of the survey says of itself that cannot be: more reports with a verdict or
// screened out than position reports, more of those than lines.
std::string inconsistent(const SurveyResult& view) {
    const SurveyCounts& c = view.counts;
    std::ostringstream out;
    // The sum may be smaller than the number of position reports, since some may still wait for a
    // verdict: 100 reports with 90 settled is in order, 101 settled is not. Each term excludes the
    // others, so a report counted in two of them can push the sum over.
    if (c.counted + c.notConfirmed + c.beyondRange + c.mlat > c.positionReports)
        out << "counted " << c.counted << " + not confirmed " << c.notConfirmed
            << " + beyond range " << c.beyondRange << " + MLAT " << c.mlat << " > "
            << c.positionReports << " position reports\n";
    if (c.positionReports > c.lines)
        out << c.positionReports << " position reports in " << c.lines << " lines\n";
    // Reports without a time set no first time, so the check applies only when there are none of
    // those.
    if (c.counted > 0 && !view.firstTimeMs && c.untimed == 0)
        out << "counted reports, all with a time, but no first time\n";
    return out.str();
}

// The snapshots of one survey, checked as they come, each against the one before: the last
// is kept for the comparison with the final result.
class SnapshotWatch {
  public:
    // The hook keeps a pointer to this object, which therefore has to stay where it is until the
    // survey has returned.
    LogSurveyHooks hooks() {
        LogSurveyHooks h;
        h.snapshot = [this](const SurveyResult& soFar) { take(soFar); };
        return h;
    }
    // Safe to ask from another thread during the survey, as are the two waits below. The plain
    // getters after them take no lock and are for use once the survey has returned.
    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    /// Waits until some snapshot has come.
    bool waitForOne(std::chrono::seconds limit) { return waitForMore(0, limit); }
    /// Waits until more than `known` snapshots have come.
    bool waitForMore(std::size_t known, std::chrono::seconds limit) {
        // Tells by the count and not by the wake-up alone, so a snapshot that came before the call
        // is not missed and a false wake-up does not pass for one.
        std::unique_lock lock(mutex_);
        return came_.wait_for(lock, limit, [&] { return calls_ > known; });
    }
    // Null until a snapshot has come, as is first(), so callers check calls() before they look
    // inside.
    const SurveyResult* last() const { return last_.get(); }
    const SurveyResult* first() const { return first_.get(); }
    const std::vector<std::chrono::steady_clock::time_point>& times() const { return times_; }
    const std::string& faults() const { return faults_; }

  private:
    // Runs on the thread that called the survey. It checks the new view against the last before
    // storing it, as storing overwrites what it is checked against.
    void take(const SurveyResult& soFar) {
        const auto now = std::chrono::steady_clock::now();
        std::string fault;
        if (std::this_thread::get_id() != caller_)
            fault += "not on the calling thread\n";
        fault += inconsistent(soFar);
        if (last_)
            fault += shrinking(*last_, soFar);
        // The first few faults say enough.
        if (!fault.empty() && faults_.size() < 4000)
            faults_ += "snapshot " + std::to_string(calls_ + 1) + ":\n" + fault;
        times_.push_back(now);
        if (!first_)
            first_ = std::make_unique<SurveyResult>(soFar);
        // Keeps a copy, because the hook is only lent a reference to the view.
        if (last_)
            *last_ = soFar;
        else
            last_ = std::make_unique<SurveyResult>(soFar);
        // The lock covers the counter alone, the one thing that other threads read. It is raised
        // last, after the view has been checked and stored.
        std::lock_guard lock(mutex_);
        ++calls_;
        came_.notify_all();
    }

    // Taken when the object is made, so the watch has to be made on the thread that will call
    // surveyLogs.
    const std::thread::id caller_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::condition_variable came_;
    std::size_t calls_ = 0;
    std::unique_ptr<SurveyResult> first_;
    std::unique_ptr<SurveyResult> last_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::string faults_;
};

TEST(LogSurvey, SnapshotsGrowAndLeaveTheResultAsItIsForEveryThreadCount) {
    ScratchDir dir("log_survey");
    LogShape shape = mixedShape();
    shape.lines = 30000;
    shape.seed = 11;
    const std::string text = generatedLog(shape);
    const auto zstd = [](std::string_view t) { return compressed::zstdFrame(t); };
    // A pipe gets its text in thirds, each once a snapshot has come since the one before: on
    // several threads a file may be read before the calling thread has taken any.
    enum class Through { File, StandardInput, PipeInThirds };
    struct Case {
        const char* what;
        std::string fileName;
        std::string bytes;
        Through through;
    };
    const Case cases[] = {
        {"plain", "day.sbs", text, Through::File},
        {"gzip", "day.sbs.gz", membersOf(text, {0.5}), Through::File},
        {"xz", "day.sbs.xz", compressed::xzStream(text), Through::File},
        {"zstd on standard input", "stdin.sbs.zst", compressed::membersOf(text, {0.3}, zstd),
         Through::StandardInput},
        {"plain through a pipe", "pipe.sbs", text, Through::PipeInThirds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.fileName, c.bytes);
        const SurveyResult reference =
            referenceOf({{c.through == Through::File ? path : "standard input", text}});
        ASSERT_GT(reference.counts.notConfirmed, 20u);
        ASSERT_GT(reference.counts.malformed, 50u);
        // Two splits for each of four thread counts, so each input is surveyed eight times, each
        // time with a new watch.
        for (unsigned threads = 1; threads <= 4; ++threads) {
            for (const Split& run : {Split{threads, 8192, 0}, Split{threads, 65536, 7}}) {
                SCOPED_TRACE(describe(run));
                std::string input = path;
                if (c.through == Through::StandardInput) {
                    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
                    input = "-";
                }
                SnapshotWatch watch;
                int savedInput = -1;
                int writeEnd = -1;
                // Set by the writer thread and read here only after the join, which makes the
                // plain bool enough.
                bool eachThirdSeen = true;
                std::thread writer;
                if (c.through == Through::PipeInThirds) {
                    int ends[2];
                    ASSERT_EQ(::pipe(ends), 0);
                    savedInput = ::dup(0);
                    ASSERT_EQ(::dup2(ends[0], 0), 0);
                    ::close(ends[0]);
                    clearerr(stdin);
                    writeEnd = ends[1];
                    input = "-";
                    writer = std::thread([&] {
                        const std::size_t third = c.bytes.size() / 3;
                        for (std::size_t k = 0; k < 3; ++k) {
                            // Read before the write. A snapshot of this third may come while the
                            // write is still going on, and a count taken afterwards would include
                            // it and wait for one more that might not come.
                            const std::size_t known = watch.calls();
                            // The last piece runs to the end of the text and so takes the
                            // remainder of the division: 100 bytes go as 33, 33 and 34.
                            writeAll(writeEnd, std::string_view(c.bytes).substr(
                                                   k * third, k < 2 ? third : std::string::npos));
                            if (k < 2)
                                eachThirdSeen =
                                    watch.waitForMore(known, std::chrono::seconds(60)) &&
                                    eachThirdSeen;
                        }
                        ::close(writeEnd);
                    });
                }
                LogPipelineTuning tuning;
                tuning.blockBytes = run.blockBytes;
                tuning.shards = run.shards;
                // As often as anything changes: as many snapshots as the run can take.
                tuning.snapshotEvery = std::chrono::milliseconds(0);
                const SurveyResult result =
                    surveyLogs({input}, stationSettings(), threads, watch.hooks(), tuning);
                if (writer.joinable()) {
                    writer.join();
                    ::dup2(savedInput, 0);
                    ::close(savedInput);
                    clearerr(stdin);
                    EXPECT_TRUE(eachThirdSeen);
                }
                // Taking snapshots as often as possible must leave the final result as it is
                // without them.
                EXPECT_EQ(differences(reference, result), "");
                // The log takes many blocks: on one thread a snapshot comes at each; on more,
                // the other workers may read a file to its end meanwhile.
                if (threads == 1) {
                    ASSERT_GE(watch.calls(), 100u);
                } else if (c.through == Through::PipeInThirds) {
                    ASSERT_GE(watch.calls(), 2u);
                }
                // There is no view to look at then, and last() and first() would be null.
                if (watch.calls() == 0)
                    continue;
                EXPECT_EQ(watch.faults(), "");
                EXPECT_EQ(shrinking(*watch.last(), result), "");
                if (threads == 1 || c.through == Through::PipeInThirds) {
                    // In these runs the first view must come before the log has been read to its
                    // end. A snapshot taken only when everything is done would fail here.
                    EXPECT_LT(watch.first()->counts.lines, reference.counts.lines);
                }
            }
        }
    }
}

TEST(LogSurvey, SnapshotsShowStandardInputSoFarAtMostFourTimesASecond) {
    // The first half is more than a compressed input reads at once (256 KiB), so that some
    // of its text comes through before the rest is written.
    LogShape shape;
    shape.lines = 60000;
    shape.seed = 5;
    const std::string text = generatedLog(shape);
    const std::size_t firstLines = 30000;
    std::size_t firstPart = 0;
    for (std::size_t n = 0; n < firstLines; ++n)
        firstPart = text.find('\n', firstPart) + 1;
    struct Case {
        const char* what;
        std::string first; // written before the first snapshot, the rest after it
        std::string rest;
    };
    const std::string gzipFirst = gzipped(text.substr(0, firstPart));
    // Checked, since a generator that wrote less or text that packed better would leave the first
    // half too small, and the writer would wait for a snapshot that cannot come.
    ASSERT_GT(gzipFirst.size(), std::size_t{256} << 10);
    const Case cases[] = {
        {"plain", text.substr(0, firstPart), text.substr(firstPart)},
        // The second member starts only after the snapshot.
        {"gzip", gzipFirst, gzipped(text.substr(firstPart))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const int savedInput = ::dup(0);
        ASSERT_EQ(::dup2(ends[0], 0), 0);
        ::close(ends[0]);
        clearerr(stdin);

        SnapshotWatch watch;
        bool snapshotBeforeTheRest = false;
        std::thread writer([&] {
            writeAll(ends[1], c.first);
            // The rest is held back until a snapshot has come or a minute has passed. The result
            // of the wait is kept, so a timeout fails the test after the log has still been
            // delivered in full.
            snapshotBeforeTheRest = watch.waitForOne(std::chrono::seconds(60));
            writeAll(ends[1], c.rest);
            ::close(ends[1]);
        });
        // The time between snapshots stays at its default here, which is what the check of 250 ms
        // at the end is about.
        LogPipelineTuning tuning;
        tuning.blockBytes = 65536;
        const SurveyResult result = surveyLogs({"-"}, stationSettings(), 3, watch.hooks(), tuning);
        writer.join();
        ::dup2(savedInput, 0);
        ::close(savedInput);
        clearerr(stdin);

        EXPECT_EQ(differences(referenceOf({{"standard input", text}}), result), "");
        ASSERT_TRUE(snapshotBeforeTheRest);
        EXPECT_EQ(watch.faults(), "");
        EXPECT_EQ(shrinking(*watch.last(), result), "");
        // The first shows what had come, and only that.
        const SurveyResult& first = *watch.first();
        EXPECT_GT(first.counts.lines, 0u);
        EXPECT_LE(first.counts.lines, firstLines);
        EXPECT_GT(first.counts.counted, 0u);
        bool anyBucket = false;
        for (int bucket = 0; bucket < kBuckets; ++bucket)
            anyBucket = anyBucket || first.farthest.at(kSurveyLayers - 1, bucket).has_value();
        EXPECT_TRUE(anyBucket);
        const auto& times = watch.times();
        // Measures from one snapshot to the next, so a single snapshot has nothing to compare and
        // passes.
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(250));
    }
}

// The log comes through a pipe that stays open until the hook has been called: a file could
// be read to its end by the other threads before the calling one took a snapshot.
TEST(LogSurvey, ASnapshotHookThatThrowsEndsTheSurveyWithItsError) {
    LogShape shape;
    shape.lines = 20000;
    const std::string text = generatedLog(shape);
    for (unsigned threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const int savedInput = ::dup(0);
        ASSERT_EQ(::dup2(ends[0], 0), 0);
        ::close(ends[0]);
        clearerr(stdin);

        LogSurveyHooks hooks;
        // Raised on the surveying thread and read by the writer, hence atomic.
        std::atomic<int> calls{0};
        hooks.snapshot = [&](const SurveyResult&) {
            ++calls;
            throw std::runtime_error("the page has gone");
        };
        // The whole log, then the end once the hook has been called; the write never waits
        // for a survey that has stopped reading.
        ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
        std::thread writer([&] {
            std::string_view rest(text);
            while (!rest.empty() && calls == 0) {
                // On a full pipe this returns -1 at once, and the loop tries again after a
                // millisecond unless the hook has been called meanwhile. The part of the log not
                // yet written is then left out, as the survey has ended with the error.
                const ssize_t n = ::write(ends[1], rest.data(), rest.size());
                if (n > 0)
                    rest.remove_prefix(static_cast<std::size_t>(n));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Without a call by then, the count below says so.
            (void)pollUntil([&] { return calls > 0; }, std::chrono::seconds(60));
            ::close(ends[1]);
        });
        LogPipelineTuning tuning;
        tuning.blockBytes = 4096;
        tuning.snapshotEvery = std::chrono::milliseconds(0);
        try {
            surveyLogs({"-"}, stationSettings(), threads, hooks, tuning);
            // Reached only when the survey returned as if nothing had happened, which means that
            // the hook's exception was lost.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the page has gone");
        }
        // Comes before descriptor 0 is put back. That step closes the pipe's read end, and a write
        // to a pipe without a reader would end the process by a signal.
        writer.join();
        ::dup2(savedInput, 0);
        ::close(savedInput);
        clearerr(stdin);
        // After it has thrown the hook must not be called again, with one thread or with four.
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
