// The component writer: which properties a description holds, in which order, and how their
// values read once the byte form is turned into text.
//
// The writer's default-value test is switched off process-wide by one test, which is defined
// last so it also runs last; the cases that need the test on check that it still is. gtest
// runs parameterized suites after all plain tests, so those suites only hold cases that read
// the same either way; the cases that need the test on are tables looped over in plain tests.

#include "platform/components/object_text.h"
#include "platform/components/property_types.h"
#include "platform/components/writer.h"
#include "platform/controls/flat_button.h"
#include "platform/controls/standard_controls.h"
#include "platform/desktop/color_dialog.h"
#include "settings/state_capture.h"
#include "test_support.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

using testing_support::Lines;
using testing_support::splitLines;

// A cursor value the text form knows by name. The value rows set it against -5, which has no name
// and is written as a number.
constexpr std::int64_t crHandPoint = -21;

// A collection item.
class Entry : public TPersistent {
  public:
    Entry(int value, const QString& caption) : value(value), caption(caption) {}

    // The list is a function-local static: it is built on the first call and shared by all
    // entries. The readers therefore take the entry as a parameter and must not capture one. It
    // starts empty rather than from a component's list, so an item writes no Tag.
    const PropertyList& Properties() const override {
        static const PropertyList list = [] {
            PropertyList list;
            // Declaration order is output order: Value comes before Caption in an item.
            Publisher<Entry>(list)
                .integer("Value", [](const Entry& e) { return e.value; })
                .string("Caption", [](const Entry& e) { return e.caption; });
            return list;
        }();
        return list;
    }

    // Declared without a default, so it is written for any value, as Count is in a gadget.
    int value;
    // An empty caption leaves no line while the default-value test is on; the second item of the
    // nesting test relies on that.
    QString caption;
};

// A non-visual component publishing properties of every kind. It has no meta-object of its
// own, so the stream names its class after its Qt base, QObject.
class Gadget : public QObject, public TComponent {
  public:
    // QObject is the first base, so it is already constructed when *this is handed to the
    // TComponent constructor. Swapping the bases would pass on an object whose QObject part does
    // not exist yet. A null owner makes the gadget a root.
    explicit Gadget(TComponent* owner, const QString& name = {}) : TComponent(*this, owner) {
        setName(name);
    }

    const PropertyList& Properties() const override;

    // Published without a default, so even 0 is written. This makes Count one of the two lines a
    // fresh gadget produces.
    std::int64_t count = 0;
    // Must equal the value given to defaults() in Properties(), as must the initial pointer, flag,
    // kind, sides and letter. If they differ, a fresh gadget writes an extra line and the default
    // tests fail.
    TColor colour = clBlack;
    std::int64_t pointer = types::crDefault;
    // Unlike count, a zero here is left out although Properties() declares no default for it; the
    // same goes for ratio.
    std::int64_t big = 0;
    double ratio = 0;
    bool flag = false;
    std::int64_t kind = types::alNone;
    std::int64_t sides = types::kDefaultAnchors;
    // The default is not zero, so that setting the letter to 0 counts as a change and shows up as
    // #0.
    char16_t letter = u'-';
    QString caption;
    int secret = 7;
    // Read again at every write through storedWhen, so flipping it changes the next description of
    // the same gadget.
    bool secretStored = false;
    // Nonzero and without a default, so its absence from the text can only come from readOnly().
    int serial = 42;
    // Part of the gadget. The reader for Limits returns its address and hands over no ownership;
    // its properties are written as dotted names of the gadget, such as Limits.MaxWidth.
    TSizeConstraints limits;
    TStringList items;
    TCollection entries;
    // Not owned. The target must outlive each write made while the link is set.
    const TComponent* link = nullptr;
};

