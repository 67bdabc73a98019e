// mesh_layout.cpp: drawing a grid's frame (titles, names, labels, rules) and writing per-cell
// statistics in the cross-table and list forms.
#include "stats/category/mesh_layout.h"

#include "core/text/number_text.h"
#include "output/table.h"
#include "stats/category/mesh.h"

namespace zolvin {

namespace {

// Cell flag bytes of the layout.
constexpr int layoutLeft = 0;
// Each of these is a separate bit, so an alignment and its rules combine with |. layoutLeft has no
// bit and stands for the absence of the others.
constexpr int layoutRight = 0x02;
constexpr int layoutCentred = 0x04;
constexpr int layoutRuleUnder = 0x10;
constexpr int layoutRuleRight = 0x80;

// The label text of a digit, the total label at the total digit.
vstring digitLabel(const LabeledMesh &grid, int d, int digit, const vstring &totalLabel)
{
    // In margin numbering a dimension of size n has digits 0 to n, and n itself means the total.
    // In inner numbering the digit stays below n, so this test is then false.
    return digit >= grid.dimensionSize(d) ? totalLabel : grid.label(d, digit).text();
}

} // namespace

bool MeshLayoutFormat::usesListForm(const LabeledMesh &grid) const
{
    // A cross table needs dimensions 0 and 1, so a grid with fewer falls back to the list even
    // when listForm is 0.
    return listForm != 0 || grid.dimensionCount() < 2;
}

// The single source of the cross-table geometry. Sizing, frame, values and rowAfterTable all take
// their row offsets from it, so a change here moves them together. Example: 3 row categories plus
// totals, 2 statistics, one table, 2 gap rows and no extra rows give 2 header rows, 4 * 3 body
// lines less 1, and 15 rows per table.
MeshLayoutFormat::CrossShape MeshLayoutFormat::crossShape(const LabeledMesh &grid) const
{
    CrossShape shape;
    const int k = statisticsPerCell;
    const int k0 = grid.dimensionSize(0);
    const int k1 = grid.dimensionSize(1);
    const int perTable = margins ? (k0 + 1) * (k1 + 1) : k0 * k1;
    const int cells = margins ? grid.marginCellCount() : grid.cellCount();
    // An empty dimension 0 or 1 without margins makes perTable 0, and the test avoids dividing by
    // it.
    shape.tables = perTable > 0 ? cells / perTable : 0;
    shape.titleRows = shape.tables > 1 ? 4 : 0;
    // At least two header rows are kept, because the name of dimension 1 stands in the row above
    // the column labels.
    shape.headerRows = k == 0 ? 0 : std::max(k, 2);
    // With several statistics a blank line separates the categories. The one after the last
    // category is taken off again in rowsPerTable.
    shape.linesPerCategory = k > 1 ? k + 1 : k;
    shape.rowCategories = k == 0 ? 0 : (rowTotals ? k0 + 1 : k0);
    shape.rowsPerTable = shape.titleRows + shape.headerRows +
                         shape.rowCategories * shape.linesPerCategory + extraRows + gapRows -
                         (k > 1 ? 1 : 0);
    return shape;
}

int MeshLayoutFormat::rowCount(const LabeledMesh &grid) const
{
    if (usesListForm(grid)) {
        if (statisticsPerCell == 0)
            return 0;
        // The extra row is the header with the dimension and statistic names.
        return (listMargins ? grid.marginCellCount() : grid.cellCount()) + 1;
    }
    const CrossShape shape = crossShape(grid);
    // The gap belongs between tables, so the last one's is taken off.
    return shape.tables * shape.rowsPerTable - gapRows;
}

int MeshLayoutFormat::columnCount(const LabeledMesh &grid) const
{
    if (usesListForm(grid))
        return statisticsPerCell == 0 ? 0 : grid.dimensionCount() + statisticsPerCell;
    if (statisticsPerCell == 0 && extraRows == 0)
        return 0;
    // The two leading columns hold the names and the row labels.
    return grid.dimensionSize(1) + 2 + (columnTotals ? 1 : 0);
}

void MeshLayoutFormat::drawFrame(const LabeledMesh &grid, Table &table, int firstRow) const
{
    if (usesListForm(grid))
        drawListFrame(grid, table, firstRow);
    else
        drawCrossFrame(grid, table, firstRow);
}

void MeshLayoutFormat::drawListFrame(const LabeledMesh &grid, Table &table, int firstRow) const
{
    if (statisticsPerCell == 0)
        return;
    const int dimensions = grid.dimensionCount();
    // Dimensions run from right to left. Dimension 0, which changes fastest in the cell numbering,
    // stands next to the statistics, and the slowest one is leftmost.
    for (int d = 0; d < dimensions; ++d)
        table.setTextWithFlags(dimensions - 1 - d, firstRow, grid.dimensionName(d),
                               layoutCentred | layoutRuleUnder);
    const int rows = listMargins ? grid.marginCellCount() : grid.cellCount();
    for (int d = 0; d < dimensions; ++d) {
        const int size = grid.dimensionSize(d) + (listMargins ? 1 : 0);
        const int stride = listMargins ? grid.marginStride(d) : grid.stride(d);
        const int column = dimensions - 1 - d;
        for (int i = 0; i < rows; ++i) {
            // A label stays the same for stride rows. With sizes 3 and 4 and no margins, dimension
            // 1 has stride 3, so its labels appear at rows 0, 3, 6 and 9 only.
            if (labelsOnce && i % stride != 0)
                continue;
            const int digit = (i / stride) % size;
            table.setTextWithFlags(column, firstRow + 1 + i, digitLabel(grid, d, digit, totalLabel),
                                   layoutCentred);
        }
    }
    for (int c = dimensions; c < dimensions + statisticsPerCell; ++c)
        table.addFlagsToCell(c, firstRow, layoutRuleUnder);
    // Without dimensions there is no label column, and the column number below would be -1.
    if (dimensions == 0)
        return;
    for (int i = 0; i <= rows; ++i)
        table.addFlagsToCell(dimensions - 1, firstRow + i, layoutRuleRight);
}

void MeshLayoutFormat::drawCrossFrame(const LabeledMesh &grid, Table &table, int firstRow) const
{
    const int k = statisticsPerCell;
    if (k == 0 && extraRows == 0)
        return;
    const CrossShape shape = crossShape(grid);
    const int k0 = grid.dimensionSize(0);
    const int k1 = grid.dimensionSize(1);
    for (int t = 0; t < shape.tables; ++t) {
        const int blockStart = firstRow + shape.rowsPerTable * t;
        if (shape.titleRows > 0) {
            vstring condition;
            int rest = t;
            // The table number is read as digits over dimensions 2 and up, the first fastest, and
            // totals are left out of the condition. With margins and sizes 2 and 3 the radices are
            // 3 and 4: table 5 gives digits 2 (total) and 1, so only dimension 3 is named; table
            // 11 is total in both and becomes the unconditional one.
            for (int d = 2; d < grid.dimensionCount(); ++d) {
                const int size = grid.dimensionSize(d) + (margins ? 1 : 0);
                const int digit = rest % size;
                rest /= size;
                if (digit >= grid.dimensionSize(d))
                    continue;
                if (!condition.isEmpty())
                    condition += ", ";
                condition += grid.dimensionName(d) + "=" + grid.label(d, digit).text();
            }
            const vstring title =
                condition.isEmpty()
                    ? "Table " + formatInt(t + 1) + ": Unconditional table:"
                    : "Table " + formatInt(t + 1) + ": Conditional table for " + condition + ":";
            int row = blockStart;
            table.writeWrappedText(row, title);
            // Unused title rows are hidden, not removed, so every block keeps the same height and
            // blockStart stays a plain multiple.
            for (int hidden = row + 2; hidden < blockStart + shape.titleRows; ++hidden)
                table.setRowFlags(hidden, rowHidden);
        }
        const int b = blockStart + shape.titleRows;
        const int h = shape.headerRows;
        const int across = k1 + (columnTotals ? 1 : 0);
        // The name goes over the middle of the columns, but from 18 columns on it stays at the
        // first, near the left edge. With 6 columns it lands in column 5, centred; with 5 in
        // column 4, right-aligned.
        if (across / 2 > 8)
            table.setTextWithFlags(2, b + h - 2, grid.dimensionName(1), layoutRight);
        else
            table.setTextWithFlags(2 + across / 2, b + h - 2, grid.dimensionName(1),
                                   across % 2 == 1 ? layoutRight : layoutCentred);
        for (int j = 0; j < k1; ++j)
            table.setTextWithFlags(j + 2, b + h - 1, grid.label(1, j).text(),
                                   layoutRight | layoutRuleUnder);
        if (columnTotals)
            table.setTextWithFlags(k1 + 2, b + h - 1, totalLabel, layoutRight | layoutRuleUnder);
        // Gives the rule to rows without a label too, so the line is unbroken. It must run before
        // the row labels are written, since they go into the same cells.
        for (int row = shape.titleRows; row < shape.rowsPerTable - gapRows - extraRows; ++row)
            table.setCStringWithFlags(1, blockStart + row, " ", layoutRight | layoutRuleRight);
        table.setCStringWithFlags(1, b + h - 1, " ", layoutRuleRight | layoutRuleUnder);
        const int u = shape.rowCategories;
        const int lines = shape.linesPerCategory;
        // Puts the name of dimension 0 about halfway down the categories: 4 categories of 3 lines
        // give (2 - 1) * 3 + 1 = 4. An offset beyond 24 lines falls back to the first row.
        int w = ((u + 1) / 2 - 1) * lines + (u % 2 == 0 ? lines / 2 : 0);
        if (w > 24)
            w = 0;
        table.setTextWithFlags(0, b + h + w, grid.dimensionName(0), layoutLeft);
        const auto labelFlags = [&grid](int j) {
            return grid.label(0, j).isNumber() ? layoutRuleRight : layoutRuleRight | layoutCentred;
        };
        for (int j = 0; j < k0; ++j)
            table.setTextWithFlags(1, b + h + j * lines, grid.label(0, j).text(), labelFlags(j));
        // The total label takes its alignment from category 0, so it needs at least one category.
        if (rowTotals && k0 > 0)
            table.setTextWithFlags(1, b + h + k0 * lines, totalLabel, labelFlags(0));
    }
}

// All four public writers end here. The value callback is asked by index, in margin numbering if
// marginData is set and in inner numbering otherwise; this method translates between that and the
// numbering of the layout.
void MeshLayoutFormat::writeValues(const LabeledMesh &grid, Table &table, int firstRow,
                                   int statistic, double format, const vstring &name,
                                   bool marginData, const std::function<double(int)> &value) const
{
    const int k = statisticsPerCell;
    if (k == 0 || statistic >= k)
        return;
    if (usesListForm(grid)) {
        const int dimensions = grid.dimensionCount();
        table.setTextWithFlags(dimensions + statistic, firstRow, name,
                               layoutRight | layoutRuleUnder);
        if (listMargins && marginData) {
            for (int m = 0; m < grid.marginCellCount(); ++m)
                table.setNumberWithFlags(dimensions + statistic, firstRow + 1 + m, value(m), format,
                                         layoutRight);
            return;
        }
        // At least one side has no totals, so only inner cells are written. Inner data in a margin
        // list leave the total rows without a number, and margin data in an inner list are read at
        // each cell's margin number.
        for (int c = 0; c < grid.cellCount(); ++c) {
            const int row = listMargins ? grid.marginCell(c) : c;
            const double x = value(marginData ? grid.marginCell(c) : c);
            table.setNumberWithFlags(dimensions + statistic, firstRow + 1 + row, x, format,
                                     layoutRight);
        }
        return;
    }
    const CrossShape shape = crossShape(grid);
    const int k0 = grid.dimensionSize(0);
    const int k1 = grid.dimensionSize(1);
    const int lines = shape.linesPerCategory;
    const int perTable = (k0 + 1) * (k1 + 1);
    const int innerTables = k0 * k1 > 0 ? grid.cellCount() / (k0 * k1) : 0;
    // The tables the data cover: every margin table for margin data with
    // margins, else the inner tables, each drawn in its block.
    const int tables = (marginData && margins) ? shape.tables : innerTables;
    for (int t = 0; t < tables; ++t) {
        int block = t;
        // Inner data skip the blocks of total tables. With later sizes 2 and 3, inner table 2 has
        // digits 0 and 1 and belongs in block 0 + 3 * 1 = 3.
        if (margins && !(marginData && margins))
            block = grid.marginCell(k0 * k1 * t) / perTable;
        const int b = firstRow + shape.rowsPerTable * block + shape.titleRows;
        const int h = shape.headerRows;
        // The statistic names fill the last k header rows in the order of the lines below, and the
        // last name carries the rule.
        table.setTextWithFlags(0, b + h - k + statistic, name,
                               statistic == k - 1 ? layoutRuleUnder : layoutLeft);
        const int lastRow = marginData && rowTotals ? k0 : k0 - 1;
        const int lastColumn = marginData && columnTotals ? k1 : k1 - 1;
        // Without margin tables the start is looked up through the table's first inner cell, which
        // steps over the totals of the later dimensions.
        const int base = !marginData ? 0 : margins ? perTable * t : grid.marginCell(k0 * k1 * t);
        for (int j = 0; j <= lastRow; ++j)
            for (int i = 0; i <= lastColumn; ++i) {
                // Rows vary fastest, and a column of margin data is one entry longer for its
                // total. With k0 = 2, row 1 of column 2 is entry 5 of inner data and entry 7 of
                // margin data.
                const int index = marginData ? base + i * (k0 + 1) + j : k0 * k1 * t + i * k0 + j;
                table.setNumberWithFlags(i + 2, b + h + lines * j + statistic, value(index), format,
                                         layoutRight);
            }
    }
}

void MeshLayoutFormat::writeCellValues(const LabeledMesh &grid, Table &table, int firstRow,
                                       std::span<const double> inner, int statistic, double format,
                                       const vstring &name) const
{
    writeValues(grid, table, firstRow, statistic, format, name, false,
                [inner](int index) { return inner[index]; });
}

void MeshLayoutFormat::writeCellCounts(const LabeledMesh &grid, Table &table, int firstRow,
                                       std::span<const int> inner, int statistic, double format,
                                       const vstring &name) const
{
    writeValues(grid, table, firstRow, statistic, format, name, false,
                [inner](int index) { return static_cast<double>(inner[index]); });
}

void MeshLayoutFormat::writeMarginValues(const LabeledMesh &grid, Table &table, int firstRow,
                                         std::span<const double> margins, int statistic,
                                         double format, const vstring &name) const
{
    writeValues(grid, table, firstRow, statistic, format, name, true,
                [margins](int index) { return margins[index]; });
}

void MeshLayoutFormat::writeMarginCounts(const LabeledMesh &grid, Table &table, int firstRow,
                                         std::span<const int> margins, int statistic, double format,
                                         const vstring &name) const
{
    writeValues(grid, table, firstRow, statistic, format, name, true,
                [margins](int index) { return static_cast<double>(margins[index]); });
}

int MeshLayoutFormat::rowAfterTable(const LabeledMesh &grid, int t) const
{
    if (usesListForm(grid))
        return -1;
    const CrossShape shape = crossShape(grid);
    int tableNumber = t;
    // Here t counts totals as digits but the drawn tables do not, so it is renumbered from radix k
    // + 1 to radix k. With later sizes 2 and 3, t = 4 has digits 1 and 1 and becomes table 1 + 2 *
    // 1 = 3.
    if (!margins) {
        tableNumber = 0;
        int rest = t;
        int place = 1;
        for (int d = 2; d < grid.dimensionCount(); ++d) {
            const int k = grid.dimensionSize(d);
            const int digit = rest % (k + 1);
            rest /= k + 1;
            if (digit == k)
                return -1;
            tableNumber += place * digit;
            place *= k;
        }
    }
    // Backs up from the end of the block over the gap and extra rows, which gives the first of the
    // caller's extra rows if there are any.
    return shape.rowsPerTable * (tableNumber + 1) - gapRows - extraRows;
}

} // namespace zolvin
