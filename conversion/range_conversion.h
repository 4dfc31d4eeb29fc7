#pragma once

#include "conversion/clock.h"
#include "conversion/point_placement.h"
#include "conversion/projection.h"

#include <string>
#include <string_view>

namespace rangeconv {

class OutputText;

/// What both range-file documents need: the file, the parsed home and the home as typed.
struct RangeConversion {
    std::string path;
    HomePosition home;
    std::string latText; ///< as typed, Windows-1252
    std::string lonText;
    bool includeHome = true;
    /// Flat is the classic document; geodesic changes only the coordinates.
    Placement placement = Placement::Flat;
};

/// Appends the outline document (layer 29 polyline). dir is the folder shown in the
/// suggested-name note. Throws ConversionError or InputOutputError; lines appended before the
/// failure stay.
void writeRangeOutline(const RangeConversion& job, std::string_view dir, const Clock& clock,
                       OutputText& out);

/// Appends the KML document (one red line string, optional home placemark).
/// Throws like writeRangeOutline.
void writeRangeKml(const RangeConversion& job, const Clock& clock, OutputText& out);

} // namespace rangeconv
