#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Mode S extended squitters as an aircraft transmits them, for feeding a real decoder in the
// tests: airborne positions with barometric altitude, their CPR coordinates and parity.
namespace rangeconv::testing_support::adsb {

/// A 112-bit downlink frame, first transmitted bit the top bit of byte 0.
using Frame = std::array<std::uint8_t, 14>;

/// The remainder of the bits times x^24 divided by the generator polynomial 0x1FFF409: the
/// 24 parity bits a frame ends with. Over a whole frame, parity included, it is 0.
std::uint32_t parity(std::span<const std::uint8_t> bytes);

/// Longitude zones at a latitude (NL), of the 15 latitude zones per quadrant.
int longitudeZones(double lat);

/// A position in 17-bit CPR, for the even (odd false) or the odd frame.
struct CprCoordinates {
    std::uint32_t lat = 0;
    std::uint32_t lon = 0;
};
CprCoordinates encodeCpr(double lat, double lon, bool odd);

/// The 12-bit altitude field in 25 ft steps (Q bit set), the altitude rounded to the nearest
/// step; throws std::out_of_range outside -1000 to 50175 ft.
std::uint16_t altitudeField(int altitudeFt);

struct AirbornePosition {
    std::uint32_t icao = 0;
    int typeCode = 11; ///< 9 to 18: barometric altitude
    int altitudeFt = 0;
    double lat = 0;
    double lon = 0;
    bool odd = false;
};

/// A DF17 airborne position frame, capability 5, parity appended.
Frame airbornePositionFrame(const AirbornePosition& position);

/// "*8D...;" as a decoder's raw input port takes a frame, without line end.
std::string rawLine(const Frame& frame);

} // namespace rangeconv::testing_support::adsb
