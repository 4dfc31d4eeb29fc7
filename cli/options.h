#pragma once

#include "conversion/clock.h"
#include "conversion/point_placement.h"
#include "serve/coverage_server.h"
#include "survey/live_feed.h"
#include "survey/survey_writers.h"

#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {

/// A command line that cannot be run; the message says what is wrong with it.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Command { Kml, Outline, Layers, GeoJson, Svg, Stats, Survey, Serve };

/// What one run of rangeconv does. Texts are as typed (UTF-8).
struct Options {
    bool help = false;
    bool version = false;
    Command command = Command::Kml;
    std::string input; ///< kStandardInputPath for standard input
    std::string latText = "48.49279513007906";
    std::string lonText = "135.06449582576704";
    bool latGiven = false; ///< the maps have no default station
    bool lonGiven = false;
    bool includeHome = true;
    std::string dir;
    std::optional<LocalDateTime> time; ///< unset: read the local clock
    std::array<bool, 5> layers{false, false, false, false, true};
    bool layersGiven = false; ///< the maps draw every layer unless told
    Placement projection = Placement::Flat;
    bool json = false;
    std::string airport = "UHHH1";
    std::string airportUtf8;               ///< as typed, for the maps; airport becomes Windows-1252
    std::optional<std::string> outputPath; ///< unset: standard output

    // survey
    std::vector<std::string> inputs; ///< the logs in order; input is the first
    std::optional<survey::LiveSource> connect;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<std::chrono::milliseconds> every;
    std::optional<std::string> mergePath;
    std::optional<std::string> statePath; ///< a live survey's state file
    std::optional<std::chrono::milliseconds> stateEvery;
    survey::SurveyDocument surveyAs = survey::SurveyDocument::Outline;
    unsigned threads = 0; ///< 0: every core
    double maxRangeNm = 500;
    bool confirm = true;
    bool mlat = false;
    bool quiet = false;

    // the live page (survey --serve, serve)
    std::optional<serve::ServeAddress> serveAddress;
    std::optional<std::string> comparePath;
    std::optional<std::string> theoreticalPath;
    std::string tiles; ///< the URL template; empty: none
};

/// A tile URL template for the page: http or https, with {z}, {x} and {y}. Throws UsageError.
std::string checkedTilesUrl(std::string_view url);

/// Parses the arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string_view>& args);

/// "YYYY-MM-DDTHH:MM:SS" with every field in its range; nullopt otherwise.
std::optional<LocalDateTime> parseFixedTime(std::string_view text);

/// The command synopses.
std::string_view usageSynopsis();
/// The synopses and what every option means, for --help.
std::string usageText();
/// The program's name and version, one line, for --version.
std::string versionText();

} // namespace rangeconv
