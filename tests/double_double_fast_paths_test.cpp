// The double-double fast paths against libquadmath: every estimate must lie within its bound of
// the 113-bit value, and every answer must be that value rounded to double (which the 113 bits
// decide except within about 2^-104 of a rounding midpoint; such arguments are counted and left
// out of that check). How often each path declines, and the largest error seen as a share of
// its bound, are printed, not asserted: those are matters of speed.

#include "conversion/projection.h"
#include "portable/double_double_fast_paths.h"
#include "portable/extended_sincos.h"

#include <gtest/gtest.h>

#ifdef RANGECONV_HAVE_QUADMATH

#include <quadmath.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dd = rangeconv::double_double;

namespace {

using Quad = __float128;

std::string hex(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// The reference: v rounded to double, or nothing when v lies too near a midpoint for its own
// error (about 2^-112 relative) to be sure of the rounding.
bool decided(Quad v, double& rounded) {
    rounded = static_cast<double>(v);
    if (v == 0 || !std::isfinite(rounded))
        return true;
    const double other = std::nextafter(rounded, v > rounded ? std::numeric_limits<double>::max()
                                                             : -std::numeric_limits<double>::max());
    const Quad midpoint = (static_cast<Quad>(rounded) + other) / 2;
    const Quad gap = v > midpoint ? v - midpoint : midpoint - v;
    const Quad mag = v < 0 ? -v : v;
    return gap > mag * static_cast<Quad>(0x1p-104);
}

// What one sweep saw: arguments, declines, references too near a midpoint to be sure of.
struct Tally {
    long calls = 0, declined = 0, undecided = 0;
    double worst = 0; // the largest |error| / bound
    void print(const std::string& what) const {
        std::printf("%-36s %8ld arguments, declined %6ld (%.1e), %ld near midpoints, largest "
                    "error %.3f of its bound\n",
                    what.c_str(), calls, declined, calls ? double(declined) / calls : 0.0,
                    undecided, worst);
    }
};

// The estimate against the 113-bit value, whose own error (under 2^-111 of it) is allowed for;
// true when the bound does not hold.
bool outOfBound(Tally& tally, const dd::Estimate& e, Quad reference) {
    if (!std::isfinite(e.err))
        return false;
    const Quad diff = reference - (static_cast<Quad>(e.hi) + e.lo);
    const Quad size = diff < 0 ? -diff : diff;
    const Quad slack = (reference < 0 ? -reference : reference) * static_cast<Quad>(0x1p-111);
    if (e.err > 0)
        tally.worst = std::max(tally.worst, static_cast<double>(size / e.err));
    return size > e.err + slack;
}
std::string estimate(const dd::Estimate& e) {
    return hex(e.hi) + " + " + hex(e.lo) + " within " + hex(e.err);
}

// One result of a fast path against its reference; true when it disagrees.
bool wrong(Tally& tally, bool answered, double got, Quad reference) {
    double want;
    if (!decided(reference, want)) {
        ++tally.undecided;
        return false;
    }
    if (!answered)
        return false;
    return std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want);
}

void checkSincos(Tally& tally, double x) {
    ++tally.calls;
    double s = 0, c = 0;
    const bool both = dd::sincos(x, s, c);
    if (!both)
        ++tally.declined;
    const Quad xq = x;
    const dd::Estimate es = dd::sinEstimate(x), ec = dd::cosEstimate(x);
    EXPECT_FALSE(outOfBound(tally, es, sinq(xq))) << "sin(" << hex(x) << "): " << estimate(es);
    EXPECT_FALSE(outOfBound(tally, ec, cosq(xq))) << "cos(" << hex(x) << "): " << estimate(ec);
    EXPECT_FALSE(wrong(tally, both, s, sinq(xq))) << "sincos(" << hex(x) << ").sin = " << hex(s);
    EXPECT_FALSE(wrong(tally, both, c, cosq(xq))) << "sincos(" << hex(x) << ").cos = " << hex(c);
    double one = 0;
    const bool sinAnswered = dd::sin(x, one);
    EXPECT_FALSE(wrong(tally, sinAnswered, one, sinq(xq)))
        << "sin(" << hex(x) << ") = " << hex(one);
    // sincos answers only when both of its halves do
    if (both) {
        EXPECT_TRUE(sinAnswered) << hex(x);
    }
    const bool cosAnswered = dd::cos(x, one);
    EXPECT_FALSE(wrong(tally, cosAnswered, one, cosq(xq)))
        << "cos(" << hex(x) << ") = " << hex(one);
}

void checkAtan2(Tally& tally, double y, double x) {
    ++tally.calls;
    double got = 0;
    const bool answered = dd::atan2(y, x, got);
    if (!answered)
        ++tally.declined;
    const dd::Estimate e = dd::atan2Estimate(y, x);
    EXPECT_FALSE(outOfBound(tally, e, atan2q(y, x)))
        << "atan2(" << hex(y) << ", " << hex(x) << "): " << estimate(e);
    EXPECT_FALSE(wrong(tally, answered, got, atan2q(y, x)))
        << "atan2(" << hex(y) << ", " << hex(x) << ") = " << hex(got);
}

void checkHypot(Tally& tally, double x, double y) {
    ++tally.calls;
    double got = 0;
    const bool answered = dd::hypot(x, y, got);
    if (!answered)
        ++tally.declined;
    const dd::Estimate e = dd::hypotEstimate(x, y);
    EXPECT_FALSE(outOfBound(tally, e, hypotq(x, y)))
        << "hypot(" << hex(x) << ", " << hex(y) << "): " << estimate(e);
    EXPECT_FALSE(wrong(tally, answered, got, hypotq(x, y)))
        << "hypot(" << hex(x) << ", " << hex(y) << ") = " << hex(got);
}

constexpr long kDraws = 500'000;
constexpr double kPi = 3.141592653589793;

struct Draw {
    std::mt19937_64 random{20270101};
    std::uniform_real_distribution<double> unit{0, 1};
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(random); }
    // sign random, magnitude spread evenly over the binades [2^lo, 2^hi)
    double binades(int lo, int hi) {
        const double x = std::ldexp(1 + unit(random), lo + static_cast<int>(random() % (hi - lo)));
        return (random() & 1) ? -x : x;
    }
};

