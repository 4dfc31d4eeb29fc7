// The Virtual Radar Server polar plot reader, at a fixed station.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runVrsCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
