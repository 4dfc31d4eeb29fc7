#pragma once

#include "platform/components/component.h"

#include <QPlainTextEdit>

namespace rangeconv {

/// A multi-line editable text area drawn flat, with a vertical scroll bar; long lines wrap
/// on screen only.
class TFlatMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
  public:
    TFlatMemo(TComponent* owner, QWidget* parent);

    TColor ColorBorder() const { return colorBorder_; }
    void setColorBorder(TColor color);

    /// The whole text as the toolkit's memo holds it: every line break is CR LF, and the
    /// characters are kept exactly (no space in place of a no-break space).
    QString Text() const;
    /// The lines as the area shows them: a line wider than the area is as many lines as it
    /// wraps into, cut where it wraps. An empty last line is not one.
    QStringList DisplayedLines() const;
    const TStrings& Lines() const { return lines_; }

    const PropertyList& Properties() const override;

  protected:
    void applyColors() override;
    /// Copy and drag carry the selected characters as they are, as plain text.
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* event) override;

  private:
    void setTabStops();

    TColor colorBorder_ = clBtnShadow;
    TStringsView lines_;
};

} // namespace rangeconv
