// group_spreadsheet.h: the live spreadsheets of groups (editable, with a spare column that makes
// new series) and the display-only group sheet that views of other objects show.
#pragma once

#include "output/spreadsheet.h"

#include <string_view>
#include <vector>

namespace zolvin {

class sample;
class series_list;

// The sheet of a group: the members side by side over the observations,
// column 0 the dates and row 0 the member texts, and one spare column (a
// row when transposed) after the last member where typing makes a new
// series SER01, SER02, ... Cells are read from the members when asked for;
// a typed value goes into the member series at its lag, a text typed over a
// member's name replaces the member or renames its series. The sheet is the
// group's current dependent view, so that the group's changes reach its
// window. It owns the group only when told to (a temporary group).
class GroupSpreadSheet : public SpreadSheet {
public:
    // A sheet over the group in the workfile (the current one when null);
    // ownsGroup makes the sheet destroy the group and forces the plain
    // layout. Nothing beyond the base while an error is pending.
    GroupSpreadSheet(series_list &group, workfile *wf, bool ownsGroup);
    ~GroupSpreadSheet() override;

    int viewMenuIndex() const override; // 16
    cell *getCell(int col, int row) override;
    // The group edit (`editCell`) at a cell of the table; false outside it.
    bool setCString(int col, int row, const char *text) override;
    // The spare slot is left out of the printed, text and frozen forms.
    using Table::print;
    void print(const vstring &title, bool ask, platform::Window *parent) override;
    vstring textForm(bool forDisplay) override;
    nobject *freezeCopy() override;
    // Only the included observations of the workfile's current sample, in
    // order, or every observation of its range.
    void hideRowsOutsideSample() override;
    void showAllRows() override;
    void reapplyRowFilter() override;
    bool isLive() const override; // `sampleRowsOnly`
    // Lays the sheet out again for the current sample, members and
    // transposition; clears `modifiedFlag`. Answers whether the shape
    // differs from what the pane shows.
    bool refresh(ObjectPane *pane) override;
    // Above 50 new series asks "The Paste operation you have requested will
    // create N new series." and answers whether to go on.
    bool allowsPaste(int col, int row, std::string_view text) override;
    // The insert/delete dialog at the observation of the current cell;
    // every member is marked modified.
    void adjustCurrentCell(int &col, int &row) override;

    // Shows exactly the included observations of the sample (views of
    // other objects limited to an estimation sample).
    void selectObservations(const sample &shown);
    // The edit at data position p (0: the name header) of member i (the
    // member count: the spare slot). See the class comment; an index beyond
    // the spare slot does nothing.
    void editCell(int col, int row, int position, int member, const char *text);
    // Redraws after a value edit of member i: every view of its series when
    // a nearby member shows or depends on it, else only the group's window.
    void refreshAfterEdit(int member);

    series_list &group() const { return group_; }
    // The workfile observation at data position p (from 1); -1 outside.
    int observationAt(int position) const;
    // The workfile's observation count when the sheet was made (a sheet of
    // another count is made anew rather than refreshed).
    int madeForObservations() const { return madeForObservations_; }
    // Data positions shown (observations).
    int positionsShown() const { return static_cast<int>(observationMap_.size()) - 1; }

private:
    // The (position, member slot) of a table cell by the layout.
    void splitCell(int col, int row, int &position, int &slot) const;
    // Columns and rows of the layout for the current counts.
    int layoutColumns() const;
    int layoutRows() const;
    // Resizes to the layout; with fresh the widths start anew.
    void applyLayout(bool fresh);
    // Fills the observation map from the sample's included observations.
    void mapIncluded(const sample &shown);
    void headerEdit(int member, const vstring &typed);
    // The spare slot gets a new series; false (error shown) on failure.
    bool addSpareSeries();

    series_list &group_;
    std::vector<int> observationMap_; // entry p >= 1: the observation at data position p
    bool laidOutTransposed_ = false;  // the transposition the layout was made for
    int madeForObservations_ = 0;     // the workfile's observation count at construction
};

// The group sheet in a view of another object (a VAR's series, an
// equation's regressors): the same sheet, which does not follow the sample.
class GroupDisplaySheet : public GroupSpreadSheet {
public:
    GroupDisplaySheet(series_list &group, workfile *wf, bool ownsGroup);

    bool isLive() const override; // false
};

} // namespace zolvin
