// spreadsheet.h: the live spreadsheets of matrices and series: tables that hold no cells of their
// own, read their object when a cell is asked for and write typed values back into it.
#pragma once

#include "output/table.h"

#include <vector>

namespace zolvin {

class BaseMatrix;
class nobject;
class series;
class workfile;

// Bits of a sheet's display flags byte (option byte 0 of its object).
enum SheetDisplayFlag : int {
    sheetSampleRowsOnly = 0x01, // only the observations of the current sample
    sheetEditable = 0x02,       // editing on: the grid shows an edit line
    sheetLabelsHidden = 0x04,   // the label rows are hidden
    sheetTransposed = 0x08,     // transposed (groups) or wrapped by period (series)
};

// Rows of a matrix or series sheet: row 0 the column headers, rows 1 to 20
// the object's label lines, data from row 21 on.
inline constexpr int sheetFirstLabelRow = 1;
inline constexpr int sheetLabelRowCount = 20;
inline constexpr int sheetFirstDataRow = 21;

// A table bound to a data object: each cell is built from the object when
// asked for, and an edit writes into the object. The sheet never owns its
// object unless told to (a temporary made for the view); the pane that shows
// it owns the sheet. Its display state lives in the object's option byte 0,
// so that it survives with the object.
class SpreadSheet : public Table {
public:
    // A sheet of columns x rows over the object (may be null) in the
    // workfile (the current one when null), every column columnWidth tenths
    // of a character; the table's sample is the workfile's current sample.
    // Reads the display flags byte from the object. Nothing beyond the base
    // while an error is pending.
    SpreadSheet(nobject *object, int columns, int rows, workfile *wf, bool ownsObject,
                int columnWidth);
    ~SpreadSheet() override;
    SpreadSheet(const SpreadSheet &) = delete;
    SpreadSheet &operator=(const SpreadSheet &) = delete;

    // The title, preceded by the prefix of the display transformation
    // ("Difference ", "Year Difference ", "% Change ", "% Change (Annual
    // Rate) ", "Year % Change ") when it is not 0.
    const vstring &title() const override;
    // Toggles the transposed layout and writes the display flags.
    void transpose() override;
    // Writes the display flags byte into the object's option byte 0 and
    // answers it; 0 without an object.
    int saveDisplaySettings() override;

    // Resizes the table; unless both counts are 0 the column formats follow
    // (kept by index, new ones repeating the last old one).
    void resize(int columns, int rows, int columnWidth);
    // The number format of a column as w.d (-9.0: best fit in 9 characters);
    // the last format outside the columns.
    double columnFormat(int col) const;
    void setColumnFormat(int col, double format);
    int displayTransform() const { return displayTransform_; }
    // Codes 0 to 5 of the display units; others change nothing.
    void setDisplayTransform(int code);
    bool isTransposed() const { return transposed_; }
    nobject *boundObject() const { return object_; }
    workfile *boundWorkfile() const { return workfile_; }

    // Runs the "InsDel" dialog at an observation index: OK inserts (NA at the
    // date typed, later values one down, the last lost) or deletes (later
    // values one up, NA at the end) in every series of the object, each
    // distinct series once. A date that does not parse shows its error and
    // changes nothing; a date outside the range does nothing. False when
    // nothing was moved.
    bool runInsertDeleteDialog(int observation);

protected:
    // The prototype matrix cell pointed at element (row, column) of the
    // object's matrix with the format of the table column; null without one.
    cell *matrixElementCell(int row, int column, int tableColumn);
    // The same over another matrix (null: none).
    cell *matrixElementCell(BaseMatrix *matrix, int row, int column, int tableColumn);
    // The sheet forgets its object (a subclass that owns and destroys it first).
    void forgetObject();
    void setTransposed(bool on) { transposed_ = on; }
    BaseMatrix *matrixInterface() const { return matrix_; }
    // Whether the destructor drops the object's dependent view with its
    // sources (a subclass that lets go of the view itself clears it).
    void setDropsDependencyView(bool on) { dropsDependencyView_ = on; }

private:
    workfile *workfile_;                // the workfile shown; not owned
    nobject *object_;                   // the data object; owned only with ownsObject_
    BaseMatrix *matrix_;                // the object's matrix interface; null for none
    matCell matrixCell_;                // prototype of data cells
    std::vector<double> columnFormats_; // column count + 7 entries, w.d
    bool transposed_ = false;
    bool ownsObject_;
    bool dropsDependencyView_ = true;
    int displayTransform_ = 0;   // display-unit code 0 to 5
    mutable vstring shownTitle_; // the title with its prefix, rebuilt by `title`
};

// The sheet of a matrix, vector or sym: columns "C1", "C2", ..., rows "R1",
// "R2", ..., the label lines in rows 1 to 20 (hidden when the flags say so,
// else up to the last non-empty one and one empty row for typing).
class MatrixTable : public SpreadSheet {
public:
    MatrixTable(nobject *object, workfile *wf, int columnWidth);

