#pragma once

#include <QString>

namespace rangeconv {

enum class TextEncoding {
    Utf8,   ///< KML, as its head declares
    Cp1252, ///< the outline's 8-bit text
};

/// Replaces the file's content with text, with no byte order mark. The text goes to a
/// temporary file beside the target that is renamed over it only once it is complete, so a
/// failed write leaves the old file as it was. Throws InputOutputError.
void writeTextFile(const QString& path, const QString& text, TextEncoding encoding);

} // namespace rangeconv
