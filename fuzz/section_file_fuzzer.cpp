// The settings store loaded from the bytes, and its round trip.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runSectionCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
