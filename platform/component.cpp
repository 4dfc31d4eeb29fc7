/*
 * Ties Qt objects to a component model of owners, names and controls. A component joins its
 * owner's list when built and leaves it when destroyed, and that list serves the index and name
 * lookups, while parents come from the widget tree. Controls keep their hint and colours
 * themselves and push them to the widget after each change. The tab chain is worked out from the
 * widget tree on each call.
 */
#include "platform/component.h"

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
    // Null when the owner went first. Otherwise leaving the list moves later siblings down one
    // index.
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
    // In "rangeconv::TLabel" this finds the second colon, and the name starts one past it.
    const char* scope = std::strrchr(name, ':');
    return scope ? scope + 1 : name;
}

int TComponent::ComponentIndex() const {
    if (!owner_)
        return -1;
    const auto& list = owner_->components_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The nearest enclosing widget that is a component; plain widgets between are skipped. A window
// has none, even if Qt gives it a parent.
TComponent* TComponent::Parent() const {
    const QWidget* self = widget();
    if (!self || self->isWindow())
        return nullptr;
    for (QWidget* up = self->parentWidget(); up; up = up->parentWidget())
        if (auto* component = dynamic_cast<TComponent*>(up))
            return component;
    return nullptr;
}

QWidget* TComponent::widget() const {
    return self_.isWidgetType() ? static_cast<QWidget*>(&self_) : nullptr;
}

// Depth first: an owned component's whole subtree is searched before its next sibling, and the
// first match wins. The root's own name is not compared.
TComponent* TComponent::find(const TComponent& root, const QString& name) {
    for (TComponent* owned : root.components_) {
        if (owned->Name() == name)
            return owned;
        if (TComponent* inner = find(*owned, name))
            return inner;
    }
    return nullptr;
}

TControl::TControl(QWidget& self, TComponent* owner, bool windowed)
    : TComponent(self, owner), control_(self), windowed_(windowed) {}

// The text is kept while hints are off, so setShowHint(true) can bring it back.
void TControl::setHint(const QString& hint) {
    hint_ = hint;
    control_.setToolTip(showHint_ ? hint_ : QString());
}

void TControl::setShowHint(bool show) {
    showHint_ = show;
    control_.setToolTip(showHint_ ? hint_ : QString());
}

void TControl::setColor(TColor color) {
    color_ = color;
    // From here on applyColors() paints a background too.
    parentColor_ = false;
    applyColors();
}

void TControl::setFontColor(TColor color) {
    fontColor_ = color;
    applyColors();
}

void TControl::setFontStyle(bool bold, bool underline) {
    QFont font = control_.font();
    font.setBold(bold);
    font.setUnderline(underline);
    control_.setFont(font);
}

void TControl::setBounds(int left, int top, int width, int height) {
    control_.setGeometry(left, top, width, height);
}

void TControl::applyColors() {
    QPalette palette = control_.palette();
    // Only the enabled groups: a disabled control keeps the palette's greyed text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = toQColor(fontColor_);
        // Labels, edit fields and buttons draw their text with different roles, so all three are
        // set.
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    if (!parentColor_) {
        const QColor face = toQColor(color_);
        palette.setColor(QPalette::Window, face);
        palette.setColor(QPalette::Base, face);
        palette.setColor(QPalette::Button, face);
        // Without this a plain child widget would let its parent's background show through.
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
    // Stable, so equal tab orders keep child order: 1, 0, 1 gives second, first, third.
    std::stable_sort(windowed.begin(), windowed.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    for (TControl* control : windowed) {
        QWidget& widget = control->control();
        if (widget.focusPolicy() & Qt::TabFocus)
            chain.push_back(&widget);
        // Runs even when the container itself takes no tab focus; its children follow directly
        // after its place.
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
