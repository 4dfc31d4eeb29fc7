// The elementary functions of portable/math_functions.cpp, reached through the C library's names
// (the link wraps them) and sincosExtended. Where libquadmath exists (x86), against it rounded
// to double or extended: its 113-bit values decide the correctly rounded result for every argument
// below. Every target checks them against a table of such results (tests/data), which the x86
// build writes and checks.

#include "portable/extended.h"
#include "portable/quad.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifdef RANGECONV_HAVE_QUADMATH
#include <quadmath.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// With the link's --wrap=fma this is the C library's own fma; glibc's is exact.
extern "C" double __real_fma(double, double, double);

namespace {

using rangeconv::testing_support::readBytes;

#ifdef RANGECONV_HAVE_QUADMATH
using Quad = __float128;
#else
using Quad = rangeconv::Quad; // binary128 all the same
#endif

// Through a volatile so that the compiler cannot fold a call with a constant argument.
double opaque(double x) {
    volatile double v = x;
    return v;
}
// Only the extended tests call this overload, and a build without them would otherwise warn that
// it is unused.
[[maybe_unused]] long double opaque(long double x) {
    volatile long double v = x;
    return v;
}

// %a prints the exact binary value, so an argument from a failure message can be pasted back as a
// literal without loss. The longest double, such as -0x1.fffffffffffffp+1023, takes 24 characters
// and fits the buffer.
std::string hex(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}
[[maybe_unused]] std::string hex(long double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%La", x);
    return text;
}
// Comparing bits keeps +0 and -0 apart, which == would not. Two NaNs count as equal whatever their
// sign and payload, because the standard leaves those open.
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// sincos returns two results through pointers. This wrapper and the next one keep one each, so
// that both fit the one-argument signature of the function table and are checked like sin and cos.
double sinOfSincos(double x) {
    double s, c;
    sincos(x, &s, &c);
    return s;
}
double cosOfSincos(double x) {
    double s, c;
    sincos(x, &s, &c);
    return c;
}

// The two names are separate because several entries can share one reference: sincos.sin and sin
// are both judged by the reference "sin", while failure messages and the results table use the
// entry's own name.
struct Unary {
    const char* name;
    double (*ours)(double);
    const char* reference; // the libquadmath function, without its q
};
// The lambdas capture nothing, so they convert to plain function pointers. Each passes its
// argument through opaque at the call, which makes even a literal from the lists below reach the
// linked function at run time. The names are also the keys in the results table, so renaming one
// makes its stored rows unreadable.
const Unary kUnary[] = {
    {"sin", [](double x) { return std::sin(opaque(x)); }, "sin"},
    {"cos", [](double x) { return std::cos(opaque(x)); }, "cos"},
    {"sincos.sin", [](double x) { return sinOfSincos(opaque(x)); }, "sin"},
    {"sincos.cos", [](double x) { return cosOfSincos(opaque(x)); }, "cos"},
    {"tan", [](double x) { return std::tan(opaque(x)); }, "tan"},
    {"atan", [](double x) { return std::atan(opaque(x)); }, "atan"},
    {"asin", [](double x) { return std::asin(opaque(x)); }, "asin"},
    {"acos", [](double x) { return std::acos(opaque(x)); }, "acos"},
    {"atanh", [](double x) { return std::atanh(opaque(x)); }, "atanh"},
    {"asinh", [](double x) { return std::asinh(opaque(x)); }, "asinh"},
    {"sinh", [](double x) { return std::sinh(opaque(x)); }, "sinh"},
    {"cbrt", [](double x) { return std::cbrt(opaque(x)); }, "cbrt"},
    {"exp", [](double x) { return std::exp(opaque(x)); }, "exp"},
    {"expm1", [](double x) { return std::expm1(opaque(x)); }, "expm1"},
    {"log", [](double x) { return std::log(opaque(x)); }, "log"},
    {"log1p", [](double x) { return std::log1p(opaque(x)); }, "log1p"},
};
// A linear search that throws on an unknown name, so a typo in a case list or a table row fails
// the test instead of quietly checking nothing. The reference returned points into kUnary and
// stays valid for the whole run.
const Unary& unary(const std::string& name) {
    for (const Unary& f : kUnary)
        if (name == f.name)
            return f;
    throw std::invalid_argument(name);
}
// The order is y, then x, as in std::atan2. The atan2 callbacks and the table rows keep the same
// order.
double atan2Ours(double y, double x) {
    return std::atan2(opaque(y), opaque(x));
}
// All three arguments go through opaque. One constant left visible would not hurt, but three would
// let the compiler compute the fma itself and leave the linked function untested.
double fmaOurs(double a, double b, double c) {
    return std::fma(opaque(a), opaque(b), opaque(c));
}
double hypotOurs(double x, double y) {
    return std::hypot(opaque(x), opaque(y));
}

#ifdef RANGECONV_HAVE_QUADMATH
// Finds the reference by name and evaluates it in binary128. A double or long double argument
// widens to Quad exactly, so the function sees the same number as ours does.
Quad libquadmath(const char* name, Quad x) {
    struct Function {
        const char* name;
        Quad (*f)(Quad);
    };
    static const Function functions[] = {
        {"sin", sinq},   {"cos", cosq},     {"tan", tanq},     {"atan", atanq},   {"asin", asinq},
        {"acos", acosq}, {"atanh", atanhq}, {"asinh", asinhq}, {"sinh", sinhq},   {"cbrt", cbrtq},
        {"exp", expq},   {"expm1", expm1q}, {"log", logq},     {"log1p", log1pq},
    };
    for (const Function& f : functions)
        if (std::string(name) == f.name)
            return f.f(x);
    throw std::invalid_argument(name);
}

// The cast to double is the rounding of the 113-bit value to 53 bits, to nearest even. Our result
// must equal it in every bit, so an error of one ulp already fails.
void expectReference(const Unary& f, double x) {
    const double want = static_cast<double>(libquadmath(f.reference, x));
    const double got = f.ours(x);
    EXPECT_TRUE(same(got, want)) << f.name << "(" << hex(x) << ") = " << hex(got) << ", want "
                                 << hex(want);
}
void expectAtan2Reference(double y, double x) {
    const double want = static_cast<double>(atan2q(y, x)), got = atan2Ours(y, x);
    EXPECT_TRUE(same(got, want)) << "atan2(" << hex(y) << ", " << hex(x) << ") = " << hex(got)
                                 << ", want " << hex(want);
}
void expectHypotReference(double x, double y) {
    const double want = static_cast<double>(hypotq(x, y)), got = hypotOurs(x, y);
    EXPECT_TRUE(same(got, want)) << "hypot(" << hex(x) << ", " << hex(y) << ") = " << hex(got)
                                 << ", want " << hex(want);
}
#endif

// What to do with each argument of the lists below: check it, or write it into the table.
struct Visit {
    std::function<void(const Unary&, double)> unary;
    // The two binary callbacks have the same type but opposite argument orders: atan2 takes y
    // first, hypot takes x first. The compiler cannot notice if they are swapped.
    std::function<void(double y, double x)> atan2;
    std::function<void(double x, double y)> hypot;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
// The least positive double, 2^-1074. It is also the spacing of all subnormals, which is why the
// fma cases below count in multiples of it.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// C99 Annex F: signed zeros, infinities, domain errors, the poles.
TEST(MathFunctionsTest, SpecialValuesFollowAnnexF) {
    struct Case {
        const char* function;
        double x, want;
    };
    // Some expected values follow by arithmetic. The cube root of 2^-1074 is exactly 2^-358, since
    // 1074 / 3 = 358. exp overflows above about 709.78 and sinh, which is near e^x / 2, above
    // about 710.48, so 710 and 711 are the first whole numbers to give infinity.
    // 0x1.921fb54442d18p+0 is pi/2 rounded to double, and asin and acos must give NaN one ulp
    // beyond 1 in magnitude.
    const Case cases[] = {
        {"sin", 0.0, 0.0},
        {"sin", -0.0, -0.0},
        {"sin", kInf, kNaN},
        {"sin", -kInf, kNaN},
        {"sin", kNaN, kNaN},
        {"cos", 0.0, 1.0},
        {"cos", -0.0, 1.0},
        {"cos", kInf, kNaN},
        {"sincos.sin", -0.0, -0.0},
        {"sincos.cos", -0.0, 1.0},
        {"sincos.sin", kInf, kNaN},
        {"sincos.cos", kNaN, kNaN},
        {"tan", -0.0, -0.0},
        {"tan", kInf, kNaN},
        {"atan", -0.0, -0.0},
        {"atan", kInf, 0x1.921fb54442d18p+0},
        {"atan", -kInf, -0x1.921fb54442d18p+0},
        {"atan", kNaN, kNaN},
        {"asin", -0.0, -0.0},
        {"asin", 1.0, 0x1.921fb54442d18p+0},
        {"asin", -1.0, -0x1.921fb54442d18p+0},
        {"asin", 0x1.0000000000001p+0, kNaN},
        {"asin", -kInf, kNaN},
        {"acos", 1.0, 0.0},
        {"acos", -1.0, 0x1.921fb54442d18p+1},
        {"acos", -0x1.0000000000001p+0, kNaN},
        {"acos", kNaN, kNaN},
        {"atanh", -0.0, -0.0},
        {"atanh", 1.0, kInf},
        {"atanh", -1.0, -kInf},
        {"atanh", 0x1.0000000000001p+0, kNaN},
        {"atanh", -kInf, kNaN},
        {"asinh", -0.0, -0.0},
        {"asinh", -kInf, -kInf},
        {"asinh", kNaN, kNaN},
        {"sinh", -0.0, -0.0},
        {"sinh", kInf, kInf},
        {"sinh", -kInf, -kInf},
        {"sinh", 711.0, kInf},
        {"sinh", -1e300, -kInf},
        {"cbrt", -0.0, -0.0},
        {"cbrt", -kInf, -kInf},
        {"cbrt", -27.0, -3.0},
        {"cbrt", 0x1p-1074, 0x1p-358},
        {"cbrt", kNaN, kNaN},
        {"exp", 0.0, 1.0},
        {"exp", -0.0, 1.0},
        {"exp", kInf, kInf},
        {"exp", -kInf, 0.0},
        {"exp", 710.0, kInf},
        {"exp", -1e300, 0.0},
        {"exp", kNaN, kNaN},
        {"expm1", -0.0, -0.0},
        {"expm1", kInf, kInf},
        {"expm1", -kInf, -1.0},
        {"expm1", -1e300, -1.0},
        {"log", 1.0, 0.0},
        {"log", 0.0, -kInf},
        {"log", -0.0, -kInf},
        {"log", -kTiny, kNaN},
        {"log", kInf, kInf},
        {"log", -kInf, kNaN},
        {"log", kNaN, kNaN},
        {"log1p", -0.0, -0.0},
        {"log1p", -1.0, -kInf},
        {"log1p", -0x1.0000000000001p+0, kNaN},
        {"log1p", kInf, kInf},
    };
    for (const Case& c : cases) {
        // unary throws if a case names an unknown function. The comparison by same is what makes
        // the -0.0 rows meaningful: with == a lost sign would pass.
        const double got = unary(c.function).ours(c.x);
        EXPECT_TRUE(same(got, c.want))
            << c.function << "(" << hex(c.x) << ") = " << hex(got) << ", want " << hex(c.want);
    }

    // pi, pi/2 and pi/4 differ only in the exponent, so they share one significand. 3 pi/4 has a
    // significand of its own and is written out, because 3 * quarterPi would be rounded from an
    // already rounded value.
    const double pi = 0x1.921fb54442d18p+1, halfPi = 0x1.921fb54442d18p+0;
    const double quarterPi = 0x1.921fb54442d18p-1, threeQuarterPi = 0x1.2d97c7f3321d2p+1;
    struct Binary {
        double a, b, want;
    };
    // The signs of zeros choose the side of the cut along the negative x axis: (+0, -0) gives pi,
    // (-0, -0) gives -pi and (-0, +0) gives -0. Two infinities give odd multiples of pi/4. In the
    // last two rows the quotient y/x itself would underflow or overflow, yet the angle is still 0
    // or pi/2 after rounding.
    const Binary atan2Cases[] = {
        {0.0, 1.0, 0.0},
        {-0.0, 1.0, -0.0},
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, pi},
        {-0.0, -0.0, -pi},
        {0.0, -1.0, pi},
        {-0.0, -1.0, -pi},
        {1.0, 0.0, halfPi},
        {-1.0, -0.0, -halfPi},
        {kInf, 5.0, halfPi},
        {-kInf, -5.0, -halfPi},
        {kInf, kInf, quarterPi},
        {-kInf, kInf, -quarterPi},
        {kInf, -kInf, threeQuarterPi},
        {-kInf, -kInf, -threeQuarterPi},
        {3.0, kInf, 0.0},
        {-3.0, kInf, -0.0},
        {3.0, -kInf, pi},
        {-3.0, -kInf, -pi},
        {kNaN, 1.0, kNaN},
        {1.0, kNaN, kNaN},
        {kTiny, kMax, 0.0},
        {kMax, kTiny, halfPi},
    };
    for (const Binary& c : atan2Cases) {
        const double got = atan2Ours(c.a, c.b);
        EXPECT_TRUE(same(got, c.want))
            << "atan2(" << hex(c.a) << ", " << hex(c.b) << ") = " << hex(got);
    }
    // An infinite argument wins over a NaN in the other place, since the length is infinite
    // whatever that one is. Two least subnormals give sqrt(2), about 1.41 of their unit, which
    // rounds to 1 unit. Two largest doubles exceed the range by a factor of sqrt(2) and give
    // infinity.
    const Binary hypotCases[] = {
        {kInf, kNaN, kInf}, {kNaN, -kInf, kInf}, {kNaN, 1.0, kNaN},     {-0.0, 0.0, 0.0},
        {-3.0, 4.0, 5.0},   {kMax, kMax, kInf},  {kTiny, kTiny, kTiny}, {-kMax, 0.0, kMax},
    };
    for (const Binary& c : hypotCases) {
        const double got = hypotOurs(c.a, c.b);
        EXPECT_TRUE(same(got, c.want))
            << "hypot(" << hex(c.a) << ", " << hex(c.b) << ") = " << hex(got);
    }
}

#ifdef RANGECONV_HAVE_QUADMATH
// Each function over the ranges the outputs use and wider, uniform or spread over binades; with
// draws of 1 every one, else a draws-th of them (the same arguments first).
void visitRandomArguments(const Visit& visit, int draws = 1) {
    struct Range {
        const char* function;
        double lo, hi;
        bool binades; // lo and hi are exponents; the sign is random
    };
    // With binades set, lo and hi bound the exponent, and the draw takes the floor. An upper end
    // of 1024 therefore means exponents up to 1023, the largest a double has, and a lower end of
    // -1074 reaches the subnormals. For the others they bound the argument itself, as with sin
    // from -7 to 7.
    const Range ranges[] = {
        {"sin", -7, 7, false},         {"sin", -40, 28, true},     {"sin", 28, 1024, true},
        {"cos", -7, 7, false},         {"cos", -40, 1024, true},   {"sincos.sin", -40, 40, true},
        {"sincos.cos", -40, 40, true}, {"tan", -2, 2, false},      {"tan", -40, 1024, true},
        {"atan", -1074, 1024, true},   {"atan", -4, 4, false},     {"asin", -1, 1, false},
        {"asin", -60, 0, true},        {"acos", -1, 1, false},     {"acos", -60, 0, true},
        {"atanh", -1, 1, false},       {"atanh", -1074, 0, true},  {"asinh", -8, 8, false},
        {"asinh", -1074, 1024, true},  {"sinh", -20, 20, false},   {"sinh", -1074, 9.47, true},
        {"cbrt", -1074, 1024, true},   {"cbrt", 0.5, 10, false},   {"exp", -746, 710, false},
        {"exp", -60, 9, true},         {"expm1", -40, 710, false}, {"expm1", -1074, 3, true},
        {"log", 0.5, 2, false},        {"log", -1074, 1024, true}, {"log1p", -1, 4, false},
        {"log1p", -1074, 1024, true},
    };
    // The seed is fixed so that a failure repeats. The written results table is made from these
    // draws as well, so changing the seed, the ranges or the order of the draws calls for writing
    // that table anew.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    // A uniform draw over a wide range would almost never give a small number. In binade mode the
    // exponent is uniform instead: t = -3.2 has the floor -4, so the magnitude falls in [1/16,
    // 1/8), with a random significand and a random sign. Near 2^-1074 ldexp rounds the significand
    // to the few bits that are left.
    auto draw = [&](double lo, double hi, bool binades) {
        const double t = lo + (hi - lo) * unit(random);
        if (!binades)
            return t;
        const double x = std::ldexp(1 + unit(random), static_cast<int>(std::floor(t)));
        return (random() & 1) ? -x : x;
    };
    for (const Range& r : ranges) {
        const Unary& f = unary(r.function);
        // Integer division: draws of 12 leaves 25 arguments for each range instead of 300.
        for (int i = 0; i < 300 / draws; ++i) {
            double x = draw(r.lo, r.hi, r.binades);
            // the one-sided domains: fold into them
            if ((std::string(r.function) == "log" || std::string(r.function) == "log1p") &&
                r.binades)
                x = std::fabs(x);
            // Arguments at or beyond 1 in magnitude are skipped, not drawn again, so such a range
            // may visit slightly fewer. The ends themselves and the domain errors are among the
            // special values above.
            if ((std::string(r.function) == "asin" || std::string(r.function) == "acos" ||
                 std::string(r.function) == "atanh") &&
                std::fabs(x) >= 1)
                continue;
            visit.unary(f, x);
        }
    }
    // Both coordinates have exponents from -30 to 29, so their ratio runs from nearly one axis to
    // the other. The same pair serves both functions.
    for (int i = 0; i < 2000 / draws; ++i) {
        const double y = draw(-30, 30, true), x = draw(-30, 30, true);
        visit.atan2(y, x);
        visit.hypot(x, y);
        // the geodesic's arguments: unit-sized components
        visit.atan2(draw(-1, 1, false), draw(-1, 1, false));
        visit.hypot(draw(-1, 1, false), draw(-1, 1, false));
    }
    // Over the full exponent range the quotient often leaves the range of double: y near 2^1000
    // with x near 2^-1000 has a quotient near 2^2000, while the angle stays an ordinary number.
    for (int i = 0; i < 300 / draws; ++i)
        visit.atan2(draw(-1074, 1024, true), draw(-1074, 1024, true));
}

// Arguments whose values lie within 2^-18 ulp of a rounding midpoint (found by search against
// libquadmath), tiny and huge arguments, near multiples of pi/2, near the ends of the domains.
void visitHardCases(const Visit& visit) {
    struct Cases {
        const char* function;
        std::vector<double> xs;
    };
    // The values with the significand 0x1.921fb54442d18 are pi times a power of two, rounded to
    // double, and 0x1.2d97c7f3321d2p+2 is 3 pi/2. One of sine and cosine is then tiny there and
    // equals the rounding error of the argument, so the reduction must carry pi to many more bits
    // than a double holds. The huge values need still more of them.
    const std::vector<double> trigCommon = {0x1p-1074,
                                            0x1p-30,
                                            0x1.921fb54442d18p+0,
                                            0x1.921fb54442d18p+1,
                                            0x1.921fb54442d18p+2,
                                            0x1.2d97c7f3321d2p+2,
                                            0x1p28,
                                            0x1.fffffffffffffp+27,
                                            0x1.6ac5b262ca1ffp+849,
                                            1e22,
                                            0x1.fffffffffffffp+1023,
                                            -0x1.921fb54442d18p+5};
    // The range ends sit in pairs or just inside. exp of 0x1.62e42fefa39efp+9, about 709.78, is
    // still finite. The two arguments near -745.13 lie on either side of the logarithm of 2^-1075,
    // so the first gives the least subnormal and the second gives 0. sinh is finite at
    // 0x1.633ce8fb9f87dp+9 and overflows one ulp further out.
    const Cases table[] = {
        {"sin", {0x1.c53de16a55703p+0, 0x1.9eb5c190b2413p+2}},
        {"cos", {0x1.55fe72d4da4a5p+1, 0x1.0aa2d0aa3ac38p+2}},
        {"tan", {0x1.177152165678ep-1, 0x1.bf05049e2dea7p+2}},
        {"atan", {0x1.13f1f94f59481p+1, 0x1.5d4fc18850d3cp-2, 0x1p-1074, 0x1p-30, 0x1p60, kMax}},
        {"asin", {0x1.8e8c8c5c451d3p-1, 0x1.00c0b5f9c9627p-3, 0x1.fffffffffffffp-1, 0x1p-1074}},
        {"acos",
         {0x1.55b9749ace666p-1, -0x1.c66c2940b66a2p-2, 0x1.fffffffffffffp-1, -0x1.fffffffffffffp-1,
          0x1p-60}},
        {"atanh",
         {0x1.79d7a7ab70d4bp-1, 0x1.670e4b2fada26p-2, 0x1.fffffffffffffp-1, -0x1.fffffffffffffp-1,
          1 - 0x1p-30, 0x1p-1074, 0x1.ffffp-4, 0x1.0001p-3}},
        {"asinh", {0x1.29b01fd7f3e5fp+2, 0x1.821fd9f63ef8p+1, 0x1p-1074, kMax, 0x1.fffffp-3}},
        {"sinh",
         {0x1.204731b70928cp+3, 0x1.2f2c1c3a84578p+3, 0x1p-1074, 0x1.633ce8fb9f87dp+9,
          -0x1.633ce8fb9f87ep+9}},
        {"cbrt", {0x1.802a60fdbf631p+6, 0x1.55050d180481dp+4, 0x1.fffffffffffffp-1023, -kMax}},
        {"exp",
         {-0x1.700cba89d381cp+1, -0x1.1a971f524a0e4p+3, 0x1p-1074, 0x1.62e42fefa39efp+9,
          -0x1.74910d52d3051p+9, -0x1.74910d52d3052p+9, -0x1.6232bdd7abcd2p+9}},
        {"expm1",
         {0x1.ac66dffce5968p+2, 0x1.88d9162ce43ap+2, 0x1p-1074, -0x1p-1074, 0x1.62e42fefa39efp+9,
          -0x1.5p+5, 0x1.62e42fefa39efp-2}},
        {"log",
         {0x1.7144a49e54fc1p+2, 0x1.5ce1aa84668ffp+6, 0x1p-1074, kMax, 0x1.0000000000001p+0,
          0x1.fffffffffffffp-1}},
        {"log1p",
         {0x1.20a1428e1838bp+3, 0x1.07ade1430e90dp+2, 0x1p-1074, -0x1.fffffffffffffp-1, kMax,
          0x1.28f5c28f5c28fp-2}},
    };
    for (const Cases& c : table)
        for (double x : c.xs)
            visit.unary(unary(c.function), x);
    for (const char* name : {"sin", "cos", "sincos.sin", "sincos.cos", "tan"})
        for (double x : trigCommon) {
            // Both signs are visited, so the sine and tangent must be odd and the cosine even down
            // to the last bit.
            visit.unary(unary(name), x);
            visit.unary(unary(name), -x);
        }
    visit.atan2(0x1.67424b59c252ep+1, 0x1.43843ffd653b8p-1);
    visit.atan2(-0x1.ebe82ac0de80ap+1, -0x1.61287b73192fp+1);
    // The angle falls short of pi by about 2^-1074, far less than half an ulp, so the result is pi
    // rounded to double.
    visit.atan2(kTiny, -1.0);
    visit.atan2(1.0, -kMax);
    visit.hypot(-0x1.4cb91072396bcp+0, 0x1.7c2331a5878c4p+1);
    visit.hypot(-0x1.aa06a7243c6b7p+1, 0x1.e5e5322eb1b94p+1);
    // Squaring kMax would overflow, but the true length exceeds it by only about 2^915. Half an
    // ulp there is 2^970, so the result is kMax and not infinity.
    visit.hypot(kMax, 0x1p970);
    // In units of 2^-1074 the sides are 1 and 3. The length is sqrt(10), about 3.16 units, and
    // rounds to 3 units, although both squares would underflow to 0.
    visit.hypot(0x1p-1074, 0x1.8p-1073);
}

// Aggregate initialization fills unary, atan2 and hypot in this order. The last two functions have
// the same signature, so exchanging them would compile and check the wrong functions.
const Visit kExpectReference = {expectReference, expectAtan2Reference, expectHypotReference};
// Shared by the test at the normal precision and the one under a 53-bit x87 precision, so both see
// identical arguments.
void checkRandomArguments() {
    visitRandomArguments(kExpectReference);
}
void checkHardCases() {
    visitHardCases(kExpectReference);
}

#endif

// fma: the exact a*b + c rounded once. Each value below follows from the rules by hand; the
// C library's exact fma is asked too, so that a wrong hand value shows as well.
TEST(MathFunctionsTest, FmaSpecialValuesFollowAnnexF) {
    // The least normal double, 2^-1022. Just below it results lose no spacing but are already
    // subnormal.
    const double kMin = std::numeric_limits<double>::min();
    struct Case {
        const char* why;
        double a, b, c, want;
    };
    // Ties go to the even significand. kMax + 2^970 lies halfway to 2^1024 and so becomes
    // infinity. (1 + 2^-52)(1 - 2^-52) - 1 is exactly -2^-104, which a rounded product would lose.
    // (1 + 2^-30)^2 is 1 + 2^-29 + 2^-60: adding 2^-53 - 2^-60 makes an exact tie that goes down
    // to 1 + 2^-29, while adding 2^-53 leaves 2^-60 over the tie and goes up. In the row of 3.5
    // ulps the product is 2.5 units of 2^-1074 and c adds 1.
    const Case cases[] = {
        {"NaN a", kNaN, 1.0, 1.0, kNaN},
        {"NaN b", 1.0, kNaN, 1.0, kNaN},
        {"NaN c", 1.0, 1.0, kNaN, kNaN},
        {"inf*0", kInf, 0.0, 1.0, kNaN},
        {"0*inf", -0.0, kInf, 1.0, kNaN},
        {"inf*0, NaN c", kInf, 0.0, kNaN, kNaN},
        {"inf-inf", kInf, 1.0, -kInf, kNaN},
        {"-inf+inf", kInf, -2.0, kInf, kNaN},
        {"inf product", -kInf, 2.0, 1.0, -kInf},
        {"inf c", 1.0, 1.0, -kInf, -kInf},
        {"finite product, inf c", kMax, kMax, -kInf, -kInf},
        {"product beyond max, c brings it back", kMax, 2.0, -kMax, kMax},
        {"overflow", kMax, kMax, 0.0, kInf},
        {"negative overflow", kMax, -kMax, 1.0, -kInf},
        {"overflow threshold: a tie, to even", kMax, 1.0, 0x1p970, kInf},
        {"just under the threshold", kMax, 1.0, 0x1.fffffffffffffp969, kMax},
        {"+0 + +0", 0.0, 5.0, 0.0, 0.0},
        {"-0 + +0", -0.0, 5.0, 0.0, 0.0},
        {"+0 + -0", 0.0, 5.0, -0.0, 0.0},
        {"-0 + -0", -0.0, 5.0, -0.0, -0.0},
        {"(-0)(-0) + -0", -0.0, -0.0, -0.0, 0.0},
        {"exact cancellation", 3.0, 7.0, -21.0, 0.0},
        {"exact cancellation, negative product", -3.0, 7.0, 21.0, 0.0},
        {"cancellation down to the product's last bits", 1.0 + 0x1p-52, 1.0 - 0x1p-52, -1.0,
         -0x1p-104},
        {"underflow keeps the exact value's sign", -0x1p-600, 0x1p-600, 0.0, -0.0},
        {"underflow with -0 c", 0x1p-600, 0x1p-600, -0.0, 0.0},
        {"half the least subnormal: a tie, to 0", kTiny, 0.5, 0.0, 0.0},
        {"just over half the least subnormal", kTiny, 0.5 + 0x1p-53, -0.0, kTiny},
        {"negative tie", kTiny, -0.5, 0.0, -0.0},
        {"1.5 subnormal ulps: tie up", kTiny, 1.5, 0.0, 2 * kTiny},
        {"2.5 subnormal ulps: tie down", kTiny, 2.5, 0.0, 2 * kTiny},
        {"over a subnormal tie by the product's low bits", kTiny, 2.5 + 0x1p-51, 0.0, 3 * kTiny},
        {"a subnormal tie made by c: 3.5 ulps to 4", 0x1.4p-536, 0x1p-537, kTiny, 4 * kTiny},
        {"subnormal tie: 4.5 ulps to 4", 0x1.8p-540, 0x1p-534, 3 * kTiny, 4 * kTiny},
        {"a tie below the least normal, up to it", kMin, 1.0 - 0x1p-53, 0.0, kMin},
        {"the largest subnormal, exact", kMin, 1.0 - 0x1p-52, -0.0, kMin - kTiny},
        {"exact", 1.5, 2.5, 0.25, 4.0},
        {"1 + 2^-53 ties to 1", 1.0, 1.0, 0x1p-53, 1.0},
        {"a tie up to even", 1.0 + 0x1p-52, 1.0, 0x1p-53, 1.0 + 0x1p-51},
        {"a tie made by the product's low bits", 1.0 + 0x1p-30, 1.0 + 0x1p-30, 0x1p-53 - 0x1p-60,
         1.0 + 0x1p-29},
        // exact 2^60 + 2^8 + 2^7 - 2^-53: float128 rounds it onto the double midpoint, which
        // would then round up to even
        {"float128 tie on a double tie", 0x1.00000004p+7, 0x1.fffffff8p-1, 0x1.0000000000001p+60,
         0x1.0000000000001p+60},
        // a*b = 2^-1075 + 2^-1140: float128 drops the 2^-1140 and lands on a subnormal tie
        {"float128 tie on a subnormal tie", 0x1.0008p-557, 0x1.fff0007ffc002p-519, 0x1p-1023,
         0x1p-1023 + kTiny},
        {"float128 tie on a negative subnormal tie", -0x1.0008p-557, 0x1.fff0007ffc002p-519,
         -0x1p-1023, -0x1p-1023 - kTiny},
        {"just over a tie by the product's low bits", 1.0 + 0x1p-30, 1.0 + 0x1p-30, 0x1p-53,
         1.0 + 0x1p-29 + 0x1p-52},
    };
    for (const Case& c : cases) {
        const double got = fmaOurs(c.a, c.b, c.c);
        EXPECT_TRUE(same(got, c.want))
            << c.why << ": fma(" << hex(c.a) << ", " << hex(c.b) << ", " << hex(c.c)
            << ") = " << hex(got) << ", want " << hex(c.want);
        // Asks the C library for the same triple. If only the check before this one fails, our fma
        // is wrong; if both fail for one row, the expected value should be looked at first.
        EXPECT_TRUE(same(__real_fma(c.a, c.b, c.c), c.want)) << c.why << ": the hand value";
    }
}

// Whether x, a binary128 sum (exact for the constructions below), lies halfway between doubles.
bool onMidpoint(Quad x) {
    // near is the double that x rounds to, and other is its neighbour on the side where x lies; x
    // is a midpoint if twice its offset from near equals the gap. For x = 1 + 2^-53, near is 1,
    // other is 1 + 2^-52, and 2 * 2^-53 equals the gap. A value that is itself a double, or that
    // rounds to infinity, is no midpoint.
    const double near = static_cast<double>(x);
    if (!std::isfinite(near) || x == near)
        return false;
    // The side matters at a power of two, where the gap below is half the gap above.
    const double other = std::nextafter(near, x > near ? kInf : -kInf);
    return 2 * (x - near) == static_cast<Quad>(other) - near;
}

// The expected value comes from the C library's own function, not from Quad: a sum with a wide
// spread of exponents does not fit 113 bits and would be rounded twice. kind names the group in
// the message.
void expectFmaReference(const char* kind, double a, double b, double c) {
    const double want = __real_fma(a, b, c), got = fmaOurs(a, b, c);
    EXPECT_TRUE(same(got, want)) << kind << ": fma(" << hex(a) << ", " << hex(b) << ", " << hex(c)
                                 << ") = " << hex(got) << ", want " << hex(want);
}

// Against the C library's exact fma: GeographicLib's arguments (unit-sized, often cancelling
// the product), every exponent range, subnormal and overflowing results, and sums built to be
// rounding midpoints or just off one, where a second rounding would show.
TEST(MathFunctionsTest, FmaIsCorrectlyRounded) {
    std::mt19937_64 random(20250301);
    std::uniform_real_distribution<double> unit(-1, 1);
    // Here both exponents are included, since the remainder runs from 0 to hi - lo: binade(-1074,
    // 1023) covers the full range of finite doubles. The significand is uniform in [1, 2] and the
    // sign is random.
    auto binade = [&](int lo, int hi) {
        const int e = lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1));
        const double x = std::ldexp(1 + std::fabs(unit(random)), e);
        return (random() & 1) ? -x : x;
    };
    // Gives an odd integer below 2^width, taken from the top bits of the draw. The product of two
    // such numbers of 26 bits is odd and below 2^52, so a double holds it exactly.
    auto odd = [&](int width) { return static_cast<double>((random() >> (64 - width)) | 1); };
    struct Triple {
        double a, b, c;
    };
    // The exact product a*b = hi + lo; c = h - lo, with h half an ulp of hi, puts the sum on the
    // midpoint hi + h whenever c comes out exact, which the quad check below counts.
    auto midpoint = [&](int loExp, int hiExp) {
        const double a = binade(loExp, hiExp), b = binade(loExp, hiExp);
        const double hi = a * b;
        // One factor is widened before multiplying, so the product of two 53-bit numbers, at most
        // 106 bits, is exact in 113. The rest after subtracting hi is the rounding error of a
        // double product, which fits a double at these exponents, so the cast loses nothing.
        const double lo = static_cast<double>(static_cast<Quad>(a) * b - hi);
        // ilogb(hi) - 52 is the exponent of hi's last bit. For hi in [1, 2) an ulp is 2^-52, and h
        // is plus or minus 2^-53.
        const double h = std::ldexp((random() & 1) ? 0.5 : -0.5, std::ilogb(hi) - 52);
        return Triple{a, b, h - lo};
    };
    struct Kind {
        const char* name;
        std::function<Triple()> draw;
        // When set, the loop below also requires that more than half of the draws really are
        // midpoints. For the other kinds the count is ignored.
        bool midpoints = false; // built to be: most draws must be
    };
    // The lambdas capture the generator by reference and share it, so the order of the kinds, and
    // of the draws in each, decides the arguments of all later ones. The braces of Triple evaluate
    // from left to right, which keeps the order of the draws fixed.
    const Kind kinds[] = {
        {"unit",
         [&] {
             return Triple{unit(random), unit(random), unit(random)};
         }},
        {"c = -round(a*b)",
         [&] {
             const double a = unit(random), b = unit(random);
             // The fused result here is exactly the rounding error of a * b. Multiplying and
             // adding with two roundings would give 0.
             return Triple{a, b, -(a * b)};
         }},
        {"c = -a*b (1 + tiny)",
         [&] {
             const double a = unit(random), b = unit(random);
             // The factor moves c by between about 2^-20 and 2^-59 of itself, so the leading bits
             // cancel and the result depends on the product's low half. At the small end 1 + tiny
             // may round to 1, which gives the previous kind again.
             const double tiny = std::ldexp(unit(random), -20 - static_cast<int>(random() % 40));
             return Triple{a, b, -(a * b) * (1 + tiny)};
         }},
        {"tiny c",
         [&] {
             const double a = unit(random), b = unit(random);
             // Shifts from -53 to -202 put c below the last bit of the rounded product, often
             // below the exact product too. It can then only decide which way a close case rounds,
             // and must not be dropped.
             const int shift = -53 - static_cast<int>(random() % 150);
             return Triple{a, b, std::ldexp(a * b * unit(random), shift)};
         }},
        {"wide exponents",
         [&] {
             return Triple{binade(-600, 600), binade(-600, 600), binade(-1074, 1023)};
         }},
        {"extreme exponents",
         [&] {
             return Triple{binade(-1074, 1023), binade(-50, 50), binade(-1074, 1023)};
         }},
        {"subnormal results",
         [&] {
             // The exponents of the factors add up to between -1140 and -960, so the products lie
             // on both sides of the least normal 2^-1022 and of the least subnormal 2^-1074.
             const double a = binade(-570, -480), b = binade(-570, -480);
             const double c = (random() & 1) ? -(a * b) : binade(-1074, -1020);
             return Triple{a, b, c};
         }},
        {"near overflow",
         [&] {
             // The exact product may reach past the largest double. If a * b overflows, c becomes
             // an infinity while the product is still finite, and the right result is that
             // infinity and not NaN.
             const double a = binade(500, 520), b = binade(500, 503);
             const double c = (random() & 1) ? -(a * b) : binade(1000, 1023);
             return Triple{a, b, c};
         }},
        {"any bits",
         [&] {
             // Any 64 bits are a valid double, so infinities, NaNs and subnormals turn up too, and
             // so do products far outside the range. same accepts any NaN for a NaN.
             return Triple{std::bit_cast<double>(random()), std::bit_cast<double>(random()),
                           std::bit_cast<double>(random())};
         }},
        {"midpoints", [&] { return midpoint(-300, 300); }, true},
        {"just off midpoints",
         [&] {
             Triple t = midpoint(-300, 300);
             // One ulp of c moves the sum off the tie by a very small amount. A first rounding to
             // a wider format could put it back on the midpoint, and the second would then choose
             // the wrong side.
             t.c = std::nextafter(t.c, (random() & 1) ? kInf : -kInf);
             return t;
         }},
        {"subnormal midpoints",
         [&] {
             // an odd multiple of 2^-1075 plus a multiple of 2^-1074 stays a midpoint
             const int x = -500 - static_cast<int>(random() % 60);
             // The powers of two multiply to 2^-1075 whatever x is, so the product is an odd
             // multiple of half the least subnormal and stays below 2^-1023. Adding a c under
             // 2^-1030 keeps the sum subnormal, where the spacing is 2^-1074 throughout, so it
             // remains a midpoint.
             const double a = std::ldexp(odd(26), x), b = std::ldexp(odd(26), -1075 - x);
             const double c = (random() & 1) ? 0.0 : std::ldexp(unit(random), -1030);
             return Triple{(random() & 1) ? -a : a, b, c};
         },
         true},
    };
    for (const Kind& kind : kinds) {
        int midpoints = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const Triple t = kind.draw();
            expectFmaReference(kind.name, t.a, t.b, t.c);
            // Computed in Quad from left to right: the product is exact, and for the kinds built
            // to be midpoints the sum is meant to be exact as well.
            if (onMidpoint(static_cast<Quad>(t.a) * t.b + t.c))
                ++midpoints;
        }
        if (kind.midpoints) {
            // A c that had to be rounded misses its midpoint, so some misses are allowed. If most
            // draws missed, the kind would pass without testing ties at all, and this check shows
            // it.
            EXPECT_GT(midpoints, n / 2) << kind.name << ": the construction misses";
        }
    }
}

