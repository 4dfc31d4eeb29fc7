// The double-double estimate of the extended sine and cosine against the binary128 evaluation
// rounded to extended: every answer it gives must be those bits. How often it declines (the slow
// path then answers) is printed, not judged, except that it must answer almost every bearing.

#include "conversion/projection.h"
#include "portable/extended.h"
#include "portable/extended_sincos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace {

using rangeconv::compose;
using rangeconv::decompose;
using rangeconv::Extended;
using rangeconv::ExtendedParts;
using rangeconv::kDegree;

std::string show(const ExtendedParts& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%s0x%016llxp%d", p.negative ? "-" : "",
                  static_cast<unsigned long long>(p.significand), p.exponent);
    return text;
}
bool same(const ExtendedParts& a, const ExtendedParts& b) {
    return a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand;
}

struct Tally {
    std::uint64_t calls = 0, declined = 0, wrong = 0;
    std::string firstWrong;
};

// One argument: when the estimate answers, both results against the reference's bits.
void check(Extended x, Tally& tally) {
    const ExtendedParts p = decompose(x);
    ExtendedParts s, c;
    ++tally.calls;
    if (!rangeconv::sincosExtendedFast(p, s, c)) {
        ++tally.declined;
        return;
    }
    Extended refS, refC;
    rangeconv::sincosExtendedBinary128(x, refS, refC);
    const ExtendedParts rs = decompose(refS), rc = decompose(refC);
    if (!same(s, rs) || !same(c, rc)) {
        if (tally.wrong++ == 0)
            tally.firstWrong = "x = " + show(p) + ": sin " + show(s) + " against " + show(rs) +
                               ", cos " + show(c) + " against " + show(rc);
    }
}

Extended extendedOf(bool negative, int magnitude, std::uint64_t significand) {
    return compose({negative, magnitude - 63, significand | 1ULL << 63});
}

struct Family {
    const char* name;
    std::uint64_t count;
    std::function<Extended(std::uint64_t, std::mt19937_64&)> argument;
    double mostDeclined; // the largest share of declined calls allowed; 1 for no limit
};

const Family kFamilies[] = {
    // the bearings of a long range file, one per line
    {"bearings 0 .. 400000", 400000,
     [](std::uint64_t i, std::mt19937_64&) { return Extended(static_cast<int>(i)) * kDegree; },
     1e-3},
    {"bearings up to 2^31", 600000,
     [](std::uint64_t, std::mt19937_64& g) {
         return Extended(static_cast<std::int64_t>(g() >> 33)) * kDegree;
     },
     1e-3},
    // near the multiples of pi/2, where the reduced argument is under 2^-40
    {"bearings 90 j up to 2^31", 200000,
     [](std::uint64_t, std::mt19937_64& g) {
         return Extended(static_cast<std::int64_t>(90 * (g() % 23860929))) * kDegree;
     },
     1e-2},
    {"latitudes", 200000,
     [](std::uint64_t, std::mt19937_64& g) {
         const double lat = static_cast<double>(static_cast<std::int64_t>(g() >> 11)) * 0x1p-53;
         return Extended(lat * 180 - 90) * kDegree;
     },
     1},
    // every significand and sign, from below the served range to above it
    {"any extended 2^-34 .. 2^29", 800000,
     [](std::uint64_t, std::mt19937_64& g) {
         const int magnitude = static_cast<int>(g() % 64) - 34;
         return extendedOf(g() & 1, magnitude, g());
     },
     1},
    // cos rounds to 1 or to just below it: the binade's edge
    {"small 2^-30 .. 2^-12", 100000,
     [](std::uint64_t, std::mt19937_64& g) {
         return extendedOf(g() & 1, static_cast<int>(g() % 18) - 30, g());
     },
     1},
};

TEST(ExtendedSincosTest, AnswersAreTheBinary128PathsBits) {
    std::mt19937_64 generator(20270101);
    for (const Family& family : kFamilies) {
        Tally tally;
        for (std::uint64_t i = 0; i < family.count; ++i) {
            const Extended x = family.argument(i, generator);
            if (decompose(x).significand != 0)
                check(x, tally);
        }
        const double share = static_cast<double>(tally.declined) / static_cast<double>(tally.calls);
        std::printf("%-28s %8llu calls, declined %llu (%.2g)\n", family.name,
                    static_cast<unsigned long long>(tally.calls),
                    static_cast<unsigned long long>(tally.declined), share);
        EXPECT_EQ(tally.wrong, 0u) << family.name << ", first: " << tally.firstWrong;
        EXPECT_LE(share, family.mostDeclined) << family.name;
    }
}

// Arguments at the edges of the reduction and of the table, one by one.
TEST(ExtendedSincosTest, EdgesOfTheServedRange) {
    struct Case {
        const char* name;
        Extended x;
        enum { Answers, Declines, Either } expect; // whether the estimate answers at all
    };
    const Extended quarterPi = Extended(0x1.921fb54442d18p-1) + Extended(0x1.1a62633p-55);
    const Case cases[] = {
        {"pi/4, nearest", quarterPi, Case::Answers},
        {"just below pi/4", quarterPi - Extended(0x1p-60), Case::Answers},
        {"just above pi/4", quarterPi + Extended(0x1p-60), Case::Answers},
        {"pi/2, nearest", quarterPi * Extended(2), Case::Either},
        {"the last table point", Extended(201) / Extended(256), Case::Answers},
        {"half a step past it", Extended(201.5) / Extended(256), Case::Answers},
        {"bearing 2^31 - 1", Extended(2147483647) * kDegree, Case::Answers},
        {"bearing -2^31", Extended(-2147483647.0 - 1) * kDegree, Case::Answers},
        {"just below 2^26", extendedOf(false, 25, ~0ULL), Case::Answers},
        {"2^26", extendedOf(false, 26, 0), Case::Declines},
        {"2^-30", extendedOf(false, -30, 0), Case::Answers},
        {"below 2^-30", extendedOf(true, -31, ~0ULL), Case::Declines},
    };
    for (const Case& test : cases) {
        Tally tally;
        check(test.x, tally);
        EXPECT_EQ(tally.wrong, 0u) << test.name << ": " << tally.firstWrong;
        if (test.expect == Case::Answers) {
            EXPECT_EQ(tally.declined, 0u) << test.name;
        }
        if (test.expect == Case::Declines) {
            EXPECT_EQ(tally.declined, 1u) << test.name << " is outside the served range";
        }
    }
}

} // namespace
