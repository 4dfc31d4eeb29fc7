// Draws the window after a KML conversion of a range file and saves it as a PNG, for the
// README. Usage: window_screenshot RANGE_FILE PNG_FILE
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

namespace {

// Chooses the given range file, declines to save, and reports what would have been shown.
class ChooseThenCancel : public rangeconv::Dialogs {
  public:
    explicit ChooseThenCancel(QString input) : input_(std::move(input)) {}
    std::optional<QString> chooseFile(QWidget*, const rangeconv::FileDialogRequest& r) override {
        if (r.kind == rangeconv::FileDialogRequest::Kind::Open)
            return input_;
        return std::nullopt;
    }
    void showMessage(QWidget*, const QString& text) override { report(text); }
    void showError(QWidget*, const QString& text) override {
        report(text);
        failed = true;
    }
    bool failed = false;

  private:
    static void report(const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    QString input_;
};

class NoShell : public rangeconv::Shell {
  public:
    void openAddress(const QString&) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: window_screenshot RANGE_FILE PNG_FILE\n", stderr);
        return 2;
    }
    ChooseThenCancel dialogs(QString::fromLocal8Bit(argv[1]));
    NoShell shell;
    rangeconv::TForm1 form(dialogs, shell,
                           [] { return rangeconv::LocalDateTime{2026, 6, 21, 14, 5, 33}; });
    form.show();
    form.btnSelectFileClick();
    QApplication::processEvents();
    if (dialogs.failed)
        return 1;
    if (!form.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
