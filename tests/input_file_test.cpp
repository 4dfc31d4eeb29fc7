/*
 * Checks how InputFile turns raw bytes into lines, using small files written for each test. The
 * fixture writes the bytes, and the tests compare what eof() and readLine() then give. Two tables
 * drive most checks, one for line ends and special bytes, the other for the length bound and its
 * error. The remaining tests go step by step, where the order of eof() and readLine() matters, or
 * open a path that cannot be read.
 */
#include "conversion/errors.h"
#include "conversion/input_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;

// Each test writes its bytes into a folder of its own, removed afterwards.
class InputFileTest : public testing::Test {
  protected:
    // Every call uses the same file name, so read one content before writing the next.
    std::string write(const std::string& bytes) { return dir_.write("input.dat", bytes); }

    static Lines readAll(const std::string& path) {
        InputFile in(path, "range file");
        Lines lines;
        // At the end readLine() gives an empty line instead of failing, so only eof() can stop
        // this loop.
        while (!in.eof())
            lines.push_back(in.readLine());
        return lines;
    }

    ScratchDir dir_{"rangeconv_input"};
};

struct LineCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// Test names carry the row name; the raw bytes of a row say nothing.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// LF ends a line, a CR is dropped wherever it stands, and byte 0x1A ends the whole input:
// "1\r\r\n2" gives "1" and "2". Literals are split after \x1a because a following digit would join
// the hex escape. The NUL row passes its length, 7, because a plain C string would stop at the
// first NUL.
const LineCase kLineCases[] = {
    {"EmptyFile", "", {}},
    {"CrLf", "60\r\n120\r\n", {"60", "120"}},
    {"Lf", "60\n120\n", {"60", "120"}},
    {"MixedEnds", "1\r\n2\n3\r\n", {"1", "2", "3"}},
    {"LastLineWithoutEnd", "1\r\n2", {"1", "2"}},
    {"EmptyLines", "\r\n\n\r\n", {"", "", ""}},
    {"EmptyLineInside", "1\n\n2\n", {"1", "", "2"}},
    {"TrailingEmptyLine", "1\r\n\r\n", {"1", ""}},
    {"LoneCrDropped", "1\r2\r\n", {"12"}},
    {"LoneCrAtEnd", "12\r", {"12"}},
    {"CrBeforeCrLf", "1\r\r\n2", {"1", "2"}},
    {"CtrlZAfterLine",
     "1\r\n\x1a"
     "2\r\n",
     {"1"}},
    {"CtrlZInsideLine",
     "12\x1a"
     "34\r\n5\r\n",
     {"12"}},
    {"CtrlZFirst",
     "\x1a"
     "1\r\n",
     {}},
    {"CtrlZAfterLoneCr", "1\r\x1a\n2", {"1"}},
    {"NulKept", std::string("a\0b\r\n\0\n", 7), {std::string("a\0b", 3), std::string("\0", 1)}},
    {"EightBitKept", "\x80\xB0\xE9\xFF\r\n", {"\x80\xB0\xE9\xFF"}},
    {"BlanksKept", "  120 \r\n", {"  120 "}},
};

class LineRules : public InputFileTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineRules, Lines) {
    EXPECT_EQ(readAll(write(GetParam().bytes)), GetParam().lines);
}

