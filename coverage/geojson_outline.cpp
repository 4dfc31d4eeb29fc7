/*
 * Reads a GeoJSON FeatureCollection back into an outline in two passes, because a layer's points
 * cannot be placed until the station is known. The first pass walks the features: a Point becomes
 * the station, any other feature yields a layer without points and a list of bare positions, held
 * in two vectors that share an index. The second pass turns those positions into points as seen
 * from the station and sorts them clockwise. The helpers check values as they read them and fail
 * through a JSON node, so the error carries that node's path.
 */
#include "coverage/geojson_outline.h"

#include "coverage/json_document.h"
#include "coverage/json_outline.h"
#include "coverage/seen_from_station.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rangeconv::coverage {

namespace {

// The reference is to the string inside the parsed document, not inside the node, so it stays
// valid after a temporary node is gone, but not after the document is.
const std::string& text(const json::Node& node, std::string_view what) {
    if (!node.value().is_string())
        node.fail("is not " + std::string(what));
    return node.value().get_ref<const std::string&>();
}

void requireType(const json::Node& object, std::string_view type) {
    if (text(object.member("type"), "a text") != type)
        object.member("type").fail("is not \"" + std::string(type) + "\"");
}

// GeoJSON puts longitude first and LatLon latitude first: [10, 50] comes back as lat 50, lon 10.
LatLon position(const json::Node& node) {
    // An altitude may follow, as RFC 7946 allows; an outline has none of its own.
    const std::size_t size = node.value().is_array() ? node.value().size() : 0;
    // Any size but 3 is held against 2, so one number or four are refused. This has to precede the
    // reads below, which index and convert without checking the type.
    json::requireNumberTuple(node, size == 3 ? 3 : 2, "[lon, lat]");
    const double lon = json::tupleNumberWithin(node, 0, "longitude", -180, 180);
    const double lat = json::tupleNumberWithin(node, 1, "latitude", -90, 90);
    return {lat, lon};
}

std::vector<LatLon> positions(const json::Node& array) {
    const std::size_t n = array.arraySize();
    std::vector<LatLon> all;
    all.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        all.push_back(position(array.element(i)));
    return all;
}

// The exterior ring of a polygon without its closing position; a hole is no outline's.
std::vector<LatLon> exterior(const json::Node& polygon) {
    const std::size_t rings = polygon.arraySize();
    if (rings > 1)
        polygon.element(1).fail("is a hole: an outline has none");
    // An empty coordinates array is accepted as a layer without points.
    if (rings == 0)
        return {};
    std::vector<LatLon> ring = positions(polygon.element(0));
    // A ring A B C D A becomes A B C D, and one that was never closed stays whole. The size test
    // keeps front() and back() off an empty ring and lets a lone position stand.
    if (ring.size() > 1 && ring.front().lat == ring.back().lat &&
        ring.front().lon == ring.back().lon)
        ring.pop_back();
    return ring;
}

// The positions of a layer's geometry, in the layer's own order where the geometry keeps it.
std::vector<LatLon> layerPositions(const json::Node& geometry) {
    if (geometry.value().is_null())
        return {};
    geometry.requireObject();
    const json::Node type = geometry.member("type");
    const std::string& name = text(type, "a text");
    if (name != "Polygon" && name != "MultiPolygon" && name != "MultiPoint") {
        // Only GeoJSON's own names are quoted: the text could hold anything.
        for (const std::string_view other : {"LineString", "MultiLineString", "GeometryCollection"})
            if (name == other)
                type.fail("is \"" + name +
                          "\", not a Polygon, MultiPolygon or MultiPoint of a layer");
        type.fail("is not a Polygon, MultiPolygon or MultiPoint of a layer");
    }
    const json::Node coordinates = geometry.member("coordinates");
    if (name == "MultiPoint")
        return positions(coordinates);

    std::vector<LatLon> all;
    bool cut = false;
    if (name == "Polygon") {
        all = exterior(coordinates);
        // The ring runs counter-clockwise, the points clockwise: backwards it is their order.
        std::reverse(all.begin(), all.end());
        // A polygon that touches a pole is taken as closed through it, so it carries added
        // positions on the antimeridian. Without a pole, a position at longitude 180 counts as a
        // real point and is kept.
        cut = std::any_of(all.begin(), all.end(),
                          [](const LatLon& p) { return std::fabs(p.lat) == 90; });
    } else {
        const std::size_t n = coordinates.arraySize();
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<LatLon> part = exterior(coordinates.element(i));
            // Each part is its own counter-clockwise ring, so each is reversed on its own before
            // it joins the others.
            all.insert(all.end(), part.rbegin(), part.rend());
        }
        cut = true;
    }
    if (cut)
        std::erase_if(all, [](const LatLon& p) { return std::fabs(p.lon) == 180; });
    return all;
}

std::optional<double> altitudeOf(const json::Node& value) {
    if (value.value().is_null())
        return std::nullopt;
    return value.numberWithin(kLowestAltitudeFt, kHighestAltitudeFt, "ft");
}

