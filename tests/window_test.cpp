// The window as the user meets it: every control's defaults, the component model, the tab
// key's path, the enabling rule, copying, the credit link, the flat look and the flat hint.

#include "conversion/maker.h"
#include "gui_support.h"
#include "ui/main_window.h"
#include "ui/memo_output.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

// GoogleTest finds PrintTo by the namespace of the argument's type, so these overloads must live
// where Qt's classes do, also when Qt is built inside a namespace of its own. Without them a
// failed comparison would print raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QPoint& p, std::ostream* out) {
    *out << p.x() << "," << p.y();
}
inline void PrintTo(const QSize& s, std::ostream* out) {
    *out << s.width() << "x" << s.height();
}
// name() gives "#rrggbb" and leaves out alpha, so two colours that differ only in alpha print
// alike.
inline void PrintTo(const QColor& c, std::ostream* out) {
    *out << c.name().toStdString();
}
QT_END_NAMESPACE

namespace rangeconv {
namespace {

using testing_support::RecordingShell;
using testing_support::ScriptedDialogs;

// A string_view need not end in a null character, so the length is passed along.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The caption or content a user reads on the control.
QString textOf(QObject& object) {
    // The memo is asked through its own Text(), which joins lines with CR LF. The other casts go
    // to Qt base classes, so QAbstractButton answers for push buttons and check boxes alike.
    if (auto* memo = qobject_cast<TFlatMemo*>(&object))
        return memo->Text();
    if (auto* label = qobject_cast<QLabel*>(&object))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(&object))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(&object))
        return edit->text();
    if (auto* group = qobject_cast<QGroupBox*>(&object))
        return group->title();
    ADD_FAILURE() << "no text for " << object.objectName().toStdString();
    return {};
}

// Unlike textOf, a control of another kind is no failure here but gives an empty result, which a
// row that names a border then fails to match.
std::optional<TColor> borderOf(QObject& object) {
    if (auto* button = qobject_cast<TFlatButton*>(&object))
        return button->ColorBorder();
    if (auto* edit = qobject_cast<TFlatEdit*>(&object))
        return edit->ColorBorder();
    if (auto* box = qobject_cast<TFlatCheckBox*>(&object))
        return box->ColorBorder();
    if (auto* memo = qobject_cast<TFlatMemo*>(&object))
        return memo->ColorBorder();
    return std::nullopt;
}

// A pixel of the border drawn along a control's outer edge.
struct BorderPixel {
    const char* control;
    QPoint local; // from the control's top-left; negative counts from the right or bottom
    TColor color;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { makeForm(); }

    /// A new window in place of the old one.
    void makeForm() {
        // The clock is fixed at 14:05:33 on 21 June 2013, so nothing depends on when the test
        // runs. The new window is built before the assignment destroys the old one, so for a
        // moment both exist.
        form = std::make_unique<TForm1>(dialogs, shell,
                                        [] { return LocalDateTime{2013, 6, 21, 14, 5, 33}; });
    }

    // Keyboard focus goes only to an active window, so tests that type or check focus call this
    // first. A failed ASSERT leaves just this helper: the test is marked as failed but goes on.
    void showActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QWidget& widgetNamed(const char* name) {
        TComponent* found = TComponent::find(*form, QString::fromLatin1(name));
        if (!found || !found->widget()) {
            ADD_FAILURE() << "no control " << name;
            // The window stands in for the missing control, so the caller still gets a valid
            // reference and the failure above tells the cause.
            return *form;
        }
        return *found->widget();
    }

    /// The window as drawn now; one image pixel per widget pixel.
    QImage screenshot() {
        const QPixmap shot = form->grab();
        // With a scaled screen, widget coordinates would no longer be image coordinates and every
        // pixel test would look in the wrong spot.
        EXPECT_EQ(shot.devicePixelRatio(), 1.0);
        return shot.toImage();
    }

    /// As "#rrggbb", so colours compare by what is drawn, whatever their spec.
    QString pixelAt(const QImage& shot, QWidget& widget, QPoint local) {
        // Positions are local to the widget, while the image covers the whole window, so they are
        // mapped first, through any group box between.
        return shot.pixelColor(widget.mapTo(form.get(), local)).name();
    }

    void checkBorders(const QImage& shot, std::span<const BorderPixel> rows);

    // Both must stay declared before form: members are destroyed in reverse order, so the window
    // goes while the dialogs and the shell it was given still exist.
    ScriptedDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<TForm1> form;
};

// Designed values of every control, in creation order. A label sizes itself to its text, so
// only its left and top are the designer's.
struct ControlDefault {
    const char* name;
    const char* className;
    const char* parent;
    QRect bounds;
    QString text;
    TColor fontColor;
    // When empty, the border is not checked at all.
    std::optional<TColor> border; // only where the design names one
    QString hint;
    bool showHint;
    // Empty for controls that cannot be ticked; otherwise the state at the start.
    std::optional<bool> ticked;
    // Counted within the parent, so each group box starts again at 0.
    int tabOrder; // -1: no window of its own
};

