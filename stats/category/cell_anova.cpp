// cell_anova.cpp: the one-way analysis-of-variance accumulator, its rank form, the variance and
// median equality statistics and the standard rows of the equality-test tables.
#include "stats/category/cell_anova.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/vector.h"
#include "output/table.h"
#include "stats/category/cell_statistics.h"
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Cell flag bytes of the test tables.
constexpr int anovaLeft = 0;
// Left alignment is the absence of the right and centred bits. The remaining values are separate
// bits, so an alignment and its rules combine with |.
constexpr int anovaRight = 0x02;
constexpr int anovaCentred = 0x04;
constexpr int anovaRuleUnder = 0x10;
constexpr int anovaRuleRight = 0x80;
// Number formats (w.d): values best fit in 9, probabilities 9.4, counts 11.0.
constexpr double anovaValueFormat = -9.0;
constexpr double anovaProbabilityFormat = 9.4;
constexpr double anovaCountFormat = 11.0;

// The median of the values (sorted in place); NA when there is none.
double anovaMedianOf(std::vector<double> &values)
{
    // Returning here keeps the even branch below from indexing n / 2 - 1 on an empty vector.
    if (values.empty())
        return naValue;
    // The caller's vector is reordered, so pass a copy if its order matters. NA values must be
    // dropped beforehand. {4, 1, 3} gives element 1 of the sorted values, 3; {1, 2, 4, 10} gives
    // 0.5 * (2 + 4) = 3.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// "(a, b)".
vstring anovaDfText(long a, long b)
{
    return vstring("(" + std::to_string(a) + ", " + std::to_string(b) + ")");
}

// Upper tail of chi-square with df > 0, NA otherwise.
double anovaChiSquareTail(double x, int df)
{
    // Guards both NA statistics and a df of 0 or less, which arises when fewer than two groups
    // hold values.
    if (isNA(x) || df <= 0)
        return naValue;
    return 1.0 - chiSquareCdf(x, df);
}

// One test row: label, df text, value, probability.
void writeAnovaRow(Table &table, int row, const vstring &label, const vstring &df, double value,
                   double probability)
{
    // The set functions take the column before the row, whereas drawRule and addCellFlags take the
    // row first. Column 1 stays empty in these rows, as it does in the heading.
    table.setTextWithFlags(0, row, label, anovaLeft);
    table.setTextWithFlags(2, row, df, anovaRight);
    table.setNumberWithFlags(3, row, value, anovaValueFormat, anovaRight);
    table.setNumberWithFlags(4, row, probability, anovaProbabilityFormat, anovaRight);
}

} // namespace

// ---- BaseCellAnova ---------------------------------------------------------------------------

BaseCellAnova::BaseCellAnova(int groupCount)
{
    counts.reserve(100);
    // A negative count becomes 0. The size given here lasts only until the first fill, which
    // resizes to its own number of cells or members.
    resize(std::max(groupCount, 0));
}

// Gives the per-group vectors one common length, so that one index g is valid in all of them. n
// must not be negative, since it is converted to a vector size.
void BaseCellAnova::resize(int n)
{
    groups = n;
    counts.resize(n);
    means.resize(n);
    sumsOfSquares.resize(n);
    labels.resize(n);
    reset();
}

// The totals have to be cleared here because finishTotals adds to them. The number of groups and
// the labels are left as they are.
void BaseCellAnova::reset()
{
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(sumsOfSquares.begin(), sumsOfSquares.end(), 0.0);
    std::fill(means.begin(), means.end(), naValue);
    nonEmpty = 0;
    total = 0;
    withinSS = betweenSS = totalSS = grandMean = 0;
}

