/*
 * Draws a check box by hand: square, tick, caption and focus frame, in that order, with colours
 * chosen from the enabled, hover and focus state. The setters store a colour and schedule a
 * repaint, and clicks are passed on as OnClick.
 */
#include "platform/controls/flat_check_box.h"

#include "platform/controls/flat_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace rangeconv {

namespace {
constexpr int kBoxSize = 13;
constexpr int kCaptionLeft = kBoxSize + 4;
} // namespace

TFlatCheckBox::TFlatCheckBox(TComponent* owner, QWidget* parent)
    : QCheckBox(parent), TControl(*this, owner, true) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // clicked, unlike toggled, stays silent when code calls setChecked, so setting the state that
    // way fires no OnClick.
    connect(this, &QCheckBox::clicked, this, [this] { fire("OnClick"); });
}

void TFlatCheckBox::setColorBorder(TColor color) {
    colorBorder_ = color;
    update();
}

void TFlatCheckBox::setColorCheck(TColor color) {
    colorCheck_ = color;
    update();
}

void TFlatCheckBox::setColorFocused(TColor color) {
    colorFocused_ = color;
    update();
}

void TFlatCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centred vertically: a height of 21 puts the top at 4, with 4 pixels left above and below.
    const QRect box(0, (height() - kBoxSize) / 2, kBoxSize, kBoxSize);
    const bool lit = isEnabled() && (underMouse() || hasFocus());
    painter.fillRect(box, toQColor(lit ? colorFocused_ : Color()));
    drawFlatBorder(painter, box, toQColor(isEnabled() ? colorBorder_ : clGrayText));
    if (isChecked()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.top() + 6);
        tick.lineTo(box.left() + 5, box.top() + 9);
        tick.lineTo(box.left() + 10, box.top() + 3);
        painter.setPen(QPen(toQColor(isEnabled() ? colorCheck_ : clGrayText), 2));
        painter.drawPath(tick);
        // Only the slanted tick needs smoothing; the dotted frame should stay sharp.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    painter.setFont(font());
    painter.setPen(isEnabled() ? toQColor(FontColor()) : toQColor(clGrayText));
    const QRect caption = rect().adjusted(kCaptionLeft, 0, 0, 0);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        const QRect used = painter.boundingRect(caption, Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setPen(QPen(toQColor(FontColor()), 1, Qt::DotLine));
        // drawRect reaches one pixel past the rectangle's right and bottom, hence the -1. The
        // intersection keeps the frame inside the control when the caption is too long.
        painter.drawRect(used.adjusted(-1, 0, 0, -1).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}

bool TFlatCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace rangeconv
