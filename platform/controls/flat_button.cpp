/*
 * Paints a push button from scratch instead of using the style's look. The colour setters store a
 * value and ask for a repaint, and paintEvent picks the face from the button's state.
 */
#include "platform/controls/flat_button.h"

#include "platform/controls/flat_paint.h"

#include <QPainter>

namespace rangeconv {

TFlatButton::TFlatButton(TComponent* owner, QWidget* parent)
    : QPushButton(parent), TControl(*this, owner, true), glyph_([this] { return icon(); }) {
    // Makes Qt repaint as the mouse enters and leaves, since the face depends on underMouse().
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { fire("OnClick"); });
}

void TFlatButton::setColorBorder(TColor color) {
    colorBorder_ = color;
    update();
}

void TFlatButton::setColorFocused(TColor color) {
    colorFocused_ = color;
    update();
}

void TFlatButton::setColorDown(TColor color) {
    colorDown_ = color;
    update();
}

void TFlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TColor face = Color();
    // Being held down outranks hover and focus.
    if (isDown())
        face = colorDown_;
    else if (isEnabled() && (underMouse() || hasFocus()))
        face = colorFocused_;
    painter.fillRect(rect(), toQColor(face));
    drawFlatBorder(painter, rect(), toQColor(colorBorder_));

    painter.setFont(font());
    painter.setPen(isEnabled() ? toQColor(FontColor()) : toQColor(clGrayText));
    const QRect textArea = isDown() ? rect().translated(1, 1) : rect();
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QPen dotted(toQColor(FontColor()), 1, Qt::DotLine);
        painter.setPen(dotted);
        // In a button 40 pixels wide the frame runs from 3 to 36, three pixels clear of each side.
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

} // namespace rangeconv
