// xtab_options.h: `XTabTransfer`, the options of a one-way or N-way tabulation (option words,
// validation, layout), and `XTabDialog`, the dialog that edits them.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <span>
#include <string>
#include <vector>

namespace zolvin {

class MeshLayoutFormat;

// The options of one tabulation run and the record of its dialog, fields in
// the order the dialog makes its controls. Flags are 0 or 1; the numeric
// texts are kept as typed (any length) and evaluated when used.
struct XTabTransfer {
    int count = 1;                         // 1515 the counts
    int overallPercent = 0;                // 1516 "Overall %" (the dialog alone sets it)
    int tablePercent = 1;                  // 1517 "Table %"; the one-way percentages
    int rowPercent = 0;                    // 1518 "Row %"
    int columnPercent = 0;                 // 1519 "Column %"
    int overallExpected = 0;               // 1520 "Expected (Overall)"
    int tableExpected = 0;                 // 1521 "Expected (Table)"
    int tests = 0;                         // 1522 "Chi-square tests"
    int naAsCategory = 0;                  // 1523 "Treat NA as category"
    int groupByValues = 1;                 // 1524 bin when there are more distinct values than ...
    std::string maxDistinctValues = "100"; // 1525
    int groupByAverage = 1;                // 1526 bin when the average count is below ...
    std::string minAverageCount = "2";     // 1527
    std::string maxBins = "5";             // 1528 "Maximum number of bins: "
    int tableForm = 0;                     // 1529 radio "&Table"
    int listForm = 1;                      // 1530 radio "&List"
    int rowMargins = 0;                    // 1531
    int columnMargins = 0;                 // 1532
    int tableMargins = 0;                  // 1533
    int subMargins = 1;                    // 1534
    int sparseLabels = 0;                  // 1535
    int cumulatives = 1;                   // 1536

    // The defaults of a one-way run (series) and of an N-way run (group).
    static XTabTransfer oneWayDefaults();
    static XTabTransfer crossDefaults();

    // Applies the option words of the items in order (at most 20), stopping
    // as soon as an error is set: KEY=VALUE items V/VAL, A/AVG, B/BINS, and
    // the words that set or clear flags. Unknown words and keys are ignored.
    void parseOptions(std::span<const vstring> options);
    // 1 when the texts are valid; otherwise 0 with a message on the status
    // line for each bad text, which is reset to its default. 0 at once while
    // an error is pending.
    [[nodiscard]] bool validate();
    // The set flags among count and the percent and expected flags.
    int statisticCount() const;
    // Copies the layout fields into the format; answers the sparse-labels flag.
    int fillLayoutFormat(MeshLayoutFormat &format) const;
    // Whether a classifier of this many categories (its NA category included)
    // over this many observations goes into automatic bins: more categories
    // than the maximum distinct values, or fewer observations per category
    // than the minimum average count (an average that does not evaluate counts
    // as too few). The texts are evaluated as the option words read them,
    // errors of the evaluation dropped.
    bool needsBins(int categories, int observations) const;
    // The maximum bins text evaluated likewise, kept within 1 .. 2^22.
    int binLimit() const;
};

// Control ids of the tabulation dialog.
enum XTabControl : int {
    xtabCount = 1515,
    xtabOverallPercent = 1516,
    xtabTablePercent = 1517,
    xtabRowPercent = 1518,
    xtabColumnPercent = 1519,
    xtabOverallExpected = 1520,
    xtabTableExpected = 1521,
    xtabTests = 1522,
    xtabNaAsCategory = 1523,
    xtabGroupByValues = 1524,
    xtabMaxDistinctValues = 1525,
    xtabGroupByAverage = 1526,
    xtabMinAverageCount = 1527,
    xtabMaxBins = 1528,
    xtabTableForm = 1529,
    xtabListForm = 1530,
    xtabRowMargins = 1531,
    xtabColumnMargins = 1532,
    xtabTableMargins = 1533,
    xtabSubMargins = 1534,
    xtabSparseLabels = 1535,
    xtabCumulatives = 1536,
};

// The modal dialog over a tabulation record, on the template "OneWayXTab"
// (caption "Tabulate Series") or "CXTab" ("Crosstabulation"). OK copies the
// controls into the record. Controls are enabled as the choices allow.
class XTabDialog final : public platform::Dialog {
public:
    XTabDialog(platform::Window *parent, const std::string &templateName, XTabTransfer &record);

    // Margins while "&Table" is checked, sub-margins and sparse labels while
    // "&List" is, each edit while its check box is, bins while either is.
    void updateControls();

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    bool isChecked(int controlId) const;
    void enable(int controlId, bool enabled);

    XTabTransfer &record_;
};

// The record of a one-way run from the command's option items (empty from a
// menu): defaults, option words, NOCT, NOPCT and NOCUM, then the dialog where
// one may be shown and the words do not already give a valid record. False
// with error 999 when the dialog is cancelled, 80 when the record stays
// invalid ("One-way crosstab options may be invalid."), or the error of an
// option value's evaluation.
// options is null from a menu, else the command's 20 option items.
[[nodiscard]] bool getOneWayTabulationOptions(XTabTransfer &record,
                                              const std::vector<vstring> *options);
// The same for an N-way run with the N-way defaults; a list form clears the
// table, row and column percents and the table expected counts.
[[nodiscard]] bool getCrossTabulationOptions(XTabTransfer &record,
                                             const std::vector<vstring> *options);

// Registers the two dialog templates.
void installTabulationDialogs();

} // namespace zolvin
