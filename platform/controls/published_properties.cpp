// What each control, and the hint component, publishes, in the order the classic toolkit
// streams it: the ancestors' properties first, each class's own in declaration order. Values
// are read from the live widget or from the component's own fields every time.
#include "platform/components/property_types.h"
#include "platform/controls/flat_button.h"
#include "platform/controls/flat_check_box.h"
#include "platform/controls/flat_edit.h"
#include "platform/controls/flat_hint.h"
#include "platform/controls/flat_memo.h"
#include "platform/controls/standard_controls.h"

namespace rangeconv {

using namespace types;

namespace {

// Gives the anchors that an Align value implies, so that Common::anchors() can tell an independent
// choice from a consequence of Align. Align 1 gives left, top and right; 5 gives all four sides. 0
// and every value outside 1 to 5 fall through to kDefaultAnchors.
std::int64_t defaultAnchors(std::int64_t align) {
    const std::int64_t left = member(0), top = member(1), right = member(2), bottom = member(3);
    switch (align) {
    case 1:
        return left | top | right; // alTop
    case 2:
        return left | right | bottom; // alBottom
    case 3:
        return left | top | bottom; // alLeft
    case 4:
        return right | top | bottom; // alRight
    case 5:
        return left | top | right | bottom; // alClient
    default:
        return kDefaultAnchors;
    }
}

// Right is tested before centre, and whatever carries neither flag, justified text included, reads
// as left. The vertical flags in the same value are ignored here; TLabel reads them separately for
// Layout.
std::int64_t horizontalAlignment(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight)
        return taRightJustify;
    if (alignment & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

/// The properties most controls publish, one helper per property, so each class's list
/// below reads in its declaration order.
template <typename T> struct Common {
    // Refers to the Publisher local to publish(), so a Common is usable only while the declare
    // callback runs. The getters handed to p must not capture this for the same reason: they stay
    // in the list after both are gone.
    Publisher<T>& p;

    void action() { p.referenceSetting("Action"); }
    void align() { p.enumSetting("Align", Align, alNone); }
    void anchors() {
        // The stored test compares the set anchors with those Align implies, not with the declared
        // default. With Align 3 and left, top, bottom, the two match and nothing is stored; with
        // Align 3 and left, top, right they differ and the property is stored. If Anchors was
        // never set, kDefaultAnchors stands in for it.
        p.setSetting("Anchors", Anchors, kDefaultAnchors).storedWhen([](const T& c) {
            return c.setting("Anchors", kDefaultAnchors) != defaultAnchors(c.setting("Align", 0));
        });
    }
    void biDiMode() {
        // An inherited value belongs to the parent, so it is stored only when the ParentBiDiMode
        // flag is off. Color, Ctl3D, Font and ShowHint follow the same rule with their own flags,
        // which are published separately and must stay in step with these tests.
        p.enumeration("BiDiMode", BiDiMode, [](const T& c) {
             return c.BiDiMode();
         }).storedWhen([](const T& c) { return !c.ParentBiDiMode(); });
    }
    void color() {
        p.integer("Color", Colors, [](const T& c) { return c.Color(); }).storedWhen([](const T& c) {
            return !c.ParentColor();
        });
    }
    void constraints() {
        // object() is given the address of what the component holds, so the accessor has to return
        // a reference to lasting storage and not a temporary.
        p.object("Constraints", [](const T& c) { return &c.Constraints(); });
    }
    void ctl3D() {
        p.boolean("Ctl3D", [](const T& c) { return c.Ctl3D(); }).storedWhen([](const T& c) {
            return !c.ParentCtl3D();
        });
    }
    void drag() {
        // The fallback used for an unset cursor and the declared default are both crDrag; they
        // must change together, or an unset cursor would count as different from the default.
        p.integer("DragCursor", Cursors, [](const T& c) {
             return c.setting("DragCursor", crDrag);
         }).defaults(crDrag);
        p.enumSetting("DragKind", DragKind, 0);
        p.enumSetting("DragMode", DragMode, 0);
    }
    void enabled() {
        p.boolean("Enabled", [](const T& c) { return c.Enabled(); }).defaults(1);
    }
    void font() {
        p.object("Font", [](const T& c) { return c.Font(); }).storedWhen([](const T& c) {
            return !c.ParentFont();
        });
    }
    void parentBiDiMode() {
        // The declared default is 1, the inheriting state, which pairs with the test in
        // biDiMode(): once the flag is 0, it differs from its default and the value itself is
        // stored too.
        p.boolean("ParentBiDiMode", [](const T& c) { return c.ParentBiDiMode(); }).defaults(1);
    }
    void parentColor() {
        p.boolean("ParentColor", [](const T& c) { return c.ParentColor(); }).defaults(1);
    }
    void parentCtl3D() {
        p.boolean("ParentCtl3D", [](const T& c) { return c.ParentCtl3D(); }).defaults(1);
    }
    void parentFont() {
        p.boolean("ParentFont", [](const T& c) { return c.ParentFont(); }).defaults(1);
    }
    void parentShowHint() {
        p.boolean("ParentShowHint", [](const T& c) { return c.ParentShowHint(); }).defaults(1);
    }
    /// ParentBiDiMode, ParentColor, ParentCtl3D (where published), ParentFont, ParentShowHint.
    void parents(bool withCtl3D) {
        parentBiDiMode();
        parentColor();
        // False for TLabel and TFlatButton, whose lists have no ctl3D() either, so the flag is not
        // published without the value it governs.
        if (withCtl3D)
            parentCtl3D();
        parentFont();
        parentShowHint();
    }
    void popupMenu() { p.referenceSetting("PopupMenu"); }
    void showHint() {
        p.boolean("ShowHint", [](const T& c) { return c.ShowHint(); }).storedWhen([](const T& c) {
            return !c.ParentShowHint();
        });
    }
    void tabOrder() {
        p.integer("TabOrder", [](const T& c) { return c.TabOrder(); }).defaults(-1);
    }
    void tabbing() {
        tabOrder();
        p.boolean("TabStop", [](const T& c) { return c.TabStop(); }).defaults(0);
    }
    void visible() {
        p.boolean("Visible", [](const T& c) { return c.Visible(); }).defaults(1);
    }
    void bevels() {
        p.setSetting("BevelEdges", BevelEdges, kAllBevelEdges);
        p.enumSetting("BevelInner", BevelCut, bvRaised);
        p.enumSetting("BevelKind", BevelKind, bkNone);
        p.enumSetting("BevelOuter", BevelCut, bvLowered);
    }
    void ime() {
        p.enumSetting("ImeMode", ImeMode, imDontCare);
        p.stringSetting("ImeName");
    }
    /// The keyboard and mouse events of a control with a window of its own, from OnDragDrop.
    void windowedEvents() {
        // Callers publish OnClick and the like first, since the order of these calls is the
        // published order. TGroupBox spells out its own list: it has no key events, and
        // OnGetSiteInfo falls between OnExit and OnMouseDown.
        p.events({"OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter", "OnExit",
                  "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                  "OnStartDock", "OnStartDrag"});
    }
};

// Builds a class's list: copies the ancestor's, then lets declare append to the copy, so the call
// order inside declare is the published order. declare is a plain function pointer, so the lambda
// passed to it cannot capture; lambdas it creates inside may. T is named at each call because it
// cannot be deduced from a lambda.
template <typename T>
PropertyList publish(const PropertyList& inherited, void (*declare)(Publisher<T>&, Common<T>&)) {
    PropertyList list = inherited;
    Publisher<T> p(list);
    // Only the Common members that a class calls are instantiated for it, so T needs just the
    // accessors its own list uses; TFlatHint uses none of the helpers.
    Common<T> common{p};
    declare(p, common);
    return list;
}

} // namespace

// The list is built on the first call and shared by all forms from then on. That works because it
// holds getters that take the form as an argument, not values. A modifier such as defaults() or
// storedWhen() applies to the property declared just before it in the chain, so the two have to
// move together.
const PropertyList& TForm::Properties() const {
    static const PropertyList list = publish<TForm>(TControl::Properties(), [](Publisher<TForm>& p,
                                                                               Common<TForm>& c) {
        // Decides which pair of sizes is stored. With AutoScroll off and both Range settings 0 it
        // is false, so ClientHeight and ClientWidth are stored; with AutoScroll on, or a Range of
        // 600, it is true, so Height and Width are stored instead. The client tests negate it, so
        // exactly one pair is stored. They capture it by value because the list outlives this
        // call.
        const auto scrollsOrHasRange = [](const TForm& f) {
            return f.AutoScroll() || f.HorzScrollBar().setting("Range", 0) ||
                   f.VertScrollBar().setting("Range", 0);
        };
        // The scrolling window's.
        p.object("HorzScrollBar", [](const TForm& f) {
             return &f.HorzScrollBar();
         }).object("VertScrollBar", [](const TForm& f) { return &f.VertScrollBar(); });
        // The form's own.
        c.action();
        p.reference("ActiveControl", [](const TForm& f) { return f.ActiveControl(); });
        c.align();
        // Both values come from the window's opacity. At 1.0 they read 0 and 255, which are the
        // defaults; at 0.5 they read 1 and 128, since 127.5 is rounded up.
        p.boolean("AlphaBlend", [](const TForm& f) { return f.windowOpacity() < 1.0; })
            .defaults(0)
            .integer("AlphaBlendValue",
                     [](const TForm& f) { return qRound(f.windowOpacity() * 255); })
            .defaults(255);
        c.anchors();
        p.boolSetting("AutoScroll", true).boolSetting("AutoSize", false);
        c.biDiMode();
        // Each icon mirrors one window flag. The flags that TForm's constructor passes include the
        // system menu and minimize hints but no maximize hint, giving biSystemMenu | biMinimize,
        // which differs from the default. The close button hint has no icon of its own here.
        p.set("BorderIcons", BorderIcons,
              [](const TForm& f) {
                  const Qt::WindowFlags flags = f.windowFlags();
                  std::int64_t icons = 0;
                  if (flags & Qt::WindowSystemMenuHint)
                      icons |= biSystemMenu;
                  if (flags & Qt::WindowMinimizeButtonHint)
                      icons |= biMinimize;
                  if (flags & Qt::WindowMaximizeButtonHint)
                      icons |= biMaximize;
                  if (flags & Qt::WindowContextHelpButtonHint)
                      icons |= biHelp;
                  return icons;
              })
            .defaults(biSystemMenu | biMinimize | biMaximize)
            .enumeration("BorderStyle", FormBorderStyle,
                         [](const TForm& f) {
                             // Frameless is tested first, so a frameless window of fixed size
                             // reads bsNone and not bsSingle.
                             if (f.windowFlags() & Qt::FramelessWindowHint)
                                 return bsNone;
                             // Equal limits mean the user cannot resize the window.
                             // setClientSize() fixes the size, so a form sized by it reads
                             // bsSingle.
                             return f.minimumSize() == f.maximumSize() ? bsSingle : bsSizeable;
                         })
            .defaults(bsSizeable)
            .intSetting("BorderWidth", 0)
            .string("Caption", [](const TForm& f) { return f.windowTitle(); })
            .integer("ClientHeight", [](const TForm& f) { return f.height(); })
            .storedWhen([scrollsOrHasRange](const TForm& f) { return !scrollsOrHasRange(f); })
            .integer("ClientWidth", [](const TForm& f) { return f.width(); })
            .storedWhen([scrollsOrHasRange](const TForm& f) { return !scrollsOrHasRange(f); });
        c.color();
        p.boolSetting("TransparentColor", false)
            .colorSetting("TransparentColorValue", Colors, clBlack);
        c.constraints();
        c.ctl3D();
        p.boolSetting("UseDockManager", false)
            .enumSetting("DefaultMonitor", DefaultMonitor, dmActiveForm)
            .boolSetting("DockSite", false);
        c.drag();
        c.enabled();
        // Declared here and not through c.parentFont(), whose default is 1: a form's default is 0,
        // and the flag comes before Font instead of among the other parent flags.
        p.boolean("ParentFont", [](const TForm& f) { return f.ParentFont(); }).defaults(0);
        c.font();
        p.enumeration("FormStyle", FormStyle,
                      [](const TForm& f) {
                          return f.windowFlags() & Qt::WindowStaysOnTopHint ? fsStayOnTop
                                                                            : fsNormal;
                      })
            .defaults(fsNormal)
            .integer("Height", [](const TForm& f) { return f.frameGeometry().height(); })
            .storedWhen(scrollsOrHasRange)
            .stringSetting("HelpFile")
            .object("Icon", [](const TForm& f) { return &f.Icon(); })
            .boolSetting("KeyPreview", false)
            .referenceSetting("Menu")
            .boolSetting("OldCreateOrder", false)
            .referenceSetting("ObjectMenuItem");
        c.parentBiDiMode();
        // Streamed after the published properties instead.
        p.integer("PixelsPerInch", [](const TForm& f) { return f.PixelsPerInch(); }).neverStored();
        c.popupMenu();
        p.enumSetting("Position", Position, poDesigned)
            .enumSetting("PrintScale", PrintScale, poProportional)
            .boolSetting("Scaled", true)
            .boolSetting("ScreenSnap", false);
        c.showHint();
        // HorzScrollBar and VertScrollBar, published here again, keep the scrolling
        // window's place.
        p.intSetting("SnapBuffer", 10);
        c.visible();
        // Height and Width measure the window with its frame, while ClientHeight and ClientWidth
        // above take the widget's own size without it.
        p.integer("Width", [](const TForm& f) { return f.frameGeometry().width(); })
            .storedWhen(scrollsOrHasRange)
            .enumeration("WindowState", WindowState,
                         [](const TForm& f) {
                             // A minimized window can carry the maximized state as well, so
                             // minimized has to be tested first.
                             if (f.isMinimized())
                                 return wsMinimized;
                             return f.isMaximized() ? wsMaximized : wsNormal;
                         })
            .defaults(wsNormal)
            .referenceSetting("WindowMenu")
            .events({"OnActivate",     "OnCanResize",   "OnClick",
                     "OnClose",        "OnCloseQuery",  "OnConstrainedResize",
                     "OnContextPopup", "OnCreate",      "OnDblClick",
                     "OnDestroy",      "OnDeactivate",  "OnDockDrop",
                     "OnDockOver",     "OnDragDrop",    "OnDragOver",
                     "OnEndDock",      "OnGetSiteInfo", "OnHide",
                     "OnHelp",         "OnKeyDown",     "OnKeyPress",
                     "OnKeyUp",        "OnMouseDown",   "OnMouseMove",
                     "OnMouseUp",      "OnMouseWheel",  "OnMouseWheelDown",
                     "OnMouseWheelUp", "OnPaint",       "OnResize",
                     "OnShortCut",     "OnShow",        "OnStartDock",
                     "OnUnDock"});
    });
    return list;
}

// Transparent is read with fallback 0 but its stored test uses fallback -1. That keeps an explicit
// 0, which is stored, apart from a label whose setting was never made, which also reads 0 but is
// not stored.
const PropertyList& TLabel::Properties() const {
    static const PropertyList list =
        publish<TLabel>(TControl::Properties(), [](Publisher<TLabel>& p, Common<TLabel>& c) {
            c.align();
            // One Qt alignment value feeds both Alignment and Layout. The constructor's AlignLeft
            // | AlignTop gives taLeftJustify here and tlTop below, the two defaults.
            p.enumeration("Alignment", Alignment, [](const TLabel& l) {
                 return horizontalAlignment(l.alignment());
             }).defaults(taLeftJustify);
            c.anchors();
            p.boolean("AutoSize", [](const TLabel& l) { return l.AutoSize(); }).defaults(1);
            c.biDiMode();
            p.string("Caption", [](const TLabel& l) { return l.text(); });
            c.color();
            c.constraints();
            c.drag();
            c.enabled();
            // The buddy is a plain QWidget to Qt, so the cast finds its component side. The
            // reference is null when there is no buddy or when it is not a TComponent.
            p.reference("FocusControl", [](const TLabel& l) -> const TComponent* {
                return dynamic_cast<const TComponent*>(l.buddy());
            });
            c.font();
            c.parents(false);
            c.popupMenu();
            // A plain-text caption shows "&" as it is.
            p.boolean("ShowAccelChar", [](const TLabel& l) {
                 return l.textFormat() != Qt::PlainText;
             }).defaults(1);
            c.showHint();
            // Written only once set explicitly (setSetting("Transparent", ...)).
            p.boolean("Transparent", [](const TLabel& l) { return l.setting("Transparent", 0); })
                .storedWhen([](const TLabel& l) { return l.setting("Transparent", -1) != -1; })
                .enumeration("Layout", TextLayout,
                             [](const TLabel& l) {
                                 if (l.alignment() & Qt::AlignVCenter)
                                     return tlCenter;
                                 return l.alignment() & Qt::AlignBottom ? tlBottom : tlTop;
                             })
                .defaults(tlTop);
            c.visible();
            p.boolean("WordWrap", [](const TLabel& l) { return l.wordWrap(); })
                .defaults(0)
                .events({"OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver",
                         "OnEndDock", "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                         "OnStartDock", "OnStartDrag"});
        });
    return list;
}

const PropertyList& TGroupBox::Properties() const {
    static const PropertyList list = publish<TGroupBox>(
        TControl::Properties(), [](Publisher<TGroupBox>& p, Common<TGroupBox>& c) {
            c.align();
            c.anchors();
            c.biDiMode();
            p.string("Caption", [](const TGroupBox& g) { return g.title(); });
            c.color();
            c.constraints();
            c.ctl3D();
            p.boolSetting("DockSite", false);
            c.drag();
            c.enabled();
            c.font();
            p.boolSetting("ParentBackground", true);
            c.parents(true);
            c.popupMenu();
            c.showHint();
            c.tabbing();
            c.visible();
            p.events({"OnClick", "OnContextPopup", "OnDblClick", "OnDockDrop", "OnDockOver",
                      "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter", "OnExit",
                      "OnGetSiteInfo", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDock",
                      "OnStartDrag", "OnUnDock"});
        });
    return list;
}

// The flat controls publish their look's colours first, then what the standard control of
// their kind publishes.

const PropertyList& TFlatButton::Properties() const {
    static const PropertyList list = publish<TFlatButton>(
        TControl::Properties(), [](Publisher<TFlatButton>& p, Common<TFlatButton>& c) {
            using B = TFlatButton;
            c.color();
            // These three have neither a default nor a stored test, unlike Color, which depends on
            // ParentColor. The border and check colours of the other flat controls are declared
            // the same way.
            p.integer("ColorFocused", Colors, [](const B& b) { return b.ColorFocused(); })
                .integer("ColorDown", Colors, [](const B& b) { return b.ColorDown(); })
                .integer("ColorBorder", Colors, [](const B& b) { return b.ColorBorder(); });
            c.action();
            c.anchors();
            c.biDiMode();
            p.boolSetting("Cancel", false).string("Caption", [](const B& b) { return b.text(); });
            c.constraints();
            p.boolean("Default", [](const B& b) { return b.isDefault(); }).defaults(0);
            c.drag();
            c.enabled();
            c.font();
            p.object("Glyph", [](const B& b) { return &b.Glyph(); })
                .enumSetting("Layout", ButtonLayout, blGlyphLeft)
                .intSetting("ModalResult", 0);
            c.parents(false);
            c.popupMenu();
            c.showHint();
            c.tabbing();
            c.visible();
            p.events({"OnClick", "OnContextPopup"});
            c.windowedEvents();
        });
    return list;
}

const PropertyList& TFlatEdit::Properties() const {
    static const PropertyList list = publish<TFlatEdit>(
        TControl::Properties(), [](Publisher<TFlatEdit>& p, Common<TFlatEdit>& c) {
            using E = TFlatEdit;
            p.integer("ColorBorder", Colors, [](const E& e) { return e.ColorBorder(); });
            c.anchors();
            p.boolSetting("AutoSelect", true).boolSetting("AutoSize", true);
            c.bevels();
            c.biDiMode();
            p.enumSetting("BorderStyle", BorderStyle, bsSingle)
                .enumSetting("CharCase", EditCharCase, ecNormal);
            c.color();
            c.constraints();
            c.ctl3D();
            c.drag();
            c.enabled();
            c.font();
            p.boolSetting("HideSelection", true);
            c.ime();
            // Qt's "no limit" is 32767; the toolkit's is 0.
            p.integer("MaxLength",
                      [](const E& e) { return e.maxLength() == 32767 ? 0 : e.maxLength(); })
                .defaults(0)
                .boolSetting("OEMConvert", false);
            c.parents(true);
            // The character is published as its UTF-16 code, so an asterisk reads 42, and a null
            // QChar reads 0, which is the default.
            p.character("PasswordChar", [](const E& e) {
                 return e.PasswordChar().unicode();
             }).defaults(0);
            c.popupMenu();
            p.boolean("ReadOnly", [](const E& e) { return e.isReadOnly(); }).defaults(0);
            c.showHint();
            c.tabbing();
            p.string("Text", [](const E& e) { return e.text(); });
            c.visible();
            p.events({"OnChange", "OnClick", "OnContextPopup", "OnDblClick"});
            c.windowedEvents();
        });
    return list;
}

const PropertyList& TFlatMemo::Properties() const {
    static const PropertyList list = publish<TFlatMemo>(
        TControl::Properties(), [](Publisher<TFlatMemo>& p, Common<TFlatMemo>& c) {
            using M = TFlatMemo;
            p.integer("ColorBorder", Colors, [](const M& m) { return m.ColorBorder(); });
            c.align();
            p.enumSetting("Alignment", Alignment, taLeftJustify);
            c.anchors();
            c.bevels();
            c.biDiMode();
            p.enumSetting("BorderStyle", BorderStyle, bsSingle);
            c.color();
            c.constraints();
            c.ctl3D();
            c.drag();
            c.enabled();
            c.font();
            p.boolSetting("HideSelection", true);
            c.ime();
            // The memo's text is published as its lines object, where TFlatEdit publishes a Text
            // string. The pointer leads to the memo's own lines_ member, so it is valid as long as
            // the memo is.
            p.object("Lines", [](const M& m) { return &m.Lines(); })
                .intSetting("MaxLength", 0)
                .boolSetting("OEMConvert", false);
            c.parents(true);
            c.popupMenu();
            p.boolean("ReadOnly", [](const M& m) { return m.isReadOnly(); })
                .defaults(0)
                .enumeration("ScrollBars", ScrollStyle,
                             [](const M& m) {
                                 // Any policy other than always-off counts as having the bar, so
                                 // one shown only as needed counts even while hidden. Horizontal
                                 // always-off with vertical always-on gives across false and down
                                 // true, hence ssVertical.
                                 const bool across =
                                     m.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                                 const bool down =
                                     m.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                                 return across ? (down ? ssBoth : ssHorizontal)
                                               : (down ? ssVertical : ssNone);
                             })
                .defaults(ssNone);
            c.showHint();
            c.tabbing();
            c.visible();
            // WantTabs is the negation of Qt's flag: when Tab moves the focus, the memo does not
            // want it and the value is 0, the default. WantReturns is only a setting and reads
            // true until set.
            p.boolSetting("WantReturns", true)
                .boolean("WantTabs", [](const M& m) { return !m.tabChangesFocus(); })
                .defaults(0)
                .boolean("WordWrap",
                         [](const M& m) { return m.lineWrapMode() != QPlainTextEdit::NoWrap; })
                .defaults(1)
                .events({"OnChange", "OnClick", "OnContextPopup", "OnDblClick"});
            c.windowedEvents();
        });
    return list;
}

const PropertyList& TFlatCheckBox::Properties() const {
    static const PropertyList list = publish<TFlatCheckBox>(
        TControl::Properties(), [](Publisher<TFlatCheckBox>& p, Common<TFlatCheckBox>& c) {
            using X = TFlatCheckBox;
            p.integer("ColorBorder", Colors, [](const X& x) { return x.ColorBorder(); })
                .integer("ColorCheck", Colors, [](const X& x) { return x.ColorCheck(); })
                .integer("ColorFocused", Colors, [](const X& x) { return x.ColorFocused(); });
            c.action();
            // The caption sits to the right of the box.
            p.enumSetting("Alignment", LeftRight, taRightJustify)
                .boolean("AllowGrayed", [](const X& x) { return x.isTristate(); })
                .defaults(0);
            c.anchors();
            c.biDiMode();
            p.string("Caption", [](const X& x) { return x.text(); })
                .boolean("Checked", [](const X& x) { return x.isChecked(); })
                .defaults(0);
            c.color();
            c.constraints();
            c.ctl3D();
            c.drag();
            c.enabled();
            c.font();
            c.parents(true);
            c.popupMenu();
            c.showHint();
            p.enumeration("State", CheckBoxState, [](const X& x) {
                 // The three enumerators must share one type, since the lambda's return type is
                 // deduced from every return. The default label covers Qt::Unchecked and leaves no
                 // path without a value.
                 switch (x.checkState()) {
                 case Qt::Checked:
                     return cbChecked;
                 case Qt::PartiallyChecked:
                     return cbGrayed;
                 default:
                     return cbUnchecked;
                 }
             }).defaults(cbUnchecked);
            c.tabbing();
            c.visible();
            p.boolSetting("WordWrap", false).events({"OnClick", "OnContextPopup"});
            c.windowedEvents();
        });
    return list;
}

// Starts from TComponent's list, because the hint is a component and not a control. Its Color is
// therefore declared directly and without a stored test: the Common helper would need
// ParentColor(). The unused Common parameter stays because publish() passes it to every callback.
const PropertyList& TFlatHint::Properties() const {
    static const PropertyList list = publish<TFlatHint>(
        TComponent::Properties(), [](Publisher<TFlatHint>& p, Common<TFlatHint>&) {
            using H = TFlatHint;
            p.integer("Color", Colors, [](const H& h) { return h.Color(); })
                .integer("ColorBorder", Colors, [](const H& h) { return h.ColorBorder(); })
                .object("Font", [](const H& h) { return &h.HintFont(); });
        });
    return list;
}

} // namespace rangeconv
