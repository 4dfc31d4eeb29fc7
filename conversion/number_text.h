#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rangeconv {

/// General format with 15 significant digits, "." always: 48.9927951300791, 60, 5E-5, 2.5E20.
std::string Num(double x);

/// Room for the longest Num text, "-1.23456789012345E-308".
inline constexpr std::size_t kNumMaxChars = 24;
/// Writes Num(x) at out, which has room for kNumMaxChars, and returns the end.
char* writeNum(char* out, double x);

/// The whole-number rule of range lines: leading blanks, optional sign, digits, nothing after.
/// Throws ConversionError "'text' is not a valid integer value", also outside 32 bits.
std::int32_t parseInteger(std::string_view text);

/// A decimal number with "." as separator whatever the locale, blanks around allowed,
/// optional exponent ("1.5E3"). Throws ConversionError "'text' is not a valid floating point
/// value".
double parseDecimal(std::string_view text);

} // namespace rangeconv
