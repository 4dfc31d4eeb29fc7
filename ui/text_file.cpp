#include "ui/text_file.h"

#include "conversion/errors.h"
#include "portable/files.h"
#include "ui/text_codec.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

namespace rangeconv {

namespace {

[[noreturn]] void failWrite(const QString& path, const QString& reason) {
    const QString message =
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
    // Encoded like a file name because errorMessage decodes an InputOutputError with decodeName.
    throw InputOutputError(QFile::encodeName(message).toStdString());
}

QString reasonOf(const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
}

// A device, FIFO or socket takes the bytes as they come; it is never replaced.
void writeThrough(const QString& path, const std::string& device, const QByteArray& bytes) {
    std::FILE* stream = nullptr;
    try {
        stream = portable::openForWritingThrough(device);
    } catch (const portable::SystemError& e) {
        failWrite(path, reasonOf(e));
    }
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    bool written =
        std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
    int error = errno;
    if (std::fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        failWrite(path, QString::fromLocal8Bit(portable::errorText(error ? error : EIO)));
}

} // namespace

void writeTextFile(const QString& path, const QString& text, TextEncoding encoding) {
    QByteArray bytes;
    if (encoding == TextEncoding::Utf8)
        bytes = text.toUtf8();
    else
        bytes = QByteArray::fromStdString(toCp1252(text));

    portable::OutputTarget target;
    try {
        target = portable::outputTarget(toFileSystemPath(path));
    } catch (const portable::SystemError& e) {
        failWrite(path, reasonOf(e));
    }
    if (target.kind == portable::OutputKind::WriteThrough) {
        writeThrough(path, target.path, bytes);
        return;
    }
    // Where the links lead, so that they stay links.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(target.path)));
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failWrite(path, reason);
    }
    if (!file.commit())
        failWrite(path, file.errorString());
}

} // namespace rangeconv
