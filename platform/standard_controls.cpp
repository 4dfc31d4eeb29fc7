/*
 * Builds the window, label and group box as Qt widgets that are also components. Changes to a
 * label's text, font or AutoSize all end in fitText, which measures the text in the current font.
 * The form fixes its size and links the focus order that tabChain gives.
 */
#include "platform/standard_controls.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace rangeconv {

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      TControl(*this, nullptr, true) {
    // Designed for "MS Sans Serif"; where it is missing, prefer faces of the same build.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial")});
    setColor(clBtnFace);
}

void TForm::setClientSize(int width, int height) {
    // A widget's size excludes the title bar and window frame, so this is the client area.
    setFixedSize(width, height);
}

void TForm::applyTabOrder() {
    const std::vector<QWidget*> chain = tabChain(*this);
    // Pairs must run front to back, as each call places the second widget after the first: A, B, C
    // links A to B, then B to C. An empty or single chain links nothing.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

TLabel::TLabel(TComponent* owner, QWidget* parent) : QLabel(parent), TControl(*this, owner, false) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions are plain text: an "&" or "<" in them is shown as it is.
    setTextFormat(Qt::PlainText);
}

void TLabel::setText(const QString& text) {
    QLabel::setText(text);
    fitText();
}

void TLabel::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    fitText();
}

void TLabel::fitText() {
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    // Only the size changes, so left and top stay; an empty caption gets width 0 but keeps a
    // line's height.
    resize(metrics.horizontalAdvance(text()), metrics.height());
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

TGroupBox::TGroupBox(TComponent* owner, QWidget* parent)
    : QGroupBox(parent), TControl(*this, owner, true) {}

} // namespace rangeconv
