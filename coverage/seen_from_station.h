#pragma once

#include "coverage/geodesy.h"
#include "coverage/outline.h"

#include <optional>
#include <vector>

// Outline points from positions: what every reader of positions does to put them on one
// scale, the station's.
namespace rangeconv::coverage {

/// The point at position as the station sees it: bearing and distance by the inverse problem.
OutlinePoint pointSeenFrom(const GeodesicFan& station, LatLon position,
                           std::optional<double> altitudeFt = std::nullopt);

/// Puts the points clockwise from north; points of equal bearing keep their order.
void sortClockwise(std::vector<OutlinePoint>& points);

} // namespace rangeconv::coverage