// Must stay above kControls and kHints: objects at namespace scope in one file are initialised
// from top to bottom, and the tables copy these strings.
const QString kCredit = fromView(kMakerName) + QStringLiteral(" - rangeconv.example.org");
const QString kCreditHint = QStringLiteral("Double-click to visit the rangeconv project page");

// clang-format off
const std::vector<ControlDefault> kControls = {
    // name, class, parent, bounds, text, font colour, border, hint, ShowHint, ticked, tab order
    {"lbl4", "TLabel", "Form1", {24, 542, 250, 13}, kCredit, clBlue, {}, kCreditHint, true, {}, -1},
    {"lbl5", "TLabel", "Form1", {0, 152, 9, 13}, "3.", clWindowText, {}, "", false, {}, -1},
    {"lbl6", "TLabel", "Form1", {152, 184, 9, 13}, "or", clWindowText, {}, "", false, {}, -1},
    {"btnSelectFile", "TFlatButton", "Form1", {0, 176, 137, 25}, "4. Select d012.dat file",
        clWindowText, {}, "Press to select", true, {}, 0},
    {"Memo", "TFlatMemo", "Form1", {0, 368, 313, 135}, "",
        clWindowText, {}, "You can Edit ifnormation Here", true, {}, 1},
    {"btnCopy", "TFlatButton", "Form1", {0, 512, 313, 25}, "Copy Text to Clipboard",
        clWindowText, {}, "", false, {}, 2},
    {"GE", "TFlatCheckBox", "Form1", {16, 152, 193, 17}, "Generate KML file for Google Earth",
        clRed, {}, "", false, true, 3},
    {"btnSelOut", "TFlatButton", "Form1", {176, 176, 137, 25}, "4. Select .OUT file",
        clWindowText, clRed, "", false, {}, 4},
    {"grp1", "TGroupBox", "Form1", {0, 0, 313, 145}, "1. Home Info",
        clWindowText, {}, "", false, {}, 5},
    {"lbl3", "TLabel", "grp1", {8, 19, 72, 13}, "Home Latitude:", clNavy, {}, "", false, {}, -1},
    {"lbl2", "TLabel", "grp1", {8, 43, 81, 13}, "Home Longitude:", clNavy, {}, "", false, {}, -1},
    {"lbl7", "TLabel", "grp1", {12, 92, 61, 13}, "Airport Code:", clGreen, {}, "", false, {}, -1},
    {"lbl1", "TLabel", "grp1", {12, 114, 30, 13}, "Town:", clWindowText, {}, "", false, {}, -1},
    {"lbl8", "TLabel", "grp1", {216, 28, 91, 13}, "\".\" - for decimal",
        clWindowText, {}, "", false, {}, -1},
    {"edtLat", "TFlatEdit", "grp1", {104, 14, 97, 19}, "48.49279513007906",
        clWindowText, clGray, "Latitude in decimal", true, {}, 0},
    {"edtLong", "TFlatEdit", "grp1", {104, 38, 97, 19}, "135.06449582576704",
        clWindowText, clGray, "Longitude in decimal", true, {}, 1},
    {"chkHome", "TFlatCheckBox", "grp1", {8, 64, 201, 17}, "Include Home coords in result file",
        clNavy, {}, "", false, true, 2},
    {"edtAP", "TFlatEdit", "grp1", {104, 86, 49, 19}, "UHHH1",
        clWindowText, clGreen, "", false, {}, 3},
    {"edtTown", "TFlatEdit", "grp1", {104, 112, 97, 19}, "",
        clWindowText, {}, "", false, {}, 4},
    {"grp2", "TGroupBox", "Form1", {0, 216, 313, 145}, "Select Layers in OUT file to Convert",
        clWindowText, {}, "", false, {}, 6},
    {"chk25", "TFlatCheckBox", "grp2", {8, 24, 153, 17}, "Layer 25 = GND to 9999 ft",
        clWindowText, {}, "", false, false, 0},
    {"chk26", "TFlatCheckBox", "grp2", {8, 48, 169, 17}, "Layer 26 = 10000 to 19999 ft",
        clWindowText, {}, "", false, false, 1},
    {"chk27", "TFlatCheckBox", "grp2", {8, 72, 177, 17}, "Layer 27 = 20000 to 29999 ft",
        clWindowText, {}, "", false, false, 2},
    {"chk28", "TFlatCheckBox", "grp2", {8, 96, 153, 17}, "Layer 28 = above 30000 ft",
        clWindowText, {}, "", false, false, 3},
    {"chk29", "TFlatCheckBox", "grp2", {8, 120, 153, 17}, "Layer 29 = all data",
        clWindowText, {}, "", false, true, 4},
};
// clang-format on