// The lambda takes the inherited list by value, so the gadget's properties are added to a copy and
// TComponent's own list stays as it was. Inherited properties come first in the text, which is why
// Tag precedes Count.
const PropertyList& Gadget::Properties() const {
    static const PropertyList list = [](PropertyList list) {
        using G = Gadget;
        // A modifier such as defaults(), storedWhen() or readOnly() belongs to the property
        // declared just before it. Inserting a property between the two would move the modifier to
        // the new one.
        Publisher<G>(list)
            .integer("Count", [](const G& g) { return g.count; })
            .integer("Colour", types::Colors, [](const G& g) { return g.colour; })
            .defaults(clBlack)
            .integer("Pointer", types::Cursors, [](const G& g) { return g.pointer; })
            .defaults(types::crDefault)
            .int64("Big", [](const G& g) { return g.big; })
            .real("Ratio", [](const G& g) { return g.ratio; })
            .boolean("Flag", [](const G& g) { return g.flag; })
            .defaults(0)
            .enumeration("Kind", types::Align, [](const G& g) { return g.kind; })
            .defaults(types::alNone)
            .set("Sides", types::Anchors, [](const G& g) { return g.sides; })
            .defaults(types::kDefaultAnchors)
            .character("Letter", [](const G& g) { return g.letter; })
            .defaults(u'-')
            .string("Caption", [](const G& g) { return g.caption; })
            .integer("Secret", [](const G& g) { return g.secret; })
            .storedWhen([](const G& g) { return g.secretStored; })
            .integer("Serial", [](const G& g) { return g.serial; })
            .readOnly()
            .object("Limits", [](const G& g) { return &g.limits; })
            .object("Items", [](const G& g) { return &g.items; })
            .object("Entries", [](const G& g) { return &g.entries; })
            .reference("Link", [](const G& g) { return g.link; })
            .event("OnPing");
        return list;
    }(TComponent::Properties());
    return list;
}

// An ancestor, and a descendant that declares Beta again with a reader and a storage
// condition of its own.
class Plain : public QObject, public TComponent {
  public:
    // The tag of 1 differs from its default of 0, so the inherited property appears in the listing
    // and shows where the ancestor's part begins.
    explicit Plain(const QString& name) : TComponent(*this, nullptr) {
        setName(name);
        setTag(1);
    }
    const PropertyList& Properties() const override;
    int alpha = 1;
    int beta = 2;
    int gamma = 3;
};

// Builds on a copy of TComponent's list; Fancy in turn copies the result, which gives the chain
// Tag, then Alpha to Gamma, then Delta.
const PropertyList& Plain::Properties() const {
    static const PropertyList list = [](PropertyList list) {
        Publisher<Plain>(list)
            .integer("Alpha", [](const Plain& p) { return p.alpha; })
            .integer("Beta", [](const Plain& p) { return p.beta; })
            .integer("Gamma", [](const Plain& p) { return p.gamma; });
        return list;
    }(TComponent::Properties());
    return list;
}

// Inherits the fields of Plain and changes only what is published about them: beta still holds 2,
// but its new reader gives 2 * 10 = 20.
class Fancy : public Plain {
  public:
    using Plain::Plain;
    const PropertyList& Properties() const override;
    // Controls the redeclared Beta only; a Plain writes its Beta without any condition.
    bool betaStored = true;
    int delta = 4;
};

const PropertyList& Fancy::Properties() const {
    static const PropertyList list = [](PropertyList list) {
        // Delta is new and goes to the end of the list. Beta is known from Plain, so the new
        // declaration replaces the old one in its slot between Alpha and Gamma, even though it is
        // declared after Delta here.
        Publisher<Fancy>(list)
            .integer("Delta", [](const Fancy& f) { return f.delta; })
            .integer("Beta", [](const Fancy& f) { return f.beta * 10; })
            .storedWhen([](const Fancy& f) { return f.betaStored; });
        return list;
    }(Plain::Properties());
    return list;
}

// Returns the byte form of a root. No flush is called: the inner block destroys the writer before
// bytes is returned, so the result is taken when the writer can no longer hold anything back. The
// buffer size should have no effect on the result, which the WriteBuffer tests check.
template <typename Writer = TWriter>
std::string bytesOf(const TComponent& root, std::size_t bufferSize = 4096) {
    std::string bytes;
    {
        Writer writer(bytes, bufferSize);
        writer.WriteDescendent(root, nullptr);
    }
    return bytes;
}

// Runs the whole path the tests look at: write the bytes with the chosen writer, turn them into
// text, split that into lines. A failed comparison can thus stem from the writer or from the
// conversion.
template <typename Writer = TWriter> Lines describe(const TComponent& root) {
    std::string text;
    ObjectBinaryToText(bytesOf<Writer>(root), text);
    return splitLines(text);
}

