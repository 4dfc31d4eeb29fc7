#pragma once

#include "conversion/point_placement.h"
#include "coverage/outline.h"

#include <string>

namespace rangeconv {

class InputFile;

/// A RadarBox range file as the outline model: one layer, the classic 29 ("all data"), seen
/// from the given station. Line k holds bearing k mod 360: a file goes round again after its
/// 360th line, as the classic drawing does, and where a bearing comes more than once the
/// farthest distance is kept, as the model holds the farthest reception. A distance of 0 or
/// less is no reception, and that bearing is left out.
///
/// Each point keeps the file's bearing and distance; its position is placed from them, flat
/// as the classic documents do (brought back into [-90, 90] and [-180, 180) where a flat
/// offset runs past a pole or the antimeridian), or geodesic. The lines are read by the range
/// writers' rules, with their errors: ConversionError, InputOutputError.
coverage::Outline readRangeOutline(InputFile& in, coverage::Station station, Placement placement);
/// The same, from a file or, for "-", standard input.
coverage::Outline readRangeOutline(const std::string& path, coverage::Station station,
                                   Placement placement);

} // namespace rangeconv
