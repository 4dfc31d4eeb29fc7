// The software extended type against the x87: a table of hard cases with the bits the x87
// gave, checked on every target (an ARM build under qemu included), and where there is an
// x87, millions of generated operands compared with long double bit for bit.

#include "portable/soft_extended.h"

#include "portable/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
// Needs both an x86 target and a 64-bit long double significand, because x86 builds can also be
// set to a narrower or wider long double. Without it the native helpers and the generated
// comparisons drop out, and only the tables check the software type.
#define HAVE_X87 1
#endif

namespace rangeconv {
namespace {

// A raw extended pattern, worth m * 2^(e - 16383 - 63) for a biased exponent e from 1 to 0x7ffe;
// 1.0 is {0x3fff, 1 << 63}. Equality compares patterns, not numbers: a NaN equals the same NaN,
// and the two zeros differ, which is what a bit for bit check needs.
struct Bits {
    std::uint16_t se = 0; // sign and biased exponent
    std::uint64_t m = 0;  // significand, top bit explicit
    friend bool operator==(Bits, Bits) = default;
};

// The text takes 4 + 1 + 16 characters and the closing null, well inside the buffer.
std::string show(Bits b) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016" PRIx64, b.se, b.m);
    return text;
}

// gtest prints Bits through this.
[[maybe_unused]] void PrintTo(Bits b, std::ostream* os) {
    *os << show(b);
}

Bits bitsOf(SoftExtended x) {
    return {x.signExponent(), x.significand()};
}

// The inverse of bitsOf: it builds the operand from its pattern, so denormals, NaN payloads and
// signed zeros can be written down directly, without arithmetic that might round or quiet them.
SoftExtended soft(Bits b) {
    return SoftExtended::fromBits(b.se, b.m);
}

enum class Op { Add, Sub, Mul, Div };

// The symbol appears in traces and failure messages only; no check depends on it.
const char* opName(Op op) {
    switch (op) {
    case Op::Add:
        return "+";
    case Op::Sub:
        return "-";
    case Op::Mul:
        return "*";
    case Op::Div:
        return "/";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when an operation is added without a case.
    return "?";
}

// The same operation on the software type and, where there is one, the x87's.
template <class Number>
Number apply(Op op, Number a, Number b) {
    // Both types go through this one switch, so a software result and its x87 counterpart cannot
    // come from different operations or from swapped operands.
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Sub:
        return a - b;
    case Op::Mul:
        return a * b;
    case Op::Div:
        return a / b;
    }
    return {};
}

// The compound assignments must agree with the operators.
SoftExtended applyCompound(Op op, SoftExtended a, SoftExtended b) {
    // Both operands are copies, so assigning to a leaves the caller's value alone. What is
    // returned is a after the assignment, which checks the stored result.
    switch (op) {
    case Op::Add:
        return a += b;
    case Op::Sub:
        return a -= b;
    case Op::Mul:
        return a *= b;
    case Op::Div:
        return a /= b;
    }
    return {};
}

#ifdef HAVE_X87
// x86 is little-endian, so the significand fills bytes 0 to 7 and the sign and exponent bytes 8
// and 9. The rest of a long double is padding. Copying bytes carries each pattern over unchanged,
// signalling NaNs included.
long double native(Bits b) {
    long double x = 0;
    std::memcpy(&x, &b.m, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &b.se, 2);
    return x;
}

// Reads only the ten bytes that hold the value. Comparing whole long doubles as memory would bring
// in the padding, whose content means nothing.
Bits bitsOf(long double x) {
    Bits b;
    std::memcpy(&b.m, &x, 8);
    std::memcpy(&b.se, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    return b;
}
#endif

// ----------------------------------------------------------------------- hard cases, all targets

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// The rows are aggregate initialised from the included table, so the order of these fields is the
// order of its columns; moving a field means rewriting the table.
struct ArithmeticCase {
    const char* name;
    Op op;
    Bits a;
    Bits b;
    Bits expected; // as the x87 gave it
};

// clang-format off
const ArithmeticCase kArithmeticCases[] = {
#include "data/soft_extended/arithmetic_cases.inc"
};
// clang-format on

TEST(SoftExtendedHardCases, ArithmeticGivesTheX87Bits) {
    for (const ArithmeticCase& c : kArithmeticCases) {
        SCOPED_TRACE(std::string(c.name) + ": " + show(c.a) + " " + opName(c.op) + " " + show(c.b));
        EXPECT_EQ(bitsOf(apply(c.op, soft(c.a), soft(c.b))), c.expected);
        EXPECT_EQ(bitsOf(applyCompound(c.op, soft(c.a), soft(c.b))), c.expected);
        // SoftDivisor stands only on the right of a division, so the other operations have no
        // third form to check.
        if (c.op == Op::Div) {
            EXPECT_EQ(bitsOf(soft(c.a) / SoftDivisor(soft(c.b))), c.expected);
        }
#ifdef HAVE_X87
        // The table itself, against the processor it was taken from.
        EXPECT_EQ(bitsOf(apply(c.op, native(c.a), native(c.b))), c.expected);
#endif
    }
}

// The expected double is held as bits because comparing doubles would accept -0 for +0 and reject
// a correct NaN.
struct ToDoubleCase {
    const char* name;
    Bits x;
    std::uint64_t expected; // the double's bits
};

// A double keeps 53 of the 64 significand bits, so 11 are dropped and 0x400 is exactly half a
// unit. kTop | 0x400 ties and falls to the even 0; kTop | 0xc00 has a kept bit of 1 plus a half,
// and rises to the even 2. The exponent bias falls by 0x3c00, so field 0x3c01 becomes 1, the
// smallest normal. Below that fewer bits survive: 0x3bcd, 52 lower, leaves just the last one.
const ToDoubleCase kToDoubleCases[] = {
    {"one", {0x3fff, kTop}, 0x3ff0000000000000},
    {"tie rounds to even, down", {0x3fff, kTop | 0x400}, 0x3ff0000000000000},
    {"tie rounds to even, up", {0x3fff, kTop | 0xc00}, 0x3ff0000000000002},
    {"above the tie", {0x3fff, kTop | 0x401}, 0x3ff0000000000001},
    {"carry into the exponent", {0x3fff, ~std::uint64_t{0}}, 0x4000000000000000},
    {"largest double", {0x43fe, ~std::uint64_t{0} << 11}, 0x7fefffffffffffff},
    {"overflow by rounding", {0x43fe, ~std::uint64_t{0} << 10}, 0x7ff0000000000000},
    {"overflow", {0x43ff, kTop}, 0x7ff0000000000000},
    {"negative overflow", {0xc3ff, kTop}, 0xfff0000000000000},
    {"smallest normal", {0x3c01, kTop}, 0x0010000000000000},
    {"subnormal", {0x3c00, kTop}, 0x0008000000000000},
    {"subnormal rounds up to normal", {0x3c00, ~std::uint64_t{0}}, 0x0010000000000000},
    {"smallest subnormal", {0x3bcd, kTop}, 0x0000000000000001},
    {"half the smallest subnormal is a tie to zero", {0x3bcc, kTop}, 0x0000000000000000},
    {"above half the smallest subnormal", {0xbbcc, kTop | 1}, 0x8000000000000001},
    {"far below", {0x0001, kTop}, 0x0000000000000000},
    {"extended denormal", {0x8000, 0x1234}, 0x8000000000000000},
    {"negative zero", {0x8000, 0}, 0x8000000000000000},
    {"infinity", {0x7fff, kTop}, 0x7ff0000000000000},
    {"quiet NaN keeps the top of its payload", {0xffff, 0xc000000000000800}, 0xfff8000000000001},
    {"signalling NaN is quieted", {0x7fff, 0x8000000000000800}, 0x7ff8000000000001},
};

TEST(SoftExtendedHardCases, RoundsToDoubleAsTheX87Stores) {
    for (const ToDoubleCase& c : kToDoubleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(soft(c.x))), c.expected);
#ifdef HAVE_X87
        // Checks the expected column itself, so a mistyped row shows up as a failure against the
        // processor and not only against the software type.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(native(c.x))), c.expected);
#endif
    }
}

