// The window's state as recorded at close: the description of Form1 and what the capture
// does with the settings file beside the test binary.

#include "gui_support.h"
#include "platform/components/object_text.h"
#include "settings/state_capture.h"
#include "test_support.h"
#include "ui/main_window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rangeconv {
namespace {

using testing_support::RecordingShell;
using testing_support::ScriptedDialogs;
using Lines = std::vector<std::string>;

// As at start-up of the program: every description lists every property.
class FullPropertyWriting : public testing::Environment {
  public:
    // Runs once, ahead of the first test. The expectations below count on lines such as "Tag = 0"
    // or "OnShow = nil", which hold nothing but defaults.
    void SetUp() override { ForceFullPropertyWriting(); }
};
// GoogleTest owns and deletes the environment; the constant exists so that its initialiser
// registers it before main.
const testing::Environment* const fullMode =
    testing::AddGlobalTestEnvironment(new FullPropertyWriting);

// Goes the same two steps as a stored description: the window is first written in binary form and
// that is turned into text. The tests of the capture compare this text with the sections found in
// the settings file.
std::string describe(const TForm& form) {
    std::string binary;
    WriteFormState(form, binary);
    std::string text;
    ObjectBinaryToText(binary, text);
    return text;
}

Lines linesOf(const std::string& text) {
    Lines lines;
    // start is the offset just after the last CR LF found. For "a\r\nb\r\n" it goes 0, 3, 6 and
    // ends equal to the size, giving the lines "a" and "b". An unfinished last line is not
    // returned; it fails the expectation after the loop.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

/// The lines of the object named name, from its header to its "end".
Lines blockOf(const Lines& lines, const std::string& name) {
    // The colon ends the name, so looking for "lbl1" cannot stop at an object whose name merely
    // begins that way.
    const std::string header = "object " + name + ": ";
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        const std::size_t indent = line->find_first_not_of(' ');
        if (line->compare(indent, header.size(), header) != 0)
            continue;
        // Only an "end" at the header's own indentation closes the object. Nested objects end
        // deeper: grp1 closes with two spaces before "end", the labels inside it with four.
        const auto last = std::find(line, lines.end(), std::string(indent, ' ') + "end");
        // Without a closing line the block runs to the end of the text, so that comparisons fail
        // on content and not on a bad iterator.
        return Lines(line, last == lines.end() ? last : last + 1);
    }
    // The failure is not fatal because a value has to be returned; the empty block then also fails
    // a caller that looks for a line in it.
    ADD_FAILURE() << "no object " << name;
    return {};
}

// Whole lines are compared, indentation included, so an expected line must carry the depth of its
// object: two spaces for the window's own properties, four for an object on the window, six for
// one inside a group box.
bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FormStateTest : public testing::Test {
  protected:
    void SetUp() override {
        // A file left by an earlier run would bring its sections into this test, so it is removed
        // before as well as after.
        std::filesystem::remove(settingsPath());
        form = std::make_unique<TForm1>(dialogs, shell);
        form->show();
        // The description covers visibility, position and the memo's wrapping, which depend on the
        // window really being on screen. A failed ASSERT in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { std::filesystem::remove(settingsPath()); }

    Lines description() { return linesOf(describe(*form)); }

    /// The sections of the settings file, or none when it does not load.
    std::vector<TSectionFile::Section> storedSections() {
        // A new object loads the file again, so the tests compare what reached the disk and not
        // what the writer held in memory.
        TSectionFile store;
        EXPECT_TRUE(store.LoadFromDisk());
        return store.Sections();
    }

    // The order of these members matters: form is declared last and so destroyed first, while the
    // dialogs and the shell it was given still exist.
    ScriptedDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<TForm1> form;
};

TEST_F(FormStateTest, BeginsWithTheWindowsHeadLines) {
    const Lines expected = {
        "object Form1: TForm1",
        "  Tag = 0",
        "  Left = 580",
        "  Top = 152",
        "  Cursor = crDefault",
        "  Hint = ''",
        "  HelpType = htContext",
        "  HelpKeyword = ''",
        "  HelpContext = 0",
        "  HorzScrollBar.ButtonSize = 0",
        "  HorzScrollBar.Color = clBtnHighlight",
    };
    const Lines lines = description();
    // Ends the test before the next line could form an iterator past the end of a short
    // description.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + long(expected.size())), expected);
    EXPECT_EQ(lines.back(), "end");
}

TEST_F(FormStateTest, ColourDialogBlockListsEveryProperty) {
    // The whole block is compared, so an additional property fails this test as much as a missing
    // one or a change of order.
    const Lines expected = {
        "  object dlgColor: TColorDialog",
        "    Tag = 0",
        "    Ctl3D = True",
        "    HelpContext = 0",
        "    OnClose = nil",
        "    OnShow = nil",
        "    Color = clRed",
        "    Options = []",
        "    Left = 200",
        "    Top = 480",
        "  end",
    };
    EXPECT_EQ(blockOf(description(), "dlgColor"), expected);
}

TEST_F(FormStateTest, ObjectsComeLabelsFirstThenControlsThenComponents) {
    Lines headers;
    // A line counts as a header only if "object " is the first thing after its indentation; the
    // same word inside a property's text is passed over.
    for (const std::string& line : description())
        if (line.find("object ") != std::string::npos &&
            line.find_first_not_of(' ') == line.find("object "))
            headers.push_back(line);
    // The rule holds at each level: inside grp1 the labels again come before the edits and the
    // check box, and a group's contents follow directly on its header. Within a kind the order is
    // not alphabetical, as lbl3, lbl2, lbl7 show.
    const Lines expected = {
        "object Form1: TForm1",
        "  object lbl4: TLabel",
        "  object lbl5: TLabel",
        "  object lbl6: TLabel",
        "  object btnSelectFile: TFlatButton",
        "  object Memo: TFlatMemo",
        "  object btnCopy: TFlatButton",
        "  object GE: TFlatCheckBox",
        "  object btnSelOut: TFlatButton",
        "  object grp1: TGroupBox",
        "    object lbl3: TLabel",
        "    object lbl2: TLabel",
        "    object lbl7: TLabel",
        "    object lbl1: TLabel",
        "    object lbl8: TLabel",
        "    object edtLat: TFlatEdit",
        "    object edtLong: TFlatEdit",
        "    object chkHome: TFlatCheckBox",
        "    object edtAP: TFlatEdit",
        "    object edtTown: TFlatEdit",
        "  object grp2: TGroupBox",
        "    object chk25: TFlatCheckBox",
        "    object chk26: TFlatCheckBox",
        "    object chk27: TFlatCheckBox",
        "    object chk28: TFlatCheckBox",
        "    object chk29: TFlatCheckBox",
        "  object flthnt1: TFlatHint",
        "  object dlgColor: TColorDialog",
        "  object erklg1: TEurekaLog",
    };
    EXPECT_EQ(headers, expected);
}

TEST_F(FormStateTest, TextIsSevenBitWithCrLfLines) {
    // These letters and the dash lie outside ASCII, so they have to appear as character codes for
    // the text to stay in seven bits.
    form->edtTown->setText(QStringLiteral("Zürich – Øst"));
    const std::string text = describe(*form);
    // The cast is needed because char may be signed: a byte above 127 would then be negative and
    // pass the comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 128; }));
    // Every line feed belongs to a CR LF, and every CR to one.
    for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string::npos; at += 2)
        ASSERT_EQ(text.compare(at, 2, "\r\n"), 0) << "at " << at;
}

// Lines that hold their default values and are there all the same, each looked for in the
// block of one object.
struct PresentLine {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores only.
    const char* name;
    const char* object;
    const char* line;
};

// The indentation in the third column follows the nesting: properties of lbl5, directly on the
// window, have four spaces, those of lbl3, inside grp1, have six. A row with the wrong depth fails
// even if the property is written.
const PresentLine kPresentLines[] = {
    {"FormTag", "Form1", "  Tag = 0"},
    {"FormUnassignedEvent", "Form1", "  OnActivate = nil"},
    {"FormCtl3D", "Form1", "  Ctl3D = True"},
    {"FormClientWidth", "Form1", "  ClientWidth = 313"},
    {"FormClientHeight", "Form1", "  ClientHeight = 555"},
    {"FormBorderIcons", "Form1", "  BorderIcons = [biSystemMenu, biMinimize]"},
    {"FormCaption", "Form1", "  Caption = '.dat&.out converter - v2.0'"},
    {"FormFontHeight", "Form1", "  Font.Height = -11"},
    {"FormFontName", "Form1", "  Font.Name = 'MS Sans Serif'"},
    {"FormEmptyFontStyle", "Form1", "  Font.Style = []"},
    {"LabelEmptyHint", "lbl5", "    Hint = ''"},
    {"LabelCursor", "lbl4", "    Cursor = crHandPoint"},
    {"LabelOwnFontColour", "lbl3", "      Font.Color = clNavy"},
    {"LatitudeNoPassword", "edtLat", "      PasswordChar = #0"},
    {"LongitudeNoPassword", "edtLong", "      PasswordChar = #0"},
    {"AirportNoPassword", "edtAP", "      PasswordChar = #0"},
    {"TownNoPassword", "edtTown", "      PasswordChar = #0"},
    {"LatitudeText", "edtLat", "      Text = '48.49279513007906'"},
    {"LatitudeBorder", "edtLat", "      ColorBorder = clGray"},
    {"TownEmptyText", "edtTown", "      Text = ''"},
    {"ButtonTabOrder", "btnSelOut", "    TabOrder = 4"},
    {"ButtonBorder", "btnSelOut", "    ColorBorder = clRed"},
    {"MemoScrollBar", "Memo", "    ScrollBars = ssVertical"},
    {"MemoWraps", "Memo", "    WordWrap = True"},
    {"UnticketLayer", "chk25", "      Checked = False"},
    {"TickedLayer", "chk29", "      Checked = True"},
    {"HintPosition", "flthnt1", "    Left = 40"},
    {"HintFont", "flthnt1", "    Font.Name = 'MS Sans Serif'"},
    {"ReporterPosition", "erklg1", "    Top = 488"},
};

class PresentLines : public FormStateTest, public testing::WithParamInterface<PresentLine> {};

TEST_P(PresentLines, AreWritten) {
    const PresentLine& row = GetParam();
    // The search is limited to the named object's block, though a container's block includes the
    // objects nested in it.
    EXPECT_TRUE(contains(blockOf(description(), row.object), row.line)) << row.line;
}

// The last argument names each case after its row, so a failure reports "FormTag" and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(Cases, PresentLines, testing::ValuesIn(kPresentLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Left out by their storage conditions.
TEST_F(FormStateTest, PropertiesTakenFromTheParentAreLeftOut) {
    const Lines lines = description();
    // Cut at the first child's header, because the objects inside the window have Width and Height
    // lines of their own.
    const Lines window(lines.begin(),
                       std::find(lines.begin(), lines.end(), "  object lbl4: TLabel"));
    // The window neither scrolls nor has a scroll range: its client size stands in.
    EXPECT_TRUE(std::none_of(window.begin(), window.end(), [](const std::string& line) {
        // rfind with position 0 can match only at the start, which makes it a test for a prefix. "
        // ClientWidth" does not begin with "  Width = ", so the client size is not caught.
        return line.rfind("  Width = ", 0) == 0 || line.rfind("  Height = ", 0) == 0;
    }));
    const Lines group = blockOf(lines, "grp1");
    // Again only the group's own lines: its block also holds the labels and edits inside it, whose
    // properties must not count here.
    const Lines groupOwn(group.begin(),
                         std::find(group.begin(), group.end(), "    object lbl3: TLabel"));
    // The pair belongs together: the group takes this setting from its parent, so ParentCtl3D is
    // written as True and Ctl3D itself is not.
    EXPECT_FALSE(contains(groupOwn, "    Ctl3D = True"));
    EXPECT_TRUE(contains(groupOwn, "    ParentCtl3D = True"));
    EXPECT_TRUE(std::none_of(groupOwn.begin(), groupOwn.end(), [](const std::string& line) {
        return line.rfind("    Font.", 0) == 0 || line.rfind("    ShowHint", 0) == 0;
    }));
    // A label has no objects inside it, so its block can be searched whole.
    const Lines label = blockOf(lines, "lbl5");
    EXPECT_TRUE(std::none_of(label.begin(), label.end(), [](const std::string& line) {
        return line.rfind("    Transparent", 0) == 0 || line.rfind("    Color", 0) == 0 ||
               line.rfind("    Anchors", 0) == 0;
    }));
}

TEST_F(FormStateTest, WindowEndsWithPixelsPerInchAndTextHeightBeforeItsObjects) {
    const Lines lines = description();
    const auto firstChild = std::find(lines.begin(), lines.end(), "  object lbl4: TLabel");
    ASSERT_GE(firstChild - lines.begin(), 2);
    // Computed from the live window, since resolution and font height vary with the machine the
    // test runs on.
    EXPECT_EQ(*(firstChild - 2), "  PixelsPerInch = " + std::to_string(form->logicalDpiY()));
    EXPECT_EQ(*(firstChild - 1),
              "  TextHeight = " + std::to_string(QFontMetrics(form->font()).height()));
    // The two lines above come after the whole list of properties, whose last entry is this event.
    EXPECT_EQ(*(firstChild - 3), "  OnUnDock = nil");
}

TEST_F(FormStateTest, HandlersAreNamedAfterTheWindowsMethods) {
    const Lines lines = description();
    EXPECT_TRUE(contains(lines, "  OnClose = FormClose"));
    EXPECT_TRUE(contains(blockOf(lines, "btnSelectFile"), "    OnClick = btnSelectFileClick"));
    EXPECT_TRUE(contains(blockOf(lines, "btnSelOut"), "    OnClick = btnSelOutClick"));
    EXPECT_TRUE(contains(blockOf(lines, "btnCopy"), "    OnClick = btnCopyClick"));
    EXPECT_TRUE(contains(blockOf(lines, "GE"), "    OnClick = GEClick"));
    EXPECT_TRUE(contains(blockOf(lines, "lbl4"), "    OnDblClick = lbl4DblClick"));
    // The counterpart: an event without a handler is written as nil and not left out.
    EXPECT_TRUE(contains(blockOf(lines, "chk25"), "      OnClick = nil"));
}

TEST_F(FormStateTest, FollowsWhatTheUserChanged) {
    // The check box starts ticked, so one click clears it. Further down the same click shows its
    // effects on other controls: btnSelOut and chk29 are disabled, yet chk29 keeps its tick.
    QTest::mouseClick(form->GE, Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_FALSE(form->GE->isChecked());
    // The window's focus control, whether or not the window is active just now.
    form->edtAP->setFocus();
    // Puts the cursor in front and drops any selection, so the typed X is added to "UHHH1" and
    // does not replace it, which gives "XUHHH1".
    form->edtAP->setCursorPosition(0);
    QTest::keyClicks(form->edtAP, QStringLiteral("X"));
    // Moved before the description is taken, away from the starting position of 580 and 152, so
    // stale coordinates would show.
    form->move(600, 170);
    const Lines lines = description();
    EXPECT_TRUE(contains(lines, "  Left = 600"));
    EXPECT_TRUE(contains(lines, "  Top = 170"));
    EXPECT_TRUE(contains(lines, "  ActiveControl = edtAP"));
    EXPECT_TRUE(contains(blockOf(lines, "GE"), "    Checked = False"));
    EXPECT_TRUE(contains(blockOf(lines, "GE"), "    State = cbUnchecked"));
    EXPECT_TRUE(contains(blockOf(lines, "btnSelOut"), "    Enabled = False"));
    EXPECT_TRUE(contains(blockOf(lines, "chk29"), "      Enabled = False"));
    EXPECT_TRUE(contains(blockOf(lines, "chk29"), "      Checked = True"));
    EXPECT_TRUE(contains(blockOf(lines, "edtAP"), "      Text = 'XUHHH1'"));
}

// Texts as the string rule writes them, in the Text line of edtTown (an edit keeps what it
// is given on one line, so CR LF goes into a hint).
struct StringCase {
    const char* name;
    QString text;
    Lines expected; // from the property line on
};

// Has to stand above the table that uses it: constants at namespace scope in one source file are
// initialised in the order they are defined.
const QString k70 = QString(70, QLatin1Char('a'));

// Characters that cannot stand between quotes are written as "#" and their decimal code: the
// apostrophe is 39, ü is 252 and Ł is 321. Up to 64 characters stay on the property's line. The 70
// letters leave that line empty after "= " and continue below as 64 plus 6, joined by a trailing
// "+".
const StringCase kStringCases[] = {
    {"Apostrophe", QStringLiteral("it's"), {"      Text = 'it'#39's'"}},
    {"BeyondAscii", QStringLiteral("Zürich"), {"      Text = 'Z'#252'rich'"}},
    {"BeyondLatin1", QStringLiteral("Łódź"), {"      Text = #321#243'd'#378"}},
    {"Exactly64", QString(64, QLatin1Char('b')), {"      Text = '" + std::string(64, 'b') + "'"}},
    {"LongerThan64",
     k70,
     {"      Text = ", "        '" + std::string(64, 'a') + "' +", "        'aaaaaa'"}},
};

class StringRule : public FormStateTest, public testing::WithParamInterface<StringCase> {};

TEST_P(StringRule, WritesTheTownAsExpected) {
    const StringCase& row = GetParam();
    form->edtTown->setText(row.text);
    const Lines block = blockOf(description(), "edtTown");
    // The prefix ends in a space, so it also matches the long case, where nothing follows "Text =
    // " on that line.
    const auto text = std::find_if(block.begin(), block.end(), [](const std::string& line) {
        return line.rfind("      Text = ", 0) == 0;
    });
    ASSERT_NE(text, block.end());
    // The length is capped at what is left of the block, so a description that ends too early
    // fails the comparison and is not read past its end.
    EXPECT_EQ(
        Lines(text, text + long(std::min<std::size_t>(row.expected.size(), block.end() - text))),
        row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringRule, testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormStateTest, LineBreakInsideATextIsWrittenAsCodes) {
    // CR is code 13 and LF code 10; they stand unquoted between the two quoted parts, so the value
    // still fills a single line.
    form->edtTown->setHint(QStringLiteral("two\r\nlines"));
    EXPECT_TRUE(contains(blockOf(description(), "edtTown"), "      Hint = 'two'#13#10'lines'"));
}

TEST_F(FormStateTest, EmptyMemoHasNoLines) {
    // Even with full writing on, a memo without text has no Lines property at all, not an empty
    // list.
    const Lines memo = blockOf(description(), "Memo");
    EXPECT_TRUE(std::none_of(memo.begin(), memo.end(), [](const std::string& line) {
        return line.find("Lines") != std::string::npos;
    }));
}

// The items between "Lines.Strings = (" and the line ending in ")", joined back into texts.
Lines memoItems(const Lines& memo) {
    const auto open = std::find(memo.begin(), memo.end(), "    Lines.Strings = (");
    EXPECT_NE(open, memo.end());
    Lines items;
    // If the list was not found the loop starts at the end and does nothing, so the function
    // returns an empty result after the failure above.
    for (auto line = open == memo.end() ? open : open + 1; line != memo.end(); ++line) {
        std::string item = *line;
        // Other items end in a quote, so a bracket at the very end can only be the one closing the
        // list; a bracket inside a text is followed by its quote.
        const bool last = item.back() == ')';
        if (last)
            item.pop_back();
        EXPECT_EQ(item.rfind("      '", 0), 0u) << item;
        // Six spaces and the opening quote make 7 characters, the closing quote an eighth. A line
        // of 11 characters holding "abc" gives substr(7, 3). Character codes and "+" continuations
        // are not undone, so this suits only items written as one quoted piece.
        items.push_back(item.substr(7, item.size() - 8));
        if (last)
            break;
    }
    return items;
}

TEST_F(FormStateTest, MemoLinesFollowTheAreasOwnWrapping) {
    const std::string start =
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/"
        "2.2\" xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/"
        "2005/Atom\">";
    // The line break at the end leaves an empty last paragraph, which must not become an item.
    form->Memo->setPlainText(QString::fromStdString("<?xml version=\"1.0\"?>\n" + start + "\n"));
    const Lines items = memoItems(blockOf(description(), "Memo"));
    const QStringList shown = form->Memo->DisplayedLines();
    // The first line and at least two pieces of the start tag; with fewer, nothing would have
    // wrapped and the checks below would show little.
    ASSERT_GE(items.size(), 3u) << "the start tag wraps into several lines";
    EXPECT_EQ(items.size(), std::size_t(shown.size()));
    EXPECT_EQ(items.front(), "<?xml version=\"1.0\"?>");
    // Joining leaves out the first item, which is the separate XML line. The blank at which a line
    // wraps has to stay in one of the pieces, or the joined text would differ from the original.
    std::string joined;
    for (auto item = items.begin() + 1; item != items.end(); ++item)
        joined += *item;
    EXPECT_EQ(joined, start) << "cut where it wraps, nothing added";
    // Each piece fits the area it is shown in.
    const QFontMetrics metrics(form->Memo->font());
    // Trimmed first, because the blank at a wrap may hang over the edge without being visible.
    for (const QString& piece : shown)
        EXPECT_LE(metrics.horizontalAdvance(piece.trimmed()), form->Memo->viewport()->width());
}

TEST_F(FormStateTest, LinesOutOfSightWrapAsTheirLayoutWould) {
    // Lines from one character to twice the area's width, in characters of very different
    // widths, so that some end just short of the edge and some just past it.
    const int width = form->Memo->viewport()->width();
    const QFontMetrics metrics(form->Memo->font());
    QString text;
    // Each unit is repeated once, twice and so on until the line would reach twice the width,
    // giving one paragraph per length. Some units offer blanks to break at, others none, and one
    // has a no-break space, so both kinds of wrapping are met.
    for (const QString& unit :
         {QStringLiteral("i"), QStringLiteral("W"), QStringLiteral("0"), QStringLiteral("m "),
          QStringLiteral("\u00e9\u00a0"), QStringLiteral("135.064495825767,48.99,75 ")}) {
        for (int n = 1; metrics.horizontalAdvance(unit.repeated(n)) < 2 * width; ++n)
            text += unit.repeated(n) + QLatin1Char('\n');
    }
    form->Memo->setPlainText(text);
    // Has to be asked before the loop below, which lays out the paragraphs and would leave nothing
    // to be told without a layout.
    const QStringList withoutLayout = form->Memo->DisplayedLines();
    QAbstractTextDocumentLayout* layout = form->Memo->document()->documentLayout();
    int notLaidOut = 0;
    for (QTextBlock block = form->Memo->document()->begin(); block.isValid();
         block = block.next()) {
        // A paragraph that has not been laid out reports no lines. It is counted before
        // blockBoundingRect, because that call forces the layout of the paragraph.
        notLaidOut += block.layout()->lineCount() == 0;
        layout->blockBoundingRect(block);
    }
    ASSERT_GT(notLaidOut, 0) << "every line was laid out: nothing was told without a layout";
    // The same question again, now with layouts in place: the two answers must agree line by line.
    EXPECT_EQ(withoutLayout, form->Memo->DisplayedLines());
}

TEST_F(FormStateTest, MemoLineLongerThan64StartsAfterALineOfIndentation) {
    // Narrow characters: a shown line holds more than 64 of them.
    const QString dots(300, QLatin1Char('.'));
    // There is no blank to break at, so the area cuts the dots wherever its width ends.
    form->Memo->setPlainText(dots);
    const Lines memo = blockOf(description(), "Memo");
    const auto open = std::find(memo.begin(), memo.end(), "    Lines.Strings = (");
    ASSERT_NE(open, memo.end());
    // Secures the case itself: if the first shown line held 64 dots or fewer it would be written
    // on one line and the next two checks would not apply.
    ASSERT_GT(form->Memo->DisplayedLines().front().size(), 64);
    // The item opens with a line of bare indentation and its pieces stand two columns deeper, the
    // same pattern as a long property value.
    EXPECT_EQ(*(open + 1), "      ");
    EXPECT_EQ(*(open + 2), "        '" + std::string(64, '.') + "' +");
}

TEST_F(FormStateTest, ApostropheInTheMemo) {
    // This makes four paragraphs: a text with an apostrophe, an empty one, "end" and a last empty
    // one. Three items result, and the closing bracket sits on the line of the third.
    form->Memo->setPlainText(QStringLiteral("it's\n\nend\n"));
    const Lines memo = blockOf(description(), "Memo");
    const auto open = std::find(memo.begin(), memo.end(), "    Lines.Strings = (");
    ASSERT_NE(open, memo.end());
    // The empty line in the middle is an item, the empty last one is not.
    EXPECT_EQ(Lines(open + 1, open + 4), (Lines{"      'it'#39's'", "      ''", "      'end')"}));
}

// The capture itself, on the settings file beside this test's executable.

TEST_F(FormStateTest, CloseWithoutASettingsFileWritesOneSection) {
    ASSERT_FALSE(std::filesystem::exists(settingsPath()));
    // Taken before the close, since afterwards the window is hidden and would describe itself
    // differently.
    const Lines shown = linesOf(describe(*form));
    form->close();
    const auto sections = storedSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].name, "Form1");
    EXPECT_EQ(sections[0].lines, shown);
    EXPECT_TRUE(contains(shown, "  Visible = True")) << "described while still shown";
    EXPECT_TRUE(dialogs.errors.empty());
    std::ifstream file(settingsPath(), std::ios::binary);
    // Read as raw bytes, because the store's own loader would hide the format. 78 9C is the usual
    // start of a zlib stream at default compression, so the file is stored compressed and not as
    // plain text.
    std::string head(2, '\0');
    file.read(head.data(), 2);
    EXPECT_EQ(head, "\x78\x9C");
}

TEST_F(FormStateTest, CloseReplacesTheWindowsSectionAndKeepsTheOthers) {
    {
        TSectionFile store;
        const SectionLines before = {"first=1"};
        // A short outdated description under the window's name in other letter case. The save has
        // to match it regardless of case, replace its lines, and keep both its place between the
        // neighbours and its spelling "FORM1".
        const SectionLines stale = {"object Form1: TForm1", "end"};
        // Leading blanks and a byte outside ASCII show that foreign sections pass through load and
        // save unchanged.
        const SectionLines after = {"  spaced", "last=\xE9"};
        store.SetSection("Before", &before);
        store.SetSection("FORM1", &stale);
        store.SetSection("After", &after);
        ASSERT_TRUE(store.SaveToDisk());
    }
    form->edtTown->setText(QStringLiteral("Khabarovsk"));
    const Lines shown = linesOf(describe(*form));
    form->close();
    const auto sections = storedSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Before");
    EXPECT_EQ(sections[0].lines, SectionLines{"first=1"});
    EXPECT_EQ(sections[1].name, "FORM1");
    EXPECT_EQ(sections[1].lines, shown);
    EXPECT_TRUE(contains(sections[1].lines, "      Text = 'Khabarovsk'"));
    EXPECT_EQ(sections[2].name, "After");
    EXPECT_EQ(sections[2].lines, (SectionLines{"  spaced", "last=\xE9"}));
}

TEST_F(FormStateTest, UnreadableSettingsFileIsReplacedByTheNewSections) {
    // Plain text where a compressed file is expected, so loading fails. The stream is a temporary
    // and is closed at the end of this statement, before the window tries to read the file. The
    // section in it is lost and only the window's own is written.
    std::ofstream(settingsPath(), std::ios::binary) << "[Other]\r\nplain text\r\n";
    form->close();
    const auto sections = storedSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].name, "Form1");
}

