// End-to-end tests of the window's two conversion commands: the real window's buttons are
// clicked, its dialogs answered from a script and its clock held, and what the window shows,
// asks and writes is compared with the reference files of the conversions byte for byte.

#include "ui/main_window.h"

#include "gui_support.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Readable failure messages for QString comparisons.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

using namespace testing_support;

// Folder of the fixtures and references. Users of this constant put "/" and the file name behind
// it themselves.
const std::string kData = RANGECONV_TEST_DATA;
// The path below a drive folder, written with forward slashes. It serves both to make the folder
// on disk and to build the text the outline is expected to name, so a change here moves both
// together.
const std::string kInsideDrive = "Program Files/AirNav Systems/AirNav RadarBox/Data";

// The filters are compared field by field with what the window requests, so the descriptions must
// match to the letter. The pattern "*.out" occurs twice: one description belongs to the layered
// input, the other to the outline that the range command saves.
const FileFilter kRangeFilter{"RadarBox d012.dat file", "*.dat"};
const FileFilter kLayeredFilter{"sbsplotter out file", "*.out"};
const FileFilter kKmlFilter{"KML files", "*.kml"};
const FileFilter kOutlineFilter{"Outlines files", "*.out"};

// fromStdString reads the bytes as UTF-8, so a path with "é" in it, as some tests use, reaches the
// dialogs and the expected messages unharmed.
QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The reference comes as separate lines so that a test can exchange the one line that depends on
// the run, or cut the text, before joined() puts it together again.
Lines golden(const std::string& name) {
    return splitLines(readBytes(kData + "/" + name));
}

// Each line gets a CR LF, the last one too: {"a", "b"} becomes "a\r\nb\r\n". An empty list gives
// an empty text, which is what the error cases expect when a command fails before it has shown
// anything.
std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The count must not exceed the number of lines, because resize would then add empty lines instead
// of failing.
Lines firstLines(Lines lines, std::size_t count) {
    lines.resize(count);
    return lines;
}