#ifdef RANGECONV_HAVE_QUADMATH
TEST(MathFunctionsTest, RandomArgumentsAreCorrectlyRounded) {
    checkRandomArguments();
}
TEST(MathFunctionsTest, HardCasesAreCorrectlyRounded) {
    checkHardCases();
}
#endif

#if defined(RANGECONV_HAVE_QUADMATH) && defined(RANGECONV_NATIVE_EXTENDED)

// Under a 53-bit x87 precision, which some Windows threads start with, the long double
// estimates are not trusted: every double function answers from its soft-float path alone.
class X87Precision53 {
  public:
    // Bits 8 and 9 of the x87 control word, the mask 0x300, select the precision: 3 there means 64
    // bits and 2 means 53. The usual word 0x37f thus becomes 0x27f, with the rounding mode and the
    // exception masks unchanged.
    X87Precision53() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        const unsigned short cw = static_cast<unsigned short>((saved_ & ~0x300) | 0x200);
        __asm__ volatile("fldcw %0" : : "m"(cw));
    }
    // Restores the whole saved word, also when a test leaves early. Later tests in the same thread
    // would otherwise run at the reduced precision.
    ~X87Precision53() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
    // A copy would write the saved word back a second time, possibly after someone else had
    // changed it.
    X87Precision53(const X87Precision53&) = delete;
    X87Precision53& operator=(const X87Precision53&) = delete;

  private:
    unsigned short saved_;
};
TEST(MathFunctionsTest, SoftFloatPathsAloneAreCorrectlyRounded) {
    // The object needs a name: a temporary would be destroyed at the end of its statement, and the
    // checks would run at the old precision.
    const X87Precision53 precision;
    checkRandomArguments();
    checkHardCases();
}

