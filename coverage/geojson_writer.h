#pragma once

#include "coverage/outline.h"
#include "coverage/text_sink.h"

#include <string_view>

namespace rangeconv::coverage {

/// Writes the outline as a GeoJSON FeatureCollection (RFC 7946): one Feature per layer, in the
/// outline's order, then a Point for the station named `stationName` ("UHHH1").
///
/// A layer's outline is a Polygon, or a MultiPolygon where it crosses the antimeridian; its
/// properties are `layer` (the classic number or null), `name`, `low_ft` and `high_ft` (its
/// altitudes, null for an open end), `bearings_with_data`, `max_range_nm` (null without
/// points) and simplestyle's `stroke`, `fill` and `fill-opacity` in the layer's colour. Points
/// that enclose no area (fewer than 3, or all on a line) are a MultiPoint, a layer without
/// points has a null geometry. One Feature a line. Throws std::invalid_argument for a
/// coordinate that is not a finite number.
void writeGeoJson(const Outline& outline, std::string_view stationName, const LineSink& out);

} // namespace rangeconv::coverage
