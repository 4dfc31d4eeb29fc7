// The file dialogs: the real Qt dialog as the commands' requests set it up, what an answer
// becomes (absolute, with the default extension, the working folder moved to it).

#include "gui_support.h"
#include "platform/desktop/dialogs.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds PrintTo through the namespace of its argument, so this overload has to live
// where QString is declared. The two macros open that namespace when Qt is built with one and
// expand to nothing otherwise. With it a failed comparison of two QStrings prints their text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace rangeconv {
namespace {

using testing_support::ScratchDir;
using testing_support::ScriptedDialogs;

// fromStdString reads its bytes as UTF-8, so the narrow form of the path has to be UTF-8 or plain
// ASCII.
QString qPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Symbolic links and ".." are resolved, so two spellings of one folder compare equal; the
// temporary folder may itself lie behind a link. A folder that does not exist gives an empty
// string, so use this on existing folders only.
QString canonical(const QString& folder) {
    return QDir(folder).canonicalPath();
}

/// Runs look on the modal file dialog once it is up; look answers it. Whatever file dialog
/// is still open afterwards is cancelled, so a failed look never leaves the test waiting.
void whenDialogOpens(std::function<void(QFileDialog&)> look) {
    // The timer fires only when an event loop runs, and that is the loop the modal dialog starts.
    // So whenDialogOpens has to be called before chooseFile or executeFileDialog, which block
    // until the dialog is answered. The callback is copied, but what it captured by reference must
    // outlive that call.
    QTimer::singleShot(0, [look] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            look(*dialog);
        else
            ADD_FAILURE() << "no modal file dialog";
        // A dialog that look has already answered is hidden, so the visibility test skips it and
        // its result is not turned into a cancel.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
    });
}

/// Answers a message box the dialog raises (it must raise none) so the test goes on.
void failOnMessageBox() {
    // This must be posted before accept(): a message box raised inside accept() blocks there in an
    // event loop of its own, and that loop is what runs this timer. Without a box the timer fires
    // in a later loop and finds nothing to do.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                ADD_FAILURE() << "the dialog asked: " << box->text().toStdString();
                // Closing the box lets the blocked accept() return.
                box->reject();
            }
    });
}

// As the dialog's own button does; QFileDialog keeps accept() protected.
void accept(QFileDialog& dialog) {
    // Access is checked against QDialog, where accept() is public, but the call is virtual, so the
    // file dialog's own accept still runs with its checks and its default suffix.
    static_cast<QDialog&>(dialog).accept();
}

QLineEdit* fileNameEdit(QFileDialog& dialog) {
    // This is the object name Qt gives the name field of its own widget dialog; a native platform
    // dialog has no such child. The failure is not fatal because the function returns a value, so
    // each caller tests the pointer before using it.
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(edit, nullptr);
    return edit;
}

// Qt's file dialog keeps its last folder in the user's settings: the tests use their own.
class PrivateQtSettings : public ::testing::Environment {
  public:
    void SetUp() override {
        // The folder is created here and not in a constructor, because the environment object
        // itself is built during static initialisation, before main.
        folder_.emplace();
        ASSERT_TRUE(folder_->isValid());
        // Qt looks up its settings folder through this variable on Unix, so it has to be set
        // before the first dialog reads or stores anything. Environments are set up ahead of the
        // first test, which ensures that order.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_->path()));
    }
    void TearDown() override { folder_.reset(); }

  private:
    std::optional<QTemporaryDir> folder_;
};

// Initialising a namespace-scope constant registers the environment before main runs the tests.
// GoogleTest takes ownership of the object and deletes it; the constant itself is never read,
// hence maybe_unused.
[[maybe_unused]] const ::testing::Environment* const kPrivateQtSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateQtSettings);

class FileDialogTest : public ::testing::Test {
  protected:
    // The working folder belongs to the whole process and an accepted dialog moves it, so each
    // test remembers it and puts it back for the next one.
    void SetUp() override { startFolder_ = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(startFolder_); }

    QtDialogs dialogs;
    QWidget window;

  private:
    QString startFolder_;
};

