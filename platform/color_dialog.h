#pragma once

#include "platform/component.h"

#include <QObject>

namespace rangeconv {

/// A colour-choice dialog component: holds the colour it would start with and its options.
class TColorDialog : public QObject, public TComponent {
    Q_OBJECT
  public:
    explicit TColorDialog(TComponent* owner);

    TColor Color() const { return color_; }
    void setColor(TColor color) { color_ = color; }
    /// The dialog's option flags; none are defined for this window, so it stays empty.
    unsigned Options() const { return options_; }
    bool Ctl3D() const { return ctl3D_; }
    int HelpContext() const { return helpContext_; }

  private:
    TColor color_ = clBlack;
    unsigned options_ = 0;
    bool ctl3D_ = true;
    int helpContext_ = 0;
};

} // namespace rangeconv
