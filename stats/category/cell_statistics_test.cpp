// cell_statistics_test.cpp: statistics of a series per cell and per margin cell, against cases
// worked by hand, a brute-force recomputation over every margin of a small grid, and R's figures
// on warpbreaks (testdata/statby_fixtures.R, its output statby_fixtures.Rout).
#include "stats/category/cell_statistics.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "stats/category/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Expects a equal to b within a relative tolerance, NA equal to NA only.
void expectClose(double a, double b, double tolerance, const std::string &what)
{
    // The expected value decides the branch. An expected NA accepts nothing but NA, and an NA that
    // comes out where a number is expected is stopped by the assertion below before it can enter
    // the arithmetic of the comparison.
    if (isNA(b)) {
        EXPECT_TRUE(isNA(a)) << what << ": " << a << ", expected NA";
        return;
    }
    ASSERT_FALSE(isNA(a)) << what << ": NA, expected " << b;
    // The tolerance is relative only for figures above 1 in size and absolute below that, so an
    // expected 0 still has some room: at 1e-12, an expected 50 allows 5e-11 and an expected 0.1
    // allows 1e-12. A tolerance of 0 demands exact equality.
    EXPECT_NEAR(a, b, tolerance * std::max(1.0, std::fabs(b))) << what;
}

// The columns of a CSV fixture of stats/category/testdata, by column number.
std::vector<std::vector<double>> statbyFixtureColumns(const std::string &name)
{
    // A file that cannot be opened yields no lines and so an empty result, not an error. The
    // warpbreaks test by wool and tension turns this into a failure by asserting 3 columns before
    // it reads them.
    std::ifstream file(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/" + name);
    std::vector<std::vector<double>> columns;
    std::string line;
    std::getline(file, line); // the names
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string field;
        for (std::size_t col = 0; std::getline(fields, field, ','); ++col) {
            // The number of columns is not known beforehand, so the first data row creates them
            // one by one.
            if (columns.size() <= col)
                columns.resize(col + 1);
            // Every field must be numeric, since std::stod throws on text it cannot read. Only the
            // header line may hold names.
            columns[col].push_back(std::stod(field));
        }
    }
    return columns;
}

// A grid of the entries with the given categories per dimension (-1: excluded).
Mesh gridOf(const std::vector<std::vector<int>> &categories, const std::vector<int> &sizes)
{
    const std::size_t n = categories.front().size();
    // Flag 1 keeps an entry and 0 excludes it. Only the first dimension's -1 sets the flag, so an
    // entry meant to be excluded needs its -1 there; a -1 in a later dimension alone would be
    // counted as category 0.
    std::vector<short> flags(n, 1);
    for (std::size_t obs = 0; obs < n; ++obs)
        if (categories.front()[obs] < 0)
            flags[obs] = 0;
    Mesh grid(flags);
    for (std::size_t d = 0; d < sizes.size(); ++d) {
        std::vector<int> column = categories[d];
        // The 0 is a placeholder that keeps the column within 0 .. sizes[d] - 1. An excluded entry
        // stays out through its flag, not through its category.
        std::replace(column.begin(), column.end(), -1, 0);
        EXPECT_TRUE(grid.addCategories(column, sizes[d]));
    }
    return grid;
}

