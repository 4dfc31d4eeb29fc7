/*
 * Derives font metrics and style bits from the live QFont, and hands a writer the data that line
 * lists and pictures hold beyond their published properties. Each value is read afresh through a
 * callback or virtual method, so nothing here is cached.
 */
#include "platform/components/persistent_objects.h"

#include "platform/components/writer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cmath>

namespace rangeconv {

namespace {

int screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

int TFont::Height() const {
    const QFont face = font();
    // Pixel size must be tested first: a QFont sized in pixels reports a point size of -1.
    if (face.pixelSize() > 0)
        return -face.pixelSize();
    // At 96 dpi, 12 points give 12 * 96 / 72 = 16, returned as -16; Size turns that back into 12.
    return -qRound(face.pointSizeF() * screenDpi() / 72.0);
}

int TFont::Size() const {
    return qRound(-Height() * 72.0 / screenDpi());
}

std::int64_t TFont::Style() const {
    const QFont face = font();
    // Bit positions follow types::FontStyles: bold with underline gives 1 + 4 = 5.
    std::int64_t bits = 0;
    if (face.bold())
        bits |= 1 << 0;
    if (face.italic())
        bits |= 1 << 1;
    if (face.underline())
        bits |= 1 << 2;
    if (face.strikeOut())
        bits |= 1 << 3;
    return bits;
}

void TStrings::DefineProperties(TWriter& writer) const {
    const QStringList lines = Strings();
    writer.DefineProperty(
        "Strings",
        [&lines](TWriter& w) {
            // The begin and end marks must enclose the strings, since no count is written.
            w.WriteListBegin();
            for (const QString& line : lines)
                w.WriteString(line);
            w.WriteListEnd();
        },
        !lines.isEmpty());
}

void TIcon::DefineProperties(TWriter& writer) const {
    const QIcon icon = read_();
    writer.DefineBinaryProperty(
        "Data",
        [&icon] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.pixmap(32).toImage().save(&buffer, "PNG");
            return png;
        },
        !icon.isNull());
}

} // namespace rangeconv