// The outputs' arguments: radians of bearings and latitudes, the geodesic's reduced angles,
// sums of them; then every binade the fast path takes and those it must decline, and the
// neighbourhoods of multiples of pi/2 where the reduction cancels most.
TEST(DoubleDoubleFastPathsTest, SinAndCosAreCorrectlyRounded) {
    Draw draw;
    struct Sweep {
        const char* what;
        std::function<double()> next;
    };
    const Sweep sweeps[] = {
        {"sin/cos of [-pi/4, pi/4]", [&] { return draw.uniform(-kPi / 4, kPi / 4); }},
        {"sin/cos of [-2 pi, 2 pi]", [&] { return draw.uniform(-2 * kPi, 2 * kPi); }},
        {"sin/cos of whole degrees' radians",
         [&] { return static_cast<double>(draw.random() % 721) * (kPi / 180) - 2 * kPi; }},
        {"sin/cos over binades 2^-30 .. 2^21", [&] { return draw.binades(-30, 21); }},
        {"sin/cos near multiples of pi/2",
         [&] {
             const double k = static_cast<double>(draw.random() % 2000) - 1000;
             return std::nextafter(k * (kPi / 2), 0.0) + draw.uniform(-1e-9, 1e-9) * (k != 0);
         }},
    };
    for (const Sweep& sweep : sweeps) {
        Tally tally;
        for (long i = 0; i < kDraws; ++i) {
            checkSincos(tally, sweep.next());
            if (HasFailure())
                return; // one wrong answer is enough to see; a flood hides it
        }
        tally.print(sweep.what);
    }
}

TEST(DoubleDoubleFastPathsTest, Atan2IsCorrectlyRounded) {
    Draw draw;
    struct Sweep {
        const char* what;
        std::function<void(double&, double&)> next;
    };
    const Sweep sweeps[] = {
        // the geodesic's and the bearings' unit-sized components
        {"atan2 of [-1, 1]^2",
         [&](double& y, double& x) {
             y = draw.uniform(-1, 1);
             x = draw.uniform(-1, 1);
         }},
        {"atan2 of small over unit",
         [&](double& y, double& x) {
             y = draw.binades(-40, 0);
             x = draw.uniform(-1, 1);
         }},
        {"atan2 over binades 2^-520 .. 2^520",
         [&](double& y, double& x) {
             y = draw.binades(-520, 520);
             x = draw.binades(-520, 520);
         }},
        {"atan2 near the diagonal",
         [&](double& y, double& x) {
             x = draw.binades(-4, 4);
             y = x * (1 + draw.uniform(-1e-6, 1e-6));
         }},
    };
    for (const Sweep& sweep : sweeps) {
        Tally tally;
        for (long i = 0; i < kDraws; ++i) {
            double y, x;
            sweep.next(y, x);
            if (y == 0 || x == 0)
                continue;
            checkAtan2(tally, y, x);
            if (HasFailure())
                return;
        }
        tally.print(sweep.what);
    }
}

