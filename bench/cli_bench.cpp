// rangeconv end to end, as a headless station runs it: a new process per conversion, the
// document piped away. Wall time per run and the process's peak resident memory. Every
// command is given the same station, which the maps have no default for.

#include "bench/inputs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace rangeconv::bench {
namespace {

struct Run {
    double seconds;
    long peakKiB;
};

Run runConverter(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = RANGECONV_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("rangeconv failed");
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// geojson and stats draw no date, so they take no clock.
std::vector<std::string> commandLine(std::string_view command, const std::string& input) {
    std::vector<std::string> args{std::string(command), input,   "--lat",
                                  kHomeLatText,         "--lon", kHomeLonText};
    if (command != "geojson" && command != "stats")
        args.insert(args.end(), {"--time", "2026-12-22T08:30:00"});
    return args;
}

// Runs the command until the benchmark has its time, and records the peak memory of any run.
void runEach(benchmark::State& state, const std::vector<std::string>& args) {
    long peak = 0;
    for (auto _ : state) {
        const Run run = runConverter(args);
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024;
}

void BM_Converter(benchmark::State& state, const char* command) {
    const std::string input = rangeFile(static_cast<std::size_t>(state.range(0)));
    runEach(state, commandLine(command, input));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The statistics of another program's outline, from reading the JSON to the last number.
void BM_StatsOfJson(benchmark::State& state, std::string (*makeFile)(std::size_t)) {
    const std::string input = makeFile(static_cast<std::size_t>(state.range(0)));
    runEach(state, commandLine("stats", input));
    const auto bytes = static_cast<double>(std::filesystem::file_size(input));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["MB/s"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_Converter, kml, "kml")
    ->Arg(361)
    ->Arg(2'000)
    ->Arg(2'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Converter, out, "out")
    ->Arg(361)
    ->Arg(2'000)
    ->Arg(2'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The model keeps one point a bearing, so past 360 lines the maps write no more.
BENCHMARK_CAPTURE(BM_Converter, geojson, "geojson")
    ->Arg(361)
    ->Arg(2'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Converter, svg, "svg")
    ->Arg(361)
    ->Arg(2'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_StatsOfJson, readsb, readsbOutlineFile)
    ->Arg(kJsonStressBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StatsOfJson, vrs, vrsPolarPlotFile)
    ->Arg(kJsonStressBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StatsOfJson, heywhatsthat, heywhatsthatFile)
    ->Arg(kJsonStressBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace rangeconv::bench

BENCHMARK_MAIN();
