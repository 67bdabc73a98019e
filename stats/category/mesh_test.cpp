// mesh_test.cpp: building and editing cell grids (distinct values, bins, NA categories, the size
// guard) against cases worked by hand and R's cut on warpbreaks.
#include "stats/category/mesh.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        programState() = ProgramState{};
        clearError();
    }
};

// The category of every entry in dimension d (-1 for excluded entries).
std::vector<int> categoriesOf(const Mesh &grid, int d)
{
    std::vector<int> out;
    for (int obs = 0; obs < grid.observationCount(); ++obs)
        out.push_back(
            grid.cell(obs) < 0 ? -1 : (grid.cell(obs) / grid.stride(d)) % grid.dimensionSize(d));
    return out;
}

std::vector<std::string> labelTexts(const LabeledMesh &grid, int d)
{
    std::vector<std::string> out;
    for (int c = 0; c < grid.dimensionSize(d); ++c)
        out.push_back(grid.label(d, c).text().toStdString());
    return out;
}

// The first column of a CSV fixture of this folder.
std::vector<double> firstColumn(const char *name)
{
    std::ifstream file(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/" + name);
    std::vector<double> values;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line))
        values.push_back(std::stod(line.substr(0, line.find(','))));
    return values;
}

TEST_F(MeshTest, DistinctValuesPutNAInCategoryZeroUntilDropped)
{
    const std::vector<double> data{2, 1, naValue, 2};
    Mesh grid(4);
    std::vector<double> values;
    ASSERT_TRUE(grid.addValueCategories(data, &values));
    EXPECT_EQ(categoriesOf(grid, 0), (std::vector<int>{2, 1, 0, 2}));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(isNA(values[0]));
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 2);
    grid.dropNACategories();
    EXPECT_TRUE(grid.naCategoriesDropped());
    EXPECT_EQ(categoriesOf(grid, 0), (std::vector<int>{1, 0, -1, 1}));
    EXPECT_EQ(grid.dimensionSize(0), 2);
    EXPECT_EQ(grid.includedCount(), 3);
}

TEST_F(MeshTest, ManyDistinctValuesComeInAscendingOrder)
{
    // 5,000 values met in scrambled order, each twice; -0 and 0 are one value and an
    // infinite value is missing.
    std::vector<double> data;
    for (long long i = 0; i < 10000; ++i)
        data.push_back(static_cast<double>((i * 7919) % 5000));
    data.push_back(-0.0);
    data.push_back(std::numeric_limits<double>::infinity());
    Mesh grid(static_cast<int>(data.size()));
    std::vector<double> values;
    ASSERT_TRUE(grid.addValueCategories(data, &values));
    ASSERT_EQ(grid.dimensionSize(0), 5001);
    for (int c = 1; c <= 5000; ++c)
        ASSERT_EQ(values[c], c - 1) << c;
    std::vector<int> counts;
    grid.categoryCounts(counts, 0);
    EXPECT_EQ(counts[0], 1); // the infinite value
    EXPECT_EQ(counts[1], 3); // 0 twice and -0
    EXPECT_EQ(counts[5000], 2);
    EXPECT_EQ(grid.cell(0), 1);
    EXPECT_EQ(grid.cell(1), 7919 % 5000 + 1);
}

TEST_F(MeshTest, EmptyNACategoryStaysUntilEmptyCategoriesAreRemoved)
{
    const std::vector<double> data{5, 3.5, 5, naValue};
    const std::vector<short> flags{1, 1, 1, 0}; // the NA entry is outside the sample
    LabeledMesh grid{std::span<const short>(flags)};
    ASSERT_TRUE(grid.addValueCategories(data, "X"));
    // 3.5 is not whole: every label takes the general form, best fit in 9 characters.
    EXPECT_EQ(labelTexts(grid, 0), (std::vector<std::string>{"NA", "3.500000", "5.000000"}));
    EXPECT_EQ(grid.label(0, 1).kind, 1);
    grid.removeEmptyCategories();
    EXPECT_EQ(grid.dimensionSize(0), 2);
    EXPECT_EQ(labelTexts(grid, 0), (std::vector<std::string>{"3.500000", "5.000000"}));
    EXPECT_EQ(categoriesOf(grid, 0), (std::vector<int>{1, 0, 1, -1}));
    EXPECT_EQ(grid.dimensionName(0).toStdString(), "X");
}

