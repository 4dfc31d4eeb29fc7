// The survey command end to end: rangeconv run as a user runs it on a small log, its documents
// against a reference checked by hand and against what the other commands make of its outline,
// its usage errors, its failures, threads, and an earlier result merged into its own file.

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using testing_support::Lines;
using testing_support::namesIn;
using testing_support::ProgramRun;
using testing_support::readBytes;
using testing_support::RunSettings;
using testing_support::splitLines;
using testing_support::writeBytes;

const fs::path kData = RANGECONV_TEST_DATA;
const fs::path kSurveyData = kData / "survey_cli";
const fs::path kVariants = kData / "survey_variants";
constexpr const char* kUsageEnd = "Try 'rangeconv --help' for more information.\n";

// small.log, seen from a station near London (51.47 N, 0.4543 W): nine aircraft in 36 lines,
// CR LF and LF mixed. Northbound at FL370 (bearing 0, 52.40 to 52.52 N) with one wild report
// 182 NM out between its others; 8000 ft east-south-east (buckets 103 to 106); 15000 ft west
// (270); 29975 ft south-west (223); two surface positions by the station (286, 0.26 NM); one
// without altitude (46, layer 29 only); FL390 489 NM north-east (45: "d=439.9"); one aircraft
// 540 NM out and one report at 0,0, never counted; a position message without a position;
// SEL, ID, AIR, STA, CLK, MSG,1 and MSG,4 lines; three malformed lines at the end.
//
// small.out.golden is the survey's outline of it. Every record with data was worked out again
// with Vincenty's inverse formulae on WGS-84 (a script outside the project, not this code's
// GeographicLib): bucket, distance to a tenth of a mile and position agree, for example
// bucket 103 of layers 25 and 29, 51.30 N 0.65 E, 42.747 NM at 103.39 degrees; bucket 45 of
// layers 28 and 29, 56.82 N 10.03 E, 489.204 NM at 44.84 degrees.
constexpr const char* kLat = "51.47";
constexpr const char* kLon = "-0.4543";

const char* const kSummary =
    "rangeconv: 36 lines, 25 position reports, 21 counted\n"
    "rangeconv: not counted: 3 malformed, 3 beyond range, 1 not confirmed\n"
    "rangeconv: 9 aircraft seen\n"
    "rangeconv: layer 25 GND to 9999 ft: 5 bearings with data, farthest 42.7 NM at bearing "
    "103.4\n"
    "rangeconv: layer 26 10000 to 19999 ft: 1 bearing with data, farthest 43.0 NM at bearing "
    "270.4\n"
    "rangeconv: layer 27 20000 to 29999 ft: 1 bearing with data, farthest 50.1 NM at bearing "
    "223.4\n"
    "rangeconv: layer 28 above 30000 ft: 2 bearings with data, farthest 489.2 NM at bearing "
    "44.8\n"
    "rangeconv: layer 29 all data: 10 bearings with data, farthest 489.2 NM at bearing 44.8\n";
const char* const kMalformedQuotes =
    "rangeconv: small.log:34: malformed line 'MSG,3,1,1,4CA2D6,1,2008/11/28,14:50:40.0...': "
    "8 fields, 22 expected\n"
    "rangeconv: small.log:35: malformed line 'MSG,3,1,1,400A1B,1,2008/11/28,14:50:40.0...': "
    "field 15 (latitude): '51.4x' is not a number\n"
    "rangeconv: small.log:36: malformed line 'hello\\x01world': 'hello\\x01world' is no SBS "
    "message type\n";

std::vector<std::string> withStation(std::vector<std::string> args) {
    args.insert(args.end(), {"--lat", kLat, "--lon", kLon});
    return args;
}

// The outline from its first layer on, without the notes on where it came from.
std::string layersOf(const std::string& outline) {
    const std::size_t at = outline.find("{ Layer 25 = ");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? std::string() : outline.substr(at);
}

