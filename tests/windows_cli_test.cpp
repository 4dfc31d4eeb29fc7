// What only the Windows build of rangeconv has to get right: its paths, its way of replacing a
// file, its devices, its UTF-16 names, its text-mode streams and its Ctrl-C. Run against
// rangeconv.exe under Wine, through the program RANGECONV_WINDOWS_CONVERTER names; skipped
// otherwise.

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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
using testing_support::namesIn;
using testing_support::pollUntil;
using testing_support::readBytes;
using testing_support::RunSettings;
using testing_support::writeBytes;

const fs::path kData = RANGECONV_TEST_DATA;
constexpr const char* kFixedTime = "2013-06-21T14:05:33";

// How a Windows program names a file of the Unix side: Wine's drive Z: is the root.
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

class WindowsCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::testingWindowsBuild())
            GTEST_SKIP() << "tests of the Windows build: run by scripts/windows.sh --test";
        binary_ = testing_support::converterBinary();
        std::string pattern = (fs::temp_directory_path() / "windows_cli_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        work_ = scratch_ / "work";
        fs::create_directory(work_);
    }

    void TearDown() override {
        if (!scratch_.empty())
            fs::remove_all(scratch_);
    }

    RunSettings in(const fs::path& cwd) const {
        RunSettings settings;
        settings.cwd = cwd;
        settings.captures = scratch_;
        return settings;
    }

    testing_support::ProgramRun run(const std::vector<std::string>& args, const fs::path& cwd) {
        return testing_support::runProgram(binary_, args, in(cwd));
    }

    fs::path binary_;
    fs::path scratch_;
    fs::path work_;
};

TEST_F(WindowsCliTest, BackslashAndDrivePathsReachTheirFiles) {
    fs::create_directory(work_ / "maps");
    fs::create_directory(work_ / "data");
    fs::copy_file(kData / "cli_range.dat", work_ / "data" / "cli_range.dat");
    struct Case {
        const char* name;
        std::string input;
        std::string output;
        fs::path written;
    };
    const Case cases[] = {
        {"relative_backslashes", "data\\cli_range.dat", "maps\\range.kml",
         work_ / "maps/range.kml"},
        {"drive_letter", windowsPath(work_ / "data/cli_range.dat"),
         windowsPath(work_ / "maps/drive.kml"), work_ / "maps/drive.kml"},
        {"drive_letter_forward_slashes", "Z:" + (work_ / "data/cli_range.dat").string(),
         "Z:" + (work_ / "maps/forward.kml").string(), work_ / "maps/forward.kml"},
        {"drive_relative", "Z:data\\cli_range.dat", "Z:maps\\relative.kml",
         work_ / "maps/relative.kml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run({"kml", c.input, "--time", kFixedTime, "-o", c.output}, work_);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readBytes(c.written), readBytes(kData / "cli_range.kml.golden"));
    }
    EXPECT_EQ(namesIn(work_ / "maps"),
              (std::set<std::string>{"range.kml", "drive.kml", "forward.kml", "relative.kml"}));
}

TEST_F(WindowsCliTest, ExistingTargetIsReplaced) {
    const fs::path target = work_ / "range.kml";
    writeBytes(target, "old content\r\n");
    const auto r =
        run({"kml", "cli_range.dat", "--time", kFixedTime, "-o", windowsPath(target)}, kData);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBytes(target), readBytes(kData / "cli_range.kml.golden"));
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
}

// What Windows will not replace stays as it was, and the message gives the system's reason.
TEST_F(WindowsCliTest, TargetWindowsRefusesToReplaceIsKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<void(const fs::path&)> check;
    };
    const Case cases[] = {
        // The user marked it so: Windows' read-only attribute, which Wine takes from the mode.
        {"read_only_file",
         [](const fs::path& target) {
             writeBytes(target, "old content\r\n");
             fs::permissions(target, fs::perms::owner_read | fs::perms::group_read |
                                         fs::perms::others_read);
         },
         [](const fs::path& target) { EXPECT_EQ(readBytes(target), "old content\r\n"); }},
        // MoveFileExW itself refuses.
        {"folder",
         [](const fs::path& target) {
             fs::create_directory(target);
             writeBytes(target / "inside.txt", "kept\r\n");
         },
         [](const fs::path& target) { EXPECT_EQ(readBytes(target / "inside.txt"), "kept\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directory(work_);
        const fs::path target = work_ / "range.kml";
        c.make(target);
        const auto r =
            run({"kml", "cli_range.dat", "--time", kFixedTime, "-o", windowsPath(target)}, kData);
        EXPECT_EQ(r.exitCode, 1);
        // The reason is the system's own sentence, in the user's language.
        const std::string head =
            "rangeconv: " + windowsPath(target) + ": Cannot replace the file: ";
        EXPECT_TRUE(r.err.starts_with(head) && r.err.size() > head.size() + 1 &&
                    r.err.ends_with("\n"))
            << r.err;
        c.check(target);
        EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
    }
}

// NUL is a device in every folder: written through, never replaced by a file of that name.
TEST_F(WindowsCliTest, NulTakesTheDocumentAndNoFileAppears) {
    const std::string outputs[] = {"NUL", "nul", "work\\NUL", windowsPath(work_ / "nul")};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const auto r =
            run({"kml", windowsPath(kData / "cli_range.dat"), "--time", kFixedTime, "-o", output},
                scratch_);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(namesIn(work_), std::set<std::string>{});
    }
}

TEST_F(WindowsCliTest, CyrillicNamesAreOpenedWrittenAndReportedInUtf8) {
    const std::string input =
        "\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F.out";        // станция
    const std::string output = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.kml"; // карта
    fs::copy_file(kData / "cli_layers.out", work_ / input);
    const auto r = run({"layers", input, "-o", output}, work_);
    EXPECT_EQ(r.exitCode, 0);
    // The data check names the file as typed, in UTF-8.
    EXPECT_EQ(r.err, "rangeconv: " + input +
                         ": Not FOUND ANGLE Data! Need:3 Readed:5 in Line:14 : "
                         "{ trk=005 d=225.0 }\n");
    // The document's own text is Windows-1252, as on Linux, which has no Cyrillic letters.
    const std::string document = readBytes(work_ / output);
    EXPECT_NE(document.find("\t<name>OUT Diagram - ???????.kml</name>\r\n"), std::string::npos)
        << document.substr(0, 400);

    const auto missing = run({"kml", "\xD0\xBD\xD0\xB5\xD1\x82.dat"}, work_); // нет
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "rangeconv: Cannot open file \"\xD0\xBD\xD0\xB5\xD1\x82.dat\". No such file or "
              "directory\n");
}

