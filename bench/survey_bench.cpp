// The survey of a generated day of a busy station's SBS log: in the process on one thread
// against a floor loop that only finds the lines and parses the position fields, on more
// threads against one (and the floor loop split over as many); as a command, plain, gzip,
// zstd and xz, against zcat, zstdcat and xzcat of the same files and the Python yardstick,
// with the process's peak memory.
// Every input is read once before it is timed, so every run reads it from the page cache.

#include "bench/inputs.h"

#include "survey/log_pipeline.h"
#include "survey/log_survey.h"
#include "survey/survey.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rangeconv::bench {
namespace {

constexpr std::size_t kDayLines = 10'000'000;
constexpr std::size_t kSmallLines = 1'000'000;
constexpr std::size_t kGzipParts = 4;
constexpr std::size_t kReadBytes = std::size_t{256} << 10;

// Reads the file through once, so that what is timed after reads it from the page cache.
void warm(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::vector<char> buffer(kReadBytes);
    while (std::fread(buffer.data(), 1, buffer.size(), file) > 0) {
    }
    std::fclose(file);
}

std::uint64_t fileBytes(const std::vector<std::string>& paths) {
    std::uint64_t bytes = 0;
    for (const std::string& path : paths)
        bytes += std::filesystem::file_size(path);
    return bytes;
}

void countLines(benchmark::State& state, std::size_t lines) {
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

survey::SurveySettings surveySettings() {
    survey::SurveySettings settings;
    settings.station = {kHomeLat, kHomeLon};
    return settings;
}

// surveyLogs as the command calls it, every bucket then read as the writers read them (which
// computes the geodesics still waiting).
survey::SurveyResult surveyAndRead(const std::string& log, unsigned threads,
                                   const survey::LogSurveyHooks& hooks = {},
                                   const survey::LogPipelineTuning& tuning = {}) {
    survey::SurveyResult result =
        survey::surveyLogs({log}, surveySettings(), threads, hooks, tuning);
    for (int layer = 0; layer < survey::kSurveyLayers; ++layer)
        for (int bucket = 0; bucket < survey::kBuckets; ++bucket)
            benchmark::DoNotOptimize(&result.farthest.at(layer, bucket));
    return result;
}

double surveySeconds(const std::string& log, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(surveyAndRead(log, threads).counts);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The survey of the day's log.
void BM_SurveyLogs(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const std::string log = sbsLogFile(lines);
    warm(log);
    survey::SurveyCounts counts;
    std::uint64_t geodesics = 0;
    for (auto _ : state) {
        const survey::SurveyResult result = surveyAndRead(log, threads);
        counts = result.counts;
        geodesics = result.farthest.geodesicsComputed();
    }
    countLines(state, lines);
    state.counters["threads"] = threads;
    state.counters["positions"] = static_cast<double>(counts.positionReports);
    state.counters["counted"] = static_cast<double>(counts.counted);
    state.counters["geodesics"] = static_cast<double>(geodesics);
    state.counters["reports_per_geodesic"] =
        static_cast<double>(counts.positionReports) /
        static_cast<double>(std::max<std::uint64_t>(1, geodesics));
}

// BM_SurveyLogs with a snapshot hook that only counts its calls: what the live page costs
// the survey, the copies of the shards' tables and their merge. At most every so many ms as
// the command takes them (250), and as often as anything changes (0), which a day's log read
// in well under a second on several threads needs to take any at all.
void BM_SurveyLogsSnapshots(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    survey::LogPipelineTuning tuning;
    tuning.snapshotEvery = std::chrono::milliseconds(state.range(2));
    const std::string log = sbsLogFile(lines);
    warm(log);
    std::uint64_t calls = 0;
    survey::LogSurveyHooks hooks;
    hooks.snapshot = [&](const survey::SurveyResult&) { ++calls; };
    for (auto _ : state)
        benchmark::DoNotOptimize(surveyAndRead(log, threads, hooks, tuning).counts);
    countLines(state, lines);
    state.counters["threads"] = threads;
    state.counters["snapshots"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The commas of a line of at most 64 * 4 bytes, bit i for byte i.
struct CommaBits {
    std::uint64_t words[4] = {};
};

bool findCommas(const char* p, std::size_t size, CommaBits& bits) {
    if (size > 64 * std::size(bits.words))
        return false;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto mask = static_cast<std::uint64_t>(
            static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))));
        bits.words[i / 64] |= mask << (i % 64);
    }
#endif
    for (; i < size; ++i)
        bits.words[i / 64] |= static_cast<std::uint64_t>(p[i] == ',') << (i % 64);
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits with an optional sign and point, as decoders write a degree: the digits as one
// integer over a power of ten, exact for up to 15 of them.
double decimal(std::string_view text) {
    static constexpr double kTens[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::uint64_t digits = 0;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        if (text[i] == '.') {
            decimals = 0;
            continue;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
        decimals += decimals >= 0;
    }
    const double value = static_cast<double>(digits) / kTens[std::clamp(decimals, 0, 15)];
    return !text.empty() && text[0] == '-' ? -value : value;
}

int number(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

// "YYYY/MM/DD" and "HH:MM:SS.mmm" as ms from 1970, days by the civil calendar's formula.
std::int64_t timeMs(std::string_view date, std::string_view clock) {
    if (date.size() < 10 || clock.size() < 8)
        return 0;
    int year = number(date.data(), 4);
    const int month = number(date.data() + 5, 2);
    const int day = number(date.data() + 8, 2);
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = std::int64_t{era} * 146097 + dayOfEra - 719468;
    std::int64_t ms =
        ((days * 24 + number(clock.data(), 2)) * 60 + number(clock.data() + 3, 2)) * 60000 +
        number(clock.data() + 6, 2) * 1000;
    if (clock.size() >= 12)
        ms += number(clock.data() + 9, 3);
    return ms;
}

// What the floor loop found, so that none of its work can be left out.
struct FloorSums {
    std::uint64_t positions = 0;
    double degrees = 0;
    std::uint64_t mix = 0;
};

// The floor: the file read in the same blocks, the line ends found, and of each position line
// (MSG,2 and MSG,3 with a latitude and longitude) the fields a report holds parsed: address,
// date and time, altitude, latitude, longitude, ground flag. Nothing checked, no bearing or
// distance, no confirmation. The lines that start in [begin, end) of the file.
FloorSums floorLoop(const std::string& path, std::uint64_t begin, std::uint64_t end) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    // A range after the first starts a byte early and skips through the first line end: the
    // line that holds its first byte belongs to the range before, unless it starts there.
    bool skipFirst = begin > 0;
    std::uint64_t offset = skipFirst ? begin - 1 : 0; // of buffer[0] in the file
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        throw std::runtime_error("cannot seek in " + path);
    const auto buffer = std::make_unique<char[]>(kReadBytes);
    FloorSums sums;
    std::size_t kept = 0;
    std::size_t n = 0;
    while (offset < end && (n = std::fread(buffer.get() + kept, 1, kReadBytes - kept, file)) > 0) {
        const char* p = buffer.get();
        const char* const last = p + kept + n;
        for (;;) {
            if (offset + static_cast<std::uint64_t>(p - buffer.get()) >= end)
                break;
            const auto* eol = static_cast<const char*>(std::memchr(p, '\n', last - p));
            if (!eol)
                break;
            const char* const next = eol + 1;
            if (skipFirst) {
                skipFirst = false;
                p = next;
                continue;
            }
            if (eol > p && eol[-1] == '\r')
                --eol;
            const auto size = static_cast<std::size_t>(eol - p);
            CommaBits bits;
            if (size < 6 || std::memcmp(p, "MSG,", 4) != 0 || (p[4] != '2' && p[4] != '3') ||
                p[5] != ',' || !findCommas(p, size, bits)) {
                p = next;
                continue;
            }
            int comma[22];
            int k = 0;
            for (int w = 0; w < 4 && k < 21; ++w)
                for (std::uint64_t b = bits.words[w]; b != 0 && k < 21; b &= b - 1)
                    comma[k++] = 64 * w + __builtin_ctzll(b);
            if (k < 21) {
                p = next;
                continue;
            }
            comma[21] = static_cast<int>(size);
            // Field f (from 1) runs from after comma f - 2 to comma f - 1.
            const auto field = [&](int f) {
                return std::string_view(p + comma[f - 2] + 1,
                                        static_cast<std::size_t>(comma[f - 1] - comma[f - 2] - 1));
            };
            const std::string_view lat = field(15);
            const std::string_view lon = field(16);
            if (lat.empty() || lon.empty()) {
                p = next;
                continue;
            }
            std::uint32_t icao = 0;
            for (const char c : field(5))
                icao = icao << 4 |
                       static_cast<std::uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            int altitude = 0;
            for (const char c : field(12))
                altitude = c == '-' ? altitude : altitude * 10 + (c - '0');
            const std::string_view ground = field(22);
            const bool onGround = p[4] == '2' || ground == "-1" || ground == "1";
            sums.degrees += decimal(lat) + decimal(lon) + altitude;
            sums.mix += static_cast<std::uint64_t>(timeMs(field(7), field(8))) ^ icao ^ onGround;
            ++sums.positions;
            p = next;
        }
        kept = static_cast<std::size_t>(last - p);
        offset += static_cast<std::uint64_t>(p - buffer.get());
        std::memmove(buffer.get(), p, kept);
    }
    std::fclose(file);
    return sums;
}

void BM_Floor(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string log = sbsLogFile(lines);
    warm(log);
    const std::uint64_t size = std::filesystem::file_size(log);
    FloorSums sums;
    for (auto _ : state) {
        sums = floorLoop(log, 0, size);
        benchmark::DoNotOptimize(sums);
    }
    countLines(state, lines);
    state.counters["positions"] = static_cast<double>(sums.positions);
}

// The two ratios the survey is held to, each timed in pairs run back to back so that a slow
// spell of the shared machine falls on both halves of a pair; the median of the pairs' ratios.
// The survey on one thread against the floor loop:
void BM_PairedWithFloor(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string log = sbsLogFile(lines);
    warm(log);
    const std::uint64_t size = std::filesystem::file_size(log);
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(floorLoop(log, 0, size));
        const double floor =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ratios.push_back(surveySeconds(log, 1) / floor);
    }
    state.counters["ratio"] = median(ratios);
}

// and the survey on N threads against one: the speed-up per thread.
void BM_PairedSpeedUp(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const std::string log = sbsLogFile(lines);
    warm(log);
    std::vector<double> perThread;
    for (auto _ : state) {
        const double one = surveySeconds(log, 1);
        perThread.push_back(one / surveySeconds(log, threads) / threads);
    }
    state.counters["threads"] = threads;
    state.counters["speedup_per_thread"] = median(perThread);
}

// The floor loop with the file cut into as many byte ranges as threads, one a thread: the
// work split with nothing shared, so its speed-up is what this machine gives the survey's
// threads at most.
void BM_FloorThreads(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    const std::string log = sbsLogFile(lines);
    warm(log);
    const std::uint64_t size = std::filesystem::file_size(log);
    std::uint64_t positions = 0;
    for (auto _ : state) {
        std::vector<FloorSums> sums(threads);
        std::vector<std::thread> pool;
        for (std::size_t i = 0; i < threads; ++i)
            pool.emplace_back(
                [&, i] { sums[i] = floorLoop(log, size * i / threads, size * (i + 1) / threads); });
        for (std::thread& t : pool)
            t.join();
        positions = 0;
        for (const FloorSums& s : sums)
            positions += s.positions;
        benchmark::DoNotOptimize(sums.data());
    }
    countLines(state, lines);
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["positions"] = static_cast<double>(positions);
}

// zlib alone inflating the gzip log into a buffer, block by block: what one core gives a
// reader of the file, with nothing done with the text.
void BM_Inflate(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string log = sbsLogGzipFile(lines);
    warm(log);
    const auto buffer = std::make_unique<char[]>(kReadBytes);
    std::uint64_t text = 0;
    for (auto _ : state) {
        gzFile file = gzopen(log.c_str(), "rb");
        if (!file)
            throw std::runtime_error("cannot open " + log);
        gzbuffer(file, static_cast<unsigned>(kReadBytes));
        text = 0;
        int n = 0;
        while ((n = gzread(file, buffer.get(), static_cast<unsigned>(kReadBytes))) > 0)
            text += static_cast<std::uint64_t>(n);
        if (n < 0 || gzclose(file) != Z_OK)
            throw std::runtime_error("cannot inflate " + log);
        benchmark::DoNotOptimize(buffer.get());
    }
    countLines(state, lines);
    state.counters["text_MB"] = static_cast<double>(text) / 1e6;
}

struct Run {
    double seconds;
    long peakKiB;
};

// The command started with its standard output to /dev/null, and waited for.
Run spawnAndWait(char* const* argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start ") + argv[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(argv[0]) + " failed");
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// The kernel counts in a child's peak memory the peak of the process it was spawned from,
// whose memory it shares until its program starts; after the survey's own threads have run
// in this process, that is more than some commands need. So each command is started from a
// small helper, this program run again with kMeasureFlag, which writes the command's wall
// time and peak memory on its standard output.
constexpr const char* kMeasureFlag = "--measure-command";

int measureCommand(char* const* argv) {
    try {
        const Run run = spawnAndWait(argv);
        std::printf("%.9f %ld\n", run.seconds, run.peakKiB);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "survey_bench: %s\n", e.what());
        return 1;
    }
}

Run spawn(const std::vector<std::string>& command) {
    std::vector<std::string> args{"/proc/self/exe", kMeasureFlag};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; error == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    if (error != 0)
        throw std::runtime_error("cannot start the measuring helper");
    int status = 0;
    waitpid(pid, &status, 0);
    Run run{};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(report.c_str(), "%lf %ld", &run.seconds, &run.peakKiB) != 2)
        throw std::runtime_error(command[0] + " failed");
    return run;
}

void runEach(benchmark::State& state, const std::vector<std::string>& command,
             const std::vector<std::string>& inputs, std::size_t lines) {
    for (const std::string& input : inputs)
        warm(input);
    long peak = 0;
    for (auto _ : state) {
        const Run run = spawn(command);
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024;
    countLines(state, lines);
    state.counters["file_MB"] = static_cast<double>(fileBytes(inputs)) / 1e6;
}

enum class Log { Plain, Gzip, GzipParts, Zstd, Xz };

std::vector<std::string> logFiles(Log log, std::size_t lines) {
    switch (log) {
    case Log::Plain:
        return {sbsLogFile(lines)};
    case Log::Gzip:
        return {sbsLogGzipFile(lines)};
    case Log::GzipParts:
        return sbsLogGzipParts(lines, kGzipParts);
    case Log::Zstd:
        return {sbsLogZstdFile(lines)};
    case Log::Xz:
        return {sbsLogXzFile(lines)};
    }
    return {};
}

// rangeconv survey as a station's daily job runs it: every core, the outline to standard
// output, nothing on standard error.
void BM_SurveyCommand(benchmark::State& state, Log log) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> inputs = logFiles(log, lines);
    std::vector<std::string> command{RANGECONV_BINARY, "survey"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    command.insert(command.end(), {"--lat", kHomeLatText, "--lon", kHomeLonText, "--quiet"});
    runEach(state, command, inputs, lines);
}

// The format's own tool (zcat, zstdcat, xzcat) on the same files, in turn, into /dev/null.
void BM_Cat(benchmark::State& state, Log log, const char* tool) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> inputs = logFiles(log, lines);
    std::vector<std::string> command{tool};
    command.insert(command.end(), inputs.begin(), inputs.end());
    runEach(state, command, inputs, lines);
}

// The plain single-threaded Python script doing the same survey, haversine on a sphere.
void BM_PythonYardstick(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> inputs = logFiles(Log::Plain, lines);
    runEach(state,
            {"python3", SURVEY_YARDSTICK, inputs[0], "--lat", kHomeLatText, "--lon", kHomeLonText},
            inputs, lines);
}

// A run too brief to measure anything (--benchmark_min_time below 0.1 s, as CI's) only shows
// that the benchmarks run: it takes logs a hundred times smaller, so that no gigabyte is made
// for it.
bool briefRun(int argc, char** argv) {
    constexpr std::string_view kFlag = "--benchmark_min_time=";
    bool brief = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).substr(0, kFlag.size()) == kFlag)
            brief = std::strtod(argv[i] + kFlag.size(), nullptr) < 0.1;
    return brief;
}

