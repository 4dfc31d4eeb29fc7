#include "survey/sbs_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace rangeconv::survey {
namespace {

// A line as the scanner handed it: where in the block, its bytes, its commas' places.
struct Found {
    std::size_t offset = 0;
    std::string text;
    std::vector<std::uint32_t> commas;
    bool operator==(const Found&) const = default;
};

std::string describe(const std::vector<Found>& lines) {
    std::string out;
    for (const Found& f : lines) {
        out += "@" + std::to_string(f.offset) + " " + std::to_string(f.text.size()) + " bytes:";
        for (const std::uint32_t c : f.commas)
            out += " " + std::to_string(c);
        out += "\n";
    }
    return out;
}

std::vector<std::uint32_t> placesOf(const SbsLine& line) {
    std::vector<std::uint32_t> places(line.commaCount + 1);
    EXPECT_EQ(commaPlaces(line, places.data(), line.commaCount), line.commaCount);
    places.resize(line.commaCount);
    return places;
}

// The lines of text as the scanner finds them in a copy that ends where its allocation ends,
// so that a read past it is the address sanitizer's to see.
std::vector<Found> scanned(std::string_view text) {
    const auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    SbsLineScanner scanner;
    scanner.reset(std::string_view(block.get(), text.size()));
    std::vector<Found> lines;
    for (SbsLine line; scanner.next(line);) {
        Found f;
        f.offset = static_cast<std::size_t>(line.text.data() - block.get());
        f.text = std::string(line.text);
        f.commas = placesOf(line);
        lines.push_back(std::move(f));
    }
    return lines;
}

// The same, byte by byte: the lines end at each LF, and the text's end ends one too unless it
// follows an LF.
std::vector<Found> expected(std::string_view text) {
    std::vector<Found> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = std::min(text.find('\n', start), text.size());
        Found f;
        f.offset = start;
        f.text = std::string(text.substr(start, lf - start));
        for (std::size_t i = 0; i < f.text.size(); ++i)
            if (f.text[i] == ',')
                f.commas.push_back(static_cast<std::uint32_t>(i));
        lines.push_back(std::move(f));
        start = lf + 1;
    }
    return lines;
}

void expectScannedAsExpected(std::string_view text) {
    const std::vector<Found> want = expected(text);
    const std::vector<Found> got = scanned(text);
    if (got != want)
        ADD_FAILURE() << "expected\n" << describe(want) << "got\n" << describe(got);
}

