#include "platform/flat_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace rangeconv {

TFlatMemo::TFlatMemo(TComponent* owner, QWidget* parent)
    : QPlainTextEdit(parent), TControl(*this, owner, true),
      lines_([this] { return DisplayedLines(); }) {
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
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fire("OnChange"); });
}

QStringList TFlatMemo::DisplayedLines() const {
    QStringList lines;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!block.next().isValid() && text.isEmpty())
            break;
        // Blocks out of sight may not be laid out yet; asking for the size lays them out.
        layout->blockBoundingRect(block);
        const QTextLayout* lines_of = block.layout();
        if (!lines_of || lines_of->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < lines_of->lineCount(); ++i) {
            const QTextLine line = lines_of->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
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
