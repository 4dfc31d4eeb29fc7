#include "conversion/layered_kml_from_model.h"

#include "conversion/cp1252.h"
#include "conversion/kml_layout.h"
#include "conversion/output_text.h"

#include <charconv>
#include <string>

namespace rangeconv {

namespace {

void appendShortest(std::string& text, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

} // namespace

std::optional<int> classicLayerOf(const coverage::Layer& layer) {
    if (layer.classic)
        return layer.classic;
    if (layer.altitude.lowFt)
        return coverage::classicBandOf(*layer.altitude.lowFt);
    if (layer.altitude.highFt)
        return coverage::classicBandOf(*layer.altitude.highFt);
    return std::nullopt;
}

void writeLayeredKml(const coverage::Outline& outline, const LayeredConversion& job,
                     OutputText& out) {
    addLayeredKmlHead(out, job);

    std::string tuple;
    for (const coverage::Layer& layer : outline.layers) {
        const std::optional<int> number = classicLayerOf(layer);
        if (!number || !job.ticked[layerIndex(*number)])
            continue;
        const LayerInfo& info = kLayers[layerIndex(*number)];
        // A classic layer keeps the header the layered file would give it; any other is
        // named as its program names it.
        const std::string name =
            layer.classic ? std::string(info.header) : utf8ToCp1252(layer.name);
        addLineStringStart(out, job.airport + " " + name, "#" + std::string(info.styleId));
        for (const coverage::OutlinePoint& point : layer.points) {
            tuple.clear();
            appendShortest(tuple, point.lon);
            tuple += ',';
            appendShortest(tuple, point.lat);
            tuple += ",0";
            out.add(tuple);
        }
        addLineStringEnd(out);
    }
    addKmlTail(out);
}

} // namespace rangeconv
