// cell_anova_test.cpp: the analysis-of-variance accumulator and its rank form on small groups
// worked by hand, and the equality statistics of warpbreaks against R
// (testdata/equality_reference.R writes equality_reference.csv).
#include "stats/category/cell_anova.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "stats/category/mesh.h"
#include "stats/category/peer_figures_test_support_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Relative closeness of a kernel's figure, NA only where NA is expected.
void expectFigure(double actual, double expected, const std::string &what)
{
    if (isNA(expected)) {
        EXPECT_TRUE(isNA(actual)) << what << ": " << actual << ", expected NA";
        return;
    }
    ASSERT_FALSE(isNA(actual)) << what << ": NA, expected " << expected;
    EXPECT_NEAR(actual, expected, 1e-10 * std::max(1.0, std::fabs(expected))) << what;
}

// The values of the groups one after another, and a one-dimension grid of them.
struct Groups {
    std::vector<double> values;
    Mesh grid{0};
};

Groups groupsOf(const std::vector<std::vector<double>> &groups)
{
    Groups made;
    std::vector<int> categories;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (double x : groups[g]) {
            made.values.push_back(x);
            categories.push_back(static_cast<int>(g));
        }
    made.grid = Mesh(static_cast<int>(made.values.size()));
    EXPECT_TRUE(made.grid.addCategories(categories, static_cast<int>(groups.size())));
    return made;
}

// The columns of a CSV fixture of stats/category/testdata, by column number.
std::vector<std::vector<double>> anovaFixtureColumns(const std::string &name)
{
    std::ifstream file(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/" + name);
    std::vector<std::vector<double>> columns;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string field;
        for (std::size_t col = 0; std::getline(fields, field, ','); ++col) {
            if (columns.size() <= col)
                columns.resize(col + 1);
            columns[col].push_back(std::stod(field));
        }
    }
    return columns;
}

// breaks (column 0) grouped by the codes 1, 2, ... of column col of warpbreaks.csv.
Groups warpbreaksBy(int col)
{
    const auto columns = anovaFixtureColumns("warpbreaks.csv");
    std::vector<int> categories;
    int k = 0;
    for (double code : columns[col]) {
        categories.push_back(static_cast<int>(code) - 1);
        k = std::max(k, static_cast<int>(code));
    }
    Groups made;
    made.values = columns[0];
    made.grid = Mesh(static_cast<int>(made.values.size()));
    EXPECT_TRUE(made.grid.addCategories(categories, k));
    return made;
}

TEST(CellAnova, SumsFTestAndVarianceRatioOfSmallGroups)
{
    clearError();
    // Variances 4 ({0, 2, 4}) and 1 ({0, 0, 0, 2}: SS 3 about 0.5): the ratio 4 with (2, 3)
    // df and twice the upper tail of F(2, 3) at 4, 0.284854346109 (R: 2 * pf(4, 2, 3, lower.tail =
    // FALSE)).
    const Groups g = groupsOf({{0, 2, 4}, {0, 0, 0, 2}});
    BaseCellAnova anova(2);
    anova.computeFromCells(g.values, g.grid);
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(anova.nonEmpty, 2);
    EXPECT_EQ(anova.total, 7);
    expectFigure(anova.grandMean, 8.0 / 7, "grand mean");
    expectFigure(anova.withinSS, 11, "within");
    // Group means 2 and 0.5 about 8/7.
    expectFigure(anova.betweenSS, 3 * std::pow(2 - 8.0 / 7, 2) + 4 * std::pow(0.5 - 8.0 / 7, 2),
                 "between");
    expectFigure(anova.totalSS, anova.withinSS + anova.betweenSS, "total");
    vstring df;
    double f = 0, p = 0;
    anova.varianceRatioTest(df, f, p);
    EXPECT_EQ(df.toStdString(), "(2, 3)");
    expectFigure(f, 4, "variance ratio");
    expectFigure(p, 0.284854346109, "its probability");
    // The smaller variance on top: the same F, df in the order larger, smaller.
    const Groups swapped = groupsOf({{0, 0, 0, 2}, {0, 2, 4}});
    anova.computeFromCells(swapped.values, swapped.grid);
    anova.varianceRatioTest(df, f, p);
    EXPECT_EQ(df.toStdString(), "(2, 3)");
    expectFigure(f, 4, "variance ratio, swapped");
    // One-way F: MSB / MSW with (1, 5) df.
    anova.fTest(df, f, p);
    EXPECT_EQ(df.toStdString(), "(1, 5)");
    expectFigure(f, anova.betweenSS / (11.0 / 5), "F");
}

