// Pairs of doubles hold about 106 bits; the estimates below keep 69 or more (86 for sin and
// cos), so that the correctly rounded result is decided for all but about one realistic
// argument in 10^4 or fewer. Every sum and product that feeds the leading part is exact
// (TwoSum, Fast2Sum, Dekker's product); the bounds count the roundings of what is left.

#include "portable/double_double_fast_paths.h"

#include "portable/double_double.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rangeconv::double_double {
namespace {

// The value lies within err of hi + lo. lo -+ e, widened so that their own roundings stay
// outside lo -+ err, give the ends; rounding to nearest is monotonic, so equal ends prove the
// value's rounding. (e is at least (err + 2^-50 |lo|)(1 + 2^-50) after its three roundings.)
inline bool decide(const Estimate& v, double& out) {
    // This is the one place where an estimate becomes a plain double. Take hi = 1, lo = 0, err =
    // 2^-55, as trig gives for a tiny cosine: the ends 1 - 2^-55 and 1 + 2^-55 both round to 1, so
    // 1 is proved. With lo = 2^-53, half a step above 1, the ends round to 1 and to 1 + 2^-52 and
    // nothing is proved, however small err is.
    const double e = (v.err + std::fabs(v.lo) * 0x1p-50) * (1 + 0x1p-49);
    // The parentheses matter: lo and e are combined first, at the scale of lo, and the addition to
    // hi is then the one rounding to the final precision. Adding lo to hi first would round before
    // the error is applied and prove nothing.
    const double a = v.hi + (v.lo - e);
    const double b = v.hi + (v.lo + e);
    // Comparing for inequality also turns away estimates that hold no number. The infinite error
    // of kNone makes the ends -inf and +inf, and a NaN end differs from itself, so hypot with a
    // NaN y, which passes the range test on m, is refused here. On false, out keeps its old value.
    if (a != b)
        return false;
    out = a;
    return true;
}

// ---------------------------------------------------------------- sin and cos

// pi/2 in 33 + 33 + 29 + 53 bits: k times each of the first three is exact for k < 2^20, and
// pi/2 - p1 - p2 - p3 - p4 < 2^-159.
constexpr double kPio2Part1 = 0x1.921fb544p+0;
// The 33-bit width comes from the limit on k: 20 bits of k times 33 bits of a part fill the 53
// bits of a double, so the product needs no rounding. Raising kTrigLimit without shortening the
// parts would break that.
constexpr double kPio2Part2 = 0x1.0b4611a6p-34;
constexpr double kPio2Part3 = 0x1.3198a2ep-69;
// This part uses all 53 bits, so k times it does not fit one double; reduce forms that product
// with twoProduct and subtracts its two halves separately.
constexpr double kPio2Part4 = 0x1.b839a252049c1p-104;
// It serves only to choose k. An error in the last place can at most pick the neighbouring
// multiple when x lies almost halfway between two, which makes r a hair larger but leaves the
// identity x = k pi/2 + r intact.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// The limit is exclusive. Just below it k is about 2^20 * 0.6366, or some 667 500, which is under
// the 2^20 that the split of pi/2 allows.
constexpr double kTrigLimit = 0x1p20;
// Below 2^-27, x^3/6 and x^2/2 are under a quarter of an ulp of x and of 1: sin x rounds to x
// and cos x to 1.
constexpr double kTinyTrig = 0x1p-27;
// 1/6 within 2^-108 of it
constexpr Pair kSixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};

// The result of taking multiples of pi/2 off a non-negative argument. The remainder r may be
// negative, since the nearest multiple is used: 3 is 2 * pi/2 - 0.1416, so quarter is 2 and r is
// about -0.1416. trig folds that sign away before it looks up the table.
struct Reduced {
    Pair r;           // |r| < 0.786
    // This is an absolute bound, not one relative to r. Close to a multiple of pi/2 r can be tiny,
    // and then this term, rather than the kernel's relative error, determines whether decide can
    // settle the result.
    double err;       // |ax - n pi/2 - r.hi - r.lo| <= err
    unsigned quarter; // n modulo 4
};

