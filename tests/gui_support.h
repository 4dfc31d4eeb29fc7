#pragma once

#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace rangeconv::testing_support {

/// Dialogs that answer from a script and record what they were asked. Each file dialog
/// takes the next answer: a path, or nothing for cancel; a dialog beyond the script fails
/// the test and cancels.
class ScriptedDialogs : public Dialogs {
  public:
    std::deque<std::optional<QString>> answers;
    std::vector<FileDialogRequest> requests;
    std::vector<QString> messages;
    std::vector<QString> errors;
    /// Called as each message box shows, to look at the window behind it.
    std::function<void(const QString&)> onMessage;

    std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
};

/// A shell that records the addresses it is asked to open.
class RecordingShell : public Shell {
  public:
    std::vector<QString> opened;
    void openAddress(const QString& address) override { opened.push_back(address); }
};

} // namespace rangeconv::testing_support