    cell *getCell(int col, int row) override;
    // The text form and the frozen copy leave the label rows out: they are
    // for the screen, where a label line is typed (the first one is the time
    // of the last change, which a printed listing of values does not need).
    vstring textForm(bool forDisplay) override;
    nobject *freezeCopy() override;
    // Prints without the label rows, as the text form shows the matrix.
    using Table::print;
    void print(const vstring &title, bool ask, platform::Window *parent) override;
    // Row 0 and column 0 refuse it; a label row sets the label line, a data
    // cell takes the lenient number of the text. The object is marked modified.
    bool setCString(int col, int row, const char *text) override;
    bool setText(int col, int row, const vstring &text) override;

    // Follows a matrix that changed its shape (resized to its columns + 1 and
    // rows + 21, the label rows laid out again) and clears `modifiedFlag`;
    // answers whether the pane must lay the sheet out again.
    bool refresh(ObjectPane *pane) override;
    // Shows the label lines up to the last non-empty one plus one empty row.
    void openLabelRows();
    // Hides rows 1 to 20.
    virtual void hideLabelRows();

protected:
    // The label cell of rows 1 to 20; read-only in column 0 and row 1.
    cell *labelCell(int col, int row);
    // Writes a label line from row 1 to 20 and lays out the label rows again.
    void setLabelText(int row, const vstring &text);
};

// The sheet of a series: a single column of observations, or the
// observations wrapped by period (quarters, months, years of five) in the
// transposed layout. Values shown and typed in the sheet's display units.
class SeriesSpreadSheet : public MatrixTable {
public:
    SeriesSpreadSheet(series &values, workfile *wf);

    int viewMenuIndex() const override; // 17
    cell *getCell(int col, int row) override;
    // A user series takes the number of the text, through the display units,
    // at the cell's observation; label rows as the matrix sheet.
    bool setCString(int col, int row, const char *text) override;
    bool setText(int col, int row, const vstring &text) override;
    // Lays out the label rows again and, when only the sample's rows are
    // shown, hides the rows of the current sample again; clears
    // `modifiedFlag`. Answers whether the shown rows changed.
    bool refresh(ObjectPane *pane) override;
    // Unwraps first; then the rows of observations outside the sample are hidden.
    void hideRowsOutsideSample() override;
    void showAllRows() override;
    // Wrapped to single column and back.
    void transpose() override;
    bool isLive() const override; // `sampleRowsOnly`
    // The insert/delete dialog at the observation of the current cell.
    void adjustCurrentCell(int &col, int &row) override;

    // The observation a data cell shows; -1 for another cell.
    int cellObservation(int col, int row) const;
    int offset() const { return offset_; }
    int firstHeaderNumber() const { return firstHeaderNumber_; }

private:
    void useSingleColumn();
    void useWrapped();
    int observationCount() const;

    series &values_;
    int offset_ = 0;              // empty cells before the first observation when wrapped
    int firstHeaderNumber_ = 1;   // number over data column 1 when wrapped
    int currentObservation_ = -1; // observation of the cell last built
};

} // namespace zolvin
