// The software binary128 type against the expected bits of hard cases, on every target, and
// against the compiler's __float128 (libgcc's soft-float) over millions of operands where the
// compiler has one.

#include "portable/soft_quad.h"
#include "portable/uint128.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace rangeconv {
namespace {

// The pattern of a quad in two words: sign in bit 63 of hi, a 15-bit exponent field below it, then
// 112 fraction bits, 48 in hi and 64 in lo. Equality is of patterns, not of numbers: two NaNs with
// the same bits are equal here and +0 differs from -0, which the checks of signs and payloads rely
// on.
struct Bits {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    friend bool operator==(Bits, Bits) = default;
};

// Results are compared as these strings so that a failed expectation prints readable bits. The
// padding to 16 digits keeps equal widths, and 16 + 1 + 16 digits with the terminator take 34 of
// the 40 characters.
std::string hex(Bits b) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx:%016llx", static_cast<unsigned long long>(b.hi),
                  static_cast<unsigned long long>(b.lo));
    return text;
}
std::string hex(std::uint64_t b) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(b));
    return text;
}
Bits bitsOf(SoftQuad q) {
    return {q.highBits(), q.lowBits()};
}
// Goes through the bits, not through arithmetic, so that signalling NaNs and subnormals can be
// given to the operation under test exactly as written in a table.
SoftQuad soft(Bits b) {
    return SoftQuad::fromBits(b.hi, b.lo);
}
// The same operation on the software type and, where there is one, on __float128.
template <class Number>
Number apply(char op, Number a, Number b) {
    // Any character other than the first three divides, so a mistyped operator in a table would be
    // run as a quotient and not be reported as such.
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return a / b;
    }
}

// ------------------------------------------------------------------ hard cases, every target

// Expected bits as __float128 gave them on x86-64.
constexpr Bits kOne{0x3fff000000000000, 0};
// Exponent field 1 with an empty fraction, 2^-16382. One unit of lo less is already a subnormal.
constexpr Bits kMinNormal{0x0001000000000000, 0};
// The lowest fraction bit under exponent field 0, which is 2^-16494. Subnormal results are whole
// multiples of it, so {0, 5} reads as five of these.
constexpr Bits kSmallest{0, 1};
// Field 0x7ffe is the last finite one; with every fraction bit set, any rounding up carries into
// field 0x7fff and gives exactly kInf.
constexpr Bits kMax{0x7ffeffffffffffff, 0xffffffffffffffff};
constexpr Bits kInf{0x7fff000000000000, 0};
// The result expected where no operand is a NaN but the operation is invalid, such as 0/0 or
// infinity minus infinity. Its sign bit is set, so a positive quiet NaN fails the comparison.
constexpr Bits kDefaultNan{0xffff800000000000, 0};

