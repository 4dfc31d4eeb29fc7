#pragma once

#include <ctime>

namespace rangeconv::portable {

/// The local calendar time of a moment, as the system's time zone has it.
std::tm localTime(std::time_t moment);

} // namespace rangeconv::portable
