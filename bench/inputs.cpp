/*
 * Generates the benchmarks' input files on demand and hands back their paths. Each single-file
 * function passes a name that encodes its size and a writer to makeOnce, which runs the writer
 * only if no file of that name exists yet. Random contents come from fixed seeds, so a regenerated
 * file repeats the earlier one under the same standard library. The SBS logs all draw on
 * generateSbsLog, which pushes pieces of text into a plain stream or one of three compressing
 * writers, and those need finish() after the last piece. The split gzip log does its own naming
 * and renaming, since one pass fills several files.
 */
#include "bench/inputs.h"

#include "tools/sbs_log/sbs_log_generator.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace rangeconv::bench {

namespace fs = std::filesystem;

namespace {

// The position in this array decides the type number that layeredFile writes, 25 plus the index,
// so the order must match the numbers in the texts. Its length also sets the line count in
// layeredFileLines.
constexpr const char* kLayerHeaders[] = {
    "{ Layer 25 = GND to 9999 ft }",    "{ Layer 26 = 10000 to 19999 ft }",
    "{ Layer 27 = 20000 to 29999 ft }", "{ Layer 28 = above 30000 ft }",
    "{ Layer 29 = all data }",
};
constexpr int kBearings = 360;

// Written under a temporary name first, so an interrupted run leaves no short input behind.
template <typename Writer> std::string makeOnce(const std::string& name, Writer write) {
    // The name is the only key: a file found here is reused without looking inside. After changing
    // what a writer produces, change the name or delete the old file, or the old contents keep
    // being used.
    const fs::path path = fs::path(dataDir()) / name;
    if (fs::exists(path))
        return path.string();
    const fs::path temp = path.string() + ".part";
    {
        // The inner block closes the file before it is renamed. The explicit flush brings out a
        // late write error, such as a full disk, while it can still stop the rename.
        std::ofstream out(temp, std::ios::binary);
        write(out);
        if (!out.flush())
            throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
    return path.string();
}

// A position at a random bearing and 20 to 250 NM from the home, on a flat earth: near enough
// for an input, whose readers work out bearing and distance themselves.
class RandomPositions {
  public:
    explicit RandomPositions(unsigned seed) : random_(seed) {}

    // One degree of latitude is 60 NM, and a degree of longitude shrinks with the cosine of the
    // latitude. At bearing 90 and 120 NM the latitude stays put and the longitude grows by 2 /
    // 0.6627, about 3.02 degrees.
    void next(double& lat, double& lon) {
        const double bearing = bearing_(random_) * kDegree;
        const double nm = distance_(random_);
        lat = kHomeLat + nm / 60 * std::cos(bearing);
        lon = kHomeLon + nm / 60 * std::sin(bearing) / std::cos(kHomeLat * kDegree);
    }
    // Lends out the same engine, so that further values such as altitudes come from the one seeded
    // sequence. An extra draw shifts every position after it.
    std::mt19937& random() { return random_; }

  private:
    static constexpr double kDegree = 0.017453292519943295;
    std::mt19937 random_;
    std::uniform_real_distribution<double> bearing_{0, 360};
    std::uniform_real_distribution<double> distance_{20, 250};
};

std::string jsonName(const char* kind, std::size_t bytes) {
    return std::string(kind) + "-" + std::to_string(bytes) + ".json";
}

// Array elements, one a line, until the text holds at least `bytes`: element(buffer) writes
// one element's text without the separator.
template <typename Element>
void appendElements(std::string& text, std::size_t bytes, Element element) {
    // The callbacks pass 128 to snprintf as their limit, so this size and theirs must change
    // together. The returned length is trusted as the number of characters to append, so an
    // element has to fit.
    char line[128];
    // Whatever the text already holds counts towards the size, and the first element is written
    // even if that is enough. The result passes the target by less than one element with its
    // separator.
    for (bool first = true; first || text.size() < bytes; first = false) {
        if (!first)
            text += ',';
        text += "\n";
        text.append(line, static_cast<std::size_t>(element(line)));
    }
}

// Deflates what it is given into one gzip member on the stream, at gzip's default level.
class GzipWriter {
  public:
    explicit GzipWriter(std::ostream& out) : out_(out) {
        // A window of 15 bits is 32 KiB, and the added 16 asks zlib for a gzip header and trailer
        // instead of its own.
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot start a gzip stream");
    }
    // Only frees zlib's state. Without a call to finish() before this, the end of the stream and
    // the gzip trailer are never written.
    ~GzipWriter() { deflateEnd(&stream_); }
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    void write(std::string_view text) { deflateSome(text, Z_NO_FLUSH); }
    void finish() { deflateSome({}, Z_FINISH); }

  private:
    void deflateSome(std::string_view text, int flush) {
        // The cast is there for zlib's non-const pointer type; deflate only reads the input.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(text.size());
        int status = Z_OK;
        do {
            stream_.next_out = buffer_;
            stream_.avail_out = sizeof buffer_;
            status = deflate(&stream_, flush);
            // Z_BUF_ERROR is let through on purpose: when the output fills exactly as the input
            // runs out, the next round has nothing to do and reports it, which is harmless.
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("gzip stream failed");
            // A full buffer may mean more output is waiting, so the loop goes on until deflate
            // leaves room. When finishing, it must also go on until Z_STREAM_END. By then all
            // input has been taken, and the caller may reuse its text.
            out_.write(reinterpret_cast<const char*>(buffer_),
                       static_cast<std::streamsize>(sizeof buffer_ - stream_.avail_out));
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    std::ostream& out_;
    z_stream stream_{};
    Bytef buffer_[1 << 16];
};

// Compresses what it is given into one zstd frame on the stream, as the zstd tool does by
// default: level 3, with a checksum.
class ZstdWriter {
  public:
    explicit ZstdWriter(std::ostream& out) : out_(out), context_(ZSTD_createCCtx()) {
        if (!context_)
            throw std::runtime_error("cannot start a zstd frame");
        ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT);
        ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1);
    }
    ~ZstdWriter() { ZSTD_freeCCtx(context_); }
    ZstdWriter(const ZstdWriter&) = delete;
    ZstdWriter& operator=(const ZstdWriter&) = delete;

    void write(std::string_view text) { compressSome(text, ZSTD_e_continue); }
    void finish() { compressSome({}, ZSTD_e_end); }

  private:
    void compressSome(std::string_view text, ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{text.data(), text.size(), 0};
        for (;;) {
            ZSTD_outBuffer o{buffer_, sizeof buffer_, 0};
            // Returns how many bytes are still to be flushed, or an error code. Under ZSTD_e_end,
            // zero means the frame is complete.
            const std::size_t left = ZSTD_compressStream2(context_, &o, &in, mode);
            if (ZSTD_isError(left))
                throw std::runtime_error(std::string("zstd frame failed: ") +
                                         ZSTD_getErrorName(left));
            out_.write(buffer_, static_cast<std::streamsize>(o.pos));
            // While continuing it is enough that the input is consumed; zstd may hold compressed
            // data back until finish().
            if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size)
                return;
        }
    }

    std::ostream& out_;
    ZSTD_CCtx* context_;
    char buffer_[1 << 16];
};

// Compresses what it is given into one xz stream on the stream, as `xz -T0` does: the
// default preset 6 and CRC64, in blocks compressed on several threads (one thread takes a
// quarter of an hour for a day's log); xzcat and the survey still read them on one.
class XzWriter {
  public:
    explicit XzWriter(std::ostream& out) : out_(out) {
        lzma_mt options{};
        // hardware_concurrency() may return 0 when the count is unknown, and the lower bound turns
        // that into one thread. The upper bound limits memory too, as each thread works on its own
        // block.
        options.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        options.preset = LZMA_PRESET_DEFAULT;
        options.check = LZMA_CHECK_CRC64;
        if (lzma_stream_encoder_mt(&stream_, &options) != LZMA_OK)
            throw std::runtime_error("cannot start an xz stream");
    }
    ~XzWriter() { lzma_end(&stream_); }
    XzWriter(const XzWriter&) = delete;
    XzWriter& operator=(const XzWriter&) = delete;