// One row for apply: a op b must give exactly the expected bits. The name appears in the failure
// message, so it should tell which rounding or special rule the row holds.
struct BinaryCase {
    const char* name;
    char op;
    Bits a, b, expected;
};
// The tie rows follow from the exponents. The last fraction bit of 1 is worth 2^-112, and field
// 0x3f8e is 16270 - 16383 = -113, half of that. So 1 + 2^-113 falls back to 1, whose last bit is
// even, while {.., 1} plus the same goes up to {.., 2}. Just below 1 the spacing halves, which is
// why the subtraction row uses field 0x3f8d, 2^-114. The last rows fix which NaN operand survives,
// its sign and its payload.
constexpr BinaryCase kBinaryCases[] = {
    {"sum tie rounds to even, down", '+', kOne, {0x3f8e000000000000, 0}, kOne},
    {"sum tie rounds to even, up",
     '+',
     {0x3fff000000000000, 1},
     {0x3f8e000000000000, 0},
     {0x3fff000000000000, 2}},
    {"sum just over a tie rounds up", '+', kOne, {0x3f8e000000000000, 1}, {0x3fff000000000000, 1}},
    {"sum carries into the exponent",
     '+',
     {0x3fffffffffffffff, 0xffffffffffffffff},
     {0x3f8e000000000000, 0},
     {0x4000000000000000, 0}},
    {"a far smaller subtrahend only rounds", '-', kOne, {0x3e00000000000000, 0}, kOne},
    {"a subtrahend just over half an ulp",
     '-',
     kOne,
     {0x3f8d000000000000, 1},
     {0x3ffeffffffffffff, 0xffffffffffffffff}},
    {"cancellation is exact", '-', {0x3fff000000000000, 1}, kOne, {0x3f8f000000000000, 0}},
    {"cancellation to a subnormal", '-', {0x0001000000000000, 5}, kMinNormal, {0, 5}},
    {"difference of equals is +0", '-', {0xc123456789abcdef, 42}, {0xc123456789abcdef, 42}, {0, 0}},
    {"-0 plus -0 is -0",
     '+',
     {0x8000000000000000, 0},
     {0x8000000000000000, 0},
     {0x8000000000000000, 0}},
    {"-0 minus +0 is -0", '-', {0x8000000000000000, 0}, {0, 0}, {0x8000000000000000, 0}},
    {"sum of subnormals becomes normal",
     '+',
     {0x0000800000000000, 0},
     {0x0000800000000000, 0},
     kMinNormal},
    {"sum overflows on a tie to even", '+', kMax, {0x7f8d000000000000, 0}, kInf},
    {"sum below the tie stays finite", '+', kMax, {0x7f8cffffffffffff, 0xffffffffffffffff}, kMax},
    {"infinity minus infinity", '-', kInf, kInf, kDefaultNan},
    {"product tie rounds to even",
     '*',
     {0x3fff000000000000, 0x0000000000010000},
     {0x3fff000000000000, 0x0000000000008000},
     {0x3fff000000000000, 0x0000000000018000}},
    // (1 + 3u)(1 + (2^111 + 1)/3 u), u = 2^-112: just over a tie, by bits only the lowest word
    // of the full product holds
    {"product just over a tie, by the lowest bits",
     '*',
     {0x3fff000000000000, 3},
     {0x3fff2aaaaaaaaaaa, 0xaaaaaaaaaaaaaaab},
     {0x3fff2aaaaaaaaaaa, 0xaaaaaaaaaaaaaaaf}},
    {"product overflows", '*', kMax, {0x4000000000000000, 0}, kInf},
    {"product becomes subnormal exactly",
     '*',
     kMinNormal,
     {0x3ffe000000000000, 0},
     {0x0000800000000000, 0}},
    {"product under the smallest: tie to 0", '*', kSmallest, {0x3ffe000000000000, 0}, {0, 0}},
    {"product under the smallest: rounds up", '*', kSmallest, {0x3ffe800000000000, 0}, kSmallest},
    {"subnormal product tie to even", '*', {0, 3}, {0x3ffe000000000000, 0}, {0, 2}},
    {"subnormal rounds up to the smallest normal",
     '*',
     {0x3ffeffffffffffff, 0xffffffffffffffff},
     kMinNormal,
     kMinNormal},
    {"product far under the range", '*', kSmallest, kSmallest, {0, 0}},
    {"zero times infinity", '*', {0x8000000000000000, 0}, kInf, kDefaultNan},
    {"sign of a zero product", '*', {0x8000000000000000, 0}, kOne, {0x8000000000000000, 0}},
    {"one third", '/', kOne, {0x4000800000000000, 0}, {0x3ffd555555555555, 0x5555555555555555}},
    {"two thirds",
     '/',
     {0x4000000000000000, 0},
     {0x4000800000000000, 0},
     {0x3ffe555555555555, 0x5555555555555555}},
    {"one tenth", '/', kOne, {0x4002400000000000, 0}, {0x3ffb999999999999, 0x999999999999999a}},
    {"quotient just over a tie, by the remainder",
     '/',
     {0x3fff000000000000, 0x0001ce0b479deb99},
     {0x3fff59d47572ecfc, 0x003c419b1ac8ade8},
     {0x3ffe7b01d2721547, 0xcbf87ba7da78abc9}},
    {"quotient of subnormals", '/', {0, 7}, {0, 2}, {0x4000c00000000000, 0}},
    {"quotient under the range, tie to even", '/', {0, 3}, {0x4000000000000000, 0}, {0, 2}},
    {"quotient overflows", '/', kMax, {0x3ffe000000000000, 0}, kInf},
    {"smallest over largest", '/', kSmallest, kMax, {0, 0}},
    {"largest over smallest", '/', kMax, kSmallest, kInf},
    {"one over zero", '/', kOne, {0, 0}, kInf},
    {"one over minus zero", '/', kOne, {0x8000000000000000, 0}, {0xffff000000000000, 0}},
    {"zero over zero", '/', {0, 0}, {0, 0}, kDefaultNan},
    {"infinity over infinity", '/', kInf, {0xffff000000000000, 0}, kDefaultNan},
    {"a number over infinity", '/', {0xc000000000000000, 0}, kInf, {0x8000000000000000, 0}},
    {"signalling NaN is quieted", '+', {0x7fff000000000000, 5}, kOne, {0x7fff800000000000, 5}},
    {"NaN second operand", '-', kOne, {0xffff000000000000, 9}, {0xffff800000000000, 9}},
    {"larger fraction wins",
     '*',
     {0x7fff800000000000, 1},
     {0xffff800000000000, 2},
     {0xffff800000000000, 2}},
    {"quiet bit counts in the fraction",
     '/',
     {0x7fff400000000000, 0},
     {0xffff800000000000, 0},
     {0xffff800000000000, 0}},
    {"tie of fractions in a sum: first",
     '+',
     {0x7fff800000000000, 3},
     {0xffff800000000000, 3},
     {0x7fff800000000000, 3}},
    {"tie of fractions in a product: first",
     '*',
     {0x7fff000000000000, 3},
     {0xffff000000000000, 3},
     {0x7fff800000000000, 3}},
    {"tie of fractions in a difference: second",
     '-',
     {0x7fff800000000000, 3},
     {0xffff800000000000, 3},
     {0xffff800000000000, 3}},
    {"tie of fractions in a quotient: second",
     '/',
     {0x7fff000000000000, 3},
     {0xffff000000000000, 3},
     {0xffff800000000000, 3}},
};

TEST(SoftQuadHardCases, Arithmetic) {
    for (const BinaryCase& c : kBinaryCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(bitsOf(apply(c.op, soft(c.a), soft(c.b)))), hex(c.expected));
        // The compound operators are called by themselves, since a correct a + b does not show
        // that a += b stores the same bits. Each must match the row's expected value too.
        SoftQuad compound = soft(c.a);
        switch (c.op) {
        case '+':
            compound += soft(c.b);
            break;
        case '-':
            compound -= soft(c.b);
            break;
        case '*':
            compound *= soft(c.b);
            break;
        default:
            compound /= soft(c.b);
        }
        EXPECT_EQ(hex(bitsOf(compound)), hex(c.expected));
    }
}

// Negation is a flip of the sign bit, not a subtraction from zero: 0 - 0 would give +0 and
// arithmetic would quiet the NaN.
TEST(SoftQuadHardCases, Negation) {
    EXPECT_EQ(hex(bitsOf(-soft(kOne))), hex(Bits{0xbfff000000000000, 0}));
    // Also pins the default constructed value to +0, since only then is the sign bit the one bit
    // set after the flip.
    EXPECT_EQ(hex(bitsOf(-SoftQuad())), hex(Bits{0x8000000000000000, 0}));
    // a NaN's sign flips too, and it stays signalling
    EXPECT_EQ(hex(bitsOf(-soft({0x7fff000000000000, 1}))), hex(Bits{0xffff000000000000, 1}));
}

