// mesh_arithmetic_test.cpp: the inner and margin numberings, totals, expected counts and the
// table layout of a grid, against cases worked by hand.
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/dense_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// A grid of the given sizes with one entry per inner cell, in cell order.
Mesh fullGrid(const std::vector<int> &sizes)
{
    int cells = 1;
    for (int k : sizes)
        cells *= k;
    Mesh grid(cells);
    int stride = 1;
    for (int k : sizes) {
        std::vector<int> categories(cells);
        for (int c = 0; c < cells; ++c)
            categories[c] = (c / stride) % k;
        EXPECT_TRUE(grid.addCategories(categories, k));
        stride *= k;
    }
    return grid;
}

// A labelled grid with one entry per combination of values 1 .. k_d of each
// dimension, named X, Y, Z, ..., NA categories dropped.
LabeledMesh labelledGrid(const std::vector<int> &sizes)
{
    int cells = 1;
    for (int k : sizes)
        cells *= k;
    LabeledMesh grid(cells);
    int stride = 1;
    const char *names[] = {"X", "Y", "Z", "W"};
    for (std::size_t d = 0; d < sizes.size(); ++d) {
        std::vector<double> data(cells);
        for (int c = 0; c < cells; ++c)
            data[c] = (c / stride) % sizes[d] + 1;
        EXPECT_TRUE(grid.addValueCategories(data, names[d]));
        stride *= sizes[d];
    }
    grid.dropNACategories();
    return grid;
}

std::string textAt(Table &table, int col, int row)
{
    const auto text = table.cellText(col, row, false);
    return text ? text->trimmed().toStdString() : std::string();
}

TEST(MeshArithmetic, MarginNumbering)
{
    const Mesh grid = fullGrid({2, 3});
    EXPECT_EQ(grid.cellCount(), 6);
    EXPECT_EQ(grid.marginCellCount(), 12);
    EXPECT_EQ(grid.marginCell(5), 7); // (1, 2): 1 + 3 * 2
    const DimensionFlags none{0, 0};
    EXPECT_EQ(grid.totalOutMarginCell(none, 0), 11); // the grand total
    EXPECT_EQ(grid.totalOutMarginCell(DimensionFlags{1, 0}, 7), 10);
    EXPECT_EQ(grid.intersectMarginCells(2 + 3 * 1, 1 + 3 * 3), 1 + 3 * 1); // (T, 1) and (1, T)
    EXPECT_EQ(grid.intersectMarginCells(0, 1), -1);
    EXPECT_EQ(grid.projectCell(DimensionFlags{0, 1}, 5), 2);
    EXPECT_EQ(grid.subCellToMarginCell(DimensionFlags{0, 1}, 2), 2 + 3 * 2);
    std::vector<short> covered;
    grid.cellsInMarginCell(covered, 2 + 3 * 1); // row total of column 1: cells 2 and 3
    EXPECT_EQ(covered, (std::vector<short>{0, 0, 1, 1, 0, 0}));
}

TEST(MeshArithmetic, SumsOfMarginsSkipNA)
{
    // Inner cells (0,0), (1,0), (0,1), (1,1) hold 1, 2, 3, NA.
    const Mesh grid = fullGrid({2, 2});
    std::vector<double> margins(9, 0.0);
    grid.spreadToMargins(margins, std::vector<double>{1, 2, 3, naValue});
    grid.sumMargins(margins);
    EXPECT_EQ(margins[2], 3); // over dimension 0 at c_1 = 0
    EXPECT_EQ(margins[5], 3); // at c_1 = 1
    EXPECT_EQ(margins[6], 4); // over dimension 1 at c_0 = 0
    EXPECT_EQ(margins[7], 2); // at c_0 = 1
    EXPECT_EQ(margins[8], 6);

    std::vector<double> allNA(9, 0.0);
    grid.spreadToMargins(allNA, std::vector<double>{naValue, naValue, 1, naValue});
    grid.sumMargins(allNA);
    EXPECT_TRUE(isNA(allNA[2]));
    EXPECT_EQ(allNA[8], 1);
}