TEST_F(FileDialogTest, OpenDialogIsSetUpForTheRangeFile) {
    ScratchDir data("open_dialog");
    // Kind and title stay at their defaults; the checks below expect these to mean an open dialog
    // titled "Open".
    FileDialogRequest open;
    open.initialDir = qPath(data.path());
    open.filters = {{"RadarBox d012.dat file", "*.dat"}};
    open.fileMustExist = true;

    // Set inside the callback and tested after the call, so the test cannot pass with the
    // expectations in the callback never having run.
    bool looked = false;
    whenDialogOpens([&](QFileDialog& dialog) {
        looked = true;
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.windowTitle(), "Open");
        EXPECT_EQ(dialog.directory().canonicalPath(), canonical(open.initialDir));
        // A filter is a pair of description and pattern, which the dialog shows as "description
        // (pattern)".
        EXPECT_EQ(dialog.nameFilters(), QStringList{"RadarBox d012.dat file (*.dat)"});
        EXPECT_EQ(dialog.selectedNameFilter(), "RadarBox d012.dat file (*.dat)");
        EXPECT_EQ(dialog.defaultSuffix(), "");
        if (QLineEdit* edit = fileNameEdit(dialog)) {
            EXPECT_EQ(edit->text(), "");
        }
        dialog.reject();
    });
    EXPECT_EQ(dialogs.chooseFile(&window, open), std::nullopt);
    EXPECT_TRUE(looked);
}

TEST_F(FileDialogTest, SaveDialogIsSetUpForTheKmlDocument) {
    ScratchDir data("save_dialog");
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = "Please Save your kml file";
    save.initialDir = qPath(data.path());
    save.fileName = "21-13-2013_14-05-33.kml";
    save.filters = {{"KML files", "*.kml"}};
    save.defaultExt = "kml";
    save.overwritePrompt = false;

    bool looked = false;
    whenDialogOpens([&](QFileDialog& dialog) {
        looked = true;
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog.windowTitle(), "Please Save your kml file");
        EXPECT_EQ(dialog.directory().canonicalPath(), canonical(save.initialDir));
        EXPECT_EQ(dialog.nameFilters(), QStringList{"KML files (*.kml)"});
        EXPECT_EQ(dialog.selectedNameFilter(), "KML files (*.kml)");
        EXPECT_EQ(dialog.defaultSuffix(), "kml");
        // The senses are opposite: overwritePrompt = false has to switch the DontConfirmOverwrite
        // option on.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        if (QLineEdit* edit = fileNameEdit(dialog)) {
            EXPECT_EQ(edit->text(), "21-13-2013_14-05-33.kml");
        }
        // A failed ASSERT leaves only this lambda, with the dialog still open; the clean-up in
        // whenDialogOpens then cancels it.
        ASSERT_EQ(dialog.selectedFiles().size(), 1);
        EXPECT_EQ(QFileInfo(dialog.selectedFiles().front()).fileName(), "21-13-2013_14-05-33.kml");
        EXPECT_EQ(QFileInfo(dialog.selectedFiles().front()).dir().canonicalPath(),
                  canonical(save.initialDir));
        dialog.reject();
    });
    EXPECT_EQ(dialogs.chooseFile(&window, save), std::nullopt);
    EXPECT_TRUE(looked);
}

// A name typed into the real save dialog and accepted, and the file that results.
struct TypedName {
    const char* name;
    // Names of files created in the scratch folder before the dialog opens.
    std::vector<std::string> existing;
    QString typed;
    QString chosen;
};

TEST_F(FileDialogTest, AcceptedSaveDialogGivesTheTypedFileInItsFolder) {
    // The default extension is added only to a name without one: "survey" becomes "survey.kml",
    // while "survey.txt" stays. The last row leaves overwritePrompt unset, so it also relies on
    // the default being not to ask.
    const TypedName rows[] = {
        {"no extension: the default is added", {}, "survey", "survey.kml"},
        {"extension typed", {}, "survey.kml", "survey.kml"},
        {"another extension stays", {}, "survey.txt", "survey.txt"},
        {"existing file: replaced without a question", {"old.kml"}, "old.kml", "old.kml"},
    };
    for (const TypedName& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own, so a file made for one row cannot change how another
        // is accepted.
        ScratchDir data("typed_name");
        for (const std::string& name : row.existing)
            data.write(name, "old\r\n");
        FileDialogRequest save;
        save.kind = FileDialogRequest::Kind::Save;
        save.title = "Please Save your kml file";
        save.initialDir = qPath(data.path());
        save.fileName = "21-13-2013_14-05-33.kml";
        save.filters = {{"KML files", "*.kml"}};
        save.defaultExt = "kml";

        whenDialogOpens([&](QFileDialog& dialog) {
            if (QLineEdit* edit = fileNameEdit(dialog))
                edit->setText(row.typed);
            failOnMessageBox();
            accept(dialog);
        });
        // Unlike the set-up tests, this goes through executeFileDialog, which shows the real
        // dialog and then works on its answer, moving the working folder as well.
        const std::optional<QString> chosen = executeFileDialog(dialogs, &window, save);
        ASSERT_TRUE(chosen.has_value());
        const QFileInfo file(*chosen);
        EXPECT_TRUE(file.isAbsolute());
        EXPECT_EQ(file.fileName(), row.chosen);
        EXPECT_EQ(file.dir().canonicalPath(), canonical(save.initialDir));
        EXPECT_EQ(QDir::current().canonicalPath(), canonical(save.initialDir));
        QDir::setCurrent(QDir::tempPath()); // the scratch folder is about to go
    }
}

