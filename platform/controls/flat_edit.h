#pragma once

#include "platform/components/component.h"

#include <QLineEdit>

namespace rangeconv {

/// A single-line edit drawn flat: the face colour and a one-pixel border.
class TFlatEdit : public QLineEdit, public TControl {
    Q_OBJECT
  public:
    TFlatEdit(TComponent* owner, QWidget* parent);

    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);
    /// The character shown in place of each typed one; #0 shows the text.
    QChar PasswordChar() const { return passwordChar_; }
    void setPasswordChar(QChar shown);

    const PropertyList& Properties() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TColor colorBorder_ = clBtnShadow;
    QChar passwordChar_{0};
};

} // namespace rangeconv
