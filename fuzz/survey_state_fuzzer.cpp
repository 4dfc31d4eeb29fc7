// The survey's state file, of any bytes. The first byte's lowest bit puts the right checksum
// line after the rest, so that the records behind the checksum are reached too. Aborts when a
// file taken up does not give the same bytes once written and read again, or when the survey
// cannot go on from it: more lines, windows given back, the end.
#include "fuzz/fuzz_cases.h"
#include "survey/survey.h"
#include "survey/survey_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <zlib.h>

namespace {

using namespace rangeconv;
using namespace rangeconv::survey;

using fuzzing::require;

// The station the seeds were surveyed from (make_seeds).
SurveySettings fuzzedSettings() {
    SurveySettings settings;
    settings.station = {51.47, -0.4543};
    return settings;
}

std::string checksumLine(const std::string& body) {
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                              static_cast<uInt>(body.size()));
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08lx\n", static_cast<unsigned long>(crc & 0xFFFFFFFFu));
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        bytes += checksumLine(bytes);
    const SurveySettings settings = fuzzedSettings();
    SavedSurvey saved;
    try {
        saved = decodeSurveyState(bytes, "fuzz", settings);
    } catch (const StateFileError&) {
        return 0;
    }
    const std::string written = encodeSurveyState(saved);
    SavedSurvey again;
    try {
        again = decodeSurveyState(written, "fuzz", settings);
    } catch (const StateFileError&) {
        require(false, "a state taken up is written as one that is refused");
    }
    require(encodeSurveyState(again) == written, "a state written and read again changes");

    SurveyAccumulator survey(settings);
    survey.restore(saved.survey);
    const std::uint64_t linesBefore = survey.lines();
    survey.addLine("MSG,3,1,1,4CA2D6,1,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,,30000,,,"
                   "51.9,-0.45,,,0,0,0,0",
                   "fuzz", linesBefore + 1);
    survey.releaseIdleWindows();
    const SurveyResult result = survey.finish();
    require(result.counts.lines == linesBefore + 1, "a line added to a state is miscounted");
    return 0;
}
