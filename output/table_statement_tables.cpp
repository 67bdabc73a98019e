// table_statement_tables.cpp: the tables behind the statement language's
// table declarations, cell assignments, SETCELL, SETLINE and SETCOLWIDTH.
#include "output/table_statement_tables.h"

#include "command/statement/table_statements.h"
#include "core/app/program_state.h"
#include "core/objects/program_hook.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/view_display.h"

#include <memory>

namespace zolvin {
namespace {

// Table cells are counted from 0 here; the statement language has checked
// and converted its 1-based indexes.
DenseTable *asTable(nobject &object)
{
    auto *table = dynamic_cast<DenseTable *>(&object);
    if (!table)
        setErrorWithText(errOperandType, vstring(), vstring("table"));
    return table;
}

// The cell's justification bits replaced by the statement's code; nothing
// for justifyNone.
void applyJustification(DenseTable &table, int col, int row, int justification)
{
    if (justification == justifyNone)
        return;
    cell *current = table.getCell(col, row);
    if (!current)
        return;
    int flags = current->flags() & ~(cellRightJustified | cellCentred);
    if (justification == justifyRight)
        flags |= cellRightJustified;
    else if (justification == justifyCentre)
        flags |= cellCentred;
    table.setCellFlags(col, row, flags);
}

// Closes the window of a table that a frozen copy replaces and destroys it;
// a running program gets it to destroy when the routine using it ends.
void discardReplacedTable(nobject &replaced)
{
    windowHook().closeObjectWindow(replaced);
    if (programState().programRunning)
        programHook().releaseObjectLater(&replaced);
    else
        delete &replaced;
}

// Gives the name back to a table whose place a copy failed to take, keeping
// the copy's error.
void restoreName(nobject &table, const vstring &name)
{
    GlobalErrorHolder held;
    (void)table.rename(name, false, true);
}

class SheetTables final : public TableStatementHook {
public:
    nobject *makeTable(int rows, int columns) override
    {
        if (rows < 1 || columns < 1) {
            setErrorWithText(errInvalidIndex, vstring(), vstring());
            return nullptr;
        }
        return new DenseSheet(columns, rows, 100, false);
    }

    bool resizeTable(nobject &object, int rows, int columns) override
    {
        DenseTable *table = asTable(object);
        return table && table->resize(columns, rows);
    }

    bool checkCellIndex(nobject &object, int row, int column) override
    {
        DenseTable *table = asTable(object);
        if (!table)
            return false;
        if (row < 0 || column < 0) {
            setErrorWithText(errInvalidIndex, vstring(), vstring());
            return false;
        }
        const int addColumns =
            column >= table->columnCount() ? column + 1 - table->columnCount() : 0;
        const int addRows = row >= table->rowCount() ? row + 1 - table->rowCount() : 0;
        if (addColumns > 0 || addRows > 0)
            table->insertRowsCols(addColumns, addRows, table->columnCount(), table->rowCount());
        return !errorPending();
    }

    bool cellText(nobject &object, int row, int column, vstring &text) override
    {
        DenseTable *table = asTable(object);
        if (!table || !checkCellIndex(object, row, column))
            return false;
        const cell *current = table->getCell(column, row);
        std::optional<vstring> shown = current ? current->text(false) : std::nullopt;
        text = shown ? *shown : vstring();
        return true;
    }

    bool setCellNumber(nobject &object, int row, int column, double value, double format,
                       int justification, int) override
    {
        DenseTable *table = asTable(object);
        if (!table || !checkCellIndex(object, row, column))
            return false;
        table->setNumber(column, row, value, format);
        applyJustification(*table, column, row, justification);
        return !errorPending();
    }

    bool setCellText(nobject &object, int row, int column, const vstring &text,
                     int justification) override
    {
        DenseTable *table = asTable(object);
        if (!table || !checkCellIndex(object, row, column))
            return false;
        if (!table->setText(column, row, text))
            return false;
        applyJustification(*table, column, row, justification);
        return !errorPending();
    }

    bool insertRule(nobject &object, int row) override
    {
        DenseTable *table = asTable(object);
        if (!table || !checkCellIndex(object, row, 0))
            return false;
        table->addDoubleRule(row);
        return true;
    }

    bool setColumnWidth(nobject &object, int column, int tenths) override
    {
        DenseTable *table = asTable(object);
        if (!table || !checkCellIndex(object, 0, column))
            return false;
        table->setColumnWidth(column, tenths);
        return true;
    }

    bool replaceWithFrozenCopy(nobject &target, nobject &source) override
    {
        auto *from = dynamic_cast<Table *>(&source);
        if (!from) {
            setErrorWithText(errOperandType, vstring(), vstring("table"));
            return false;
        }
        if (&target == &source)
            return true;
        auto frozen = std::make_unique<DenseSheet>(*from);
        if (errorPending())
            return false;
        // The old table leaves the workfile first, so that its name is free
        // for the copy; it goes only once the copy holds the name.
        const vstring name(target.name());
        (void)target.removeFromWorkfile();
        if (!frozen->rename(name, false, true)) {
            restoreName(target, name);
            return false;
        }
        frozen.release()->markModified();
        discardReplacedTable(target);
        return true;
    }

    bool showTable(nobject &object) override
    {
        auto *table = dynamic_cast<Table *>(&object);
        if (!table) {
            setErrorWithText(errOperandType, vstring(), vstring("table"));
            return false;
        }
        const vstring name(object.name());
        return displayView(*table, "Table: " + (name.isEmpty() ? vstring("UNTITLED") : name));
    }
};

} // namespace

void installTableStatementTables()
{
    static SheetTables tables;
    installTableStatementHook(&tables);
}

} // namespace zolvin