TEST(SbsScan, Lines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Found> lines;
    };
    const std::string x63(63, 'x');
    const Case cases[] = {
        {"empty", "", {}},
        {"a line without an LF", "a,b", {{0, "a,b", {1}}}},
        {"a line end alone", "\n", {{0, "", {}}}},
        {"two line ends", "\n\n", {{0, "", {}}, {1, "", {}}}},
        {"an empty line between two", "a\n\nb", {{0, "a", {}}, {2, "", {}}, {3, "b", {}}}},
        {"the last LF ends no line", "a,\n", {{0, "a,", {1}}}},
        {"CR LF: the CR is the line's", "a,\r\nb\r\n", {{0, "a,\r", {1}}, {4, "b\r", {}}}},
        {"a comma last in the first chunk and first in the next",
         x63 + ",," + "\n",
         {{0, x63 + ",,", {63, 64}}}},
        {"an LF last in the first chunk", x63 + "\n,", {{0, x63, {}}, {64, ",", {0}}}},
        {"an LF first in the second chunk", x63 + ",\n,", {{0, x63 + ",", {63}}, {65, ",", {0}}}},
        {"bytes that are a comma or an LF but for the high bit",
         "\xac,\x8a\n-,\xac\n",
         {{0, "\xac,\x8a", {1}}, {4, "-,\xac", {1}}}},
        {"bytes one above a comma or an LF, after it",
         ",-\n\x0b,",
         {{0, ",-", {0}}, {3, "\x0b,", {1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Found> got = scanned(c.text);
        EXPECT_EQ(got, c.lines) << describe(got);
        EXPECT_EQ(expected(c.text), c.lines);
    }
}

// Every length of a text around the 64-byte chunks, lines of every length, commas and line
// ends at every place: the tails shorter than a chunk, the lines across a chunk's edge.
TEST(SbsScan, EveryLengthAroundTheChunks) {
    for (std::size_t length = 0; length <= 200; ++length) {
        for (const std::size_t lineLength : {std::size_t{1}, std::size_t{7}, std::size_t{63},
                                             std::size_t{64}, std::size_t{65}, std::size_t{95}}) {
            std::string text(length, 'x');
            for (std::size_t i = lineLength; i < length; i += lineLength + 1)
                text[i] = '\n';
            for (std::size_t i = 3; i < length; i += 5)
                if (text[i] != '\n')
                    text[i] = ',';
            SCOPED_TRACE(std::to_string(length) + " bytes, lines of " + std::to_string(lineLength));
            expectScannedAsExpected(text);
        }
    }
}

// Blocks of many lines, some of them longer than a window of the scan (a few kilobytes), now
// and then one as long as a log's block holds, of the bytes that matter and their neighbours.
// In every other block the LFs come at random too, several to a chunk.
TEST(SbsScan, RandomBlocksAsByteByByte) {
    std::mt19937 random(7);
    const char alphabet[] = {',',  ',', ',',    '\n',   'x',    '\r',
                             '\0', '-', '\x0b', '\xac', '\x8a', '\xff'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int lines = percent(random) * 3;
        for (int i = 0; i < lines; ++i) {
            const int kind = percent(random);
            const std::size_t length = kind == 0  ? 65537
                                       : kind < 6 ? 4000 + static_cast<std::size_t>(i) * 7 % 300
                                                  : static_cast<std::size_t>(i) * 37 % 190;
            for (std::size_t k = 0; k < length; ++k) {
                const char c = alphabet[pick(random)];
                text += c == '\n' && round % 2 == 0 ? 'y' : c;
            }
            // A line end, or on into the next line.
            if (percent(random) >= 10)
                text += '\n';
        }
        for (int tail = percent(random) % 10; tail > 0; --tail)
            text += alphabet[pick(random)];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) +
                     " bytes");
        expectScannedAsExpected(text);
        if (HasFailure())
            return;
    }
}

TEST(SbsScan, AScannerStartsAfreshOnEachBlock) {
    SbsLineScanner scanner;
    const std::string first = std::string(5000, ',') + "\nrest,of\nthe first";
    scanner.reset(first);
    SbsLine line;
    ASSERT_TRUE(scanner.next(line));
    EXPECT_EQ(line.commaCount, 5000u);
    const std::string second = "a,b\nc";
    scanner.reset(second);
    ASSERT_TRUE(scanner.next(line));
    EXPECT_EQ(line.text, "a,b");
    EXPECT_EQ(placesOf(line), std::vector<std::uint32_t>{1});
    ASSERT_TRUE(scanner.next(line));
    EXPECT_EQ(line.text, "c");
    EXPECT_FALSE(scanner.next(line));
    EXPECT_FALSE(scanner.next(line));
}

// One line on its own: an LF in it is a byte like any other.
TEST(SbsScan, OneLine) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t commaCount;
        std::vector<std::uint32_t> firstPlaces;
    };
    const Case cases[] = {
        {"empty", "", 0, {}},
        {"an LF inside", "a\n,b,", 2, {2, 4}},
        {"a comma last in a chunk", std::string(63, 'x') + ",", 1, {63}},
        {"many commas, the first three asked for", std::string(100000, ','), 100000, {0, 1, 2}},
        {"commas far apart",
         "," + std::string(300, 'x') + "," + std::string(3000, 'x') + ",",
         3,
         {0, 301, 3302}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = std::make_unique<char[]>(c.text.size());
        std::memcpy(text.get(), c.text.data(), c.text.size());
        std::vector<std::uint64_t> bits(c.text.size() / 64 + 1);
        const SbsLine line = scanSbsLine(std::string_view(text.get(), c.text.size()), bits.data());
        EXPECT_EQ(line.text.data(), text.get());
        EXPECT_EQ(line.commaCount, c.commaCount);
        std::vector<std::uint32_t> places(c.firstPlaces.size() + 1, 0xFFFF);
        EXPECT_EQ(commaPlaces(line, places.data(), c.firstPlaces.size()), c.firstPlaces.size());
        // No more than asked for is written.
        EXPECT_EQ(places.back(), 0xFFFFu);
        places.pop_back();
        EXPECT_EQ(places, c.firstPlaces);
    }
}

