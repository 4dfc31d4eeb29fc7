#include "adsb_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace rangeconv::testing_support::adsb {
namespace {

// The checks decode with code of their own, written from the formulas rather than from the
// encoder: a bit string instead of bytes, long division instead of a shift register, and the
// zone count from the transition latitudes instead of NL's closed form.

std::string bitsOf(const std::string& hex) {
    std::string bits;
    for (const char c : hex) {
        const int v = std::stoi(std::string(1, c), nullptr, 16);
        for (int i = 3; i >= 0; --i)
            bits += ((v >> i) & 1) ? '1' : '0';
    }
    return bits;
}

std::string hexOf(const Frame& frame) {
    return rawLine(frame).substr(1, 28);
}

std::uint64_t field(const std::string& bits, int first, int width) {
    return std::stoull(
        bits.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(width)), nullptr, 2);
}

// What is left of the bits after dividing by x^24 + ... (0x1FFF409) in GF(2).
std::string divisionRemainder(std::string bits) {
    const std::string generator = bitsOf("1FFF409").substr(3); // 25 bits
    for (std::size_t i = 0; i + generator.size() <= bits.size(); ++i) {
        if (bits[i] == '0')
            continue;
        for (std::size_t k = 0; k < generator.size(); ++k)
            bits[i + k] = bits[i + k] == generator[k] ? '0' : '1';
    }
    return bits.substr(bits.size() - 24);
}

// NL(lat) >= n exactly where |lat| <= the transition latitude of n zones.
int zonesAt(double lat) {
    const double pi = std::numbers::pi;
    const double a = 1 - std::cos(pi / 30);
    for (int n = 59; n >= 2; --n) {
        const double transition = std::acos(std::sqrt(a / (1 - std::cos(2 * pi / n)))) * 180 / pi;
        if (std::fabs(lat) < transition)
            return n;
    }
    return 1;
}

int altitudeOf(std::uint64_t code) {
    EXPECT_TRUE(code & 0x10) << "Q bit clear";
    const std::uint64_t steps = ((code >> 5) << 4) | (code & 0xF);
    return static_cast<int>(steps) * 25 - 1000;
}

double mod(double x, double y) {
    return x - y * std::floor(x / y);
}

struct Decoded {
    double lat = 0;
    double lon = 0;
};

// The globally unambiguous position of an even and an odd frame; latestOdd says which came
// last and so whose position it is.
std::optional<Decoded> globalDecode(std::uint64_t lat0, std::uint64_t lon0, std::uint64_t lat1,
                                    std::uint64_t lon1, bool latestOdd) {
    const double scale = 131072;
    const double j = std::floor((59.0 * lat0 - 60.0 * lat1) / scale + 0.5);
    double rlat0 = 6.0 * (mod(j, 60) + lat0 / scale);
    double rlat1 = 360.0 / 59 * (mod(j, 59) + lat1 / scale);
    if (rlat0 >= 270)
        rlat0 -= 360;
    if (rlat1 >= 270)
        rlat1 -= 360;
    if (zonesAt(rlat0) != zonesAt(rlat1))
        return std::nullopt;
    const double lat = latestOdd ? rlat1 : rlat0;
    const int nl = zonesAt(lat);
    const int ni = std::max(nl - (latestOdd ? 1 : 0), 1);
    const double m = std::floor(
        (static_cast<double>(lon0) * (nl - 1) - static_cast<double>(lon1) * nl) / scale + 0.5);
    double lon = 360.0 / ni * (mod(m, ni) + (latestOdd ? lon1 : lon0) / scale);
    if (lon >= 180)
        lon -= 360;
    return Decoded{lat, lon};
}

double lonDifference(double a, double b) {
    return std::fabs(mod(a - b + 180, 360) - 180);
}

