#include "portable/soft_quad.h"

#include <bit>
#include <utility>

namespace rangeconv {
namespace {

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7fff;
constexpr int kPrecision = 113;
constexpr std::uint64_t kSign = 1ULL << 63;
constexpr std::uint64_t kQuietHigh = 1ULL << 47;
constexpr std::uint64_t kFractionHigh = (1ULL << 48) - 1;

enum class Kind { zero, finite, infinite, nan };

// A finite value is significand 2^exponent with the significand's top bit at bit 112, also for
// subnormals; a NaN keeps its raw fraction in the significand.
struct Unpacked {
    Kind kind;
    bool negative;
    int exponent;
    UInt128 significand;
};

Unpacked unpack(SoftQuad q) {
    const std::uint64_t hi = q.highBits();
    const bool negative = (hi >> 63) != 0;
    const int field = static_cast<int>((hi >> 48) & kMaxField);
    const UInt128 fraction = makeUInt128(hi & kFractionHigh, q.lowBits());
    if (field == kMaxField)
        return {fraction ? Kind::nan : Kind::infinite, negative, 0, fraction};
    if (field == 0) {
        if (!fraction)
            return {Kind::zero, negative, 0, fraction};
        const int shift = countlZero(fraction) - 15;
        return {Kind::finite, negative, 1 - kBias - 112 - shift, fraction << shift};
    }
    return {Kind::finite, negative, field - kBias - 112, fraction | (UInt128(1) << 112)};
}

SoftQuad withSign(bool negative, UInt128 magnitude) {
    return SoftQuad::fromBits(high64(magnitude) | (negative ? kSign : 0), low64(magnitude));
}
SoftQuad infinity(bool negative) {
    return withSign(negative, UInt128(kMaxField) << 112);
}
SoftQuad defaultNan() {
    return SoftQuad::fromBits(kSign | (0x7fffULL << 48) | kQuietHigh, 0);
}

// The bits without sign of the nearest value to significand 2^exponent (significand != 0) in a
// format of the given precision: the biased exponent above the fraction, so that a carry out
// of the fraction steps the exponent, and a subnormal's carry makes the smallest normal. Bits
// dropped before must be folded into the significand's lowest bit (sticky), which must stay
// below the half-ulp bit once the significand is moved up to bit 127.
UInt128 roundMagnitude(UInt128 significand, int exponent, int precision, int bias, int maxField) {
    const int lz = countlZero(significand);
    significand <<= lz;
    exponent -= lz;
    const int field = exponent + 127 + bias; // of the leading bit, were the result normal
    if (field >= maxField)
        return UInt128(static_cast<std::uint64_t>(maxField)) << (precision - 1);
    if (field < 1 - precision)
        return 0; // under half the smallest subnormal
    int shift = 128 - precision;
    if (field < 1)
        shift += 1 - field;
    const UInt128 half = UInt128(1) << 127;
    UInt128 kept;
    if (shift == 128) {
        kept = significand > half ? 1 : 0;
    } else {
        kept = significand >> shift;
        const UInt128 rest = significand - (kept << shift);
        const UInt128 halfUlp = UInt128(1) << (shift - 1);
        if (rest > halfUlp || (rest == halfUlp && (low64(kept) & 1)))
            ++kept;
    }
    if (field < 1)
        return kept;
    // from the largest exponent the carry lands exactly on the infinity's bits
    return (UInt128(static_cast<std::uint64_t>(field - 1)) << (precision - 1)) + kept;
}

SoftQuad packed(bool negative, UInt128 significand, int exponent) {
    return withSign(negative, roundMagnitude(significand, exponent, kPrecision, kBias, kMaxField));
}

SoftQuad quieted(SoftQuad q) {
    return SoftQuad::fromBits(q.highBits() | kQuietHigh, q.lowBits());
}
// libgcc's choice on x86, as the x87 chooses: the larger fraction wins, a tie goes to the first
// operand of + and * and to the second of - and /.
SoftQuad chosenNan(SoftQuad a, const Unpacked& ua, SoftQuad b, const Unpacked& ub,
                   bool firstOnTie) {
    if (ua.kind != Kind::nan)
        return quieted(b);
    if (ub.kind != Kind::nan)
        return quieted(a);
    if (ua.significand > ub.significand || (ua.significand == ub.significand && firstOnTie))
        return quieted(a);
    return quieted(b);
}

// v to within a relative 2^-52
double approximate(UInt128 v) {
    return static_cast<double>(high64(v)) * 0x1p64 + static_cast<double>(low64(v));
}
// v w modulo 2^128
UInt128 timesWord(UInt128 v, std::uint64_t w) {
    return mul64x64(low64(v), w) + makeUInt128(high64(v) * w, 0);
}

SoftQuad fromInteger(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0)
        return SoftQuad();
    return packed(negative, magnitude, 0);
}

} // namespace

