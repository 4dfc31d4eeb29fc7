#include "adsb_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace rangeconv::testing_support::adsb {

namespace {

constexpr std::uint32_t kGenerator = 0xFFF409; // x^24 implied
constexpr int kLatitudeZones = 15;             // NZ
constexpr double kCprScale = 131072.0;         // 2^17

// The modulo of the CPR formulas: always in [0, y), also for negative x.
double positiveMod(double x, double y) {
    return x - y * std::floor(x / y);
}

// Writes value's low `width` bits into the frame from bit `first` (0 = top bit of byte 0).
void putBits(Frame& frame, int first, int width, std::uint64_t value) {
    for (int i = 0; i < width; ++i) {
        const int bit = first + i;
        const bool set = (value >> (width - 1 - i)) & 1;
        if (set)
            frame[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
}

} // namespace

std::uint32_t parity(std::span<const std::uint8_t> bytes) {
    std::uint32_t remainder = 0;
    for (const std::uint8_t byte : bytes) {
        for (int i = 7; i >= 0; --i) {
            const bool top = ((remainder >> 23) ^ (byte >> i)) & 1;
            remainder = (remainder << 1) & 0xFFFFFF;
            if (top)
                remainder ^= kGenerator;
        }
    }
    return remainder;
}

int longitudeZones(double lat) {
    const double a = std::fabs(lat);
    if (a == 0)
        return 59;
    if (a == 87)
        return 2;
    if (a > 87)
        return 1;
    const double pi = std::numbers::pi;
    const double c = std::cos(pi / 180 * a);
    const double x = 1 - (1 - std::cos(pi / (2 * kLatitudeZones))) / (c * c);
    return static_cast<int>(std::floor(2 * pi / std::acos(x)));
}

CprCoordinates encodeCpr(double lat, double lon, bool odd) {
    const int i = odd ? 1 : 0;
    const double dlat = 360.0 / (4 * kLatitudeZones - i);
    const double yz = std::floor(kCprScale * positiveMod(lat, dlat) / dlat + 0.5);
    // The longitude zones follow the latitude the receiver will decode, not the true one.
    const double rlat = dlat * (yz / kCprScale + std::floor(lat / dlat));
    const int zones = std::max(longitudeZones(rlat) - i, 1);
    const double dlon = 360.0 / zones;
    const double xz = std::floor(kCprScale * positiveMod(lon, dlon) / dlon + 0.5);
    return {static_cast<std::uint32_t>(positiveMod(yz, kCprScale)),
            static_cast<std::uint32_t>(positiveMod(xz, kCprScale))};
}

std::uint16_t altitudeField(int altitudeFt) {
    const long steps = std::lround((altitudeFt + 1000) / 25.0);
    if (steps < 0 || steps > 2047)
        throw std::out_of_range("altitude beyond the 25 ft code: " + std::to_string(altitudeFt));
    // The Q bit sits between the step count's top seven bits and its low four.
    const auto n = static_cast<std::uint16_t>(steps);
    return static_cast<std::uint16_t>(((n >> 4) << 5) | 0x10 | (n & 0xF));
}

Frame airbornePositionFrame(const AirbornePosition& position) {
    if (position.typeCode < 9 || position.typeCode > 18)
        throw std::invalid_argument("not a barometric airborne position type code");
    Frame frame{};
    putBits(frame, 0, 5, 17); // DF
    putBits(frame, 5, 3, 5);  // capability: airborne
    putBits(frame, 8, 24, position.icao & 0xFFFFFF);
    putBits(frame, 32, 5, static_cast<std::uint64_t>(position.typeCode));
    // Surveillance status 0 and NIC supplement 0 stay clear.
    putBits(frame, 40, 12, altitudeField(position.altitudeFt));
    // T clear: not UTC-synchronised.
    putBits(frame, 53, 1, position.odd ? 1 : 0);
    const CprCoordinates cpr = encodeCpr(position.lat, position.lon, position.odd);
    putBits(frame, 54, 17, cpr.lat);
    putBits(frame, 71, 17, cpr.lon);
    putBits(frame, 88, 24, parity(std::span(frame).first(11)));
    return frame;
}

std::string rawLine(const Frame& frame) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = "*";
    for (const std::uint8_t byte : frame) {
        line += kHex[byte >> 4];
        line += kHex[byte & 0xF];
    }
    line += ';';
    return line;
}

} // namespace rangeconv::testing_support::adsb