TEST_F(FormStateTest, EveryWindowGetsASectionOfItsOwn) {
    // This window is never shown and is a plain TForm, yet it is recorded as well: the capture
    // goes by the windows that exist, not by those on screen.
    TForm second;
    second.setName(QStringLiteral("Form2"));
    auto* label = new TLabel(&second, &second);
    label->setName(QStringLiteral("lblOnly"));
    label->setText(QStringLiteral("second window"));
    SaveAllFormsState();
    const auto sections = storedSections();
    ASSERT_EQ(sections.size(), 2u);
    // The sections follow the order in which the windows were created, Form1 in SetUp and this one
    // after it.
    EXPECT_EQ(sections[0].name, "Form1");
    EXPECT_EQ(sections[0].lines, linesOf(describe(*form)));
    EXPECT_EQ(sections[1].name, "Form2");
    EXPECT_EQ(sections[1].lines, linesOf(describe(second)));
    EXPECT_EQ(sections[1].lines.front(), "object Form2: TForm");
    EXPECT_TRUE(contains(sections[1].lines, "    Caption = 'second window'"));
}

TEST_F(FormStateTest, NoWindowsKeepsTheFileAsItWas) {
    TSectionFile store;
    const SectionLines kept = {"a=1", "b=2"};
    store.SetSection("Kept", &kept);
    ASSERT_TRUE(store.SaveToDisk());
    // An empty list of windows must not be taken as a wish to empty the file: sections without a
    // window stay.
    SaveFormsState({});
    const auto sections = storedSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].name, "Kept");
    EXPECT_EQ(sections[0].lines, kept);
}