// The long double sin and cos serve the few hundred angles of a run: whole degrees and
// latitudes, against libquadmath rounded to long double.
TEST(MathFunctionsTest, LongDoubleSinAndCosAreCorrectlyRounded) {
    std::vector<long double> xs;
    for (int degrees = 0; degrees <= 360; ++degrees)
        xs.push_back(degrees * 0.017453292519943295769L);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> latitude(-90, 90);
    for (int i = 0; i < 400; ++i)
        xs.push_back(latitude(random) * 0.017453292519943295769L);
    // The ends of the range and one angle close to -pi: for a tiny argument the sine is nearly the
    // argument, and the huge ones need a reduction with thousands of bits of pi.
    xs.insert(xs.end(), {1e-4000L, 0x1p100L, 1e4000L, -3.14159265358979323851L});
    for (long double x : xs) {
        const long double wantSin = static_cast<long double>(sinq(x));
        const long double wantCos = static_cast<long double>(cosq(x));
        long double s, c;
        sincosl(opaque(x), &s, &c);
        // EXPECT_EQ compares values, so it accepts a zero of either sign. The sign of the sine of
        // -0 is therefore asked for separately after the loop.
        EXPECT_EQ(std::sin(opaque(x)), wantSin) << "sinl(" << hex(x) << ")";
        EXPECT_EQ(std::cos(opaque(x)), wantCos) << "cosl(" << hex(x) << ")";
        EXPECT_EQ(s, wantSin) << "sincosl(" << hex(x) << ")";
        EXPECT_EQ(c, wantCos) << "sincosl(" << hex(x) << ")";
    }
    EXPECT_TRUE(std::signbit(std::sin(opaque(-0.0L))));
    // An infinite angle must give NaN, which equals nothing, not even itself, and so cannot go
    // through the list above.
    EXPECT_TRUE(std::isnan(std::cos(opaque(std::numeric_limits<long double>::infinity()))));
}

