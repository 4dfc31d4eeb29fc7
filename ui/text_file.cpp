/*
 * Encodes the whole text in memory, then writes it through QSaveFile; a failed open, write or
 * commit ends in failWrite, which throws.
 */
#include "ui/text_file.h"

#include "conversion/errors.h"
#include "ui/text_codec.h"

#include <QDir>
#include <QSaveFile>

namespace rangeconv {

namespace {

[[noreturn]] void failWrite(const QString& path, const QString& reason) {
    const QString message =
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
    // Encoded like a file name because errorMessage decodes an InputOutputError with decodeName.
    throw InputOutputError(QFile::encodeName(message).toStdString());
}

} // namespace

void writeTextFile(const QString& path, const QString& text, TextEncoding encoding) {
    QByteArray bytes;
    if (encoding == TextEncoding::Utf8)
        bytes = text.toUtf8();
    else
        bytes = QByteArray::fromStdString(toCp1252(text));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, so the message keeps the write's own error.
        const QString reason = file.errorString();
        file.cancelWriting();
        failWrite(path, reason);
    }
    if (!file.commit())
        failWrite(path, file.errorString());
}

} // namespace rangeconv