SoftQuad::SoftQuad(double x) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    const bool negative = (b >> 63) != 0;
    const int field = static_cast<int>((b >> 52) & 0x7ff);
    const std::uint64_t fraction = b & ((1ULL << 52) - 1);
    if (field == 0x7ff) {
        *this = fraction ? fromBits((b & kSign) | (0x7fffULL << 48) | kQuietHigh | (fraction >> 4),
                                    fraction << 60)
                         : infinity(negative);
    } else if (field == 0 && fraction == 0) {
        *this = fromBits(b & kSign, 0);
    } else {
        const std::uint64_t significand = field ? fraction | (1ULL << 52) : fraction;
        *this = packed(negative, significand, (field ? field : 1) - 1075);
    }
}

SoftQuad::SoftQuad(int v) : SoftQuad(static_cast<long long>(v)) {}
SoftQuad::SoftQuad(long v) : SoftQuad(static_cast<long long>(v)) {}
SoftQuad::SoftQuad(long long v)
    : SoftQuad(fromInteger(v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v)
                                        : static_cast<std::uint64_t>(v))) {}
SoftQuad::SoftQuad(unsigned v) : SoftQuad(static_cast<unsigned long long>(v)) {}
SoftQuad::SoftQuad(unsigned long v) : SoftQuad(static_cast<unsigned long long>(v)) {}
SoftQuad::SoftQuad(unsigned long long v) : SoftQuad(fromInteger(false, v)) {}
SoftQuad::SoftQuad(UInt128 v) {
    if (v)
        *this = packed(false, v, 0);
}

SoftQuad SoftQuad::fromParts(bool negative, std::uint64_t significand, int exponent) {
    if (significand == 0)
        return fromBits(negative ? kSign : 0, 0);
    // beyond these every value is infinite or zero, and the sums below cannot overflow
    constexpr int kLimit = 1 << 20;
    exponent = exponent > kLimit ? kLimit : exponent < -kLimit ? -kLimit : exponent;
    return packed(negative, significand, exponent);
}

SoftQuad::operator double() const {
    const Unpacked u = unpack(*this);
    const std::uint64_t sign = u.negative ? kSign : 0;
    switch (u.kind) {
    case Kind::nan:
        return std::bit_cast<double>(sign | (0x7ffULL << 52) | (1ULL << 51) |
                                     low64(u.significand >> 60));
    case Kind::infinite:
        return std::bit_cast<double>(sign | (0x7ffULL << 52));
    case Kind::zero:
        return std::bit_cast<double>(sign);
    case Kind::finite:
        break;
    }
    return std::bit_cast<double>(sign |
                                 low64(roundMagnitude(u.significand, u.exponent, 53, 1023, 0x7ff)));
}

SoftQuad SoftQuad::sum(SoftQuad a, SoftQuad b, bool subtract) {
    Unpacked ua = unpack(a), ub = unpack(b);
    if (ua.kind == Kind::nan || ub.kind == Kind::nan)
        return chosenNan(a, ua, b, ub, !subtract);
    ub.negative ^= subtract;
    if (ua.kind == Kind::infinite) {
        if (ub.kind == Kind::infinite && ua.negative != ub.negative)
            return defaultNan();
        return infinity(ua.negative);
    }
    if (ub.kind == Kind::infinite)
        return infinity(ub.negative);
    if (ub.kind == Kind::zero) {
        if (ua.kind == Kind::zero) // -0 only from two negative zeros
            return fromBits(ua.negative && ub.negative ? kSign : 0, 0);
        return a;
    }
    if (ua.kind == Kind::zero)
        return subtract ? -b : b;
    if (ua.exponent < ub.exponent)
        std::swap(ua, ub);
    // Two bits of headroom for the carry, ten below the last bit for rounding. What an aligned
    // significand loses is folded into its lowest bit: the rounding only asks whether it was 0.
    UInt128 big = ua.significand << 12, small = ub.significand << 12;
    const int distance = ua.exponent - ub.exponent;
    if (distance > 125) {
        small = 1;
    } else if (distance > 0) {
        const UInt128 lost = small & ((UInt128(1) << distance) - 1);
        small = (small >> distance) | UInt128(lost ? 1 : 0);
    }
    const int exponent = ua.exponent - 12;
    if (ua.negative == ub.negative)
        return packed(ua.negative, big + small, exponent);
    if (big == small)
        return SoftQuad();
    return big > small ? packed(ua.negative, big - small, exponent)
                       : packed(ub.negative, small - big, exponent);
}

