// End-to-end tests of the rangeconv binary: it is run as a user runs it, and its standard
// output, standard error, exit status and written files are compared byte for byte.

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;

const fs::path kData = RANGECONV_TEST_DATA;

constexpr const char* kFixedTime = "2013-06-21T14:05:33";
constexpr const char* kUsageEnd = "Try 'rangeconv --help' for more information.\n";
constexpr const char* kLayerChecks =
    "rangeconv: cli_layers.out: BAD Squence! Need { line IN:5 : x trk=000 d= 10.0 } ANGLE:0\n"
    "rangeconv: cli_layers.out: Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
    "{ trk=005 d=225.0 }\n";
constexpr const char* kAngleCheck = "rangeconv: cli_layers.out: Not FOUND ANGLE Data! Need:3 "
                                    "Readed:5 in Line:14 : { trk=005 d=225.0 }\n";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t permissionsOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The text with its one occurrence of from replaced by to; none fails the current test.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Polls until done() or the deadline; true when done() came true.
bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The text split into CR LF lines, each kept with its line end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

using Result = testing_support::ProgramRun;
using testing_support::RunSettings;

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        std::string pattern = (fs::temp_directory_path() / "cli_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        work_ = scratch_ / "work";
        fs::create_directory(work_);
    }

    void TearDown() override {
        if (!scratch_.empty())
            fs::remove_all(scratch_);
    }

    // In the fixtures' folder unless the settings say otherwise.
    Result run(const std::vector<std::string>& args, RunSettings settings = {}) {
        if (settings.cwd.empty())
            settings.cwd = kData;
        settings.captures = scratch_;
        return testing_support::runProgram(binary_, args, settings);
    }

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
        return testing_support::startProgram(binary_, args, settingsIn(cwd, stdinFd));
    }

    // Runs the converter in the fixtures' folder with the file as its standard input: open
    // on it, or, throughPipe, written by the test into a pipe, which cannot seek.
    Result runWithStdin(const std::vector<std::string>& args, const fs::path& file,
                        bool throughPipe) {
        int fds[2] = {-1, -1};
        if (throughPipe) {
            EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        } else {
            fds[0] = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(fds[0], 0) << file;
        }
        const pid_t pid = start(args, kData, fds[0]);
        ::close(fds[0]);
        if (throughPipe) {
            // A converter that stops reading early must not take the test down with SIGPIPE.
            struct sigaction ignore {};
            struct sigaction previous {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
            const std::string bytes = readFile(file);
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
        return testing_support::waitForProgram(pid, settingsIn(kData));
    }

    fs::path binary_;
    fs::path scratch_; // captures of stdout and stderr
    fs::path work_;    // a folder of the test's own, empty at the start
};

// Usage errors give their message line, then the synopsis and a pointer to --help.
void expectUsageError(const Result& r, const std::string& message) {
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    const std::string head = message + "\nusage: rangeconv kml    RANGE_FILE ";
    EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
    EXPECT_TRUE(r.err.ends_with(kUsageEnd)) << r.err;
}

// Documents compared with reference files made for a fixed time and checked by hand.

struct GoldenCase {
    const char* name;
    std::vector<std::string> args;
    const char* golden;
    std::string err;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class CliGoldenTest : public CliTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(CliGoldenTest, WritesTheReferenceDocument) {
    const GoldenCase& c = GetParam();
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, readFile(kData / c.golden));
}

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

// --no-home removes the home lines and nothing else.

struct NoHomeCase {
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
        std::vector<std::string> args = c.args;
        args.push_back("--no-home");
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        std::vector<std::string> expected = linesOf(readFile(kData / c.golden));
        ASSERT_GE(expected.size(), c.first - 1 + c.count);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.first - 1),
                       expected.begin() + static_cast<std::ptrdiff_t>(c.first - 1 + c.count));
        EXPECT_EQ(linesOf(r.out), expected);
    }
}

// Exit status and standard error of runs that fail.

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;        // the first line of stderr, without its line end
    const char* stdoutEndsWith; // nullptr: nothing may be written
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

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

const char* const kBadTime = " is not a valid time YYYY-MM-DDTHH:MM:SS";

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
        if (first) {
            EXPECT_EQ(r.out, *first);
        }
        first = r.out;
    }
}

TEST_F(CliTest, VersionIsTheProjectsOnOneLine) {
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
        EXPECT_EQ(r.out, "rangeconv " RANGECONV_VERSION "\n");
    }
}

// The README's usage block is what --help prints, so the two cannot drift apart.
TEST_F(CliTest, ReadmeShowsTheHelpText) {
    const std::string readme = readFile(RANGECONV_README);
    const std::size_t section = readme.find("\n## The converter\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = readme.find("```\n", section);
    ASSERT_NE(open, std::string::npos);
    const std::size_t close = readme.find("\n```\n", open);
    ASSERT_NE(close, std::string::npos);
    const Result r = run({"--help"});
    EXPECT_EQ(readme.substr(open + 4, close + 1 - (open + 4)), r.out);
}

// Texts that must reach the documents in the right form and encoding.

struct ContentCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> expected; // each must occur in stdout
    std::string err = "";
};

