/*
 * Runs one table of local times through fileStamp and kmlStamp and compares both results with the
 * texts in the same row. Each row becomes a test of its own.
 */
#include "conversion/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace rangeconv {
namespace {

struct StampCase {
    const char* name;
    LocalDateTime time;
    std::string file; // dd-yy-yyyy_hh-nn-ss
    std::string kml;  // dd.yy.yyyy_hh:nn:ss
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is reported by its name.
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

// The middle field is the two-digit year: there is no month in these stamps.
const StampCase kStamps[] = {
    {"Afternoon", {2013, 6, 21, 14, 5, 33}, "21-13-2013_14-05-33", "21.13.2013_14:05:33"},
    {"SingleDigitsPadded", {2009, 1, 2, 3, 4, 5}, "02-09-2009_03-04-05", "02.09.2009_03:04:05"},
    {"Midnight", {2000, 12, 31, 0, 0, 0}, "31-00-2000_00-00-00", "31.00.2000_00:00:00"},
    {"LastSecond", {2026, 12, 22, 23, 59, 59}, "22-26-2026_23-59-59", "22.26.2026_23:59:59"},
    {"ShortYearPadded", {999, 6, 21, 14, 5, 33}, "21-99-0999_14-05-33", "21.99.0999_14:05:33"},
};

class StampTest : public testing::TestWithParam<StampCase> {};

TEST_P(StampTest, Patterns) {
    EXPECT_EQ(fileStamp(GetParam().time), GetParam().file);
    EXPECT_EQ(kmlStamp(GetParam().time), GetParam().kml);
}

// The row name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StampTest, testing::ValuesIn(kStamps),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rangeconv
