#pragma once

#include "coverage/outline.h"
#include "survey/survey.h"
#include "survey/survey_command.h"
#include "survey/survey_writers.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// What the live page shows: the survey's state at one moment, handed from the survey to the
// server. The survey only ever replaces the latest snapshot; the server only reads it.
namespace rangeconv::serve {

enum class SnapshotState {
    Surveying, ///< a survey is running (logs or live)
    Done,      ///< the survey of logs has ended; the page stays up
    Following, ///< saved results, re-read when their files change
};

/// "surveying", "done", "following": as the JSON and the event stream name the state.
std::string_view snapshotStateName(SnapshotState state);

struct CoverageSnapshot {
    explicit CoverageSnapshot(const survey::StationView& station) : result(station) {}

    std::uint64_t version = 0; ///< set by SnapshotBoard::publish, from 1
    SnapshotState state = SnapshotState::Surveying;
    bool connected = false; ///< a live survey has its connection
    coverage::Station station;
    survey::SurveyOrigin origin;      ///< inputs, live source, station as typed, screening
    survey::DocumentOptions document; ///< how the downloads are drawn; kind is chosen per download
    /// The table with any earlier result (--merge) competing, the counts and the times. Its
    /// table resolves lazily: whoever reads it holds `lock`.
    survey::SurveyResult result;
    std::shared_ptr<const survey::EarlierResult> compare; ///< --compare, seen from the station
    std::string compareName;                              ///< as messages name its file
    std::shared_ptr<const coverage::Outline> theoretical; ///< --theoretical rings
    std::string theoreticalName;
    std::string tiles; ///< --tiles URL template; empty: the built-in base map only
    std::int64_t publishedMs = 0; ///< this machine's clock, ms from 1970 (UTC)
    mutable std::mutex lock;
};

/// The latest snapshot and its version, for any number of readers. publish() never waits for
/// a reader beyond the moment it takes to swap a pointer.
class SnapshotBoard {
  public:
    /// Numbers the snapshot (the previous version + 1) and makes it the latest.
    void publish(std::shared_ptr<CoverageSnapshot> snapshot);
    /// Null until the first publish.
    std::shared_ptr<const CoverageSnapshot> latest() const;
    std::uint64_t version() const;
    /// Waits until the version is above `known`, `timeout` has passed or close() was called;
    /// returns the version then.
    std::uint64_t waitNewer(std::uint64_t known, std::chrono::milliseconds timeout) const;
    /// Wakes every waiter for good: the server is stopping.
    void close();
    bool closed() const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::shared_ptr<const CoverageSnapshot> latest_;
    std::uint64_t version_ = 0;
    bool closed_ = false;
};

} // namespace rangeconv::serve