TEST(MeshArithmetic, ExpectedCountsAndChiSquare)
{
    // Counts 10 20 / 30 40 (rows of dimension 0).
    Mesh grid(100);
    std::vector<int> rows(100);
    std::vector<int> columns(100);
    for (int obs = 0; obs < 100; ++obs) {
        rows[obs] = obs < 30 ? 0 : 1;
        columns[obs] = (obs < 10 || (obs >= 30 && obs < 60)) ? 0 : 1;
    }
    ASSERT_TRUE(grid.addCategories(rows, 2));
    ASSERT_TRUE(grid.addCategories(columns, 2));
    std::vector<double> expected(9);
    grid.expectedCounts(expected, {});
    std::vector<double> independent;
    std::vector<int> nonEmpty;
    grid.independenceExpected(independent, nonEmpty);
    for (int c = 0; c < 4; ++c)
        EXPECT_DOUBLE_EQ(expected[grid.marginCell(c)], independent[c]);
    EXPECT_DOUBLE_EQ(independent[0], 12); // 30 * 40 / 100
    EXPECT_DOUBLE_EQ(independent[3], 42); // 70 * 60 / 100
    EXPECT_DOUBLE_EQ(expected[8], 100);
    double pearson = 0;
    double corrected = 0;
    int df = -1;
    grid.chiSquare(pearson, corrected, df);
    // (2^2)(1/12 + 1/18 + 1/28 + 1/42) and 1.5^2 times the same sum.
    EXPECT_NEAR(pearson, 0.79365079365, 1e-10);
    EXPECT_NEAR(corrected, 0.44642857143, 1e-10);
    EXPECT_EQ(df, 1);

    // An empty category of dimension 0 leaves (1 - 1)(2 - 1) = 0 degrees of freedom.
    Mesh sparse(4);
    ASSERT_TRUE(sparse.addCategories(std::vector<int>{0, 0, 0, 0}, 2));
    ASSERT_TRUE(sparse.addCategories(std::vector<int>{0, 1, 1, 0}, 2));
    sparse.chiSquare(pearson, corrected, df);
    EXPECT_EQ(df, 0);
    EXPECT_DOUBLE_EQ(pearson, 0);
}