// ax = xh + xl, xh in [2^-33, 2^20) and |xl| < 2^-52 xh. k P1 is exact and so is xh - k P1
// (Sterbenz: xh lies within pi/4 + 2^-31 of k pi/2, k >= 1); then TwoSums of xl and of exact
// products. Only lo rounds: its terms each once, under 2^-106 of b.hi, c.hi, d.hi and e.hi
// together, and 2^-53 of lo; k times the rest of pi/2 stays under 2^-139.
inline Reduced reduce(double xh, double xl) {
    // Below 0.78, a little under pi/4 = 0.7854, the argument is its own remainder and no error
    // arises. fastTwoSum relies on xh being the larger part; trig passes 0 for xl. Arguments from
    // 0.78 up to pi/4 take the long way with k = 0, where the steps subtract zeros and give the
    // same remainder.
    if (xh < 0.78)
        return {fastTwoSum(xh, xl), 0, 0};
    // Adding 1.5 * 2^52 moves the value to where doubles are spaced 1 apart, so the addition
    // rounds to an integer and the subtraction brings that integer back. For xh = 4, 4 * 0.6366 =
    // 2.546 gives k = 3. This depends on round-to-nearest mode and on the compiler not cancelling
    // the two constants.
    const double k = (xh * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    // The parts of pi/2 come off from the largest down. Near a multiple of pi/2 this first
    // difference cancels most leading bits, and the smaller parts then supply the bits that have
    // become leading; each twoSum keeps what its addition drops. For xh = 4 the remainder is 4 - 3
    // * 1.570796 = -0.712389.
    const Pair b = twoSum(xh - k * kPio2Part1, xl);
    const Pair c = twoSum(b.hi, -(k * kPio2Part2));
    const Pair d = twoSum(c.hi, -(k * kPio2Part3));
    // Both halves of the product are needed: p4.hi is subtracted through another twoSum, and p4.lo
    // goes into the low sum with a minus sign, because the whole product is being taken away.
    const Pair p4 = twoProduct(k, kPio2Part4);
    const Pair e = twoSum(d.hi, -p4.hi);
    // The dropped pieces of the four sums are gathered here in plain double arithmetic. These
    // additions do round, and that rounding is what err below accounts for.
    const double lo = ((b.lo + c.lo) + (d.lo + e.lo)) - p4.lo;
    // The remainder is renormalised with twoSum rather than fastTwoSum, because after heavy
    // cancellation e.hi need not be larger than lo. The kernels expect a pair whose low part is
    // only a rounding remainder of the high part.
    const Pair r = twoSum(e.hi, lo);
    // twice the sum above, for this sum's own roundings
    const double err =
        (std::fabs(b.hi) + std::fabs(c.hi) + std::fabs(d.hi) + std::fabs(e.hi)) * 0x1p-103 +
        std::fabs(lo) * 0x1p-51 + 0x1p-134;
    // k is a non-negative whole number, since reduce works on |x|, so its two lowest bits are the
    // quarter: k = 3 gives 3 and k = 5 gives 1. Whole turns drop out because four quarters make 2
    // pi.
    return {r, err, static_cast<unsigned>(static_cast<long long>(k)) & 3};
}

// For r = a + d, a = j/256, |d| <= 2^-9 (+ 2^-52), d = dh + dl: what sin(a + d) = S cos d +
// C sin d and cos(a + d) = C cos d - S sin d share. d^2/2 and d^3/6 are pairs: z = dh^2 exactly,
// d^2/2 = z/2 + dh dl (dl^2/2 < 2^-105 left out), d^3/6 from z dh exactly, z's low part and
// 3 z dl (3 dh dl^2 left out), times 1/6, within 2^-102 of it. Past them, in plain doubles:
// S (d^4/24 - d^6/720 + d^8/8!, with its dl term d^3 dl/6) under 2^-40.5 |S|, and
// C (d^5/120 - d^7/7! + d^9/9!) under 2^-42.9 |d|, each with six roundings; the next terms, and
// the dl terms left out (|dl| <= 2^-52.8 of the value), are under 2^-93 of the value.
struct TrigArgument {
    // Points into the constant table at the row for a = j/256, so the argument can be copied
    // freely and nothing has to be released.
    const TrigPoint* p;
    // The distance from the table point as a pair. dh is at most 1/512 in size and can have either
    // sign, because the nearest point is taken and not the one below.
    double dh, dl;
    Pair z;       // dh^2
    // It comes from (dh + dl)^2 / 2 = dh^2 / 2 + dh dl + dl^2 / 2. The kernels take half of z.hi
    // directly and exactly, and this field carries what is left apart from the last term.
    double zRest; // z.lo / 2 + dh dl, the rest of d^2/2
    Pair cube;    // d^3/6
    // What cos d still has after 1 - d^2/2. In the angle sums it multiplies the leading function
    // of each kernel: S for the sine, C for the cosine.
    double even;  // d^4/24 - d^6/720 + d^8/8! + d^3 dl/6
    // What sin d still has after d - d^3/6. It multiplies the other function of the table row, so
    // it enters with C in the sine and with -S in the cosine.
    double odd;   // d^5/120 - d^7/7! + d^9/9!
};
// Computes once what both kernels need, so that a call for sine and cosine together pays for it a
// single time. r must not be negative and must stay below 0.786: the highest index is then 0.786 *
// 256 = 201.2, rounded to 201, inside the table of 203 rows. A negative r would index in front of
// the table.
inline TrigArgument trigArgument(Pair r) {
    TrigArgument t;
    // Rounds to the nearest table index with the same large-constant step as reduce. For r =
    // 0.712389 the product is 182.37, so aj is 182, the table point is 0.7109375 and dh is about
    // 0.00145, under 1/512 = 0.00195.
    const double aj = (r.hi * kTrigSteps + 0x1.8p52) - 0x1.8p52;
    t.p = &kTrig[static_cast<int>(aj)];
    t.dh = r.hi - aj * (1.0 / kTrigSteps); // exact: a multiple of ulp(r.hi) under it, or Sterbenz
    t.dl = r.lo;
    // The square is kept as a pair because d^2/2 is still a leading term of the result; one
    // rounded double would cost more accuracy than the 2^-86 bound of the kernels allows.
    t.z = twoProduct(t.dh, t.dh);
    t.zRest = 0.5 * t.z.lo + t.dh * t.dl;
    // The cube is built from the rounded square z.hi, so its product with dh is exact as a pair.
    // What the square's low part and dl contribute is added in the next step.
    const Pair d3 = twoProduct(t.z.hi, t.dh);
    // The correction to d^3 to first order: z.lo * dh completes the square, and 3 z.hi dl is the
    // change of d^3 when dh moves by dl.
    const double d3Lo = d3.lo + (t.z.lo * t.dh + 3 * t.z.hi * t.dl);
    // One sixth has no finite binary form, so it is multiplied in as a pair: the leading product
    // is kept exactly, and the two cross products, d3.hi with the low part of 1/6 and d3Lo with
    // its high part, go into the low half.
    const Pair c = twoProduct(d3.hi, kSixth.hi);
    t.cube = {c.hi, c.lo + (d3.hi * kSixth.lo + d3Lo * kSixth.hi)};
    const double w = t.z.hi;
    // A nested polynomial in w = d^2, evaluated from the smallest term outwards. Plain doubles are
    // enough since the whole sum is below 2^-40; the added product is the change of d^4/24 when dh
    // moves by dl.
    t.even = w * w * (1.0 / 24 - w * (1.0 / 720 - w * (1.0 / 40320))) + t.dh * w * t.dl * (1.0 / 6);
    // The same nesting one power of d higher. It carries no dl term, as that change would be too
    // small to count against the allowed error.
    t.odd = t.dh * w * w * (1.0 / 120 - w * (1.0 / 5040 - w * (1.0 / 362880)));
    return t;
}

// sin(a + d) = S + C d - S d^2/2 - C d^3/6 + S even + C odd: the four leading parts and their
// sums are exact; every other term is under 2^-50 of the value, and rounds under 2^-88 of it
// in all (|S| <= 2 sin r, |d| <= 1.12 sin r). Allowed 2^-86.
constexpr double kSinRel = 0x1p-86;
// Sums the expansion above in falling order of size. In row 0 S is exactly 0 and C exactly 1, so
// the formula becomes d - d^3/6 + ... with no large term to cancel, and that is why the error
// bound stays relative to the value even when the sine is very small.
inline Pair sinKernel(const TrigArgument& t) {
    const TrigPoint& p = *t.p;
    // The three products that follow are the leading parts that one double cannot hold. Each is
    // split into a rounded value and its exact remainder, so that the sums h1 to h3 can use the
    // rounded values without losing anything.
    const Pair cd = twoProduct(p.cHi, t.dh);
    // Halving z.hi only lowers its exponent, so the factor stays exact and this product stands for
    // S d^2/2 up to the remainder in zRest.
    const Pair sz = twoProduct(p.sHi, 0.5 * t.z.hi);
    const Pair cc = twoProduct(p.cHi, t.cube.hi);
    // Each sum takes the rounded head of the one before and leaves its rounding error in lo.
    // twoSum is used because the sizes are not ordered: in row 0 the first operand is 0 and the
    // second is dh.
    const Pair h1 = twoSum(p.sHi, cd.hi);
    const Pair h2 = twoSum(h1.hi, -sz.hi);
    const Pair h3 = twoSum(h2.hi, -cc.hi);
    // The exact leftovers of the sums and of the products, with the signs of their terms: cd is
    // added in the expansion, sz and cc are subtracted.
    const double parts = ((h1.lo + h2.lo) + h3.lo) + ((cd.lo - sz.lo) - cc.lo);
    // The cross terms with the low halves, one bracket for each leading term: S + C d first, then
    // S d^2/2, then C d^3/6. Products of two low halves are left out, being far below the error
    // allowed.
    const double rest = (p.sLo + (p.cHi * t.dl + p.cLo * t.dh)) -
                        (p.sHi * t.zRest + p.sLo * (0.5 * t.z.hi)) -
                        (p.cHi * t.cube.lo + p.cLo * t.cube.hi);
    const double tails = p.sHi * t.even + p.cHi * t.odd;
    // The small sums are added among themselves before they meet the head, so their bits are not
    // rounded away against h3.hi. The result is a normalised pair, which decide needs so that hi
    // alone is nearly the answer.
    return fastTwoSum(h3.hi, parts + (rest + tails));
}
// cos(a + d) = C - S d - C d^2/2 + S d^3/6 + C even - S odd, likewise; the value is over 0.7.
constexpr double kCosRel = 0x1p-86;
// Mirrors sinKernel with the roles of S and C exchanged and the signs of the cosine expansion. For
// the range of r the result lies between about 0.7 and 1, so nothing cancels and the relative
// bound is easily kept.
inline Pair cosKernel(const TrigArgument& t) {
    const TrigPoint& p = *t.p;
    const Pair sd = twoProduct(p.sHi, t.dh);
    const Pair cz = twoProduct(p.cHi, 0.5 * t.z.hi);
    const Pair sc = twoProduct(p.sHi, t.cube.hi);
    // The signs differ from the sine: S d and C d^2/2 are subtracted and S d^3/6 is added. The low
    // parts below must follow the same signs, so a change here has to be made there too.
    const Pair h1 = twoSum(p.cHi, -sd.hi);
    const Pair h2 = twoSum(h1.hi, -cz.hi);
    const Pair h3 = twoSum(h2.hi, sc.hi);
    const double parts = ((h1.lo + h2.lo) + h3.lo) + ((sc.lo - sd.lo) - cz.lo);
    // The low halves grouped by the term they belong to: C - S d, then C d^2/2, then S d^3/6. sLo
    // and cLo come straight from the table row and matter here, since without them the row would
    // be good to only 53 bits.
    const double rest = (p.cLo - (p.sHi * t.dl + p.sLo * t.dh)) -
                        (p.cHi * t.zRest + p.cLo * (0.5 * t.z.hi)) +
                        (p.sHi * t.cube.lo + p.sLo * t.cube.hi);
    const double tails = p.cHi * t.even - p.sHi * t.odd;
    return fastTwoSum(h3.hi, parts + (rest + tails));
}

// The kernel's value for |r| with its sign; sin and cos move by no more than their argument, so
// the reduction's error adds as it is.
inline Estimate signedEstimate(Pair v, double rel, double reductionErr, bool negative) {
    // A relative error of the kernel and an absolute one from the reduction are added into one
    // absolute bound, the form decide expects. When the value itself is tiny, as for sin x near a
    // multiple of pi, the second term is the larger one.
    const double err = std::fabs(v.hi) * rel + reductionErr;
    // Changing the sign of both halves is exact, so the bound carries over unchanged and stays
    // positive.
    return negative ? Estimate{-v.hi, -v.lo, err} : Estimate{v.hi, v.lo, err};
}

// Which kernel gives sin x and cos x, and their signs, from the quarter and the sign of r.
struct Quadrant {
    // One flag is enough for the choice of kernel, because the cosine takes whichever kernel the
    // sine does not. The two signs are to be applied to kernel values of |r|.
    bool sinFromCos, sinNegative, cosNegative;
};
// In quarters 1 and 3 sine and cosine change places. Example: x = -2 has |x| = pi/2 + 0.4292, so q
// is 1; sin x comes from the cosine kernel and is negative because x is, -0.9093, and cos x comes
// from the sine kernel and is negative because q is 1, -0.4161.
inline Quadrant quadrant(unsigned q, bool negativeR, bool negativeX) {
    const bool swapped = q & 1;
    // A negative r flips only a value taken from the sine kernel, since the cosine is even; a
    // negative x flips only sin x. For x = 4, q is 3 and r is -0.7124: the sine is -cos 0.7124 =
    // -0.7568 and the cosine is -sin 0.7124 = -0.6536.
    return {swapped, negativeX != (swapped ? q == 3 : (q == 2) != negativeR),
            swapped ? (q == 1) != negativeR : q == 2};
}

// The answer for arguments the fast path does not take. Its infinite error covers all possible
// values, so decide returns false without a separate flag for "no estimate".
constexpr Estimate kNone = {0, 0, std::numeric_limits<double>::infinity()};

// Lets a caller who needs one function skip the other kernel; the reduction and the table step are
// needed in either case.
enum class Want { sin, cos, both };
// x^3/6 < 2^-56 |x| and x^2/2 < 2^-55 below 2^-27; 2^-1074 covers x^3/6 where |x| 2^-56 is not
// normal.
void trig(double x, Want want, Estimate& sinOut, Estimate& cosOut) {
    // Works on |x| throughout: reduce and the table need a non-negative argument, and the sign of
    // x comes back at the end through quadrant, where it touches only the sine.
    const double ax = std::fabs(x);
    // Both outputs are set before the first return, so a refused argument and a function that was
    // not wanted read alike as undecided. The callers rely on this, as they pass in estimates they
    // have not initialised.
    sinOut = cosOut = kNone;
    // Written as a negated comparison so that a NaN, for which ax < kTrigLimit is false, is
    // refused together with infinities and large arguments. Zero is refused too, so sin and cos
    // return false for it.
    if (!(ax < kTrigLimit) || ax == 0)
        return;
    // This branch also keeps such small arguments away from trigArgument, where the squares and
    // cubes of a very small dh would drop into the subnormal range and the products would no
    // longer be exact.
    if (ax < kTinyTrig) {
        // x is passed on with its sign, as the quadrant logic is skipped here. For a subnormal x
        // the added 2^-1074 is a whole step between doubles, so the two ends in decide differ and
        // the result stays undecided.
        sinOut = {x, 0, ax * 0x1p-56 + 0x1p-1074};
        // The true cosine lies just below 1, and an error of 2^-55 is half of the 2^-54 that would
        // be needed to reach the neighbouring double, so decide settles on 1.
        cosOut = {1, 0, 0x1p-55};
        return;
    }
    // The argument is a single double, so it has no low part. The result may have either sign and
    // refers to the nearest multiple of pi/2.
    const Reduced red = reduce(ax, 0);
    const bool negativeR = red.r.hi < 0;
    // The table begins at 0, so a negative remainder is mirrored. Both halves change sign together
    // to keep the pair's value, and negativeR remembers the flip for quadrant.
    const Pair r = negativeR ? Pair{-red.r.hi, -red.r.lo} : red.r;
    const TrigArgument t = trigArgument(r);
    const Quadrant q = quadrant(red.quarter, negativeR, x < 0);
    // Ties the kernel to its own relative bound and adds the reduction error, which is the same
    // for both functions. The table argument t is shared, so asking for both costs one more kernel
    // and nothing else.
    const auto kernel = [&](bool ofCos, bool negative) {
        return ofCos ? signedEstimate(cosKernel(t), kCosRel, red.err, negative)
                     : signedEstimate(sinKernel(t), kSinRel, red.err, negative);
    };
    if (want != Want::cos)
        sinOut = kernel(q.sinFromCos, q.sinNegative);
    // The negated flag hands the cosine the kernel that the sine does not use, in swapped and
    // unswapped quarters alike.
    if (want != Want::sin)
        cosOut = kernel(!q.sinFromCos, q.cosNegative);
}

// ---------------------------------------------------------------- atan2

// atan(j/512), j = 0 .. 512, each the nearest pair of doubles to the 113-bit value: within
// 2^-105 of it, relative.
constexpr Pair kAtan[] = {
    {0x0p+0, 0x0p+0},
    {0x1.ffffd5555bbbcp-10, -0x1.5a35952154fdep-64},
    {0x1.ffff5555bbbb7p-9, 0x1.4bb12afb6b6d5p-64},
    {0x1.7ffee00184ca6p-8, -0x1.0296dc7ae6aafp-62},
    {0x1.fffd555bbba97p-8, 0x1.68062351fbbe6p-63},
    {0x1.3ffd655f1929cp-7, -0x1.46ce6d900e33ap-62},
    {0x1.7ffb80184c30ap-7, -0x1.725017508234bp-61},
    {0x1.bff8dadf2e78cp-7, 0x1.178f991594501p-61},
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff5p-61},
    {0x1.1ff8685c3e636p-6, 0x1.854fbb35044b1p-61},
    {0x1.3ff595f18a7p-6, -0x1.213eac36cfb2cp-60},
    {0x1.5ff223a639d5cp-6, -0x1.8c28f1824574ap-65},
    {0x1.7fee0184a5c36p-6, -0x1.43189fc0a354bp-60},
    {0x1.9fe91f99362d6p-6, -0x1.8c64a0fd5dbe3p-60},
    {0x1.bfe36df291712p-6, -0x1.e1bec7756100ep-61},
    {0x1.dfdcdca1cbe7p-6, -0x1.ca157c8222a15p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
    {0x1.0fe66da9b94eep-5, -0x1.164e77d4eb175p-60},
    {0x1.1fe1a5c2ec497p-5, 0x1.886091e8fc4cbp-59},
    {0x1.2fdc4e3737dddp-5, -0x1.1e5e438d0ba04p-59},
    {0x1.3fd65f169c9d9p-5, 0x1.7230a716461b5p-61},
    {0x1.4fcfd072dff79p-5, 0x1.6d85bec38d078p-59},
    {0x1.5fc89a5fa3b2dp-5, 0x1.2bb73bf4e7f99p-59},
    {0x1.6fc0b4f27d5bbp-5, 0x1.119ab07e9c009p-62},
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.8faebc6b17abap-5, 0x1.adf473cc8d797p-59},
    {0x1.9fa49986984dfp-5, 0x1.322907af0abc2p-59},
    {0x1.af99a7b3dd42fp-5, 0x1.a756ffaab786ep-59},
    {0x1.bf8ddf139c444p-5, -0x1.89fe34b2a7fa8p-59},
    {0x1.cf8137c90a177p-5, 0x1.e0567596f063fp-59},
    {0x1.df73a9f9f1882p-5, -0x1.251b5c410bcb4p-62},
    {0x1.ef652dceca4dcp-5, -0x1.4eb116f8ea623p-61},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.07a2a58a0c16fp-4, 0x1.286a0aa8fbfd2p-58},
    {0x1.0f99ea71d52a7p-4, -0x1.2069feec3624fp-61},
    {0x1.1790a88aca931p-4, 0x1.c57fd08281008p-58},
    {0x1.1f86dbf082d59p-4, -0x1.095dc7732ef81p-59},
    {0x1.277c80c02ec4dp-4, 0x1.869be03c4d7fp-58},
    {0x1.2f719318a4a9ap-4, 0x1.3fd1779b9801fp-63},
    {0x1.37660f1a6b5d8p-4, 0x1.00c2bea115efp-58},
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.474d34a4bbb9dp-4, -0x1.0d3965910af34p-62},
    {0x1.4f3fd677292fbp-4, 0x1.008d36264979ep-59},
    {0x1.5731d286c4ecbp-4, -0x1.e6e754b5c9fdp-59},
    {0x1.5f2324fd2d7b2p-4, 0x1.8a8da4401318ep-58},
    {0x1.6713ca05f38b3p-4, 0x1.8844be8e0089bp-61},
    {0x1.6f03bdcea4b0dp-4, -0x1.3f00e512fa17dp-60},
    {0x1.76f2fc86d613dp-4, -0x1.0517b6267cdb9p-59},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
    {0x1.86cf4b8e73cbfp-4, -0x1.dcdd915cf736bp-58},
    {0x1.8ebc54478fb28p-4, 0x1.732880cad24ccp-59},
    {0x1.96a898c39fefbp-4, -0x1.1cfa6eef407cep-58},
    {0x1.9e94153cfdcf1p-4, 0x1.a332e1d69c47ep-58},
    {0x1.a67ec5f04910ap-4, 0x1.9eda51bd12082p-58},
    {0x1.ae68a71c722b8p-4, 0x1.c014e6910b9dbp-59},
    {0x1.b651b502c480ap-4, -0x1.c46fc87331bap-58},
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.c621480f15a6ap-4, -0x1.cfccaa3f6687p-60},
    {0x1.ce07c5c3cca32p-4, 0x1.138e6425918a7p-59},
    {0x1.d5ed6150311dcp-4, 0x1.eb3fd6855286cp-59},
    {0x1.ddd21701eba6ep-4, 0x1.94effcd76fe58p-58},
    {0x1.e5b5e3293b7cfp-4, 0x1.d4aae80ff2fd5p-59},
    {0x1.ed98c2190043bp-4, -0x1.3a598592c7b13p-61},
    {0x1.f57ab026c3a9p-4, -0x1.c26c3afc8b17ap-59},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.029dd57ffc493p-3, 0x1.bb733fef67d21p-57},
    {0x1.068d584212b3ep-3, -0x1.9e2d283019bfdp-57},
    {0x1.0a7c5b4bed20fp-3, 0x1.f457784a8f1bfp-58},
    {0x1.0e6adccf40882p-3, -0x1.d71a31bb98d0dp-57},
    {0x1.1258daff330b4p-3, -0x1.cc20745a0cfb6p-57},
    {0x1.164654106085p-3, 0x1.6bcee8ae7ea92p-57},
    {0x1.1a334638df0d3p-3, 0x1.7c21ed490212ap-61},
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.220b8eafa5aa3p-3, -0x1.93591d26d74e6p-57},
    {0x1.25f6e171a535cp-3, 0x1.7c6d7bde1a31p-57},
    {0x1.29e1a6326d7d6p-3, -0x1.b5e247c97cf1cp-63},
    {0x1.2dcbdb2fba1ffp-3, 0x1.8f28705561534p-58},
    {0x1.31b57ea8db38dp-3, -0x1.5d0ace29c16e7p-58},
    {0x1.359e8edeb99a4p-3, -0x1.a5fd74e4604c6p-57},
    {0x1.39870a13dafd5p-3, -0x1.37bc555c15fc9p-58},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
    {0x1.41563a8e2700dp-3, 0x1.82b19fb0fe39ap-57},
    {0x1.453cec6092a9ep-3, 0x1.1f653b3a5a78bp-57},
    {0x1.4923024ccb781p-3, -0x1.4b03a2a563a86p-60},
    {0x1.4d087a9da4f17p-3, 0x1.1f323f1adf158p-57},
    {0x1.50ed539fa7b92p-3, 0x1.549cad441d287p-58},
    {0x1.54d18ba11570ap-3, 0x1.18282f2884073p-57},
    {0x1.58b520f1ec8e1p-3, 0x1.439f6976f6aeap-58},
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.607a5cca97ad8p-3, -0x1.c54544fd7f472p-61},
    {0x1.645bfffb3aa74p-3, -0x1.f536b677c2cb4p-60},
    {0x1.683cf9ccec514p-3, 0x1.f3bfa1da86535p-60},
    {0x1.6c1d4898933d9p-3, -0x1.2954a7603c427p-58},
    {0x1.6ffceab8e8e2cp-3, 0x1.04f4eab9fef43p-58},
    {0x1.73dbde8a7d202p-3, -0x1.5ad0f6d4a665dp-58},
    {0x1.77ba226bb9b5ap-3, -0x1.eaab479a54c1cp-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.7f7493e028c98p-3, -0x1.c2e8749cc2864p-59},
    {0x1.8350be398ebc8p-3, -0x1.5a91332b9c90dp-58},
    {0x1.872c322f0a8ccp-3, 0x1.3c6ab3a279db5p-57},
    {0x1.8b06ee2879c29p-3, -0x1.118cd30308c4fp-57},
    {0x1.8ee0f08fa79a2p-3, -0x1.c1202c9d89e1ap-58},
    {0x1.92ba37d050272p-3, -0x1.0d3ded0ff4764p-57},
    {0x1.9692c258236b8p-3, 0x1.a4df32027b323p-57},
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.9e419afddffe1p-3, 0x1.9bef44b11a7d6p-58},
    {0x1.a217e601081a6p-3, -0x1.0def8a60af374p-57},
    {0x1.a5ed6e15de61fp-3, -0x1.62b7dbf5e947dp-58},
    {0x1.a9c231b403279p-3, 0x1.0e8bbe89cca85p-57},
    {0x1.ad962f551c32fp-3, 0x1.8c8a0fe2eca7dp-59},
    {0x1.b1696574d780cp-3, -0x1.85ab8fc15a673p-58},
    {0x1.b53bd290edf69p-3, -0x1.728a826d84c42p-58},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5aap-61},
    {0x1.bcde4bbf565c2p-3, 0x1.1a596894e1206p-58},
    {0x1.c0ae54d768467p-3, -0x1.04cdbf55f26dcp-57},
    {0x1.c47d8ef75a5dcp-3, -0x1.4bd193c203f92p-57},
    {0x1.c84bf8a742e6ep-3, -0x1.95bdd0682ea26p-58},
    {0x1.cc199071523f5p-3, 0x1.3020e52d5fdccp-62},
    {0x1.cfe654e1d5395p-3, 0x1.47b9a3f71eafbp-57},
    {0x1.d3b24487376b7p-3, 0x1.d4aa195dd7fb3p-59},
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.db479fb4ef2c9p-3, 0x1.cecf00dd15008p-57},
    {0x1.df110864c9d9ep-3, -0x1.5818b53bf4781p-60},
    {0x1.e2d996989242ep-3, 0x1.19c5b7c3b998cp-57},
    {0x1.e6a148e96ec4dp-3, 0x1.866b22029f765p-57},
    {0x1.ea681df2b156bp-3, -0x1.b195eb5b69f8ep-57},
    {0x1.ee2e1451d980dp-3, -0x1.9a7708c46ba91p-58},
    {0x1.f1f32aa696486p-3, -0x1.9cc87998a8041p-58},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.f97ab1ba825f5p-3, 0x1.ef3c5437cd97dp-61},
    {0x1.fd3d1fc40dbe4p-3, 0x1.37146f3a1c5eap-59},
    {0x1.007f542bf4ac6p-2, 0x1.c85d198fc972ep-56},
    {0x1.025fa510665b6p-2, -0x1.672df6832fa48p-56},
    {0x1.043f81e5d4acep-2, 0x1.4a1cdbfe344f7p-56},
    {0x1.061eea03d6291p-2, -0x1.5f760db154301p-59},
    {0x1.07fddcc31fe2ep-2, 0x1.3409063892a61p-57},
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.0bba5f8dfd7efp-2, 0x1.17763d2fdbb3ap-56},
    {0x1.0d97ee509acb3p-2, 0x1.47c317bd5a3ebp-56},
    {0x1.0f7505229485fp-2, 0x1.0bf76b3997e4ep-57},
    {0x1.1151a362431cap-2, -0x1.4dc8dc9077b9fp-56},
    {0x1.132dc86f219e3p-2, 0x1.7d93909e70b24p-58},
    {0x1.150973a9ce547p-2, -0x1.796ba7f9ca328p-56},
    {0x1.16e4a4740b56cp-2, -0x1.ad5d15b6b70f8p-59},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf8p-57},
    {0x1.1a999443f4eafp-2, -0x1.eef441adfa223p-58},
    {0x1.1c735212dd884p-2, -0x1.7d9ac78cb2f2ep-57},
    {0x1.1e4c9303cf84dp-2, -0x1.4641768e3f4b2p-58},
    {0x1.2025567e47c96p-2, -0x1.1832328f4290ep-57},
    {0x1.21fd9beaea015p-2, -0x1.19db36bf61ddep-58},
    {0x1.23d562b381042p-2, -0x1.c531716200088p-58},
    {0x1.25acaa42ff38fp-2, 0x1.44e693e450c65p-57},
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.2959b96842d04p-2, 0x1.51d0936752d32p-56},
    {0x1.2b2f7fd9b5fe2p-2, 0x1.423cfc1c2d442p-61},
    {0x1.2d04c4c96c935p-2, 0x1.b4610db8303bap-59},
    {0x1.2ed987a823cfep-2, 0x1.b91258ea012cap-57},
    {0x1.30adc7e7c25f9p-2, 0x1.01a97f1b8301p-59},
    {0x1.328184fb58952p-2, -0x1.a95f0a9939f2fp-56},
    {0x1.3454be5720ap-2, 0x1.defffe50a259fp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.37f9a3be015f3p-2, -0x1.1756f4627eb56p-56},
    {0x1.39cb4eb76157cp-2, -0x1.2f4da5a214713p-56},
    {0x1.3b9c73d581f2ep-2, 0x1.4bf2f8a12cd5cp-56},
    {0x1.3d6d129271134p-2, 0x1.137ca41cc958ap-56},
    {0x1.3f3d2a6967464p-2, -0x1.acb4238e9b952p-56},
    {0x1.410cbad6c7d33p-2, -0x1.b0c8bae13b512p-56},
    {0x1.42dbc35820c56p-2, -0x1.7a0f668194e68p-59},
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.46783a92c9f05p-2, 0x1.9cdb202328ea8p-58},
    {0x1.4845a84d0c21bp-2, 0x1.1e28a7563c6a6p-56},
    {0x1.4a128c1d2a987p-2, 0x1.b60cc733eb229p-56},
    {0x1.4bdee586890e7p-2, -0x1.e4dc77c22a757p-57},
    {0x1.4daab40db5cep-2, -0x1.853ac09319364p-59},
    {0x1.4f75f73869979p-2, -0x1.95a1cf7ff1108p-58},
    {0x1.5140ae8d8781bp-2, 0x1.f186dc5ce80cap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
    {0x1.54d477d860e03p-2, -0x1.0987b80da1861p-58},
    {0x1.569d88e1b4cd8p-2, -0x1.fec61e713cfe2p-57},
    {0x1.58660c3ca36b2p-2, 0x1.05a78df207532p-56},
    {0x1.5a2e0175e0f4ep-2, 0x1.13b7a8f82e457p-56},
    {0x1.5bf5681b4ad65p-2, 0x1.a37f70cab2d3ap-57},
    {0x1.5dbc3fbbe768dp-2, 0x1.ea0ec1b76f7dap-57},
    {0x1.5f8287e7e5acdp-2, -0x1.a10d3ec60ef55p-56},
    {0x1.614840309cfe2p-2, -0x1.a725715711fp-56},
    {0x1.630d68288cc4p-2, 0x1.434e82cac12fep-57},
    {0x1.64d1ff635c1c6p-2, -0x1.fa403e7c0fdbep-56},
    {0x1.66960575d9823p-2, -0x1.c173b171d44a8p-56},
    {0x1.685979f5fa6fep-2, -0x1.257814d1ada9cp-59},
    {0x1.6a1c5c7adafcep-2, 0x1.f2f0afe0cb05dp-57},
    {0x1.6bdeac9cbd76dp-2, -0x1.a5c563e6de828p-58},
    {0x1.6da069f509f63p-2, 0x1.28a5e44efd88dp-58},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.71222ab43bbcep-2, -0x1.c775477aa826ap-57},
    {0x1.72e22d53aa2aap-2, -0x1.d9c934e79f27cp-56},
    {0x1.74a19b9a93f63p-2, 0x1.7686f14fc5299p-57},
    {0x1.7660752817502p-2, -0x1.dd11791cc76p-59},
    {0x1.781eb99c7556ap-2, 0x1.1a4658713032p-57},
    {0x1.79dc6899118d1p-2, 0x1.b7413a0ef606dp-61},
    {0x1.7b9981c0714fp-2, -0x1.dbc30e6af3d7fp-58},
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.7f11f11f36b43p-2, 0x1.4a8c9898d902dp-56},
    {0x1.80cd46a14b1d1p-2, -0x1.e79f99684fa19p-56},
    {0x1.828804e37f674p-2, 0x1.3fd05a8c1d0aap-56},
    {0x1.84422b8df95d7p-2, 0x1.d76a0299b41b6p-56},
    {0x1.85fbba49fd035p-2, -0x1.444fe2cb0cf4ap-56},
    {0x1.87b4b0c1ebedcp-2, -0x1.6dcfaa2fa470fp-56},
    {0x1.896d0ea144979p-2, 0x1.556f4f34ec42ep-57},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
    {0x1.8cdbff49b9739p-2, -0x1.5e81f6a10ba0cp-57},
    {0x1.8e92916f5cde8p-2, 0x1.4c0a7e12bfafbp-56},
    {0x1.904889b5770aap-2, -0x1.acaba66ef1171p-59},
    {0x1.91fde7cd0c662p-2, 0x1.1074188054b53p-56},
    {0x1.93b2ab6839f5cp-2, -0x1.ea212ced2176fp-56},
    {0x1.9566d43a34907p-2, 0x1.9b01537e0af2bp-57},
    {0x1.971a61f74818bp-2, -0x1.bd74d31647276p-57},
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.9a7fab0957f14p-2, 0x1.9c6468837566ep-57},
    {0x1.9c3165cc58107p-2, 0x1.b669602250cfbp-59},
    {0x1.9de284567716p-2, -0x1.ffc40d5baa1c3p-56},
    {0x1.9f93066168002p-2, -0x1.c827047c9439ap-56},
    {0x1.a142eba7efea6p-2, 0x1.5a041100c9db6p-57},
    {0x1.a2f233e5e530bp-2, 0x1.814d5f797086bp-58},
    {0x1.a4a0ded82e8f4p-2, -0x1.03e8d0e2b59d8p-57},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.a7fc5bd2a514p-2, -0x1.49a2988537056p-60},
    {0x1.a9a92d59e98cfp-2, 0x1.2e42dff75d817p-59},
    {0x1.ab556093aeeffp-2, 0x1.94bb0dfcc433fp-57},
    {0x1.ad00f5422058bp-2, 0x1.fc4c33891d2e8p-56},
    {0x1.aeabeb2873c8cp-2, 0x1.00ac2d6903671p-59},
    {0x1.b056420ae9344p-2, -0x1.9313946363455p-56},
    {0x1.b1fff9aec98c4p-2, 0x1.9def31e8d05dp-56},
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca504p-56},
    {0x1.b5518a5515e3ap-2, 0x1.87a390f4bf5ecp-56},
    {0x1.b6f962e737efcp-2, -0x1.ca53464981e71p-58},
    {0x1.b8a09b5a2f055p-2, 0x1.e27a0b94551aap-56},
    {0x1.ba473378624a5p-2, 0x1.519a1b46e4affp-56},
    {0x1.bbed2b0d3bec1p-2, 0x1.b42b0cccfa76bp-56},
    {0x1.bd9281e528192p-2, -0x1.4b15439af6b66p-56},
    {0x1.bf3737cd93f87p-2, -0x1.bae5a38d8e8a6p-59},
    {0x1.c0db4c94ec9fp-2, -0x1.cc1ce70934c34p-56},
    {0x1.c27ec00a9e02ap-2, -0x1.c0985275e84c2p-61},
    {0x1.c42191ff11eb7p-2, -0x1.b17df434b3eeep-56},
    {0x1.c5c3c243aee29p-2, -0x1.007f2db7e8be3p-56},
    {0x1.c76550aad71f9p-2, -0x1.74b8bff7043e4p-56},
    {0x1.c9063d07e7736p-2, -0x1.3e6428f2afa9dp-56},
    {0x1.caa6872f3631bp-2, 0x1.9506781636f48p-61},
    {0x1.cc462ef612186p-2, 0x1.6a48b3e28a73cp-58},
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.cf8396bc7fc8ep-2, -0x1.3270575b2f696p-59},
    {0x1.d121566b7f2adp-2, 0x1.be67835886c3p-56},
    {0x1.d2be7318e4a81p-2, 0x1.6238e5fbbf3e5p-57},
    {0x1.d45aec9ec862bp-2, 0x1.89421163ef92dp-57},
    {0x1.d5f6c2d8342f1p-2, -0x1.ff7ca2fe4af6ep-57},
    {0x1.d791f5a1226f5p-2, -0x1.4017ea5b64a76p-57},
    {0x1.d92c84d67cedap-2, 0x1.effc7ee637d25p-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.dc5fb7fec3e8p-2, -0x1.09e2aaa349bf2p-57},
    {0x1.ddf85bb026974p-2, 0x1.43bbb0c0a1226p-57},
    {0x1.df905b4adf958p-2, 0x1.f85eda666993bp-56},
    {0x1.e127b6b0744bp-2, -0x1.2b0986398d4abp-58},
    {0x1.e2be6dc352873p-2, -0x1.a95328d8798dap-58},
    {0x1.e4548066cf51ap-2, 0x1.3a3aa12ce98f2p-59},
    {0x1.e5e9ee7f25b96p-2, -0x1.5312c0a7a0fc4p-58},
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.e912dca3c2973p-2, 0x1.6d4c85c9f9e2ap-56},
    {0x1.eaa65c7cf28c4p-2, 0x1.2fb2ceca3bf05p-57},
    {0x1.ec393764ccb3cp-2, -0x1.ff6df927a2bf5p-57},
    {0x1.edcb6d43f8435p-2, -0x1.fc976330884e4p-58},
    {0x1.ef5cfe03fb3e2p-2, -0x1.49ced8a0e30fbp-57},
    {0x1.f0ede98f393dp-2, -0x1.2f40a87cb1894p-56},
    {0x1.f27e2fd0f235bp-2, 0x1.618363980552ep-57},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
    {0x1.f59ccc291b62ap-2, 0x1.47609d1813127p-58},
    {0x1.f72b221a4e495p-2, 0x1.489c20f7eb74p-58},
    {0x1.f8b8d2777f17cp-2, 0x1.88c8884c6b9b8p-60},
    {0x1.fa45dd3029259p-2, -0x1.ca563dc28d8b5p-56},
    {0x1.fbd242349cc26p-2, 0x1.0279ac4706557p-57},
    {0x1.fd5e0175fdf83p-2, 0x1.3a87b1ec49b15p-57},
    {0x1.fee91ae6434c8p-2, 0x1.8eca0a2745a51p-56},
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.00feae0fb4aafp-1, 0x1.c3a3ce112d281p-55},
    {0x1.01c341e82422dp-1, 0x1.3db44fcca90eep-55},
    {0x1.028782c002a43p-1, 0x1.ba33d15dbe696p-55},
    {0x1.034b709250488p-1, 0x1.8f9b38d85541p-56},
    {0x1.040f0b5a72a5ep-1, 0x1.126af4b0585c2p-55},
    {0x1.04d25314342e6p-1, -0x1.1c8636442c767p-55},
    {0x1.059547bbc38eap-1, 0x1.9901661334fedp-55},
    {0x1.0657e94db30dp-1, -0x1.d5b495f6349e6p-56},
    {0x1.071a37c6f7e7bp-1, -0x1.daf0450195c72p-55},
    {0x1.07dc3324e9b38p-1, 0x1.b70c9e04450acp-56},
    {0x1.089ddb6541ba5p-1, -0x1.3956735da3aa3p-58},
    {0x1.095f30861a59p-1, -0x1.121b20a15a9f3p-56},
    {0x1.0a203285ee5dep-1, -0x1.8ee9fef56c922p-58},
    {0x1.0ae0e1639866cp-1, 0x1.075abf2de445ap-56},
    {0x1.0ba13d1e523fp-1, 0x1.517f036678c0bp-55},
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.0d20fb29b4a33p-1, -0x1.e0009a16dbbd6p-55},
    {0x1.0de05d7aa6f7dp-1, -0x1.83684b1c529abp-56},
    {0x1.0e9f6ca93b696p-1, -0x1.29e4308470d3dp-56},
    {0x1.0f5e28b67e295p-1, 0x1.311b17ec990dp-65},
    {0x1.101c91a3d6cadp-1, -0x1.32091dbca717bp-57},
    {0x1.10daa77307a0dp-1, 0x1.69c33d44c7b05p-55},
    {0x1.11986a262d1c6p-1, -0x1.24fc92ab1c387p-55},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
    {0x1.1312f64286933p-1, -0x1.ce19b762306e9p-56},
    {0x1.13cfbfb1b056ep-1, 0x1.3110e6fc3ed38p-55},
    {0x1.148c3610b90dfp-1, -0x1.326262f03a2b8p-55},
    {0x1.154859637646ap-1, -0x1.4ba7c548bf3c3p-55},
    {0x1.160429ae13e44p-1, 0x1.fd39cb64d7744p-57},
    {0x1.16bfa6f5137e1p-1, 0x1.9606fe141bd34p-56},
    {0x1.177ad13d4bbe4p-1, -0x1.8ac9529295ab6p-57},
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.18f02ce666752p-1, 0x1.f8dd2aad554dap-55},
    {0x1.19aa5e5299f9ap-1, -0x1.a606c2c58f835p-55},
    {0x1.1a643cd6a6ff5p-1, -0x1.8b1c081df8984p-56},
    {0x1.1b1dc87904285p-1, -0x1.21e8c8aef8f29p-57},
    {0x1.1bd7014079684p-1, 0x1.e5af16adece7ap-56},
    {0x1.1c8fe7341f64fp-1, 0x1.28bbc9d5e792ap-56},
    {0x1.1d487a5b5ed71p-1, -0x1.761e2457d28c9p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.1eb8a863d9a38p-1, -0x1.e8a660caf48c5p-57},
    {0x1.1f7043557138ap-1, 0x1.6c659f6d7dd47p-56},
    {0x1.20278b9b597c5p-1, -0x1.a5f38cbf0d574p-57},
    {0x1.20de813e823b2p-1, -0x1.791d753ebb744p-55},
    {0x1.21952448279f2p-1, -0x1.db74e95dce437p-55},
    {0x1.224b74c1d192ap-1, 0x1.d6d3df88a60c4p-55},
    {0x1.230172b553239p-1, 0x1.6ec2f07db706bp-55},
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.246c77329d5b5p-1, -0x1.8117361528db4p-57},
    {0x1.25217dd17e501p-1, 0x1.56aa88c1b679cp-55},
    {0x1.25d632146646fp-1, 0x1.4abd16cd2cfc2p-55},
    {0x1.268a940696da6p-1, 0x1.d1348a04c73ccp-58},
    {0x1.273ea3b399229p-1, 0x1.912f63aada28p-59},
    {0x1.27f261273d1b3p-1, 0x1.43bf36151dd9fp-55},
    {0x1.28a5cc6d99099p-1, 0x1.3ca8862a5b59fp-55},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
    {0x1.2a0baca42db4p-1, 0x1.972176f47a0f9p-56},
    {0x1.2abe21aded073p-1, 0x1.c28c001ad022ep-55},
    {0x1.2b7044bd704d9p-1, 0x1.7a115ebb9566cp-56},
    {0x1.2c2215e024466p-1, -0x1.4b810da3a4be1p-59},
    {0x1.2cd39523b867fp-1, -0x1.166d1dda82812p-58},
    {0x1.2d84c2961e48cp-1, -0x1.f25420a36e506p-56},
    {0x1.2e359e458909p-1, -0x1.4f3c858cbb32dp-55},
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.2f9660957dd6p-1, 0x1.eda94ba1e373bp-55},
    {0x1.30464753b090bp-1, -0x1.3e71261da18f3p-56},
    {0x1.30f5dc8a385cfp-1, -0x1.eabf745aa95b2p-59},
    {0x1.31a52048874bep-1, 0x1.40cab87a7ac24p-55},
    {0x1.3254129e4d7bep-1, -0x1.3694acc32daf9p-58},
    {0x1.3302b39b78856p-1, 0x1.5dd2ed87ba82bp-55},
    {0x1.33b1035032e8bp-1, 0x1.9769247b31a7p-57},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.350caf222cd8ap-1, -0x1.c30e43d0127b6p-56},
    {0x1.35ba0b60ecccep-1, 0x1.e3ba19b9368b9p-55},
    {0x1.3667169a3bc9p-1, -0x1.a1c66b779ba5ep-55},
    {0x1.3713d0df6c504p-1, -0x1.4f789e031606dp-58},
    {0x1.37c03a420a69ep-1, -0x1.56cbf2158e874p-56},
    {0x1.386c52d3db11fp-1, -0x1.b78e1cbebe6ap-55},
    {0x1.39181aa6dbab3p-1, 0x1.4e9fb55b3cd94p-56},
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3a6eb85978edp-1, -0x1.5a83209dea51cp-58},
    {0x1.3b198e5e2564bp-1, -0x1.2f9221f0752acp-56},
    {0x1.3bc413ee20537p-1, 0x1.7e2b5dee49a59p-55},
    {0x1.3c6e491c78dc5p-1, -0x1.e145094fd0ba7p-55},
    {0x1.3d182dfc733f7p-1, -0x1.3b84789157ec3p-55},
    {0x1.3dc1c2a188504p-1, 0x1.2ce6370f4e971p-55},
    {0x1.3e6b071f64ebcp-1, -0x1.5cb38ab8dcd32p-59},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644fp-56},
    {0x1.3fbc9ff529305p-1, -0x1.79f738fc20f88p-55},
    {0x1.4064f47569f49p-1, -0x1.aad88f91bf2b2p-55},
    {0x1.410cf91f236acp-1, -0x1.50fb48e85f709p-57},
    {0x1.41b4ae06fea41p-1, 0x1.3d60a53277652p-57},
    {0x1.425c1341d58e1p-1, 0x1.34714e9877f1bp-56},
    {0x1.430328e4b26d6p-1, -0x1.131591070b99fp-55},
    {0x1.43a9ef04cf58dp-1, -0x1.52cbef90b58a8p-55},
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.44f68d129db2ap-1, 0x1.8c0c703ff9c48p-55},
    {0x1.459c652badc7fp-1, 0x1.199698e8e135cp-55},
    {0x1.4641ee18ba32p-1, 0x1.a338b914e9142p-56},
    {0x1.46e727efe4716p-1, -0x1.39b9b1b844cc9p-57},
    {0x1.478c12c77ac96p-1, 0x1.6db3f00af4709p-56},
    {0x1.4830aeb5f7bfep-1, -0x1.a265666764a73p-58},
    {0x1.48d4fbd2019d6p-1, -0x1.803cbde82cc5cp-57},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.4a1ca9ee2d036p-1, 0x1.9712c1fa5833bp-56},
    {0x1.4ac00b1c71762p-1, 0x1.b20e72382b9p-55},
    {0x1.4b631dd487a98p-1, -0x1.32ce4623c02c6p-55},
    {0x1.4c05e22de94e5p-1, -0x1.c0ac1f09f2edfp-55},
    {0x1.4ca8584038e77p-1, -0x1.117b3b7d13527p-55},
    {0x1.4d4a8023414e8p-1, 0x1.e3a891daa88bp-57},
    {0x1.4dec59eef5396p-1, 0x1.0eb2d8d899ef4p-55},
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.4f2f23a0eee48p-1, -0x1.e29bb30234d8ep-55},
    {0x1.4fd013b7dd17ep-1, 0x1.d513f3e7c24b5p-56},
    {0x1.5070b618c6c51p-1, 0x1.dc88f9b1c233fp-55},
    {0x1.51110adc5ed81p-1, 0x1.23dcd6832a63ep-56},
    {0x1.51b1121b7d47bp-1, -0x1.a70eff6eeba3cp-56},
    {0x1.5250cbef1e9fbp-1, -0x1.539b7a322887p-58},
    {0x1.52f03870638b9p-1, 0x1.8d7e19ce68b52p-56},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
    {0x1.542e29e10cb08p-1, -0x1.09ff78ba216b2p-55},
    {0x1.54ccaf0362c8fp-1, 0x1.8a3247f8f43c1p-55},
    {0x1.556ae7393f4e6p-1, 0x1.8c6e78ecd0646p-55},
    {0x1.5608d29c70c34p-1, 0x1.9939cf0de8088p-55},
    {0x1.56a67146e7184p-1, 0x1.64fed8afa1f4ep-59},
    {0x1.5743c352b33bap-1, -0x1.ea00d34c87ea6p-55},
    {0x1.57e0c8da06a94p-1, 0x1.0af98f2c0e1a5p-55},
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a95p-56},
    {0x1.5919eec4a97d2p-1, -0x1.cf1a3fb1b6d32p-57},
    {0x1.59b60f5cfab9ep-1, -0x1.1b04c41026bc5p-55},
    {0x1.5a51e3dad612fp-1, -0x1.e571876b83d1p-55},
    {0x1.5aed6c5909517p-1, 0x1.7312f714a9436p-55},
    {0x1.5b88a8f2803bp-1, -0x1.f242596894614p-57},
    {0x1.5c2399c244261p-1, -0x1.31bd4e9e56b35p-55},
    {0x1.5cbe3ee37b8fbp-1, -0x1.c9aff94eaec89p-55},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.5df2a6876e18ap-1, 0x1.1ce2941a21efbp-55},
    {0x1.5e8c6941043dp-1, -0x1.0bf75be451e7p-56},
    {0x1.5f25e0b9c3197p-1, 0x1.65bdce903a81ep-60},
    {0x1.5fbf0d0d5cc4ap-1, -0x1.b4cfd000b7158p-58},
    {0x1.6057ee579e0a6p-1, 0x1.b8b3a432053c7p-56},
    {0x1.60f084b46e05fp-1, -0x1.dbb8699945193p-55},
    {0x1.6188d03fcdbc7p-1, 0x1.596f8be6974cfp-55},
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.62b88752bfa7ap-1, 0x1.17a0a7b54cc1dp-55},
    {0x1.634ff312d1f3bp-1, 0x1.9d2f315f2b598p-55},
    {0x1.63e714727363ep-1, 0x1.93d21f2204517p-55},
    {0x1.647deb8e20b9p-1, -0x1.eca04023a51cfp-58},
    {0x1.651478826e4c8p-1, 0x1.f1135c4263e5fp-55},
    {0x1.65aabb6c07b03p-1, -0x1.7939b3af32729p-57},
    {0x1.6640b467af4dep-1, -0x1.18d112ced2345p-55},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
    {0x1.676bc908a2dd2p-1, -0x1.627790f79f965p-55},
    {0x1.6800e4e7e2858p-1, -0x1.8ea6a1b3e90fp-58},
    {0x1.6895b74d171a5p-1, -0x1.363df258afd7p-56},
    {0x1.692a40556fb6ap-1, 0x1.d94b95a8ea2ccp-55},
    {0x1.69be801e301c2p-1, -0x1.fef66a979a04bp-57},
    {0x1.6a5276c4b0576p-1, -0x1.f6b659c46a69ep-55},
    {0x1.6ae624665c656p-1, -0x1.1bcf968f298a5p-56},
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.6c0ca51149842p-1, -0x1.c6dbb6d7ba707p-57},
    {0x1.6c9f7855c3198p-1, 0x1.c09de29bd280dp-56},
    {0x1.6d32030bd8da2p-1, 0x1.c995995f0028ap-56},
    {0x1.6dc44551553afp-1, -0x1.bf8863573828ep-58},
    {0x1.6e563f44148e8p-1, 0x1.e332940f18c5ep-56},
    {0x1.6ee7f10204aefp-1, 0x1.692eea3066272p-55},
    {0x1.6f795aa924a84p-1, -0x1.20fc1ea959989p-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.709b562b44518p-1, 0x1.1ba33df515235p-56},
    {0x1.712be84295198p-1, 0x1.5cd90337d8881p-55},
    {0x1.71bc32bbb743ap-1, 0x1.03a95aeb573fap-55},
    {0x1.724c35b4fae7bp-1, 0x1.948b32db3499bp-58},
    {0x1.72dbf14cbf5b2p-1, 0x1.53562d862610ep-55},
    {0x1.736b65a172dffp-1, 0x1.775fd06a892d1p-56},
    {0x1.73fa92d19253fp-1, 0x1.17964608f9094p-56},
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a2p-59},
    {0x1.7518183e4fad6p-1, -0x1.45ee721e352eap-55},
    {0x1.75a670b82d8d8p-1, 0x1.ee4ac4c729087p-55},
    {0x1.76348287f6b5ap-1, -0x1.708c6b1698f9p-55},
    {0x1.76c24dcc6c6cp-1, 0x1.1952551adc83dp-55},
    {0x1.774fd2a45cbcap-1, 0x1.903073050b2bcp-56},
    {0x1.77dd112ea22c7p-1, 0x1.732608fc10d3dp-55},
    {0x1.786a098a236dfp-1, -0x1.3924db6c0c39cp-63},
    {0x1.78f6bbd5d315ep-1, 0x1.406a08980374p-55},
    {0x1.79832830af511p-1, -0x1.9ef3d1a0a355cp-56},
    {0x1.7a0f4eb9c19a2p-1, 0x1.13c67cd815f57p-57},
    {0x1.7a9b2f901e709p-1, 0x1.9c49c94a1e256p-56},
    {0x1.7b26cad2e50fep-1, -0x1.ce80df30411fbp-55},
    {0x1.7bb220a13f275p-1, -0x1.2d5654040f7a5p-58},
    {0x1.7c3d311a6092bp-1, 0x1.bb3cb2d303288p-55},
    {0x1.7cc7fc5d87134p-1, 0x1.c5adaa79074eep-58},
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.7ddcc3bf0a2e3p-1, -0x1.0322dd8abd573p-55},
    {0x1.7e66c01c114fep-1, -0x1.c82b88b760b8dp-55},
    {0x1.7ef077c0720b7p-1, -0x1.8fe39ef072e4ep-56},
    {0x1.7f79eacb97898p-1, 0x1.fd5ca80ead221p-55},
    {0x1.8003195cf53acp-1, -0x1.0edfd2fa25e27p-56},
    {0x1.808c03940694bp-1, -0x1.00f327715f6a5p-55},
    {0x1.8114a9904ecfap-1, -0x1.9609ddc09ea68p-59},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.82252956b60d1p-1, 0x1.50cc5d88d2e55p-56},
    {0x1.82ad036000005p-1, 0x1.4592fce924d24p-56},
    {0x1.833499acd6355p-1, -0x1.ecdcccabdeb06p-61},
    {0x1.83bbec5cdee22p-1, 0x1.3107104ffc6c3p-57},
    {0x1.8442fb8fc67d3p-1, -0x1.c1c7a3eda37f9p-56},
    {0x1.84c9c7653f7ebp-1, -0x1.83611fe0a3e8ep-60},
    {0x1.85504ffd0222dp-1, 0x1.4dc80fcf2434ap-55},
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c4p-57},
    {0x1.865c97f260a79p-1, -0x1.bde606ae5056dp-56},
    {0x1.86e2578f87ae5p-1, 0x1.022b1375cfe34p-55},
    {0x1.8767d46e0e2c1p-1, 0x1.6b75d6343d413p-55},
    {0x1.87ed0eadc5a2ap-1, 0x1.0af5ad957f4bcp-56},
    {0x1.8872066e83ef7p-1, 0x1.b87a7eb688374p-55},
    {0x1.88f6bbd023119p-1, -0x1.32d1d25aba66p-58},
    {0x1.897b2ef280efcp-1, -0x1.2aa9d5e37783ep-55},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
    {0x1.8a834ef902ac6p-1, -0x1.d9262c28f5d9ap-57},
    {0x1.8b06fc1cf3dffp-1, -0x1.0fb312656db6dp-55},
    {0x1.8b8a67813e0ap-1, 0x1.8b6cdf264e86cp-55},
    {0x1.8c0d9145cf49dp-1, 0x1.bea4076dc4333p-55},
    {0x1.8c90798a98574p-1, -0x1.63426804d0d4dp-55},
    {0x1.8d13206f8c4cbp-1, -0x1.b018cbaa89a8bp-56},
    {0x1.8d958614a071bp-1, 0x1.aca6ba747244bp-55},
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.8e998e1f080cp-1, 0x1.bb7064da06a22p-55},
    {0x1.8f1b30c44f167p-1, 0x1.dd1cab93933fdp-57},
    {0x1.8f9c92a99d131p-1, 0x1.9f391425c6e62p-58},
    {0x1.901db3eeef187p-1, 0x1.68665e5603c8fp-55},
    {0x1.909e94b443333p-1, 0x1.6ad7e8faa321p-57},
    {0x1.911f35199833bp-1, 0x1.3ae8a0edbf522p-57},
    {0x1.919f953eed7c9p-1, 0x1.69539b448dfb5p-55},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};