TEST(DoubleDoubleFastPathsTest, HypotIsCorrectlyRounded) {
    Draw draw;
    struct Sweep {
        const char* what;
        std::function<void(double&, double&)> next;
    };
    const Sweep sweeps[] = {
        {"hypot of [-1, 1]^2",
         [&](double& x, double& y) {
             x = draw.uniform(-1, 1);
             y = draw.uniform(-1, 1);
         }},
        {"hypot over binades 2^-920 .. 2^920",
         [&](double& x, double& y) {
             x = draw.binades(-920, 920);
             y = x * draw.binades(-60, 1);
         }},
        // small integers: exact results (3, 4, 5) and exact midpoints' neighbours
        {"hypot of integers",
         [&](double& x, double& y) {
             x = static_cast<double>(draw.random() % 100000);
             y = static_cast<double>(draw.random() % 100000);
         }},
    };
    for (const Sweep& sweep : sweeps) {
        Tally tally;
        for (long i = 0; i < kDraws; ++i) {
            double x, y;
            sweep.next(x, y);
            checkHypot(tally, x, y);
            if (HasFailure())
                return;
        }
        tally.print(sweep.what);
    }
}

// An extended value as a Quad, exactly: 64 bits fit in 113.
Quad quadOf(rangeconv::Extended x) {
    const rangeconv::ExtendedParts p = rangeconv::decompose(x);
    const Quad q = ldexpq(static_cast<Quad>(p.significand), p.exponent);
    return p.negative ? -q : q;
}
std::string hex(rangeconv::Extended x) {
    const rangeconv::ExtendedParts p = rangeconv::decompose(x);
    char text[64];
    std::snprintf(text, sizeof text, "%s0x%016llxp%d", p.negative ? "-" : "",
                  static_cast<unsigned long long>(p.significand), p.exponent);
    return text;
}

// Whether got, normal, is the reference rounded to 64 bits: the reference must lie between the
// midpoints around got, not within 2^-104 of one (then it is counted as undecided).
bool wrongExtended(Tally& tally, bool answered, rangeconv::Extended got, Quad reference) {
    if (!answered)
        return false;
    const rangeconv::ExtendedParts p = rangeconv::decompose(got);
    const Quad ulp = ldexpq(1, p.exponent);
    const Quad below = p.significand == 1ULL << 63 ? ulp / 2 : ulp;
    const Quad g = quadOf(got);
    const Quad delta = (reference < 0 ? -reference : reference) * static_cast<Quad>(0x1p-104);
    // the midpoints on the side away from zero and toward it
    const Quad up = p.negative ? g - ulp / 2 : g + ulp / 2;
    const Quad down = p.negative ? g + below / 2 : g - below / 2;
    const Quad lo = up < down ? up : down, hi = up < down ? down : up;
    if (reference > lo + delta && reference < hi - delta)
        return false;
    if (reference < lo - delta || reference > hi + delta)
        return true;
    ++tally.undecided;
    return false;
}

void checkSincosExtended(Tally& tally, rangeconv::Extended x) {
    ++tally.calls;
    rangeconv::ExtendedParts sp, cp;
    const bool answered = rangeconv::sincosExtendedFast(rangeconv::decompose(x), sp, cp);
    if (!answered)
        ++tally.declined;
    const rangeconv::Extended s = answered ? rangeconv::compose(sp) : rangeconv::Extended(0);
    const rangeconv::Extended c = answered ? rangeconv::compose(cp) : rangeconv::Extended(0);
    const Quad xq = quadOf(x);
    EXPECT_FALSE(wrongExtended(tally, answered, s, sinq(xq)))
        << "sin(" << hex(x) << ") = " << hex(s);
    EXPECT_FALSE(wrongExtended(tally, answered, c, cosq(xq)))
        << "cos(" << hex(x) << ") = " << hex(c);
}

