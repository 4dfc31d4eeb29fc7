#include "coverage/geojson_writer.h"

#include "coverage/antimeridian.h"
#include "coverage/coverage_stats.h"
#include "coverage/writer_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace rangeconv::coverage {

namespace {

// The light fill the range diagram uses too, so a layer looks alike in both.
constexpr double kFillOpacity = 0.15;

// Longitude goes first, as GeoJSON orders a position; LatLon has it the other way round.
void appendPosition(std::string& out, const LonLat& p) {
    out += '[';
    appendShortest(out, p.lon);
    out += ',';
    appendShortest(out, p.lat);
    out += ']';
}

void appendOptional(std::string& out, std::optional<double> value) {
    if (value)
        appendShortest(out, *value);
    else
        out += "null";
}

// Writes the ring as it comes. GeoJSON wants the first position repeated at the end and nothing
// here adds it, so the ring has to arrive closed.
void appendRing(std::string& out, const LonLatRing& ring) {
    out += '[';
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0)
            out += ',';
        appendPosition(out, ring[i]);
    }
    out += ']';
}

void appendGeometry(std::string& out, const Layer& layer, const Station& station) {
    std::vector<LatLon> vertices;
    vertices.reserve(layer.points.size());
    for (const OutlinePoint& p : layer.points)
        vertices.push_back({p.lat, p.lon});
    const std::vector<LonLatRing> rings = splitAtAntimeridian(vertices, {station.lat, station.lon});
    if (rings.empty() && vertices.empty()) {
        out += "null";
        return;
    }
    if (rings.empty()) {
        // Points that enclose nothing are still where the station heard aircraft, and what
        // reads the document back needs them.
        out += R"({"type":"MultiPoint","coordinates":[)";
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (i > 0)
                out += ',';
            appendPosition(out, {std::remainder(vertices[i].lon, 360.0) + 0.0, vertices[i].lat});
        }
        out += "]}";
        return;
    }
    if (rings.size() == 1) {
        out += R"({"type":"Polygon","coordinates":[)";
        appendRing(out, rings.front());
        out += "]}";
        return;
    }
    out += R"({"type":"MultiPolygon","coordinates":[)";
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '[';
        appendRing(out, rings[i]);
        out += ']';
    }
    out += "]}";
}

std::string layerFeature(const Layer& layer, const Station& station) {
    std::string line = R"({"type":"Feature","properties":{"layer":)";
    if (layer.classic)
        line += std::to_string(*layer.classic);
    else
        line += "null";
    line += R"(,"name":)";
    appendJsonString(line, layer.name);
    line += R"(,"low_ft":)";
    appendOptional(line, layer.altitude.lowFt);
    line += R"(,"high_ft":)";
    appendOptional(line, layer.altitude.highFt);
    line += R"(,"bearings_with_data":)";
    line += std::to_string(bearingsWithData(layer));
    line += R"(,"max_range_nm":)";
    if (const OutlinePoint* farthest = farthestPoint(layer))
        appendShortest(line, farthest->distanceNm);
    else
        line += "null";
    const std::string colour = cssHex(layer.colour);
    line += R"(,"stroke":")" + colour + R"(","fill":")" + colour + R"(","fill-opacity":)";
    appendShortest(line, kFillOpacity);
    line += R"(},"geometry":)";
    appendGeometry(line, layer, station);
    line += '}';
    return line;
}

std::string stationFeature(const Station& station, std::string_view name) {
    std::string line = R"({"type":"Feature","properties":{"name":)";
    appendJsonString(line, name);
    line += R"(},"geometry":{"type":"Point","coordinates":)";
    // A station longitude of 190 is written as -170, within the range GeoJSON readers expect.
    appendPosition(line, {std::remainder(station.lon, 360.0), station.lat});
    line += "}}";
    return line;
}

} // namespace

void writeGeoJson(const Outline& outline, std::string_view stationName, const LineSink& out) {
    // Every line is made before the first goes out, so a number that cannot be written stops
    // the document before it starts rather than halfway.
    std::vector<std::string> lines{R"({"type":"FeatureCollection","features":[)"};
    // Each layer can end in a comma because the station always follows, even when there are no
    // layers.
    for (const Layer& layer : outline.layers)
        lines.push_back(layerFeature(layer, outline.station) + ',');
    // Last, so web maps, which draw in order, keep the station on top of the layers.
    lines.push_back(stationFeature(outline.station, stationName));
    lines.push_back("]}");
    for (const std::string& line : lines)
        out(line);
}

} // namespace rangeconv::coverage
