/*
 * Hands the newest snapshot to any number of readers through one mutex and one condition variable.
 * publish() numbers a snapshot, swaps it in as pointer to const and wakes the waiters; a reader
 * waits on the version and then fetches the pointer in a separate call, so it may get a newer
 * snapshot than the version it was told.
 */
#include "serve/coverage_snapshot.h"

#include <utility>

namespace rangeconv::serve {

std::string_view snapshotStateName(SnapshotState state) {
    switch (state) {
    case SnapshotState::Surveying:
        return "surveying";
    case SnapshotState::Done:
        return "done";
    case SnapshotState::Following:
        return "following";
    }
    return "surveying";
}

void SnapshotBoard::publish(std::shared_ptr<CoverageSnapshot> snapshot) {
    std::shared_ptr<const CoverageSnapshot> old;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        // Numbered before the move below empties the pointer, and under the same lock, so version_
        // and latest_ change together.
        snapshot->version = ++version_;
        old = std::exchange(latest_, std::move(snapshot));
    }
    changed_.notify_all();
    // The old one is freed here, outside the lock, unless a reader still holds it.
}

std::shared_ptr<const CoverageSnapshot> SnapshotBoard::latest() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return latest_;
}

std::uint64_t SnapshotBoard::version() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return version_;
}

std::uint64_t SnapshotBoard::waitNewer(std::uint64_t known,
                                       std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(mutex_);
    // Tested before sleeping too: with known 3 and version_ 5 it returns 5 at once.
    changed_.wait_for(hold, timeout, [&] { return closed_ || version_ > known; });
    return version_;
}

void SnapshotBoard::close() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool SnapshotBoard::closed() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return closed_;
}

} // namespace rangeconv::serve
