// rangeconv: the conversions of the window, headless. main is the one error boundary: it
// maps every failure to an exit status, 1 for a failed conversion, 2 for a usage error, 3 for
// a survey state file that cannot be used, and
// no message ever shows a library's internal names.

#include "cli/file_output.h"
#include "cli/options.h"

#include "conversion/any_outline.h"
#include "conversion/clock.h"
#include "conversion/cp1252.h"
#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/layered_kml_from_model.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/number_text.h"
#include "conversion/range_conversion.h"
#include "coverage/coverage_stats.h"
#include "coverage/format_error.h"
#include "coverage/geojson_writer.h"
#include "coverage/svg_diagram.h"
#include "coverage/writer_text.h"
#include "portable/console.h"
#include "portable/files.h"
#include "portable/stop_requests.h"
#include "serve/coverage_json.h"
#include "serve/coverage_server.h"
#include "serve/downloads.h"
#include "serve/survey_snapshots.h"
#include "survey/live_feed.h"
#include "survey/log_survey.h"
#include "survey/survey_command.h"
#include "survey/survey_state.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {
namespace {

constexpr const char* kStandardOutput = "standard output";

void writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Said after the file it concerns, when there is one.
void report(const std::optional<std::string>& file, std::string_view message) {
    if (file)
        portable::writeToStandardError({"rangeconv: ", *file, ": ", message, "\n"});
    else
        portable::writeToStandardError({"rangeconv: ", message, "\n"});
}

void reportUsageError(std::string_view message) {
    report(std::nullopt, message);
    writeError(usageSynopsis());
    writeError("Try 'rangeconv --help' for more information.\n");
}

void printText(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw WriteError(kStandardOutput,
                         "Cannot write: " + portable::errorText(errno ? errno : EIO));
}

// How messages and documents call the input.
std::string displayName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

Clock clockFor(const Options& options) {
    if (options.time)
        return [t = *options.time] { return t; };
    return readSystemClock;
}

// The core works in Windows-1252 bytes; the command line is UTF-8. The input path is opened
// as given, so it stays as it is.
Options inCoreEncoding(Options options) {
    options.airportUtf8 = options.airport;
    for (std::string* text : {&options.latText, &options.lonText, &options.dir, &options.airport})
        *text = utf8ToCp1252(*text);
    return options;
}

RangeConversion rangeJob(const Options& options, const HomePosition& home) {
    RangeConversion job{options.input, home, options.latText, options.lonText, options.includeHome};
    job.placement = options.projection;
    return job;
}

// The data checks of a layered file go to standard error, after the input's name.
DataCheckReport dataCheckReport(const std::string& input) {
    return [file = std::optional<std::string>(displayName(input))](const std::string& message) {
        report(file, cp1252ToUtf8(message));
    };
}

// The document is right as it is, but a ticked layer the file lacks is most likely a wrong
// --layers or a wrong file: say so.
void reportMissingLayers(const Options& options, const std::array<bool, 5>& found) {
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        if (options.layers[i] && !found[i])
            report(displayName(options.input),
                   "no layer " + std::to_string(kLayers[i].number) + " in this file");
}

// Standard input stays the layered file it always was, read as it comes; so does a file that
// cannot be read, whose error the layered reader gives after the document's head, as always.
InputKind layersInputKind(const std::string& input) {
    if (input == kStandardInputPath)
        return InputKind::LayeredOutline;
    try {
        return detectInput(input);
    } catch (const InputOutputError&) {
        return InputKind::LayeredOutline;
    }
}

void writeLayers(const Options& options, const HomePosition& home, OutputText& out) {
    LayeredConversion job;
    job.path = options.input;
    job.outputName =
        utf8ToCp1252(options.input == kStandardInputPath ? std::string(kStandardInputName)
                                                         : kmlNameForOutFile(options.input));
    job.ticked = options.layers;
    job.includeHome = options.includeHome;
    job.airport = options.airport;
    job.latText = options.latText;
    job.lonText = options.lonText;
    const InputKind kind = layersInputKind(options.input);
    if (kind == InputKind::LayeredOutline || kind == InputKind::RangeFile) {
        LayeredOutlineReader reader(out, dataCheckReport(options.input));
        reader.write(job);
        reportMissingLayers(options, reader.layersFound());
        return;
    }
    // Another program's outline, seen from the home the classic command always has.
    ReadOptions read;
    read.station = coverage::Station{home.lat, home.lon};
    const coverage::Outline outline = readOutlineAs(kind, options.input, read);
    // A heywhatsthat file's own station is the one its rings are drawn around, so the home
    // placemark stands there, whatever was typed; so does a GeoJSON outline's station.
    const bool ownStation = outline.station.lat != home.lat || outline.station.lon != home.lon;
    if (kind == InputKind::Heywhatsthat || (kind == InputKind::GeoJson && ownStation)) {
        job.latText.clear();
        coverage::appendShortest(job.latText, outline.station.lat);
        job.lonText.clear();
        coverage::appendShortest(job.lonText, outline.station.lon);
    }
    writeLayeredKml(outline, job, out);
    std::array<bool, 5> found{};
    for (const coverage::Layer& layer : outline.layers)
        if (const std::optional<int> number = coverage::classicLayerOf(layer))
            found[layerIndex(*number)] = true;
    reportMissingLayers(options, found);
}

// The maps have a station only where one is typed. Parsed before the input is named: a bad
// number is the typed text's fault, not the file's.
std::optional<coverage::Station> typedStation(const Options& options) {
    if (options.latGiven != options.lonGiven)
        throw UsageError("--lat and --lon go together: give both, or neither");
    if (!options.latGiven)
        return std::nullopt;
    return coverage::Station{parseDecimal(options.latText), parseDecimal(options.lonText)};
}

// The maps draw what the input holds, as far as --layers keeps it.
coverage::Outline outlineForMaps(const Options& options, const HomePosition& home) {
    ReadOptions read;
    if (options.latGiven)
        read.station = coverage::Station{home.lat, home.lon};
    read.placement = options.projection;
    read.report = dataCheckReport(options.input);
    coverage::Outline outline = readAnyOutline(options.input, read);
    if (options.layersGiven)
        std::erase_if(outline.layers, [&](const coverage::Layer& layer) {
            const std::optional<int> number = coverage::classicLayerOf(layer);
            return !number || !options.layers[layerIndex(*number)];
        });
    return outline;
}

void writeMap(const Options& options, const HomePosition& home, OutputText& out) {
    const coverage::Outline outline = outlineForMaps(options, home);
    const coverage::LineSink sink = [&out](std::string_view line) { out.add(line); };
    switch (options.command) {
    case Command::GeoJson:
        writeGeoJson(outline, options.airportUtf8, sink);
        break;
    case Command::Svg:
        writeRangeDiagram(outline, inputTitleName(options.input), diagramDate(clockFor(options)()),
                          sink);
        break;
    default:
        if (options.json)
            writeStatsJson(outline, sink);
        else
            writeStatsTable(outline, sink);
        break;
    }
}

void writeDocument(const Options& options, const HomePosition& home, OutputText& out) {
    switch (options.command) {
    case Command::Kml:
        writeRangeKml(rangeJob(options, home), clockFor(options), out);
        break;
    case Command::Outline:
        writeRangeOutline(rangeJob(options, home), options.dir, clockFor(options), out);
        break;
    case Command::Layers:
        writeLayers(options, home, out);
        break;
    case Command::GeoJson:
    case Command::Svg:
    case Command::Stats:
        writeMap(options, home, out);
        break;
    case Command::Survey:
    case Command::Serve:
        throw std::logic_error("the survey writes its documents itself");
    }
}

bool isMap(Command command) {
    return command == Command::GeoJson || command == Command::Svg || command == Command::Stats;
}

void convert(const Options& options, const HomePosition& home) {
    // The outline is Windows-1252 as it stands, the maps are UTF-8 already.
    const Encoding encoding = options.command == Command::Outline || isMap(options.command)
                                  ? Encoding::Bytes
                                  : Encoding::Utf8FromCp1252;
    if (options.outputPath) {
        OutputFile file(*options.outputPath);
        StreamOutput out(file.stream(), file.target(), encoding);
        writeDocument(options, home, out);
        out.flush();
        file.commit();
    } else {
        StreamOutput out(stdout, kStandardOutput, encoding);
        writeDocument(options, home, out);
        out.flush();
    }
}

// The survey writes its whole document at once, each time it has one: a live survey with
// --every replaces the file again and again, each time completely (a FIFO is opened again for
// each document, so that its reader sees where one ends).
void publishDocument(const Options& options, const std::string& document) {
    if (!options.outputPath) {
        printText(document);
        return;
    }
    OutputFile file(*options.outputPath);
    errno = 0;
    if (std::fwrite(document.data(), 1, document.size(), file.stream()) != document.size())
        throw WriteError(file.target(),
                         "Cannot write: " + portable::errorText(errno ? errno : EIO));
    file.commit();
}

void say(std::string_view line) {
    portable::writeToStandardError({"rangeconv: ", line, "\n"});
}

survey::SurveyJob surveyJob(const Options& options, const HomePosition& home) {
    survey::SurveyJob job;
    job.inputs = options.inputs;
    job.live = options.connect;
    job.duration = options.duration;
    job.every = options.every;
    // Back from the core's encoding: the survey takes the texts as typed.
    job.latText = cp1252ToUtf8(options.latText);
    job.lonText = cp1252ToUtf8(options.lonText);
    job.station = coverage::Station{home.lat, home.lon};
    job.maxRangeNm = options.maxRangeNm;
    job.confirm = options.confirm;
    job.mlat = options.mlat;
    job.threads = options.threads;
    job.mergePath = options.mergePath;
    job.as = options.surveyAs;
    job.layers = options.layers;
    job.layersGiven = options.layersGiven;
    job.airport = options.airportUtf8;
    job.includeHome = options.includeHome;
    job.clock = clockFor(options);
    job.outputPath = options.outputPath;
    job.quiet = options.quiet;
    job.statsJson = options.json;
    job.statePath = options.statePath;
    if (options.stateEvery)
        job.stateEvery = *options.stateEvery;
    return job;
}

// A live survey goes on when a write fails: it says so and tries again at the next one.
template <typename Write> void orOutputFailed(Write&& write) {
    try {
        write();
    } catch (const WriteError& e) {
        throw survey::OutputFailed(e.target() + ": " + e.message());
    }
}

// Replaces the state file as OutputFile replaces any file: a temporary file beside it,
// synced, renamed over it, the folder synced.
void saveStateFile(const std::string& path, const std::string& bytes) {
    OutputFile file(path);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        throw WriteError(file.target(),
                         "Cannot write: " + portable::errorText(errno ? errno : EIO));
    file.commit();
}

// What a killed run left half written beside the files a live survey replaces.
void removeLeftovers(const Options& options) {
    for (const std::optional<std::string>& target : {options.statePath, options.outputPath})
        if (target)
            for (const std::string& removed : portable::removeStaleTemporaries(*target))
                say("removed " + removed + ", left half written by an earlier run");
}

// The page's own inputs, read before it starts: a bad one stops the run before it begins.
serve::SnapshotFrame pageFrame(const Options& options, const survey::SurveyJob& job) {
    serve::SnapshotFrame frame;
    frame.station = job.station;
    frame.origin = survey::surveyOrigin(job);
    frame.document = survey::surveyDocumentOptions(job);
    frame.clock = job.clock;
    frame.tiles = options.tiles;
    if (options.comparePath) {
        auto compare = std::make_shared<survey::EarlierResult>(
            survey::readEarlierResult(*options.comparePath, job.station, job.maxRangeNm));
        frame.compareName = compare->name;
        frame.compare = std::move(compare);
    }
    if (options.theoreticalPath) {
        const std::string& path = *options.theoreticalPath;
        const std::string name = displayName(path);
        if (detectInput(path) != InputKind::Heywhatsthat)
            throw survey::SurveyInputError(name + ": not a heywhatsthat upintheair.json");
        try {
            frame.theoretical = std::make_shared<coverage::Outline>(
                readOutlineAs(InputKind::Heywhatsthat, path, ReadOptions{}));
        } catch (const coverage::FormatError& e) {
            throw survey::SurveyInputError(name + ": " + e.what());
        }
        frame.theoreticalName = name;
    }
    return frame;
}

bool loopback(const std::string& host) {
    return host == "localhost" || host.starts_with("127.") || host == "::1";
}

// Listens before anything else happens, so that a port in use stops the run before it begins.
std::unique_ptr<serve::CoverageServer> listen(const serve::ServeAddress& address,
                                              serve::SnapshotBoard& board) {
    return std::make_unique<serve::CoverageServer>(
        address, board, serve::SnapshotRenderer{serve::coverageJson, serve::renderDownload});
}

// Said once the page's own inputs are read, when it has something to show.
void announce(const serve::CoverageServer& server, const serve::ServeAddress& address) {
    say("the page is at " + server.url());
    if (!loopback(address.host))
        say("the page is shared on the network (" + address.host + ":" +
            std::to_string(server.port()) +
            "), without authentication: share it only on a network you trust");
}

void surveyCommand(const Options& options, const HomePosition& home) {
    survey::SurveyJob job = surveyJob(options, home);
    serve::SnapshotBoard board;
    std::unique_ptr<serve::CoverageServer> server;
    if (options.serveAddress)
        server = listen(*options.serveAddress, board);
    if (options.connect)
        removeLeftovers(options);
    if (options.statePath)
        job.saveState = [path = *options.statePath](const std::string& bytes) {
            orOutputFailed([&] { saveStateFile(path, bytes); });
        };
    // A folder that cannot take the file should stop a day of listening before it begins,
    // not after: a temporary file beside the target, made and removed. A FIFO is not opened
    // before there is a document.
    if (options.outputPath)
        OutputFile::probe(*options.outputPath);
    const auto publish = [&options](const std::string& document) {
        if (options.connect)
            orOutputFailed([&] { publishDocument(options, document); });
        else
            publishDocument(options, document);
    };
    if (!server) {
        survey::runSurvey(job, publish);
        return;
    }
    const serve::SnapshotFrame frame = pageFrame(options, job);
    // The page has a state to show before the first report.
    serve::publishSnapshot(board, frame, survey::SurveyResult(survey::StationView(job.station)),
                           serve::SnapshotState::Surveying);
    announce(*server, *options.serveAddress);
    job.watch = serve::watchingSurvey(board, frame);
    survey::runSurvey(job, publish);
    if (job.live)
        return; // stopped: the page goes with it
    // The logs are done and written; the page stays for a look until the user is done too.
    const portable::StopRequests stops;
    say("the survey is done; the page stays at " + server->url() + " until stopped (Ctrl-C)");
    serve::waitForStopRequest();
}

void serveCommand(const Options& options, const HomePosition& home) {
    serve::SnapshotBoard board;
    const std::unique_ptr<serve::CoverageServer> server = listen(*options.serveAddress, board);
    const survey::SurveyJob job = surveyJob(options, home);
    serve::SnapshotFrame frame = pageFrame(options, job);
    frame.origin.savedResults = true;
    serve::SavedResults saved(options.inputs, job.station, options.maxRangeNm);
    const portable::StopRequests stops;
    serve::publishSnapshot(board, frame, saved.table(), serve::SnapshotState::Following);
    announce(*server, *options.serveAddress);
    serve::followSavedResults(saved, board, frame, say);
}

// The survey's station has no default, and no file to take one from: a station that is not
// a number is the command line's fault, as one out of range is.
HomePosition surveyStation(const Options& options) {
    const auto number = [](const char* option, const std::string& text) {
        try {
            return parseDecimal(text);
        } catch (const ConversionError& e) {
            throw UsageError(std::string(option) + ": " + cp1252ToUtf8(e.message()));
        }
    };
    const coverage::Station station =
        checkedStation({number("--lat", options.latText), number("--lon", options.lonText)});
    return HomePosition{station.lat, station.lon};
}

} // namespace
} // namespace rangeconv

