// The window as designed: every control's place, size, text, colours and defaults.
#include "ui/main_window.h"

#include "conversion/maker.h"
#include "ui/text_codec.h"

namespace rangeconv {

namespace {

/// The maker's address as the credit line shows it: without its scheme.
QString shownAddress() {
    QString address = fromUtf8(kMakerAddress);
    // Removes each match of the scheme, case-sensitively; an address without it comes back
    // unchanged.
    address.remove(QStringLiteral("https://"));
    return address;
}

// Owner and widget parent are separate: each call here passes the form as owner, while the parent
// is the form or a group box and sets the origin the bounds count from. With grp2 at y 216, a box
// made in it at y 24 stands at y 240 in the window.
template <typename Control>
Control* make(TComponent* owner, QWidget* parent, const char* name, QRect bounds,
              const QString& text) {
    auto* control = new Control(owner, parent);
    control->setName(QString::fromLatin1(name));
    control->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    control->setText(text);
    return control;
}

// Separate from make because a group box takes its caption through setTitle. A group must be made
// before the controls inside it, which are given it as parent.
TGroupBox* makeGroup(TComponent* owner, QWidget* parent, const char* name, QRect bounds,
                     const QString& caption) {
    auto* group = new TGroupBox(owner, parent);
    group->setName(QString::fromLatin1(name));
    group->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    group->setTitle(caption);
    return group;
}

} // namespace

// Needs dialogs_ bound beforehand, since erklg1 is given it. Tab numbers count separately for each
// parent: 0 to 6 for the form's own children, and again from 0 to 4 inside each group box.
void TForm1::createControls() {
    setName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(".dat&.out converter - v2.0"));
    QFont face(QStringLiteral("MS Sans Serif"));
    // Pixels, not points, keep the text in step with bounds that are in pixels too; a point size
    // would scale with the screen's DPI and could overrun labels cut close, such as the 9-pixel
    // "3.".
    face.setPixelSize(11);
    setFont(face);
    move(580, 152);
    // As wide as grp1, grp2, Memo and btnCopy, and just high enough for the lowest control, lbl4:
    // 542 + 13 = 555.
    setClientSize(313, 555);
    setSetting("AutoScroll", false);
    setSetting("AutoSize", true);

    lbl4 = make<TLabel>(this, this, "lbl4", {24, 542, 250, 13},
                        fromUtf8(kMakerName) + QStringLiteral(" - ") + shownAddress());
    lbl4->setFontStyle(true, true);
    lbl4->setFontColor(clBlue);
    lbl4->setCursor(Qt::PointingHandCursor);
    lbl4->setHint(
        QStringLiteral("Double-click to visit the %1 project page").arg(fromUtf8(kMakerName)));
    lbl4->setShowHint(true);

    lbl5 = make<TLabel>(this, this, "lbl5", {0, 152, 9, 13}, QStringLiteral("3."));
    // Centred between the two file buttons: btnSelectFile ends at 137 and btnSelOut starts at 176,
    // so the middle is 156.5, the same as for 152 to 161.
    lbl6 = make<TLabel>(this, this, "lbl6", {152, 184, 9, 13}, QStringLiteral("or"));

    btnSelectFile = make<TFlatButton>(this, this, "btnSelectFile", {0, 176, 137, 25},
                                      QStringLiteral("4. Select d012.dat file"));
    btnSelectFile->setHint(QStringLiteral("Press to select"));
    btnSelectFile->setShowHint(true);
    btnSelectFile->assignTabOrder(0);

    // Built by hand rather than with make, as it has no starting text to set.
    Memo = new TFlatMemo(this, this);
    Memo->setName(QStringLiteral("Memo"));
    Memo->setBounds(0, 368, 313, 135);
    Memo->setColor(clBtnFace);
    Memo->setHint(QStringLiteral("You can Edit ifnormation Here"));
    Memo->setShowHint(true);
    Memo->assignTabOrder(1);

    btnCopy = make<TFlatButton>(this, this, "btnCopy", {0, 512, 313, 25},
                                QStringLiteral("Copy Text to Clipboard"));
    btnCopy->assignTabOrder(2);

    GE = make<TFlatCheckBox>(this, this, "GE", {16, 152, 193, 17},
                             QStringLiteral("Generate KML file for Google Earth"));
    // KML is the starting choice, and nothing in this method disables btnSelOut or the layer
    // boxes, which agrees with what GEClick keeps up. Starting unchecked would need them disabled
    // as well.
    GE->setChecked(true);
    GE->setFontColor(clRed);
    GE->assignTabOrder(3);

    btnSelOut = make<TFlatButton>(this, this, "btnSelOut", {176, 176, 137, 25},
                                  QStringLiteral("4. Select .OUT file"));
    btnSelOut->setColorBorder(clRed);
    btnSelOut->assignTabOrder(4);

    grp1 = makeGroup(this, this, "grp1", {0, 0, 313, 145}, QStringLiteral("1. Home Info"));
    grp1->assignTabOrder(5);

