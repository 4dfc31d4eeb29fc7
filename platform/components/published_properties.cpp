// What the base classes publish (the component, the control, and the objects a control holds),
// in the order the classic toolkit streams it: the ancestors' properties first, each class's
// own in declaration order. The controls' lists start from these.
#include "platform/components/component.h"
#include "platform/components/persistent_objects.h"
#include "platform/components/property_types.h"

#include <QWidget>

namespace rangeconv {

using namespace types;

// TComponent: Name is published too, but the stream carries it in the object's header.
const PropertyList& TComponent::Properties() const {
    // Built on the first call and shared by all instances from then on, which is why each getter
    // takes the object as an argument.
    static const PropertyList list = [] {
        PropertyList list;
        // A modifier such as defaults() belongs to the entry added just before it, so the two
        // lines must move together.
        Publisher<TComponent>(list)
            .integer("Tag", [](const TComponent& c) { return c.Tag(); })
            .defaults(0);
        return list;
    }();
    return list;
}

const PropertyList& TControl::Properties() const {
    // this is captured only for the base call below. The getters must not use it, since the list
    // outlives the control that happened to build it.
    static const PropertyList list = [this] {
        // The qualified name bypasses virtual dispatch; a plain Properties() would call the most
        // derived override, which may be the one waiting for this list. Copying first keeps Tag
        // ahead of Left.
        PropertyList list = TComponent::Properties();
        // Left, Top, Width and Height declare no default here, so a 0 is written like any other
        // number. Width and Height measure the frame, to match x() and y(), which count from it
        // too.
        Publisher<TControl>(list)
            .integer("Left", [](const TControl& c) { return c.control().x(); })
            .integer("Top", [](const TControl& c) { return c.control().y(); })
            .integer("Width", [](const TControl& c) { return c.control().frameGeometry().width(); })
            .integer("Height",
                     [](const TControl& c) { return c.control().frameGeometry().height(); })
            .integer("Cursor", Cursors, [](const TControl& c) { return c.Cursor(); })
            .defaults(crDefault)
            .string("Hint", [](const TControl& c) { return c.Hint(); })
            .enumSetting("HelpType", HelpType, htContext)
            .stringSetting("HelpKeyword")
            .intSetting("HelpContext", 0);
        return list;
    }();
    return list;
}

const PropertyList& TSizeConstraints::Properties() const {
    static const PropertyList list = [] {
        PropertyList list;
        using C = TSizeConstraints;
        // With the default test on, only limits that were set reach the stream: MaxWidth 300 with
        // the rest 0 gives one property.
        Publisher<C>(list)
            .integer("MaxHeight", [](const C& c) { return c.MaxHeight; })
            .defaults(0)
            .integer("MaxWidth", [](const C& c) { return c.MaxWidth; })
            .defaults(0)
            .integer("MinHeight", [](const C& c) { return c.MinHeight; })
            .defaults(0)
            .integer("MinWidth", [](const C& c) { return c.MinWidth; })
            .defaults(0);
        return list;
    }();
    return list;
}

const PropertyList& TFont::Properties() const {
    static const PropertyList list = [] {
        PropertyList list;
        // Size stays in the list for lookups, yet the writer's stored test drops it even when the
        // default test is disabled.
        Publisher<TFont>(list)
            .integer("Charset", Charsets,
                     [](const TFont& f) { return f.setting("Charset", DEFAULT_CHARSET); })
            .integer("Color", Colors, [](const TFont& f) { return f.Color(); })
            .integer("Height", [](const TFont& f) { return f.Height(); })
            .string("Name", [](const TFont& f) { return f.font().family(); })
            .enumSetting("Pitch", FontPitch, fpDefault)
            // The height carries the size.
            .integer("Size", [](const TFont& f) { return f.Size(); })
            .neverStored()
            .set("Style", FontStyles, [](const TFont& f) { return f.Style(); });
        return list;
    }();
    return list;
}

const PropertyList& TControlScrollBar::Properties() const {
    static const PropertyList list = [] {
        PropertyList list;
        using S = TControlScrollBar;
        // The storedWhen conditions read live state and can drop a value that differs from its
        // default: Increment 20 is left out while Smooth is on, and Range while the owner scrolls
        // itself.
        Publisher<S>(list)
            .intSetting("ButtonSize", 0)
            .colorSetting("Color", Colors, clBtnHighlight)
            .intSetting("Increment", 8)
            .storedWhen([](const S& s) { return !s.setting("Smooth", 0); })
            .intSetting("Margin", 0)
            .boolSetting("ParentColor", true)
            .intSetting("Position", 0)
            .intSetting("Range", 0)
            .storedWhen([](const S& s) { return !s.OwnerScrollsItself(); })
            .boolSetting("Smooth", false)
            .intSetting("Size", 0)
            .enumSetting("Style", ScrollBarStyle, ssRegular)
            .intSetting("ThumbSize", 0)
            .boolSetting("Tracking", false)
            .boolSetting("Visible", true);
        return list;
    }();
    return list;
}

} // namespace rangeconv