// pi/2 and pi, within 2^-107 of them
constexpr Pair kPio2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// The digits are those of kPio2 with the exponents of both halves one higher, which is an exact
// doubling; the two constants must be changed together.
constexpr Pair kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
// Bound for the larger of |x| and |y|. It keeps the products in atanRatio far from overflow and
// well inside the 2^995 that split allows.
constexpr double kAtan2Big = 0x1p500;
// Bound for the smaller of |x| and |y|. atanRatio multiplies q back by m to recover n, and the low
// bits of that product lie near n 2^-106; with n above 2^-500 they stay near 2^-606, far above the
// subnormal range where they would be lost.
constexpr double kAtan2Small = 0x1p-500;

// atan q for q = n/m in (2^-900, 1], given qh = n/m rounded: atan c + atan u, c = j/512 the nearest
// point, u = (q - c) / (1 + q c), |u| <= 2^-10. q and u come as pairs within 2^-103 of their
// values; the series stops after u^9/9 (the rest is under 2^-109 |u|) and its tail u^3/3 - ...
// (under 2^-21.6 |u|) rounds seven times. With |u| <= 1.28 atan q and atan c <= 2 atan q, all of it
// stays under 2^-70.6 of atan q. Allowed 2^-69.
constexpr double kAtanRel = 0x1p-69;
// Needs 0 < n <= m. Example with n = 1 and m = 3: q = 0.33333 is nearest to c = 171/512 = 0.33398,
// u = -0.000651 / 1.11133 = -0.000586, and the result is the stored atan(171/512) plus atan u.
inline Pair atanRatio(double qh, double n, double m) {
    const Pair back = twoProduct(qh, m);
    // Recovers what the division n / m rounded away: qh * m is formed exactly, the remainder
    // against n is taken, and dividing it by m gives the missing low part of q.
    const double ql = ((n - back.hi) - back.lo) / m; // n - back.hi is exact (Sterbenz)
    // Rounds q * 512 to a whole number as in reduce. As q is at most 1, the index runs from 0 to
    // 512, and the table has an entry for both ends.
    const double cj = (qh * 512 + 0x1.8p52) - 0x1.8p52;
    const int j = static_cast<int>(cj);
    // For j = 0 the nearest point is 0 and the formula for u reduces to q itself, so the pair is
    // used as it stands and the division below is skipped.
    Pair u{qh, ql};
    if (j > 0) {
        const double c = cj * (1.0 / 512);
        // qh and c are close together, so the subtraction drops no bits, and ql is then added with
        // its rounding error kept. This difference must be nearly exact, because u inherits its
        // relative error.
        const Pair num = twoSum(qh - c, ql); // qh - c exact: c/2 <= qh <= 2c
        const Pair qc = twoProduct(qh, c);
        // The order of the operands matters: fastTwoSum needs the larger one first, and qc.hi
        // cannot exceed 1 because neither q nor c does.
        const Pair den1 = fastTwoSum(1, qc.hi);
        // Completes the denominator 1 + q c with the rounding of the sum, the low half of the
        // product and the contribution of ql.
        const double denLo = den1.lo + (qc.lo + ql * c);
        // A division of pairs in two steps: a first quotient from the high parts, then, below, the
        // remainder it leaves divided by the denominator again. The product uh * den1.hi is taken
        // exactly, as the remainder is a difference of nearly equal numbers.
        const double uh = num.hi / den1.hi;
        const Pair back2 = twoProduct(uh, den1.hi);
        // The remainder is built from the large differences first, then num.lo is added and the
        // share of the denominator's low part removed. Divided by den1.hi it becomes the low half
        // of u.
        u = {uh, (((num.hi - back2.hi) - back2.lo) + num.lo - uh * denLo) / den1.hi};
    }
    const double w = u.hi * u.hi;
    // What has to be taken off u to get atan u: u^3/3 - u^5/5 + u^7/7 - u^9/9, nested in w = u^2.
    // The last product is the change of u^3/3 caused by the low half of u. The whole is subtracted
    // once, at the end.
    const double tail =
        u.hi * w * (1.0 / 3 - w * (1.0 / 5 - w * (1.0 / 7 - w * (1.0 / 9)))) + w * u.lo;
    const Pair& a = kAtan[j];
    // The table value and u are the only parts that need an exact sum. u can be negative, as the
    // nearest table point may lie above q.
    const Pair s = twoSum(a.hi, u.hi);
    // The low halves and the tail are summed before they meet the head, then normalised. Adding
    // the tail to s.hi directly would round off the bits that this sum exists to keep.
    return fastTwoSum(s.hi, ((s.lo + a.lo) + u.lo) - tail);
}