    void write(std::string_view text) { compressSome(text, LZMA_RUN); }
    void finish() { compressSome({}, LZMA_FINISH); }

  private:
    void compressSome(std::string_view text, lzma_action action) {
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(text.data());
        stream_.avail_in = text.size();
        for (;;) {
            stream_.next_out = buffer_;
            stream_.avail_out = sizeof buffer_;
            const lzma_ret status = lzma_code(&stream_, action);
            if (status != LZMA_OK && status != LZMA_STREAM_END)
                throw std::runtime_error("xz stream failed");
            out_.write(reinterpret_cast<const char*>(buffer_),
                       static_cast<std::streamsize>(sizeof buffer_ - stream_.avail_out));
            // Finishing ends only at LZMA_STREAM_END. Otherwise the input must be used up, because
            // the caller's text changes after the return, and spare room in the buffer shows that
            // no output was cut off.
            if (action == LZMA_FINISH ? status == LZMA_STREAM_END
                                      : stream_.avail_in == 0 && stream_.avail_out > 0)
                return;
        }
    }

    std::ostream& out_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::uint8_t buffer_[1 << 16];
};

// The log's text in pieces of whole lines; sink(text, last).
template <typename Sink> void generateSbsLog(std::size_t lines, Sink sink) {
    sbs_log::GeneratorSettings settings;
    settings.stationLat = kHomeLat;
    settings.stationLon = kHomeLon;
    settings.lines = lines;
    sbs_log::SbsLogGenerator generator(settings);
    std::string chunk;
    for (bool more = true; more;) {
        chunk.clear();
        more = generator.append(chunk, std::size_t{1} << 20);
        // The view points into the chunk that the next round clears, so a sink must use or copy it
        // before returning. The flag is true just once, with the final piece.
        sink(std::string_view(chunk), !more);
    }
}

std::string sbsLogName(std::size_t lines) {
    return "sbs-" + std::to_string(lines) + ".log";
}

} // namespace

