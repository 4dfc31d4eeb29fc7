#pragma once

#include <QString>

#include <exception>
#include <string>
#include <string_view>

namespace rangeconv {

/// Typed text as the core takes it: Windows-1252, "?" for what the code page lacks.
std::string toCp1252(const QString& text);
/// 8-bit text from the core or an input file, as characters.
QString fromCp1252(std::string_view bytes);
/// UTF-8 text of the program's own, as characters.
QString fromUtf8(std::string_view text);
/// A path as the file system takes it.
std::string toFileSystemPath(const QString& path);
/// The message of an error that ended a command, whole (NUL bytes included).
QString errorMessage(const std::exception& error);

} // namespace rangeconv
