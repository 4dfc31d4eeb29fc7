#pragma once

#include <cstdint>
#include <string>

namespace rangeconv {

class OutputText;

/// Home latitude and longitude in decimal degrees, north and east positive.
struct HomePosition {
    double lat = 0;
    double lon = 0;
};

struct GeoPoint {
    double lat = 0;
    double lon = 0;
};

/// Flat-earth offset of distance d (nautical miles) at bearing k (degrees from north) from
/// home, in extended precision with the intermediate roundings to double the format needs.
GeoPoint project(std::int32_t k, std::int32_t d, const HomePosition& home);

/// Outline form: "48.9927951300791+135.064495825767".
std::string outlineCoordText(GeoPoint p);
/// KML tuple form: "135.064495825767,48.9927951300791,75 " (trailing blank included).
std::string kmlTupleText(GeoPoint p);

/// Appends the outline coordinate line for (k, d).
void getcoord(OutputText& out, const HomePosition& home, std::int32_t k, std::int32_t d);
/// Appends the KML tuple line for (k, d).
void getGEcoord(OutputText& out, const HomePosition& home, std::int32_t k, std::int32_t d);

} // namespace rangeconv