// Here expected holds the 64 bits of a double, so that the sign of a zero and the payload of a NaN
// are compared too.
struct ToDoubleCase {
    const char* name;
    Bits q;
    std::uint64_t expected;
};
// A normal double keeps 52 of the 112 fraction bits, so the low 60 bits of lo are rounded off and
// 0x0800000000000000, bit 59, is exactly half a unit. With bit 60 also set the kept part is odd
// and the tie goes up, to ...02. Below the normal range fewer bits stay: field 0x3bcd is 2^-1074,
// the smallest double, and half of it ties to 0. NaN payloads are cut, not rounded: 0x1 followed
// by 0xff.. becomes 0x1f.
constexpr ToDoubleCase kToDoubleCases[] = {
    {"tie to even, down", {0x3fff000000000000, 0x0800000000000000}, 0x3ff0000000000000},
    {"tie to even, up", {0x3fff000000000000, 0x1800000000000000}, 0x3ff0000000000002},
    {"just over the tie", {0x3fff000000000000, 0x0800000000000001}, 0x3ff0000000000001},
    {"carry into the exponent", {0x3fffffffffffffff, 0xf800000000000000}, 0x4000000000000000},
    {"largest double", {0x43feffffffffffff, 0xf000000000000000}, 0x7fefffffffffffff},
    {"overflow on the tie", {0x43feffffffffffff, 0xf800000000000000}, 0x7ff0000000000000},
    {"below the overflow tie", {0x43feffffffffffff, 0xf7ffffffffffffff}, 0x7fefffffffffffff},
    {"largest quad", kMax, 0x7ff0000000000000},
    {"negative overflow", {0xc3ff000000000000, 0}, 0xfff0000000000000},
    {"subnormal double", {0x3bcd000000000000, 0}, 0x0000000000000001},
    {"half the smallest double: tie to 0", {0x3bcc000000000000, 0}, 0},
    {"over half the smallest double", {0x3bcc000000000000, 1}, 1},
    {"one and a half smallest: tie to even", {0x3bcd800000000000, 0}, 2},
    {"subnormal rounds to the smallest normal",
     {0x3c00ffffffffffff, 0xffffffffffffffff},
     0x0010000000000000},
    {"smallest quad", kSmallest, 0},
    {"negative smallest quad", {0x8000000000000000, 1}, 0x8000000000000000},
    {"infinity", {0xffff000000000000, 0}, 0xfff0000000000000},
    {"NaN keeps the top of its payload",
     {0x7fff000000000001, 0xff00000000000000},
     0x7ff800000000001f},
    {"NaN payload below a double's is lost", {0xffff000000000000, 1}, 0xfff8000000000000},
};

TEST(SoftQuadHardCases, ToDouble) {
    for (const ToDoubleCase& c : kToDoubleCases) {
        SCOPED_TRACE(c.name);
        // Looks at the double through its bits, since comparing values would fail for every NaN
        // and pass for a zero of the wrong sign.
        EXPECT_EQ(hex(std::bit_cast<std::uint64_t>(static_cast<double>(soft(c.q)))),
                  hex(c.expected));
    }
}

// The double is given by its bits, which lets a row name a signalling NaN or a subnormal directly.
struct FromDoubleCase {
    const char* name;
    std::uint64_t d;
    Bits expected;
};
// Widening never rounds, as a quad has both more fraction bits and a wider exponent. A double's
// subnormals become normal quads: pattern 1 is 2^-1074, so the field is 16383 - 1074 = 0x3bcd with
// an empty fraction. The one kind of value that changes is the signalling NaN, which gains the
// quiet bit and keeps its payload.
constexpr FromDoubleCase kFromDoubleCases[] = {
    {"one", 0x3ff0000000000000, kOne},
    {"every bit", 0xbfefffffffffffff, {0xbffeffffffffffff, 0xf000000000000000}},
    {"smallest subnormal", 1, {0x3bcd000000000000, 0}},
    {"largest subnormal", 0x000fffffffffffff, {0x3c00ffffffffffff, 0xe000000000000000}},
    {"minus zero", 0x8000000000000000, {0x8000000000000000, 0}},
    {"infinity", 0xfff0000000000000, {0xffff000000000000, 0}},
    {"signalling NaN is quieted", 0x7ff4000000000000, {0x7fffc00000000000, 0}},
    {"NaN payload", 0xfff800000000001f, {0xffff800000000001, 0xf000000000000000}},
};

TEST(SoftQuadHardCases, FromDouble) {
    for (const FromDoubleCase& c : kFromDoubleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(bitsOf(SoftQuad(std::bit_cast<double>(c.d)))), hex(c.expected));
    }
}

// The two Bits differ in meaning: value is a plain integer, hi * 2^64 + lo, while expected is the
// pattern of a quad.
struct FromWideCase {
    const char* name;
    Bits value; // as a 128-bit integer
    Bits expected;
};
// Integers up to 113 bits long are exact; longer ones round to even. At 2^113 the spacing is 2, so
// 2^113 + 1 is a tie that goes down and 2^113 + 3 one that goes up to 2^113 + 4, two units in the
// last place. At 2^127 the spacing is 0x8000, so the low word 0x4001 is one over the half and
// gives a last bit of 1.
constexpr FromWideCase kFromWideCases[] = {
    {"zero", {0, 0}, {0, 0}},
    {"exact below 2^113",
     {0x0001ffffffffffff, 0xffffffffffffffff},
     {0x406fffffffffffff, 0xffffffffffffffff}},
    {"tie to even, down", {0x0002000000000000, 1}, {0x4070000000000000, 0}},
    {"tie to even, up", {0x0002000000000000, 3}, {0x4070000000000000, 2}},
    {"all ones round up to 2^128", {~0ULL, ~0ULL}, {0x407f000000000000, 0}},
    {"just over a tie", {0x8000000000000000, 0x0000000000004001}, {0x407e000000000000, 1}},
};

