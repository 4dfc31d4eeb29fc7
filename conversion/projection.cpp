/*
 * Turns a bearing and distance into a position on a flat grid around home, and a position into its
 * outline or KML text. The constructor converts home to radians once, and at() adds the offsets to
 * it. The text forms are built in a stack buffer, which the add functions pass on as a view and
 * the text functions copy into a string.
 */
#include "conversion/projection.h"

#include "conversion/number_text.h"
#include "conversion/output_text.h"

#include <cmath>
#include <cstring>

namespace rangeconv {

namespace {

// pi/180 in extended precision.
constexpr long double kDegree = 0.017453292519943295769L;

// Both forms are two numbers and at most four more characters.
using CoordBuffer = char[2 * kNumMaxChars + 8];

// The view returned points into buf, so it must be used before the caller's buffer goes away.
std::string_view outlineCoord(GeoPoint p, CoordBuffer& buf) {
    char* end = writeNum(buf, p.lat);
    // The longitude's sign is all that separates the two numbers, so zero and positive values need
    // a written plus.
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

Projection::Projection(const HomePosition& home)
    : homeLat_(static_cast<long double>(home.lat) * kDegree),
      homeLon_(static_cast<long double>(home.lon) * kDegree), cosHomeLat_(std::cos(homeLat_)) {}

GeoPoint Projection::at(std::int32_t k, std::int32_t d) const {
    // The casts to double are the roundings the output depends on; the other steps stay in
    // extended precision.
    const long double theta = static_cast<long double>(k) * kDegree;
    const long double distance = d;
    const double north = static_cast<double>(distance * std::cos(theta));
    const double east = static_cast<double>(distance * std::sin(theta));
    const double dLat = static_cast<double>((north / 60.0L) * kDegree);
    // Sixty nautical miles count as one degree, here still measured along a great circle. Dividing
    // by the cosine of home's latitude turns it into longitude: at latitude 60, d = 60 on bearing
    // 90 gives 1 / 0.5 = 2 degrees.
    const double eastAngle = static_cast<double>((east / 60.0L) * kDegree);
    const double dLon = static_cast<double>(eastAngle / cosHomeLat_);
    GeoPoint p;
    // Neither value is brought back into range, so a point past a pole or the antimeridian keeps a
    // latitude above 90 or a longitude above 180.
    p.lat = static_cast<double>((homeLat_ + dLat) / kDegree);
    p.lon = static_cast<double>((homeLon_ + dLon) / kDegree);
    return p;
}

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