// pi/180 rounded to long double. The angles below are products with this rounded constant, and the
// hard degrees are hard only for exactly these products, so its last digits matter.
constexpr long double kDegree = 0.017453292519943295769L;

// x and -x through sinl, cosl and sincosl against libquadmath at x rounded to long double; the
// values at -x follow from the functions' symmetry.
struct LongDoubleCase {
    const char* kind;
    long double x;
};
// Each case makes eight checks: sine and cosine, from the single functions and from sincosl, at x
// and at -x. x must be finite, because the comparison with == would reject a NaN even where it is
// right.
void expectLongDoubleReference(const LongDoubleCase& c) {
    const long double wantSin = static_cast<long double>(sinq(c.x));
    const long double wantCos = static_cast<long double>(cosq(c.x));
    for (const bool negative : {false, true}) {
        // negation, not a product: exact under any x87 precision
        const long double x = negative ? -c.x : c.x;
        // The sine is odd and the cosine even, and rounding to nearest is symmetric, so the
        // reference is needed only once for both signs.
        const long double ws = negative ? -wantSin : wantSin;
        long double s, co;
        sincosl(opaque(x), &s, &co);
        const long double got[] = {std::sin(opaque(x)), std::cos(opaque(x)), s, co};
        const long double want[] = {ws, wantCos, ws, wantCos};
        const char* names[] = {"sinl", "cosl", "sincosl.sin", "sincosl.cos"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(got[i] == want[i]) << c.kind << ": " << names[i] << "(" << hex(x)
                                           << ") = " << hex(got[i]) << ", want " << hex(want[i]);
        }
    }
}

