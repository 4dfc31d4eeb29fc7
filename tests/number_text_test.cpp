/*
 * Checks the number formatting, coordinate projection and text parsing of rangeconv, row by row,
 * against exact strings and values. Numbers go through Num alone first. Home positions then go
 * through project and the two text functions, and through getcoord and getGEcoord, which must
 * append the same texts to one output. Parsing is checked in both directions: accepted texts by
 * value, refused ones by exception type and full message. The tables feed gtest's parameterized
 * suites, and one fixture swaps the global locale and has to put it back.
 */
#include "conversion/errors.h"
#include "conversion/number_text.h"
#include "conversion/output_text.h"
#include "conversion/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <ostream>
#include <string>

namespace rangeconv {
namespace {

struct NumCase {
    const char* name;
    double value;
    const char* text;
};

// Test names carry the row name; the raw bytes of a row say nothing.
void PrintTo(const NumCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows settle three things: fifteen significant digits, no trailing zeros, and the choice
// between fixed and E form. Fixed form runs from 0.0001 to below 1E15, and the choice is made
// after rounding. So 999999999999999.6 becomes 1E15, and a value a hair below 0.0001 is written as
// "0.0001", not as "1E-4". The nextafter rows give the largest double below 10 and below 1, whose
// run of nines must carry into a new digit. Negative zero loses its sign.
const NumCase kNumCases[] = {
    {"Zero", 0.0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"WholeNumber", 60.0, "60"},
    {"TrailingZerosOfIntegerPart", 1500.0, "1500"},
    {"HalfDegree", 49.5, "49.5"},
    {"NegativeFraction", -0.25, "-0.25"},
    {"RoundedToFifteenDigits", 48.99279513007906, "48.9927951300791"},
    {"RoundsDown", 135.06449582576704, "135.064495825767"},
    {"OneThird", 1.0 / 3.0, "0.333333333333333"},
    {"TwoThirdsRoundsUp", 2.0 / 3.0, "0.666666666666667"},
    {"TenthHasNoBinaryNoise", 0.1, "0.1"},
    {"CarryIntoNewDigit", std::nextafter(10.0, 0.0), "10"},
    {"CarryToOne", std::nextafter(1.0, 0.0), "1"},
    {"SmallestFixed", 0.0001, "0.0001"},
    {"FixedWithLeadingZeros", -0.00012345, "-0.00012345"},
    {"CarryFromScientificIntoFixed", 0.00009999999999999999, "0.0001"},
    {"JustBelowFixed", 0.000099, "9.9E-5"},
    {"ScientificSingleDigit", 5E-5, "5E-5"},
    {"ScientificNegative", -5E-5, "-5E-5"},
    {"ScientificOneDigitExponent", 1E-5, "1E-5"},
    {"ScientificManyDigits", 1.2345678901234567E-10, "1.23456789012346E-10"},
    {"ScientificThreeDigitExponent", 1.5E-300, "1.5E-300"},
    {"LargestFixed", 999999999999999.0, "999999999999999"},
    {"FixedPaddedWithZeros", 1E14, "100000000000000"},
    {"FixedRoundsLastIntegerDigit", 123456789012345.6, "123456789012346"},
    {"FixedFractionCut", 1234567890.12345678, "1234567890.12346"},
    {"TenToTheFifteenIsScientific", 1E15, "1E15"},
    {"CarryIntoScientific", 999999999999999.6, "1E15"},
    {"ScientificLarge", 2.5E20, "2.5E20"},
    {"ScientificLargeNegative", -2.5E20, "-2.5E20"},
    {"ScientificLargeRounded", 1234567890123456789.0, "1.23456789012346E18"},
    {"LargestDouble", 1.7976931348623157E308, "1.79769313486232E308"},
};

class NumTest : public testing::TestWithParam<NumCase> {};

TEST_P(NumTest, GeneralFormatFifteenDigits) {
    EXPECT_EQ(Num(GetParam().value), GetParam().text);
}

// The row name becomes the test's name, so gtest needs it unique within the table and made of
// letters, digits or underscores. The same holds for the other tables below.
INSTANTIATE_TEST_SUITE_P(Cases, NumTest, testing::ValuesIn(kNumCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr double kDefaultLat = 48.49279513007906;
constexpr double kDefaultLon = 135.06449582576704;

// k is a bearing in whole degrees and d a distance of which 60 make one degree of latitude. The
// first string is latitude then longitude, the second longitude, latitude and a fixed 75 with a
// blank at the end.
struct CoordCase {
    const char* name;
    HomePosition home;
    std::int32_t k;
    std::int32_t d;
    const char* outline;
    const char* tuple;
};

void PrintTo(const CoordCase& c, std::ostream* os) {
    *os << c.name;
}

// Latitude moves by d / 60 * cos(k), longitude by d / 60 * sin(k) divided by the cosine of the
// home latitude. From 60 north, bearing 90 and distance 60 give 1 / cos(60) = 2 degrees, hence
// "60+2". From 10 north the same step is 1.0154 degrees and takes 179.5 to 180.515. Results past
// 180 or 90 degrees are kept as they are, and a negative distance goes the opposite way.
const CoordCase kCoordCases[] = {
    {"DefaultHomeNorth",
     {kDefaultLat, kDefaultLon},
     0,
     30,
     "48.9927951300791+135.064495825767",
     "135.064495825767,48.9927951300791,75 "},
    {"DefaultHomeEast",
     {kDefaultLat, kDefaultLon},
     90,
     60,
     "48.4927951300791+136.573441861649",
     "136.573441861649,48.4927951300791,75 "},
    {"DefaultHomeNoDistance",
     {kDefaultLat, kDefaultLon},
     123,
     0,
     "48.4927951300791+135.064495825767",
     "135.064495825767,48.4927951300791,75 "},
    {"RoundHomeNorth", {48.5, 135.0}, 0, 60, "49.5+135", "135,49.5,75 "},
    {"EastAtSixtyNorth", {60.0, 0.0}, 90, 60, "60+2", "2,60,75 "},
    {"ZeroLongitudeHasPlus", {51.5, 0.0}, 0, 0, "51.5+0", "0,51.5,75 "},
    {"NorthAlongZeroMeridian", {51.5, 0.0}, 0, 60, "52.5+0", "0,52.5,75 "},
    {"NegativeLongitude", {51.5, -0.25}, 200, 0, "51.5-0.25", "-0.25,51.5,75 "},
    {"SouthernHemisphere",
     {-33.9461, 151.1772},
     180,
     60,
     "-34.9461+151.1772",
     "151.1772,-34.9461,75 "},
    {"NegativeDistance",
     {48.5, 135.0},
     3,
     -5,
     "48.4167808721038+134.993418053531",
     "134.993418053531,48.4167808721038,75 "},
    {"LongitudeNotWrapped", {60.0, 179.0}, 90, 60, "60+181", "181,60,75 "},
    {"LatitudeNotClamped", {89.5, 0.0}, 0, 60, "90.5+0", "0,90.5,75 "},
    {"CosineOfHomeLatitude",
     {10.0, 179.5},
     90,
     60,
     "10+180.515426611886",
     "180.515426611886,10,75 "},
};

class CoordTest : public testing::TestWithParam<CoordCase> {};

TEST_P(CoordTest, BothForms) {
    const CoordCase& c = GetParam();
    const GeoPoint p = project(c.k, c.d, c.home);
    EXPECT_EQ(outlineCoordText(p), c.outline);
    EXPECT_EQ(kmlTupleText(p), c.tuple);
}

// Both calls append to the same output, so this also pins that each one ends its text with a
// single CR LF and leaves what was there before untouched.
TEST_P(CoordTest, AppendedAsOneLine) {
    const CoordCase& c = GetParam();
    StringOutput out;
    getcoord(out, c.home, c.k, c.d);
    getGEcoord(out, c.home, c.k, c.d);
    EXPECT_EQ(out.text(), std::string(c.outline) + "\r\n" + c.tuple + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CoordTest, testing::ValuesIn(kCoordCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormCase {
    const char* name;
    GeoPoint point;
    const char* outline;
    const char* tuple;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// These points skip the projection, to reach values that are awkward to get from a home and a
// bearing. In the first string the minus of a negative longitude is also the separator, as in
// "5E-5-5E-5", while zero or a positive longitude needs a plus. Negative zero has its sign bit set
// but must still get the plus, so the sign can't be taken from that bit.
const FormCase kFormCases[] = {
    {"TinyValuesScientific", {5E-5, -5E-5}, "5E-5-5E-5", "-5E-5,5E-5,75 "},
    {"TinyPositiveLongitude", {51.5, 1E-5}, "51.5+1E-5", "1E-5,51.5,75 "},
    {"LatitudeNeverSigned", {-33.5, -70.25}, "-33.5-70.25", "-70.25,-33.5,75 "},
    {"NegativeZeroLongitude", {51.5, -0.0}, "51.5+0", "0,51.5,75 "},
};

class FormTest : public testing::TestWithParam<FormCase> {};

TEST_P(FormTest, Texts) {
    EXPECT_EQ(outlineCoordText(GetParam().point), GetParam().outline);
    EXPECT_EQ(kmlTupleText(GetParam().point), GetParam().tuple);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormTest, testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sine of a full circle leaves a tiny residue, but beside a longitude of 135 it disappears
// within fifteen digits, so both texts agree. From a home on the zero meridian it would stay
// visible, which SineResidueOnZeroMeridianIsScientific relies on.
TEST(Projection, FullCircleRepeatsNorth) {
    const HomePosition home{kDefaultLat, kDefaultLon};
    EXPECT_EQ(outlineCoordText(project(360, 30, home)), outlineCoordText(project(0, 30, home)));
    EXPECT_EQ(kmlTupleText(project(360, 30, home)), kmlTupleText(project(0, 30, home)));
}

TEST(Projection, DegreeHasTheBitsTheX87GivesItsLiteral) {
    const ExtendedParts degree = decompose(kDegree);
    EXPECT_FALSE(degree.negative);
    // 0x3ff9 is the biased exponent, 16383 the bias, and 63 more come off because the significand
    // is taken as a 64-bit integer and not as a number between 1 and 2. That gives -69, and the
    // significand below times 2 to the power -69 is about 0.0174533.
    EXPECT_EQ(degree.exponent, 0x3ff9 - 16383 - 63);
    EXPECT_EQ(degree.significand, 0x8efa351294e9c8aeu);
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
    // The constant above, from the processor itself.
    const long double literal = 0.017453292519943295769L;
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    // An x87 long double holds ten bytes of value, first the 64-bit significand and then sign and
    // exponent in 16 bits; the rest of the object is padding. Comparing just these ten bytes keeps
    // the padding out of the result. The sign is the top bit of the second part, so 0x3ff9 also
    // shows a positive number.
    std::memcpy(&significand, &literal, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&literal) + 8, 2);
    EXPECT_EQ(signExponent, 0x3ff9);
    EXPECT_EQ(significand, 0x8efa351294e9c8aeu);
#endif
}

TEST(Projection, SineResidueOnZeroMeridianIsScientific) {
    // pi in extended precision is not pi, so due south and the full circle leave a trace of
    // longitude that must still be written, not rounded away to "0".
    const HomePosition home{51.5, 0.0};
    for (std::int32_t k : {180, 360}) {
        SCOPED_TRACE(k);
        const GeoPoint p = project(k, 60, home);
        EXPECT_NE(p.lon, 0.0);
        EXPECT_LT(std::fabs(p.lon), 0.0001);
        // With the bearing angle in extended precision the residue is near 1E-19; an angle
        // rounded to double would leave one near 1E-16.
        EXPECT_LT(std::fabs(p.lon), 1E-17);
        const std::string text = Num(p.lon);
        EXPECT_NE(text.find("E-"), std::string::npos) << text;
    }
}

// A user locale with a decimal comma must not leak into the number texts.
struct CommaDecimal : std::numpunct<char> {
    // With these three overrides a stream that follows the global locale would write 1234567.5 as
    // "1.234.567,5", so both the decimal sign and the grouping would show up in a text.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class CommaLocale : public testing::Test {
  protected:
    void SetUp() override {
        // The new locale takes ownership of the facet and deletes it with its last user, so there
        // is no delete here. std::locale::global hands back the locale it replaces, which is kept
        // because the setting holds for the whole process and would otherwise reach the tests that
        // run later.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }
    void TearDown() override { std::locale::global(previous_); }

  private:
    std::locale previous_;
};

TEST_F(CommaLocale, TextsKeepPoint) {
    EXPECT_EQ(Num(1234567.5), "1234567.5");
    EXPECT_EQ(Num(2.5E20), "2.5E20");
    EXPECT_EQ(outlineCoordText(project(0, 30, {kDefaultLat, kDefaultLon})),
              "48.9927951300791+135.064495825767");
    // Reading has to ignore the locale too: under it the point is the grouping sign and no longer
    // the decimal one.
    EXPECT_EQ(parseDecimal("48.5"), 48.5);
    EXPECT_EQ(parseInteger("1234"), 1234);
}

struct IntegerCase {
    const char* name;
    const char* text;
    std::int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << c.name;
}

// Blanks may come before the sign but not after it, and leading zeros don't make the number octal.
// The last rows sit exactly on both ends of the 32-bit range; kBadIntegers holds their neighbours
// one step outside.
const IntegerCase kIntegers[] = {
    {"Plain", "120", 120},
    {"Zero", "0", 0},
    {"LeadingBlanks", "  120", 120},
    {"LeadingZeros", "007", 7},
    {"Plus", "+5", 5},
    {"Minus", "-5", -5},
    {"BlanksThenSign", "  -7", -7},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", INT32_MIN},
    {"LargestWithPlus", " +2147483647", 2147483647},
};

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, Accepted) {
    EXPECT_EQ(parseInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerTest, testing::ValuesIn(kIntegers),
                         [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    std::string text;
    // A row with two entries gets its quoted form from this initializer. It may read text because
    // members are initialized in the order of declaration, so text has to stay above it.
    std::string quoted = text; ///< as the message shows it
};

void PrintTo(const RejectedCase& c, std::ostream* os) {
    *os << c.name;
}

// Message check that names both the type and the exact wording.
template <class Parse>
void expectRejected(Parse parse, const std::string& text, const std::string& message) {
    // Returning normally is a failure, and so is an exception of another type: it isn't caught
    // here and gtest reports it against the test.
    try {
        parse(text);
        ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), message);
    }
}

// Control characters are shown in the message as \x and two hex digits, so a tab before 5 reads
// "\x095", that is \x09 and then 5. The byte 0xB0 is shown unchanged. EmbeddedNul gives its length
// of 4 because the constructor would otherwise stop at the NUL, and its literal is split so that
// the 3 isn't taken into the octal escape.
const RejectedCase kBadIntegers[] = {
    {"Empty", ""},
    {"OnlyBlanks", "   "},
    {"TrailingBlank", "120 "},
    {"LeadingTab", "\t5", "\\x095"},
    {"Letter", "12a"},
    {"Decimal", "1.0"},
    {"Grouped", "1,000"},
    {"BlankAfterSign", "- 5"},
    {"SignOnly", "+"},
    {"TwoSigns", "+-5"},
    {"DollarHex", "$1A"},
    {"CHex", "0x1A"},
    {"AboveLargest", "2147483648"},
    {"BelowSmallest", "-2147483649"},
    {"FarTooLong", "99999999999999999999"},
    {"EightBit", "12\xB0"},
    {"EmbeddedNul",
     std::string("12\0"
                 "3",
                 4),
     "12\\x003"},
};

class BadIntegerTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(BadIntegerTest, Rejected) {
    const std::string& text = GetParam().text;
    expectRejected([](const std::string& t) { return parseInteger(t); }, text,
                   "'" + GetParam().quoted + "' is not a valid integer value");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadIntegerTest, testing::ValuesIn(kBadIntegers),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecimalCase {
    const char* name;
    const char* text;
    double value;
};

void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << c.name;
}

// Unlike integers, decimals may have blanks after them as well as before. The values are compared
// with EXPECT_EQ, without tolerance, so parsing has to arrive at the same double as the compiler
// does for the literal.
const DecimalCase kDecimals[] = {
    {"Latitude", "48.49279513007906", 48.49279513007906},
    {"Whole", "135", 135.0},
    {"Negative", "-33.9461", -33.9461},
    {"Plus", "+1.5", 1.5},
    {"LeadingBlank", " 12.5", 12.5},
    {"TrailingBlanks", "12.5  ", 12.5},
    {"BlanksAround", "  440  ", 440.0},
    {"TypedWithZeros", "48.5000", 48.5},
    {"Exponent", "1.5E3", 1500.0},
    {"LowerExponent", "1.5e3", 1500.0},
    {"NegativeExponent", "2E-2", 0.02},
    {"SignedExponent", "-1.5E+3", -1500.0},
};

class ParseDecimalTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTest, Accepted) {
    EXPECT_EQ(parseDecimal(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseDecimalTest, testing::ValuesIn(kDecimals),
                         [](const auto& info) { return std::string(info.param.name); });

// Several of these, such as inf, nan and 0x1A, are numbers to strtod, so handing the text straight
// to it would accept them. A started exponent needs digits, and a lone point or sign is no number.
const RejectedCase kBadDecimals[] = {
    {"Comma", "48,49"},
    {"Empty", ""},
    {"OnlyBlanks", "     "},
    {"Inf", "inf"},
    {"InfUpper", "INF"},
    {"Infinity", "infinity"},
    {"Nan", "nan"},
    {"Hex", "0x1A"},
    {"HexFloat", "0x1p3"},
    {"ExponentWithoutDigits", "1.5E"},
    {"ExponentSignOnly", "1e+"},
    {"Word", "abc"},
    {"TwoPoints", "1.2.3"},
    {"TwoSigns", "--1"},
    {"InnerBlank", "1 2"},
    {"PointOnly", "."},
    {"SignOnly", "+"},
    {"GroupedThousands", "1,000.5"},
};

class BadDecimalTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(BadDecimalTest, Rejected) {
    const std::string& text = GetParam().text;
    expectRejected([](const std::string& t) { return parseDecimal(t); }, text,
                   "'" + text + "' is not a valid floating point value");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDecimalTest, testing::ValuesIn(kBadDecimals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rangeconv
