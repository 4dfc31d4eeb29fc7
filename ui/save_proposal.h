#pragma once

#include <QString>

namespace rangeconv {

/// The name the save dialog proposes for the KML of a layered outline file: the input's
/// path with every ".out" made ".kml". Where that names a folder that does not exist, the
/// rule applies to the file name only; where it leaves a name unchanged, ".kml" is added, so
/// the proposal is never the input itself. Absolute, with native separators.
QString layeredKmlProposal(const QString& inputPath);

} // namespace rangeconv