// How far v lies from the nearest midpoint between long doubles, in units of their gap.
double midpointDistance(Quad v) {
    // near is v rounded to long double and other is the next one on the side where v lies, so the
    // midpoint between them is the closest one. A v a quarter of the gap above near gives 0.25,
    // and one that is itself a long double gives 0.5, the greatest distance possible.
    const long double near = static_cast<long double>(v);
    if (v == near)
        return 0.5;
    const long double other = std::nextafterl(near, v > near ? HUGE_VALL : -HUGE_VALL);
    // The sum and the half are formed in Quad, where the midpoint of two neighbouring 64-bit
    // numbers needs 65 bits and is exact. In long double it would round to one of the two.
    const Quad mid = (static_cast<Quad>(near) + other) / 2;
    return static_cast<double>(fabsq(v - mid) / fabsq(static_cast<Quad>(other) - near));
}

// Arguments whose sine or cosine lies within 2^-20 ulp of a rounding midpoint, found by search
// against libquadmath: there an estimate rounded without a sound error bound goes wrong. The
// first are whole degrees k pi/180.
struct HardDegree {
    const char* function;
    std::int32_t k;
};
// The degree count is stored and not the angle, so that the angle is formed by the same
// multiplication, with the same rounding, as for all other degrees.
const HardDegree kHardDegrees[] = {
    {"sin", 1095798058}, {"sin", 1518939837}, {"sin", 1237984763}, {"sin", 620649878},
    {"sin", 589759868},  {"sin", 322417218},  {"sin", 62397818},   {"sin", 408662125},
    {"sin", 25800770},   {"sin", 127124729},  {"sin", 15063036},   {"cos", 279322783},
    {"cos", 1080862593}, {"cos", 254694241},  {"cos", 93783571},   {"cos", 473850991},
    {"cos", 1866508827}, {"cos", 747641615},  {"cos", 2142775962}, {"cos", 81377054},
    {"cos", 84932318},   {"cos", 47210477},   {"cos", 3147065},
};
struct HardArgument {
    const char* function;
    long double x;
};
// the last eight: values just under 1/2, where the ulp below the binade halves
const HardArgument kHardArguments[] = {
    {"sin", 0xf.45bb58a91b2f328p-18L}, {"sin", 0x8.52017e6570bc5a7p-33L},
    {"sin", 0xc.24e37b66528a9d7p-30L}, {"sin", 0xc.9fde89b22b88999p-28L},
    {"sin", 0xb.59452719d63332fp+20L}, {"sin", 0xd.60e5d349962712ep+22L},
    {"sin", 0xd.31ec0ec315c273p+2L},   {"sin", 0x8.5ff05cf42746e6p+17L},
    {"cos", 0xa.d80d38d61253bd7p+0L},  {"cos", 0x8.af68aa506b9f0e3p-11L},
    {"cos", 0xb.3f5eec4542dfff7p+22L}, {"cos", 0xb.c0415f55e9362c7p+0L},
    {"cos", 0xa.377d244b64f75d8p-18L}, {"cos", 0xe.22b073b395f8ba1p-30L},
    {"cos", 0xf.ffffffaaa63c7e8p-36L}, {"cos", 0xe.4c0da829f1109bp+5L},
    {"cos", 0x8.60a91c16ba1fa05p-3L},  {"cos", 0x8.60a91c16c934029p-3L},
    {"cos", 0x8.60a91c16c6e7959p-3L},  {"cos", 0x8.60a91c16c537802p-3L},
    {"sin", 0x8.60a91c16b06e9d3p-4L},  {"sin", 0x8.60a91c16b89db87p-4L},
    {"sin", 0x8.60a91c16b69b2dfp-4L},  {"sin", 0x8.60a91c16b40ec48p-4L},
};

