#pragma once

#include "survey/survey.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The state file of a live survey that runs for months: the whole survey, so that a restart
// goes on where the last write left it. A text of our own: a first line that names it, a
// version, then one record a line, and a last line with the CRC-32 of everything before it.
// Doubles are written in hexadecimal, so the same state gives the same bytes on every system
// and reads back to the same bits.
namespace rangeconv::survey {

/// What the state file format is now; a file of a later one is refused.
inline constexpr int kSurveyStateVersion = 1;

/// A state file that cannot be used; what() says what is wrong with it and what to do,
/// naming the file (UTF-8).
class StateFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SavedSurvey {
    SurveySettings settings;
    std::vector<std::string> inputs; ///< the live sources the survey has listened to, in turn
    AccumulatorState survey;
};

/// The file's bytes.
std::string encodeSurveyState(const SavedSurvey& saved);

/// Reads the bytes of a state file that name calls; throws StateFileError when they are
/// damaged, not a state file, of a newer version, or not of a survey with these settings
/// (another station, --max-range, --no-confirm or --mlat).
SavedSurvey decodeSurveyState(std::string_view bytes, const std::string& name,
                              const SurveySettings& settings);

/// The file's bytes, or none when there is no file at path; throws StateFileError when it
/// cannot be read (its folder missing, no permission, a folder in its place).
std::optional<std::string> readStateFile(const std::string& path);

} // namespace rangeconv::survey
