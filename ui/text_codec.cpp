#include "ui/text_codec.h"

#include "conversion/cp1252.h"
#include "conversion/errors.h"

#include <QFile>

namespace rangeconv {

std::string toCp1252(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString fromCp1252(std::string_view bytes) {
    const std::string utf8 = cp1252ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toFileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString errorMessage(const std::exception& error) {
    // Input and output errors name paths, which are in the file system's encoding; the
    // others quote typed text or file data, which are Windows-1252.
    if (const auto* io = dynamic_cast<const InputOutputError*>(&error))
        return QFile::decodeName(QByteArray::fromStdString(io->message()));
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return fromCp1252(known->message());
    return QString::fromLocal8Bit(error.what());
}

} // namespace rangeconv