// The overloads for every integer type: as wide as they are on the target, signed or not.
struct FromWordCase {
    const char* name;
    char type; // i int, u unsigned, l long, m unsigned long, L long long, M unsigned long long
    // Negative numbers are stored sign-extended to 64 bits, so that fromWord can narrow them to
    // whichever signed type the row names without changing the value.
    std::uint64_t value;
    Bits expected;
};
// The long rows use small numbers, -5 and 7, because they must fit and give the same quad whether
// long has 32 or 64 bits on the target.
constexpr FromWordCase kFromWordCases[] = {
    {"int minus one", 'i', static_cast<std::uint64_t>(-1), {0xbfff000000000000, 0}},
    {"int zero is +0", 'i', 0, {0, 0}},
    {"largest unsigned", 'u', 4294967295U, {0x401efffffffe0000, 0}},
    {"long", 'l', static_cast<std::uint64_t>(-5), {0xc001400000000000, 0}},
    {"unsigned long", 'm', 7, {0x4001c00000000000, 0}},
    {"smallest long long", 'L', 0x8000000000000000, {0xc03e000000000000, 0}},
    {"largest unsigned long long", 'M', ~0ULL, {0x403effffffffffff, 0xfffe000000000000}},
};

// The cast in each branch is what picks the constructor: the conversion to SoftQuad happens in the
// return, from precisely the type that the letter names. Dropping a cast would quietly test the
// 64-bit unsigned overload instead.
SoftQuad fromWord(const FromWordCase& c) {
    switch (c.type) {
    case 'i':
        return static_cast<int>(static_cast<std::int64_t>(c.value));
    case 'u':
        return static_cast<unsigned>(c.value);
    case 'l':
        return static_cast<long>(static_cast<std::int64_t>(c.value));
    case 'm':
        return static_cast<unsigned long>(c.value);
    case 'L':
        return static_cast<long long>(static_cast<std::int64_t>(c.value));
    default:
        return static_cast<unsigned long long>(c.value);
    }
}

// Wide values go through makeUInt128, with the high word first, and the built-in integer types
// through fromWord, so each kind of conversion is reached by its own overload.
TEST(SoftQuadHardCases, FromIntegers) {
    for (const FromWideCase& c : kFromWideCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(bitsOf(SoftQuad(makeUInt128(c.value.hi, c.value.lo)))), hex(c.expected));
    }
    for (const FromWordCase& c : kFromWordCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(bitsOf(fromWord(c))), hex(c.expected));
    }
}

// A row stands for significand * 2^exponent with the sign apart, rounded once to a quad. The
// significand is an integer and need not have its top bit set.
struct FromPartsCase {
    const char* name;
    bool negative;
    std::uint64_t significand;
    int exponent;
    Bits expected;
};
// The exponent belongs to the lowest bit of the significand: pi/2 with its top bit at 63 needs -63
// to land in [1, 2). All ones at -16494 - 63 is 2 - 2^-63 times the smallest subnormal and rounds
// to 2, and 3 * 2^-16495 is one and a half of it, a tie that goes to the even 2. The rows at 2^30
// hold exponents far beyond what the 15-bit field can take.
constexpr FromPartsCase kFromPartsCases[] = {
    {"64 bits of pi/2", false, 0xC90FDAA22168C235, -63, {0x3fff921fb54442d1, 0x846a000000000000}},
    {"negative", true, 0xECE675D1FC9, -109, {0xbfbdd9cceba3f920, 0}},
    {"zero keeps its sign", true, 0, 5, {0x8000000000000000, 0}},
    {"just under twice the smallest subnormal", false, 0xffffffffffffffff, -16494 - 63, {0, 2}},
    {"subnormal tie to even", false, 3, -16495, {0, 2}},
    {"overflow", false, 1, 16384, kInf},
    {"far out of range", false, 1, 1 << 30, kInf},
    {"far under the range", true, 1, -(1 << 30), {0x8000000000000000, 0}},
};

TEST(SoftQuadHardCases, FromParts) {
    for (const FromPartsCase& c : kFromPartsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(bitsOf(SoftQuad::fromParts(c.negative, c.significand, c.exponent))),
                  hex(c.expected));
    }
}

// At most one of the three flags is true. All three false means unordered, the case of a NaN on
// either side.
struct CompareCase {
    const char* name;
    Bits a, b;
    bool equal, less, greater;
};
// Comparing bits as integers would fail several of these rows: the two zeros differ in bits yet
// are equal, equal NaN bits are not equal, and among negatives the larger pattern is the smaller
// number.
constexpr CompareCase kCompareCases[] = {
    {"zeros of both signs", {0, 0}, {0x8000000000000000, 0}, true, false, false},
    {"NaN with itself", {0x7fff800000000000, 0}, {0x7fff800000000000, 0}, false, false, false},
    {"NaN with a number", {0x7fff000000000001, 0}, kOne, false, false, false},
    {"negatives order by magnitude backwards",
     {0xbfff000000000000, 1},
     {0xbfff000000000000, 0},
     false,
     true,
     false},
    {"low word decides", {0x3fff000000000000, 1}, kOne, false, false, true},
    {"negative below positive", {0x8000000000000000, 1}, kSmallest, false, true, false},
    {"minus zero above a negative",
     {0x8000000000000000, 0},
     {0x8000000000000000, 1},
     false,
     false,
     true},
    {"infinity above the largest", kInf, kMax, false, false, true},
    {"equal values", kMax, kMax, true, false, false},
};