// Needs counts, means and sumsOfSquares filled and the totals still at 0 from reset; a second call
// without a reset would count everything twice.
void BaseCellAnova::finishTotals()
{
    for (int g = 0; g < groups; ++g) {
        total += counts[g];
        // An empty group has an NA mean, which must not enter the weighted sum.
        if (counts[g] > 0) {
            ++nonEmpty;
            // Until the division below, grandMean holds the sum of all values. Means 2 and 6 with
            // counts 3 and 1 give 12, then 12 / 4 = 3, and a between sum of 3 * 1 + 1 * 9 = 12.
            grandMean += counts[g] * means[g];
            withinSS += sumsOfSquares[g];
        }
    }
    // Leaves before the division by N. The sums of squares are still 0 and the group means NA.
    if (total == 0) {
        grandMean = 0;
        setErrorCode(errInsufficientObservations);
        return;
    }
    grandMean /= total;
    for (int g = 0; g < groups; ++g) {
        const double d = means[g] - grandMean;
        if (counts[g] > 0 && !isNA(d))
            betweenSS += counts[g] * d * d;
    }
    // Uses the identity total = within + between, so the data need no further pass.
    totalSS = withinSS + betweenSS;
}

void BaseCellAnova::computeFromCells(std::span<const double> data, const Mesh &grid,
                                     std::span<const vstring> groupLabels)
{
    // An error already pending leaves the previous fill in place, because nothing has been resized
    // or reset yet.
    if (errorPending())
        return;
    // 1-2. sizes and the means per cell
    resize(grid.cellCount());
    // Has to follow resize, whose reset would overwrite the means with NA. The means must also be
    // complete before the deviations from them are summed below.
    meanPerCell(data, means, grid);
    if (errorPending())
        return;
    // 3. sums of squared deviations and counts
    for (int obs = 0; obs < grid.observationCount(); ++obs) {
        const int c = grid.cell(obs);
        // A negative cell number marks an entry outside the grid and cannot be used as an index.
        if (c < 0)
            continue;
        // An NA value makes the deviation NA, so the one test below keeps the entry out of both
        // the sum and the count.
        const double d = data[obs] - means[c];
        if (isNA(d))
            continue;
        sumsOfSquares[c] += d * d;
        ++counts[c];
    }
    // 4-5. labels and totals
    for (int g = 0; g < groups && g < static_cast<int>(groupLabels.size()); ++g)
        labels[g] = groupLabels[g];
    finishTotals();
}

void BaseCellAnova::computeFromMembers(const std::vector<std::vector<double>> &members,
                                       std::span<const vstring> memberLabels, int transform)
{
    if (errorPending())
        return;
    // Checked before resize, so an invalid transform leaves the earlier fill intact.
    if (transform < 0 || transform > 2) {
        setErrorCode(errInternal);
        return;
    }
    resize(static_cast<int>(members.size()));
    std::vector<double> values;
    for (int g = 0; g < groups; ++g) {
        if (g < static_cast<int>(memberLabels.size()))
            labels[g] = memberLabels[g];
        values.clear();
        for (double x : members[g])
            if (!isNA(x))
                values.push_back(x);
        const int n = static_cast<int>(values.size());
        // The group keeps count 0 and mean NA from the reset, and the divisions by n below are
        // avoided.
        if (n == 0)
            continue;
        // The values are replaced by their distances from the centre, and everything after this
        // works on those. {1, 2, 9} becomes {3, 2, 5} around its mean 4 and {1, 0, 7} around its
        // median 2. The F test on such a fill compares spreads instead of levels: Levene's test
        // with the mean, the Brown-Forsythe test with the median.
        if (transform != 0) {
            double centre = 0;
            if (transform == 1) {
                for (double x : values)
                    centre += x;
                centre /= n;
            } else {
                std::vector<double> sorted(values);
                centre = anovaMedianOf(sorted);
            }
            for (double &x : values)
                x = std::fabs(x - centre);
        }
        // From here the mean is that of the transformed values. It is finished before the squares
        // are summed, so each deviation is taken from the final mean.
        double mean = 0;
        for (double x : values)
            mean += x;
        mean /= n;
        double ss = 0;
        for (double x : values)
            ss += (x - mean) * (x - mean);
        counts[g] = n;
        means[g] = mean;
        sumsOfSquares[g] = ss;
    }
    finishTotals();
}

double BaseCellAnova::standardDeviation(int g) const
{
    // The test on the count comes first, as a single value would divide by 0. A sum of squares of
    // 8 over 3 values gives sqrt(8 / 2) = 2.
    return counts[g] < 2 ? naValue : std::sqrt(sumsOfSquares[g] / (counts[g] - 1));
}

