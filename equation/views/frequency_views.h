// frequency_views.h: the dependent-variable frequencies of binary, ordered and count equations,
// and the regressors' statistics by censoring class of censored equations.
#pragma once

#include <memory>

namespace zolvin {

class DenseTable;
class Equation;

// DEPFREQ: one row per distinct dependent value over the estimation sample,
// its count and percent and their running sums. Error 77 for an equation
// that is not binary, ordered or count.
std::unique_ptr<DenseTable> dependentFrequencies(Equation &equation);

// MEANS of a censored or truncated equation: the means and standard
// deviations of the dependent variable and the regressors in the
// left-censored, uncensored and right-censored observations that occur and
// in all. Error 77 for an equation that is not censored; error 624 when the
// estimates carry no censoring counts.
std::unique_ptr<DenseTable> censoredDescriptiveStats(Equation &equation);

} // namespace zolvin