TEST_F(FileDialogTest, AcceptedOpenDialogGivesTheChosenFileAndMovesTheWorkingFolder) {
    ScratchDir data("open_accept");
    // The file has to exist: the request asks for an existing file, and accepting a missing name
    // would raise a message box.
    data.write("d012.dat", "0\r\n");
    FileDialogRequest open;
    open.initialDir = qPath(data.path());
    open.filters = {{"RadarBox d012.dat file", "*.dat"}};
    open.fileMustExist = true;

    whenDialogOpens([&](QFileDialog& dialog) {
        if (QLineEdit* edit = fileNameEdit(dialog))
            edit->setText("d012.dat");
        failOnMessageBox();
        accept(dialog);
    });
    const std::optional<QString> chosen = executeFileDialog(dialogs, &window, open);
    ASSERT_TRUE(chosen.has_value());
    // canonicalFilePath is empty for a missing file, so this also shows that the answer names a
    // real one.
    EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), canonical(open.initialDir) + "/d012.dat");
    EXPECT_EQ(QDir::current().canonicalPath(), canonical(open.initialDir));
    // TearDown would restore the folder too late, since the local ScratchDir is destroyed before
    // it runs.
    QDir::setCurrent(QDir::tempPath());
}

// What the dialog holds after configure, for the fields the two commands' requests leave
// at their defaults or set otherwise.
struct ConfigureCase {
    const char* name;
    // Besides filling the request, this may prepare the surroundings, such as the working folder
    // or a subfolder; it runs before the dialog under test is built.
    std::function<void(FileDialogRequest&, const QString& folder)> request;
    std::function<void(QFileDialog&, const QString& folder)> check;
};

// The table is built before main, but its lambdas run only inside the test, when widgets may be
// created.
const std::vector<ConfigureCase> kConfigureCases = {
    {"any file when it need not exist",
     [](FileDialogRequest& r, const QString&) { r.fileMustExist = false; },
     [](QFileDialog& d, const QString&) { EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile); }},
    {"asks before replacing when told",
     [](FileDialogRequest& r, const QString&) {
         r.kind = FileDialogRequest::Kind::Save;
         r.overwritePrompt = true;
     },
     [](QFileDialog& d, const QString&) {
         EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
     }},
    {"save without a title keeps the dialog's own",
     [](FileDialogRequest& r, const QString&) { r.kind = FileDialogRequest::Kind::Save; },
     [](QFileDialog& d, const QString&) { EXPECT_EQ(d.windowTitle(), "Save As"); }},
    {"no folder: the working folder, not the one Qt remembers",
     [](FileDialogRequest&, const QString& folder) {
         // A first dialog leaves Qt with the temporary folder as the last one visited. The working
         // folder is then set elsewhere, so the check can tell which of the two configure chose.
         QFileDialog earlier;
         earlier.setDirectory(QDir::tempPath());
         QDir::setCurrent(folder);
     },
     [](QFileDialog& d, const QString& folder) {
         EXPECT_EQ(d.directory().canonicalPath(), canonical(folder));
     }},
    {"proposed full path: its folder and name",
     [](FileDialogRequest& r, const QString& folder) {
         r.kind = FileDialogRequest::Kind::Save;
         // The initial folder differs on purpose from the one in fileName, so the check shows that
         // a full path wins over initialDir.
         r.initialDir = QDir::tempPath();
         r.fileName = folder + "/cover.kml";
     },
     [](QFileDialog& d, const QString& folder) {
         EXPECT_EQ(d.directory().canonicalPath(), canonical(folder));
         ASSERT_EQ(d.selectedFiles().size(), 1);
         EXPECT_EQ(d.selectedFiles().front(), folder + "/cover.kml");
     }},
    {"proposed full path in a folder named like an outline file",
     [](FileDialogRequest& r, const QString& folder) {
         // The folder name contains a dot and the subfolder must exist for canonical to resolve
         // it. The check expects "data.out" as folder and "coverage.kml" as name.
         QDir(folder).mkpath("data.out");
         r.kind = FileDialogRequest::Kind::Save;
         r.initialDir = QDir::tempPath();
         r.fileName = folder + "/data.out/coverage.kml";
     },
     [](QFileDialog& d, const QString& folder) {
         EXPECT_EQ(d.directory().canonicalPath(), canonical(folder + "/data.out"));
         ASSERT_EQ(d.selectedFiles().size(), 1);
         EXPECT_EQ(d.selectedFiles().front(), folder + "/data.out/coverage.kml");
     }},
    {"first of several filters selected",
     [](FileDialogRequest& r, const QString&) {
         r.filters = {{"sbsplotter out file", "*.out"}, {"All", "*"}};
     },
     [](QFileDialog& d, const QString&) {
         EXPECT_EQ(d.nameFilters(), (QStringList{"sbsplotter out file (*.out)", "All (*)"}));
         EXPECT_EQ(d.selectedNameFilter(), "sbsplotter out file (*.out)");
     }},
};

