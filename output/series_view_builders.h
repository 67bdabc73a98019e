// series_view_builders.h: the views of series and groups that the output layer builds (the
// sheets, the histogram with its statistics, the statistics tables, the covariance
// and correlation sheets, the procedures menu's command texts), installed at start-up.
#pragma once

#include "output/dense_table.h"
#include "output/text_object.h"

#include <vector>

namespace zolvin {

class nobject;
class sample;
struct SeriesHistogram;

// The spreadsheet of a group until the live group sheets exist (a series
// has its live sheet, `SeriesSpreadSheet`): a table (kind 2) whose row 0
// holds "obs" and the member texts and whose other rows hold each
// observation's date text and values, over the workfile's range, or over the
// current sample when bit 0 of option byte 0 is set. A failed view of a
// group falls back to it.
class ObservationSheet : public DenseTable {
public:
    // Filled from the object; a series is one column, a group one per member.
    explicit ObservationSheet(const nobject &object);
    // Filled over the observations the sample includes (a view limited to
    // the sample of an estimation).
    ObservationSheet(const nobject &object, const sample &shown);

    bool isLive() const override; // true

private:
    void fill(const nobject &object, const sample &dates, const std::vector<int> &observations);
};

// The histogram of a series as text until graphs exist: the statistics text,
// then one line per bin with its left edge and count separated by a tab. A
// view of the data only: it cannot be frozen (error 950).
class HistogramText : public TextObject {
public:
    explicit HistogramText(const SeriesHistogram &histogram);

    nobject *freezeCopy() override; // error 950, null
};

// Fills the series' slots 0, 3 and 24 and the group's slots 0, 2, 3, 4, 8, 9,
// 15, 16, 24 and 25 of the view builders (series/series_views.h).
void installSeriesViewBuilders();

} // namespace zolvin
