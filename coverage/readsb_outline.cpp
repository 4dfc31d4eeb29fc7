/*
 * Parses the JSON text, finds the point list in whichever of its two forms the text has, and turns
 * each [lat, lon, alt] triple into an outline point seen from the given station. Each point is
 * filed by altitude and again in the layer of everything, and the layers are sorted only after the
 * last point is in.
 */
#include "coverage/readsb_outline.h"

#include "coverage/json_document.h"
#include "coverage/json_outline.h"
#include "coverage/seen_from_station.h"

namespace rangeconv::coverage {

namespace {

// classicLayers() holds 25 to 29 in that order.
std::size_t indexOfClassic(int number) {
    return static_cast<std::size_t>(number - 25);
}

// The newer form wins where a file holds both.
json::Node pointsOf(const json::Node& top) {
    // Text with neither member also takes the newer path, so the lookup that then comes up short
    // is the one for actualRange.
    if (top.has("actualRange") || !top.has("points"))
        return top.member("actualRange").member("last24h").member("points");
    return top.member("points");
}

} // namespace

Outline readReadsbOutline(std::string_view text, Station station) {
    const json::Json document = json::parseOutlineJson(text);
    const json::Node points = pointsOf(json::Node(document, ""));
    const std::size_t count = points.arraySize();

    Outline outline;
    outline.station = station;
    outline.layers = classicLayers();
    const GeodesicFan fan({station.lat, station.lon});
    for (std::size_t i = 0; i < count; ++i) {
        const json::Node point = points.element(i);
        json::requireNumberTuple(point, 3, "[lat, lon, alt]");
        const double lat = json::tupleNumberWithin(point, 0, "latitude", -90, 90);
        const double lon = json::tupleNumberWithin(point, 1, "longitude", -180, 180);
        const double alt = json::tupleNumberWithin(point, 2, "altitude", kLowestAltitudeFt,
                                                   kHighestAltitudeFt, "ft");
        const OutlinePoint seen = pointSeenFrom(fan, {lat, lon}, alt);
        // An altitude of 12000 gives band 26 and so index 1; the same point goes to index 4 below.
        outline.layers[indexOfClassic(classicBandOf(alt))].points.push_back(seen);
        outline.layers[indexOfClassic(29)].points.push_back(seen);
    }
    for (Layer& layer : outline.layers)
        sortClockwise(layer.points);
    return outline;
}

} // namespace rangeconv::coverage