// Documents of thousands of lines: a failure names the first line that differs rather than
// printing both whole.
void expectSameText(const std::string& actual, const std::string& expected) {
    const Lines got = splitLines(actual);
    const Lines want = splitLines(expected);
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i]) {
            ADD_FAILURE() << "line " << i + 1 << "\n  is        " << got[i] << "\n  should be "
                          << want[i];
            return;
        }
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(actual == expected);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SurveyCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        binary_ = testing_support::converterBinary();
        ASSERT_FALSE(binary_.empty());
        scratch_.emplace("survey_cli");
        work_ = scratch_->path() / "work";
        captures_ = scratch_->path() / "captures";
        fs::create_directory(work_);
        fs::create_directory(captures_);
    }

    // In the fixtures' folder unless told otherwise; standard input from the file, if any.
    ProgramRun run(const std::vector<std::string>& args, const fs::path& cwd = kSurveyData,
                   const fs::path& stdinFile = {}) {
        RunSettings settings;
        settings.cwd = cwd;
        settings.captures = captures_;
        if (!stdinFile.empty()) {
            settings.stdinFd = ::open(stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(settings.stdinFd, 0) << stdinFile;
        }
        ProgramRun r = testing_support::runProgram(binary_, args, settings);
        if (settings.stdinFd >= 0)
            ::close(settings.stdinFd);
        return r;
    }

    // The survey's outline of small.log, written into the work folder.
    fs::path surveyedOutline() {
        const fs::path out = work_ / "coverage.out";
        const ProgramRun r = run(withStation({"survey", "small.log", "--quiet", "-o", out}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }

    fs::path binary_;
    std::optional<testing_support::ScratchDir> scratch_;
    fs::path work_;     // the test's own folder, empty at the start
    fs::path captures_; // standard output and error of the runs
};

TEST_F(SurveyCliTest, OutlineOfTheLogIsTheCheckedReference) {
    const ProgramRun r = run(withStation({"survey", "small.log", "-o", work_ / "coverage.out"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    // No terminal: no progress line, only the summary.
    EXPECT_EQ(r.err, std::string(kSummary) + kMalformedQuotes);
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"coverage.out"});
    expectSameText(readBytes(work_ / "coverage.out"), readBytes(kSurveyData / "small.out.golden"));
}

TEST_F(SurveyCliTest, StandardStreams) {
    const std::string golden = readBytes(kSurveyData / "small.out.golden");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path stdinFile;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"to_standard_output",
         withStation({"survey", "small.log"}),
         {},
         golden,
         std::string(kSummary) + kMalformedQuotes},
        {"dash_is_standard_output",
         withStation({"survey", "small.log", "-o", "-", "--quiet"}),
         {},
         golden,
         ""},
        {"from_standard_input", withStation({"survey", "-", "--quiet"}), kSurveyData / "small.log",
         replaced(golden, "{ Log small.log }", "{ Log standard input }"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.args, kSurveyData, c.stdinFile);
        EXPECT_EQ(r.exitCode, 0);
        expectSameText(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// The layers command and the window read the outline with the same reader: no data check.
TEST_F(SurveyCliTest, OutlineReadsWithoutADataCheck) {
    const fs::path outline = surveyedOutline();
    const std::vector<std::vector<std::string>> readers = {
        {"layers", outline, "--layers", "25,26,27,28,29"},
        withStation({"stats", outline}),
    };
    for (const auto& args : readers) {
        SCOPED_TRACE(args.front());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out, "");
    }
}

// --as kml, geojson, svg and stats are what layers, geojson, svg and stats make of the outline.
TEST_F(SurveyCliTest, DocumentsAreWhatTheOtherCommandsMakeOfTheOutline) {
    const fs::path outline = surveyedOutline();
    const std::string time = "2013-06-21T14:05:33";
    struct Case {
        const char* name;
        std::vector<std::string> surveyArgs;  // after the station
        std::vector<std::string> commandArgs; // after the outline
    };
    const Case cases[] = {
        {"kml", {"--as", "kml"}, {"layers"}},
        {"kml_layers_airport_no_home",
         {"--as", "kml", "--layers", "25,28,29", "--airport", "EGLL", "--no-home"},
         {"layers", "--layers", "25,28,29", "--airport", "EGLL", "--no-home"}},
        {"kml_no_layers", {"--as", "kml", "--layers", ""}, {"layers", "--layers", ""}},
        {"geojson", {"--as", "geojson"}, {"geojson"}},
        {"geojson_two_layers",
         {"--as", "geojson", "--layers", "26,29", "--airport", "EGLL"},
         {"geojson", "--layers", "26,29", "--airport", "EGLL"}},
        {"stats", {"--as", "stats"}, {"stats"}},
        {"stats_one_layer", {"--as", "stats", "--layers", "28"}, {"stats", "--layers", "28"}},
        {"stats_json", {"--as", "stats", "--json"}, {"stats", "--json"}},
        {"stats_json_before_as", {"--json", "--as", "stats"}, {"stats", "--json"}},
        {"stats_json_two_layers",
         {"--as", "stats", "--json", "--layers", "25,29"},
         {"stats", "--json", "--layers", "25,29"}},
        {"svg", {"--as", "svg", "--time", time}, {"svg", "--time", time}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The KML is named as the layers command names that of an outline in the same place.
        const fs::path place = work_ / "survey.out";
        std::vector<std::string> survey =
            withStation({"survey", "small.log", "--quiet", "-o", place});
        survey.insert(survey.end(), c.surveyArgs.begin(), c.surveyArgs.end());
        const ProgramRun surveyed = run(survey);
        EXPECT_EQ(surveyed.exitCode, 0);
        EXPECT_EQ(surveyed.err, "");
        const std::string document = readBytes(place);

        fs::copy_file(outline, place, fs::copy_options::overwrite_existing);
        std::vector<std::string> command = {c.commandArgs.front(), place};
        command.insert(command.end(), c.commandArgs.begin() + 1, c.commandArgs.end());
        command = withStation(command);
        const ProgramRun converted = run(command);
        EXPECT_EQ(converted.exitCode, 0);
        EXPECT_EQ(converted.err, "");
        // The range diagram's title names the survey's log where svg names its input, each by
        // its last name.
        const std::string expected = std::string(c.name) == "svg"
                                         ? replaced(converted.out, " survey.out ", " small.log ")
                                         : converted.out;
        EXPECT_NE(document, "");
        expectSameText(document, expected);
    }
}

// A log in another folder is named by its last name, the logs after it by their count.
TEST_F(SurveyCliTest, DiagramTitleNamesTheFirstLogByItsLastName) {
    fs::create_directories(work_ / "logs" / "2013");
    const fs::path first = work_ / "logs" / "2013" / "day-1.log";
    fs::copy_file(kSurveyData / "small.log", first);
    fs::copy_file(kSurveyData / "small.log", work_ / "logs" / "day-2.log");
    struct Case {
        const char* name;
        std::vector<std::string> logs;
        std::string title;
    };
    const Case cases[] = {
        {"one", {first.string()}, "day-1.log"},
        {"two", {first.string(), (work_ / "logs" / "day-2.log").string()}, "day-1.log and 1 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"survey"};
        args.insert(args.end(), c.logs.begin(), c.logs.end());
        args.insert(args.end(), {"--as", "svg", "--time", "2013-06-21T14:05:33", "--quiet"});
        const ProgramRun r = run(withStation(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("<title>Reception range \xC2\xB7 51.4700\xC2\xB0 N 0.4543\xC2\xB0 W "
                             "\xC2\xB7 " +
                             c.title + " \xC2\xB7 2013-06-21 14:05</title>"),
                  std::string::npos)
            << r.out.substr(0, 400);
        EXPECT_EQ(r.out.find("logs"), std::string::npos);
    }
}

TEST_F(SurveyCliTest, RangeFileIsLayer29InWholeMiles) {
    const ProgramRun r = run(withStation({"survey", "small.log", "--as", "range", "--quiet"}));
    EXPECT_EQ(r.exitCode, 0);
    Lines expected(360, "0");
    // From the reference's records of layer 29, rounded; 0.26 NM is still data.
    expected[0] = "63";
    expected[45] = "489";
    expected[46] = "29";
    expected[103] = "43";
    expected[104] = "41";
    expected[105] = "39";
    expected[106] = "37";
    expected[223] = "50";
    expected[270] = "43";
    expected[286] = "1";
    EXPECT_EQ(splitLines(r.out), expected);
}

TEST_F(SurveyCliTest, UsageErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"no_station", {"survey", "small.log"}, "survey needs the station: give --lat and --lon"},
        {"latitude_only",
         {"survey", "small.log", "--lat", kLat},
         "survey needs the station: give --lat and --lon"},
        {"no_input", withStation({"survey"}),
         "survey needs LOG files (\"-\" for standard input) or --connect HOST[:PORT]"},
        {"logs_and_connect", withStation({"survey", "small.log", "--connect", "127.0.0.1"}),
         "survey reads LOG files or --connect, not both"},
        {"duration_without_connect", withStation({"survey", "small.log", "--duration", "1h"}),
         "--duration is for a live survey: give --connect"},
        {"every_without_output", withStation({"survey", "--connect", "127.0.0.1", "--every", "1h"}),
         "--every needs --connect and -o FILE"},
        {"json_of_the_outline", withStation({"survey", "small.log", "--json"}),
         "--json is for the statistics: give --as stats"},
        {"json_of_geojson", withStation({"survey", "small.log", "--as", "geojson", "--json"}),
         "--json is for the statistics: give --as stats"},
        {"every_to_standard_output",
         withStation({"survey", "--connect", "127.0.0.1", "--every", "1h", "-o", "-"}),
         "--every needs --connect and -o FILE"},
        {"every_without_connect",
         withStation({"survey", "small.log", "--every", "1h", "-o", "x.out"}),
         "--every needs --connect and -o FILE"},
        {"standard_input_twice", withStation({"survey", "-", "-"}),
         "standard input can be read only once"},
        {"standard_input_and_merge", withStation({"survey", "-", "--merge", "-"}),
         "standard input can be read only once"},
        {"unknown_output", withStation({"survey", "small.log", "--as", "kmz"}),
         "--as: 'kmz' is not out, range, kml, geojson, svg or stats"},
        {"no_threads", withStation({"survey", "small.log", "--threads", "0"}),
         "--threads: '0' is not a number of threads from 1 to 1024"},
        {"threads_not_a_number", withStation({"survey", "small.log", "--threads", "4x"}),
         "--threads: '4x' is not a number of threads from 1 to 1024"},
        {"negative_range", withStation({"survey", "small.log", "--max-range", "-5"}),
         "--max-range: '-5' is not a distance in NM above 0"},
        {"range_with_comma", withStation({"survey", "small.log", "--max-range", "2,5"}),
         "--max-range: '2,5' is not a distance in NM above 0"},
        {"empty_merge", withStation({"survey", "small.log", "--merge", ""}),
         "--merge: the file name is empty"},
        {"bad_port", withStation({"survey", "--connect", "localhost:"}),
         "--connect: \"localhost:\": no port after the colon"},
        {"option_of_another_command", withStation({"survey", "small.log", "--dir", "x"}),
         "option '--dir' is not valid for command 'survey'"},
        {"survey_option_elsewhere",
         {"kml", "../cli_range.dat", "--connect", "localhost"},
         "option '--connect' is not valid for command 'kml'"},
        {"second_input_elsewhere", {"layers", "a.out", "b.out"}, "unexpected argument 'b.out'"},
        {"station_off_the_globe",
         {"survey", "small.log", "--lat", "91", "--lon", kLon},
         "the station's latitude 91 is outside [-90, 90]"},
        // A station that is not a number is the command line's fault too.
        {"bad_latitude",
         {"survey", "small.log", "--lat", "51,47", "--lon", kLon},
         "--lat: '51,47' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        const std::string head =
            "rangeconv: " + c.message + "\nusage: rangeconv kml    RANGE_FILE ";
        EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
        EXPECT_NE(r.err.find("\n       rangeconv survey  LOG...    --lat TEXT --lon TEXT"),
                  std::string::npos);
        EXPECT_TRUE(r.err.ends_with(kUsageEnd)) << r.err;
    }
}

// A survey that fails writes nothing: the file it would replace stays as it was.
TEST_F(SurveyCliTest, FailedSurveyLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"not_a_log", withStation({"survey", "../cli_range.dat"}),
         "rangeconv: ../cli_range.dat: not an SBS BaseStation log\n"},
        {"second_log_not_a_log", withStation({"survey", "small.log", "../cli_layers.out"}),
         "rangeconv: ../cli_layers.out: not an SBS BaseStation log\n"},
        {"missing_log", withStation({"survey", "missing.log"}),
         "rangeconv: missing.log: No such file or directory\n"},
        {"missing_merge_file", withStation({"survey", "small.log", "--merge", "missing.out"}),
         "rangeconv: Cannot open file \"missing.out\". No such file or directory\n"},
        {"broken_merge_file",
         withStation({"survey", "small.log", "--merge", "../layered_bad_distance.out"}),
         "rangeconv: ../layered_bad_distance.out: '050,0' is not a valid floating point "
         "value\n"},
        // Dates rewritten as 2016-03-10: every position line unreadable, nothing counted.
        {"no_position_line_readable", withStation({"survey", "../survey_variants/unreadable.sbs"}),
         "rangeconv: ../survey_variants/unreadable.sbs: none of its 4 position lines could be "
         "read; the first: line 2 'MSG,3,1,1,406A3F,1,2016-03-10,12:00:00.4...': field 7 (date): "
         "'2016-03-10' is not YYYY/MM/DD\n"},
        {"no_position_line_readable_after_a_log",
         withStation({"survey", "small.log", "../survey_variants/unreadable.sbs"}),
         "rangeconv: ../survey_variants/unreadable.sbs: none of its 4 position lines could be "
         "read; the first: line 2 'MSG,3,1,1,406A3F,1,2016-03-10,12:00:00.4...': field 7 (date): "
         "'2016-03-10' is not YYYY/MM/DD\n"},
    };
    const fs::path target = work_ / "coverage.out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(target, "old content\r\n");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", target});
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readBytes(target), "old content\r\n");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"coverage.out"});
    }
}