void BaseCellAnova::fTest(vstring &dfText, double &f, double &probability) const
{
    f = probability = naValue;
    // The df text is set before the checks, so a row can still show its degrees of freedom when F
    // is NA.
    dfText = anovaDfText(nonEmpty - 1, total - nonEmpty);
    if (errorPending())
        return;
    const int k = nonEmpty;
    // Within 20 and between 12 with k = 2 and N = 12 give mean squares 20 / 10 = 2 and 12 / 1 =
    // 12, so F = 6 on (1, 10).
    const double msw = total - k < 1 ? naValue : withinSS / (total - k);
    const double msb = k < 2 ? naValue : betweenSS / (k - 1);
    if (!isNA(msw) && msw > 0 && !isNA(msb))
        f = msb / msw;
    if (k >= 2 && total - k >= 1 && !isNA(f))
        probability = fProbability(f, k - 1, total - k);
}

void BaseCellAnova::varianceRatioTest(vstring &dfText, double &f, double &probability) const
{
    dfText = vstring();
    f = probability = naValue;
    if (errorPending() || groups < 2)
        return;
    // 1. the two variances
    const double va = counts[0] < 2 ? naValue : sumsOfSquares[0] / (counts[0] - 1);
    const double vb = counts[1] < 2 ? naValue : sumsOfSquares[1] / (counts[1] - 1);
    if (isNA(va) || isNA(vb))
        return;
    // 2-3. the larger one is the numerator
    const bool aOnTop = va >= vb;
    // The degrees of freedom must change places together with the variances, or the tail would be
    // read from the wrong F distribution.
    const int d1 = (aOnTop ? counts[0] : counts[1]) - 1;
    const int d2 = (aOnTop ? counts[1] : counts[0]) - 1;
    dfText = anovaDfText(d1, d2);
    // 4. twice the smaller tail
    const double smaller = aOnTop ? vb : va;
    // With a zero smaller variance the ratio is undefined: F and its probability stay NA, but the
    // df text is already set.
    if (!(smaller > 0))
        return;
    f = (aOnTop ? va : vb) / smaller;
    probability = 2 * fProbability(f, d1, d2);
    // With unequal degrees of freedom the upper tail can exceed one half even for a ratio above 1.
    // A tail of 0.6 doubles to 1.2 and becomes 0.8, twice the other tail of 0.4.
    if (probability > 1)
        probability = 2 - probability;
}

void BaseCellAnova::bartlettTest(int &df, double &statistic, double &probability) const
{
    df = nonEmpty - 1;
    statistic = probability = naValue;
    if (errorPending())
        return;
    double nu = 0, pooled = 0, logSum = 0, reciprocalSum = 0;
    for (int g = 0; g < groups; ++g) {
        // A single value has no variance and would divide by 0.
        if (counts[g] < 2)
            continue;
        const double variance = sumsOfSquares[g] / (counts[g] - 1);
        // The logarithm below needs a positive variance, so one constant group makes the whole
        // statistic NA.
        if (isNA(variance) || !(variance > 0))
            return;
        nu += counts[g] - 1;
        pooled += sumsOfSquares[g];
        logSum += (counts[g] - 1) * std::log(variance);
        reciprocalSum += 1.0 / (counts[g] - 1);
    }
    if (nu == 0 || df <= 0)
        return;
    // Bartlett (1937): the statistic divided by its scale correction.
    double b = (nu * std::log(pooled / nu) - logSum) / (1 + (reciprocalSum - 1 / nu) / (3.0 * df));
    // The numerator is 0 for equal variances, and rounding can push it slightly below. The negated
    // test also turns a NaN into 0.
    if (!(b >= 0))
        b = 0;
    statistic = b;
    probability = anovaChiSquareTail(b, df);
}

// When no group is constant this equals the within mean square, since groups of one value add 0 to
// both sums. Sums of squares 4 and 6 over 3 and 4 values give 10 / 5 = 2.
double BaseCellAnova::pooledVariance() const
{
    if (errorPending())
        return naValue;
    double ss = 0, dof = 0;
    for (int g = 0; g < groups; ++g) {
        if (counts[g] < 2)
            continue;
        const double variance = sumsOfSquares[g] / (counts[g] - 1);
        if (isNA(variance) || !(variance > 0))
            return naValue;
        ss += sumsOfSquares[g];
        dof += counts[g] - 1;
    }
    return dof > 0 ? ss / dof : naValue;
}

