/*
 * Watches the whole application's events and answers tool tip requests with a label of its own.
 * The constructor creates the window and gives it its look before installing the filter, since
 * eventFilter relies on the window. The setters store a value and call applyLook, which copies the
 * complete look to the window.
 */
#include "platform/controls/flat_hint.h"

#include "platform/controls/flat_paint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace rangeconv {

// A label that draws a border over its own contents; applyLook supplies the colour.
class FlatHintWindow : public QLabel {
  public:
    FlatHintWindow() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        setTextFormat(Qt::PlainText);
        setMargin(3);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QColor border;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        QPainter painter(this);
        drawFlatBorder(painter, rect(), border);
    }
};

TFlatHint::TFlatHint(TComponent* owner)
    : QObject(owner ? &owner->object() : nullptr), TComponent(*this, owner),
      fontView_([this] { return font_; }, [this] { return fontColor_; }),
      window_(std::make_unique<FlatHintWindow>()) {
    font_.setFamily(QStringLiteral("MS Sans Serif"));
    font_.setPixelSize(11);
    applyLook();
    qApp->installEventFilter(this);
}

// Defined here, where FlatHintWindow is complete, because unique_ptr needs the full type to delete
// it.
TFlatHint::~TFlatHint() = default;

void TFlatHint::setColor(TColor color) {
    color_ = color;
    applyLook();
}

void TFlatHint::setColorBorder(TColor color) {
    colorBorder_ = color;
    applyLook();
}

void TFlatHint::setFont(const QFont& font) {
    font_ = font;
    applyLook();
}

QWidget& TFlatHint::hintWindow() const {
    return *window_;
}

QString TFlatHint::shownText() const {
    return window_->text();
}

void TFlatHint::applyLook() {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, toQColor(color_));
    palette.setColor(QPalette::WindowText, toQColor(fontColor_));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    window_->setFont(font_);
    window_->border = toQColor(colorBorder_);
}

bool TFlatHint::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        if (!watched->isWidgetType())
            return false;
        // The event reaches inner widgets first (a text area's viewport); the hint is the
        // control's that holds them.
        TControl* control = nullptr;
        for (QWidget* w = static_cast<QWidget*>(watched); w && !control; w = w->parentWidget())
            control = dynamic_cast<TControl*>(w);
        // No control up to the topmost parent: false leaves the request to Qt.
        if (!control)
            return false;
        // Hiding removes a neighbour's hint that may still be on show, and true keeps Qt's own
        // tool tip from appearing.
        if (!control->ShowHint() || control->Hint().isEmpty()) {
            window_->hide();
            return true;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        window_->setText(control->Hint());
        window_->adjustSize();
        // Placed below the pointer: a request at (100, 200) shows the hint at (100, 220).
        window_->move(help->globalPos() + QPoint(0, 20));
        window_->show();
        return true;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        // Events of the hint window itself are left out, so they do not hide it. The false below
        // lets the event go on to its target.
        if (watched != window_.get())
            window_->hide();
        return false;
    default:
        return false;
    }
}

} // namespace rangeconv
