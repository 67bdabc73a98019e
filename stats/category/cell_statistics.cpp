// cell_statistics.cpp: one-pass statistics per cell, the two-pass mean and variance, order
// statistics through a cell index, skewness and kurtosis, and the margin forms (spread and total
// for additive statistics, one sub-grid pass per subset of the dimensions for the others).
#include "stats/category/cell_statistics.h"

#include "core/app/shell_services.h"
#include "core/text/na.h"
#include "stats/category/mesh.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace zolvin {

namespace {

// Where the observations go: the inner cell itself (no map) or its sub-grid
// cell through a projection map of the inner cells.
struct CellTarget {
    // Held by reference, so a target must not outlive the grid it was built from; the callers here
    // build it on the stack for a single call.
    const Mesh &grid;
    std::vector<int> map; // empty: inner cells; else inner cell -> sub-grid cell
    int cells = 0;        // the number of target cells

    // The target of an observation, -1 when it lies in no cell.
    int of(int obs) const
    {
        const int cell = grid.cell(obs);
        // The test for a negative cell comes before the map is indexed, so an observation outside
        // the grid passes through as negative instead of reading before the start of the map.
        if (cell < 0 || map.empty())
            return cell;
        return map[static_cast<std::size_t>(cell)];
    }
};

// Leaves the map empty, which makes of() hand back the grid's own cell number unchanged.
CellTarget innerTarget(const Mesh &grid)
{
    return CellTarget{grid, {}, grid.cellCount()};
}

// A flag of 1 keeps a dimension and 0 collapses it, so with flags {1, 0} the inner cells that
// differ only in dimension 1 share one target. The cell count and the map must come from the same
// flags, because the map's entries index vectors sized by that count.
CellTarget subTarget(const Mesh &grid, std::span<const short> flags)
{
    CellTarget target{grid, {}, grid.subCellCount(flags)};
    grid.projectionMap(target.map, flags);
    return target;
}

// The number of grid entries, which the data must cover.
int entryCount(std::span<const double> data, const Mesh &grid)
{
    // Checked in debug builds only. The data may be longer than the grid, in which case the
    // surplus is ignored, but a shorter span would be read past its end by the loops that use this
    // count.
    assert(data.size() >= static_cast<std::size_t>(grid.observationCount()) &&
           "the data must cover every entry of the grid");
    (void)data;
    return grid.observationCount();
}

// Non-NA (missing false) or NA (missing true) values per target cell.
void countInto(std::span<const double> data, std::vector<int> &out, const CellTarget &target,
               bool missing)
{
    // Cells without a matching observation report 0, never NA, which lets divideByCounts test the
    // count directly.
    out.assign(static_cast<std::size_t>(target.cells), 0);
    const int n = entryCount(data, target.grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = target.of(obs);
        // One comparison serves both counts: for the values 1, NA, 3 in a cell, missing false
        // gives 2 and missing true gives 1.
        if (cell >= 0 && isNA(data[obs]) == missing)
            ++out[cell];
    }
}

// Sums of the non-NA values per target cell, NA where there is none.
void sumInto(std::span<const double> data, std::vector<double> &out, const CellTarget &target)
{
    // Starting from NA rather than 0 keeps a cell without values distinct from a cell whose values
    // sum to 0.
    out.assign(static_cast<std::size_t>(target.cells), naValue);
    const int n = entryCount(data, target.grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = target.of(obs);
        const double x = data[obs];
        if (cell < 0 || isNA(x))
            continue;
        // The first value replaces the NA and later ones are added: 2, NA, 5 takes the cell from
        // NA to 2, skips the missing value, and ends at 7.
        out[cell] = isNA(out[cell]) ? x : out[cell] + x;
    }
}

// Smallest (largest false) or largest non-NA value per target cell.
void extremeInto(std::span<const double> data, std::vector<double> &out, const CellTarget &target,
                 bool largest)
{
    out.assign(static_cast<std::size_t>(target.cells), naValue);
    const int n = entryCount(data, target.grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = target.of(obs);
        const double x = data[obs];
        if (cell < 0 || isNA(x))
            continue;
        double &extreme = out[cell];
        // The first value of a cell is taken without a comparison, since the starting NA is no
        // bound. Equal values leave the extreme as it is.
        if (isNA(extreme) || (largest ? x > extreme : x < extreme))
            extreme = x;
    }
}

// Sum / count per cell, NA where the count is 0.
void divideByCounts(std::vector<double> &sums, const std::vector<int> &counts)
{
    // Both vectors must describe the same target cells in the same order. Testing the count first
    // also keeps a zero from being used as divisor.
    for (std::size_t c = 0; c < sums.size(); ++c)
        sums[c] = counts[c] > 0 && !isNA(sums[c]) ? sums[c] / counts[c] : naValue;
}

// The variance of each target cell around the given means (steps 2 to 5 of
// the corrected two-pass formula).
void varianceAround(std::span<const double> data, std::vector<double> &out,
                    const CellTarget &target, const std::vector<double> &means, bool nMinusOne,
                    bool squareRoot)
{
    // The means must have been computed for this same target, since they are looked up by target
    // cell. s1 gathers the deviations and s2 their squares.
    const auto cells = static_cast<std::size_t>(target.cells);
    std::vector<double> s1(cells, 0.0);
    std::vector<double> s2(cells, 0.0);
    std::vector<int> counts(cells, 0);
    const int n = entryCount(data, target.grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = target.of(obs);
        // The count is rebuilt here under the same condition as the sums, so the divisor matches
        // the terms even where a mean is NA.
        if (cell < 0 || isNA(data[obs]) || isNA(means[cell]))
            continue;
        // With an exact mean s1 would be 0; subtracting s1 squared over n removes the effect of a
        // rounded one. For {1, 2, 6} and a mean given as 2 instead of 3, the deviations are -1, 0,
        // 4, so s1 = 3, s2 = 17, and 17 - 9 / 3 = 14, the same sum of squares as around 3.
        const double d = data[obs] - means[cell];
        s1[cell] += d;
        s2[cell] += d * d;
        ++counts[cell];
    }
    out.assign(cells, naValue);
    for (std::size_t c = 0; c < cells; ++c) {
        const int q = nMinusOne ? counts[c] - 1 : counts[c];
        // Covers empty cells under both divisors. A single value gives NA with the n - 1 divisor
        // but a variance of 0 with n.
        if (q < 1)
            continue;
        // Rounding may leave a tiny negative result for a constant cell.
        const double variance = std::max(0.0, (s2[c] - s1[c] * s1[c] / counts[c]) / q);
        out[c] = squareRoot ? std::sqrt(variance) : variance;
    }
}

// The median (p NA) or quantile p of each group of an index ordered by target
// cell, written into the target cell of the group. The groups are walked by
// their end marks in one pass (a lookup of group g's bounds would walk the
// marks from the start every time).
void orderStatisticPerGroup(std::span<const double> data, Index &index, std::vector<double> &out,
                            const CellTarget &target, double p, int method)
{
    // Target cells for which the index holds no group are never written below and stay NA.
    out.assign(static_cast<std::size_t>(target.cells), naValue);
    int first = 0;
    for (int place = 0; place < index.count(); ++place) {
        if (!index.endsGroup(place))
            continue;
        // With end marks at places 2 and 5, the first group starts at 0 with length 3 and the
        // second at 3 with length 3.
        std::int32_t *positions = index.positions() + first;
        const int length = place - first + 1;
        // The whole group shares one target cell, so its last observation is enough to identify
        // it. This holds only while the index was ordered by the same cells as the target.
        const int cell = target.of(index.position(place));
        // Must advance before the skip below; otherwise the entries of a group that lies in no
        // cell would be counted into the next group.
        first = place + 1;
        if (cell < 0)
            continue;
        // An NA p is the request for the median, so a caller that was given an NA quantile has to
        // deal with it before coming here. The method matters only for quantiles.
        out[cell] = isNA(p) ? medianByIndex(positions, length, data.data())
                            : computeQuantile(positions, length, data.data(), method, p);
    }
}

void orderStatisticPerSubCell(std::span<const double> data, std::vector<double> &out,
                              const Mesh &grid, std::span<const short> flags, double p, int method)
{
    (void)entryCount(data, grid);
    // The index and the target are built from the same flags, which is what makes each group fall
    // into exactly one sub-grid cell.
    Index index = grid.subCellIndex(flags);
    orderStatisticPerGroup(data, index, out, subTarget(grid, flags), p, method);
}

// Runs a sub-grid statistic for every subset of the dimensions (bit d of the
// mask selects dimension d; mask 0 is the grand total) and stores each
// sub-grid cell in its margin cell. A break (or any pending error) stops the
// passes and stays pending.
template <class SubGridStatistic>
void everySubset(const Mesh &grid, std::vector<double> &out, SubGridStatistic statistic)
{
    // Margin cells whose pass is not reached because of a break remain NA, so a stopped run leaves
    // a partly filled result of full size.
    out.assign(static_cast<std::size_t>(grid.marginCellCount()), naValue);
    const int dims = grid.dimensionCount();
    std::vector<short> flags(static_cast<std::size_t>(dims), 0);
    std::vector<double> sub;
    // The break check runs before each pass, not inside one. Two dimensions take four passes: the
    // grand total, dimension 0 alone, dimension 1 alone, then both together, which are the inner
    // cells. The work doubles with each further dimension.
    for (long mask = 0; mask < (1L << dims) && pumpAndCheckBreak() == 0; ++mask) {
        for (int d = 0; d < dims; ++d)
            flags[d] = static_cast<short>((mask >> d) & 1);
        // sub is reused between passes although its length changes with the flags, so the
        // statistic must resize and overwrite it entirely, as the sub-grid functions do through
        // assign.
        statistic(sub, flags);
        grid.scatterSubCellValues(flags, out, sub);
    }
}

// Skewness and kurtosis of each target cell from its count, mean and n - 1
// variance.
void skewnessKurtosisInto(std::span<const double> data, std::vector<double> &skewness,
                          std::vector<double> &kurtosis, const CellTarget &target,
                          const std::vector<double> &means, const std::vector<double> &variances)
{
    // The variances must be the n - 1 form and not square roots, for the same target as the means;
    // the scaling below relies on both.
    const auto cells = static_cast<std::size_t>(target.cells);
    std::vector<double> s3(cells, 0.0);
    std::vector<double> s4(cells, 0.0);
    std::vector<int> counts(cells, 0);
    const int n = entryCount(data, target.grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = target.of(obs);
        if (cell < 0 || isNA(data[obs]) || isNA(means[cell]))
            continue;
        const double d = data[obs] - means[cell];
        const double d2 = d * d;
        s3[cell] += d2 * d;
        s4[cell] += d2 * d2;
        ++counts[cell];
    }
    skewness.assign(cells, naValue);
    kurtosis.assign(cells, naValue);
    for (std::size_t c = 0; c < cells; ++c) {
        const double v = variances[c];
        // Both figures divide by a power of the variance, so a constant cell gives NA, as does a
        // cell with fewer than two values.
        if (counts[c] <= 1 || isNA(v) || !(v > 0))
            continue;
        // The moments use the same n - 1 divisor as the variance. For {0, 0, 3} the deviations are
        // -1, -1, 2, so v = 6 / 2 = 3, the third moment is 6 / 2 = 3 and the skewness 3 / (sqrt(3)
        // * 3) = 0.577.
        const double q = counts[c] - 1;
        skewness[c] = (s3[c] / q) / (std::sqrt(v) * v);
        // No 3 is subtracted, so this is not the excess form: {0, 0, 3} gives (18 / 2) / 9 = 1.
        kurtosis[c] = (s4[c] / q) / (v * v);
    }
}

} // namespace