struct FromDoubleCase {
    const char* name;
    std::uint64_t d; // the double's bits
    Bits expected;
};

// Widening shifts the 53-bit significand up by 11, so a NaN payload of 1 becomes 0x800. A
// subnormal double must be normalised, since the extended exponent reaches far lower:
// 0x0008000000000001 has its leading bit at 51, moves up by 12, and becomes kTop | 0x1000 with
// field 16383 - 1023 = 0x3c00.
const FromDoubleCase kFromDoubleCases[] = {
    {"one", 0x3ff0000000000000, {0x3fff, kTop}},
    {"negative zero", 0x8000000000000000, {0x8000, 0}},
    {"largest", 0x7fefffffffffffff, {0x43fe, ~std::uint64_t{0} << 11}},
    {"smallest normal", 0x0010000000000000, {0x3c01, kTop}},
    {"subnormal is normal here", 0x0008000000000001, {0x3c00, kTop | 0x1000}},
    {"smallest subnormal", 0x0000000000000001, {0x3bcd, kTop}},
    {"infinity", 0xfff0000000000000, {0xffff, kTop}},
    {"quiet NaN", 0x7ff8000000000001, {0x7fff, 0xc000000000000800}},
    {"signalling NaN is quieted", 0xfff0000000000001, {0xffff, 0xc000000000000800}},
};

