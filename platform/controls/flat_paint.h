#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace rangeconv {

/// The one-pixel frame every flat control draws on its outer edge.
void drawFlatBorder(QPainter& painter, const QRect& rect, const QColor& color);

} // namespace rangeconv