// Text mode would turn every LF into CR LF on the way out and CR LF into LF on the way in.
TEST_F(WindowsCliTest, StandardStreamsCarryTheBytesUnchanged) {
    const auto toStdout = run({"kml", "cli_range.dat", "--time", kFixedTime}, kData);
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, readBytes(kData / "cli_range.kml.golden"));
    EXPECT_EQ(toStdout.out.find("\r\r\n"), std::string::npos);

    const auto usage = run({"kml"}, kData);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.find('\r'), std::string::npos) << usage.err;

    // A range file on standard input with its CR LF line ends and an end-of-file byte.
    const int input = ::open((kData / "cli_range.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    RunSettings settings = in(kData);
    settings.stdinFd = input;
    const auto fromStdin =
        testing_support::runProgram(binary_,
                                    {"out", "-", "--time", kFixedTime, "--lat", "48.5000", "--lon",
                                     "135.0", "--dir", "C:\\RadarBox\\Data"},
                                    settings);
    ::close(input);
    const auto fromFile = run({"out", "cli_range.dat", "--time", kFixedTime, "--lat", "48.5000",
                               "--lon", "135.0", "--dir", "C:\\RadarBox\\Data"},
                              kData);
    EXPECT_EQ(fromStdin.exitCode, 0);
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

// Ctrl-C reaches a console program as a control event, not a signal; its handler removes the
// temporary file before the program ends.
TEST_F(WindowsCliTest, CtrlCLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path target = work_ / "range.kml";
    writeBytes(target, "old content\r\n");
    // A pipe that the test keeps open holds the converter in the middle of its input (Wine
    // reads a FIFO without waiting for its writer).
    int input[2] = {-1, -1};
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    RunSettings settings = in(kData);
    settings.stdinFd = input[0];
    const pid_t pid = testing_support::startProgram(
        binary_, {"kml", "-", "--time", kFixedTime, "-o", windowsPath(target)}, settings);
    ::close(input[0]);
    ASSERT_GT(pid, 0);
    bool reaped = false;
    int status = 0;
    const auto ended = [&] {
        reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    };
    struct Reaper {
        pid_t pid;
        bool& reaped;
        int writer;
        ~Reaper() {
            ::close(writer);
            if (!reaped) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid, reaped, input[1]};

    const std::string lines = readBytes(kData / "cli_range.dat");
    const std::string half = lines.substr(0, lines.size() / 2);
    EXPECT_EQ(::write(input[1], half.data(), half.size()), static_cast<ssize_t>(half.size()));
    EXPECT_TRUE(pollUntil(
        [&] {
            for (const std::string& name : namesIn(work_))
                if (name.starts_with(".range.kml."))
                    return true;
            return ended();
        },
        std::chrono::seconds(30)))
        << "no temporary file beside the target";
    ASSERT_FALSE(ended()) << "the converter ended early: " << readBytes(scratch_ / "stderr");

    // Wine turns SIGINT into the console's Ctrl-C event.
    EXPECT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_TRUE(pollUntil(ended, std::chrono::seconds(30))) << "the converter outlived Ctrl-C";
    // STATUS_CONTROL_C_EXIT, of which a Unix parent sees the low byte.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0x3A) << "wait status " << status;
    EXPECT_EQ(namesIn(work_), std::set<std::string>{"range.kml"});
    EXPECT_EQ(readBytes(target), "old content\r\n");
}

} // namespace
} // namespace rangeconv
