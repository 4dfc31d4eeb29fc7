#pragma once

#include <string>
#include <string_view>

namespace rangeconv {

class OutputText;

inline constexpr std::string_view kRedLine = "ff0000ff";

/// "&", "<" and ">" as XML requires; for texts from the window, a file name or an input file.
std::string xmlEscape(std::string_view text);

/// The XML declaration, the kml start tag and <Document>.
void addKmlHead(OutputText& out);
/// A one-pixel line style: <Style id=...> down to </Style>, one tab in.
void addLineStyle(OutputText& out, std::string_view id, std::string_view colour);
/// The home point, indented with blanks. All three texts are escaped here.
void addHomePlacemark(OutputText& out, std::string_view name, std::string_view latText,
                      std::string_view lonText);
/// <Placemark> down to the open <coordinates>; name is escaped here.
void addLineStringStart(OutputText& out, std::string_view name, std::string_view styleUrl);
/// </coordinates> down to </Placemark>.
void addLineStringEnd(OutputText& out);
/// </Document> and </kml>.
void addKmlTail(OutputText& out);

} // namespace rangeconv
