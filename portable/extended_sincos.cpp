// The extended sine and cosine in double-double arithmetic (Dekker's and Knuth's exact
// transformations, no fused multiply-add: see portable/CMakeLists.txt), about 100 good bits,
// checked against the extended rounding by integer arithmetic on the result's bits.
//
// Error bound, for 2^-30 <= |x| < 2^26:
// - x = xh + xl exactly (53 and 11 significand bits). n = nearest(xh 2/pi) < 2^26, so n times
//   each 27-bit part of pi/2 is exact. xh - n C1 is exact (for xh >= 1 both are multiples of
//   2^-52 and the difference is under 1; for xh < 1, n = 1 and Sterbenz applies); the second
//   subtraction is a TwoSum into an exact pair. The four additions left (xl < 2^-52 |x|,
//   n C3 < 2^-56 |x|, n C4, n C5) each err by under 2^-104 M, M = |r| + 2^-50 |x| bounding
//   the partial sums, and n C5's rounding and the parts' truncation add n 2^-167: r is within
//   2^-102 |r| + 2^-150 |x| of x - n pi/2 (and is exact when n = 0).
// - Kernels, r = a + d, a = i/256, |d| <= 2^-9 + 2^-40, z = d^2 <= 2^-18 within 2^-103.5:
//   the table holds sin a, cos a as pairs within 2^-105 (portable/double_double.h).
//   sin d = d (1 + z P), cos d = 1 + z Q, truncated after z^4 and z^5 (under 2^-111). The doubles'
//   parts of P and Q, under z/120 and z/24, are within 2^-51 of themselves (four roundings), so z P
//   and z Q are within 2^-93.8 and 2^-91.6; each pair operation adds under 2^-103 of its operands'
//   magnitudes. sin d and cos d are thus within 2^-93.7 and 2^-91.5 of their values; S cos d + C
//   sin d loses at most a factor 3 to cancellation (C |sin d| <= 2^-9 while S >= 2^-8 when i >= 1),
//   C cos d - S sin d none: the kernels are within 2^-89.9 of sin and cos of r, relatively.
// - |r| <= 1.6 |sin r| and |r| <= 1.2 cos r, so r's error adds 2^-101 of the value and
//   2^-150 |x|.
// With 2^-104 more for the binary128 path's own error, the interval of half-width
// 2^-89 |v| + 2^-148 |x| holds both the exact value and the binary128 path's: when all of it
// rounds to one extended value, that value is the binary128 path's answer.

#include "portable/extended_sincos.h"