// The extended sine and cosine's own estimate (extended_sincos), against libquadmath: the
// projection's turns, k degrees for every bearing k a range file's line can have, and extended
// arguments over the binades the path takes and around them.
TEST(DoubleDoubleFastPathsTest, ExtendedSinAndCosAreCorrectlyRounded) {
    using rangeconv::Extended;
    Draw draw;
    {
        Tally tally;
        for (long i = 0; i < kDraws; ++i) {
            checkSincosExtended(tally, Extended(static_cast<long long>(draw.random() % 2'000'000)) *
                                           rangeconv::kDegree);
            if (HasFailure())
                return;
        }
        tally.print("extended sin/cos of k degrees");
    }
    {
        Tally tally;
        for (long i = 0; i < kDraws; ++i) {
            rangeconv::ExtendedParts p;
            p.negative = draw.random() & 1;
            p.significand = draw.random() | 1ULL << 63;
            p.exponent = static_cast<int>(draw.random() % 58) - 36 - 63; // 2^-36 .. 2^22
            checkSincosExtended(tally, rangeconv::compose(p));
            if (HasFailure())
                return;
        }
        tally.print("extended sin/cos over binades");
    }
}

// The hard cases of the math functions' own test (values within 2^-18 ulp of a midpoint,
// multiples of pi/2, the ends of the ranges), and the edges of these paths' ranges.
TEST(DoubleDoubleFastPathsTest, HardCasesAreDecidedOrDeclined) {
    Tally tally;
    const double trig[] = {0x1p-1074,
                           0x1p-30,
                           0x1p-27,
                           0x1.fffffffffffffp-28,
                           0x1.921fb54442d18p+0,
                           0x1.921fb54442d18p+1,
                           0x1.921fb54442d18p+2,
                           0x1.2d97c7f3321d2p+2,
                           0x1.c53de16a55703p+0,
                           0x1.9eb5c190b2413p+2,
                           0x1.55fe72d4da4a5p+1,
                           0x1.0aa2d0aa3ac38p+2,
                           0x1.177152165678ep-1,
                           0x1.bf05049e2dea7p+2,
                           0x1.8f5c28f5c28f6p-1, // just above 0.78, where the reduction starts
                           0x1.921fb54442d18p-1,
                           0x1.fffffffffffffp+19,
                           0x1p20,
                           0x1p28,
                           -0x1.921fb54442d18p+5,
                           0x1.6ac5b262ca1ffp+849};
    for (double x : trig) {
        checkSincos(tally, x);
        checkSincos(tally, -x);
    }
    const double big = 0x1p500, small = 0x1p-500;
    const double pairs[][2] = {{0x1.67424b59c252ep+1, 0x1.43843ffd653b8p-1},
                               {-0x1.ebe82ac0de80ap+1, -0x1.61287b73192fp+1},
                               {1.0, 1.0},
                               {-1.0, -1.0},
                               {1.0, -1.0},
                               {0x1.fffffffffffffp-1, 1.0},
                               {1.0, 0x1.fffffffffffffp-1},
                               {0x1p-60, -1.0},
                               {small, 1.0},
                               {std::nextafter(big, 0.0), 1.0},
                               {big, 1.0},
                               {1.0, 0x1p-901},
                               {0x1p-1074, -1.0},
                               {1.0, -std::numeric_limits<double>::max()}};
    for (const auto& p : pairs) {
        checkAtan2(tally, p[0], p[1]);
        checkAtan2(tally, p[1], p[0]);
    }
    const double hypots[][2] = {{-0x1.4cb91072396bcp+0, 0x1.7c2331a5878c4p+1},
                                {-0x1.aa06a7243c6b7p+1, 0x1.e5e5322eb1b94p+1},
                                {3.0, 4.0},
                                {0.0, -7.0},
                                {0x1p-54, 1.0},
                                {0x1.0000000000001p-54, 1.0},
                                {0x1p900, 0x1p900},
                                {0x1p-900, 0x1p-1074},
                                {std::numeric_limits<double>::max(), 0x1p970},
                                {0x1p-1074, 0x1.8p-1073}};
    for (const auto& p : hypots) {
        checkHypot(tally, p[0], p[1]);
        checkHypot(tally, p[1], p[0]);
    }
    tally.print("hard cases");
}

} // namespace

#else

TEST(DoubleDoubleFastPathsTest, NeedsLibquadmath) {
    GTEST_SKIP() << "this target has no libquadmath, whose 113-bit functions are the reference "
                    "here; the math functions' own test checks the fast paths through the "
                    "wrapped functions";
}

#endif
