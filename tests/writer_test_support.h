#pragma once

#include "coverage/outline.h"
#include "coverage/text_sink.h"
#include "test_support.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the writers' tests share: collecting a writer's lines, outlines made by hand, the
// outside tools that read the documents back, and a reader for the pictures they draw.
namespace rangeconv::writer_testing {

/// A sink that keeps every line.
coverage::LineSink collectInto(std::vector<std::string>& lines);

/// The lines as the converter writes them, each ending in CR LF.
std::string asDocument(const std::vector<std::string>& lines);

/// `base` (its name, number, band and colour) with a point on every whole bearing from 0 to 359
/// that `rangeNm` gives a range for, placed from the station by the direct geodesic problem.
coverage::Layer layerAround(coverage::Station station, coverage::Layer base,
                            const std::function<std::optional<double>(int bearing)>& rangeNm);

/// The five classic layers around a station at 48.49 N 135.06 E, shaped like a real receiver's:
/// higher layers reach farther, hills cut notches, the lowest layer has no data to the
/// south-west.
coverage::Outline fiveLayerOutline();

/// The program of that name on PATH; a missing one fails the current test, since the
/// project's set-up installs every tool its tests run.
std::filesystem::path toolOnPath(std::string_view name);

/// Runs that tool in `folder`, which also takes the captures of its output.
testing_support::ProgramRun runTool(std::string_view name, std::vector<std::string> args,
                                    const std::filesystem::path& folder);

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels; ///< row by row from the top left

    Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

/// A PNG of 8-bit RGB or RGBA, not interlaced: what rsvg-convert writes. Anything else fails
/// the current test and gives an empty image.
Image decodePng(const std::string& bytes);

} // namespace rangeconv::writer_testing