// Whole-degree angles as the projection makes them, k pi/180 for any 32-bit k; every stride-th.
std::vector<LongDoubleCase> wholeDegreeCases(int stride) {
    std::vector<LongDoubleCase> cases;
    for (std::int32_t k = 0; k <= 100000; k += stride)
        cases.push_back({"degrees", k * kDegree});
    std::mt19937_64 random(20250611);
    for (int i = 0; i < 40000 / stride; ++i) {
        // The remainder is at most 2147483646, so the cast to a signed 32-bit integer keeps its
        // value.
        const auto k = static_cast<std::int32_t>(random() % 2147483647);
        cases.push_back({"degrees up to 2^31", k * kDegree});
    }
    // near multiples of pi/2, off by kDegree's own error times k
    for (int i = 0; i < 20000 / stride; ++i) {
        // 2147483647 / 90 is 23860929, so the factor is at most 23860928 and the product at most
        // 2147483520, still within 32 signed bits.
        const auto k = static_cast<std::int32_t>(90 * (random() % (2147483647 / 90)));
        cases.push_back({"degrees, multiples of 90", k * kDegree});
    }
    // Counting down from the largest 32-bit value and stopping a hundred below it avoids the
    // overflow that counting up to it would risk.
    for (std::int32_t k = 2147483647; k > 2147483647 - 100; k -= stride)
        cases.push_back({"degrees below 2^31", k * kDegree});
    for (const HardDegree& h : kHardDegrees)
        cases.push_back({"degrees near a midpoint", h.k * kDegree});
    return cases;
}

// Latitudes, any long double, and the arguments where the reduction, the table or the rounding
// meet an edge.
std::vector<LongDoubleCase> anyArgumentCases(int stride) {
    std::vector<LongDoubleCase> cases;
    std::mt19937_64 random(20250612);
    std::uniform_real_distribution<double> latitude(-90, 90);
    for (int i = 0; i < 20000 / stride; ++i)
        cases.push_back({"latitudes", latitude(random) * kDegree});
    // all 64 bits random; beyond 2^28 the float128 path answers alone
    for (int i = 0; i < 60000 / stride; ++i) {
        // The exponent is uniform from -40 to 40.
        const int e = static_cast<int>(random() % 81) - 40;
        // Setting the top bit makes a full 64-bit significand between 2^63 and 2^64, which a long
        // double holds exactly. Scaling by e - 63 then puts the value in [2^e, 2^(e+1)).
        const auto m = static_cast<long double>(random() | (1ULL << 63));
        cases.push_back({"binades", std::ldexp(m, e - 63)});
    }
    // Adds x and the n nearest long doubles on each side, stepping towards 0 and towards infinity.
    // For x = 0 the lower step stays at 0, so that case is only repeated.
    auto neighbours = [&](const char* kind, long double x, int n) {
        long double down = x, up = x;
        cases.push_back({kind, x});
        for (int i = 0; i < n; ++i) {
            down = std::nextafterl(down, 0.0L);
            up = std::nextafterl(up, HUGE_VALL);
            cases.push_back({kind, down});
            cases.push_back({kind, up});
        }
    };
    // the edges of the tiny and the fast range; powers of two, whose sines drop a binade
    neighbours("edges", 0x1p-33L, 3);
    neighbours("edges", 0x1p-32L, 3);
    neighbours("edges", 0x1p28L, 3);
    for (int e = -40; e <= 30; ++e)
        neighbours("powers of two", std::ldexp(1.0L, e), 1);
    // pi to 113 bits. Multiples of it are rounded to long double once, at the end; starting from a
    // 64-bit pi, the error would grow with the factor and the result would no longer be the
    // nearest long double.
    const Quad pi = acosq(-1);
    // the nearest long doubles to j pi/4 and their neighbours: r near 0 or near pi/4
    for (int i = 0; i < 4000 / stride; ++i) {
        // The first thousand multiples are taken in order, later ones at random. The largest,
        // 341000000 pi/4, is about 267.8 million and so still below 2^28, which keeps these cases
        // in the range where the fast path may answer.
        const std::uint64_t j = i < 1000 ? i + 1 : 1 + random() % 341000000;
        neighbours("near j pi/4", static_cast<long double>(pi / 4 * j), 3);
    }
    // results near +-1/2: the binade edge, with the ulp below it half the ulp above
    for (int j : {1, 2, 4, 5, 7, 8, 10, 11})
        neighbours("near j pi/6", static_cast<long double>(pi / 6 * j), 8);
    // the table's points and the edges between them, at quadrants of several sizes
    for (int n : {0, 1, 2, 3, 1000, 12345677, 170000000})
        for (int t = 0; t <= 202; ++t) {
            // t / 256 goes up to 202 / 256, about 0.789, just past pi/4, about 0.785, so the steps
            // cover the whole reduced range. The odd multiples of 1/512 lie halfway between them.
            // n adds whole quadrants, and 170000000 pi/2 is again just below 2^28.
            neighbours("table points", static_cast<long double>(pi / 2 * n + Quad(t) / 256), 1);
            neighbours("table edges", static_cast<long double>(pi / 2 * n + Quad(2 * t + 1) / 512),
                       1);
        }
    for (const HardArgument& h : kHardArguments)
        cases.push_back({"near a midpoint", h.x});
    return cases;
}

