#pragma once

#include <cstddef>
#include <cstdint>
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
};

enum class SbsLineKind {
    Position,  ///< report is filled in
    Other,     ///< a well-formed line without a position: skipped silently
    Malformed, ///< wrong field count, a number that does not parse, no known message type
};

/// No SBS line comes near this; a longer one is Malformed whatever it holds, so every reader
/// may keep just this much of a line (and one byte more, to tell) and read past the rest.
inline constexpr std::size_t kMaxSbsLineBytes = 64 * 1024;

/// Reads one line without its LF; a CR before it is allowed. An empty line is Other.
SbsLineKind readSbsLine(std::string_view line, PositionReport& report);
struct SbsLine;
/// The same, of a line as a scan found it (sbs_scan.h), with its commas.
SbsLineKind readSbsLine(const SbsLine& line, PositionReport& report);

} // namespace rangeconv::survey
