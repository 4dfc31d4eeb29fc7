/*
 * Turns toolkit colour numbers into Qt colours at the moment of the call: a number with its high
 * bit set is looked up in the application's current palette, any other is split into its three
 * bytes. Nothing is cached, so a palette change shows in the next conversion.
 */
#include "platform/components/colors.h"

#include <QApplication>
#include <QPalette>

namespace rangeconv {

namespace {

QColor paletteColor(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 5:
        return palette.color(QPalette::Base);
    case 8:
        return palette.color(QPalette::WindowText);
    case 15:
        return palette.color(QPalette::Button);
    case 16:
        return palette.color(QPalette::Dark);
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return palette.color(QPalette::ButtonText);
    case 20:
        return palette.color(QPalette::Light);
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    case 26:
        return palette.color(QPalette::Link);
    default:
        return palette.color(QPalette::WindowText);
    }
}

} // namespace

QColor toQColor(TColor color) {
    const auto bits = static_cast<std::uint32_t>(color);
    if (bits & 0x80000000u)
        return paletteColor(static_cast<int>(bits & 0xFF));
    // Red sits in the lowest byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

} // namespace rangeconv