TEST_F(WindowTest, EveryControlStartsAsDesigned) {
    for (const ControlDefault& row : kControls) {
        SCOPED_TRACE(row.name);
        // Null both when the name is unknown and when the component is not a control. The ASSERT
        // then ends the whole test, so later rows are not checked.
        auto* control = dynamic_cast<TControl*>(TComponent::find(*form, row.name));
        ASSERT_NE(control, nullptr);
        QWidget& widget = control->control();
        EXPECT_STREQ(control->ClassName(), row.className);
        // The owner is the window even for controls inside a group box; only the parent differs.
        // The parent is checked twice, in Qt's widget tree and in the component model, since the
        // two could drift apart.
        EXPECT_EQ(control->Owner(), form.get());
        ASSERT_NE(widget.parentWidget(), nullptr);
        EXPECT_EQ(widget.parentWidget()->objectName(), row.parent);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name(), row.parent);

        auto* label = qobject_cast<TLabel*>(&widget);
        // The text's width depends on the fonts installed, so an automatic label is held only to
        // its corner, to enough room for its caption, and to staying inside its parent.
        if (label && label->AutoSize()) {
            EXPECT_EQ(widget.pos(), row.bounds.topLeft());
            const QFontMetrics metrics(widget.font());
            EXPECT_GE(widget.width(), metrics.horizontalAdvance(label->text()));
            EXPECT_GE(widget.height(), metrics.height());
            EXPECT_TRUE(widget.parentWidget()->rect().contains(widget.geometry()))
                << "cut off by " << row.parent;
        } else {
            EXPECT_EQ(widget.geometry(), row.bounds);
        }

        EXPECT_EQ(textOf(widget), row.text);
        EXPECT_EQ(control->FontColor(), row.fontColor);
        if (row.border) {
            EXPECT_EQ(borderOf(widget), row.border);
        }
        EXPECT_EQ(control->Hint(), row.hint);
        EXPECT_EQ(control->ShowHint(), row.showHint);
        EXPECT_TRUE(widget.isEnabled());
        if (row.ticked) {
            auto* box = qobject_cast<QAbstractButton*>(&widget);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), *row.ticked);
        }
        EXPECT_EQ(control->TabOrder(), row.tabOrder);
        // A tab order of -1 in the table stands for a control without a window, so one column
        // covers both properties.
        EXPECT_EQ(control->Windowed(), row.tabOrder >= 0);
    }
}