// small.log as the tools write it (zstd -19, xz -9): the same outline; cut short while the
// logger writes the next frame or stream, a warning first; corrupt, an error, and the file
// it would replace stays as it was.
TEST_F(SurveyCliTest, ZstdAndXzLogsAsTheirToolsWriteThem) {
    const std::string golden = readBytes(kSurveyData / "small.out.golden");
    for (const std::string format : {"zstd", "xz"}) {
        const std::string name = format == "zstd" ? "small.log.zst" : "small.log.xz";
        const std::string bytes = readBytes(kSurveyData / name);
        const std::string summary =
            std::string(kSummary) + replaced(kMalformedQuotes, "small.log:", name + ":");
        std::string corrupt = bytes;
        // zstd's checksum, xz's stream footer.
        corrupt.back() = static_cast<char>(corrupt.back() ^ 0x01);
        struct Case {
            const char* what;
            std::string bytes;
            int exitCode;
            std::string err;
        };
        const Case cases[] = {
            {"whole", bytes, 0, summary},
            {"cut short in the next member's header", bytes + bytes.substr(0, 12), 0,
             "rangeconv: " + name + ": the " + format +
                 " data ends early; read up to its last whole line\n" + summary},
            {"followed by a line", bytes + "not compressed\n", 0,
             "rangeconv: " + name + ": what follows the " + format + " data is not " + format +
                 "; ignored\n" + summary},
            {"corrupt", corrupt, 1,
             "rangeconv: " + name + ": corrupt " + format + " data (" +
                 (format == "zstd" ? "Restored data doesn't match checksum"
                                   : "compressed data is corrupt") +
                 ")\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(format + ", " + c.what);
            writeBytes(work_ / name, c.bytes);
            writeBytes(work_ / "coverage.out", "old content\r\n");
            const ProgramRun r = run(withStation({"survey", name, "-o", "coverage.out"}), work_);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            const std::string written = readBytes(work_ / "coverage.out");
            if (c.exitCode == 0)
                expectSameText(written,
                               replaced(golden, "{ Log small.log }", "{ Log " + name + " }"));
            else
                EXPECT_EQ(written, "old content\r\n");
        }
        fs::remove(work_ / name);
    }
}

// Before a day of listening, not after it: a folder that cannot take the file.
TEST_F(SurveyCliTest, OutputThatCannotBeWrittenStopsTheSurveyBeforeItBegins) {
    const fs::path target = work_ / "no" / "coverage.out";
    // Not even read: the log would be refused too.
    const ProgramRun r = run(withStation({"survey", "../cli_range.dat", "-o", target}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rangeconv: " + target.string() +
                         ": Cannot create a temporary file: No such file or directory\n");
    EXPECT_EQ(namesIn(work_), std::set<std::string>{});
}

// The text with each line (without its CR LF or LF) changed, each ending in CR LF; a line
// changed to nullopt is left out.
std::string rewritten(const std::string& text,
                      const std::function<std::optional<std::string>(const std::string&)>& change) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const std::optional<std::string> changed = change(line))
            out += *changed + "\r\n";
        start = end + 1;
    }
    return out;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::string joined(const std::vector<std::string>& fields, std::size_t count) {
    std::string line = fields[0];
    for (std::size_t i = 1; i < count && i < fields.size(); ++i)
        line += "," + fields[i];
    return line;
}

