// Both range writers on the bytes as a range file.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runRangeCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
