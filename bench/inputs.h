#pragma once

#include "conversion/clock.h"
#include "conversion/range_conversion.h"

#include <cstddef>
#include <string>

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

/// The clock every benchmark runs with.
LocalDateTime benchTime();

/// A conversion of rangeFile(lines) from the window's default home, as typed there.
RangeConversion rangeJob(std::size_t lines);

} // namespace rangeconv::bench
