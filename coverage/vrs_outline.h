#pragma once

#include "coverage/outline.h"

#include <string_view>

namespace rangeconv::coverage {

/// Where Virtual Radar Server leaves a bearing it has no plot for: at the receiver. A plot
/// nearer the given station than this is taken for such a bearing, so that a station typed
/// with fewer digits than the server holds still finds them.
inline constexpr double kVrsUnfilledWithinNm = 1.0;

/// A Virtual Radar Server polar plot: {"slices":[{"lowAlt":..,"highAlt":..,"plots":[{"lat":..,
/// "lng":..},...]}]}. The file does not say where the receiver stands, so the station is
/// given; bearings and distances are worked out from it.
///
/// One layer per slice, in the file's order. Open ends are the 32-bit integer limits. The
/// slices the server makes by default (all altitudes; below 10000 ft; 10000 to 19999; 20000 to
/// 29999; 30000 and up) are the classic layers 29, 25, 26, 27 and 28, with their names and
/// colours; a high end of 9999 or 10000 both count as "below 10000". Any other slice is named
/// by its range ("5000 to 14999 ft") and takes the colour of the classic band its low end lies
/// in. Throws FormatError, its message naming the JSON path ("slices[2].plots[5].lat is
/// missing").
Outline readVrsOutline(std::string_view json, Station station);

} // namespace rangeconv::coverage
