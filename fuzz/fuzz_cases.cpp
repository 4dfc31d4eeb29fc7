#include "fuzz/fuzz_cases.h"

#include "conversion/errors.h"
#include "conversion/layered_outline_model.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"
#include "conversion/range_conversion.h"
#include "conversion/range_outline.h"
#include "coverage/format_error.h"
#include "coverage/geojson_outline.h"
#include "coverage/geojson_writer.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/json_outline.h"
#include "coverage/readsb_outline.h"
#include "coverage/vrs_outline.h"
#include "platform/components/object_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace rangeconv::fuzzing {

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz case: %s\n", what);
    std::abort();
}

namespace {

// The readers take a path, so every input goes through one file of this process's own,
// written again for each input. It is removed at once and named through its descriptor, so
// that however the fuzzer ends (it does not run the handlers of exit) nothing is left behind.
int scratchDescriptor() {
    static const int fd = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "rangeconv-fuzz.XXXXXX").string();
        const int opened = ::mkstemp(name.data());
        require(opened >= 0, "cannot make the scratch file");
        ::unlink(name.c_str());
        return opened;
    }();
    return fd;
}

} // namespace

const std::string& scratchWith(std::string_view bytes) {
    static const std::string path = "/proc/self/fd/" + std::to_string(scratchDescriptor());
    const int fd = scratchDescriptor();
    require(::ftruncate(fd, 0) == 0, "cannot empty the scratch file");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        require(n > 0, "cannot write the scratch file");
        done += static_cast<std::size_t>(n);
    }
    return path;
}

