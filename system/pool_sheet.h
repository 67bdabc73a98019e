// pool_sheet.h: `PanelSpreadSheet`, the live sheet of a pool's series stacked by cross section or
// by date.
#pragma once

#include "output/spreadsheet.h"

#include <vector>

namespace zolvin {

class PanelList;

// One column per name of a pool series list (column 0 the labels) and one
// row per cross section and observation shown. Stacked by cross section
// (the plain layout) row r >= 1 is position c = r - 1 of cross section
// c div n at the c mod n-th observation shown (n observations shown per
// cross section); stacked by date (transposed) it is cross section c mod k
// at the c div k-th observation (k cross sections). Rows are labelled by
// the identifier, "-" and the date. Cells are read from the series when
// asked for; a number typed into a data cell goes into that cross
// section's series. The sheet owns its list and is its dependent view; the
// layout flags go to the pool as well, which hands them to the next list.
class PanelSpreadSheet : public SpreadSheet {
public:
    // A sheet over the expanded list (owned from here on) in the workfile
    // (the current one when null). Nothing beyond the base while an error is
    // pending.
    PanelSpreadSheet(PanelList &list, workfile *wf);
    ~PanelSpreadSheet() override;

    cell *getCell(int col, int row) override;
    // A data cell takes the lenient number of the text (NA without digits)
    // at its observation and cross section; labels and headers change nothing.
    bool setCString(int col, int row, const char *text) override;
    bool setText(int col, int row, const vstring &text) override;
    // Only the included observations of the workfile's current sample, or
    // every observation of its range, for each cross section.
    void hideRowsOutsideSample() override;
    void showAllRows() override;
    // The list's flags, copied into the pool's option byte 0.
    int saveDisplaySettings() override;
    bool isLive() const override; // `sampleRowsOnly`

    PanelList &list() const { return list_; }
    int observationCount() const { return observationCount_; }
    int observationsShown() const { return observationsShown_; }
    // The cross section and workfile observation of a table row (from 1);
    // false outside the data rows.
    bool rowPosition(int row, int &crossSection, int &observation) const;

private:
    void applyRowCount();

    PanelList &list_;
    int observationCount_ = 0;        // the workfile's observation count
    int observationsShown_ = 0;       // observations shown per cross section
    std::vector<int> observationMap_; // entry q: the observation at position q
};

} // namespace zolvin
