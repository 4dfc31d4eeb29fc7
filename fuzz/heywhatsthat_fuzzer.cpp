// The heywhatsthat upintheair.json reader, at a fixed station.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runHeywhatsthatCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