namespace {

// Whatever the input, a message fits a dialog and a terminal line: a short excerpt of the
// line, no control character that would go invisible or move the cursor.
constexpr std::size_t kLongestMessage = 300;

void requireReadable(const std::optional<std::string>& message) {
    if (!message)
        return;
    require(message->size() <= kLongestMessage, "a message is longer than any should be");
    for (const char c : *message) {
        const auto b = static_cast<unsigned char>(c);
        require(b >= 0x20 && b != 0x7F, "a message holds a control character");
    }
}

ConversionOutcome convert(const std::function<void(OutputText&)>& conversion) {
    StringOutput out;
    ConversionOutcome outcome;
    try {
        conversion(out);
    } catch (const ConversionError& error) {
        outcome.error = error.message();
    } catch (const InputOutputError& error) {
        outcome.error = error.message();
    }
    outcome.text = out.text();
    return outcome;
}

LocalDateTime fixedTime() {
    return {2024, 3, 9, 7, 5, 2};
}

const SectionLines kSentinelLines = {"kept"};

std::string savedText(const TSectionFile& store) {
    SectionLines lines;
    store.ToLines(lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A load of packed into a store holding a sentinel section, and the store's saved form
// loaded once more.
SectionOutcome loadAndSaveAgain(std::string_view packed) {
    SectionOutcome outcome;
    TSectionFile store;
    store.SetSection("Sentinel", &kSentinelLines);
    const std::vector<TSectionFile::Section> before = store.Sections();
    outcome.loaded = store.LoadFromBytes(packed);
    if (!outcome.loaded) {
        require(store.Sections() == before, "a failed load changed the store");
        return outcome;
    }
    outcome.sections = store.Sections();
    // What a load keeps is what a save writes back: trimmed names, and lines that are
    // neither empty, nor comments, nor headers.
    std::string saved;
    TSectionFile::CompressStream(savedText(store), saved);
    TSectionFile reloaded;
    require(reloaded.LoadFromBytes(saved), "the saved form does not load");
    require(reloaded.Sections() == store.Sections(), "the saved form loads differently");
    return outcome;
}

void requireOnTheGlobe(const coverage::Outline& outline) {
    const auto within = [](double x, double low, double high) { return x >= low && x <= high; };
    require(within(outline.station.lat, -90, 90) && within(outline.station.lon, -180, 180),
            "the station is off the globe");
    for (const coverage::Layer& layer : outline.layers) {
        for (const coverage::OutlinePoint& p : layer.points) {
            require(within(p.lat, -90, 90) && within(p.lon, -180, 180), "a point is off the globe");
            require(p.bearing >= 0 && p.bearing < 360, "a bearing is outside [0, 360)");
            require(p.distanceNm >= 0 && std::isfinite(p.distanceNm), "a distance is not one");
        }
    }
}

// The station of the readers that need one: not one the fixtures use, so that the points of
// the seeds are seen from elsewhere.
constexpr coverage::Station kFuzzStation{50.0379, 8.5622};

OutlineOutcome readOutline(std::string_view bytes,
                           const std::function<coverage::Outline(std::string_view)>& read) {
    OutlineOutcome outcome;
    try {
        outcome.outline = read(bytes);
    } catch (const coverage::FormatError& error) {
        outcome.error = error.what();
    }
    requireReadable(outcome.error);
    if (outcome.outline) {
        requireOnTheGlobe(*outcome.outline);
        require(coverage::jsonOutlineKind(bytes) != coverage::JsonOutlineKind::Unknown,
                "a file its reader takes is not told as an outline");
    }
    return outcome;
}

} // namespace

RangeOutcome runRangeCase(std::string_view bytes) {
    RangeConversion job;
    job.path = scratchWith(bytes);
    job.home = {50.0379, 8.5622};
    job.latText = "50.0379";
    job.lonText = "8.5622";
    const Clock clock = fixedTime;

    RangeOutcome outcome;
    outcome.kml = convert([&](OutputText& out) { writeRangeKml(job, clock, out); });
    outcome.outline =
        convert([&](OutputText& out) { writeRangeOutline(job, "C:\\Ranges", clock, out); });
    // Both read the same lines by the same rule.
    require(outcome.kml.error == outcome.outline.error, "the two writers disagree");
    requireReadable(outcome.kml.error);

    // The placement changes coordinates, never which lines are read.
    RangeConversion geodesicJob = job;
    geodesicJob.placement = Placement::Geodesic;
    const ConversionOutcome geodesic =
        convert([&](OutputText& out) { writeRangeKml(geodesicJob, clock, out); });
    require(geodesic.error == outcome.kml.error, "the geodesic writer disagrees");
    for (const Placement placement : {Placement::Flat, Placement::Geodesic}) {
        std::optional<coverage::Outline> model;
        const ConversionOutcome read = convert([&](OutputText&) {
            model = readRangeOutline(job.path, {job.home.lat, job.home.lon}, placement);
        });
        require(read.error == outcome.kml.error, "the model reads other lines");
        if (model)
            requireOnTheGlobe(*model);
    }
    return outcome;
}

LayeredOutcome runLayeredCase(std::string_view bytes) {
    LayeredOutcome outcome;
    LayeredConversion job;
    if (!bytes.empty()) {
        const auto choice = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        for (std::size_t i = 0; i < job.ticked.size(); ++i)
            job.ticked[i] = (choice >> i) & 1;
        job.includeHome = (choice >> 5) & 1;
    }
    outcome.ticked = job.ticked;
    job.path = scratchWith(bytes);
    job.outputName = "EDDF.kml";
    job.airport = "EDDF";
    job.latText = "50.0379";
    job.lonText = "8.5622";

    outcome.kml = convert([&](OutputText& out) {
        LayeredOutlineReader reader(
            out, [&](const std::string& message) { outcome.reports.push_back(message); });
        reader.write(job);
    });
    requireReadable(outcome.kml.error);
    for (const std::string& report : outcome.reports)
        requireReadable(report);

    // The model walks every layer's records, as the KML does with all of them ticked; it
    // reads the positions as numbers too, so it may stop where the KML goes on, never the
    // other way round.
    const bool allTicked =
        std::all_of(job.ticked.begin(), job.ticked.end(), [](bool t) { return t; });
    std::vector<std::string> modelReports;
    std::optional<coverage::Outline> model;
    const ConversionOutcome read = convert([&](OutputText&) {
        model = readLayeredOutline(job.path, {50.0379, 8.5622},
                                   [&](const std::string& m) { modelReports.push_back(m); });
    });
    requireReadable(read.error);
    if (model) {
        requireOnTheGlobe(*model);
        if (allTicked) {
            require(!outcome.kml.error, "the model read a file the KML could not");
            require(modelReports == outcome.reports, "the model's reports differ from the KML's");
        }
    }
    return outcome;
}

SectionOutcome runSectionCase(std::string_view bytes) {
    SectionOutcome outcome = loadAndSaveAgain(bytes);

    // The bytes taken as settings text, so that the line rules see any text at all, not
    // only what survives zlib's checks; a stream of our own always loads.
    std::string packed;
    TSectionFile::CompressStream(bytes, packed);
    std::string text;
    TSectionFile::DecompressStream(packed, text);
    require(text == bytes, "a compressed text decompresses differently");
    require(loadAndSaveAgain(packed).loaded, "a compressed text does not load");
    return outcome;
}

TextFormOutcome runTextFormCase(std::string_view bytes) {
    TextFormOutcome outcome;
    try {
        ObjectBinaryToText(bytes, outcome.text);
    } catch (const StreamFormatError& error) {
        outcome.error = error.what();
        return outcome;
    }
    require(outcome.text.starts_with("object ") && outcome.text.ends_with("end\r\n"),
            "the text form is not one whole object");
    return outcome;
}

OutlineOutcome runReadsbCase(std::string_view bytes) {
    return readOutline(bytes, [](std::string_view json) {
        return coverage::readReadsbOutline(json, kFuzzStation);
    });
}

OutlineOutcome runVrsCase(std::string_view bytes) {
    return readOutline(
        bytes, [](std::string_view json) { return coverage::readVrsOutline(json, kFuzzStation); });
}

OutlineOutcome runHeywhatsthatCase(std::string_view bytes) {
    return readOutline(
        bytes, [](std::string_view json) { return coverage::readHeywhatsthatOutline(json); });
}

OutlineOutcome runGeoJsonCase(std::string_view bytes) {
    const auto read = [](std::string_view json) {
        return coverage::readGeoJsonOutline(json, [] { return kFuzzStation; });
    };
    OutlineOutcome outcome = readOutline(bytes, read);
    if (!outcome.outline)
        return outcome;
    std::string again;
    coverage::writeGeoJson(*outcome.outline, "EDDF", [&again](std::string_view line) {
        again += line;
        again += "\r\n";
    });
    const coverage::Outline back = read(again);
    const std::vector<coverage::Layer>& before = outcome.outline->layers;
    require(back.layers.size() == before.size(), "written again, it reads back other layers");
    for (std::size_t i = 0; i < before.size(); ++i) {
        const coverage::Layer& a = before[i];
        const coverage::Layer& b = back.layers[i];
        require(a.name == b.name && a.classic == b.classic &&
                    a.altitude.lowFt == b.altitude.lowFt &&
                    a.altitude.highFt == b.altitude.highFt && a.colour == b.colour,
                "written again, a layer reads back otherwise");
        require(b.points.size() <= a.points.size(), "written again, a layer gains points");
    }
    return outcome;
}

} // namespace rangeconv::fuzzing