// The summary's lines that say the counts: those before the first layer's.
std::string countLinesOf(const std::string& err) {
    return err.substr(0, err.find("rangeconv: layer 25 "));
}

// The summary's lines of the layers.
std::string layerLinesOf(const std::string& err) {
    std::string layers;
    for (const std::string& line : splitLines(replaced(err, "\n", "\r\n")))
        if (line.starts_with("rangeconv: layer "))
            layers += line + "\n";
    return layers;
}

// The variants of the stream that stations write (tests/data/survey_variants), each beside the
// plain lines it stands for: the same layers in the outline and the summary, and the counts as
// worked out by hand from the fixture.
TEST_F(SurveyCliTest, VariantsOfTheStreamSurveyAsThePlainLinesTheyStandFor) {
    using Change = std::function<std::optional<std::string>(const std::string&)>;
    // The first dump1090s' lines with what a later one writes: ids, dates and times, a second
    // a line.
    int second = 0;
    const Change withTimes = [&second](const std::string& line) -> std::optional<std::string> {
        std::vector<std::string> f = fieldsOf(line);
        char time[32];
        std::snprintf(time, sizeof time, "12:%02d:%02d.000", second / 60, second % 60);
        ++second;
        f[2] = f[3] = f[5] = "1";
        f[6] = f[8] = "2016/03/10";
        f[7] = f[9] = time;
        return joined(f, f.size());
    };
    const Change withoutMlat = [](const std::string& line) -> std::optional<std::string> {
        if (line.compare(0, 5, "MLAT,") == 0)
            return std::nullopt;
        return line;
    };
    const Change mlatAsMsg = [](const std::string& line) -> std::optional<std::string> {
        if (line.compare(0, 5, "MLAT,") != 0)
            return line;
        std::vector<std::string> f = fieldsOf(line);
        f[0] = "MSG";
        return joined(f, 22);
    };
    const Change withoutH = [](const std::string& line) -> std::optional<std::string> {
        std::vector<std::string> f = fieldsOf(line);
        if (f[11].ends_with("H"))
            f[11].pop_back();
        return joined(f, f.size());
    };
    const Change plainEnds = [](const std::string& text) -> std::optional<std::string> {
        std::string line = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        return line;
    };
    struct Case {
        const char* name;
        const char* fixture;
        std::vector<std::string> args; // the station and what else
        Change plain;                  // the fixture's lines as the plain ones
        std::string counts;            // the summary's lines before the layers
        Lines notes;                   // in the outline, among others
    };
    const std::vector<std::string> lax = {"--lat", "33.9425", "--lon", "-118.4081"};
    const std::vector<std::string> london = {"--lat", kLat, "--lon", kLon};
    const auto plus = [](std::vector<std::string> args, const std::string& more) {
        args.push_back(more);
        return args;
    };
    const Case cases[] = {
        // Fourteen positions of four aircraft; a bad decode 300 NM off between two good
        // reports and a lone report are not confirmed.
        {"without_times",
         "dump1090_untimed.sbs",
         lax,
         withTimes,
         "rangeconv: 19 lines, 14 position reports, 12 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 2 not confirmed\n"
         "rangeconv: 14 position reports had no time; confirmed by order\n"
         "rangeconv: 4 aircraft seen\n",
         {"{ No report with a time counted }",
          "{ 14 position reports had no time; confirmed by order }",
          "{ Lines 19, position reports 14, counted 12 }",
          "{ Not counted: 0 malformed, 0 beyond range, 2 not confirmed }"}},
        // Six of 406A3F's own, four of A76E37 from mlat-client, three of them of 25 fields.
        {"mlat_passed_over",
         "mlat_mixed.sbs",
         london,
         withoutMlat,
         "rangeconv: 11 lines, 10 position reports, 6 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed, 4 MLAT\n"
         "rangeconv: 2 aircraft seen\n",
         {"{ Counted within 500 NM, each report confirmed by another of its aircraft }",
          "{ Not counted: 0 malformed, 0 beyond range, 0 not confirmed, 4 MLAT }"}},
        {"mlat_counted",
         "mlat_mixed.sbs",
         plus(london, "--mlat"),
         mlatAsMsg,
         "rangeconv: 11 lines, 10 position reports, 10 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed\n"
         "rangeconv: 2 aircraft seen\n",
         {"{ Counted within 500 NM, each report confirmed by another of its aircraft, MLAT "
          "positions included }",
          "{ Not counted: 0 malformed, 0 beyond range, 0 not confirmed }"}},
        {"mlat_client_alone_counted",
         "mlat_only.sbs",
         plus(london, "--mlat"),
         mlatAsMsg,
         "rangeconv: 10 lines, 10 position reports, 10 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed\n"
         "rangeconv: 2 aircraft seen\n",
         {"{ Reports from 2016-03-10 12:00:00 to 2016-03-10 12:00:06 }"}},
        // 40025H in layer 28, 9975H in 25, -75H too, beside 21000 in 27.
        {"gnss_heights",
         "gnss.sbs",
         london,
         withoutH,
         "rangeconv: 12 lines, 12 position reports, 12 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed\n"
         "rangeconv: 3 aircraft seen\n",
         {"{ Lines 12, position reports 12, counted 12 }"}},
        {"byte_order_mark_and_blanks",
         "bom_blanks.sbs",
         london,
         plainEnds,
         "rangeconv: 7 lines, 7 position reports, 7 counted\n"
         "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed\n"
         "rangeconv: 1 aircraft seen\n",
         {"{ Lines 7, position reports 7, counted 7 }"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fixture = readBytes(kVariants / c.fixture);
        second = 0;
        writeBytes(work_ / "plain.sbs", rewritten(fixture, c.plain));
        fs::copy_file(kVariants / c.fixture, work_ / c.fixture,
                      fs::copy_options::overwrite_existing);
        std::vector<std::string> args = {"survey", c.fixture, "-o", "variant.out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun variant = run(args, work_);
        args[1] = "plain.sbs";
        args[3] = "plain.out";
        const ProgramRun plain = run(args, work_);
        ASSERT_EQ(variant.exitCode, 0) << variant.err;
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(countLinesOf(variant.err), c.counts);
        EXPECT_EQ(layerLinesOf(variant.err), layerLinesOf(plain.err));
        EXPECT_NE(layerLinesOf(variant.err).find("bearing with data"), std::string::npos);
        EXPECT_EQ(variant.err.find("malformed line"), std::string::npos) << variant.err;
        const std::string outline = readBytes(work_ / "variant.out");
        expectSameText(layersOf(outline), layersOf(readBytes(work_ / "plain.out")));
        const Lines lines = splitLines(outline);
        for (const std::string& note : c.notes)
            EXPECT_NE(std::find(lines.begin(), lines.end(), note), lines.end()) << note;
    }
}

// A log of mlat-client's lines alone is a log: its positions are read and, without --mlat,
// passed over.
TEST_F(SurveyCliTest, MlatLinesAloneAreALogOfNothingCounted) {
    const ProgramRun r = run({"survey", (kVariants / "mlat_only.sbs").string(), "--lat", kLat,
                              "--lon", kLon, "-o", (work_ / "coverage.out").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(countLinesOf(r.err),
              "rangeconv: 10 lines, 10 position reports, 0 counted\n"
              "rangeconv: not counted: 0 malformed, 0 beyond range, 0 not confirmed, 10 MLAT\n"
              "rangeconv: 2 aircraft seen\n");
    EXPECT_NE(r.err.find("rangeconv: layer 29 all data: no data\n"), std::string::npos);
    const Lines lines = splitLines(readBytes(work_ / "coverage.out"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "{ No report counted }"), lines.end());
}

// A day of a station: aircraft flying out on every bearing in all four bands, a wild report
// now and then, every line in time order; enough lines that the work is split.
std::string generatedLog(int aircraft, int reports) {
    const double lat0 = 51.47;
    const double lon0 = -0.4543;
    const double pi = std::acos(-1.0);
    std::string log;
    char line[256];
    for (int i = 0; i < reports; ++i) {
        for (int a = 0; a < aircraft; ++a) {
            const int second = i * 4 + a % 4;
            const double bearing = (a * 360.0 / aircraft + a % 7 * 0.37) * pi / 180;
            double nm = 3 + i * (0.6 + (a % 5) * 0.1);
            if ((i * 31 + a) % 97 == 0)
                nm += 150; // a bad decode
            const double lat = lat0 + nm / 60 * std::cos(bearing);
            const double lon = lon0 + nm / 60 * std::sin(bearing) / std::cos(lat0 * pi / 180);
            std::snprintf(line, sizeof line,
                          "MSG,3,1,1,%06X,1,2024/05/01,%02d:%02d:%02d.%03d,2024/05/01,"
                          "%02d:%02d:%02d.%03d,,%d,,,%.5f,%.5f,,,0,0,0,0\n",
                          0x400000 + a, 10 + second / 3600, second / 60 % 60, second % 60, a % 1000,
                          10 + second / 3600, second / 60 % 60, second % 60, a % 1000,
                          (a % 4) * 10000 + 2500, lat, lon);
            log += line;
        }
    }
    return log;
}

TEST_F(SurveyCliTest, ThreadsAndSplitsGiveTheSameLayers) {
    const std::string log = generatedLog(400, 150);
    writeBytes(work_ / "day.log", log);
    // The same lines in two files, cut at a line end.
    const std::size_t half = log.find('\n', log.size() / 2) + 1;
    writeBytes(work_ / "morning.log", log.substr(0, half));
    writeBytes(work_ / "evening.log", log.substr(half));

    const ProgramRun one = run(withStation({"survey", "day.log", "--threads", "1"}), work_);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (const std::string threads : {"2", "4", "7"}) {
        SCOPED_TRACE(threads);
        const ProgramRun r = run(withStation({"survey", "day.log", "--threads", threads}), work_);
        EXPECT_EQ(r.exitCode, 0);
        expectSameText(r.out, one.out);
        EXPECT_EQ(r.err, one.err);
    }
    const ProgramRun every = run(withStation({"survey", "day.log"}), work_);
    expectSameText(every.out, one.out);
    const ProgramRun split =
        run(withStation({"survey", "morning.log", "evening.log", "--threads", "3"}), work_);
    EXPECT_EQ(split.exitCode, 0);
    expectSameText(layersOf(split.out), layersOf(one.out));
    EXPECT_NE(split.out.find("{ Log morning.log }\r\n{ Log evening.log }\r\n"), std::string::npos);
}

// A day's log of a busy station passes 2 GiB, beyond what a 32-bit file offset reaches (armhf
// without large-file support fails on it with "Invalid argument"). The log is sparse: a few
// lines, a hole of zeros to past 2 GiB (one malformed line), then small.log, whose lines are
// all read there. It must give what the same lines give around a short run of zeros.
TEST_F(SurveyCliTest, LogBeyondTwoGibibytesIsReadToItsEnd) {
    const std::string small = readBytes(kSurveyData / "small.log");
    std::size_t headEnd = 0;
    for (int line = 0; line < 10; ++line)
        headEnd = small.find('\n', headEnd) + 1;
    const std::string head = small.substr(0, headEnd);
    const std::uint64_t tailAt = (std::uint64_t{1} << 31) + (std::uint64_t{1} << 20);
    const fs::path big = work_ / "big";
    const fs::path shortRun = work_ / "short";
    fs::create_directory(big);
    fs::create_directory(shortRun);
    writeBytes(shortRun / "day.log", head + std::string(2u << 20, '\0') + "\n" + small);
    {
        const int fd =
            ::open((big / "day.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = "\n" + small;
        const bool written =
            ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(tailAt)) ==
                static_cast<ssize_t>(tail.size());
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        ASSERT_TRUE(written) << std::strerror(errno);
        ASSERT_EQ(static_cast<std::uint64_t>(st.st_size), tailAt + tail.size());
        // A file system without holes would have written 2 GiB of zeros: not on this disk.
        if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (std::uint64_t{64} << 20))
            GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    }
    for (const std::string threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        const std::vector<std::string> args =
            withStation({"survey", "day.log", "--threads", threads, "-o", "coverage.out"});
        const ProgramRun expected = run(args, shortRun);
        const ProgramRun r = run(args, big);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, expected.err);
        EXPECT_NE(r.err.find("rangeconv: 47 lines, 28 position reports, 24 counted\n"),
                  std::string::npos)
            << r.err;
        expectSameText(readBytes(big / "coverage.out"), readBytes(shortRun / "coverage.out"));
    }
}

// A daily job grows its coverage file: the earlier result is read before the new one
// replaces it.
TEST_F(SurveyCliTest, MergeIntoItsOwnOutput) {
    fs::copy_file(kSurveyData / "small.log", work_ / "small.log");
    fs::copy_file(kSurveyData / "earlier.out", work_ / "coverage.out");
    const std::vector<std::string> args =
        withStation({"survey", "small.log", "--merge", "coverage.out", "-o", "coverage.out"});
    const ProgramRun r = run(args, work_);
    EXPECT_EQ(r.exitCode, 0);
    // earlier.out holds layers 28 and 29: of its six points one is beyond 500 NM, one loses
    // (29, bucket 103), one ties and stays (29, 270), three win (28 and 29 at 0, 29 at 201).
    EXPECT_EQ(r.err,
              replaced(kSummary, "all data: 10 bearings", "all data: 11 bearings") +
                  "rangeconv: coverage.out: 5 earlier points, 4 of them still the farthest\n" +
                  kMalformedQuotes);
    EXPECT_EQ(namesIn(work_), (std::set<std::string>{"coverage.out", "small.log"}));
    const std::string merged = readBytes(work_ / "coverage.out");
    expectSameText(merged, readBytes(kSurveyData / "small_merged.out.golden"));

    // The same log once more changes nothing: its points tie with themselves.
    const ProgramRun again = run(args, work_);
    EXPECT_EQ(again.exitCode, 0);
    expectSameText(readBytes(work_ / "coverage.out"), merged);
}

// The survey's GeoJSON, and the converter's of an earlier result, read back as the outline
// they were written of: the same numbers, the same merge.
TEST_F(SurveyCliTest, ItsGeoJsonReadsBack) {
    fs::copy_file(kSurveyData / "small.log", work_ / "small.log");
    fs::copy_file(kSurveyData / "earlier.out", work_ / "earlier.out");
    ProgramRun r = run(withStation({"survey", "small.log", "--as", "geojson", "--quiet", "-o",
                                    "coverage.geojson"}),
                       work_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const ProgramRun stats = run(withStation({"survey", "small.log", "--as", "stats", "--quiet"}));
    r = run({"stats", "coverage.geojson"}, work_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, stats.out);

    // Its own points merged again tie with themselves, and stay.
    r = run(withStation({"survey", "small.log", "--merge", "coverage.geojson"}), work_);
    EXPECT_EQ(r.exitCode, 0);
    expectSameText(r.out, replaced(readBytes(kSurveyData / "small.out.golden"), "{ Log small.log }",
                                   "{ Log small.log }\r\n{ Merged coverage.geojson }"));
    EXPECT_EQ(r.err, std::string(kSummary) +
                         "rangeconv: coverage.geojson: 19 earlier points, 19 of them still the "
                         "farthest\n" +
                         kMalformedQuotes);

    r = run(withStation({"geojson", "earlier.out", "-o", "earlier.geojson"}), work_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run(withStation({"survey", "small.log", "--merge", "earlier.geojson"}), work_);
    EXPECT_EQ(r.exitCode, 0);
    expectSameText(r.out, replaced(readBytes(kSurveyData / "small_merged.out.golden"),
                                   "{ Merged coverage.out }", "{ Merged earlier.geojson }"));
    EXPECT_EQ(r.err,
              replaced(kSummary, "all data: 10 bearings", "all data: 11 bearings") +
                  "rangeconv: earlier.geojson: 5 earlier points, 4 of them still the farthest\n" +
                  kMalformedQuotes);
}

// A decoder's SBS port on 127.0.0.1: the first connection gets the first part of the lines
// and is closed, the second the rest and is closed too, a third is held open until the test
// ends. Every wait has a deadline, so the server ends by itself.
class SbsServer {
  public:
    SbsServer(std::string first, std::string rest)
        : first_(std::move(first)), rest_(std::move(rest)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0; // a free port, whichever
        socklen_t size = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no listening socket on 127.0.0.1";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SbsServer() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    SbsServer(const SbsServer&) = delete;
    SbsServer& operator=(const SbsServer&) = delete;

    int port() const { return port_; }
    /// Both parts are sent and their connections closed: a third came.
    bool allSent() const { return connections_ >= 3; }

  private:
    void serve() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int held = -1;
        while (!done_ && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            const int n = ++connections_;
            if (n > 2) {
                if (held >= 0)
                    ::close(held);
                held = connection;
                continue;
            }
            const std::string& bytes = n == 1 ? first_ : rest_;
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t sent =
                    ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (sent <= 0)
                    break;
                done += static_cast<std::size_t>(sent);
            }
            ::close(connection);
        }
        if (held >= 0)
            ::close(held);
    }

    std::string first_;
    std::string rest_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The live stream, cut in two by a lost connection, gives the outline of the same lines read
// from the log; a stop request (on Windows, the end of --duration) writes it, and --every has
// replaced the file on the way.
TEST_F(SurveyCliTest, LiveSurveyIsTheSurveyOfTheSameLines) {
    const std::string log = readBytes(kSurveyData / "small.log");
    const std::size_t half = log.find('\n', log.size() / 2) + 1;
    SbsServer server(log.substr(0, half), log.substr(half));
    ASSERT_GT(server.port(), 0);
    const std::string source = "127.0.0.1:" + std::to_string(server.port());

    RunSettings settings;
    settings.cwd = work_;
    settings.captures = captures_;
    const pid_t pid =
        testing_support::startProgram(binary_,
                                      withStation({"survey", "--connect", source, "--duration",
                                                   "8s", "--every", "1s", "-o", "live.out"}),
                                      settings);
    ASSERT_GT(pid, 0);
    const auto waitFor = [](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    };
    // The third connection comes after the second part has been read to its end.
    EXPECT_TRUE(waitFor([&] { return server.allSent(); }));
    EXPECT_TRUE(waitFor([&] { return fs::exists(work_ / "live.out"); }));
    if (!testing_support::testingWindowsBuild())
        ::kill(pid, SIGTERM);
    const ProgramRun r = testing_support::waitForProgram(pid, settings);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("connection to " + source + " lost"), std::string::npos) << r.err;
    // The stream's lines are counted across its connections.
    EXPECT_TRUE(r.err.ends_with(std::string(kSummary) +
                                replaced(kMalformedQuotes, "small.log:", source + ":")))
        << r.err;
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"live.out"});
    expectSameText(readBytes(work_ / "live.out"),
                   replaced(readBytes(kSurveyData / "small.out.golden"), "{ Log small.log }",
                            "{ Live " + source + " }"));
}

// A live survey that heard only unreadable position lines fails at its end, and writes
// nothing, on the way neither.
TEST_F(SurveyCliTest, LiveSurveyOfUnreadableLinesFails) {
    SbsServer server(readBytes(kVariants / "unreadable.sbs"), "");
    ASSERT_GT(server.port(), 0);
    const std::string source = "127.0.0.1:" + std::to_string(server.port());
    const ProgramRun r = run(withStation({"survey", "--connect", source, "--duration", "2s",
                                          "--every", "1s", "-o", "live.out"}),
                             work_);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.ends_with(
        "rangeconv: " + source +
        ": none of its 4 position lines could be read; the first: line 2 "
        "'MSG,3,1,1,406A3F,1,2016-03-10,12:00:00.4...': field 7 (date): '2016-03-10' is not "
        "YYYY/MM/DD\n"))
        << r.err;
    EXPECT_EQ(namesIn(work_), std::set<std::string>{});
}

// -o names a FIFO or a link: the survey writes through the one, follows the other, as every
// command does.

// The survey of a log into a FIFO: one document, what standard output gets; the folder is
// probed without opening the FIFO, whose reader would take an empty document for the survey.
TEST_F(SurveyCliTest, SurveyWritesThroughAFifoWhatStandardOutputGets) {
    const fs::path fifo = work_ / "coverage.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ProgramRun toStdout = run(withStation({"survey", "small.log"}));
    testing_support::FifoReader reader(fifo);

    const ProgramRun r = run(withStation({"survey", "small.log", "-o", fifo}));

    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, toStdout.err);
    EXPECT_EQ(reader.stop(), std::vector<std::string>{toStdout.out});
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"coverage.fifo"});
}

