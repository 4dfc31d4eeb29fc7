/*
 * Runs the desktop window until Qt's event loop ends, or stops with exit code 2 when there is no
 * display to open it on.
 */
#include "platform/desktop/dialogs.h"
#include "platform/desktop/display.h"
#include "platform/desktop/shell.h"
#include "settings/state_capture.h"
#include "ui/main_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    rangeconv::ForceFullPropertyWriting();
    // Asked before QApplication exists, because Qt aborts the process when it finds no display.
    if (!rangeconv::displayAvailable()) {
        std::fputs("rangeconv-gui: no display to open the window on; run it under xvfb-run, "
                   "or convert without a window with rangeconv\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    rangeconv::QtDialogs dialogs;
    rangeconv::QtShell shell;
    rangeconv::TForm1 Form1(dialogs, shell);
    Form1.show();
    return app.exec();
}