// Sets the column layout that the row writers below follow. The rule takes a row of its own, so
// the first test row goes at the returned row.
int BaseCellAnova::writeTestHeader(Table &table, int row) const
{
    table.setTextWithFlags(0, row, "Method", anovaLeft);
    table.setTextWithFlags(2, row, "df", anovaRight);
    table.setTextWithFlags(3, row, "Value", anovaRight);
    table.setTextWithFlags(4, row, "Probability", anovaRight);
    table.drawRule(row + 1, 0, 4);
    return row + 2;
}

int BaseCellAnova::writeFRows(Table &table, int row, const vstring &label, bool tTest) const
{
    vstring dfText;
    double f = naValue, probability = naValue;
    fTest(dfText, f, probability);
    // With two groups the F test is the square of the equal-variance t-test, so the t row reuses
    // its results: F = 4 gives t = 2 with the same two-sided probability. The square root drops
    // the sign, so the row does not show which mean is larger.
    if (tTest && nonEmpty == 2) {
        table.setTextWithFlags(0, row, "t-test", anovaLeft);
        table.setNumberWithFlags(2, row, total - nonEmpty, anovaCountFormat, anovaRight);
        table.setNumberWithFlags(3, row, isNA(f) ? naValue : std::sqrt(f), anovaValueFormat,
                                 anovaRight);
        table.setNumberWithFlags(4, row, probability, anovaProbabilityFormat, anovaRight);
        ++row;
    }
    writeAnovaRow(table, row, label, dfText, f, probability);
    return row + 1;
}

// Row + 1 stays blank between the rule and the title. With k = 3 and N = 12 the df column reads 2,
// 9 and 11. Mean squares are NA where their df is not positive.
int BaseCellAnova::writeAnovaTable(Table &table, int row) const
{
    const int k = nonEmpty;
    table.drawRule(row, 0, 4);
    table.setTextWithFlags(0, row + 2, "Analysis of Variance", anovaLeft);
    table.drawRule(row + 3, 0, 4);
    table.setTextWithFlags(0, row + 4, "Source of Variation", anovaLeft);
    table.setTextWithFlags(2, row + 4, "df", anovaRight);
    table.setTextWithFlags(3, row + 4, "Sum of Sq.", anovaRight);
    table.setTextWithFlags(4, row + 4, "Mean Sq.", anovaRight);
    table.drawRule(row + 5, 0, 4);
    const auto line = [&table](int r, const char *source, int df, double ss, double ms) {
        table.setTextWithFlags(0, r, source, anovaLeft);
        table.setNumberWithFlags(2, r, df, anovaCountFormat, anovaRight);
        table.setNumberWithFlags(3, r, ss, anovaValueFormat, anovaRight);
        table.setNumberWithFlags(4, r, ms, anovaValueFormat, anovaRight);
    };
    line(row + 6, "Between", k - 1, betweenSS, k < 2 ? naValue : betweenSS / (k - 1));
    line(row + 7, "Within", total - k, withinSS, total - k <= 0 ? naValue : withinSS / (total - k));
    table.drawRule(row + 8, 0, 4);
    line(row + 9, "Total", total - 1, totalSS, total < 2 ? naValue : totalSS / (total - 1));
    table.drawRule(row + 10, 0, 4);
    return row + 11;
}

int BaseCellAnova::writeFTestRow(Table &table, int row) const
{
    vstring dfText;
    double f = naValue, probability = naValue;
    varianceRatioTest(dfText, f, probability);
    writeAnovaRow(table, row, "F-test", dfText, f, probability);
    return row + 1;
}

int BaseCellAnova::writeBartlettRow(Table &table, int row) const
{
    int df = 0;
    double b = naValue, probability = naValue;
    bartlettTest(df, b, probability);
    writeAnovaRow(table, row, "Bartlett", vstring(std::to_string(df)), b, probability);
    return row + 1;
}

