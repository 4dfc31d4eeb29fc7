// The GeoJSON outline reader, at a fixed station where the file names none, and its outline
// written and read once more.
#include "fuzz/fuzz_cases.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rangeconv::fuzzing::runGeoJsonCase({reinterpret_cast<const char*>(data), size});
    return 0;
}
