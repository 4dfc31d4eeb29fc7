#pragma once

#include "conversion/layered_outline_reader.h"
#include "coverage/outline.h"

namespace rangeconv {

class OutputText;

/// The layered KML of an outline read from any other program's file, in the shape the
/// layered outline file gives: the styles of the ticked layers, the home, then one line
/// string for each outline layer whose classic layer is ticked, in the outline's order.
/// job.path is not read; its other fields are as for LayeredOutlineReader::write.
void writeLayeredKml(const coverage::Outline& outline, const LayeredConversion& job,
                     OutputText& out);

} // namespace rangeconv