TEST_F(WindowTest, WindowStartsAsDesigned) {
    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_STREQ(form->ClassName(), "TForm1");
    EXPECT_EQ(form->Owner(), nullptr);
    EXPECT_EQ(form->Parent(), nullptr);
    EXPECT_EQ(form->windowTitle(), ".dat&.out converter - v2.0");
    EXPECT_EQ(form->pos(), QPoint(580, 152));
    EXPECT_EQ(form->size(), QSize(313, 555));
    // Equal minimum and maximum are what fix the window's size. The height ends flush with the
    // credit label: 542 + 13 = 555.
    EXPECT_EQ(form->minimumSize(), QSize(313, 555));
    EXPECT_EQ(form->maximumSize(), QSize(313, 555));

    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(form->Color(), clBtnFace);
    // Color() is the component's property and the palette is what Qt paints with; both must agree.
    EXPECT_EQ(form->palette().color(QPalette::Window), toQColor(clBtnFace));
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    // Set in pixels, not points, so the layout does not change with the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 11);

    EXPECT_TRUE(form->lbl8->font().bold());
    EXPECT_FALSE(form->lbl8->font().underline());
    EXPECT_TRUE(form->lbl4->font().bold());
    EXPECT_TRUE(form->lbl4->font().underline());
    EXPECT_EQ(form->lbl4->cursor().shape(), Qt::PointingHandCursor);
    // Styles sit on top of the window's font, not in place of it.
    EXPECT_EQ(form->lbl4->font().pixelSize(), 11);
    EXPECT_EQ(form->lbl8->font().family(), "MS Sans Serif");

    EXPECT_FALSE(form->Memo->isReadOnly());
    EXPECT_EQ(form->Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_TRUE(form->Memo->tabChangesFocus());
}

TEST_F(WindowTest, WindowKeepsItsPlaceAndSizeWhenShown) {
    showActive();
    EXPECT_EQ(form->pos(), QPoint(580, 152));
    EXPECT_EQ(form->size(), QSize(313, 555));
    // Qt clamps the request to the minimum and maximum, which are the same, so 500 x 700 has no
    // effect.
    form->resize(500, 700);
    EXPECT_EQ(form->size(), QSize(313, 555));
    EXPECT_TRUE(form->Memo->verticalScrollBar()->isVisible());
}

TEST_F(WindowTest, MemoTakesTypedText) {
    showActive();
    form->Memo->setFocus();
    QTest::keyClicks(form->Memo, "abc");
    QTest::keyClick(form->Memo, Qt::Key_Return);
    QTest::keyClicks(form->Memo, "de");
    // The Return key makes a new block in the document, and Text() gives that break as CR LF.
    EXPECT_EQ(form->Memo->Text(), "abc\r\nde");
}

struct NonVisualDefault {
    const char* name;
    const char* className;
    QPoint designPosition;
};

TEST_F(WindowTest, NonVisualComponentsSitOnTheWindowOnly) {
    const NonVisualDefault rows[] = {
        {"flthnt1", "TFlatHint", {40, 472}},
        {"dlgColor", "TColorDialog", {200, 480}},
        {"erklg1", "TEurekaLog", {104, 488}},
    };
    for (const NonVisualDefault& row : rows) {
        SCOPED_TRACE(row.name);
        TComponent* component = TComponent::find(*form, row.name);
        ASSERT_NE(component, nullptr);
        EXPECT_STREQ(component->ClassName(), row.className);
        EXPECT_EQ(component->Owner(), form.get());
        // No parent and no widget, as these never show as controls on the window; the Qt object is
        // still a child of the window, which therefore frees it.
        EXPECT_EQ(component->Parent(), nullptr);
        EXPECT_EQ(component->widget(), nullptr);
        EXPECT_EQ(component->object().parent(), form.get());
        EXPECT_EQ(component->DesignPosition(), row.designPosition);
    }
    EXPECT_EQ(form->dlgColor->Color(), clRed);
    EXPECT_EQ(form->flthnt1->Font().pixelSize(), 11);
}

// The controls in the order of kControls, followed by the three components without a widget.
// Positions in this list are the expected component indexes.
const std::vector<QString> kCreationOrder = {
    "lbl4",      "lbl5",    "lbl6",    "btnSelectFile", "Memo",    "btnCopy",  "GE",
    "btnSelOut", "grp1",    "lbl3",    "lbl2",          "lbl7",    "lbl1",     "lbl8",
    "edtLat",    "edtLong", "chkHome", "edtAP",         "edtTown", "grp2",     "chk25",
    "chk26",     "chk27",   "chk28",   "chk29",         "flthnt1", "dlgColor", "erklg1"};

std::vector<QString> namesOf(const std::vector<TComponent*>& components) {
    std::vector<QString> names;
    for (const TComponent* component : components)
        names.push_back(component->Name());
    return names;
}

TEST_F(WindowTest, WindowOwnsEveryComponentInCreationOrder) {
    // Stops the test on a mismatch, since the index checks in the loop mean nothing if the lists
    // differ.
    ASSERT_EQ(namesOf(form->Components()), kCreationOrder);
    for (std::size_t i = 0; i < form->Components().size(); ++i) {
        TComponent* component = form->Components()[i];
        SCOPED_TRACE(component->Name().toStdString());
        EXPECT_EQ(component->Owner(), form.get());
        EXPECT_EQ(component->ComponentIndex(), static_cast<int>(i));
        EXPECT_TRUE(component->Components().empty());
        EXPECT_EQ(TComponent::find(*form, component->Name()), component);
    }
    // The window has no owner and so no index; find looks among the components a window owns and
    // does not return the window itself.
    EXPECT_EQ(form->ComponentIndex(), -1);
    EXPECT_EQ(TComponent::find(*form, "Form1"), nullptr);
    EXPECT_EQ(TComponent::find(*form, "chk30"), nullptr);
    EXPECT_EQ(TComponent::find(*form->grp1, "edtLat"), nullptr); // owned by the window
}

TEST_F(WindowTest, FreedControlLeavesTheOwnersList) {
    // Deleting the control must take it off its owner's list by itself. The member is cleared so
    // that nothing reaches the freed object through it.
    delete form->chk27;
    form->chk27 = nullptr;
    std::vector<QString> expected = kCreationOrder;
    std::erase(expected, QStringLiteral("chk27"));
    EXPECT_EQ(namesOf(form->Components()), expected);
    EXPECT_EQ(TComponent::find(*form, "chk27"), nullptr);
    // chk28 was at index 23, behind chk27 at 22; the ones after the gap move up by one.
    EXPECT_EQ(form->chk28->ComponentIndex(), 22);
}

TEST_F(WindowTest, FreeingAShownWindowWithItsHintUpFreesEverything) {
    showActive();
    // Sent directly, as waiting for a real hover would depend on the mouse position and Qt's
    // delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), form->btnSelectFile->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(form->btnSelectFile, &help);
    ASSERT_TRUE(form->flthnt1->hintWindow().isVisible());
    // The window is now destroyed with one of its controls focused as well as with the hint up.
    form->Memo->setFocus();
    form.reset();

    // The hint no longer watches the application: events elsewhere must not reach it.
    QWidget other;
    // Nothing is compared from here on: the test passes if these events run without touching the
    // destroyed window or its hint.
    other.show();
    QHelpEvent later(QEvent::ToolTip, QPoint(1, 1), other.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&other, &later);
    QTest::mouseClick(&other, Qt::LeftButton);
}

std::vector<QString> namesOf(const std::vector<QWidget*>& widgets) {
    std::vector<QString> names;
    for (const QWidget* widget : widgets)
        names.push_back(widget->objectName());
    return names;
}

// The group boxes are not in the path themselves; their controls stand in their place. grp1 and
// grp2 have tab orders 5 and 6, so their contents follow btnSelOut, the control at 4.
const std::vector<QString> kTabPath = {"btnSelectFile", "Memo",    "btnCopy", "GE",    "btnSelOut",
                                       "edtLat",        "edtLong", "chkHome", "edtAP", "edtTown",
                                       "chk25",         "chk26",   "chk27",   "chk28", "chk29"};

TEST_F(WindowTest, TabChainFollowsTheTabOrderOfEveryContainer) {
    EXPECT_EQ(namesOf(tabChain(*form)), kTabPath);
}

TEST_F(WindowTest, FocusChainLinksTheControlsInTabOrder) {
    std::vector<QString> walked;
    QWidget* widget = form->btnSelectFile;
    // Qt's chain is a ring that also holds labels, group boxes and inner widgets, so those Tab
    // would skip are left out. The size limit ends the walk after 16 names, one more than
    // expected, if the ring never comes back to the first button.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled())
            walked.push_back(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != form->btnSelectFile && walked.size() <= kTabPath.size());
    EXPECT_EQ(walked, kTabPath);
}

TEST_F(WindowTest, TabKeyWalksTheControlsAndWrapsAround) {
    showActive();
    form->btnSelectFile->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->btnSelectFile);
    std::vector<QString> forward{QApplication::focusWidget()->objectName()};
    // 15 Tab presses from the first control give 16 names, the last being the first control again,
    // which shows the wrap.
    for (std::size_t i = 0; i < kTabPath.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(QApplication::focusWidget()->objectName());
    }
    std::vector<QString> expected = kTabPath;
    expected.push_back(kTabPath.front());
    EXPECT_EQ(forward, expected);

    std::vector<QString> backward;
    // Starts on btnSelectFile, where the forward walk ended, so the first step back wraps to chk29
    // and the last one returns to the button: exactly the path reversed.
    for (std::size_t i = 0; i < kTabPath.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(QApplication::focusWidget()->objectName());
    }
    expected.assign(kTabPath.rbegin(), kTabPath.rend());
    EXPECT_EQ(backward, expected);
}