Colour colourOf(const json::Node& stroke) {
    const std::string& hex = text(stroke, "a colour \"#rrggbb\"");
    if (hex.size() == 7 && hex[0] == '#') {
        try {
            // KML orders its digits alpha, blue, green, red, so "#12ab34" is passed on as
            // "ff34ab12". The length test above keeps each substr within the text.
            return colourFromKml("ff" + hex.substr(5, 2) + hex.substr(3, 2) + hex.substr(1, 2));
        } catch (const std::invalid_argument&) {
            // not hex digits: refused below
        }
    }
    stroke.fail("is not a colour \"#rrggbb\"");
}

// A layer's name, number, band and colour from its properties.
Layer layerOf(const json::Node& properties, const std::vector<Layer>& classic) {
    properties.requireObject();
    Layer layer;
    layer.name = text(properties.member("name"), "a text");
    // A missing number and a null one mean the same: no classic layer, and altitudes left at their
    // defaults unless given below.
    if (const std::optional<json::Node> number = properties.optionalMember("layer");
        number && !number->value().is_null()) {
        const double value = number->number();
        // The floor test refuses fractions such as 27.5. What passes is a whole number from 25 to
        // 29, so subtracting 25 gives an index from 0 to 4.
        if (!(value >= 25 && value <= 29 && value == std::floor(value)))
            number->fail("is " + json::numberText(value) + ", not a layer 25 to 29");
        layer.classic = static_cast<int>(value);
        layer.altitude = classic[static_cast<std::size_t>(*layer.classic - 25)].altitude;
    }
    const std::optional<json::Node> low = properties.optionalMember("low_ft");
    const std::optional<json::Node> high = properties.optionalMember("high_ft");
    // Either member alone replaces both ends: with low_ft given and high_ft absent, the upper end
    // is open even if a classic layer was named.
    if (low || high) {
        layer.altitude.lowFt = low ? altitudeOf(*low) : std::nullopt;
        layer.altitude.highFt = high ? altitudeOf(*high) : std::nullopt;
        if (layer.altitude.lowFt && layer.altitude.highFt &&
            *layer.altitude.lowFt > *layer.altitude.highFt)
            properties.fail("has low_ft " + json::numberText(*layer.altitude.lowFt) +
                            " above high_ft " + json::numberText(*layer.altitude.highFt));
    }
    if (const std::optional<json::Node> stroke = properties.optionalMember("stroke")) {
        layer.colour = colourOf(*stroke);
    } else {
        // This must follow the number and the altitudes, since the band is worked out from the
        // layer as filled so far. Where no band fits, the colour is that of layer 29.
        const std::optional<int> band = classicLayerOf(layer);
        layer.colour = classic[static_cast<std::size_t>(band.value_or(29) - 25)].colour;
    }
    return layer;
}

} // namespace

Outline readGeoJsonOutline(std::string_view bytes, const std::function<Station()>& stationIfNone) {
    // The nodes refer into this value rather than copy it, so it has to outlive them all.
    const json::Json document = json::parseOutlineJson(bytes);
    const json::Node top(document, "");
    requireType(top, "FeatureCollection");
    const json::Node features = top.member("features");
    const std::size_t count = features.arraySize();
    const std::vector<Layer> classic = classicLayers();

    // The station may come last, as writeGeoJson puts it: positions wait for it.
    std::optional<Station> station;
    Outline outline;
    std::vector<std::vector<LatLon>> layerPoints;
    for (std::size_t i = 0; i < count; ++i) {
        const json::Node feature = features.element(i);
        feature.requireObject();
        requireType(feature, "Feature");
        const json::Node geometry = feature.member("geometry");
        // The object and member tests come first because indexing a const JSON value by a missing
        // key is undefined. A null geometry falls through and makes a layer without points.
        if (geometry.value().is_object() && geometry.has("type") &&
            geometry.value()["type"] == "Point") {
            if (station)
                geometry.fail("is a second Point: an outline has one station");
            const LatLon at = position(geometry.member("coordinates"));
            station = Station{at.lat, at.lon};
            continue;
        }
        // Both vectors grow together, once per layer, so index i means the same layer in the
        // second pass; the station adds to neither.
        outline.layers.push_back(layerOf(feature.member("properties"), classic));
        layerPoints.push_back(layerPositions(geometry));
    }

    // The fallback is called just when no Point was found, and after all features were read, so a
    // malformed feature is reported before a missing station.
    outline.station = station ? *station : stationIfNone();
    const GeodesicFan fan({outline.station.lat, outline.station.lon});
    for (std::size_t i = 0; i < outline.layers.size(); ++i) {
        std::vector<OutlinePoint>& points = outline.layers[i].points;
        for (const LatLon& p : layerPoints[i])
            points.push_back(pointSeenFrom(fan, p));
        sortClockwise(points);
    }
    return outline;
}

} // namespace rangeconv::coverage