std::string dataDir() {
    // A variable that is set but empty is treated like an unset one.
    const char* dir = std::getenv("RANGECONV_BENCH_DATA");
    // Absolute: the window's open dialog makes the chosen file's folder the working folder.
    const fs::path path =
        fs::absolute(dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "rangeconv-bench");
    fs::create_directories(path);
    return path.string();
}

std::string rangeFile(std::size_t lines) {
    return makeOnce("range-" + std::to_string(lines) + ".dat", [lines](std::ostream& out) {
        // A fixed seed makes the file repeatable, and both limits, 0 and 250, can occur. BM_Floor
        // relies on the "\r\n" endings, as it cuts off one character before the newline.
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> distance(0, 250);
        for (std::size_t i = 0; i < lines; ++i)
            out << distance(random) << "\r\n";
    });
}

std::size_t layeredFileLines(std::size_t blocks) {
    // One opening line, then for each layer a header, a $TYPE line and two lines per bearing: 2 +
    // 720 = 722, times five layers, or 3610 lines a block. This must follow any change to the
    // loops in layeredFile.
    return 1 + blocks * std::size(kLayerHeaders) * (2 + 2 * kBearings);
}

std::string layeredFile(std::size_t blocks) {
    return makeOnce("layered-" + std::to_string(blocks) + ".out", [blocks](std::ostream& out) {
        std::mt19937 random(54321);
        std::uniform_real_distribution<double> distance(20, 300);
        std::uniform_int_distribution<int> far(0, 19);
        char line[64];
        out << "{ sbsplotter coverage outline }\r\n";
        for (std::size_t b = 0; b < blocks; ++b) {
            for (std::size_t layer = 0; layer < std::size(kLayerHeaders); ++layer) {
                out << kLayerHeaders[layer] << "\r\n$TYPE=" << 25 + layer << "\r\n";
                for (int k = 0; k < kBearings; ++k) {
                    // One bearing in twenty has no reception, as at the edges of real cover.
                    const double d = far(random) == 0 ? 450.0 : distance(random);
                    std::snprintf(line, sizeof line, "{ trk=%03d d=%5.1f }\r\n", k, d);
                    out << line;
                    // The offsets split d in the ratio 0.8 to 0.6 for every bearing: d = 60 gives
                    // 49.292795+135.664496. The plus sign is both the separator and the sign of
                    // the longitude.
                    std::snprintf(line, sizeof line, "%.6f+%.6f\r\n", 48.492795 + d / 60 * 0.8,
                                  135.064496 + d / 60 * 0.6);
                    out << line;
                }
            }
        }
    });
}