TEST(MeshArithmetic, SlicesOfMarginsAndSubCells)
{
    const Mesh grid = fullGrid({2, 3, 2});
    std::vector<int> counts;
    grid.marginCounts(counts);
    ASSERT_EQ(counts.size(), 36u);
    EXPECT_EQ(counts.back(), 12);
    const DimensionFlags layer{0, 0, 1};
    std::vector<int> slice;
    grid.sliceCountsAtMargin(slice, counts, layer, 2); // the layer at its total
    EXPECT_EQ(slice, (std::vector<int>(6, 2)));
    grid.sliceCountsAtMargin(slice, counts, layer, 1);
    EXPECT_EQ(slice, (std::vector<int>(6, 1)));
    // Dimension 1 free, dimension 0 totalled, the layer at category 0: 2 per category.
    grid.sliceCountsAtPartialMargin(slice, counts, DimensionFlags{1, 0, 1}, layer, 0);
    EXPECT_EQ(slice, (std::vector<int>{2, 2, 2}));
    std::vector<int> sub;
    grid.subCellCounts(sub, DimensionFlags{0, 1, 0});
    EXPECT_EQ(sub, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(grid.flaggedMarginCount(layer), 3);
    EXPECT_EQ(grid.freeCellCount(layer, DimensionFlags{1, 0, 0}), 3);
}

TEST(MeshLayout, TwoWayGridIsOneTableWithoutTitles)
{
    const LabeledMesh grid = labelledGrid({3, 2});
    MeshLayoutFormat layout;
    // G = 0 + 2 + (3 + 1) * 1 + 0 + 2; one table, so the rows are G - 2.
    EXPECT_EQ(layout.rowCount(grid), 6);
    EXPECT_EQ(layout.columnCount(grid), 5);
    DenseTable table(5, 6, 100, false);
    layout.totalLabel = "Total";
    layout.drawFrame(grid, table, 0);
    std::vector<int> counts;
    grid.marginCounts(counts);
    layout.writeMarginCounts(grid, table, 0, counts, 0, 9.0, "Count");
    EXPECT_EQ(textAt(table, 1, 2), "1");     // first row label
    EXPECT_EQ(textAt(table, 1, 5), "Total"); // the total row
    EXPECT_EQ(textAt(table, 3, 1), "2");     // second column label
    EXPECT_EQ(textAt(table, 4, 1), "Total");
    EXPECT_EQ(textAt(table, 2, 2), "1");         // one entry per inner cell
    EXPECT_EQ(textAt(table, 4, 2), "2");         // row total
    EXPECT_EQ(textAt(table, 2, 5), "3");         // column total
    EXPECT_EQ(textAt(table, 4, 5), "6");         // N
    EXPECT_EQ(layout.rowAfterTable(grid, 0), 6); // G - gap rows
}

TEST(MeshLayout, LayersWithMarginsDrawATotalTable)
{
    const LabeledMesh grid = labelledGrid({2, 2, 3});
    MeshLayoutFormat layout;
    layout.totalLabel = "Total";
    // Four tables of G = 4 + 2 + 3 + 0 + 2 rows.
    EXPECT_EQ(layout.rowCount(grid), 4 * 11 - 2);
    DenseTable table(5, layout.rowCount(grid), 100, false);
    layout.drawFrame(grid, table, 0);
    EXPECT_EQ(textAt(table, 0, 0), "Table 1: Conditional table for Z=1:");
    EXPECT_EQ(textAt(table, 0, 22), "Table 3: Conditional table for Z=3:");
    EXPECT_EQ(textAt(table, 0, 33), "Table 4: Unconditional table:");
    std::vector<int> counts;
    grid.marginCounts(counts);
    layout.writeMarginCounts(grid, table, 0, counts, 0, 9.0, "Count");
    EXPECT_EQ(textAt(table, 4, 33 + 4 + 2 + 2), "12"); // N in the total table's corner
    EXPECT_EQ(textAt(table, 2, 4 + 2), "1");           // table 1, cell (0, 0)
    // Inner values go into the blocks of their tables: inner cell 7 is (1, 1) of table 2.
    std::vector<double> inner(12);
    for (int c = 0; c < 12; ++c)
        inner[c] = c;
    layout.writeCellValues(grid, table, 0, inner, 0, 9.0, "Cell");
    EXPECT_EQ(textAt(table, 3, 11 + 4 + 2 + 1), "7");
    EXPECT_EQ(textAt(table, 0, 11 + 4 + 1), "Cell");

    // Without margins three tables, and a total combination has no table.
    layout.margins = 0;
    EXPECT_EQ(layout.rowCount(grid), 3 * 11 - 2);
    EXPECT_EQ(layout.rowAfterTable(grid, 3), -1); // Z at its total
    EXPECT_EQ(layout.rowAfterTable(grid, 1), 2 * 11 - 2);
}

TEST(MeshLayout, OneDimensionAlwaysTakesTheListForm)
{
    const LabeledMesh grid = labelledGrid({3});
    MeshLayoutFormat layout;
    layout.listForm = 0;
    layout.statisticsPerCell = 2;
    layout.totalLabel = "Total";
    EXPECT_TRUE(layout.usesListForm(grid));
    EXPECT_EQ(layout.rowCount(grid), 4);
    EXPECT_EQ(layout.columnCount(grid), 3);
    layout.listMargins = 1;
    EXPECT_EQ(layout.rowCount(grid), 5);
    DenseTable table(3, 5, 100, false);
    layout.drawFrame(grid, table, 0);
    EXPECT_EQ(textAt(table, 0, 0), "X");
    EXPECT_EQ(textAt(table, 0, 3), "3");
    EXPECT_EQ(textAt(table, 0, 4), "Total");
    layout.statisticsPerCell = 0;
    EXPECT_EQ(layout.rowCount(grid), 0);
    EXPECT_EQ(layout.columnCount(grid), 0);
}

TEST(MeshLayout, ListOfTwoDimensionsWithMarginsAndSparseLabels)
{
    const LabeledMesh grid = labelledGrid({2, 2});
    MeshLayoutFormat layout;
    layout.listForm = 1;
    layout.listMargins = 1;
    layout.totalLabel = "Total";
    EXPECT_EQ(layout.rowCount(grid), 10); // M = 9 cells and the header
    EXPECT_EQ(layout.columnCount(grid), 3);
    DenseTable table(3, 10, 100, false);
    layout.drawFrame(grid, table, 0);
    std::vector<int> counts;
    grid.marginCounts(counts);
    layout.writeMarginCounts(grid, table, 0, counts, 0, 9.0, "Count");
    EXPECT_EQ(textAt(table, 0, 0), "Y"); // dimension 1 left of dimension 0
    EXPECT_EQ(textAt(table, 1, 0), "X");
    EXPECT_EQ(textAt(table, 0, 1), "1"); // Y's label once per run of three rows
    EXPECT_EQ(textAt(table, 0, 2), "");
    EXPECT_EQ(textAt(table, 0, 7), "Total");
    EXPECT_EQ(textAt(table, 1, 3), "Total");
    EXPECT_EQ(textAt(table, 2, 3), "2");           // the total over X at Y = 1
    EXPECT_EQ(textAt(table, 2, 9), "4");           // N
    EXPECT_EQ(table.cellFlags(1, 4) & 0x80, 0x80); // the rule right of the label columns
}

} // namespace
} // namespace zolvin