    lbl3 = make<TLabel>(this, grp1, "lbl3", {8, 19, 72, 13}, QStringLiteral("Home Latitude:"));
    lbl3->setFontColor(clNavy);
    lbl2 = make<TLabel>(this, grp1, "lbl2", {8, 43, 81, 13}, QStringLiteral("Home Longitude:"));
    lbl2->setFontColor(clNavy);
    lbl7 = make<TLabel>(this, grp1, "lbl7", {12, 92, 61, 13}, QStringLiteral("Airport Code:"));
    lbl7->setFontColor(clGreen);
    lbl1 = make<TLabel>(this, grp1, "lbl1", {12, 114, 30, 13}, QStringLiteral("Town:"));
    lbl8 =
        make<TLabel>(this, grp1, "lbl8", {216, 28, 91, 13}, QStringLiteral("\".\" - for decimal"));
    lbl8->setFontStyle(true, false);

    edtLat = make<TFlatEdit>(this, grp1, "edtLat", {104, 14, 97, 19},
                             QStringLiteral("48.49279513007906"));
    edtLat->setHint(QStringLiteral("Latitude in decimal"));
    edtLat->setShowHint(true);
    edtLat->setColorBorder(clGray);
    edtLat->assignTabOrder(0);

    edtLong = make<TFlatEdit>(this, grp1, "edtLong", {104, 38, 97, 19},
                              QStringLiteral("135.06449582576704"));
    edtLong->setHint(QStringLiteral("Longitude in decimal"));
    edtLong->setShowHint(true);
    edtLong->setColorBorder(clGray);
    edtLong->assignTabOrder(1);

    chkHome = make<TFlatCheckBox>(this, grp1, "chkHome", {8, 64, 201, 17},
                                  QStringLiteral("Include Home coords in result file"));
    chkHome->setChecked(true);
    chkHome->setFontColor(clNavy);
    chkHome->assignTabOrder(2);

    edtAP = make<TFlatEdit>(this, grp1, "edtAP", {104, 86, 49, 19}, QStringLiteral("UHHH1"));
    edtAP->setColorBorder(clGreen);
    edtAP->assignTabOrder(3);

    edtTown = make<TFlatEdit>(this, grp1, "edtTown", {104, 112, 97, 19}, QString());
    edtTown->assignTabOrder(4);

    // Must follow the make calls above: setting an edit's text leaves the cursor at its end, which
    // would scroll a 17-character coordinate out of the 97-pixel field.
    for (TFlatEdit* edit : {edtLat, edtLong, edtAP, edtTown}) {
        edit->setColor(clBtnFace);
        edit->setCursorPosition(0); // show a long number from its start
    }

    // Fills y 216 to 361, between the file buttons, which end at 201, and Memo, which starts at
    // 368; a further layer box would not fit without moving what lies below.
    grp2 = makeGroup(this, this, "grp2", {0, 216, 313, 145},
                     QStringLiteral("Select Layers in OUT file to Convert"));
    grp2->assignTabOrder(6);

    chk25 = make<TFlatCheckBox>(this, grp2, "chk25", {8, 24, 153, 17},
                                QStringLiteral("Layer 25 = GND to 9999 ft"));
    chk26 = make<TFlatCheckBox>(this, grp2, "chk26", {8, 48, 169, 17},
                                QStringLiteral("Layer 26 = 10000 to 19999 ft"));
    chk27 = make<TFlatCheckBox>(this, grp2, "chk27", {8, 72, 177, 17},
                                QStringLiteral("Layer 27 = 20000 to 29999 ft"));
    chk28 = make<TFlatCheckBox>(this, grp2, "chk28", {8, 96, 153, 17},
                                QStringLiteral("Layer 28 = above 30000 ft"));
    chk29 = make<TFlatCheckBox>(this, grp2, "chk29", {8, 120, 153, 17},
                                QStringLiteral("Layer 29 = all data"));
    // The one layer chosen at the start; the other four keep the check box's unchecked default.
    chk29->setChecked(true);
    int order = 0;
    // The list's order gives the numbers: chk25 gets 0 and chk29 gets 4.
    for (TFlatCheckBox* layer : {chk25, chk26, chk27, chk28, chk29})
        layer->assignTabOrder(order++);

    // This and the next two take the form as owner but no widget parent, so they have no bounds in
    // the layout.
    flthnt1 = new TFlatHint(this);
    flthnt1->setName(QStringLiteral("flthnt1"));
    flthnt1->setDesignPosition({40, 472});

    dlgColor = new TColorDialog(this);
    dlgColor->setName(QStringLiteral("dlgColor"));
    dlgColor->setColor(clRed);
    dlgColor->setDesignPosition({200, 480});

    erklg1 = new TEurekaLog(this, dialogs_);
    erklg1->setName(QStringLiteral("erklg1"));
    erklg1->setDesignPosition({104, 488});

    // Comes last, when each control exists and has its number; a control added to the form belongs
    // above this call.
    applyTabOrder();
}

} // namespace rangeconv