// Each statistic is wrapped in a lambda that fills one vector, so a single loop can check the size
// and the four cells of them all. The four cells cover the branches of the definitions: no value,
// n = 1, a regular sample and zero variance.
TEST(CellStatistics, EdgeCasesPerCell)
{
    // Cell 0 only NA, cell 1 one value, cell 2 the values 1 to 4, cell 3 a constant; the last
    // entry is outside the sample and must not count anywhere.
    const std::vector<double> data{naValue, naValue, 5, 1, 2, 3, 4, 7, 7, 7, 1e6};
    // The 1e6 at the excluded entry is far larger than the rest, so a leak into any cell would
    // show at once in the sum, the mean or the maximum.
    const Mesh grid = gridOf({{0, 0, 1, 2, 2, 2, 2, 3, 3, 3, -1}}, {4});
    std::vector<int> counts;
    std::vector<int> missing;
    countPerCell(data, counts, grid);
    missingPerCell(data, missing, grid);
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(missing, (std::vector<int>{2, 0, 0, 0}));

    using Statistic = std::function<void(std::vector<double> &)>;
    // The sorted values 1, 2, 3, 4 equal their own 1-based positions, so interpolating at position
    // 1.4375 gives 1 + 0.4375 (2 - 1), the position itself.
    const double blom = 1.4375; // position 0.25 (4 + 1/4) + 3/8 = 1.4375 among 1, 2, 3, 4
    struct Case {
        const char *name;
        Statistic statistic;
        std::vector<double> expected; // cells 0 .. 3
    };
    // For cell 2 the mean is 2.5 and the squared deviations sum to 2.25 + 0.25 + 0.25 + 2.25 = 5,
    // hence 5 / 3 with n - 1 and 5 / 4 with n. Cell 1 separates the two divisors: with one value n
    // - 1 is 0 and gives NA, while n is 1 and gives 0. Cell 3 has variance 0, which is a valid
    // variance but leaves skewness and kurtosis undefined.
    const Case cases[] = {
        {"sum", [&](auto &out) { sumPerCell(data, out, grid); }, {naValue, 5, 10, 21}},
        {"mean", [&](auto &out) { meanPerCell(data, out, grid); }, {naValue, 5, 2.5, 7}},
        {"variance n - 1",
         [&](auto &out) { variancePerCell(data, out, grid, true, false); },
         {naValue, naValue, 5.0 / 3, 0}},
        {"variance n",
         [&](auto &out) { variancePerCell(data, out, grid, false, false); },
         {naValue, 0, 1.25, 0}},
        {"std n - 1",
         [&](auto &out) { variancePerCell(data, out, grid, true, true); },
         {naValue, naValue, std::sqrt(5.0 / 3), 0}},
        {"std n",
         [&](auto &out) { variancePerCell(data, out, grid, false, true); },
         {naValue, 0, std::sqrt(1.25), 0}},
        {"min", [&](auto &out) { minPerCell(data, out, grid); }, {naValue, 5, 1, 7}},
        {"max", [&](auto &out) { maxPerCell(data, out, grid); }, {naValue, 5, 4, 7}},
        {"median", [&](auto &out) { medianPerCell(data, out, grid); }, {naValue, 5, 2.5, 7}},
        {"Blom 0.25",
         [&](auto &out) { quantilePerCell(data, out, grid, 0.25, 3); },
         {naValue, naValue, blom, 7}}, // one value: position 0.6875 lies before it
        // (S3 / 3) / s^3 = 0 by symmetry; (S4 / 3) / v^2 = (10.25 / 3) / (25 / 9) = 1.23.
        {"skewness",
         [&](auto &out) {
             // The routine fills both moments in one call, so the one not under test goes to a
             // local vector and is dropped.
             std::vector<double> kurtosis;
             cellSkewnessKurtosis(data, out, kurtosis, grid);
         },
         {naValue, naValue, 0, naValue}},
        {"kurtosis",
         [&](auto &out) {
             std::vector<double> skewness;
             cellSkewnessKurtosis(data, skewness, out, grid);
         },
         {naValue, naValue, 1.23, naValue}},
    };
    for (const Case &c : cases) {
        // The start value has the wrong size and content, so a routine that appended to the vector
        // or left it alone would fail the size check.
        std::vector<double> out{99}; // replaced whole
        c.statistic(out);
        ASSERT_EQ(out.size(), 4u) << c.name;
        for (int cell = 0; cell < 4; ++cell)
            expectClose(out[cell], c.expected[cell], 1e-14,
                        std::string(c.name) + " of cell " + std::to_string(cell));
    }
    // NA in a cell without enough values is an ordinary result: none of the calls above may leave
    // an error set.
    EXPECT_EQ(errorCode(), errNone);
}

