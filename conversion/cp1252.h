#pragma once

#include <string>
#include <string_view>

namespace rangeconv {

// Input files and the outline are 8-bit text in Windows-1252; KML is UTF-8.

/// Windows-1252 bytes to UTF-8. The five undefined bytes map to the C1 controls of the same
/// value, so no byte is lost.
std::string cp1252ToUtf8(std::string_view bytes);

/// UTF-8 to Windows-1252. Characters the code page lacks become "?". Bytes that are not valid
/// UTF-8 are kept as they are, taken to be Windows-1252 already.
std::string utf8ToCp1252(std::string_view text);

} // namespace rangeconv