// Each line of the block as the scan found it reads as the line on its own: the same kind, the
// same report, a reason exactly where it is malformed.
void expectReadAsAlone(std::string_view block) {
    SbsLineScanner scanner;
    scanner.reset(block);
    for (SbsLine line; scanner.next(line);) {
        SCOPED_TRACE(testing::PrintToString(std::string(line.text)));
        PositionReport scanned, alone;
        const SbsLineKind kind = readSbsLine(line, scanned);
        ASSERT_EQ(kind, readSbsLine(line.text, alone));
        if (kind == SbsLineKind::Position) {
            EXPECT_TRUE(scanned == alone);
        }
        EXPECT_EQ(sbsLineFault(line.text).empty(), kind != SbsLineKind::Malformed);
    }
}

// The lines that differ from a plain MSG line in how their commas are read: MLAT's 22 and 25
// fields, blanks and a CR at the end, field counts one off. Each sits in a block after a line
// of commas of every length up to a chunk's, so that its own commas and its end fall at every
// place of a chunk, beside commas that are not its own.
TEST(SbsScan, LinesReadInABlockAsAlone) {
    const std::string msg = "MSG,3,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/28,14:58:51.153,,"
                            "37000,,,51.45735,-1.02826,,,0,0,0,-1";
    const std::string mlat = "MLAT,3,1,1,A76E37,1,2016/03/10,21:05:12.112,2016/03/10,21:05:12.112,,"
                             "36000H,451,268,40.02917,-75.51219,-64,,0,0,0,0";
    struct Case {
        const char* name;
        std::string line;
        SbsLineKind kind;
    };
    const Case cases[] = {
        {"MSG", msg, SbsLineKind::Position},
        {"MSG, blanks, a CR and blanks", msg + " \t\r\t ", SbsLineKind::Position},
        {"MSG with two CRs", msg + "\r\r", SbsLineKind::Malformed},
        {"MSG of 23 fields", msg + ",0", SbsLineKind::Malformed},
        {"MSG of 25 fields", msg + ",4,0.6,17", SbsLineKind::Malformed},
        {"MLAT of 22 fields", mlat, SbsLineKind::Position},
        {"MLAT of 25 fields", mlat + ",4,0.6,17\r", SbsLineKind::Position},
        {"MLAT of 25 fields, blanks", mlat + ",4,0.6,17 \t", SbsLineKind::Position},
        {"MLAT of 24 fields", mlat + ",4,0.6", SbsLineKind::Malformed},
        {"MLAT of 26 fields", mlat + ",4,0.6,17,", SbsLineKind::Malformed},
        {"MLAT whose 25th field is empty", mlat + ",,,", SbsLineKind::Position},
        {"no time", "MSG,3,,,A1B2C3,,,,,,,35000,,,33.93663,-117.20357,,,0,0,0,0\r",
         SbsLineKind::Position},
        {"another transmission type", "MSG,4,1,1,406A3F,1,,,,,,,452,45,,,0,,0,0,0,0",
         SbsLineKind::Other},
        {"a bad latitude", "MSG,3,,,A1B2C3,,,,,,,35000,,,3x.9,-117.20357,,,0,0,0,0",
         SbsLineKind::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionReport alone;
        ASSERT_EQ(readSbsLine(c.line, alone), c.kind);
        for (std::size_t before = 0; before <= 64; ++before) {
            SCOPED_TRACE(std::to_string(before) + " bytes before");
            const std::string text =
                (before == 0 ? "" : std::string(before - 1, ',') + "\n") + c.line + "\nMSG,";
            // Its last line both with the text's end and with an LF after it.
            for (const std::size_t size : {text.size() - 5, text.size()}) {
                const auto block = std::make_unique<char[]>(size);
                std::memcpy(block.get(), text.data(), size);
                expectReadAsAlone(std::string_view(block.get(), size));
                if (HasFailure())
                    return;
            }
        }
    }
}

// The stream's variants as the survey reads them, in one block, the byte order mark passed over
// first as the survey passes it.
TEST(SbsScan, VariantsReadInABlockAsAlone) {
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(RANGECONV_TEST_DATA "/survey_variants")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(text.empty());
        expectReadAsAlone(withoutByteOrderMark(text));
        ++files;
    }
    EXPECT_GT(files, 0u);
}

} // namespace
} // namespace rangeconv::survey
