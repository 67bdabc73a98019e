// contingency_table_test.cpp: percentages, cumulatives and the tests of independence of
// contingency tables, by hand and against R on mtcars (testdata/xtab_reference.R writes
// xtab_reference.csv; make_fixtures.Rout shows the same tables).
#include "stats/category/contingency_table.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "stats/category/peer_figures_test_support_internal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A grid with the given categories per entry in each dimension.
Mesh gridOf(const std::vector<std::pair<std::vector<int>, int>> &dimensions)
{
    Mesh grid(static_cast<int>(dimensions.front().first.size()));
    for (const auto &[categories, k] : dimensions)
        EXPECT_TRUE(grid.addCategories(categories, k));
    return grid;
}

// Entries of a two-way table with the given counts (row-major, rows of dimension 0).
Mesh twoWay(const std::vector<std::vector<int>> &counts)
{
    std::vector<int> rows;
    std::vector<int> columns;
    for (std::size_t r = 0; r < counts.size(); ++r)
        for (std::size_t c = 0; c < counts[r].size(); ++c)
            for (int i = 0; i < counts[r][c]; ++i) {
                rows.push_back(static_cast<int>(r));
                columns.push_back(static_cast<int>(c));
            }
    return gridOf({{rows, static_cast<int>(counts.size())},
                   {columns, static_cast<int>(counts.front().size())}});
}