// The designed order happens to be the creation order; a changed one must be followed too.
TEST_F(WindowTest, TabKeyFollowsAChangedTabOrder) {
    // Two exchanges, one directly on the window and one inside grp1: btnCopy and GE trade 2 and 3,
    // edtTown and edtLat trade 0 and 4. No number is used twice within a container.
    form->btnCopy->assignTabOrder(3);
    form->GE->assignTabOrder(2);
    form->edtTown->assignTabOrder(0);
    form->edtLat->assignTabOrder(4);
    // Brings Qt's focus chain in line with the numbers assigned above, which the Tab key then
    // follows.
    form->applyTabOrder();
    const std::vector<QString> path = {
        "btnSelectFile", "Memo",   "GE",    "btnCopy", "btnSelOut", "edtTown", "edtLong", "chkHome",
        "edtAP",         "edtLat", "chk25", "chk26",   "chk27",     "chk28",   "chk29"};
    EXPECT_EQ(namesOf(tabChain(*form)), path);

    showActive();
    form->btnSelectFile->setFocus();
    std::vector<QString> walked{QApplication::focusWidget()->objectName()};
    // Starts at 1 because the first name is already in the list: 14 presses visit the remaining
    // controls without wrapping.
    for (std::size_t i = 1; i < path.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(walked, path);
}

TEST_F(WindowTest, LabelsNeverTakeTheFocus) {
    showActive();
    // A focused button gives each click something to steal the focus from.
    form->btnCopy->setFocus();
    for (TLabel* label : {form->lbl1, form->lbl2, form->lbl3, form->lbl4, form->lbl5, form->lbl6,
                          form->lbl7, form->lbl8}) {
        SCOPED_TRACE(label->Name().toStdString());
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), form->btnCopy);
    }
}

// How a user can flip GE: each runs the enabling rule.
struct GeToggle {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*flip)(TFlatCheckBox&);
};

const GeToggle kGeToggles[] = {
    {"mouse", [](TFlatCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton); }},
    {"mouse on caption",
     [](TFlatCheckBox& box) {
         // Aims at the caption, away from the box at the left: GE is 193 x 17, so the click lands
         // at 153, 8.
         QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 40, box.height() / 2));
     }},
    {"space key", [](TFlatCheckBox& box) { QTest::keyClick(&box, Qt::Key_Space); }},
};

TEST_F(WindowTest, UntickingGeDisablesTheLayeredCommandAndKeepsTheLayerTicks) {
    for (const GeToggle& toggle : kGeToggles) {
        SCOPED_TRACE(toggle.name);
        // Each way of toggling gets a fresh window, where GE starts ticked and earlier rows have
        // left nothing behind.
        makeForm();
        showActive();
        TFlatCheckBox* layers[] = {form->chk25, form->chk26, form->chk27, form->chk28, form->chk29};
        // Differs from the starting state, in which only layer 29 is ticked, so a rule that resets
        // or clears the ticks would be noticed.
        const bool ticks[] = {true, false, true, false, false};
        for (std::size_t i = 0; i < 5; ++i)
            layers[i]->setChecked(ticks[i]);

        toggle.flip(*form->GE);
        ASSERT_FALSE(form->GE->isChecked());
        EXPECT_FALSE(form->btnSelOut->isEnabled());
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(layers[i]->Name().toStdString());
            EXPECT_FALSE(layers[i]->isEnabled());
            EXPECT_EQ(layers[i]->isChecked(), ticks[i]);
        }
        // Only the layered command and its layers hang on GE; the rest stays usable, GE above all,
        // or the user could not tick it again.
        EXPECT_TRUE(form->btnSelectFile->isEnabled());
        EXPECT_TRUE(form->GE->isEnabled());
        EXPECT_TRUE(form->chkHome->isEnabled());
        EXPECT_TRUE(form->edtAP->isEnabled());
        // A disabled layer box ignores clicks.
        QTest::mouseClick(form->chk25, Qt::LeftButton);
        // chk25 was ticked above, so a click that got through would have cleared it.
        EXPECT_TRUE(form->chk25->isChecked());

        toggle.flip(*form->GE);
        ASSERT_TRUE(form->GE->isChecked());
        EXPECT_TRUE(form->btnSelOut->isEnabled());
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(layers[i]->Name().toStdString());
            EXPECT_TRUE(layers[i]->isEnabled());
            EXPECT_EQ(layers[i]->isChecked(), ticks[i]);
        }
        // Toggling and clicking here must not bring up a dialog.
        EXPECT_TRUE(dialogs.requests.empty());
    }
}

