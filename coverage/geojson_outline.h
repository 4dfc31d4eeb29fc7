#pragma once

#include "coverage/outline.h"

#include <functional>
#include <string_view>

namespace rangeconv::coverage {

/// A GeoJSON FeatureCollection as writeGeoJson writes it, read back into the outline it was
/// written of: {"type":"FeatureCollection","features":[...]}.
///
/// A Feature whose geometry is a Point is the station; every other Feature is a layer, in the
/// file's order, its points those of its Polygon, MultiPolygon or MultiPoint (a null geometry
/// has none): bearing and distance worked out from the station, put in clockwise order. Where
/// writeGeoJson cut a ring at the antimeridian or closed it through a pole (a MultiPolygon, a
/// Polygon that touches a pole), the positions on the antimeridian are the cut's and are left
/// out; a ring's closing position is its first once more. The layer's properties: `name`, a
/// text; `layer`, null or 25 to 29; `low_ft` and `high_ft`, null for an open end, else those of
/// the classic layer it names; `stroke`, "#rrggbb", else the colour of its classic layer. A
/// Polygon with a hole, a second Point, or any other geometry is refused.
///
/// A file without a station Point is seen from stationIfNone(), whatever it throws (a
/// "give --lat and --lon"). Throws FormatError, its message naming the JSON path
/// ("features[2].geometry.coordinates[0][7] is not [lon, lat]").
Outline readGeoJsonOutline(std::string_view json, const std::function<Station()>& stationIfNone);

} // namespace rangeconv::coverage