namespace {

// The four statistics of one group row from the value column on.
void writeGroupStatistics(Table &table, int row, int column, int count, double mean, double sd)
{
    table.setNumberWithFlags(column, row, count, anovaCountFormat, anovaRight);
    table.setNumberWithFlags(column + 1, row, mean, anovaValueFormat, anovaRight);
    table.setNumberWithFlags(column + 2, row, sd, anovaValueFormat, anovaRight);
    // A standard deviation of 6 over 9 values gives 6 / 3 = 2. An NA deviation is tested for
    // explicitly, so a group of one value shows NA here too.
    const double se = count <= 0 || isNA(sd) ? naValue : sd / std::sqrt(count);
    table.setNumberWithFlags(column + 3, row, se, anovaValueFormat, anovaRight);
}

// The two heading rows of the statistics block over the value columns.
void writeStatisticsHeading(Table &table, int row, int column)
{
    // The last heading spans two rows, "Std. Err." over "of Mean"; the other names use only the
    // lower row.
    table.setTextWithFlags(column + 3, row, "Std. Err.", anovaRight);
    const char *names[] = {"Count", "Mean", "Std. Dev.", "of Mean"};
    for (int i = 0; i < 4; ++i)
        table.setTextWithFlags(column + i, row + 1, names[i], anovaRight | anovaRuleUnder);
}

} // namespace

int BaseCellAnova::writeMemberStatistics(Table &table, int row, const vstring &heading) const
{
    table.setTextWithFlags(0, row + 1, "Category Statistics", anovaLeft);
    table.addDoubleRule(row + 2);
    table.setTextWithFlags(0, row + 3, "", anovaRight | anovaRuleRight);
    writeStatisticsHeading(table, row + 3, 1);
    table.setTextWithFlags(0, row + 4, heading, anovaCentred | anovaRuleUnder | anovaRuleRight);
    // With three groups the rows are row + 5 to row + 7, "All" is row + 8, the double rule row + 9
    // and the returned row row + 10.
    int r = row + 5;
    for (int g = 0; g < groups; ++g, ++r) {
        table.setTextWithFlags(0, r, labels[g], anovaCentred | anovaRuleRight);
        writeGroupStatistics(table, r, 1, counts[g], means[g], standardDeviation(g));
    }
    table.addCellFlags(r - 1, 0, 4, anovaRuleUnder);
    table.setTextWithFlags(0, r, "All", anovaCentred | anovaRuleRight);
    // The "All" deviation is taken around the grand mean with divisor N - 1, so it includes the
    // differences between groups and is not the pooled deviation.
    writeGroupStatistics(table, r, 1, total, total > 0 ? grandMean : naValue,
                         total < 2 ? naValue : std::sqrt(totalSS / (total - 1)));
    table.addDoubleRule(r + 1);
    return r + 2;
}

// Rows are written in cell order beside the grid's own labels, so the accumulator must have been
// filled from this same grid. With two classifiers the statistics take columns 2 to 5 and "All"
// stands in column 1.
int BaseCellAnova::writeCellStatistics(Table &table, int row, const LabeledMesh &grid,
                                       const MeshLayoutFormat &layout) const
{
    const int b = grid.dimensionCount();
    table.setTextWithFlags(0, row + 1, "Category Statistics", anovaLeft);
    table.addDoubleRule(row + 2);
    if (b > 0)
        table.setTextWithFlags(b - 1, row + 3, "", anovaRight | anovaRuleRight);
    writeStatisticsHeading(table, row + 3, b);
    layout.drawFrame(grid, table, row + 4);
    int r = row + 5;
    for (int g = 0; g < groups; ++g, ++r)
        writeGroupStatistics(table, r, b, counts[g], means[g], standardDeviation(g));
    table.addCellFlags(r - 1, 0, b + 3, anovaRuleUnder);
    table.setTextWithFlags(std::max(b - 1, 0), r, "All", anovaCentred | anovaRuleRight);
    writeGroupStatistics(table, r, b, total, total > 0 ? grandMean : naValue,
                         total < 2 ? naValue : std::sqrt(totalSS / (total - 1)));
    return r + 1;
}

// ---- RankCellAnova ---------------------------------------------------------------------------

