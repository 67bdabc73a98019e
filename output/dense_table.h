// dense_table.h: the tables that own their cells: DenseTable (the output of every estimation and
// statistics view), ActiveDenseTable (the same following the current sample) and DenseSheet (the
// frozen table object of the workfile).
#pragma once

#include "output/table.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class objectList;

// A table owning its cells: columnCount x rowCount packed cells, row by row
// (cell (col, row) at row x columnCount + col), and the texts of its kind-1
// cells in a string store. Setters never fail for indices at or beyond the
// size: the table grows (the whole array is rebuilt, so views size their
// tables generously and hide the rows they did not fill). Negative indices
// fail silently. A cell answered by `getCell` is one of the table's
// prototypes, valid until the next `getCell`; changes to it reach the table
// only through `storeCell` or the setters.
class DenseTable : public Table {
public:
    // A table of style 1 with every cell empty (kind 0, flag byte 4). With
    // standardLayout: cell boxes, fixed left column and top row, the grid, and
    // a rule after row 0. Nothing is sized while an error is pending.
    DenseTable(int columns, int rows, int defaultWidth, bool standardLayout);
    ~DenseTable() override;

    // --- Cells ---
    // Null outside the table (no report, no growth); otherwise the prototype
    // of the cell's kind loaded from the packed cell: kind 1 the heap text,
    // 3 the number, 4 the bar, 5 the inline text; any other kind an empty
    // heap-text cell with flag byte 4, 0x14 when the stored flags have 0x10,
    // 0x0C when they have 0x08 (0x08 wins).
    cell *getCell(int col, int row) override;
    // Grows to reach the cell, then writes its flag byte whatever its kind;
    // the cell, or null for a negative index.
    cell *setCellFlags(int col, int row, int flags) override;
    // `cell::setFormat` on an existing cell, stored back (only numbers change).
    void setCellFormat(int col, int row, int code) override;
    // Texts: below 10 bytes inline, else a heap text; the cell keeps its
    // flag byte (4 for a new one) and a heap text it had is freed.
    bool setText(int col, int row, const vstring &text) override;
    bool setCString(int col, int row, const char *text) override;
    bool setTextWithFlags(int col, int row, const vstring &text, int flags) override;
    bool setCStringWithFlags(int col, int row, const char *text, int flags) override;
    // Numbers: a number cell keeps its format for spec 0, a bar cell ignores
    // the number; any other cell becomes a number of format -10 keeping its
    // flag byte.
    void setNumber(int col, int row, double value, double spec) override;
    void setNumberWithFlags(int col, int row, double value, double spec, int flags) override;

    // Grows to reach the cell and packs the cell object there (its text
    // copied into the store; the text the place held is freed); marks the
    // table modified. Nothing for a negative index.
    virtual void storeCell(int col, int row, const cell &source);
    // Keeps the overlapping top-left cells, widths and row flags; new
    // columns are 100 wide. Error 136 when either count is 0 or less, the
    // table unchanged.
    [[nodiscard]] virtual bool resize(int columns, int rows);
    // Inserts empty columns before atColumn and rows before atRow (width 100,
    // row flags 0). Nothing while an error is pending; error 4 when the new
    // array cannot be had.
    void insertRowsCols(int addColumns, int addRows, int atColumn, int atRow);
    // Removes columns from atColumn and rows from atRow, the counts clamped
    // to what is there; countedColumns keeps a larger old value.
    void deleteRowsCols(int removeColumns, int removeRows, int atColumn, int atRow);
    // Kind-1 cells.
    int countHeapTextCells() const;

    // A table filled in one go: while a fill is open, the cell setters (and `storeCell`) leave
    // out the modification mark of each cell, and the table is marked modified once, when the
    // outermost fill closes after a write. What the cells hold is the same either way.
    class Fill {
    public:
        explicit Fill(DenseTable &table);
        ~Fill();
        Fill(const Fill &) = delete;
        Fill &operator=(const Fill &) = delete;

    private:
        DenseTable &table_; // outlives the fill
    };

