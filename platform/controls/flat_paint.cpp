/*
 * Draws a one-pixel outline just inside the rectangle; without the -1 adjustment its right and
 * bottom edges would fall outside.
 */
#include "platform/controls/flat_paint.h"

#include <QPainter>

namespace rangeconv {

void drawFlatBorder(QPainter& painter, const QRect& rect, const QColor& color) {
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace rangeconv
