// table_statements.h: what the statement evaluator asks of the tables (declaring, sizing, cells,
// rules and column widths), installed by the tables-and-output layer at start-up.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class nobject;

// Justification codes of table cells.
enum CellJustification : int {
    justifyNone = -1, // keep the cell's own
    justifyLeft = 0,
    justifyRight = 2,
    justifyCentre = 4,
};

// The tables as the statement language sees them. The statements parse and
// check their arguments (indexes 0-based here); the tables layer owns the
// objects and installs its implementation. Every operation of the defaults
// sets error 950 "is not available in this version" for "Table statements"
// and answers failure. A failure leaves the error set.
class TableStatementHook {
public:
    virtual ~TableStatementHook() = default;

    // A new unnamed table of rows x columns; null on failure.
    virtual nobject *makeTable(int rows, int columns);
    // Resizes a table to rows x columns.
    [[nodiscard]] virtual bool resizeTable(nobject &table, int rows, int columns);
    // Whether (row, column) is a cell of the table, growing the table to hold
    // a cell beyond its size; false with the index error set otherwise.
    [[nodiscard]] virtual bool checkCellIndex(nobject &table, int row, int column);
    // The text of a cell (empty for an empty cell).
    [[nodiscard]] virtual bool cellText(nobject &table, int row, int column, vstring &text);
    // Stores a number with its display format w.d; integerDigits, when not
    // negative, is also the cell's integer display setting.
    [[nodiscard]] virtual bool setCellNumber(nobject &table, int row, int column, double value,
                                             double format, int justification, int integerDigits);
    [[nodiscard]] virtual bool setCellText(nobject &table, int row, int column, const vstring &text,
                                           int justification);
    // Inserts a horizontal rule at the row and repaints an open window.
    [[nodiscard]] virtual bool insertRule(nobject &table, int row);
    // Sets a column's width in tenths of a character and repaints an open window.
    [[nodiscard]] virtual bool setColumnWidth(nobject &table, int column, int tenths);
    // Replaces the target by a frozen copy of the source (visible rows,
    // widths, font; row rules become cell rules) under the target's name.
    [[nodiscard]] virtual bool replaceWithFrozenCopy(nobject &target, nobject &source);
    // Shows the table in a text window of its own (written on standard
    // output by the terminal front end).
    [[nodiscard]] virtual bool showTable(nobject &table);
};

// The installed hook (the defaults until the tables layer installs its own).
TableStatementHook &tableStatementHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installTableStatementHook(TableStatementHook *hook);

} // namespace zolvin