// The lines of a property: "  Link =" finds the Link lines of the root object.
Lines linesStartingWith(const Lines& lines, const std::string& prefix) {
    // The prefix includes the indentation, which tells the levels apart: "  OnPing =" does not
    // match "    OnPing = close" of a nested component. Matches keep their order.
    Lines found;
    for (const std::string& line : lines)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

// Looks at the root's own properties only, since the name must follow exactly two spaces. An empty
// result means the property was left out. For a value that spans several lines only the first is
// returned, and dotted names such as Limits.MaxWidth must be given in full.
Lines propertyLines(const Gadget& gadget, const char* property) {
    return linesStartingWith(describe(gadget), std::string("  ") + property + " =");
}

// Object headers and their "end" lines only: the nesting of a description.
Lines skeleton(const Lines& lines) {
    // Suited to descriptions whose collections are empty: a collection item that is not the last
    // also closes with a bare "end" and would be kept without its header.
    Lines kept;
    for (const std::string& line : lines) {
        // Each line needs a character other than a space. For a blank one find_first_not_of
        // returns npos and substr throws.
        const std::string bare = line.substr(line.find_first_not_of(' '));
        if (bare.starts_with("object ") || bare == "end")
            kept.push_back(line);
    }
    return kept;
}

// A fatal failure in SetUp keeps gtest from running the test body. If the order is shuffled and
// the switch has already been thrown, these tests report that reason instead of a list of puzzling
// line differences.
class DefaultTestOn : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(TWriter::DefaultValueTestDisabled())
            << "the default-value test was switched off by an earlier test in this process; "
               "run this test on its own";
    }
};

