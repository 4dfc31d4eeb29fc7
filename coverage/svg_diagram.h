#pragma once

#include "coverage/outline.h"
#include "coverage/text_sink.h"

#include <string_view>

namespace rangeconv::coverage {

/// Where the range diagram draws, in pixels of the picture.
struct RangeDiagramFrame {
    double width = 0;
    double height = 0;
    double centreX = 0; ///< the station
    double centreY = 0;
    double radius = 0;      ///< of the outermost ring
    double outerRingNm = 0; ///< rings * ringStepNm
    double ringStepNm = 0;  ///< 1, 2 or 5 times a power of ten
    int rings = 0;          ///< 4 to 7
};

/// Throws like writeRangeDiagram for a range that is no distance on the earth.
RangeDiagramFrame rangeDiagramFrame(const Outline& outline);

/// Draws the outline as an SVG 1.1 polar diagram: the station at the centre, north up, four
/// to seven labelled rings out to just past the farthest point and a spoke every 30 degrees;
/// each layer's points by bearing and distance joined in its colour with a light fill; a
/// legend of the layers and their maximum ranges; a title of the station's position,
/// `inputName` and `dateText`, where the name is shortened in its middle ("...") as far as the
/// picture's width needs (the SVG's <title> keeps it whole).
/// Throws std::invalid_argument for a bearing that is not a finite number, or a range that is
/// negative, not a number or beyond the antipode.
void writeRangeDiagram(const Outline& outline, std::string_view inputName,
                       std::string_view dateText, const LineSink& out);

} // namespace rangeconv::coverage
