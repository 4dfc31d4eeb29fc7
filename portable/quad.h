#pragma once
// IEEE binary128 (113-bit significand, round to nearest even), the exact functions' slow path
// arithmetic: __float128 on x86 and long double on aarch64 (both libgcc's soft-float), and a
// software type of our own where the compiler has neither (SoftQuad, portable/soft_quad.h).
// RANGECONV_PORTABLE_MATH chooses the software type on x86 too.

#include <cstdint>
#include <cstring>

#if defined(__SIZEOF_FLOAT128__) && !defined(RANGECONV_PORTABLE_MATH)
#define RANGECONV_NATIVE_QUAD 1
namespace rangeconv {
__extension__ typedef __float128 Quad;
}
#elif __LDBL_MANT_DIG__ == 113 && !defined(RANGECONV_PORTABLE_MATH)
#define RANGECONV_NATIVE_QUAD 1
namespace rangeconv {
using Quad = long double;
}
#else
#include "portable/soft_quad.h"
namespace rangeconv {
using Quad = SoftQuad;
}
#endif

namespace rangeconv {

/// The 128 bits of a binary128 value: sign, 15-bit biased exponent and the top 48 bits of
/// the fraction in hi, the other 64 fraction bits in lo.
struct QuadBits {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

#ifdef RANGECONV_NATIVE_QUAD
inline QuadBits quadBits(Quad q) {
    static_assert(sizeof(Quad) == 16);
    std::uint64_t w[2];
    std::memcpy(w, &q, sizeof w);
    return {w[1], w[0]}; // little-endian on every target built for
}
inline Quad quadFromBits(QuadBits b) {
    const std::uint64_t w[2] = {b.lo, b.hi};
    Quad q;
    std::memcpy(&q, w, sizeof q);
    return q;
}
#else
inline QuadBits quadBits(Quad q) {
    return {q.highBits(), q.lowBits()};
}
inline Quad quadFromBits(QuadBits b) {
    return Quad::fromBits(b.hi, b.lo);
}
#endif

} // namespace rangeconv