TEST(SoftExtendedHardCases, DoublesConvertExactly) {
    for (const FromDoubleCase& c : kFromDoubleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(SoftExtended(std::bit_cast<double>(c.d))), c.expected);
#ifdef HAVE_X87
        EXPECT_EQ(bitsOf(static_cast<long double>(std::bit_cast<double>(c.d))), c.expected);
#endif
    }
}

// A 64-bit significand holds any 64-bit integer, so no case rounds. 360 is 1.40625 * 2^8, which
// gives field 16383 + 8 = 0x4007 and leading bits 0xb4.
TEST(SoftExtendedHardCases, IntegersConvertExactly) {
    EXPECT_EQ(bitsOf(SoftExtended(0)), (Bits{0, 0}));
    EXPECT_EQ(bitsOf(SoftExtended(-1)), (Bits{0xbfff, kTop}));
    EXPECT_EQ(bitsOf(SoftExtended(360)), (Bits{0x4007, 0xb400000000000000}));
    EXPECT_EQ(bitsOf(SoftExtended(std::numeric_limits<int>::min())), (Bits{0xc01e, kTop}));
    // The magnitude 2^63 does not fit a long long, so a conversion that simply negates the signed
    // value would overflow here.
    EXPECT_EQ(bitsOf(SoftExtended(std::numeric_limits<long long>::min())), (Bits{0xc03e, kTop}));
    EXPECT_EQ(bitsOf(SoftExtended(std::numeric_limits<long long>::max())),
              (Bits{0x403d, ~std::uint64_t{0} << 1}));
    EXPECT_EQ(bitsOf(SoftExtended(std::numeric_limits<unsigned long long>::max())),
              (Bits{0x403e, ~std::uint64_t{0}}));
    EXPECT_EQ(bitsOf(SoftExtended(std::numeric_limits<unsigned>::max())),
              (Bits{0x401e, ~std::uint64_t{0} << 32}));
    // long and unsigned long are types of their own even where they are as wide as another
    // integer, so they need conversions of their own.
    EXPECT_EQ(bitsOf(SoftExtended(-7L)), (Bits{0xc001, 0xe000000000000000}));
    EXPECT_EQ(bitsOf(SoftExtended(5UL)), (Bits{0x4001, 0xa000000000000000}));
}

// At most one of the three flags is true in a row; the results of the other three operators are
// derived from them.
struct CompareCase {
    const char* name;
    Bits a;
    Bits b;
    bool less;
    bool equal;
    bool greater; // all three false: unordered
};

// Zeros of both signs are equal though their bits differ, and among negatives the larger magnitude
// is the lesser: -2 is below -1. The largest denormal and the smallest normal share a scale,
// because field 0 counts as field 1, so the significand decides between them.
const CompareCase kCompareCases[] = {
    {"zeros of both signs", {0x8000, 0}, {0, 0}, false, true, false},
    {"negative below positive", {0xbfff, kTop}, {0x3fff, kTop}, true, false, false},
    {"negatives by magnitude", {0xc000, kTop}, {0xbfff, kTop}, true, false, false},
    {"by significand", {0x3fff, kTop}, {0x3fff, kTop | 1}, true, false, false},
    {"denormal below normal", {0x0000, ~std::uint64_t{0} >> 1}, {0x0001, kTop}, true, false, false},
    {"negative denormal below zero", {0x8000, 1}, {0, 0}, true, false, false},
    {"infinity above the largest", {0x7fff, kTop}, {0x7ffe, ~std::uint64_t{0}}, false, false, true},
    {"NaN is unordered", {0x7fff, 0xc000000000000000}, {0x3fff, kTop}, false, false, false},
    {"NaN is not itself",
     {0x7fff, 0xc000000000000001},
     {0x7fff, 0xc000000000000001},
     false,
     false,
     false},
};

