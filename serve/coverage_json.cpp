/*
 * Turns one coverage snapshot into the JSON text that the page reads, by appending piece after
 * piece to a single string. coverageJson first prepares what several sections share: the survey's
 * outline for the statistics, the compared file's points sorted into buckets, and the theoretical
 * rings with their ranges. It then writes the sections in order, and the layer loop brings the
 * three sources together bearing by bearing. The prepared tables hold pointers into the snapshot,
 * so it must stay unchanged until the text is done. Values that are absent are written as null,
 * which keeps the keys and the bearing positions fixed.
 */
#include "serve/coverage_json.h"

#include "conversion/output_text.h"
#include "coverage/coverage_stats.h"
#include "coverage/geodesy.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/writer_text.h"
#include "serve/downloads.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace rangeconv::serve {

namespace {

using survey::FarthestPosition;
using survey::kBuckets;
using survey::kSurveyLayers;

// Needed only where a ring's name carries no metres of its own; see ringMetres.
constexpr double kMetresPerFoot = 0.3048;

// One layer's range per bearing bucket, none where it has no data.
using Ranges = std::array<std::optional<double>, kBuckets>;

void number(std::string& out, double value) {
    coverage::appendShortest(out, value);
}

void number(std::string& out, std::optional<double> value) {
    if (value)
        coverage::appendShortest(out, *value);
    else
        out += "null";
}

void string(std::string& out, std::string_view utf8) {
    coverage::appendJsonString(out, utf8);
}

void optionalString(std::string& out, const std::optional<std::string>& utf8) {
    if (utf8)
        string(out, *utf8);
    else
        out += "null";
}

// At least `width` digits, zeros in front.
void digits(std::string& out, std::int64_t value, std::size_t width) {
    // The longest 64-bit value, sign included, takes 20 characters, so the buffer is large enough.
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    const std::size_t length = static_cast<std::size_t>(end - text);
    // Only short numbers are filled up: 7 at width 2 becomes "07", while a number longer than the
    // width is written whole.
    if (error == std::errc() && length < width)
        out.append(width - length, '0');
    out.append(text, length);
}

// "2026-12-31T10:15:02Z" of ms from 1970; whole seconds, as the page shows them.
std::string isoTime(std::int64_t ms) {
    // Division in C++ rounds towards zero, but times before 1970 must round down, here and for the
    // days. For ms = -1 this gives second -1, then day -1 with 86399 seconds in it:
    // 1969-12-31T23:59:59Z.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    // The civil date of a day number (Howard Hinnant's days_from_civil, inverted).
    days += 719468;
    // Eras are 400 years of 146097 days, counted from 1 March of year 0, so that a leap day comes
    // last in its year. Day 0 of 1970 becomes 719468: era 4, day 135080 of the era, year 369 of
    // the era and day 306 of that year.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives mp = 10 and day 1, so the month is January;
    // January and February belong to the next civil year, hence 369 + 1600 + 1 = 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    std::string text;
    digits(text, year, 4);
    text += '-';
    digits(text, month, 2);
    text += '-';
    digits(text, day, 2);
    text += 'T';
    digits(text, inDay / 3600, 2);
    text += ':';
    digits(text, inDay / 60 % 60, 2);
    text += ':';
    digits(text, inDay % 60, 2);
    text += 'Z';
    return text;
}

void optionalTime(std::string& out, std::optional<std::int64_t> ms) {
    if (ms)
        string(out, isoTime(*ms));
    else
        out += "null";
}

// Fills six digits from the right, four bits at a time: 0x3C6 becomes "0003C6". Bits above the
// lowest 24 are not written.
std::string hexAddress(std::uint32_t icao) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(6, '0');
    for (int i = 5; i >= 0; --i, icao >>= 4)
        text[static_cast<std::size_t>(i)] = kHex[icao & 0xF];
    return text;
}

