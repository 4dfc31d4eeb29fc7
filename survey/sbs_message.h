#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The SBS BaseStation text stream that decoders write to logs and serve on port 30003:
// comma-separated lines, of which only the position messages matter here.
namespace rangeconv::survey {

/// One position an aircraft reported.
struct PositionReport {
    std::uint32_t icao = 0;  ///< the 24-bit address
    std::int64_t timeMs = 0; ///< when the message was generated, ms from 1970 on the log's clock
    double lat = 0;
    double lon = 0;
    std::int32_t altitudeFt = 0;
    bool hasAltitude = false; ///< without one the report belongs to "all data" only
    bool onGround = false;    ///< a surface position or the on-ground flag: the lowest band
    /// false where the line had no date and time (the first dump1090s wrote none): timeMs
    /// means nothing then, and the report is confirmed by its order among its aircraft's
    bool hasTime = true;
    bool mlat = false; ///< an MLAT line: a position a network worked out, not this station

    bool operator==(const PositionReport&) const = default;
};

enum class SbsLineKind {
    Position,  ///< report is filled in
    Other,     ///< a well-formed line without a position: skipped silently
    Malformed, ///< wrong field count, a number that does not parse, no known message type
};

/// No SBS line comes near this; a longer one is Malformed whatever it holds, so every reader
/// may keep just this much of a line (and one byte more, to tell) and read past the rest.
inline constexpr std::size_t kMaxSbsLineBytes = 64 * 1024;

/// Reads one line without its LF; a CR before it is allowed, and blanks and tabs at its end
/// (before the CR or after it) are passed over. An empty line is Other. MSG lines have 22
/// fields; MLAT lines (mlat-client's) 22 or 25, of which the last three are read past.
SbsLineKind readSbsLine(std::string_view line, PositionReport& report);
struct SbsLine;
/// The same, of a line as a scan found it (sbs_scan.h), with its commas.
SbsLineKind readSbsLine(const SbsLine& line, PositionReport& report);

/// Why readSbsLine calls the line Malformed, for the quotes: "field 15 (latitude): 'abc' is
/// not a number", "21 fields, 22 expected". Empty for a line it reads. A quoted field is
/// cut as messageExcerpt cuts it; its bytes stay the line's.
std::string sbsLineFault(std::string_view line);

/// A line of type MSG or MLAT whose transmission type (field 2) is 2 or 3, whatever else is
/// wrong with it: a line meant to carry a position.
bool isPositionLine(std::string_view line);

/// The text without the UTF-8 byte order mark that some loggers and editors put first.
std::string_view withoutByteOrderMark(std::string_view text);

/// A date and time as a decoder writes them, in ms from 1970 on its clock (whatever its zone).
std::int64_t sbsClockMs(int year, int month, int day, int hour, int minute, int second, int milli);

} // namespace rangeconv::survey
