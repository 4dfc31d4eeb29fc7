/*
 * Places points at a bearing and distance from one home position and formats them as outline or
 * KML coordinate lines. A Projection computes its home angles, the cosine of the home latitude and
 * a table of turns once, and at combines them for each point. The text functions share two
 * formatters that write into a buffer the caller owns.
 */
#include "conversion/projection.h"

#include "conversion/number_text.h"
#include "conversion/output_text.h"

#include <cstring>

namespace rangeconv {

namespace {

// Both forms are two numbers and at most four more characters.
using CoordBuffer = char[2 * kNumMaxChars + 8];

// The sign of the longitude separates the two numbers: 48.5 and 9.25 give "48.5+9.25", while a
// negative longitude brings its own minus. The returned view points into buf.
std::string_view outlineCoord(GeoPoint p, CoordBuffer& buf) {
    char* end = writeNum(buf, p.lat);
    if (p.lon >= 0)
        *end++ = '+';
    end = writeNum(end, p.lon);
    return {buf, static_cast<std::size_t>(end - buf)};
}

std::string_view kmlTuple(GeoPoint p, CoordBuffer& buf) {
    char* end = writeNum(buf, p.lon);
    *end++ = ',';
    end = writeNum(end, p.lat);
    std::memcpy(end, ",75 ", 4);
    return {buf, static_cast<std::size_t>(end + 4 - buf)};
}

} // namespace

namespace {

// Every line divides by these: the software type works out their reciprocals once.
constexpr ExtendedDivisor kPerDegree(kDegree);
constexpr ExtendedDivisor kSixty(60);

ExtendedDivisor cosineOf(Extended angle) {
    Extended s, c;
    sincosExtended(angle, s, c);
    return ExtendedDivisor(c);
}

} // namespace

// homeLat_ must stay declared before cosHomeLat_: members are initialised in declaration order,
// and the cosine reads it.
Projection::Projection(const HomePosition& home)
    : homeLat_(Extended(home.lat) * kDegree), homeLon_(Extended(home.lon) * kDegree),
      cosHomeLat_(cosineOf(homeLat_)) {
    for (std::int32_t k = 0; k < 360; ++k)
        turns_[static_cast<std::size_t>(k)] = turn(k);
}

Projection::Turn Projection::turn(std::int32_t k) {
    Turn t;
    sincosExtended(Extended(k) * kDegree, t.sin, t.cos);
    return t;
}

GeoPoint Projection::at(std::int32_t k, std::int32_t d) const {
    // The casts to double are the roundings the output depends on; the other steps stay in
    // extended precision.
    const Turn t = k >= 0 && k < 360 ? turns_[static_cast<std::size_t>(k)] : turn(k);
    const Extended distance = d;
    const double north = static_cast<double>(distance * t.cos);
    const double east = static_cast<double>(distance * t.sin);
    const double dLat = static_cast<double>((north / kSixty) * kDegree);
    const double eastAngle = static_cast<double>((east / kSixty) * kDegree);
    // Meridians close up away from the equator: 60 miles on bearing 90 from latitude 60 is 1
    // degree of arc but about 2 degrees of longitude.
    const double dLon = static_cast<double>(eastAngle / cosHomeLat_);
    GeoPoint p;
    p.lat = static_cast<double>((homeLat_ + dLat) / kPerDegree);
    // The sum is not wrapped: 2 degrees east of a home at 179 gives 181.
    p.lon = static_cast<double>((homeLon_ + dLon) / kPerDegree);
    return p;
}

// Builds the whole table of turns for a single point, so keep a Projection when placing many.
GeoPoint project(std::int32_t k, std::int32_t d, const HomePosition& home) {
    return Projection(home).at(k, d);
}

std::string outlineCoordText(GeoPoint p) {
    CoordBuffer buf;
    return std::string(outlineCoord(p, buf));
}

std::string kmlTupleText(GeoPoint p) {
    CoordBuffer buf;
    return std::string(kmlTuple(p, buf));
}

void addOutlineCoord(OutputText& out, GeoPoint p) {
    CoordBuffer buf;
    out.add(outlineCoord(p, buf));
}

void addKmlTuple(OutputText& out, GeoPoint p) {
    CoordBuffer buf;
    out.add(kmlTuple(p, buf));
}

void getcoord(OutputText& out, const Projection& from, std::int32_t k, std::int32_t d) {
    addOutlineCoord(out, from.at(k, d));
}

void getGEcoord(OutputText& out, const Projection& from, std::int32_t k, std::int32_t d) {
    addKmlTuple(out, from.at(k, d));
}

} // namespace rangeconv