TEST(CellAnova, DegenerateGroupsGiveNAStatisticsNotErrors)
{
    clearError();
    struct Case {
        const char *what;
        std::vector<std::vector<double>> groups;
        double f, bartlett, pooled, sd0;
    };
    const Case cases[] = {
        // All values equal: MSW = 0, every variance 0.
        {"all equal", {{3, 3}, {3, 3, 3}}, naValue, naValue, naValue, 0},
        // A group of one value: no sd, but it counts in k and N (k 2, N 4, grand mean 2.75):
        // F = (3 (2 - 2.75)^2 + (5 - 2.75)^2) / (2 / 2) = 6.75; Bartlett over the one group of
        // at least 2 values is 0, its pooled variance 1.
        {"one value", {{5}, {1, 2, 3}}, 6.75, 0, 1, naValue},
        // An empty group is no group: k 2 of 3, grand mean 4, F = (2 * 4 + 2 * 4) / (4 / 2) =
        // 8; equal variances 2 give Bartlett 0.
        {"empty group", {{1, 3}, {}, {5, 7}}, 8, 0, 2, std::sqrt(2.0)},
    };
    for (const Case &c : cases) {
        const Groups g = groupsOf(c.groups);
        BaseCellAnova anova(static_cast<int>(c.groups.size()));
        anova.computeFromCells(g.values, g.grid);
        ASSERT_EQ(errorCode(), errNone) << c.what;
        vstring df;
        double f = 0, p = 0;
        anova.fTest(df, f, p);
        expectFigure(f, c.f, std::string(c.what) + ": F");
        int bartlettDf = 0;
        double b = 0, pb = 0;
        anova.bartlettTest(bartlettDf, b, pb);
        expectFigure(b, c.bartlett, std::string(c.what) + ": Bartlett");
        expectFigure(anova.pooledVariance(), c.pooled, std::string(c.what) + ": pooled");
        expectFigure(anova.standardDeviation(0), c.sd0, std::string(c.what) + ": sd of group 0");
    }
    // One value: k and N count it.
    const Groups one = groupsOf({{5}, {1, 2, 3}});
    BaseCellAnova anova(2);
    anova.computeFromCells(one.values, one.grid);
    EXPECT_EQ(anova.nonEmpty, 2);
    EXPECT_EQ(anova.total, 4);
    // No value anywhere: error 29.
    Groups none = groupsOf({{naValue}, {naValue}});
    anova.computeFromCells(none.values, none.grid);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    anova.computeFromMembers({{1.0}}, {}, 3);
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
}

