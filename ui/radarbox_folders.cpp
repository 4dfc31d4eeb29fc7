/*
 * Builds one candidate path per drive letter and probes them in order, stopping at the first
 * directory. The list is rebuilt on each call, so a drive mounted meanwhile is found by the next
 * one.
 */
#include "ui/radarbox_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace rangeconv {

QStringList radarBoxDataFolders() {
    QStringList folders;
    const QString inside = QStringLiteral("Program Files/AirNav Systems/AirNav RadarBox/Data");
#ifdef Q_OS_WIN
    for (char drive : {'C', 'D', 'E', 'F'})
        folders << QDir::toNativeSeparators(QStringLiteral("%1:/").arg(QLatin1Char(drive)) +
                                            inside);
#else
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    // Set but empty counts as unset; otherwise the paths would start at /dosdevices.
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    for (char drive : {'c', 'd', 'e', 'f'})
        folders << prefix + QStringLiteral("/dosdevices/") + QLatin1Char(drive) +
                       QStringLiteral(":/") + inside;
#endif
    return folders;
}

QString findRadarBoxDataFolder() {
    for (const QString& folder : radarBoxDataFolders())
        if (QFileInfo(folder).isDir())
            return QDir::toNativeSeparators(folder);
    return {};
}

} // namespace rangeconv
