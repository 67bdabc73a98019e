// by_stat_options.h: `QuantileMethodOptions` (the quantile definition of a run), `ByStatTransfer`
// (the options of statistics by classification) and the dialogs that edit them.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <span>
#include <string>

namespace zolvin {

class MeshLayoutFormat;

// The quantile definition a run uses: one of five flags, Cleveland unless an
// option "Q" = letter chose another.
struct QuantileMethodOptions {
    int cleveland = 1;     // "C", the default
    int ordinary = 0;      // "O"
    int vanDerWaerden = 0; // "V"
    int tukey = 0;         // "T"
    int blom = 0;          // "B"

    QuantileMethodOptions() = default;
    // The defaults, then the first "Q=letter" item of the options (words
    // compared exactly); another letter leaves the default.
    explicit QuantileMethodOptions(std::span<const vstring> options);

    // The defaults, then every word of the options (at most 20) of the form
    // Q=letter, letter one of C, O, V, B, T in either case: each sets its
    // method, so the last one wins; other letters and words change nothing.
    void parse(std::span<const vstring> options);
    // "Q=" and the letter of the method: "O", "V", "T", "B", else "C".
    std::string optionText() const;

    // 0 Cleveland, 1 Ordinary, 2 Van der Waerden, 3 Blom, 4 Tukey: the method
    // numbers of `computeQuantile`.
    int methodCode() const;
    // "Cleveland", "Ordinary", "Van DerWaerden", "Tukey" or "Blom".
    const char *methodName() const;
    // Sets exactly one flag by the method code (0 .. 4; others: Cleveland).
    void setMethod(int code);
};

// The options of one run of statistics by classification and the record of
// its dialog, fields in the order of the dialog's controls. Flags are 0 or 1;
// texts are kept as typed (any length) and evaluated when used.
struct ByStatTransfer {
    std::string classifiers;               // 1485 the classifier list text
    int mean = 1;                          // 1486
    int sum = 0;                           // 1487
    int median = 0;                        // 1488
    int maximum = 0;                       // 1490
    int minimum = 0;                       // 1491
    int standardDeviation = 1;             // 1492
    int quantile = 0;                      // 1497
    std::string probability = "0.5";       // 1498 the quantile's p
    int skewness = 0;                      // 1494
    int kurtosis = 0;                      // 1493
    int missingCount = 0;                  // 1495 "# of NAs"
    int observations = 1;                  // 1496
    int naAsCategory = 0;                  // 1523
    int binByValues = 1;                   // 1524 bin when there are more distinct values than ...
    std::string maxDistinctValues = "100"; // 1525
    int binByAverage = 1;                  // 1526 bin when the average count is below ...
    std::string minAverageCount = "2";     // 1527
    std::string maxBins = "5";             // 1528
    int tableDisplay = 1;                  // 1529 radio
    int listDisplay = 0;                   // 1530 radio
    int rowMargins = 1;                    // 1531 the layout's total column
    int columnMargins = 1;                 // 1532 the layout's total row
    int tableMargins = 1;                  // 1533
    int subMargins = 1;                    // 1534
    int sparseLabels = 0;                  // 1535

    ByStatTransfer() = default;
    // The defaults with the list text, then the option words.
    ByStatTransfer(const vstring &classifierList, std::span<const vstring> options);

    // Applies the option words of the items (at most 20) in order, stopping
    // when an evaluation leaves an error (which stays set): V/VAL and B/BINS
    // (integer >= 1), A/AVG (scalar > 0), QUANT, K/KEEPNA, D/DROPNA, L/LIST,
    // NOR, NOC, NOM, NOS, NOV, NOA, SP and the statistic words. Unknown
    // words, and V, A or B with an empty or unacceptable value, change nothing.
    void parseClassifyOptions(std::span<const vstring> options);
    // True when the record can run; otherwise false with each failed check's
    // message on the status line and its text reset to the default. Errors
    // of the evaluations are cleared; false at once while an error is pending.
    [[nodiscard]] bool validate();
    // The selected statistics (mean .. quantile, skewness .. observations).
    int statisticCount() const;
    // Whether the layout shows totals.
    bool wantsMargins() const;
    // The layout of the table from the defaults and these options.
    void fillLayoutFormat(MeshLayoutFormat &format) const;
};

// Control ids of the dialog.
enum ByStatControl : int {
    byStatClassifiers = 1485,
    byStatMean = 1486,
    byStatSum = 1487,
    byStatMedian = 1488,
    byStatMaximum = 1490,
    byStatMinimum = 1491,
    byStatStandardDeviation = 1492,
    byStatKurtosis = 1493,
    byStatSkewness = 1494,
    byStatMissingCount = 1495,
    byStatObservations = 1496,
    byStatQuantile = 1497,
    byStatProbability = 1498,
    byStatNaAsCategory = 1523,
    byStatBinByValues = 1524,
    byStatMaxDistinctValues = 1525,
    byStatBinByAverage = 1526,
    byStatMinAverageCount = 1527,
    byStatMaxBins = 1528,
    byStatTableDisplay = 1529,
    byStatListDisplay = 1530,
    byStatRowMargins = 1531,
    byStatColumnMargins = 1532,
    byStatTableMargins = 1533,
    byStatSubMargins = 1534,
    byStatSparseLabels = 1535,
    byStatOptions = 159,
};

// The modal dialog "Statistics By Classification" (template "BYGROUPSTATS")
// over a run's record; "O&ptions" edits the run's quantile definition.
class ByStatDialog final : public platform::Dialog {
public:
    ByStatDialog(platform::Window *parent, ByStatTransfer &record,
                 QuantileMethodOptions &quantileOptions);

    // Margins while "&Table Display" is ticked, sub-margins and sparse labels
    // while "&List Display" is, each edit while its check box is, the bin
    // count while either binning box is.
    void updateControls();

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    bool isChecked(int controlId) const;
    void enable(int controlId, bool enabled);

    ByStatTransfer &record_;
    QuantileMethodOptions &quantileOptions_;
};

// The modal dialog "CDF options" (template "QUANTOPTIONS"): five radio
// buttons choosing the quantile definition.
class QuantOptionsDialog final : public platform::Dialog {
public:
    QuantOptionsDialog(platform::Window *parent, QuantileMethodOptions &options);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    QuantileMethodOptions &options_;
};

// The record of a run: defaults, list text and option words, then the dialog
// where one may be shown and either no options were given or they do not
// validate. False with error 999 when the dialog is cancelled, 80 "Syntax or
// options may be invalid." when the record stays invalid, or the error an
// option value's evaluation left. options is null from a menu.
[[nodiscard]] bool getStatisticsByOptions(ByStatTransfer &record,
                                          QuantileMethodOptions &quantileOptions,
                                          const vstring &classifierList,
                                          std::span<const vstring> options, bool optionsGiven);

// Registers the templates "BYGROUPSTATS" and "QUANTOPTIONS".
void installByStatDialogs();

} // namespace zolvin
