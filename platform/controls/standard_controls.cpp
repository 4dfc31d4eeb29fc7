/*
 * Builds the form, label and group box on Qt widgets, each joined to the component side through
 * TControl. Mouse events go to the Qt base class first and then to handlers by name through
 * fire(); closing fires OnClose before Qt handles it. Forms stay in one shared list from
 * constructor to destructor. For streaming, a form adds its pixel density and text height and
 * reports its children.
 */
#include "platform/controls/standard_controls.h"

#include "platform/components/writer.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <new>

namespace rangeconv {

namespace {

std::vector<TForm*>& formList() {
    static std::vector<TForm*> forms;
    return forms;
}

} // namespace

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      TControl(*this, nullptr, true), horzScrollBar_([this] { return AutoScroll(); }),
      vertScrollBar_([this] { return AutoScroll(); }), icon_([this]() -> QIcon {
          // windowIcon() falls back to the application's icon, so the attribute is checked to
          // report only an icon set on this form.
          return testAttribute(Qt::WA_SetWindowIcon) ? windowIcon() : QIcon();
      }) {
    formList().push_back(this);
    // A window has no parent to take its look from.
    setCtl3D(true);
    // Designed for "MS Sans Serif"; where it is missing, prefer faces of the same build.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial")});
    setColor(clBtnFace);
}

TForm::~TForm() {
    std::erase(formList(), this);
}

std::vector<TForm*> TForm::existingForms() {
    return formList();
}

void TForm::DefineProperties(TWriter& writer) const {
    TControl::DefineProperties(writer);
    const int pixelsPerInch = PixelsPerInch();
    const int textHeight = TextHeight();
    writer.DefineProperty(
        "PixelsPerInch", [pixelsPerInch](TWriter& w) { w.WriteInteger(pixelsPerInch); }, true);
    writer.DefineProperty(
        "TextHeight", [textHeight](TWriter& w) { w.WriteInteger(textHeight); }, true);
}

int TForm::PixelsPerInch() const {
    const QScreen* shownOn = screen();
    return shownOn ? qRound(shownOn->logicalDotsPerInchY()) : 96;
}

int TForm::TextHeight() const {
    return fontMetrics().height();
}

void TForm::GetChildren(const std::function<void(const TComponent&)>& proc,
                        const TComponent& root) const {
    forEachChildControl(proc, root);
    // Components without a widget are reported only when the form is the root; owned controls are
    // left to forEachChildControl().
    if (&root != this)
        return;
    for (const TComponent* owned : Components())
        if (!owned->widget())
            proc(*owned);
}

// Climbs from the focused widget to the nearest component. Stopping at the form keeps the form
// itself from being returned; null means no such control has the focus.
const TComponent* TForm::ActiveControl() const {
    // The focus may sit in an inner widget of a control (a text area's viewport).
    for (const QWidget* at = focusWidget(); at && at != this; at = at->parentWidget())
        if (const auto* component = dynamic_cast<const TComponent*>(at))
            return component;
    return nullptr;
}

void TForm::ShowException(const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
}

void TForm::closeEvent(QCloseEvent* event) {
    // A throwing handler is reported here, so the exception does not pass into Qt's event loop and
    // the close still goes ahead.
    try {
        fire("OnClose");
    } catch (const std::exception& error) {
        ShowException(error);
    }
    QWidget::closeEvent(event);
}

void TForm::setClientSize(int width, int height) {
    // Fixing the size makes the minimum and maximum equal, which the BorderStyle property reads as
    // bsSingle.
    setFixedSize(width, height);
}

void TForm::applyTabOrder() {
    const std::vector<QWidget*> chain = tabChain(*this);
    // Links neighbours in pairs: a chain of A, B, C gives A to B, then B to C. Fewer than two
    // widgets give no calls.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

TLabel::TLabel(TComponent* owner, QWidget* parent) : QLabel(parent), TControl(*this, owner, false) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions are plain text: an "&" or "<" in them is shown as it is.
    setTextFormat(Qt::PlainText);
}

// QLabel::setText() is not virtual, so a call through a QLabel pointer would skip the refit.
void TLabel::setText(const QString& text) {
    QLabel::setText(text);
    fitText();
}

void TLabel::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    fitText();
}

void TLabel::fitText() {
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text()), metrics.height());
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after dragging off it, is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        fire("OnClick");
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        fire("OnDblClick");
}

TGroupBox::TGroupBox(TComponent* owner, QWidget* parent)
    : QGroupBox(parent), TControl(*this, owner, true) {}

void TGroupBox::GetChildren(const std::function<void(const TComponent&)>& proc,
                            const TComponent& root) const {
    forEachChildControl(proc, root);
}

} // namespace rangeconv
