/*
 * Tests a store of named line lists at four levels: parsing and editing in memory, the zlib stream
 * on its own, loading and saving files, and the path of the settings file. The fixture forms.ini,
 * its exact text kFormsText and its parsed form kFormsSections describe the same content, so each
 * level can be checked against the next. Tests of loading first put a sentinel section into the
 * store, which shows whether a load replaced the content, added to it or left it alone. Most cases
 * run from tables, with the case name traced into each failure.
 */
#include "settings/section_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace rangeconv {

// Failure messages show sections as text rather than as raw bytes.
void PrintTo(const TSectionFile::Section& section, std::ostream* out) {
    *out << "[" << section.name << "]";
    // googletest finds PrintTo by argument-dependent lookup, so it has to stay outside the unnamed
    // namespace below. The quotes make leading and trailing spaces in a line visible.
    for (const std::string& line : section.lines)
        *out << " \"" << line << "\"";
}

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::ScratchDir;
using Sections = std::vector<TSectionFile::Section>;

// The macro has to expand to a string literal, because it is joined to the next literal by
// adjacency. The closing slash lets tests append a bare file name.
const std::string kDataDir = RANGECONV_TEST_DATA "/settings/";

// The text inside tests/data/settings/forms.ini.
const std::string kFormsText = "orphan line before any header\r\n"
                               "[FORM1]\r\n"
                               "object Form1: TForm1\r\n"
                               "  Left = 192\r\n"
                               "\r\n"
                               "; a comment\r\n"
                               "end\r\n"
                               "[ Form2 ]\r\n"
                               "object Form2: TForm2\r\n"
                               "  Caption = 'Caf\xe9 \xc0 la carte'\r\n"
                               "    \r\n"
                               "end\r\n"
                               "[form2]\r\n"
                               "object Form2: TForm2\r\n"
                               "end\r\n";

// What parsing kFormsText must give. The orphan line, the empty line and the comment are gone and
// "[ Form2 ]" has lost its padding, but the line of four spaces stays. Form2 and form2 remain two
// sections although their names match; tests refer to all three by index, so their order matters.
const Sections kFormsSections = {
    {"FORM1", {"object Form1: TForm1", "  Left = 192", "end"}},
    {"Form2", {"object Form2: TForm2", "  Caption = 'Caf\xe9 \xc0 la carte'", "    ", "end"}},
    {"form2", {"object Form2: TForm2", "end"}},
};

// An exception from the stream code passes through to the calling test, so this suits only input
// that is whole or merely cut short.
std::string decompress(std::string_view bytes) {
    std::string text;
    TSectionFile::DecompressStream(bytes, text);
    return text;
}