// Lines as a conversion appends them: the long KML start tag among them.
const std::vector<std::string> kKmlStart = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2")"
    R"( xmlns:kml="http://www.opengis.net/kml/2.2" xmlns:atom="http://www.w3.org/2005/Atom">)",
    "<Document>",
};

// Fills the memo through MemoOutput instead of setting its text, so the tests see line ends and
// characters as that class delivers them.
void fillMemo(TFlatMemo& memo, const std::vector<std::string>& lines) {
    MemoOutput out(memo);
    out.clear();
    for (const std::string& line : lines)
        out.add(line);
}

// Latin-1 turns each byte into the character of the same code, so \xE9 becomes U+00E9. The line
// end follows the last line too, as in the memo's own text.
QString joined(const std::vector<std::string>& lines, const char* lineEnd) {
    QString text;
    for (const std::string& line : lines)
        text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())) +
                QLatin1String(lineEnd);
    return text;
}

TEST_F(WindowTest, CopyPutsTheWholeTextOnTheClipboardAndLeavesItSelected) {
    showActive();
    fillMemo(*form->Memo, kKmlStart);
    ASSERT_EQ(form->Memo->Text(), joined(kKmlStart, "\r\n"));
    // Known content beforehand shows that the click replaced it.
    QGuiApplication::clipboard()->setText("before");

    QTest::mouseClick(form->btnCopy, Qt::LeftButton);

    // Qt's clipboard carries line breaks as LF; the platform writes its own.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), joined(kKmlStart, "\n"));
    const QTextCursor cursor = form->Memo->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 0);
    // Qt counts the closing paragraph separator of the document as a character, but a cursor
    // cannot go past it, so a full selection ends one short of the count.
    EXPECT_EQ(cursor.selectionEnd(), form->Memo->document()->characterCount() - 1);
}

TEST_F(WindowTest, CopyKeepsEveryCharacter) {
    showActive();
    // 8-bit input shown as it is: a no-break space must not turn into a space.
    const std::vector<std::string> lines = {std::string("\t<name>Caf\xE9\xA0") + "d012</name>",
                                            "x\xA0"};
    fillMemo(*form->Memo, lines);
    ASSERT_EQ(form->Memo->Text(), joined(lines, "\r\n"));
    form->btnCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), joined(lines, "\n"));
}

TEST_F(WindowTest, CopyOfAnEmptyMemoLeavesTheClipboardAlone) {
    showActive();
    // An empty memo has nothing to select, so copying must not wipe what the user had on the
    // clipboard.
    QGuiApplication::clipboard()->setText("sentinel");
    form->btnCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "sentinel");
    EXPECT_FALSE(form->Memo->textCursor().hasSelection());
}

TEST_F(WindowTest, LongLineWrapsOnScreenButStaysOneLine) {
    showActive();
    fillMemo(*form->Memo, kKmlStart);
    // Guards the test's own input: a line this long cannot fit the memo's 313 pixels, so it has to
    // wrap.
    ASSERT_GT(kKmlStart[1].size(), 150u);

    // Blocks count from zero, so this is the second line, the long start tag.
    const QTextBlock tag = form->Memo->document()->findBlockByNumber(1);
    ASSERT_EQ(tag.text().toStdString(), kKmlStart[1]);
    form->Memo->document()->documentLayout()->blockBoundingRect(tag); // lays the block out
    EXPECT_GT(tag.layout()->lineCount(), 1);
    // A range of zero means there is nothing to scroll sideways: the whole line was wrapped into
    // the view.
    EXPECT_EQ(form->Memo->horizontalScrollBar()->maximum(), 0);

    form->btnCopy->click();
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    // Indexing past the end of the list would abort the run, so the size is checked first;
    // value(1) below gives an empty string instead.
    ASSERT_GE(copied.size(), 2);
    EXPECT_EQ(copied[1].toStdString(), kKmlStart[1]);
    EXPECT_EQ(form->Memo->Text().split("\r\n").value(1).toStdString(), kKmlStart[1]);
}