TEST(CellAnova, MembersFormMatchesTheCellForm)
{
    clearError();
    // Transform 1 and 2 are the Levene and Brown-Forsythe deviations: group {1, 2, 6} has mean 3
    // (deviations 2, 1, 3) and median 2 (deviations 1, 0, 4).
    const std::vector<std::vector<double>> members = {{1, 2, naValue, 6}, {4, 4, 5}};
    BaseCellAnova byMembers(0);
    byMembers.computeFromMembers(members, {}, 1);
    expectFigure(byMembers.means[0], 2, "mean absolute deviation from the mean");
    byMembers.computeFromMembers(members, {}, 2);
    expectFigure(byMembers.means[0], 5.0 / 3, "mean absolute deviation from the median");
    const Groups g = groupsOf({{1, 2, naValue, 6}, {4, 4, 5}});
    std::vector<double> deviations;
    cellAbsoluteDeviations(deviations, g.values, g.grid, 2);
    BaseCellAnova byCells(2);
    byCells.computeFromCells(deviations, g.grid);
    EXPECT_EQ(byCells.counts, byMembers.counts);
    for (int i = 0; i < 2; ++i) {
        expectFigure(byCells.means[i], byMembers.means[i], "mean");
        expectFigure(byCells.sumsOfSquares[i], byMembers.sumsOfSquares[i], "sum of squares");
    }
    expectFigure(byCells.betweenSS, byMembers.betweenSS, "between");
}

TEST(RankCellAnova, RankSumAndKruskalWallisOfSmallGroups)
{
    clearError();
    // 1, 2, 3 against 4, 5, 6: Ra = 6, Ua = 9 + 6 - 6 = 9, Ub = 0, h = -4.5, with the continuity
    // correction 4.0; var = 3 * 3 * 7 / 12 = 5.25; z = 4 / sqrt(5.25) = 1.745743122.
    const Groups g = groupsOf({{1, 2, 3}, {4, 5, 6}});
    RankCellAnova ranks(2);
    std::vector<double> r;
    ranks.computeRanks(g.values, g.grid, {}, 0, r);
    EXPECT_EQ(ranks.tieSum, 0);
    double z = 0, p = 0;
    std::vector<double> meanRanks;
    ranks.mannWhitneyTest(z, p, meanRanks, true, true);
    expectFigure(z, 4 / std::sqrt(5.25), "z");
    expectFigure(meanRanks[0], 2, "mean rank a");
    expectFigure(meanRanks[1], 5, "mean rank b");
    expectFigure(meanRanks[2], 3.5, "grand mean rank");
    // Without the correction z = -4.5 / sqrt(5.25); Kruskal-Wallis of two untied groups is its
    // square: 12 (3 * 4 + 3 * 25) / 42 - 21 = 3.857142857 = 20.25 / 5.25.
    ranks.mannWhitneyTest(z, p, meanRanks, false, false);
    expectFigure(z, -4.5 / std::sqrt(5.25), "z uncorrected");
    double h = 0, ph = 0;
    int df = 0;
    ranks.kruskalWallisTest(h, ph, df, true);
    EXPECT_EQ(df, 1);
    expectFigure(h, z * z, "H = z^2");
    // A sample exactly at the mean of the rank sum: z 0 and probability 1, not a correction
    // of -0.5 (1, 4 against 2, 3: Ua = Ub = 2 = ab / 2).
    const Groups balanced = groupsOf({{1, 4}, {2, 3}});
    ranks.computeRanks(balanced.values, balanced.grid, {}, 0, r);
    ranks.mannWhitneyTest(z, p, meanRanks, true, true);
    expectFigure(z, 0, "balanced z");
    expectFigure(p, 1, "balanced probability");
    // Ties: 1, 2, 2 against 2, 3: the tie group of three adds 24 to the tie sum.
    const Groups tied = groupsOf({{1, 2, 2}, {2, 3}});
    ranks.computeRanks(tied.values, tied.grid, {}, 0, r);
    EXPECT_EQ(ranks.tieSum, 24);
    expectFigure(r[1], 3, "average rank of the ties");
}

