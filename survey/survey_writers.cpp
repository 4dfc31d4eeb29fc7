/*
 * Turns a survey's result into the text of each document it can be saved as. The layered outline
 * is written straight from the result, and the KML, GeoJSON, SVG and statistics are then made by
 * reading that outline text back, so they hold what the outline holds. Only the range file skips
 * the outline and takes its distances from the result itself. surveyDocument picks the path and
 * returns the finished bytes; the smaller functions below it format numbers, notes and record
 * lines. Nothing is kept between calls.
 */
#include "survey/survey_writers.h"

#include "conversion/cp1252.h"
#include "conversion/input_file.h"
#include "conversion/kml_layout.h"
#include "conversion/layered_outline_model.h"
#include "conversion/number_text.h"
#include "coverage/coverage_stats.h"
#include "coverage/geojson_writer.h"
#include "coverage/svg_diagram.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace rangeconv::survey {

namespace {

constexpr int kAllData = 4; // layer 29's index

// A real distance that would round to the no-data mark stays just below it.
constexpr double kLargestRealNm = 439.9;
// With one decimal, 439.94 is written "439.9" but 439.96 would become "440.0", which readers take
// for a bearing without data.
constexpr double kRoundsToNoDataNm = 439.95;

// Uses to_chars so that the decimal point stays a point in every locale. Throws when the digits do
// not fit the buffer, as for 1e100. A negative value that rounds to zero loses its sign:
// -0.0000001 with six decimals gives "0.000000".
std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        throw std::invalid_argument("a position or distance that is no number on the earth");
    std::string text(buffer, end);
    // "-0.000000" is a sign error to whoever reads the file.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Fills on the left and never cuts: "7" to width 3 with '0' gives "007", while a text already
// longer than width comes back whole.
std::string padded(std::string text, std::size_t width, char fill) {
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// A note is one line of the outline: no line end may come from a file name.
std::string noteText(std::string_view utf8) {
    std::string text = utf8ToCp1252(utf8);
    // The test runs after the conversion, when each character is one byte. Without the cast, a
    // signed char would make 0xE9 (é) negative, thus below 0x20, and turn it into '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

// Expects text ready for the file; the callers pass names and typed texts through noteText first.
void addNote(OutputText& out, std::string_view text) {
    out.add("{ " + std::string(text) + " }");
}

} // namespace

// The log's clock has no zone: its dates are shown as they were written.
std::string logTimeText(std::int64_t ms) {
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970: -1 ms gives 1969-12-31 23:59:59, where a
    // plain cast would give 1970-01-01 00:00:00.
    const sys_seconds seconds =
        floor<std::chrono::seconds>(sys_time<milliseconds>(milliseconds(ms)));
    // Flooring to the day as well keeps seconds - day between 0 and 86399, so the clock time is
    // never negative.
    const sys_days day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(seconds - day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

namespace {

void addNotes(const SurveyResult& result, const SurveyOrigin& origin, OutputText& out) {
    addNote(out, "rangeconv survey: the farthest position reports per bearing and altitude band");
    addNote(out, "Station Latitude=" + noteText(origin.latText) +
                     " Longitude=" + noteText(origin.lonText));
    for (const std::string& input : origin.inputs)
        addNote(out, (origin.savedResults ? "Merged " : "Log ") + noteText(input));
    // Feeds from before a restart come ahead of the current one, so the Live notes stand in
    // listening order.
    for (const std::string& live : origin.liveBefore)
        addNote(out, "Live " + noteText(live));
    if (!origin.live.empty())
        addNote(out, "Live " + noteText(origin.live));
    if (origin.merged)
        addNote(out, "Merged " + noteText(*origin.merged));
    addNote(out, "Counted within " + Num(origin.maxRangeNm) + " NM" +
                     (origin.confirm ? ", each report confirmed by another of its aircraft"
                                     : ", unconfirmed") +
                     (origin.mlat ? ", MLAT positions included" : ""));
    const SurveyCounts& n = result.counts;
    // The span is of the reports with a time; those without one have none to give.
    if (result.firstTimeMs && result.lastTimeMs)
        addNote(out, "Reports from " + logTimeText(*result.firstTimeMs) + " to " +
                         logTimeText(*result.lastTimeMs));
    else if (n.counted > 0)
        addNote(out, "No report with a time counted");
    else
        addNote(out, "No report counted");
    if (n.untimed > 0)
        addNote(out, untimedText(n.untimed, std::to_string(n.untimed), origin.confirm));
    addNote(out, "Lines " + std::to_string(n.lines) + ", position reports " +
                     std::to_string(n.positionReports) + ", counted " + std::to_string(n.counted));
    addNote(out, "Not counted: " + std::to_string(n.malformed) + " malformed, " +
                     std::to_string(n.beyondRange) + " beyond range, " +
                     std::to_string(n.notConfirmed) + " not confirmed" +
                     (n.mlat > 0 ? ", " + std::to_string(n.mlat) + " MLAT" : ""));
    addNote(out, "Aircraft " + std::to_string(n.aircraft));
}

// The reader's data checks cannot fire on the survey's own outline; one that does is a
// fault here, not in the user's file.
void refuseDataCheck(const std::string& message) {
    throw std::logic_error("the survey's outline failed a data check: " + message);
}

} // namespace

// untimed only chooses between singular and plural; count is what gets printed, so each caller can
// format the number its own way.
std::string untimedText(std::uint64_t untimed, const std::string& count, bool confirm) {
    return count +
           (untimed == 1 ? " position report had no time" : " position reports had no time") +
           (confirm ? "; confirmed by order" : "");
}

std::string outlineRecordLine(int bearing, double distanceNm) {
    return "{ trk=" + padded(std::to_string(bearing), 3, '0') +
           " d=" + padded(fixed(distanceNm, 1), 5, ' ') + " }";
}

// The longitude's sign is also what separates the two numbers, so it is always written, '+'
// included: -33.9 and 151.2 give "-33.900000+151.200000". The longitude is padded to ten
// characters, three digits before the point.
std::string outlinePositionLine(double lat, double lon) {
    const std::string lonText = padded(fixed(std::fabs(lon), 6), 10, '0');
    // Tested on the rounded text, not on lon: -0.0000001 is below zero but prints as 000.000000,
    // and must get '+'.
    const bool zero = lonText.find_first_not_of("0.") == std::string::npos;
    return fixed(lat, 6) + (lon < 0 && !zero ? '-' : '+') + lonText;
}

void writeSurveyOutline(const SurveyResult& result, coverage::Station station,
                        const SurveyOrigin& origin, OutputText& out) {
    addNotes(result, origin, out);
    const std::string home = outlinePositionLine(station.lat, station.lon);
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
        out.add(kLayers[i].header);
        out.add("$TYPE=" + std::to_string(kLayers[i].number));
        // Each bearing gets its two lines even when its bucket is empty, so a layer always has the
        // same number of records and record k is bearing k.
        for (int k = 0; k < kBuckets; ++k) {
            const std::optional<FarthestPosition>& p = result.farthest.at(static_cast<int>(i), k);
            if (!p) {
                out.add(outlineRecordLine(k, kNoDataNm));
                out.add(home);
                continue;
            }
            // Only the distance is held down: a report at 445.2 NM is written d=439.9, and the
            // next line still gives its true position.
            out.add(outlineRecordLine(k, p->distanceNm < kRoundsToNoDataNm ? p->distanceNm
                                                                           : kLargestRealNm));
            out.add(outlinePositionLine(p->lat, p->lon));
        }
        out.add("-1");
    }
}

// The outline's 439.9 limit does not apply here, as 0 is the no-data mark: 445.2 NM is written
// 445.
void writeSurveyRange(const SurveyResult& result, OutputText& out) {
    for (int k = 0; k < kBuckets; ++k) {
        const std::optional<FarthestPosition>& p = result.farthest.at(kAllData, k);
        long nm = 0;
        if (p)
            nm = std::max(1L, std::lround(p->distanceNm));
        out.add(std::to_string(nm));
    }
}

// Scans for lines equal to a layer's header. For a ticked layer the reader continues on the same
// input from the line after the header; an unticked layer's records are passed over by the outer
// loop, as they match no header. A text without any ticked layer gives just the head and the tail.
void writeLayeredKmlOfText(std::string text, const LayeredConversion& job, OutputText& out) {
    // LayeredOutlineReader::write, on bytes in memory instead of a file.
    LayeredOutlineReader reader(out, refuseDataCheck);
    addLayeredKmlHead(out, job);
    InputFile in(InputFile::Bytes{job.path, std::move(text)}, "layered outline file");
    while (!in.eof()) {
        const std::string line = in.readLine();
        for (std::size_t i = 0; i < kLayers.size(); ++i) {
            if (line != kLayers[i].header)
                continue;
            if (job.ticked[i]) {
                reader.MakePlaceMarkStart(job.airport + " " + line, kLayers[i].styleId.substr(4));
                reader.ProcessLayer(in);
                reader.MakePlaceMarkEnd();
            }
            // Leaves only the search through kLayers; the outer loop goes on with the next line.
            break;
        }
    }
    addKmlTail(out);
}

coverage::Outline outlineOfText(std::string text, coverage::Station station) {
    InputFile in(InputFile::Bytes{"survey", std::move(text)}, "layered outline file");
    return readLayeredOutline(in, station, refuseDataCheck);
}

std::string surveyDocument(const SurveyResult& result, coverage::Station station,
                           const SurveyOrigin& origin, const DocumentOptions& options) {
    StringOutput outline;
    if (options.kind == SurveyDocument::Range) {
        writeSurveyRange(result, outline);
        return outline.text();
    }
    writeSurveyOutline(result, station, origin, outline);
    switch (options.kind) {
    // Range has returned above and is listed so that the switch names every kind.
    case SurveyDocument::Outline:
    case SurveyDocument::Range:
        return outline.text();
    case SurveyDocument::Kml: {
        LayeredConversion job;
        job.path = options.kmlName;
        job.outputName = utf8ToCp1252(options.kmlName);
        // Used whether or not layersGiven is set, unlike for the maps below: with the default
        // options the KML has layer 29 alone, while the maps draw every layer.
        job.ticked = options.layers;
        job.includeHome = options.includeHome;
        job.airport = utf8ToCp1252(options.airport);
        job.latText = utf8ToCp1252(origin.latText);
        job.lonText = utf8ToCp1252(origin.lonText);
        StringOutput kml;
        writeLayeredKmlOfText(outline.text(), job, kml);
        // The KML is assembled in Windows-1252, which is why the names were converted on the way
        // in. Left in UTF-8, an é would be encoded twice here and show as "Ã©".
        return cp1252ToUtf8(kml.text());
    }
    case SurveyDocument::GeoJson:
    case SurveyDocument::Svg:
    case SurveyDocument::Stats:
        break;
    }
    coverage::Outline model = outlineOfText(outline.text(), station);
    // Once layers are chosen, a layer without a classic number is dropped too, as no tick can
    // stand for it.
    if (options.layersGiven)
        std::erase_if(model.layers, [&](const coverage::Layer& layer) {
            const std::optional<int> number = coverage::classicLayerOf(layer);
            return !number || !options.layers[layerIndex(*number)];
        });
    std::string text;
    // Adds the line end itself, so the writers must hand over lines without one. It holds text by
    // reference and may only be used within this call.
    const coverage::LineSink sink = [&text](std::string_view line) {
        text += line;
        text += "\r\n";
    };
    if (options.kind == SurveyDocument::GeoJson)
        coverage::writeGeoJson(model, options.airport, sink);
    else if (options.kind == SurveyDocument::Svg)
        coverage::writeRangeDiagram(model, options.diagramName, options.dateText, sink);
    else if (options.statsJson)
        coverage::writeStatsJson(model, sink);
    else
        coverage::writeStatsTable(model, sink);
    return text;
}

} // namespace rangeconv::survey