// mtcars' columns by name, read from the fixture (mpg, cyl, am, gear).
std::map<std::string, std::vector<double>> mtcars()
{
    std::ifstream file(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/mtcars.csv");
    std::map<std::string, std::vector<double>> columns;
    std::string line;
    std::getline(file, line);
    const char *names[] = {"mpg", "cyl", "am", "gear"};
    while (std::getline(file, line)) {
        std::size_t start = 0;
        for (const char *name : names) {
            const std::size_t end = line.find(',', start);
            columns[name].push_back(std::stod(line.substr(start, end - start)));
            start = end == std::string::npos ? end : end + 1;
        }
    }
    return columns;
}

// A grid of mtcars' classifiers by distinct value, NA categories dropped.
Mesh mtcarsGrid(const std::vector<const char *> &classifiers)
{
    auto columns = mtcars();
    Mesh grid(static_cast<int>(columns["cyl"].size()));
    for (const char *name : classifiers)
        EXPECT_TRUE(grid.addValueCategories(columns[name]));
    grid.dropNACategories();
    return grid;
}

TEST(ContingencyTable, TwoByTwoExpectedCountsAndTest)
{
    const Mesh grid = twoWay({{10, 20}, {30, 40}});
    ContingencyTable table(grid);
    table.computeOverallExpected();
    ASSERT_TRUE(table.overallExpectedReady());
    const std::vector<double> &expected = table.overallExpected();
    EXPECT_DOUBLE_EQ(expected[0], 12); // (0, 0): 30 * 40 / 100
    EXPECT_DOUBLE_EQ(expected[3], 18); // (0, 1)
    EXPECT_DOUBLE_EQ(expected[1], 28);
    EXPECT_DOUBLE_EQ(expected[4], 42);
    ContingencyTable::TestResults results;
    table.testStatistics(results, {});
    ASSERT_EQ(results.pearson.size(), 1u);
    EXPECT_NEAR(results.pearson[0], 0.793650794, 1e-9);
    EXPECT_EQ(results.degreesOfFreedom[0], 1);
    EXPECT_EQ(results.observations[0], 100);
    EXPECT_EQ(results.positiveCells[0], 4);
    EXPECT_EQ(results.smallCells[0], 0);
}

TEST(ContingencyTable, EmptyCategoriesLeaveTheTestAndThePercents)
{
    // 2 x 3 with an empty middle column: its expected counts are 0 and count nowhere.
    const Mesh sparse = twoWay({{3, 0, 1}, {2, 0, 4}});
    ContingencyTable table(sparse);
    ContingencyTable::TestResults results;
    table.testStatistics(results, {});
    EXPECT_EQ(results.degreesOfFreedom[0], 1);
    EXPECT_EQ(results.fewestCategories[0], 2);
    EXPECT_EQ(results.positiveCells[0], 4);
    EXPECT_EQ(results.smallCells[0], 4);

    // An empty row: NA row percents, table percents 0.
    const Mesh emptyRow = twoWay({{2, 2}, {0, 0}, {1, 3}});
    ContingencyTable rows(emptyRow);
    std::vector<double> percents;
    rows.rowPercents(percents);
    EXPECT_TRUE(isNA(percents[1]));        // (1, 0)
    EXPECT_TRUE(isNA(percents[1 + 4]));    // (1, 1)
    EXPECT_DOUBLE_EQ(percents[2 + 4], 75); // (2, 1): 3 of 4
    rows.tablePercents(percents);
    EXPECT_DOUBLE_EQ(percents[1], 0);
    EXPECT_DOUBLE_EQ(percents[0], 25);
    rows.columnPercents(percents);
    EXPECT_DOUBLE_EQ(percents[0], 2.0 / 3 * 100);

    // No included observation: NA overall percents.
    Mesh none(std::vector<short>{0, 0});
    ASSERT_TRUE(none.addCategories(std::vector<int>{0, 0}, 2));
    ContingencyTable empty(none);
    empty.overallPercents(percents);
    ASSERT_EQ(percents.size(), 3u);
    for (double p : percents)
        EXPECT_TRUE(isNA(p));
    empty.cumulativePercents(percents);
    EXPECT_TRUE(isNA(percents.back()));
}

TEST(ContingencyTable, CumulativesRunDownTheCategories)
{
    const Mesh grid = gridOf({{{0, 0, 0, 1, 2, 2, 2, 2}, 3}});
    ContingencyTable table(grid);
    std::vector<double> values;
    table.cumulativeCounts(values);
    EXPECT_EQ(values, (std::vector<double>{3, 4, 8, 8}));
    table.cumulativePercents(values);
    EXPECT_EQ(values, (std::vector<double>{37.5, 50, 100, 100}));
    table.overallPercents(values);
    EXPECT_EQ(values, (std::vector<double>{37.5, 12.5, 50, 100}));
}

TEST(ContingencyTable, MtcarsAgainstR)
{
    // R: addmargins(table(cyl, gear)); chisq.test(..., correct = FALSE) and MASS::loglm.
    const PeerFigures r("xtab_reference.csv");
    const Mesh grid = mtcarsGrid({"cyl", "gear"});
    ContingencyTable table(grid);
    EXPECT_EQ(table.counts(),
              (std::vector<int>{1, 2, 12, 15, 8, 4, 0, 12, 2, 1, 2, 5, 11, 7, 14, 32}));
    table.computeOverallExpected();
    // Cells run down cyl (4, 6, 8) within gear (3, 4, 5).
    for (int c = 0; c < 9; ++c) {
        const std::string cell =
            "expected_" + std::to_string(4 + 2 * (c % 3)) + "_" + std::to_string(3 + c / 3);
        EXPECT_NEAR(table.overallExpected()[grid.marginCell(c)], r("cyl_gear", cell), 1e-12)
            << cell;
    }
    ContingencyTable::TestResults results;
    table.testStatistics(results, {});
    EXPECT_NEAR(results.pearson[0], r("cyl_gear", "pearson"), 1e-11);
    EXPECT_NEAR(results.likelihoodRatio[0], r("cyl_gear", "lr"), 1e-11);
    EXPECT_EQ(results.degreesOfFreedom[0], r("cyl_gear", "df"));
    EXPECT_EQ(results.smallCells[0], r("cyl_gear", "small_cells"));

    // MASS::loglm(~ cyl + gear + am): mutual independence, X2 49.25 on 12 df.
    const Mesh three = mtcarsGrid({"cyl", "gear", "am"});
    ContingencyTable all(three);
    all.testStatistics(results, {});
    ASSERT_EQ(results.pearson.size(), 1u);
    EXPECT_NEAR(results.pearson[0], r("cyl_gear_am", "pearson"), 1e-10);
    EXPECT_NEAR(results.likelihoodRatio[0], r("cyl_gear_am", "lr"), 1e-10);
    EXPECT_EQ(results.degreesOfFreedom[0], r("cyl_gear_am", "df"));

    // am as a layer: am = 0, am = 1 and the table summed over am, each as R's
    // chisq.test on the table without its empty gear column.
    all.testStatistics(results, DimensionFlags{0, 0, 1});
    ASSERT_EQ(results.pearson.size(), 3u);
    const char *layers[] = {"cyl_gear_am0", "cyl_gear_am1", "cyl_gear"};
    for (int layer = 0; layer < 3; ++layer) {
        const char *kase = layers[layer];
        EXPECT_NEAR(results.pearson[layer], r(kase, "pearson"), 1e-11) << kase;
        EXPECT_NEAR(results.likelihoodRatio[layer], r(kase, "lr"), 1e-11) << kase;
        EXPECT_EQ(results.degreesOfFreedom[layer], r(kase, "df")) << kase;
        EXPECT_EQ(results.observations[layer], r(kase, "n")) << kase;
        EXPECT_EQ(results.smallCells[layer], r(kase, "small_cells")) << kase;
    }

    // Expected counts within each am: the table form's conditioning.
    all.computeTableExpected();
    ASSERT_TRUE(all.tableExpectedReady());
    // cyl 4, gear 3, am 0: 3 four-cylinder and 15 three-gear cars among the 19 with am 0.
    EXPECT_NEAR(all.tableExpected()[three.marginCell(0)], 3.0 * 15 / 19, 1e-12);
}

} // namespace
} // namespace zolvin