// Starts a live survey of small.log's lines, served in two parts, with --every 1s into output
// (run in the work folder); once done() holds it is stopped, by SIGTERM or, on Windows, by
// --duration.
ProgramRun runLiveSurvey(const fs::path& binary, const fs::path& work, const fs::path& captures,
                         const std::string& output, const std::function<bool()>& done,
                         std::string* source) {
    const std::string log = readBytes(kSurveyData / "small.log");
    const std::size_t half = log.find('\n', log.size() / 2) + 1;
    SbsServer server(log.substr(0, half), log.substr(half));
    EXPECT_GT(server.port(), 0);
    *source = "127.0.0.1:" + std::to_string(server.port());
    RunSettings settings;
    settings.cwd = work;
    settings.captures = captures;
    const pid_t pid =
        testing_support::startProgram(binary,
                                      withStation({"survey", "--connect", *source, "--duration",
                                                   "8s", "--every", "1s", "-o", output}),
                                      settings);
    if (pid <= 0)
        return {};
    EXPECT_TRUE(testing_support::pollUntil([&] { return server.allSent() && done(); },
                                           std::chrono::seconds(30)));
    if (!testing_support::testingWindowsBuild())
        ::kill(pid, SIGTERM);
    return testing_support::waitForProgram(pid, settings);
}

