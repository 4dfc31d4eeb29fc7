#pragma once

#include <QString>

#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace rangeconv {

/// One entry of a file dialog's type list.
struct FileFilter {
    QString description; ///< "KML files"
    QString pattern;     ///< "*.kml"
};

/// What an open or save dialog is asked to show.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;                   ///< empty: the dialog's own
    QString initialDir;              ///< empty: the dialog's default (the working folder)
    QString fileName;                ///< proposed name, a bare name or a full path
    std::vector<FileFilter> filters; ///< the first is selected
    QString defaultExt;              ///< without dot; added to a name typed without extension
    bool fileMustExist = false;
    bool overwritePrompt = false;
};

/// The modal dialogs the commands use; tests put scripted answers behind it.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    /// The chosen file, or nothing when the user cancels.
    virtual std::optional<QString> chooseFile(QWidget* parent,
                                              const FileDialogRequest& request) = 0;
    /// A plain message box with an OK button.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    /// The error dialog for an error that ended a command.
    virtual void showError(QWidget* parent, const QString& text) = 0;
};

/// Shows a file dialog and applies what the toolkit's dialogs do with the answer: the
/// default extension is added to a name without one, and the chosen file's folder becomes
/// the process's working folder.
std::optional<QString> executeFileDialog(Dialogs& dialogs, QWidget* parent,
                                         const FileDialogRequest& request);

/// The dialogs on Qt's widgets.
class QtDialogs : public Dialogs {
  public:
    std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;

    /// Sets a file dialog up as the request asks.
    static void configure(QFileDialog& dialog, const FileDialogRequest& request);
};

} // namespace rangeconv
