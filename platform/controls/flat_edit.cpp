/*
 * Leaves editing and text drawing to QLineEdit, adds a coloured border on top, and turns text
 * changes into OnChange.
 */
#include "platform/controls/flat_edit.h"

#include "platform/controls/flat_paint.h"

#include <QPainter>

namespace rangeconv {

TFlatEdit::TFlatEdit(TComponent* owner, QWidget* parent)
    : QLineEdit(parent), TControl(*this, owner, true) {
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    // textChanged is also emitted when code sets a different text, so OnChange fires then too.
    connect(this, &QLineEdit::textChanged, this, [this] { fire("OnChange"); });
}

void TFlatEdit::setPasswordChar(QChar shown) {
    passwordChar_ = shown;
    setEchoMode(shown.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TFlatEdit::setColorBorder(TColor color) {
    colorBorder_ = color;
    update();
}

void TFlatEdit::paintEvent(QPaintEvent* event) {
    // The base paints first, or its background could cover the border.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    drawFlatBorder(painter, rect(), toQColor(colorBorder_));
}

} // namespace rangeconv