TEST_F(MeshTest, CellNumbersCombineDimensionsFirstFastest)
{
    // Entry 0 in categories (2, 1): 2 + 3 * 1 = 5; K = 3 * 4, M = 4 * 5.
    Mesh grid(2);
    ASSERT_TRUE(grid.addCategories(std::vector<int>{2, 0}, 3));
    ASSERT_TRUE(grid.addCategories(std::vector<int>{1, 3}, 4));
    EXPECT_EQ(grid.cellCount(), 12);
    EXPECT_EQ(grid.marginCellCount(), 20);
    EXPECT_EQ(grid.cell(0), 5);
    EXPECT_EQ(grid.cell(1), 9);
    grid.removeDimension(0);
    EXPECT_EQ(grid.cell(0), 1);
    EXPECT_EQ(grid.cell(1), 3);
    EXPECT_EQ(grid.marginCellCount(), 5);
}

TEST_F(MeshTest, AutomaticBinsTakeTheSmallestWidthOfOneTwoOrFive)
{
    struct Case {
        std::vector<double> data;
        int maxBins;
        std::vector<std::string> labels; // categories 1 .. N + 1
    };
    const std::vector<Case> cases{
        // R = 9.57, e = 0, width 1, F0 = 0, N = 10.
        {{0.13, 9.7, 4},
         10,
         {"[0, 1)", "[1, 2)", "[2, 3)", "[3, 4)", "[4, 5)", "[5, 6)", "[6, 7)", "[7, 8)", "[8, 9)",
          "[9, 10)", "[10, 11)"}},
        // R = 100: an exact power of ten has exponent 2; width 20 (v = 2, e = 1), N = 5.
        {{0, 100, 50},
         5,
         {"[0, 20)", "[20, 40)", "[40, 60)", "[60, 80)", "[80, 100)", "[100, 120)"}},
        // Constant data: one bin of width 1 from the value.
        {{7, 7}, 5, {"[7, 8)", "[8, 9)"}},
        // R = 1000 with at most 3 bins: width 500.
        {{0, 1000}, 3, {"[0, 500)", "[500, 1000)", "[1000, 1500)"}},
    };
    for (const Case &c : cases) {
        LabeledMesh grid(static_cast<int>(c.data.size()));
        ASSERT_TRUE(grid.addAutoBins(c.data, c.maxBins, "B"));
        std::vector<std::string> labels = labelTexts(grid, 0);
        EXPECT_EQ(labels.front(), "NA");
        labels.erase(labels.begin());
        EXPECT_EQ(labels, c.labels) << c.labels.front();
    }
    // 100 falls into the top category [100, 120), 50 into [40, 60).
    Mesh grid(3);
    Mesh::AutoBins bins;
    ASSERT_TRUE(grid.addAutoBins(std::vector<double>{0, 100, 50}, 5, bins));
    EXPECT_EQ(categoriesOf(grid, 0), (std::vector<int>{1, 6, 3}));
    EXPECT_DOUBLE_EQ(bins.width(), 20);
}

