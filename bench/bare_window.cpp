// The yardstick for start-up: the window's controls in plain Qt widgets, at the same places
// with the same texts, and nothing else.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// Bounds are x, y, width and height in pixels, relative to the parent. The parent owns the new
// control and deletes it, so callers need to keep the pointer only to set something more on it or
// to put children in it.
template <typename Control> Control* place(QWidget* parent, QRect bounds, const QString& text) {
    auto* control = new Control(text, parent);
    control->setGeometry(bounds);
    return control;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first: Qt wants widgets gone before
    // QApplication.
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    QFont face(QStringLiteral("MS Sans Serif"));
    // Sized in pixels rather than points, so the screen's DPI does not stretch the text out of the
    // fixed pixel bounds below.
    face.setPixelSize(11);
    window.setFont(face);
    // The size is the inside of the window, without its frame: 313 is the width of the memo and
    // the group boxes, and the lowest label ends at 542 + 13 = 555.
    window.setGeometry(580, 152, 313, 555);

    place<QLabel>(&window, {24, 542, 250, 13}, QStringLiteral("maker - address"));
    place<QLabel>(&window, {0, 152, 9, 13}, QStringLiteral("3."));
    place<QLabel>(&window, {152, 184, 9, 13}, QStringLiteral("or"));
    place<QPushButton>(&window, {0, 176, 137, 25}, QStringLiteral("4. Select d012.dat file"));
    auto* memo = new QPlainTextEdit(&window);
    memo->setGeometry(0, 368, 313, 135);
    place<QPushButton>(&window, {0, 512, 313, 25}, QStringLiteral("Copy Text to Clipboard"));
    place<QCheckBox>(&window, {16, 152, 193, 17},
                     QStringLiteral("Generate KML file for Google Earth"))
        ->setChecked(true);
    place<QPushButton>(&window, {176, 176, 137, 25}, QStringLiteral("4. Select .OUT file"));

    auto* home = place<QGroupBox>(&window, {0, 0, 313, 145}, QStringLiteral("1. Home Info"));
    place<QLabel>(home, {8, 19, 72, 13}, QStringLiteral("Home Latitude:"));
    place<QLabel>(home, {8, 43, 81, 13}, QStringLiteral("Home Longitude:"));
    place<QLabel>(home, {12, 92, 61, 13}, QStringLiteral("Airport Code:"));
    place<QLabel>(home, {12, 114, 30, 13}, QStringLiteral("Town:"));
    place<QLabel>(home, {216, 28, 91, 13}, QStringLiteral("\".\" - for decimal"));
    place<QLineEdit>(home, {104, 14, 97, 19}, QStringLiteral("48.49279513007906"));
    place<QLineEdit>(home, {104, 38, 97, 19}, QStringLiteral("135.06449582576704"));
    place<QCheckBox>(home, {8, 64, 201, 17}, QStringLiteral("Include Home coords in result file"))
        ->setChecked(true);
    place<QLineEdit>(home, {104, 86, 49, 19}, QStringLiteral("UHHH1"));
    place<QLineEdit>(home, {104, 112, 97, 19}, QString());

    // Children of a group box are placed from the box's corner, not the window's: the check box at
    // y 24 shows at 216 + 24 = 240 in the window.
    auto* layers = place<QGroupBox>(&window, {0, 216, 313, 145},
                                    QStringLiteral("Select Layers in OUT file to Convert"));
    place<QCheckBox>(layers, {8, 24, 153, 17}, QStringLiteral("Layer 25 = GND to 9999 ft"));
    place<QCheckBox>(layers, {8, 48, 169, 17}, QStringLiteral("Layer 26 = 10000 to 19999 ft"));
    place<QCheckBox>(layers, {8, 72, 177, 17}, QStringLiteral("Layer 27 = 20000 to 29999 ft"));
    place<QCheckBox>(layers, {8, 96, 153, 17}, QStringLiteral("Layer 28 = above 30000 ft"));
    place<QCheckBox>(layers, {8, 120, 153, 17}, QStringLiteral("Layer 29 = all data"))
        ->setChecked(true);

    window.show();
    return app.exec();
}
