// End-to-end tests of the rangeconv binary: it is run as a user runs it, and its standard
// output, standard error, exit status and written files are compared byte for byte.

#include "coverage/geodesy.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

// The build passes the fixtures' folder as a string macro. run() makes it the working folder by
// default, so that cases can name an input as plain "cli_range.dat" and the messages they expect
// carry that short name, not a path that differs between machines.
const fs::path kData = RANGECONV_TEST_DATA;

// Given as --time wherever a document carries a stamp, so that its bytes do not depend on the
// clock. The KML and SVG reference files of cli_range.dat hold this very moment, so changing it
// means making them again. The outline's reference file was made for another time, which its cases
// spell out.
constexpr const char* kFixedTime = "2013-06-21T14:05:33";
// The last line on standard error after a usage error. expectUsageError() compares it as the end
// of the text, line end included, so nothing may follow it.
constexpr const char* kUsageEnd = "Try 'rangeconv --help' for more information.\n";
// What the data checks print for cli_layers.out when its layers 25 and 29 are both converted:
// first the report on layer 25, then the one on layer 29. The texts are compared byte for byte,
// spelling and blanks included, so they have to change together with the converter's messages.
constexpr const char* kLayerChecks =
    "rangeconv: cli_layers.out: BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } ANGLE:0\n"
    "rangeconv: cli_layers.out: Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
    "{ trk=005 d=225.0 }\n";
// The second report alone. It is what a run prints when layer 29 is converted without layer 25, as
// happens when "layers" is given no --layers. With an empty list neither report appears.
constexpr const char* kAngleCheck = "rangeconv: cli_layers.out: Not FOUND ANGLE Data! Need:3 "
                                    "Readed:5 in Line:14 : { trk=005 d=225.0 }\n";

// Reads the whole file as bytes, so that CR LF line ends and 8-bit characters reach the
// comparisons unchanged. A file that cannot be opened gives an empty string and no failure of its
// own; the mistake shows in the comparison that uses the text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The permission bits with set-user-ID, set-group-ID and the sticky bit, without the file type.
// Links are followed. A failed stat gives 0, which is none of the modes the tests expect, so a
// missing file fails the caller's comparison.
mode_t permissionsOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The text with its one occurrence of from replaced by to; none fails the current test.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    // find() stops at the first occurrence and just that one is replaced. A text that occurs twice
    // takes two nested calls: the inner one changes the first occurrence, so the outer one finds
    // the second. The SVG case for standard input does this with the name in the title and in the
    // heading.
    const std::size_t at = text.find(from);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns a string. The text then comes back unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text split into CR LF lines, each kept with its line end.
std::vector<std::string> linesOf(const std::string& text) {
    // Joined together, the pieces give back the text, so comparing two lists of lines is as strict
    // as comparing the texts and points at the line that differs. An empty text has no lines. A
    // lone LF does not end a line; it stays inside its piece.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Steps over the two bytes of CR LF, or to the end of the text when the last line has
        // none. For "a\r\nb", end is 1 and next is 3, which gives "a\r\n"; the second round finds
        // no line end, next is 4, and "b" is kept as it is.
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

using Result = testing_support::ProgramRun;
using testing_support::namesIn;
using testing_support::pollUntil;
using testing_support::RunSettings;
using testing_support::writeBytes;

// Gives each test a fresh scratch folder with an empty work folder inside. The captured output
// goes to the scratch folder and the tests put their files into work, so a listing of work shows
// what the converter left there, stray temporary files included.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        // mkdtemp() writes the folder's real name over the six X characters, so it needs a buffer
        // of its own that it may change. The path is therefore kept in a std::string that is not
        // const.
        std::string pattern = (fs::temp_directory_path() / "cli_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set after mkdtemp() has succeeded, and not before. An empty scratch_ tells TearDown()
        // that there is no folder to remove.
        scratch_ = pattern;
        work_ = scratch_ / "work";
        fs::create_directory(work_);
    }

    // GoogleTest calls this even when SetUp() ended early on a failed assertion, hence the check.
    // Removing scratch_ takes work_ with it.
    void TearDown() override {
        if (!scratch_.empty())
            fs::remove_all(scratch_);
    }

    // In the fixtures' folder unless the settings say otherwise.
    Result run(const std::vector<std::string>& args, RunSettings settings = {}) {
        // The settings are this method's own copy, so filling in the folder does not reach the
        // caller. Whatever the caller put into captures is replaced by the scratch folder, so
        // successive runs in a test share it and a Result has to be used for its texts, not the
        // files behind them.
        if (settings.cwd.empty())
            settings.cwd = kData;
        settings.captures = scratch_;
        return testing_support::runProgram(binary_, args, settings);
    }

    // Settings for start() and for the waitForProgram() call that belongs to it. Both get the same
    // captures folder, so that the output of the started process is looked for where it was sent.
    RunSettings settingsIn(const fs::path& cwd, int stdinFd = -1) const {
        RunSettings settings;
        settings.cwd = cwd;
        settings.captures = scratch_;
        settings.stdinFd = stdinFd;
        return settings;
    }

    // Starts the converter as run() does but returns at once. Its standard input is stdinFd,
    // which must be close-on-exec, or /dev/null for -1.
    pid_t start(const std::vector<std::string>& args, const fs::path& cwd, int stdinFd = -1) {
        // The returned process is the caller's to reap, with waitForProgram() or waitpid(). Until
        // then it may still be reading its input, which the tests that stop it halfway rely on.
        return testing_support::startProgram(binary_, args, settingsIn(cwd, stdinFd));
    }

    // Runs the converter in the fixtures' folder with the file as its standard input: open
    // on it, or, throughPipe, written by the test into a pipe, which cannot seek.
    Result runWithStdin(const std::vector<std::string>& args, const fs::path& file,
                        bool throughPipe) {
        // fds[0] becomes the converter's standard input in both cases. fds[1] is the writing end
        // of the pipe and stays -1 when the fixture itself is opened.
        int fds[2] = {-1, -1};
        if (throughPipe) {
            // Close-on-exec matters most for the writing end. A converter that inherited it would
            // hold its own input open and wait for an end of file that could not come.
            EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        } else {
            fds[0] = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(fds[0], 0) << file;
        }
        // The test's copy of the reading end is closed straight after the start. From then on the
        // converter holds the reading end, so if it exits early the writes below fail with EPIPE
        // instead of waiting on a full pipe.
        const pid_t pid = start(args, kData, fds[0]);
        ::close(fds[0]);
        if (throughPipe) {
            // A converter that stops reading early must not take the test down with SIGPIPE.
            struct sigaction ignore {};
            struct sigaction previous {};
            // The signal is ignored after the converter has been started. An ignored signal stays
            // ignored across exec, so doing it earlier would have the converter run with SIGPIPE
            // ignored as well. The setting belongs to the whole test process, which is why the
            // previous one is put back after the writing.
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
            const std::string bytes = readFile(file);
            // write() may take part of the bytes, so the loop goes on from where the last one
            // stopped. An interrupted call is tried again. On another error, such as EPIPE from a
            // converter that stopped reading, the rest is dropped, and the exit status and output
            // tell the test what happened.
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
            ::sigaction(SIGPIPE, &previous, nullptr);
        }
        // In the pipe case the writing end has been closed by now, and that close is the end of
        // file the converter reads up to. Waiting before it would leave the converter and the test
        // waiting for each other.
        return testing_support::waitForProgram(pid, settingsIn(kData));
    }

    fs::path binary_;
    fs::path scratch_; // captures of stdout and stderr
    fs::path work_;    // a folder of the test's own, empty at the start
};

// Usage errors give their message line, then the synopsis and a pointer to --help.
void expectUsageError(const Result& r, const std::string& message) {
    // Status 2 stands for a command line that cannot be run, in contrast to 1 for a conversion
    // that failed. CliFailureTest chooses its checks by this number.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The head runs into the first synopsis line, so the message has to be followed at once by the
    // usage text. The blanks after "kml" are part of the comparison, as the synopsis is set in
    // columns.
    const std::string head = message + "\nusage: rangeconv kml    RANGE_FILE ";
    // Cutting the actual text to the length of the expected one lets a failure show the two side
    // by side. A shorter text is simply taken whole.
    EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
    EXPECT_TRUE(r.err.ends_with(kUsageEnd)) << r.err;
}

// Documents compared with reference files made for a fixed time and checked by hand.

struct GoldenCase {
    // Also becomes the last part of the test's name through the lambda given to the suite.
    // GoogleTest takes letters, digits and underscores there, and two cases of one suite may not
    // share a name.
    const char* name;
    std::vector<std::string> args;
    const char* golden;
    // The whole of standard error, not a part of it. An empty string therefore says that the run
    // must print no message.
    std::string err;
};

// GoogleTest finds this function by the type's namespace and uses it to show the parameter.
// Without it the parameter would be printed as the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture with the parameter, so that run() and the scratch folder are there for each
// case. The suites Documents and Maps both feed the one test below.
class CliGoldenTest : public CliTest, public ::testing::WithParamInterface<GoldenCase> {};

// The document is taken from standard output and compared as bytes with the reference file. Line
// ends, number formats and encoding are thus all fixed by the golden files.
TEST_P(CliGoldenTest, WritesTheReferenceDocument) {
    const GoldenCase& c = GetParam();
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, readFile(kData / c.golden));
}

