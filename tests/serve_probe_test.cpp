// The live page's server as a program (serve-probe), fetched from here: under Wine it is the
// Windows build's, so its sockets, threads and built-in files are Windows' own; under qemu an
// ARM build's.
#include "raw_http.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace rangeconv::testing_support;
using namespace rangeconv::testing_support::raw_http;
namespace fs = std::filesystem;

// RANGECONV_WINDOWS_SERVE_PROBE: a program that runs serve-probe.exe under Wine;
// RANGECONV_SERVE_PROBE: one that runs another build's, such as an ARM one under qemu.
fs::path probeProgram() {
    if (testingWindowsBuild()) {
        const char* wrapper = std::getenv("RANGECONV_WINDOWS_SERVE_PROBE");
        EXPECT_TRUE(wrapper && *wrapper) << "testing the Windows build without its serve-probe";
        return wrapper ? wrapper : "";
    }
    if (const char* wrapper = std::getenv("RANGECONV_SERVE_PROBE"); wrapper && *wrapper)
        return wrapper;
    // This build's, or in a cross build the runner that starts it under the emulator.
    return RANGECONV_SERVE_PROBE_PROGRAM;
}

TEST(ServeProbeTest, ServesThePageAndTheSnapshot) {
    ScratchDir scratch("serve_probe");
    RunSettings settings;
    settings.cwd = scratch.path();
    settings.captures = scratch.path();
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    settings.stdinFd = input[0];
    const pid_t pid = startProgram(probeProgram(), {"127.0.0.1:0"}, settings);
    ::close(input[0]);
    ASSERT_GT(pid, 0);

    // Its first line: http://127.0.0.1:PORT/
    const std::string urlStart = "http://127.0.0.1:";
    std::string out;
    std::uint16_t port = 0;
    const bool started = pollUntil(
        [&] {
            std::error_code error;
            if (!fs::exists(scratch.path() / "stdout", error))
                return false;
            out = readBytes((scratch.path() / "stdout").string());
            const std::size_t end =
                out.find("/\n") == std::string::npos ? out.find("/\r\n") : out.find("/\n");
            if (out.rfind(urlStart, 0) != 0 || end == std::string::npos)
                return false;
            const std::string digits = out.substr(urlStart.size(), end - urlStart.size());
            if (digits.empty() || digits.size() > 5 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            port = static_cast<std::uint16_t>(std::stoi(digits));
            return true;
        },
        kPatience);
    if (started) {
        const Reply page = get(port, "/");
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
        EXPECT_EQ(page.body, readBytes(RANGECONV_WEB_DIR "/index.html"));
        const Reply coverage = get(port, "/api/coverage.json");
        EXPECT_EQ(coverage.status, 200);
        EXPECT_EQ(coverage.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(coverage.body, "{\"version\":1,\"state\":\"surveying\"}");
        EXPECT_EQ(get(port, "/../index.html").status, 404);
    } else {
        ADD_FAILURE() << "no URL from serve-probe: " << out;
    }
    ::close(input[1]); // the end of its standard input ends it
    const ProgramRun run = waitForProgram(pid, settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

} // namespace
