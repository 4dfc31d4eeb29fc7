#pragma once

#include "conversion/layered_outline_reader.h"
#include "conversion/output_text.h"
#include "coverage/outline.h"
#include "survey/survey.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What a survey writes: its own layered outline, layer 29 as a range file, and what the
// layers command and the maps make of that outline.
namespace rangeconv::survey {

/// A layered outline's distance for a bearing without data; every real distance is written
/// below it.
inline constexpr double kNoDataNm = 440;

/// Where a survey's reports came from and how they were screened, for the outline's notes.
/// Texts are UTF-8.
struct SurveyOrigin {
    std::vector<std::string> inputs;     ///< the logs as messages name them; empty for a live feed
    std::string live;                    ///< "HOST:PORT" of a live feed
    std::vector<std::string> liveBefore; ///< the feeds a survey taken up listened to before
    std::string latText;                 ///< the station as typed
    std::string lonText;
    std::optional<std::string> merged; ///< the earlier result merged in
    double maxRangeNm = 500;
    bool confirm = true;
    bool mlat = false;         ///< MLAT positions counted too
    bool savedResults = false; ///< the inputs are earlier results, all merged (serve)
};

/// "2027-01-01 10:00:00": a time of the log's clock, as the notes show it.
std::string logTimeText(std::int64_t ms);

/// "612 position reports had no time; confirmed by order" (the last part only when reports
/// were confirmed): for the summary and the notes, count as each writes its numbers.
std::string untimedText(std::uint64_t untimed, const std::string& count, bool confirm);

/// The result as a layered outline that the layers command and the window read without a
/// data check: notes on its origin, then layers 25 to 29, each its header, its type line,
/// 360 records and "-1". A bucket without data is "d=440.0" at the station; a real distance
/// of 440 NM or more is "d=439.9" at its true position. Windows-1252.
void writeSurveyOutline(const SurveyResult& result, coverage::Station station,
                        const SurveyOrigin& origin, OutputText& out);

/// Layer 29 as a RadarBox range file: line k the distance of bucket k rounded to whole NM,
/// halves up, 0 where there is no data. A position closer than half a mile is written 1, as
/// 0 would read as no reception.
void writeSurveyRange(const SurveyResult& result, OutputText& out);

/// The two lines of one outline record: "{ trk=007 d= 23.4 }" and "51.469222-000.459278".
std::string outlineRecordLine(int bearing, double distanceNm);
std::string outlinePositionLine(double lat, double lon);

enum class SurveyDocument { Outline, Range, Kml, GeoJson, Svg, Stats };

/// How the chosen document is drawn; as the layers command and the maps take these.
struct DocumentOptions {
    SurveyDocument kind = SurveyDocument::Outline;
    std::array<bool, 5> layers{false, false, false, false, true};
    bool layersGiven = false;      ///< the maps draw every layer unless told
    std::string airport = "UHHH1"; ///< UTF-8
    bool includeHome = true;
    std::string kmlName;     ///< the KML's document name, UTF-8
    std::string diagramName; ///< the input the range diagram's title names, UTF-8
    std::string dateText;    ///< the range diagram's date, "YYYY-MM-DD HH:MM"
    bool statsJson = false;  ///< the statistics as JSON rather than a table
};

/// The document's bytes as they go to the file, every line ending in CR LF: the outline and
/// the range file in Windows-1252, everything else UTF-8. The KML is what the layers command
/// writes of the outline, the maps what they draw of it.
std::string surveyDocument(const SurveyResult& result, coverage::Station station,
                           const SurveyOrigin& origin, const DocumentOptions& options);

/// The layered KML of an outline text held in memory, as the layers command writes it of the
/// same text in a file (job.path names the text in messages). Windows-1252 like the reader's.
void writeLayeredKmlOfText(std::string text, const LayeredConversion& job, OutputText& out);

/// The outline text read into the model as the maps read a layered file.
coverage::Outline outlineOfText(std::string text, coverage::Station station);

} // namespace rangeconv::survey
