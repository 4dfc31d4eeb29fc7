#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Made-up SBS BaseStation logs of a busy station, as a decoder writes them, for the tests and
// the benchmarks: aircraft on tracks through every altitude band all round the station, heard
// within a known reception limit, with the lines a decoder interleaves, now and then a wild
// position and, at a low rate, a malformed line. The same settings give the same bytes.
namespace rangeconv::sbs_log {

struct GeneratorSettings {
    double stationLat = 51.4700; ///< within +-70 degrees
    double stationLon = -0.4543;
    std::uint64_t lines = 100'000;
    std::uint64_t seed = 1;
    std::int64_t startMs = 1'717'200'000'000; ///< ms from 1970, UTC: 2024-06-01 00:00:00
    int aircraft = 300;                       ///< in the sky around the station at any time
    std::uint64_t wildEvery = 20'000;      ///< about one wild position per this many lines; 0: none
    std::uint64_t malformedEvery = 50'000; ///< about one malformed line per this many; 0: none
    /// About one MSG line per this many as the first dump1090s wrote them, without ids, dates
    /// or times; 1: every one; 0: none.
    std::uint64_t untimedEvery = 0;
    /// About one aircraft per this many heard by multilateration only: its positions as
    /// mlat-client's MLAT lines, 25 fields; 0: none.
    std::uint64_t mlatEvery = 0;
};

/// How far the station hears an aircraft on a bearing (degrees from north) at an altitude
/// (feet; 0 on the ground): a lobe from 300 NM at 45 degrees to 160 NM at 225, cut to 40%
/// by terrain from 250 up to 290 degrees, times sqrt((altitude + 100) / 40100) below 40000
/// ft, the radio horizon's shape. Distance and bearing are taken on a sphere of the mean
/// radius (6371008.8 m): every position but the wild ones lies inside, and the aircraft fill
/// it up to its edge; on WGS-84 the distances differ by up to half a percent.
double receptionLimitNm(double bearing, double altitudeFt);

/// The farthest any generated aircraft flies from the station, in NM; wild positions excepted.
inline constexpr double kSkyRadiusNm = 350;

/// What was generated, for tests that want to know what to expect.
struct GeneratedCounts {
    std::uint64_t lines = 0;
    std::uint64_t positions = 0; ///< well-formed MSG,2 and MSG,3 with a position, wild included
    std::uint64_t withoutPosition = 0; ///< MSG,3 before the aircraft's position was decoded
    std::uint64_t wild = 0;            ///< single positions 250 to 350 NM off the track, or 0,0
    std::uint64_t malformed = 0;       ///< wrong field count or a number that does not parse
    std::uint64_t untimed = 0;         ///< of the positions, those without a time
    std::uint64_t mlat = 0;            ///< of the positions, the MLAT lines
    std::uint64_t aircraft = 0;        ///< addresses with a position counted above
    std::int64_t firstMs = 0;          ///< the first line's time
    std::int64_t lastMs = 0;           ///< the last line's time
};

class SbsLogGenerator {
  public:
    explicit SbsLogGenerator(const GeneratorSettings& settings);
    ~SbsLogGenerator();
    SbsLogGenerator(const SbsLogGenerator&) = delete;
    SbsLogGenerator& operator=(const SbsLogGenerator&) = delete;

    /// Appends whole lines, each ending in CR LF, until out has grown by at least minBytes or
    /// every line is written; false once every line is.
    bool append(std::string& out, std::size_t minBytes);
    const GeneratedCounts& counts() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The whole log at once, for tests; counts, when given, receives what it holds.
std::string generateSbsLog(const GeneratorSettings& settings, GeneratedCounts* counts = nullptr);

/// "2024-06-01T00:00:00" (UTC, optionally ".mmm") as ms from 1970; throws
/// std::invalid_argument.
std::int64_t parseUtcTime(std::string_view text);

} // namespace rangeconv::sbs_log