TEST(SoftExtendedHardCases, Comparisons) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        const SoftExtended a = soft(c.a), b = soft(c.b);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a > b, c.greater);
        // Built from less or equal, not from "not greater": for a NaN all three flags are false,
        // so <= and >= must be false too, while != is the one operator that holds.
        EXPECT_EQ(a <= b, c.less || c.equal);
        EXPECT_EQ(a >= b, c.greater || c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

// Negation has to work on the sign bit, not as a subtraction from zero: 0 - 0 gives +0 when
// rounding to nearest, and arithmetic would quiet the signalling NaN in the first check.
TEST(SoftExtendedHardCases, NegationOnlyFlipsTheSign) {
    EXPECT_EQ(bitsOf(-soft({0x7fff, 0x8000000000000001})), (Bits{0xffff, 0x8000000000000001}));
    EXPECT_EQ(bitsOf(-SoftExtended()), (Bits{0x8000, 0}));
    EXPECT_EQ(bitsOf(-soft({0x8000, 5})), (Bits{0x0000, 5}));
}

// The parts mean significand * 2^exponent with the significand taken as an integer, so 1.0 is 2^63
// * 2^-63. A denormal has field 0 but the scale of field 1, hence 1 - 16383 - 63.
TEST(SoftExtendedHardCases, PartsAsForLongDouble) {
    const ExtendedParts one = decompose(SoftExtended(1.0));
    EXPECT_FALSE(one.negative);
    EXPECT_EQ(one.exponent, -63);
    EXPECT_EQ(one.significand, kTop);
    const ExtendedParts denormal = decompose(soft({0x8000, 3}));
    EXPECT_TRUE(denormal.negative);
    EXPECT_EQ(denormal.exponent, 1 - 16383 - 63);
    EXPECT_EQ(denormal.significand, 3u);
    // 0xc000000000000000 is 1.5 * 2^63, so with exponent -61 the value is -6: field 16383 + 2 =
    // 0x4001, and the sign bit makes it 0xc001.
    EXPECT_EQ(bitsOf(composeSoft({true, -61, 0xc000000000000000})),
              (Bits{0xc001, 0xc000000000000000}));
    EXPECT_EQ(bitsOf(composeSoft({false, 1 - 16383 - 63, 3})), (Bits{0x0000, 3}));
    // With a zero significand the exponent has no effect; only the sign survives.
    EXPECT_EQ(bitsOf(composeSoft({true, 12, 0})), (Bits{0x8000, 0}));
}

// Worked out by the compiler: the projection's constants are.
static_assert(SoftExtended(0.1) + SoftExtended(0x1p-60) > SoftExtended(0.1));
// The quotient is rounded twice, to 64 bits and then to 53. The 64-bit third ends in ...aaab,
// whose low 11 bits are 0x2ab, under the half at 0x400, so it rounds down to the double's own
// third. These lines fail the build, not the run, and need construction, division and conversion
// to stay constexpr.
static_assert(static_cast<double>(SoftExtended(1) / SoftExtended(3)) == 1.0 / 3.0);
static_assert(static_cast<double>(SoftExtended(1) / SoftDivisor(SoftExtended(3))) == 1.0 / 3.0);

// ------------------------------------------------------------------ against the x87 itself

#ifdef HAVE_X87

// Operands drawn to reach every path: all exponent ranges, denormals, specials, short
// significands (exact products, ties), and pairs built to tie, carry, cancel, overflow and
// underflow.
class Operands {
  public:
    // Each test passes a fixed seed, so a failure comes back when the same build runs again. All
    // methods draw from the one generator, so adding or removing a draw changes every operand
    // after it.
    explicit Operands(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }
    // Gives 0 to n - 1, and n must be positive. The remainder's slight bias does not matter, since
    // the aim is to reach cases, not to sample evenly.
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    // The top bit is set on each path, as a normal number requires; denormals are made separately
    // in one().
    std::uint64_t significand() {
        switch (below(6)) {
        case 0: // short: few significant bits
            // With k drawn from 0 to 39 the mask keeps the top k + 1 bits, and the shift has left
            // bit 63 for kTop, so at most k + 1 bits are significant. Two such values of 30 bits
            // multiply to at most 60, which is exact.
            return kTop | ((bits() >> 1) & ~(~std::uint64_t{0} >> (1 + below(40))));
        case 1: // runs of ones and zeros
            // A shift of 60 gives kTop | 0xf, or kTop | 0xe when the last bit is flipped. A shift
            // of 0 gives all ones, where rounding up carries through the whole significand.
            return kTop | ((~std::uint64_t{0} >> below(64)) ^ (below(2) ? 0 : std::uint64_t{1}));
        default:
            return kTop | bits();
        }
    }

    // Twelve draws in twenty fall in the everyday range, and the other eight go to specials and
    // the ends of the exponent range, which uniform bits would seldom hit.
    Bits one() {
        const std::uint16_t sign = below(2) ? 0x8000 : 0;
        switch (below(20)) {
        case 0:
            return {sign, 0};
        case 1:
            return {static_cast<std::uint16_t>(sign | 0x7fff), kTop};
        case 2: { // NaN, quiet or signalling, never the infinity pattern
            // Bit 62 is the quiet bit and is random at first. Half the time the value is replaced
            // by one with that bit clear: a payload of 1, or random bits moved down by two.
            std::uint64_t m = kTop | (bits() >> 1);
            if (below(2))
                m = kTop | (below(2) ? 1 : (bits() >> 2));
            // A significand of kTop alone with this exponent is infinity, so a low bit is set to
            // keep it a NaN.
            if ((m << 1) == 0)
                m |= 1;
            return {static_cast<std::uint16_t>(sign | 0x7fff), m};
        }
        case 3: // denormal
            // The first shift clears bit 63, which field 0 requires of a denormal; the second
            // varies the length, and the final 1 rules out zero.
            return {sign, ((bits() >> 1) >> below(64)) | 1};
        case 4: // near the bottom of the normal range
            return {static_cast<std::uint16_t>(sign | (1 + below(80))), significand()};
        case 5: // near the top
            return {static_cast<std::uint16_t>(sign | (0x7ffe - below(80))), significand()};
        case 6:
        case 7: // anywhere
            return {static_cast<std::uint16_t>(sign | (1 + below(0x7ffe))), significand()};
        default: // the everyday range
            // Exponents run from -70 to 69, so two such operands often overlap within 64 bits and
            // often lie just too far apart.
            return {static_cast<std::uint16_t>(sign | (16383 - 70 + below(140))), significand()};
        }
    }

    // b for a given a and operation.
    Bits partner(Op op, Bits a) {
        const int ea = a.se & 0x7fff;
        const std::uint16_t sign = below(2) ? 0x8000 : 0;
        // Holds the field to 1 to 0x7ffe, so the patterns built here stay normal numbers even when
        // a is a zero, denormal, infinity or NaN.
        auto clampField = [](int f) { return f < 1 ? 1 : f > 0x7ffe ? 0x7ffe : f; };
        switch (below(8)) {
        case 0: { // an add or subtract that ties: the bits shifted out are exactly a half
            // b lies d places below a, so aligning it shifts out its low d bits, which are set to
            // 1 followed by zeros: for d = 3 they are 100, exactly half. At d = 64 only the top
            // bit is left, and it is written out because shifting by 64 is undefined. At 65 and 66
            // the whole of b is under the half. If the exponent is clamped, the distance is no
            // longer d and the tie is lost.
            const int d = 1 + below(66);
            const std::uint64_t low = d <= 64 ? std::uint64_t{1} << (d - 1) : 0;
            std::uint64_t m = kTop | bits();
            if (d <= 64)
                m = (d == 64 ? kTop : (m & ~((std::uint64_t{1} << d) - 1))) | low;
            return {static_cast<std::uint16_t>(sign | clampField(ea - d)), m};
        }
        case 1: // nearly a itself: cancellation, or a carry
            // Adds -4 to 4 times a power of two to a's significand. The negative factor wraps in
            // unsigned arithmetic, which amounts to subtracting. The sign is random, so both add
            // and subtract see cancellation and carry.
            return {static_cast<std::uint16_t>(sign | clampField(ea)),
                    kTop | (a.m + static_cast<std::uint64_t>(below(9) - 4) *
                                      (std::uint64_t{1} << below(64)))};
        case 2: { // a result near the underflow or overflow edge
            // target is the biased exponent wanted for the result: -70 to 69 around underflow, or
            // the same spread around 0x7fff for overflow. A product's field is about ea + eb -
            // 16383 and a quotient's ea - eb + 16383, each solved here for eb. With ea = 16383 and
            // target = 5, multiplying takes eb = 5 and dividing eb = 32761.
            const int target = below(2) ? below(140) - 70 : 0x7fff - 70 + below(140);
            int eb = ea;
            if (op == Op::Mul)
                eb = target - ea + 16383;
            else if (op == Op::Div)
                eb = ea - target + 16383;
            else
                eb = ea - below(70);
            return {static_cast<std::uint16_t>(sign | clampField(eb)), significand()};
        }
        case 3: // close exponents
            return {static_cast<std::uint16_t>(sign | clampField(ea + below(140) - 70)),
                    significand()};
        default:
            // Half the draws take an operand unrelated to a, which is how zeros, infinities and
            // NaNs come up on the right-hand side.
            return one();
        }
    }

  private:
    std::mt19937_64 rng_;
};

// The compiler may not keep the x87 results in registers wider than memory: there are
// none, but the volatile keeps the comparison honest about what was computed.
Bits nativeResult(Op op, Bits a, Bits b) {
    // The reference depends on the rounding and precision mode the x87 is in; nothing here sets
    // them.
    volatile long double r = apply(op, native(a), native(b));
    return bitsOf(static_cast<long double>(r));
}

TEST(SoftExtendedAgainstX87, ArithmeticBitForBit) {
    const Op ops[] = {Op::Add, Op::Sub, Op::Mul, Op::Div};
    for (Op op : ops) {
        // Each operation has its own seed, so its operands do not depend on how many draws the
        // operations before it made.
        Operands gen(0x5eed0000 + static_cast<int>(op));
        int failures = 0;
        // Stops after about ten failures, so one broken path does not flood the log; a division
        // can count twice in a round.
        for (int i = 0; i < 1'000'000 && failures < 10; ++i) {
            const Bits a = gen.one();
            const Bits b = gen.partner(op, a);
            const Bits expected = nativeResult(op, a, b);
            const Bits got = bitsOf(apply(op, soft(a), soft(b)));
            if (got != expected) {
                ++failures;
                ADD_FAILURE() << show(a) << " " << opName(op) << " " << show(b) << ": x87 "
                              << show(expected) << ", soft " << show(got);
            }
            // The divisor with its reciprocal worked out once must give the same bits.
            if (op == Op::Div && bitsOf(soft(a) / SoftDivisor(soft(b))) != expected) {
                ++failures;
                ADD_FAILURE() << show(a) << " / SoftDivisor(" << show(b) << "): x87 "
                              << show(expected) << ", soft "
                              << show(bitsOf(soft(a) / SoftDivisor(soft(b))));
            }
        }
    }
}

TEST(SoftExtendedAgainstX87, ComparisonsAgree) {
    Operands gen(0xc0ffee);
    int failures = 0;
    for (int i = 0; i < 300'000 && failures < 10; ++i) {
        const Bits a = gen.one();
        // One pair in four is a value with itself, since equality would rarely come up by chance
        // and a NaN must differ even from itself.
        const Bits b = gen.below(4) ? gen.partner(Op::Sub, a) : a;
        const long double x = native(a), y = native(b);
        const SoftExtended s = soft(a), t = soft(b);
        // All six operators are compared, because a wrong answer on unordered operands can show in
        // <= or != while < and == still agree.
        const bool same = (s < t) == (x < y) && (s <= t) == (x <= y) && (s > t) == (x > y) &&
                          (s >= t) == (x >= y) && (s == t) == (x == y) && (s != t) == (x != y);
        if (!same) {
            ++failures;
            ADD_FAILURE() << show(a) << " against " << show(b);
        }
    }
}

TEST(SoftExtendedAgainstX87, ConversionsBothWays) {
    Operands gen(0xd0b1e);
    int failures = 0;
    // Counts each mismatch but reports only the first ten; unlike the other tests, the loop still
    // runs to its end.
    auto check = [&](bool ok, const std::string& what) {
        if (!ok && failures++ < 10)
            ADD_FAILURE() << what;
    };
    for (int i = 0; i < 1'000'000; ++i) {
        // To double, from values around the double's range and its subnormals.
        Bits x = gen.one();
        // Moves half the values to exponents from -1100 to 1099, past both ends of the double's
        // range of -1074 to 1023, where overflow and subnormal rounding happen. Fields 0 and
        // 0x7fff are left alone: a denormal has its top bit clear, and a normal exponent would
        // make it a pattern the x87 rejects.
        if (gen.below(2) && (x.se & 0x7fff) != 0 && (x.se & 0x7fff) != 0x7fff)
            x.se = static_cast<std::uint16_t>((x.se & 0x8000) | (16383 - 1100 + gen.below(2200)));
        // The volatile forces a real store as a double, so the value is rounded to 53 bits and not
        // kept wider in an x87 register.
        volatile double nd = static_cast<double>(native(x));
        const double sd = static_cast<double>(soft(x));
        check(std::bit_cast<std::uint64_t>(sd) == std::bit_cast<std::uint64_t>(double(nd)),
              "to double " + show(x));

        // From double, every class of double.
        std::uint64_t dbits = gen.bits();
        if (gen.below(4) == 0)
            dbits &=
                0x800fffffffffffff | (static_cast<std::uint64_t>(gen.below(2) ? 0x7ff : 0) << 52);
        const double d = std::bit_cast<double>(dbits);
        volatile long double nl = d;
        check(bitsOf(SoftExtended(d)) == bitsOf(static_cast<long double>(nl)),
              "from double " + std::to_string(dbits));

        // From the integers.
        const std::uint64_t u = gen.bits() >> gen.below(64);
        const auto s64 = static_cast<long long>(u) * (gen.below(2) ? 1 : -1);
        // Narrowing keeps the low 32 bits, so int and unsigned see values across their whole
        // ranges, both signs included.
        const auto s32 = static_cast<int>(s64);
        const auto u32 = static_cast<unsigned>(u);
        check(bitsOf(SoftExtended(u)) == bitsOf(static_cast<long double>(u)),
              "from unsigned " + std::to_string(u));
        // Where uint64_t is unsigned long, as on 64-bit Linux, the check above does not reach the
        // unsigned long long conversion; this one does.
        check(bitsOf(SoftExtended(static_cast<unsigned long long>(u))) ==
                  bitsOf(static_cast<long double>(static_cast<unsigned long long>(u))),
              "from unsigned long long " + std::to_string(u));
        check(bitsOf(SoftExtended(s64)) == bitsOf(static_cast<long double>(s64)),
              "from long long " + std::to_string(s64));
        check(bitsOf(SoftExtended(static_cast<long>(s64))) ==
                  bitsOf(static_cast<long double>(static_cast<long>(s64))),
              "from long " + std::to_string(s64));
        check(bitsOf(SoftExtended(s32)) == bitsOf(static_cast<long double>(s32)),
              "from int " + std::to_string(s32));
        check(bitsOf(SoftExtended(u32)) == bitsOf(static_cast<long double>(u32)),
              "from unsigned " + std::to_string(u32));

#ifdef RANGECONV_NATIVE_EXTENDED
        // Parts, both ways, of finite values.
        if ((x.se & 0x7fff) != 0x7fff) {
            // The overloads for both types must split a value into the same parts, so code written
            // on the parts gives the same result whichever type is in use.
            const ExtendedParts p = decompose(soft(x)), q = decompose(native(x));
            check(p.negative == q.negative && p.exponent == q.exponent &&
                      p.significand == q.significand,
                  "decompose " + show(x));
            // Both compose functions start from the same native parts, so a mismatch here lies in
            // composing and not in decomposing.
            check(bitsOf(composeSoft(q)) == bitsOf(compose(q)), "compose " + show(x));
        }
#endif
    }
}

#else

// Bears the name of the test it stands in for, so a run without an x87 reports it as skipped
// instead of silently leaving it out.
TEST(SoftExtendedAgainstX87, ArithmeticBitForBit) {
    GTEST_SKIP() << "no x87 on this processor to compare with; the hard cases above carry its bits";
}

#endif

} // namespace
} // namespace rangeconv
