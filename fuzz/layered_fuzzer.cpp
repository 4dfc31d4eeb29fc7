// The layered outline reader; the first byte picks the layers.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runLayeredCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
