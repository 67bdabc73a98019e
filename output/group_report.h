// group_report.h: the dated data table of a group: each member's rows over the periods and years
// of the sample, converted to the column frequencies and transformed as the group's report
// settings say.
#pragma once

#include "core/dates/basedate.h"
#include "output/spreadsheet.h"

#include <array>
#include <vector>

namespace zolvin {

class series_list;

// The group report (table kind 10): a live sheet that holds no cells. Each
// member gives up to two data rows (and an optional header row); the columns
// are the periods of one or two column frequencies (for example the quarters
// of each year, then the years). It is laid out from the group's table
// specification and the members' row specifications over the current sample
// and builds every cell when asked for. It is the group's dependent view; it
// owns the group only when told to.
class GroupReport : public SpreadSheet {
public:
    // A report of the group for the current workfile; null when laying it
    // out raised an error (error 475 for data other than annual,
    // semiannual, quarterly or monthly), which stays pending.
    static GroupReport *makeForGroup(series_list &group);

    GroupReport(series_list &group, workfile *wf, bool ownsGroup);
    ~GroupReport() override;

    // Lays the report out again from the specifications; with reloadSample
    // the sample is first taken again from the workfile.
    void layout(bool reloadSample);
    // Fills the cell cursor for a table cell: its block, entry, member,
    // label text (column 0) and the column's first observation.
    void locate(int col, int row);
    // The value of the cell at the cursor (NA when it cannot be computed).
    double columnValue() const;
    // The automatic formats of the entries, then the column widths.
    void fitNumbers();
    // The width of column 0 from the labels in the report's font; the bold
    // measure of the screen is left out for printing.
    void fitLabelColumn(bool forPrinting);

    int viewMenuIndex() const override;
    cell *getCell(int col, int row) override;
    // A label typed into column 0 becomes the member's own row label (or its
    // header text); a value typed where a column holds one level observation
    // of a user series is stored there. Other cells are read-only.
    bool setCString(int col, int row, const char *text) override;
    // The title is kept in the table specification too.
    void setTitle(const vstring &title) override;
    void setFont(const FontDescription *font) override;
    void reapplyRowFilter() override; // layout(true)
    bool isLive() const override;     // true
    // Lays the report out again; answers whether the shape changed.
    bool refresh(ObjectPane *pane) override;
    // Printed and frozen with column 0 sized for printing.
    using Table::print;
    void print(const vstring &title, bool ask, platform::Window *parent) override;
    nobject *freezeCopy() override;

    series_list &group() const { return group_; }
    int entryCount() const { return static_cast<int>(entrySeries_.size()); }
    int entryMember(int entry) const { return entrySeries_[static_cast<std::size_t>(entry)]; }
    int entryFormat(int entry) const { return entryFormat_[static_cast<std::size_t>(entry)]; }
    int entryCode(int entry) const { return entryCode_[static_cast<std::size_t>(entry)]; }
    int rowsPerBlock() const { return rowsPerBlock_; }
    int blockCode(int block) const { return blockCode_[static_cast<std::size_t>(block)]; }
    int blockFirstColumn(int block) const
    {
        return blockFirstColumn_[static_cast<std::size_t>(block)];
    }
    int blockColumns(int block) const { return blockColumns_[static_cast<std::size_t>(block)]; }
    bool hasSecondBlock() const { return hasSecondBlock_ != 0; }
    int cursorObservation() const { return cursorObservation_; }
    int cursorMember() const { return cursorMember_; }
    const vstring &labelText() const { return labelText_; }

private:
    [[nodiscard]] bool computeLayout();
    void computeEntries();
    [[nodiscard]] bool computeBlocks();
    void blockSizes();
    void buildLabel();
    cell *headerCell();
    cell *dataCell();
    // Year and period (1-based) of an observation.
    int yearOf(int obs) const;
    int periodOf(int obs) const;
    // The member's value at t shifted by its lag; NA outside its data.
    double memberAt(int member, long long t) const;
    void readSample();
    void applyFontOfSpec();

    series_list &group_;
    valCell valueCell_;            // prototype number cell of data cells
    basedate dates_;               // dates of the report's sample
    int sampleFirst_ = 0;          // first observation of the sample
    int sampleLast_ = -1;          // last observation of the sample
    int startPeriodOffset_ = 0;    // period of the first observation within its year, minus 1
    int firstYear_ = 0;            // year of the first observation
    int lastYear_ = 0;             // year of the last observation
    int periodsPerYear_ = 1;       // of the data
    int useDisplayNames_ = 1;      // labels from display names
    int hasYearRows_ = 0;          // 1: rows repeat in year blocks, each under a year row
    int yearsPerBlock_ = 1;        // years of one row block
    int rowsPerBlock_ = 0;         // table rows of one row block
    int extraBlocks_ = 0;          // row blocks after the first
    int layoutMode_ = 0;           // 0 all data, 1 last columns, 2 first columns
    int periodColumns_ = 1;        // non-annual columns in modes 1 and 2
    int columnPadding_ = 30;       // tenths of a character after the first column of a year
    std::vector<int> entrySeries_; // member per entry; -9 year row, -1 blank or end
    std::vector<int> entryFormat_; // number format per entry after the automatic choice
    std::vector<int> entryCode_;   // display code; 0x8000 second row, 0x10000 header
    int hasSecondBlock_ = 0;
    std::array<int, 2> columnsPerYear_{};   // columns of each block per year
    std::array<int, 2> obsPerColumn_{};     // observations in one column of each block
    std::array<int, 2> blockCode_{50, 50};  // frequency code of each block, 50 none
    std::array<int, 2> blockColumns_{};     // table columns of each block
    std::array<int, 2> blockFirstColumn_{}; // first table column of each block
    std::array<int, 2> blockGap_{};         // 1: each year ends with a blank column
    vstring naText_;                        // shown for a value that cannot be computed
    // The cell cursor.
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    int cursorBlock_ = -1;      // -1: the column has no block
    int cursorBlockColumn_ = 0; // column within the block
    int cursorRowBlock_ = 0;
    int cursorEntry_ = -1;
    int cursorMember_ = -1;
    vstring labelText_;         // label of column 0
    int cursorObservation_ = 0; // first observation of the column
    int cursorYear_ = 0;
    int cursorPeriod_ = 1;
    int cursorFloor_ = 0; // observations below are left out of the cell
};

// Registers the group's view 1 builder.
void installGroupReportView();

} // namespace zolvin
