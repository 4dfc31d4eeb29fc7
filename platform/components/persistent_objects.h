#pragma once

#include "platform/components/colors.h"
#include "platform/components/persistent.h"

#include <QFont>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace rangeconv {

/// A control's font as the toolkit publishes it, read from the font the control draws with.
class TFont : public TPersistent {
  public:
    TFont(std::function<QFont()> font, std::function<TColor()> color)
        : font_(std::move(font)), color_(std::move(color)) {}

    const PropertyList& Properties() const override;

    QFont font() const { return font_(); }
    TColor Color() const { return color_(); }
    /// Negative: the character height in pixels, as the toolkit stores it.
    int Height() const;
    int Size() const;
    /// Bits of fsBold, fsItalic, fsUnderline, fsStrikeOut.
    std::int64_t Style() const;

  private:
    std::function<QFont()> font_;
    std::function<TColor()> color_;
};

/// The smallest and largest size a control may take; 0 is no limit.
class TSizeConstraints : public TPersistent {
  public:
    const PropertyList& Properties() const override;
    int MaxHeight = 0;
    int MaxWidth = 0;
    int MinHeight = 0;
    int MinWidth = 0;
};

/// A window's scroll bar; the window never scrolls, so these are only its settings.
class TControlScrollBar : public TPersistent {
  public:
    explicit TControlScrollBar(std::function<bool()> ownerScrollsItself)
        : ownerScrolls_(std::move(ownerScrollsItself)) {}
    const PropertyList& Properties() const override;
    bool OwnerScrollsItself() const { return ownerScrolls_(); }

  private:
    std::function<bool()> ownerScrolls_;
};

/// A list of text lines; streams them as its extra item "Strings", only when it has any.
class TStrings : public TPersistent {
  public:
    virtual QStringList Strings() const = 0;
    void DefineProperties(TWriter& writer) const override;
};

/// Lines held by the list itself.
class TStringList : public TStrings {
  public:
    QStringList Strings() const override { return lines; }
    QStringList lines;
};

/// Lines read from somewhere else each time (a text area's lines as it shows them).
class TStringsView : public TStrings {
  public:
    explicit TStringsView(std::function<QStringList()> read) : read_(std::move(read)) {}
    QStringList Strings() const override { return read_(); }

  private:
    std::function<QStringList()> read_;
};

/// A picture (an icon, a button's glyph): streamed only as an opaque block of bytes, its
/// image as PNG, while there is one.
class TIcon : public TPersistent {
  public:
    explicit TIcon(std::function<QIcon()> read) : read_(std::move(read)) {}
    void DefineProperties(TWriter& writer) const override;

  private:
    std::function<QIcon()> read_;
};

/// A list of items that each publish their own properties.
class TCollection : public TPersistent {
  public:
    std::vector<std::unique_ptr<TPersistent>> items;
};

} // namespace rangeconv