TEST(SoftQuadHardCases, Comparisons) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        const SoftQuad a = soft(c.a), b = soft(c.b);
        EXPECT_EQ(a == b, c.equal);
        // Only != may be had by negating another relation. With a NaN both a <= b and a > b are
        // false, so <= must be less or equal and not the opposite of >, which these expectations
        // hold apart.
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a > b, c.greater);
        EXPECT_EQ(a <= b, c.less || c.equal);
        EXPECT_EQ(a >= b, c.greater || c.equal);
    }
}

// The forms the elementary functions write: mixed with int and double operands, a conditional
// with a literal 0, compound assignment.
TEST(SoftQuadHardCases, MixedOperands) {
    const SoftQuad third = SoftQuad(1) / 3;
    EXPECT_EQ(hex(bitsOf(third)), hex(Bits{0x3ffd555555555555, 0x5555555555555555}));
    // The third is rounded down, so three times it is exactly 1 - 2^-114. That lies midway between
    // 1 - 2^-113 and 1, and the tie goes to 1, whose last bit is even.
    EXPECT_EQ(hex(bitsOf(3 * third)), hex(kOne));
    EXPECT_TRUE(third < 0.5 && 0 < third && third != 1);
    SoftQuad y = 2.5;
    y *= 2;
    y -= 1;
    EXPECT_EQ(static_cast<double>(y), 4.0);
    const bool negative = false;
    // Both branches need one common type, so this compiles only while the int 0 converts
    // implicitly to SoftQuad and there is no implicit way back that would make the choice
    // ambiguous.
    const SoftQuad z = negative ? 2 * y : 0;
    EXPECT_EQ(hex(bitsOf(z)), hex(Bits{0, 0}));
}

// ------------------------------------------------------------------ against __float128

constexpr std::uint64_t kFractionHigh = (1ULL << 48) - 1;

// Operands from the classes where the faults would be: every exponent, the edges of the range,
// subnormals, specials, fractions of few bits (ties), of all ones (carries), and pairs of
// nearby exponents (cancellation) or just over a significand apart (rounding of the smaller).
class Operands {
  public:
    // A seed replays the same operands. Every draw moves the shared generator on, so adding,
    // dropping or reordering a draw in any method below changes all later operands, and with them
    // the value that kOperationsDigest must have.
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    std::uint64_t word() { return random_(); }
    // Gives 0 to n - 1 for a positive n and takes exactly one draw. Plain remainder is used rather
    // than a standard distribution because the results of those differ between libraries; the
    // slight bias does not matter here.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

    // 112 fraction bits as the high word's 48 and the low word
    Bits fraction() {
        // Braces evaluate their parts from left to right, so the high word is always drawn first.
        // A function call with the same two arguments would leave the order to the compiler.
        Bits f{word() & kFractionHigh, word()};
        switch (below(8)) {
        case 0: { // top bits only
            // Keeps 1 to 112 leading bits by shifting the rest out and zeros back in. With keep =
            // 50 the shift is 62, which leaves the 48 bits of hi and the top 2 of lo.
            const int keep = 1 + below(112);
            f = shiftRight({f.hi, f.lo}, 112 - keep);
            f = shiftLeft(f, 112 - keep);
            break;
        }
        case 1: { // bottom bits only
            const int keep = 1 + below(64);
            // The full width is taken apart because shifting a 64-bit one by 64 is undefined.
            f = {0, keep == 64 ? f.lo : f.lo & ((1ULL << keep) - 1)};
            break;
        }
        case 2:
            f = {kFractionHigh, ~0ULL};
            break;
        case 3:
            f = {kFractionHigh, ~0ULL << below(64)};
            break;
        case 4: {
            const int bit = below(112);
            f = bit >= 64 ? Bits{1ULL << (bit - 64), 0} : Bits{0, 1ULL << bit};
            break;
        }
        default:
            break;
        }
        return f;
    }
    // The field must lie in 0 to 0x7fff, or it would spill into the sign bit. Field 0 makes a
    // subnormal, or a zero if the fraction is empty, and 0x7ffe is the largest that stays finite.
    Bits withField(bool negative, int field) {
        const Bits f = fraction();
        return {(negative ? 1ULL << 63 : 0) | (static_cast<std::uint64_t>(field) << 48) | f.hi,
                f.lo};
    }
    Bits special() {
        const std::uint64_t sign = (word() & 1) << 63;
        switch (below(4)) {
        case 0:
            return {sign, 0};
        case 1:
            return {sign | 0x7fff000000000000, 0};
        default: { // quiet or signalling, payloads small enough to tie now and then
            const bool quiet = word() & 1;
            std::uint64_t lo = below(2) ? static_cast<std::uint64_t>(below(3)) : word();
            // Without the quiet bit and with an empty payload the pattern would be infinity, not a
            // NaN, so one payload bit is forced.
            if (!quiet && lo == 0)
                lo = 1;
            return {sign | 0x7fff000000000000 | (quiet ? 1ULL << 47 : 0), lo};
        }
        }
    }
    // About one operand in ten is special, three sit at the edges of the exponent range and four
    // have exponents within 200 of that of 1, where products and quotients stay finite and normal.
    // The sign is drawn before the choice even where it goes unused.
    Bits any() {
        const bool negative = word() & 1;
        switch (below(10)) {
        case 0:
            return {word(), word()};
        case 1:
            return special();
        case 2:
            return withField(negative, 0);
        case 3:
            return withField(negative, 1 + below(3));
        case 4:
            return withField(negative, 0x7ffe - below(8));
        case 5:
            return withField(negative, 1 + below(0x7ffe));
        default:
            return withField(negative, 0x3fff - 200 + below(400));
        }
    }
    // a partner for a: nearby or just over a significand away, or unrelated
    Bits partner(Bits a) {
        const bool negative = word() & 1;
        const int field = static_cast<int>((a.hi >> 48) & 0x7fff);
        int delta;
        switch (below(6)) {
        case 0:
            return any();
        case 1: // a few low bits apart: deep cancellation
            // Takes the exponent and high fraction of a, with a fresh sign, and changes at most
            // the lower 64 - s bits of lo for a shift of s. Adding or subtracting the pair then
            // cancels most leading bits.
            return {(a.hi & ~(1ULL << 63)) | (negative ? 1ULL << 63 : 0),
                    a.lo ^ (word() >> below(64))};
        case 2:
            delta = below(7) - 3;
            break;
        case 3:
            // The partner's exponent is 110 to 117 below that of a, around the 113 bits of a
            // significand, where the smaller operand counts only as a tie or as the bits beyond
            // one.
            delta = -(110 + below(8));
            break;
        case 4:
            delta = below(241) - 120;
            break;
        default:
            delta = below(2 * 16494) - 16494;
            break;
        }
        int f = field + delta;
        // Clamping keeps the partner finite even when a is infinite or a NaN. For example field 5
        // with delta -110 becomes 0, a subnormal.
        f = f < 0 ? 0 : f > 0x7ffe ? 0x7ffe : f;
        return withField(negative, f);
    }

