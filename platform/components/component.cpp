/*
 * Keeps the component ownership lists and answers most questions about a control from its live Qt
 * widget. Construction and destruction keep an owner's list and the back pointers of what it owns
 * in step; names, parents and cursors are read from Qt on demand. Colours, hints and tab order
 * live in fields, and the colour and hint setters copy them on to the widget. The tab chain is
 * then built from Qt's child lists and those tab order fields.
 */
#include "platform/components/component.h"

#include "platform/components/property_types.h"
#include "platform/components/writer.h"

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace rangeconv {

TComponent::TComponent(QObject& self, TComponent* owner) : self_(self), owner_(owner) {
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Qt frees owned objects after this part of the owner is gone; they must not report back.
    for (TComponent* owned : components_)
        owned->owner_ = nullptr;
    // An owner destroyed earlier has already set owner_ to null, so its dead list is not touched
    // here.
    if (owner_)
        std::erase(owner_->components_, this);
}

QString TComponent::Name() const {
    return self_.objectName();
}

void TComponent::setName(const QString& name) {
    self_.setObjectName(name);
}

const char* TComponent::ClassName() const {
    // The toolkit knows TLabel, not rangeconv::TLabel.
    const char* name = self_.metaObject()->className();
    // For rangeconv::TLabel the last colon is the one just before TLabel. The result points into
    // the meta-object's own string, so the caller must not free it. A class without Q_OBJECT
    // reports its nearest base that has it.
    const char* scope = std::strrchr(name, ':');
    return scope ? scope + 1 : name;
}

int TComponent::ComponentIndex() const {
    if (!owner_)
        return -1;
    const auto& list = owner_->components_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::Parent() const {
    const QWidget* self = widget();
    if (!self || self->isWindow())
        return nullptr;
    // Plain widgets on the way up are skipped, so a control inside a helper widget reports the
    // nearest component around it.
    for (QWidget* up = self->parentWidget(); up; up = up->parentWidget())
        if (auto* component = dynamic_cast<TComponent*>(up))
            return component;
    return nullptr;
}

QWidget* TComponent::widget() const {
    return self_.isWidgetType() ? static_cast<QWidget*>(&self_) : nullptr;
}

// A component is tested before what it owns, and the first match wins when names repeat. The root
// itself is not tested, and an empty name matches the first unnamed component.
TComponent* TComponent::find(const TComponent& root, const QString& name) {
    for (TComponent* owned : root.components_) {
        if (owned->Name() == name)
            return owned;
        if (TComponent* inner = find(*owned, name))
            return inner;
    }
    return nullptr;
}

void TComponent::DefineProperties(TWriter& writer) const {
    if (widget())
        return;
    const QPoint at = designPosition_;
    // The last argument is true only for a nonzero coordinate, so a position of (0, 40) flags Top
    // alone. The lambdas hold their own copy of the point.
    writer.DefineProperty(
        "Left", [at](TWriter& w) { w.WriteInteger(at.x()); }, at.x() != 0);
    writer.DefineProperty(
        "Top", [at](TWriter& w) { w.WriteInteger(at.y()); }, at.y() != 0);
}

void TComponent::GetChildren(const std::function<void(const TComponent&)>&,
                             const TComponent&) const {}

// The font gets callbacks instead of values, so it sees the widget's font and fontColor_ as they
// are when asked. They capture this, which relies on the control not being copied, and fontColor_
// is initialised after font_, so they may run only once construction is done.
TControl::TControl(QWidget& self, TComponent* owner, bool windowed)
    : TComponent(self, owner), control_(self),
      font_([this] { return control_.font(); }, [this] { return fontColor_; }),
      windowed_(windowed) {}

void TControl::setHint(const QString& hint) {
    hint_ = hint;
    // The text is kept while hints are off, so a later setShowHint(true) brings it back.
    control_.setToolTip(showHint_ ? hint_ : QString());
}

void TControl::setShowHint(bool show) {
    showHint_ = show;
    parentShowHint_ = false;
    control_.setToolTip(showHint_ ? hint_ : QString());
}

void TControl::setColor(TColor color) {
    color_ = color;
    // Must come before applyColors(), which leaves the background alone while this flag is set.
    parentColor_ = false;
    applyColors();
}

void TControl::setFontColor(TColor color) {
    fontColor_ = color;
    parentFont_ = false;
    applyColors();
}

void TControl::setFontStyle(bool bold, bool underline) {
    parentFont_ = false;
    // Starting from the current font keeps its family and size.
    QFont font = control_.font();
    font.setBold(bold);
    font.setUnderline(underline);
    control_.setFont(font);
}

bool TControl::ParentFont() const {
    // Qt raises WA_SetFont when a font is set on the widget directly, so that counts as a font of
    // its own too.
    return parentFont_ && !control_.testAttribute(Qt::WA_SetFont);
}

void TControl::setCtl3D(bool on) {
    ctl3D_ = on;
    parentCtl3D_ = false;
}

bool TControl::ParentBiDiMode() const {
    return !control_.testAttribute(Qt::WA_SetLayoutDirection);
}

std::int64_t TControl::BiDiMode() const {
    return control_.layoutDirection() == Qt::RightToLeft ? types::bdRightToLeft
                                                         : types::bdLeftToRight;
}

std::int64_t TControl::Cursor() const {
    // Without a cursor of its own a widget's cursor() returns the parent's, so this has to be
    // tested first.
    if (!control_.testAttribute(Qt::WA_SetCursor))
        return types::crDefault;
    switch (control_.cursor().shape()) {
    case Qt::BlankCursor:
        return -1;
    case Qt::ArrowCursor:
        return -2;
    case Qt::CrossCursor:
        return -3;
    case Qt::IBeamCursor:
        return -4;
    case Qt::SizeBDiagCursor:
        return -6;
    case Qt::SizeVerCursor:
        return -7;
    case Qt::SizeFDiagCursor:
        return -8;
    case Qt::SizeHorCursor:
        return -9;
    case Qt::UpArrowCursor:
        return -10;
    case Qt::WaitCursor:
        return -11;
    case Qt::DragMoveCursor:
        return -12;
    case Qt::SplitHCursor:
        return -14;
    case Qt::SplitVCursor:
        return -15;
    case Qt::ForbiddenCursor:
        return -18;
    case Qt::BusyCursor:
        return -19;
    case Qt::WhatsThisCursor:
        return -20;
    case Qt::PointingHandCursor:
        return -21;
    case Qt::SizeAllCursor:
        return -22;
    default:
        return types::crDefault;
    }
}

bool TControl::Enabled() const {
    // isEnabled() would also be false under a disabled parent; this attribute marks a widget
    // disabled in its own right.
    return !control_.testAttribute(Qt::WA_ForceDisabled);
}

bool TControl::Visible() const {
    if (control_.isWindow())
        return control_.isVisible();
    // Children are hidden until their window first shows; only an explicit hide counts.
    return !(control_.testAttribute(Qt::WA_WState_ExplicitShowHide) && control_.isHidden());
}

bool TControl::TabStop() const {
    return windowed_ && (control_.focusPolicy() & Qt::TabFocus);
}

void TControl::forEachChildControl(const std::function<void(const TComponent&)>& proc,
                                   const TComponent& root) const {
    // Two passes put windowless controls first: an edit, a label and a button created in that
    // order come out as label, edit, button. The Parent() test leaves the controls of a nested
    // container to that container.
    for (bool windowed : {false, true})
        for (const TComponent* owned : root.Components()) {
            const auto* control = dynamic_cast<const TControl*>(owned);
            if (control && control->Windowed() == windowed && control->Parent() == this)
                proc(*control);
        }
}

void TControl::setBounds(int left, int top, int width, int height) {
    control_.setGeometry(left, top, width, height);
}

void TControl::applyColors() {
    QPalette palette = control_.palette();
    // Only the enabled groups: a disabled control keeps the palette's greyed text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = toQColor(fontColor_);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    if (!parentColor_) {
        const QColor face = toQColor(color_);
        palette.setColor(QPalette::Window, face);
        palette.setColor(QPalette::Base, face);
        palette.setColor(QPalette::Button, face);
        // Qt does not fill a child widget's background by default, so the new face colour might
        // not show without this.
        control_.setAutoFillBackground(true);
    }
    control_.setPalette(palette);
}

namespace {

void appendTabChain(const QWidget& container, std::vector<QWidget*>& chain) {
    std::vector<TControl*> windowed;
    for (QObject* child : container.children()) {
        auto* control = dynamic_cast<TControl*>(child);
        if (control && control->Windowed())
            windowed.push_back(control);
    }
    // Stable, so controls with equal tab orders stay in the order of Qt's child list.
    std::stable_sort(windowed.begin(), windowed.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    for (TControl* control : windowed) {
        QWidget& widget = control->control();
        // A container without tab focus is left out, yet its controls still take its place: a
        // group at 0 holding A and B, followed by a button at 1, gives A, B, button.
        if (widget.focusPolicy() & Qt::TabFocus)
            chain.push_back(&widget);
        appendTabChain(widget, chain);
    }
}

} // namespace

std::vector<QWidget*> tabChain(const TControl& window) {
    std::vector<QWidget*> chain;
    appendTabChain(window.control(), chain);
    return chain;
}

} // namespace rangeconv
