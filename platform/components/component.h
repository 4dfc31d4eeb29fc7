#pragma once

#include "platform/components/colors.h"
#include "platform/components/persistent.h"
#include "platform/components/persistent_objects.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace rangeconv {

/// A component in the classic toolkit's sense, carried beside the Qt object it describes.
/// The owner lists what it owns in creation order and outlives it; the parent (for
/// controls) is the container the widget sits in. Qt's object tree still frees the objects;
/// this model only records who is who.
class TComponent : public TPersistent {
  public:
    /// self is the Qt object this component is; it must be fully built (derive from the Qt
    /// class first). The owner, if any, appends this component to its list.
    TComponent(QObject& self, TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    QString Name() const;
    void setName(const QString& name);
    /// The class name as the toolkit knows it (TForm1, TLabel, TFlatButton ...).
    const char* ClassName() const;

    TComponent* Owner() const { return owner_; }
    /// What this component owns, in creation order.
    const std::vector<TComponent*>& Components() const { return components_; }
    /// Position in the owner's list; -1 without an owner.
    int ComponentIndex() const;
    /// The control whose area holds this one; null for a window and for non-visual ones.
    TComponent* Parent() const;

    QObject& object() const { return self_; }
    /// The widget, or null for a non-visual component.
    QWidget* widget() const;

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    /// Where the window designer placed a non-visual component; (0, 0) for controls.
    QPoint DesignPosition() const { return designPosition_; }
    void setDesignPosition(QPoint position) { designPosition_ = position; }

    /// Every component owned by root, directly or through others, depth first in creation
    /// order; the one named name, or null.
    static TComponent* find(const TComponent& root, const QString& name);

    const PropertyList& Properties() const override;
    /// A non-visual component streams its designer position.
    void DefineProperties(TWriter& writer) const override;
    /// The components streamed inside this one when root is streamed: none, except for
    /// containers.
    virtual void GetChildren(const std::function<void(const TComponent&)>& proc,
                             const TComponent& root) const;

  private:
    QObject& self_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    QPoint designPosition_;
    int tag_ = 0;
};

/// What every visual control adds: hint, colours and, for controls with a window of their
/// own, the tab order within their parent.
class TControl : public TComponent {
  public:
    /// windowed: the control has a window (and so a tab order and the focus) of its own;
    /// labels do not.
    TControl(QWidget& self, TComponent* owner, bool windowed);

    QWidget& control() const { return control_; }

    const PropertyList& Properties() const override;

    QString Hint() const { return hint_; }
    void setHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    /// Also stops taking the parent's setting.
    void setShowHint(bool show);
    bool ParentShowHint() const { return parentShowHint_; }

    /// The face colour; while ParentColor() holds, the parent's shows through.
    TColor Color() const { return color_; }
    void setColor(TColor color);
    bool ParentColor() const { return parentColor_; }

    TColor FontColor() const { return fontColor_; }
    /// A colour or style of its own: the control no longer takes its parent's font.
    void setFontColor(TColor color);
    /// Bold, underlined and the like, on top of the parent's font.
    void setFontStyle(bool bold, bool underline);
    bool ParentFont() const;
    const TFont* Font() const { return &font_; }

    bool Ctl3D() const { return ctl3D_; }
    bool ParentCtl3D() const { return parentCtl3D_; }
    void setCtl3D(bool on);
    bool ParentBiDiMode() const;
    std::int64_t BiDiMode() const;

    /// The toolkit's cursor number for the control's own cursor (crDefault without one).
    std::int64_t Cursor() const;
    /// The control's own enabled and visible states, whatever its parent's.
    bool Enabled() const;
    bool Visible() const;
    bool TabStop() const;
    TSizeConstraints& Constraints() { return constraints_; }
    const TSizeConstraints& Constraints() const { return constraints_; }

    bool Windowed() const { return windowed_; }
    /// Place in the parent's tab order; -1 for a control without a window.
    int TabOrder() const { return tabOrder_; }
    void assignTabOrder(int order) { tabOrder_ = windowed_ ? order : -1; }

    /// Places the control at left, top with that size inside its parent.
    void setBounds(int left, int top, int width, int height);

  protected:
    /// Pushes Color and FontColor into the widget's palette; flat controls that paint
    /// themselves read the fields instead.
    virtual void applyColors();
    /// A container's streamed children: its controls owned by root, those without a
    /// window of their own first, each group in creation order.
    void forEachChildControl(const std::function<void(const TComponent&)>& proc,
                             const TComponent& root) const;

  private:
    QWidget& control_;
    QString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    bool parentFont_ = true;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    TFont font_;
    TSizeConstraints constraints_;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    TColor fontColor_ = clWindowText;
    bool windowed_;
    int tabOrder_ = -1;
};

/// The focus chain of a window: its windowed controls in tab order, each container's own
/// controls in place of it, as the tab key walks them.
std::vector<QWidget*> tabChain(const TControl& window);

} // namespace rangeconv
