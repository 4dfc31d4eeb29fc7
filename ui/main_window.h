#pragma once

#include "conversion/clock.h"
#include "conversion/projection.h"
#include "platform/controls/flat_button.h"
#include "platform/controls/flat_check_box.h"
#include "platform/controls/flat_edit.h"
#include "platform/controls/flat_hint.h"
#include "platform/controls/flat_memo.h"
#include "platform/controls/standard_controls.h"
#include "platform/desktop/color_dialog.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/error_reporter.h"

#include <QString>

#include <functional>

namespace rangeconv {

class Shell;

/// The values the commands share for the program's whole run.
namespace program {
/// The home as parsed at the start of the last conversion.
extern HomePosition HomePosition;
/// The name the save dialog proposes; empty means the date-and-time name.
extern QString OutputFileName;
} // namespace program

/// The converter's one window.
class TForm1 : public TForm {
    Q_OBJECT
  public:
    TForm1(Dialogs& dialogs, Shell& shell, Clock clock = readSystemClock);

    // In creation order; Qt's object tree frees them with the window.
    TLabel* lbl4;
    TLabel* lbl5;
    TLabel* lbl6;
    TFlatButton* btnSelectFile;
    TFlatMemo* Memo;
    TFlatButton* btnCopy;
    TFlatCheckBox* GE;
    TFlatButton* btnSelOut;
    TGroupBox* grp1;
    TLabel* lbl3;
    TLabel* lbl2;
    TLabel* lbl7;
    TLabel* lbl1;
    TLabel* lbl8;
    TFlatEdit* edtLat;
    TFlatEdit* edtLong;
    TFlatCheckBox* chkHome;
    TFlatEdit* edtAP;
    TFlatEdit* edtTown;
    TGroupBox* grp2;
    TFlatCheckBox* chk25;
    TFlatCheckBox* chk26;
    TFlatCheckBox* chk27;
    TFlatCheckBox* chk28;
    TFlatCheckBox* chk29;
    TFlatHint* flthnt1;
    TColorDialog* dlgColor;
    TEurekaLog* erklg1;

    /// Offers the text area for saving: ext without dot ("kml" or "out"), filter the
    /// save dialog's type. Throws InputOutputError when the file cannot be written.
    void SaveMemoToFile(const QString& ext, const FileFilter& filter);

    /// In erklg1's error dialog.
    void ShowException(const std::exception& error) override;

  public slots:
    /// Enables the layered command and its layer boxes while KML is chosen.
    void GEClick();
    void btnCopyClick();
    void lbl4DblClick();
    /// Range file to KML or outline, then the save dialog.
    void btnSelectFileClick();
    /// Layered outline file to KML, then the save dialog.
    void btnSelOutClick();
    /// Records the state of every window in the settings file.
    void FormClose();

  private:
    void createControls();
    void connectHandlers();
    void convertRangeFile();
    void convertLayeredFile();
    void readHomePosition();
    /// Runs a command; an error that ends it goes to the error dialog, never further.
    void runCommand(void (TForm1::*command)());

    Dialogs& dialogs_;
    Shell& shell_;
    Clock clock_;
};

} // namespace rangeconv