void RankCellAnova::computeRanks(std::span<const double> values, const Mesh &grid,
                                 std::span<const vstring> groupLabels, int mode,
                                 std::vector<double> &ranks)
{
    if (errorPending())
        return;
    const int n = grid.observationCount();
    Index index = grid.includedIndex();
    // The ties are counted on the sorted index, so the sort must come first. The tie sum survives
    // the fill below because reset does not touch it.
    index.sortByKey(values.data(), false, 1);
    tieSum = index.tieCorrection();
    // Starting from NA means that entries the index does not reach have no rank.
    Vector target(n, 0, true, naValue);
    if (mode == 1)
        Vector::siegelTukeyRanks(target, index);
    else
        Vector::rankWithTies(target, index, 3);
    if (errorPending())
        return;
    ranks.assign(target.storage(), target.storage() + n);
    // Entries outside the grid keep no rank.
    for (int obs = 0; obs < n; ++obs)
        if (grid.cell(obs) < 0)
            ranks[obs] = naValue;
    computeFromCells(ranks, grid, groupLabels);
}

void RankCellAnova::computeNormalScores(std::span<const double> ranks, const Mesh &grid,
                                        std::span<const vstring> groupLabels)
{
    if (errorPending())
        return;
    const int n = grid.observationCount();
    // Dividing by n + 1 keeps the argument strictly between 0 and 1, where the quantile is finite:
    // with 9 entries, rank 5 gives 0.5 and score 0, and rank 9 gives 0.9.
    const double m = grid.includedCount() + 1.0;
    std::vector<double> scores(n, naValue);
    for (int obs = 0; obs < n; ++obs)
        if (grid.cell(obs) >= 0 && !isNA(ranks[obs]))
            scores[obs] = normalQuantile(ranks[obs] / m);
    // This replaces the groups filled from ranks, so the Mann-Whitney and Kruskal-Wallis tests
    // must be run before it.
    computeFromCells(scores, grid, groupLabels);
}

void RankCellAnova::mannWhitneyTest(double &z, double &probability, std::vector<double> &meanRanks,
                                    bool continuity, bool tieAdjusted) const
{
    z = probability = naValue;
    meanRanks.assign(3, naValue);
    if (errorPending() || groups < 2)
        return;
    // 1. counts and rank sums
    const double a = counts[0], b = counts[1];
    // The mean ranks are stored before the checks below, so they are available even when no test
    // can be made.
    meanRanks[0] = means[0];
    meanRanks[1] = means[1];
    meanRanks[2] = total > 0 ? grandMean : naValue;
    const double ra = a < 1 ? 0 : a * means[0];
    const double rb = b < 1 ? 0 : b * means[1];
    // 2.
    const double n = total;
    if (a * b == 0 || n == 0)
        return;
    // 3. the U statistics, h the distance of the smaller from its mean
    const double ua = a * b + a * (a + 1) / 2 - ra;
    const double ub = a * b + b * (b + 1) / 2 - rb;
    double h = std::min(ua, ub) - a * b / 2;
    // A sample exactly at the mean needs no correction: it must keep probability 1.
    if (continuity)
        h = h == 0 ? 0.0 : std::fabs(h) - 0.5;
    // 4. the variance, less the ties' share
    double variance = a * b * (n + 1) / 12;
    // Both groups hold a value here, so n is at least 2 and the divisor is not 0. For groups of 2
    // and 3 with one tied pair, 3 falls by 6 * 6 / 240 to 2.85. If all values are tied the
    // variance drops to 0 and the result stays NA.
    if (tieAdjusted)
        variance -= a * b * tieSum / (12 * n * (n - 1));
    // 5.
    if (isNA(variance) || !(variance > 0))
        return;
    probability = normalTestProbability(h, std::sqrt(variance), &z, 0);
}

