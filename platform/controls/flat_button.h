#pragma once

#include "platform/components/component.h"

#include <QPushButton>

namespace rangeconv {

/// A push button drawn flat: a face, a one-pixel border, the caption centred.
class TFlatButton : public QPushButton, public TControl {
    Q_OBJECT
  public:
    TFlatButton(TComponent* owner, QWidget* parent);

    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);
    /// Face while the mouse is over the button or it has the focus.
    TColor ColorFocused() const { return colorFocused_; }
    void setColorFocused(TColor color);
    /// Face while the button is held down.
    TColor ColorDown() const { return colorDown_; }
    void setColorDown(TColor color);
    /// The picture beside the caption: the button's icon.
    const TIcon& Glyph() const { return glyph_; }

    const PropertyList& Properties() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TColor colorBorder_ = clBtnShadow;
    TColor colorFocused_ = clBtnHighlight;
    TColor colorDown_ = clBtnShadow;
    TIcon glyph_;
};

} // namespace rangeconv
