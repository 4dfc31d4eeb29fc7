#pragma once

#include "coverage/outline.h"
#include "coverage/text_sink.h"

#include <string_view>

namespace rangeconv::coverage {

/// Writes the outline as a GeoJSON FeatureCollection (RFC 7946): one Feature per layer, in the
/// outline's order, then a Point for the station named `stationName` ("UHHH1").
///
/// A layer's outline is a Polygon, or a MultiPolygon where it crosses the antimeridian; its
/// properties are `layer` (the classic number or null), `name`, `bearings_with_data`,
/// `max_range_nm` (null without points) and simplestyle's `stroke`, `fill` and `fill-opacity`
/// in the layer's colour. A layer of fewer than 3 points keeps its Feature, with a null
/// geometry. One Feature a line. Throws std::invalid_argument for a coordinate that is not a
/// finite number.
void writeGeoJson(const Outline& outline, std::string_view stationName, const LineSink& out);

} // namespace rangeconv::coverage
