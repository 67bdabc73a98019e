// contingency_table.cpp: counts, expected counts, percentages, cumulatives and the Pearson and
// likelihood-ratio statistics of a tabulation's grid.
#include "stats/category/contingency_table.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

ContingencyTable::ContingencyTable(const Mesh &grid) : grid_(&grid)
{
    // With an error pending counts_ stays empty, and the percentages and cumulatives, which take
    // their size from it, then come out empty too.
    if (errorPending())
        return;
    grid.marginCounts(counts_);
}

void ContingencyTable::computeOverallExpected()
{
    overallExpected_.assign(static_cast<std::size_t>(grid_->marginCellCount()), naValue);
    // An empty layer list means that no dimension is held fixed, so independence is assumed among
    // all of them.
    grid_->expectedCounts(overallExpected_, {});
    // An error during the computation leaves the flag at 0, so a caller can tell a finished vector
    // from one that is merely allocated.
    overallReady_ = errorPending() ? 0 : 1;
}

void ContingencyTable::computeTableExpected()
{
    tableExpected_.assign(static_cast<std::size_t>(grid_->marginCellCount()), naValue);
    // Flag 1 marks a layer. Three dimensions give 0, 0, 1, so each category of dimension 2 has its
    // own independence table; the bound of 2 is cut down for a grid of one dimension, which has no
    // dimension 1 to clear.
    DimensionFlags layers(static_cast<std::size_t>(grid_->dimensionCount()), 1);
    for (int d = 0; d < std::min(2, grid_->dimensionCount()); ++d)
        layers[d] = 0;
    grid_->expectedCounts(tableExpected_, layers);
    tableReady_ = errorPending() ? 0 : 1;
}

void ContingencyTable::overallPercents(std::vector<double> &out) const
{
    out.assign(counts_.size(), naValue);
    const int n = grid_->includedCount();
    if (n <= 0)
        return;
    // A pending error ends the loop, and the entries not yet reached keep the NA they were filled
    // with.
    for (std::size_t m = 0; m < counts_.size() && !errorPending(); ++m)
        out[m] = 100.0 * counts_[m] / n;
}

void ContingencyTable::percentsOver(std::vector<double> &out, const DimensionFlags &kept) const
{
    out.assign(counts_.size(), naValue);
    for (std::size_t m = 0; m < counts_.size() && !errorPending(); ++m) {
        // The base is another entry of the same count vector, found by moving the unflagged
        // dimensions to their total. In a 2 x 3 grid with dimension 1 totalled, margin cell 3 (row
        // 0, column 1) is divided by margin cell 9 (row 0, all columns).
        const int base = counts_[grid_->totalOutMarginCell(kept, static_cast<int>(m))];
        if (base >= 1)
            out[m] = 100.0 * counts_[m] / base;
    }
}

void ContingencyTable::tablePercents(std::vector<double> &out) const
{
    // With two dimensions nothing is kept and the base is the grand total; with layers it is the
    // total of the table the cell belongs to.
    DimensionFlags kept(static_cast<std::size_t>(grid_->dimensionCount()), 1);
    for (int d = 0; d < std::min(2, grid_->dimensionCount()); ++d)
        kept[d] = 0;
    percentsOver(out, kept);
}

void ContingencyTable::rowPercents(std::vector<double> &out) const
{
    DimensionFlags kept(static_cast<std::size_t>(grid_->dimensionCount()), 1);
    // A grid of one dimension has no columns to total, so each count is its own base and a
    // positive one gives 100.
    if (grid_->dimensionCount() > 1)
        kept[1] = 0;
    percentsOver(out, kept);
}

void ContingencyTable::columnPercents(std::vector<double> &out) const
{
    DimensionFlags kept(static_cast<std::size_t>(grid_->dimensionCount()), 1);
    // For a grid of one dimension this makes the grand total the base, so the result is each
    // category's share of all observations.
    if (grid_->dimensionCount() > 0)
        kept[0] = 0;
    percentsOver(out, kept);
}

void ContingencyTable::cumulativeCounts(std::vector<double> &out) const
{
    const std::size_t m = counts_.size();
    out.assign(m, 0.0);
    if (m == 0)
        return;
    out[0] = counts_[0];
    // The last entry is left out of the running sum because it is already a total and would be
    // counted twice. Counts 3, 5, 2 with total 10 give 3, 8, 10 and then 10 again.
    for (std::size_t i = 1; i + 1 < m; ++i)
        out[i] = out[i - 1] + counts_[i];
    out[m - 1] = counts_[m - 1];
}

