#include "bench/inputs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>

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

// A position at a random bearing and 20 to 250 NM from the home, on a flat earth: near enough
// for an input, whose readers work out bearing and distance themselves.
class RandomPositions {
  public:
    explicit RandomPositions(unsigned seed) : random_(seed) {}

    void next(double& lat, double& lon) {
        const double bearing = bearing_(random_) * kDegree;
        const double nm = distance_(random_);
        lat = kHomeLat + nm / 60 * std::cos(bearing);
        lon = kHomeLon + nm / 60 * std::sin(bearing) / std::cos(kHomeLat * kDegree);
    }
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
    char line[128];
    for (bool first = true; first || text.size() < bytes; first = false) {
        if (!first)
            text += ',';
        text += "\n";
        text.append(line, static_cast<std::size_t>(element(line)));
    }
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

std::string readsbOutlineFile(std::size_t bytes) {
    return makeOnce(jsonName("readsb", bytes), [bytes](std::ostream& out) {
        RandomPositions positions(2468);
        std::uniform_int_distribution<int> altitude(0, 450);
        std::string text = R"({"actualRange":{"last24h":{"start":1766390400,"end":1766476800,)"
                           R"("points":[)";
        appendElements(text, bytes, [&](char* line) {
            double lat = 0, lon = 0;
            positions.next(lat, lon);
            // readsb's own precision: four decimals, whole hundreds of feet.
            return std::snprintf(line, 128, "[%.4f,%.4f,%d]", lat, lon,
                                 altitude(positions.random()) * 100);
        });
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
        RandomPositions positions(1357);
        out << R"({"feedName":"Bench","slices":[)";
        for (std::size_t s = 0; s < std::size(kSlices); ++s) {
            std::string text = std::string(s == 0 ? "" : ",") +
                               "\n{\"lowAlt\":" + kSlices[s].first +
                               ",\"highAlt\":" + kSlices[s].second + ",\"plots\":[";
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

LocalDateTime benchTime() {
    return {2026, 12, 22, 8, 30, 0};
}

RangeConversion rangeJob(std::size_t lines) {
    return {rangeFile(lines), {kHomeLat, kHomeLon}, kHomeLatText, kHomeLonText, true};
}

} // namespace rangeconv::bench