void RankCellAnova::kruskalWallisTest(double &h, double &probability, int &df,
                                      bool tieAdjusted) const
{
    h = probability = naValue;
    df = nonEmpty - 1;
    if (errorPending() || df <= 0 || total == 0)
        return;
    const double n = total;
    // At least two groups hold values here, so n³ - n is positive. When all values are tied, c is
    // 0 and the statistic stays NA.
    const double c = tieAdjusted ? 1 - tieSum / (n * n * n - n) : 1.0;
    double q = 0;
    for (int g = 0; g < groups; ++g)
        if (!isNA(means[g]))
            q += counts[g] * means[g] * means[g];
    if (!(c > 0))
        return;
    // Three groups of two with mean ranks 1.5, 3.5 and 5.5 give q = 89.5 and h = 12 * 89.5 / 42 -
    // 21 = 4.57 on 2 degrees of freedom.
    h = (12 * q / (n * (n + 1)) - 3 * (n + 1)) / c;
    probability = anovaChiSquareTail(h, df);
}

void RankCellAnova::vanDerWaerdenTest(double &statistic, double &probability, int &df) const
{
    statistic = probability = naValue;
    df = nonEmpty - 1;
    if (errorPending() || df <= 0)
        return;
    // The means are squared around 0 and not around the grand mean, which relies on the groups
    // holding normal scores: without ties these are symmetric and sum to 0.
    double q = 0;
    for (int g = 0; g < groups; ++g)
        if (!isNA(means[g]) && counts[g] > 0)
            q += means[g] * counts[g] * means[g];
    const double s2 = total < 2 ? naValue : totalSS / (total - 1);
    if (isNA(s2) || !(s2 > 0))
        return;
    statistic = q / s2;
    probability = anovaChiSquareTail(statistic, df);
}

// ---- Deviations and the median test ---------------------------------------------------------

void cellAbsoluteDeviations(std::vector<double> &target, std::span<const double> data,
                            const Mesh &grid, int centre)
{
    if (errorPending())
        return;
    if (centre != 1 && centre != 2) {
        setErrorCode(errInternal);
        return;
    }
    std::vector<double> centres;
    // The same two centres as transforms 1 and 2 of computeFromMembers, for data laid out by
    // cells. The result can be given to computeFromCells with the same grid.
    if (centre == 1)
        meanPerCell(data, centres, grid);
    else
        medianPerCell(data, centres, grid);
    if (errorPending())
        return;
    const int n = grid.observationCount();
    // Overwrites target before data is read, so data must not be a view of target.
    target.assign(n, naValue);
    for (int obs = 0; obs < n; ++obs) {
        const int c = grid.cell(obs);
        if (c >= 0 && !isNA(data[obs]))
            target[obs] = std::fabs(data[obs] - centres[c]);
    }
}

void medianChiSquare(std::span<const double> data, const Mesh &grid, std::vector<double> &medians,
                     std::vector<int> &aboveCounts, double &chiSquare, double &adjusted, int &df)
{
    chiSquare = adjusted = naValue;
    df = 0;
    if (errorPending())
        return;
    // 1. medians of every margin cell; the grand total's is the overall median
    medianPerMarginCell(data, medians, grid);
    if (errorPending() || medians.empty())
        return;
    const double overall = medians.back();
    // 2. above or not above the overall median as a new dimension of a copy
    const int n = grid.observationCount();
    std::vector<int> flags(n, 0);
    for (int obs = 0; obs < n; ++obs)
        flags[obs] = grid.cell(obs) >= 0 && data[obs] > overall ? 1 : 0;
    // The extra dimension goes into a copy because the caller's grid is needed unchanged for the
    // counts below. If it cannot be added, the medians are already filled but both statistics stay
    // NA and df 0.
    Mesh split(grid);
    if (!split.addCategories(flags, 2))
        return;
    // 3. the independence chi-square of the copy
    split.chiSquare(chiSquare, adjusted, df);
    // 4. counts above the median per cell of the given grid, spread to its margins
    std::vector<int> inner(grid.cellCount(), 0);
    for (int obs = 0; obs < n; ++obs)
        if (grid.cell(obs) >= 0 && data[obs] > overall)
            ++inner[grid.cell(obs)];
    // Sized for the margin cells, unlike inner. The cell counts must be spread into their places
    // before the margins can be summed from them.
    aboveCounts.assign(grid.marginCellCount(), 0);
    grid.spreadCountsToMargins(aboveCounts, inner);
    grid.sumMarginCounts(aboveCounts);
}

} // namespace zolvin
