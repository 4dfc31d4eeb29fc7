#pragma once

#include "platform/components/component.h"

#include <QObject>

namespace rangeconv {

/// A colour-choice dialog component: holds the colour it would start with and its options.
class TColorDialog : public QObject, public TComponent {
    Q_OBJECT
  public:
    explicit TColorDialog(TComponent* owner);

    TColor Color() const { return color_; }
    void setColor(TColor color) { color_ = color; }
    /// The dialog's option flags as bits of cdFullOpen ...; none are set for this window.
    unsigned Options() const { return options_; }
    void setOptions(unsigned options) { options_ = options; }
    bool Ctl3D() const { return ctl3D_; }
    void setCtl3D(bool on) { ctl3D_ = on; }
    int HelpContext() const { return helpContext_; }
    void setHelpContext(int context) { helpContext_ = context; }
    /// The colours offered beside the basic ones, as "ColorA=RRGGBB" lines.
    TStringList& CustomColors() { return customColors_; }
    const TStringList& CustomColors() const { return customColors_; }

    const PropertyList& Properties() const override;

  private:
    TColor color_ = clBlack;
    unsigned options_ = 0;
    bool ctl3D_ = true;
    int helpContext_ = 0;
    TStringList customColors_;
};

} // namespace rangeconv