// The median as the statistics take it: of an even count, the mean of the middle two.
std::optional<double> median(const Ranges& ranges) {
    std::vector<double> values;
    for (const std::optional<double>& r : ranges)
        if (r)
            values.push_back(*r);
    if (values.empty())
        return std::nullopt;
    const std::size_t middle = values.size() / 2;
    // Only the middle element has to be in its sorted place; the smaller ones end up before it in
    // any order. That is why an even count looks for the largest of that front part: 10, 40, 20,
    // 30 gives 30 and 20, so 25.
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    double m = values[middle];
    if (values.size() % 2 == 0)
        m = (*std::max_element(values.begin(), values.begin() + middle) + m) / 2;
    return m;
}

// Layers are indexes from 0 here and in comparedRanges; the number shown to the reader is 25
// higher.
Ranges surveyRanges(const survey::SurveyResult& result, int layer) {
    Ranges ranges;
    for (int k = 0; k < kBuckets; ++k)
        if (const std::optional<FarthestPosition>& p = result.farthest.at(layer, k))
            ranges[static_cast<std::size_t>(k)] = p->distanceNm;
    return ranges;
}

// The compared file's farthest point per layer and bucket: several of its points may fall in
// one bucket as this station sees them.
using ComparedTable = std::array<std::array<const FarthestPosition*, kBuckets>, kSurveyLayers>;

// Returns pointers to the positions inside compare.points, not copies, so the argument must
// outlive the table and keep its elements in place.
ComparedTable comparedTable(const survey::EarlierResult& compare) {
    ComparedTable table{};
    for (const auto& [layer, position] : compare.points) {
        // Points outside the survey's layers have no row in the table and are left out.
        if (layer < 0 || layer >= kSurveyLayers)
            continue;
        const FarthestPosition*& held =
            table[static_cast<std::size_t>(layer)]
                 [static_cast<std::size_t>(survey::bucketOf(position.bearing))];
        // At equal distance the point that came first stays.
        if (!held || position.distanceNm > held->distanceNm)
            held = &position;
    }
    return table;
}

Ranges comparedRanges(const ComparedTable& table, int layer) {
    Ranges ranges;
    for (int k = 0; k < kBuckets; ++k)
        if (const FarthestPosition* p =
                table[static_cast<std::size_t>(layer)][static_cast<std::size_t>(k)])
            ranges[static_cast<std::size_t>(k)] = p->distanceNm;
    return ranges;
}

// A ring's altitude in metres as its file gave it, which its name keeps ("10000 ft (3048 m)").
double ringMetres(const coverage::Layer& ring) {
    const std::size_t open = ring.name.rfind('(');
    const std::size_t unit = ring.name.rfind(" m)");
    // The number lies between the last "(" and the last " m)", and must not be empty. The whole
    // stretch has to parse, or the altitude in feet is converted instead. "10000 ft (3048 m)"
    // yields 3048 directly, without a rounding on the way through feet.
    if (open != std::string::npos && unit != std::string::npos && unit > open + 1) {
        double metres = 0;
        const char* first = ring.name.data() + open + 1;
        const char* last = ring.name.data() + unit;
        const auto [end, error] = std::from_chars(first, last, metres);
        if (error == std::errc() && end == last)
            return metres;
    }
    return ring.altitude.lowFt.value_or(0) * kMetresPerFoot;
}

// One theoretical ring, prepared once for both the percentages and the list of rings. The layer
// pointer refers into the outline that was given to ringsOf, which must outlive it.
struct Ring {
    const coverage::Layer* layer = nullptr;
    double feet = 0;
    int band = 0;  // 25 to 28
    Ranges ranges; // seen from the survey's station
};