std::string readsbOutlineFile(std::size_t bytes) {
    return makeOnce(jsonName("readsb", bytes), [bytes](std::ostream& out) {
        RandomPositions positions(2468);
        std::uniform_int_distribution<int> altitude(0, 450);
        std::string text = R"({"actualRange":{"last24h":{"start":1766390400,"end":1766476800,)"
                           R"("points":[)";
        // The opening text is already in the buffer and counts towards the size; the closing
        // brackets come on top.
        appendElements(text, bytes, [&](char* line) {
            double lat = 0, lon = 0;
            positions.next(lat, lon);
            // readsb's own precision: four decimals, whole hundreds of feet.
            return std::snprintf(line, 128, "[%.4f,%.4f,%d]", lat, lon,
                                 altitude(positions.random()) * 100);
        });
        // Closes the points array, then last24h, actualRange and the outer object.
        out << text << "]}}}\n";
    });
}

std::string vrsPolarPlotFile(std::size_t bytes) {
    return makeOnce(jsonName("vrs", bytes), [bytes](std::ostream& out) {
        // The server's default slices; open ends are the 32-bit integer limits.
        constexpr std::pair<const char*, const char*> kSlices[] = {
            {"-2147483648", "2147483647"},
            {"-2147483648", "9999"},
            {"10000", "19999"},
            {"20000", "29999"},
            {"30000", "2147483647"},
        };
        // Shared by all the slices, so each one continues the sequence and gets points of its own.
        RandomPositions positions(1357);
        out << R"({"feedName":"Bench","slices":[)";
        for (std::size_t s = 0; s < std::size(kSlices); ++s) {
            std::string text = std::string(s == 0 ? "" : ",") +
                               "\n{\"lowAlt\":" + kSlices[s].first +
                               ",\"highAlt\":" + kSlices[s].second + ",\"plots\":[";
            // Each slice aims at a fifth of the size, 2,000,000 bytes out of ten million. The
            // division may drop up to four bytes, which the opening text more than makes up for.
            appendElements(text, bytes / std::size(kSlices), [&](char* line) {
                double lat = 0, lon = 0;
                positions.next(lat, lon);
                return std::snprintf(line, 128, R"({"lat":%.6f,"lng":%.6f})", lat, lon);
            });
            out << text << "]}";
        }
        out << "]}\n";
    });
}

std::string heywhatsthatFile(std::size_t bytes) {
    return makeOnce(jsonName("heywhatsthat", bytes), [bytes](std::ostream& out) {
        // Kept as text because the file gives the altitude as a quoted string, placed after the
        // ring's points.
        constexpr const char* kRings[] = {"3048", "6096", "9144", "12192"};
        RandomPositions positions(9753);
        out << R"({"id":"BENCH001","lat":)" << kHomeLatText << R"(,"lon":)" << kHomeLonText
            << R"(,"elev_amsl":120.5,"rings":[)";
        for (std::size_t r = 0; r < std::size(kRings); ++r) {
            std::string text = std::string(r == 0 ? "" : ",") + "\n{\"points\":[";
            appendElements(text, bytes / std::size(kRings), [&](char* line) {
                double lat = 0, lon = 0;
                positions.next(lat, lon);
                // The site's own precision: three decimals.
                return std::snprintf(line, 128, "[%.3f,%.3f]", lat, lon);
            });
            out << text << R"(],"alt":")" << kRings[r] << "\"}";
        }
        out << "]}\n";
    });
}

std::string sbsLogFile(std::size_t lines) {
    return makeOnce(sbsLogName(lines), [lines](std::ostream& out) {
        // The flag for the last piece is not needed here, as makeOnce flushes the stream.
        generateSbsLog(lines, [&out](std::string_view text, bool) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        });
    });
}