TEST(MathFunctionsTest, LongDoubleSinAndCosOfWholeDegreesAreCorrectlyRounded) {
    for (const LongDoubleCase& c : wholeDegreeCases(1))
        expectLongDoubleReference(c);
}
TEST(MathFunctionsTest, LongDoubleSinAndCosOfAnyArgumentAreCorrectlyRounded) {
    for (const LongDoubleCase& c : anyArgumentCases(1))
        expectLongDoubleReference(c);
}

// The hard cases above must stay hard, and libquadmath's 113 bits must still decide them.
TEST(MathFunctionsTest, LongDoubleHardCasesLieNearMidpoints) {
    // The upper bound keeps a case hard. The lower one protects the reference: 113 bits are 49
    // more than a long double's 64, so the last bit of v is about 2^-49 of the gap, and a distance
    // above 2^-44 leaves room for an error of several such bits.
    auto check = [](const char* function, long double x) {
        const Quad v = std::string(function) == "sin" ? sinq(x) : cosq(x);
        const double d = midpointDistance(v);
        EXPECT_LT(d, 0x1p-20) << function << "(" << hex(x) << "): not near a midpoint";
        EXPECT_GT(d, 0x1p-44) << function << "(" << hex(x) << "): too near for the reference";
    };
    for (const HardDegree& h : kHardDegrees)
        check(h.function, h.k * kDegree);
    for (const HardArgument& h : kHardArguments)
        check(h.function, h.x);
}

TEST(MathFunctionsTest, LongDoubleSpecialValuesFollowAnnexF) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double tiny = std::numeric_limits<long double>::denorm_min();
    struct Case {
        long double x, wantSin, wantCos;
    };
    // For small x the sine is x - x^3/6 and the cosine 1 - x^2/2. At 2^-34 the relative change of
    // the sine is 2^-68 / 6 and the cosine lacks 2^-69, both under the 2^-65 that could move a
    // result, so they must be x and 1 exactly.
    const Case cases[] = {
        {0.0L, 0.0L, 1.0L},   {-0.0L, -0.0L, 1.0L},       {tiny, tiny, 1.0L},
        {-tiny, -tiny, 1.0L}, {0x1p-40L, 0x1p-40L, 1.0L}, {-0x1p-34L, -0x1p-34L, 1.0L},
        {inf, NAN, NAN},      {-inf, NAN, NAN},           {NAN, NAN, NAN},
    };
    // Stands in for the function of the same name for doubles. An x87 long double has 80 value
    // bits in a larger object, and the padding makes a comparison of raw storage meaningless, so
    // value and sign are compared instead.
    auto same = [](long double a, long double b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    for (const Case& c : cases) {
        long double s, co;
        sincosl(opaque(c.x), &s, &co);
        EXPECT_TRUE(same(std::sin(opaque(c.x)), c.wantSin)) << "sinl(" << hex(c.x) << ")";
        EXPECT_TRUE(same(std::cos(opaque(c.x)), c.wantCos)) << "cosl(" << hex(c.x) << ")";
        EXPECT_TRUE(same(s, c.wantSin)) << "sincosl(" << hex(c.x) << ").sin";
        EXPECT_TRUE(same(co, c.wantCos)) << "sincosl(" << hex(c.x) << ").cos";
    }
}

// Under a 53-bit x87 precision the long double estimates are not trusted either: the float128
// path answers alone, for a sample of the same arguments (made before the switch).
TEST(MathFunctionsTest, LongDoubleSoftFloatPathAloneIsCorrectlyRounded) {
    std::vector<LongDoubleCase> cases = wholeDegreeCases(16);
    const std::vector<LongDoubleCase> more = anyArgumentCases(16);
    cases.insert(cases.end(), more.begin(), more.end());
    // Declared after both lists are complete: at 53 bits the products k * kDegree would be rounded
    // differently and the arguments would no longer be the ones intended.
    const X87Precision53 precision;
    for (const LongDoubleCase& c : cases)
        expectLongDoubleReference(c);
}

// The extended sin and cos answer from the x87 estimate when its rounding is certain, else from
// the binary128 path, the only path of the other targets: the two must agree on every argument,
// and under a 53-bit precision the binary128 path answers alone.
TEST(MathFunctionsTest, LongDoubleFastPathGivesTheBinary128PathsBits) {
    std::vector<LongDoubleCase> cases = wholeDegreeCases(1);
    const std::vector<LongDoubleCase> more = anyArgumentCases(1);
    cases.insert(cases.end(), more.begin(), more.end());
    struct Values {
        long double sin, cos, sinOfSincos, cosOfSincos;
    };
    // Calls all three entry points for one argument. It is used at both precisions, so the two
    // passes differ in nothing but the control word.
    auto values = [](long double x) {
        Values v;
        v.sin = std::sin(opaque(x));
        v.cos = std::cos(opaque(x));
        sincosl(opaque(x), &v.sinOfSincos, &v.cosOfSincos);
        return v;
    };
    // The fast results must all be collected before the switch below. Filling this list after it
    // would compare the slow path with itself and pass every time.
    std::vector<Values> fast;
    for (const LongDoubleCase& c : cases)
        fast.push_back(values(c.x));
    const X87Precision53 precision;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Values slow = values(cases[i].x);
        const Values& f = fast[i];
        // bit for bit: a sign of zero counts too
        const auto bitsOf = [](long double v) { return rangeconv::decompose(v); };
        const long double got[] = {f.sin, f.cos, f.sinOfSincos, f.cosOfSincos};
        const long double want[] = {slow.sin, slow.cos, slow.sinOfSincos, slow.cosOfSincos};
        for (int k = 0; k < 4; ++k) {
            const rangeconv::ExtendedParts a = bitsOf(got[k]), b = bitsOf(want[k]);
            EXPECT_TRUE(a.negative == b.negative && a.exponent == b.exponent &&
                        a.significand == b.significand)
                << cases[i].kind << ": " << hex(cases[i].x) << " (" << k << "): " << hex(got[k])
                << " fast, " << hex(want[k]) << " binary128";
        }
    }
}
#endif

// ---------------------------------------------------------------- the table of results

// One row: the function's name as in kUnary, "atan2" (y, x), "hypot" (x, y) or "sincosl" (x, then
// its sine and cosine); the arguments, then the correctly rounded results. Doubles are written as
// the 16 hex digits of their bits, extended values as the 4 of sign and exponent and the 16 of
// the significand.
struct TableRow {
    std::string function;
    // The fields stay text here, because their width depends on the function: 16 digits for a
    // double and 20 for an extended value. The test converts them once it knows which row it has.
    std::vector<std::string> fields;
    // The line in the file, counted from 1, for failure messages.
    int line = 0;
};
const char* const kTableFile = RANGECONV_TEST_DATA "/math_functions_results.txt";