void ContingencyTable::cumulativePercents(std::vector<double> &out) const
{
    cumulativeCounts(out);
    // The total is copied before the loop, which overwrites the last entry along with the others.
    const double total = out.empty() ? 0 : out.back();
    for (double &value : out)
        value = total > 0 ? value * 100 / total : naValue;
}

void ContingencyTable::testStatistics(TestResults &results, std::span<const short> layerFlags) const
{
    if (errorPending())
        return;
    const Mesh &grid = *grid_;
    const int dimensions = grid.dimensionCount();
    DimensionFlags layers(static_cast<std::size_t>(dimensions), 0);
    // The caller's list may be shorter than the number of dimensions; those without a flag, and
    // flags other than 1, count as not being layers.
    for (int d = 0; d < dimensions && d < static_cast<int>(layerFlags.size()); ++d)
        layers[d] = layerFlags[d] == 1 ? 1 : 0;
    const int tables = grid.flaggedMarginCount(layers);
    results = TestResults{};
    results.pearson.assign(tables, 0.0);
    results.likelihoodRatio.assign(tables, 0.0);
    results.observations.assign(tables, 0);
    results.degreesOfFreedom.assign(tables, 0);
    results.positiveCells.assign(tables, 0);
    results.smallCells.assign(tables, 0);
    // The number of cells is a starting value that the minimum taken over the dimensions below can
    // only lower.
    results.fewestCategories.assign(tables, grid.cellCount());

    std::vector<double> expected(static_cast<std::size_t>(grid.marginCellCount()), naValue);
    grid.expectedCounts(expected, layers);
    std::vector<int> observed;
    std::vector<double> expectedSlice;
    for (int t = 0; t < tables && !errorPending(); ++t) {
        grid.sliceCountsAtMargin(observed, counts_, layers, t);
        grid.sliceValuesAtMargin(expectedSlice, expected, layers, t);
        double x2 = 0;
        double g = 0;
        // Both slices list the cells of sub-table t in the same order, so j pairs a count with its
        // expectation. For counts 10, 20, 20, 10 each expectation is 15, giving X^2 = 4 * 25 / 15
        // = 6.67 and G^2 = 2 (20 ln(2/3) + 40 ln(4/3)) = 6.80.
        for (std::size_t j = 0; j < observed.size(); ++j) {
            const double o = observed[j];
            const double e = expectedSlice[j];
            results.observations[t] += observed[j];
            if (!isNA(e) && e > 0) {
                x2 += (o - e) * (o - e) / e;
                ++results.positiveCells[t];
                if (e < 5)
                    ++results.smallCells[t];
            }
            // An empty cell adds nothing to G^2, the limit of O ln O at 0. Evaluating it would
            // multiply 0 by minus infinity and turn the whole sum into NaN.
            if (o > 0)
                g += o * std::log(o / e);
        }
        results.pearson[t] = x2;
        results.likelihoodRatio[t] = 2 * g;
    }

    // Degrees of freedom over the categories present in each sub-table:
    // prod c_d - sum (c_d - 1) - 1, which is (c_0 - 1)(c_1 - 1) for two dimensions.
    std::vector<long long> product(tables, 1);
    // The products are kept in 64 bits, since multiplying category counts over several dimensions
    // can exceed an int.
    std::vector<long long> sum(tables, 0);
    std::vector<int> categoryCounts;
    for (int d = 0; d < dimensions && !errorPending(); ++d) {
        if (layers[d] == 1)
            continue;
        // Every dimension except d is flagged, so the counts come back per category of d within
        // sub-table t.
        DimensionFlags others(static_cast<std::size_t>(dimensions), 1);
        others[d] = 0;
        for (int t = 0; t < tables; ++t) {
            grid.sliceCountsAtPartialMargin(categoryCounts, counts_, others, layers, t);
            const int present =
                static_cast<int>(std::count_if(categoryCounts.begin(), categoryCounts.end(),
                                               [](int count) { return count != 0; }));
            product[t] *= present;
            sum[t] += present - 1;
            results.fewestCategories[t] = std::min(results.fewestCategories[t], present);
        }
    }
    // A 2 x 3 table with one empty column has 2 and 2 categories present, so the degrees of
    // freedom are 4 - 2 - 1 = 1 instead of 2. With three dimensions of 2, 3 and 2 categories they
    // are 12 - 4 - 1 = 7.
    for (int t = 0; t < tables; ++t)
        results.degreesOfFreedom[t] =
            static_cast<int>(std::max<long long>(product[t] - sum[t] - 1, 0));
}

} // namespace zolvin
