#pragma once

#include "portable/extended.h"

#include <array>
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

/// pi/180 as the x87 rounds 0.017453292519943295769L, the sum of two doubles exactly, so
/// that the software type has the same bits.
inline constexpr Extended kDegree = Extended(0x1.1df46a2529d39p-6) + Extended(0x1.5cp-62);

/// Flat-earth offsets from one home position, in extended precision with the intermediate
/// roundings to double the format needs. What depends only on home is worked out once.
class Projection {
  public:
    // Not explicit: wherever a projection is asked for, its home will do.
    Projection(const HomePosition& home);
    /// The point at distance d (nautical miles) on bearing k (degrees from north).
    GeoPoint at(std::int32_t k, std::int32_t d) const;

  private:
    struct Turn {
        Extended sin;
        Extended cos;
    };
    static Turn turn(std::int32_t k);

    Extended homeLat_; // radians
    Extended homeLon_;
    ExtendedDivisor cosHomeLat_;
    // The bearings a range file holds, 0 to 359 degrees; others are worked out as they come.
    std::array<Turn, 360> turns_;
};

/// Projection(home).at(k, d).
GeoPoint project(std::int32_t k, std::int32_t d, const HomePosition& home);

/// Outline form: "48.9927951300791+135.064495825767".
std::string outlineCoordText(GeoPoint p);
/// KML tuple form: "135.064495825767,48.9927951300791,75 " (trailing blank included).
std::string kmlTupleText(GeoPoint p);

/// Appends the outline coordinate line of a point.
void addOutlineCoord(OutputText& out, GeoPoint p);
/// Appends the KML tuple line of a point.
void addKmlTuple(OutputText& out, GeoPoint p);

/// Appends the outline coordinate line for (k, d).
void getcoord(OutputText& out, const Projection& from, std::int32_t k, std::int32_t d);
/// Appends the KML tuple line for (k, d).
void getGEcoord(OutputText& out, const Projection& from, std::int32_t k, std::int32_t d);

} // namespace rangeconv
