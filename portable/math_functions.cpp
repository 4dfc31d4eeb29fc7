// The elementary functions the outputs depend on, computed by our own code so that every build
// and every CPU returns the same bits: each result is the exact function value rounded to
// nearest. Every target has the binary128 evaluation (Quad: libgcc's soft-float where the
// compiler has the type, our own elsewhere, the same IEEE arithmetic) with about 110 good bits.
// A fast estimate with a proven error bound may answer first, but only when both ends of its
// error interval round to the same double (for the extended sin and cos, a two-part estimate and
// the same extended value): then it is the value the binary128 path gives. Where there is an x87
// the estimates are its long double arithmetic, elsewhere pairs of doubles
// (double_double_fast_paths, extended_sincos). Linked in place of the C library's functions by
// --wrap (portable/CMakeLists.txt).

#include "portable/double_double_fast_paths.h"
#include "portable/extended.h"
#include "portable/extended_sincos.h"
#include "portable/quad.h"
#include "portable/uint128.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using rangeconv::countlZero;
using rangeconv::high64;
using rangeconv::low64;
using rangeconv::makeUInt128;
using rangeconv::mul64x64;
using rangeconv::Quad;
using rangeconv::QuadBits;
using rangeconv::quadBits;
using rangeconv::quadFromBits;
using rangeconv::UInt128;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- bits

inline std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}
inline double fromBits(std::uint64_t b) {
    return std::bit_cast<double>(b);
}
inline double fabsD(double x) {
    return fromBits(bits(x) & 0x7fffffffffffffffULL);
}
inline bool isFinite(double x) {
    return (bits(x) & 0x7ff0000000000000ULL) != 0x7ff0000000000000ULL;
}
inline bool isNan(double x) {
    return x != x;
}
inline bool signBit(double x) {
    return (bits(x) >> 63) != 0;
}
inline double copySign(double m, double s) {
    return fromBits((bits(m) & 0x7fffffffffffffffULL) | (bits(s) & 0x8000000000000000ULL));
}
inline double pow2d(int e) {
    return fromBits(static_cast<std::uint64_t>(e + 1023) << 52);
}

constexpr std::uint64_t kQuadFractionHigh = 0xffffffffffffULL; // the fraction's top 48 bits

inline Quad pow2q(int e) {
    return quadFromBits({static_cast<std::uint64_t>(e + 16383) << 48, 0});
}
// e with 2^e <= |q| < 2^(e+1), for normal q
inline int exponentQ(Quad q) {
    return static_cast<int>((quadBits(q).hi >> 48) & 0x7fff) - 16383;
}
inline Quad fabsQ(Quad q) {
    return q < Quad(0) ? -q : q;
}
// The nearest Quad to v, 2^127 <= v < 2^128, ties to even: as the compiler converts an integer.
inline Quad quadFromTop(UInt128 v) {
    UInt128 m = v >> 15;
    const std::uint64_t dropped = low64(v) & 0x7fff;
    if (dropped > 0x4000 || (dropped == 0x4000 && (low64(m) & 1)))
        m += 1;
    int exponent = 127;
    if (high64(m) >> 49) { // rounded up to 2^113
        m >>= 1;
        ++exponent;
    }
    return quadFromBits(
        {(static_cast<std::uint64_t>(exponent + 16383) << 48) | (high64(m) & kQuadFractionHigh),
         low64(m)});
}

// ---------------------------------------------------------------- binary128 constants

// Built from their bits: no literal wider than a double, which is all armhf's long double holds.
struct QConstants {
    Quad inv[72];  // 1/k
    Quad sinC[17]; // 1/((2k)(2k+1))
    Quad cosC[17]; // 1/((2k-1)(2k))
    Quad pio2;     // pi/2 to 113 bits
    Quad pio2Lo;   // pi/2 - pio2
    Quad ln2Hi;    // 100 bits: k * ln2Hi is exact for |k| < 2^13
    Quad ln2Lo;
    QConstants() {
        inv[0] = Quad(0);
        for (int k = 1; k < 72; ++k)
            inv[k] = Quad(1) / Quad(k);
        sinC[0] = cosC[0] = Quad(0);
        for (int k = 1; k < 17; ++k) {
            sinC[k] = Quad(1) / Quad((2 * k) * (2 * k + 1));
            cosC[k] = Quad(1) / Quad((2 * k - 1) * (2 * k));
        }
        pio2 = quadFromBits({0x3fff921fb54442d1ULL, 0x8469898cc51701b8ULL});
        pio2Lo = quadFromBits({0x3f8ccd129024e088ULL, 0xa67c000000000000ULL});
        ln2Hi = quadFromBits({0x3ffe62e42fefa39eULL, 0xf35793c767300000ULL});
        ln2Lo = quadFromBits({0x3f98f97b57a079a1ULL, 0x933a000000000000ULL});
    }
};
// Function-local, so that callers' static initialisers may already use the functions.
const QConstants& qc() {
    static const QConstants c;
    return c;
}

// Bits of 2/pi after the binary point, most significant first; enough for any extended value.
constexpr std::uint64_t kTwoOverPiBits[] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA,
};

// Bits tI0 .. tI0+63 of 2/pi (t1 is the first after the point); those before t1 are 0.
inline std::uint64_t twoOverPiBits(int i0) {
    const int b = i0 - 1;
    if (b <= -64)
        return 0;
    if (b < 0)
        return kTwoOverPiBits[0] >> (-b);
    const int j = b >> 6, sh = b & 63;
    if (sh == 0)
        return kTwoOverPiBits[j];
    return (kTwoOverPiBits[j] << sh) | (kTwoOverPiBits[j + 1] >> (64 - sh));
}

struct Reduced {
    Quad r;     // |r| <= pi/4
    unsigned n; // x = n pi/2 + r modulo 2 pi
};

