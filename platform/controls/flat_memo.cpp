#include "platform/controls/flat_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <array>
#include <limits>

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

namespace {

// Tells, without laying a block out, that its text is surely narrower than a line of the
// area: laying out thousands of blocks is what would make the settings capture slow. Only
// printable Latin-1 qualifies, whose width is the sum of its characters' advances, give or
// take kerning; the slack covers that, and anything near the edge is laid out.
class OneLineCheck {
  public:
    /// lineWidth: the width the area's layout gives every line; 0 turns the check off.
    OneLineCheck(const QFont& font, qreal lineWidth) : lineWidth_(lineWidth) {
        const QFontMetricsF metrics(font);
        for (std::size_t c = 0; c < advance_.size(); ++c)
            advance_[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }

    bool fits(const QString& text) const {
        qreal width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
                return false;
            width += advance_[u];
        }
        return width + width / 8 + 2 < lineWidth_;
    }

  private:
    std::array<qreal, 256> advance_{};
    qreal lineWidth_;
};

} // namespace

QStringList TFlatMemo::DisplayedLines() const {
    QStringList lines;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // The first block, laid out, tells the width of every line.
    const QTextBlock first = document()->begin();
    layout->blockBoundingRect(first);
    const QTextLayout* firstLines = first.layout();
    const OneLineCheck oneLine(document()->defaultFont(), firstLines && firstLines->lineCount() > 0
                                                              ? firstLines->lineAt(0).width()
                                                              : 0);
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!block.next().isValid() && text.isEmpty())
            break;
        // Not even asked for its layout: that alone would make one for every block.
        if (oneLine.fits(text)) {
            lines << text;
            continue;
        }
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
