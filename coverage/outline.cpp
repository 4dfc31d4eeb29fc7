/*
 * Sorts altitudes into the classic bands, rounds bearings to whole degrees and turns colours from
 * KML text into CSS text. A layer without a classic number gets one from its altitude through
 * classicBandOf, and classicLayers builds its colours with colourFromKml. The functions share no
 * state, so they can be called in any order.
 */
#include "coverage/outline.h"

#include <cmath>
#include <stdexcept>

namespace rangeconv::coverage {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<Layer> classicLayers() {
    // The bands and colours of the layered outline's five layers, as its KML draws them.
    return {
        {"GND to 9999 ft", 25, {std::nullopt, 9999}, colourFromKml("ff0000ff"), {}},
        {"10000 to 19999 ft", 26, {10000, 19999}, colourFromKml("ff00aaff"), {}},
        {"20000 to 29999 ft", 27, {20000, 29999}, colourFromKml("ffffaa55"), {}},
        {"above 30000 ft", 28, {30000, std::nullopt}, colourFromKml("ff00ff00"), {}},
        {"all data", 29, {std::nullopt, std::nullopt}, colourFromKml("ff00ffff"), {}},
    };
}

// Never gives 29, the layer of all data. NaN fails each comparison and ends in 28.
int classicBandOf(double altitudeFt) {
    if (altitudeFt < 10000)
        return 25;
    if (altitudeFt < 20000)
        return 26;
    if (altitudeFt < 30000)
        return 27;
    return 28;
}

std::optional<int> classicLayerOf(const Layer& layer) {
    if (layer.classic)
        return layer.classic;
    // The low end decides when both are set: 10000 to 19999 gives 26.
    if (layer.altitude.lowFt)
        return classicBandOf(*layer.altitude.lowFt);
    if (layer.altitude.highFt)
        return classicBandOf(*layer.altitude.highFt);
    return std::nullopt;
}

int bearingBucket(double bearing) {
    if (!std::isfinite(bearing))
        return 0;
    // Reduced while still a double, since a huge bearing would overflow the int. 359.5 becomes
    // 360, then 0; -1 stays -1 and is lifted to 359.
    const double k = std::fmod(std::floor(bearing + 0.5), 360.0);
    return static_cast<int>(k < 0 ? k + 360 : k);
}

Colour colourFromKml(std::string_view aabbggrr) {
    if (aabbggrr.size() != 8)
        throw std::invalid_argument("not a KML colour: " + std::string(aabbggrr));
    int bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int high = hexDigit(aabbggrr[2 * i]);
        const int low = hexDigit(aabbggrr[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("not a KML colour: " + std::string(aabbggrr));
        bytes[i] = high * 16 + low;
    }
    // KML puts opacity first and red last, so the bytes are taken backwards: "ffffaa55" gives r
    // 0x55, g 0xaa, b 0xff, a 0xff.
    return {static_cast<std::uint8_t>(bytes[3]), static_cast<std::uint8_t>(bytes[2]),
            static_cast<std::uint8_t>(bytes[1]), static_cast<std::uint8_t>(bytes[0])};
}

std::string cssHex(Colour colour) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    // Opacity is left out, so colours differing only in it give the same text.
    for (const std::uint8_t c : {colour.r, colour.g, colour.b}) {
        text += kHex[c >> 4];
        text += kHex[c & 0xF];
    }
    return text;
}

} // namespace rangeconv::coverage
