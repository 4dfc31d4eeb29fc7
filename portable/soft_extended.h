#pragma once
// The x87's 80-bit extended format in software, for processors without one: a 64-bit
// significand with an explicit top bit, a 15-bit exponent, round to nearest even, gradual
// underflow through the x87's denormals, and the x87's NaNs. Every result has the bits that
// long double gives on x86-64 Linux (64-bit precision control). Only integer arithmetic
// decides a result, so the bits are the same on every processor; the division's quotient
// estimate uses doubles, but an exact remainder corrects it.

#include "portable/extended_parts.h"
#include "portable/uint128.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace rangeconv {

class SoftExtended {
  public:
    /// +0.
    constexpr SoftExtended() = default;
    // Not explicit: every double, and every integer of 64 bits or fewer, has an exact value,
    // as for long double.
    constexpr SoftExtended(double d) { *this = fromDouble(d); } // NOLINT
    constexpr SoftExtended(int v) : SoftExtended(static_cast<long long>(v)) {}
    constexpr SoftExtended(long v) : SoftExtended(static_cast<long long>(v)) {}
    constexpr SoftExtended(long long v) {
        *this = fromMagnitude(v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v)
                                           : static_cast<std::uint64_t>(v));
    }
    constexpr SoftExtended(unsigned v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    constexpr SoftExtended(unsigned long v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    constexpr SoftExtended(unsigned long long v) { *this = fromMagnitude(false, v); }

    /// The value rounded once to the nearest double, ties to even; subnormal doubles and
    /// overflow to infinity as the x87 stores them. A NaN keeps its sign and the top of its
    /// payload, quieted.
    constexpr explicit operator double() const { return std::bit_cast<double>(toDoubleBits()); }

    /// The value with the x87's memory layout: sign and biased exponent, and the 64-bit
    /// significand with its explicit top bit. Only the encodings the x87's arithmetic
    /// produces are meant: no unnormals or pseudo-denormals, whose top bit contradicts the
    /// exponent.
    static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended x;
        x.se_ = signExponent;
        x.m_ = significand;
        return x;
    }
    constexpr std::uint16_t signExponent() const { return se_; }
    constexpr std::uint64_t significand() const { return m_; }

    constexpr SoftExtended operator-() const { return fromBits(se_ ^ kSign, m_); }
    constexpr SoftExtended operator+() const { return *this; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        return add(a, b, b.se_);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
        return add(a, b, static_cast<std::uint16_t>(b.se_ ^ kSign));
    }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        const std::uint16_t sign = (a.se_ ^ b.se_) & kSign;
        const int ea = a.se_ & kField, eb = b.se_ & kField;
        if (isOrdinary(ea, a.m_) && isOrdinary(eb, b.m_)) [[likely]]
            return multiply(sign, ea, a.m_, eb, b.m_);
        return multiplySpecial(a, b, sign);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
        const std::uint16_t sign = (a.se_ ^ b.se_) & kSign;
        const int ea = a.se_ & kField, eb = b.se_ & kField;
        if (isOrdinary(ea, a.m_) && isOrdinary(eb, b.m_)) [[likely]]
            return divide(sign, ea, a.m_, eb, b.m_);
        return divideSpecial(a, b, sign);
    }

    constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN())
            return false;
        return (a.se_ == b.se_ && a.m_ == b.m_) || (a.isZero() && b.isZero());
    }
    friend constexpr bool operator<(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN() || (a.isZero() && b.isZero()))
            return false;
        const bool na = a.se_ & kSign, nb = b.se_ & kSign;
        if (na != nb)
            return na;
        return na ? magnitudeLess(b, a) : magnitudeLess(a, b);
    }
    friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  private:
    static constexpr std::uint16_t kSign = 0x8000;
    static constexpr int kField = 0x7fff; // the exponent of infinities and NaNs
    static constexpr int kBias = 16383;
    static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;
    // The x87's "real indefinite", the result of every invalid operation.
    static constexpr std::uint64_t kIndefinite = kTop | kQuiet;

    constexpr bool isNaN() const { return (se_ & kField) == kField && (m_ << 1) != 0; }
    constexpr bool isInf() const { return (se_ & kField) == kField && (m_ << 1) == 0; }
    constexpr bool isZero() const { return (se_ & kField) == 0 && m_ == 0; }

    // Normal and finite: the case the fast paths take.
    static constexpr bool isOrdinary(int field, std::uint64_t m) {
        return static_cast<unsigned>(field - 1) < static_cast<unsigned>(kField - 1) && (m >> 63);
    }

    static constexpr bool magnitudeLess(SoftExtended a, SoftExtended b) {
        const int ea = a.se_ & kField, eb = b.se_ & kField;
        return ea != eb ? ea < eb : a.m_ < b.m_;
    }

    static constexpr SoftExtended make(std::uint16_t sign, int field, std::uint64_t m) {
        return fromBits(static_cast<std::uint16_t>(sign | field), m);
    }
    static constexpr SoftExtended infinity(std::uint16_t sign) { return make(sign, kField, kTop); }
    static constexpr SoftExtended indefinite() { return make(kSign, kField, kIndefinite); }

    // A NaN result from NaN operands, by the x87's rule: a quiet one before a signalling one,
    // else the larger significand, quieted; equal significands give the one with the positive
    // sign.
    static constexpr SoftExtended propagateNaN(SoftExtended a, SoftExtended b) {
        SoftExtended r = a;
        if (!a.isNaN())
            r = b;
        else if (b.isNaN()) {
            const bool qa = a.m_ & kQuiet, qb = b.m_ & kQuiet;
            if (qa != qb)
                r = qa ? a : b;
            else if (a.m_ != b.m_)
                r = a.m_ > b.m_ ? a : b;
            else
                r = (a.se_ & kSign) ? b : a;
        }
        r.m_ |= kQuiet;
        return r;
    }

    // A finite nonzero value as a significand with its top bit set and the biased exponent it
    // would have, below 1 for denormals.
    static constexpr int normalize(int field, std::uint64_t& m) {
        if (m >> 63)
            return field ? field : 1;
        const int shift = std::countl_zero(m);
        m <<= shift;
        return (field ? field : 1) - shift;
    }

    // m 2^(e - kBias - 63) with the bits below m in rest (the first of them in rest's top
    // bit), rounded to the format: to nearest even, with gradual underflow and overflow to
    // infinity. m has its top bit set.
    static constexpr SoftExtended round(std::uint16_t sign, int e, std::uint64_t m,
                                        std::uint64_t rest) {
        if (e >= 1) [[likely]] {
            if (rest > kTop || (rest == kTop && (m & 1))) {
                if (++m == 0) {
                    m = kTop;
                    ++e;
                }
            }
            if (e >= kField)
                return infinity(sign);
            return make(sign, e, m);
        }
        // Denormalized first, then rounded once: the x87 with underflow masked.
        const int shift = 1 - e;
        if (shift < 64) {
            rest = (m << (64 - shift)) | (rest != 0);
            m >>= shift;
        } else {
            rest = shift == 64 ? (m | (rest != 0)) : 1;
            m = 0;
        }
        if (rest > kTop || (rest == kTop && (m & 1)))
            ++m; // may reach the smallest normal, whose field is 1
        return make(sign, static_cast<int>(m >> 63), m);
    }

    static constexpr SoftExtended add(SoftExtended a, SoftExtended b, std::uint16_t bse) {
        int ea = a.se_ & kField, eb = bse & kField;
        std::uint64_t ma = a.m_, mb = b.m_;
        std::uint16_t sa = a.se_ & kSign, sb = bse & kSign;
        if (!(isOrdinary(ea, ma) && isOrdinary(eb, mb))) [[unlikely]] {
            if (ea == kField || eb == kField) {
                if (a.isNaN() || b.isNaN())
                    return propagateNaN(a, b);
                if (ea == kField && eb == kField)
                    return sa == sb ? a : indefinite();
                return ea == kField ? a : make(sb, kField, kTop);
            }
            if (mb == 0)
                return ma == 0 ? make(sa & sb, 0, 0) : a;
            if (ma == 0)
                return make(sb, eb, mb);
            ea = normalize(ea, ma);
            eb = normalize(eb, mb);
        }
        if (ea < eb || (ea == eb && ma < mb)) {
            std::swap(ea, eb);
            std::swap(ma, mb);
            std::swap(sa, sb);
        }
        const int d = ea - eb;
        const UInt128 big = makeUInt128(ma, 0);
        UInt128 small;
        if (d < 64)
            small = makeUInt128(mb >> d, d ? mb << (64 - d) : 0);
        else if (d < 128)
            small = makeUInt128(0, (mb >> (d - 64)) | (d > 64 && (mb << (128 - d)) != 0));
        else
            small = makeUInt128(0, 1); // below every bit that can decide the rounding
        if (sa == sb) {
            const UInt128 sum = big + small;
            if (sum < big) { // carried out of 128 bits
                const std::uint64_t hi = high64(sum), lo = low64(sum);
                return round(sa, ea + 1, kTop | (hi >> 1), (hi << 63) | (lo >> 1) | (lo & 1));
            }
            return round(sa, ea, high64(sum), low64(sum));
        }
        UInt128 diff = big - small;
        if (!diff)
            return SoftExtended(); // exact cancellation gives +0 when rounding to nearest
        const int shift = countlZero(diff);
        diff <<= shift;
        return round(sa, ea - shift, high64(diff), low64(diff));
    }

    static constexpr SoftExtended multiply(std::uint16_t sign, int ea, std::uint64_t ma, int eb,
                                           std::uint64_t mb) {
        const UInt128 p = mul64x64(ma, mb);
        const std::uint64_t hi = high64(p), lo = low64(p);
        if (hi >> 63)
            return round(sign, ea + eb - kBias + 1, hi, lo);
        return round(sign, ea + eb - kBias, (hi << 1) | (lo >> 63), lo << 1);
    }

    static constexpr SoftExtended multiplySpecial(SoftExtended a, SoftExtended b,
                                                  std::uint16_t sign) {
        if (a.isNaN() || b.isNaN())
            return propagateNaN(a, b);
        if (a.isInf() || b.isInf())
            return a.isZero() || b.isZero() ? indefinite() : infinity(sign);
        if (a.isZero() || b.isZero())
            return make(sign, 0, 0);
        std::uint64_t ma = a.m_, mb = b.m_;
        const int ea = normalize(a.se_ & kField, ma), eb = normalize(b.se_ & kField, mb);
        return multiply(sign, ea, ma, eb, mb);
    }

    // floor(x 2^64 / d) and the remainder, for x < d and d with its top bit set. A quotient
    // estimate from doubles, a second one from the exact remainder, then the exact
    // correction. Only signed conversions of integers below 2^53 are used: single instructions.
    static constexpr std::uint64_t quotient(std::uint64_t x, std::uint64_t d, std::uint64_t& r) {
        const double reciprocal = 1.0 / static_cast<double>(static_cast<std::int64_t>(d >> 11));
        // x/d 2^53, off by a few units.
        const double estimate =
            static_cast<double>(static_cast<std::int64_t>(x >> 11)) * (reciprocal * 0x1p53);
        std::uint64_t q = static_cast<std::uint64_t>(
                              static_cast<std::int64_t>(estimate < 0x1p53 ? estimate : 0x1p53 - 1))
                          << 11;
        const UInt128 n = makeUInt128(x, 0);
        // A few thousand d at most, either way: as a signed number its high word is small.
        UInt128 rem = n - mul64x64(q, d);
        const double scaled = static_cast<double>(static_cast<std::int64_t>(high64(rem))) * 0x1p53 +
                              static_cast<double>(static_cast<std::int64_t>(low64(rem) >> 11));
        q += static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled * reciprocal));
        rem = n - mul64x64(q, d); // now off by one d at most
        const std::uint64_t under = 0 - (high64(rem) >> 63);
        q += under;
        rem += d & under;
        const std::uint64_t over = 0 - static_cast<std::uint64_t>(rem >= d);
        q -= over;
        rem -= d & over;
        // Never taken: the bounds above are wide enough.
        while (high64(rem) >> 63) {
            --q;
            rem += d;
        }
        while (rem >= d) {
            ++q;
            rem -= d;
        }
        r = low64(rem);
        return q;
    }

    // quotientOf(x, r) is floor(x 2^64 / mb) with the remainder in r, for x < mb.
    template <class Quotient>
    static constexpr SoftExtended divide(std::uint16_t sign, int ea, std::uint64_t ma, int eb,
                                         std::uint64_t mb, const Quotient& quotientOf) {
        std::uint64_t r = 0;
        if (ma >= mb) {
            // ma/mb in [1, 2): the quotient's top bit is known, the next 64 come from ma - mb.
            const std::uint64_t q = quotientOf(ma - mb, r);
            return round(sign, ea - eb + kBias, kTop | (q >> 1), (q << 63) | (r != 0));
        }
        // ma/mb in (1/2, 1): 64 bits from the quotient, one more from the remainder.
        const std::uint64_t q = quotientOf(ma, r);
        const bool half = r >= mb - r;
        const bool sticky = half ? r != mb - r : r != 0;
        return round(sign, ea - eb + kBias - 1, q, (half ? kTop : 0) | sticky);
    }
    static constexpr SoftExtended divide(std::uint16_t sign, int ea, std::uint64_t ma, int eb,
                                         std::uint64_t mb) {
        return divide(sign, ea, ma, eb, mb,
                      [mb](std::uint64_t x, std::uint64_t& r) { return quotient(x, mb, r); });
    }

    static constexpr SoftExtended divideSpecial(SoftExtended a, SoftExtended b,
                                                std::uint16_t sign) {
        if (a.isNaN() || b.isNaN())
            return propagateNaN(a, b);
        if (a.isInf())
            return b.isInf() ? indefinite() : infinity(sign);
        if (b.isInf())
            return make(sign, 0, 0);
        if (b.isZero())
            return a.isZero() ? indefinite() : infinity(sign);
        if (a.isZero())
            return make(sign, 0, 0);
        std::uint64_t ma = a.m_, mb = b.m_;
        const int ea = normalize(a.se_ & kField, ma), eb = normalize(b.se_ & kField, mb);
        return divide(sign, ea, ma, eb, mb);
    }

    static constexpr SoftExtended fromMagnitude(bool negative, std::uint64_t v) {
        const std::uint16_t sign = negative ? kSign : 0;
        if (v == 0)
            return make(sign, 0, 0);
        const int shift = std::countl_zero(v);
        return make(sign, kBias + 63 - shift, v << shift);
    }

    static constexpr SoftExtended fromDouble(double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        const std::uint16_t sign = (bits >> 63) ? kSign : 0;
        const int field = static_cast<int>(bits >> 52) & 0x7ff;
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field == 0x7ff) // a signalling NaN is quieted as it is loaded
            return make(sign, kField, kTop | (fraction << 11) | (fraction ? kQuiet : 0));
        if (field == 0) {
            if (fraction == 0)
                return make(sign, 0, 0);
            const int shift = std::countl_zero(fraction);
            return make(sign, kBias - 1022 + 11 - shift, fraction << shift);
        }
        return make(sign, field - 1023 + kBias, kTop | (fraction << 11));
    }

    constexpr std::uint64_t toDoubleBits() const {
        const std::uint64_t sign = static_cast<std::uint64_t>(se_ >> 15) << 63;
        const int field = se_ & kField;
        if (field == kField) {
            if (isInf())
                return sign | (std::uint64_t{0x7ff} << 52);
            return sign | (std::uint64_t{0x7ff} << 52) | (std::uint64_t{1} << 51) |
                   ((m_ >> 11) & ((std::uint64_t{1} << 52) - 1));
        }
        if (m_ == 0)
            return sign;
        std::uint64_t m = m_;
        const int e = normalize(field, m) - kBias; // the value is m 2^(e - 63)
        if (e > 1023)
            return sign | (std::uint64_t{0x7ff} << 52);
        // Adding the rounded significand with its top bit to the field below lets a carry
        // move into the exponent, up to infinity.
        if (e >= -1022) {
            const std::uint64_t rest = m & 0x7ff, kept = m >> 11;
            const bool up = rest > 0x400 || (rest == 0x400 && (kept & 1));
            return sign | ((static_cast<std::uint64_t>(e + 1022) << 52) + kept + up);
        }
        const int shift = 11 + (-1022 - e);
        if (shift > 64)
            return sign;
        if (shift == 64)
            return sign | (m > kTop);
        const std::uint64_t rest = m << (64 - shift), kept = m >> shift;
        const bool up = rest > kTop || (rest == kTop && (kept & 1));
        return sign | (kept + up);
    }

    friend class SoftDivisor;

    std::uint64_t m_ = 0;
    std::uint16_t se_ = 0;
};

