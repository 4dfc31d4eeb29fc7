#pragma once

#include <cmath>

// Fast elementary functions for the survey's rough bounds: plain arithmetic (sqrt is IEEE and
// the same everywhere), so that every build gets the same bits. Not correctly rounded: the
// bounds widen by their proven error, and station_view_test measures it.
namespace rangeconv::survey::rough {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

/// A longitude difference in [-180, 180]: exact, and cheap for the differences of real
/// longitudes (anything farther than 540 is no longitude, but is wrapped all the same).
inline double wrappedDegrees(double d) {
    if (!(std::fabs(d) <= 540))
        return std::remainder(d, 360);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

struct SinCos {
    double sin = 0;
    double cos = 0;
};

/// sin and cos of |x| <= pi/2 (a hair beyond is fine), to about 1e-16 for |x| <= 0.25 and
/// better than 1e-13 up to pi/2. Taylor series: the short one covers nearly every call.
inline SinCos sinCos(double x) {
    const double x2 = x * x;
    if (x2 <= 0.0625) {
        // Remainders below x^13/13! and x^14/14!: under 3e-18.
        const double s =
            x * (1 + x2 * (-1.0 / 6 +
                           x2 * (1.0 / 120 + x2 * (-1.0 / 5040 +
                                                   x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800))))));
        const double c =
            1 + x2 * (-0.5 +
                      x2 * (1.0 / 24 + x2 * (-1.0 / 720 +
                                             x2 * (1.0 / 40320 + x2 * (-1.0 / 3628800 +
                                                                       x2 * (1.0 / 479001600))))));
        return {s, c};
    }
    // Remainders below (pi/2)^19/19! and (pi/2)^20/20!: under 5e-14.
    const double s =
        x * (1 + x2 * (-1.0 / 6 +
                       x2 * (1.0 / 120 +
                             x2 * (-1.0 / 5040 +
                                   x2 * (1.0 / 362880 +
                                         x2 * (-1.0 / 39916800 +
                                               x2 * (1.0 / 6227020800.0 +
                                                     x2 * (-1.0 / 1307674368000.0 +
                                                           x2 * (1.0 / 355687428096000.0)))))))));
    const double c =
        1 +
        x2 * (-0.5 +
              x2 * (1.0 / 24 +
                    x2 * (-1.0 / 720 +
                          x2 * (1.0 / 40320 +
                                x2 * (-1.0 / 3628800 +
                                      x2 * (1.0 / 479001600 +
                                            x2 * (-1.0 / 87178291200.0 +
                                                  x2 * (1.0 / 20922789888000.0 +
                                                        x2 * (-1.0 / 6402373705728000.0)))))))));
    return {s, c};
}

/// cos of |x| <= pi/2 (a hair beyond is fine) within 1e-12: the series to x^16, summed in
/// pairs (Estrin's scheme) rather than by Horner's rule, whose chain of nine dependent steps
/// costs more than the arithmetic.
inline double cosine(double x) {
    const double z = x * x;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double a0 = 1 - 0.5 * z;
    const double a1 = 1.0 / 24 - z / 720;
    const double a2 = 1.0 / 40320 - z / 3628800;
    const double a3 = 1.0 / 479001600 - z / 87178291200.0;
    return (a0 + a1 * z2) + (a2 + a3 * z2) * z4 + z4 * z4 / 20922789888000.0;
}

/// atan(t) for t in [0, 1], within 4e-11: t P(t^2), P the Chebyshev interpolant of degree 11
/// of atan(sqrt z)/sqrt z on [0, 1].
inline double atanUnit(double t) {
    const double z = t * t;
    const double p =
        0.9999999999293027 +
        z * (-0.33333331290885154 +
             z * (0.19999901102156253 +
                  z * (-0.14283813257109715 +
                       z * (0.11091922983234308 +
                            z * (-0.08974172076654933 +
                                 z * (0.07228278741369347 +
                                      z * (-0.05395668858621624 +
                                           z * (0.03382622901456974 +
                                                z * (-0.015828330421451636 +
                                                     z * (0.004732487451595565 +
                                                          z * -0.0006633960486700138))))))))));
    return t * p;
}

/// atan2 in radians, (-pi, pi], within about 5e-11; 0 for (0, 0).
inline double atan2(double y, double x) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool steep = ay > ax;
    const double big = steep ? ay : ax;
    const double a = big == 0 ? 0 : atanUnit((steep ? ax : ay) / big);
    double r = steep ? kPi / 2 - a : a;
    r = x < 0 ? kPi - r : r;
    return y < 0 ? -r : r;
}

/// The central angle 2 asin(sqrt h) of the haversine h in [0, 1]: relative error below 1e-15
/// up to h = 0.01 (0.2 rad, 690 NM), else within 2e-10 relative through atan2.
inline double centralAngle(double h) {
    const double s = std::sqrt(h);
    if (h <= 0.01) {
        // asin(s)/s in h = s^2; the terms fall a hundredfold each, the first left out is
        // below 2e-16.
        const double q =
            1 + h * (1.0 / 6 +
                     h * (3.0 / 40 +
                          h * (5.0 / 112 +
                               h * (35.0 / 1152 + h * (63.0 / 2816 + h * (231.0 / 13312 +
                                                                          h * (143.0 / 10240)))))));
        return 2 * s * q;
    }
    return 2 * atan2(s, std::sqrt(1 - h));
}

} // namespace rangeconv::survey::rough
