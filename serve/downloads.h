#pragma once

#include "serve/coverage_server.h"

#include <optional>
#include <string_view>
#include <vector>

namespace rangeconv::serve {

/// The downloads the page offers, in its order: file name and label.
struct DownloadKind {
    std::string_view fileName; ///< "coverage.out"
    std::string_view label;    ///< "Outline (.out)"
};
const std::vector<DownloadKind>& downloadKinds();

/// The bytes the survey command would write of this state as that file; none for a name not
/// in downloadKinds(). Call with snapshot.lock held.
std::optional<Download> renderDownload(const CoverageSnapshot& snapshot, std::string_view name);

} // namespace rangeconv::serve
