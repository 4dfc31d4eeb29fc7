#pragma once

#include "serve/coverage_snapshot.h"

#include <string>

namespace rangeconv::serve {

/// The snapshot as the page reads it from /api/coverage.json (docs/live-page-api.md):
/// station, survey, per classic layer its 360 bearings and statistics, compare, theoretical.
/// Call with snapshot.lock held.
std::string coverageJson(const CoverageSnapshot& snapshot);

} // namespace rangeconv::serve