TEST_F(MeshTest, BinOfValueAndWarpbreaksAsRsCut)
{
    const std::vector<double> limits{1, 2, 3};
    EXPECT_EQ(binOfValue(0.5, limits), 1);
    EXPECT_EQ(binOfValue(1, limits), 2);
    EXPECT_EQ(binOfValue(2.5, limits), 3);
    EXPECT_EQ(binOfValue(3, limits), 4);
    EXPECT_EQ(binOfValue(naValue, limits), 0);
    EXPECT_EQ(binOfValue(9, {}), 1);

    // Width 2 over 0.5 .. 7.9: limits 2, 4, 6 from 0; equal bins of width 3 from 1: limits 1, 4.
    Mesh widths(3);
    ASSERT_TRUE(widths.addWidthBins(std::vector<double>{0.5, 3.2, 7.9}, 2));
    EXPECT_EQ(categoriesOf(widths, 0), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(widths.dimensionSize(0), 5);
    ASSERT_TRUE(widths.addEqualBins(std::vector<double>{0.5, 3.2, 7.9}, 1, 3, 2));
    EXPECT_EQ(categoriesOf(widths, 1), (std::vector<int>{1, 2, 3}));

    // R: table(cut(warpbreaks$breaks, seq(0, 100, 20), right = FALSE)) gives 16 29 7 2 0.
    const std::vector<double> breaks = firstColumn("warpbreaks.csv");
    ASSERT_EQ(breaks.size(), 54u);
    LabeledMesh grid(54);
    ASSERT_TRUE(grid.addAutoBins(breaks, 5, "BREAKS"));
    grid.dropNACategories();
    grid.removeEmptyCategories();
    EXPECT_EQ(labelTexts(grid, 0),
              (std::vector<std::string>{"[0, 20)", "[20, 40)", "[40, 60)", "[60, 80)"}));
    std::vector<int> counts;
    grid.categoryCounts(counts, 0);
    EXPECT_EQ(counts, (std::vector<int>{16, 29, 7, 2}));
}

TEST_F(MeshTest, TooManyCategoriesAreRefusedWithTheGridUnchanged)
{
    Mesh grid(2);
    ASSERT_TRUE(grid.addCategories(std::vector<int>{0, 69999}, 70000));
    EXPECT_FALSE(grid.addCategories(std::vector<int>{1, 2}, 70000));
    EXPECT_EQ(errorCode(), errTooManyCategories);
    EXPECT_EQ(grid.dimensionCount(), 1);
    EXPECT_EQ(grid.cellCount(), 70000);
    EXPECT_EQ(grid.cell(1), 69999);
    clearError();

    // M = 600 grows by k + 1: k = 3579139 passes a test of M against k but
    // 600 * 3579140 passes 2^31 - 1, so the dimension is refused.
    Mesh margins(1);
    ASSERT_TRUE(margins.addDimension(599));
    EXPECT_EQ(margins.marginCellCount(), 600);
    EXPECT_FALSE(margins.addDimension(3579139));
    EXPECT_EQ(margins.marginCellCount(), 600);
    EXPECT_TRUE(margins.addDimension(3579138)); // 600 * 3579139 fits
    EXPECT_EQ(margins.marginCellCount(), 600 * 3579139);
}

TEST_F(MeshTest, LargeGridsAskOnceOrTwiceAndStopPrograms)
{
    platform::TestDriver driver;
    auto &questions = platform::scriptedQuestions();
    struct Case {
        int cells;
        std::size_t questions;
    };
    for (const Case &c : {Case{10000, 0}, Case{10001, 1}, Case{100001, 2}}) {
        questions.clearAsked();
        Mesh grid(1);
        ASSERT_TRUE(grid.addDimension(c.cells));
        for (std::size_t i = 0; i < c.questions; ++i)
            questions.queueAnswer(answerYes);
        EXPECT_TRUE(confirmLargeClassification(grid, 10000, 100000, "Frequency table"));
        ASSERT_EQ(questions.asked().size(), c.questions) << c.cells;
        if (c.questions > 0) {
            EXPECT_EQ(questions.asked()[0].text,
                      "Frequency table contains " + std::to_string(c.cells) +
                          " unique observations. Do you wish to continue?");
        }
    }
    questions.clearAsked();
    Mesh grid(1);
    ASSERT_TRUE(grid.addDimension(20000));
    questions.queueAnswer(answerNo);
    EXPECT_FALSE(confirmLargeClassification(grid, 10000, 100000, "Frequency table"));
    EXPECT_EQ(errorCode(), errSilent);
    clearError();

    questions.clearAsked();
    programState().programRunning = true;
    EXPECT_FALSE(confirmLargeClassification(grid, 10000, 100000, "Frequency table"));
    EXPECT_EQ(errorCode(), errTooManyUniqueValues);
    EXPECT_EQ(errorDetail().toStdString(), "20000 cells against the limit of 10000");
    EXPECT_TRUE(questions.asked().empty());
}

TEST_F(MeshTest, BlocksQuantilesAndCategoryRemoval)
{
    Mesh blocks(5);
    ASSERT_TRUE(blocks.addBlockCategories(std::vector<int>{2, 3}, 0));
    EXPECT_EQ(categoriesOf(blocks, 0), (std::vector<int>{1, 1, 2, 2, 2}));
    EXPECT_EQ(blocks.dimensionSize(0), 3);

    // Within each block, ranks 0 .. m - 1 fall into floor(r g / m) + 1.
    ASSERT_TRUE(blocks.addQuantileCategories(std::vector<double>{9, 1, 5, naValue, 3}, 2));
    EXPECT_EQ(categoriesOf(blocks, 1), (std::vector<int>{2, 1, 2, 0, 1}));

    blocks.removeCategory(0, 1); // the first block goes, the second moves down
    EXPECT_EQ(categoriesOf(blocks, 0), (std::vector<int>{-1, -1, 1, 1, 1}));
    EXPECT_EQ(categoriesOf(blocks, 1), (std::vector<int>{-1, -1, 2, 0, 1}));
    EXPECT_EQ(blocks.cellCount(), 6);
    EXPECT_EQ(blocks.marginCellCount(), 12);
}

TEST_F(MeshTest, CategoriesRemovedTogetherCloseUpInEveryDimension)
{
    // Entries in (d0, d1): (0, 1), (2, 0), (4, 1), (2, 3) on sizes 5 and 4.
    Mesh grid(4);
    ASSERT_TRUE(grid.addCategories(std::vector<int>{0, 2, 4, 2}, 5));
    ASSERT_TRUE(grid.addCategories(std::vector<int>{1, 0, 1, 3}, 4));
    // Keeping 0, 2 and 4 of dimension 0 renumbers them 0, 1, 2: cells d0 + 3 d1.
    grid.removeCategories(0, std::vector<char>{1, 0, 1, 0, 1});
    EXPECT_EQ(grid.dimensionSize(0), 3);
    EXPECT_EQ((std::vector<int>{grid.cell(0), grid.cell(1), grid.cell(2), grid.cell(3)}),
              (std::vector<int>{3, 1, 5, 10}));
    // Dropping category 2 of dimension 1 (empty) moves 3 down; dropping 0 excludes entry 1.
    grid.removeCategories(1, std::vector<char>{0, 1, 0, 1});
    EXPECT_EQ(grid.dimensionSize(1), 2);
    EXPECT_EQ(categoriesOf(grid, 1), (std::vector<int>{0, -1, 0, 1}));
    EXPECT_EQ(categoriesOf(grid, 0), (std::vector<int>{0, -1, 2, 1}));
    EXPECT_EQ(grid.cellCount(), 6);
    EXPECT_EQ(grid.marginCellCount(), 12);
}

TEST_F(MeshTest, ManyEmptyBinsAreRemovedInTimeLinearInTheData)
{
    // 20,000 distinct values in [0, 1) put into at most 200,000 automatic
    // bins (width 5e-6: 200,000 bins), most of them empty. Removing them one
    // by one walked every entry per bin (about 4e9 steps, many seconds); one
    // pass per dimension takes milliseconds.
    constexpr int n = 20000;
    std::vector<double> data(n);
    for (int obs = 0; obs < n; ++obs)
        data[obs] = static_cast<double>((static_cast<long long>(obs) * 7919) % 999983) / 999983.0;
    LabeledMesh grid(n);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(grid.addAutoBins(data, 200000, "X"));
    EXPECT_GT(grid.dimensionSize(0), 190000);
    grid.dropNACategories();
    grid.removeEmptyCategories();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(errorCode(), 0);
    // What is left: no empty bin, every entry counted once, the bins in
    // ascending order with each entry inside its own bin's interval.
    std::vector<int> counts;
    grid.categoryCounts(counts, 0);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 0);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), n);
    EXPECT_GT(grid.dimensionSize(0), 10000);
    for (int c = 1; c < grid.dimensionSize(0); ++c)
        ASSERT_LT(grid.label(0, c - 1).upper, grid.label(0, c).value + 1e-12) << c;
    for (int obs = 0; obs < n; ++obs) {
        const CategoryLabel &bin = grid.label(0, grid.cell(obs));
        ASSERT_LE(bin.value, data[obs] + 1e-12) << obs;
        ASSERT_GT(bin.upper, data[obs] - 1e-12) << obs;
    }
}