// The values of the observations a margin cell covers (digit k_d of a dimension: its total).
std::vector<double> coveredValues(const Mesh &grid, const std::vector<double> &data, int margin)
{
    // This is the reference for the margin forms. It finds the members of a margin cell from the
    // numbering alone, without calling any of the statistics under test.
    std::vector<double> values;
    for (int obs = 0; obs < grid.observationCount(); ++obs) {
        int cell = grid.cell(obs);
        if (cell < 0 || isNA(data[obs]))
            continue;
        bool covered = true;
        // Both numbers have dimension 0 as their fastest digit, but a cell number uses base k per
        // dimension and a margin number base k + 1, the extra digit being the total. In a 2 x 3
        // grid margin cell 5 is 2 + 1 * 3, the total over dimension 0 at category 1 of dimension
        // 1; it covers cell 3 (digits 1, 1) but not cell 1 (digits 1, 0).
        int rest = margin;
        for (int d = 0; d < grid.dimensionCount(); ++d) {
            const int k = grid.dimensionSize(d);
            const int digit = rest % (k + 1);
            rest /= k + 1;
            covered = covered && (digit == k || digit == cell % k);
            // The division must follow the comparison, which still needs the digit of dimension d,
            // and it runs even when the entry is already ruled out. It changes only the local copy
            // of the cell number.
            cell /= k;
        }
        if (covered)
            values.push_back(data[obs]);
    }
    return values;
}

// The inner cells are (0, 0) with 4, 8, 1; (1, 0) with 3, 10; (0, 1) with 2, 2 and an NA; (1, 1)
// with 6, 9, 7; and (0, 2) with 5 alone. The constant pair gives zero variance and the lone 5
// gives n = 1, so both NA rules of the moments are met, and the margins pool cells of unequal
// size.
TEST(CellStatistics, EveryMarginCellMatchesADirectComputation)
{
    // A 2 x 3 grid with unequal counts, an empty cell (1, 2), NA values and an excluded entry.
    const std::vector<double> data{4, 8, 1, naValue, 3, 10, 2, 2, 6, 9, 5, 7, 100};
    const Mesh grid =
        gridOf({{0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, -1}, {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 2, 1, -1}},
               {2, 3});
    std::vector<double> mean, median, quartile, maximum, minimum, sum, sd, skewness, kurtosis;
    std::vector<int> counts, missing;
    meanPerMarginCell(data, mean, grid);
    medianPerMarginCell(data, median, grid);
    quantilePerMarginCell(data, quartile, grid, 0.25, 0);
    maxPerMarginCell(data, maximum, grid);
    minPerMarginCell(data, minimum, grid);
    sumPerMarginCell(data, sum, grid);
    variancePerMarginCell(data, sd, grid, true, true);
    allMarginsSkewnessKurtosis(data, skewness, kurtosis, grid);
    countPerMarginCell(data, counts, grid);
    missingPerMarginCell(data, missing, grid);
    // (2 + 1)(3 + 1) = 12, one extra category per dimension for its total. The assertion also
    // guards the indexing by m below.
    ASSERT_EQ(grid.marginCellCount(), 12);
    for (int m = 0; m < 12; ++m) {
        std::vector<double> x = coveredValues(grid, data, m);
        std::sort(x.begin(), x.end());
        const auto n = static_cast<int>(x.size());
        const std::string where = "margin cell " + std::to_string(m);
        EXPECT_EQ(counts[m], n) << where;
        // This is margin cell 7 = 1 + 2 * 3, the empty inner cell (1, 2). Its sum is expected to
        // be NA, not 0. The loop must move on here because the average would divide by zero and x
        // has no first or last element.
        if (n == 0) {
            for (const auto *out : {&mean, &median, &maximum, &minimum, &sum, &sd})
                EXPECT_TRUE(isNA((*out)[m])) << where;
            continue;
        }
        double total = 0;
        for (double v : x)
            total += v;
        const double average = total / n; // the count-weighted mean of the cells it covers
        double s2 = 0, s3 = 0, s4 = 0;
        for (double v : x) {
            s2 += (v - average) * (v - average);
            s3 += std::pow(v - average, 3);
            s4 += std::pow(v - average, 4);
        }
        const double variance = n > 1 ? s2 / (n - 1) : naValue;
        // Cleveland: position p n + 1/2, 1-based, inside 1 .. n.
        const double r = std::clamp(0.25 * n + 0.5, 1.0, static_cast<double>(n)) - 1;
        const auto lo = static_cast<int>(std::floor(r));
        const double q = x[lo] + (r - lo) * (x[std::min(lo + 1, n - 1)] - x[lo]);
        // An even count averages the two middle values: margin cell 1 holds 3 and 10, so its
        // median is 6.5.
        const double middle = n % 2 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
        expectClose(mean[m], average, 1e-14, "mean of " + where);
        expectClose(sum[m], total, 1e-14, "sum of " + where);
        expectClose(median[m], middle, 1e-14, "median of " + where);
        expectClose(quartile[m], 0.25 * n + 0.5 < 1 ? naValue : q, 1e-14, "quartile of " + where);
        // An extreme is one of the data values, copied and not computed, so it must match exactly.
        expectClose(maximum[m], x.back(), 0, "max of " + where);
        expectClose(minimum[m], x.front(), 0, "min of " + where);
        expectClose(sd[m], n > 1 ? std::sqrt(variance) : naValue, 1e-13, "sd of " + where);
        // The test of n comes first because the variance is NA for a single value and must not be
        // compared with 0.
        const bool moments = n > 1 && variance > 0;
        expectClose(skewness[m], moments ? (s3 / (n - 1)) / std::pow(variance, 1.5) : naValue,
                    1e-12, "skewness of " + where);
        expectClose(kurtosis[m], moments ? (s4 / (n - 1)) / (variance * variance) : naValue, 1e-12,
                    "kurtosis of " + where);
    }
    // The grand total holds the overall maximum and the one NA of the sample.
    EXPECT_EQ(maximum[11], 10);
    EXPECT_EQ(missing[11], 1);
    // Margin cell 1 is category 1 of dimension 0 at category 0 of dimension 1. The NA lies in cell
    // (0, 1), so it must not appear here.
    EXPECT_EQ(missing[1 + 0 * 3], 0);
    EXPECT_EQ(missing[2 + 1 * 3], 1); // total over dimension 0 at category 1 of dimension 1
}

