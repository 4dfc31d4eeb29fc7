#include "portable/local_time.h"

namespace rangeconv::portable {

// A 32-bit time_t ends in January 2038, within a board's life: a 32-bit system must be built
// with _TIME_BITS=64 (the armhf toolchain file).
static_assert(sizeof(std::time_t) == 8,
              "the clock needs a 64-bit time_t: build with -D_TIME_BITS=64");

std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

} // namespace rangeconv::portable
