/*
 * Measures each layer of an outline and prints the results as an aligned text table or as JSON.
 * layerStats does the measuring for both writers, working in nautical miles; kilometres are
 * derived only when a value is written. A value that is absent becomes "-" in the table and null
 * in JSON. Both writers measure all layers before sending their first line, so a range that
 * layerStats rejects throws before anything reaches the sink.
 */
#include "coverage/coverage_stats.h"

#include "coverage/geodesy.h"
#include "coverage/writer_text.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <stdexcept>

namespace rangeconv::coverage {

namespace {

std::optional<double> kilometres(std::optional<double> nauticalMiles) {
    if (!nauticalMiles)
        return std::nullopt;
    // Through whole metres: 1852 is exact where 1.852 is not, so 200 NM reads "370.4" km.
    return *nauticalMiles * kMetresPerNauticalMile / 1000.0;
}

void appendJsonNumber(std::string& out, std::optional<double> value) {
    if (value)
        appendShortest(out, *value);
    else
        out += "null";
}

std::string tableNumber(std::optional<double> value, int decimals) {
    std::string text;
    if (value)
        appendFixed(text, *value, decimals);
    else
        text = "-";
    return text;
}

} // namespace

// Null for a layer without points. Otherwise the pointer leads into layer.points and lasts only as
// long as that vector is left unchanged.
const OutlinePoint* farthestPoint(const Layer& layer) {
    if (layer.points.empty())
        return nullptr;
    // max_element keeps the first of equal maxima.
    return &*std::max_element(
        layer.points.begin(), layer.points.end(),
        [](const OutlinePoint& a, const OutlinePoint& b) { return a.distanceNm < b.distanceNm; });
}

// Counts distinct buckets, not points, so two points in the same bucket add one. A bucket outside
// 0 to 359 would make set throw std::out_of_range.
std::size_t bearingsWithData(const Layer& layer) {
    std::bitset<360> seen;
    for (const OutlinePoint& p : layer.points)
        seen.set(static_cast<std::size_t>(bearingBucket(p.bearing)));
    return seen.count();
}

// An empty layer returns early with a bearing count of 0 and its other measures as LayerStats
// initialises them. The finite check comes before both the median and the farthest point, since
// each compares distances.
LayerStats layerStats(const Layer& layer) {
    LayerStats stats;
    stats.classic = layer.classic;
    stats.name = layer.name;
    stats.bearingsWithData = bearingsWithData(layer);
    if (layer.points.empty())
        return stats;

    // A copy, because finding the median reorders it, while the area below needs the points in
    // their outline order.
    std::vector<double> ranges;
    ranges.reserve(layer.points.size());
    for (const OutlinePoint& p : layer.points) {
        // A NaN has no place in an order, and the median needs one.
        if (!std::isfinite(p.distanceNm))
            throw std::invalid_argument("a range is not a finite number");
        ranges.push_back(p.distanceNm);
    }
    // nth_element puts the upper middle value in place with nothing larger before it, so for an
    // even count the lower middle is the largest of the front part. With 40, 10, 30, 20 the index
    // is 2, the value there 30, the largest before it 20, and the median 25. With 40, 10, 30 the
    // index is 1 and the median 30.
    const std::size_t middle = ranges.size() / 2;
    std::nth_element(ranges.begin(), ranges.begin() + middle, ranges.end());
    double median = ranges[middle];
    if (ranges.size() % 2 == 0) {
        const double below = *std::max_element(ranges.begin(), ranges.begin() + middle);
        median = (below + median) / 2;
    }
    stats.medianRangeNm = median;

    const OutlinePoint* farthest = farthestPoint(layer);
    stats.maxRangeNm = farthest->distanceNm;
    stats.maxRangeBearing = farthest->bearing;

    // Fewer than three points enclose nothing, so the area then keeps its initial value.
    if (layer.points.size() >= 3) {
        std::vector<LatLon> vertices;
        vertices.reserve(layer.points.size());
        for (const OutlinePoint& p : layer.points)
            vertices.push_back({p.lat, p.lon});
        stats.areaKm2 = polygonAreaM2(vertices) / 1e6;
    }
    return stats;
}

void writeStatsTable(const Outline& outline, const LineSink& out) {
    constexpr std::size_t kColumns = 8;
    using Row = std::array<std::string, kColumns>;
    // Left-aligned text, right-aligned numbers.
    constexpr std::array<bool, kColumns> kRightAligned{false, false, true, true,
                                                       true,  true,  true, true};
    std::vector<Row> rows{
        {"layer", "name", "bearings", "max NM", "max km", "bearing", "median NM", "area km2"}};
    for (const Layer& layer : outline.layers) {
        const LayerStats s = layerStats(layer);
        std::string name;
        // Made printable before the widths are measured, so that padding is worked out from the
        // text actually shown.
        appendPrintable(name, s.name);
        rows.push_back({s.classic ? std::to_string(*s.classic) : "-", name,
                        std::to_string(s.bearingsWithData), tableNumber(s.maxRangeNm, 1),
                        tableNumber(kilometres(s.maxRangeNm), 1), tableNumber(s.maxRangeBearing, 1),
                        tableNumber(s.medianRangeNm, 1), tableNumber(s.areaKm2, 0)});
    }

    // The headings are the first row and count towards the widths too. Each width is the maximum
    // over its column, so the padding subtraction below cannot go under zero.
    std::array<std::size_t, kColumns> widths{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));

