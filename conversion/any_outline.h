#pragma once

#include "conversion/layered_outline_reader.h"
#include "conversion/point_placement.h"
#include "coverage/outline.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Any outline input, told by its content whatever its name, read into the outline model.
namespace rangeconv {

enum class InputKind {
    RangeFile,      ///< RadarBox d012.dat
    LayeredOutline, ///< sbsplotter .out
    Readsb,         ///< readsb / tar1090 outline.json
    Vrs,            ///< Virtual Radar Server polar plot
    Heywhatsthat,   ///< heywhatsthat upintheair.json
    GeoJson,        ///< the GeoJSON FeatureCollection of `rangeconv geojson`
    UnknownJson,    ///< a JSON object of none of these
};

/// "range file", "layered outline file", "readsb outline", "Virtual Radar Server polar plot",
/// "heywhatsthat horizon", "GeoJSON outline", "JSON file".
std::string_view inputKindName(InputKind kind);

struct ReadOptions {
    /// Where the receiver stands. Every kind but heywhatsthat's needs it; a heywhatsthat file
    /// says so itself, and so does a GeoJSON outline with a station Point: theirs wins.
    std::optional<coverage::Station> station;
    /// How a range file's bearings and distances become positions.
    Placement placement = Placement::Flat;
    /// The layered reader's data checks; none given, they go unreported.
    DataCheckReport report;
};

/// The station is missing, or out of range, for an input that needs it: a usage error rather
/// than a bad file, so it is none of the conversion errors.
class StationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The station as given, if both coordinates are in range; StationError ("the station's
/// latitude 91 is outside [-90, 90]") otherwise.
coverage::Station checkedStation(coverage::Station station);

/// The kind of the input by its content. JSON when, after blanks, the first byte is "{" and
/// the next '"' or "}" (a UTF-8 byte order mark in front is passed over), then by the first
/// telling key at its top (coverage::jsonOutlineKind); a layered outline when a line is one of the
/// five layer headers; else a range file.
///
/// Throws InputOutputError when the input cannot be opened or read. Standard input ("-") is
/// read once, to its end (at most kMaxOutlineJsonBytes), and kept: detectInput and
/// readAnyOutline both see the same bytes.
InputKind detectInput(const std::string& path);

/// The input read into the model by the reader of its kind (detectInput's). Throws
/// StationError ("a readsb outline needs the station: give --lat and --lon") before reading,
/// then what its reader throws: ConversionError and InputOutputError for the classic formats,
/// coverage::FormatError for the JSON ones (also for JSON of no known kind, and for standard
/// input beyond kMaxOutlineJsonBytes); no message names the file, which is the caller's to do.
coverage::Outline readAnyOutline(const std::string& path, const ReadOptions& options);

/// The input read by the reader of the kind given, as readAnyOutline does once it has told
/// the kind: for a caller that told it already with detectInput.
coverage::Outline readOutlineAs(InputKind kind, const std::string& path,
                                const ReadOptions& options);

} // namespace rangeconv