// ---------------------------------------------------------------- hypot

// sqrt(S) for S = x^2 + y^2 in [1, 8) as a pair within 2^-104 of it (Dekker's products, one
// rounding each of e1 + e2 and s1 + that): r = sqrt(S.hi) rounded once, then one Newton step
// r + (S - r^2) / 2r with r^2 exact. The step's own error ((S - r^2)/r^2)^2 r/8 is under
// 2^-106 r, its roundings under 2^-103 r. Allowed 2^-100.
constexpr double kHypotRel = 0x1p-100;

} // namespace

// Hands out the pair together with its error bound instead of a rounded double; sin below passes
// it on to decide. Arguments that trig refuses come back with an infinite error.
Estimate sinEstimate(double x) {
    Estimate s, unused;
    trig(x, Want::sin, s, unused);
    return s;
}

// Takes the second output of trig. The sine estimate is required by the signature and is
// discarded.
Estimate cosEstimate(double x) {
    Estimate unused, c;
    trig(x, Want::cos, unused, c);
    return c;
}

// Computes the angle for |y| and |x| in the first quadrant's lower half, where the ratio is at
// most 1, and unfolds it from there. Example atan2(3, -1): atan(1/3) = 0.32175, then pi/2 minus it
// is 1.24905, then pi minus that is 1.89255.
Estimate atan2Estimate(double y, double x) {
    const double ay = std::fabs(y), ax = std::fabs(x);
    // Dividing the smaller by the larger keeps the ratio within the table, which ends at 1. Equal
    // values are not swapped and give q = 1, the last entry.
    const bool swapped = ay > ax;
    const double n = swapped ? ax : ay, m = swapped ? ay : ax;
    // The negated comparisons also catch NaN in either argument. Points on an axis have n = 0 and
    // are refused here, so the code below need not deal with zeros or their signs.
    if (!(m < kAtan2Big) || !(n > kAtan2Small))
        return kNone;
    // The two bounds above still let the ratio get as small as about 2^-1000, so the quotient
    // needs a limit of its own.
    const double q = n / m;
    if (!(q > 0x1p-900)) // the low parts of q and u would be subnormal
        return kNone;
    // atan(n/m) in [0, pi/4]; pi/2 - it and pi - that are at least pi/4 and lose nothing
    const Pair a = atanRatio(q, n, m);
    Pair v = a;
    // Uses atan(m/n) = pi/2 - atan(n/m). This step has to come before the one for a negative x,
    // which expects the angle between the line and the x axis, from 0 to pi/2.
    if (swapped) {
        const Pair t = twoSum(kPio2.hi, -v.hi);
        // The low part of the constant is added and that of the angle subtracted, along with the
        // rounding error of the high difference; then the pair is normalised again for the next
        // step.
        v = fastTwoSum(t.hi, (t.lo + kPio2.lo) - v.lo);
    }
    // Mirrors the angle into the left half-plane. A plain comparison is enough, because x = -0 was
    // refused with the other points on the axes.
    if (x < 0) {
        const Pair t = twoSum(kPi.hi, -v.hi);
        v = fastTwoSum(t.hi, (t.lo + kPi.lo) - v.lo);
    }
    // the constants and the last two steps: under 2^-103 of the result, allowed 2^-100
    const double err = a.hi * kAtanRel + v.hi * 0x1p-100;
    // The result is odd in y, so the sign goes on last and leaves the bound as it is. y is not
    // zero here, so the comparison decides the sign completely.
    return y < 0 ? Estimate{-v.hi, -v.lo, err} : Estimate{v.hi, v.lo, err};
}