/// A divisor for many divisions, its reciprocal worked out once: a / SoftDivisor(d) has the
/// bits of a / d, in about half the time.
class SoftDivisor {
  public:
    constexpr explicit SoftDivisor(SoftExtended d) : d_(d) {
        if (!SoftExtended::isOrdinary(d.se_ & SoftExtended::kField, d.m_))
            return; // every division by it takes the general path
        // floor((2^128 - 1) / m) - 2^64, from (2^64 - 1 - m) 2^64 + 2^64 - 1.
        std::uint64_t r = 0;
        std::uint64_t v = SoftExtended::quotient(~d.m_, d.m_, r);
        UInt128 rest = UInt128(r) + UInt128(~std::uint64_t{0});
        while (rest >= d.m_) {
            ++v;
            rest -= d.m_;
        }
        reciprocal_ = v;
        ordinary_ = true;
    }

    friend constexpr SoftExtended operator/(SoftExtended a, const SoftDivisor& b) {
        return divide(a, b);
    }

  private:
    static constexpr SoftExtended divide(SoftExtended a, const SoftDivisor& b) {
        const int ea = a.se_ & SoftExtended::kField;
        if (!b.ordinary_ || !SoftExtended::isOrdinary(ea, a.m_)) [[unlikely]]
            return a / b.d_;
        return SoftExtended::divide(
            (a.se_ ^ b.d_.se_) & SoftExtended::kSign, ea, a.m_, b.d_.se_ & SoftExtended::kField,
            b.d_.m_, [&b](std::uint64_t x, std::uint64_t& r) { return b.quotient(x, r); });
    }

