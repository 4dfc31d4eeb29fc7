#pragma once

#include "platform/components/component.h"

#include <QCheckBox>

namespace rangeconv {

/// A check box drawn flat: a bordered square with a tick, the caption beside it.
class TFlatCheckBox : public QCheckBox, public TControl {
    Q_OBJECT
  public:
    TFlatCheckBox(TComponent* owner, QWidget* parent);

    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);
    TColor ColorCheck() const { return colorCheck_; }
    void setColorCheck(TColor color);
    /// Face of the square while the mouse is over the box or it has the focus.
    TColor ColorFocused() const { return colorFocused_; }
    void setColorFocused(TColor color);

    const PropertyList& Properties() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    /// The caption is part of the box: a click anywhere on the control toggles it.
    bool hitButton(const QPoint& pos) const override;

  private:
    TColor colorBorder_ = clBtnShadow;
    TColor colorCheck_ = clBlack;
    TColor colorFocused_ = clWhite;
};

} // namespace rangeconv
