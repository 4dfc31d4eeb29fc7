/*
 * Places the colour dialog component in the owner tree and lists the properties it publishes. The
 * list continues the inherited one, and its entries read values through getters on the dialog
 * passed in.
 */
#include "platform/desktop/color_dialog.h"

#include "platform/components/property_types.h"

namespace rangeconv {

using namespace types;

TColorDialog::TColorDialog(TComponent* owner)
    : QObject(owner ? &owner->object() : nullptr), TComponent(*this, owner) {}

// What the dialog publishes, in the order the classic toolkit streams it.
const PropertyList& TColorDialog::Properties() const {
    // Built once, on the first call, and shared by every dialog; the captured pointer serves only
    // the base call, so no entry is tied to one instance.
    static const PropertyList list = [this] {
        PropertyList list = TComponent::Properties();
        using D = TColorDialog;
        Publisher<D>(list)
            // The common dialog's.
            .boolean("Ctl3D", [](const D& d) { return d.Ctl3D(); })
            .defaults(1)
            .integer("HelpContext", [](const D& d) { return d.HelpContext(); })
            .defaults(0)
            .events({"OnClose", "OnShow"})
            // The colour dialog's own.
            .integer("Color", Colors, [](const D& d) { return d.Color(); })
            .defaults(clBlack)
            .object("CustomColors", [](const D& d) { return &d.CustomColors(); })
            .set("Options", ColorDialogOptions, [](const D& d) { return d.Options(); })
            .defaults(0);
        return list;
    }();
    return list;
}

} // namespace rangeconv
