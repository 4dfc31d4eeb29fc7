#include "bench/inputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace rangeconv::bench {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLayerHeaders[] = {
    "{ Layer 25 = GND to 9999 ft }",    "{ Layer 26 = 10000 to 19999 ft }",
    "{ Layer 27 = 20000 to 29999 ft }", "{ Layer 28 = above 30000 ft }",
    "{ Layer 29 = all data }",
};
constexpr int kBearings = 360;

// Written under a temporary name first, so an interrupted run leaves no short input behind.
template <typename Writer> std::string makeOnce(const std::string& name, Writer write) {
    const fs::path path = fs::path(dataDir()) / name;
    if (fs::exists(path))
        return path.string();
    const fs::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary);
        write(out);
        if (!out.flush())
            throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
    return path.string();
}

} // namespace

std::string dataDir() {
    const char* dir = std::getenv("RANGECONV_BENCH_DATA");
    // Absolute: the window's open dialog makes the chosen file's folder the working folder.
    const fs::path path =
        fs::absolute(dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "rangeconv-bench");
    fs::create_directories(path);
    return path.string();
}

std::string rangeFile(std::size_t lines) {
    return makeOnce("range-" + std::to_string(lines) + ".dat", [lines](std::ostream& out) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> distance(0, 250);
        for (std::size_t i = 0; i < lines; ++i)
            out << distance(random) << "\r\n";
    });
}

std::size_t layeredFileLines(std::size_t blocks) {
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
                    std::snprintf(line, sizeof line, "%.6f+%.6f\r\n", 48.492795 + d / 60 * 0.8,
                                  135.064496 + d / 60 * 0.6);
                    out << line;
                }
            }
        }
    });
}

LocalDateTime benchTime() {
    return {2026, 12, 22, 8, 30, 0};
}

RangeConversion rangeJob(std::size_t lines) {
    return {rangeFile(lines),
            {48.49279513007906, 135.06449582576704},
            "48.49279513007906",
            "135.06449582576704",
            true};
}

} // namespace rangeconv::bench