// Frames printed in the public ADS-B decoding guides; each carries its parity.
TEST(AdsbFrames, ParityOfPublishedFrames) {
    const char* frames[] = {
        "8D40621D58C382D690C8AC2863A7", // airborne position, even
        "8D40621D58C386435CC412692AD6", // airborne position, odd
        "8D75804B580FF2CF7E9BA6F701D0", "8D75804B580FF6B283EB7A157117",
        "8D4840D6202CC371C32CE0576098", // identification
    };
    for (const char* hex : frames) {
        SCOPED_TRACE(hex);
        Frame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] =
                static_cast<std::uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
        EXPECT_EQ(parity(std::span(frame).first(11)),
                  (std::uint32_t{frame[11]} << 16) | (frame[12] << 8) | frame[13]);
        EXPECT_EQ(parity(frame), 0u);
        EXPECT_EQ(divisionRemainder(bitsOf(hex)), std::string(24, '0'));
    }
}

// The guide's pair decodes to 52.2572 N 3.91937 E at 38000 ft with the even frame last; that
// position encoded as an even frame is the published frame, bit for bit.
TEST(AdsbFrames, PublishedPairRoundTrip) {
    const std::string even = bitsOf("8D40621D58C382D690C8AC2863A7");
    const std::string odd = bitsOf("8D40621D58C386435CC412692AD6");
    const auto position = globalDecode(field(even, 54, 17), field(even, 71, 17), field(odd, 54, 17),
                                       field(odd, 71, 17), false);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->lat, 52.2572, 1e-4);
    EXPECT_NEAR(position->lon, 3.91937, 1e-5);
    EXPECT_EQ(altitudeOf(field(even, 40, 12)), 38000);

    const Frame frame = airbornePositionFrame({.icao = 0x40621D,
                                               .typeCode = 11,
                                               .altitudeFt = 38000,
                                               .lat = position->lat,
                                               .lon = position->lon,
                                               .odd = false});
    EXPECT_EQ(hexOf(frame), "8D40621D58C382D690C8AC2863A7");
}

TEST(AdsbFrames, AltitudeField) {
    struct Case {
        int altitudeFt;
        std::uint16_t code;
    };
    const Case cases[] = {
        {-1000, 0x010}, // no steps: only the Q bit
        {0, 0x058},     // 40 steps: 0000010 Q 1000
        {12, 0x058},    // rounds down to 0 ft
        {13, 0x059},    // rounds up to 25 ft
        {38000, 0xC38}, // the published frame's field
        {50175, 0xFFF}, // 2047 steps, the most the field holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitudeFt);
        EXPECT_EQ(altitudeField(c.altitudeFt), c.code);
        EXPECT_EQ(altitudeOf(c.code), std::lround((c.altitudeFt + 1000) / 25.0) * 25 - 1000);
    }
    EXPECT_THROW(altitudeField(-1013), std::out_of_range);
    EXPECT_THROW(altitudeField(50200), std::out_of_range);
}

TEST(AdsbFrames, LongitudeZonesAgreeWithTransitionLatitudes) {
    for (double lat = -89.95; lat < 90; lat += 0.1) {
        SCOPED_TRACE(lat);
        EXPECT_EQ(longitudeZones(lat), zonesAt(lat));
    }
    EXPECT_EQ(longitudeZones(0), 59);
    EXPECT_EQ(longitudeZones(87), 2);
    EXPECT_EQ(longitudeZones(-87.5), 1);
}