// Scales both lengths so that the larger lies in [1, 2), takes the root of the sum of squares as a
// pair, and scales back. Example 3 and 4: m = 4 and n = 3 become 1 and 0.75, the squares add up to
// 1.5625, the root is 1.25, and times 4 it is 5.
Estimate hypotEstimate(double x, double y) {
    double m = std::fabs(x), n = std::fabs(y);
    // The larger value must end up in m: the range test, the scaling and the fastTwoSum of the
    // squares all depend on that order.
    if (n > m) {
        const double t = m;
        m = n;
        n = t;
    }
    // Only m is tested, as a very small n is dealt with by the next test. The limits keep both
    // powers of two normal and leave the error m 2^-108 above the subnormal range; zero, infinity
    // and NaN in m are refused here.
    if (!(m >= 0x1p-900 && m <= 0x1p900))
        return kNone;
    // n/m at most 2^-54: the value lies within m 2^-109 above m
    if (n <= m * 0x1p-54)
        return {m, 0, m * 0x1p-108};
    // m 2^-e in [1, 2), n 2^-e in (2^-54, 2): exact, and every square and its error is normal
    const int e = static_cast<int>(std::bit_cast<std::uint64_t>(m) >> 52) - 1023;
    // m is positive, so shifting out the 52 fraction bits leaves only the exponent field: for m =
    // 4 it is 1025, which gives e = 2. e lies between -900 and 900, so pow2 is used within its
    // range for e and for -e.
    const double down = pow2(-e), up = pow2(e);
    m *= down;
    n *= down;
    // The squares are kept as exact pairs. Without the scaling before them they could overflow for
    // large values, or lose their low parts for small ones.
    const Pair m2 = twoProduct(m, m), n2 = twoProduct(n, n);
    // m is at least n, so the first square is the larger, as fastTwoSum requires. The low halves
    // of both squares join its rounding error in sLo.
    const Pair s = fastTwoSum(m2.hi, n2.hi);
    const double sLo = s.lo + (m2.lo + n2.lo);
    // The rounded root of the high part alone is the starting value. It is good to about 53 bits,
    // and one correction doubles that.
    const double r = std::sqrt(s.hi);
    const Pair r2 = twoProduct(r, r);
    // The distance of r^2 from S, divided by 2r. s.hi - r2.hi comes first because the two nearly
    // cancel; adding sLo to s.hi earlier would lose most of it.
    const double rLo = (((s.hi - r2.hi) - r2.lo) + sLo) / (2 * r); // s.hi - r2.hi exact
    const Pair v = fastTwoSum(r, rLo);
    // Multiplying by a power of two changes only the exponents, so the scaling back adds no error,
    // and the relative bound is turned into an absolute one for the final size.
    return {v.hi * up, v.lo * up, v.hi * up * kHypotRel};
}

