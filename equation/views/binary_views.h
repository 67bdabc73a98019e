// binary_views.h: the views of a binary choice equation: the regressors' statistics by outcome,
// the expectation-prediction table at a success cutoff, and the Andrews and Hosmer-Lemeshow
// goodness-of-fit tests.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <string>

namespace zolvin {

class DenseTable;
class Equation;

// MEANS of a binary equation: the regressors' means and standard deviations
// among Dep=0, Dep=1 and all, and the counts. Error 77 for another
// estimator; error 624 when the estimates carry no outcome counts.
std::unique_ptr<DenseTable> binaryDescriptiveStats(Equation &equation);

// The success cutoff of the prediction table: the first option when it is a
// number strictly between 0 and 1; else, where a dialog may be shown, the
// cutoff dialog (asked again until it gets such a number; Cancel is error
// 999); else 0.5. NA with the error pending.
double readBinaryCutoff(std::span<const vstring> options);

// PREDICT of a binary equation: observations classified at the cutoff and
// expected by the fitted probabilities, against the constant-probability
// model. Error 77 for another estimator.
std::unique_ptr<DenseTable> binaryPredictionTable(Equation &equation,
                                                  std::span<const vstring> options);

// The choices of one goodness-of-fit run.
struct BinaryFitOptions {
    bool predictedRisk = true;   // cells from the fitted probabilities
    bool bySeries = false;       // cells from a series or expression
    std::string seriesText;      // that series or expression
    bool quantiles = true;       // cells are quantile groups
    bool distinctValues = false; // one cell per distinct value
    bool randomizeTies = true;   // ties in random order before the quantile grouping
    std::string groupsText = "10";
    std::string maxCellsText = "100";
    bool noDialog = false; // H or S= given

    // Applies the option words: S=text, L=n, H, U, V and a number of groups.
    void applyOptions(std::span<const vstring> options);
    // Checks the number of groups (quantiles) and the series text (bySeries),
    // upper-casing both; an invalid number of groups becomes "10". The
    // status line says what is wrong; false then.
    bool isValid();
    // The option words applied, then, unless H or S= was given and where a
    // dialog may be shown, the dialog until its choices are valid (Cancel:
    // error 999). Error 80 when the final choices are invalid.
    [[nodiscard]] bool readOptions(std::span<const vstring> options);
};

// TESTFIT of a binary equation. Error 77 for another estimator, 805 for a
// grouping text that makes no series, 54 when no observation has a grouping
// value, 621 for more distinct values than the cell limit, 625 for fewer than
// 2 cells.
std::unique_ptr<DenseTable> binaryGoodnessOfFit(Equation &equation,
                                                std::span<const vstring> options);

} // namespace zolvin