std::vector<Ring> ringsOf(const coverage::Outline& theoretical, coverage::Station station) {
    std::vector<Ring> rings;
    const coverage::GeodesicFan fan({station.lat, station.lon});
    for (const coverage::Layer& layer : theoretical.layers) {
        // A ring stands for a single altitude. Layers with no lower limit, or whose two limits
        // differ, are bands and are passed over; a missing upper limit counts as different.
        if (!layer.altitude.lowFt || layer.altitude.lowFt != layer.altitude.highFt)
            continue;
        Ring ring;
        ring.layer = &layer;
        ring.feet = *layer.altitude.lowFt;
        ring.band = coverage::classicBandOfRing(layer);
        for (const coverage::OutlinePoint& point : layer.points) {
            // Range and bearing are measured anew from the survey's station, so that they fall
            // into the same buckets as the survey's positions even if the outline was drawn around
            // a slightly different point.
            const coverage::Separation seen = fan.to({point.lat, point.lon});
            const double nm = seen.distanceM / coverage::kMetresPerNauticalMile;
            std::optional<double>& range =
                ring.ranges[static_cast<std::size_t>(survey::bucketOf(seen.azimuth))];
            // Several outline points can share a bucket, and the farthest one counts. Buckets that
            // no point falls in stay empty and are ignored by theoreticalPercent.
            range = std::max(range.value_or(0.0), nm);
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

// The highest ring within the band; for layer 29 the highest of all.
const Ring* ringFor(const std::vector<Ring>& rings, int layerNumber) {
    const Ring* best = nullptr;
    for (const Ring& ring : rings)
        if ((layerNumber == 29 || ring.band == layerNumber) && (!best || ring.feet > best->feet))
            best = &ring;
    return best;
}

// The share of the ring's range that the survey reached, summed over the bearings where the ring
// has a range. A bearing without survey data counts as 0, and one beyond the ring counts only up
// to the ring, so the result cannot exceed 100. With rings at 200 and 100 nm and a survey at 250
// nm and none, it is 100 * 200 / 300, about 66.7.
std::optional<double> theoreticalPercent(const Ranges& now, const Ring& ring) {
    double reached = 0;
    double possible = 0;
    for (std::size_t k = 0; k < now.size(); ++k) {
        if (!ring.ranges[k])
            continue;
        possible += *ring.ranges[k];
        reached += std::min(now[k].value_or(0.0), *ring.ranges[k]);
    }
    // Nothing to divide by: there is no ring range on any bearing, or all are 0.
    if (!(possible > 0))
        return std::nullopt;
    return 100 * reached / possible;
}

// Writes a null for an empty bucket instead of skipping it, since the reader can tell a bearing
// only by its place in the array.
void bearingEntry(std::string& out, const std::optional<FarthestPosition>& p) {
    if (!p) {
        out += "null";
        return;
    }
    out += R"({"nm":)";
    number(out, p->distanceNm);
    out += R"(,"km":)";
    number(out, p->distanceNm * coverage::kMetresPerNauticalMile / 1000.0);
    out += R"(,"lat":)";
    number(out, p->lat);
    out += R"(,"lon":)";
    number(out, p->lon);
    out += R"(,"bearing":)";
    number(out, p->bearing);
    // An earlier result's point has no altitude, time or address of its own.
    const bool own = !p->fromEarlierResult;
    out += R"(,"alt":)";
    if (own && p->hasAltitude)
        out += std::to_string(p->altitudeFt);
    else
        out += "null";
    out += R"(,"time":)";
    optionalTime(out, own ? std::optional<std::int64_t>(p->timeMs) : std::nullopt);
    out += R"(,"address":)";
    if (own)
        string(out, hexAddress(p->icao));
    else
        out += "null";
    out += '}';
}

// appendStatsJsonFields supplies the fields alone; the braces belong to the caller.
void statsObject(std::string& out, const coverage::LayerStats& s) {
    out += '{';
    coverage::appendStatsJsonFields(out, s);
    out += '}';
}

void countsObject(std::string& out, const survey::SurveyCounts& n) {
    const std::pair<std::string_view, std::uint64_t> counts[] = {
        {"lines", n.lines},
        {"position_reports", n.positionReports},
        {"counted", n.counted},
        {"malformed", n.malformed},
        {"beyond_range", n.beyondRange},
        {"not_confirmed", n.notConfirmed},
        {"aircraft", n.aircraft},
        {"mlat", n.mlat},
        {"untimed", n.untimed},
    };
    out += '{';
    for (const auto& [name, value] : counts) {
        // The text ends in the opening brace only before the first field, so this places the
        // commas without a counter.
        if (out.back() != '{')
            out += ',';
        string(out, name);
        out += ':' + std::to_string(value);
    }
    out += '}';
}

void surveyObject(std::string& out, const CoverageSnapshot& s) {
    const survey::SurveyResult& result = s.result;
    const bool live = !s.origin.live.empty();
    out += R"({"kind":)";
    // Following is tested first, so such a snapshot is "files" even when a live source is named.
    string(out, s.state == SnapshotState::Following ? "files" : live ? "live" : "logs");
    out += R"(,"inputs":[)";
    for (std::size_t i = 0; i < s.origin.inputs.size(); ++i) {
        if (i > 0)
            out += ',';
        string(out, s.origin.inputs[i]);
    }
    out += R"(],"live":)";
    optionalString(out, live ? std::optional<std::string>(s.origin.live) : std::nullopt);
    out += R"(,"connected":)";
    // Three answers: true or false for a live source, null where there is no connection to speak
    // of.
    out += live ? (s.connected ? "true" : "false") : "null";
    out += R"(,"merged":)";
    optionalString(out, s.origin.merged);
    out += R"(,"since":)";
    optionalTime(out, result.firstTimeMs);
    out += R"(,"until":)";
    optionalTime(out, result.lastTimeMs);
    out += R"(,"hours":)";
    // The span from the first to the last time, gaps included: 5,400,000 ms is 1.5 hours. Without
    // both ends it is unknown.
    if (result.firstTimeMs && result.lastTimeMs)
        number(out, static_cast<double>(*result.lastTimeMs - *result.firstTimeMs) / 3'600'000.0);
    else
        out += "null";
    out += R"(,"counts":)";
    countsObject(out, result.counts);
    out += R"(,"max_range_nm":)";
    number(out, s.origin.maxRangeNm);
    out += '}';
}

} // namespace

std::string coverageJson(const CoverageSnapshot& s) {
    const std::vector<coverage::Layer> classic = coverage::classicLayers();
    // The statistics are those of the survey's own outline, as `stats --json` gives them.
    StringOutput outlineText;
    // The result is written as outline text and read back, so the statistics see the values as the
    // written outline holds them, and not the survey's own numbers.
    survey::writeSurveyOutline(s.result, s.station, s.origin, outlineText);
    const coverage::Outline outline = survey::outlineOfText(outlineText.text(), s.station);

    // Stays empty without a compared file, which is different from a file with no points in range:
    // that one still gets its objects, with null bearings.
    std::optional<ComparedTable> compared;
    if (s.compare)
        compared = comparedTable(*s.compare);
    std::vector<Ring> rings;
    if (s.theoretical)
        rings = ringsOf(*s.theoretical, s.station);

    std::string out;
    // Room for a long text up front, to spare repeated copying as it grows; the string can still
    // grow beyond it.
    out.reserve(256 * 1024);
    out += R"({"version":)" + std::to_string(s.version);
    out += R"(,"state":)";
    string(out, snapshotStateName(s.state));
    out += R"(,"published":)";
    string(out, isoTime(s.publishedMs));
    out += R"(,"station":{"lat":)";
    number(out, s.station.lat);
    out += R"(,"lon":)";
    number(out, s.station.lon);
    out += R"(},"survey":)";
    surveyObject(out, s);

    out += R"(,"layers":[)";
    for (int l = 0; l < kSurveyLayers; ++l) {
        const int layerNumber = 25 + l;
        // Relies on classicLayers() listing the layers in order from 25, with at least
        // kSurveyLayers of them.
        const coverage::Layer& named = classic[static_cast<std::size_t>(l)];
        if (l > 0)
            out += ',';
        // A line break between JSON values is mere white space to a parser.
        out += "\n";
        out += R"({"layer":)" + std::to_string(layerNumber);
        out += R"(,"name":)";
        string(out, named.name);
        out += R"(,"colour":)";
        string(out, coverage::cssHex(named.colour));
        out += R"(,"bearings":[)";
        for (int k = 0; k < kBuckets; ++k) {
            if (k > 0)
                out += ',';
            bearingEntry(out, s.result.farthest.at(l, k));
        }
        out += R"(],"stats":)";
        // Searched by number and not by index, because the outline may lack a layer. One that is
        // missing takes its statistics from the classic entry, so the object is there for each
        // layer.
        const auto own = std::find_if(
            outline.layers.begin(), outline.layers.end(),
            [&](const coverage::Layer& layer) { return layer.classic == layerNumber; });
        coverage::Layer empty = named;
        statsObject(out, coverage::layerStats(own != outline.layers.end() ? *own : empty));

        const Ranges now = surveyRanges(s.result, l);
        out += R"(,"compare":)";
        if (compared) {
            const Ranges then = comparedRanges(*compared, l);
            int gained = 0;
            int lost = 0;
            for (std::size_t k = 0; k < now.size(); ++k) {
                // Counts only bearings that one side has and the other lacks; a changed distance
                // on a bearing that both have counts as neither.
                gained += now[k] && !then[k] ? 1 : 0;
                lost += then[k] && !now[k] ? 1 : 0;
            }
            out += R"({"bearings_gained":)" + std::to_string(gained);
            out += R"(,"bearings_lost":)" + std::to_string(lost);
            out += R"(,"median_change_nm":)";
            const std::optional<double> nowMedian = median(now);
            const std::optional<double> thenMedian = median(then);
            // The difference of two medians, each over its own bearings, not the median of the
            // differences. If the file had 100 nm on one bearing and the survey adds a second at
            // 200 nm, the change is 150 - 100 = 50, although the shared bearing stayed the same.
            // If either side is empty there is no change to give.
            number(out, nowMedian && thenMedian ? std::optional<double>(*nowMedian - *thenMedian)
                                                : std::nullopt);
            out += '}';
        } else {
            out += "null";
        }
        out += R"(,"theoretical_percent":)";
        const Ring* ring = ringFor(rings, layerNumber);
        // With no theoretical outline the rings are empty, so ring is null and the percentage is
        // too.
        number(out, ring ? theoreticalPercent(now, *ring) : std::nullopt);
        out += '}';
    }
    out += "]";

    out += R"(,"compare":)";
    // The compared file's own points, after the per-layer summary above, in the same layer and
    // bearing order as the survey's.
    if (compared) {
        out += R"({"name":)";
        string(out, s.compareName);
        out += R"(,"layers":[)";
        for (int l = 0; l < kSurveyLayers; ++l) {
            if (l > 0)
                out += ',';
            out += "\n";
            out += R"({"layer":)" + std::to_string(25 + l) + R"(,"bearings":[)";
            for (int k = 0; k < kBuckets; ++k) {
                if (k > 0)
                    out += ',';
                const FarthestPosition* p =
                    (*compared)[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)];
                if (!p) {
                    out += "null";
                    continue;
                }
                out += R"({"nm":)";
                number(out, p->distanceNm);
                out += R"(,"lat":)";
                number(out, p->lat);
                out += R"(,"lon":)";
                number(out, p->lon);
                out += '}';
            }
            out += "]}";
        }
        out += "]}";
    } else {
        out += "null";
    }

    out += R"(,"theoretical":)";
    if (s.theoretical) {
        out += R"({"name":)";
        string(out, s.theoreticalName);
        out += R"(,"rings":[)";
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const Ring& ring = rings[r];
            if (r > 0)
                out += ',';
            out += "\n";
            out += R"({"alt_ft":)";
            number(out, ring.feet);
            out += R"(,"alt_m":)";
            number(out, ringMetres(*ring.layer));
            out += R"(,"layer":)" + std::to_string(ring.band);
            out += R"(,"points":[)";
            // The outline's points in their own order and number, not the bucketed ranges, which
            // serve only the percentages.
            for (std::size_t p = 0; p < ring.layer->points.size(); ++p) {
                if (p > 0)
                    out += ',';
                out += '[';
                number(out, ring.layer->points[p].lat);
                out += ',';
                number(out, ring.layer->points[p].lon);
                out += ']';
            }
            out += "]}";
        }
        out += "]}";
    } else {
        out += "null";
    }

    out += R"(,"tiles":)";
    if (s.tiles.empty())
        out += "null";
    else
        string(out, s.tiles);

    out += R"(,"downloads":[)";
    bool first = true;
    for (const DownloadKind& kind : downloadKinds()) {
        if (!first)
            out += ',';
        first = false;
        out += R"({"name":)";
        string(out, kind.fileName);
        out += R"(,"url":)";
        // A relative address, which a browser resolves against the address of the page.
        string(out, "download/" + std::string(kind.fileName));
        out += R"(,"label":)";
        string(out, kind.label);
        out += '}';
    }
    out += "]}\n";
    return out;
}

} // namespace rangeconv::serve