  private:
    static Bits shiftRight(Bits b, int s) {
        // A shift of 0 has to return early: the last line would otherwise shift by 64 - 0, which
        // is undefined for a 64-bit word. The same holds in shiftLeft.
        if (s == 0)
            return b;
        if (s >= 64)
            return {0, b.hi >> (s - 64)};
        return {b.hi >> s, (b.lo >> s) | (b.hi << (64 - s))};
    }
    static Bits shiftLeft(Bits b, int s) {
        if (s == 0)
            return b;
        if (s >= 64)
            return {b.lo << (s - 64), 0};
        return {(b.hi << s) | (b.lo >> (64 - s)), b.lo << s};
    }
    std::mt19937_64 random_;
};

// A quad near a tie of the rounding to double, or at an edge of its range.
Bits nearDoubleTie(Operands& operands) {
    // Half of the time exactly the middle between two normal doubles, bit 59 of the 60 bits that
    // are rounded off; otherwise 60 random bits.
    const std::uint64_t low = operands.below(2) ? 1ULL << 59 : operands.word() >> 4;
    const bool negative = operands.word() & 1; // in order: the sequence must be the same everywhere
    // Exponents from -1100 to 1099 overlap both ends of the double's range, -1074 and 1023, so
    // that underflow to zero, subnormals and overflow all occur.
    Bits q = operands.withField(negative, 0x3fff - 1100 + operands.below(2200));
    // Replaces only the 60 low bits and leaves the last kept bit random, so ties go both up and
    // down. The extra lowest bit turns half of the exact ties into values just above one.
    q.lo = (q.lo & ~((1ULL << 60) - 1)) | (low & ((1ULL << 60) - 1)) |
           static_cast<std::uint64_t>(operands.below(2));
    return q;
}

// The results of the operations, comparisons and conversions of a fixed sequence of operands,
// folded into one word. The sequence is the same on every target (mt19937_64 is specified to
// the bit), so that the targets without a reference still check the software type on many
// operands, against a digest that __float128 gave.
template <typename T, typename FromBits, typename ToBits>
std::uint64_t operationsDigest(FromBits from, ToBits to) {
    Operands operands(4242);
    std::uint64_t digest = 0xcbf29ce484222325;
    // Order counts, as each word is mixed into the product of all before it. The multiplier is
    // odd, so two different words folded into the same digest never give the same result at that
    // step; the product wraps modulo 2^64.
    const auto fold = [&digest](std::uint64_t w) { digest = (digest ^ w) * 0x100000001b3; };
    for (int i = 0; i < 100'000; ++i) {
        const Bits a = operands.any();
        const Bits b = operands.word() & 1 ? operands.partner(a) : operands.any();
        const T x = from(a), y = from(b);
        for (const T r : {x + y, x - y, x * y, x / y}) {
            const Bits bits = to(r);
            fold(bits.hi);
            fold(bits.lo);
        }
        // Packs the six relations into bits 0 to 5. A smaller x sets !=, < and <=, which is 2 + 4
        // + 16 = 22, and an unordered pair sets != alone, 2.
        fold(static_cast<std::uint64_t>(x == y) | static_cast<std::uint64_t>(x != y) << 1 |
             static_cast<std::uint64_t>(x < y) << 2 | static_cast<std::uint64_t>(x > y) << 3 |
             static_cast<std::uint64_t>(x <= y) << 4 | static_cast<std::uint64_t>(x >= y) << 5);
        fold(std::bit_cast<std::uint64_t>(static_cast<double>(x)));
        fold(std::bit_cast<std::uint64_t>(static_cast<double>(from(nearDoubleTie(operands)))));
        // Any 64 bits are taken as a double here, so NaNs with random payloads are widened as
        // well, and the digest depends on how they are quieted.
        const Bits widened = to(static_cast<T>(std::bit_cast<double>(operands.word())));
        fold(widened.hi);
        fold(widened.lo);
    }
    return digest;
}

