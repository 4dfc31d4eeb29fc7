#pragma once

#include <functional>
#include <string_view>

namespace rangeconv::coverage {

/// Receives a writer's lines one by one, each without its line end, in UTF-8.
using LineSink = std::function<void(std::string_view line)>;

} // namespace rangeconv::coverage