std::string sbsLogGzipFile(std::size_t lines) {
    return makeOnce(sbsLogName(lines) + ".gz", [lines](std::ostream& out) {
        GzipWriter gzip(out);
        generateSbsLog(lines, [&gzip](std::string_view text, bool) { gzip.write(text); });
        // Must come before the lambda returns: makeOnce then flushes and renames the file, and the
        // compressor's destructor adds nothing to it.
        gzip.finish();
    });
}

std::string sbsLogZstdFile(std::size_t lines) {
    return makeOnce(sbsLogName(lines) + ".zst", [lines](std::ostream& out) {
        ZstdWriter zstd(out);
        generateSbsLog(lines, [&zstd](std::string_view text, bool) { zstd.write(text); });
        zstd.finish();
    });
}

std::string sbsLogXzFile(std::size_t lines) {
    return makeOnce(sbsLogName(lines) + ".xz", [lines](std::ostream& out) {
        XzWriter xz(out);
        generateSbsLog(lines, [&xz](std::string_view text, bool) { xz.write(text); });
        xz.finish();
    });
}

std::vector<std::string> sbsLogGzipParts(std::size_t lines, std::size_t parts) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < parts; ++i)
        paths.push_back((fs::path(dataDir()) / (sbsLogName(lines) + "." + std::to_string(i + 1) +
                                                "of" + std::to_string(parts) + ".gz"))
                            .string());
    // The set is reused only when it is complete. If one part is absent, all of them are generated
    // again.
    if (std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return fs::exists(p); }))
        return paths;

    // One pass of the generator writes every part, each under a temporary name first.
    const std::size_t perPart = (lines + parts - 1) / parts;
    // The share per part is rounded up, so 10 lines in 4 parts become 3, 3, 3 and 1.
    std::size_t part = 0;
    std::size_t linesInPart = 0;
    // Optionals let one pair of objects be rebuilt for each part, since GzipWriter cannot be
    // copied or assigned. The writer refers to the stream, so the file is created first and
    // destroyed last.
    std::optional<std::ofstream> file;
    std::optional<GzipWriter> gzip;
    const auto open = [&] {
        file.emplace(paths[part] + ".part", std::ios::binary);
        gzip.emplace(*file);
        linesInPart = 0;
    };
    // The order matters: finish() still writes to the file, the flush checks that it all arrived,
    // and the file is closed before it takes its final name. Only then does the index move on, as
    // the names depend on it.
    const auto close = [&] {
        gzip->finish();
        gzip.reset();
        if (!file->flush())
            throw std::runtime_error("cannot write " + paths[part] + ".part");
        file.reset();
        fs::rename(paths[part] + ".part", paths[part]);
        ++part;
    };
    open();
    generateSbsLog(lines, [&](std::string_view text, bool last) {
        while (!text.empty()) {
            // The last part takes whatever is left.
            const std::size_t limit =
                part + 1 == parts ? std::numeric_limits<std::size_t>::max() : perPart;
            // Counts newlines until the part is full or the piece runs out, and take ends just
            // past the last line that fits. With 3 lines a part and 2 already written, a piece of
            // 5 lines is cut into 1, 3 and 1.
            std::size_t take = 0;
            while (linesInPart < limit) {
                const std::size_t end = text.find('\n', take);
                if (end == std::string_view::npos) {
                    take = text.size();
                    break;
                }
                take = end + 1;
                ++linesInPart;
            }
            gzip->write(text.substr(0, take));
            text.remove_prefix(take);
            // The last part's limit is out of reach, so it is never closed here and no part beyond
            // it is opened.
            if (linesInPart == limit) {
                close();
                open();
            }
        }
        if (last)
            close();
    });
    return paths;
}

// The same moment that the command-line benchmark passes as --time.
LocalDateTime benchTime() {
    return {2026, 12, 22, 8, 30, 0};
}

// Makes the range file if it does not exist yet, so call this outside a timed loop. The home is
// given both as numbers and as typed text, and the two must stay in step.
RangeConversion rangeJob(std::size_t lines) {
    return {rangeFile(lines), {kHomeLat, kHomeLon}, kHomeLatText, kHomeLonText, true};
}

} // namespace rangeconv::bench
