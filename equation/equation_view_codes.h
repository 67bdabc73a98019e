// equation_view_codes.h: the view and procedure codes of the equation, named once.
//
// The equation's keyword table gives each view word its code (below 100) and each procedure
// word its code (101 and up); its command road, the estimation output and the make-view
// operation dispatch on them. An estimation procedure's code is 100 plus the estimation method
// it asks for. equation_view_codes_test.cpp checks that no code stands twice.
#pragma once

#include "core/objects/view_codes.h"

namespace zolvin {

enum EquationViewCode : int {
    viewRepresentations = 0,
    viewOutput = 1, // the estimation output every estimation answers
    viewResidualTable = 2,
    viewResiduals = 3, // the residual graph
    viewCovariance = 4,
    viewCorrelogram = 5,
    viewHistogram = 6,
    viewOmitted = 7,
    viewRedundant = 8,
    viewReset = 9,
    viewWald = 10,
    viewChow = 11,
    viewChowForecast = 12,
    viewSerialCorrelation = 13,
    viewArchTest = 14,
    viewWhite = 15,
    viewRecursive = 17,
    viewGarch = 19,
    viewSquaredCorrelogram = 23,
    viewMeans = 24,
    viewDependentFrequencies = 28,
    viewPrediction = 29,
    viewStandardizedResiduals = 30,
    viewGoodnessOfFit = 36,
    viewGradients = 37, // the gradient and derivative views run from here to 41
    viewDerivatives = 39,
    viewTest = 99, // the test named by the first option's letter
    procLeastSquares = 101,
    procTwoStageLeastSquares = 102,
    procLogit = 103,
    procProbit = 104,
    procArch = 105,
    procGmm = 106,
    procCensored = 112,
    procOrdered = 113,
    procCount = 114,
    procBinary = 115,
    procExtreme = 126,
    procForecast = 150,
    procFit = 151,
    procMakeGarch = 152,
    procMakeResid = 153,
    procMakeLimits = 154,
    procMakeModel = 156,
    procMakeRegressors = 157,
    procUpdateCoefficients = 158,
    procMakeGradients = 159,
    procMakeDerivatives = 160,
};

// The views of gradients and derivatives, which need no estimates.
inline constexpr int firstGradientView = viewGradients;
inline constexpr int lastGradientView = 41;

// Every code above, for the check that none stands twice nor takes a
// shared code.
inline constexpr int equationViewCodeList[] = {
    viewRepresentations,
    viewOutput,
    viewResidualTable,
    viewResiduals,
    viewCovariance,
    viewCorrelogram,
    viewHistogram,
    viewOmitted,
    viewRedundant,
    viewReset,
    viewWald,
    viewChow,
    viewChowForecast,
    viewSerialCorrelation,
    viewArchTest,
    viewWhite,
    viewRecursive,
    viewGarch,
    viewSquaredCorrelogram,
    viewMeans,
    viewDependentFrequencies,
    viewPrediction,
    viewStandardizedResiduals,
    viewGoodnessOfFit,
    viewGradients,
    viewDerivatives,
    viewTest,
    procLeastSquares,
    procTwoStageLeastSquares,
    procLogit,
    procProbit,
    procArch,
    procGmm,
    procCensored,
    procOrdered,
    procCount,
    procBinary,
    procExtreme,
    procForecast,
    procFit,
    procMakeGarch,
    procMakeResid,
    procMakeLimits,
    procMakeModel,
    procMakeRegressors,
    procUpdateCoefficients,
    procMakeGradients,
    procMakeDerivatives,
};

} // namespace zolvin
