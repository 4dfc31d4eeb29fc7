#include "platform/flat_memo.h"

#include <QMimeData>
#include <QTextDocument>

namespace rangeconv {

TFlatMemo::TFlatMemo(TComponent* owner, QWidget* parent)
    : QPlainTextEdit(parent), TControl(*this, owner, true) {
    // A plain frame is drawn in the palette's window-text colour: that is the border.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The tab key moves on to the next control, as in the other edits.
    setTabChangesFocus(true);
    applyColors();
    setTabStops();
}

void TFlatMemo::setTabStops() {
    // Every eight average characters, as the classic edit control sets them.
    setTabStopDistance(8 * fontMetrics().averageCharWidth());
}

void TFlatMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setTabStops();
}

void TFlatMemo::setColorBorder(TColor color) {
    colorBorder_ = color;
    applyColors();
}

QString TFlatMemo::Text() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

QMimeData* TFlatMemo::createMimeDataFromSelection() const {
    // Qt's own would put a space in place of a no-break space.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void TFlatMemo::applyColors() {
    TControl::applyColors();
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, toQColor(colorBorder_));
    setPalette(palette);
}

} // namespace rangeconv