TEST_F(MeshTest, AutomaticBinsOfValuesAtTheEdgesOfTheDoubles)
{
    // Values whose range a double still holds get bins of their own width;
    // -1.7e308 to 1.7e308 spans more than a double (the range is infinite)
    // and is refused with error 628, the grid as it was.
    const double na = naValue;
    const struct {
        std::vector<double> data;
        bool refused;
        int categories; // the bins holding values, NA's among them, when accepted
    } cases[] = {
        // Range 2e300 in at most 5 bins: width 5e299; the values fall in
        // [-1e300, -5e299), [0, 5e299) and [1e300, 1.5e300).
        {{1e300, -1e300, 0}, false, 3},
        // Range about 1e300: width 2e299; [-1e300, -8e299), [0, 2e299) and NA.
        {{-1e300, na, 7.2e9}, false, 3},
        // Range 7.2e9: width 2e9; [0, 2e9), [6e9, 8e9) and NA.
        {{7.2e9, 0, na}, false, 3},
        {{1.7e308, -1.7e308, 0}, true, 0},  // the range overflows
        {{-1.7e308, 1e300, 1.7e308}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data[0]);
        LabeledMesh grid(3);
        EXPECT_EQ(grid.addAutoBins(c.data, 5, "X"), !c.refused);
        if (c.refused) {
            EXPECT_EQ(errorCode(), errTooManyCategories);
            EXPECT_EQ(grid.dimensionCount(), 0);
            clearError();
            continue;
        }
        EXPECT_EQ(errorCode(), 0);
        grid.removeEmptyCategories();
        EXPECT_EQ(grid.dimensionSize(0), c.categories);
        std::vector<int> counts;
        grid.categoryCounts(counts, 0);
        EXPECT_EQ(counts, std::vector<int>(3, 1));
    }
}

} // namespace
} // namespace zolvin