// x = m 2^e > 0: x 2/pi modulo 4 from a 256-bit window of 2/pi (Payne and Hanek). Bits before
// the window only add multiples of 4; those after it change the remainder by under 2^-190.
Reduced reducePio2(std::uint64_t m, int e) {
    const int s = e - 2;
    std::uint64_t w[4];
    for (int k = 0; k < 4; ++k)
        w[k] = twoOverPiBits(s + 1 + 64 * k);
    std::uint64_t p[5]; // m * window; x 2/pi = p 2^-254 modulo 4
    UInt128 acc = 0;
    for (int k = 3; k >= 0; --k) {
        acc += mul64x64(m, w[k]);
        p[3 - k] = low64(acc);
        acc >>= 64;
    }
    unsigned n = static_cast<unsigned>(p[3] >> 62);
    UInt128 hi = makeUInt128(p[3] & ((1ULL << 62) - 1), p[2]);
    UInt128 lo = makeUInt128(p[1], p[0]);
    bool negative = false;
    if ((high64(hi) >> 61) & 1) { // fraction >= 1/2: round the quotient up
        ++n;
        negative = true;
        const UInt128 borrow = lo != UInt128(0) ? 1 : 0;
        lo = -lo;
        hi = (UInt128(1) << 126) - hi - borrow;
    }
    Reduced out{Quad(0), n & 3};
    int scale = -126;
    if (hi == UInt128(0)) {
        if (lo == UInt128(0))
            return out;
        hi = lo;
        lo = 0;
        scale -= 128;
    }
    const int lz = countlZero(hi);
    const UInt128 top = lz ? (hi << lz) | (lo >> (128 - lz)) : hi;
    out.r = quadFromTop(top) * pow2q(scale - lz) * qc().pio2;
    if (negative)
        out.r = -out.r;
    return out;
}

// ---------------------------------------------------------------- binary128 kernels

#ifdef RANGECONV_NATIVE_EXTENDED
inline double sqrtStart(double a) {
    __asm__("sqrtsd %1, %0" : "=x"(a) : "x"(a));
    return a;
}
#else
// IEEE square roots are correctly rounded on every target: the same start as SQRTSD's.
inline double sqrtStart(double a) {
    return std::sqrt(a);
}
#endif

Quad sqrtQ(Quad a) { // a >= 0, finite
    if (a == Quad(0))
        return a;
    const int e = exponentQ(a) & ~1;
    const double start = sqrtStart(static_cast<double>(a * pow2q(-e)));
    Quad y = static_cast<Quad>(start) * pow2q(e / 2);
    y = (y + a / y) * Quad(0.5); // Newton: 53, 106, then all 113 bits
    return (y + a / y) * Quad(0.5);
}

// x (1 + s x^2/3 + x^4/5 + s x^6/7 ...), s = +1 (atanh) or -1 (atan), for |x| <= 0.18
Quad oddSeries(Quad x, bool alternate) {
    const QConstants& c = qc();
    const Quad x2 = x * x;
    if (x2 == Quad(0))
        return x;
    const int gain = -(exponentQ(x2) + 1); // bits per term
    int n = gain > 0 ? 118 / gain + 1 : 34;
    if (n > 34)
        n = 34;
    const Quad step = alternate ? -x2 : x2;
    Quad p = c.inv[2 * n + 1];
    for (int k = n - 1; k >= 0; --k)
        p = c.inv[2 * k + 1] + step * p;
    return x * p;
}

Quad sinPolyQ(Quad r) { // |r| <= pi/4
    const QConstants& c = qc();
    const Quad one(1);
    const Quad r2 = r * r;
    Quad p = one;
    for (int k = 16; k >= 1; --k)
        p = one - r2 * p * c.sinC[k];
    return r * p;
}
Quad cosPolyQ(Quad r) {
    const QConstants& c = qc();
    const Quad one(1);
    const Quad r2 = r * r;
    Quad p = one;
    for (int k = 16; k >= 1; --k)
        p = one - r2 * p * c.cosC[k];
    return p;
}

// sin and cos of a finite double or extended value, given as |x| = m 2^e
struct SinCos {
    Quad s, c;
};
SinCos sincosQ(Quad x, std::uint64_t m, int e) {
    const bool negative = x < Quad(0);
    const Quad ax = fabsQ(x);
    Reduced red{ax, 0};
    if (ax > Quad(0.785398163397448))
        red = reducePio2(m, e);
    const Quad s = sinPolyQ(red.r), c = cosPolyQ(red.r);
    SinCos out{s, c};
    switch (red.n) {
    case 0:
        break;
    case 1:
        out = {c, -s};
        break;
    case 2:
        out = {-s, -c};
        break;
    default:
        out = {-c, s};
        break;
    }
    if (negative)
        out.s = -out.s;
    return out;
}
SinCos sincosQ(double x) {
    const std::uint64_t b = bits(x) & 0x7fffffffffffffffULL;
    const int field = static_cast<int>(b >> 52);
    const std::uint64_t m = (b & 0xfffffffffffffULL) | (field ? 1ULL << 52 : 0);
    return sincosQ(static_cast<Quad>(x), m, (field ? field : 1) - 1075);
}

Quad expm1SmallQ(Quad r) { // |r| <= 0.36
    const QConstants& c = qc();
    const Quad one(1);
    Quad p = one;
    for (int k = 27; k >= 2; --k)
        p = one + r * p * c.inv[k];
    return r * p;
}

// x = k ln2 + r, |r| <= 0.35, for |x| < 2^12
Quad reduceLn2(double x, int& k) {
    const QConstants& c = qc();
    const double kd = (x * 1.4426950408889634 + 0x1.8p52) - 0x1.8p52;
    k = static_cast<int>(kd);
    const Quad kq(kd);
    return (static_cast<Quad>(x) - kq * c.ln2Hi) - kq * c.ln2Lo;
}

Quad logQ(Quad u) { // u > 0 normal
    const QConstants& c = qc();
    const Quad one(1);
    int e = exponentQ(u);
    Quad m = u * pow2q(-e);
    if (m > Quad(1.4142135623730951)) {
        m *= Quad(0.5);
        ++e;
    }
    const Quad t = Quad(2) * oddSeries((m - one) / (m + one), false);
    if (e == 0)
        return t;
    const Quad ke(e);
    return ke * c.ln2Hi + (ke * c.ln2Lo + t);
}

Quad log1pQ(Quad t) { // t > -1
    if (fabsQ(t) < Quad(0.29))
        return Quad(2) * oddSeries(t / (Quad(2) + t), false);
    return logQ(Quad(1) + t);
}

Quad atanQ(Quad t) { // t >= 0, finite
    const QConstants& c = qc();
    const Quad one(1);
    const bool inverted = t > one;
    if (inverted)
        t = one / t;
    Quad factor = one;
    while (t > Quad(0.1)) { // atan t = 2 atan(t / (1 + sqrt(1 + t^2)))
        t = t / (one + sqrtQ(one + t * t));
        factor *= Quad(2);
    }
    const Quad a = factor * oddSeries(t, true);
    return inverted ? (c.pio2 - a) + c.pio2Lo : a;
}