TEST_F(CliTest, PassesTextsAndNumbersThrough) {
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
    const std::string name = "donn\xC3\xA9"
                             "es.out";
    fs::copy_file(kData / "cli_layers.out", work_ / name);
    RunSettings inWork;
    inWork.cwd = work_;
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

std::string localStamp(std::time_t t, const char* pattern) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

TEST_F(CliTest, WithoutTimeTheLocalClockIsRead) {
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
        const std::time_t before = std::time(nullptr);
        const Result r = run({c.command, "cli_range.dat"});
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(r.exitCode, 0);
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_GT(lines.size(), c.line);
        const std::string& line = lines[c.line];
        ASSERT_TRUE(line.starts_with(c.prefix)) << line;
        bool matched = false;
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
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directory(work_);
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(c.runInOutputFolder ? c.output : (work_ / c.output).string());
        // A umask other than the usual shows that it is the one applied.
        RunSettings settings;
        settings.cwd = c.runInOutputFolder ? work_ : kData;
        settings.umask = 027;
        const Result r = run(args, settings);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{c.output});
        EXPECT_EQ(readFile(work_ / c.output), readFile(kData / c.golden));
        EXPECT_EQ(permissionsOf(work_ / c.output), 0640u);
    }
}

TEST_F(CliTest, ReplacedFileKeepsItsPermissions) {
    const fs::path target = work_ / "range.kml";
    writeFile(target, "old content\n");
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
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

TEST_F(CliTest, FailedConversionKeepsTheExistingFile) {
    const fs::path target = work_ / "range.kml";
    writeFile(target, "old content\r\n");
    const Result r = run({"kml", "cli_bad_range.dat", "--time", kFixedTime, "-o", target.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rangeconv: cli_bad_range.dat: '12 ' is not a valid integer value\n");
    EXPECT_EQ(readFile(target), "old content\r\n");
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
}

TEST_F(CliTest, MissingOutputFolderIsAnError) {
    const fs::path target = work_ / "no" / "range.kml";
    const Result r = run({"kml", "cli_range.dat", "-o", target.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rangeconv: " + target.string() +
                         ": Cannot create a temporary file: No such file or directory\n");
    EXPECT_EQ(namesIn(work_), std::set<std::string>{});
}

// A full disk must not pass for success, whether the error shows at the final flush or in
// the middle of a long document.
TEST_F(CliTest, FullStandardOutputFails) {
    std::string bigRange;
    for (int k = 0; k < 20000; ++k)
        bigRange += std::to_string(100 + k % 200) + "\r\n";
    writeFile(work_ / "big.dat", bigRange);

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
        toFullDisk.stdoutTo = "/dev/full";
        const Result r = run(args, toFullDisk);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rangeconv: standard output: Cannot write: No space left on device\n");
    }
}

// "-" is standard input, read as a file is and named "standard input" wherever the input's
// name appears.

struct StdinCase {
    const char* name;
    std::vector<std::string> args;
    const char* fixture; // what standard input holds
    bool throughPipe;    // else the fixture file itself
    std::string out;     // the whole of standard output
    std::string err;
};

TEST_F(CliTest, DashReadsStandardInput) {
    const std::string layersNamedStdin =
        replacedOnce(readFile(kData / "cli_layers.kml.golden"),
                     "\t<name>OUT Diagram - cli_layers.kml</name>\r\n",
                     "\t<name>OUT Diagram - standard input</name>\r\n");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runWithStdin(c.args, c.input, false);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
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
        const Result r =
            c.stdinFixture ? runWithStdin(c.args, kData / c.stdinFixture, true) : run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        // Complete, not cut short by the report.
        EXPECT_TRUE(r.out.ends_with("</Document>\r\n</kml>\r\n")) << r.out;
    }
}

// Stopped by a signal while it converts, the converter removes its temporary file and leaves
// the file it was to replace as it was.
TEST_F(CliTest, StoppedConverterLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    const std::string rangeLines = readFile(kData / "cli_range.dat");
    const std::string someLines = rangeLines.substr(0, rangeLines.size() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directory(work_);
        const fs::path target = work_ / "range.kml";
        writeFile(target, "old content\r\n");
        // A FIFO holds the converter in the middle of its input for as long as the test wants.
        const fs::path fifo = scratch_ / "input.dat";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        const pid_t pid =
            start({"kml", fifo.string(), "--time", kFixedTime, "-o", target.string()}, kData);
        ASSERT_GT(pid, 0);
        bool reaped = false;
        int status = 0;
        const auto ended = [&] {
            reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid;
            return reaped;
        };
        // A converter that goes astray must not outlive the test, blocked on the FIFO.
        struct Reaper {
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
        ASSERT_TRUE(pollUntil(
            [&] {
                writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0 || ended();
            },
            std::chrono::seconds(20)))
            << "the converter never opened its input";
        ASSERT_GE(writer, 0) << "the converter ended before reading: "
                             << readFile(scratch_ / "stderr");
        EXPECT_EQ(::write(writer, someLines.data(), someLines.size()),
                  static_cast<ssize_t>(someLines.size()));

        std::string tempName;
        EXPECT_TRUE(pollUntil(
            [&] {
                for (const std::string& name : namesIn(work_))
                    if (name.starts_with(".range.kml."))
                        tempName = name;
                return !tempName.empty();
            },
            std::chrono::seconds(20)))
            << "no temporary file beside the target";

        EXPECT_EQ(::kill(pid, c.signal), 0);
        const bool stopped = pollUntil(ended, std::chrono::seconds(20));
        ::close(writer);
        ASSERT_TRUE(stopped) << "the converter outlived the signal";

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "wait status " << status;
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"}) << tempName;
        EXPECT_EQ(readFile(target), "old content\r\n");
    }
}

} // namespace
} // namespace rangeconv