/// A window one of whose properties cannot be read.
class BrokenForm : public TForm {
  public:
    // Replaces the usual list of properties by one with a single entry. The list is built once
    // without trouble; the exception comes only when the entry's getter is called, that is, in the
    // middle of describing the window.
    const PropertyList& Properties() const override {
        static const PropertyList list = [] {
            PropertyList list;
            Publisher<BrokenForm>(list).integer("Broken", [](const BrokenForm&) -> int {
                throw std::runtime_error("property cannot be read");
            });
            return list;
        }();
        return list;
    }
};

TEST_F(FormStateTest, ErrorWhileDescribingLeavesTheFileAsItWas) {
    TSectionFile store;
    // The stored section differs from what Form1 would write now. If the capture saved Form1
    // before failing on the second window, the comparison of bytes would show it.
    const SectionLines old = {"object Form1: TForm1", "end"};
    store.SetSection("Form1", &old);
    ASSERT_TRUE(store.SaveToDisk());
    // The raw bytes are kept, so even rewriting the file with equal sections in another form would
    // be noticed.
    const std::string before = testing_support::readBytes(settingsPath().string());

    // Must stay alive to the end of the test, so that both the direct call and the capture at
    // close run into it.
    BrokenForm broken;
    broken.setName(QStringLiteral("Broken"));
    EXPECT_THROW(SaveAllFormsState(), std::runtime_error);
    EXPECT_EQ(testing_support::readBytes(settingsPath().string()), before);

    // Through the close: the error reaches the error dialog and the window still closes.
    form->close();
    // Exactly one message is expected: the direct call above let its exception reach the test, and
    // only the capture during the close reports through the dialogs.
    EXPECT_EQ(dialogs.errors, std::vector<QString>{QStringLiteral("property cannot be read")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(testing_support::readBytes(settingsPath().string()), before);
}

} // namespace
} // namespace rangeconv
