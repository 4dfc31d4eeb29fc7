#pragma once
// IEEE binary128 in software for compilers that have no 128-bit float (armhf): the same bits as
// libgcc's soft-float __float128 on x86 for every operation here, round to nearest even,
// subnormals, infinities and NaNs included. A NaN operand comes back quieted (of two, the one
// with the larger fraction); an invalid operation gives x86's default NaN, which is negative.
// Built on 64-bit words and UInt128 only: armhf has no __int128.

#include "portable/uint128.h"

#include <cstdint>

namespace rangeconv {

class SoftQuad {
  public:
    constexpr SoftQuad() = default;
    // Implicit, as the native type converts: exact for double and for the integer types.
    SoftQuad(double x);             // NOLINT
    SoftQuad(int v);                // NOLINT
    SoftQuad(long v);               // NOLINT
    SoftQuad(long long v);          // NOLINT
    SoftQuad(unsigned v);           // NOLINT
    SoftQuad(unsigned long v);      // NOLINT
    SoftQuad(unsigned long long v); // NOLINT
    /// Rounded to nearest even above 2^113.
    SoftQuad(UInt128 v); // NOLINT

    /// (-1)^negative significand 2^exponent, rounded to nearest even: exact for any 64-bit
    /// significand within the range, so it also builds constants that need more bits than a
    /// double literal holds.
    static SoftQuad fromParts(bool negative, std::uint64_t significand, int exponent);
    /// The value of the bits of QuadBits (portable/quad.h): sign, 15-bit biased exponent and
    /// 48 fraction bits in hi, the other 64 fraction bits in lo.
    static constexpr SoftQuad fromBits(std::uint64_t hi, std::uint64_t lo) {
        SoftQuad q;
        q.hi_ = hi;
        q.lo_ = lo;
        return q;
    }
    constexpr std::uint64_t highBits() const { return hi_; }
    constexpr std::uint64_t lowBits() const { return lo_; }

    /// Rounded once to nearest even: subnormal doubles, overflow to infinity, a NaN quieted
    /// with the top of its payload.
    explicit operator double() const;

    friend SoftQuad operator+(SoftQuad a, SoftQuad b) { return sum(a, b, false); }
    friend SoftQuad operator-(SoftQuad a, SoftQuad b) { return sum(a, b, true); }
    friend SoftQuad operator*(SoftQuad a, SoftQuad b) { return product(a, b); }
    friend SoftQuad operator/(SoftQuad a, SoftQuad b) { return quotient(a, b); }
    friend constexpr SoftQuad operator-(SoftQuad a) { return fromBits(a.hi_ ^ kSign, a.lo_); }
    friend constexpr SoftQuad operator+(SoftQuad a) { return a; }

    SoftQuad& operator+=(SoftQuad b) { return *this = *this + b; }
    SoftQuad& operator-=(SoftQuad b) { return *this = *this - b; }
    SoftQuad& operator*=(SoftQuad b) { return *this = *this * b; }
    SoftQuad& operator/=(SoftQuad b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered with everything, itself included; -0 == +0.
    friend constexpr bool operator==(SoftQuad a, SoftQuad b) {
        if (a.isNan() || b.isNan())
            return false;
        return (a.hi_ == b.hi_ && a.lo_ == b.lo_) || (a.isZero() && b.isZero());
    }
    friend constexpr bool operator!=(SoftQuad a, SoftQuad b) { return !(a == b); }
    friend constexpr bool operator<(SoftQuad a, SoftQuad b) {
        if (a.isNan() || b.isNan() || (a.isZero() && b.isZero()))
            return false;
        const bool an = a.hi_ >> 63, bn = b.hi_ >> 63;
        if (an != bn)
            return an;
        return an ? magnitudeLess(b, a) : magnitudeLess(a, b);
    }
    friend constexpr bool operator>(SoftQuad a, SoftQuad b) { return b < a; }
    friend constexpr bool operator<=(SoftQuad a, SoftQuad b) { return a < b || a == b; }
    friend constexpr bool operator>=(SoftQuad a, SoftQuad b) { return b < a || a == b; }

  private:
    static constexpr std::uint64_t kSign = 1ULL << 63;
    static constexpr std::uint64_t kMagnitude = ~kSign;
    static constexpr std::uint64_t kInfinityHigh = 0x7fffULL << 48;

    constexpr bool isNan() const {
        const std::uint64_t h = hi_ & kMagnitude;
        return h > kInfinityHigh || (h == kInfinityHigh && lo_ != 0);
    }
    constexpr bool isZero() const { return (hi_ & kMagnitude) == 0 && lo_ == 0; }
    // for values that are not NaN
    static constexpr bool magnitudeLess(SoftQuad a, SoftQuad b) {
        const std::uint64_t ah = a.hi_ & kMagnitude, bh = b.hi_ & kMagnitude;
        return ah != bh ? ah < bh : a.lo_ < b.lo_;
    }

    static SoftQuad sum(SoftQuad a, SoftQuad b, bool subtract);
    static SoftQuad product(SoftQuad a, SoftQuad b);
    static SoftQuad quotient(SoftQuad a, SoftQuad b);

    // The low word first, as the native type lies in memory on the little-endian targets.
    std::uint64_t lo_ = 0;
    std::uint64_t hi_ = 0;
};

} // namespace rangeconv
