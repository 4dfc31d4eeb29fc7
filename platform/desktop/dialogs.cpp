/*
 * Runs the modal file and message dialogs. A file request goes from executeFileDialog through the
 * Dialogs interface to chooseFile, which sets up a QFileDialog with configure and returns the bare
 * choice; executeFileDialog then completes the path and moves the working folder. Since configure
 * falls back on that folder, one choice decides where the next request without a folder starts.
 */
#include "platform/desktop/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace rangeconv {

std::optional<QString> executeFileDialog(Dialogs& dialogs, QWidget* parent,
                                         const FileDialogRequest& request) {
    std::optional<QString> chosen = dialogs.chooseFile(parent, request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Absolute before the working folder moves, so a relative answer keeps its meaning.
    QFileInfo file(*chosen);
    QString path = file.absoluteFilePath();
    // A name ending in a dot also has an empty suffix, so it is tested separately: with "kml",
    // "track" becomes "track.kml", while "track." and "track.txt" gain nothing.
    if (!request.defaultExt.isEmpty() && file.suffix().isEmpty() &&
        !file.fileName().endsWith(QLatin1Char('.')))
        path += QLatin1Char('.') + request.defaultExt;
    // This holds for the whole process: relative paths used later resolve against the chosen
    // folder. A cancelled dialog has returned before this and changes nothing.
    QDir::setCurrent(QFileInfo(path).absolutePath());
    return path;
}

void QtDialogs::configure(QFileDialog& dialog, const FileDialogRequest& request) {
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // Without a folder Qt would start in the one it remembers from an earlier run.
    dialog.setDirectory(request.initialDir.isEmpty() ? QDir::currentPath() : request.initialDir);
    QStringList filters;
    // "KML files" and "*.kml" become "KML files (*.kml)", the form from which Qt takes the
    // patterns.
    for (const FileFilter& filter : request.filters)
        filters << QStringLiteral("%1 (%2)").arg(filter.description, filter.pattern);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix(request.defaultExt);
    // Comes after setDirectory because a full path here also moves the dialog to that file's
    // folder.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

std::optional<QString> QtDialogs::chooseFile(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void QtDialogs::showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::showError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace rangeconv