int main(int argc, char** argv) {
    using namespace rangeconv;
    // Set once the input's conversion begins: its errors are reported after its name.
    std::optional<std::string> inputName;
    // The outer handlers catch what the inner ones throw too: building a message can itself
    // run out of memory.
    try {
        try {
            portable::useBinaryStandardStreams();
            const std::vector<std::string> arguments = portable::commandLineArguments(argc, argv);
            const Options options = inCoreEncoding(
                parseOptions(std::vector<std::string_view>(arguments.begin(), arguments.end())));
            if (options.help || options.version) {
                printText(options.help ? usageText() : versionText());
                return 0;
            }
            // Both are parsed for every classic command, so a bad one stops it before any
            // output; the maps have a station only where it is given.
            if (options.command == Command::Survey) {
                // Every message of a survey names its file itself.
                surveyCommand(options, surveyStation(options));
                return 0;
            }
            if (options.command == Command::Serve) {
                serveCommand(options, surveyStation(options));
                return 0;
            }
            HomePosition home;
            if (!isMap(options.command))
                home = HomePosition{parseDecimal(options.latText), parseDecimal(options.lonText)};
            else if (const std::optional<coverage::Station> station = typedStation(options))
                home = HomePosition{station->lat, station->lon};
            inputName = displayName(options.input);
            convert(options, home);
            return 0;
        } catch (const UsageError& e) {
            reportUsageError(e.what());
            return 2;
        } catch (const StationError& e) {
            reportUsageError(e.what());
            return 2;
        } catch (const survey::SurveyInputError& e) {
            report(std::nullopt, e.what());
        } catch (const survey::StateFileError& e) {
            report(std::nullopt, e.what());
            return 3;
        } catch (const survey::OutputFailed& e) {
            report(std::nullopt, e.what());
        } catch (const serve::ServeError& e) {
            report(std::nullopt, e.what());
        } catch (const coverage::FormatError& e) {
            report(inputName, e.what());
        } catch (const std::invalid_argument& e) {
            // What a writer says of a model no drawing can show (a range beyond the antipode).
            report(inputName, e.what());
        } catch (const WriteError& e) {
            report(e.target(), e.message());
        } catch (const InputOutputError& e) {
            report(std::nullopt, e.message()); // it names its file already
        } catch (const ConversionError& e) {
            // Quotes an input line or a typed text, both Windows-1252 by now.
            report(inputName, cp1252ToUtf8(e.message()));
        } catch (const Error& e) {
            report(inputName, e.message());
        }
    } catch (const std::bad_alloc&) {
        report(inputName, "out of memory");
    } catch (const std::length_error&) {
        // What a string or vector asked to outgrow its maximum size throws.
        report(inputName, "out of memory");
    } catch (...) {
        // A library's what() names its own internals (basic_string::_M_create, stoi):
        // nothing a user can act on.
        report(inputName, "unexpected failure");
    }
    return 1;
}
