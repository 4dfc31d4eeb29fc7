#pragma once

#include <QString>
#include <QStringList>

namespace rangeconv {

/// Where RadarBox keeps its data on drives C to F, in the order they are tried. Outside
/// Windows RadarBox runs under Wine, so these are the same folders inside the Wine prefix
/// ($WINEPREFIX, else ~/.wine), reached through its drive links.
QStringList radarBoxDataFolders();

/// The first of those that exists as a folder, in native form; empty when none does.
QString findRadarBoxDataFolder();

} // namespace rangeconv
