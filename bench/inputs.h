#pragma once

#include "conversion/clock.h"
#include "conversion/range_conversion.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rangeconv::bench {

/// The folder the generated inputs live in: $RANGECONV_BENCH_DATA, or a folder under the
/// system's temporary folder. Created on first use.
std::string dataDir();

/// A range file of that many lines, distances as a station records them (whole nautical
/// miles, 0 to 250). Made once per folder and line count, then reused.
std::string rangeFile(std::size_t lines);

/// A layered outline file of that many complete five-layer blocks, made once and reused.
std::string layeredFile(std::size_t blocks);

/// Lines in a layered file of that many blocks.
std::size_t layeredFileLines(std::size_t blocks);

/// The station every input is made around, as typed ("--lat", "--lon") and as numbers.
inline constexpr const char* kHomeLatText = "48.49279513007906";
inline constexpr const char* kHomeLonText = "135.06449582576704";
inline constexpr double kHomeLat = 48.49279513007906;
inline constexpr double kHomeLon = 135.06449582576704;

/// The other programs' JSON outlines, at least `bytes` long and valid, around the home: a
/// real one has a few kilobytes, these are the stress case. Positions lie at random bearings
/// and 20 to 250 NM out, so their readers sort and place every one. Made once and reused.
inline constexpr std::size_t kJsonStressBytes = 10'000'000;
/// readsb / tar1090 outline.json: one array of [lat, lon, alt_ft].
std::string readsbOutlineFile(std::size_t bytes);
/// Virtual Radar Server polar plot: the server's five default slices, of equal size.
std::string vrsPolarPlotFile(std::size_t bytes);
/// heywhatsthat upintheair.json: four rings (3048 to 12192 m), of equal size.
std::string heywhatsthatFile(std::size_t bytes);

/// A generated SBS BaseStation log of a busy station around the home (tools/sbs_log, seed 1),
/// that many lines, about a hundred bytes each. Made once and reused, like every input.
std::string sbsLogFile(std::size_t lines);
/// The same lines gzip-compressed at gzip's default level, in one file.
std::string sbsLogGzipFile(std::size_t lines);
/// The same lines in one zstd file, as the zstd tool writes them by default (level 3).
std::string sbsLogZstdFile(std::size_t lines);
/// The same lines in one xz file, as `xz -T0` writes them (preset 6, blocks of 24 MiB).
std::string sbsLogXzFile(std::size_t lines);
/// The same lines cut in order into that many gzip files of equal line counts, as a logger
/// that rotates its file writes them.
std::vector<std::string> sbsLogGzipParts(std::size_t lines, std::size_t parts);

/// The clock every benchmark runs with.
LocalDateTime benchTime();

/// A conversion of rangeFile(lines) from the window's default home, as typed there.
RangeConversion rangeJob(std::size_t lines);

} // namespace rangeconv::bench