TEST(RankCellAnova, WarpbreaksMatchesTheReferenceFigures)
{
    clearError();
    // R (equality_reference.R): kruskal.test, bartlett.test, car::leveneTest with center = mean
    // and median, chisq.test of the cells by "above the median", wilcox.test; the unadjusted
    // forms, the normal scores and Siegel-Tukey by their textbook definitions in R.
    const PeerFigures reference("equality_reference.csv");
    const auto byTension = [&reference](const std::string &name) {
        return reference("breaks_by_tension", name);
    };
    const Groups tension = warpbreaksBy(2);
    RankCellAnova ranks(3);
    std::vector<double> r;
    ranks.computeRanks(tension.values, tension.grid, {}, 0, r);
    double h = 0, p = 0;
    int df = 0;
    ranks.kruskalWallisTest(h, p, df, false);
    expectFigure(h, byTension("kw"), "Kruskal-Wallis");
    ranks.kruskalWallisTest(h, p, df, true);
    expectFigure(h, byTension("kw_adj"), "Kruskal-Wallis tie-adj.");
    EXPECT_NEAR(p, byTension("kw_adj_p"), 1e-12);
    RankCellAnova scores(3);
    scores.computeNormalScores(r, tension.grid, {});
    scores.vanDerWaerdenTest(h, p, df);
    expectFigure(h, byTension("vdw"), "van der Waerden");
    EXPECT_NEAR(p, byTension("vdw_p"), 1e-12);

    std::vector<double> medians;
    std::vector<int> above;
    double x = 0, y = 0;
    medianChiSquare(tension.values, tension.grid, medians, above, x, y, df);
    EXPECT_EQ(df, 2);
    expectFigure(x, byTension("median_chisq"), "median chi-square");
    expectFigure(y, byTension("median_chisq_adj"), "adjusted median chi-square");
    expectFigure(medians.back(), byTension("median"), "overall median");
    EXPECT_EQ(above.back(), byTension("above_median")); // 25 of the 54 breaks lie above 26

    BaseCellAnova values(3);
    values.computeFromCells(tension.values, tension.grid);
    int bdf = 0;
    values.bartlettTest(bdf, h, p);
    expectFigure(h, byTension("bartlett"), "Bartlett");
    EXPECT_NEAR(p, byTension("bartlett_p"), 1e-12);
    expectFigure(std::sqrt(values.pooledVariance()), byTension("pooled_sd"), "weighted sd");
    const struct {
        int centre;
        double f;
    } deviationCases[] = {{1, byTension("levene")}, {2, byTension("brown_forsythe")}};
    for (const auto &c : deviationCases) {
        std::vector<double> deviations;
        cellAbsoluteDeviations(deviations, tension.values, tension.grid, c.centre);
        BaseCellAnova anova(3);
        anova.computeFromCells(deviations, tension.grid);
        vstring fdf;
        double f = 0, pf = 0;
        anova.fTest(fdf, f, pf);
        expectFigure(f, c.f, "deviation F, centre " + std::to_string(c.centre));
    }

    // By wool: the rank-sum z 1.142888058 (p 0.2530850714) and the Siegel-Tukey z 0.4733172765
    // on the Siegel-Tukey ranks with the tie sum of the values.
    const auto byWool = [&reference](const std::string &name) {
        return reference("breaks_by_wool", name);
    };
    const Groups wool = warpbreaksBy(1);
    RankCellAnova woolRanks(2);
    woolRanks.computeRanks(wool.values, wool.grid, {}, 0, r);
    std::vector<double> meanRanks;
    double z = 0;
    woolRanks.mannWhitneyTest(z, p, meanRanks, true, true);
    expectFigure(z, byWool("rank_sum_z_adj"), "rank-sum z");
    EXPECT_NEAR(p, byWool("rank_sum_z_adj_p"), 1e-12);
    woolRanks.mannWhitneyTest(z, p, meanRanks, true, false);
    expectFigure(z, byWool("rank_sum_z"), "rank-sum z without tie adjustment");
    woolRanks.computeRanks(wool.values, wool.grid, {}, 1, r);
    woolRanks.mannWhitneyTest(z, p, meanRanks, true, true);
    expectFigure(z, byWool("siegel_tukey"), "Siegel-Tukey z");
    EXPECT_NEAR(p, byWool("siegel_tukey_p"), 1e-12);
}

} // namespace
} // namespace zolvin
