// Runs a test file of the window inside a QApplication; without a chosen platform the
// widgets draw offscreen, so the tests need no display.
#include <QApplication>

#include <gtest/gtest.h>

// Read by LeakSanitizer in a sanitizer build: Qt's X11 platform leaves a buffer of the D-Bus
// library allocated at exit, which is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
