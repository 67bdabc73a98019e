// output_test_fixtures_internal.h: a table that keeps its cells, for the tests of the table view.
#pragma once

#include "output/table.h"

#include <vector>

namespace zolvin {

// A table that stores one cell of each kind per position; a position shows
// the kind last set there (text unless a number or bar was set).
class GridTable : public Table {
public:
    GridTable(int columns, int rows, int defaultWidth)
        : Table(columns, rows, defaultWidth),
          slots_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    {
    }

    cell *getCell(int col, int row) override
    {
        Slot *slot = find(col, row);
        if (!slot)
            return nullptr;
        if (slot->kind == cellKindValue)
            return &slot->number;
        if (slot->kind == cellKindBar)
            return &slot->bar;
        return &slot->text;
    }
    void setNumber(int col, int row, double value, double spec) override
    {
        if (Slot *slot = find(col, row))
            slot->kind = cellKindValue;
        Table::setNumber(col, row, value, spec);
    }
    // The bar cell at a position, which then shows it.
    graphCell *barAt(int col, int row)
    {
        Slot *slot = find(col, row);
        if (!slot)
            return nullptr;
        slot->kind = cellKindBar;
        return &slot->bar;
    }

private:
    struct Slot {
        std::int8_t kind = cellKindHeapText;
        strCell text;
        valCell number;
        graphCell bar;
    };
    Slot *find(int col, int row)
    {
        if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
            return nullptr;
        return &slots_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount()) +
                       static_cast<std::size_t>(col)];
    }

    std::vector<Slot> slots_; // row by row; the table's size never changes
};

} // namespace zolvin
