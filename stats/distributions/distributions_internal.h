// distributions_internal.h: constants and text helpers shared by the fitted-distribution sources.
#pragma once

#include "core/text/vstring.h"
#include "stats/distributions/fitted_distributions.h"

#include <vector>

namespace zolvin::dist_detail {

inline constexpr double piValue = 3.14159265358979323846;
// Euler's constant; Gamma'(1) is its negative.
inline constexpr double eulerConstant = 0.57721566490153286061;

// A value in the best fit of 9 characters, "*" appended when estimated.
vstring estimatedValueText(double value, int estimated);
// "(" name " = " value ")", the value "%.10g" or "NA".
vstring invalidText(const char *name, double value);
// The name, "*" appended when markFixed is 1 and the parameter is fixed.
vstring markedName(const char *name, int estimated, int markFixed);
// Not NA and above 0.
bool isPositive(double x);

// Moments of the data over the observations (NA values skipped).
struct DataMoments {
    int count = 0;
    double mean = 0;
    double variance = 0;          // divisor n
    double standardDeviation = 0; // divisor n - 1; NA for n < 2
    double minimum = 0;
    double maximum = 0;
};
DataMoments momentsOver(const DistData &data, DistObservations observations);

// The values of C(1) .. C(n) of the workfile's coefficient vector, n the
// vector's length. Errors of the coefficient list stay pending.
void readWorkfileCoefficients(Vector &values);

} // namespace zolvin::dist_detail
