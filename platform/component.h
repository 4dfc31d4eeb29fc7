#pragma once

#include "platform/colors.h"

#include <QPoint>
#include <QString>

#include <vector>

class QObject;
class QWidget;

namespace rangeconv {

/// A component in the classic toolkit's sense, carried beside the Qt object it describes.
/// The owner lists what it owns in creation order and outlives it; the parent (for
/// controls) is the container the widget sits in. Qt's object tree still frees the objects;
/// this model only records who is who.
class TComponent {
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

    QString Hint() const { return hint_; }
    void setHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show);

    /// The face colour; while ParentColor() holds, the parent's shows through.
    TColor Color() const { return color_; }
    void setColor(TColor color);
    bool ParentColor() const { return parentColor_; }

    TColor FontColor() const { return fontColor_; }
    void setFontColor(TColor color);
    /// Bold, underlined and the like, on top of the parent's font.
    void setFontStyle(bool bold, bool underline);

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

  private:
    QWidget& control_;
    QString hint_;
    bool showHint_ = false;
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