// as __float128 gave it on x86-64
constexpr std::uint64_t kOperationsDigest = 0x448003448e0ec6c9;

// A difference here says only that some result of the sequence changed, not which one. Where the
// compiler has the reference type, the tests against it below print the operands.
TEST(SoftQuadDigest, SameAsFloat128) {
    EXPECT_EQ(hex(operationsDigest<SoftQuad>(soft, [](SoftQuad q) { return bitsOf(q); })),
              hex(kOperationsDigest));
}

#ifdef __SIZEOF_FLOAT128__

__extension__ typedef __float128 Native;

// Copies the bits with memcpy so that no conversion or quieting takes place. The low word comes
// first, as it lies in memory on a little-endian target.
Native native(Bits b) {
    const std::uint64_t w[2] = {b.lo, b.hi};
    Native q;
    std::memcpy(&q, w, sizeof q);
    return q;
}
Bits bitsOf(Native q) {
    std::uint64_t w[2];
    std::memcpy(w, &q, sizeof w);
    return {w[1], w[0]};
}

// Limits the messages, not the count: one broken rule could otherwise print a line for a large
// share of the million operands.
constexpr int kReportedMismatches = 8;

TEST(SoftQuadAgainstFloat128, Digest) {
    // Runs the same sequence on the reference, which ties the constant to it. The lambda is needed
    // because bitsOf now has two overloads, and a bare name would leave the template parameter
    // undeducible.
    EXPECT_EQ(hex(operationsDigest<Native>(native, [](Native q) { return bitsOf(q); })),
              hex(kOperationsDigest));
}

// 2^e, for -16494 <= e <= 16383
Bits power(int e) {
    // Down to -16382 the power is a normal number with an empty fraction. Below that it is a
    // single fraction bit under field 0: -16494 is bit 0 of lo and -16383 is bit 111, which is bit
    // 47 of hi.
    if (e >= -16382)
        return {static_cast<std::uint64_t>(e + 16383) << 48, 0};
    const int bit = e + 16494;
    return bit >= 64 ? Bits{1ULL << (bit - 64), 0} : Bits{0, 1ULL << bit};
}

// The tables' expected bits are the reference's own.
TEST(SoftQuadAgainstFloat128, HardCaseTables) {
    for (const BinaryCase& c : kBinaryCases)
        EXPECT_EQ(hex(bitsOf(apply(c.op, native(c.a), native(c.b)))), hex(c.expected))
            << c.name;
    for (const ToDoubleCase& c : kToDoubleCases)
        EXPECT_EQ(hex(std::bit_cast<std::uint64_t>(static_cast<double>(native(c.q)))),
                  hex(c.expected))
            << c.name;
    for (const FromDoubleCase& c : kFromDoubleCases)
        EXPECT_EQ(hex(bitsOf(static_cast<Native>(std::bit_cast<double>(c.d)))), hex(c.expected))
            << c.name;
    for (const FromWordCase& c : kFromWordCases) {
        // The 64-bit type suffices for all the signed rows, as the stored value is sign-extended
        // and every integer of that size is exact in a quad.
        const Native v = c.type == 'i' || c.type == 'l' || c.type == 'L'
                             ? static_cast<Native>(static_cast<std::int64_t>(c.value))
                             : static_cast<Native>(c.value);
        EXPECT_EQ(hex(bitsOf(v)), hex(c.expected)) << c.name;
    }
    for (const FromPartsCase& c : kFromPartsCases) {
        // exact down to 64-bit significands in [2^-63, 1), then one rounding by a power of two
        const int e = c.exponent + 63;
        // Moving 63 from the exponent to the significand lets the row at -16494 - 63 = -16557 be
        // reached, as it needs only 2^-16494. Exponents still outside the range of power are left
        // to the software type's own test.
        if (e < -16494 || e > 16383)
            continue; // no such power: these rows are plainly zero or infinite
        const Native part =
            static_cast<Native>(c.significand) * native({0x3fc0000000000000, 0}) * native(power(e));
        EXPECT_EQ(hex(bitsOf(c.negative ? -part : part)), hex(c.expected)) << c.name;
    }
    for (const FromWideCase& c : kFromWideCases) {
        __extension__ const unsigned __int128 v =
            (static_cast<unsigned __int128>(c.value.hi) << 64) | c.value.lo;
        EXPECT_EQ(hex(bitsOf(static_cast<Native>(v))), hex(c.expected)) << c.name;
    }
}

TEST(SoftQuadAgainstFloat128, Arithmetic) {
    for (const char op : {'+', '-', '*', '/'}) {
        // Each operator has its own seed, hence its own operands, and its sequence does not depend
        // on the loops run before it.
        Operands operands(0x51f7u + static_cast<unsigned>(op));
        int mismatches = 0;
        for (int i = 0; i < 1'500'000; ++i) {
            const Bits a = operands.any();
            const Bits b = operands.word() & 1 ? operands.partner(a) : operands.any();
            // Swaps the operands on every other round, since a partner is made from a. Otherwise
            // the derived operand would always be on the right, which matters for differences,
            // quotients and the choice between two NaNs.
            const Bits x = i & 1 ? a : b, y = i & 1 ? b : a;
            const Bits expected = bitsOf(apply(op, native(x), native(y)));
            const Bits got = bitsOf(apply(op, soft(x), soft(y)));
            // The counter is raised only after a difference, by the short circuit, and goes on
            // beyond the last printed message so that the final expectation shows the full number.
            if (got != expected && ++mismatches <= kReportedMismatches)
                ADD_FAILURE() << hex(x) << ' ' << op << ' ' << hex(y) << ": " << hex(got)
                              << ", __float128 " << hex(expected);
        }
        EXPECT_EQ(mismatches, 0) << "operation " << op;
    }
}

