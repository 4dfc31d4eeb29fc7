#pragma once

#include "coverage/outline.h"

#include <string_view>

namespace rangeconv::coverage {

/// A readsb or tar1090 outline.json: {"actualRange":{"last24h":{"points":[[lat, lon, alt_ft],
/// ...]}}}, or the older {"points":[...]}. The file does not say where the receiver stands,
/// so the station is given; bearings and distances are worked out from it.
///
/// The five classic layers, 25 to 29: every point in layer 29 and in the band of its altitude.
/// Throws FormatError, its message naming the JSON path ("actualRange.last24h.points[17] is not
/// [lat, lon, alt]").
Outline readReadsbOutline(std::string_view json, Station station);

} // namespace rangeconv::coverage