    // floor(x 2^64 / m) for x < m: the reciprocal's estimate is at most 2 below.
    constexpr std::uint64_t quotient(std::uint64_t x, std::uint64_t& r) const {
        const std::uint64_t m = d_.m_;
        std::uint64_t q = x + high64(mul64x64(x, reciprocal_));
        UInt128 rem = makeUInt128(x, 0) - mul64x64(q, m);
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t over = 0 - static_cast<std::uint64_t>(rem >= m);
            q -= over;
            rem -= m & over;
        }
        while (rem >= m) { // never taken: the bound above
            ++q;
            rem -= m;
        }
        r = low64(rem);
        return q;
    }

    SoftExtended d_;
    std::uint64_t reciprocal_ = 0;
    bool ordinary_ = false;
};

/// As decompose(long double): the sign, (biased exponent or 1) - 16383 - 63 and the
/// significand as stored.
inline constexpr ExtendedParts decompose(SoftExtended x) {
    const int biased = x.signExponent() & 0x7fff;
    return {(x.signExponent() & 0x8000) != 0, (biased ? biased : 1) - 16383 - 63, x.significand()};
}

/// As compose(ExtendedParts) for long double: p must be representable.
inline constexpr SoftExtended composeSoft(ExtendedParts p) {
    int biased = p.exponent + 16383 + 63;
    if (p.significand == 0 || !(p.significand >> 63))
        biased = 0;
    return SoftExtended::fromBits(static_cast<std::uint16_t>((p.negative ? 0x8000 : 0) | biased),
                                  p.significand);
}

} // namespace rangeconv
