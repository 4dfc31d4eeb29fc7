/*
 * Builds the colour dialog component as its owner's Qt child.
 */
#include "platform/color_dialog.h"

namespace rangeconv {

TColorDialog::TColorDialog(TComponent* owner)
    : QObject(owner ? &owner->object() : nullptr), TComponent(*this, owner) {}

} // namespace rangeconv