// y and x finite, not both zero
Quad atan2Q(Quad y, Quad x) {
    const QConstants& c = qc();
    const Quad ay = fabsQ(y), ax = fabsQ(x);
    Quad a = ay <= ax ? atanQ(ay / ax) : (c.pio2 - atanQ(ax / ay)) + c.pio2Lo;
    if (x < Quad(0))
        a = (Quad(2) * c.pio2 - a) + Quad(2) * c.pio2Lo;
    return y < Quad(0) ? -a : a;
}

#ifdef RANGECONV_NATIVE_EXTENDED

// ---------------------------------------------------------------- x87

// The fast paths assume the x87 unit rounds to nearest with a 64-bit mantissa (Linux and
// MinGW start so); under any other control word the soft-float path answers.
inline bool x87NearestExtended() {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return (cw & 0xf00) == 0x300;
}
inline long double x87Atan2(long double y, long double x) {
    long double r;
    __asm__("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
inline long double x87Ylog2x(long double y, long double x) {
    long double r;
    __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
inline long double x87Ylog2xp1(long double y, long double x) {
    long double r;
    __asm__("fyl2xp1" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
inline long double x87Sqrt(long double x) {
    __asm__("fsqrt" : "+t"(x));
    return x;
}
// FISTP: to the nearest integer in the fast paths' mode
inline long long x87Round(long double v) {
    long long n;
    __asm__("fistpll %0" : "=m"(n) : "t"(v) : "st");
    return n;
}

constexpr long double kLn2L = 0x2C5C85FDF473DE6Bp-62L;
constexpr long double kTwoOverPiL = 0x517CC1B727220A95p-63L;
// pi/2 in 33 + 33 + 64 bits: k times each of the first two is exact for k < 2^31.
constexpr long double kPio2L1 = 0x6487ED51p-30L;
constexpr long double kPio2L2 = 0x85A308D3p-65L;
constexpr long double kPio2L3 = 0x98CC51701B839A25p-132L;

// v approximates f(x) with |v - f(x)| <= err. Both ends are widened by half an ulp of v, the
// most that rounding v +- err can lose, so equal roundings of the ends prove the result.
inline bool certain(long double v, long double err, double& out) {
    const long double a = v < 0 ? -v : v;
    const long double e = err + a * 0x1p-64L;
    const double lo = static_cast<double>(v - e);
    const double hi = static_cast<double>(v + e);
    out = lo;
    return lo == hi;
}
inline long double rel(long double v, long double bound) {
    return (v < 0 ? -v : v) * bound;
}

constexpr long double invFactorial(int n) {
    long double f = 1;
    for (int i = 2; i <= n; ++i)
        f *= i; // exact up to 25!
    return 1 / f;
}

// ---------------------------------------------------------------- long double fast paths

// |x| < 2^28: x = k pi/2 + r. x - k p1 is exact; the error of r is under 2^-63 |r| + 2^-98.
inline long double reducePio2Ld(double x, unsigned& n) {
    const long double xl = x;
    const long double k = (xl * kTwoOverPiL + 0x1.8p63L) - 0x1.8p63L;
    n = static_cast<unsigned>(static_cast<long long>(k)) & 3;
    return ((xl - k * kPio2L1) - k * kPio2L2) - k * kPio2L3;
}
// Taylor to r^21 and r^22: truncation under 2^-72 for |r| <= pi/4
inline long double sinPolyLd(long double r) {
    const long double r2 = r * r;
    long double p = -invFactorial(21);
    p = p * r2 + invFactorial(19);
    p = p * r2 - invFactorial(17);
    p = p * r2 + invFactorial(15);
    p = p * r2 - invFactorial(13);
    p = p * r2 + invFactorial(11);
    p = p * r2 - invFactorial(9);
    p = p * r2 + invFactorial(7);
    p = p * r2 - invFactorial(5);
    p = p * r2 + invFactorial(3);
    return r - r * r2 * p;
}
inline long double cosPolyLd(long double r) {
    const long double r2 = r * r;
    long double p = invFactorial(22);
    p = p * r2 - invFactorial(20);
    p = p * r2 + invFactorial(18);
    p = p * r2 - invFactorial(16);
    p = p * r2 + invFactorial(14);
    p = p * r2 - invFactorial(12);
    p = p * r2 + invFactorial(10);
    p = p * r2 - invFactorial(8);
    p = p * r2 + invFactorial(6);
    p = p * r2 - invFactorial(4);
    p = p * r2 + invFactorial(2);
    return 1 - r2 * p;
}
// Each kernel is within 2^-62 of its value, relative, plus the reduction's absolute 2^-97.
constexpr long double kTrigRel = 0x1p-62L;
constexpr long double kTrigAbs = 0x1p-97L;
constexpr double kFastTrigLimit = 0x1p28;
// below pi/4 nothing is subtracted and r = x exactly
inline long double trigAbs(double ax) {
    return ax < 0.78 ? 0 : kTrigAbs;
}

#endif

// cbrt of m in [2^rem, 2^(rem+1)), rem < 3: a rough start, then two Halley steps in double
// (about 50 bits)
inline double cbrtStart(double m, int rem) {
    constexpr double base[3] = {1.0, 1.2599210498948732, 1.5874010519681994};
    const double f = m / (rem == 0 ? 1.0 : rem == 1 ? 2.0 : 4.0) - 1;
    double y = base[rem] * (1 + f * (1.0 / 3 - f * (1.0 / 9)));
    for (int i = 0; i < 2; ++i) {
        const double y3 = y * y * y;
        y = y * (y3 + 2 * m) / (2 * y3 + m);
    }
    return y;
}

// ---------------------------------------------------------------- fast paths
//
// One per function: fastF(arguments, out) either sets out to the value the binary128 path would
// return and says true, or says false.

#ifdef RANGECONV_NATIVE_EXTENDED

inline bool fastSin(double x, double& out) {
    const double ax = fabsD(x);
    if (!(ax < kFastTrigLimit && x87NearestExtended()))
        return false;
    unsigned n;
    const long double r = reducePio2Ld(x, n);
    long double v = (n & 1) ? cosPolyLd(r) : sinPolyLd(r);
    if (n & 2)
        v = -v;
    return certain(v, rel(v, kTrigRel) + trigAbs(ax), out);
}
inline bool fastCos(double x, double& out) {
    const double ax = fabsD(x);
    if (!(ax < kFastTrigLimit && x87NearestExtended()))
        return false;
    unsigned n;
    const long double r = reducePio2Ld(x, n);
    long double v = (n & 1) ? sinPolyLd(r) : cosPolyLd(r);
    if ((n + 1) & 2)
        v = -v;
    return certain(v, rel(v, kTrigRel) + trigAbs(ax), out);
}
inline bool fastSincos(double x, double& s, double& c) {
    const double ax = fabsD(x);
    if (!(ax < kFastTrigLimit && x87NearestExtended()))
        return false;
    unsigned n;
    const long double r = reducePio2Ld(x, n);
    const long double ps = sinPolyLd(r), pc = cosPolyLd(r);
    long double vs = (n & 1) ? pc : ps, vc = (n & 1) ? ps : pc;
    if (n & 2)
        vs = -vs;
    if ((n + 1) & 2)
        vc = -vc;
    double os, oc;
    if (!(certain(vs, rel(vs, kTrigRel) + trigAbs(ax), os) &&
          certain(vc, rel(vc, kTrigRel) + trigAbs(ax), oc)))
        return false;
    s = os;
    c = oc;
    return true;
}
inline bool fastTan(double x, double& out) {
    const double ax = fabsD(x);
    if (!(ax < kFastTrigLimit && x87NearestExtended()))
        return false;
    unsigned n;
    const long double r = reducePio2Ld(x, n);
    const long double ps = sinPolyLd(r), pc = cosPolyLd(r);
    const long double v = (n & 1) ? -pc / ps : ps / pc;
    // two kernels and a division; the reduction's absolute error is relative to r
    const long double ar = r < 0 ? -r : r;
    return (ax < 0.78 || ar > 0x1p-60L) && certain(v, rel(v, 0x1.8p-61L + trigAbs(ax) / ar), out);
}
// any x but NaN
inline bool fastAtan(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double v = x87Atan2(x, 1.0L); // FPATAN: under one ulp; allow two
    return certain(v, rel(v, 0x1p-62L), out);
}
// finite, nonzero
inline bool fastAtan2(double y, double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double v = x87Atan2(y, x);
    return certain(v, rel(v, 0x1p-62L), out);
}
// |x| <= 1
inline bool fastAsin(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x;
    const long double v = x87Atan2(xl, x87Sqrt((1 - xl) * (1 + xl)));
    return certain(v, rel(v, 0x1p-61L), out);
}
inline bool fastAcos(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x;
    const long double v = x87Atan2(x87Sqrt((1 - xl) * (1 + xl)), xl);
    return certain(v, rel(v, 0x1p-61L), out);
}
// |x| < 1
inline bool fastAtanh(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x;
    long double v;
    if (fabsD(x) <= 0.125) {
        v = x87Ylog2xp1(kLn2L / 2, 2 * xl / (1 - xl)); // |argument| < 1 - sqrt(2)/2
    } else {
        v = x87Ylog2x(kLn2L / 2, (1 + xl) / (1 - xl)); // 1 +- x exact
    }
    return certain(v, rel(v, 0x1p-61L), out);
}
// asinh |x| for ax = |x| finite and nonzero
inline bool fastAsinh(double ax, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double a = ax;
    long double v;
    if (ax < 0.25) {
        v = x87Ylog2xp1(kLn2L, a + a * a / (1 + x87Sqrt(1 + a * a)));
    } else {
        v = x87Ylog2x(kLn2L, a + x87Sqrt(a * a + 1));
    }
    return certain(v, rel(v, 0x1p-60L), out);
}
// cbrt |x| = cbrt(m) 2^j, from the double estimate start of cbrt(m)
inline bool fastCbrt(double start, double m, int j, double& out) {
    if (!x87NearestExtended())
        return false;
    // one Newton step: the cube's two roundings and the last one, under 2^-63 relative
    const long double y = start;
    const long double v = (y - (y * y * y - m) / (3 * y * y)) * static_cast<long double>(pow2d(j));
    return certain(v, rel(v, 0x1p-62L), out);
}
// finite, positive
inline bool fastLog(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x;
    long double v;
    if (x > 0.71 && x < 1.29) {
        v = x87Ylog2xp1(kLn2L, xl - 1); // x - 1 exact: no loss near 1
    } else {
        v = x87Ylog2x(kLn2L, xl);
    }
    return v != 0 && certain(v, rel(v, 0x1p-61L), out);
}
// finite, above -1, nonzero
inline bool fastLog1p(double x, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x;
    long double v;
    if (x > -0.29 && x < 0.29) {
        v = x87Ylog2xp1(kLn2L, xl);
    } else {
        v = x87Ylog2x(kLn2L, 1 + xl); // 1 + x: at most one rounding, relative 2^-64
    }
    return certain(v, rel(v, 0x1p-60L), out);
}
// finite
inline bool fastHypot(double x, double y, double& out) {
    if (!x87NearestExtended())
        return false;
    const long double xl = x, yl = y;
    const long double v = x87Sqrt(xl * xl + yl * yl); // no overflow in long double
    return certain(v, rel(v, 0x1p-62L), out);
}

#else

// Without an x87 the estimates are pairs of doubles (portable/double_double_fast_paths.h) for the
// functions the outputs call most; the others are left to the binary128 path, being rare there.
inline bool fastSin(double x, double& out) {
    return rangeconv::double_double::sin(x, out);
}
inline bool fastCos(double x, double& out) {
    return rangeconv::double_double::cos(x, out);
}
inline bool fastSincos(double x, double& s, double& c) {
    return rangeconv::double_double::sincos(x, s, c);
}
inline bool fastTan(double, double&) {
    return false;
}
inline bool fastAtan(double, double&) {
    return false;
}
inline bool fastAtan2(double y, double x, double& out) {
    return rangeconv::double_double::atan2(y, x, out);
}
inline bool fastAsin(double, double&) {
    return false;
}
inline bool fastAcos(double, double&) {
    return false;
}
inline bool fastAtanh(double, double&) {
    return false;
}
inline bool fastAsinh(double, double&) {
    return false;
}
inline bool fastCbrt(double, double, int, double&) {
    return false;
}
inline bool fastLog(double, double&) {
    return false;
}
inline bool fastLog1p(double, double&) {
    return false;
}
inline bool fastHypot(double x, double y, double& out) {
    return rangeconv::double_double::hypot(x, y, out);
}

#endif

// No target has a fast path for these yet.
inline bool fastSinh(double, double&) {
    return false;
}
inline bool fastExp(double, double&) {
    return false;
}
inline bool fastExpm1(double, double&) {
    return false;
}

} // namespace

// ---------------------------------------------------------------- the wrapped functions

extern "C" {

double __wrap_sin(double x) {
    if (!isFinite(x))
        return x - x;
    if (x == 0)
        return x;
    double out;
    if (fastSin(x, out))
        return out;
    return static_cast<double>(sincosQ(x).s);
}

double __wrap_cos(double x) {
    if (!isFinite(x))
        return x - x;
    double out;
    if (fastCos(x, out))
        return out;
    return static_cast<double>(sincosQ(x).c);
}

void __wrap_sincos(double x, double* s, double* c) {
    if (!isFinite(x)) {
        *s = *c = x - x;
        return;
    }
    if (x == 0) {
        *s = x;
        *c = 1;
        return;
    }
    if (fastSincos(x, *s, *c))
        return;
    const SinCos q = sincosQ(x);
    *s = static_cast<double>(q.s);
    *c = static_cast<double>(q.c);
}

double __wrap_tan(double x) {
    if (!isFinite(x))
        return x - x;
    if (x == 0)
        return x;
    double out;
    if (fastTan(x, out))
        return out;
    const SinCos q = sincosQ(x);
    return static_cast<double>(q.s / q.c);
}

double __wrap_atan(double x) {
    if (isNan(x) || x == 0)
        return x;
    double out;
    if (fastAtan(x, out))
        return out;
    if (!isFinite(x))
        return static_cast<double>(x < 0 ? -qc().pio2 : qc().pio2);
    return static_cast<double>(x < 0 ? -atanQ(-static_cast<Quad>(x)) : atanQ(static_cast<Quad>(x)));
}

double __wrap_atan2(double y, double x) {
    if (isNan(x) || isNan(y))
        return x + y;
    if (y == 0 || !isFinite(x) || !isFinite(y)) {
        const QConstants& c = qc();
        Quad a;
        if (!isFinite(y))
            a = isFinite(x) ? c.pio2 : signBit(x) ? Quad(3) * c.pio2 / Quad(2) : c.pio2 / Quad(2);
        else
            a = signBit(x) ? Quad(2) * c.pio2 : Quad(0);
        return copySign(static_cast<double>(a), y);
    }
    if (x == 0)
        return copySign(static_cast<double>(qc().pio2), y);
    double out;
    if (fastAtan2(y, x, out))
        return out;
    return static_cast<double>(atan2Q(static_cast<Quad>(y), static_cast<Quad>(x)));
}

double __wrap_asin(double x) {
    if (isNan(x) || x == 0)
        return x;
    const double ax = fabsD(x);
    if (ax > 1)
        return kNaN;
    double out;
    if (fastAsin(x, out))
        return out;
    const Quad xq(x), one(1);
    return static_cast<double>(atan2Q(xq, sqrtQ((one - xq) * (one + xq))));
}

double __wrap_acos(double x) {
    if (isNan(x))
        return x;
    const double ax = fabsD(x);
    if (ax > 1)
        return kNaN;
    if (x == 1)
        return 0.0;
    double out;
    if (fastAcos(x, out))
        return out;
    const Quad xq(x), one(1);
    return static_cast<double>(atan2Q(sqrtQ((one - xq) * (one + xq)), xq));
}

double __wrap_atanh(double x) {
    if (isNan(x) || x == 0)
        return x;
    const double ax = fabsD(x);
    if (ax > 1)
        return kNaN;
    if (ax == 1)
        return copySign(kInf, x);
    double out;
    if (fastAtanh(x, out))
        return out;
    const Quad xq(x), one(1);
    if (ax < 0.17)
        return static_cast<double>(oddSeries(xq, false));
    return static_cast<double>(logQ((one + xq) / (one - xq)) / Quad(2));
}

double __wrap_asinh(double x) {
    if (!isFinite(x) || x == 0)
        return x;
    const double ax = fabsD(x);
    double out;
    if (fastAsinh(ax, out))
        return copySign(out, x);
    const Quad a(ax), one(1);
    const Quad v =
        ax < 0.25 ? log1pQ(a + a * a / (one + sqrtQ(one + a * a))) : logQ(a + sqrtQ(a * a + one));
    return copySign(static_cast<double>(v), x);
}

double __wrap_sinh(double x) {
    if (!isFinite(x) || x == 0)
        return x;
    const double ax = fabsD(x);
    if (ax > 711)
        return copySign(kInf, x);
    double out;
    if (fastSinh(x, out))
        return out;
    int k;
    const Quad r = reduceLn2(ax, k);
    const Quad e = expm1SmallQ(r);
    const Quad p = pow2q(k), one(1);
    const Quad em1 = p * e + (p - one); // e^|x| - 1
    const Quad v = (em1 + em1 / (em1 + one)) / Quad(2);
    return copySign(static_cast<double>(v), x);
}

double __wrap_cbrt(double x) {
    if (!isFinite(x) || x == 0)
        return x;
    double ax = fabsD(x);
    int shift = 0;
    if (ax < 0x1p-1022) {
        ax *= 0x1p54;
        shift = -54;
    }
    const int e = static_cast<int>(bits(ax) >> 52) - 1023 + shift;
    const int j = (e >= 0 ? e : e - 2) / 3;
    const int rem = e - 3 * j;
    const double m =
        fromBits((bits(ax) & 0xfffffffffffffULL) | (static_cast<std::uint64_t>(1023 + rem) << 52));
    const double start = cbrtStart(m, rem);
    double out;
    if (fastCbrt(start, m, j, out))
        return copySign(out, x);
    const Quad mq(m), three(3);
    Quad yq(start);
    for (int i = 0; i < 2; ++i)
        yq = yq - (yq * yq * yq - mq) / (three * yq * yq);
    return copySign(static_cast<double>(yq * pow2q(j)), x);
}

double __wrap_exp(double x) {
    if (isNan(x))
        return x;
    if (x > 710)
        return kInf;
    if (x < -746)
        return 0.0;
    double out;
    if (fastExp(x, out))
        return out;
    int k;
    const Quad r = reduceLn2(x, k);
    return static_cast<double>(pow2q(k) * (Quad(1) + expm1SmallQ(r)));
}

double __wrap_expm1(double x) {
    if (isNan(x) || x == 0)
        return x;
    if (x > 710)
        return kInf;
    if (x < -40)
        return -1.0;
    double out;
    if (fastExpm1(x, out))
        return out;
    if (fabsD(x) < 0.35)
        return static_cast<double>(expm1SmallQ(static_cast<Quad>(x)));
    int k;
    const Quad r = reduceLn2(x, k);
    const Quad p = pow2q(k);
    return static_cast<double>(p * expm1SmallQ(r) + (p - Quad(1)));
}

double __wrap_log(double x) {
    if (isNan(x))
        return x;
    if (x < 0)
        return kNaN;
    if (x == 0)
        return -kInf;
    if (!isFinite(x))
        return x;
    double out;
    if (fastLog(x, out))
        return out;
    return static_cast<double>(logQ(static_cast<Quad>(x)));
}

double __wrap_log1p(double x) {
    if (isNan(x) || x == 0)
        return x;
    if (x < -1)
        return kNaN;
    if (x == -1)
        return -kInf;
    if (!isFinite(x))
        return x;
    double out;
    if (fastLog1p(x, out))
        return out;
    return static_cast<double>(log1pQ(static_cast<Quad>(x)));
}

double __wrap_hypot(double x, double y) {
    if (!isFinite(x) || !isFinite(y)) {
        if (fabsD(x) == kInf || fabsD(y) == kInf)
            return kInf;
        return x + y;
    }
    double out;
    if (fastHypot(x, y, out))
        return out;
    const Quad xq(x), yq(y);
    return static_cast<double>(sqrtQ(xq * xq + yq * yq)); // the squares are exact
}

// MinGW's fma is not exact. Here a*b is exact in binary128 (106 of 113 bits); the binary128 sum
// with c is made round-to-odd from its TwoSum error, and a round-to-odd value with 2 or more
// extra bits rounds to double as the exact value would: every double and every midpoint
// between two doubles, the overflow threshold included, is an even binary128 point, so moving
// to the odd neighbour never crosses one. Below 2^-1022 a binary128 value still has 61 bits under
// the 2^-1074 of a subnormal double, so subnormal results are rounded once, correctly.
double __wrap_fma(double a, double b, double c) {
    const Quad aq(a), bq(b), cq(c);
    if (!isFinite(a) || !isFinite(b) || !isFinite(c)) {
        // the product cannot overflow here, so inf*0, inf-inf and NaNs take the usual rules
        return static_cast<double>(aq * bq + cq);
    }
    const Quad p = aq * bq;
    Quad s = p + cq;
    // TwoSum is exact unless something overflows or underflows. Every value here is 0 or a
    // multiple of 2^-2148 (the last bit of a*b) below 2^2049: far inside binary128's normal range.
    const Quad cs = s - p;
    const Quad err = (p - (s - cs)) + (cq - cs);
    const Quad zero(0);
    if (err != zero) { // so s != 0: an exact zero sum has no error
        QuadBits w = quadBits(s);
        if ((w.lo & 1) == 0) {
            // one binary128 ulp toward the exact value, by the magnitude's bits; from a power of
            // two downward the borrow lands on the lower binade's largest value, as it should
            if ((err > zero) == (s > zero)) {
                if (++w.lo == 0)
                    ++w.hi;
            } else if (w.lo-- == 0) {
                --w.hi;
            }
            s = quadFromBits(w);
        }
    }
    return static_cast<double>(s);
}

} // extern "C"

// ---------------------------------------------------------------- extended sin and cos

#ifdef RANGECONV_NATIVE_EXTENDED

namespace {
SinCos sincosQ(long double x) {
    const rangeconv::ExtendedParts p = rangeconv::decompose(x);
    return sincosQ(static_cast<Quad>(x), p.significand, p.exponent);
}
inline bool isFiniteLd(long double x) {
    return x == x && x - x == 0;
}

// pi/2 in 36 + 36 + 36 + 64 bits: n times each of the first three is exact for n < 2^28, and the
// 172 bits keep even the smallest r of a long double argument accurate (the double path's 130
// would not).
constexpr long double kPio2X1 = 0xC90FDAA22p-35L;
constexpr long double kPio2X2 = 0xB4611A626p-74L;
constexpr long double kPio2X3 = 0xCC51701B8p-112L;
constexpr long double kPio2X4 = 0xE68948127044533Ep-178L;
constexpr long double kFastTrigLimitL = 0x1p28L;
constexpr int kTrigSteps = 256; // table points i/256 for r in [0, pi/4]

// s + err = a + b exactly, whichever is larger (Knuth)
inline long double twoSum(long double a, long double b, long double& err) {
    const long double s = a + b;
    const long double bb = s - a;
    err = (a - (s - bb)) + (b - bb);
    return s;
}
// Veltkamp: the high 32 bits of v; v minus them fits in 32 bits too, so that Dekker's products
// of such halves are exact
inline long double highHalf(long double v) {
    const long double t = v * 0x1.00000001p32L;
    return t - (t - v);
}
// a * b = hi + the result exactly (Dekker), from the halves of a and b
inline long double productError(double aHigh, double aLow, double bHigh, double bLow,
                                long double hi) {
    const long double ah = aHigh, al = aLow;
    return (((ah * bHigh - hi) + ah * bLow) + al * bHigh) + al * bLow;
}

// sin and cos of i/256 from the binary128 kernels (about 110 bits): the nearest long double as
// its Veltkamp halves, and the rest. All fit in doubles, which the x87 loads cheaply.
struct TrigPoint {
    double sHigh, sLow, sRest, cHigh, cLow, cRest;
};
struct TrigTable {
    TrigPoint at[kTrigSteps * 79 / 100 + 2]; // |r| < pi/4 + 2^-34 < 0.79
    TrigTable() {
        for (int i = 0; i < static_cast<int>(sizeof at / sizeof at[0]); ++i) {
            const Quad a = Quad(i) / Quad(kTrigSteps);
            const Quad s = sinPolyQ(a), c = cosPolyQ(a);
            const long double sh = static_cast<long double>(s), ch = static_cast<long double>(c);
            TrigPoint& p = at[i];
            p.sHigh = static_cast<double>(highHalf(sh));
            p.sLow = static_cast<double>(sh - p.sHigh);
            p.sRest = static_cast<double>(s - sh);
            p.cHigh = static_cast<double>(highHalf(ch));
            p.cLow = static_cast<double>(ch - p.cHigh);
            p.cRest = static_cast<double>(c - ch);
        }
    }
};
// Built on the first fast call, so under the x87 mode that highHalf needs; function-local so
// that callers' static initialisers may already use the functions.
const TrigTable& trigTable() {
    static const TrigTable t;
    return t;
}

struct TwoPart {
    long double hi, lo;
};
// What both kernels share, for r = i/256 + dh + dl. The x87 keeps what needs 64 bits; doubles,
// cheap to spill and to load, hold dh's halves and the terms under 2^-39 of the value.
struct TrigArgument {
    const TrigPoint* p;
    long double dh, d2, dlCube; // d2 = dh^2 rounded, dlCube = dl - dh^3/6
    double dhHigh, dhLow, dhD, dlD, z2;
    double sin5, cos4; // dh^5/120 - dh^7/5040, dh^4/24 - dh^6/720
};
inline TrigArgument trigArgument(long double u, long double dl) {
    TrigArgument t;
    t.p = &trigTable().at[x87Round(u * kTrigSteps)];
    // a = i/256 without the integer's round trip; dh is exact: ulp(u) divides 2^-8, |dh| <= u
    const long double a = (u + 0x1.8p55L) - 0x1.8p55L;
    t.dh = u - a;
    const long double high = highHalf(t.dh);
    t.dhHigh = static_cast<double>(high);
    t.dhLow = static_cast<double>(t.dh - high);
    t.d2 = t.dh * t.dh;
    t.dlCube = dl + t.d2 * t.dh * -invFactorial(3);
    t.dhD = static_cast<double>(t.dh);
    t.dlD = static_cast<double>(dl);
    t.z2 = t.dhD * t.dhD;
    const double z4 = t.z2 * t.z2;
    constexpr double c4 = invFactorial(4), c5 = invFactorial(5), c6 = invFactorial(6),
                     c7 = invFactorial(7);
    t.sin5 = t.dhD * z4 * (c5 - t.z2 * c7);
    t.cos4 = z4 * (c4 - t.z2 * c6);
    return t;
}
// sin(a + d) = S cos d + C sin d: S + C dh exactly as hi + e + pl, then the terms by size
inline TwoPart sinKernel(const TrigArgument& t) {
    const TrigPoint& p = *t.p;
    const double sD = p.sHigh + p.sLow, cD = p.cHigh + p.cLow;
    const double small = p.sRest + p.cRest * t.dhD - p.sRest * t.z2 * 0.5 + cD * t.sin5 +
                         sD * t.cos4 - t.dlD * (sD * t.dhD + cD * t.z2 * 0.5);
    const long double ph = (static_cast<long double>(p.cHigh) + p.cLow) * t.dh;
    const long double pl = productError(p.cHigh, p.cLow, t.dhHigh, t.dhLow, ph);
    const long double sh = static_cast<long double>(p.sHigh) + p.sLow;
    const long double hi = sh + ph; // |sh| > |ph| unless sh = 0: nothing lost
    const long double e = ph - (hi - sh);
    const long double ch = static_cast<long double>(p.cHigh) + p.cLow;
    return {hi, (e + pl) + ((small + ch * t.dlCube) - sh * t.d2 * 0.5L)};
}
// cos(a + d) = C cos d - S sin d, likewise
inline TwoPart cosKernel(const TrigArgument& t) {
    const TrigPoint& p = *t.p;
    const double sD = p.sHigh + p.sLow, cD = p.cHigh + p.cLow;
    const double small = p.cRest - p.sRest * t.dhD - p.cRest * t.z2 * 0.5 - sD * t.sin5 +
                         cD * t.cos4 - t.dlD * (cD * t.dhD - sD * t.z2 * 0.5);
    const long double ph = (static_cast<long double>(p.sHigh) + p.sLow) * t.dh;
    const long double pl = productError(p.sHigh, p.sLow, t.dhHigh, t.dhLow, ph);
    const long double ch = static_cast<long double>(p.cHigh) + p.cLow;
    const long double hi = ch - ph; // |ch| > 0.7 > |ph|
    const long double e = (ch - hi) - ph;
    const long double sh = static_cast<long double>(p.sHigh) + p.sLow;
    return {hi, (e - pl) + ((small - sh * t.dlCube) - ch * t.d2 * 0.5L)};
}
// v.hi + v.lo is within 2^-78 |v.hi| + err of the value: equal roundings of the ends decide it,
// whatever the binade
inline bool certainLd(TwoPart v, double err, bool negate, long double& out) {
    const long double e = (v.hi < 0 ? -v.hi : v.hi) * 0x1p-78L + err;
    const long double a = v.hi + (v.lo - e);
    const long double b = v.hi + (v.lo + e);
    out = negate ? -a : a;
    return a == b;
}

// sin and cos of ax = |x| in [2^-33, 2^28) under the x87's nearest extended mode, into either
// pointer that is not null; false when a rounding is not certain.
//
// Reduction: n < 2^28. ax - n p1 is exact (both are multiples of ulp(ax), p1's last bit being
// 2^-35, and the difference is under 1 <= 2^64 ulp(ax) for ax >= 1/2; below, n = 0), the next
// two subtractions are TwoSums: rh + rl misses ax - n pi/2 by under 2^-125 |rh| + n 2^-176 (rl's
// two roundings, n p4's, and pi/2 - p1 - p2 - p3 - p4 < 2^-179). |rl| <= 2^-63 |rh| + 2^-86.8,
// and |r| > 2^-67.2 for every long double here (the continued fraction of pi/2).
// Kernels: dh and the products by it are exact (Dekker), and so are the sums with the table's
// high parts (Fast2Sum): only lo errs. Relative to the value, S d2/2 or C d2/2 is under 2^-18
// (|S| <= 2 |sin r| for i >= 1, cos r > 0.707), C or S times dl + cube under 2^-19 and the
// doubles' terms under 2^-39. Their roundings (four of 2^-64 at 2^-17.7, six in the cube, about
// twenty of 2^-53 in the doubles), the truncations (d^8/8!, d^9/9!) and the dropped terms (dl dh^3,
// dl^2, the table's rests times dl or the cube) stay under 2^-79.4 of the value. The ends' own
// roundings add 2^-81.4, and the binary128 path's error (about 2^-110) is allowed 2^-104: when
// the rounding is certain here, that path rounds to the same long double.
bool sincosFastLd(long double ax, bool negativeX, long double* sinOut, long double* cosOut) {
    const long double quotient = ax * kTwoOverPiL;
    const long long n = x87Round(quotient); // for the quadrant: k stays in the registers
    const long double k = (quotient + 0x1.8p63L) - 0x1.8p63L;
    long double l1, l2;
    const long double h = twoSum(ax - k * kPio2X1, -(k * kPio2X2), l1);
    const long double rh = twoSum(h, -(k * kPio2X3), l2);
    const long double rl = (l1 + l2) - k * kPio2X4;
    const bool negativeR = rh < 0;
    const TrigArgument t = trigArgument(negativeR ? -rh : rh, negativeR ? -rl : rl);
    const double reductionErr = static_cast<double>(n) * 0x1p-176;
    const unsigned q = static_cast<unsigned>(n) & 3;
    // odd quadrants swap the kernels; the signs come from x, r and the quadrant
    const bool swapped = q & 1;
    if (sinOut) {
        const bool negative = negativeX != (swapped ? q == 3 : (q == 2) != negativeR);
        if (!certainLd(swapped ? cosKernel(t) : sinKernel(t), reductionErr, negative, *sinOut))
            return false;
    }
    if (cosOut) {
        const bool negative = swapped ? (q == 1) != negativeR : q == 2;
        if (!certainLd(swapped ? sinKernel(t) : cosKernel(t), reductionErr, negative, *cosOut))
            return false;
    }
    return true;
}

// Below 2^-33, x^3/6 < 2^-67 |x| and x^2/2 < 2^-67: sin x rounds to x and cos x to 1, as the
// binary128 path's values (within 2^-104) do, the ulp under |x| being 2^-64 |x| or more.
constexpr long double kTinyTrigL = 0x1p-33L;
} // namespace

extern "C" {

long double __wrap_sinl(long double x) {
    if (!isFiniteLd(x))
        return x - x;
    if (x == 0)
        return x;
    if (x87NearestExtended()) {
        const long double ax = x < 0 ? -x : x;
        if (ax < kTinyTrigL)
            return x;
        long double s;
        if (ax < kFastTrigLimitL && sincosFastLd(ax, x < 0, &s, nullptr))
            return s;
    }
    return static_cast<long double>(sincosQ(x).s);
}

long double __wrap_cosl(long double x) {
    if (!isFiniteLd(x))
        return x - x;
    if (x87NearestExtended()) {
        const long double ax = x < 0 ? -x : x;
        if (ax < kTinyTrigL)
            return 1;
        long double c;
        if (ax < kFastTrigLimitL && sincosFastLd(ax, false, nullptr, &c))
            return c;
    }
    return static_cast<long double>(sincosQ(x).c);
}

void __wrap_sincosl(long double x, long double* s, long double* c) {
    if (!isFiniteLd(x)) {
        *s = *c = x - x;
        return;
    }
    if (x87NearestExtended()) {
        const long double ax = x < 0 ? -x : x;
        if (ax < kTinyTrigL) {
            *s = x;
            *c = 1;
            return;
        }
        if (ax < kFastTrigLimitL && sincosFastLd(ax, x < 0, s, c))
            return;
    }
    const SinCos q = sincosQ(x);
    *s = x == 0 ? x : static_cast<long double>(q.s);
    *c = static_cast<long double>(q.c);
}

} // extern "C"

namespace rangeconv {
void sincosExtended(Extended x, Extended& s, Extended& c) {
    __wrap_sincosl(x, &s, &c);
}
void sincosExtendedBinary128(Extended x, Extended& s, Extended& c) {
    const SinCos q = sincosQ(x);
    s = static_cast<long double>(q.s);
    c = static_cast<long double>(q.c);
}
} // namespace rangeconv

#else

namespace {
// The value of p, finite and nonzero, as a Quad: exact, 64 bits fit in 113, and the extended
// subnormals lie on the Quad subnormals' finer grid.
Quad quadFromExtended(const rangeconv::ExtendedParts& p) {
    const int top = 63 - std::countl_zero(p.significand);
    const int exponent = p.exponent + top; // of the leading bit
    std::uint64_t biased = 0;
    UInt128 fraction;
    if (exponent >= -16382) {
        biased = static_cast<std::uint64_t>(exponent + 16383);
        fraction = UInt128(p.significand) << (112 - top);
    } else {
        fraction = UInt128(p.significand) << (p.exponent + 16494); // units of 2^-16494
    }
    const std::uint64_t sign = p.negative ? 1ULL << 63 : 0;
    return quadFromBits(
        {sign | (biased << 48) | (high64(fraction) & kQuadFractionHigh), low64(fraction)});
}
// q rounded to the nearest extended value, ties to even, as the x87 compilers convert; q finite
// and below the largest extended value.
rangeconv::Extended extendedFromQuad(Quad q) {
    const QuadBits b = quadBits(q);
    const bool negative = (b.hi >> 63) != 0;
    const int biased = static_cast<int>((b.hi >> 48) & 0x7fff);
    UInt128 significand = makeUInt128(b.hi & kQuadFractionHigh, b.lo); // 113 bits, in units of
    int exponent = -16494;                                             // 2^exponent
    if (biased != 0) {
        significand |= UInt128(1) << 112;
        exponent = biased - 16383 - 112;
    }
    // Extended keeps the top 64 of 113 bits; Quad subnormals, below 2^-16382, keep their
    // multiples of 2^-16445, the extended subnormals' unit, which is 49 bits up too.
    constexpr std::uint64_t half = 1ULL << 48;
    const std::uint64_t dropped = low64(significand) & (2 * half - 1);
    std::uint64_t kept = low64(significand >> 49);
    exponent += 49;
    if (dropped > half || (dropped == half && (kept & 1))) {
        if (++kept == 0) { // rounded up to 2^64
            kept = 1ULL << 63;
            ++exponent;
        }
    }
    return rangeconv::compose({negative, kept ? exponent : -16445, kept});
}
} // namespace

namespace rangeconv {
void sincosExtendedBinary128(Extended x, Extended& s, Extended& c) {
    const ExtendedParts p = decompose(x);
    const SinCos q = sincosQ(quadFromExtended(p), p.significand, p.exponent);
    s = extendedFromQuad(q.s);
    c = extendedFromQuad(q.c);
}
void sincosExtended(Extended x, Extended& s, Extended& c) {
    if (!(x == x && x - x == Extended(0))) { // NaN or infinite
        s = c = x - x;
        return;
    }
    const ExtendedParts p = decompose(x);
    if (p.significand == 0) {
        s = x;
        c = Extended(1);
        return;
    }
    ExtendedParts fastS, fastC;
    if (sincosExtendedFast(p, fastS, fastC)) {
        s = compose(fastS);
        c = compose(fastC);
        return;
    }
    sincosExtendedBinary128(x, s, c);
}
} // namespace rangeconv

#endif
