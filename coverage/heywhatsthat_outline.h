#pragma once

#include "coverage/outline.h"

#include <string_view>

namespace rangeconv::coverage {

/// A heywhatsthat upintheair.json: {"id":..,"lat":..,"lon":..,"elev_amsl":..,"rings":[{"alt":
/// "12192","points":[[lat, lon],...]}]}, the theoretical horizon for aircraft at each ring's
/// altitude (metres, a string; a number is taken too). The file says where the station is.
///
/// One layer per ring, in the file's order, named by its altitude in whole feet and in metres
/// as the file gives them ("10000 ft (3048 m)"). The layer covers that one altitude, in the
/// whole feet of its name, and takes the colour of its classic band; it is no classic layer.
/// Throws FormatError, its message naming the JSON path ("rings[1].points[4] is not
/// [lat, lon]").
Outline readHeywhatsthatOutline(std::string_view json);

/// The classic layer a ring is drawn in where only the five exist: the band of its altitude.
/// Throws std::invalid_argument for a layer with no single altitude, which no ring is.
int classicBandOfRing(const Layer& ring);

} // namespace rangeconv::coverage
