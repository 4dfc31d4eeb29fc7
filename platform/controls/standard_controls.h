#pragma once

#include "platform/components/component.h"
#include "platform/components/persistent_objects.h"

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <exception>
#include <vector>

namespace rangeconv {

/// A top-level window: the root owner of its controls and components.
class TForm : public QWidget, public TControl {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    /// Every window that exists now, shown or hidden, in creation order.
    static std::vector<TForm*> existingForms();

    /// Fixes the client area at width x height: the window sizes to its contents and does
    /// not scroll.
    void setClientSize(int width, int height);
    /// Links the focus chain in the tab order of every windowed control.
    void applyTabOrder();

    const PropertyList& Properties() const override;
    /// Pixels per inch and text height, after the published properties.
    void DefineProperties(TWriter& writer) const override;
    /// The window's controls, then the components it owns that are not controls.
    void GetChildren(const std::function<void(const TComponent&)>& proc,
                     const TComponent& root) const override;

    /// The control that has (or last had) the focus in this window.
    const TComponent* ActiveControl() const;
    bool AutoScroll() const { return setting("AutoScroll", true) != 0; }
    const TControlScrollBar& HorzScrollBar() const { return horzScrollBar_; }
    const TControlScrollBar& VertScrollBar() const { return vertScrollBar_; }
    const TIcon& Icon() const { return icon_; }
    /// The window text's height in pixels in the window's font.
    int TextHeight() const;
    int PixelsPerInch() const;

    /// Shows an error that ended an event handler; the application's error reporting.
    virtual void ShowException(const std::exception& error);

  protected:
    /// Raises OnClose; an error in it is shown, and the window still closes.
    void closeEvent(QCloseEvent* event) override;

  private:
    TControlScrollBar horzScrollBar_;
    TControlScrollBar vertScrollBar_;
    TIcon icon_;
};

/// A text label: no window of its own, so it never takes the focus. Like the toolkit's
/// label it sizes itself to its text (AutoSize), keeping its left and top: where Qt draws
/// the window's face with a substitute font, the text is never cut off.
class TLabel : public QLabel, public TControl {
    Q_OBJECT
  public:
    explicit TLabel(TComponent* owner, QWidget* parent);

    /// Sets the caption, and the size to fit it while AutoSize() holds.
    void setText(const QString& text);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

    const PropertyList& Properties() const override;

  protected:
    /// Raise OnClick and OnDblClick.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fitText();

    bool autoSize_ = true;
};

/// A captioned frame holding other controls.
class TGroupBox : public QGroupBox, public TControl {
    Q_OBJECT
  public:
    explicit TGroupBox(TComponent* owner, QWidget* parent);

    const PropertyList& Properties() const override;
    void GetChildren(const std::function<void(const TComponent&)>& proc,
                     const TComponent& root) const override;
};

} // namespace rangeconv
