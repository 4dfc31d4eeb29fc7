#pragma once

#include "platform/component.h"

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace rangeconv {

/// A top-level window: the root owner of its controls and components.
class TForm : public QWidget, public TControl {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);

    /// Fixes the client area at width x height: the window sizes to its contents and does
    /// not scroll.
    void setClientSize(int width, int height);
    /// Links the focus chain in the tab order of every windowed control.
    void applyTabOrder();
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

  signals:
    void doubleClicked();

  protected:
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
};

} // namespace rangeconv