TEST_F(WindowTest, MoreThanAScreenfulScrollsVertically) {
    showActive();
    std::vector<std::string> lines;
    // Even at 11 pixels a line, 60 lines need 660 pixels against the memo's 135.
    for (int i = 0; i < 60; ++i)
        lines.push_back(std::to_string(i));
    fillMemo(*form->Memo, lines);
    // Lets pending layout work run, so the scroll bar's range is up to date before it is read.
    QApplication::processEvents();
    QScrollBar& bar = *form->Memo->verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    // The numbers have no leading zeros, so only the very first line starts with "0"; it must have
    // left the top of the view.
    EXPECT_FALSE(form->Memo->cursorForPosition(QPoint(4, 4)).block().text().startsWith("0"));
}

TEST_F(WindowTest, DoubleClickOnTheCreditOpensTheMakersPage) {
    showActive();
    QTest::mouseClick(form->lbl4, Qt::LeftButton);
    // A single click must do nothing, so the link is not opened by accident.
    EXPECT_TRUE(shell.opened.empty());
    QTest::mouseDClick(form->lbl4, Qt::LeftButton);
    EXPECT_EQ(shell.opened, std::vector<QString>{fromView(kMakerAddress)});
    QTest::mouseDClick(form->lbl4, Qt::RightButton);
    // Still one entry: the double click with the right button added none.
    EXPECT_EQ(shell.opened.size(), 1u);
}

TEST_F(WindowTest, FlatControlsDrawTheirBorderColours) {
    showActive();
    const QImage shot = screenshot();
    // Samples lie on different edges, clear of the corners except for one. The memo's rows ask the
    // control for its colour, as the design names none; what is tested there is that the colour is
    // really drawn.
    const BorderPixel rows[] = {
        {"btnSelOut", {0, 0}, clRed},
        {"btnSelOut", {-1, 12}, clRed},
        {"btnSelOut", {60, -1}, clRed},
        {"edtAP", {0, 9}, clGreen},
        {"edtAP", {20, -1}, clGreen},
        {"edtLat", {40, 0}, clGray},
        {"edtLong", {-1, 9}, clGray},
        {"Memo", {0, 60}, form->Memo->ColorBorder()},
        {"Memo", {100, 0}, form->Memo->ColorBorder()},
    };
    checkBorders(shot, rows);
}

TEST_F(WindowTest, MemoBorderFollowsItsColorBorder) {
    showActive();
    form->Memo->setColorBorder(clNavy);
    const BorderPixel rows[] = {
        {"Memo", {0, 60}, clNavy},
        {"Memo", {100, -1}, clNavy},
    };
    // The picture is taken after the change, so it shows whether setting the colour repaints the
    // border.
    checkBorders(screenshot(), rows);
}

void WindowTest::checkBorders(const QImage& shot, std::span<const BorderPixel> rows) {
    for (const BorderPixel& row : rows) {
        QWidget& widget = widgetNamed(row.control);
        // Turns a negative offset into one from the far edge: on btnSelOut, 137 wide, x = -1
        // becomes 136, the last column.
        const QPoint local(row.local.x() < 0 ? widget.width() + row.local.x() : row.local.x(),
                           row.local.y() < 0 ? widget.height() + row.local.y() : row.local.y());
        SCOPED_TRACE(std::string(row.control) + " at " + std::to_string(local.x()) + "," +
                     std::to_string(local.y()));
        // Both sides are compared as "#rrggbb", which removes differences in how a colour was
        // specified.
        EXPECT_EQ(pixelAt(shot, widget, local), toQColor(row.color).name());
    }
}

TEST_F(WindowTest, EditsAndMemoShowTheWindowFace) {
    showActive();
    const QImage shot = screenshot();
    const QColor face = toQColor(clBtnFace);
    // A bare spot of the window: below grp1, right of GE and above btnSelOut. The other two points
    // lie inside controls that start empty, so no text can cover them.
    EXPECT_EQ(pixelAt(shot, *form, QPoint(260, 160)), face.name());
    EXPECT_EQ(pixelAt(shot, *form->edtTown, QPoint(50, 10)), face.name());
    EXPECT_EQ(pixelAt(shot, *form->Memo, QPoint(150, 100)), face.name());
}

// Allows for the smoothed edges of letters, where the red is mixed with the background and rarely
// exact.
bool nearlyRed(const QString& name) {
    const QColor c(name);
    return c.red() >= 200 && c.green() <= 60 && c.blue() <= 60;
}

TEST_F(WindowTest, GeCaptionIsRed) {
    showActive();
    const QImage shot = screenshot();
    bool found = false;
    // Starts 16 pixels in, past the tick box, so that only the caption can supply the red, and
    // stops at the first hit.
    for (int y = 0; y < form->GE->height() && !found; ++y)
        for (int x = 16; x < form->GE->width() && !found; ++x)
            found = nearlyRed(pixelAt(shot, *form->GE, QPoint(x, y)));
    EXPECT_TRUE(found);

    // Only GE is red: its neighbour's caption is not.
    found = false;
    for (int y = 0; y < form->chkHome->height() && !found; ++y)
        for (int x = 16; x < form->chkHome->width() && !found; ++x)
            found = nearlyRed(pixelAt(shot, *form->chkHome, QPoint(x, y)));
    EXPECT_FALSE(found);
}

