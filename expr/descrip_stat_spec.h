// descrip_stat_spec.h: `descripStatSpec`, one whole-sample statistic call of a formula (@MEAN,
// @QUANTILE and their kind), with the value it reduces a series to over a sample.
#pragma once

#include "core/text/na.h"
#include "core/text/vstring.h"

namespace zolvin {

class RPNequation;

// The function codes of the whole-sample statistics.
inline constexpr int statObs = 178, statSum = 179, statMean = 180, statMin = 181, statMax = 182,
                     statMedian = 183, statVar = 184, statStdev = 185, statSumsq = 186,
                     statCov = 187, statCor = 188, statCross = 189, statInner = 190, statElem = 191,
                     statQuantile = 192;

// A statistic call of a formula: what it reduces, over which sample, and its
// value. The equation that compiled it owns it; instruction 5 of the
// equation pushes its value at every observation, so the value is computed
// once per evaluation, never per observation.
struct descripStatSpec {
    // Fills the record from the call's parenthesized arguments (argumentText,
    // parentheses included) for the function code. Unless skipChecks, or
    // without an equation: error 14 for an empty first argument (or an empty
    // second one for the one-series functions and @QUANTILE); error 156 when
    // an argument stands for more or fewer than one series (a group); error
    // 998 with the detail "DATE is out of range in @ELEM" for an @ELEM date
    // outside the workfile. When no sample is written (not for @ELEM) the
    // record takes the expression sample text in force
    // (expression_sample_text.h), or the current workfile sample's, and
    // rewrittenCall becomes the call naming it.
    [[nodiscard]] bool setArguments(bool skipChecks, const RPNequation *equation, int code,
                                    const vstring &arguments, const vstring &callText, int lag);

    double value = naValue; // the statistic; NA until computed or after an error
    int functionCode = 0;   // statObs .. statQuantile (INNER is kept as CROSS)
    int lagOffset = 0;      // observations the call is shifted by (a spliced copy)
    vstring argumentText;   // the parenthesized arguments as written
    vstring firstArgument;  // the series: a name with optional lag, or an expression
    vstring secondArgument; // second series, @ELEM's date, @QUANTILE's probability
    vstring thirdArgument;  // @QUANTILE's method (1-5); empty for the default
    vstring sampleText;     // the sample, quotes removed; empty: the current sample
    vstring callText;       // the call as written: "@MEAN(X)", blanks outside quotes removed
    vstring rewrittenCall;  // the call with its sample written in; empty when it had one
};

// Computes the record's value over its sample (the current workfile sample
// when it has no sample text). The value is NA when an error is set: the
// argument's lookup error, the sample's, 998 for @ELEM out of range, and for
// @QUANTILE 603/606 for a method that is no whole positive number and 194
// "value for quantile type" for a method above 5.
[[nodiscard]] bool evaluateStatisticRecord(descripStatSpec &record);

} // namespace zolvin