// Under Wine the Windows build sees the FIFO as a pipe.
TEST_F(SurveyCliTest, LiveSurveyWritesEachDocumentWholeThroughAFifo) {
    const fs::path fifo = work_ / "live.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0640), 0);
    testing_support::FifoReader reader(fifo);
    std::string source;

    // Once --every has written one, the stop writes another.
    const ProgramRun r = runLiveSurvey(
        binary_, work_, captures_, "live.fifo", [&] { return reader.documentsSoFar() > 0; },
        &source);
    const std::vector<std::string> documents = reader.stop();

    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(documents.size(), 2u);
    const std::string expected = replaced(readBytes(kSurveyData / "small.out.golden"),
                                          "{ Log small.log }", "{ Live " + source + " }");
    const std::string head = expected.substr(0, expected.find("\r\n") + 2);
    for (const std::string& document : documents) {
        EXPECT_TRUE(document.starts_with(head)) << document.substr(0, 200);
        EXPECT_TRUE(document.ends_with("\r\n")) << document.substr(document.size() - 200);
    }
    expectSameText(documents.back(), expected);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"live.fifo"});
}

TEST_F(SurveyCliTest, LiveSurveyReplacesTheFileALinkLeadsTo) {
    fs::create_directory(work_ / "maps");
    fs::create_directory(work_ / "links");
    const fs::path file = work_ / "maps/live.out";
    writeBytes(file, "old content\r\n");
    fs::create_symlink("../maps/live.out", work_ / "links/live.out");
    std::string source;

    const ProgramRun r = runLiveSurvey(
        binary_, work_, captures_, "links/live.out",
        [&] { return readBytes(file) != "old content\r\n"; }, &source);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectSameText(readBytes(file), replaced(readBytes(kSurveyData / "small.out.golden"),
                                             "{ Log small.log }", "{ Live " + source + " }"));
    ASSERT_TRUE(fs::is_symlink(work_ / "links/live.out"));
    EXPECT_EQ(fs::read_symlink(work_ / "links/live.out"), "../maps/live.out");
    EXPECT_EQ(namesIn(work_ / "links"), std::set<std::string>{"live.out"});
    EXPECT_EQ(namesIn(work_ / "maps"), std::set<std::string>{"live.out"});
}

