// by_stat_test_options.h: `ByStatTestTransfer`, the options of the equality tests by
// classification and between series, and `ByStatTestDialog`, the dialog that edits them.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <span>
#include <string>

namespace zolvin {

struct ByStatTransfer;

// The options of one equality-test run and the record of its dialog, fields
// in the order of the dialog's controls. Flags are 0 or 1; texts are kept as
// typed (any length) and evaluated when used.
struct ByStatTestTransfer {
    int testMeans = 1;                     // 1497 radio
    int testMedians = 0;                   // 1498 radio
    int testVariances = 0;                 // 1499 radio
    std::string classifiers;               // 1485 the classifier list ("Go" between series)
    int naAsCategory = 0;                  // 1523
    int binByValues = 1;                   // 1524 bin when there are more distinct values than ...
    std::string maxDistinctValues = "100"; // 1525
    int binByAverage = 1;                  // 1526 bin when the average count is below ...
    std::string minAverageCount = "2";     // 1527
    std::string maxBins = "5";             // 1528
    int commonSample = 0;                  // 1500 between series only

    // Defaults, the list text, then the words of TESTBY (at most 20 items,
    // compared exactly): V/VAL and B/BINS (integer >= 1; an evaluation error
    // stays set and ends the reading), A/AVG (scalar > 0; its evaluation
    // error is cleared), K/KEEPNA, D/DROPNA, NOV, NOA, MEAN, MED/MEDIAN, VAR.
    // The later test word wins.
    void parseTestByOptions(const vstring &classifierList, std::span<const vstring> options);
    // Defaults, the list "Go", then MEAN, MED/MEDIAN, VAR and C.
    void parseTestBetweenOptions(std::span<const vstring> options);
    // True when the record can run; otherwise false with each failed check's
    // message on the status line and its text reset to the default.
    // Evaluation errors are cleared; false at once while an error is pending.
    [[nodiscard]] bool validate();
    // The record of statistics by classification with the same binning and
    // NA rules, for the classification.
    ByStatTransfer classifyRecord() const;
};

// Control ids of the dialog.
enum ByStatTestControl : int {
    byTestMeans = 1497,
    byTestMedians = 1498,
    byTestVariances = 1499,
    byTestClassifiers = 1485,
    byTestNaAsCategory = 1523,
    byTestBinByValues = 1524,
    byTestMaxDistinctValues = 1525,
    byTestBinByAverage = 1526,
    byTestMinAverageCount = 1527,
    byTestMaxBins = 1528,
    byTestCommonSample = 1500,
};

// The modal dialog of the tests, "Tests By Classification" (template
// "BYGROUPTEST") or "Test Between Series" ("BETWEENSERIESTEST"), over a
// run's record.
class ByStatTestDialog final : public platform::Dialog {
public:
    ByStatTestDialog(platform::Window *parent, ByStatTestTransfer &record, bool betweenSeries);

    // Each edit while its check box is ticked, the bin count while either is.
    void updateControls();

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    bool isChecked(int controlId) const;

    ByStatTestTransfer &record_;
    bool betweenSeries_;
};

// Fills the record from the list and the options (by classification) or the
// options alone (between series), then runs the dialog where one may be shown
// and either no options were given or they do not validate. False with error
// 999 when the dialog is cancelled, 80 when the record stays invalid, or the
// error an option value's evaluation left.
[[nodiscard]] bool getByStatTestOptions(ByStatTestTransfer &record, bool betweenSeries,
                                        const vstring &classifierList,
                                        std::span<const vstring> options, bool optionsGiven);

// Registers the templates "BYGROUPTEST" and "BETWEENSERIESTEST".
void installByStatTestDialogs();

} // namespace zolvin
