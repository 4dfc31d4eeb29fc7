/*
 * Builds snapshots from survey results and puts them on the board, along one of two paths. A
 * running survey calls the watch, which publishes each result it is given; saved files are polled
 * instead, and a fresh table is published only when at least one was read again. Both fill the
 * snapshot from the same frame, which holds what does not change during a run.
 */
#include "serve/survey_snapshots.h"

#include "portable/stop_requests.h"

#include <chrono>
#include <thread>
#include <utility>

namespace rangeconv::serve {

void publishSnapshot(SnapshotBoard& board, const SnapshotFrame& frame, survey::SurveyResult result,
                     SnapshotState state, bool connected) {
    auto snapshot = std::make_shared<CoverageSnapshot>(survey::StationView(frame.station));
    snapshot->state = state;
    snapshot->connected = connected;
    snapshot->station = frame.station;
    snapshot->origin = frame.origin;
    snapshot->document = frame.document;
    // Set after the copy above, on the snapshot's own options, so the frame stays unchanged and
    // each snapshot asks the clock anew.
    snapshot->document.dateText = diagramDate(frame.clock());
    snapshot->result = std::move(result);
    snapshot->compare = frame.compare;
    snapshot->compareName = frame.compareName;
    snapshot->theoretical = frame.theoretical;
    snapshot->theoreticalName = frame.theoreticalName;
    snapshot->tiles = frame.tiles;
    snapshot->publishedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Every field is filled before this: from here readers may hold the snapshot, and the board
    // gives it out as const.
    board.publish(std::move(snapshot));
}

survey::SurveyWatch watchingSurvey(SnapshotBoard& board, const SnapshotFrame& frame) {
    // Board and frame are captured by reference, so both must outlive the returned watch.
    return [&board, &frame](survey::SurveyResult combined, const survey::SurveyWatchState& state) {
        publishSnapshot(board, frame, std::move(combined),
                        state.ended ? SnapshotState::Done : SnapshotState::Surveying,
                        state.connected);
    };
}

SavedResults::SavedResults(std::vector<std::string> paths, coverage::Station station,
                           double maxRangeNm)
    : station_(station), maxRangeNm_(maxRangeNm) {
    for (std::string& path : paths) {
        File file;
        // Taken before the read: a change while it reads shows at the next poll.
        file.stamp = portable::fileStamp(path);
        // Must come before the path is moved away below. An exception here leaves the constructor,
        // so no object exists with a file unread; poll() catches the same error instead.
        file.points = survey::readEarlierResult(path, station_, maxRangeNm_);
        file.path = std::move(path);
        files_.push_back(std::move(file));
    }
}

bool SavedResults::poll(const std::function<void(std::string_view)>& say) {
    bool read = false;
    for (File& file : files_) {
        const portable::FileStamp stamp = portable::fileStamp(file.path);
        if (stamp == file.stamp)
            continue;
        // Kept before the read and even when it fails, so a broken file is tried again only once
        // its stamp changes, not at every poll.
        file.stamp = stamp;
        try {
            file.points = survey::readEarlierResult(file.path, station_, maxRangeNm_);
            read = true;
            if (file.failing && say)
                say(file.points.name + ": read again");
            file.failing = false;
        } catch (const survey::SurveyInputError& e) {
            // Most likely caught while it is being written: the next change reads it again.
            if (!file.failing && say)
                say(std::string(e.what()) + "; the page keeps what it held before");
            // Three bad changes in a row followed by a good one give two messages: the first
            // failure and "read again".
            file.failing = true;
        }
    }
    return read;
}

survey::SurveyResult SavedResults::table() const {
    const survey::StationView view(station_);
    // Built anew on each call, so points that a re-read file no longer has drop out.
    survey::SurveyResult result(view);
    // Offered in the files' order: of equal distances the holder stays, so the first file's.
    for (const File& file : files_)
        for (const auto& [layer, position] : file.points.points)
            result.farthest.offer(layer, position);
    return result;
}

namespace {
// The short tick bounds how long a stop request goes unnoticed; files are looked at on about every
// fifth tick (1000 / 200).
constexpr std::chrono::milliseconds kStopTick{200};
constexpr std::chrono::milliseconds kPollEvery{1000};
} // namespace

// Publishes nothing on entry: its first snapshot comes after a file has changed and been read.
void followSavedResults(SavedResults& saved, SnapshotBoard& board, const SnapshotFrame& frame,
                        const std::function<void(std::string_view)>& say) {
    using Clock = std::chrono::steady_clock;
    auto nextPoll = Clock::now() + kPollEvery;
    while (!portable::StopRequests::requested()) {
        std::this_thread::sleep_for(kStopTick);
        if (Clock::now() < nextPoll)
            continue;
        if (saved.poll(say))
            publishSnapshot(board, frame, saved.table(), SnapshotState::Following);
        // Counted from the end of the poll, so a slow read delays the next one rather than causing
        // several in a row.
        nextPoll = Clock::now() + kPollEvery;
    }
}

void waitForStopRequest() {
    while (!portable::StopRequests::requested())
        std::this_thread::sleep_for(kStopTick);
}

} // namespace rangeconv::serve
