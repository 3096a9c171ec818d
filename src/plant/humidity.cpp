/*
 * Both conversions scale by one quartic's saturation density at T, so they undo each other up to
 * rounding.
 */
#include "plant/humidity.h"

namespace {
// Saturation water-vapour density, Horner form evaluated left to right.
double SaturatedAbsH(double T) {
    double s = 4.410879e-6 * T;
    s = s - 6.743954e-5;
    s = s * T;
    s = s + 0.01952818;
    s = s * T;
    s = s + 0.1836419;
    s = s * T;
    s = s + 5.535731;
    return s;
}
} // namespace

// At T = 0 the density is 5.535731, so 50% gives about 2.77.
double RHToAbsH(double T, double RH) {
    const double s = SaturatedAbsH(T);
    return (s * RH) / 100.0;
}

double AbsHToRH(double T, double AbsH) {
    const double s = SaturatedAbsH(T);
    return (AbsH / s) * 100.0;
}