// Every position comes back from its even and odd frame, whichever is taken as the later,
// to within half a CPR step (about 2.5 m in latitude).
TEST(AdsbFrames, PositionsDecodeBack) {
    struct Case {
        const char* name;
        double lat;
        double lon;
        int altitudeFt;
    };
    const Case cases[] = {
        {"northern Europe", 51.469222, -0.459278, 37000},
        {"far east", 48.492795, 135.064496, 2500},
        {"southern and western", -33.946111, -70.785556, 15025},
        {"just east of the antimeridian", -17.755, -179.99995, 24000},
        {"just west of the antimeridian", 64.8, 179.99995, 31000},
        {"on the equator", 0.0, 10.0, 5000},
        {"a hair south of the equator", -0.00001, -45.0, 5000},
        {"at a zone edge", 6.0, 6.0, 10000},
        {"near the NL 2 band", 86.9, 20.0, 41000},
        {"one longitude zone", -88.2, -120.5, 41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t icao = 0xA1B2C3;
        const Frame evenFrame = airbornePositionFrame({.icao = icao,
                                                       .typeCode = 11,
                                                       .altitudeFt = c.altitudeFt,
                                                       .lat = c.lat,
                                                       .lon = c.lon,
                                                       .odd = false});
        const Frame oddFrame = airbornePositionFrame({.icao = icao,
                                                      .typeCode = 11,
                                                      .altitudeFt = c.altitudeFt,
                                                      .lat = c.lat,
                                                      .lon = c.lon,
                                                      .odd = true});
        const std::string even = bitsOf(hexOf(evenFrame));
        const std::string odd = bitsOf(hexOf(oddFrame));
        for (const std::string* bits : {&even, &odd}) {
            EXPECT_EQ(field(*bits, 0, 5), 17u);
            EXPECT_EQ(field(*bits, 5, 3), 5u);
            EXPECT_EQ(field(*bits, 8, 24), icao);
            EXPECT_EQ(field(*bits, 32, 5), 11u);
            EXPECT_EQ(altitudeOf(field(*bits, 40, 12)), c.altitudeFt);
            EXPECT_EQ(divisionRemainder(*bits), std::string(24, '0'));
        }
        EXPECT_EQ(field(even, 53, 1), 0u);
        EXPECT_EQ(field(odd, 53, 1), 1u);
        for (const bool latestOdd : {false, true}) {
            SCOPED_TRACE(latestOdd ? "odd last" : "even last");
            const auto position = globalDecode(field(even, 54, 17), field(even, 71, 17),
                                               field(odd, 54, 17), field(odd, 71, 17), latestOdd);
            ASSERT_TRUE(position);
            const double dlat = 360.0 / (latestOdd ? 59 : 60);
            const double dlon = 360.0 / std::max(zonesAt(position->lat) - (latestOdd ? 1 : 0), 1);
            EXPECT_NEAR(position->lat, c.lat, dlat / 131072 / 2 + 1e-12);
            EXPECT_LE(lonDifference(position->lon, c.lon), dlon / 131072 / 2 + 1e-12);
        }
    }
}

// A CRC-24 catches every single flipped bit.
TEST(AdsbFrames, ParityCatchesEverySingleBitError) {
    const Frame frame = airbornePositionFrame({.icao = 0x3C6586,
                                               .typeCode = 12,
                                               .altitudeFt = 24000,
                                               .lat = 50.1,
                                               .lon = 8.6,
                                               .odd = true});
    ASSERT_EQ(parity(frame), 0u);
    for (int bit = 0; bit < 112; ++bit) {
        Frame damaged = frame;
        damaged[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        EXPECT_NE(parity(damaged), 0u) << "bit " << bit;
    }
}

TEST(AdsbFrames, RawLineAndTypeCodes) {
    const Frame frame = airbornePositionFrame(
        {.icao = 0x00ABCD, .typeCode = 18, .altitudeFt = 1000, .lat = 1, .lon = 2, .odd = false});
    const std::string line = rawLine(frame);
    EXPECT_EQ(line.size(), 30u);
    EXPECT_EQ(line.front(), '*');
    EXPECT_EQ(line.back(), ';');
    EXPECT_EQ(line.substr(1, 8), "8D00ABCD");
    EXPECT_EQ(field(bitsOf(line.substr(1, 28)), 32, 5), 18u);
    EXPECT_THROW(airbornePositionFrame({.typeCode = 8}), std::invalid_argument);
    EXPECT_THROW(airbornePositionFrame({.typeCode = 19}), std::invalid_argument);
}

} // namespace
} // namespace rangeconv::testing_support::adsb
