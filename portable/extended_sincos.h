#pragma once
// A fast estimate of the extended sine and cosine in plain double arithmetic, for targets
// without an x87: it answers only when it proves the rounding of both, so that the answer is
// the binary128 path's (portable/math_functions.cpp).

#include "portable/extended.h"
#include "portable/extended_parts.h"

namespace rangeconv {

/// sin and cos of x (finite), each rounded to the nearest extended value, when a double-double
/// estimate proves both roundings; false otherwise, and then s and c are unspecified.
bool sincosExtendedFast(const ExtendedParts& x, ExtendedParts& s, ExtendedParts& c);

/// sin and cos of x (finite, nonzero) from the binary128 evaluation alone, rounded to the
/// nearest extended value (portable/math_functions.cpp): what sincosExtendedFast must agree with.
void sincosExtendedBinary128(Extended x, Extended& s, Extended& c);

} // namespace rangeconv
