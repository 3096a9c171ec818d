#pragma once

// Conversions between relative humidity (%) and absolute humidity (g/m³) at
// a temperature (°C), through one empirical saturation curve. Every view
// converts through these two so they agree to the last digit; the order of
// operations is fixed for that reason. NaN in, NaN out.
double RHToAbsH(double T, double RH);
double AbsHToRH(double T, double AbsH);