// The outline's third line names the folder the open dialog started in and the time; the
// references were made with other ones.
Lines withDataFolder(Lines outline, const std::string& folder,
                     const std::string& stamp = "21-13-2013_14-05-33") {
    // Index 2 is the third line, and at() throws if the outline has been cut shorter than that.
    // With an empty folder the backslash stays, so the line reads "{ \21-13-2013_14-05-33.out }";
    // this is the form expected when no data folder is found.
    outline.at(2) = "{ " + folder + "\\" + stamp + ".out }";
    return outline;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: an empty string is found at
    // every position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The layered command's output name for an input ending in ".out".
std::string kmlNameOf(const fs::path& input) {
    std::string name = input.string();
    // Exchanges the last four characters without looking at them, so "in/cover.out" gives
    // "in/cover.kml". It is no model of the command's own naming rule, which LayeredProposal
    // covers. A name shorter than four characters makes size() - 4 wrap around and replace()
    // throw.
    name.replace(name.size() - 4, 4, ".kml");
    return name;
}

// The layered document is named after the output, a full path in the window.
Lines withDocumentName(Lines kml, const std::string& name) {
    // Index 3 is the fourth line; at() throws for a shorter document, so a shortened reference has
    // to keep at least four lines before it comes here.
    kml.at(3) = "\t<name>OUT Diagram - " + name + "</name>";
    return kml;
}

// Lists the folder's direct entries, folders included, without going deeper. A set is used because
// the order of directory iteration is unspecified. Comparing the whole set also reveals files
// nobody asked for, such as a temporary file left behind. A folder that does not exist makes the
// iterator throw.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Key presses carrying the characters, as a keyboard layout delivers them; a CR is the
// Return key.
void typeInto(QWidget* widget, const QString& text) {
    // The loop runs over UTF-16 units, so a character outside the basic plane would arrive as two
    // separate presses; the euro sign and the accented letters used here are one unit each.
    // sendEvent delivers at once and does not take ownership, which is why the events can live on
    // the stack.
    for (const QChar c : text) {
        const Qt::Key key = c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The fields are checked with EXPECT so that one run reports every difference. The number of
// filters is an ASSERT because the loop below indexes both lists. A failed ASSERT leaves this
// function only; the calling test goes on.
void expectRequest(const FileDialogRequest& got, const FileDialogRequest& want) {
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.initialDir, want.initialDir);
    EXPECT_EQ(got.fileName, want.fileName);
    EXPECT_EQ(got.defaultExt, want.defaultExt);
    EXPECT_EQ(got.fileMustExist, want.fileMustExist);
    EXPECT_EQ(got.overwritePrompt, want.overwritePrompt);
    ASSERT_EQ(got.filters.size(), want.filters.size());
    for (std::size_t i = 0; i < want.filters.size(); ++i) {
        EXPECT_EQ(got.filters[i].description, want.filters[i].description);
        EXPECT_EQ(got.filters[i].pattern, want.filters[i].pattern);
    }
}

// Fields not set here keep the defaults of FileDialogRequest, and expectRequest compares those
// too. The command must therefore leave the title, the file name and the default extension of its
// open dialog at these defaults.
FileDialogRequest openRequest(const FileFilter& filter, const QString& initialDir = {}) {
    FileDialogRequest r;
    r.filters = {filter};
    r.fileMustExist = true;
    r.initialDir = initialDir;
    return r;
}

// The extension appears twice in what is expected: in the title, as in "Please Save your kml
// file", and as the extension the dialog adds to a bare name. The overwrite and must-exist flags
// stay at their defaults and are compared like the rest.
FileDialogRequest saveRequest(const QString& ext, const FileFilter& filter,
                              const QString& initialDir, const QString& fileName) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.title = "Please Save your " + ext + " file";
    r.initialDir = initialDir;
    r.fileName = fileName;
    r.filters = {filter};
    r.defaultExt = ext;
    return r;
}

// Starts at 21.6.2013 14:05:33, the time of the references; step seconds pass at every
// reading, so a reading taken at the wrong moment shows.
struct ScriptedClock {
    // With 0 the clock is held and every reading gives 14:05:33. With 1 the second shown in a name
    // tells which reading it came from: 33 is the first, 34 the second, 35 the third.
    int step = 1;
    int readings = 0;
    LocalDateTime read() {
        LocalDateTime t{2013, 6, 21, 14, 5, 33};
        // The count goes up after it is used, so the first reading is the unshifted start time.
        // Seconds are not carried into minutes: with a step of 1 the 27th reading gives 59 and a
        // further one would be no valid time.
        t.second += step * readings++;
        return t;
    }
};

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
  public:
    // Whether the variable was set is remembered apart from its value, because qgetenv returns an
    // empty array both for an unset and for an empty variable. The name is kept as a pointer, so
    // it must outlive the object; the fixture passes string literals.
    explicit ScopedEnv(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly after another test had set the
    // variable anew.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& value) { qputenv(name_, QByteArray::fromStdString(value)); }
    void unset() { qunsetenv(name_); }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Holds one real window per test. A test queues the answers of the coming dialogs, clicks through
// runRange or runLayered, and then compares the recorded requests, errors and messages, the text
// area and the files in the work folder. The window takes its time from clock_, so names and
// stamps are repeatable.
class Commands : public testing::Test {
  protected:
    void SetUp() override {
        // Choosing a file changes the working folder of the whole process, so the folder from
        // before the test is noted here and put back in TearDown.
        startFolder_ = QDir::currentPath();
        // A prefix of the test's own, so that no RadarBox on this machine shows.
        winePrefix_.set(wine_.path().string());
        // This name lives outside the window and would outlast it, so a proposal from an earlier
        // test in the same process could otherwise show up in this one.
        program::OutputFileName.clear();
        // The lambda reads clock_ through this at every call, so a test may still change the step
        // after the window has been built.
        form_ = std::make_unique<TForm1>(dialogs_, shell_, [this] { return clock_.read(); });
        form_->show();
    }

    void TearDown() override {
        // The window goes first, while the dialogs, the shell and the clock it was given still
        // exist. The process then leaves the work folder before the scratch folders are destroyed
        // as members of the fixture.
        form_.reset();
        QDir::setCurrent(startFolder_);
    }

    // A fixture copied into the work folder (or a folder below it), as the user's file.
    fs::path copy(const std::string& fixture, const std::string& as = "") {
        // An empty second name keeps the fixture's own. copy_file without options refuses to
        // overwrite, so the same target can be copied only once within a test; a second call
        // throws.
        const fs::path target = work_.path() / (as.empty() ? fixture : as);
        fs::create_directories(target.parent_path());
        fs::copy_file(kData + "/" + fixture, target);
        return target;
    }

    // Makes a RadarBox data folder on a drive of the Wine prefix root.
    static fs::path makeDataFolder(const fs::path& root, char drive) {
        // For drive 'c' this is "<root>/dosdevices/c:/Program Files/..." made as plain folders,
        // the colon being an ordinary character in a Linux file name. No Wine is needed.
        const fs::path folder = root / "dosdevices" / (std::string(1, drive) + ":") / kInsideDrive;
        fs::create_directories(folder);
        return folder;
    }

    // Answers are added at the end of the queue, one for each dialog in the order they open;
    // std::nullopt stands for a cancelled dialog. Answers a command did not use stay in the queue,
    // so a test that runs several commands must give exactly as many as are taken.
    void answer(std::initializer_list<std::optional<QString>> answers) {
        dialogs_.answers.insert(dialogs_.answers.end(), answers);
    }

    // The texts go in unchecked. A wrong number such as "48,49" is noticed only when a command
    // runs, which the error cases rely on.
    void setHome(const QString& lat, const QString& lon) {
        form_->edtLat->setText(lat);
        form_->edtLong->setText(lon);
    }

    void setLayers(const std::set<int>& ticked) {
        TFlatCheckBox* boxes[] = {form_->chk25, form_->chk26, form_->chk27, form_->chk28,
                                  form_->chk29};
        // All five boxes are set, not just the ticked ones, so neither the designed ticks nor
        // those of an earlier run remain. Box 0 is layer 25 and box 4 is layer 29; numbers outside
        // that range are ignored.
        for (int layer = 25; layer <= 29; ++layer)
            boxes[layer - 25]->setChecked(ticked.count(layer) != 0);
    }

    // The click toggles the switch, so this works only while KML is still selected. A second call
    // would turn KML on again and fail the check, which ends this helper but not the calling test.
    void chooseOutline() {
        form_->GE->click();
        ASSERT_FALSE(form_->GE->isChecked());
    }

    void runRange() { form_->btnSelectFile->click(); }
    void runLayered() { form_->btnSelOut->click(); }

    // The text area hands out CR LF line ends, and here the text becomes UTF-8. KML can therefore
    // be compared directly with the bytes of a reference; a saved outline is in Windows-1252 and
    // differs as soon as it holds a character beyond ASCII.
    std::string memo() const { return form_->Memo->Text().toStdString(); }

    QString workFolder() const { return qs(work_.path()); }

    // Members are destroyed from the last to the first. The window stands behind everything it
    // uses, and the two environment guards put their variables back before the scratch folders go.
    ScriptedDialogs dialogs_;
    RecordingShell shell_;
    ScriptedClock clock_;
    ScratchDir wine_{"cmds_wine"};
    ScratchDir work_{"cmds_work"};
    ScopedEnv winePrefix_{"WINEPREFIX"};
    ScopedEnv home_{"HOME"};
    QString startFolder_;
    std::unique_ptr<TForm1> form_;
};

// Range file to KML: the requests, the shown text and the saved file.

struct RangeKmlCase {
    const char* name;
    const char* fixture;
    // The test looks at this pointer alone to decide whether to type a home position, so a case
    // that gives a latitude must give a longitude as well.
    const char* lat; ///< nullptr: the designed default stays
    const char* lon;
    bool home;
    int clockStep;
    const char* golden;
    const char* proposed; ///< the save dialog's file name
};

void PrintTo(const RangeKmlCase& c, std::ostream* os) {
    *os << c.name;
}

// The proposed names pin down the clock readings of a KML run: with a step of 1 the name says
// 14-05-35, so it comes from the third reading, 33 + 2 * 1. With the held clock the same name says
// 33.
const RangeKmlCase kRangeKmlCases[] = {
    {"TypedHome", "range_small.dat", "48.5000", "135.0", true, 1, "range_small_home.kml.golden",
     "21-13-2013_14-05-35.kml"},
    {"WithoutHome", "range_small.dat", "48.5000", "135.0", false, 1,
     "range_small_nohome.kml.golden", "21-13-2013_14-05-35.kml"},
    {"DesignedHome", "cli_range.dat", nullptr, nullptr, true, 0, "cli_range.kml.golden",
     "21-13-2013_14-05-33.kml"},
};

class RangeKml : public Commands, public testing::WithParamInterface<RangeKmlCase> {};

TEST_P(RangeKml, ShowsAndSavesTheDocument) {
    const RangeKmlCase& c = GetParam();
    const fs::path dataFolder = makeDataFolder(wine_.path(), 'c');
    const fs::path input = copy(c.fixture, "d012.dat");
    const fs::path saved = work_.path() / "saved.kml";
    if (c.lat)
        setHome(c.lat, c.lon);
    form_->chkHome->setChecked(c.home);
    clock_.step = c.clockStep;
    // One answer for the open dialog and one for the save dialog. The saved file has a name of its
    // own, so it cannot be mistaken for the proposed one.
    answer({qs(input), qs(saved)});

    runRange();

    // The streamed part is evaluated only if the check fails, which means there is an error to
    // show. Otherwise front() would be called on an empty list.
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    expectRequest(dialogs_.requests[0], openRequest(kRangeFilter, qs(dataFolder)));
    // The save dialog is expected in the work folder and not in the data folder where the open
    // dialog started, because the chosen input lies in the work folder.
    expectRequest(dialogs_.requests[1], saveRequest("kml", kKmlFilter, workFolder(), c.proposed));
    const std::string expected = readBytes(kData + "/" + c.golden);
    EXPECT_EQ(memo(), expected);
    EXPECT_EQ(readBytes(saved.string()), expected);
    // The exact set of names shows that saving left no temporary file beside the result.
    EXPECT_EQ(namesIn(work_.path()), (std::set<std::string>{"d012.dat", "saved.kml"}));
    EXPECT_EQ(program::OutputFileName, QString());
}

// The case name becomes part of the test's name, so names in the table must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RangeKml, testing::ValuesIn(kRangeKmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Range file to outline: where the open dialog starts, and the outline naming that folder.

struct DataFolderCase {
    const char* name;
    // The folders are made in the order listed. Cases such as {'e', 'd'} list them against the
    // search order, so the result cannot come from the order of creation.
    std::vector<char> folders; ///< drives with a RadarBox data folder
    std::vector<char> files;   ///< drives where that name is a plain file
    char expected;             ///< the drive whose folder is found; 0: none
    const char* prefix;        ///< folder of the prefix below the scratch folder, UTF-8
    const char* prefixCp1252;  ///< the same in the outline's bytes
    bool inHome;               ///< no WINEPREFIX: the prefix is ~/.wine
};

void PrintTo(const DataFolderCase& c, std::ostream* os) {
    *os << c.name;
}

// Together the cases fix the search order c, d, e, f, with g outside it, and require that a plain
// file of the right name is passed over. The literals with "\xA9" and "\xE9" are cut in two
// because a hexadecimal escape would also swallow the "f" that follows.
const DataFolderCase kDataFolderCases[] = {
    {"NoInstallation", {}, {}, 0, "prefix", "prefix", false},
    {"DriveEOnly", {'e'}, {}, 'e', "prefix", "prefix", false},
    {"CBeforeE", {'c', 'e'}, {}, 'c', "prefix", "prefix", false},
    {"DBeforeE", {'e', 'd'}, {}, 'd', "prefix", "prefix", false},
    {"EBeforeF", {'f', 'e'}, {}, 'e', "prefix", "prefix", false},
    {"DriveFOnly", {'f'}, {}, 'f', "prefix", "prefix", false},
    {"FileIsNoFolder", {'e'}, {'c'}, 'e', "prefix", "prefix", false},
    {"DriveGNotTried", {'g'}, {}, 0, "prefix", "prefix", false},
    {"EightBitPrefix",
     {'c'},
     {},
     'c',
     "pr\xC3\xA9"
     "fixe",
     "pr\xE9"
     "fixe",
     false},
    {"WineInHome", {'d'}, {}, 'd', "home/.wine", "home/.wine", true},
};

class OutlineDataFolder : public Commands, public testing::WithParamInterface<DataFolderCase> {};

TEST_P(OutlineDataFolder, StartsThereAndNamesIt) {
    const DataFolderCase& c = GetParam();
    const fs::path root = wine_.path() / c.prefix;
    fs::create_directories(root);
    // SetUp has set WINEPREFIX, so it must be unset here for the home folder to count. HOME
    // becomes the parent of the prefix: for "home/.wine" that is the "home" folder in the scratch
    // folder.
    if (c.inHome) {
        winePrefix_.unset();
        home_.set(root.parent_path().string());
    } else {
        winePrefix_.set(root.string());
    }
    for (char drive : c.folders)
        makeDataFolder(root, drive);
    for (char drive : c.files) {
        // The whole path is made first and then only its last folder is removed, so the plain file
        // stands exactly where the data folder would be and its parents exist.
        const fs::path data = makeDataFolder(root, drive);
        fs::remove(data);
        std::ofstream(data) << "not a folder";
    }
    std::string shown;   // the folder as the window shows it
    std::string written; // and as the outline file holds it
    // With an expected drive of 0 both texts stay empty: the open dialog gets no starting folder
    // and the outline's third line has nothing before the backslash.
    if (c.expected) {
        const std::string inside =
            "/dosdevices/" + std::string(1, c.expected) + ":/" + kInsideDrive;
        shown = (wine_.path() / c.prefix).string() + inside;
        written = (wine_.path() / c.prefixCp1252).string() + inside;
    }
    const fs::path input = copy("range_small.dat", "d012.dat");
    const fs::path saved = work_.path() / "saved.out";
    setHome("48.5000", "135.0");
    chooseOutline();
    answer({qs(input), qs(saved)});

    runRange();

    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    expectRequest(dialogs_.requests[0],
                  openRequest(kRangeFilter, QString::fromUtf8(shown.c_str())));
    // With a step of 1 the two clock readings can be told apart: the line in the outline carries
    // the first, 14-05-33, and the proposed file name the second, 14-05-34.
    expectRequest(dialogs_.requests[1],
                  saveRequest("out", kOutlineFilter, workFolder(), "21-13-2013_14-05-34.out"));
    const Lines outline = golden("range_small.out.golden");
    // The window and the file need separate expectations, since the folder's "é" is the two bytes
    // C3 A9 in the UTF-8 memo text and the single byte E9 in the saved outline.
    EXPECT_EQ(memo(), joined(withDataFolder(outline, shown)));
    EXPECT_EQ(readBytes(saved.string()), joined(withDataFolder(outline, written)));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineDataFolder, testing::ValuesIn(kDataFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, OutlineWithoutHomeLine) {
    const fs::path input = copy("range_small.dat", "d012.dat");
    setHome("48.5000", "135.0");
    form_->chkHome->setChecked(false);
    chooseOutline();
    answer({qs(input), std::nullopt});

    runRange();

    // The folder line is exchanged before the home line is erased. The other way round it would
    // already have moved from index 2 to index 1, and the wrong line would be overwritten.
    Lines expected = withDataFolder(golden("range_small.out.golden"), "");
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(memo(), joined(expected));
}

// What the user types reaches the files in their encodings: UTF-8 for KML, Windows-1252 for
// the outline, no byte order mark, line ends as shown.

struct EncodingCase {
    const char* name;
    const char* ext;
    FileFilter filter;
    const char* shown; ///< the text area before typing, UTF-8
    const char* typed; ///< typed at its end, UTF-8
    std::string bytes; ///< the saved file
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

// The same typed characters must give different bytes: the euro sign is E2 82 AC in UTF-8 and 80
// in Windows-1252. The first two cases end without a line end and none may be added; in the third
// the Return key itself has to arrive as CR LF.
const EncodingCase kEncodingCases[] = {
    {"KmlInUtf8", "kml", kKmlFilter,
     "<name>Donn\xC3\xA9"
     "es</name>\n",
     "\xE2\x82\xAC \xC2\xBD",
     "<name>Donn\xC3\xA9"
     "es</name>\r\n\xE2\x82\xAC \xC2\xBD"},
    {"OutlineInWindows1252", "out", kOutlineFilter,
     "{ Donn\xC3\xA9"
     "es }\n",
     "\xE2\x82\xAC \xC2\xBD",
     "{ Donn\xE9"
     "es }\r\n\x80 \xBD"},
    {"TypedLineEnd", "out", kOutlineFilter, "a\n", "b\r", "a\r\nb\r\n"},
};

class SavedEncoding : public Commands, public testing::WithParamInterface<EncodingCase> {};

TEST_P(SavedEncoding, WritesTheTextAsShown) {
    const EncodingCase& c = GetParam();
    // No open dialog runs in this test, so nothing else would move the working folder, which is
    // where the save dialog is expected to start.
    QDir::setCurrent(workFolder());
    const fs::path saved = work_.path() / (std::string("typed.") + c.ext);
    form_->Memo->setPlainText(QString::fromUtf8(c.shown));
    // setPlainText leaves the cursor at the start, and the typed characters would go in front of
    // the text instead of behind it.
    form_->Memo->moveCursor(QTextCursor::End);
    typeInto(form_->Memo, QString::fromUtf8(c.typed));
    answer({qs(saved)});

    // The save step is called directly, because a conversion would replace the typed text. This
    // leaves one clock reading in total, hence the unshifted 33 in the expected name.
    form_->SaveMemoToFile(c.ext, c.filter);

    ASSERT_EQ(dialogs_.requests.size(), 1u);
    expectRequest(dialogs_.requests[0], saveRequest(c.ext, c.filter, workFolder(),
                                                    QString("21-13-2013_14-05-33.") + c.ext));
    EXPECT_EQ(readBytes(saved.string()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedEncoding, testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Layered outline to KML.

const QString kCliBadSequence = "BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } ANGLE:0";
// The messages are compared to the letter, so their spelling has to stay as the window shows it.
// "Readed" is the bearing found in the quoted line, here 5 from "trk=005", and "Need" the one that
// should have come.
const QString kCliAngle = "Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : { trk=005 d=225.0 }";

// What the save dialog proposes for a layered input, a path below the work folder; never the
// input itself, and always in a folder that exists.
struct ProposalCase {
    const char* name;
    std::string input;
    std::vector<std::string> folders; ///< made beside the input beforehand
    std::string proposal;
};

void PrintTo(const ProposalCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases work out the naming rule. ".out" is matched in any case, and "cover.Out" becomes
// "cover.kml". In "my.OUTlines/cover.Out" the folder part is changed too, but only if
// "my.kmllines" exists; otherwise just the file name changes. A file name without ".out" gets
// ".kml" added, as in "cov.txt.kml".
const ProposalCase kProposals[] = {
    {"OutInAnyCaseBecomesKml", "cover.Out", {}, "cover.kml"},
    {"FolderRuleWhenTheFolderExists",
     "my.OUTlines/cover.Out",
     {"my.kmllines"},
     "my.kmllines/cover.kml"},
    {"FileNameOnlyWhenTheFolderDoesNot", "data.out/coverage.out", {}, "data.out/coverage.kml"},
    {"NoOutGetsKmlAdded", "cov.txt", {}, "cov.txt.kml"},
    {"NoOutInTheNameOfAFolderWithOut", "data.out/cov.txt", {}, "data.out/cov.txt.kml"},
};

class LayeredProposal : public Commands, public testing::WithParamInterface<ProposalCase> {};

TEST_P(LayeredProposal, NamesTheSaveDialogAndTheDocument) {
    const ProposalCase& c = GetParam();
    // A RadarBox installation must not move the layered command's open dialog.
    makeDataFolder(wine_.path(), 'c');
    // The naming rule looks at the full path, so a ".out" in the scratch folder's own name would
    // be drawn into it and spoil every expected proposal.
    ASSERT_EQ(work_.path().string().find(".out"), std::string::npos);
    const fs::path input = copy("cli_layers.out", c.input);
    for (const std::string& folder : c.folders)
        fs::create_directories(work_.path() / folder);
    const std::string proposal = (work_.path() / c.proposal).string();
    // These ticks belong to the reference used below and to both expected messages.
    setLayers({25, 29});
    // The user takes the proposal with one Enter.
    answer({qs(input), QString::fromStdString(proposal)});

    runLayered();

    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
    EXPECT_EQ(program::OutputFileName, QString::fromStdString(proposal));
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    // No starting folder is expected here, although a data folder has been made that the range
    // command would find.
    expectRequest(dialogs_.requests[0], openRequest(kLayeredFilter));
    expectRequest(dialogs_.requests[1], saveRequest("kml", kKmlFilter, qs(input.parent_path()),
                                                    QString::fromStdString(proposal)));
    const std::string expected =
        joined(withDocumentName(golden("cli_layers.kml.golden"), proposal));
    EXPECT_EQ(memo(), expected);
    EXPECT_EQ(readBytes(proposal), expected);
    // The proposal is accepted as it stands, so a rule that ever proposed the input's own name
    // would overwrite the input. This comparison would show it.
    EXPECT_EQ(readBytes(input.string()), readBytes(kData + "/cli_layers.out"));
    EXPECT_EQ(dialogs_.messages, (std::vector<QString>{kCliBadSequence, kCliAngle}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LayeredProposal, testing::ValuesIn(kProposals),
                         [](const auto& info) { return std::string(info.param.name); });

struct LayeredCase {
    const char* name;
    const char* fixture;
    std::set<int> ticked;
    bool home;
    const char* airport; ///< nullptr: the designed default stays
    const char* golden;
    std::vector<QString> messages;
};

void PrintTo(const LayeredCase& c, std::ostream* os) {
    *os << c.name;
}

// The expected messages follow the ticks: on the same input, layers 25 and 29 give two, layer 29
// alone gives one and no layer gives none. Data checks are thus reported just for layers that are
// converted. An empty tick list still has a reference of its own, with and without the home
// position.
const LayeredCase kLayeredCases[] = {
    {"Layers25And29",
     "cli_layers.out",
     {25, 29},
     true,
     nullptr,
     "cli_layers.kml.golden",
     {kCliBadSequence, kCliAngle}},
    {"DesignedTicks",
     "cli_layers.out",
     {29},
     true,
     nullptr,
     "cli_layers_29.kml.golden",
     {kCliAngle}},
    {"WesternLongitudeAsANumber",
     "layered_west.out",
     {29},
     true,
     nullptr,
     "layered_west.kml.golden",
     {}},
    {"NoLayerNoHome", "cli_layers.out", {}, false, "XYZ", "cli_layers_none.kml.golden", {}},
    {"NoLayerWithHome", "cli_layers.out", {}, true, nullptr, "gui_layers_home_only.kml.golden", {}},
    {"DataChecksGoOn",
     "layered_checks.out",
     {25, 28, 29},
     true,
     "KHAB",
     "layered_checks.kml.golden",
     {"Not FOUND ANGLE Data! Need:4 Readed:5 in Line:13 : { trk=005 d=050.0 }",
      "BAD Squence! Need { line IN:21 : x{ trk=002 d=050.0 } ANGLE:2"}},
};

class Layered : public Commands, public testing::WithParamInterface<LayeredCase> {};

TEST_P(Layered, WritesTheTickedLayers) {
    const LayeredCase& c = GetParam();
    const fs::path input = copy(c.fixture);
    const fs::path saved = work_.path() / "saved.kml";
    setLayers(c.ticked);
    form_->chkHome->setChecked(c.home);
    if (c.airport) {
        // The field starts with the designed airport, so it is emptied before typing; otherwise
        // both texts would end up in it.
        form_->edtAP->clear();
        typeInto(form_->edtAP, c.airport);
    }
    answer({qs(input), qs(saved)});

    runLayered();

    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
    EXPECT_EQ(dialogs_.messages, c.messages);
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    // The document is named after the name derived from the input, not after "saved.kml": the text
    // is already complete when the save dialog is answered.
    const std::string expected = joined(withDocumentName(golden(c.golden), kmlNameOf(input)));
    EXPECT_EQ(memo(), expected);
    EXPECT_EQ(readBytes(saved.string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layered, testing::ValuesIn(kLayeredCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, DataCheckMessageShowsOverTheTextConvertedSoFar) {
    const fs::path input = copy("layered_checks.out");
    setLayers({25, 28, 29});
    form_->edtAP->setText("KHAB");
    std::vector<std::string> shownBehind;
    // The callback runs while a message is being shown and copies the text area at that moment,
    // which a check after the command could not see.
    dialogs_.onMessage = [&](const QString&) { shownBehind.push_back(memo()); };
    answer({qs(input), std::nullopt});

    runLayered();

    const std::string final = memo();
    // Both copies must be true beginnings of the final text, and the second longer than the first.
    // This fails if the text appears only at the end, or if a message opens before the lines
    // converted so far have been put in.
    ASSERT_EQ(shownBehind.size(), 2u);
    EXPECT_FALSE(shownBehind[0].empty());
    EXPECT_LT(shownBehind[0].size(), shownBehind[1].size());
    for (const std::string& text : shownBehind)
        EXPECT_EQ(final.compare(0, text.size(), text), 0) << "not the start of the document";
    EXPECT_EQ(final,
              joined(withDocumentName(golden("layered_checks.kml.golden"), kmlNameOf(input))));
}

// Each layer box selects its own layer: one bearing per layer, tagged with the layer's number.

struct LayerLines {
    std::string style;
    std::string colour;
    std::string name;
    std::string url;
    std::string tuple;
    QString check; ///< the data check that ends the layer
};

// The table is indexed with the layer number minus 25, so its order matters. Layer 29 uses the
// style name "QELM" without a number. Each layer takes six lines in the input, so the line numbers
// in the checks go 7, 13, 19, 25, 31.
const LayerLines kFiveLayers[] = {
    {"\t<Style id=\"QELM25\">", "\t\t\t<color>ff0000ff</color>",
     "\t\t\t\t<name>UHHH1 { Layer 25 = GND to 9999 ft }</name>",
     "\t\t\t\t<styleUrl>#QELM25</styleUrl>", "+135.250000,48.250000,0",
     "Not FOUND ANGLE Data! Need:1 Readed:9 in Line:7 : { trk=009 d=050.0 }"},
    {"\t<Style id=\"QELM26\">", "\t\t\t<color>ff00aaff</color>",
     "\t\t\t\t<name>UHHH1 { Layer 26 = 10000 to 19999 ft }</name>",
     "\t\t\t\t<styleUrl>#QELM26</styleUrl>", "+135.260000,48.260000,0",
     "Not FOUND ANGLE Data! Need:1 Readed:9 in Line:13 : { trk=009 d=050.0 }"},
    {"\t<Style id=\"QELM27\">", "\t\t\t<color>ffffaa55</color>",
     "\t\t\t\t<name>UHHH1 { Layer 27 = 20000 to 29999 ft }</name>",
     "\t\t\t\t<styleUrl>#QELM27</styleUrl>", "+135.270000,48.270000,0",
     "Not FOUND ANGLE Data! Need:1 Readed:9 in Line:19 : { trk=009 d=050.0 }"},
    {"\t<Style id=\"QELM28\">", "\t\t\t<color>ff00ff00</color>",
     "\t\t\t\t<name>UHHH1 { Layer 28 = above 30000 ft }</name>",
     "\t\t\t\t<styleUrl>#QELM28</styleUrl>", "+135.280000,48.280000,0",
     "Not FOUND ANGLE Data! Need:1 Readed:9 in Line:25 : { trk=009 d=050.0 }"},
    {"\t<Style id=\"QELM\">", "\t\t\t<color>ff00ffff</color>",
     "\t\t\t\t<name>UHHH1 { Layer 29 = all data }</name>", "\t\t\t\t<styleUrl>#QELM</styleUrl>",
     "+135.290000,48.290000,0",
     "Not FOUND ANGLE Data! Need:1 Readed:9 in Line:31 : { trk=009 d=050.0 }"},
};

TEST_F(Commands, EachLayerBoxSelectsItsLayer) {
    // Each box alone, then one pair, then all five. The rows share one window, so a tick left over
    // from the row before would show as lines too many.
    const std::set<int> rows[] = {{25}, {26}, {27}, {28}, {29}, {26, 27}, {25, 26, 27, 28, 29}};
    const fs::path input = copy("gui_five_layers.out");
    form_->chkHome->setChecked(false);
    for (const std::set<int>& ticked : rows) {
        std::string rowName;
        for (int layer : ticked)
            rowName += std::to_string(layer) + " ";
        SCOPED_TRACE(rowName);
        // Messages pile up over the runs of one window and must be cleared for the comparison at
        // the end of this row.
        dialogs_.messages.clear();
        setLayers(ticked);
        answer({qs(input), std::nullopt});

        runLayered();

        Lines expected;
        std::vector<QString> checks;
        // Two loops, because the document has the styles of all ticked layers first and their
        // bearings after them. For layers 26 and 27 the expected order is style 26, style 27, then
        // name, address and tuple of 26, then those of 27.
        for (int layer : ticked) {
            const LayerLines& l = kFiveLayers[layer - 25];
            expected.insert(expected.end(), {l.style, l.colour});
        }
        for (int layer : ticked) {
            const LayerLines& l = kFiveLayers[layer - 25];
            expected.insert(expected.end(), {l.name, l.url, l.tuple});
            checks.push_back(l.check);
        }
        Lines layerLines;
        // Keeps just the lines that tell the layers apart. "QELM" catches the style and the
        // address lines of every layer, since the numbered style names contain it as well.
        // Coordinates are recognised by their leading plus sign, which fits the eastern longitudes
        // of this input.
        for (const std::string& line : splitLines(memo()))
            if (line.find("QELM") != std::string::npos ||
                line.find("<color>") != std::string::npos ||
                line.find("{ Layer") != std::string::npos || line.starts_with("+"))
                layerLines.push_back(line);
        EXPECT_EQ(layerLines, expected);
        EXPECT_EQ(dialogs_.messages, checks);
    }
    EXPECT_TRUE(dialogs_.errors.empty());
}

// The euro sign is in Windows-1252 but not in Latin-1.
TEST_F(Commands, TypedAirportReachesKmlInUtf8) {
    const fs::path input = copy("cli_layers.out");
    const fs::path saved = work_.path() / "saved.kml";
    form_->edtAP->clear();
    typeInto(form_->edtAP, QString::fromUtf8("Z\xC3\xA9\xE2\x82\xAC"));
    answer({qs(input), qs(saved)});

    runLayered();

    // The reference was made with the designed airport, so every place where "UHHH1" stands must
    // now hold the typed text, encoded in UTF-8 both in the window and in the file.
    const std::string expected =
        replaceAll(joined(withDocumentName(golden("cli_layers_29.kml.golden"), kmlNameOf(input))),
                   "UHHH1", "Z\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(memo(), expected);
    EXPECT_EQ(readBytes(saved.string()), expected);
}

TEST_F(Commands, DataCheckQuotesTheLineReadably) {
    const fs::path input = work_.path() / "degrees.out";
    // The byte B0 is the degree sign in Windows-1252. The message must show it as a character, C2
    // B0 in the UTF-8 of the expected text, and not as a broken byte.
    work_.write("degrees.out", "{ Layer 29 = all data }\r\n$TYPE=29\r\nx trk=000 d=050.0 \xB0\r\n");
    answer({qs(input), std::nullopt});
    runLayered();
    EXPECT_TRUE(dialogs_.errors.empty());
    EXPECT_EQ(dialogs_.messages,
              std::vector<QString>{QString::fromUtf8(
                  "BAD Squence! Need { line IN:4 : x trk=000 d=050.0 \xC2\xB0 ANGLE:0")});
}

// What each command does with the answers of its dialogs.

enum class Command { RangeKml, RangeOutline, Layered };

struct CommandCase {
    const char* name;
    Command command;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

const CommandCase kCommands[] = {
    {"RangeKml", Command::RangeKml},
    {"RangeOutline", Command::RangeOutline},
    {"Layered", Command::Layered},
};

class EachCommand : public Commands, public testing::WithParamInterface<CommandCase> {
  protected:
    // Tests call this repeatedly on one window, so the format switch is clicked only if it is not
    // yet in the needed position. An unconditional click would select the other format on every
    // second call.
    void run() {
        switch (GetParam().command) {
        case Command::RangeKml:
            runRange();
            break;
        case Command::RangeOutline:
            if (form_->GE->isChecked())
                chooseOutline();
            // The home of the outline reference.
            setHome("48.5000", "135.0");
            runRange();
            break;
        case Command::Layered:
            if (!form_->GE->isChecked())
                form_->GE->click();
            runLayered();
            break;
        }
    }

    // The file goes into a subfolder of its own so that the tests can tell the input's folder from
    // the work folder. Call it once per test, because copy() does not overwrite.
    fs::path input() {
        return GetParam().command == Command::Layered ? copy("cli_layers.out", "in/cover.out")
                                                      : copy("cli_range.dat", "in/d012.dat");
    }

    // What the command shows for that input with the reference's home and a held clock.
    std::string converted(const fs::path& in) {
        // The results hold for a clock step of 0. No data folder is made in these tests, so the
        // outline names an empty folder, and the layered document depends on the path of its
        // input.
        switch (GetParam().command) {
        case Command::RangeKml:
            return readBytes(kData + "/cli_range.kml.golden");
        case Command::RangeOutline:
            return joined(withDataFolder(golden("cli_range.out.golden"), ""));
        case Command::Layered:
            return joined(withDocumentName(golden("cli_layers_29.kml.golden"), kmlNameOf(in)));
        }
        return {};
    }
};

TEST_P(EachCommand, CancelledOpenChangesNothing) {
    clock_.step = 0;
    // An earlier layered conversion leaves its name behind.
    const fs::path layered = copy("cli_layers.out");
    answer({qs(layered), std::nullopt});
    runLayered();
    // Makes sure there is a name to clear. Without it the later expectation of an empty name could
    // hold even if the command did nothing.
    ASSERT_FALSE(program::OutputFileName.isEmpty());
    form_->Memo->setPlainText(QString::fromUtf8("kept\nas typed \xC3\xA9"));
    const QString before = form_->Memo->Text();
    ASSERT_EQ(before, QString::fromUtf8("kept\r\nas typed \xC3\xA9"));
    // The layered run has left the process in the work folder. Moving elsewhere makes a change of
    // folder by the cancelled command visible.
    QDir::setCurrent(qs(wine_.path()));
    dialogs_.requests.clear();
    // Only the open dialog is answered, and the count of requests below confirms that no save
    // dialog follows a cancelled one. The output name is expected to be cleared nevertheless, by
    // all three commands.
    answer({std::nullopt});

    run();

    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(form_->Memo->Text(), before);
    EXPECT_EQ(program::OutputFileName, QString());
    EXPECT_EQ(QDir::currentPath(), qs(wine_.path()));
    EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_P(EachCommand, CancelledSaveKeepsTheTextAndWritesNothing) {
    clock_.step = 0;
    const fs::path in = input();
    answer({qs(in), std::nullopt});

    run();

    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_EQ(dialogs_.requests[1].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(memo(), converted(in));
    // Both the input's folder and the work folder above it are listed, so a file written under the
    // proposed name would be found wherever it was put.
    EXPECT_EQ(namesIn(in.parent_path()), std::set<std::string>{in.filename().string()});
    EXPECT_EQ(namesIn(work_.path()), std::set<std::string>{"in"});
    EXPECT_TRUE(dialogs_.errors.empty());
}

// The save dialog starts in the chosen file's folder, which has become the working folder.
TEST_P(EachCommand, ChosenFileFolderBecomesTheWorkingFolder) {
    clock_.step = 0;
    const fs::path in = input();
    // Starts from another folder, so that ending up in the input's folder can only come from the
    // choice in the dialog.
    QDir::setCurrent(qs(wine_.path()));
    answer({qs(in), std::nullopt});

    run();

    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_EQ(dialogs_.requests[1].initialDir, qs(in.parent_path()));
    EXPECT_EQ(QDir::currentPath(), qs(in.parent_path()));
}

// A typed name without extension gets the command's own; a relative name is in the folder
// of the chosen file.
TEST_P(EachCommand, NameWithoutExtensionGetsTheDefault) {
    clock_.step = 0;
    const fs::path in = input();
    const std::string ext = GetParam().command == Command::RangeOutline ? ".out" : ".kml";
    const fs::path elsewhere = work_.path() / "saves";
    fs::create_directories(elsewhere);
    struct Answer {
        QString typed;
        fs::path written;
    };
    // The three answers are an absolute name without extension, a relative one, which must land
    // beside the input, and one with a foreign extension. The last stays "name.txt" and does not
    // become "name.txt.kml".
    const Answer answers[] = {
        {qs(elsewhere / "name"), elsewhere / ("name" + ext)},
        {"relative", in.parent_path() / ("relative" + ext)},
        {qs(elsewhere / "name.txt"), elsewhere / "name.txt"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.typed.toStdString());
        answer({qs(in), a.typed});
        run();
        EXPECT_EQ(readBytes(a.written.string()), converted(in));
    }
    // The complete list shows that neither a bare "name" nor a doubled extension was written along
    // the way.
    EXPECT_EQ(namesIn(elsewhere), (std::set<std::string>{"name" + ext, "name.txt"}));
    EXPECT_TRUE(dialogs_.errors.empty());
}

// The most common wrong pick: a file that is no text at all, here one endless line. The
// command stops at the line bound with its error, and the window goes on as before.
TEST_P(EachCommand, EndlessLineIsRefusedAndTheWindowStaysUsable) {
    clock_.step = 0;
    const bool layered = GetParam().command == Command::Layered;
    // The device delivers zero bytes without a line end, so reading stops only because of the
    // bound of 1048576 bytes. Without that bound the command would not return.
    answer({QStringLiteral("/dev/zero")});

    run();

    ASSERT_EQ(dialogs_.requests.size(), 1u) << "a save dialog after an error";
    EXPECT_EQ(dialogs_.errors,
              std::vector<QString>{layered ? "Line 1 is longer than 1048576 bytes: not a "
                                             "layered outline file"
                                           : "Line 1 is longer than 1048576 bytes: not a range "
                                             "file"});
    // Nothing of the refused line may reach the text area. The limit of 4096 leaves room for the
    // head of a document that may already have been shown, yet is far below the bytes read.
    EXPECT_EQ(memo().find('\0'), std::string::npos);
    EXPECT_LT(memo().size(), 4096u);

    const fs::path in = input();
    answer({qs(in), qs(in.parent_path() / "saved")});
    run();
    // Errors are not cleared between the two runs, so a count of 1 means that the second run added
    // none.
    EXPECT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(memo(), converted(in));
}

INSTANTIATE_TEST_SUITE_P(Cases, EachCommand, testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// After a layered conversion the range command proposes its own date-and-time name again.
TEST_F(Commands, RangeAfterLayeredProposesTheDateName) {
    clock_.step = 0;
    const fs::path layered = copy("cli_layers.out");
    const fs::path range = copy("cli_range.dat");
    // Three runs take two answers each, an open and a cancelled save. The save requests therefore
    // stand at the indices 1, 3 and 5 checked below.
    answer({qs(layered), std::nullopt, qs(range), std::nullopt, qs(range), std::nullopt});

    runLayered();
    runRange();
    chooseOutline();
    runRange();

    ASSERT_EQ(dialogs_.requests.size(), 6u);
    EXPECT_EQ(dialogs_.requests[1].fileName, qs(work_.path() / "cli_layers.kml"));
    EXPECT_EQ(dialogs_.requests[3].fileName, "21-13-2013_14-05-33.kml");
    EXPECT_EQ(dialogs_.requests[5].fileName, "21-13-2013_14-05-33.out");
    EXPECT_EQ(program::OutputFileName, QString());
}

// Errors end the command in the error dialog; the text keeps what was appended and nothing is
// saved.

struct ErrorCase {
    const char* name;
    Command command;
    const char* fixture; ///< nullptr: the answer names a file that does not exist
    const char* lat;     ///< nullptr: the designed default stays
    const char* lon;
    std::string error;  ///< UTF-8; %1 stands for the chosen path
    const char* golden; ///< the reference whose first lines are shown; nullptr: none
    // The count must reach past the line that the test exchanges: at least three lines for an
    // outline and four for a layered document.
    std::size_t kept;
    // Lines that appear before the failing number is converted. In the 8-bit case the comment line
    // for bearing 1 is already shown when its distance "12°" is refused.
    Lines more; ///< shown after them, UTF-8
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// The counts of kept lines tell how far a command gets. A wrong home position stops it before any
// output, so nothing is shown. A missing range file leaves the 26 lines of the KML head, and with
// one good record before the bad one it is 27. The comma in a number is refused as typed, whatever
// the locale.
const ErrorCase kErrorCases[] = {
    {"CommaLatitudeKml",
     Command::RangeKml,
     "cli_range.dat",
     "48,49",
     nullptr,
     "'48,49' is not a valid floating point value",
     nullptr,
     0,
     {}},
    {"CommaLongitudeOutline",
     Command::RangeOutline,
     "cli_range.dat",
     nullptr,
     "135,06",
     "'135,06' is not a valid floating point value",
     nullptr,
     0,
     {}},
    {"CommaLatitudeLayered",
     Command::Layered,
     "cli_layers.out",
     "48,49",
     nullptr,
     "'48,49' is not a valid floating point value",
     nullptr,
     0,
     {}},
    {"BadRangeLineKml",
     Command::RangeKml,
     "cli_bad_range.dat",
     nullptr,
     nullptr,
     "'12 ' is not a valid integer value",
     "cli_range.kml.golden",
     27,
     {}},
    {"EightBitRangeLineOutline",
     Command::RangeOutline,
     "cli_bad_range_8bit.dat",
     "48.5000",
     "135.0",
     "'12\xC2\xB0' is not a valid integer value",
     "cli_range.out.golden",
     9,
     {"{               trk=1 - d= 12\xC2\xB0}"}},
    {"BinaryFileAsRangeFile",
     Command::RangeKml,
     "not_range.bin",
     nullptr,
     nullptr,
     "'\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00>"
     "\\x00\\x01\\x00\\x00\\x00\xC3\xA9t\xC3\xA9 \\x9D\\x81\xE2\x82\xAC\\x09@ABCDEFG...' is not a "
     "valid integer value",
     "cli_range.kml.golden",
     26,
     {}},
    {"MissingRangeFile",
     Command::RangeKml,
     nullptr,
     nullptr,
     nullptr,
     "Cannot open file \"%1\". No such file or directory",
     "cli_range.kml.golden",
     26,
     {}},
    {"MissingLayeredFile",
     Command::Layered,
     nullptr,
     nullptr,
     nullptr,
     "Cannot open file \"%1\". No such file or directory",
     "cli_layers_29.kml.golden",
     18,
     {}},
    {"LayeredBadDistance",
     Command::Layered,
     "layered_bad_distance.out",
     nullptr,
     nullptr,
     "'050,0' is not a valid floating point value",
     "cli_layers_29.kml.golden",
     24,
     {"+135.000000,48.500000,0"}},
};

class Errors : public Commands, public testing::WithParamInterface<ErrorCase> {
  protected:
    void run(Command command) {
        // setChecked brings the switch to the wanted state whatever it was before, but Qt emits no
        // click for it. The handler is therefore called by hand, so that the window follows the
        // switch.
        form_->GE->setChecked(command != Command::RangeOutline);
        form_->GEClick();
        if (command == Command::Layered)
            runLayered();
        else
            runRange();
    }
};

TEST_P(Errors, ShownAndTheWindowStaysUsable) {
    const ErrorCase& c = GetParam();
    clock_.step = 0;
    // The missing file has an "é" in its name, so the path quoted in the error is checked for its
    // encoding as well.
    const char* missing =
        c.command == Command::Layered ? "missing \xC3\xA9.out" : "missing \xC3\xA9.dat";
    const fs::path input =
        c.fixture ? copy(c.fixture, std::string("in/") + c.fixture) : work_.path() / "in" / missing;
    // The folder exists even if the file does not, so the missing file alone causes the error and
    // the folder can be listed afterwards.
    fs::create_directories(input.parent_path());
    if (c.lat)
        form_->edtLat->setText(c.lat);
    if (c.lon)
        form_->edtLong->setText(c.lon);
    // This text must be gone in every case, even where the command fails before it shows anything
    // of its own.
    form_->Memo->setPlainText("from before");
    answer({qs(input)});

    run(c.command);

    ASSERT_EQ(dialogs_.requests.size(), 1u) << "a save dialog after an error";
    QString error = QString::fromUtf8(c.error.c_str());
    error.replace(QStringLiteral("%1"), qs(input));
    EXPECT_EQ(dialogs_.errors, std::vector<QString>{error});
    Lines shown;
    if (c.golden) {
        // The reference is cut first and its variable line exchanged afterwards. The additional
        // lines are added last because they are no part of the reference.
        shown = firstLines(golden(c.golden), c.kept);
        if (c.command == Command::RangeOutline)
            shown = withDataFolder(shown, "");
        if (c.command == Command::Layered)
            shown = withDocumentName(shown, kmlNameOf(input));
    }
    shown.insert(shown.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(memo(), joined(shown));
    EXPECT_EQ(namesIn(input.parent_path()),
              c.fixture ? std::set<std::string>{c.fixture} : std::set<std::string>{});

    // The next command runs as if nothing had happened.
    setHome("48.49279513007906", "135.06449582576704");
    const fs::path good = copy("cli_range.dat", "good/d012.dat");
    const fs::path saved = good.parent_path() / "saved.kml";
    answer({qs(good), qs(saved)});
    run(Command::RangeKml);
    // Still the one error of the first command; the good run must not add a second.
    EXPECT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(readBytes(saved.string()), readBytes(kData + "/cli_range.kml.golden"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A target that cannot be written: the error names it, and what was there stays.

TEST_F(Commands, UnwritableTargetIsAnErrorAndKeepsWhatWasThere) {
    clock_.step = 0;
    const fs::path input = copy("cli_range.dat", "in/d012.dat");
    const fs::path notes = work_.write("notes \xC3\xA9.txt", "keep\r\n");
    // The folder's name ends in ".kml", so the dialog adds no extension and the save really meets
    // the folder.
    const fs::path folder = work_.path() / "folder.kml";
    fs::create_directories(folder);
    work_.write("folder.kml/inside.txt", "inside\r\n");
    struct Target {
        fs::path path;
        const char* reason;
    };
    // The three targets fail in different ways: a plain file used as a folder, an existing folder
    // as the file itself, and a folder that is not there. The last must not be created on the way.
    const Target targets[] = {
        {notes / "out.kml", "Not a directory"},
        {folder, "Filename refers to a directory"},
        {work_.path() / "no" / "out.kml", "No such file or directory"},
    };
    const std::set<std::string> names = namesIn(work_.path());
    for (const Target& target : targets) {
        SCOPED_TRACE(target.path.string());
        dialogs_.errors.clear();
        answer({qs(input), qs(target.path)});

        runRange();

        EXPECT_EQ(dialogs_.errors, std::vector<QString>{"Cannot create file \"" + qs(target.path) +
                                                        "\". " + target.reason});
        // The error comes after the conversion, so the complete text stays in the window and could
        // be saved elsewhere.
        EXPECT_EQ(memo(), readBytes(kData + "/cli_range.kml.golden"));
        EXPECT_EQ(namesIn(work_.path()), names);
        EXPECT_EQ(readBytes(notes.string()), "keep\r\n");
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"inside.txt"});
        EXPECT_EQ(namesIn(input.parent_path()), std::set<std::string>{"d012.dat"});
    }
}

unsigned permissionsOf(const fs::path& path) {
    // status() follows links, so for a link this is the mode of the file it leads to. The mask
    // keeps the nine permission bits and drops the special ones.
    return static_cast<unsigned>(fs::status(path).permissions()) & 0777u;
}

// The save decides as -o does: a link leads to the file it names, which is replaced in its own
// folder while the link stays; a FIFO or a device is written straight through, never replaced.

struct SaveTargetCase {
    const char* name;
    std::function<void(const fs::path& work)> make;
    const char* target;          ///< what the save dialog answers, below the work folder
    // A case sets either this or the FIFO below, and neither of them if the save has to fail.
    const char* written;         ///< the file that gets the document, below the work folder
    const char* fifo;            ///< a FIFO that gets it instead, below the work folder
    std::string reason;          ///< of the error; empty: none
    std::set<std::string> links; ///< links below the work folder that must stay links
};

TEST_F(Commands, SaveFollowsLinksAndWritesThroughAFifo) {
    clock_.step = 0;
    const fs::path input = copy("cli_range.dat", "in/d012.dat");
    // ASSERT needs a function returning void and leaves only this lambda when it fails, not the
    // test around it.
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const SaveTargetCase cases[] = {
        {"chain_of_links_to_a_file",
         [](const fs::path& w) {
             std::ofstream(w / "saved.kml") << "old\r\n";
             // Mode 0604 is unlike what a new file usually gets, so the later comparison shows
             // whether the mode was really carried over.
             fs::permissions(w / "saved.kml", static_cast<fs::perms>(0604));
             fs::create_symlink("saved.kml", w / "second.kml");
             fs::create_symlink("second.kml", w / "first.kml");
         },
         "first.kml",
         "saved.kml",
         nullptr,
         "",
         {"first.kml", "second.kml"}},
        {"link_to_nothing_yet_in_another_folder",
         [](const fs::path& w) {
             fs::create_directories(w / "maps");
             fs::create_directories(w / "links");
             // The target is relative to the folder of the link. Resolved from the working folder,
             // which is the input's folder, it would lead to a place that does not exist.
             fs::create_symlink("../maps/saved.kml", w / "links/saved.kml");
         },
         "links/saved.kml",
         "maps/saved.kml",
         nullptr,
         "",
         {"links/saved.kml"}},
        {"fifo",
         [&](const fs::path& w) { fifo(w / "saved.fifo"); },
         "saved.fifo",
         nullptr,
         "saved.fifo",
         "",
         {}},
        {"link_to_fifo",
         [&](const fs::path& w) {
             fifo(w / "saved.fifo");
             fs::create_symlink("saved.fifo", w / "link.kml");
         },
         "link.kml",
         nullptr,
         "saved.fifo",
         "",
         {"link.kml"}},
        {"loop_of_links",
         [](const fs::path& w) {
             fs::create_symlink("second.kml", w / "first.kml");
             fs::create_symlink("first.kml", w / "second.kml");
         },
         "first.kml",
         nullptr,
         nullptr,
         "Too many levels of symbolic links",
         {"first.kml", "second.kml"}},
    };
    const std::string document = readBytes(kData + "/cli_range.kml.golden");
    for (const SaveTargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh folder, apart from the fixture's work_, which holds just the
        // input. The listing at the end can then account for each entry.
        const ScratchDir work("save_target");
        c.make(work.path());
        const fs::path target = work.path() / c.target;
        // The mode is read before the save, as the save may replace the file. For a file that does
        // not exist yet 0644 is expected, which is 0666 under the common umask 022; the test
        // assumes that umask.
        const unsigned mode = c.written && fs::exists(work.path() / c.written)
                                  ? permissionsOf(work.path() / c.written)
                                  : 0644u;
        // The reader must be there before the command runs, because opening a FIFO for writing
        // normally waits until someone reads. It is optional since most cases have no FIFO.
        std::optional<FifoReader> reader;
        if (c.fifo)
            reader.emplace(work.path() / c.fifo);
        dialogs_.errors.clear();
        answer({qs(input), qs(target)});

        runRange();

        const std::vector<std::string> documents =
            reader ? reader->stop() : std::vector<std::string>{};
        if (c.reason.empty())
            EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
        else
            EXPECT_EQ(dialogs_.errors, std::vector<QString>{"Cannot create file \"" + qs(target) +
                                                            "\". " + qs(c.reason)});
        EXPECT_EQ(memo(), document);
        if (c.written) {
            EXPECT_EQ(readBytes((work.path() / c.written).string()), document);
            EXPECT_EQ(permissionsOf(work.path() / c.written), mode);
        }
        if (c.fifo) {
            // Exactly one document is expected, so neither a first attempt that was broken off nor
            // a second writing goes unnoticed.
            EXPECT_EQ(documents, std::vector<std::string>{document});
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(work.path() / c.fifo)));
        }
        for (const std::string& link : c.links)
            EXPECT_TRUE(fs::is_symlink(work.path() / link)) << link;
        // Nothing left beside either: no temporary file, no replaced link.
        for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
            const std::string name = entry.path().lexically_relative(work.path()).string();
            // symlink_status looks at the entry itself. With status() a link to a folder would
            // pass as a folder and escape the check.
            EXPECT_TRUE(fs::is_directory(entry.symlink_status()) || c.links.count(name) ||
                        (c.written && name == c.written) || (c.fifo && name == c.fifo))
                << name;
        }
    }
}

// Nodes made by the test in its own folder with the numbers of /dev/null and /dev/full, and a
// block device of major 0, which no driver has; the real ones are never named.
TEST_F(Commands, SaveWritesThroughACharacterDeviceAndRefusesABlockDevice) {
    clock_.step = 0;
    const fs::path input = copy("cli_range.dat", "in/d012.dat");
    struct Case {
        const char* name;
        mode_t type;
        unsigned major;
        unsigned minor;
        const char* reason; ///< of the error; nullptr: none
    };
    const Case cases[] = {
        {"null", S_IFCHR, 1, 3, nullptr},
        {"full", S_IFCHR, 1, 7, "No space left on device"},
        {"block", S_IFBLK, 0, 0, "Is a block device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named with the extension, which the save dialog would add otherwise.
        const fs::path node = work_.path() / (std::string(c.name) + ".kml");
        // The helper returns the reason if the node cannot be made, which usually takes special
        // rights. The test is then skipped as a whole, since the remaining nodes need the same.
        const std::string why = makeDeviceNode(node, c.type, c.major, c.minor, 0620);
        if (!why.empty())
            GTEST_SKIP() << why;
        // Listed after the node was made, so that the node itself belongs to the names expected
        // afterwards.
        const std::set<std::string> names = namesIn(work_.path());
        dialogs_.errors.clear();
        answer({qs(input), qs(node)});

        runRange();

        if (c.reason)
            EXPECT_EQ(dialogs_.errors,
                      std::vector<QString>{"Cannot create file \"" + qs(node) + "\". " + c.reason});
        else
            EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front().toStdString();
        struct stat st {};
        // lstat describes the node itself. Type, permission bits and device number must all be
        // unchanged; a save that put a regular file in its place would differ in the type.
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(st.st_mode & 07777, 0620u);
        EXPECT_EQ(st.st_rdev, makedev(c.major, c.minor));
        EXPECT_EQ(namesIn(work_.path()), names);
    }
}

// A new file is made as the user's umask says, a replaced one keeps its own permissions;
// a temporary file's private ones must not show through either way.
TEST_F(Commands, SavedFilesTakeTheUsualPermissions) {
    // The umask belongs to the whole process, so it is put back when the test ends, also when it
    // ends early. umask() returns the previous value, which is how the member obtains it. With 027
    // a new file gets 0666 without those bits, that is 0640.
    struct ScopedUmask {
        mode_t old = ::umask(027);
        ~ScopedUmask() { ::umask(old); }
    } mask;
    clock_.step = 0;
    const fs::path input = copy("cli_range.dat", "in/d012.dat");
    const fs::path created = work_.path() / "new.kml";
    const fs::path replaced = work_.write("old.kml", "old\r\n");
    // The mode is set explicitly because the umask is already in force when the file is made. The
    // replaced file must come out with 0604 and not with the 0640 of a new one.
    fs::permissions(replaced, static_cast<fs::perms>(0604));
    answer({qs(input), qs(created), qs(input), qs(replaced)});

    runRange();
    runRange();

    EXPECT_TRUE(dialogs_.errors.empty());
    const std::string expected = readBytes(kData + "/cli_range.kml.golden");
    EXPECT_EQ(readBytes(created.string()), expected);
    EXPECT_EQ(readBytes(replaced.string()), expected);
    EXPECT_EQ(permissionsOf(created), 0640u);
    EXPECT_EQ(permissionsOf(replaced), 0604u);
    EXPECT_EQ(namesIn(work_.path()), (std::set<std::string>{"in", "new.kml", "old.kml"}));
}

// A long range file: the text area takes the whole text in one go and saves all of it.

TEST_F(Commands, LargeRangeFileFillsTheTextAreaAtOnce) {
    constexpr int kRecords = 100000;
    std::string bytes;
    for (int k = 0; k < kRecords; ++k)
        bytes += "100\r\n";
    const fs::path input = work_.path() / "d012.dat";
    work_.write("d012.dat", bytes);
    struct Mode {
        const char* name;
        bool kml;
        qsizetype lines; ///< lines of the document
    };
    // Head and tail of the references around their four records.
    const Mode modes[] = {{"kml", true, 33 + kRecords}, {"out", false, 9 + 2 * kRecords}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Sets the state and calls the handler, as setChecked alone emits no click.
        form_->GE->setChecked(mode.kml);
        form_->GEClick();
        const fs::path saved = work_.path() / (std::string("saved.") + mode.name);
        answer({qs(input), qs(saved)});
        int changes = 0;
        // The connection is kept so that it can be cut at the end of the pass: the lambda refers
        // to a counter that exists only within this one.
        const auto counter =
            QObject::connect(form_->Memo, &QPlainTextEdit::textChanged, [&changes] { ++changes; });

        runRange();

        QObject::disconnect(counter);
        EXPECT_TRUE(dialogs_.errors.empty());
        // The last line end opens an empty block.
        EXPECT_EQ(form_->Memo->blockCount(), mode.lines + 1);
        // A line at a time would change the text once per line.
        EXPECT_LE(changes, 2);
        const std::string written = readBytes(saved.string());
        EXPECT_EQ(splitLines(written).size(), static_cast<std::size_t>(mode.lines));
        // The bytes can be compared with the text in both formats because these documents hold
        // nothing beyond ASCII, which UTF-8 and Windows-1252 encode alike.
        EXPECT_EQ(written, memo());
    }
}

} // namespace
} // namespace rangeconv