    std::string station = "station ";
    appendFixed(station, outline.station.lat, 6);
    station += ' ';
    appendFixed(station, outline.station.lon, 6);
    out(station);
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string padding(widths[c] - displayWidth(row[c]), ' ');
            if (c > 0)
                line += "  ";
            line += kRightAligned[c] ? padding + row[c] : row[c] + padding;
        }
        // The last column is right-aligned, so no line ends in blanks.
        out(line);
    }
}

// Appends bare fields with no braces and no leading comma: the caller opens the object, separates
// these from earlier fields and closes it. The area has no null case.
void appendStatsJsonFields(std::string& out, const LayerStats& s) {
    out += R"("bearings_with_data":)" + std::to_string(s.bearingsWithData);
    out += R"(,"max_range_nm":)";
    appendJsonNumber(out, s.maxRangeNm);
    out += R"(,"max_range_km":)";
    appendJsonNumber(out, kilometres(s.maxRangeNm));
    out += R"(,"max_range_bearing":)";
    appendJsonNumber(out, s.maxRangeBearing);
    out += R"(,"median_range_nm":)";
    appendJsonNumber(out, s.medianRangeNm);
    out += R"(,"area_km2":)";
    appendShortest(out, s.areaKm2);
}

// The lines together form one JSON object, with each layer on its own line.
void writeStatsJson(const Outline& outline, const LineSink& out) {
    std::vector<std::string> lines;
    std::string head = R"({"station":{"lat":)";
    appendShortest(head, outline.station.lat);
    head += R"(,"lon":)";
    appendShortest(head, outline.station.lon);
    head += R"(},"layers":[)";
    lines.push_back(head);
    for (std::size_t i = 0; i < outline.layers.size(); ++i) {
        const LayerStats s = layerStats(outline.layers[i]);
        std::string line = R"({"layer":)";
        line += s.classic ? std::to_string(*s.classic) : "null";
        line += R"(,"name":)";
        appendJsonString(line, s.name);
        line += ',';
        appendStatsJsonFields(line, s);
        // JSON allows no trailing comma, so the last layer goes without. With no layers, the head
        // is followed directly by "]}" and the array is empty.
        line += i + 1 < outline.layers.size() ? "}," : "}";
        lines.push_back(line);
    }
    lines.push_back("]}");
    for (const std::string& line : lines)
        out(line);
}

} // namespace rangeconv::coverage