TEST(CellStatistics, WarpbreaksByWoolAndTensionAgainstR)
{
    const auto columns = statbyFixtureColumns("warpbreaks.csv");
    ASSERT_EQ(columns.size(), 3u);
    const std::vector<double> &breaks = columns[0];
    LabeledMesh grid(static_cast<int>(breaks.size()));
    ASSERT_TRUE(grid.addValueCategories(columns[1], "WOOL"));
    ASSERT_TRUE(grid.addValueCategories(columns[2], "TENSION"));
    grid.dropNACategories();
    // Two wools and three tensions give (2 + 1)(3 + 1) = 12 margin cells. The index w + 3 t used
    // below holds only for these sizes.
    ASSERT_EQ(grid.marginCellCount(), 12);

    // R: tapply(breaks, list(wool, tension), f) with the margins, f = mean, median, sd,
    // quantile(x, 0.25, type = 9), e1071's skewness(x, type = 3) n / (n - 1) and
    // (kurtosis(x, type = 3) + 3) n / (n - 1) (statby_fixtures.R; statby_fixtures.Rout).
    // Margin cell w + 3 t: wool w (2 = all), tension t (3 = all).
    struct Row {
        int wool, tension;
        double mean, median, sd, blom, skewness, kurtosis;
    };
    const Row rows[] = {
        {0, 0, 44.5555555555556, 51, 18.0977285253641, 26, 0.125736206125681, 1.29795597564008},
        {1, 0, 28.2222222222222, 29, 9.85872428078017, 19.6875, 0.23709895778273, 1.87111781934293},
        {2, 0, 36.3888888888889, 29.5, 16.4464868012769, 25.9375, 0.699833701681263,
         2.2756962178707},
        {0, 1, 24, 21, 8.66025403784439, 17.6875, 0.167431578064991, 1.4024},
        {1, 1, 28.7777777777778, 28, 9.43103623386341, 20.375, 0.139250490814725, 1.45238369263017},
        {2, 1, 26.3888888888889, 27, 9.1210092894107, 18, 0.201862258644863, 1.70952346206859},
        {0, 2, 24.5555555555556, 24, 10.2726714041567, 17.0625, 0.407547233610429,
         2.11322075469864},
        {1, 2, 18.7777777777778, 17, 4.89330608530107, 15, 0.652700718566275, 2.09193174742456},
        {2, 2, 21.6666666666667, 20.5, 8.35252691599093, 15, 0.989558929565381, 3.44148047247871},
        {0, 3, 31.037037037037, 26, 15.8514291553729, 18.5625, 1.00618321805132, 3.15209580582115},
        {1, 3, 25.2592592592593, 24, 9.30092051934229, 17.375, 0.584964628325135, 2.16787912124924},
        {2, 3, 28.1481481481481, 26, 13.1986383051326, 18, 1.26013143080393, 4.4157168286068},
    };
    std::vector<double> mean, median, sd, blom, skewness, kurtosis;
    std::vector<int> counts;
    meanPerMarginCell(breaks, mean, grid);
    medianPerMarginCell(breaks, median, grid);
    variancePerMarginCell(breaks, sd, grid, true, true);
    quantilePerMarginCell(breaks, blom, grid, 0.25, 3);
    allMarginsSkewnessKurtosis(breaks, skewness, kurtosis, grid);
    countPerMarginCell(breaks, counts, grid);
    for (const Row &row : rows) {
        // The factor 3 is the two wools plus their total, so wool 2 at tension 3 gives 11, the
        // grand total.
        const int m = row.wool + 3 * row.tension;
        const std::string where =
            "wool " + std::to_string(row.wool) + ", tension " + std::to_string(row.tension);
        expectClose(mean[m], row.mean, 1e-12, "mean, " + where);
        expectClose(median[m], row.median, 1e-12, "median, " + where);
        expectClose(sd[m], row.sd, 1e-12, "sd, " + where);
        expectClose(blom[m], row.blom, 1e-12, "Blom quartile, " + where);
        expectClose(skewness[m], row.skewness, 1e-12, "skewness, " + where);
        expectClose(kurtosis[m], row.kurtosis, 1e-12, "kurtosis, " + where);
        // Each pair of wool and tension has 9 observations, so both wools together have 18, and a
        // total over the three tensions triples either figure, up to 54.
        EXPECT_EQ(counts[m],
                  row.wool == 2 ? 18 * (row.tension == 3 ? 3 : 1) : 9 * (row.tension == 3 ? 3 : 1))
            << where;
    }

    // The plain form gives the inner cells alone: sd of wool 1 at tension 1 is R's 18.0977285.
    std::vector<double> inner;
    variancePerCell(breaks, inner, grid, true, true);
    // The inner form has 2 * 3 = 6 entries and no totals, so its numbering departs from the margin
    // numbering at index 2: here that is wool 0 at tension 1, there the total over wool at tension
    // 0.
    ASSERT_EQ(inner.size(), 6u);
    expectClose(inner[0], 18.0977285253641, 1e-12, "inner sd (1, 1)");
}

