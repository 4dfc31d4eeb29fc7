// The SBS reader, and the survey behind it, on lines of any bytes. The first byte picks the
// station, whether reports need confirming and whether MLAT positions count; the rest are the
// lines. Aborts when a position is off the globe or not a number, when a line reads
// differently with a CR or blanks after it, when a line's reason disagrees with its verdict,
// when the scan of the whole text finds other lines or commas than they have or reads one
// differently, when the counts do not add up, and when the table of farthest positions,
// filled with the bounds' shortcuts, differs from the one that takes every report's geodesic.
#include "fuzz/fuzz_cases.h"
#include "survey/sbs_scan.h"
#include "survey/survey.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rangeconv;
using namespace rangeconv::survey;

using fuzzing::require;

void checkLine(std::string_view line) {
    PositionReport r;
    const SbsLineKind kind = readSbsLine(line, r);
    if (kind == SbsLineKind::Position) {
        require(std::isfinite(r.lat) && std::isfinite(r.lon), "a position that is no number");
        require(r.icao <= 0xFFFFFF, "an address beyond 24 bits");
    }
    // A CR after a line that ends in a CR, or in blanks after one, is a byte of the line.
    if (line.empty() || (line.back() != '\r' && line.back() != ' ' && line.back() != '\t')) {
        PositionReport withCr;
        const std::string crlf = std::string(line) + "\r";
        require(readSbsLine(crlf, withCr) == kind, "a CR changes the kind of a line");
        require(kind != SbsLineKind::Position || r == withCr, "a CR changes the report");
    }
    if (line.size() + 3 <= kMaxSbsLineBytes) {
        PositionReport withBlanks;
        const std::string blanks = std::string(line) + " \t ";
        require(readSbsLine(blanks, withBlanks) == kind, "blanks change the kind of a line");
        require(kind != SbsLineKind::Position || r == withBlanks, "blanks change the report");
        require(isPositionLine(blanks) == isPositionLine(line),
                "blanks change whether it is a position line");
    }
    // The reason is worked out by the same code as the verdict.
    require(sbsLineFault(line).empty() == (kind != SbsLineKind::Malformed),
            "a reason for a line that reads, or none for a malformed one");
    require(kind != SbsLineKind::Position || isPositionLine(line),
            "a position from a line that is no position line");
    require(!r.mlat || kind != SbsLineKind::Position || line.starts_with("MLAT,"),
            "an MLAT position from another line");
}

// The scan of a log's block, on the text that ends where the fuzzer's data ends: the lines the
// text has, each with its commas, each read as on its own.
void checkBlockScan(std::string_view text) {
    SbsLineScanner scanner;
    scanner.reset(text);
    std::size_t start = 0;
    for (SbsLine line; scanner.next(line);) {
        require(start < text.size(), "a line after the text's end");
        const std::size_t end = std::min(text.find('\n', start), text.size());
        require(line.text.data() == text.data() + start && line.text.size() == end - start,
                "the scan finds another line");
        require(line.commaCount ==
                    static_cast<std::size_t>(std::count(line.text.begin(), line.text.end(), ',')),
                "the scan miscounts the commas");
        std::uint32_t places[24];
        const std::size_t placed = commaPlaces(line, places, std::size(places));
        for (std::size_t i = 0, at = 0; i < placed; ++i, ++at) {
            at = line.text.find(',', at);
            require(places[i] == at, "the scan misplaces a comma");
        }
        PositionReport scanned, alone;
        const SbsLineKind kind = readSbsLine(line, scanned);
        require(kind == readSbsLine(line.text, alone), "the scan's line reads differently");
        require(kind != SbsLineKind::Position || scanned == alone,
                "the scan's line gives another report");
        start = end + 1;
    }
    require(start >= text.size(), "the scan ends before the text");
}

