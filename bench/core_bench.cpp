// The conversion core against a floor loop that does only the work no implementation can
// skip: read the lines, parse each integer, the extended-precision sine and cosine, two
// correctly rounded 15-digit numbers, and append the document's bytes. The readers of other
// programs' JSON outlines against the JSON parse alone of the same bytes.

#include "bench/inputs.h"

#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"
#include "conversion/projection.h"
#include "conversion/range_conversion.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/readsb_outline.h"
#include "coverage/vrs_outline.h"
#include "portable/extended.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace rangeconv::bench {
namespace {

// Both counts end up in the names of the generated files, so a new value here makes a new input on
// the next run and leaves the old one in the folder.
constexpr std::size_t kRangeLines = 2'000'000;
constexpr std::size_t kLayeredBlocks = 200;

// The rate counter multiplies by the iterations and divides by the elapsed time, so it takes the
// lines of one iteration: 2,000,000 lines at 500 ms each show as 4,000,000 lines/s.
void countLines(benchmark::State& state, std::size_t lines) {
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

enum class Document { Kml, Outline };

// The job is built before the loop, so generating the range file on a first run is not timed.
// Opening and reading it falls to the write calls inside the loop.
void BM_RangeToDocument(benchmark::State& state, Document document) {
    const std::size_t lines = static_cast<std::size_t>(state.range(0));
    const RangeConversion job = rangeJob(lines);
    for (auto _ : state) {
        // A fresh output each time keeps the cost of growing the text in the measurement, as
        // BM_Floor does with its own string.
        StringOutput out;
        if (document == Document::Kml)
            writeRangeKml(job, benchTime, out);
        else
            writeRangeOutline(job, "C:\\RadarBox", benchTime, out);
        benchmark::DoNotOptimize(out.text().data());
    }
    countLines(state, lines);
}

// Writes up to 15 significant digits without trailing zeros and returns the position after the
// last one, with no terminator: 135.06449582576704 becomes 135.064495825767. The caller must have
// 32 bytes free at p.
char* appendNumber(char* p, double x) {
    return std::to_chars(p, p + 32, x, std::chars_format::general, 15).ptr;
}

// The floor: the same file, the same arithmetic and the same bytes out, with nothing else.
void BM_Floor(benchmark::State& state, Document document) {
    const std::size_t lines = static_cast<std::size_t>(state.range(0));
    const RangeConversion job = rangeJob(lines);
    const std::string& path = job.path;
    // the extended type and its sine and cosine, as the projection has them on this target
    const Extended homeLat = Extended(job.home.lat) * kDegree;
    const Extended homeLon = Extended(job.home.lon) * kDegree;
    Extended sinHome, cosHome;
    // The home's cosine is the same for every line, so it is worked out once, outside the timed
    // loop.
    sincosExtended(homeLat, sinHome, cosHome);
    std::string chunk(64 * 1024, '\0');
    for (auto _ : state) {
        std::string out;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            throw std::runtime_error("cannot open " + path);
        // Holds the current line across reads, since a 64 KiB chunk can end in the middle of one.
        // Clearing it after each line keeps its storage for the next.
        std::string line;
        long k = 0;
        char buf[128];
        std::size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
            const char* p = chunk.data();
            const char* end = p + n;
            while (p < end) {
                const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
                // No newline left in this chunk: keep the partial line and let the next fread
                // supply the rest. The range file ends each line with a newline, so nothing stays
                // behind at the end.
                if (!eol) {
                    line.append(p, end);
                    break;
                }
                line.append(p, eol);
                p = eol + 1;
                int d = 0;
                // The line still carries its '\r', which simply stops the parse: "250\r" gives
                // 250.
                std::from_chars(line.data(), line.data() + line.size(), d);
                Extended sinTheta, cosTheta;
                // The line number is the bearing in degrees and is not wrapped at 360, so the
                // angle grows with the file, up to 1,999,999 degrees for two million lines.
                sincosExtended(Extended(k) * kDegree, sinTheta, cosTheta);
                // Sixty nautical miles are one degree of arc, and the factor kDegree turns that
                // into radians. For k = 0 and d = 60 the point lies one degree north of the home,
                // at about 49.4928.
                const Extended north = Extended(d) * cosTheta / Extended(60) * kDegree;
                const Extended east = Extended(d) * sinTheta / Extended(60) * kDegree;
                const double lat = static_cast<double>((homeLat + north) / kDegree);
                // Meridians draw together away from the equator, so an eastward distance spans
                // more longitude. For k = 90 and d = 60 that is 1 / 0.6627, about 1.509 degrees,
                // giving a longitude near 136.57.
                const double lon = static_cast<double>((homeLon + east / cosHome) / kDegree);
                char* q = buf;
                if (document == Document::Outline) {
                    out.append("{               trk=").append(std::to_string(k)).append(" - d= ");
                    // Copies the distance as it was read, leaving out the final '\r' so that the
                    // closing brace follows the digits.
                    out.append(line, 0, line.size() - 1).append("}\r\n");
                    q = appendNumber(q, lat);
                    *q++ = '+';
                    q = appendNumber(q, lon);
                } else {
                    // KML coordinates put longitude first, the reverse of the outline's order
                    // above.
                    q = appendNumber(q, lon);
                    *q++ = ',';
                    q = appendNumber(q, lat);
                    std::memcpy(q, ",75 ", 4);
                    q += 4;
                }
                *q++ = '\r';
                *q++ = '\n';
                out.append(buf, q);
                line.clear();
                ++k;
            }
        }
        std::fclose(file);
        benchmark::DoNotOptimize(out.data());
    }
    countLines(state, lines);
}

// The reader is built anew for each iteration, so its set-up is timed together with the
// conversion. The home texts are the point that layeredFile builds its positions from, and all
// five layers are ticked.
void BM_LayeredToKml(benchmark::State& state) {
    const std::size_t blocks = static_cast<std::size_t>(state.range(0));
    LayeredConversion job;
    job.path = layeredFile(blocks);
    job.outputName = "coverage.kml";
    job.ticked = {true, true, true, true, true};
    job.airport = "UHHH";
    job.latText = "48.492795";
    job.lonText = "135.064496";
    for (auto _ : state) {
        StringOutput out;
        LayeredOutlineReader reader(out, nullptr);
        reader.write(job);
        benchmark::DoNotOptimize(out.text().data());
    }
    // For 200 blocks this is 722,001 lines.
    countLines(state, layeredFileLines(blocks));
}

enum class JsonOutline { Readsb, Vrs, Heywhatsthat };

// The file's bytes, read before the clock starts: the readers take the text, not the file.
std::string jsonBytes(JsonOutline kind, std::size_t size) {
    const std::string path = kind == JsonOutline::Readsb ? readsbOutlineFile(size)
                             : kind == JsonOutline::Vrs  ? vrsPolarPlotFile(size)
                                                         : heywhatsthatFile(size);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened has left the stream in a failed state, which is caught here.
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Calling str() on an rvalue lets C++20 move the buffer out, where a plain call would copy all
    // ten megabytes.
    return std::move(bytes).str();
}

// SetBytesProcessed wants the total over the whole run, hence the multiplication by the
// iterations. The file_MB counter is a plain value for one file, in units of 1,000,000 bytes.
void countBytes(benchmark::State& state, const std::string& bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Only the first two readers are given the station; the heywhatsthat file carries its own lat and
// lon.
void BM_JsonReader(benchmark::State& state, JsonOutline kind) {
    const std::string bytes = jsonBytes(kind, static_cast<std::size_t>(state.range(0)));
    const coverage::Station station{kHomeLat, kHomeLon};
    for (auto _ : state) {
        const coverage::Outline outline =
            kind == JsonOutline::Readsb ? coverage::readReadsbOutline(bytes, station)
            : kind == JsonOutline::Vrs  ? coverage::readVrsOutline(bytes, station)
                                        : coverage::readHeywhatsthatOutline(bytes);
        benchmark::DoNotOptimize(outline.layers.data());
    }
    countBytes(state, bytes);
}

// The yardstick: the same bytes through the same JSON library into its document, nothing more.
void BM_JsonParse(benchmark::State& state, JsonOutline kind) {
    const std::string bytes = jsonBytes(kind, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The document is destroyed at the end of each iteration, so freeing its tree counts in
        // the time as well as building it.
        const nlohmann::json document = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(&document);
    }
    countBytes(state, bytes);
}

// Wall time decides the rates, so waiting for the file is counted too. Read each result beside the
// BM_Floor run of the same suffix and line count.
BENCHMARK_CAPTURE(BM_RangeToDocument, kml, Document::Kml)
    ->Arg(kRangeLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Floor, kml, Document::Kml)
    ->Arg(kRangeLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RangeToDocument, outline, Document::Outline)
    ->Arg(kRangeLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Floor, outline, Document::Outline)
    ->Arg(kRangeLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LayeredToKml)->Arg(kLayeredBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Registers the reader and the bare parse under one suffix and one size, so that the two results
// can be compared directly. The last semicolon is left out because each use supplies it.
#define JSON_BENCHMARKS(name, kind)                                                                \
    BENCHMARK_CAPTURE(BM_JsonReader, name, kind)                                                   \
        ->Arg(kJsonStressBytes)                                                                    \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(BM_JsonParse, name, kind)                                                    \
        ->Arg(kJsonStressBytes)                                                                    \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()
JSON_BENCHMARKS(readsb, JsonOutline::Readsb);
JSON_BENCHMARKS(vrs, JsonOutline::Vrs);
JSON_BENCHMARKS(heywhatsthat, JsonOutline::Heywhatsthat);

} // namespace
} // namespace rangeconv::bench

BENCHMARK_MAIN();
