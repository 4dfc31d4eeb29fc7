/*
 * Gives the rest of the program one 128-bit unsigned type and four helpers to build it, split it
 * and multiply into it, whichever branch of the #if is compiled. Code that goes through
 * makeUInt128, high64, low64 and mul64x64 needs no knowledge of which form it has. In the pair
 * form, arithmetic wraps modulo 2^128 like the native type, and carries and borrows are passed by
 * hand from the low word to the high one.
 */
#pragma once
// 128-bit unsigned arithmetic: the compiler's own type where it has one, else a pair of
// 64-bit words with the same operators, so that one source serves every target.
// RANGECONV_PORTABLE_MATH chooses the pair everywhere, so that x86-64 can test it.

#include <bit>
#include <cstdint>

namespace rangeconv {

#if defined(__SIZEOF_INT128__) && !defined(RANGECONV_PORTABLE_MATH)

__extension__ typedef unsigned __int128 UInt128;

inline constexpr UInt128 makeUInt128(std::uint64_t hi, std::uint64_t lo) {
    return (static_cast<UInt128>(hi) << 64) | lo;
}
inline constexpr std::uint64_t high64(UInt128 v) {
    return static_cast<std::uint64_t>(v >> 64);
}
inline constexpr std::uint64_t low64(UInt128 v) {
    return static_cast<std::uint64_t>(v);
}
inline constexpr UInt128 mul64x64(std::uint64_t a, std::uint64_t b) {
    // One operand is widened before multiplying; a * b alone would wrap at 64 bits and lose the
    // upper half.
    return static_cast<UInt128>(a) * b;
}

#else

class UInt128 {
  public:
    constexpr UInt128() = default;
    constexpr UInt128(std::uint64_t lo) : lo_(lo) {} // NOLINT: as the native type converts
    constexpr UInt128(std::uint64_t hi, std::uint64_t lo) : hi_(hi), lo_(lo) {}

    // Keeps the low word and drops the high one, as a cast of the native type does.
    constexpr explicit operator std::uint64_t() const { return lo_; }
    constexpr explicit operator bool() const { return (hi_ | lo_) != 0; }
    constexpr std::uint64_t hi() const { return hi_; }
    constexpr std::uint64_t lo() const { return lo_; }

    friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
        const std::uint64_t lo = a.lo_ + b.lo_;
        // An unsigned sum that wrapped is smaller than either operand, so the comparison is the
        // carry: low words 2^64 - 1 and 1 give 0, and 0 < 2^64 - 1 adds 1 to the high word.
        return {a.hi_ + b.hi_ + (lo < a.lo_), lo};
    }
    friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
        // The low words borrow from the high one exactly when a's is the smaller: 2^64 - 1 comes
        // out as {0, 2^64 - 1}.
        return {a.hi_ - b.hi_ - (a.lo_ < b.lo_), a.lo_ - b.lo_};
    }
    friend constexpr UInt128 operator-(UInt128 a) { return UInt128() - a; }
    friend constexpr UInt128 operator~(UInt128 a) { return {~a.hi_, ~a.lo_}; }
    friend constexpr UInt128 operator&(UInt128 a, UInt128 b) {
        return {a.hi_ & b.hi_, a.lo_ & b.lo_};
    }
    friend constexpr UInt128 operator|(UInt128 a, UInt128 b) {
        return {a.hi_ | b.hi_, a.lo_ | b.lo_};
    }
    friend constexpr UInt128 operator^(UInt128 a, UInt128 b) {
        return {a.hi_ ^ b.hi_, a.lo_ ^ b.lo_};
    }
    // Shifts by 0 to 127, as for the native type.
    friend constexpr UInt128 operator<<(UInt128 a, int s) {
        // Zero needs its own case: the last line would shift a word by 64 - 0 = 64, which is
        // undefined in C++.
        if (s == 0)
            return a;
        if (s >= 64)
            return {a.lo_ << (s - 64), 0};
        return {(a.hi_ << s) | (a.lo_ >> (64 - s)), a.lo_ << s};
    }
    friend constexpr UInt128 operator>>(UInt128 a, int s) {
        if (s == 0)
            return a;
        if (s >= 64)
            return {0, a.hi_ >> (s - 64)};
        return {a.hi_ >> s, (a.lo_ >> s) | (a.hi_ << (64 - s))};
    }
    friend constexpr UInt128 operator*(UInt128 a, UInt128 b) {
        UInt128 p = product(a.lo_, b.lo_);
        // The cross products count only from bit 64 up, so their low 64 bits go into the high
        // word. a.hi_ * b.hi_ starts at bit 128 and drops out.
        p.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return p;
    }
    friend constexpr bool operator==(UInt128 a, UInt128 b) = default;
    friend constexpr bool operator<(UInt128 a, UInt128 b) {
        return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
    }
    friend constexpr bool operator>(UInt128 a, UInt128 b) { return b < a; }
    friend constexpr bool operator<=(UInt128 a, UInt128 b) { return !(b < a); }
    friend constexpr bool operator>=(UInt128 a, UInt128 b) { return !(a < b); }

    constexpr UInt128& operator+=(UInt128 b) { return *this = *this + b; }
    constexpr UInt128& operator-=(UInt128 b) { return *this = *this - b; }
    constexpr UInt128& operator*=(UInt128 b) { return *this = *this * b; }
    constexpr UInt128& operator&=(UInt128 b) { return *this = *this & b; }
    constexpr UInt128& operator|=(UInt128 b) { return *this = *this | b; }
    constexpr UInt128& operator<<=(int s) { return *this = *this << s; }
    constexpr UInt128& operator>>=(int s) { return *this = *this >> s; }
    constexpr UInt128& operator++() { return *this += 1; }

    // The full product of two 64-bit words, from 32-bit halves.
    static constexpr UInt128 product(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // Collects what lands on bits 32 to 63. Three terms below 2^32 cannot overflow the word,
        // and what exceeds 32 bits is carried upwards below. For a = b = 2^64 - 1 the terms are
        // 2^32 - 2, 1 and 1, so mid is 2^32: it carries 1, and the result is {2^64 - 2, 1}.
        const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
    }

  private:
    std::uint64_t hi_ = 0;
    std::uint64_t lo_ = 0;
};

inline constexpr UInt128 makeUInt128(std::uint64_t hi, std::uint64_t lo) {
    return {hi, lo};
}
inline constexpr std::uint64_t high64(UInt128 v) {
    return v.hi();
}
inline constexpr std::uint64_t low64(UInt128 v) {
    return v.lo();
}
inline constexpr UInt128 mul64x64(std::uint64_t a, std::uint64_t b) {
    return UInt128::product(a, b);
}

#endif

/// Leading zero bits, 128 for 0.
inline constexpr int countlZero(UInt128 v) {
    // std::countl_zero of a zero word is 64, so a value of 0 gives 64 + 64; a value of 1 gives 64
    // + 63 = 127.
    return high64(v) ? std::countl_zero(high64(v)) : 64 + std::countl_zero(low64(v));
}

} // namespace rangeconv