TEST_F(FileDialogTest, ConfigureAppliesTheRemainingFields) {
    for (const ConfigureCase& row : kConfigureCases) {
        SCOPED_TRACE(row.name);
        ScratchDir data("configure");
        // The canonical form lets the checks compare whole paths as strings, such as folder +
        // "/cover.kml".
        const QString folder = canonical(qPath(data.path()));
        FileDialogRequest request;
        row.request(request, folder);
        QFileDialog dialog;
        // The dialog is configured but never shown, so no event loop or callback is needed here.
        QtDialogs::configure(dialog, request);
        row.check(dialog, folder);
        QDir::setCurrent(QDir::tempPath());
    }
}

// What executeFileDialog makes of a dialog's answer, relative to the working folder "work".
struct AnswerCase {
    const char* name;
    std::optional<QString> answer; // nothing: cancelled
    QString defaultExt;
    std::optional<QString> result; // relative to work
    QString workingFolder;         // relative to work, after the dialog
};

// The extension is looked for in the file name alone: "my.outlines/cover" has a dot only in its
// folder and becomes "my.outlines/cover.kml". An empty default adds nothing, so "d012" stays. A
// missing answer and an empty one both end as a cancel, with the working folder unmoved.
const AnswerCase kAnswers[] = {
    {"bare name gets the extension", "survey", "kml", "survey.kml", ""},
    {"extension kept", "a.kml", "kml", "a.kml", ""},
    {"other extension kept", "a.out", "kml", "a.out", ""},
    {"dot in the folder only", "my.outlines/cover", "kml", "my.outlines/cover.kml", "my.outlines"},
    {"relative answer becomes absolute", "sub/d012.dat", "", "sub/d012.dat", "sub"},
    {"open without default extension", "d012", "", "d012", ""},
    {"cancel", std::nullopt, "kml", std::nullopt, ""},
    {"empty answer counts as cancel", QString(), "kml", std::nullopt, ""},
};

TEST_F(FileDialogTest, AnswerIsMadeAbsoluteWithItsExtensionAndBecomesTheWorkingFolder) {
    for (const AnswerCase& row : kAnswers) {
        SCOPED_TRACE(row.name);
        ScratchDir data("answer");
        const QString work = canonical(qPath(data.path()));
        // The subfolders have to exist, because the working folder cannot be moved into a missing
        // one.
        QDir(work).mkpath("sub");
        QDir(work).mkpath("my.outlines");
        QDir::setCurrent(work);

        ScriptedDialogs scripted;
        scripted.answers.push_back(row.answer);
        FileDialogRequest request;
        request.defaultExt = row.defaultExt;
        const std::optional<QString> result = executeFileDialog(scripted, nullptr, request);

        // Once both sides are known to agree on having a value, testing result alone is enough to
        // dereference both.
        ASSERT_EQ(result.has_value(), row.result.has_value());
        if (result) {
            EXPECT_EQ(*result, work + "/" + *row.result);
        }
        const QString folder = row.workingFolder.isEmpty() ? work : work + "/" + row.workingFolder;
        EXPECT_EQ(QDir::currentPath(), folder);
        QDir::setCurrent(QDir::tempPath());
    }
}

} // namespace
} // namespace rangeconv
