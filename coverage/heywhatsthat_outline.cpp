/*
 * Reads a theoretical-horizon JSON file into an Outline, one layer per ring. The station is read
 * first, because the fan built from it turns each [lat, lon] into a point as seen from there.
 * Values are fetched through json::Node, so a bad one ends the read with a FormatError naming its
 * path, and no partial outline is returned.
 */
#include "coverage/heywhatsthat_outline.h"

#include "coverage/json_document.h"
#include "coverage/json_outline.h"
#include "coverage/seen_from_station.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace rangeconv::coverage {

namespace {

constexpr double kMetresPerFoot = 0.3048;

// The ring's altitude in metres, a decimal text as the site writes it ("12192").
double ringMetres(const json::Node& alt) {
    double metres = 0;
    if (alt.value().is_string()) {
        const std::string& text = alt.value().get_ref<const std::string&>();
        // The number has to fill the whole text: "12192 m" leaves result.ptr short of the end, and
        // a leading blank stops from_chars at once.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), metres);
        // from_chars also takes "inf" and "nan", which are no altitude either.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
            !std::isfinite(metres))
            alt.fail("is not a number of metres");
    } else if (alt.value().is_number()) {
        metres = alt.value().get<double>();
    } else {
        alt.fail("is not a number of metres");
    }
    // The limits are set in feet but compared and reported in metres, as the file gives them:
    // -609.6 to 60960.
    const double low = kLowestAltitudeFt * kMetresPerFoot;
    const double high = kHighestAltitudeFt * kMetresPerFoot;
    if (!(metres >= low && metres <= high))
        alt.fail("is " + json::numberText(metres) + " m, outside [" + json::numberText(low) + ", " +
                 json::numberText(high) + "]");
    return metres;
}

} // namespace

Outline readHeywhatsthatOutline(std::string_view text) {
    // Has to outlive every Node below, since a Node only points into the document.
    const json::Json document = json::parseOutlineJson(text);
    const json::Node top(document, "");
    Outline outline;
    outline.station.lat = top.member("lat").numberWithin(-90, 90);
    outline.station.lon = top.member("lon").numberWithin(-180, 180);
    const GeodesicFan fan({outline.station.lat, outline.station.lon});
    const std::vector<Layer> classic = classicLayers();

    const json::Node rings = top.member("rings");
    const std::size_t ringCount = rings.arraySize();
    for (std::size_t r = 0; r < ringCount; ++r) {
        const json::Node ring = rings.element(r);
        ring.requireObject();
        const double metres = ringMetres(ring.member("alt"));
        // Rounded before the band is chosen, so name and colour agree: 3047.9 m is 9999.67 ft,
        // which becomes 10000 ft and band 26, not 25.
        const double feet = std::round(metres / kMetresPerFoot) + 0.0; // no "-0 ft"

        Layer layer;
        layer.name = json::numberText(feet) + " ft (" + json::numberText(metres) + " m)";
        layer.altitude = {feet, feet};
        // classicLayers lists its layers from 25 upwards, so band minus 25 is the index: 40000 ft
        // is band 28, index 3.
        layer.colour = classic[static_cast<std::size_t>(classicBandOf(feet) - 25)].colour;

        const json::Node points = ring.member("points");
        const std::size_t pointCount = points.arraySize();
        for (std::size_t p = 0; p < pointCount; ++p) {
            const json::Node point = points.element(p);
            // Must come before the two reads below, which index the tuple and convert its values
            // without checking shape or type.
            json::requireNumberTuple(point, 2, "[lat, lon]");
            const double lat = json::tupleNumberWithin(point, 0, "latitude", -90, 90);
            const double lon = json::tupleNumberWithin(point, 1, "longitude", -180, 180);
            layer.points.push_back(pointSeenFrom(fan, {lat, lon}, feet));
        }
        sortClockwise(layer.points);
        outline.layers.push_back(std::move(layer));
    }
    return outline;
}

int classicBandOfRing(const Layer& ring) {
    // A missing highFt compares unequal to a present lowFt, so a half-open band is refused too.
    if (!ring.altitude.lowFt || ring.altitude.lowFt != ring.altitude.highFt)
        throw std::invalid_argument("not a ring: " + ring.name);
    return classicBandOf(*ring.altitude.lowFt);
}

} // namespace rangeconv::coverage
