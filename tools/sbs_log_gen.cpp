// sbs-log-gen: writes a made-up SBS BaseStation log of a busy station (tools/sbs_log), plain
// or gzip, for benchmarks and for trying the survey out. Same options, same bytes.
#include "tools/sbs_log/sbs_log_generator.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using rangeconv::sbs_log::GeneratorSettings;

constexpr std::string_view kUsage =
    "usage: sbs-log-gen [--lat DEG] [--lon DEG] [--lines N] [--seed N] [--start TIME]\n"
    "                   [--aircraft N] [--wild-every N] [--malformed-every N]\n"
    "                   [--untimed-every N] [--mlat-every N]\n"
    "                   [--gzip] [--level 1-9] [--summary] [-o FILE]\n"
    "\n"
    "  --lat, --lon       the station (default 51.47 -0.4543), within 70 degrees of the equator\n"
    "  --lines N          lines to write (default 100000); 10000000 is about 1 GB\n"
    "  --seed N           the same seed and options give the same bytes (default 1)\n"
    "  --start TIME       the first time, YYYY-MM-DDTHH:MM:SS UTC (default 2024-06-01T00:00:00)\n"
    "  --aircraft N       aircraft in the sky around the station at once (default 300)\n"
    "  --wild-every N     about one wild position per N lines, 0 for none (default 20000)\n"
    "  --malformed-every N  about one malformed line per N lines, 0 for none (default 50000)\n"
    "  --untimed-every N  about one MSG line per N without ids, dates or times, as the first\n"
    "                     dump1090s wrote them; 1 for all, 0 for none (default 0)\n"
    "  --mlat-every N     about one aircraft per N heard by multilateration only, its positions\n"
    "                     as mlat-client's MLAT lines; 0 for none (default 0)\n"
    "  --gzip             compress with gzip (zlib), at --level (default 6)\n"
    "  --summary          say on standard error what was written\n"
    "  -o FILE            write FILE (default, and for \"-\": standard output)\n";

// Thrown for whatever the command line got wrong. Its own type lets main add the usage text and
// exit with 2 instead of 1.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text has to be the number: "12x" fails because parsing stops before the end, and an
// empty text, a value too large for T or "-1" for an unsigned T fails through the error code.
template <typename T> T number(std::string_view option, std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw Usage(std::string(option) + ": not a number: " + std::string(text));
    return value;
}