std::string compress(std::string_view text) {
    std::string bytes;
    TSectionFile::CompressStream(text, bytes);
    return bytes;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

/// A store that already holds something, so a load that must not touch it can be seen.
void fillWithSentinel(TSectionFile& store) {
    // A local list is enough here, as SetSection stores a copy of it.
    const SectionLines lines = {"kept"};
    store.SetSection("Sentinel", &lines);
}

const Sections kSentinel = {{"Sentinel", {"kept"}}};

TEST(SectionTextTest, FromLinesParsesHeadersAndSkipsWhatIsNotContent) {
    struct Case {
        const char* name;
        SectionLines lines;
        Sections expected;
    };
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x7f" followed directly by B would be read as one escape. The same header case shows that
    // only codes up to 32 are trimmed, so 0x7f and 0xa0 stay, as do the two spaces within "Main
    // Form".
    const Case cases[] = {
        {"no lines", {}, {}},
        {"lines before the first header are dropped",
         {"orphan", "  also orphan", "[A]", "x"},
         {{"A", {"x"}}}},
        {"empty and comment lines are dropped, a later ';' is kept",
         {"[A]", "", ";comment", "x", " ;not a comment", "y;z"},
         {{"A", {"x", " ;not a comment", "y;z"}}}},
        {"header trimmed of codes 0 to 32 inside the brackets",
         {"[ \t\x01Main  Form\x1f ]", "x",
          "[\x7f"
          "B\xa0]"},
         {{"Main  Form", {"x"}},
          {"\x7f"
           "B\xa0",
           {}}}},
        {"[] and a header of spaces name an empty section",
         {"[]", "x", "[   ]", "y"},
         {{"", {"x"}}, {"", {"y"}}}},
        {"brackets not at both ends make ordinary lines",
         {"[A]", " [x]", "[x] ", "[", "]", "[x]y", "x]"},
         {{"A", {" [x]", "[x] ", "[", "]", "[x]y", "x]"}}}},
        {"a line of spaces and leading spaces are kept",
         {"[A]", "   ", "  indented"},
         {{"A", {"   ", "  indented"}}}},
        {"8-bit bytes are kept byte for byte",
         {"[Caf\xe9]", "Caption = '\xc0\xff\x80\x9f'"},
         {{"Caf\xe9", {"Caption = '\xc0\xff\x80\x9f'"}}}},
        {"a name given twice makes two sections",
         {"[A]", "1", "[a]", "2", "[A]"},
         {{"A", {"1"}}, {"a", {"2"}}, {"A", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionFile store;
        // Parsing replaces what the store held. If it appended instead, Sentinel would show up in
        // every case, including the one with no lines.
        fillWithSentinel(store);
        store.FromLines(c.lines);
        EXPECT_EQ(store.Sections(), c.expected);
    }
}

TEST(SectionTextTest, ToLinesAppendsHeaderAndLinesPerSection) {
    TSectionFile store;
    store.AddSection("FORM1") = {"a", "  b"};
    store.AddSection("");
    store.AddSection("Caf\xe9") = {"\xe9"};
    // The list starts with a line of its own to show that ToLines adds to its argument and does
    // not clear it.
    SectionLines lines = {"already there"};
    store.ToLines(lines);
    EXPECT_EQ(lines,
              (SectionLines{"already there", "[FORM1]", "a", "  b", "[]", "[Caf\xe9]", "\xe9"}));
}

TEST(SectionTextTest, AddSectionAppendsEvenWhenTheNameExists) {
    TSectionFile store;
    store.AddSection("A") = {"1"};
    // The returned reference must lead into the store itself, since the line pushed through it is
    // expected to appear in Sections(). The name "a" matches the existing "A", yet a new empty
    // section is made.
    SectionLines& second = store.AddSection("a");
    EXPECT_TRUE(second.empty());
    second.push_back("2");
    EXPECT_EQ(store.Sections(), (Sections{{"A", {"1"}}, {"a", {"2"}}}));
}

TEST(SectionTextTest, NamesMatchWithoutRegardToWindows1252LetterCase) {
    struct Case {
        const char* name;
        std::vector<std::string> stored;
        std::string lookup;
        int match; // index of the section found, -1 for none
    };
    // These pairs rule out a plain flip of bit 0x20. S caron is 0x8a and 0x9a, only 0x10 apart,
    // and Y diaeresis is 0x9f and 0xff. In the other direction, 0xd7 and 0xf7 are 0x20 apart but
    // are signs, and sharp s at 0xdf would wrongly meet 0xff. The punctuation case does the same
    // for ASCII: "@" is 0x40 and "`" is 0x60.
    const Case cases[] = {
        {"ASCII letters", {"Other", "FORM1"}, "form1", 1},
        {"first of two matches", {"Form1", "FORM1"}, "form1", 0},
        {"accented capitals", {"\xc9T\xc9", "\xde"}, "\xe9t\xe9", 0},
        {"thorn", {"x", "\xde"}, "\xfe", 1},
        {"S caron", {"\x8a"}, "\x9a", 0},
        {"OE", {"\x9c"}, "\x8c", 0},
        {"Z caron", {"\x8e"}, "\x9e", 0},
        {"Y diaeresis", {"\x9f"}, "\xff", 0},
        {"multiplication and division signs are no pair", {"\xd7"}, "\xf7", -1},
        {"sharp s has no capital", {"\xdf"}, "\xff", -1},
        {"non-letters 0x20 apart differ", {"@[\\]^"}, "`{|}~", -1},
        {"a longer name differs", {"Form"}, "Form1", -1},
        {"empty name matches only empty", {"A", ""}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sections before;
        for (const std::string& name : c.stored)
            before.push_back({name, {"old"}});
        const SectionLines replacement = {"new"};

        TSectionFile replaced;
        for (const auto& section : before)
            replaced.AddSection(section.name) = section.lines;
        replaced.SetSection(c.lookup, &replacement);
        // A match takes the new lines but keeps its stored name; without one, a section is
        // appended under the name as looked up. For Form1 and FORM1 with lookup form1, match is 0,
        // giving Form1 with "new" and FORM1 still with "old".
        Sections expected = before;
        if (c.match >= 0)
            expected[c.match].lines = replacement;
        else
            expected.push_back({c.lookup, replacement});
        EXPECT_EQ(replaced.Sections(), expected);

        // Deletion starts from a store built afresh, because the first one has already been
        // changed. It must pick the same section as replacement did, and do nothing when match is
        // -1.
        TSectionFile deleted;
        for (const auto& section : before)
            deleted.AddSection(section.name) = section.lines;
        deleted.DeleteSection(c.lookup);
        expected = before;
        if (c.match >= 0)
            expected.erase(expected.begin() + c.match);
        EXPECT_EQ(deleted.Sections(), expected);
    }
}

TEST(SectionTextTest, SetSectionWithoutLinesRemovesOnlyTheFirstMatch) {
    const SectionLines empty;
    struct Case {
        const char* name;
        const SectionLines* lines;
        std::string lookup;
        Sections expected;
    };
    // Null and empty lines both mean removal. Where the name is absent nothing is added, so
    // SetSection never leaves an empty section behind here, unlike AddSection. Form1 and FORM1
    // both match the lookup, and the second must survive.
    const Case cases[] = {
        {"null lines, present", nullptr, "form1", {{"Form2", {"b"}}, {"FORM1", {"c"}}}},
        {"empty lines, present", &empty, "FORM1", {{"Form2", {"b"}}, {"FORM1", {"c"}}}},
        {"null lines, absent",
         nullptr,
         "Form3",
         {{"Form1", {"a"}}, {"Form2", {"b"}}, {"FORM1", {"c"}}}},
        {"empty lines, absent",
         &empty,
         "Form3",
         {{"Form1", {"a"}}, {"Form2", {"b"}}, {"FORM1", {"c"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionFile store;
        store.AddSection("Form1") = {"a"};
        store.AddSection("Form2") = {"b"};
        store.AddSection("FORM1") = {"c"};
        store.SetSection(c.lookup, c.lines);
        EXPECT_EQ(store.Sections(), c.expected);
    }
}

TEST(SectionTextTest, SetSectionStoresACopy) {
    TSectionFile store;
    SectionLines lines = {"a"};
    store.SetSection("Form1", &lines);
    // Changing the caller's list after the call must not reach the store.
    lines.push_back("b");
    EXPECT_EQ(store.Sections(), (Sections{{"Form1", {"a"}}}));

    // Lines taken from the store itself survive the list growing.
    store.SetSection("Form2", &store.Sections()[0].lines);
    EXPECT_EQ(store.Sections(), (Sections{{"Form1", {"a"}}, {"Form2", {"a"}}}));
}

TEST(SectionStreamTest, KnownFileDecompressesToItsExactText) {
    // Reading a stored stream tests decompression by itself. A round trip alone would miss a
    // mistake that compression and decompression share.
    const std::string bytes = readBytes(kDataDir + "forms.ini");
    EXPECT_EQ(decompress(bytes), kFormsText);
}

TEST(SectionStreamTest, CompressedStreamIsDefaultLevelZlibAndRoundTrips) {
    // Large enough to take many 1024-byte reads and more than one output buffer.
    std::string text;
    // The multiplier scatters the numbers, so neighbouring lines differ and the text does not
    // shrink to almost nothing. The largest product, 19999 * 7919, is about 158 million and fits
    // an int.
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i * 7919 % 10007) + "\r\n";
    // Both directions append to their destination. The four bytes of "kept" come first, so the
    // zlib header stands at offsets 4 and 5, and the stream passed back below starts at offset 4.
    std::string bytes = "kept";
    TSectionFile::CompressStream(text, bytes);
    ASSERT_GT(bytes.size(), 6u);
    // 0x78 announces deflate with a 32 KiB window, and 0x9c completes the header for the default
    // compression level.
    EXPECT_EQ(bytes.substr(0, 6), "kept\x78\x9c");

    std::string back = "before";
    TSectionFile::DecompressStream(std::string_view(bytes).substr(4), back);
    EXPECT_EQ(back, "before" + text);
}

TEST(SectionStreamTest, EmptyTextIsTheEmptyStream) {
    // The bytes are the two of the header, an empty final block in two more, and the Adler-32 of
    // no data, which is 1, in big-endian order. The length is given explicitly because the literal
    // contains NULs.
    EXPECT_EQ(compress(""), std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    EXPECT_EQ(decompress(compress("")), "");
}

TEST(SectionStreamTest, BadStreamsThrowAndLeaveTheDestination) {
    const std::string good = readBytes(kDataDir + "forms.ini");
    std::string badData = good;
    // This flip lands in the compressed data and makes a back-reference reach before the start of
    // the output, so decoding itself fails, before the checksum is looked at.
    badData[73] ^= 0x10;
    std::string badChecksum = good;
    // The last byte of the stream belongs to the Adler-32 checksum, so all of the text decodes
    // before the error is found.
    badChecksum.back() ^= 0x01;
    // Fails only after several 1024-byte reads have been taken.
    std::string longText;
    while (longText.size() < 10000)
        longText += "line " + std::to_string(longText.size()) + "\r\n";
    // By the time this checksum fails, much text has been decoded. The destination may therefore
    // receive nothing until the whole stream has been accepted.
    std::string badLongChecksum = compress(longText);
    badLongChecksum.back() ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"not a zlib stream", "[Form1]\r\nx\r\n", "zlib: incorrect header check"},
        {"invalid code in the data", badData, "zlib: invalid distance too far back"},
        {"checksum", badChecksum, "zlib: incorrect data check"},
        {"checksum of a long text", badLongChecksum, "zlib: incorrect data check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = "kept";
        // A try block is used instead of EXPECT_THROW because the message has to be compared too.
        // If nothing is thrown, the failure is recorded and the destination is still checked.
        try {
            TSectionFile::DecompressStream(c.bytes, destination);
            ADD_FAILURE() << "no exception";
        } catch (const SectionStreamError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(destination, "kept");
    }
}

TEST(SectionBytesTest, LoadFromBytesReplacesTheStoreOnlyWhenTheBytesDecompress) {
    const std::string good = readBytes(kDataDir + "forms.ini");
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        Sections expected;
    };
    // A cut stream and a damaged one are treated differently. The first 120 bytes count as a
    // success and give the text up to "  Caption", and no bytes at all give an empty store. Plain
    // text or a wrong checksum is refused, and the sentinel stays.
    const Case cases[] = {
        {"the settings file", good, true, kFormsSections},
        {"a stream cut inside the second section", good.substr(0, 120), true,
         Sections{kFormsSections[0], {"Form2", {"object Form2: TForm2", "  Caption"}}}},
        {"no bytes", "", true, {}},
        {"plain text", kFormsText, false, kSentinel},
        {"a flipped checksum byte", good.substr(0, good.size() - 1) + "\x7f", false, kSentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionFile store;
        fillWithSentinel(store);
        EXPECT_EQ(store.LoadFromBytes(c.bytes), c.loads);
        EXPECT_EQ(store.Sections(), c.expected);
    }
}

class SectionFileTest : public testing::Test {
  protected:
    // The folder must be declared before file, whose initialiser asks it for its path; members are
    // initialised in order of declaration. googletest builds a new fixture object for each test.
    ScratchDir scratch{"section_file"};
    fs::path file = scratch.path() / "rangeconv-gui.ini";

    std::string good() const { return readBytes(kDataDir + "forms.ini"); }
    void put(const std::string& bytes) const { scratch.write(file.filename().string(), bytes); }
    // Reads the file past the store, so a test can check the exact text on disk, line ends
    // included, without relying on the parser.
    std::string savedText() const { return decompress(readBytes(file.string())); }
};

TEST_F(SectionFileTest, ReplacingTheCapitalisedFirstSectionKeepsNameAndOrder) {
    put(good());
    TSectionFile store;
    ASSERT_TRUE(store.LoadFromFile(file));
    EXPECT_EQ(store.Sections(), kFormsSections);

    const SectionLines form1 = {"object Form1: TForm1", "  Left = 8", "end"};
    // The lookup "Form1" finds the stored "FORM1", so the section is changed in place. Had it been
    // added as new, it would come last and the old lines would remain.
    store.SetSection("Form1", &form1);
    ASSERT_TRUE(store.SaveToFile(file));

    // Orphan, empty and comment lines are gone; the header keeps its capitals.
    EXPECT_EQ(savedText(), "[FORM1]\r\n"
                           "object Form1: TForm1\r\n"
                           "  Left = 8\r\n"
                           "end\r\n"
                           "[Form2]\r\n"
                           "object Form2: TForm2\r\n"
                           "  Caption = 'Caf\xe9 \xc0 la carte'\r\n"
                           "    \r\n"
                           "end\r\n"
                           "[form2]\r\n"
                           "object Form2: TForm2\r\n"
                           "end\r\n");
    // A second store is used so that the comparison rests on the file and not on what the first
    // still holds in memory.
    TSectionFile reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(file));
    Sections expected = kFormsSections;
    expected[0].lines = form1;
    EXPECT_EQ(reloaded.Sections(), expected);
}

TEST_F(SectionFileTest, OnlyTheFirstOfTwoEqualNamesIsReplacedOrDeleted) {
    put(good());
    TSectionFile store;
    ASSERT_TRUE(store.LoadFromFile(file));
    const SectionLines form2 = {"new"};
    // Form2 at index 1 and form2 at index 2 both match; only the one at index 1 may change.
    store.SetSection("FORM2", &form2);
    ASSERT_TRUE(store.SaveToFile(file));
    ASSERT_TRUE(store.LoadFromFile(file));
    EXPECT_EQ(store.Sections(),
              (Sections{kFormsSections[0], {"Form2", {"new"}}, kFormsSections[2]}));

    // The section just changed is still the first match, so it goes, and the untouched form2 moves
    // up to index 1.
    store.DeleteSection("form2");
    ASSERT_TRUE(store.SaveToFile(file));
    ASSERT_TRUE(store.LoadFromFile(file));
    EXPECT_EQ(store.Sections(), (Sections{kFormsSections[0], kFormsSections[2]}));
}

TEST_F(SectionFileTest, LoadCutsLinesAtAnyLineEndAndStopsAtNul) {
    struct Case {
        const char* name;
        std::string text;
        Sections expected;
    };
    // The NUL case needs its length of 15, since a string built from the bare literal would end at
    // the NUL itself. Both the rest of that line, "y", and the whole section B after it are
    // dropped, while "x" before the NUL is kept.
    const Case cases[] = {
        {"CR, LF or CR LF", "[A]\rx\ny\r\nz\r\n", {{"A", {"x", "y", "z"}}}},
        {"a last line without line end", "[A]\r\nx\r\ny", {{"A", {"x", "y"}}}},
        {"a header without line end", "[A]\r\nx\r\n[B]", {{"A", {"x"}}, {"B", {}}}},
        {"NUL ends the text", std::string("[A]\r\nx\0y\r\n[B]\r\n", 15), {{"A", {"x"}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(compress(c.text));
        TSectionFile store;
        // The sentinel matters most for the empty text: loading it succeeds and must clear the
        // store.
        fillWithSentinel(store);
        EXPECT_TRUE(store.LoadFromFile(file));
        EXPECT_EQ(store.Sections(), c.expected);
    }
}

TEST_F(SectionFileTest, UnreadableFilesLeaveTheStoreAsItWas) {
    const std::string bytes = good();
    std::string badData = bytes;
    badData[73] ^= 0x10;
    std::string badDataGoodCodes = bytes;
    // Unlike the flip at offset 73, this one still decodes as valid data, so the wrong text is
    // caught only by the checksum.
    badDataGoodCodes[100] ^= 0x10;
    std::string badChecksum = bytes;
    badChecksum[bytes.size() - 2] ^= 0x40;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The failures arise at different depths: the first three inputs do not start with a zlib
    // header, the next breaks during decoding, and the last two are found out at the end. In each
    // case the store must not have been touched.
    const Case cases[] = {
        {"plain text in the section format", kFormsText},
        {"foreign bytes", std::string("\x12\x34\x56\x78\x9a\xbc\xde\xf0\x00\x11", 10)},
        {"gzip instead of zlib", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
        {"flipped byte making an invalid code", badData},
        {"flipped byte caught by the checksum", badDataGoodCodes},
        {"flipped byte in the checksum", badChecksum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.bytes);
        TSectionFile store;
        fillWithSentinel(store);
        EXPECT_FALSE(store.LoadFromFile(file));
        EXPECT_EQ(store.Sections(), kSentinel);
    }
}

TEST_F(SectionFileTest, MissingFileOrFolderGivesFalseAndKeepsTheStore) {
    // The second path lacks its parent folder as well as the file.
    for (const fs::path& missing : {file, scratch.path() / "no folder" / "x.ini"}) {
        SCOPED_TRACE(missing.string());
        TSectionFile store;
        fillWithSentinel(store);
        EXPECT_FALSE(store.LoadFromFile(missing));
        EXPECT_EQ(store.Sections(), kSentinel);
    }
}

TEST_F(SectionFileTest, FolderAtThePathGivesFalse) {
    // On POSIX systems a folder can be opened for reading and fails only when read, so a
    // successful open is not enough to report success.
    fs::create_directory(file);
    TSectionFile store;
    fillWithSentinel(store);
    EXPECT_FALSE(store.LoadFromFile(file));
    EXPECT_EQ(store.Sections(), kSentinel);
}

TEST_F(SectionFileTest, EmptyFileLoadsAsAnEmptyStore) {
    // A file of no bytes is handled like a stream cut before its first byte, which makes it a
    // success with no text and not a damaged file.
    put("");
    TSectionFile store;
    fillWithSentinel(store);
    EXPECT_TRUE(store.LoadFromFile(file));
    EXPECT_TRUE(store.Sections().empty());
}

TEST_F(SectionFileTest, BytesAfterTheStreamAreIgnored) {
    // Only the first stream counts. If the second were read as well, the three sections would
    // appear twice.
    put(good() + "[Extra]\r\nline\r\n" + good());
    TSectionFile store;
    EXPECT_TRUE(store.LoadFromFile(file));
    EXPECT_EQ(store.Sections(), kFormsSections);
}

TEST_F(SectionFileTest, FileCutShortLoadsTheTextSoFar) {
    const std::string bytes = good();
    std::size_t previous = 0;
    // Every proper prefix is tried, from no bytes to all but the last.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        const std::string cut = bytes.substr(0, size);
        const std::string text = decompress(cut);
        // The text from a cut stream must be a true beginning of the full text, and the next check
        // demands that a longer cut never yields less.
        EXPECT_EQ(kFormsText.substr(0, text.size()), text);
        EXPECT_GE(text.size(), previous);
        previous = text.size();

        // Loads just as a whole file holding only the text so far.
        put(compress(text));
        // The reference store loads a complete stream of the same partial text from the same path,
        // so each cut can be checked without listing its sections by hand.
        TSectionFile expected;
        ASSERT_TRUE(expected.LoadFromFile(file));
        put(cut);
        TSectionFile store;
        fillWithSentinel(store);
        ASSERT_TRUE(store.LoadFromFile(file));
        EXPECT_EQ(store.Sections(), expected.Sections());

        // The checksum takes the last four bytes. From this size on the data is complete, so all
        // three sections must be there.
        if (size >= bytes.size() - 4) { // only the checksum is missing
            EXPECT_EQ(store.Sections(), kFormsSections);
        }
        if (size == 120) { // a cut inside a line of the second section
            EXPECT_EQ(
                store.Sections(),
                (Sections{kFormsSections[0], {"Form2", {"object Form2: TForm2", "  Caption"}}}));
        }
    }
}

TEST_F(SectionFileTest, PlainTextFileIsReplacedByTheNextSave) {
    put(kFormsText);
    TSectionFile store;
    EXPECT_FALSE(store.LoadFromFile(file));
    const SectionLines form1 = {"object Form1: TForm1", "end"};
    // The failed load left the store empty, so the save writes this section alone and nothing of
    // the plain text survives.
    store.SetSection("Form1", &form1);
    ASSERT_TRUE(store.SaveToFile(file));
    const std::string bytes = readBytes(file.string());
    EXPECT_EQ(bytes.substr(0, 2), "\x78\x9c");
    EXPECT_EQ(decompress(bytes), "[Form1]\r\nobject Form1: TForm1\r\nend\r\n");
}

TEST_F(SectionFileTest, SaveWritesOneZlibStreamThatLoadsBack) {
    TSectionFile store;
    // This covers bytes above 0x7f, which must not be converted, a line made only of spaces, a
    // section without name or lines, and a repeated name. Each must come back unchanged and in
    // order.
    store.AddSection("Form1") = {"object Form1: TForm1", "  Caption = '\xe9\x80\xff'", "   "};
    store.AddSection("");
    store.AddSection("Form1") = {"second"};
    ASSERT_TRUE(store.SaveToFile(file));

    const std::string bytes = readBytes(file.string());
    EXPECT_EQ(bytes.substr(0, 2), "\x78\x9c");
    EXPECT_EQ(decompress(bytes), "[Form1]\r\nobject Form1: TForm1\r\n  Caption = '\xe9\x80\xff'\r\n"
                                 "   \r\n[]\r\n[Form1]\r\nsecond\r\n");
    TSectionFile reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(file));
    EXPECT_EQ(reloaded.Sections(), store.Sections());
}

TEST_F(SectionFileTest, EmptyStoreSavesAsEmptyStream) {
    // The file starts with content, so a save that skipped an empty store would leave the old
    // sections in place.
    put(good());
    TSectionFile store;
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(readBytes(file.string()), std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    TSectionFile reloaded;
    fillWithSentinel(reloaded);
    EXPECT_TRUE(reloaded.LoadFromFile(file));
    EXPECT_TRUE(reloaded.Sections().empty());
}

TEST_F(SectionFileTest, SaveIntoAFolderThatCannotBeWrittenFails) {
    // Permission bits do not stop root, so the folder is made impossible instead.
    scratch.write("plain", "x");
    // The first target treats a plain file as a folder, and the second names a folder that does
    // not exist. Saving must not create it, which the check of the entries below confirms.
    const fs::path targets[] = {scratch.path() / "plain" / "x.ini",
                                scratch.path() / "missing" / "x.ini"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        TSectionFile store;
        fillWithSentinel(store);
        EXPECT_FALSE(store.SaveToFile(target));
        EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"plain"});
    }
}

TEST_F(SectionFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
    // A file cannot be renamed over a folder, so this failure comes after the new content has been
    // written. The entry inside shows that the folder was not cleared to make room.
    fs::create_directory(file);
    scratch.write(file.filename().string() + "/inside", "x");
    TSectionFile store;
    fillWithSentinel(store);
    EXPECT_FALSE(store.SaveToFile(file));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(entriesOf(file), std::vector<std::string>{"inside"});
    // Anything else listed here would be a temporary file left beside the target.
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{file.filename().string()});
}

TEST_F(SectionFileTest, FailedWriteLeavesTheOldFileByteForByte) {
    const std::string old = good();
    put(old);
    TSectionFile store;
    SectionLines& lines = store.AddSection("Big");
    // The numbers vary enough that the compressed stream stays well above the 512 bytes allowed
    // below. The largest product is about 524 million, which fits an int.
    for (int i = 0; i < 5000; ++i)
        lines.push_back(std::to_string(i * 104729 % 1000003));

    // A file size limit makes the write fail as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignoring it makes the write return an error that
    // SaveToFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged later, because the limit holds for the whole process and would
    // also hit test output going to a file. Limit and handler are restored before any check.
    const bool result = store.SaveToFile(file);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result);
    EXPECT_EQ(readBytes(file.string()), old);
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{file.filename().string()});
}

TEST_F(SectionFileTest, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask) {
    const auto modeOf = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        return info.st_mode & 07777;
    };
    TSectionFile store;
    fillWithSentinel(store);

    put(good());
    // With 0604 the group has no access but others may read, so the common umask 022, which gives
    // 0644, cannot produce it by chance.
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(modeOf(file), 0604u);

    const fs::path fresh = scratch.path() / "fresh.ini";
    // A umask of 027 turns the usual 0666 into 0640. The old mask is put back before the
    // assertion, which would otherwise leave the test early with the changed mask in force.
    const mode_t savedMask = ::umask(027);
    const bool saved = store.SaveToFile(fresh);
    ::umask(savedMask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(fresh), 0640u);
}

TEST(SettingsPathTest, ExtensionFromTheLastDotOfTheFileNameBecomesIni) {
    struct Case {
        const char* exe;
        const char* expected;
    };
    // The last dot counts even at the start of the name: "/a/.hidden" becomes "/a/.ini".
    // std::filesystem sees no extension there, and its replace_extension would give
    // "/a/.hidden.ini".
    const Case cases[] = {
        {"/a/b/rangeconv-gui", "/a/b/rangeconv-gui.ini"},
        {"/a/b.d/tool.exe", "/a/b.d/tool.ini"},
        {"/a/x.tar.gz", "/a/x.tar.ini"},
        {"/a/.hidden", "/a/.ini"},
        {"/a/name.", "/a/name.ini"},
        {"tool.exe", "tool.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsPathFor(c.exe), fs::path(c.expected)) << c.exe;
}

TEST(SettingsPathTest, SettingsFileSitsBesideTheRunningExecutable) {
    const fs::path path = settingsPath();
    // This ties the test to the name of its own executable, so renaming the test binary means
    // changing both names here.
    EXPECT_EQ(path.filename(), "section_file_test.ini");
    EXPECT_TRUE(fs::is_regular_file(path.parent_path() / "section_file_test")) << path;
}

TEST(SettingsPathTest, DiskOperationsUseTheSettingsFile) {
    const fs::path path = settingsPath();
    // The file lies beside the executable and not in a scratch folder, so the test stops rather
    // than overwrite and later remove one that is already there.
    ASSERT_FALSE(fs::exists(path)) << "left over from an earlier run: " << path;
    TSectionFile store;
    store.AddSection("Form1") = {"x"};
    const bool saved = store.SaveToDisk();
    TSectionFile reloaded;
    const bool loaded = reloaded.LoadFromDisk();
    const std::string text = fs::exists(path) ? decompress(readBytes(path.string())) : "";
    // The file is removed before any result is checked, and the checks use values gathered
    // beforehand.
    fs::remove(path);

    EXPECT_TRUE(saved);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(text, "[Form1]\r\nx\r\n");
    EXPECT_EQ(reloaded.Sections(), store.Sections());
}

} // namespace
} // namespace rangeconv