// With tension as the only classifier each cell pools both wools and holds 18 values, which puts
// the quartile between the 4th and the 5th value for every method.
TEST(CellStatistics, QuantileDefinitionsByTensionAgainstR)
{
    const auto columns = statbyFixtureColumns("warpbreaks.csv");
    LabeledMesh grid(static_cast<int>(columns[0].size()));
    ASSERT_TRUE(grid.addValueCategories(columns[2], "TENSION"));
    grid.dropNACategories();
    // R: tapply(breaks, tension, quantile, 0.25, type = 5, 4, 6, 9, 8) for the method codes
    // 0 Cleveland, 1 Ordinary, 2 van der Waerden, 3 Blom, 4 Tukey.
    const double expected[5][3] = {{26, 18, 15},
                                   {25.5, 18, 15},
                                   {25.75, 18, 15},
                                   {25.9375, 18, 15},
                                   {25.9166666666667, 18, 15}};
    // The first tension tells the methods apart. Its 4th and 5th values are 25 and 26, and the
    // positions 5, 4.5, 4.75, 4.9375 and 4.9167 of methods 0 to 4 give 26, 25.5, 25.75, 25.9375
    // and 25.9167. In the other two tensions the neighbouring values are equal, so all methods
    // agree.
    for (int method = 0; method < 5; ++method) {
        std::vector<double> quartiles;
        quantilePerCell(columns[0], quartiles, grid, 0.25, method);
        for (int t = 0; t < 3; ++t)
            expectClose(quartiles[t], expected[method][t], 1e-12,
                        "method " + std::to_string(method) + ", tension " + std::to_string(t + 1));
    }
    std::vector<int> perCategory;
    countPerCategory(columns[0], perCategory, grid, 0);
    EXPECT_EQ(perCategory, (std::vector<int>{18, 18, 18}));
}

} // namespace
} // namespace zolvin