void registerBenchmarks(bool brief) {
    const auto day = static_cast<std::int64_t>(brief ? kDayLines / 100 : kDayLines);
    const auto small = static_cast<std::int64_t>(brief ? kSmallLines / 100 : kSmallLines);
    const auto inProcess = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    const auto command = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    inProcess(benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Arg(day));
    inProcess(benchmark::RegisterBenchmark("BM_FloorThreads", BM_FloorThreads)
                  ->ArgsProduct({{day}, {1, 2, 4, 8}}));
    inProcess(benchmark::RegisterBenchmark("BM_SurveyLogs", BM_SurveyLogs)
                  ->ArgsProduct({{day}, {1, 2, 4, 8}}));
    inProcess(benchmark::RegisterBenchmark("BM_SurveyLogsSnapshots", BM_SurveyLogsSnapshots)
                  ->ArgsProduct({{day}, {1, 2, 4, 8}, {250, 0}}));
    const int pairs = brief ? 1 : 5;
    inProcess(
        benchmark::RegisterBenchmark("BM_PairedWithFloor", BM_PairedWithFloor)->Arg(day)->Iterations(pairs));
    inProcess(benchmark::RegisterBenchmark("BM_PairedSpeedUp", BM_PairedSpeedUp)
                  ->ArgsProduct({{day}, {2, 4, 8}})
                  ->Iterations(pairs));
    command(benchmark::RegisterBenchmark("BM_SurveyCommand/plain", BM_SurveyCommand, Log::Plain)
                ->Arg(small)
                ->Arg(day));
    command(benchmark::RegisterBenchmark("BM_SurveyCommand/gzip", BM_SurveyCommand, Log::Gzip)
                ->Arg(day));
    command(benchmark::RegisterBenchmark("BM_Zcat/gzip", BM_Cat, Log::Gzip, "zcat")->Arg(day));
    inProcess(benchmark::RegisterBenchmark("BM_Inflate", BM_Inflate)->Arg(day));
    command(benchmark::RegisterBenchmark("BM_SurveyCommand/gzip_parts", BM_SurveyCommand,
                                         Log::GzipParts)
                ->Arg(day));
    command(benchmark::RegisterBenchmark("BM_Zcat/gzip_parts", BM_Cat, Log::GzipParts, "zcat")
                ->Arg(day));
    command(benchmark::RegisterBenchmark("BM_SurveyCommand/zstd", BM_SurveyCommand, Log::Zstd)
                ->Arg(day));
    command(
        benchmark::RegisterBenchmark("BM_Zstdcat/zstd", BM_Cat, Log::Zstd, "zstdcat")->Arg(day));
    command(
        benchmark::RegisterBenchmark("BM_SurveyCommand/xz", BM_SurveyCommand, Log::Xz)->Arg(day));
    command(benchmark::RegisterBenchmark("BM_Xzcat/xz", BM_Cat, Log::Xz, "xzcat")->Arg(day));
    command(benchmark::RegisterBenchmark("BM_PythonYardstick", BM_PythonYardstick)->Arg(day));
}

} // namespace
} // namespace rangeconv::bench

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == rangeconv::bench::kMeasureFlag)
        return rangeconv::bench::measureCommand(argv + 2);
    // The ratios compare benchmarks that run minutes apart on a machine that others share:
    // each one's repetitions are spread over the whole run, so that a slow spell of the
    // machine falls on all of them alike. Given on the command line, the choice is the user's.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    rangeconv::bench::registerBenchmarks(rangeconv::bench::briefRun(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