// On a terminal the progress line is rewritten in place while the survey listens, and cleared
// before the summary; elsewhere (every test above) standard error holds the summary alone.
TEST_F(SurveyCliTest, ProgressLineOnATerminal) {
    if (testing_support::testingWindowsBuild())
        GTEST_SKIP() << "a Unix terminal: under Wine the Windows program gets no console of it";
    const std::string log = readBytes(kSurveyData / "small.log");
    SbsServer server(log, "");
    ASSERT_GT(server.port(), 0);
    const std::string source = "127.0.0.1:" + std::to_string(server.port());

    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string side = ::ptsname(terminal);
    std::vector<std::string> args =
        withStation({binary_.string(), "survey", "--connect", source, "--duration", "3s", "-o",
                     (work_ / "live.out").string()});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int err = ::open(side.c_str(), O_RDWR | O_NOCTTY);
        const int null = ::open("/dev/null", O_RDWR);
        if (err < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Read as it comes, so that the terminal's buffer never holds the program up.
    std::string shown;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n > 0) {
                shown.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (ended)
            break;
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(terminal);
    ASSERT_TRUE(ended) << shown;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;

    // The terminal turns each LF into CR LF.
    const std::string summaryStart = "rangeconv: 36 lines";
    const std::size_t summary = shown.find(summaryStart);
    ASSERT_NE(summary, std::string::npos) << shown;
    const std::string progress = shown.substr(0, summary);
    EXPECT_TRUE(progress.starts_with("\rsurvey: ")) << progress;
    EXPECT_NE(progress.find(" positions, "), std::string::npos) << progress;
    // Blanks over the last line, the cursor back at its start.
    const std::size_t lastLine = progress.rfind("\rsurvey: ");
    const std::size_t clearing = progress.find('\r', lastLine + 1);
    ASSERT_NE(clearing, std::string::npos) << progress;
    EXPECT_EQ(progress.substr(clearing), "\r" + std::string(clearing - lastLine - 1, ' ') + "\r")
        << progress;
    EXPECT_EQ(replaced(shown.substr(summary), "\r\n", "\n"),
              std::string(kSummary) + replaced(kMalformedQuotes, "small.log:", source + ":"));
}

} // namespace
} // namespace rangeconv
