/*
 * Builds the inputs for the writers' tests and reads back what outside tools make of the results.
 * fiveLayerOutline passes a fixed formula to layerAround, which samples it at whole bearings and
 * places each point by geodesy, so no random input is involved. runTool looks a program up through
 * toolOnPath and runs it in the given folder, and decodePng turns PNG bytes into pixels that a
 * test can compare. toolOnPath and decodePng report trouble with ADD_FAILURE and return an empty
 * value instead of throwing, so a caller keeps running and has to cope with that value.
 */
#include "writer_test_support.h"

#include "coverage/geodesy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include <unistd.h>

namespace rangeconv::writer_testing {

namespace fs = std::filesystem;
using namespace coverage;

// The sink captures the vector by reference, so the vector must outlive it. Each line is copied
// into a string of its own, because a string_view does not keep the writer's buffer alive.
LineSink collectInto(std::vector<std::string>& lines) {
    return [&lines](std::string_view line) { lines.emplace_back(line); };
}

std::string asDocument(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

Layer layerAround(Station station, Layer base,
                  const std::function<std::optional<double>(int bearing)>& rangeNm) {
    // Points that came with `base` are dropped, while its other fields pass through unchanged.
    base.points.clear();
    for (int bearing = 0; bearing < 360; ++bearing) {
        const std::optional<double> range = rangeNm(bearing);
        // A bearing without a range leaves no point behind, so an index into the points need not
        // equal the bearing. That is why each point stores its bearing.
        if (!range)
            continue;
        const LatLon at =
            direct({station.lat, station.lon}, bearing, *range * kMetresPerNauticalMile);
        base.points.push_back({at.lat, at.lon, static_cast<double>(bearing), *range, {}});
    }
    return base;
}

Outline fiveLayerOutline() {
    Outline outline;
    outline.station = {48.492795, 135.064496};
    const std::vector<Layer> classic = classicLayers();
    // Reach of each layer in NM, from GND to all data, and where terrain cuts it.
    const double reach[] = {95, 150, 195, 230, 240};
    // A factor around 1: two sine waves roughen the edge, and a bell-shaped notch takes 0.25 off
    // at bearing 300 and about 0.09 at 288 and 312.
    const auto terrain = [](int bearing) {
        const double b = bearing * std::numbers::pi / 180;
        return 1 + 0.10 * std::sin(3 * b + 0.7) + 0.06 * std::sin(7 * b) -
               0.25 * std::exp(-std::pow((bearing - 300) / 12.0, 2));
    };
    // reach has five entries and `4 - i` is unsigned, so this loop relies on classicLayers()
    // returning no more than five layers.
    for (std::size_t i = 0; i < classic.size(); ++i) {
        outline.layers.push_back(
            layerAround(outline.station, classic[i], [&](int bearing) -> std::optional<double> {
                // The lowest layer gets no points from 200 to 244 degrees, which gives the writers
                // a real gap to handle.
                if (i == 0 && bearing >= 200 && bearing < 245)
                    return std::nullopt;
                // The upper layers see past the hills to the north-west better than the lower.
                const double shade = 1 - 0.04 * static_cast<double>(4 - i) *
                                             std::exp(-std::pow((bearing - 300) / 25.0, 2));
                return std::round(reach[i] * terrain(bearing) * shade * 10) / 10;
            }));
    }
    return outline;
}

// The first executable match wins, in PATH order. An empty entry stands for the current folder, as
// in a POSIX shell, and an unset PATH is treated as one with no folders.
fs::path toolOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    ADD_FAILURE() << name << " not found on PATH (scripts/setup.sh installs it)";
    return {};
}

testing_support::ProgramRun runTool(std::string_view name, std::vector<std::string> args,
                                    const fs::path& folder) {
    testing_support::RunSettings settings;
    settings.cwd = folder;
    settings.captures = folder;
    return testing_support::runProgram(toolOnPath(name), std::move(args), settings);
}

namespace {

// The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended over the higher
// bits. Bytes 00 00 01 02 give 258. The caller must make sure that four bytes are there.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b, then c as PNG demands.
// For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

Image decodePng(const std::string& bytes) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    if (bytes.compare(0, kSignature.size(), kSignature) != 0) {
        ADD_FAILURE() << "not a PNG";
        return {};
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::string compressed;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of 12 +
    // length. The CRC is passed over without being compared.
    for (std::size_t at = kSignature.size(); at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) {
            ADD_FAILURE() << "PNG chunk " << type << " cut short";
            return {};
        }
        const std::string data = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            width = static_cast<int>(bigEndian(data, 0));
            height = static_cast<int>(bigEndian(data, 4));
            const int depth = static_cast<unsigned char>(data[8]);
            const int colourType = static_cast<unsigned char>(data[9]);
            const int interlace = static_cast<unsigned char>(data[12]);
            channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 0;
            if (depth != 8 || channels == 0 || interlace != 0) {
                ADD_FAILURE() << "PNG of depth " << depth << ", colour type " << colourType
                              << ", interlace " << interlace << " is not read here";
                return {};
            }
        } else if (type == "IDAT") {
            // The chunks of image data form one zlib stream that may be split anywhere, so they
            // are joined before inflating.
            compressed += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }

    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // Each row is preceded by one filter byte. A 2x3 RGB image has a stride of 6 and inflates to 7
    // * 3 = 21 bytes.
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(height));
    uLongf rawSize = raw.size();
    // rawSize goes in as the room available and comes back as the bytes written. Comparing it
    // afterwards catches a stream that inflates cleanly but is too short for the picture.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK ||
        rawSize != raw.size()) {
        ADD_FAILURE() << "PNG image data does not inflate to " << width << "x" << height;
        return {};
    }

    // Undo each row's filter, against the row above (zeros above the first).
    std::vector<unsigned char> rows(stride * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        unsigned char* row = &rows[y * stride];
        const unsigned char* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same channel one pixel to the left, b the byte above and c the one above
            // left, with 0 outside the picture. They are read from finished output, so rows must
            // be handled top to bottom and bytes left to right.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                ADD_FAILURE() << "PNG row " << y << " has filter " << int(filter);
                return {};
            }
            // The sum wraps modulo 256, as PNG filters require: 250 + 10 becomes 4.
            row[i] = static_cast<unsigned char>(in[i] + predicted);
        }
    }

    Image image{width, height, {}};
    image.pixels.reserve(static_cast<std::size_t>(width) * height);
    // RGB pixels get an alpha of 255, so opaque pictures compare alike whether or not the file
    // carried an alpha channel.
    for (std::size_t i = 0; i < rows.size(); i += channels)
        image.pixels.push_back(
            {rows[i], rows[i + 1], rows[i + 2], channels == 4 ? rows[i + 3] : std::uint8_t{255}});
    return image;
}

} // namespace rangeconv::writer_testing
