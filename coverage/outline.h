#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One model under every outline the tool reads or writes: a station and its layers, each an
// altitude band with the farthest reception on each bearing. Texts are UTF-8.
namespace rangeconv::coverage {

/// Where the receiver stands, in decimal degrees, north and east positive.
struct Station {
    double lat = 0;
    double lon = 0;
};

/// Where reception ended on one bearing.
struct OutlinePoint {
    double lat = 0;
    double lon = 0;
    double bearing = 0;    ///< degrees clockwise from true north as seen from the station, [0, 360)
    double distanceNm = 0; ///< from the station, nautical miles of 1852 m
    std::optional<double> altitudeFt; ///< where the source gives one
};

/// The altitudes a layer covers, in feet; an open end has no value.
struct AltitudeBand {
    std::optional<double> lowFt;
    std::optional<double> highFt;
};

/// An sRGB colour with its opacity.
struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Colour&, const Colour&) = default;
};

struct Layer {
    std::string name;           ///< "all data", "10000 ft (3048 m)"
    std::optional<int> classic; ///< 25 to 29 when the layer is one of the five classic bands
    AltitudeBand altitude;
    Colour colour;
    std::vector<OutlinePoint>
        points; ///< clockwise in bearing order; bearings without data left out
};

struct Outline {
    Station station;
    std::vector<Layer> layers;
};

/// The five classic layers without points, in the order 25 to 29: their names, bands and the
/// colours the layered KML gives them.
std::vector<Layer> classicLayers();

/// The classic band of an altitude: 25 below 10000 ft, 26 from 10000, 27 from 20000, 28 from
/// 30000 ft.
int classicBandOf(double altitudeFt);

/// The classic layer (25 to 29) a layer is drawn in where only the five exist: its own
/// number, else the band of the lowest altitude it covers; none for a layer of no band.
std::optional<int> classicLayerOf(const Layer& layer);

/// The one-degree bucket (0 to 359) a bearing falls in, as the survey counts them: bucket k
/// holds the bearings from k - 0.5 up to k + 0.5, 359.5 and above in bucket 0. A bearing that
/// is not a finite number is in bucket 0.
int bearingBucket(double bearing);

/// KML's aabbggrr colour text ("ff0000ff" is opaque red). Throws std::invalid_argument on
/// anything else.
Colour colourFromKml(std::string_view aabbggrr);

/// "#rrggbb", as GeoJSON's simplestyle and SVG take it.
std::string cssHex(Colour colour);

} // namespace rangeconv::coverage
