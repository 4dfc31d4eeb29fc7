/*
 * Turns a snapshot into one of a fixed set of files. A single table ties each file name to its
 * document kind and content type; the list the page offers is derived from it, and rendering looks
 * the asked name up in it, so the two cannot disagree. The survey's own document writer makes the
 * bytes.
 */
#include "serve/downloads.h"

#include "conversion/layered_outline_reader.h"

namespace rangeconv::serve {

namespace {

// The last three fields stay private to rendering; only `kind` is passed on to the page.
struct KindDetails {
    DownloadKind kind;
    survey::SurveyDocument document;
    bool statsJson;
    std::string_view contentType;
};

const std::vector<KindDetails>& details() {
    using survey::SurveyDocument;
    // Row order is the order of the offered list. The views point at string literals, so copies of
    // them stay valid.
    static const std::vector<KindDetails> kinds{
        {{"coverage.out", "Outline (.out)"},
         SurveyDocument::Outline,
         false,
         "text/plain; charset=windows-1252"},
        {{"coverage.kml", "KML (.kml)"},
         SurveyDocument::Kml,
         false,
         "application/vnd.google-earth.kml+xml; charset=utf-8"},
        {{"coverage.geojson", "GeoJSON (.geojson)"},
         SurveyDocument::GeoJson,
         false,
         "application/geo+json; charset=utf-8"},
        {{"coverage.svg", "Range diagram (.svg)"},
         SurveyDocument::Svg,
         false,
         "image/svg+xml; charset=utf-8"},
        {{"coverage-stats.txt", "Statistics (.txt)"},
         SurveyDocument::Stats,
         false,
         "text/plain; charset=utf-8"},
        {{"coverage-stats.json", "Statistics (.json)"},
         SurveyDocument::Stats,
         true,
         "application/json; charset=utf-8"},
    };
    return kinds;
}

} // namespace

const std::vector<DownloadKind>& downloadKinds() {
    static const std::vector<DownloadKind> kinds = [] {
        std::vector<DownloadKind> list;
        for (const KindDetails& d : details())
            list.push_back(d.kind);
        return list;
    }();
    return kinds;
}

std::optional<Download> renderDownload(const CoverageSnapshot& snapshot, std::string_view name) {
    for (const KindDetails& d : details()) {
        // An exact, case-sensitive match: "coverage.KML" runs through every row and ends in
        // nullopt.
        if (d.kind.fileName != name)
            continue;
        // A copy, since the snapshot is const and shared: the choices for this download must not
        // reach the next one.
        survey::DocumentOptions options = snapshot.document;
        options.kind = d.document;
        options.statsJson = d.statsJson;
        // Named as `survey --as kml -o coverage.kml` names it: after the file it is saved as.
        if (d.document == survey::SurveyDocument::Kml)
            options.kmlName = kmlNameForOutFile(d.kind.fileName);
        return Download{
            std::string(d.kind.fileName), std::string(d.contentType),
            survey::surveyDocument(snapshot.result, snapshot.station, snapshot.origin, options)};
    }
    return std::nullopt;
}

} // namespace rangeconv::serve
