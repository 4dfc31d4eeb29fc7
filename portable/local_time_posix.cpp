/*
 * Converts through localtime_r into a local struct, so concurrent calls share no result buffer.
 */
#include "portable/local_time.h"

namespace rangeconv::portable {

std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

} // namespace rangeconv::portable
