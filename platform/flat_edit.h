#pragma once

#include "platform/component.h"

#include <QLineEdit>

namespace rangeconv {

/// A single-line edit drawn flat: the face colour and a one-pixel border.
class TFlatEdit : public QLineEdit, public TControl {
    Q_OBJECT
  public:
    TFlatEdit(TComponent* owner, QWidget* parent);

    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TColor colorBorder_ = clBtnShadow;
};

} // namespace rangeconv