// The darkest lightness in the widget's area right of offset: the ink of its caption.
int darkestInk(const QImage& shot, QWidget& form, QWidget& widget, int from) {
    int darkest = 255;
    for (int y = 1; y < widget.height() - 1; ++y)
        for (int x = from; x < widget.width() - 1; ++x)
            darkest =
                std::min(darkest, shot.pixelColor(widget.mapTo(&form, QPoint(x, y))).lightness());
    return darkest;
}

TEST_F(WindowTest, DisabledControlsDrawGreyText) {
    showActive();
    form->edtTown->setFocus(); // away from the controls measured
    // Measured while the controls are enabled, as a reference; 16 skips the tick box and 1 only
    // the button's border.
    const int enabledCheck = darkestInk(screenshot(), *form, *form->chk26, 16);
    const int enabledButton = darkestInk(screenshot(), *form, *form->btnSelOut, 1);
    // Unticking GE is what disables both controls under test.
    form->GE->click();
    ASSERT_FALSE(form->chk26->isEnabled());
    const QImage shot = screenshot();
    const int grey = toQColor(clGrayText).lightness();
    // If the theme's grey were nearly as dark as normal text, the checks below could not tell the
    // two states apart.
    ASSERT_GT(grey, enabledCheck + 40) << "grey text must be told apart from black";
    // The casts give both pointers one type, which the braced list needs.
    for (QWidget* widget :
         {static_cast<QWidget*>(form->chk26), static_cast<QWidget*>(form->btnSelOut)}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        const int ink = darkestInk(shot, *form, *widget, widget == form->chk26 ? 16 : 1);
        EXPECT_GE(ink, grey - 8);
        // The upper limit matters as much as the lower: with no caption drawn, the darkest pixel
        // would be the lighter background.
        EXPECT_LE(ink, grey + 8) << "no caption drawn";
    }
    // The button's caption was clearly darker before, so its grey comes from being disabled.
    EXPECT_LT(enabledButton, grey - 40);
}

// A hint request on a control (or on a widget inside it) and what the flat hint shows.
struct HintCase {
    const char* name;
    // A function and not a pointer, because the table is built before any window exists.
    QWidget* (*target)(TForm1&);
    QString shown; // empty: no hint window
};

// The viewport row shows that a request on an inner widget finds the hint of the control around
// it. btnCopy and lbl3 both have an empty hint and ShowHint off, so they expect none.
const HintCase kHints[] = {
    {"button", [](TForm1& f) -> QWidget* { return f.btnSelectFile; }, "Press to select"},
    {"memo's viewport", [](TForm1& f) -> QWidget* { return f.Memo->viewport(); },
     "You can Edit ifnormation Here"},
    {"edit in a group", [](TForm1& f) -> QWidget* { return f.edtLong; }, "Longitude in decimal"},
    {"credit label", [](TForm1& f) -> QWidget* { return f.lbl4; }, kCreditHint},
    {"button without ShowHint", [](TForm1& f) -> QWidget* { return f.btnCopy; }, ""},
    {"label without hint", [](TForm1& f) -> QWidget* { return f.lbl3; }, ""},
    {"group", [](TForm1& f) -> QWidget* { return f.grp2; }, ""},
};

// Sends the event that Qt would send after the mouse has rested on the widget. sendEvent returns
// only when it has been handled, so the caller can check the hint at once.
void requestHint(QWidget& widget) {
    const QPoint local(5, 5);
    QHelpEvent help(QEvent::ToolTip, local, widget.mapToGlobal(local));
    QApplication::sendEvent(&widget, &help);
}

TEST_F(WindowTest, FlatHintShowsTheHintOfTheControlUnderTheMouse) {
    showActive();
    QWidget& hint = form->flthnt1->hintWindow();
    for (const HintCase& row : kHints) {
        SCOPED_TRACE(row.name);
        requestHint(*form->edtLat); // a hint is up before each request
        ASSERT_TRUE(hint.isVisible());
        requestHint(*row.target(*form));
        // As a hint was up just before, an empty row shows that the request hides the old hint,
        // not merely that no new one appears.
        EXPECT_EQ(hint.isVisible(), !row.shown.isEmpty());
        if (!row.shown.isEmpty()) {
            EXPECT_EQ(form->flthnt1->shownText(), row.shown);
        }
        // The flat hint must consume the event, or Qt would go on to show its standard tip as
        // well.
        EXPECT_FALSE(QToolTip::isVisible()) << "Qt's own tool tip shows too";
    }
}

TEST_F(WindowTest, MousePressHidesTheHint) {
    showActive();
    requestHint(*form->btnSelectFile);
    ASSERT_TRUE(form->flthnt1->hintWindow().isVisible());
    // lbl5 is a plain caption without a hint. The check stands before the release, so it is the
    // press alone that has to hide the hint.
    QTest::mousePress(form->lbl5, Qt::LeftButton);
    EXPECT_FALSE(form->flthnt1->hintWindow().isVisible());
    QTest::mouseRelease(form->lbl5, Qt::LeftButton);
}

} // namespace
} // namespace rangeconv
