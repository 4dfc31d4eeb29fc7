#include "ui/save_proposal.h"

#include <QDir>
#include <QFileInfo>

namespace rangeconv {

namespace {

QString outMadeKml(QString text) {
    return text.replace(QStringLiteral(".out"), QStringLiteral(".kml"), Qt::CaseInsensitive);
}

} // namespace

QString layeredKmlProposal(const QString& inputPath) {
    const QFileInfo input(inputPath);
    const QString path = input.absoluteFilePath();
    QString proposal = outMadeKml(path);
    if (!QFileInfo(proposal).absoluteDir().exists())
        proposal = input.absoluteDir().filePath(outMadeKml(input.fileName()));
    // One Enter in the save dialog must not replace the user's input with its KML.
    if (proposal == path)
        proposal += QStringLiteral(".kml");
    return QDir::toNativeSeparators(proposal);
}

} // namespace rangeconv
