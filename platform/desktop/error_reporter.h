#pragma once

#include "platform/components/component.h"

#include <QObject>

class QWidget;

namespace rangeconv {

class Dialogs;

/// The window's error reporter: every error that ends a command is shown through it.
class TEurekaLog : public QObject, public TComponent {
    Q_OBJECT
  public:
    TEurekaLog(TComponent* owner, Dialogs& dialogs);

    /// Shows the message in the error dialog over window.
    void ShowError(QWidget* window, const QString& message);

  private:
    Dialogs& dialogs_;
};

} // namespace rangeconv
