// bds_test_view.h: BDSTEST, the BDS independence test of a series (series view 27): its options
// record and dialog, the bootstrap probabilities and the view that builds the table.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

class DenseTable;
class series;

// The options of one run, as the dialog "BDSSPEC" transfers them: exactly one method flag is 1.
struct BDSOptions {
    int fractionOfPairs = 1;     // radio 2530
    int standardDeviations = 0;  // radio 2531
    int fractionOfRange = 0;     // radio 2532
    int fixedValue = 0;          // radio 2533
    std::string epsilonText;     // edit 2534, as typed ("" until parse)
    std::string dimensionText;   // edit 2535
    int bootstrap = 0;           // check box 2537: 1 computes bootstrap probabilities
    std::string repetitionsText; // edit 2536
    std::string vectorName;      // O=: the vector receiving the statistics ("" none)

    // What the texts evaluate to.
    struct Choice {
        int method = 0;      // BdsEpsilonMethod of the set flag
        double epsilon = 0;  // the epsilon text's value (NA when it does not evaluate)
        int dimension = 0;   // the maximum dimension D
        int repetitions = 0; // 0 without bootstrap
    };

    // The repetitions text the number of observations gives: "10000" below 100, "5000" below
    // 200, "2500" below 500, "1000" below 1000, else empty (no repetitions).
    static std::string defaultRepetitions(int n);
    // Clears the record, sets the defaults (fraction of pairs, ".7", "6", no bootstrap, the
    // repetitions of n) and reads the options: M=P|V|S|R (another letter keeps fraction of
    // pairs), E=text, D=text, the word B alone (bootstrap with the default repetitions),
    // B=text (bootstrap with those repetitions; an empty text changes nothing), O=name.
    void parse(int n, std::span<const vstring> options);
    // Upper-cases and evaluates the texts: epsilon as a scalar expression, dimension and
    // repetitions as integers (repetitions 0 without bootstrap). An evaluation error stays
    // pending.
    Choice evaluate() const;
};

// The two-sided bootstrap probability of one dimension from R repetitions of which below gave
// a resampled statistic under the data's and missing could not be compared:
// 2 min(below, R - missing - below) / (R - missing); NA when no repetition compared.
double bdsBootstrapProbability(int below, int missing, int R);

// Fills resample (n values) from x; the view's draws x[j] with j uniform in 0 .. n-1 from the
// current random generator.
using BdsResampler = std::function<void(std::span<const double> x, std::span<double> resample)>;
// The resampler of the current random generator (`drawUniformInteger`).
BdsResampler randomBdsResampler();

// The bootstrap of R repetitions: each resample's epsilon (by the same method and value),
// counts and statistics are compared with stats, the data's 3(D-1) statistics. Shows
// "Bootstrapping pvals...", every half second the repetition's number and " repetitions..."
// (with the busy-time pump), and "Boostrap complete". probabilities receives D-1 values (NA
// where the data's z-statistic is NA). False with error 1 on a user break.
bool runBdsBootstrap(std::span<const double> x, int method, double value, int D, int R,
                     const std::vector<double> &stats, const BdsResampler &resampler,
                     std::vector<double> &probabilities);

// The view: the test of the series over the current sample without its NA observations, with
// the command's options (none from a menu). Answers the table, or null with the error set:
// 99 when the sample has interior gaps; in programs and batch input 54 for a dimension
// outside 2 .. n-1 and 603 for a negative or NA epsilon (interactively the dialog opens again
// with "Illegal maximum dimension" or "Epsilon must be non-negative" on the status line;
// Cancel is error 999); 1 on a user break; 83 when O= names an object that is not a vector,
// 16 when it names a vector of another length than 3(D-1). With O= the vector holds
// z_2..z_D, then w_2..w_D, then the standard errors.
DenseTable *bdsTestView(series &values, std::span<const vstring> options);

// Registers series view 27 (BDSTEST) and the dialog's template.
void installBdsTestView();

} // namespace zolvin
