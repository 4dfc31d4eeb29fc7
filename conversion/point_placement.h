#pragma once

#include "conversion/projection.h"
#include "coverage/geodesy.h"

#include <cstdint>
#include <optional>

namespace rangeconv {

class OutputText;

/// How a range line's bearing and distance become a position: the classic flat projection
/// (one nautical mile a minute of latitude), or the direct geodesic problem on WGS-84.
enum class Placement { Flat, Geodesic };

/// The positions of one home's range lines, by the placement chosen; what depends only on the
/// home is worked out once.
class RangePlacement {
  public:
    RangePlacement(const HomePosition& home, Placement placement);
    /// The point at distance d (nautical miles) on bearing k (degrees from north). Flat, it
    /// is Projection::at's; geodesic, its longitude is in [-180, 180).
    GeoPoint at(std::int32_t k, std::int32_t d) const;

  private:
    Projection flat_;
    std::optional<coverage::GeodesicFan> geodesic_;
};

/// Appends the outline coordinate line for (k, d), placed as chosen.
void getcoord(OutputText& out, const RangePlacement& from, std::int32_t k, std::int32_t d);
/// Appends the KML tuple line for (k, d), placed as chosen.
void getGEcoord(OutputText& out, const RangePlacement& from, std::int32_t k, std::int32_t d);

} // namespace rangeconv
