/*
 * Chooses between the two ways of placing a range line. The constructor builds the geodesic fan
 * only when asked to, and at() takes the fan's presence as the choice.
 */
#include "conversion/point_placement.h"

namespace rangeconv {

RangePlacement::RangePlacement(const HomePosition& home, Placement placement) : flat_(home) {
    if (placement == Placement::Geodesic)
        geodesic_.emplace(coverage::LatLon{home.lat, home.lon});
}

GeoPoint RangePlacement::at(std::int32_t k, std::int32_t d) const {
    if (!geodesic_)
        return flat_.at(k, d);
    // The fan takes metres: d = 10 goes in as 18520.
    const coverage::LatLon p = geodesic_->at(k, d * coverage::kMetresPerNauticalMile);
    return {p.lat, p.lon};
}

void getcoord(OutputText& out, const RangePlacement& from, std::int32_t k, std::int32_t d) {
    addOutlineCoord(out, from.at(k, d));
}

void getGEcoord(OutputText& out, const RangePlacement& from, std::int32_t k, std::int32_t d) {
    addKmlTuple(out, from.at(k, d));
}

} // namespace rangeconv
