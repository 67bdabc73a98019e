// table_editing.cpp: the table's editing dialogs at work: column widths, number format,
// justification, insertion and deletion, and horizontal lines.
#include "core/text/error_state.h"
#include "output/cell_address.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "output/table_edit_dialogs.h"
#include "output/table_view_codes.h"
#include "output/table_window_hook.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace zolvin {

namespace {

// Fills the table dialogs from the selected block and applies their answers. The view code picks
// an editor; the editor prepares a record, the dialog changes that record in place, and a result
// of 1 lets the editor go on. Changed cells are stored back, the table is marked modified and the
// editor returns the table itself; null stands for a cancelled dialog, refused input or an error.
// Format, justification and line edits count rows as shown on screen, so hidden rows are passed
// over, while insertion and deletion use the row numbers as given.
constexpr int widestColumn = 200;     // characters
constexpr int widestFormat = 127;     // characters or decimals a cell's format byte holds
constexpr int fixedDecimalWidth = 12; // the width code of fixed decimals
// Both bits are cleared before a new choice is set, so a cell cannot end up right-justified and
// centred at once. Left justification is the absence of both.
constexpr int justificationBits = cellRightJustified | cellCentred;
constexpr int defaultSearchWidth = 9;   // no number cell in the block
constexpr int narrowestFixedWidth = -3; // widths from here up propose 8 characters
constexpr int proposedCharacters = 8;
constexpr int proposedDecimals = 2;

// The whole number a field holds, read leniently: blanks, a sign and digits; anything else
// ends it. No digits give 0; values past the int range saturate.
int fieldNumber(const std::string &text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    // A single sign is accepted and stepped over here; a second one ends the number, so "--5"
    // reads as 0.
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // Capping after each digit keeps the next multiplication far inside long long, however many
    // digits were typed. "12abc" gives 12 and "wide" gives 0.
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

// A changed cell back into the table; computed tables keep nothing.
void storeBack(Table &table, int col, int row, const cell &changed)
{
    // The editors change the cell that getCell gave them and then pass it here. Other table types
    // take this path too and are left as they are, without an error.
    if (auto *dense = dynamic_cast<DenseTable *>(&table))
        dense->storeCell(col, row, changed);
}

// A block of table columns and shown rows, inclusive.
struct Block {
    // Columns are table columns, but rows are positions among the shown rows, counted from 0. With
    // row 2 hidden, position 2 is table row 3.
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
};

// Visits every cell of the block on the rows shown on screen, row by row.
template <typename Visit> void forEachShownCell(Table &table, const Block &block, Visit visit)
{
    // The seek also sets the place from which nextVisibleRow goes on, so a visitor must not move
    // the table's row position. The visitor receives the real table row, not the shown position.
    int row = table.seekVisibleRow(block.firstRow, purposeScreen);
    for (int shown = block.firstRow; shown <= block.lastRow; ++shown) {
        // The last row of a block may be a count of all rows. In a table of 4 rows with one
        // hidden, positions 0 to 3 find three rows and the walk ends here.
        if (row < 0 || row >= table.rowCount())
            return;
        for (int col = block.firstColumn; col <= block.lastColumn; ++col)
            visit(col, row);
        row = table.nextVisibleRow(purposeScreen);
    }
}

// The justification radios as the flag bits they stand for; -1 for "No change".
int chosenJustification(const NumbFormatDialogData &data)
{
    // Left is a real answer with the value 0, which is why "No change" needs a negative value and
    // callers compare with 0 instead of testing for truth.
    if (data.right)
        return cellRightJustified;
    if (data.left)
        return 0;
    if (data.centre)
        return cellCentred;
    return -1;
}

// The number-format record before the dialog opens: the block's corners and the format of its
// first number cell with a width.
NumbFormatDialogData numberFormatRecord(Table &table, const TableBlock &selection)
{
    NumbFormatDialogData data;
    Block block;
    // Without a selection the block keeps its zeros, so the search below looks at cell A1 alone,
    // although the dialog offers all cells.
    if (selection.isEmpty()) {
        data.allCells = 1;
        data.upperLeft = data.lowerRight = "A1";
    } else {
        data.selectedCells = 1;
        data.upperLeft = cellAddress(selection.firstColumn, selection.firstRow);
        data.lowerRight = cellAddress(selection.lastColumn, selection.lastRow);
        block = {selection.firstColumn, selection.firstRow, selection.lastColumn,
                 selection.lastRow};
    }
    int width = defaultSearchWidth;
    int decimals = 0;
    bool found = false;
    forEachShownCell(table, block, [&](int col, int row) {
        // The walk has no early exit; the flag makes the remaining visits do nothing, so that the
        // first match in row order wins.
        if (found)
            return;
        const auto *number = dynamic_cast<const numCell *>(table.getCell(col, row));
        if (number && number->kind() == cellKindValue && number->width() != 0) {
            width = number->width();
            decimals = number->decimals();
            found = true;
        }
    });
    // The sign of the width code carries the mode: negative means fixed characters, positive means
    // fixed decimal.
    data.fixedCharacters = width < 0 ? 1 : 0;
    data.fixedDecimal = width < 0 ? 0 : 1;
    // -10 proposes 10 and -4 proposes 4, while -3, -2 and the positive codes propose 8.
    data.characters = std::to_string(width < narrowestFixedWidth ? -width : proposedCharacters);
    // A fixed-character cell with 0 decimals is offered 2, as is a negative count. Width 12 with 0
    // decimals still offers 0.
    data.decimals =
        std::to_string(decimals < 0 || (width < 0 && decimals == 0) ? proposedDecimals : decimals);
    // With this preset, OK on an untouched dialog leaves the cells' justification alone.
    data.noChange = 1;
    return data;
}

// The block the number-format record names after OK: every cell, or the two addresses in order,
// capped at the last column and row.
Block numberFormatBlock(Table &table, const NumbFormatDialogData &data)
{
    const int lastColumn = table.columnCount() - 1;
    const int lastRow = table.rowCount() - 1;
    if (data.allCells)
        return {0, 0, lastColumn, lastRow};
    // The corners may be given in either order: C3 and A1 give columns 0 to 2 and rows 0 to 2. If
    // both lie past the last column or row, first exceeds last and no cell is visited.
    const CellPosition a = parseCellAddress(data.upperLeft);
    const CellPosition b = parseCellAddress(data.lowerRight);
    return {std::min(a.column, b.column), std::min(a.row, b.row),
            std::min(std::max(a.column, b.column), lastColumn),
            std::min(std::max(a.row, b.row), lastRow)};
}

} // namespace

// Passes on the editor's result, so the caller can tell an applied edit from a dismissed one. An
// unknown code opens nothing and gives null.
Table *Table::runEditingDialog(int viewCode)
{
    switch (viewCode) {
    case tableColumnWidthDialog:
        return editColumnWidths();
    case tableNumberFormatDialog:
        return editNumberFormat();
    case tableJustificationDialog:
        return editJustification();
    case tableInsertDeleteDialog:
        return insertOrDelete();
    case tableLinesDialog:
        return editLines();
    default:
        return nullptr;
    }
}

Table *Table::editColumnWidths()
{
    // At least one column must exist, because the offered width is read from a column index capped
    // at columnCount() - 1.
    if (errorPending() || columnCount() <= 0)
        return nullptr;
    const TableBlock selection = tableWindowHook().selectedBlock(*this);
    ColumnWidthDialogData data;
    data.firstColumn = columnLetters(selection.firstColumn);
    data.lastColumn = columnLetters(selection.isEmpty() ? 0 : selection.lastColumn);
    const int shownColumn = selection.isEmpty() ? 0 : selection.firstColumn;
    // Widths are stored in tenths of a character and the fraction is dropped for the dialog: 137
    // is offered as 13.
    data.width = std::to_string(columnWidth(std::min(shownColumn, columnCount() - 1)) / 10);
    data.allColumns = selection.isEmpty() ? 1 : 0;
    data.selected = selection.isEmpty() ? 0 : 1;
    if (runColumnWidthDialog(data) != 1)
        return nullptr;
    int first = parseColumn(data.firstColumn);
    int last = parseColumn(data.lastColumn);
    // The "all" choice overrides the letters, whatever was typed in them.
    if (data.allColumns) {
        first = 0;
        last = columnCount() - 1;
    }
    const int width = fieldNumber(data.width);
    // The checks come before the first change, so a refused answer leaves all widths as they were.
    // In a table of 5 columns, F parses to 5 and is refused; text without digits gives width 0 and
    // is refused too.
    if (first > last || last >= columnCount() || width < 1 || width > widestColumn)
        return nullptr;
    for (int col = first; col <= last; ++col)
        setColumnWidth(col, width * 10);
    markModified();
    return this;
}

Table *Table::editNumberFormat()
{
    if (errorPending())
        return nullptr;
    NumbFormatDialogData data = numberFormatRecord(*this, tableWindowHook().selectedBlock(*this));
    // The second argument tells the two uses of this record apart: false for the number format,
    // true for justification alone.
    if (runNumbFormatDialog(data, false) != 1)
        return nullptr;
    // Both numbers are checked below whichever mode is chosen, so a bad character count refuses a
    // fixed-decimal answer as well.
    const int characters = fieldNumber(data.characters);
    const int decimals = fieldNumber(data.decimals);
    // The format bytes are signed bytes: larger numbers would wrap round.
    if (characters <= 0 || decimals < 0 || characters > widestFormat || decimals > widestFormat)
        return nullptr;
    // 6 fixed characters become the code -6, the same sign rule that numberFormatRecord reads back
    // when the dialog next opens.
    const int widthCode = data.fixedCharacters ? -characters : fixedDecimalWidth;
    const int justification = chosenJustification(data);
    forEachShownCell(*this, numberFormatBlock(*this, data), [&](int col, int row) {
        auto *number = dynamic_cast<numCell *>(getCell(col, row));
        // Text and empty cells inside the block are passed over, so a mixed block can be formatted
        // in one go.
        if (!number || number->kind() != cellKindValue)
            return;
        number->setFormatBytes(static_cast<std::int8_t>(widthCode),
                               static_cast<std::int8_t>(decimals));
        // Only the justification bits change: rules, underline and read-only stay.
        if (justification >= 0)
            number->setFlags(
                static_cast<std::uint8_t>((number->flags() & ~justificationBits) | justification));
        storeBack(*this, col, row, *number);
    });
    markModified();
    return this;
}

Table *Table::editJustification()
{
    if (errorPending())
        return nullptr;
    NumbFormatDialogData data = numberFormatRecord(*this, tableWindowHook().selectedBlock(*this));
    if (runNumbFormatDialog(data, true) != 1)
        return nullptr;
    const int justification = chosenJustification(data);
    // Justification is all this dialog sets, so "No change" ends here without marking the table
    // modified. The number format editor goes on in that case, since it still has a width and
    // decimals to apply.
    if (justification < 0)
        return nullptr;
    forEachShownCell(*this, numberFormatBlock(*this, data), [&](int col, int row) {
        cell *target = getCell(col, row);
        if (!target)
            return;
        target->setFlags(
            static_cast<std::uint8_t>((target->flags() & ~justificationBits) | justification));
        storeBack(*this, col, row, *target);
    });
    markModified();
    return this;
}

Table *Table::insertOrDelete()
{
    // Inserting and deleting need a DenseTable; for other tables the dialog does not open at all.
    auto *dense = dynamic_cast<DenseTable *>(this);
    if (errorPending() || !dense)
        return nullptr;
    const TableBlock selection = tableWindowHook().selectedBlock(*this);
    DInsDelDialogData data;
    data.insert = 1;
    data.columns = 1;
    data.firstCell = cellAddress(selection.firstColumn, selection.firstRow);
    // This field has two meanings: a count when inserting, a cell address when deleting. lastCell
    // is supplied for the dialog and is not read after OK.
    data.second = "1";
    data.lastCell = cellAddress(selection.lastColumn, selection.lastRow);
    if (runDInsDelDialog(data) != 1)
        return nullptr;
    const CellPosition at = parseCellAddress(data.firstCell);
    if (data.insert) {
        const int count = fieldNumber(data.second);
        if (count <= 0)
            return nullptr;
        // The arguments are column count, row count, first column and first row; the pair for the
        // direction not in use is passed as 0.
        if (data.columns)
            dense->insertRowsCols(count, 0, at.column, 0);
        else
            dense->insertRowsCols(0, count, 0, at.row);
    } else {
        // The range runs between the two addresses, whichever the user named first.
        const CellPosition to = parseCellAddress(data.second);
        // C1 to A1 gives |0 - 2| + 1 = 3 columns starting at column 0. The added 1 counts both
        // ends.
        if (data.columns)
            dense->deleteRowsCols(std::abs(to.column - at.column) + 1, 0,
                                  std::min(at.column, to.column), 0);
        else
            dense->deleteRowsCols(0, std::abs(to.row - at.row) + 1, 0, std::min(at.row, to.row));
    }
    // The insert and delete calls return nothing that is looked at here; a failure shows as a
    // pending error and must keep the table from being marked modified.
    if (errorPending())
        return nullptr;
    markModified();
    return this;
}

Table *Table::editLines()
{
    if (errorPending())
        return nullptr;
    const TableBlock selection = tableWindowHook().selectedBlock(*this);
    DLineDialogData data;
    data.add = 1;
    data.row = rowNumberText(selection.firstRow);
    data.firstColumn = columnLetters(selection.firstColumn);
    data.lastColumn = columnLetters(selection.lastColumn);
    if (runDLineDialog(data) != 1)
        return nullptr;
    // The dialog counts rows from 1. Saturated input stays in range here: the lowest value,
    // -INT_MAX, less 1 is still an int.
    const int row = fieldNumber(data.row) - 1;
    const int first = parseColumn(data.firstColumn);
    const int last = parseColumn(data.lastColumn);
    // Growth comes before any cell is touched, and the maxima keep it from shrinking the table.
    // Row 8 with columns A to F turns a 5 x 5 table into 6 columns by 8 rows; if the resize fails,
    // no rule is drawn.
    if (auto *dense = dynamic_cast<DenseTable *>(this);
        dense && row >= 0 && (last >= columnCount() || row >= rowCount())) {
        if (!dense->resize(std::max(columnCount(), last + 1), std::max(rowCount(), row + 1)))
            return nullptr;
    }
    // The number typed is a shown position, so with hidden rows above it the table row is a later
    // one.
    const int tableRow = seekVisibleRow(row, purposeScreen);
    if (tableRow < 0)
        return nullptr;
    // The second bound matters for tables that are not dense: they were not enlarged, so a last
    // column past the edge is cut off here.
    for (int col = first; col <= last && col < columnCount(); ++col) {
        cell *target = getCell(col, tableRow);
        if (!target)
            continue;
        // The other flag bits, such as justification, pass through both branches unchanged.
        const int flags =
            data.add ? target->flags() | cellDoubleRule : target->flags() & ~cellDoubleRule;
        target->setFlags(static_cast<std::uint8_t>(flags));
        storeBack(*this, col, tableRow, *target);
    }
    markModified();
    return this;
}

} // namespace zolvin