// Gets both values from one reduction and one table step. It succeeds only if both can be decided;
// the results go through local variables so that the caller's outputs are written together or not
// at all.
bool sincos(double x, double& sinOut, double& cosOut) {
    Estimate s, c;
    trig(x, Want::both, s, c);
    double so, co;
    if (!decide(s, so) || !decide(c, co))
        return false;
    sinOut = so;
    cosOut = co;
    return true;
}

// A return of false says only that the fast path could not prove the rounding, or does not take
// the argument, as with 0, NaN or |x| >= 2^20. out is then untouched, so the caller has to get the
// value some other way.
bool sin(double x, double& out) {
    return decide(sinEstimate(x), out);
}

bool cos(double x, double& out) {
    return decide(cosEstimate(x), out);
}

// The order of the arguments is y, then x. It returns false for points on an axis as well as for
// undecided roundings.
bool atan2(double y, double x, double& out) {
    return decide(atan2Estimate(y, x), out);
}

// Symmetric in its arguments and blind to their signs. With one argument 0 and the other in range
// it still succeeds: for 3 and 0 the estimate is 3 with an error of 3 * 2^-108, which decides to
// 3.
bool hypot(double x, double y, double& out) {
    return decide(hypotEstimate(x, y), out);
}

// Row j holds the sine of j/256 and then its cosine, each with the high half first, in the field
// order of TrigPoint. Row 0 is sine 0 and cosine 1; row 64, for 0.25, begins with 0.2474 and has
// 0.9689 as its cosine. The row order is the index that trigArgument computes, so rows cannot be
// moved.
const TrigPoint kTrig[kTrigPoints] = {
    {0x0p+0, 0x0p+0, 0x1p+0, 0x0p+0},
    {0x1.ffffaaaaaeeefp-9, -0x1.2b12b0ce9b237p-65, 0x1.ffff000015555p-1, 0x1.27d27df7df7bap-55},
    {0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55},
    {0x1.7ffdc0010333p-7, -0x1.15efa2be503dbp-61, 0x1.fff70006bffep-1, -0x1.9984c57e6cfb8p-55},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.3ffacab12d517p-6, 0x1.519b3218acccfp-60, 0x1.ffe700341529fp-1, -0x1.b3bc25e3e4cb3p-57},
    {0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55},
    {0x1.bff1b57858e83p-6, 0x1.df20c232a4f03p-60, 0x1.ffcf00c8140e9p-1, -0x1.c3e3e857e2d3p-55},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {0x1.1ff0d03d81efcp-5, 0x1.b74e4aa1f4c7fp-59, 0x1.ffaf0222ba3bdp-1, -0x1.426013ff0feb7p-57},
    {0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57},
    {0x1.5fe445fd1660fp-5, 0x1.d7a6e37a23793p-59, 0x1.ff8704c4021c8p-1, -0x1.d80c59264b631p-57},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.9fd23c2d680dfp-5, -0x1.70b1a2ba5f59p-60, 0x1.ff57094be0f62p-1, 0x1.780a6d6b9aac9p-55},
    {0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56},
    {0x1.dfb9b316f372ap-5, -0x1.b3adb2cd8fe77p-61, 0x1.ff1f107a44695p-1, 0x1.2552d1d5613d6p-58},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {0x1.0fccd58e190ecp-4, -0x1.ef54e5b79b73cp-58, 0x1.fedf1b2f0f71dp-1, -0x1.358030423989ep-58},
    {0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58},
    {0x1.2fb8925ecc92p-4, -0x1.1aceeb6944bb7p-60, 0x1.fe972a6a16e73p-1, -0x1.9b4127ab3d548p-58},
    {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f96p-57},
    {0x1.4f9f904ecb8ffp-4, 0x1.6fdd8bf8cda76p-58, 0x1.fe473f4b1d7d6p-1, 0x1.a001dd2227ed4p-55},
    {0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60},
    {0x1.6f814fc248d1fp-4, -0x1.1e7a14e279b6ap-59, 0x1.fdef5b11cf45dp-1, -0x1.e833a0863483p-56},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {0x1.8f5d5132710c4p-4, 0x1.ae29046de7c88p-61, 0x1.fd8f7f1dbcb07p-1, -0x1.c752ecfaa985bp-55},
    {0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.fd5c94b43ep-1, -0x1.2e768cb4f92f9p-57},
    {0x1.af33152f68f8fp-4, 0x1.3f7698bdd23f1p-58, 0x1.fd27acee550dbp-1, 0x1.c3f64be936b41p-55},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.cf021c624b168p-4, -0x1.f6aedf73fb13fp-62, 0x1.fcb7e622e090ep-1, 0x1.efee620ded043p-55},
    {0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55},
    {0x1.eec9e78f2502bp-4, 0x1.3535175887f66p-60, 0x1.fc402c7a79d2cp-1, 0x1.f515d61e3b7d1p-56},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {0x1.0744fbcb7a34fp-3, -0x1.35f080b446e47p-57, 0x1.fbc081d406d54p-1, 0x1.19ca5c619c114p-55},
    {0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55},
    {0x1.1720e6bcd1c11p-3, -0x1.370a768c28cc9p-57, 0x1.fb38e82e3188p-1, -0x1.cd45c28dde5cfp-56},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.26f8752c02859p-3, 0x1.99d3f99560e16p-60, 0x1.faa961a75fcd7p-1, 0x1.154aedc530b9p-55},
    {0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59},
    {0x1.36cb67bae7e52p-3, -0x1.2b58c9385fe0dp-59, 0x1.fa11f07dab019p-1, 0x1.4c36f0cfac1a2p-55},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {0x1.46997f1dccbd6p-3, 0x1.5772779edaa4cp-61, 0x1.f972970ed7014p-1, 0x1.82d46ff943b09p-55},
    {0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57},
    {0x1.56627c1c68959p-3, -0x1.c1a626f9f35f9p-57, 0x1.f8cb57d848b36p-1, -0x1.e28ca6524cc98p-60},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.66261f92dc7f2p-3, 0x1.4732388b03388p-58, 0x1.f81c3576fc132p-1, -0x1.a210f729d0428p-56},
    {0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c918p-66, 0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56},
    {0x1.75e42a72afa53p-3, 0x1.25101dbbe3de1p-57, 0x1.f76532a779bc3p-1, -0x1.cc2b661f73e17p-56},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {0x1.859c5dc3cb85dp-3, 0x1.bdacb1bb1532ap-58, 0x1.f6a65245cbf89p-1, 0x1.21006d1ee0324p-55},
    {0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56},
    {0x1.954e7aa577d22p-3, 0x1.add11e2b03481p-57, 0x1.f5df974d73509p-1, -0x1.1041b91c41e29p-55},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {0x1.a4fa424f55f0fp-3, 0x1.88fc2611aa255p-57, 0x1.f51104d95a9c8p-1, -0x1.1bc67d424373p-55},
    {0x1.accdb297a0765p-3, -0x1.9883b57d6cdeap-58, 0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55},
    {0x1.b49f76125c1fdp-3, 0x1.697d0c986b191p-60, 0x1.f43a9e23ca996p-1, -0x1.c057991f742e7p-55},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {0x1.c43dd759d02eep-3, -0x1.5bcc2e3046626p-63, 0x1.f35c66865cff8p-1, 0x1.7cda41f3feef8p-55},
    {0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55},
    {0x1.d3d527ac41d38p-3, -0x1.6fa59a447a134p-58, 0x1.f2766179ef1c7p-1, -0x1.2932f8987bcb6p-57},
    {0x1.db9e15fb5a5dp-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.e36528ac848dap-3, -0x1.240b73f3963fep-60, 0x1.f188929693ef2p-1, -0x1.81f656ea94ccfp-55},
    {0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55},
    {0x1.f2ed9c1aa91c4p-3, -0x1.6142de810c2b7p-57, 0x1.f092fd9385c7ep-1, 0x1.750563a9bed86p-59},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {0x1.013721ea7b3e5p-2, 0x1.10fa1d5106315p-56, 0x1.ef95a647176b9p-1, -0x1.a2aefc066f251p-55},
    {0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec7p-56, 0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55},
    {0x1.08f370ec7138ap-2, -0x1.183d7d425e7ecp-57, 0x1.ee9090a6a4bap-1, 0x1.48d59a9171632p-55},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.10ab9c2204c59p-2, -0x1.843c6295a07bfp-56, 0x1.ed83c0c682d9p-1, 0x1.8605a9115beaep-57},
    {0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541dp-58},
    {0x1.185f84aa9359bp-2, -0x1.5486ede74dbb2p-57, 0x1.ec6f3ad9efe2ap-1, -0x1.0bc0bfbb6aeaap-55},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {0x1.200f0bb68518p-2, 0x1.31bdc968ef588p-57, 0x1.eb53033302187p-1, -0x1.40e3e817e1641p-56},
    {0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57},
    {0x1.27ba1287c8102p-2, -0x1.0fb418a5581bp-59, 0x1.ea2f1e42969b4p-1, -0x1.bd66b6627d017p-55},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.2f607a724b365p-2, 0x1.70f6b47bd3fc4p-56, 0x1.e90390983fa78p-1, -0x1.28954c7f8dd8fp-55},
    {0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55},
    {0x1.370224dc7913dp-2, -0x1.badca2c0c47dp-57, 0x1.e7d05ee232573p-1, -0x1.c4621b65d22fbp-55},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63, 0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55},
    {0x1.3e9ef33fb22cbp-2, -0x1.cd85ab33f11b4p-58, 0x1.e6958ded33e8ep-1, -0x1.a2d4a62b00c98p-59},
    {0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.e5f54b436e9dp-1, 0x1.7eb0fd02fc8bcp-55},
    {0x1.4636c728c71a8p-2, -0x1.3e9c8df9261a7p-57, 0x1.e55322a4868cep-1, -0x1.ff59bf4b08084p-55},
    {0x1.4a00c9b0f3d2p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.4dc982387258bp-2, -0x1.57b6fc37e14d8p-56, 0x1.e4092211d5b7ep-1, 0x1.bc7573acc79e9p-56},
    {0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56},
    {0x1.55570623d1c18p-2, 0x1.4cdaa70975dbep-59, 0x1.e2b7915d21fccp-1, 0x1.3149be81a8fd3p-55},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58},
    {0x1.5cdf34b4dfb98p-2, 0x1.7458b493a1d2p-56, 0x1.e15e75ccac6c3p-1, 0x1.3261811c2a8d6p-55},
    {0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58},
    {0x1.6461efcaec077p-2, -0x1.94dc7178bd734p-56, 0x1.dffdd4c4e17bep-1, 0x1.51415af290396p-55},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.6bdf195b1456ap-2, -0x1.1c05d4d4179b8p-57, 0x1.de95b3c84374dp-1, 0x1.8b4bf71c7de42p-55},
    {0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57},
    {0x1.73569370bc62bp-2, 0x1.bf3442bdd527ep-56, 0x1.dd26187754695p-1, 0x1.f16517d83bbcap-56},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {0x1.7ac8402e05c9bp-2, 0x1.a39e39ea9f25cp-56, 0x1.dbaf08907fb2fp-1, 0x1.9a5395924f2ffp-55},
    {0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55},
    {0x1.823401cc47836p-2, -0x1.08091b8d964c7p-56, 0x1.da3089f002f9p-1, -0x1.15b9a62d60141p-55},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5facep-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.8999ba9c84fbap-2, 0x1.c1fef1753c7bfp-59, 0x1.d8aaa28fd6bf6p-1, -0x1.d74eb5f28a765p-55},
    {0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57},
    {0x1.90f94d07e4ce8p-2, 0x1.32c8fb2f2ea25p-56, 0x1.d71d5887967eep-1, -0x1.516e003d9dd64p-58},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e404p-1, -0x1.76236434bec37p-55},
    {0x1.98529b9027235p-2, -0x1.70c0c231d4808p-56, 0x1.d588b20c6846ep-1, -0x1.bef54b0f32a77p-55},
    {0x1.9bfce02e8051p-2, 0x1.09e39a320b0a4p-56, 0x1.d4bb9e1c619ep-1, 0x1.f34bb77858f61p-55},
    {0x1.9fa588d01ba55p-2, -0x1.6aa35ae5de16ap-59, 0x1.d3ecb570e3e87p-1, 0x1.8b4d9843b2bf5p-55},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.a6f1f77c1718ap-2, 0x1.e7b0a3486494fp-56, 0x1.d2496924f9ac7p-1, 0x1.f17673d6927ffp-55},
    {0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.d1750727d94fp-1, 0x1.0d52b1ec1a48ep-55},
    {0x1.ae37ca626888ap-2, 0x1.2d294cf918262p-57, 0x1.d09ed3b5d8937p-1, 0x1.a8d847bc2c5bbp-55},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {0x1.b576e46bce0e6p-2, 0x1.beb8a2f9cde89p-56, 0x1.ceecfbcdd4213p-1, 0x1.b682a76d7e904p-60},
    {0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55},
    {0x1.bcaf289be92ddp-2, 0x1.8b06e5fb8daacp-56, 0x1.cd33e83449b34p-1, 0x1.61068cd16da9fp-57},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa6p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.c3e07a11b2c6ep-2, -0x1.76c26153de447p-57, 0x1.cb739fcd8563cp-1, -0x1.7e793b55ea6a2p-55},
    {0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57},
    {0x1.cb0abc07ee997p-2, -0x1.2d6ebfce7c05p-56, 0x1.c9ac299aa677fp-1, 0x1.7560844703578p-55},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {0x1.d22dd1d59e5a4p-2, -0x1.3a439e78d544p-57, 0x1.c7dd8cb9835c3p-1, -0x1.dd23c3aa785f7p-55},
    {0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55},
    {0x1.d9499eee7456bp-2, 0x1.40792a7dee83cp-59, 0x1.c607d0648d2c1p-1, -0x1.2169fa0e8ce47p-56},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57},
    {0x1.e05e06e345a5dp-2, 0x1.0f838535e3a93p-57, 0x1.c42afbf2b2c93p-1, -0x1.f2a77b07f14e6p-57},
    {0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5cp-55},
    {0x1.e76aed627be4ep-2, 0x1.8937d7fe3f57fp-56, 0x1.c24716d7437f3p-1, -0x1.4874850e5d927p-56},
    {0x1.eaee8744b05fp-2, -0x1.789b43c9b027cp-58, 0x1.c1528065b7d5p-1, -0x1.892111312e828p-55},
    {0x1.ee703638867dap-2, -0x1.3872f1aaf5cbdp-56, 0x1.c05c28a1d1369p-1, 0x1.f9a1ac93aee95p-55},
    {0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55},
    {0x1.f56dc5504b742p-2, 0x1.a18434fc65e8p-56, 0x1.be6a38fe1236ap-1, 0x1.fdab7587b02acp-56},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.fc637eb397bb8p-2, 0x1.d8f507b2ea243p-56, 0x1.bc714fb3c2766p-1, 0x1.eb19c8a06c31p-56},
    {0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56},
    {0x1.01a8a345c7871p-1, 0x1.a6deb08435eep-55, 0x1.ba7174a6847dep-1, -0x1.defb28953f676p-60},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58},
    {0x1.051b80908da4ap-1, 0x1.f7686b96f8f0ep-57, 0x1.b86aafd5c1d79p-1, 0x1.a6cc07549db15p-55},
    {0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55},
    {0x1.088a496eada47p-1, 0x1.e07780127666dp-56, 0x1.b65d095c8b12ep-1, 0x1.1d33cb4db26bdp-56},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58},
    {0x1.0bf4f02508a1cp-1, 0x1.da0ced695fe44p-57, 0x1.b44889717757cp-1, 0x1.b17c0070c2815p-61},
    {0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55},
    {0x1.0f5b670908515p-1, 0x1.a7ed13e5fbb05p-56, 0x1.b22d3866838c8p-1, -0x1.6e9a5f4ff5b7ep-59},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {0x1.12bda080d5abcp-1, 0x1.d3a97fee7e959p-55, 0x1.b00b1ea8f10dep-1, -0x1.958d71955fb3fp-55},
    {0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.aef78930bd275p-1, -0x1.f836279746f94p-56},
    {0x1.161b8f038f54ep-1, -0x1.c5ee5cde48178p-58, 0x1.ade244c123f9fp-1, 0x1.8d3fc4dfa0f9cp-55},
    {0x1.17c8e5f2eedbp-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.197525197fbefp-1, 0x1.810a2d8e3468ap-57, 0x1.abb2b352810eep-1, 0x1.db59f6f843f91p-55},
    {0x1.1b204acb02fddp-1, -0x1.f190c70cbb5fep-58, 0x1.aa98688308913p-1, -0x1.b83d607cd5074p-63},
    {0x1.1cca555c5309bp-1, -0x1.fc53db3120a84p-58, 0x1.a97c731b4b1d2p-1, 0x1.1245d6144e0cdp-56},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {0x1.201b12774c9b6p-1, -0x1.d31fe293d1034p-59, 0x1.a73f8cf4800e8p-1, -0x1.c372ed4bdefbfp-57},
    {0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55},
    {0x1.23674f277c73cp-1, 0x1.87167f61285ffp-56, 0x1.a4fc09d1b5825p-1, -0x1.4cce741fb33a5p-55},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.26aefe3bf437cp-1, -0x1.657b40100c3a6p-60, 0x1.a2b1f2c0f4ffp-1, 0x1.c9fe748eedc9cp-56},
    {0x1.28511c917a067p-1, -0x1.01df1d9a16b7p-55, 0x1.a18a729aee445p-1, 0x1.95e25736c0358p-60},
    {0x1.29f21295fbf51p-1, -0x1.6bd333b0b0cbbp-55, 0x1.a06150ea97ba3p-1, 0x1.bc4a6cdcbf214p-55},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216abp-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {0x1.2d307f29469cfp-1, 0x1.ba5fe5f921e0bp-56, 0x1.9e0a2d9121f73p-1, -0x1.5e7ba2bd64f0ap-56},
    {0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55},
    {0x1.306a36fc26359p-1, -0x1.21305ba6473abp-55, 0x1.9bac92111dfcep-1, 0x1.0ce9c6f353e9ap-55},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.339f2d27bfc05p-1, -0x1.ddf4717254e6fp-55, 0x1.994887e0f6a3fp-1, 0x1.0be6cea471d02p-56},
    {0x1.3537db9be0367p-1, 0x1.b327e7af040fp-57, 0x1.98141c42e131p-1, 0x1.d1ff80488f08dp-55},
    {0x1.36cf54d83ed56p-1, 0x1.6e1f20c8b5b7dp-57, 0x1.96de1890d17cep-1, 0x1.caa25dc8e6991p-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {0x1.39faa14d08f31p-1, -0x1.cd164b88ce902p-57, 0x1.946d4dca688fcp-1, 0x1.02c6f2978af1dp-55},
    {0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07ap-56, 0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55},
    {0x1.3d2105d8f07fep-1, 0x1.1602a42d4b3d4p-57, 0x1.91f63150e3b52p-1, -0x1.80bd33fb3df2ep-57},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fcp-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.404275e2677f7p-1, -0x1.f859aade89fd2p-56, 0x1.8f78cd00b1899p-1, -0x1.d5d3da9ac3dd3p-58},
    {0x1.41d14e4ba679p-1, 0x1.4608fd287ecf5p-55, 0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57},
    {0x1.435ee4e3b1f86p-1, 0x1.fd05667361565p-55, 0x1.8cf52acf5ffcp-1, 0x1.eb45b71ac7cc5p-56},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55},
    {0x1.4676466b180b9p-1, 0x1.d4f2a623cabd3p-56, 0x1.8a6b54cb74779p-1, 0x1.754938eccac38p-55},
    {0x1.48000e431159fp-1, -0x1.b194a7463ed1p-55, 0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55},
    {0x1.49888e1b17ba8p-1, 0x1.85f236b9ef692p-56, 0x1.87db551c43a98p-1, 0x1.cc790421e159ap-58},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.4c95afaa965d9p-1, 0x1.99f87b905eef7p-55, 0x1.85453601c8e3ep-1, -0x1.8826853e7560ap-57},
    {0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.83f7dde701cap-1, -0x1.152cf609bc6e8p-59},
    {0x1.4f9d9ee511c85p-1, 0x1.2ed6c74c625f7p-55, 0x1.82a901d47d1dcp-1, 0x1.7cbb4128c4c1ep-55},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {0x1.52a04faad11b6p-1, 0x1.07d7bd78bcb9cp-55, 0x1.8006c3052d917p-1, 0x1.aa8fb560a8d95p-55},
    {0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58},
    {0x1.559db5f115436p-1, -0x1.7229f7edd605p-56, 0x1.7d5e841cd1f93p-1, 0x1.ba5492fa6d189p-58},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.5895c5c24923bp-1, 0x1.b97f22c957c4fp-55, 0x1.7ab04fbc626b6p-1, 0x1.36a41f9c8150ap-55},
    {0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55},
    {0x1.5b88733e316d1p-1, -0x1.077c33cd5e751p-55, 0x1.77fc309cacd6ep-1, 0x1.a61550088db65p-58},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {0x1.5e75b29a1c1dfp-1, 0x1.c266e6544ba29p-55, 0x1.7542318e2a1fap-1, 0x1.da5b28e9eb3b9p-55},
    {0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57},
    {0x1.615d78210faddp-1, -0x1.e3827d0c03315p-56, 0x1.72825d78d2dd2p-1, -0x1.5c7ee90b400a9p-55},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.643fb833f9e07p-1, -0x1.4a1c5cd0442cdp-57, 0x1.6fbcbf5bf3ba2p-1, 0x1.eaec3811b3b5dp-55},
    {0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55},
    {0x1.671c6749de429p-1, -0x1.57b95de1e1fdfp-55, 0x1.6cf1624e01782p-1, 0x1.d2f32a51e82e8p-56},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {0x1.69f379f0044d7p-1, 0x1.d89d29f8584f8p-55, 0x1.6a20517c6c95p-1, 0x1.a6fd059b9724cp-55},
    {0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55},
};

} // namespace rangeconv::double_double
