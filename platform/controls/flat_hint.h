#pragma once

#include "platform/components/component.h"

#include <QFont>
#include <QObject>

#include <memory>

class QWidget;

namespace rangeconv {

class FlatHintWindow;

/// Shows every control's hint in a flat window of its own in place of Qt's tool tip, for
/// as long as it exists.
class TFlatHint : public QObject, public TComponent {
    Q_OBJECT
  public:
    explicit TFlatHint(TComponent* owner);
    ~TFlatHint() override;

    TColor Color() const { return color_; }
    void setColor(TColor color);
    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);
    QFont Font() const { return font_; }
    void setFont(const QFont& font);
    const TFont& HintFont() const { return fontView_; }

    const PropertyList& Properties() const override;

    /// The hint window, shown or hidden; its text is the hint on show.
    QWidget& hintWindow() const;
    QString shownText() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyLook();

    TColor color_ = clInfoBk;
    TColor colorBorder_ = clBlack;
    QFont font_;
    TColor fontColor_ = clInfoText;
    TFont fontView_;
    std::unique_ptr<FlatHintWindow> window_;
};

} // namespace rangeconv
