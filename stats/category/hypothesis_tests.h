// hypothesis_tests.h: the tests of a series' mean, variance and median against given values
// (series view 14, TESTSTAT), their options and the dialog that edits them.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <span>
#include <string>

namespace zolvin {

class DenseTable;
class series;

// The hypothesised values of one run and the record of its dialog: texts of
// scalar expressions, kept as typed (any length) and evaluated upper-cased
// when used; an empty text is not asked.
struct HypothesisTestOptions {
    std::string mean;              // MEAN
    std::string standardDeviation; // STD, STDDEV: known standard deviation for the z test
    std::string variance;          // VAR, VARIANCE
    std::string median;            // MED, MEDIAN
};

// Control ids of the dialog.
enum HypothesisTestControl : int {
    hypothesisMean = 1497,
    hypothesisStandardDeviation = 1501,
    hypothesisVariance = 1499,
    hypothesisMedian = 1498,
};

// Fills the record from the option items (at most 20, words compared
// exactly; null from a menu): an item "KEY=value" whose value evaluates to a
// number sets the field of its key (STD only for a value above 0); an item
// whose value leaves an evaluation error ends the reading (the check clears
// that error). Then the dialog runs where one may be shown, unless options
// were given and pass the check. False with error 999 (dialog cancelled) or
// 80 with detail "Hypothesis test options may be invalid.".
[[nodiscard]] bool parseHypothesisTestOptions(HypothesisTestOptions &record,
                                              const std::span<const vstring> *options);
// True when at least one statistic is asked and every given text is a usable
// value; otherwise false, each bad text emptied and its message on the
// status line (the last one stays). Evaluation errors are cleared.
[[nodiscard]] bool validateHypothesisTestOptions(HypothesisTestOptions &record);

// The modal dialog "Series Distribution Tests" (template "TESTSTATISTICS").
class HypothesisTestDialog final : public platform::Dialog {
public:
    HypothesisTestDialog(platform::Window *parent, HypothesisTestOptions &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    HypothesisTestOptions &record_;
};

// The table of the tests asked for the series over the current sample
// without its NAs: the z test (known standard deviation) and t test of the
// mean, the variance-ratio test of the variance, and the exact and normal
// sign tests, the Wilcoxon signed-rank and van der Waerden tests of the
// median with a summary of the observations above, below and at it. A new
// table owned by the caller; null with the error set: the option errors (80,
// 999), no observation (29), no observation that differs from the median (29
// "that differ from median"). Null at once while an error is pending.
DenseTable *makeHypothesisTests(series &values, const std::span<const vstring> *options);

// Registers series view 14 and the dialog template.
void installHypothesisTests();

} // namespace zolvin
