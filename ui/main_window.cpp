/*
 * Turns a chosen range file or layered outline file into text in the window's memo, then offers to
 * save that text. Both conversion buttons go through runCommand, which shows a standard exception
 * as an error message. A conversion asks for the file, reads the fields, writes through a
 * MemoOutput into the memo and ends in SaveMemoToFile, which reads the text back from there. The
 * output name is shared state that a conversion resets first and the save dialog reads last.
 */
#include "ui/main_window.h"

#include "conversion/layered_outline_reader.h"
#include "conversion/maker.h"
#include "conversion/number_text.h"
#include "conversion/range_conversion.h"
#include "platform/desktop/shell.h"
#include "settings/state_capture.h"
#include "ui/memo_output.h"
#include "ui/radarbox_folders.h"
#include "ui/save_proposal.h"
#include "ui/text_codec.h"
#include "ui/text_file.h"

#include <QDir>

#include <exception>
#include <new>

namespace rangeconv {

namespace program {
// Shared by all windows of the process, and refilled from the edit fields on each conversion.
rangeconv::HomePosition HomePosition;
QString OutputFileName;
} // namespace program

namespace {

const FileFilter kRangeFileFilter{QStringLiteral("RadarBox d012.dat file"),
                                  QStringLiteral("*.dat")};
const FileFilter kKmlFilter{QStringLiteral("KML files"), QStringLiteral("*.kml")};
const FileFilter kOutlineFilter{QStringLiteral("Outlines files"), QStringLiteral("*.out")};
const FileFilter kLayeredFileFilter{QStringLiteral("sbsplotter out file"), QStringLiteral("*.out")};

} // namespace

// connectHandlers dereferences the controls, so createControls has to run first.
TForm1::TForm1(Dialogs& dialogs, Shell& shell, Clock clock)
    : dialogs_(dialogs), shell_(shell), clock_(std::move(clock)) {
    createControls();
    connectHandlers();
}

void TForm1::connectHandlers() {
    // Handlers are assigned by name, as the window's recorded state names them.
    setEvent("OnClose", {this, "FormClose"});
    GE->setEvent("OnClick", {this, "GEClick"});
    btnCopy->setEvent("OnClick", {this, "btnCopyClick"});
    lbl4->setEvent("OnDblClick", {this, "lbl4DblClick"});
    btnSelectFile->setEvent("OnClick", {this, "btnSelectFileClick"});
    btnSelOut->setEvent("OnClick", {this, "btnSelOutClick"});
}

void TForm1::FormClose() {
    SaveAllFormsState();
}

// The layered conversion produces only KML, so its button and layer boxes are usable only while GE
// is ticked. The same box selects KML or outline output for a range file.
void TForm1::GEClick() {
    const bool kml = GE->isChecked();
    btnSelOut->setEnabled(kml);
    for (TFlatCheckBox* layer : {chk25, chk26, chk27, chk28, chk29})
        layer->setEnabled(kml);
}

void TForm1::btnCopyClick() {
    Memo->selectAll();
    // With nothing selected (an empty area) this leaves the clipboard as it was.
    Memo->copy();
}

void TForm1::lbl4DblClick() {
    shell_.openAddress(fromUtf8(kMakerAddress));
}

void TForm1::btnSelectFileClick() {
    runCommand(&TForm1::convertRangeFile);
}

void TForm1::btnSelOutClick() {
    runCommand(&TForm1::convertLayeredFile);
}

// Keeps standard exceptions from leaving a click handler and reaching Qt's event loop. The rest of
// the command is skipped, so a failed conversion never gets to the save dialog.
void TForm1::runCommand(void (TForm1::*command)()) {
    try {
        (this->*command)();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TForm1::ShowException(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        erklg1->ShowError(this, QStringLiteral("Out of memory"));
    else
        erklg1->ShowError(this, errorMessage(error));
}

void TForm1::readHomePosition() {
    program::HomePosition.lat = parseDecimal(toCp1252(edtLat->text()));
    program::HomePosition.lon = parseDecimal(toCp1252(edtLong->text()));
}

void TForm1::convertRangeFile() {
    // Drops the name left by an earlier layered conversion; SaveMemoToFile then proposes a time
    // stamp. This happens even if the user cancels, while the memo keeps its text.
    program::OutputFileName.clear();
    FileDialogRequest open;
    open.initialDir = findRadarBoxDataFolder();
    open.filters = {kRangeFileFilter};
    open.fileMustExist = true;
    const std::optional<QString> chosen = executeFileDialog(dialogs_, this, open);
    if (!chosen)
        return;

    // Read once, so the text written and the file type offered for saving agree.
    const bool kml = GE->isChecked();
    {
        MemoOutput out(*Memo);
        out.clear();
        readHomePosition();
        RangeConversion job;
        job.path = toFileSystemPath(*chosen);
        job.home = program::HomePosition;
        job.latText = toCp1252(edtLat->text());
        job.lonText = toCp1252(edtLong->text());
        job.includeHome = chkHome->isChecked();
        if (kml)
            writeRangeKml(job, clock_, out);
        else
            writeRangeOutline(job, toCp1252(open.initialDir), clock_, out);
        // The output has to be in the memo before SaveMemoToFile reads it from there.
        out.flush();
    }
    if (kml)
        SaveMemoToFile(QStringLiteral("kml"), kKmlFilter);
    else
        SaveMemoToFile(QStringLiteral("out"), kOutlineFilter);
}

void TForm1::convertLayeredFile() {
    program::OutputFileName.clear();
    FileDialogRequest open;
    open.filters = {kLayeredFileFilter};
    open.fileMustExist = true;
    const std::optional<QString> chosen = executeFileDialog(dialogs_, this, open);
    if (!chosen)
        return;

    // Serves twice: as the output name given to the conversion and as the file name proposed for
    // saving.
    program::OutputFileName = layeredKmlProposal(*chosen);
    {
        MemoOutput out(*Memo);
        out.clear();
        readHomePosition();
        LayeredConversion job;
        job.path = toFileSystemPath(*chosen);
        job.outputName = toCp1252(program::OutputFileName);
        // Passed by position, so the order of the boxes matters.
        job.ticked = {chk25->isChecked(), chk26->isChecked(), chk27->isChecked(),
                      chk28->isChecked(), chk29->isChecked()};
        job.includeHome = chkHome->isChecked();
        job.airport = toCp1252(edtAP->text());
        job.latText = toCp1252(edtLat->text());
        job.lonText = toCp1252(edtLong->text());
        // The lines before a data check are shown behind its message.
        LayeredOutlineReader reader(out, [this, &out](const std::string& message) {
            out.flush();
            dialogs_.showMessage(this, fromCp1252(message));
        });
        // The message callback refers to out, so the reader is declared after it and destroyed
        // before it.
        reader.write(job);
        out.flush();
    }
    SaveMemoToFile(QStringLiteral("kml"), kKmlFilter);
}

// ext sets the dialog title, the default extension and the encoding: exactly "kml" gives UTF-8,
// anything else code page 1252. After a cancel the text is still in the memo.
void TForm1::SaveMemoToFile(const QString& ext, const FileFilter& filter) {
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = QStringLiteral("Please Save your ") + ext + QStringLiteral(" file");
    save.initialDir = QDir::toNativeSeparators(QDir::currentPath());
    save.fileName = program::OutputFileName.isEmpty()
                        ? QString::fromStdString(fileStamp(clock_())) + QLatin1Char('.') + ext
                        : program::OutputFileName;
    save.filters = {filter};
    save.defaultExt = ext;
    const std::optional<QString> chosen = executeFileDialog(dialogs_, this, save);
    if (!chosen)
        return;
    writeTextFile(*chosen, Memo->Text(),
                  ext == QLatin1String("kml") ? TextEncoding::Utf8 : TextEncoding::Cp1252);
}

} // namespace rangeconv
