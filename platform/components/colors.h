#pragma once

#include <QColor>

#include <cstdint>

namespace rangeconv {

/// A colour as the classic toolkit stores it: 0x00BBGGRR for a fixed colour, or a system
/// colour (high bit set, low byte the system colour's index) that follows the desktop's
/// palette. Kept as this number rather than a QColor so the window's recorded state can
/// name colours the way the toolkit does (clRed, clBtnFace).
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor systemColor(int index) {
    return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index));
}
inline constexpr TColor clWindow = systemColor(5);
inline constexpr TColor clWindowText = systemColor(8);
inline constexpr TColor clBtnFace = systemColor(15);
inline constexpr TColor clBtnShadow = systemColor(16);
inline constexpr TColor clGrayText = systemColor(17);
inline constexpr TColor clBtnText = systemColor(18);
inline constexpr TColor clBtnHighlight = systemColor(20);
inline constexpr TColor clInfoText = systemColor(23);
inline constexpr TColor clInfoBk = systemColor(24);
inline constexpr TColor clHotLight = systemColor(26);

/// The colour as drawn now; system colours come from the application's palette.
QColor toQColor(TColor color);

} // namespace rangeconv