SoftQuad SoftQuad::product(SoftQuad a, SoftQuad b) {
    const Unpacked ua = unpack(a), ub = unpack(b);
    if (ua.kind == Kind::nan || ub.kind == Kind::nan)
        return chosenNan(a, ua, b, ub, true);
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinite || ub.kind == Kind::infinite) {
        if (ua.kind == Kind::zero || ub.kind == Kind::zero)
            return defaultNan();
        return infinity(negative);
    }
    if (ua.kind == Kind::zero || ub.kind == Kind::zero)
        return fromBits(negative ? kSign : 0, 0);
    // The 226-bit product of the significands, each moved up to bit 127: its upper half keeps
    // 127 or 128 bits and the lower half folds into a sticky bit.
    const UInt128 x = ua.significand << 15, y = ub.significand << 15;
    const std::uint64_t x1 = high64(x), x0 = low64(x), y1 = high64(y), y0 = low64(y);
    const UInt128 p00 = mul64x64(x0, y0), p01 = mul64x64(x0, y1);
    const UInt128 p10 = mul64x64(x1, y0), p11 = mul64x64(x1, y1);
    const UInt128 middle = UInt128(high64(p00)) + low64(p01) + low64(p10);
    const UInt128 upper = p11 + high64(p01) + high64(p10) + high64(middle);
    const bool sticky = (low64(p00) | low64(middle)) != 0;
    return packed(negative, upper | UInt128(sticky ? 1 : 0), ua.exponent + ub.exponent + 98);
}

SoftQuad SoftQuad::quotient(SoftQuad a, SoftQuad b) {
    const Unpacked ua = unpack(a), ub = unpack(b);
    if (ua.kind == Kind::nan || ub.kind == Kind::nan)
        return chosenNan(a, ua, b, ub, false);
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinite)
        return ub.kind == Kind::infinite ? defaultNan() : infinity(negative);
    if (ub.kind == Kind::infinite)
        return fromBits(negative ? kSign : 0, 0);
    if (ub.kind == Kind::zero)
        return ua.kind == Kind::zero ? defaultNan() : infinity(negative);
    if (ua.kind == Kind::zero)
        return fromBits(negative ? kSign : 0, 0);
    // Long division: the quotient's leading 1, then digits of 48, 48 and 19 bits, 116 in all
    // with a sticky bit from the remainder. Each digit is estimated in double (to within one:
    // under 2^-50 relative error on a digit under 2^48) and made exact by the remainder, whose
    // value then stays within one divisor of the range [0, divisor): so its low 128 bits alone
    // give it, and no product needs more.
    UInt128 remainder = ua.significand;
    const UInt128 divisor = ub.significand;
    int exponent = ua.exponent - ub.exponent;
    if (remainder < divisor) {
        remainder <<= 1;
        --exponent;
    }
    remainder -= divisor;
    UInt128 q = 1;
    const double reciprocal = 1 / approximate(divisor);
    for (const int bits : {48, 48, 19}) {
        auto digit = static_cast<std::uint64_t>(approximate(remainder) * reciprocal *
                                                static_cast<double>(1ULL << bits));
        remainder = (remainder << bits) - timesWord(divisor, digit);
        while (high64(remainder) >> 63) { // negative: the estimate was over
            --digit;
            remainder += divisor;
        }
        while (remainder >= divisor) {
            ++digit;
            remainder -= divisor;
        }
        q = (q << bits) + digit;
    }
    return packed(negative, q | UInt128(remainder ? 1 : 0), exponent - (kPrecision + 2));
}

} // namespace rangeconv
