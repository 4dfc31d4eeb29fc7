#pragma once
// The x87's 80-bit extended type (64-bit significand, 15-bit exponent, round to nearest even),
// which the projection's arithmetic is defined in. On x86 it is long double; elsewhere a
// software type gives the same bits (SoftExtended, portable/soft_extended.h).
// RANGECONV_PORTABLE_MATH chooses the software type on x86 too, so that it can be tested and
// measured there.

#include "portable/extended_parts.h"

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64 &&                       \
    !defined(RANGECONV_PORTABLE_MATH)
#define RANGECONV_NATIVE_EXTENDED 1
#include <cstring>
#else
#include "portable/soft_extended.h"
#endif

namespace rangeconv {

#ifdef RANGECONV_NATIVE_EXTENDED
using Extended = long double;
/// A divisor for many divisions (for SoftExtended, with its reciprocal worked out once):
/// a / ExtendedDivisor(d) is a / d.
class ExtendedDivisor {
  public:
    constexpr explicit ExtendedDivisor(long double d) : d_(d) {}
    friend constexpr long double operator/(long double a, ExtendedDivisor b) { return a / b.d_; }

  private:
    long double d_;
};
#else
using Extended = SoftExtended;
using ExtendedDivisor = SoftDivisor;
#endif

#ifdef RANGECONV_NATIVE_EXTENDED
inline ExtendedParts decompose(long double x) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &x, sizeof x);
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, raw, 8);
    std::memcpy(&signAndExponent, raw + 8, 2);
    const int biased = signAndExponent & 0x7fff;
    return {(signAndExponent & 0x8000) != 0, (biased ? biased : 1) - 16383 - 63, significand};
}
/// The value of p, which must be representable: a normal significand with the exponent in
/// range, or a subnormal one at the smallest exponent, or zero.
inline long double compose(ExtendedParts p) {
    int biased = p.exponent + 16383 + 63;
    if (p.significand == 0 || !(p.significand >> 63))
        biased = 0;
    const std::uint16_t signAndExponent =
        static_cast<std::uint16_t>((p.negative ? 0x8000 : 0) | biased);
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &p.significand, 8);
    std::memcpy(raw + 8, &signAndExponent, 2);
    long double x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}
#else
/// The value of p, as for long double (composeSoft, portable/soft_extended.h).
inline constexpr Extended compose(ExtendedParts p) {
    return composeSoft(p);
}
#endif

/// The sine and cosine of x, each the exact value rounded to the nearest Extended
/// (portable/math_functions.cpp): the same bits on every target.
void sincosExtended(Extended x, Extended& s, Extended& c);

} // namespace rangeconv
