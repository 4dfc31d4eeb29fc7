#pragma once
// Pairs of doubles for the fast paths of machines without an x87: the exact transformations
// they are built from, and the table of sines and cosines they share. Plain double arithmetic,
// no fused multiply-add (the build turns contraction off), so every processor gets the same
// bits.

#include <bit>
#include <cstdint>

namespace rangeconv::double_double {

struct Pair {
    double hi, lo;
};

// 2^e for a normal result, -1022 <= e <= 1023
inline double pow2(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// hi + lo = a + b exactly (Knuth)
inline Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
// the same when |a| >= |b| or a = 0 (Dekker)
inline Pair fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
// Veltkamp: a = hi + lo, each in 26 bits, for |a| < 2^995
inline Pair split(double a) {
    const double c = 0x1.0000002p27 * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}
// hi + lo = a b exactly (Dekker), while nothing overflows and lo is not subnormal
inline Pair twoProduct(double a, double b) {
    const double p = a * b;
    const Pair as = split(a), bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

/// sin and cos of j/256, j = 0 .. 202 (past pi/4), each the nearest pair of doubles to the
/// 113-bit value: within 2^-105 of it, relative (double_double_fast_paths.cpp).
struct TrigPoint {
    double sHi, sLo, cHi, cLo;
};
inline constexpr int kTrigSteps = 256;
inline constexpr int kTrigPoints = 203;
extern const TrigPoint kTrig[kTrigPoints];

} // namespace rangeconv::double_double
