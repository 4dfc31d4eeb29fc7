#pragma once
// Fast paths for the elementary functions of portable/math_functions.cpp on machines without
// an x87: estimates in pairs of doubles (Dekker's and Knuth's exact sums and products, no fused
// multiply-add), each with a proven error bound, so that every processor computes the same
// bits. Each returns true when its estimate proves the correctly rounded result, which it then
// stores; false when the rounding is not certain or the arguments lie outside its range, and
// the exact path must decide. Arguments are finite; NaNs and infinities are never passed.


namespace rangeconv::double_double {

/// sin x and cos x, |x| < 2^20; both or neither are stored.
bool sincos(double x, double& sinOut, double& cosOut);
bool sin(double x, double& out);
bool cos(double x, double& out);

/// atan2(y, x), max(|x|, |y|) < 2^500, min(|x|, |y|) > 2^-500, their ratio over 2^-900.
bool atan2(double y, double x, double& out);

/// sqrt(x^2 + y^2), max(|x|, |y|) in [2^-900, 2^900].
bool hypot(double x, double y, double& out);

/// What the answers above are decided from: the function's value lies within err of hi + lo.
/// Outside an estimate's range err is infinite.
struct Estimate {
    double hi, lo, err;
};
Estimate sinEstimate(double x);
Estimate cosEstimate(double x);
Estimate atan2Estimate(double y, double x);
Estimate hypotEstimate(double x, double y);

} // namespace rangeconv::double_double
