/*
 * Builds an outline from a layered file by taking the calls of the same walk that the KML writer
 * uses. LayeredWalk reads the lines and calls ModelRecords, which turns each position into a point
 * seen from the station and files it under the layer last begun. Afterwards the layers found are
 * matched by index with the classic layers, sorted and moved into the outline.
 */
#include "conversion/layered_outline_model.h"

#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/number_text.h"
#include "coverage/seen_from_station.h"

#include <array>
#include <string_view>
#include <vector>

namespace rangeconv {

namespace {

// A message quotes the longitude as the file has it, "+-" included.
double longitudeOf(std::string_view position, std::size_t separator) {
    const std::string_view number = longitudeText(position, separator);
    try {
        return parseDecimal(number);
    } catch (const ConversionError&) {
        // For "+-7x" the number tried is "-7x", but the message quotes "+-7x".
        throwNotFloat(position.substr(separator));
    }
}

class ModelRecords : public LayerRecords {
  public:
    explicit ModelRecords(coverage::Station station) : fan_({station.lat, station.lon}) {}

    // Returning true has walkFile walk the layer; one that comes again appends to the same points.
    bool begin(std::size_t index, const std::string&) override {
        layer_ = index;
        return true;
    }

    // The walk's bearing goes unused, since the point's own is worked out from the position.
    // "50.1+8.6" with separator 4 splits into "50.1" and "+8.6".
    void position(int, const std::string& position, std::size_t separator) override {
        const std::string_view text = position;
        const double lat = parseDecimal(text.substr(0, separator));
        const double lon = longitudeOf(text, separator);
        if (!(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180))
            throw ConversionError("'" + messageExcerpt(position) +
                                  "' is not a valid position value");
        points_[layer_].push_back(coverage::pointSeenFrom(fan_, {lat, lon}));
    }

    void noReception(int) override {}
    void end() override {}

    std::array<std::vector<coverage::OutlinePoint>, kLayers.size()>& points() { return points_; }

  private:
    coverage::GeodesicFan fan_;
    std::size_t layer_ = 0;
    std::array<std::vector<coverage::OutlinePoint>, kLayers.size()> points_;
};

} // namespace

coverage::Outline readLayeredOutline(InputFile& in, coverage::Station station,
                                     const DataCheckReport& report) {
    LayeredWalk walk(report);
    ModelRecords records(station);
    walk.walkFile(in, records);

    coverage::Outline outline;
    outline.station = station;
    std::vector<coverage::Layer> classic = coverage::classicLayers();
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
        if (!walk.layersFound()[i])
            continue;
        // Relies on classicLayers() having the order of kLayers. A layer whose header was found is
        // kept even if it gathered no points.
        coverage::Layer layer = std::move(classic[i]);
        layer.points = std::move(records.points()[i]);
        // Points arrive in file order with bearings worked out anew, and a repeated layer adds a
        // second round, so the order has to be made here.
        coverage::sortClockwise(layer.points);
        outline.layers.push_back(std::move(layer));
    }
    return outline;
}

coverage::Outline readLayeredOutline(const std::string& path, coverage::Station station,
                                     const DataCheckReport& report) {
    InputFile in(path, "layered outline file");
    return readLayeredOutline(in, station, report);
}

} // namespace rangeconv
