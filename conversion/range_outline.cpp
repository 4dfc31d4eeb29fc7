/*
 * Reads a range file into a one-layer outline in two passes. The first folds the lines onto 360
 * bearing slots, and the second places one point for each slot that was filled. The whole file is
 * therefore parsed before a point is made, and a bad line throws without a partial outline.
 */
#include "conversion/range_outline.h"

#include "conversion/input_file.h"
#include "conversion/number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace rangeconv {

namespace {

constexpr int kBearings = 360;

// A flat offset can run past a pole (a station at 85 N, 400 NM north) or past the
// antimeridian; the model holds the same place in range.
GeoPoint onTheGlobe(GeoPoint p) {
    double lat = std::remainder(p.lat, 360.0);
    double lon = p.lon;
    // Over the pole the point comes down on the opposite meridian: 85 N plus 400 NM is 91.67,
    // which becomes 88.33 with the longitude turned by 180.
    if (lat > 90 || lat < -90) {
        lat = (lat > 0 ? 180.0 : -180.0) - lat;
        lon += 180;
    }
    lon = std::remainder(lon, 360.0);
    // remainder can return either end of [-180, 180], and the model uses only -180.
    return {lat, lon == 180.0 ? -180.0 : lon};
}

} // namespace

coverage::Outline readRangeOutline(InputFile& in, coverage::Station station, Placement placement) {
    std::array<std::optional<std::int32_t>, kBearings> farthest;
    std::string raw;
    for (int bearing = 0; !in.eof(); bearing = (bearing + 1) % kBearings) {
        in.readLine(raw);
        const std::int32_t d = parseInteger(raw);
        std::optional<std::int32_t>& kept = farthest[static_cast<std::size_t>(bearing)];
        if (d > 0 && (!kept || d > *kept))
            kept = d;
    }

    coverage::Outline outline;
    outline.station = station;
    coverage::Layer layer = coverage::classicLayers().back();
    const RangePlacement from({station.lat, station.lon}, placement);
    // Walking the slots upwards leaves the points in bearing order, which farthestPoint needs to
    // name the lowest bearing among equals.
    for (int k = 0; k < kBearings; ++k) {
        const std::optional<std::int32_t>& d = farthest[static_cast<std::size_t>(k)];
        if (!d)
            continue;
        const GeoPoint p = onTheGlobe(from.at(k, *d));
        coverage::OutlinePoint point;
        point.lat = p.lat;
        point.lon = p.lon;
        point.bearing = k;
        point.distanceNm = *d;
        layer.points.push_back(point);
    }
    outline.layers.push_back(std::move(layer));
    return outline;
}

coverage::Outline readRangeOutline(const std::string& path, coverage::Station station,
                                   Placement placement) {
    InputFile in(path, "range file");
    return readRangeOutline(in, station, placement);
}

} // namespace rangeconv