    // --- The packed form (records and filters) ---
    std::span<const PackedTableCell> packedCells() const { return cells_; }
    const CellStringStore &strings() const { return strings_; }

protected:
    // Grows the table to hold (col, row): true when the cell exists afterwards.
    bool reach(int col, int row);
    // Takes over a packed cell array of exactly columnCount x rowCount cells
    // and the store its kind-1 cells index (the record reader).
    void adoptCells(std::vector<PackedTableCell> cells, CellStringStore strings);
    PackedTableCell &packedAt(int col, int row);
    // `storeCell` at a place the table holds, without marking the table
    // modified: for a table filled in one go, marked once at the end.
    void packCell(int col, int row, const cell &source);

private:
    // The prototype to fill with a text of the length, carrying the flag
    // byte of the cell there.
    cell &prepareTextCell(int col, int row, int length);
    // The flag byte `getCell` shows for the cell (that of a centred empty cell
    // outside the table), read without loading the cell.
    std::uint8_t flagsToKeep(int col, int row);
    // The prototype to fill with a number (see `setNumber`).
    cell &prepareNumberCell(int col, int row);
    // Writes a text longer than the inline field at a place the table holds, straight into the
    // store with the flag byte (what a text cell with that text and flags would pack), and marks
    // the write.
    void storeHeapText(int col, int row, const vstring &text, std::uint8_t flags);
    // Marks the table modified after a cell's write (once at the end of an open fill).
    void markCellWritten();
    // Rebuilds the array as columns x rows; old column c goes to
    // columnMap[c] and old row r to rowMap[r] (-1: dropped, its text freed).
    // Inserted places are empty; widths and flags move with their column and row.
    void rebuild(int columns, int rows, const std::vector<int> &columnMap,
                 const std::vector<int> &rowMap);
    // An empty packed cell with the flag byte `getCell` gives the cell.
    static PackedTableCell emptyLike(const PackedTableCell &packed);

    std::vector<PackedTableCell> cells_; // columnCount x rowCount, row by row
    int openFills_ = 0;                  // fills open on the table
    bool unmarkedWrite_ = false;         // a cell written in a fill, the table not yet marked
    CellStringStore strings_;            // the texts of the kind-1 cells
    strCell strCell_;                    // prototype heap text
    inlineCell inlineCell_;              // prototype inline text
    valCell valCell_;                    // prototype number
    graphCell graphCell_;                // prototype bar
};

// A dense table that follows the workfile's current sample.
class ActiveDenseTable : public DenseTable {
public:
    ActiveDenseTable(int columns, int rows, int defaultWidth, bool standardLayout);

    bool isLive() const override; // true
};

// The frozen table object: an independent copy of a table's printed rows
// (FREEZE), the two-column sheet of an object list, or a table read from a
// workfile record (type 29). The workfile owns a named sheet.
// Where the grid pane left a sheet: kept between two panes, never stored.
struct SheetPaneState {
    int selFirstColumn = -1; // the selected block, inclusive; -1 none
    int selLastColumn = -1;
    int currentColumn = -1; // the current cell; -1 none
    int selFirstRow = -1;   // display rows
    int selLastRow = -1;
    int currentRow = -1;
    int scrollX = 0; // the scroller's positions
    int scrollY = 0;
    bool selectionShown = false;
};

class DenseSheet : public DenseTable {
public:
    // An empty sheet.
    DenseSheet(int columns, int rows, int defaultWidth, bool standardLayout);
    // The frozen copy of the table's rows shown for printing, from its first
    // shown row: double-rule rows become rows of cells with flag 0x08 (row
    // flags 0x01, 0x04, 0x40 and 0x80 are not kept); the rule after a row
    // becomes a rule row of the sheet; widths, counted columns, row-label
    // column, title and font are carried. Editable when bit 0x2 of the
    // settings value "Dense Table" is set. A pending error stops the filling.
    explicit DenseSheet(Table &source);
    // The sheet of an object list: per object a row of a blank and its name,
    // and its description (at most 80 characters, control characters as two
    // blanks); column 0 20 characters wide, column 1 70.
    explicit DenseSheet(const objectList &objects);

    // A text that reads as a number (or NA) becomes a number cell of the
    // lenient value, keeping a number cell's format; any other a text cell.
    bool setCString(int col, int row, const char *text) override;
    // ORs flag 0x08 into every cell of the row, growing to reach it; the row
    // flag word is not touched.
    void addDoubleRule(int row) override;
    // The pane always redraws.
    bool refresh(ObjectPane *pane) override;
    // Trims the empty edges (marking the sheet modified when it shrank), then prints.
    void print(const vstring &title, bool ask, platform::Window *parent) override;
    using Table::print;

    // Drops empty columns from the right and rows from the bottom (a cell
    // with content or flag 0x08 is not empty), keeping at least 1 x 1; true
    // when the sheet shrank.
    bool trimEmptyEdges();
    // Sets every field a record reader or constructor gives a sheet.
    void setSheetFields();

    // The record reader's access to the cells (see `DenseTable::adoptCells`).
    void takeCells(std::vector<PackedTableCell> cells, CellStringStore strings)
    {
        adoptCells(std::move(cells), std::move(strings));
    }
    // The style code a record gives the sheet.
    void setStoredKindCode(int code) { setKindCode(code); }
    // The grid pane's state between two panes on the sheet.
    SheetPaneState &paneState() { return paneState_; }

private:
    // Copies the rows of the frozen copy.
    void copyRowsOf(Table &source);
    // Copies one cell of the source into the sheet.
    void copyCell(Table &source, int col, int sourceRow, int row);
    // ORs 0x08 into every cell of the row.
    void markRuleRow(int row);

    bool copiedCells_ = false; // the frozen copy took a cell of its source
    SheetPaneState paneState_; // not copied by freezing, not stored
};

} // namespace zolvin
