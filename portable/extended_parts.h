#pragma once
// The parts of an extended value, shared by the native and the software type.

#include <cstdint>

namespace rangeconv {

/// A finite extended value as sign, exponent and significand: (-1)^negative significand
/// 2^exponent. Normal values have the significand's top bit set; zero has significand 0.
struct ExtendedParts {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

} // namespace rangeconv