struct ValueRow {
    const char* name;
    const char* property;
    // A plain function pointer, so the lambdas in the tables cannot capture anything; all they may
    // touch is the gadget they are given.
    void (*change)(Gadget&);
    // The whole expected line, including the two spaces of indentation of a root property.
    const char* line;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ValueRow.
// Without it a failing case would print the raw bytes of the row.
void PrintTo(const ValueRow& row, std::ostream* os) {
    *os << row.name;
}

// Each property starts at its default and is left out; once changed it is written.
const ValueRow kDefaultRows[] = {
    {"Tag", "Tag", [](Gadget& g) { g.setTag(5); }, "  Tag = 5"},
    {"EmptyString", "Caption", [](Gadget& g) { g.caption = "it's"; }, "  Caption = 'it'#39's'"},
    {"NilEvent", "OnPing",
     [](Gadget& g) {
         // The gadget is the root of the description and deleteLater is a slot of QObject, so the
         // handler can be written by name.
         g.setEvent("OnPing", TMethod{&g, "deleteLater"});
     },
     "  OnPing = deleteLater"},
    {"NilReference", "Link", [](Gadget& g) { g.link = &g; }, "  Link = Owner"},
    {"NamedIntegerAtItsDefault", "Colour", [](Gadget& g) { g.colour = clRed; }, "  Colour = clRed"},
    {"CursorAtItsDefault", "Pointer", [](Gadget& g) { g.pointer = crHandPoint; },
     "  Pointer = crHandPoint"},
    {"BooleanAtItsDefault", "Flag", [](Gadget& g) { g.flag = true; }, "  Flag = True"},
    {"EnumerationAtItsDefault", "Kind", [](Gadget& g) { g.kind = 5; }, "  Kind = alClient"},
    {"SetAtItsDefault", "Sides", [](Gadget& g) { g.sides = 0; }, "  Sides = []"},
    {"CharacterAtItsDefault", "Letter", [](Gadget& g) { g.letter = 0; }, "  Letter = #0"},
    {"ZeroInt64", "Big", [](Gadget& g) { g.big = std::numeric_limits<std::int64_t>::min(); },
     "  Big = -9223372036854775808"},
    {"ZeroFloat", "Ratio", [](Gadget& g) { g.ratio = 0.1; }, "  Ratio = 0.100000000000000000"},
};

// A fresh gadget per row keeps one change from leaking into the next. For the Letter row, '-'
// gives no line, then 0 gives "  Letter = #0".
TEST_F(DefaultTestOn, PropertyHoldingItsDefaultIsLeftOut) {
    for (const ValueRow& row : kDefaultRows) {
        SCOPED_TRACE(row.name);
        Gadget gadget(nullptr, "g");
        // This half proves the omission; the check after the change would also pass with a writer
        // that leaves nothing out.
        EXPECT_EQ(propertyLines(gadget, row.property), Lines{});
        row.change(gadget);
        EXPECT_EQ(propertyLines(gadget, row.property), Lines{row.line});
    }
}

TEST_F(DefaultTestOn, GadgetAtItsDefaultsKeepsWhatHasNoDefault) {
    // Count declares no default, so 0 is written; a collection is always written.
    const Gadget gadget(nullptr, "g");
    // Compares the complete text, so a further property that is written at its initial value makes
    // this fail. Limits and Items leave no trace when empty, whereas the empty collection appears
    // as <>.
    EXPECT_EQ(describe(gadget),
              (Lines{"object g: QObject", "  Count = 0", "  Entries = <>", "end"}));
}

TEST_F(DefaultTestOn, NestedObjectsAndTheirExtraDataUseDottedNames) {
    Gadget gadget(nullptr, "g");
    // Two of the four limits are set; the other two stay 0 and must not appear.
    gadget.limits.MaxWidth = 100;
    gadget.limits.MinHeight = 5;
    gadget.items.lines = {"one", "two"};
    gadget.entries.items.push_back(std::make_unique<Entry>(1, "a"));
    // The empty caption makes the second item shorter than the first: it holds a Value line and
    // nothing else.
    gadget.entries.items.push_back(std::make_unique<Entry>(2, ""));
    // The position is not in the property list. It follows the published properties, and its zero
    // half yields no Top line.
    gadget.setDesignPosition({200, 0});
    // Closing brackets share the line of the last element: 'two') ends the string list and end>
    // ends the collection.
    EXPECT_EQ(describe(gadget), (Lines{
                                    "object g: QObject",
                                    "  Count = 0",
                                    "  Limits.MaxWidth = 100",
                                    "  Limits.MinHeight = 5",
                                    "  Items.Strings = (",
                                    "    'one'",
                                    "    'two')",
                                    "  Entries = <",
                                    "    item",
                                    "      Value = 1",
                                    "      Caption = 'a'",
                                    "    end",
                                    "    item",
                                    "      Value = 2",
                                    "    end>",
                                    "  Left = 200",
                                    "end",
                                }));
}

// Charset and Color are expected although the QFont is never given either.
TEST_F(DefaultTestOn, WindowFontIsWrittenAsDottedProperties) {
    TForm form;
    form.setName("Main");
    QFont face("Arial");
    // A size in pixels is written as a negative height: 13 becomes -13.
    face.setPixelSize(13);
    face.setBold(true);
    face.setItalic(true);
    form.setFont(face);
    EXPECT_EQ(linesStartingWith(describe(form), "  Font."), (Lines{
                                                                "  Font.Charset = DEFAULT_CHARSET",
                                                                "  Font.Color = clWindowText",
                                                                "  Font.Height = -13",
                                                                "  Font.Name = 'Arial'",
                                                                "  Font.Style = [fsBold, fsItalic]",
                                                            }));
}

// Values that are not defaults: written the same whether or not the default test is on.
const ValueRow kValueRows[] = {
    {"NegativeInteger", "Count", [](Gadget& g) { g.count = -3; }, "  Count = -3"},
    {"SystemColourByName", "Colour", [](Gadget& g) { g.colour = clBtnFace; },
     "  Colour = clBtnFace"},
    {"ColourWithoutNameInDecimal", "Colour", [](Gadget& g) { g.colour = 0x123456; },
     "  Colour = 1193046"},
    {"CursorWithoutNameInDecimal", "Pointer", [](Gadget& g) { g.pointer = -5; }, "  Pointer = -5"},
    {"LargeInt64", "Big", [](Gadget& g) { g.big = std::int64_t{1} << 40; },
     "  Big = 1099511627776"},
    {"SetMembersAscending", "Sides",
     [](Gadget& g) { g.sides = types::member(3) | types::member(0) | types::member(2); },
     "  Sides = [akLeft, akRight, akBottom]"},
    {"Character", "Letter", [](Gadget& g) { g.letter = u'A'; }, "  Letter = 'A'"},
};

class Values : public testing::TestWithParam<ValueRow> {};

// A number with a known name is written by that name, any other in decimal: 0x123456 reads
// 1193046. Set members follow their number, not the order in which they were combined: 3, 0 and 2
// become akLeft, akRight, akBottom.
TEST_P(Values, AreWrittenInTheirTextForm) {
    const ValueRow& row = GetParam();
    Gadget gadget(nullptr, "g");
    row.change(gadget);
    EXPECT_EQ(propertyLines(gadget, row.property), Lines{row.line});
}

// The row name becomes part of the test name, so it must be unique within the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Values, testing::ValuesIn(kValueRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither property declares a default, so the result is the same whether or not the default-value
// test is on.
TEST(PropertySelection, StorageConditionAndReadOnlyLeaveAPropertyOut) {
    Gadget gadget(nullptr, "g");
    EXPECT_EQ(propertyLines(gadget, "Secret"), Lines{});
    EXPECT_EQ(propertyLines(gadget, "Serial"), Lines{});
    // Same gadget, same shared list: the condition is evaluated per write, not when the list is
    // built.
    gadget.secretStored = true;
    EXPECT_EQ(propertyLines(gadget, "Secret"), Lines{"  Secret = 7"});
    EXPECT_EQ(propertyLines(gadget, "Serial"), Lines{});
}

TEST(PropertySelection, AncestorsPropertiesComeFirstAndARedeclaredOneKeepsItsPlace) {
    const Plain plain("p");
    EXPECT_EQ(describe(plain), (Lines{"object p: QObject", "  Tag = 1", "  Alpha = 1", "  Beta = 2",
                                      "  Gamma = 3", "end"}));
    Fancy fancy("f");
    // Beta shows 20 in the place Plain gave it, and Delta comes last although Fancy declares it
    // first.
    EXPECT_EQ(describe(fancy), (Lines{"object f: QObject", "  Tag = 1", "  Alpha = 1",
                                      "  Beta = 20", "  Gamma = 3", "  Delta = 4", "end"}));
    // With the condition false, Beta disappears altogether; the writer does not fall back to
    // Plain's declaration and its value of 2.
    fancy.betaStored = false;
    EXPECT_EQ(describe(fancy), (Lines{"object f: QObject", "  Tag = 1", "  Alpha = 1",
                                      "  Gamma = 3", "  Delta = 4", "end"}));
}

// Each coordinate is judged on its own, and a negative one counts as not zero. This rule does not
// depend on the default-value test: a gadget at 0,0 has no Left or Top line after the switch
// either.
TEST(PropertySelection, DesignerPositionOfANonVisualComponentOnlyWhenNotZero) {
    struct Row {
        QPoint at;
        Lines lines;
    };
    const Row rows[] = {
        {{0, 0}, {}},
        {{200, 0}, {"  Left = 200"}},
        {{0, 480}, {"  Top = 480"}},
        {{-8, 480}, {"  Left = -8", "  Top = 480"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.x() << "," << row.at.y());
        Gadget gadget(nullptr, "g");
        gadget.setDesignPosition(row.at);
        // The two lookups are joined in a fixed order, so this checks which lines exist and not
        // which of them comes first in the text.
        Lines position = propertyLines(gadget, "Left");
        for (const std::string& line : propertyLines(gadget, "Top"))
            position.push_back(line);
        EXPECT_EQ(position, row.lines);
    }
}

// Who a reference names, seen from the root Root.
struct ReferenceWorld {
    // Members are constructed from top to bottom and destroyed in reverse, so an owner exists
    // before the gadgets it owns and outlives them. Keep owners above what they own when adding to
    // this.
    Gadget root{nullptr, "Root"};
    Gadget pal{&root, "Pal"};
    Gadget inner{&pal, "Inner"};
    Gadget deep{&inner, "Deep"};
    // Breaks the chain of names between the root and underUnnamed, which is therefore written as
    // Under.Owner and not as a path.
    Gadget unnamedPal{&root};
    Gadget underUnnamed{&unnamedPal, "Under"};
    Gadget unnamed{&root};
    Gadget other{nullptr, "Other"};
    Gadget stranger{&other, "Stranger"};
    // Two owners up from here is other, yet only the direct owner is named: Stranger.Own. The full
    // path is used just for targets below the root.
    Gadget strangersOwn{&stranger, "Own"};
    Gadget loner{nullptr, "Loner"};
    Gadget anonymousOwner{nullptr};
    Gadget orphan{&anonymousOwner, "Orphan"};
};

struct ReferenceRow {
    const char* name;
    // A pointer to member lets the constant table select a gadget in a world that each test builds
    // for itself.
    Gadget ReferenceWorld::*target;
    const char* line; // null: left out
};

void PrintTo(const ReferenceRow& row, std::ostream* os) {
    *os << row.name;
}

const ReferenceRow kReferenceRows[] = {
    {"TheRootItself", &ReferenceWorld::root, "  Link = Owner"},
    {"OwnedByTheRoot", &ReferenceWorld::pal, "  Link = Pal"},
    {"OwnedByAComponentOfTheRoot", &ReferenceWorld::inner, "  Link = Pal.Inner"},
    {"OwnedTwoLevelsDown", &ReferenceWorld::deep, "  Link = Pal.Inner.Deep"},
    {"OfAnotherOwner", &ReferenceWorld::stranger, "  Link = Other.Stranger"},
    {"OfAnotherOwnerThatIsOwnedItself", &ReferenceWorld::strangersOwn, "  Link = Stranger.Own"},
    {"WithoutOwner", &ReferenceWorld::loner, "  Link = Loner.Owner"},
    {"AnotherRootWithoutOwner", &ReferenceWorld::other, "  Link = Other.Owner"},
    {"OwnerWithoutName", &ReferenceWorld::orphan, "  Link = Orphan.Owner"},
    {"OwnerInTheRootWithoutName", &ReferenceWorld::underUnnamed, "  Link = Under.Owner"},
    {"WithoutName", &ReferenceWorld::unnamed, nullptr},
};

class References : public testing::TestWithParam<ReferenceRow> {};

TEST_P(References, NameTheComponentFromTheRoot) {
    const ReferenceRow& row = GetParam();
    ReferenceWorld world;
    // Yields the address of the chosen gadget inside this world. For the first row that is the
    // root itself, a link to its own holder.
    world.root.link = &(world.*row.target);
    EXPECT_EQ(propertyLines(world.root, "Link"), row.line ? Lines{row.line} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(Cases, References, testing::ValuesIn(kReferenceRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct EventRow {
    const char* name;
    // The objects do not exist when the table is set up, so a row names the role and the test
    // picks the object.
    enum Receiver { Window, OtherWindow, Component } receiver;
    const char* method;
    // A handler that cannot be named still leaves its line, with nothing after "= "; the trailing
    // space is part of the expected text. An event that was never set has no line at all while the
    // default-value test is on.
    const char* windowLine;    // the window's OnClose
    const char* componentLine; // OnPing of a component of the window
};

void PrintTo(const EventRow& row, std::ostream* os) {
    *os << row.name;
}

const EventRow kEventRows[] = {
    {"SlotOfTheWindow", EventRow::Window, "close", "  OnClose = close", "    OnPing = close"},
    {"SlotOfAnotherWindow", EventRow::OtherWindow, "close", "  OnClose = ", "    OnPing = "},
    {"SlotOfTheComponent", EventRow::Component, "deleteLater", "  OnClose = ", "    OnPing = "},
    {"MethodOfTheWindowThatIsNoSlot", EventRow::Window, "width", "  OnClose = ", "    OnPing = "},
    {"SignalOfTheWindow", EventRow::Window, "destroyed", "  OnClose = ", "    OnPing = "},
};

class Events : public testing::TestWithParam<EventRow> {};

// A name is written when the receiver is the root and the method is one of its slots. deleteLater
// is a slot, but on the component, so it gives an empty value; width and destroyed belong to the
// window but are no slots.
TEST_P(Events, NameTheWindowsSlotOrNothing) {
    const EventRow& row = GetParam();
    TForm window;
    window.setName("Main");
    TForm other;
    other.setName("Other");
    Gadget gadget(&window, "g");
    // The casts give the branches one common type; TForm* and Gadget* have none that the
    // conditional operator would find.
    QObject* receiver = row.receiver == EventRow::Window        ? static_cast<QObject*>(&window)
                        : row.receiver == EventRow::OtherWindow ? static_cast<QObject*>(&other)
                                                                : static_cast<QObject*>(&gadget);
    const TMethod handler{receiver, row.method};
    // The same handler goes to the root and to a component in it, which shows that the result
    // depends on the receiver and not on who holds the event.
    window.setEvent("OnClose", handler);
    gadget.setEvent("OnPing", handler);
    const Lines lines = describe(window);
    EXPECT_EQ(linesStartingWith(lines, "  OnClose ="), Lines{row.windowLine});
    EXPECT_EQ(linesStartingWith(lines, "    OnPing ="), Lines{row.componentLine});
}

INSTANTIATE_TEST_SUITE_P(Cases, Events, testing::ValuesIn(kEventRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Controls take the owner first and the parent second. The creation order is mixed on purpose to
// be told apart from the output: labels come first, then windowed controls, then non-visual
// components, with creation order kept inside each group.
TEST(Children, LabelsBeforeWindowedControlsThenNonVisualComponents) {
    TForm other;
    other.setName("Other");
    TForm window;
    window.setName("Main");
    // Created before all the controls, yet expected after them.
    Gadget gizmo(&window, "gizmo");
    auto* btnA = new TFlatButton(&window, &window);
    btnA->setName("btnA");
    auto* lblA = new TLabel(&window, &window);
    lblA->setName("lblA");
    auto* grp = new TGroupBox(&window, &window);
    grp->setName("grp");
    // Created before lblIn but written after it: the grouping is applied afresh inside the group
    // box.
    auto* btnIn = new TFlatButton(&window, grp);
    btnIn->setName("btnIn");
    auto* lblIn = new TLabel(&window, grp);
    lblIn->setName("lblIn");
    // Sits in the window but is owned by another form, so it must not appear; strayIn repeats the
    // case one level down.
    auto* stray = new TLabel(&other, &window);
    stray->setName("stray");
    // Still written, with a header that holds the class alone. A reference to a component without
    // a name is left out instead.
    new TLabel(&window, &window); // no name
    auto* dlg = new TColorDialog(&window);
    dlg->setName("dlg");
    auto* btnB = new TFlatButton(&window, &window);
    btnB->setName("btnB");
    auto* strayIn = new TFlatButton(&other, grp);
    strayIn->setName("strayIn");

    EXPECT_EQ(skeleton(describe(window)), (Lines{
                                              "object Main: TForm",
                                              "  object lblA: TLabel",
                                              "  end",
                                              "  object TLabel",
                                              "  end",
                                              "  object btnA: TFlatButton",
                                              "  end",
                                              "  object grp: TGroupBox",
                                              "    object lblIn: TLabel",
                                              "    end",
                                              "    object btnIn: TFlatButton",
                                              "    end",
                                              "  end",
                                              "  object btnB: TFlatButton",
                                              "  end",
                                              "  object gizmo: QObject",
                                              "  end",
                                              "  object dlg: TColorDialog",
                                              "  end",
                                              "end",
                                          }));
}

TEST(ByteBlocks, WindowIconOnlyWithThePlainWriter) {
    TForm window;
    window.setName("Main");
    EXPECT_EQ(linesStartingWith(describe(window), "  Icon"), Lines{});

    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    window.setWindowIcon(QIcon(picture));
    const Lines plain = describe(window);
    Lines withoutBlock;
    std::size_t blockLines = 0;
    // Separates the icon block from the other lines: those go to withoutBlock, while the lines of
    // the block are counted.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != "  Icon.Data = {") {
            withoutBlock.push_back(plain[i]);
            continue;
        }
        // The PNG signature opens the data, one level deeper, in hexadecimal.
        ASSERT_LT(i + 1, plain.size());
        EXPECT_TRUE(plain[i + 1].starts_with("    89504E470D0A1A0A")) << plain[i + 1];
        // The increment in the condition steps from the header to the first data line, and the
        // loop stops on the line that carries the closing brace. Three data lines count as two
        // here plus one below; the outer loop then moves on past the block.
        while (++i < plain.size() && !plain[i].ends_with("}"))
            ++blockLines;
        ++blockLines;
    }
    EXPECT_GT(blockLines, 1u) << "no Icon.Data block";

    const Lines settings = describe<TFormSettingsWriter>(window);
    EXPECT_EQ(linesStartingWith(settings, "  Icon"), Lines{});
    // Equality with the filtered listing shows that the icon is the sole difference between the
    // two writers for this window.
    EXPECT_EQ(settings, withoutBlock);
}

// The texts alone hold 100 * 100 = 10,000 characters, so the default buffer of 4096 bytes has to
// be emptied several times on the way.
TEST(WriteBuffer, LargeDescriptionComesOutWhole) {
    TForm window;
    window.setName("Main");
    for (int i = 0; i < 100; ++i) {
        auto* label = new TLabel(&window, &window);
        label->setName(QString("lbl%1").arg(i));
        // Neighbouring labels get different letters, repeating after 26, so a chunk that is lost
        // or swapped changes the bytes.
        label->setText(QString(100, QChar(u'a' + i % 26)));
    }
    const std::string whole = bytesOf(window);
    // Guards the premise: a shorter description might fit in the buffer and the comparisons would
    // prove little.
    ASSERT_GT(whole.size(), 3 * 4096u);
    // One byte is the smallest useful buffer, and 4095 shifts every boundary against the default
    // of 4096.
    EXPECT_EQ(bytesOf(window, 1), whole);
    EXPECT_EQ(bytesOf(window, 4095), whole);

    const Lines lines = describe(window);
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(linesStartingWith(lines, "  object lbl").size(), 100u);
    EXPECT_EQ(linesStartingWith(lines, "  object lbl99: TLabel"), Lines{"  object lbl99: TLabel"});
}

TEST(WriteBuffer, AppendsToWhatTheDestinationHolds) {
    const Gadget gadget(nullptr, "g");
    std::string bytes = "old";
    {
        TWriter writer(bytes);
        writer.WriteDescendent(gadget, nullptr);
    }
    // The writer must add after the existing content and neither clear nor overwrite it.
    EXPECT_EQ(bytes, "old" + bytesOf(gadget));
}

// Must stay the last test of this file: the switch holds for the rest of the process.
TEST(ZzLastTest, DefaultValueTestSwitchedOffForTheRestOfTheProcess) {
    // Without this the first comparisons would fail for a reason that is hard to see. A second
    // pass within the same process stops here.
    ASSERT_FALSE(TWriter::DefaultValueTestDisabled());
    const Gadget gadget(nullptr, "g");
    // Given values that are not defaults, so its lines before the switch must all turn up again
    // after it.
    TColorDialog dialog(nullptr);
    dialog.setName("dlgColor");
    dialog.setColor(clRed);
    dialog.setDesignPosition({200, 480});
    EXPECT_EQ(describe(gadget),
              (Lines{"object g: QObject", "  Count = 0", "  Entries = <>", "end"}));
    EXPECT_EQ(describe(dialog), (Lines{"object dlgColor: TColorDialog", "  Color = clRed",
                                       "  Left = 200", "  Top = 480", "end"}));

    TWriter::DisableDefaultValueTest();

    EXPECT_TRUE(TWriter::DefaultValueTestDisabled());
    // The gadget is const and unchanged, so the extra lines come from the switch alone. A null
    // reference and an unset event now read nil. Secret, Serial and the empty Items remain absent,
    // as does the zero position.
    EXPECT_EQ(describe(gadget), (Lines{
                                    "object g: QObject",
                                    "  Tag = 0",
                                    "  Count = 0",
                                    "  Colour = clBlack",
                                    "  Pointer = crDefault",
                                    "  Big = 0",
                                    "  Ratio = 0.000000000000000000",
                                    "  Flag = False",
                                    "  Kind = alNone",
                                    "  Sides = [akLeft, akTop]",
                                    "  Letter = '-'",
                                    "  Caption = ''",
                                    "  Limits.MaxHeight = 0",
                                    "  Limits.MaxWidth = 0",
                                    "  Limits.MinHeight = 0",
                                    "  Limits.MinWidth = 0",
                                    "  Entries = <>",
                                    "  Link = nil",
                                    "  OnPing = nil",
                                    "end",
                                }));
    EXPECT_EQ(describe(dialog), (Lines{
                                    "object dlgColor: TColorDialog",
                                    "  Tag = 0",
                                    "  Ctl3D = True",
                                    "  HelpContext = 0",
                                    "  OnClose = nil",
                                    "  OnShow = nil",
                                    "  Color = clRed",
                                    "  Options = []",
                                    "  Left = 200",
                                    "  Top = 480",
                                    "end",
                                }));

    // The other reasons to leave a property out still hold.
    Gadget holder(nullptr, "h");
    const Gadget anonymous(nullptr);
    // A link to a nameless component is dropped even now, while a null link is written as nil.
    holder.link = &anonymous;
    EXPECT_EQ(propertyLines(holder, "Link"), Lines{});
    EXPECT_EQ(propertyLines(holder, "Secret"), Lines{});
    EXPECT_EQ(propertyLines(holder, "Serial"), Lines{});
}

} // namespace
} // namespace rangeconv
