#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/shell.h"
#include "settings/FormPersist.h"
#include "ui/Unit1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    rangeconv::ForceFullPropertyWriting();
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