// ---- Counts ----------------------------------------------------------------------------------

void countPerCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid)
{
    countInto(data, out, innerTarget(grid), false);
}

void countPerSubCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid,
                     std::span<const short> flags)
{
    countInto(data, out, subTarget(grid, flags), false);
}

void countPerMarginCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid)
{
    // Counts are additive, so the data is read once for the inner cells and the margins come from
    // those. The spread has to precede the summation, which works in place on the spread values.
    std::vector<int> inner;
    countPerCell(data, inner, grid);
    out.assign(static_cast<std::size_t>(grid.marginCellCount()), 0);
    grid.spreadCountsToMargins(out, inner);
    grid.sumMarginCounts(out);
}

void countPerCategory(std::span<const double> data, std::vector<int> &out, const Mesh &grid, int d)
{
    // Keeping only dimension d collapses the others, so out has one entry per category of d. d
    // must lie between 0 and the dimension count less 1; it is not checked here.
    std::vector<short> flags(static_cast<std::size_t>(grid.dimensionCount()), 0);
    flags[static_cast<std::size_t>(d)] = 1;
    countPerSubCell(data, out, grid, flags);
}

void missingPerCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid)
{
    countInto(data, out, innerTarget(grid), true);
}

void missingPerSubCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid,
                       std::span<const short> flags)
{
    countInto(data, out, subTarget(grid, flags), true);
}

void missingPerMarginCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid)
{
    // Takes the same route as countPerMarginCell, with the NA values counted in the inner cells
    // instead.
    std::vector<int> inner;
    missingPerCell(data, inner, grid);
    out.assign(static_cast<std::size_t>(grid.marginCellCount()), 0);
    grid.spreadCountsToMargins(out, inner);
    grid.sumMarginCounts(out);
}

// ---- Sums and means --------------------------------------------------------------------------

void sumPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    sumInto(data, out, innerTarget(grid));
}

void sumPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags)
{
    sumInto(data, out, subTarget(grid, flags));
}

void sumPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    std::vector<double> inner;
    sumPerCell(data, inner, grid);
    // Begins at NA where the count margins begin at 0, in line with sumInto, which marks a cell
    // without values as NA.
    out.assign(static_cast<std::size_t>(grid.marginCellCount()), naValue);
    grid.spreadToMargins(out, inner);
    grid.sumMargins(out);
}

void meanPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    // 1. count and sum per cell, the first mean
    std::vector<int> counts;
    // The counts are used twice, for the first mean and again for the correction, so they must
    // stay unchanged in between.
    countPerCell(data, counts, grid);
    sumPerCell(data, out, grid);
    divideByCounts(out, counts);
    // 2. the sum of the deviations from it
    std::vector<double> correction(out.size(), 0.0);
    const int n = entryCount(data, grid);
    for (int obs = 0; obs < n; ++obs) {
        const int cell = grid.cell(obs);
        // Admits the same observations as the count, so dividing by counts[c] afterwards is right.
        // If rounding had left the mean of {1, 2, 6} at 2.9, the deviations -1.9, -0.9 and 3.1
        // would sum to 0.3, and 0.3 / 3 brings it back to 3.
        if (cell >= 0 && !isNA(data[obs]) && !isNA(out[cell]))
            correction[cell] += data[obs] - out[cell];
    }
    // 3. the corrected mean
    for (std::size_t c = 0; c < out.size(); ++c)
        if (!isNA(out[c]))
            out[c] += correction[c] / counts[c];
}

void meanPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                    std::span<const short> flags)
{
    // Built once and shared by the count and the sum, so both use the same cell numbering. Unlike
    // meanPerCell there is no correcting second pass; varianceAround allows for a slightly rounded
    // mean itself.
    const CellTarget target = subTarget(grid, flags);
    std::vector<int> counts;
    countInto(data, counts, target, false);
    sumInto(data, out, target);
    divideByCounts(out, counts);
}

void meanPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    // Divides margin sums by margin counts rather than averaging cell means, so larger cells weigh
    // more: {1, 3} and {8} give 12 / 3 = 4, not (2 + 8) / 2 = 5.
    std::vector<int> counts;
    countPerMarginCell(data, counts, grid);
    sumPerMarginCell(data, out, grid);
    divideByCounts(out, counts);
}

// ---- Variances -------------------------------------------------------------------------------

void variancePerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                     bool nMinusOne, bool squareRoot)
{
    std::vector<double> means;
    meanPerCell(data, means, grid);
    varianceAround(data, out, innerTarget(grid), means, nMinusOne, squareRoot);
}

void variancePerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                        std::span<const short> flags, bool nMinusOne, bool squareRoot)
{
    std::vector<double> means;
    meanPerSubCell(data, means, grid, flags);
    varianceAround(data, out, subTarget(grid, flags), means, nMinusOne, squareRoot);
}

void variancePerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                           bool nMinusOne, bool squareRoot)
{
    // Variances of cells do not add up to that of their margin: {1, 3} and {5, 7} each have 2, yet
    // the four values together have 20 / 3. Each subset therefore goes back to the data.
    everySubset(grid, out, [&](std::vector<double> &sub, std::span<const short> flags) {
        variancePerSubCell(data, sub, grid, flags, nMinusOne, squareRoot);
    });
}

// ---- Extremes --------------------------------------------------------------------------------

void minPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    extremeInto(data, out, innerTarget(grid), false);
}

void minPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags)
{
    extremeInto(data, out, subTarget(grid, flags), false);
}

void minPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    everySubset(grid, out, [&](std::vector<double> &sub, std::span<const short> flags) {
        minPerSubCell(data, sub, grid, flags);
    });
}

void maxPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    extremeInto(data, out, innerTarget(grid), true);
}

void maxPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags)
{
    extremeInto(data, out, subTarget(grid, flags), true);
}

void maxPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    // A pass that finds no value in a sub-grid cell yields NA for it, as extremeInto starts from
    // NA.
    everySubset(grid, out, [&](std::vector<double> &sub, std::span<const short> flags) {
        maxPerSubCell(data, sub, grid, flags);
    });
}

// ---- Medians and quantiles -------------------------------------------------------------------

void medianPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    (void)entryCount(data, grid);
    Index index = grid.cellIndex();
    // The NA passed as p selects the median, which leaves the method 0 unused.
    orderStatisticPerGroup(data, index, out, innerTarget(grid), naValue, 0);
}

void medianPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                      std::span<const short> flags)
{
    orderStatisticPerSubCell(data, out, grid, flags, naValue, 0);
}

void medianPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid)
{
    everySubset(grid, out, [&](std::vector<double> &sub, std::span<const short> flags) {
        medianPerSubCell(data, sub, grid, flags);
    });
}

void quantilePerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                     double p, int method)
{
    (void)entryCount(data, grid);
    // Sized before p is examined, so an NA quantile still returns one NA per cell.
    out.assign(static_cast<std::size_t>(grid.cellCount()), naValue);
    // Has to return here, because passing an NA p on would yield medians.
    if (isNA(p))
        return;
    Index index = grid.cellIndex();
    orderStatisticPerGroup(data, index, out, innerTarget(grid), p, method);
}

void quantilePerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                        std::span<const short> flags, double p, int method)
{
    // The same guard as in quantilePerCell, with the result sized for the sub-grid so that a
    // margin pass can scatter it.
    if (isNA(p)) {
        out.assign(static_cast<std::size_t>(grid.subCellCount(flags)), naValue);
        return;
    }
    orderStatisticPerSubCell(data, out, grid, flags, p, method);
}

void quantilePerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                           double p, int method)
{
    everySubset(grid, out, [&](std::vector<double> &sub, std::span<const short> flags) {
        quantilePerSubCell(data, sub, grid, flags, p, method);
    });
}

// ---- Skewness and kurtosis -------------------------------------------------------------------

void cellSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                          std::vector<double> &kurtosis, const Mesh &grid)
{
    std::vector<double> means;
    std::vector<double> variances;
    meanPerCell(data, means, grid);
    // Asks for the n - 1 divisor and no square root, the form skewnessKurtosisInto expects.
    variancePerCell(data, variances, grid, true, false);
    skewnessKurtosisInto(data, skewness, kurtosis, innerTarget(grid), means, variances);
}

void marginSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                            std::vector<double> &kurtosis, const Mesh &grid,
                            std::span<const short> flags)
{
    std::vector<double> means;
    std::vector<double> variances;
    // Means, variances and target all use the same flags, so their cell numbers agree.
    meanPerSubCell(data, means, grid, flags);
    variancePerSubCell(data, variances, grid, flags, true, false);
    skewnessKurtosisInto(data, skewness, kurtosis, subTarget(grid, flags), means, variances);
}

void allMarginsSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                                std::vector<double> &kurtosis, const Mesh &grid)
{
    const auto margins = static_cast<std::size_t>(grid.marginCellCount());
    skewness.assign(margins, naValue);
    kurtosis.assign(margins, naValue);
    const int dims = grid.dimensionCount();
    std::vector<short> flags(static_cast<std::size_t>(dims), 0);
    std::vector<double> subSkewness;
    std::vector<double> subKurtosis;
    // Repeats the walk of everySubset because one pass here fills two results. A break between
    // passes leaves both vectors filled for the same subsets and NA for the rest.
    for (long mask = 0; mask < (1L << dims) && pumpAndCheckBreak() == 0; ++mask) {
        for (int d = 0; d < dims; ++d)
            flags[d] = static_cast<short>((mask >> d) & 1);
        marginSkewnessKurtosis(data, subSkewness, subKurtosis, grid, flags);
        grid.scatterSubCellValues(flags, skewness, subSkewness);
        grid.scatterSubCellValues(flags, kurtosis, subKurtosis);
    }
}

} // namespace zolvin
