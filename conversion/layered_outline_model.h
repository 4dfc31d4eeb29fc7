#pragma once

#include "conversion/layered_outline_reader.h"
#include "coverage/outline.h"

#include <string>

namespace rangeconv {

class InputFile;

/// An sbsplotter layered outline file as the outline model: the classic layers it holds, in
/// the order 25 to 29 (a layer that comes twice gathers both), each with the positions of its
/// records. Bearings without data (440 or more) are left out; bearing and distance are worked
/// out from the given station by the inverse problem, so that every input draws on the same
/// scale.
///
/// The file is read by the KML reader's rules, data checks included (they go to report, and
/// the reading goes on). A position line's two numbers must be decimal numbers in range:
/// ConversionError "'TEXT' is not a valid floating point value" or "'LINE' is not a valid
/// position value" otherwise.
coverage::Outline readLayeredOutline(InputFile& in, coverage::Station station,
                                     const DataCheckReport& report);
/// The same, from a file or, for "-", standard input.
coverage::Outline readLayeredOutline(const std::string& path, coverage::Station station,
                                     const DataCheckReport& report);

} // namespace rangeconv
