/*
 * Builds binary component streams in memory and checks the text ObjectBinaryToText makes of them,
 * or the StreamFormatError it throws. Bytes assembles a stream element by element, and convert
 * turns it into text; for single values, convertValue and thingText wrap the input and the
 * expected text in the same small root object. The first suites cover values, floats, strings and
 * nested objects. The later ones cut, corrupt or misbuild streams, where a StreamFormatError is
 * the one exception type allowed. Bytes does not check nesting, so a caller must write its own end
 * markers.
 */
#include "platform/components/object_text.h"

#include "platform/components/stream_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {
namespace {

using stream::Tag;

// Writes byte streams the way the component writer does, one call per element.
class Bytes {
  public:
    // The signature opens every stream from this builder, so a test for a missing or wrong one has
    // to supply its bytes separately.
    Bytes() { enc_.raw(stream::kStreamSignature); }
    // enc_ is bound to this object's own bytes_, so a copied encoder would go on writing into the
    // source object's buffer.
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    // Leaves the object open in its property list. It takes two end() calls to finish: the first
    // closes the properties, the second the child objects, which are written between the two.
    Bytes& object(std::string_view className, std::string_view name) {
        enc_.tag(stream::kObject);
        enc_.text(className);
        enc_.text(name);
        return *this;
    }
    // Writes just the name; the next call has to supply exactly one value.
    Bytes& property(std::string_view name) {
        enc_.tag(stream::kProperty);
        enc_.text(name);
        return *this;
    }
    // One marker serves property lists, child lists, value lists, collections and items alike, so
    // its meaning depends on what is open at that point.
    Bytes& end() { return tag(stream::kEnd); }
    Bytes& tag(Tag t) {
        enc_.tag(t);
        return *this;
    }
    Bytes& integer(std::int64_t v) {
        enc_.tag(stream::kInteger);
        enc_.signedNumber(v);
        return *this;
    }
    // Same number encoding as integer(); the tag alone tells the two apart.
    Bytes& int64(std::int64_t v) {
        enc_.tag(stream::kInt64);
        enc_.signedNumber(v);
        return *this;
    }
    Bytes& floating(double v) {
        // memcpy reads the bit pattern without breaking the aliasing rules.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        enc_.tag(stream::kFloat);
        // Writes the low byte first whatever the host's byte order: 1.5 is 0x3FF8000000000000 and
        // gives six zero bytes, then F8 and 3F. The bytes bypass enc_ and go straight to the
        // shared buffer, right after the tag.
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    // The bytes may be invalid UTF-8; the malformed cases rely on that.
    Bytes& string(std::string_view utf8) {
        enc_.tag(stream::kString);
        enc_.text(utf8);
        return *this;
    }
    Bytes& ident(std::string_view name) {
        enc_.tag(stream::kIdent);
        enc_.text(name);
        return *this;
    }
    // A set states its member count up front and has no end marker, unlike lists and collections.
    Bytes& set(const std::vector<std::string>& members) {
        enc_.tag(stream::kSet);
        enc_.unsignedNumber(members.size());
        for (const auto& m : members)
            enc_.text(m);
        return *this;
    }
    // Binary data has the same length-prefixed layout as text, so text() serves here too and NUL
    // bytes survive.
    Bytes& binary(std::string_view data) {
        enc_.tag(stream::kBinary);
        enc_.text(data);
        return *this;
    }
    // Adds neither tag nor length, which lets a test place bytes that no other method would
    // produce.
    Bytes& raw(std::string_view data) {
        enc_.raw(data);
        return *this;
    }
    // A bare number without a tag, used to announce lengths and counts that the data does not
    // honour.
    Bytes& number(std::uint64_t v) {
        enc_.unsignedNumber(v);
        return *this;
    }

    // The reference is valid only as long as this builder lives.
    const std::string& str() const { return bytes_; }

  private:
    // Must stay declared before enc_: members are constructed in declaration order, and the
    // encoder is given this string.
    std::string bytes_;
    stream::Encoder enc_{bytes_};
};

using ValueWriter = std::function<void(Bytes&)>;

// The converter appends, so each call starts from an empty string. Errors pass through to the
// caller.
std::string convert(std::string_view bytes) {
    std::string text;
    ObjectBinaryToText(bytes, text);
    return text;
}

// A root object holding one property P whose value the writer adds.
std::string convertValue(const ValueWriter& write) {
    // The two end() calls close the root's property list and its empty child list, so the writer
    // must leave nothing of its own open.
    Bytes b;
    b.object("TThing", "Thing").property("P");
    write(b);
    b.end().end();
    return convert(b.str());
}

// The text of that root object for a value text at level 1.
std::string thingText(const std::string& value) {
    // The value follows "P = " unchanged, so an empty identifier leaves a line ending in a blank.
    return "object Thing: TThing\r\n  P = " + value + "\r\nend\r\n";
}

std::string repeat(std::string_view piece, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// Adds quotes without escaping, so it suits only text free of apostrophes and control characters.
std::string inQuotes(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// --- Value forms ---------------------------------------------------------------------------

struct ValueCase {
    const char* name;
    ValueWriter write;
    std::string text; // the value's text, as it follows "P = " at level 1
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// Defined ahead of the tables because globals in one source file are initialized from top to
// bottom, and the rows use it while they are built.
const std::string kNl = "\r\n";

// Elements sit two spaces deeper than the line that opens them, and the closing bracket follows
// the last element on its own line. Binary data breaks after 32 bytes, so 33 bytes need a second
// line. A string too long for one line first leaves a line with indentation only, then continues
// one level deeper. The binary row starting with NUL passes its length, as the literal would
// otherwise be cut to nothing.
const ValueCase kValues[] = {
    {"IntegerZero", [](Bytes& b) { b.integer(0); }, "0"},
    {"IntegerNegative", [](Bytes& b) { b.integer(-11); }, "-11"},
    {"IntegerMax32", [](Bytes& b) { b.integer(2147483647); }, "2147483647"},
    {"IntegerMin32", [](Bytes& b) { b.integer(-2147483647 - 1); }, "-2147483648"},
    {"Int64Max", [](Bytes& b) { b.int64(std::numeric_limits<std::int64_t>::max()); },
     "9223372036854775807"},
    {"Int64Min", [](Bytes& b) { b.int64(std::numeric_limits<std::int64_t>::min()); },
     "-9223372036854775808"},
    {"Ident", [](Bytes& b) { b.ident("clBtnFace"); }, "clBtnFace"},
    {"EmptyIdent", [](Bytes& b) { b.ident(""); }, ""},
    {"False", [](Bytes& b) { b.tag(stream::kFalse); }, "False"},
    {"True", [](Bytes& b) { b.tag(stream::kTrue); }, "True"},
    {"Nil", [](Bytes& b) { b.tag(stream::kNil); }, "nil"},
    {"EmptySet", [](Bytes& b) { b.set({}); }, "[]"},
    {"SetOfOne", [](Bytes& b) { b.set({"akLeft"}); }, "[akLeft]"},
    {"SetOfThree",
     [](Bytes& b) {
         b.set({"biSystemMenu", "biMinimize", "biMaximize"});
     },
     "[biSystemMenu, biMinimize, biMaximize]"},
    {"EmptyBinary", [](Bytes& b) { b.binary(""); }, "{}"},
    {"ShortBinary", [](Bytes& b) { b.binary(std::string_view("\x00\xAB\xFF", 3)); },
     "{" + kNl + "    00ABFF}"},
    {"BinaryOverTwoLines", [](Bytes& b) { b.binary(std::string(33, '\x5A')); },
     "{" + kNl + "    " + repeat("5A", 32) + kNl + "    5A}"},
    {"EmptyList", [](Bytes& b) { b.tag(stream::kList).end(); }, "()"},
    {"ListOfValues",
     [](Bytes& b) { b.tag(stream::kList).integer(1).string("two").ident("three").end(); },
     "(" + kNl + "    1" + kNl + "    'two'" + kNl + "    three)"},
    {"NestedLists",
     [](Bytes& b) {
         b.tag(stream::kList).integer(1);
         // The first end() closes the innermost, empty list and the second the list holding 2; the
         // outer list stays open for the 3.
         b.tag(stream::kList).integer(2).tag(stream::kList).end().end();
         b.integer(3).end();
     },
     "(" + kNl + "    1" + kNl + "    (" + kNl + "      2" + kNl + "      ())" + kNl + "    3)"},
    {"ListWithLongString",
     [](Bytes& b) { b.tag(stream::kList).string("short").string(std::string(70, 'a')).end(); },
     "(" + kNl + "    'short'" + kNl + "    " + kNl + "      " + inQuotes(std::string(64, 'a')) +
         " +" + kNl + "      'aaaaaa')"},
    {"EmptyCollection", [](Bytes& b) { b.tag(stream::kCollection).end(); }, "<>"},
    {"CollectionItemWithoutProperties",
     [](Bytes& b) { b.tag(stream::kCollection).tag(stream::kItem).end().end(); },
     "<" + kNl + "    item" + kNl + "    end>"},
    {"CollectionOfTwoItems",
     [](Bytes& b) {
         b.tag(stream::kCollection);
         b.tag(stream::kItem).property("Caption").string("A").property("Width").integer(40);
         // Closes the first item only; the collection remains open for the next one.
         b.end();
         b.tag(stream::kItem).property("Caption").string("B").end();
         b.end();
     },
     "<" + kNl + "    item" + kNl + "      Caption = 'A'" + kNl + "      Width = 40" + kNl +
         "    end" + kNl + "    item" + kNl + "      Caption = 'B'" + kNl + "    end>"},
    {"CollectionItemHoldingList",
     [](Bytes& b) {
         b.tag(stream::kCollection).tag(stream::kItem);
         // This end() belongs to the list, the two on the next line to the item and the
         // collection.
         b.property("Items").tag(stream::kList).integer(7).end();
         b.end().end();
     },
     "<" + kNl + "    item" + kNl + "      Items = (" + kNl + "        7)" + kNl + "    end>"},
    {"CollectionItemWithLongString",
     [](Bytes& b) {
         b.tag(stream::kCollection).tag(stream::kItem);
         b.property("Text").string(std::string(65, 'x'));
         b.end().end();
     },
     "<" + kNl + "    item" + kNl + "      Text = " + kNl + "        " +
         inQuotes(std::string(64, 'x')) + " +" + kNl + "        'x'" + kNl + "    end>"},
};

class ValueForm : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueForm, Text) {
    EXPECT_EQ(convertValue(GetParam().write), thingText(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueForm, testing::ValuesIn(kValues),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Floats --------------------------------------------------------------------------------

struct FloatCase {
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << c.name;
}

// Values are rounded to sixteen significant digits and then written with eighteen decimals: 1/3
// gives sixteen threes and two zeros. Small numbers are limited by the decimals instead, so
// 0.00001234567890123457 ends in ...01235. From 1e18 on the form is scientific with fifteen
// decimals, while 999999999999999872 is still fixed and rounds to 999999999999999900. A negative
// value that rounds to zero loses its minus sign.
const FloatCase kFloats[] = {
    {"Zero", 0.0, "0.000000000000000000"},
    {"NegativeZero", -0.0, "0.000000000000000000"},
    {"OneAndAHalf", 1.5, "1.500000000000000000"},
    {"NegativeTenth", -0.1, "-0.100000000000000000"},
    {"SixteenDigitsThenZeros", 123456.789, "123456.789000000000000000"},
    {"RoundedToSixteenDigits", 0.1 + 0.2, "0.300000000000000000"},
    {"Third", 1.0 / 3.0, "0.333333333333333300"},
    {"LargestFixed", 123456789012345678.0, "123456789012345700.000000000000000000"},
    {"SmallStillSixteenDigits", 0.00123456789012345678, "0.001234567890123457"},
    {"SmallCutAtEighteenDecimals", 0.0000123456789012345678, "0.000012345678901235"},
    {"TinyRoundsToZero", 1e-20, "0.000000000000000000"},
    {"NegativeTinyRoundsToZero", -1e-20, "0.000000000000000000"},
    {"SmallestDecimalRoundsUp", 5.1e-19, "0.000000000000000001"},
    {"TenToTheEighteen", 1e18, "1.000000000000000E+18"},
    {"LargeScientific", 1234567890123456789.0, "1.234567890123457E+18"},
    {"NegativeLargeScientific", -2.5e300, "-2.500000000000000E+300"},
    {"LargestBelowScientific", 999999999999999872.0, "999999999999999900.000000000000000000"},
    {"Infinity", std::numeric_limits<double>::infinity(), "INF"},
    {"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-INF"},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

class FloatForm : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatForm, Text) {
    const double value = GetParam().value;
    EXPECT_EQ(convertValue([value](Bytes& b) { b.floating(value); }), thingText(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatForm, testing::ValuesIn(kFloats),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Strings -------------------------------------------------------------------------------

struct StringCase {
    const char* name;
    std::string utf8;
    std::string text; // at level 1, so continuation lines are indented by four spaces
};

void PrintTo(const StringCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kCont = "\r\n    "; // a value line at level 2
// Sixty-four characters, the longest run that fits on one line.
const std::string kA64 = inQuotes(std::string(64, 'a'));

// A line holds 64 code points, whatever their size in the input or the output: 64 two-byte
// characters stay on one line although they take 128 bytes and print as "#233" each. A 65th moves
// the whole value to lines of its own, joined by " +". An escape is never split: in
// EscapeEndsFirstLine, 63 letters and the apostrophe fill the first line and "b" starts the next.
// Apostrophes, characters below the blank and those above 0x7F are written as decimal codes
// outside the quotes; 0x7F itself stays inside.
const StringCase kStrings[] = {
    {"Empty", "", "''"},
    {"Plain", "abc", "'abc'"},
    {"Apostrophe", "it's", "'it'#39's'"},
    {"OnlyApostrophe", "'", "#39"},
    {"LineBreak", "a\r\nb", "'a'#13#10'b'"},
    {"OnlyLineBreak", "\r\n", "#13#10"},
    {"Nul", std::string(1, '\0'), "#0"},
    {"BelowSpace", "\x1F ", "#31' '"},
    {"DeleteIsPrintable", "\x7F", "'\x7F'"},
    {"Latin", "caf\xC3\xA9", "'caf'#233"},
    {"LastTwoByte", "\xDF\xBF", "#2047"},
    {"ThreeByte", "\xE2\x82\xAC", "#8364"},
    {"FourByte", "\xF0\x9F\x98\x80", "#128512"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", "#1114111"},
    {"Exactly64", std::string(64, 'a'), kA64},
    {"Exactly64MultiByte", repeat("\xC3\xA9", 64), repeat("#233", 64)},
    {"Exactly65", std::string(65, 'a'), kCont + kA64 + " +" + kCont + "'a'"},
    {"Exactly128", std::string(128, 'a'), kCont + kA64 + " +" + kCont + kA64},
    {"Exactly129", std::string(129, 'a'),
     kCont + kA64 + " +" + kCont + kA64 + " +" + kCont + "'a'"},
    {"LongRunOverFourLines", std::string(200, 'a'),
     kCont + kA64 + " +" + kCont + kA64 + " +" + kCont + kA64 + " +" + kCont + "'aaaaaaaa'"},
    {"EscapeEndsFirstLine", std::string(63, 'a') + "'b",
     kCont + inQuotes(std::string(63, 'a')) + "#39 +" + kCont + "'b'"},
    {"EscapeStartsSecondLine", std::string(64, 'a') + "\r\n",
     kCont + kA64 + " +" + kCont + "#13#10"},
    {"EscapesAcrossBoundary", std::string(62, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" + "c",
     kCont + inQuotes(std::string(62, 'a')) + "#233#233 +" + kCont + "#233'c'"},
    {"OnlyEscapes", repeat("\xC3\xA9", 65), kCont + repeat("#233", 64) + " +" + kCont + "#233"},
};

class StringForm : public testing::TestWithParam<StringCase> {};

TEST_P(StringForm, Text) {
    const std::string utf8 = GetParam().utf8;
    // Capturing by reference is fine here, as the writer runs before convertValue returns.
    EXPECT_EQ(convertValue([&utf8](Bytes& b) { b.string(utf8); }), thingText(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, StringForm, testing::ValuesIn(kStrings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Objects -------------------------------------------------------------------------------

TEST(ObjectText, NestedObjectsAreIndentedByLevel) {
    Bytes b;
    // This end() closes the form's properties but not the form, so the objects that follow become
    // its children.
    b.object("TForm1", "Form1").property("Tag").integer(0).end();
    b.object("TGroupBox", "grp1").property("Caption").string("Home").end();
    // The first end() completes grp1's sibling-free label's properties and the second its child
    // list, leaving grp1 open for another child.
    b.object("TLabel", "lbl1").property("Left").integer(8).end().end();
    b.object("TFlatEdit", "edtLat").end().end();
    // Closes grp1's child list, so btnCopy becomes a child of the form.
    b.end();
    b.object("TFlatButton", "btnCopy").property("Enabled").tag(stream::kTrue).end().end();
    b.end();
    EXPECT_EQ(convert(b.str()), "object Form1: TForm1\r\n"
                                "  Tag = 0\r\n"
                                "  object grp1: TGroupBox\r\n"
                                "    Caption = 'Home'\r\n"
                                "    object lbl1: TLabel\r\n"
                                "      Left = 8\r\n"
                                "    end\r\n"
                                "    object edtLat: TFlatEdit\r\n"
                                "    end\r\n"
                                "  end\r\n"
                                "  object btnCopy: TFlatButton\r\n"
                                "    Enabled = True\r\n"
                                "  end\r\n"
                                "end\r\n");
}

TEST(ObjectText, UnnamedObjectShowsOnlyItsClass) {
    Bytes b;
    b.object("TForm1", "Form1").end();
    // An empty name drops the colon along with the name.
    b.object("TTimer", "").property("Interval").integer(10).end().end();
    b.end();
    EXPECT_EQ(convert(b.str()), "object Form1: TForm1\r\n"
                                "  object TTimer\r\n"
                                "    Interval = 10\r\n"
                                "  end\r\n"
                                "end\r\n");
}

TEST(ObjectText, AppendsToExistingText) {
    Bytes b;
    b.object("TForm1", "Form1").end().end();
    std::string text = "kept\r\n";
    // Text already in the output must be kept, since the converter adds to it and does not clear
    // it.
    ObjectBinaryToText(b.str(), text);
    EXPECT_EQ(text, "kept\r\nobject Form1: TForm1\r\nend\r\n");
}

TEST(ObjectText, MemoLinesWithLongLineAfterIndentationOnlyLine) {
    Bytes b;
    b.object("TForm1", "Form1").end();
    b.object("TFlatMemo", "Memo").property("Lines.Strings").tag(stream::kList);
    // The middle string splits into 64 and 6 characters, and its indentation-only line must keep
    // its trailing blanks. The string after it has to return to the list's own indentation.
    b.string("short").string(std::string(70, 'a')).string("it's").end();
    b.property("ReadOnly").tag(stream::kFalse).end().end();
    b.end();
    EXPECT_EQ(convert(b.str()), "object Form1: TForm1\r\n"
                                "  object Memo: TFlatMemo\r\n"
                                "    Lines.Strings = (\r\n"
                                "      'short'\r\n"
                                "      \r\n"
                                "        " +
                                    kA64 +
                                    " +\r\n"
                                    "        'aaaaaa'\r\n"
                                    "      'it'#39's')\r\n"
                                    "    ReadOnly = False\r\n"
                                    "  end\r\n"
                                    "end\r\n");
}

TEST(ObjectText, ColorDialogBlock) {
    Bytes b;
    b.object("TForm1", "Form1").property("Tag").integer(0).end();
    b.object("TColorDialog", "dlgColor");
    b.property("Tag").integer(0);
    b.property("Ctl3D").tag(stream::kTrue);
    b.property("HelpContext").integer(0);
    b.property("OnClose").tag(stream::kNil);
    b.property("OnShow").tag(stream::kNil);
    b.property("Color").ident("clRed");
    b.property("Options").set({});
    b.property("Left").integer(200);
    b.property("Top").integer(480);
    // Ends the dialog's properties and child list; the last end() then closes the form.
    b.end().end();
    b.end();
    EXPECT_EQ(convert(b.str()), "object Form1: TForm1\r\n"
                                "  Tag = 0\r\n"
                                "  object dlgColor: TColorDialog\r\n"
                                "    Tag = 0\r\n"
                                "    Ctl3D = True\r\n"
                                "    HelpContext = 0\r\n"
                                "    OnClose = nil\r\n"
                                "    OnShow = nil\r\n"
                                "    Color = clRed\r\n"
                                "    Options = []\r\n"
                                "    Left = 200\r\n"
                                "    Top = 480\r\n"
                                "  end\r\n"
                                "end\r\n");
}

// --- Malformed input -----------------------------------------------------------------------

// Holds every kind of element, so each cut or corrupted byte lands somewhere different.
std::string richStream() {
    // Built once, on first use; callers get a copy, so a test may alter its bytes freely.
    static const std::string bytes = [] {
        Bytes b;
        // 1LL << 40 does not fit 32 bits, which makes the number span several bytes and gives the
        // cuts more places to fall.
        b.object("TForm1", "Form1").property("Tag").integer(-5).property("Big").int64(1LL << 40);
        b.property("F").floating(2.25).property("Hint").string("it's \xC3\xA9");
        b.property("Color").ident("clRed").property("On").tag(stream::kTrue);
        b.property("Off").tag(stream::kFalse).property("Ev").tag(stream::kNil);
        b.property("Opts").set({"a", "b"}).property("Data").binary("\x01\x02");
        b.property("L").tag(stream::kList).string("x").tag(stream::kList).end().end();
        b.property("C").tag(stream::kCollection).tag(stream::kItem);
        // The item ends first, then the collection.
        b.property("W").integer(300).end().end();
        b.end();
        b.object("TLabel", "lbl1").property("Caption").string("y").end().end();
        b.end();
        return b.str();
    }();
    return bytes;
}

void expectFormatError(std::string_view bytes) {
    // Text written before the fault is found is shown on failure but not checked, so no promise is
    // made about partial output.
    std::string text;
    try {
        ObjectBinaryToText(bytes, text);
        ADD_FAILURE() << "no error; text:\n" << text;
    } catch (const StreamFormatError& e) {
        // The common prefix is 23 characters long, including the blank after the colon. Other
        // exception types are not caught and fail the test.
        EXPECT_EQ(std::string_view(e.what()).substr(0, 23), "Invalid stream format: ");
    }
}

TEST(ObjectTextErrors, RichStreamIsValid) {
    // Gives the two tests below their footing: if the intact stream were refused, every cut would
    // fail for the wrong reason.
    EXPECT_NO_THROW(convert(richStream()));
}

TEST(ObjectTextErrors, CutAtEveryByte) {
    // The view ends inside the full buffer, so a read past its end would find valid bytes
    // and go unnoticed by anything but the bounds checks.
    const std::string bytes = richStream();
    // Starts at the empty stream and stops one byte short of the full one, which is valid.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        expectFormatError(std::string_view(bytes).substr(0, length));
    }
}

// A changed byte can still leave a valid stream, for example another letter in a name, so success
// is allowed and only the type of an exception is judged.
TEST(ObjectTextErrors, CorruptedBytesNeverEscapeAsOtherErrors) {
    const std::string bytes = richStream();
    const unsigned char replacements[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0xFF};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const unsigned char r : replacements) {
            // Starts from the intact stream each time, so exactly one position is replaced.
            std::string corrupt = bytes;
            corrupt[at] = static_cast<char>(r);
            std::string text;
            try {
                ObjectBinaryToText(corrupt, text);
            } catch (const StreamFormatError&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "byte " << at << " as " << int{r} << ": " << e.what();
            }
        }
    }
}

// Lists nest directly, but a collection can hold only items, so each of its levels adds an item
// whose property P carries the next level. The innermost value is the integer 1.
std::string nested(Tag open, int levels) {
    Bytes b;
    b.object("TForm1", "Form1").property("P");
    for (int i = 0; i < levels; ++i) {
        b.tag(open);
        if (open == stream::kCollection)
            b.tag(stream::kItem).property("P");
    }
    b.integer(1);
    for (int i = 0; i < levels; ++i) {
        // A collection level needs two end markers, the item's before the collection's; a list
        // level needs one.
        if (open == stream::kCollection)
            b.end();
        b.end();
    }
    b.end().end();
    return b.str();
}

// Each object closes its property list at once, so the next one is written as its child. The
// second loop then closes the child lists from the inside out.
std::string nestedObjects(int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i)
        b.object("TPanel", "p").end();
    for (int i = 0; i < levels; ++i)
        b.end();
    return b.str();
}

// Guards the depth limit from the other side: twenty levels must pass, although a collection level
// also opens an item and a property.
TEST(ObjectTextErrors, NestingAsDeepAsARealWindowIsFine) {
    EXPECT_NO_THROW(convert(nested(stream::kList, 20)));
    EXPECT_NO_THROW(convert(nested(stream::kCollection, 20)));
    EXPECT_NO_THROW(convert(nestedObjects(20)));
}

struct MalformedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// Returns a copy, because the builder and its buffer end with this function.
std::string built(const std::function<void(Bytes&)>& write) {
    Bytes b;
    write(b);
    return b.str();
}

// A root object whose one property value is the given raw bytes, properly closed.
std::string withRawValue(std::string_view raw) {
    // The stream around the raw bytes is complete, so the fault under test lies in the value. The
    // converter may also trip over the end markers if the raw bytes claim them as data.
    return built([raw](Bytes& b) { b.object("T", "n").property("P").raw(raw).end().end(); });
}

std::string withString(std::string_view utf8) {
    return built([utf8](Bytes& b) { b.object("T", "n").property("P").string(utf8).end().end(); });
}

// The ten-byte number fails by range, not length: nine bytes of seven bits fill 63 bits, so the
// tenth may add one bit but not the value 2. The overlong rows spell a slash in more bytes than it
// needs. The rows nested ten thousand deep must end in an error, not in an exhausted stack. Split
// literals keep a hex escape from swallowing the letter after it.
const MalformedCase kMalformed[] = {
    {"Empty", ""},
    {"SignatureOnly", std::string(stream::kStreamSignature)},
    {"WrongSignature", "RCF2" + built([](Bytes& b) { b.object("T", "n").end().end(); }).substr(4)},
    {"NoObjectAfterSignature", built([](Bytes& b) { b.property("P").integer(1).end(); })},
    {"UnknownValueTag", withRawValue("\x10")},
    {"HighValueTag", withRawValue("\xFF")},
    {"EndWhereValueBelongs", withRawValue(std::string(1, '\0'))},
    {"ItemAsValue", withRawValue("\x0D")},
    {"ObjectAsValue", withRawValue("\x0F")},
    {"PropertyAmongChildren",
     built([](Bytes& b) { b.object("T", "n").end().property("P").integer(1).end(); })},
    {"ValueAmongProperties", built([](Bytes& b) { b.object("T", "n").integer(1).end().end(); })},
    {"PropertyInCollectionWithoutItem", built([](Bytes& b) {
         // The property comes straight after the collection tag, where an item or an end marker is
         // due.
         b.object("T", "n").property("P").tag(stream::kCollection).property("Q").integer(1);
         b.end().end().end();
     })},
    {"StringLengthBeyondData",
     built([](Bytes& b) { b.object("T", "n").property("P").tag(stream::kString).number(100); })},
    {"HugeStringLength", built([](Bytes& b) {
         // The largest 64-bit length: added to a read position it wraps around to a small number,
         // so a check of the form "position + length <= size" would pass.
         b.object("T", "n").property("P").tag(stream::kString).number(~std::uint64_t{0});
         b.raw("abc").end().end();
     })},
    {"HugeBinaryLength", built([](Bytes& b) {
         b.object("T", "n").property("P").tag(stream::kBinary).number(std::uint64_t{1} << 63);
         b.raw("abc").end().end();
     })},
    {"HugeSetCount", built([](Bytes& b) {
         // Announces 2^62 members but supplies one; memory reserved from the count alone would
         // fail with a different exception.
         b.object("T", "n").property("P").tag(stream::kSet).number(std::uint64_t{1} << 62);
         b.raw("\x01"
               "a")
             .end()
             .end();
     })},
    {"ElevenByteNumber", withRawValue("\x02" + std::string(10, '\x80') + "\x01")},
    {"TenByteNumberBeyond64Bits", withRawValue("\x02" + std::string(9, '\xFF') + "\x02")},
    {"ShortFloat", withRawValue(std::string_view("\x04\x00\x00", 3))},
    {"LoneContinuationByte", withString("a\x80")},
    {"CutTwoByteSequence", withString("a\xC3")},
    {"OverlongSlash", withString("\xC0\xAF")},
    {"OverlongThreeByte", withString("\xE0\x80\xAF")},
    {"Surrogate", withString("\xED\xA0\x80")},
    {"BeyondUnicode", withString("\xF4\x90\x80\x80")},
    {"InvalidLeadByte", withString("\xF5\x80\x80\x80")},
    {"BadSecondContinuation", withString("\xE2\x82"
                                         "A")},
    {"ListsTenThousandDeep", nested(stream::kList, 10000)},
    {"CollectionsTenThousandDeep", nested(stream::kCollection, 10000)},
    {"ObjectsTenThousandDeep", nestedObjects(10000)},
    {"ListOpenedTenThousandTimesNeverClosed",
     built([](Bytes& b) { b.object("T", "n").property("P").raw(std::string(10000, '\x01')); })},
    {"TrailingByte", built([](Bytes& b) { b.object("T", "n").end().end().raw("x"); })},
    {"SecondObject",
     built([](Bytes& b) { b.object("T", "n").end().end().object("T", "m").end().end(); })},
};

// Each message names the fault, so a corrupt settings record can be told from a writer bug.
struct MessageCase {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows fix the full wording. The nesting row goes to 100 levels, past the limit of 64 named in
// its message, and an unknown tag is shown as two hex digits.
const MessageCase kMessages[] = {
    {"Empty", "", "Invalid stream format: missing signature"},
    {"NoObject", std::string(stream::kStreamSignature) + "\x0E",
     "Invalid stream format: expected an object"},
    {"CutShort", built([](Bytes& b) { b.object("T", "n").property("P"); }),
     "Invalid stream format: unexpected end of data"},
    {"LengthBeyondData", built([](Bytes& b) {
                             // Announces four bytes, but only the three of "abc" follow.
                             b.object("T", "n").property("P").tag(stream::kString).number(4);
                         }) + "abc",
     "Invalid stream format: length beyond the end of data"},
    {"UnknownTag", withRawValue("\x1F"), "Invalid stream format: unknown value tag 0x1F"},
    {"ElevenByteNumber", withRawValue("\x02" + std::string(10, '\x80') + "\x01"),
     "Invalid stream format: number longer than 10 bytes"},
    {"BadUtf8", withString("\xFF"), "Invalid stream format: invalid UTF-8"},
    {"TooDeep", nested(stream::kList, 100), "Invalid stream format: nesting deeper than 64 levels"},
    {"Trailing", built([](Bytes& b) { b.object("T", "n").end().end().raw("x"); }),
     "Invalid stream format: data after the object"},
};

class ErrorMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessage, Text) {
    try {
        convert(GetParam().bytes);
        // Reached only if the conversion succeeds; without it a missing error would count as a
        // pass.
        FAIL() << "no error";
    } catch (const StreamFormatError& e) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorMessage, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, Throws) {
    // Checks the type and the common prefix; the exact wording is left to ErrorMessage.
    expectFormatError(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Malformed, testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rangeconv
