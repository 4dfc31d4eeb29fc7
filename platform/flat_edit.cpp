/*
 * Draws a line edit without Qt's frame and paints its own border in a changeable colour.
 */
#include "platform/flat_edit.h"

#include "platform/flat_paint.h"

#include <QPainter>

namespace rangeconv {

TFlatEdit::TFlatEdit(TComponent* owner, QWidget* parent)
    : QLineEdit(parent), TControl(*this, owner, true) {
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
}

void TFlatEdit::setColorBorder(TColor color) {
    colorBorder_ = color;
    update();
}

void TFlatEdit::paintEvent(QPaintEvent* event) {
    // The base paints first, or its background would cover the border.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    drawFlatBorder(painter, rect(), toQColor(colorBorder_));
}

} // namespace rangeconv
