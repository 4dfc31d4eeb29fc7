/*
 * Turns an outline model into a layered KML document: the shared head, one line string for each
 * layer that maps to a ticked classic layer, then the tail. Layers without a classic number are
 * passed over.
 */
#include "conversion/layered_kml_from_model.h"

#include "conversion/cp1252.h"
#include "conversion/kml_layout.h"
#include "conversion/output_text.h"

#include "coverage/writer_text.h"

#include <optional>
#include <string>

namespace rangeconv {

void writeLayeredKml(const coverage::Outline& outline, const LayeredConversion& job,
                     OutputText& out) {
    addLayeredKmlHead(out, job);

    std::string tuple;
    for (const coverage::Layer& layer : outline.layers) {
        const std::optional<int> number = coverage::classicLayerOf(layer);
        // The empty case is tested first, because *number may only be read when there is a value.
        if (!number || !job.ticked[layerIndex(*number)])
            continue;
        const LayerInfo& info = kLayers[layerIndex(*number)];
        // A classic layer keeps the header the layered file would give it; any other is
        // named as its program names it.
        const std::string name =
            layer.classic ? std::string(info.header) : utf8ToCp1252(layer.name);
        addLineStringStart(out, job.airport + " " + name, "#" + std::string(info.styleId));
        for (const coverage::OutlinePoint& point : layer.points) {
            // The same string serves all points, so it has to be emptied before each tuple;
            // longitude comes first, as KML wants.
            tuple.clear();
            coverage::appendShortest(tuple, point.lon);
            tuple += ',';
            coverage::appendShortest(tuple, point.lat);
            tuple += ",0";
            out.add(tuple);
        }
        addLineStringEnd(out);
    }
    addKmlTail(out);
}

} // namespace rangeconv
