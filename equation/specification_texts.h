// specification_texts.h: the texts a parsed specification leaves in its equation: dependent
// variable, estimation and forecasting equations, coefficient names and output labels.
#pragma once

#include "core/text/vstring.h"
#include "equation/specification_parser.h"

#include <optional>

namespace zolvin {

class Equation;

// The representation of one parsed specification.
struct RepresentationTexts {
    vstring dependent;
    vstring estimationEquation;
    // The forecasting equation; none when it is the estimation equation
    // itself (a specification without PDL terms).
    std::optional<vstring> forecastingEquation;
    vstring coefficientNames;  // "C(1) C(2) ", a blank after each name
    vstring coefficientLabels; // output rows, a blank after each
    std::optional<vstring> varianceLabels;
};

// The texts of a list specification for the estimator type and method code
// (the binary methods wrap the index in their distribution function, count
// models in @EXP). Names run C(1) .. C(k + PDL lags) in the order
// regressors, PDL variables, ARMA terms, variance terms, expanded PDL lags.
RepresentationTexts listRepresentations(const ParsedList &parsed, EstimatorKind estimatorType,
                                        int methodCode);

// The name of PDL variable j (from 1): PDL01, PDL02, ..., PDL010.
vstring pdlVariableName(int j);

// Writes the texts into the equation: dependent, coefficient names and
// labels, the estimation equation and the forecasting equation (shared with
// the estimation equation when it has none of its own); variance labels
// only when given.
void storeRepresentations(Equation &equation, const RepresentationTexts &texts);

} // namespace zolvin