#include "portable/double_double.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace rangeconv {
namespace {

using double_double::fastTwoSum;
using double_double::Pair;
using double_double::pow2;
using double_double::twoProduct;
using double_double::twoSum;

inline Pair add(Pair a, double b) {
    const Pair s = twoSum(a.hi, b);
    return fastTwoSum(s.hi, s.lo + a.lo);
}
inline Pair add(Pair a, Pair b) {
    const Pair s = twoSum(a.hi, b.hi);
    return fastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}
inline Pair multiply(Pair a, Pair b) {
    const Pair p = twoProduct(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
inline Pair negate(Pair a) {
    return {-a.hi, -a.lo};
}

// pi/2 in four parts of 27 bits and one of 53; 168 bits in all
constexpr double kPio2C1 = 0x1.921fb54p+0;
constexpr double kPio2C2 = 0x1.10b461p-30;
constexpr double kPio2C3 = 0x1.a626330p-58;
constexpr double kPio2C4 = 0x1.45c06e0p-86;
constexpr double kPio2C5 = 0x1.cd129024e088ap-115;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

using double_double::kTrig;
using double_double::kTrigSteps;

// The nearest extended value to v = hi + lo (normalised, hi normal), when every value within
// err of v rounds to it. In units of the extended ulp at hi's binade, v = N + t with N = the
// 53-bit significand shifted up by 11 and |t| <= 2^10; the ends t -+ err are taken 2^-39
// wider than their double roundings can move them, and must share their nearest integer.
bool certainRounding(Pair v, double err, ExtendedParts& out) {
    const bool negative = v.hi < 0;
    if (negative)
        v = negate(v);
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v.hi);
    int e = static_cast<int>(b >> 52) - 1023; // 2^e <= hi < 2^(e+1)
    const std::uint64_t m = (b & 0xfffffffffffffULL) | (1ULL << 52);
    std::uint64_t base = m << 11;
    // hi = 2^e and lo < 0: v lies in the binade below, whose ulp is half; base is then 2^64,
    // held as 0 by the unsigned wrap-around
    const bool below = m == (1ULL << 52) && v.lo < 0;
    if (below) {
        --e;
        base = 0;
    }
    const double unit = pow2(63 - e);
    const double t = v.lo * unit; // exact: a power of two
    const double spread = err * unit + 0x1p-39;
    if (!(spread < 0.25)) // then both ends are positive: truncation is their floor
        return false;
    const double low = (2048 + t) - spread + 0.5, high = (2048 + t) + spread + 0.5;
    const std::int64_t lowFloor = static_cast<std::int64_t>(low);
    if (lowFloor != static_cast<std::int64_t>(high) || static_cast<double>(lowFloor) == low)
        return false;
    const std::int64_t offset = lowFloor - 2048;
    std::uint64_t significand = base + static_cast<std::uint64_t>(offset);
    int exponent = e - 63;
    if (below ? offset >= 0 : (offset > 0 && significand < base)) {
        if (significand != 0) // beyond 2^64 units: the coarser grid above was not checked
            return false;
        significand = 1ULL << 63; // exactly the power of two
        ++exponent;
    }
    out = {negative, exponent, significand};
    return true;
}

} // namespace

bool sincosExtendedFast(const ExtendedParts& x, ExtendedParts& s, ExtendedParts& c) {
    if (x.significand == 0)
        return false;
    const int top = 63 - std::countl_zero(x.significand);
    const int magnitude = x.exponent + top; // 2^magnitude <= |x| < 2^(magnitude+1)
    if (magnitude < -30 || magnitude >= 26)
        return false;
    const std::uint64_t m = x.significand << (63 - top);
    const int e = magnitude - 63;
    const double xh = static_cast<double>(m & ~0x7ffULL) * pow2(e);
    const double xl = static_cast<double>(m & 0x7ffULL) * pow2(e);

    const double n = (xh * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    Pair r{xh, xl};
    if (n != 0) {
        const Pair first = twoSum(xh - n * kPio2C1, -(n * kPio2C2));
        r = add(add(add(add(first, xl), -(n * kPio2C3)), -(n * kPio2C4)), -(n * kPio2C5));
    }
    const unsigned quadrant = static_cast<unsigned>(static_cast<std::int64_t>(n) & 3);
    const bool negativeR = r.hi < 0;
    if (negativeR)
        r = negate(r);

    // r = i/256 + d; d = r.hi - i/256 is exact (Sterbenz, or i = 0)
    const int i = static_cast<int>(r.hi * kTrigSteps + 0.5);
    const Pair tableSin = {kTrig[i].sHi, kTrig[i].sLo}, tableCos = {kTrig[i].cHi, kTrig[i].cLo};
    const Pair d = twoSum(r.hi - static_cast<double>(i) / kTrigSteps, r.lo);
    const Pair square = twoProduct(d.hi, d.hi);
    const Pair z = fastTwoSum(square.hi, square.lo + 2 * d.hi * d.lo); // d^2
    const double zh = z.hi;
    // sin d = d (1 + z P), cos d = 1 + z Q, with the leading coefficients as pairs
    const double sinTail = zh * (1.0 / 120 - zh * (1.0 / 5040 - zh * (1.0 / 362880)));
    const double cosTail =
        zh * (1.0 / 24 - zh * (1.0 / 720 - zh * (1.0 / 40320 - zh * (1.0 / 3628800))));
    const Pair sixth = {-0x1.5555555555555p-3, -0x1.5555555555555p-57}; // -1/6
    const Pair sinD = add(d, multiply(d, multiply(z, add(sixth, sinTail))));
    const Pair cosD = add(Pair{1, 0}, multiply(z, add(Pair{-0.5, 0}, cosTail)));

    Pair sinR = add(multiply(tableSin, cosD), multiply(tableCos, sinD));
    const Pair cosR = add(multiply(tableCos, cosD), negate(multiply(tableSin, sinD)));
    if (negativeR)
        sinR = negate(sinR);
    // the quadrant turns (sin, cos) by a quarter each
    Pair sinX = sinR, cosX = cosR;
    switch (quadrant) {
    case 1:
        sinX = cosR;
        cosX = negate(sinR);
        break;
    case 2:
        sinX = negate(sinR);
        cosX = negate(cosR);
        break;
    case 3:
        sinX = negate(cosR);
        cosX = sinR;
        break;
    default:
        break;
    }
    if (x.negative)
        sinX = negate(sinX);
    const double reductionErr = xh * 0x1p-148;
    const auto err = [reductionErr](Pair v) { return std::fabs(v.hi) * 0x1p-89 + reductionErr; };
    return certainRounding(sinX, err(sinX), s) && certainRounding(cosX, err(cosX), c);
}

} // namespace rangeconv
