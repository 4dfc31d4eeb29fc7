#include "conversion/projection.h"

#include "conversion/number_text.h"
#include "conversion/output_text.h"

#include <cmath>

namespace rangeconv {

namespace {

// pi/180 in extended precision.
constexpr long double kDegree = 0.017453292519943295769L;

} // namespace

GeoPoint project(std::int32_t k, std::int32_t d, const HomePosition& home) {
    // The casts to double are the roundings the output depends on; the other steps stay in
    // extended precision.
    const long double theta = static_cast<long double>(k) * kDegree;
    const long double distance = d;
    const double north = static_cast<double>(distance * std::cos(theta));
    const double east = static_cast<double>(distance * std::sin(theta));
    const double dLat = static_cast<double>((north / 60.0L) * kDegree);
    const double eastAngle = static_cast<double>((east / 60.0L) * kDegree);
    const double dLon =
        static_cast<double>(eastAngle / std::cos(static_cast<long double>(home.lat) * kDegree));
    GeoPoint p;
    p.lat = static_cast<double>((static_cast<long double>(home.lat) * kDegree + dLat) / kDegree);
    p.lon = static_cast<double>((static_cast<long double>(home.lon) * kDegree + dLon) / kDegree);
    return p;
}

std::string outlineCoordText(GeoPoint p) {
    std::string text = Num(p.lat);
    if (p.lon >= 0)
        text += '+';
    text += Num(p.lon);
    return text;
}

std::string kmlTupleText(GeoPoint p) {
    return Num(p.lon) + "," + Num(p.lat) + ",75 ";
}

void getcoord(OutputText& out, const HomePosition& home, std::int32_t k, std::int32_t d) {
    out.add(outlineCoordText(project(k, d, home)));
}

void getGEcoord(OutputText& out, const HomePosition& home, std::int32_t k, std::int32_t d) {
    out.add(kmlTupleText(project(k, d, home)));
}

} // namespace rangeconv