// Writes bytes to the file, through deflate when compressing.
class Output {
  public:
    // The file is borrowed: Output neither flushes nor closes it. 15 asks zlib for its largest
    // window, and adding 16 selects the gzip header and trailer in place of zlib's own.
    Output(std::FILE* file, bool gzip, int level) : file_(file), gzip_(gzip) {
        if (gzip_ &&
            deflateInit2(&stream_, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot start the gzip stream");
    }
    // Only releases zlib's memory. Compressed data still held inside the stream is dropped here,
    // so write with last set has to come first.
    ~Output() {
        if (gzip_)
            deflateEnd(&stream_);
    }
    // A copy would share zlib's internal state and release it a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Set last on the final call and on no earlier one: it finishes the gzip stream and writes its
    // trailer. Plain output ignores it.
    void write(const std::string& bytes, bool last) {
        if (!gzip_) {
            put(bytes.data(), bytes.size());
            return;
        }
        // zlib's input pointer is not const by default, though deflate only reads from it.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        int status = Z_OK;
        // A full buffer means deflate may hold more output, so it is called again; 150000
        // compressed bytes leave as 65536, 65536 and 18928. Space left over means the input is
        // used up, so bytes need not outlive the call. The last call also goes on until zlib
        // reports the end of the stream.
        do {
            stream_.next_out = buffer_;
            stream_.avail_out = sizeof buffer_;
            status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            put(buffer_, sizeof buffer_ - stream_.avail_out);
        } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
    }

  private:
    // A round of deflate may produce nothing, and size 0 is then skipped.
    void put(const void* data, std::size_t size) {
        if (size != 0 && std::fwrite(data, 1, size, file_) != size)
            throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
    }

    std::FILE* file_;
    bool gzip_;
    // Zeroed because deflateInit2 reads the allocator fields, where null selects zlib's default
    // allocator.
    z_stream stream_{};
    Bytef buffer_[1 << 16];
};

int run(int argc, char** argv) {
    GeneratorSettings settings;
    bool gzip = false;
    int level = Z_DEFAULT_COMPRESSION;
    bool summary = false;
    std::string path = "-";
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (option == "--gzip") {
            gzip = true;
            continue;
        }
        if (option == "--summary") {
            summary = true;
            continue;
        }
        static constexpr std::string_view kWithValue[] = {
            "--lat",        "--lon",        "--lines",           "--seed",
            "--aircraft",   "--wild-every", "--malformed-every", "--untimed-every",
            "--mlat-every", "--level",      "--start",           "-o"};
        if (std::find(std::begin(kWithValue), std::end(kWithValue), option) == std::end(kWithValue))
            throw Usage("unknown option: " + std::string(option));
        if (i + 1 >= argc)
            throw Usage(std::string(option) + " needs a value");
        const std::string_view value = argv[++i];
        if (option == "--lat")
            settings.stationLat = number<double>(option, value);
        else if (option == "--lon")
            settings.stationLon = number<double>(option, value);
        else if (option == "--lines")
            settings.lines = number<std::uint64_t>(option, value);
        else if (option == "--seed")
            settings.seed = number<std::uint64_t>(option, value);
        else if (option == "--aircraft")
            settings.aircraft = number<int>(option, value);
        else if (option == "--wild-every")
            settings.wildEvery = number<std::uint64_t>(option, value);
        else if (option == "--malformed-every")
            settings.malformedEvery = number<std::uint64_t>(option, value);
        else if (option == "--untimed-every")
            settings.untimedEvery = number<std::uint64_t>(option, value);
        else if (option == "--mlat-every")
            settings.mlatEvery = number<std::uint64_t>(option, value);
        else if (option == "--level")
            level = number<int>(option, value);
        else if (option == "--start") {
            try {
                settings.startMs = rangeconv::sbs_log::parseUtcTime(value);
            } catch (const std::invalid_argument& e) {
                throw Usage(std::string("--start: ") + e.what());
            }
        } else {
            path = value;
        }
    }
    if (level != Z_DEFAULT_COMPRESSION && (level < 1 || level > 9))
        throw Usage("--level: 1 to 9");

    std::optional<rangeconv::sbs_log::SbsLogGenerator> generator;
    try {
        generator.emplace(settings);
    } catch (const std::invalid_argument& e) {
        throw Usage(e.what());
    }
    std::FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    {
        Output output(file, gzip, level);
        std::string chunk;
        bool more = true;
        while (more) {
            chunk.clear();
            more = generator->append(chunk, 1 << 20);
            output.write(chunk, !more);
        }
    }
    if (std::fflush(file) != 0 || (file != stdout && std::fclose(file) != 0))
        throw std::runtime_error(path + ": " + std::strerror(errno));
    if (summary) {
        const auto& c = generator->counts();
        std::fprintf(
            stderr,
            "%llu lines, %llu positions (%llu wild, %llu without a time, %llu MLAT), "
            "%llu without position, %llu malformed, %llu aircraft, %.1f hours\n",
            static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.positions),
            static_cast<unsigned long long>(c.wild), static_cast<unsigned long long>(c.untimed),
            static_cast<unsigned long long>(c.mlat),
            static_cast<unsigned long long>(c.withoutPosition),
            static_cast<unsigned long long>(c.malformed),
            static_cast<unsigned long long>(c.aircraft),
            static_cast<double>(c.lastMs - c.firstMs) / 3.6e6);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Usage& e) {
        // This handler has to stand before the std::exception one, which would also match a Usage.
        std::fprintf(stderr, "sbs-log-gen: %s\n%s", e.what(), kUsage.data());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sbs-log-gen: %s\n", e.what());
        return 1;
    }
}