// The row name becomes part of the test name, so it must be unique within the table and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, LineRules, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bound counts the line's own bytes: a dropped CR or the line end is not part of it.
struct BoundCase {
    const char* name;
    std::string bytes;
    std::size_t longLine; ///< 0: every line is read
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kAtBound(kMaxLineLength, '7');

// AtBoundWithLoneCrs adds three CRs to a line of exactly kMaxLineLength bytes and is still
// accepted. OneAboveOnThirdLine expects 3 because the empty second line is numbered too.
const BoundCase kBoundCases[] = {
    {"OneBelow", kAtBound.substr(1) + "\r\n2", 0},
    {"AtBound", kAtBound + "\r\n2", 0},
    {"AtBoundLastWithoutEnd", "1\n" + kAtBound, 0},
    {"AtBoundWithLoneCrs", "\r" + kAtBound + "\r\r\n", 0},
    {"OneAbove", kAtBound + "7\r\n2", 1},
    {"OneAboveOnThirdLine", "1\r\n\r\n" + kAtBound + "7", 3},
    {"NoLineEndAtAll", std::string(3 * kMaxLineLength, '\0'), 1},
};

class LineBound : public InputFileTest, public testing::WithParamInterface<BoundCase> {};

TEST_P(LineBound, LongerLineStopsTheReading) {
    const std::string path = write(GetParam().bytes);
    if (GetParam().longLine == 0) {
        // The search accepts kMaxLineLength - 1 bytes so that it also covers the OneBelow row.
        const Lines lines = readAll(path);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.size() >= kMaxLineLength - 1;
        }));
        return;
    }
    try {
        readAll(path);
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
        // The bound is spelled out as a number here, so changing kMaxLineLength means changing
        // this text.
        EXPECT_EQ(e.message(), "Line " + std::to_string(GetParam().longLine) +
                                   " is longer than 1048576 bytes: not a range file");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBound, testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputFileTest, LongLineReadWhole) {
    const std::string longLine(200'000, '7');
    EXPECT_EQ(readAll(write("1\r\n" + longLine + "\r\n2")), (Lines{"1", longLine, "2"}));
}

// Line ends, dropped CRs and the end marker landing on either side of a read buffer's edge.
TEST_F(InputFileTest, MarkersAroundBufferEdges) {
    // The byte after the body stands at offset n. With n = 4095 a CR is the last byte of a
    // 4096-byte block and its LF the first of the next; with 4096 both fall into the next block.
    for (std::size_t n : {4095u, 4096u, 8191u, 65534u, 65535u, 65536u, 65537u}) {
        SCOPED_TRACE(n);
        const std::string body(n, 'y');
        EXPECT_EQ(readAll(write(body + "\r\nz")), (Lines{body, "z"}));
        EXPECT_EQ(readAll(write(body + "\rw\n")), (Lines{body + "w"}));
        EXPECT_EQ(readAll(write(body + "\x1a" + "after\r\n")), (Lines{body}));
        EXPECT_EQ(readAll(write(body + "\n\n")), (Lines{body, ""}));
    }
}

TEST_F(InputFileTest, ReadAtEndGivesEmptyLine) {
    InputFile in(write("1\r\n"), "range file");
    ASSERT_FALSE(in.eof());
    EXPECT_EQ(in.readLine(), "1");
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(in.readLine(), "");
    EXPECT_TRUE(in.eof());
}

TEST_F(InputFileTest, EofDoesNotConsume) {
    InputFile in(write("ab\r\ncd"), "range file");
    EXPECT_FALSE(in.eof());
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.readLine(), "ab");
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.readLine(), "cd");
    EXPECT_TRUE(in.eof());
}

TEST_F(InputFileTest, ReusedLineIsReplaced) {
    InputFile in(write("a\r\n\r\nbc"), "range file");
    std::string line = "previous text";
    // This overload fills the caller's string, so the empty second line must clear the "a" left by
    // the first.
    in.readLine(line);
    EXPECT_EQ(line, "a");
    in.readLine(line);
    EXPECT_EQ(line, "");
    in.readLine(line);
    EXPECT_EQ(line, "bc");
}

TEST_F(InputFileTest, MissingFile) {
    const std::string path = (dir_.path() / "d012.dat").string();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_THROW((InputFile{path, "range file"}), InputOutputError);
}

TEST_F(InputFileTest, UnreadableFile) {
    // A folder opens on some systems but cannot be read as data.
    EXPECT_THROW(
        {
            InputFile in(dir_.path().string(), "range file");
            while (!in.eof())
                in.readLine();
        },
        InputOutputError);
}

} // namespace
} // namespace rangeconv