// Every counted report's geodesic, as the definition has it.
struct BruteForce {
    std::optional<FarthestPosition> table[kSurveyLayers][kBuckets];
    // A report goes into the last layer whatever its height, and into at most one other: layer 0
    // on the ground, otherwise its altitude band, where band 28 becomes index 3. An airborne
    // report without altitude is placed in the last layer only.
    void offer(const StationView& view, const OrderedReport& o) {
        const coverage::Separation s = view.exact(o.report.lat, o.report.lon);
        FarthestPosition p;
        p.lat = o.report.lat;
        p.lon = o.report.lon;
        p.distanceNm = s.distanceM / coverage::kMetresPerNauticalMile;
        p.bearing = s.azimuth;
        p.order = o.order;
        const int bucket = bucketOf(s.azimuth);
        if (o.report.onGround)
            place(0, bucket, p);
        else if (o.report.hasAltitude)
            place(coverage::classicBandOf(o.report.altitudeFt) - 25, bucket, p);
        place(kSurveyLayers - 1, bucket, p);
    }
    // An empty bucket takes the first position offered; after that beats() alone decides.
    void place(int layer, int bucket, const FarthestPosition& p) {
        auto& held = table[layer][bucket];
        if (!held || beats(p, *held))
            held = p;
    }
};

// Includes the origin, a point just short of the antimeridian, one near the north pole and the
// south pole itself, where longitudes wrap or bearings turn quickly.
constexpr coverage::Station kStations[] = {
    {51.47, -0.45}, {0, 0}, {-33.9, 151.2}, {64.1, -179.99}, {89.99, 10}, {-90, 0}, {48.5, 135}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    SurveySettings settings;
    settings.station = kStations[data[0] % std::size(kStations)];
    settings.confirm = (data[0] & 0x80) == 0;
    settings.mlat = (data[0] & 0x40) != 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    checkBlockScan(text);

    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    SurveyAccumulator accumulator(settings);
    const StationView view = StationView::withBucketGrid(settings.station);
    Confirmation confirmation(settings.confirm);
    FarthestPositions table(view);
    BruteForce reference;
    std::vector<OrderedReport> counted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        checkLine(lines[i]);
        accumulator.addLine(lines[i], "fuzz", i + 1);
        PositionReport r;
        if (readSbsLine(lines[i], r) == SbsLineKind::Position && (!r.mlat || settings.mlat) &&
            withinReach(r, view, settings))
            confirmation.add({r, i}, counted);
    }
    confirmation.finish(counted);
    for (const OrderedReport& o : counted) {
        table.offer(o);
        reference.offer(view, o);
    }

    const SurveyResult result = accumulator.finish();
    const SurveyCounts& c = result.counts;
    require(c.lines == lines.size(), "lines miscounted");
    require(c.counted + c.notConfirmed + c.beyondRange + c.mlat == c.positionReports,
            "the position reports do not add up");
    require(c.untimed <= c.positionReports, "more reports without a time than reports");
    require(!settings.mlat || c.mlat == 0, "MLAT positions passed over that count");
    require(c.counted == counted.size(), "the accumulator counts other reports");
    require(c.malformed >= result.firstMalformed.size(), "more quotes than malformed lines");
    require(result.firstMalformed.size() <= kQuotedMalformedLines, "too many quotes");
    for (const QuotedLine& q : result.firstMalformed) {
        require(q.text.size() <= kQuotedLineBytes, "a quote too long");
        require(!q.reason.empty(), "a quote without its reason");
    }
    for (int layer = 0; layer < kSurveyLayers; ++layer) {
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const auto& mine = table.at(layer, bucket);
            const auto& theirs = reference.table[layer][bucket];
            require(mine.has_value() == theirs.has_value(), "a bucket filled on one side only");
            if (!mine)
                continue;
            require(mine->order == theirs->order && mine->distanceNm == theirs->distanceNm,
                    "the bounds' shortcuts chose another position");
            require(mine->distanceNm <= settings.maxRangeNm, "a position beyond the range");
            const auto& accumulated = result.farthest.at(layer, bucket);
            require(accumulated && accumulated->order == mine->order,
                    "the accumulator's table differs");
        }
    }
    return 0;
}