// Several cases share a golden file because they ask for the same thing in other words. "--lat
// 48.5000" and "--lat=48.5000" must give one outline, "29,25,29" the same document as "25,29", and
// an input after "--" the same KML as one before the options. A changed golden file therefore
// touches more than one case.
INSTANTIATE_TEST_SUITE_P(
    Documents, CliGoldenTest,
    ::testing::Values(GoldenCase{"kml_default_home",
                                 {"kml", "cli_range.dat", "--time", kFixedTime},
                                 "cli_range.kml.golden",
                                 ""},
                      GoldenCase{"outline_typed_home",
                                 {"out", "cli_range.dat", "--lat", "48.5000", "--lon", "135.0",
                                  "--dir", "C:\\RadarBox\\Data", "--time", "2013-06-21T09:05:03"},
                                 "cli_range.out.golden",
                                 ""},
                      GoldenCase{"outline_options_with_equals",
                                 {"out", "--lat=48.5000", "--lon=135.0", "--dir=C:\\RadarBox\\Data",
                                  "--time=2013-06-21T09:05:03", "cli_range.dat"},
                                 "cli_range.out.golden",
                                 ""},
                      GoldenCase{"layers_default_is_29",
                                 {"layers", "cli_layers.out"},
                                 "cli_layers_29.kml.golden",
                                 kAngleCheck},
                      GoldenCase{"layers_25_and_29_with_data_checks",
                                 {"layers", "cli_layers.out", "--layers", "25,29"},
                                 "cli_layers.kml.golden",
                                 kLayerChecks},
                      GoldenCase{"layers_order_and_repeats_irrelevant",
                                 {"layers", "cli_layers.out", "--layers", "29,25,29"},
                                 "cli_layers.kml.golden",
                                 kLayerChecks},
                      GoldenCase{"layers_writes_a_western_longitude_as_a_number",
                                 {"layers", "layered_west.out"},
                                 "layered_west.kml.golden",
                                 ""},
                      GoldenCase{"layers_empty_list_is_none",
                                 {"layers", "cli_layers.out", "--layers", "", "--no-home",
                                  "--airport", "XYZ"},
                                 "cli_layers_none.kml.golden",
                                 ""},
                      GoldenCase{"input_after_double_dash",
                                 {"kml", "--time", kFixedTime, "--", "cli_range.dat"},
                                 "cli_range.kml.golden",
                                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The maps of the small fixtures, each input kind once. The stations are where the fixtures'
// receivers stand: the range file's and the layered file's home, Frankfurt for readsb,
// Heathrow for Virtual Radar Server; heywhatsthat names its own.
INSTANTIATE_TEST_SUITE_P(
    Maps, CliGoldenTest,
    ::testing::Values(
        GoldenCase{"geojson_of_a_range_file",
                   {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0"},
                   "cli_range.geojson.golden",
                   ""},
        GoldenCase{
            "flat_is_the_default_projection",
            {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--projection", "flat"},
            "cli_range.geojson.golden",
            ""},
        GoldenCase{
            "svg_of_a_range_file",
            {"svg", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--time", kFixedTime},
            "cli_range.svg.golden",
            ""},
        GoldenCase{"stats_of_a_range_file",
                   {"stats", "cli_range.dat", "--lat", "48.5", "--lon", "135.0"},
                   "cli_range.stats.golden",
                   ""},
        GoldenCase{"stats_of_a_layered_file_after_its_data_checks",
                   {"stats", "cli_layers.out", "--lat", "48.49279513007906", "--lon",
                    "135.06449582576704"},
                   "cli_layers.stats.golden",
                   kLayerChecks},
        GoldenCase{"stats_of_a_layered_file_west_of_greenwich",
                   {"stats", "layered_west.out", "--lat", "44.427", "--lon", "-79.426"},
                   "layered_west.stats.golden",
                   ""},
        GoldenCase{"stats_json_of_a_readsb_outline",
                   {"stats", "readsb_outline.json", "--lat", "50.0", "--lon", "8.5", "--json"},
                   "readsb_outline.stats.json.golden",
                   ""},
        GoldenCase{
            "stats_counts_the_bearings_not_the_points",
            {"stats", "readsb_outline_shared_bearings.json", "--lat", "50.0", "--lon", "8.5"},
            "readsb_outline_shared_bearings.stats.golden",
            ""},
        GoldenCase{"geojson_of_a_vrs_polar_plot",
                   {"geojson", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45"},
                   "vrs_polar_plot.geojson.golden",
                   ""},
        GoldenCase{"every_layer_ticked_keeps_the_files_order",
                   {"geojson", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45",
                    "--layers", "29,28,27,26,25"},
                   "vrs_polar_plot.geojson.golden",
                   ""},
        GoldenCase{"geojson_of_heywhatsthat_around_its_own_station",
                   {"geojson", "heywhatsthat_upintheair.json"},
                   "heywhatsthat_upintheair.geojson.golden",
                   ""},
        GoldenCase{"heywhatsthat_station_wins_over_the_typed_one",
                   {"geojson", "heywhatsthat_upintheair.json", "--lat", "10", "--lon", "20"},
                   "heywhatsthat_upintheair.geojson.golden",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The range diagram's title names the input by its last name, however it is reached.
TEST_F(CliTest, SvgTitleNamesTheInputByItsLastName) {
    // This reference was made with the bare name as input. Equality with it shows that no part of
    // the folder gets into the SVG. The runs start in the empty work folder, where the bare name
    // would not be found, so the full path is really what leads to the file.
    const std::string golden = readFile(kData / "cli_range.svg.golden");
    for (const std::string& path :
         {(kData / "cli_range.dat").string(), (kData / "." / "cli_range.dat").string()}) {
        SCOPED_TRACE(path);
        const Result r = run({"svg", path, "--lat", "48.5", "--lon", "135.0", "--time", kFixedTime},
                             settingsIn(work_));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, golden);
    }
}

// --no-home removes the home lines and nothing else.

struct NoHomeCase {
    // One document that has a golden file with home. The expected text is not stored a second
    // time: it is that golden file with the lines first to first + count - 1 cut out.
    const char* name;
    std::vector<std::string> args;
    const char* golden; // the same document with home
    std::size_t first;  // 1-based number of the first home line
    std::size_t count;
};

TEST_F(CliTest, NoHomeLeavesOutExactlyTheHomeLines) {
    const NoHomeCase cases[] = {
        {"kml", {"kml", "cli_range.dat", "--time", kFixedTime}, "cli_range.kml.golden", 13, 8},
        {"outline",
         {"out", "cli_range.dat", "--lat", "48.5000", "--lon", "135.0", "--dir",
          "C:\\RadarBox\\Data", "--time", "2013-06-21T09:05:03"},
         "cli_range.out.golden",
         2,
         1},
        {"layers", {"layers", "cli_layers.out"}, "cli_layers_29.kml.golden", 11, 8},
    };
    for (const NoHomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so the option is added to a copy. It comes last, after the input
        // file, where options are taken as well.
        std::vector<std::string> args = c.args;
        args.push_back("--no-home");
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        std::vector<std::string> expected = linesOf(readFile(kData / c.golden));
        // Makes sure that the range to erase lies within the document. For the KML case first is
        // 13 and count is 8, so at least 20 lines are needed; with fewer, the iterators below
        // would point past the end.
        ASSERT_GE(expected.size(), c.first - 1 + c.count);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.first - 1),
                       expected.begin() + static_cast<std::ptrdiff_t>(c.first - 1 + c.count));
        EXPECT_EQ(linesOf(r.out), expected);
    }
}

// Exit status and standard error of runs that fail.

struct FailureCase {
    // A run that must fail, with all that can be seen of it from outside. The suites Usage and
    // MapUsage hold the cases with status 2, Conversion those with status 1.
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;        // the first line of stderr, without its line end
    // A conversion that fails on the way leaves on standard output what it had written up to then,
    // and this is the end of it. It is not looked at for status 2, where expectUsageError() asks
    // for an empty output in any case.
    const char* stdoutEndsWith; // nullptr: nothing may be written
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

// Usage errors print more than their message, namely the synopsis and the pointer to --help, so
// they have a check of their own. For status 1 the message line must be the whole of standard
// error.
TEST_P(CliFailureTest, ReportsTheFailure) {
    const FailureCase& c = GetParam();
    const Result r = run(c.args);
    if (c.exitCode == 2) {
        expectUsageError(r, c.message);
        return;
    }
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.message + "\n");
    if (c.stdoutEndsWith)
        EXPECT_TRUE(r.out.ends_with(c.stdoutEndsWith)) << r.out;
    else
        EXPECT_EQ(r.out, "");
}

// The end of the message for a refused --time; the value in quotes goes before it. The cases put
// the first part into a std::string because a string literal and a pointer cannot be joined with a
// plus sign.
const char* const kBadTime = " is not a valid time YYYY-MM-DDTHH:MM:SS";

// Many cases sit right beside a limit: layers 24 and 30 around 25 to 29, hour 24, minute and
// second 60, month 13, day 0. 1900 was no leap year, as it divides by 100 but not by 400, so its
// February 29 is refused. "25,,29" and "29," both hold an empty item, reported as ''. An entirely
// empty list is another matter: it is valid and ticks no layer.
INSTANTIATE_TEST_SUITE_P(
    Usage, CliFailureTest,
    ::testing::Values(
        FailureCase{"no_command", {}, 2, "rangeconv: missing command", nullptr},
        FailureCase{"unknown_command",
                    {"convert", "cli_range.dat"},
                    2,
                    "rangeconv: unknown command 'convert'",
                    nullptr},
        FailureCase{"missing_input", {"kml"}, 2, "rangeconv: missing input file", nullptr},
        FailureCase{"missing_input_after_options",
                    {"layers", "--layers", "25"},
                    2,
                    "rangeconv: missing input file",
                    nullptr},
        FailureCase{"second_input",
                    {"kml", "cli_range.dat", "other.dat"},
                    2,
                    "rangeconv: unexpected argument 'other.dat'",
                    nullptr},
        FailureCase{"unknown_option",
                    {"kml", "cli_range.dat", "--latitude", "48"},
                    2,
                    "rangeconv: unknown option '--latitude'",
                    nullptr},
        FailureCase{"dir_is_for_outline_only",
                    {"kml", "cli_range.dat", "--dir", "C:\\Data"},
                    2,
                    "rangeconv: option '--dir' is not valid for command 'kml'",
                    nullptr},
        FailureCase{"layers_document_has_no_time",
                    {"layers", "cli_layers.out", "--time", kFixedTime},
                    2,
                    "rangeconv: option '--time' is not valid for command 'layers'",
                    nullptr},
        FailureCase{"layer_list_is_for_layers_only",
                    {"out", "cli_range.dat", "--layers", "29"},
                    2,
                    "rangeconv: option '--layers' is not valid for command 'out'",
                    nullptr},
        FailureCase{"airport_is_for_layers_only",
                    {"kml", "cli_range.dat", "--airport", "UHHH1"},
                    2,
                    "rangeconv: option '--airport' is not valid for command 'kml'",
                    nullptr},
        FailureCase{"missing_value",
                    {"kml", "cli_range.dat", "--time"},
                    2,
                    "rangeconv: option '--time' needs a value",
                    nullptr},
        FailureCase{"flag_with_value",
                    {"kml", "cli_range.dat", "--no-home=yes"},
                    2,
                    "rangeconv: option '--no-home' takes no value",
                    nullptr},
        FailureCase{"empty_output_name",
                    {"kml", "cli_range.dat", "-o", ""},
                    2,
                    "rangeconv: -o: the output file name is empty",
                    nullptr},
        FailureCase{"layer_30",
                    {"layers", "cli_layers.out", "--layers", "25,30"},
                    2,
                    "rangeconv: --layers: '30' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_24",
                    {"layers", "cli_layers.out", "--layers", "24"},
                    2,
                    "rangeconv: --layers: '24' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_empty_item",
                    {"layers", "cli_layers.out", "--layers", "25,,29"},
                    2,
                    "rangeconv: --layers: '' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_trailing_comma",
                    {"layers", "cli_layers.out", "--layers", "29,"},
                    2,
                    "rangeconv: --layers: '' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_with_blank",
                    {"layers", "cli_layers.out", "--layers", "25, 29"},
                    2,
                    "rangeconv: --layers: ' 29' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_with_plus",
                    {"layers", "cli_layers.out", "--layers", "+25"},
                    2,
                    "rangeconv: --layers: '+25' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"layer_word",
                    {"layers", "cli_layers.out", "--layers", "all"},
                    2,
                    "rangeconv: --layers: 'all' is not a layer 25 to 29",
                    nullptr},
        FailureCase{"time_february_29_of_a_common_year",
                    {"kml", "cli_range.dat", "--time", "2013-02-29T12:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-02-29T12:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_february_29_of_1900",
                    {"kml", "cli_range.dat", "--time", "1900-02-29T12:00:00"},
                    2,
                    std::string("rangeconv: --time: '1900-02-29T12:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_april_31",
                    {"kml", "cli_range.dat", "--time", "2013-04-31T12:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-04-31T12:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_month_13",
                    {"out", "cli_range.dat", "--time", "2013-13-01T12:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-13-01T12:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_day_0",
                    {"out", "cli_range.dat", "--time", "2013-06-00T12:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-06-00T12:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_hour_24",
                    {"kml", "cli_range.dat", "--time", "2013-06-21T24:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T24:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_minute_60",
                    {"kml", "cli_range.dat", "--time", "2013-06-21T14:60:00"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T14:60:00'") + kBadTime,
                    nullptr},
        FailureCase{"time_second_60",
                    {"kml", "cli_range.dat", "--time", "2013-06-21T14:05:60"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T14:05:60'") + kBadTime,
                    nullptr},
        FailureCase{"time_without_seconds",
                    {"kml", "cli_range.dat", "--time", "2013-06-21T14:05"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T14:05'") + kBadTime,
                    nullptr},
        FailureCase{"time_with_blank_separator",
                    {"kml", "cli_range.dat", "--time", "2013-06-21 14:05:33"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21 14:05:33'") + kBadTime,
                    nullptr},
        FailureCase{"time_with_sign",
                    {"kml", "cli_range.dat", "--time", "2013-06-21T14:05:+3"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T14:05:+3'") + kBadTime,
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases fix the order of the checks. An option that does not fit the command, or a bad layer,
// is reported even though the station is missing too. Half a station is reported before its number
// is read, so "--lon 135,0" alone gives the message about the pair. A number outside its range is
// a usage error with status 2, while text that is no number fails with status 1 in the suite
// below.
INSTANTIATE_TEST_SUITE_P(
    MapUsage, CliFailureTest,
    ::testing::Values(
        FailureCase{"station_missing_for_a_range_file",
                    {"geojson", "cli_range.dat"},
                    2,
                    "rangeconv: a range file needs the station: give --lat and --lon",
                    nullptr},
        FailureCase{"station_missing_for_a_layered_file",
                    {"svg", "cli_layers.out", "--time", kFixedTime},
                    2,
                    "rangeconv: a layered outline file needs the station: give --lat and --lon",
                    nullptr},
        FailureCase{"station_missing_for_readsb",
                    {"stats", "readsb_outline_old.json"},
                    2,
                    "rangeconv: a readsb outline needs the station: give --lat and --lon",
                    nullptr},
        FailureCase{"station_missing_for_vrs",
                    {"geojson", "vrs_polar_plot.json", "--layers", "29"},
                    2,
                    "rangeconv: a Virtual Radar Server polar plot needs the station: give --lat "
                    "and --lon",
                    nullptr},
        FailureCase{"station_missing_on_standard_input",
                    {"stats", "-", "--json"},
                    2,
                    "rangeconv: a range file needs the station: give --lat and --lon",
                    nullptr},
        FailureCase{"latitude_without_longitude",
                    {"geojson", "cli_range.dat", "--lat", "48.5"},
                    2,
                    "rangeconv: --lat and --lon go together: give both, or neither",
                    nullptr},
        FailureCase{"longitude_without_latitude",
                    {"svg", "readsb_outline.json", "--lon", "8.5"},
                    2,
                    "rangeconv: --lat and --lon go together: give both, or neither",
                    nullptr},
        FailureCase{"half_a_station_where_the_file_names_its_own",
                    {"stats", "heywhatsthat_upintheair.json", "--lat", "48.5"},
                    2,
                    "rangeconv: --lat and --lon go together: give both, or neither",
                    nullptr},
        FailureCase{"half_a_station_before_its_bad_number",
                    {"stats", "cli_range.dat", "--lon", "135,0"},
                    2,
                    "rangeconv: --lat and --lon go together: give both, or neither",
                    nullptr},
        FailureCase{"station_beyond_the_pole",
                    {"geojson", "readsb_outline.json", "--lat", "90.5", "--lon", "8.5"},
                    2,
                    "rangeconv: the station's latitude 90.5 is outside [-90, 90]",
                    nullptr},
        FailureCase{"station_beyond_the_antimeridian",
                    {"stats", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-180.5"},
                    2,
                    "rangeconv: the station's longitude -180.5 is outside [-180, 180]",
                    nullptr},
        FailureCase{"projection_unknown",
                    {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--projection",
                     "round"},
                    2,
                    "rangeconv: --projection: 'round' is not flat or geodesic",
                    nullptr},
        FailureCase{"projection_unknown_for_kml",
                    {"kml", "cli_range.dat", "--projection", "round"},
                    2,
                    "rangeconv: --projection: 'round' is not flat or geodesic",
                    nullptr},
        FailureCase{"projection_in_capitals",
                    {"out", "cli_range.dat", "--projection=Geodesic"},
                    2,
                    "rangeconv: --projection: 'Geodesic' is not flat or geodesic",
                    nullptr},
        FailureCase{
            "projection_empty",
            {"stats", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--projection", ""},
            2,
            "rangeconv: --projection: '' is not flat or geodesic",
            nullptr},
        FailureCase{"projection_is_not_for_layers",
                    {"layers", "cli_layers.out", "--projection", "flat"},
                    2,
                    "rangeconv: option '--projection' is not valid for command 'layers'",
                    nullptr},
        FailureCase{"json_is_for_stats_only",
                    {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--json"},
                    2,
                    "rangeconv: option '--json' is not valid for command 'geojson'",
                    nullptr},
        FailureCase{"json_takes_no_value",
                    {"stats", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--json=yes"},
                    2,
                    "rangeconv: option '--json' takes no value",
                    nullptr},
        FailureCase{"no_home_is_for_the_classic_documents",
                    {"svg", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--no-home"},
                    2,
                    "rangeconv: option '--no-home' is not valid for command 'svg'",
                    nullptr},
        FailureCase{"geojson_has_no_time",
                    {"geojson", "cli_range.dat", "--time", kFixedTime},
                    2,
                    "rangeconv: option '--time' is not valid for command 'geojson'",
                    nullptr},
        FailureCase{"stats_have_no_time",
                    {"stats", "cli_range.dat", "--time", kFixedTime},
                    2,
                    "rangeconv: option '--time' is not valid for command 'stats'",
                    nullptr},
        FailureCase{"svg_names_no_airport",
                    {"svg", "cli_range.dat", "--airport", "UHHH1"},
                    2,
                    "rangeconv: option '--airport' is not valid for command 'svg'",
                    nullptr},
        FailureCase{"stats_name_no_folder",
                    {"stats", "cli_range.dat", "--dir", "C:\\Data"},
                    2,
                    "rangeconv: option '--dir' is not valid for command 'stats'",
                    nullptr},
        FailureCase{"svg_time_out_of_range",
                    {"svg", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--time",
                     "2013-06-21T24:00:00"},
                    2,
                    std::string("rangeconv: --time: '2013-06-21T24:00:00'") + kBadTime,
                    nullptr},
        FailureCase{"map_layer_30",
                    {"stats", "vrs_polar_plot.json", "--layers", "29,30"},
                    2,
                    "rangeconv: --layers: '30' is not a layer 25 to 29",
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected ends show how far each document got. After a bad range line the KML ends with the
// last good position; the outline ends with the comment that echoes the bad line, since that is
// written before the number is read. With a missing range file the KML stops after its opening
// coordinates tag. A bad typed number leaves the output empty, as it is read before anything is
// written. The byte B0 goes into the outline as it is and appears in the message as the UTF-8 pair
// C2 B0.
INSTANTIATE_TEST_SUITE_P(
    Conversion, CliFailureTest,
    ::testing::Values(
        FailureCase{"latitude_with_comma",
                    {"kml", "cli_range.dat", "--lat", "48,49", "--time", kFixedTime},
                    1,
                    "rangeconv: '48,49' is not a valid floating point value",
                    nullptr},
        FailureCase{"empty_longitude_outline",
                    {"out", "cli_range.dat", "--lon", ""},
                    1,
                    "rangeconv: '' is not a valid floating point value",
                    nullptr},
        FailureCase{"layers_parse_the_latitude_too",
                    {"layers", "cli_layers.out", "--lat", "48.4.9"},
                    1,
                    "rangeconv: '48.4.9' is not a valid floating point value",
                    nullptr},
        // A typed number is the typing's fault, so no file is named, as for the classic
        // commands.
        FailureCase{"map_latitude_with_comma",
                    {"geojson", "cli_range.dat", "--lat", "48,5", "--lon", "135.0"},
                    1,
                    "rangeconv: '48,5' is not a valid floating point value",
                    nullptr},
        FailureCase{"map_longitude_not_a_number",
                    {"svg", "readsb_outline.json", "--lat", "50.0", "--lon", "nan"},
                    1,
                    "rangeconv: 'nan' is not a valid floating point value",
                    nullptr},
        FailureCase{"typed_station_read_even_where_the_file_names_one",
                    {"stats", "heywhatsthat_upintheair.json", "--lat", "48,5", "--lon", "135"},
                    1,
                    "rangeconv: '48,5' is not a valid floating point value",
                    nullptr},
        FailureCase{"bad_range_line_kml",
                    {"kml", "cli_bad_range.dat", "--time", kFixedTime},
                    1,
                    "rangeconv: cli_bad_range.dat: '12 ' is not a valid integer value",
                    "135.064495825767,48.9927951300791,75 \r\n"},
        FailureCase{"bad_range_line_outline",
                    {"out", "cli_bad_range.dat", "--time", kFixedTime},
                    1,
                    "rangeconv: cli_bad_range.dat: '12 ' is not a valid integer value",
                    "{               trk=1 - d= 12 }\r\n"},
        // The line is echoed as read into the outline, and readably on the terminal.
        FailureCase{"bad_8bit_line_outline",
                    {"out", "cli_bad_range_8bit.dat", "--time", kFixedTime},
                    1,
                    "rangeconv: cli_bad_range_8bit.dat: '12\xC2\xB0' is not a valid integer "
                    "value",
                    "{               trk=1 - d= 12\xB0}\r\n"},
        FailureCase{"missing_range_file",
                    {"kml", "missing.dat", "--time", kFixedTime},
                    1,
                    "rangeconv: Cannot open file \"missing.dat\". No such file or "
                    "directory",
                    "\t\t\t\t\t\t<coordinates>\r\n"},
        FailureCase{"missing_layered_file",
                    {"layers", "missing.out"},
                    1,
                    "rangeconv: Cannot open file \"missing.out\". No such file or "
                    "directory",
                    "  </Placemark>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpGoesToStandardOutput) {
    // A request for help goes before the other checks. "kml --help" has no input file, which would
    // otherwise be a usage error, and still ends with status 0. The same request within a command
    // gives the general text, not one for that command.
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"-h"}, {"kml", "--help"}, {"layers", "cli_layers.out", "-h"}};
    std::optional<std::string> first;
    for (const auto& args : asks) {
        SCOPED_TRACE(args.back());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with("usage: rangeconv kml    RANGE_FILE [--lat TEXT]")) << r.out;
        EXPECT_NE(r.out.find("  --layers LIST "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  --version "), std::string::npos) << r.out;
        // A run is compared with the one before it. As equality carries over from one to the next,
        // all four must print the same text; the first run has nothing to be compared with.
        if (first) {
            EXPECT_EQ(r.out, *first);
        }
        first = r.out;
    }
}

TEST_F(CliTest, VersionIsTheProjectsOnOneLine) {
    // --version is answered even where the rest of the command line would fail: two of the cases
    // name no input file, and one has a latitude that is not a number.
    const std::vector<std::vector<std::string>> asks = {
        {"--version"},
        {"kml", "--version"},
        {"layers", "cli_layers.out", "--version"},
        {"out", "--lat", "48,49", "--version"}, // asked for, not a conversion: nothing parsed
    };
    for (const auto& args : asks) {
        SCOPED_TRACE(args.front());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        // The version comes from the build as a string literal, joined here with its neighbours by
        // the compiler. The converter has to be built with the same value, or this comparison
        // fails.
        EXPECT_EQ(r.out, "rangeconv " RANGECONV_VERSION "\n");
    }
}

// The text of the first fenced block after HEADING (a line of its own), or nullopt.
std::optional<std::string> fencedBlockAfter(const std::string& page, const std::string& heading) {
    // The heading has to be a whole line, so "# USAGE" is not found inside a longer heading. The
    // search text starts with a line end, which means that a heading in the page's very first line
    // would not be found.
    const std::size_t section = page.find("\n" + heading + "\n");
    if (section == std::string::npos)
        return std::nullopt;
    // Matches a bare fence. An opening fence with a language name after it is not taken for the
    // start of a block.
    const std::size_t open = page.find("\n```\n", section);
    if (open == std::string::npos)
        return std::nullopt;
    // The search text is five characters long and open + 4 is its last line end. Starting there
    // lets the closing fence share that line end, as it does when the block is empty: with open at
    // 0, close is found at 4 and the length below is 4 + 1 - 5, which is 0.
    const std::size_t close = page.find("\n```\n", open + 4);
    if (close == std::string::npos)
        return std::nullopt;
    // Skips the opening fence and keeps the line end before the closing one. The block thus ends
    // as the program's output does and can be compared with it directly.
    return page.substr(open + 5, close + 1 - (open + 5));
}

// A page that does not exist reads as an empty text. fencedBlockAfter() then finds nothing, and
// the caller's check for a value fails.
std::string manPage(const std::string& name) {
    return readFile(std::string(RANGECONV_MAN_DIR) + "/" + name + ".1.md");
}

// The man page's usage block is what --help prints, so the two cannot drift apart.
TEST_F(CliTest, ManPageShowsTheHelpText) {
    const std::optional<std::string> usage = fencedBlockAfter(manPage("rangeconv"), "# USAGE");
    // Ends the test before the optional is read. It is empty when the page, the heading or a plain
    // fenced block after it is missing.
    ASSERT_TRUE(usage.has_value());
    const Result r = run({"--help"});
    EXPECT_EQ(*usage, r.out);
}

// Each command's page shows its own lines of --help's usage as its synopsis, and every
// command --help names has a page.
TEST_F(CliTest, CommandPagesShowTheirUsageLines) {
    const Result r = run({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    // Cuts the usage part out of the help: all up to the first blank line, with the line end of
    // its last line. Without a blank line find() gives npos, adding 1 wraps it to 0, and the empty
    // text fails the next check.
    const std::string usage = r.out.substr(0, r.out.find("\n\n") + 1);
    ASSERT_EQ(usage.rfind("usage: rangeconv ", 0), 0u);
    // The usage lines after their seven-character margin ("usage: " or blanks), by command,
    // in order; a line that starts with a blank continues the command before it.
    std::vector<std::pair<std::string, std::string>> synopses;
    std::istringstream lines(usage);
    std::string line;
    while (std::getline(lines, line)) {
        // A line must be longer than the margin, so that the text after it has at least one
        // character. The calls of substr() and front() below depend on this.
        ASSERT_GT(line.size(), 7u) << line;
        const std::string text = line.substr(7);
        if (text.rfind("rangeconv ", 0) == 0) {
            // "rangeconv " is ten characters long, so the command starts at index 10. For
            // "rangeconv kml    RANGE_FILE" the next blank is at 13, and the command is the three
            // characters from 10, "kml".
            const std::size_t end = text.find(' ', 10);
            const std::string command = text.substr(10, end - 10);
            // Usage lines of the same command that follow each other are gathered in one synopsis.
            // A new entry starts when the name differs from that of the last one.
            if (synopses.empty() || synopses.back().first != command)
                synopses.emplace_back(command, "");
        } else {
            // A continuation line belongs to the last entry, so there must be one by now. The
            // check after this one makes sure that it is a continuation at all and not a line of
            // some other program name.
            ASSERT_FALSE(synopses.empty()) << line;
            ASSERT_EQ(text.front(), ' ') << line;
        }
        synopses.back().second += text + "\n";
    }
    std::set<std::string> commands;
    for (const auto& [command, synopsis] : synopses) {
        SCOPED_TRACE(command);
        // insert() reports false for a name that is already in the set. As neighbouring lines were
        // joined above, that happens when a command turns up again after the lines of another.
        EXPECT_TRUE(commands.insert(command).second) << "usage lines of one command apart";
        const std::optional<std::string> shown =
            fencedBlockAfter(manPage("rangeconv-" + command), "# SYNOPSIS");
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, synopsis);
    }
    // Fixes the list of commands. A new command in the help fails this test until it is added
    // here, and it also needs a page of its own to get through the loop above.
    EXPECT_EQ(commands, (std::set<std::string>{"kml", "out", "layers", "geojson", "svg", "stats",
                                               "survey", "serve"}));
}

// Texts that must reach the documents in the right form and encoding.

struct ContentCase {
    const char* name;
    std::vector<std::string> args;
    // Pieces of the document, line ends included where the case gives them. Unlike a golden file,
    // they leave the rest of the output open, so a case fails for its own subject and not for
    // changes elsewhere.
    std::vector<std::string> expected; // each must occur in stdout
    std::string err = "";
};

TEST_F(CliTest, PassesTextsAndNumbersThrough) {
    // The command line is UTF-8. The KML keeps those bytes, whereas the outline gets Windows-1252:
    // C3 A9 becomes E9, and the euro sign E2 82 AC becomes 80. The middle field of the stamps is
    // the two-digit year, so 2012-02-29 is written 29.12.2012 and 2013-06-21 becomes 21-13-2013.
    // The home keeps the text as it was typed, "48.5000", while computed positions come from the
    // parsed number and print as "49".
    const ContentCase cases[] = {
        {"negative_home_is_a_value_not_an_option",
         {"out", "cli_range.dat", "--lat", "-33.9461", "--lon", "-151.1772"},
         {"{ Home Latitude=-33.9461 Longitude=-151.1772 }\r\n"}},
        {"typed_home_text_and_parsed_number",
         {"kml", "cli_range.dat", "--lat", "48.5000", "--lon", "135.0"},
         {"      <coordinates>135.0,48.5000,0</coordinates>\r\n", "\r\n135,49,75 \r\n"}},
        {"utf8_airport_in_kml",
         {"layers", "cli_layers.out", "--airport", "Z\xC3\xBCrich"},
         {"    <name>Z\xC3\xBCrich</name>\r\n",
          "\t\t\t\t<name>Z\xC3\xBCrich { Layer 29 = all data }</name>\r\n"},
         kAngleCheck},
        {"windows_1252_bytes_in_outline",
         {"out", "cli_range.dat", "--dir",
          "C:\\Donn\xC3\xA9"
          "es\\\xE2\x82\xAC",
          "--time", kFixedTime},
         {"{ C:\\Donn\xE9"
          "es\\\x80\\21-13-2013_14-05-33.out }\r\n"}},
        {"leap_day",
         {"kml", "cli_range.dat", "--time", "2012-02-29T23:59:59"},
         {"\t\t\t<name>Date: 29.12.2012_23:59:59</name>\r\n",
          "\t\t\t\t<name>Diagram 29.12.2012_23:59:59</name>\r\n"}},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        for (const std::string& text : c.expected)
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\nin\n" << r.out;
    }
}

TEST_F(CliTest, Utf8PathNamesTheDocumentAndTheMessages) {
    // The literal is in two parts because a hexadecimal escape takes in all the hexadecimal digits
    // that follow. The "e" of "es" is such a digit and would become part of the escape.
    const std::string name = "donn\xC3\xA9"
                             "es.out";
    fs::copy_file(kData / "cli_layers.out", work_ / name);
    RunSettings inWork;
    inWork.cwd = work_;
    // The document's name replaces ".out" by ".kml", whereas the message on standard error keeps
    // the input's name as it was given. In both the UTF-8 bytes must come through unchanged.
    const Result r = run({"layers", name}, inWork);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\t<name>OUT Diagram - donn\xC3\xA9"
                         "es.kml</name>\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "rangeconv: " + name +
                         ": Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
                         "{ trk=005 d=225.0 }\n");
}

// Formats a moment in the local time zone, as the converter does when no --time is given. The
// patterns used in this file write 19 characters, far less than the buffer holds; strftime()
// leaves the buffer undefined when the text does not fit.
std::string localStamp(std::time_t t, const char* pattern) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

TEST_F(CliTest, WithoutTimeTheLocalClockIsRead) {
    // Where the stamp stands in a document and how it looks. The two patterns differ in their
    // separators: the outline's stamp is part of a Windows file name, where a colon is not
    // allowed.
    struct ClockCase {
        const char* command;
        std::size_t line;    // 0-based line holding the stamp
        const char* prefix;  // the line's text before the stamp
        const char* pattern; // the stamp as strftime writes it
    };
    const ClockCase cases[] = {
        {"kml", 11, "\t\t\t<name>Date: ", "%d.%y.%Y_%H:%M:%S"},
        {"out", 2, "{ \\", "%d-%y-%Y_%H-%M-%S"},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.command);
        // The clock is read on both sides of the run, so the converter's own reading lies between
        // the two. Comparing with one reading would fail whenever a second passes during the run.
        const std::time_t before = std::time(nullptr);
        const Result r = run({c.command, "cli_range.dat"});
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(r.exitCode, 0);
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_GT(lines.size(), c.line);
        const std::string& line = lines[c.line];
        // Besides the content, this makes sure that the line is at least as long as the prefix.
        // compare() below starts right after the prefix and would throw if that position were past
        // the end.
        ASSERT_TRUE(line.starts_with(c.prefix)) << line;
        bool matched = false;
        // Tries each second from before to after until one gives the stamp. 19 is the length of
        // the stamp for both patterns, so what follows it on the line does not matter.
        for (std::time_t t = before; t <= after && !matched; ++t)
            matched =
                line.compare(std::string_view(c.prefix).size(), 19, localStamp(t, c.pattern)) == 0;
        EXPECT_TRUE(matched) << line;
    }
}

// -o writes the same bytes as standard output, and only when the conversion succeeded.

TEST_F(CliTest, OutputFileHoldsExactlyTheDocument) {
    struct FileCase {
        const char* name;
        std::vector<std::string> args;
        const char* golden;
        const char* output;
        bool runInOutputFolder; // a file name without folder
    };
    // The inputs are given with their full paths because some of the runs start in the work
    // folder, where the fixtures are not.
    const FileCase cases[] = {
        {"kml",
         {"kml", (kData / "cli_range.dat").string(), "--time", kFixedTime},
         "cli_range.kml.golden",
         "range.kml",
         false},
        {"outline_bytes_unchanged",
         {"out", (kData / "cli_range.dat").string(), "--lat", "48.5000", "--lon", "135.0", "--dir",
          "C:\\RadarBox\\Data", "--time", "2013-06-21T09:05:03"},
         "cli_range.out.golden",
         "range.out",
         true},
        {"geojson",
         {"geojson", (kData / "heywhatsthat_upintheair.json").string()},
         "heywhatsthat_upintheair.geojson.golden",
         "horizon.geojson",
         true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder between the cases. Otherwise the listing below would still show the
        // file written by the case before.
        fs::remove_all(work_);
        fs::create_directory(work_);
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        // With a bare name the output has no folder part, so the converter has to find the place
        // for its temporary file without one. The other form gives a full path while the run
        // starts in the fixtures' folder.
        args.push_back(c.runInOutputFolder ? c.output : (work_ / c.output).string());
        // A umask other than the usual shows that it is the one applied.
        RunSettings settings;
        settings.cwd = c.runInOutputFolder ? work_ : kData;
        settings.umask = 027;
        const Result r = run(args, settings);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        // A comparison with the exact set of names: the document is there, and no temporary file
        // is left beside it.
        EXPECT_EQ(namesIn(work_), std::set<std::string>{c.output});
        EXPECT_EQ(readFile(work_ / c.output), readFile(kData / c.golden));
        // Windows files have no umask; Wine makes their modes up by rules of its own.
        if (!testing_support::testingWindowsBuild()) {
            // A new file starts from 0666, and the umask 027 takes away the group's write bit and
            // all of the others' bits, which leaves 0640. A temporary file's private mode, or a
            // fixed 0644, would not pass.
            EXPECT_EQ(permissionsOf(work_ / c.output), 0640u);
        }
    }
}

TEST_F(CliTest, ReplacedFileKeepsItsPermissions) {
    if (testing_support::testingWindowsBuild())
        GTEST_SKIP() << "POSIX file modes: Windows files have none (its read-only attribute is "
                        "tested in windows_cli_test)";
    const fs::path target = work_ / "range.kml";
    writeBytes(target, "old content\n");
    // A mode that a newly created file would not get under the usual umask. If it is still there
    // afterwards, it was carried over from the old file, and did not come about by chance.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const Result r = run({"kml", "cli_range.dat", "--time", kFixedTime, "-o", target.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(target), readFile(kData / "cli_range.kml.golden"));
    EXPECT_EQ(permissionsOf(target), 0600u);
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
}

TEST_F(CliTest, FailedConversionLeavesNoFile) {
    struct FailedCase {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // Failures at different stages: a bad number in the input, an input that does not open, a bad
    // typed number, and an input without end. /dev/zero delivers bytes but no line end, so without
    // the limit of 1048576 bytes to a line the converter would read on and on. The limit's message
    // names the kind of file the command had expected.
    const FailedCase cases[] = {
        {"bad_range_line",
         {"kml", "cli_bad_range.dat", "--time", kFixedTime},
         "rangeconv: cli_bad_range.dat: '12 ' is not a valid integer value\n"},
        {"missing_input",
         {"out", "missing.dat"},
         "rangeconv: Cannot open file \"missing.dat\". No such file or "
         "directory\n"},
        {"bad_latitude",
         {"layers", "cli_layers.out", "--lat", "48,49"},
         "rangeconv: '48,49' is not a valid floating point value\n"},
        {"endless_range_line",
         {"out", "/dev/zero"},
         "rangeconv: /dev/zero: Line 1 is longer than 1048576 bytes: not a range file\n"},
        {"endless_layered_line",
         {"layers", "/dev/zero"},
         "rangeconv: /dev/zero: Line 1 is longer than 1048576 bytes: not a layered outline "
         "file\n"},
    };
    for (const FailedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back((work_ / "new.kml").string());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        // With -o the part converted before the failure must not turn up on standard output
        // either. Without -o the same input does leave a partial document there, as the suite
        // Conversion shows.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

TEST_F(CliTest, FailedConversionKeepsTheExistingFile) {
    const fs::path target = work_ / "range.kml";
    // CR LF in the old content shows that the file is kept byte for byte, not read and written
    // again with other line ends.
    writeBytes(target, "old content\r\n");
    const Result r = run({"kml", "cli_bad_range.dat", "--time", kFixedTime, "-o", target.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rangeconv: cli_bad_range.dat: '12 ' is not a valid integer value\n");
    EXPECT_EQ(readFile(target), "old content\r\n");
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
}

TEST_F(CliTest, MissingOutputFolderIsAnError) {
    // The folder "no" does not exist, and the converter is not to create it. The failure comes
    // from making the temporary file, yet the message names the output the user typed; the empty
    // listing at the end shows that nothing was made on the way.
    const fs::path target = work_ / "no" / "range.kml";
    const Result r = run({"kml", "cli_range.dat", "-o", target.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rangeconv: " + target.string() +
                         ": Cannot create a temporary file: No such file or directory\n");
    EXPECT_EQ(namesIn(work_), std::set<std::string>{});
}

// -o follows a link to the file it names, which is replaced in its own folder, and the link
// stays; a FIFO, a socket or a character device takes the document as standard output would,
// and stays what it was.

// Every entry below folder: a link by where it points, anything else by its kind. Links are
// not followed, not even to see whether they name a folder: a loop of them would not end.
void addEntriesBelow(const fs::path& folder, const fs::path& top,
                     std::map<std::string, std::string>& entries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Names are given relative to the top folder, for instance "links/link.kml", so that files
        // of the same name in different folders stay apart. lexically_relative() works on the text
        // of the paths alone and so does not resolve links.
        const std::string name = entry.path().lexically_relative(top).string();
        // symlink_status() describes the link itself. status() would describe what the link leads
        // to, and the first branch would not be reached.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            // Records the target just as the link stores it. A link that was replaced by a file,
            // or now points elsewhere, differs in the comparison.
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
            addEntriesBelow(entry.path(), top, entries);
        } else {
            // A FIFO, a socket and a device all count as "special". That is enough to see that a
            // regular file took their place; the tests check the exact kind themselves with
            // lstat() where it matters.
            entries[name] = fs::is_regular_file(status) ? "file" : "special";
        }
    }
}

// A snapshot to be taken before and after a run. Comparing the two shows added, removed and
// replaced entries at once, though not changed contents.
std::map<std::string, std::string> entriesBelow(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    addEntriesBelow(folder, folder, entries);
    return entries;
}

// One arrangement of files and links, with where the document should land. When written is nullptr
// the run has to fail with the given error and leave the folder as it was.
struct LinkCase {
    const char* name;
    // Builds the arrangement in the empty work folder. It runs again for each case, after the
    // folder has been cleared.
    std::function<void(const fs::path& work)> make;
    const char* output;  // -o, below the work folder
    const char* written; // where the document lands, below the work folder; nullptr: nowhere
    std::string error;   // after "rangeconv: OUTPUT: "
    const char* notUnderWine = nullptr; // why the Windows build under Wine cannot do it
    // Used on the Windows build when it is not empty. The system's own wording is then left open
    // and just the start of the message is compared.
    std::string windowsError = {};      // the head of the error, in Windows' own words after it
};

// Makes the missing folders above the file too. The mode is set with chmod() because the mode of a
// new file is cut down by the test's umask. A failed assertion here ends this function but not the
// test that called it.
void makeFile(const fs::path& path, mode_t mode) {
    fs::create_directories(path.parent_path());
    writeBytes(path, "old content\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The target is stored as text and need not exist. A relative one counts from the link's own
// folder: "../maps/range.kml" in links/link.kml leads to maps/range.kml, wherever the converter
// was started.
void makeLink(const std::string& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

// Wine shows a Unix link to nothing as nothing, so the Windows build cannot follow it there.
constexpr const char* kWineLinkToNothing =
    "Wine shows a Unix link to nothing as no file at all, and replaces the link";

TEST_F(CliTest, LinkLeadsToTheFileItNamesAndStays) {
    // The cases differ in what a converter could get wrong: a chain of two links, a target that is
    // still to be created, relative and absolute targets in another folder. The last two must
    // fail, as a folder cannot be replaced by a file and a loop leads to no file at all.
    const LinkCase cases[] = {
        {"link_to_file",
         [](const fs::path& w) {
             makeFile(w / "range.kml", 0600);
             makeLink("range.kml", w / "link.kml");
         },
         "link.kml", "range.kml", ""},
        {"chain_of_links",
         [](const fs::path& w) {
             makeFile(w / "range.kml", 0640);
             makeLink("range.kml", w / "second.kml");
             makeLink("second.kml", w / "first.kml");
         },
         "first.kml", "range.kml", ""},
        {"link_to_nothing_yet", [](const fs::path& w) { makeLink("range.kml", w / "link.kml"); },
         "link.kml", "range.kml", "", kWineLinkToNothing},
        {"link_into_another_folder",
         [](const fs::path& w) {
             makeFile(w / "maps/range.kml", 0600);
             makeLink("../maps/range.kml", w / "links/link.kml");
         },
         "links/link.kml", "maps/range.kml", ""},
        {"link_to_nothing_yet_in_another_folder",
         [](const fs::path& w) {
             fs::create_directory(w / "maps");
             makeLink((w / "maps/range.kml").string(), w / "links/link.kml");
         },
         "links/link.kml", "maps/range.kml", "", kWineLinkToNothing},
        {"link_to_folder",
         [](const fs::path& w) {
             makeFile(w / "maps/inside.txt", 0644);
             makeLink("maps", w / "link");
         },
         "link", nullptr, "Cannot replace the file: Is a directory\n", nullptr,
         "Cannot replace the file: "},
        {"loop_of_links",
         [](const fs::path& w) {
             makeLink("second.kml", w / "first.kml");
             makeLink("first.kml", w / "second.kml");
         },
         "first.kml", nullptr, "Cannot write: Too many levels of symbolic links\n", nullptr,
         "Cannot write: "},
    };
    const bool windows = testing_support::testingWindowsBuild();
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (windows && c.notUnderWine) {
            // Prints a note and goes on to the next case. GTEST_SKIP would leave the whole test,
            // and the cases after this one would not run.
            std::cout << "  not under Wine: " << c.name << ": " << c.notUnderWine << "\n";
            continue;
        }
        fs::remove_all(work_);
        fs::create_directory(work_);
        c.make(work_);
        const auto before = entriesBelow(work_);
        const fs::path written = c.written ? work_ / c.written : fs::path();
        // Taken before the run, since afterwards the file is there in either case. It decides
        // which mode is expected: the old one for a file that is replaced, 0644 for a new one.
        const bool existed = c.written && fs::exists(written);
        const mode_t mode = existed ? permissionsOf(written) : 0644;

        const std::string output = (work_ / c.output).string();
        const Result r = run({"kml", "cli_range.dat", "--time", kFixedTime, "-o", output});

        // The expected state is the old one with the written file in it. For an existing target
        // this changes nothing; for a link to nothing it adds the entry. The links are compared
        // with their old targets along with the rest.
        auto after = before;
        if (c.written) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(readFile(written), readFile(kData / "cli_range.kml.golden"));
            if (!windows) {
                EXPECT_EQ(permissionsOf(written), mode);
            }
            after[c.written] = "file";
        } else {
            EXPECT_EQ(r.exitCode, 1);
            const std::string head = "rangeconv: " + output + ": ";
            if (windows && !c.windowsError.empty())
                EXPECT_TRUE(r.err.starts_with(head + c.windowsError)) << r.err;
            else
                EXPECT_EQ(r.err, head + c.error);
        }
        // The links as they were, and no temporary file anywhere.
        EXPECT_EQ(entriesBelow(work_), after);
    }
}

// The temporary file is made beside the file a link leads to, not beside the link, so that
// renaming it stays within one file system.
TEST_F(CliTest, TemporaryFileOfALinkedTargetIsBesideTheTarget) {
    // The link and its target are in different folders, so the listing of each shows which of the
    // two the temporary file was made in.
    makeFile(work_ / "maps/range.kml", 0644);
    makeLink("../maps/range.kml", work_ / "links/link.kml");
    // A pipe that the test keeps open holds the converter in the middle of its input.
    int input[2] = {-1, -1};
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const pid_t pid =
        start({"kml", "-", "--time", kFixedTime, "-o", (work_ / "links/link.kml").string()}, kData,
              input[0]);
    ::close(input[0]);
    ASSERT_GT(pid, 0);
    const std::string lines = readFile(kData / "cli_range.dat");
    // After the first half the converter has to wait for more input, and its temporary file exists
    // meanwhile. Given all of the input it could be done before the test has looked.
    const std::size_t half = lines.size() / 2;
    EXPECT_EQ(::write(input[1], lines.data(), half), static_cast<ssize_t>(half));
    std::set<std::string> beside;
    // The target is there from the start, so a second name is the temporary file. EXPECT and not
    // ASSERT, so that after a failure the pipe is still closed and the process reaped.
    EXPECT_TRUE(pollUntil(
        [&] {
            beside = namesIn(work_ / "maps");
            return beside.size() > 1;
        },
        std::chrono::seconds(30)))
        << "no temporary file beside the target";
    EXPECT_EQ(namesIn(work_ / "links"), std::set<std::string>{"link.kml"});
    // The rest of the input; the close after it is the end of file the converter waits for. It has
    // to come before waitForProgram(), which would otherwise wait for a process that is still
    // reading.
    EXPECT_EQ(::write(input[1], lines.data() + half, lines.size() - half),
              static_cast<ssize_t>(lines.size() - half));
    ::close(input[1]);
    const Result r = testing_support::waitForProgram(pid, settingsIn(kData));

    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // The temporary file's name starts with a dot and the target's name, not the link's. The test
    // that stops the converter by a signal looks for the same start.
    for (const std::string& name : beside)
        EXPECT_TRUE(name == "range.kml" || name.starts_with(".range.kml.")) << name;
    EXPECT_EQ(readFile(work_ / "maps/range.kml"), readFile(kData / "cli_range.kml.golden"));
    EXPECT_EQ(namesIn(work_ / "maps"), std::set<std::string>{"range.kml"});
    EXPECT_TRUE(fs::is_symlink(work_ / "links/link.kml"));
}

struct ThroughCase {
    const char* name;
    std::vector<std::string> args; // without -o
};

// The commands, each writing its document through -o as it writes it on standard output;
// a failed conversion too, which leaves there what it had written.
const ThroughCase kThroughCases[] = {
    {"kml", {"kml", "cli_range.dat", "--time", kFixedTime}},
    {"out",
     {"out", "cli_range.dat", "--lat", "48.5000", "--lon", "135.0", "--dir", "C:\\RadarBox\\Data",
      "--time", kFixedTime}},
    {"layers_with_data_checks", {"layers", "cli_layers.out", "--layers", "25,29"}},
    {"geojson", {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0"}},
    {"svg", {"svg", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--time", kFixedTime}},
    {"stats", {"stats", "cli_range.dat", "--lat", "48.5", "--lon", "135.0"}},
    {"failed_kml", {"kml", "cli_bad_range.dat", "--time", kFixedTime}},
};

// Adds -o to a copy of the arguments. The same case can thus be run once to standard output and
// once to the output under test.
std::vector<std::string> withOutput(std::vector<std::string> args, const fs::path& output) {
    args.push_back("-o");
    args.push_back(output.string());
    return args;
}

// Under Wine the Windows build sees a FIFO as a pipe and a character device as one of its own,
// and writes them through as Windows does its devices.

TEST_F(CliTest, FifoTakesWhatStandardOutputWouldAndStaysAFifo) {
    for (const bool throughLink : {false, true}) {
        for (const ThroughCase& c : kThroughCases) {
            SCOPED_TRACE(std::string(c.name) + (throughLink ? " through a link" : ""));
            fs::remove_all(work_);
            fs::create_directory(work_);
            const fs::path fifo = work_ / "out.fifo";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            // mkfifo() applies the umask to the mode it is given, so the mode is set once more.
            // 0640 also differs from what was asked for at first, and is compared again after the
            // run.
            ASSERT_EQ(::chmod(fifo.c_str(), 0640), 0);
            if (throughLink)
                makeLink("out.fifo", work_ / "link");
            const auto before = entriesBelow(work_);
            // The expectation comes from a run of the same arguments to standard output, not from
            // a golden file. This covers the failing case too: its status, its message and its
            // partial document must be the same through the FIFO.
            const Result toStdout = run(c.args);

            // The reader is set up before the converter runs, since opening a FIFO for writing
            // waits until some process has it open for reading.
            testing_support::FifoReader reader(fifo);
            const Result r = run(withOutput(c.args, throughLink ? work_ / "link" : fifo));
            const std::vector<std::string> documents = reader.stop();

            EXPECT_EQ(r.exitCode, toStdout.exitCode);
            EXPECT_EQ(r.err, toStdout.err);
            EXPECT_EQ(r.out, "");
            // A list with exactly one document. Nothing arriving, or the output arriving in two
            // parts, would give a list of another length.
            EXPECT_EQ(documents, std::vector<std::string>{toStdout.out});
            struct stat st {};
            // lstat() does not follow links, so neither a link nor a regular file put in the
            // FIFO's place could pass for it.
            ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(entriesBelow(work_), before);
        }
    }
}

TEST_F(CliTest, SocketTakesWhatStandardOutputWould) {
    if (testing_support::testingWindowsBuild())
        GTEST_SKIP() << "a Unix socket: Windows opens none by its name";
    for (const ThroughCase& c : kThroughCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directory(work_);
        const fs::path socket = work_ / "out.socket";
        // The reference run writes to standard output and leaves the work folder alone, so it can
        // take place before the socket is there.
        const Result toStdout = run(c.args);
        testing_support::UnixSocketReader reader(socket);
        // Taken after the reader has been set up, so that the socket is part of the snapshot.
        // Afterwards it must still be there, and still be no regular file.
        const auto before = entriesBelow(work_);

        const Result r = run(withOutput(c.args, socket));

        EXPECT_EQ(r.exitCode, toStdout.exitCode);
        EXPECT_EQ(r.err, toStdout.err);
        EXPECT_EQ(reader.received(), toStdout.out);
        EXPECT_EQ(entriesBelow(work_), before);
    }
}

// Device nodes made by the test in its own folder, with the numbers of /dev/null and
// /dev/full; the real ones are never named.
TEST_F(CliTest, CharacterDeviceIsWrittenThroughAndStaysADevice) {
    // One device node, given by type and numbers, with the result expected of writing to it.
    // Character devices are written through; the block device has to be refused.
    struct Case {
        const char* name;
        mode_t type;
        unsigned major;
        unsigned minor;
        int exitCode;
        std::string error;      // after "rangeconv: NODE: "
        bool windowsToo = true; // false for a block device: Windows has none
    };
    const Case cases[] = {
        {"null", S_IFCHR, 1, 3, 0, ""},
        {"full", S_IFCHR, 1, 7, 1, "Cannot write: No space left on device\n"},
        // Major 0 has no driver, so nothing could be written even by mistake.
        {"block", S_IFBLK, 0, 0, 1, "Cannot write: Is a block device\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (testing_support::testingWindowsBuild() && !c.windowsToo) {
            std::cout << "  not under Wine: " << c.name << ": Windows has no block devices\n";
            continue;
        }
        const fs::path node = work_ / c.name;
        // The return value is the reason why the node could not be made, or empty when it was.
        // Making device nodes takes a privilege that the test may not have, and then the whole
        // test is skipped with that reason.
        const std::string why =
            testing_support::makeDeviceNode(node, c.type, c.major, c.minor, 0620);
        if (!why.empty())
            GTEST_SKIP() << why;
        const auto before = entriesBelow(work_);

        const Result r = run({"kml", "cli_range.dat", "--time", kFixedTime, "-o", node.string()});

        EXPECT_EQ(r.exitCode, c.exitCode);
        // The message names the node as it was given to -o. For the node with the numbers of
        // /dev/null there is no error, so standard error has to stay empty.
        EXPECT_EQ(r.err, c.error.empty() ? "" : "rangeconv: " + node.string() + ": " + c.error);
        EXPECT_EQ(r.out, "");
        struct stat st {};
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        // Kind, mode and device numbers are compared one by one. A regular file in the node's
        // place would fail on the first, a node made anew with other numbers on the last.
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(st.st_mode & 07777, 0620u);
        EXPECT_EQ(st.st_rdev, makedev(c.major, c.minor));
        EXPECT_EQ(entriesBelow(work_), before);
    }
}

// A full disk must not pass for success, whether the error shows at the final flush or in
// the middle of a long document.
TEST_F(CliTest, FullStandardOutputFails) {
    std::string bigRange;
    // 20000 lines of three digits and CR LF make 100000 bytes of input, and the outline adds a
    // comment line for each. That is more than an output buffer usually holds, so the write fails
    // in mid-document, while the short outputs in the list fail when they are flushed at the end.
    for (int k = 0; k < 20000; ++k)
        bigRange += std::to_string(100 + k % 200) + "\r\n";
    writeBytes(work_ / "big.dat", bigRange);

    const std::vector<std::vector<std::string>> runs = {
        {"kml", (kData / "cli_range.dat").string()},
        {"out", (work_ / "big.dat").string()},
        {"kml", (kData / "cli_range.dat").string(), "-o", "-"},
        {"--help"},
        {"--version"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front() + " " + args.back());
        RunSettings toFullDisk;
        // /dev/full opens like any file and fails writes with "No space left on device". Reporting
        // it takes a look at the result of the writes and of the last flush, and that goes for
        // --help and --version as well.
        toFullDisk.stdoutTo = "/dev/full";
        const Result r = run(args, toFullDisk);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rangeconv: standard output: Cannot write: No space left on device\n");
    }
}

// "-" is standard input, read as a file is and named "standard input" wherever the input's
// name appears.

struct StdinCase {
    // A run whose input is "-". The fixture is what the test feeds to standard input, and the
    // expected output differs from that of the named file just where the input's name appears.
    const char* name;
    std::vector<std::string> args;
    const char* fixture; // what standard input holds
    bool throughPipe;    // else the fixture file itself
    std::string out;     // the whole of standard output
    std::string err;
};

TEST_F(CliTest, DashReadsStandardInput) {
    // Derived from the golden file, so that the two cannot drift apart. "standard input" stands
    // there without ".kml", since there is no extension to replace.
    const std::string layersNamedStdin =
        replacedOnce(readFile(kData / "cli_layers.kml.golden"),
                     "\t<name>OUT Diagram - cli_layers.kml</name>\r\n",
                     "\t<name>OUT Diagram - standard input</name>\r\n");
    // Without a file name to go by, the kind of input has to come from the bytes alone. The
    // heywhatsthat case shows this through a pipe, where the converter cannot go back to the start
    // after a first look.
    const StdinCase cases[] = {
        {"kml_from_pipe",
         {"kml", "-", "--time", kFixedTime},
         "cli_range.dat",
         true,
         readFile(kData / "cli_range.kml.golden"),
         ""},
        {"outline_from_file",
         {"out", "-", "--lat", "48.5000", "--lon", "135.0", "--dir", "C:\\RadarBox\\Data", "--time",
          "2013-06-21T09:05:03"},
         "cli_range.dat",
         false,
         readFile(kData / "cli_range.out.golden"),
         ""},
        {"layers_name_the_document_and_the_reports",
         {"layers", "-", "--layers", "25,29"},
         "cli_layers.out",
         true,
         layersNamedStdin,
         "rangeconv: standard input: BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } "
         "ANGLE:0\n"
         "rangeconv: standard input: Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
         "{ trk=005 d=225.0 }\n"},
        {"to_dash_output",
         {"layers", "-", "--layers", "29,25", "-o", "-"},
         "cli_layers.out",
         false,
         layersNamedStdin,
         "rangeconv: standard input: BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } "
         "ANGLE:0\n"
         "rangeconv: standard input: Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
         "{ trk=005 d=225.0 }\n"},
        {"after_double_dash",
         {"kml", "--time", kFixedTime, "--", "-"},
         "cli_range.dat",
         true,
         readFile(kData / "cli_range.kml.golden"),
         ""},
        {"stats_of_a_range_file_from_pipe",
         {"stats", "-", "--lat", "48.5", "--lon", "135.0"},
         "cli_range.dat",
         true,
         readFile(kData / "cli_range.stats.golden"),
         ""},
        {"stats_of_a_layered_file_name_it_in_the_data_checks",
         {"stats", "-", "--lat", "48.49279513007906", "--lon", "135.06449582576704"},
         "cli_layers.out",
         false,
         readFile(kData / "cli_layers.stats.golden"),
         "rangeconv: standard input: BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } "
         "ANGLE:0\n"
         "rangeconv: standard input: Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
         "{ trk=005 d=225.0 }\n"},
        {"heywhatsthat_told_by_its_content_from_pipe",
         {"geojson", "-"},
         "heywhatsthat_upintheair.json",
         true,
         readFile(kData / "heywhatsthat_upintheair.geojson.golden"),
         ""},
        // The title and the heading both name the input.
        {"svg_names_standard_input",
         {"svg", "-", "--lat", "48.5", "--lon", "135.0", "--time", kFixedTime},
         "cli_range.dat",
         false,
         replacedOnce(replacedOnce(readFile(kData / "cli_range.svg.golden"), " cli_range.dat ",
                                   " standard input "),
                      " cli_range.dat ", " standard input "),
         ""},
    };
    for (const StdinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runWithStdin(c.args, kData / c.fixture, c.throughPipe);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(CliTest, FailureOnStandardInputNamesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path input;
        std::string err;
        const char* outEndsWith; // what was converted before the failure
    };
    const Case cases[] = {
        {"bad_range_line",
         {"kml", "-", "--time", kFixedTime},
         kData / "cli_bad_range.dat",
         "rangeconv: standard input: '12 ' is not a valid integer value\n",
         "135.064495825767,48.9927951300791,75 \r\n"},
        {"unreadable",
         {"out", "-", "--time", kFixedTime},
         kData, // a folder opens, but read() fails on it
         "rangeconv: Cannot read standard input. Is a directory\n",
         "$TYPE=29\r\n"},
    };
    // The converter opens nothing itself here. In the second case the test opens a folder and
    // passes it on, so the failure comes from the first read and not from an open, and the message
    // has "Cannot read" in place of "Cannot open".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runWithStdin(c.args, c.input, false);
        EXPECT_EQ(r.exitCode, 1);
        if (testing_support::testingWindowsBuild() && fs::is_directory(c.input)) {
            // A folder as standard input is POSIX's; Windows gives a reason of its own.
            const std::string head = "rangeconv: Cannot read standard input. ";
            // Longer than the head by more than one character means that some reason stands
            // between the head and the line end. Which one is left to Windows.
            EXPECT_TRUE(r.err.starts_with(head) && r.err.size() > head.size() + 1) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_TRUE(r.out.ends_with(c.outEndsWith)) << r.out;
    }
}

// -o - is standard output: no file named "-" and no temporary file beside one.
TEST_F(CliTest, DashOutputIsStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::string layered = (kData / "cli_layers.out").string();
    // In the second case -o is given twice and the last one counts: the document goes to standard
    // output and no other.kml appears. The expected title joins the fixtures' folder and the rest
    // of the name element as if it were a path, which puts the folder in front and leaves the tag
    // as it is.
    const Case cases[] = {
        {"kml",
         {"kml", (kData / "cli_range.dat").string(), "--time", kFixedTime, "-o", "-"},
         readFile(kData / "cli_range.kml.golden"),
         ""},
        // The layered document is named after its input, here given with its folder.
        {"layers_after_a_file_output",
         {"layers", layered, "-o", "other.kml", "-o", "-"},
         replacedOnce(readFile(kData / "cli_layers_29.kml.golden"), "cli_layers.kml</name>",
                      (kData / "cli_layers.kml</name>").string()),
         "rangeconv: " + layered +
             ": Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : { trk=005 d=225.0 }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings inWork;
        // Run in the empty work folder, so that a file named "-" or a temporary file would show in
        // the listing.
        inWork.cwd = work_;
        const Result r = run(c.args, inWork);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

// A ticked layer the file does not hold leaves the document and the exit status as they are,
// and gets a line of its own on standard error.
TEST_F(CliTest, TickedLayersMissingFromTheFileAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stdinFixture; // nullptr: standard input is not read
        std::string err;
    };
    // The missing layers are named in rising order, whatever the order in the list: "28,25,29,26"
    // reports 26 and then 28, and "29,25" reports 25 first. They come after the data checks. A
    // range file has no layers in this sense, so each ticked one is missing, 29 by default, and an
    // empty list leaves nothing to report.
    const Case cases[] = {
        {"some_missing_after_the_data_checks",
         {"layers", "cli_layers.out", "--layers", "28,25,29,26"},
         nullptr,
         std::string(kLayerChecks) + "rangeconv: cli_layers.out: no layer 26 in this file\n" +
             "rangeconv: cli_layers.out: no layer 28 in this file\n"},
        {"file_without_any_layer",
         {"layers", "cli_range.dat", "--layers", "29,25", "--no-home"},
         nullptr,
         "rangeconv: cli_range.dat: no layer 25 in this file\n"
         "rangeconv: cli_range.dat: no layer 29 in this file\n"},
        {"standard_input",
         {"layers", "-"},
         "cli_range.dat",
         "rangeconv: standard input: no layer 29 in this file\n"},
        {"unticked_missing_layers_are_not_mentioned",
         {"layers", "cli_range.dat", "--layers", ""},
         nullptr,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fixture for standard input the case names its file and takes the ordinary way.
        // Otherwise the fixture goes through a pipe.
        const Result r =
            c.stdinFixture ? runWithStdin(c.args, kData / c.stdinFixture, true) : run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        // Complete, not cut short by the report.
        EXPECT_TRUE(r.out.ends_with("</Document>\r\n</kml>\r\n")) << r.out;
    }
}

// The maps of every input kind: GeoJSON, the range diagram and the statistics.

using Json = nlohmann::json;

// A layer as the maps show it: its name and its farthest range to a tenth of a mile.
struct ShownLayer {
    std::string name;
    // Kept as text because the diagram's legend has no more than that. The exact numbers of the
    // JSON documents are brought to the same form by tenths(), so all three maps can be compared
    // with one another.
    std::string maxNm; // "-" for a layer without data

    friend bool operator==(const ShownLayer&, const ShownLayer&) = default;
};

// Lets GoogleTest print the layers by name and range when two lists differ.
std::ostream& operator<<(std::ostream& os, const ShownLayer& layer) {
    return os << "{" << layer.name << ", " << layer.maxNm << "}";
}

// A layer without data has null as its range. It becomes the same "-" that legendOf() gives for
// "no data"; other values are rounded to one decimal, 250 to "250.0".
std::string tenths(const Json& nm) {
    if (nm.is_null())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", nm.get<double>());
    return text;
}

// What lies between an SVG text element's tag and its end.
std::string svgText(const std::string& line) {
    // The first ">" ends the opening tag. A line of another form comes back whole, so that the
    // caller's comparison fails and shows it. The check of close against open keeps the length
    // below from going negative and wrapping around.
    const std::size_t open = line.find('>');
    const std::size_t close = line.rfind("</text>");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return line;
    return line.substr(open + 1, close - open - 1);
}

// The diagram's legend: each layer's swatch, then its name, then "max 250.0 NM" or "no data".
std::vector<ShownLayer> legendOf(const std::string& svg) {
    std::vector<ShownLayer> shown;
    const std::vector<std::string> lines = linesOf(svg);
    // A legend entry takes three lines, and i + 2 keeps the last of them inside the document.
    // Written as a sum it also holds for fewer than two lines, where size() - 2 would wrap around.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (!lines[i].starts_with("<rect x=") ||
            lines[i].find(" width=\"14\" height=\"14\"") == std::string::npos)
            continue;
        // The range stands two lines below the swatch. "max 250.0 NM" has 12 characters; without
        // the 4 in front and the 3 at the end, 12 - 7 = 5 remain, "250.0". A text of neither known
        // form is kept as it is and fails the comparison.
        std::string range = svgText(lines[i + 2]);
        if (range == "no data")
            range = "-";
        else if (range.starts_with("max ") && range.ends_with(" NM"))
            range = range.substr(4, range.size() - 7);
        shown.push_back({svgText(lines[i + 1]), range});
    }
    return shown;
}

// The layers of a GeoJSON document: every Feature but the station's, which comes last.
std::vector<ShownLayer> geojsonLayersOf(const Json& doc) {
    std::vector<ShownLayer> shown;
    // at() throws when a member is missing, and GoogleTest reports the exception as a failure of
    // the test. A document of the wrong shape therefore does not pass for one without layers.
    const Json& features = doc.at("features");
    // i + 1 leaves out the last feature, the station, and lets an empty list through without a
    // round.
    for (std::size_t i = 0; i + 1 < features.size(); ++i)
        shown.push_back({features[i].at("properties").at("name").get<std::string>(),
                         tenths(features[i].at("properties").at("max_range_nm"))});
    return shown;
}

// The counterpart for the statistics, which have no station among their layers, so all entries
// count. It needs the output of "stats --json"; the plain text of "stats" is no JSON.
std::vector<ShownLayer> statsLayersOf(const Json& doc) {
    std::vector<ShownLayer> shown;
    for (const Json& layer : doc.at("layers"))
        shown.push_back({layer.at("name").get<std::string>(), tenths(layer.at("max_range_nm"))});
    return shown;
}

// The layers of whichever map the command drew; a document that is no JSON fails the test.
std::vector<ShownLayer> mapLayersOf(const std::string& command, const std::string& out) {
    if (command == "svg")
        return legendOf(out);
    // The last argument turns exceptions off, so broken text gives a discarded value. The test can
    // then print the output it could not read and go on with an empty list.
    const Json doc = Json::parse(out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << out;
    if (doc.is_discarded())
        return {};
    return command == "geojson" ? geojsonLayersOf(doc) : statsLayersOf(doc);
}

std::vector<std::string> namesOf(const std::vector<ShownLayer>& layers) {
    std::vector<std::string> names;
    for (const ShownLayer& layer : layers)
        names.push_back(layer.name);
    return names;
}

// Twice the area a ring of [lon, lat] positions encloses on the plane of the two, positive
// when it runs counter-clockwise.
double signedDoubleArea(const Json& ring) {
    // The shoelace sum over neighbouring corners. It counts on a closed ring, whose last position
    // repeats the first, and so stops one short of the end. For the square (0,0), (1,0), (1,1),
    // (0,1), (0,0) the terms are 0, 1, 1 and 0, together 2: twice the area, and positive as the
    // corners run counter-clockwise.
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i][0].get<double>() * ring[i + 1][1].get<double>() -
               ring[i + 1][0].get<double>() * ring[i][1].get<double>();
    return sum;
}

// Each kind through all three maps: the same layers in the file's order, the same ranges, the
// station where it stands.
TEST_F(CliTest, MapsOfEveryInputKindShowTheSameLayers) {
    // A copy of a JSON plot under a name that looks like a range file's. It must give the same
    // layers as the original, so the kind is told by the content and not by the name.
    fs::copy_file(kData / "vrs_polar_plot.json", work_ / "d012.dat");
    const std::vector<std::string> fiveBands = {"GND to 9999 ft", "10000 to 19999 ft",
                                                "20000 to 29999 ft", "above 30000 ft", "all data"};
    struct KindCase {
        const char* name;
        std::vector<std::string> input; // the file, then the station
        std::vector<std::string> layers;
        // How many bearings have data, one number for each name in layers and in the same order.
        // It also decides which geometry the GeoJSON must have: null for 0, a MultiPoint for 1 or
        // 2, a Polygon from 3 on.
        std::vector<std::size_t> bearings; // with data, per layer
        double lat;                        // of the station the maps stand on
        double lon;
        std::string err; // the data checks, again on every run
    };
    const KindCase cases[] = {
        {"range_file",
         {"cli_range.dat", "--lat", "48.5", "--lon", "135.0"},
         {"all data"},
         {4},
         48.5,
         135.0,
         ""},
        {"layered_outline",
         {"cli_layers.out", "--lat", "48.49279513007906", "--lon", "135.06449582576704"},
         {"GND to 9999 ft", "all data"},
         {0, 2},
         48.49279513007906,
         135.06449582576704,
         kLayerChecks},
        {"readsb",
         {"readsb_outline.json", "--lat", "50.0", "--lon", "8.5"},
         fiveBands,
         {1, 2, 3, 2, 8},
         50.0,
         8.5,
         ""},
        {"readsb_older_form",
         {"readsb_outline_old.json", "--lat", "50.0", "--lon", "8.5"},
         fiveBands,
         {1, 1, 0, 1, 3},
         50.0,
         8.5,
         ""},
        // The plots the server leaves at the receiver are no reception.
        {"vrs",
         {"vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45"},
         {"all data", "GND to 9999 ft", "10000 to 19999 ft", "20000 to 29999 ft", "above 30000 ft"},
         {4, 3, 4, 4, 4},
         51.47,
         -0.45,
         ""},
        {"vrs_named_like_a_range_file",
         {(work_ / "d012.dat").string(), "--lat", "51.47", "--lon", "-0.45"},
         {"all data", "GND to 9999 ft", "10000 to 19999 ft", "20000 to 29999 ft", "above 30000 ft"},
         {4, 3, 4, 4, 4},
         51.47,
         -0.45,
         ""},
        {"heywhatsthat",
         {"heywhatsthat_upintheair.json"},
         {"10000 ft (3048 m)", "40000 ft (12192 m)", "3281 ft (1000 m)"},
         {4, 4, 2},
         48.5,
         135.0,
         ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the input and its station right after the command: "stats --json" becomes "stats",
        // the file, "--lat" and so on, then "--json". The copy is changed, so the three commands
        // share one description of the input.
        const auto argsFor = [&](std::vector<std::string> args) {
            args.insert(args.begin() + 1, c.input.begin(), c.input.end());
            return args;
        };

        const Result stats = run(argsFor({"stats", "--json"}));
        EXPECT_EQ(stats.exitCode, 0);
        EXPECT_EQ(stats.err, c.err);
        const Json numbers = Json::parse(stats.out, nullptr, false);
        ASSERT_FALSE(numbers.is_discarded()) << stats.out;
        // Compared as doubles without a tolerance, so the station has to come through the JSON to
        // the last bit. For the heywhatsthat file it is the station in the file, as no other is
        // given.
        EXPECT_EQ(numbers.at("station").at("lat").get<double>(), c.lat);
        EXPECT_EQ(numbers.at("station").at("lon").get<double>(), c.lon);
        const std::vector<ShownLayer> shown = statsLayersOf(numbers);
        EXPECT_EQ(namesOf(shown), c.layers);
        std::vector<std::size_t> bearings;
        for (const Json& layer : numbers.at("layers"))
            bearings.push_back(layer.at("bearings_with_data").get<std::size_t>());
        EXPECT_EQ(bearings, c.bearings);

        const Result geojson = run(argsFor({"geojson"}));
        EXPECT_EQ(geojson.exitCode, 0);
        EXPECT_EQ(geojson.err, c.err);
        const Json map = Json::parse(geojson.out, nullptr, false);
        ASSERT_FALSE(map.is_discarded()) << geojson.out;
        // From here on the list taken from the statistics is the measure for the other two maps.
        // One expected list is thus enough for the names, and the ranges need not be written into
        // the cases.
        EXPECT_EQ(geojsonLayersOf(map), shown);
        const Json& features = map.at("features");
        // One feature more than there are layers, for the station at the end. It is an assertion
        // because the loop below indexes the features by layer.
        ASSERT_EQ(features.size(), c.layers.size() + 1);
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            SCOPED_TRACE(c.layers[i]);
            const Json& geometry = features[i].at("geometry");
            EXPECT_EQ(features[i].at("properties").at("bearings_with_data"), c.bearings[i]);
            // A layer without data keeps its feature, with null in place of a geometry. The name
            // and the count of 0 stay readable.
            if (c.bearings[i] == 0) {
                EXPECT_TRUE(geometry.is_null()) << geometry;
                continue;
            }
            // Points that enclose nothing are there as points.
            if (c.bearings[i] < 3) {
                ASSERT_EQ(geometry.at("type"), "MultiPoint");
                EXPECT_EQ(geometry.at("coordinates").size(), c.bearings[i]);
                continue;
            }
            // One ring through every point, closed, counter-clockwise as RFC 7946 asks.
            ASSERT_EQ(geometry.at("type"), "Polygon");
            ASSERT_EQ(geometry.at("coordinates").size(), 1u);
            const Json& ring = geometry.at("coordinates")[0];
            // One position more than there are bearings, since a ring repeats its first position
            // at the end. With four bearings there are five.
            EXPECT_EQ(ring.size(), c.bearings[i] + 1);
            EXPECT_EQ(ring.front(), ring.back());
            EXPECT_GT(signedDoubleArea(ring), 0);
        }
        // GeoJSON puts the longitude before the latitude. Building the expected value from text
        // and parsing it compares numbers and not their spelling.
        EXPECT_EQ(features.back().at("geometry"),
                  Json::parse("{\"type\":\"Point\",\"coordinates\":[" + Json(c.lon).dump() + "," +
                              Json(c.lat).dump() + "]}"));

        const Result svg = run(argsFor({"svg", "--time", kFixedTime}));
        EXPECT_EQ(svg.exitCode, 0);
        EXPECT_EQ(svg.err, c.err);
        EXPECT_TRUE(svg.out.ends_with("</svg>\r\n")) << svg.out;
        EXPECT_EQ(legendOf(svg.out), shown);
    }
}

// What geojson writes, the maps read back as the outline it was written of: the same numbers,
// the same document again, the same diagram but for the name in its title, the same layers
// for --layers; the station is the file's own.
TEST_F(CliTest, GeoJsonReadsBackAsTheOutlineItWasWrittenOf) {
    struct Case {
        const char* name;
        std::vector<std::string> input; // the file, then the station
        std::string err = "";           // the data checks of the original
        // The points are the positions, to the bit; a range file's are its bearings and
        // distances, which the geodesic reaches to the last bits only.
        bool exact = true;
        // The layered KML is made of the model, as for the GeoJSON; the classic files' echoes
        // their text.
        bool sameKml = false;
    };
    const Case cases[] = {
        {"layered_outline",
         {"cli_layers.out", "--lat", "48.49279513007906", "--lon", "135.06449582576704"},
         kLayerChecks},
        {"layered_west_of_greenwich", {"layered_west.out", "--lat", "44.427", "--lon", "-79.426"}},
        {"readsb",
         {"readsb_outline_shared_bearings.json", "--lat", "50.0", "--lon", "8.5"},
         "",
         true,
         true},
        {"vrs", {"vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45"}, "", true, true},
        {"heywhatsthat", {"heywhatsthat_upintheair.json"}, "", true, true},
        // Placed on the ellipsoid, a range file's positions are at its bearings and distances.
        {"range_file_geodesic",
         {"cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--projection", "geodesic"},
         "",
         false},
    };
    const std::string map = (work_ / "map.geojson").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs a command on the first file. Its data checks appear on standard error each time, so
        // they are compared on each call.
        const auto original = [&](std::vector<std::string> args) {
            args.insert(args.begin() + 1, c.input.begin(), c.input.end());
            const Result r = run(args);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, c.err);
            return r.out;
        };
        // The same command on the GeoJSON, without --lat and --lon, which a map carries itself.
        // Standard error must be empty: the data checks concern the text of the first file, which
        // the map no longer holds.
        const auto readBack = [&](std::vector<std::string> args) {
            args.insert(args.begin() + 1, map);
            const Result r = run(args);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            return r.out;
        };
        const std::string written = original({"geojson"});
        // Overwrites the map of the case before, so this has to come before the first readBack()
        // of a case. The lambda takes the map's name and reads whatever is in the file at that
        // moment.
        writeBytes(map, written);

        // The plain statistics are compared in the inexact case as well: their printed numbers
        // have to agree even where the positions differ in the last bits.
        EXPECT_EQ(readBack({"stats"}), original({"stats"}));
        if (c.exact) {
            EXPECT_EQ(readBack({"geojson"}), written);
            EXPECT_EQ(readBack({"stats", "--json"}), original({"stats", "--json"}));
        }
        // The titles name the files.
        const auto untitled = [](const std::string& svg) {
            std::string kept;
            for (const std::string& line : linesOf(svg))
                if (line.find("<title>") == std::string::npos &&
                    line.find(R"(font-size="20")") == std::string::npos)
                    kept += line;
            return kept;
        };
        // The diagram of the map has its file's name in the title and the heading, which the next
        // check looks for. For the comparison untitled() drops both lines, the title by its tag
        // and the heading by its font size, so all other lines have to be the same.
        const std::string svg = readBack({"svg", "--time", kFixedTime});
        EXPECT_NE(svg.find(" map.geojson "), std::string::npos);
        EXPECT_EQ(untitled(svg), untitled(original({"svg", "--time", kFixedTime})));
        // Shows that the layers come back with their numbers and not just their names. If a band
        // were lost on the way, these lists would pick other layers from the map than from the
        // first file.
        for (const char* layers : {"25", "26,29", "27,28"})
            EXPECT_EQ(readBack({"stats", "--layers", layers}),
                      original({"stats", "--layers", layers}))
                << layers;
        if (c.sameKml) {
            // Seen from the same home: the typed one, or the file's own.
            std::vector<std::string> kml = {"layers", map, "--layers", "25,26,28"};
            // What follows the file's name in input is the typed station, if there is one. It is
            // added here because the layered KML writes the home as typed, so both runs have to be
            // given the same text.
            kml.insert(kml.end(), c.input.begin() + 1, c.input.end());
            const Result r = run(kml);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            // The two documents may differ in the name of the input alone. For these JSON inputs
            // the title holds the file's whole name, and the map's is given with its folder.
            EXPECT_EQ(r.out, replacedOnce(original({"layers", "--layers", "25,26,28"}),
                                          "<name>OUT Diagram - " + c.input.front(),
                                          "<name>OUT Diagram - " + map));
        }
    }
}

TEST_F(CliTest, LayerListKeepsOnlyThoseLayersOnTheMaps) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> layers;
        std::string err = "";
    };
    // The maps keep the file's order, so "28,26" gives 26 before 28. Rings belong to the band that
    // holds their altitude: 3281 ft lies in 25, GND to 9999 ft, and 40000 ft in 28, above 30000
    // ft. A range file has the one layer "all data", so asking for 25 and 26 leaves none. A list
    // that matches nothing is no error; the map is simply without layers.
    const Case cases[] = {
        {"two_bands_in_the_files_order",
         {"geojson", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45", "--layers",
          "28,26"},
         {"10000 to 19999 ft", "above 30000 ft"}},
        {"all_data_alone",
         {"svg", "readsb_outline.json", "--lat", "50.0", "--lon", "8.5", "--layers", "29", "--time",
          kFixedTime},
         {"all data"}},
        {"rings_by_the_band_of_their_altitude",
         {"stats", "heywhatsthat_upintheair.json", "--json", "--layers", "25,28"},
         {"40000 ft (12192 m)", "3281 ft (1000 m)"}},
        {"a_layer_without_data_is_still_shown",
         {"stats", "cli_layers.out", "--lat", "48.49279513007906", "--lon", "135.06449582576704",
          "--json", "--layers", "25"},
         {"GND to 9999 ft"},
         kLayerChecks},
        {"bands_a_range_file_does_not_have",
         {"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0", "--layers", "25,26"},
         {}},
        {"empty_list_is_none",
         {"svg", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45", "--layers", "",
          "--time", kFixedTime},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        // The first argument tells mapLayersOf() how to read the output. Cases with "stats" must
        // therefore ask for --json.
        EXPECT_EQ(namesOf(mapLayersOf(c.args.front(), r.out)), c.layers) << r.out;
    }
}

// A broken outline of another program fails before anything is written: no document on
// standard output, no -o file.
TEST_F(CliTest, BrokenOutlineFailsWithoutADocument) {
    struct Case {
        const char* name; // also the input's name, with ".json"
        const char* command;
        std::string bytes;
        std::string message;
    };
    // The messages name the faulty place by its path in the JSON, counted from 0, so points[1] is
    // the second point. Text that breaks off is reported as cut short even when its kind could not
    // be told, as with the unfinished list of aircraft. The same text in complete form gets the
    // message about unknown kinds.
    const Case cases[] = {
        {"readsb_cut_short", "geojson",
         R"({"actualRange":{"last24h":{"points":[[51.8,8.5,35000],[51.0,)",
         "the JSON text is cut short"},
        {"readsb_latitude_as_text", "svg",
         R"({"actualRange":{"last24h":{"points":[[51.8,8.5,35000],["51.0",10.2,24000]]}}})",
         "actualRange.last24h.points[1] is not [lat, lon, alt]"},
        {"readsb_older_form_without_array", "stats", R"({"points":7})", "points is not an array"},
        {"vrs_cut_short", "layers", R"({"slices":[{"lowAlt":0,"highAlt":9999,"plots":[{"lat")",
         "the JSON text is cut short"},
        {"vrs_plot_without_longitude", "geojson",
         R"({"slices":[{"lowAlt":0,"highAlt":9999,"plots":[{"lat":51.9}]}]})",
         "slices[0].plots[0].lng is missing"},
        {"vrs_slices_as_object", "layers", R"({"slices":{}})", "slices is not an array"},
        {"heywhatsthat_cut_short", "stats", R"({"id":"K7QXW2PB","lat":48.5,"lon":135.0,"rin)",
         "the JSON text is cut short"},
        {"heywhatsthat_latitude_as_text", "svg", R"({"lat":"48.5","lon":135.0,"rings":[]})",
         "lat is not a number"},
        {"heywhatsthat_point_without_longitude", "layers",
         R"({"lat":48.5,"lon":135.0,"rings":[{"alt":"3048","points":[[49.4]]}]})",
         "rings[0].points[0] is not [lat, lon]"},
        {"json_of_no_known_kind", "geojson", R"({"aircraft":[]})",
         "no actualRange, points, slices or rings at the top, nor a GeoJSON FeatureCollection: "
         "not an outline of readsb, Virtual Radar Server, heywhatsthat or rangeconv geojson"},
        {"a_geojson_feature_alone", "stats",
         R"({"type":"Feature","properties":{},"geometry":null})",
         "no actualRange, points, slices or rings at the top, nor a GeoJSON FeatureCollection: "
         "not an outline of readsb, Virtual Radar Server, heywhatsthat or rangeconv geojson"},
        {"geojson_layer_of_a_line", "svg",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"x"},)"
         R"("geometry":{"type":"LineString","coordinates":[[8,50],[9,50]]}}]})",
         "features[0].geometry.type is \"LineString\", not a Polygon, MultiPolygon or MultiPoint "
         "of a layer"},
        {"geojson_cut_short", "geojson", R"({"type":"FeatureCollection","features":[{"ty)",
         "the JSON text is cut short"},
        {"json_of_no_known_kind_cut_short", "stats", R"({"aircraft":[)",
         "the JSON text is cut short"},
    };
    // The inputs are kept beside the work folder and not in it, so that work stays empty unless
    // the converter writes something there.
    const fs::path inputs = scratch_ / "inputs";
    fs::create_directory(inputs);
    RunSettings inInputs;
    inInputs.cwd = inputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".json";
        writeBytes(inputs / name, c.bytes);
        std::vector<std::string> args = {c.command, name};
        // The station that every map but heywhatsthat's needs, so that only the file is wrong.
        if (std::string_view(c.command) != "layers")
            args.insert(args.end(), {"--lat", "50.0", "--lon", "8.5"});
        // The runs start in the inputs' folder and name the file without one, so the message holds
        // the bare name.
        const std::string err = "rangeconv: " + name + ": " + c.message + "\n";

        const Result toStdout = run(args, inInputs);
        EXPECT_EQ(toStdout.exitCode, 1);
        EXPECT_EQ(toStdout.err, err);
        EXPECT_EQ(toStdout.out, "");

        // The same failure once more with an output file. The message must not change, and neither
        // the document nor a temporary file may appear. The first run has shown that standard
        // output stays empty too, unlike the KML of a range file, which begins before its input is
        // read.
        args.insert(args.end(), {"-o", (work_ / "new.map").string()});
        const Result toFile = run(args, inInputs);
        EXPECT_EQ(toFile.exitCode, 1);
        EXPECT_EQ(toFile.err, err);
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

TEST_F(CliTest, MissingInputOfAMapFailsWithoutADocument) {
    // For a range file "kml" has already written its head when the input fails to open. The maps
    // read their input first, so here nothing has been written. The message is the same as for the
    // classic commands.
    for (const char* command : {"geojson", "svg", "stats"}) {
        SCOPED_TRACE(command);
        const Result r = run({command, "missing.json", "--lat", "50.0", "--lon", "8.5", "-o",
                              (work_ / "new.map").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err,
                  "rangeconv: Cannot open file \"missing.json\". No such file or directory\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

// The classic layered KML of another program's outline: the ticked layers in the file's order,
// each named as the layered file or the program names it, the home where the station is.
TEST_F(CliTest, LayersDrawAnotherProgramsOutline) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> lineStrings; // their names
        const char* home;                     // the home's coordinates; nullptr: no home
        std::string err;
    };
    // The home comes from the station in the file if it has one: heywhatsthat keeps 135,48.5
    // against the typed 10 and 20. Otherwise it is the typed text, "8.5,50.0" with its zero, and
    // without one the converter's default home; "layers" does not insist on a station. The line
    // strings follow the file's order, so the VRS plot starts with layer 29.
    const Case cases[] = {
        {"readsb_ticked_bands",
         {"layers", "readsb_outline.json", "--lat", "50.0", "--lon", "8.5", "--layers", "29,27,25"},
         {"UHHH1 { Layer 25 = GND to 9999 ft }", "UHHH1 { Layer 27 = 20000 to 29999 ft }",
          "UHHH1 { Layer 29 = all data }"},
         "8.5,50.0,0",
         ""},
        // A band of the file without points is still one of its layers.
        {"readsb_older_form_empty_band",
         {"layers", "readsb_outline_old.json", "--layers", "27", "--airport", "EDDF"},
         {"EDDF { Layer 27 = 20000 to 29999 ft }"},
         "135.06449582576704,48.49279513007906,0",
         ""},
        {"vrs_default_is_29",
         {"layers", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45"},
         {"UHHH1 { Layer 29 = all data }"},
         "-0.45,51.47,0",
         ""},
        {"vrs_every_slice_in_the_files_order",
         {"layers", "vrs_polar_plot.json", "--lat", "51.47", "--lon", "-0.45", "--layers",
          "25,26,27,28,29", "--no-home"},
         {"UHHH1 { Layer 29 = all data }", "UHHH1 { Layer 25 = GND to 9999 ft }",
          "UHHH1 { Layer 26 = 10000 to 19999 ft }", "UHHH1 { Layer 27 = 20000 to 29999 ft }",
          "UHHH1 { Layer 28 = above 30000 ft }"},
         nullptr,
         ""},
        {"heywhatsthat_rings_in_the_bands_of_their_altitude",
         {"layers", "heywhatsthat_upintheair.json", "--layers", "25,26,27,28,29"},
         {"UHHH1 10000 ft (3048 m)", "UHHH1 40000 ft (12192 m)", "UHHH1 3281 ft (1000 m)"},
         "135,48.5,0",
         "rangeconv: heywhatsthat_upintheair.json: no layer 27 in this file\n"
         "rangeconv: heywhatsthat_upintheair.json: no layer 29 in this file\n"},
        {"heywhatsthat_home_is_the_files_station",
         {"layers", "heywhatsthat_upintheair.json", "--lat", "10", "--lon", "20", "--layers", "26"},
         {"UHHH1 10000 ft (3048 m)"},
         "135,48.5,0",
         ""},
        {"heywhatsthat_has_no_layer_29",
         {"layers", "heywhatsthat_upintheair.json"},
         {},
         "135,48.5,0",
         "rangeconv: heywhatsthat_upintheair.json: no layer 29 in this file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << r.out;
        EXPECT_TRUE(r.out.ends_with("</Document>\r\n</kml>\r\n")) << r.out;
        std::vector<std::string> names;
        std::vector<std::string> homes;
        for (const std::string& line : linesOf(r.out)) {
            // Four tabs and the tag are 10 characters, the closing tag with CR LF is 9, and what
            // lies between is the name. The number of tabs picks out the names of the line
            // strings; the document's own name has fewer.
            if (line.starts_with("\t\t\t\t<name>") && line.ends_with("</name>\r\n"))
                names.push_back(line.substr(10, line.size() - 10 - 9));
            // Six blanks and the tag are 19 characters, the closing tag with CR LF is 16. Opening
            // and closing tag on one line mark the home; the coordinates of a line string spread
            // over many lines.
            if (line.starts_with("      <coordinates>") && line.ends_with("</coordinates>\r\n"))
                homes.push_back(line.substr(19, line.size() - 19 - 16));
        }
        EXPECT_EQ(names, c.lineStrings);
        EXPECT_EQ(homes, c.home ? std::vector<std::string>{c.home} : std::vector<std::string>{});
    }
}

// Geodesic placement changes a range file's positions and nothing else; flat is the classic
// document itself. Each geodesic position lies at its line's distance on its line's bearing.
TEST_F(CliTest, GeodesicProjectionMovesOnlyTheCoordinates) {
    // The index is the bearing in degrees, the value the distance in nautical miles. The 0 has to
    // stay at the home, and the negative distance lies the opposite way: -15 on bearing 4 is 15 NM
    // on bearing 184.
    const int distances[] = {30, 60, 120, 0, -15, 250}; // cli_range.dat
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* golden;
        // The point from which the distances are measured. The KML case gives no --lat and --lon,
        // so this is the converter's default home, while the outline case has the typed one.
        coverage::LatLon home;
        bool kml; // else the outline
    };
    const Case cases[] = {
        {"kml",
         {"kml", "cli_range.dat", "--time", kFixedTime},
         "cli_range.kml.golden",
         {48.49279513007906, 135.06449582576704},
         true},
        {"outline",
         {"out", "cli_range.dat", "--lat", "48.5000", "--lon", "135.0", "--dir",
          "C:\\RadarBox\\Data", "--time", "2013-06-21T09:05:03"},
         "cli_range.out.golden",
         {48.5, 135.0},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto withProjection = [&](const char* projection) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--projection", projection});
            return run(args);
        };
        const std::string golden = readFile(kData / c.golden);
        const Result flat = withProjection("flat");
        EXPECT_EQ(flat.exitCode, 0);
        EXPECT_EQ(flat.err, "");
        EXPECT_EQ(flat.out, golden);

        const Result geodesic = withProjection("geodesic");
        EXPECT_EQ(geodesic.exitCode, 0);
        EXPECT_EQ(geodesic.err, "");
        const std::vector<std::string> expected = linesOf(golden);
        const std::vector<std::string> got = linesOf(geodesic.out);
        // An assertion, as the loop reads both lists at the same index. Geodesic placement may
        // change lines but not add or remove them.
        ASSERT_EQ(got.size(), expected.size());
        // Switched on at the opening tag's own line, after that line has been judged, and off at
        // the closing one, so it covers the tuples between them. The golden document decides which
        // lines are positions, so a damaged result cannot hide a line from the comparison.
        bool inCoordinates = false;
        std::size_t k = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // KML: the tuples of the line string; the outline: the line after each comment.
            const bool isCoordinate =
                c.kml ? inCoordinates && !expected[i].starts_with("\t")
                      : i > 0 && expected[i - 1].starts_with("{               trk=");
            if (c.kml && expected[i].starts_with("\t\t\t\t\t\t<coordinates>"))
                inCoordinates = true;
            if (c.kml && expected[i].starts_with("\t\t\t\t\t\t</coordinates>"))
                inCoordinates = false;
            if (!isCoordinate) {
                EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
                continue;
            }
            // Stops the test if there are more positions than distances, before the array is read
            // past its end. The check after the loop covers the opposite, positions that are
            // missing.
            ASSERT_LT(k, std::size(distances));
            const int d = distances[k];
            SCOPED_TRACE("bearing " + std::to_string(k) + ": " + got[i]);
            char* end = nullptr;
            coverage::LatLon at;
            if (c.kml) {
                // A KML tuple holds longitude, latitude and height. strtod() stops at the comma
                // and leaves end there, so the latitude starts one character later.
                at.lon = std::strtod(got[i].c_str(), &end);
                at.lat = std::strtod(end + 1, &end); // after the comma
            } else {
                at.lat = std::strtod(got[i].c_str(), &end);
                at.lon = std::strtod(end, &end); // the separator is the longitude's sign
            }
            if (d == 0) {
                EXPECT_EQ(got[i], expected[i]); // the home, however it is placed
            } else {
                // Shows that the option had an effect. Without this, a converter that ignored it
                // could come close to the expected distance at short range and be noticed only by
                // the tolerance below.
                EXPECT_NE(got[i], expected[i]);
                const coverage::Separation from = coverage::inverse(c.home, at);
                // A negative distance counts by its size; its direction goes into the azimuth
                // below. The tolerance is a tenth of a millimetre, which leaves room for the
                // digits lost in printing.
                EXPECT_NEAR(from.distanceM, std::abs(d) * coverage::kMetresPerNauticalMile, 1e-4);
                // Printed to 15 digits, north may come back a hair west of it.
                const double gap = std::fmod(std::abs(from.azimuth - (d > 0 ? k : k + 180.0)), 360);
                // Takes the shorter way round the circle. An azimuth of 359.9999999 against
                // bearing 0 gives a gap of 359.9999999, and 360 minus that is one ten-millionth of
                // a degree, which passes.
                EXPECT_LT(std::min(gap, 360 - gap), 1e-6) << from.azimuth;
            }
            ++k;
        }
        EXPECT_EQ(k, std::size(distances));
    }
}

// The maps place a range file as the documents do: geodesic, every point is at its distance.
TEST_F(CliTest, GeodesicProjectionReachesTheMaps) {
    const Result r = run({"geojson", "cli_range.dat", "--lat", "48.5", "--lon", "135.0",
                          "--projection", "geodesic"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // The same request without the option, or with "flat", gives the golden file. A difference
    // therefore shows that the option reaches the maps at all.
    EXPECT_NE(r.out, readFile(kData / "cli_range.geojson.golden"));
    const Json doc = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const Json& ring = doc.at("features")[0].at("geometry").at("coordinates")[0];
    // Counter-clockwise from the last bearing with data: 250, 120, 60, 30 NM.
    const double expectedNm[] = {250, 120, 60, 30, 250};
    // Four positions and the first one again. The distances 0 and -15 of the file are no data for
    // the maps, so its six lines leave four bearings.
    ASSERT_EQ(ring.size(), std::size(expectedNm));
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // GeoJSON stores the longitude first and LatLon takes the latitude first, so the two are
        // swapped here.
        const coverage::LatLon at{ring[i][1].get<double>(), ring[i][0].get<double>()};
        // A millionth of a metre, a hundred times finer than the tolerance for the KML and the
        // outline. The test thus also asks that the GeoJSON give its numbers with enough digits.
        EXPECT_NEAR(coverage::inverse({48.5, 135.0}, at).distanceM,
                    expectedNm[i] * coverage::kMetresPerNauticalMile, 1e-6)
            << "vertex " << i;
    }
}

// Stopped by a signal while it converts, the converter removes its temporary file and leaves
// the file it was to replace as it was.
TEST_F(CliTest, StoppedConverterLeavesTheOldFileAndNoTemporaryFile) {
    if (testing_support::testingWindowsBuild())
        GTEST_SKIP() << "POSIX signals: a Windows console program gets Ctrl-C as an event "
                        "(tested in windows_cli_test), and no handler runs when it is killed";
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    const std::string rangeLines = readFile(kData / "cli_range.dat");
    // Half of the input is not enough to finish: the converter uses it up and waits for more, and
    // the signal reaches it in the middle of the work.
    const std::string someLines = rangeLines.substr(0, rangeLines.size() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directory(work_);
        const fs::path target = work_ / "range.kml";
        writeBytes(target, "old content\r\n");
        // A FIFO holds the converter in the middle of its input for as long as the test wants.
        const fs::path fifo = scratch_ / "input.dat";
        // The FIFO is in the scratch folder, which is not cleared between the cases, so the last
        // one is removed here; mkfifo() fails on a name that exists. In the work folder it would
        // disturb the listings.
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        const pid_t pid =
            start({"kml", fifo.string(), "--time", kFixedTime, "-o", target.string()}, kData);
        ASSERT_GT(pid, 0);
        bool reaped = false;
        int status = 0;
        // Asks without waiting whether the process has ended, and remembers the answer. Once it is
        // reaped, a further waitpid() would no longer return its number, and the process would
        // seem to be running again.
        const auto ended = [&] {
            reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid;
            return reaped;
        };
        // A converter that goes astray must not outlive the test, blocked on the FIFO.
        struct Reaper {
            // Holds a reference to the flag and not a copy, so that the destructor sees whether
            // ended() has reaped the process meanwhile. It runs on each way out of the round, also
            // when a failed assertion returns early. A process already reaped is left alone, as
            // its number may belong to another by then.
            pid_t pid;
            bool& reaped;
            ~Reaper() {
                if (!reaped) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } reaper{pid, reaped};

        // Opening a FIFO's writing end without blocking succeeds once its reader is there;
        // the converter opens its input after its temporary file.
        int writer = -1;
        // An attempt fails as long as no reader has the FIFO open, hence the repetition. It ends
        // early when the converter has exited, which would otherwise cost the full 20 seconds.
        ASSERT_TRUE(pollUntil(
            [&] {
                writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0 || ended();
            },
            std::chrono::seconds(20)))
            << "the converter never opened its input";
        // Reached with no writer when the converter ended before it opened its input. The message
        // then shows what it had written to standard error, from the capture in the scratch
        // folder.
        ASSERT_GE(writer, 0) << "the converter ended before reading: "
                             << readFile(scratch_ / "stderr");
        EXPECT_EQ(::write(writer, someLines.data(), someLines.size()),
                  static_cast<ssize_t>(someLines.size()));

        std::string tempName;
        EXPECT_TRUE(pollUntil(
            [&] {
                // The name begins as in the test of the linked target: a dot, then the name of the
                // file to be replaced. It is kept for the message of the listing below.
                for (const std::string& name : namesIn(work_))
                    if (name.starts_with(".range.kml."))
                        tempName = name;
                return !tempName.empty();
            },
            std::chrono::seconds(20)))
            << "no temporary file beside the target";

        // Sent after the temporary file has been seen. An earlier signal could find nothing to
        // clean up, and the test would pass without having shown anything.
        EXPECT_EQ(::kill(pid, c.signal), 0);
        // The writing end stays open until the wait is over. Closing it sooner would give the
        // converter an end of file, and it could finish the document in the ordinary way. It is
        // closed before the assertion below, which may leave the test.
        const bool stopped = pollUntil(ended, std::chrono::seconds(20));
        ::close(writer);
        ASSERT_TRUE(stopped) << "the converter outlived the signal";

        // The converter has to end by the signal itself and not by an exit status of its own. A
        // shell or another parent can then tell that it was stopped and by what.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "wait status " << status;
        // Just the old file is left. If the temporary file is still there, the message gives its
        // name.
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"}) << tempName;
        EXPECT_EQ(readFile(target), "old content\r\n");
    }
}

} // namespace
} // namespace rangeconv
