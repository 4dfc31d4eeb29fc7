#pragma once

// Windows names files and speaks in UTF-16; this program speaks UTF-8.

#include <string>

#include <windows.h>

namespace rangeconv::portable {

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const wchar_t* text, int length = -1);

/// The system's own sentence for an error code, without its line end.
std::string systemMessage(DWORD code);

} // namespace rangeconv::portable
