/*
 * Turns each slice of the JSON into one layer: its two altitude ends become a band, the band picks
 * a classic layer or makes up a name and colour, and the plots become points seen from the given
 * station. A slice whose plots are all dropped still yields its layer, so layers match slices one
 * for one and in order.
 */
#include "coverage/vrs_outline.h"

#include "coverage/json_document.h"
#include "coverage/json_outline.h"
#include "coverage/seen_from_station.h"

#include <cstdint>
#include <limits>

namespace rangeconv::coverage {

namespace {

// The server is written in C#: an open end is int.MinValue or int.MaxValue.
constexpr double kOpenLow = std::numeric_limits<std::int32_t>::min();
constexpr double kOpenHigh = std::numeric_limits<std::int32_t>::max();

std::optional<double> altitudeEnd(const json::Node& end, double open) {
    // Compared first, so that the open-end marker is not held against the altitude limits. Exact
    // equality works because a double holds each 32-bit integer without rounding.
    if (end.number() == open)
        return std::nullopt;
    return end.numberWithin(kLowestAltitudeFt, kHighestAltitudeFt, "ft");
}

// The classic layer a slice is, if any. The server's "below 10000" may end at 9999 or at
// 10000, as may the others: either is the classic band.
const Layer* classicOf(const AltitudeBand& band, const std::vector<Layer>& classic) {
    for (const Layer& layer : classic) {
        const AltitudeBand& c = layer.altitude;
        const bool lowMatches = band.lowFt == c.lowFt;
        // The presence test comes first, so both values exist where they are compared. Against a
        // classic end of 9999, both 9999 and 10000 match and 9998 does not.
        const bool highMatches =
            band.highFt.has_value() == c.highFt.has_value() &&
            (!band.highFt || *band.highFt == *c.highFt || *band.highFt == *c.highFt + 1);
        if (lowMatches && highMatches)
            return &layer;
    }
    return nullptr;
}

Layer layerFor(const AltitudeBand& band, const std::vector<Layer>& classic) {
    if (const Layer* known = classicOf(band, classic)) {
        Layer layer = *known;
        // Name, number and colour come from the classic layer, but the ends stay as the file has
        // them.
        layer.altitude = band;
        return layer;
    }
    Layer layer;
    // The classic names' own words; both ends open is always classic layer 29.
    if (!band.lowFt)
        layer.name = "GND to " + json::numberText(*band.highFt) + " ft";
    else if (!band.highFt)
        layer.name = "above " + json::numberText(*band.lowFt) + " ft";
    else
        layer.name =
            json::numberText(*band.lowFt) + " to " + json::numberText(*band.highFt) + " ft";
    layer.altitude = band;
    // A slice from 12000 ft falls in band 26 and takes the colour at index 1; one open below takes
    // that of 25. The layer's own classic number stays unset.
    const int bandOfLow = band.lowFt ? classicBandOf(*band.lowFt) : 25;
    layer.colour = classic[static_cast<std::size_t>(bandOfLow - 25)].colour;
    return layer;
}

} // namespace

Outline readVrsOutline(std::string_view text, Station station) {
    const json::Json document = json::parseOutlineJson(text);
    const json::Node slices = json::Node(document, "").member("slices");
    const std::size_t sliceCount = slices.arraySize();
    const std::vector<Layer> classic = classicLayers();
    const GeodesicFan fan({station.lat, station.lon});

    Outline outline;
    outline.station = station;
    for (std::size_t s = 0; s < sliceCount; ++s) {
        const json::Node slice = slices.element(s);
        slice.requireObject();
        AltitudeBand band;
        band.lowFt = altitudeEnd(slice.member("lowAlt"), kOpenLow);
        band.highFt = altitudeEnd(slice.member("highAlt"), kOpenHigh);
        // Tested only when both ends are closed; equal ends are accepted.
        if (band.lowFt && band.highFt && *band.lowFt > *band.highFt)
            slice.fail("has lowAlt " + json::numberText(*band.lowFt) + " above highAlt " +
                       json::numberText(*band.highFt));
        Layer layer = layerFor(band, classic);

        const json::Node plots = slice.member("plots");
        const std::size_t plotCount = plots.arraySize();
        for (std::size_t p = 0; p < plotCount; ++p) {
            const json::Node plot = plots.element(p);
            const double lat = plot.member("lat").numberWithin(-90, 90);
            const double lon = plot.member("lng").numberWithin(-180, 180);
            const OutlinePoint seen = pointSeenFrom(fan, {lat, lon});
            // Strictly nearer than the limit: a plot at exactly 1 NM is kept.
            if (seen.distanceNm < kVrsUnfilledWithinNm)
                continue;
            layer.points.push_back(seen);
        }
        sortClockwise(layer.points);
        outline.layers.push_back(std::move(layer));
    }
    return outline;
}

} // namespace rangeconv::coverage
