#pragma once

#include "coverage/outline.h"
#include "settings/section_file.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One input of each fuzzer, run the way the fuzzer runs it. Outcomes the code promises (a
// finished document or the error it documents) come back as values; a broken promise
// (writers that disagree, a store changed by a failed load, a round trip that gives something
// else) prints what broke and aborts, which is what a fuzzer and a test both notice. Any
// other exception escapes.
namespace rangeconv::fuzzing {

/// Unless it holds, prints what broke ("fuzz case: ...") and aborts.
void require(bool holds, const char* what);

/// The path of a file of this process's own that holds these bytes, until the next call; the
/// readers under test take a path.
const std::string& scratchWith(std::string_view bytes);

/// A conversion that ran: the text written and, when it stopped early, the message of its
/// ConversionError or InputOutputError.
struct ConversionOutcome {
    std::string text;
    std::optional<std::string> error;
};

/// Both range writers on bytes as the range file, with a fixed clock and home, placed flat and
/// geodesic, and the file read into the model both ways. Aborts unless they all agree on the
/// error, on an error message that is long or holds a control character, and on a model point
/// off the globe.
struct RangeOutcome {
    ConversionOutcome kml;
    ConversionOutcome outline;
};
RangeOutcome runRangeCase(std::string_view bytes);

/// The layered outline reader. The first byte, when there is one, picks the ticked layers
/// (bits 0 to 4 for layers 25 to 29) and the home placemark (bit 5); the rest is the file.
/// Aborts on a message, error or data-check report, that is long or holds a control character.
/// The file is also read into the model: where that works, the KML must have worked too, with
/// the same reports, and the model's points must be on the globe.
struct LayeredOutcome {
    std::array<bool, 5> ticked{};
    ConversionOutcome kml;
    std::vector<std::string> reports;
};
LayeredOutcome runLayeredCase(std::string_view bytes);

/// A settings store loaded from bytes: false when they do not decompress. The bytes are also
/// compressed and loaded as settings text. Aborts when a failed load touched the store, when
/// a loaded store does not come back the same through its own saved form, or when the
/// compressed bytes do not decompress to themselves or do not load.
struct SectionOutcome {
    bool loaded = false;
    std::vector<TSectionFile::Section> sections; ///< what the load gave; empty when it failed
};
SectionOutcome runSectionCase(std::string_view bytes);

/// The text form of bytes: the text, or the StreamFormatError's message.
struct TextFormOutcome {
    std::string text;
    std::optional<std::string> error;
};
TextFormOutcome runTextFormCase(std::string_view bytes);

/// A JSON outline reader on bytes, at a fixed station: the outline, or the FormatError's
/// message. Aborts on a point off the globe (latitude or longitude out of range or not
/// finite), a bearing outside [0, 360), a distance below 0 or not finite, a message that is
/// long or holds a control character, and on a file its reader takes that is not told as an
/// outline by its keys.
struct OutlineOutcome {
    std::optional<coverage::Outline> outline;
    std::optional<std::string> error;
};
OutlineOutcome runReadsbCase(std::string_view bytes);
OutlineOutcome runVrsCase(std::string_view bytes);
OutlineOutcome runHeywhatsthatCase(std::string_view bytes);
/// The GeoJSON reader likewise, the fixed station where the file names none; an outline it
/// reads, written again as GeoJSON, must read back with the same layers (names, numbers,
/// bands, colours) and no more points.
OutlineOutcome runGeoJsonCase(std::string_view bytes);

} // namespace rangeconv::fuzzing