TEST(SoftQuadAgainstFloat128, Comparisons) {
    Operands operands(77);
    int mismatches = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const Bits a = operands.any();
        Bits b;
        // A quarter of the pairs are identical, which includes NaNs with themselves, and a quarter
        // differ in the sign alone, which includes zeros of both signs. Independent operands would
        // hardly ever be equal.
        switch (operands.below(4)) {
        case 0:
            b = a;
            break;
        case 1:
            b = {a.hi ^ (1ULL << 63), a.lo};
            break;
        default:
            b = operands.partner(a);
        }
        const SoftQuad sa = soft(a), sb = soft(b);
        const Native na = native(a), nb = native(b);
        // One mark for each relation, so a single string comparison covers all six and a message
        // shows which differ. A smaller x gives ".!<.l." and an unordered pair ".!....".
        const auto relations = [](auto x, auto y) {
            return std::string{x == y ? '=' : '.', x != y ? '!' : '.', x < y ? '<' : '.',
                               x > y ? '>' : '.',  x <= y ? 'l' : '.', x >= y ? 'g' : '.'};
        };
        const std::string got = relations(sa, sb), expected = relations(na, nb);
        if (got != expected && ++mismatches <= kReportedMismatches)
            ADD_FAILURE() << hex(a) << " against " << hex(b) << ": " << got << ", __float128 "
                          << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SoftQuadAgainstFloat128, Conversions) {
    Operands operands(2024);
    int mismatches = 0;
    // Takes finished strings so that doubles, quads and integers can share one check. The counter
    // is shared too: the printed messages are the first few over all the conversions together.
    const auto check = [&mismatches](const char* what, const std::string& input,
                                     const std::string& got, const std::string& expected) {
        if (got != expected && ++mismatches <= kReportedMismatches)
            ADD_FAILURE() << what << ' ' << input << ": " << got << ", __float128 " << expected;
    };
    for (int i = 0; i < 1'000'000; ++i) {
        // to double: any quad, and quads around the double range's ties and edges
        const Bits q = i & 1 ? nearDoubleTie(operands) : operands.any();
        check("to double", hex(q), hex(std::bit_cast<std::uint64_t>(static_cast<double>(soft(q)))),
              hex(std::bit_cast<std::uint64_t>(static_cast<double>(native(q)))));

        // from double: every bit pattern class, NaNs and subnormals included
        std::uint64_t d = operands.word();
        if (operands.below(4) == 0)
            d &= 0x800fffffffffffff | (operands.below(2) ? 0x7ff0000000000000 : 0);
        check("from double", hex(d), hex(bitsOf(SoftQuad(std::bit_cast<double>(d)))),
              hex(bitsOf(static_cast<Native>(std::bit_cast<double>(d)))));

        // from the integers, of every length
        const std::uint64_t w = operands.word() >> operands.below(64);
        // The shift follows the cast to a signed type, so it copies the sign bit and yields
        // negative numbers of all lengths too.
        const auto s = static_cast<long long>(operands.word()) >> operands.below(64);
        check("from unsigned", hex(w), hex(bitsOf(SoftQuad(w))),
              hex(bitsOf(static_cast<Native>(w))));
        check("from signed", hex(static_cast<std::uint64_t>(s)), hex(bitsOf(SoftQuad(s))),
              hex(bitsOf(static_cast<Native>(s))));
        const int small = static_cast<int>(operands.word());
        check("from int", hex(static_cast<std::uint64_t>(small)), hex(bitsOf(SoftQuad(small))),
              hex(bitsOf(static_cast<Native>(small))));
        Bits wide{operands.word() >> operands.below(64), operands.word()};
        // Sets bit 15, 14 or 13 over cleared low bits, and sometimes bit 0. For a 128-bit value 15
        // bits are rounded off, so bit 14 is the exact tie; for one of 127 bits it is bit 13. Bit
        // 0 then puts the value just over it.
        if (operands.below(2)) // near a tie of the rounding to 113 bits
            wide.lo = (wide.lo & ~0xffffULL) | (0x8000ULL >> operands.below(3)) |
                      static_cast<std::uint64_t>(operands.below(2));
        __extension__ const unsigned __int128 nativeWide =
            (static_cast<unsigned __int128>(wide.hi) << 64) | wide.lo;
        check("from UInt128", hex(wide), hex(bitsOf(SoftQuad(makeUInt128(wide.hi, wide.lo)))),
              hex(bitsOf(static_cast<Native>(nativeWide))));

        // from parts: the significand exact, times a power of two the type holds
        const std::uint64_t m = operands.word() >> operands.below(64);
        // Covers -16494 to 16383, precisely the exponents that power accepts.
        const int e = operands.below(16383 + 16494 + 1) - 16494;
        const bool negative = operands.word() & 1;
        // Both factors are exact, 64 bits and a single bit, so the product is rounded once, just
        // as fromParts must do. The sign can be applied afterwards because rounding to nearest is
        // symmetric about zero.
        const Native part = static_cast<Native>(m) * native(power(e));
        check("from parts", hex(m) + "p" + std::to_string(e),
              hex(bitsOf(SoftQuad::fromParts(negative, m, e))),
              hex(bitsOf(negative ? -part : part)));
    }
    EXPECT_EQ(mismatches, 0);
}

#else

// Reports the comparison as skipped, with the reason, so that its absence shows in the test output
// instead of passing unnoticed.
TEST(SoftQuadAgainstFloat128, Skipped) {
    GTEST_SKIP() << "this compiler has no __float128 to compare with: here the hard cases and "
                    "the digest check the software type";
}

#endif

} // namespace
} // namespace rangeconv