std::vector<TableRow> readTable() {
    std::vector<TableRow> rows;
    const std::string text = readBytes(kTableFile);
    int n = 0;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        // find gives npos, the largest size_t, when no newline follows, and min turns that into
        // the end of the text. A last line without a newline is therefore still read.
        end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // Counted before comments and empty lines are skipped, so the number matches what an
        // editor shows.
        ++n;
        if (line.empty() || line[0] == '#')
            continue;
        TableRow row;
        row.line = n;
        std::size_t at = 0;
        while (at < line.size()) {
            // The same search one level down, for spaces. While the function name is empty the
            // word found is the name; each later word becomes a new field at the back.
            const std::size_t end = std::min(line.find(' ', at), line.size());
            (row.function.empty() ? row.function : row.fields.emplace_back()) =
                line.substr(at, end - at);
            at = end + 1;
        }
        rows.push_back(row);
    }
    return rows;
}
std::uint64_t hexField(std::string_view text) {
    std::uint64_t v = 0;
    // from_chars takes neither a prefix nor spaces, and an empty text is an error for it.
    // Requiring that it stops at the end also rejects a field with trailing characters, such as a
    // stray carriage return.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("not a hex number: " + std::string(text));
    return v;
}
double doubleField(const std::string& text) {
    // Leading zeros are always written, so a shorter field means a damaged row. Without this check
    // it would be read as a much smaller bit pattern.
    if (text.size() != 16)
        throw std::invalid_argument("not 16 hex digits: " + text);
    return std::bit_cast<double>(hexField(text));
}
rangeconv::ExtendedParts extendedField(const std::string& text) {
    if (text.size() != 20)
        throw std::invalid_argument("not 20 hex digits: " + text);
    const auto signAndExponent =
        static_cast<unsigned>(hexField(std::string_view(text).substr(0, 4)));
    // The exponent in ExtendedParts belongs to the significand taken as a 64-bit integer, hence
    // the extra 63. For 1.0 the text is 3fff8000000000000000: 16383 - 16383 - 63 = -63, and 2^63 *
    // 2^-63 = 1. A biased exponent of 0 is read as 1, because subnormals have the same scale as
    // the least normals.
    const int biased = static_cast<int>(signAndExponent & 0x7fff);
    return {(signAndExponent & 0x8000) != 0, (biased ? biased : 1) - 16383 - 63,
            hexField(std::string_view(text).substr(4))};
}
// only the table's writer, on x86, uses it
[[maybe_unused]] std::string doubleText(double x) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return text;
}
// The inverse of extendedField for finite values. The top bit of the significand is set exactly
// for normal numbers; without it the value is zero or subnormal and the biased exponent is written
// as 0.
std::string extendedText(const rangeconv::ExtendedParts& p) {
    const bool normal = (p.significand >> 63) != 0;
    const unsigned biased = normal ? static_cast<unsigned>(p.exponent + 16383 + 63) : 0;
    // 4 digits, 16 digits and the terminating zero.
    char text[21];
    std::snprintf(text, sizeof text, "%04x%016llx", (p.negative ? 0x8000u : 0u) | biased,
                  static_cast<unsigned long long>(p.significand));
    return text;
}
// A zero is zero at any exponent, so the exponents are compared only for other values. The signs
// must agree even for zeros.
bool sameParts(const rangeconv::ExtendedParts& a, const rangeconv::ExtendedParts& b) {
    return a.negative == b.negative && a.significand == b.significand &&
           (a.significand == 0 || a.exponent == b.exponent);
}

// Every target: the table's arguments through our functions give the table's results.
TEST(MathFunctionsTest, ResultsTableIsMatchedOnThisTarget) {
    const std::vector<TableRow> rows = readTable();
    // Without this an empty or shortened table would make the loop below pass having checked
    // little or nothing. It is an ASSERT, so the test ends here.
    ASSERT_GT(rows.size(), 1000u) << kTableFile << ": missing or cut";
    for (const TableRow& row : rows) {
        const std::string where = std::string(kTableFile) + ":" + std::to_string(row.line);
        if (row.function == "sincosl") {
            ASSERT_EQ(row.fields.size(), 3u) << where;
            // Goes through compose and sincosExtended, not through sincosl, so the row can be
            // checked where long double is not the x87 format. The results are compared as
            // integers for the same reason.
            const rangeconv::Extended x = rangeconv::compose(extendedField(row.fields[0]));
            rangeconv::Extended s, c;
            rangeconv::sincosExtended(x, s, c);
            EXPECT_TRUE(sameParts(rangeconv::decompose(s), extendedField(row.fields[1])))
                << where << ": sin " << extendedText(rangeconv::decompose(s));
            EXPECT_TRUE(sameParts(rangeconv::decompose(c), extendedField(row.fields[2])))
                << where << ": cos " << extendedText(rangeconv::decompose(c));
            continue;
        }
        double got;
        // The functions of two arguments have three fields; the rest have two and are looked up by
        // name, where an unknown name throws and fails the test.
        if (row.function == "atan2" || row.function == "hypot") {
            ASSERT_EQ(row.fields.size(), 3u) << where;
            const double a = doubleField(row.fields[0]), b = doubleField(row.fields[1]);
            got = row.function == "atan2" ? atan2Ours(a, b) : hypotOurs(a, b);
        } else {
            ASSERT_EQ(row.fields.size(), 2u) << where;
            got = unary(row.function).ours(doubleField(row.fields[0]));
        }
        // The result is the last field in both layouts.
        EXPECT_TRUE(same(got, doubleField(row.fields.back())))
            << where << ": " << row.function << " gives " << hex(got);
    }
}

#if defined(RANGECONV_HAVE_QUADMATH) && defined(RANGECONV_NATIVE_EXTENDED)
// The table's rows: a sample of the random arguments above, all the hard ones, and extended
// arguments of every kind; results from libquadmath.
std::vector<std::string> tableRows() {
    std::vector<std::string> rows;
    // The same visitors as for checking, but each one appends a row. The lambdas hold a reference
    // to rows, so write must not outlive this function.
    const Visit write = {
        [&](const Unary& f, double x) {
            rows.push_back(std::string(f.name) + " " + doubleText(x) + " " +
                           doubleText(static_cast<double>(libquadmath(f.reference, x))));
        },
        [&](double y, double x) {
            rows.push_back("atan2 " + doubleText(y) + " " + doubleText(x) + " " +
                           doubleText(static_cast<double>(atan2q(y, x))));
        },
        [&](double x, double y) {
            rows.push_back("hypot " + doubleText(x) + " " + doubleText(y) + " " +
                           doubleText(static_cast<double>(hypotq(x, y))));
        },
    };
    // The order of the calls is the order of the rows in the stored file, which is compared as a
    // whole. Adding, removing or moving a case changes the file.
    visitHardCases(write);
    visitRandomArguments(write, 12);
    std::vector<LongDoubleCase> cases = wholeDegreeCases(64);
    const std::vector<LongDoubleCase> more = anyArgumentCases(64);
    cases.insert(cases.end(), more.begin(), more.end());
    // Zeros of both signs, subnormals, the least normal and the greatest finite value. They test
    // the text format as much as the functions, since the biased exponent 0 occurs only here.
    for (long double x :
         {0.0L, -0.0L, std::numeric_limits<long double>::denorm_min(),
          -std::numeric_limits<long double>::denorm_min(), 0x1.8p-16400L,
          std::numeric_limits<long double>::min(), 0x1p-40L, 1e-4000L, 0x1p100L, 1e4000L,
          -3.14159265358979323851L, std::numeric_limits<long double>::max()})
        cases.push_back({"special", x});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LongDoubleCase& c = cases[i];
        // every eighth of the many, all of the few chosen ones
        const std::string kind = c.kind;
        if (i % 8 != 0 && kind != "special" && kind != "near a midpoint" &&
            kind != "degrees near a midpoint" && kind != "edges")
            continue;
        const long double s = static_cast<long double>(sinq(c.x));
        const long double co = static_cast<long double>(cosq(c.x));
        // For a zero argument the sine is written as the argument itself, which fixes its sign:
        // the row for -0 expects -0.
        rows.push_back("sincosl " + extendedText(rangeconv::decompose(c.x)) + " " +
                       extendedText(rangeconv::decompose(c.x == 0 ? c.x : s)) + " " +
                       extendedText(rangeconv::decompose(co)));
    }
    return rows;
}

// The table is libquadmath's: RANGECONV_WRITE_MATH_TABLE=PATH writes it anew to PATH.
TEST(MathFunctionsTest, ResultsTableIsLibquadmaths) {
    const std::vector<std::string> rows = tableRows();
    // The lines beginning with # are skipped by readTable but belong to the comparison below, so
    // editing them also means writing the file anew.
    std::string text =
        "# The correctly rounded results that every target's math_functions_test checks, from\n"
        "# libquadmath; written by it on x86 with RANGECONV_WRITE_MATH_TABLE=PATH.\n"
        "# function, arguments, results: doubles as the 16 hex digits of their bits,\n"
        "# extended values as the 4 of sign and exponent and the 16 of the significand.\n";
    for (const std::string& row : rows)
        text += row + "\n";
    if (const char* path = std::getenv("RANGECONV_WRITE_MATH_TABLE")) {
        // Binary mode keeps each newline a single byte, as in the text compared below. The
        // temporary stream is flushed and closed at the end of the statement.
        std::ofstream(path, std::ios::binary) << text;
        // Leaves the test as skipped, so a run that writes the table never counts as one that
        // checked it.
        GTEST_SKIP() << "wrote " << path;
    }
    // A plain true or false: on a mismatch the message names the file and does not print both
    // texts in full.
    EXPECT_TRUE(readBytes(kTableFile) == text) << kTableFile << " is not libquadmath's";
}
#endif

} // namespace
