// cell_anova.h: `BaseCellAnova`, the one-way analysis-of-variance accumulator over the cells of a
// classification or the members of a group, its rank variant `RankCellAnova`, the variance and
// median equality statistics and the writers of the standard rows of the equality-test tables.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <vector>

namespace zolvin {

class LabeledMesh;
class Mesh;
class MeshLayoutFormat;
class Table;

// Sums of one-way analysis of variance over groups: per group the count,
// mean and sum of squared deviations from the group mean, and over all
// groups k (groups holding a value), N, the within, between and total sums
// of squares and the grand mean. Filled from a series over a cell grid or
// from the values of several members; a new fill replaces the old one.
// Statistics that cannot be computed (too few groups or values, a zero
// variance) come out NA, never as an error. Every operation does nothing
// (its outputs NA) while an error is pending.
class BaseCellAnova {
public:
    explicit BaseCellAnova(int groupCount);

    // Counts and sums of squares 0, means NA, every total 0.
    void reset();
    // One group per cell of the grid from data[obs] of its included entries
    // (NA values skipped); labels (optional, one per cell) are copied. Error
    // 29 when no value lies in a cell.
    void computeFromCells(std::span<const double> data, const Mesh &grid,
                          std::span<const vstring> labels = {});
    // One group per member, each the non-NA values given for it; transform 0
    // the values, 1 their absolute deviations from the member's mean, 2 from
    // its median (any other: error 500). Error 29 when no member has a value.
    void computeFromMembers(const std::vector<std::vector<double>> &members,
                            std::span<const vstring> labels, int transform);

    // The one-way F test: df text "(k - 1, N - k)", F = MSB / MSW (NA when
    // MSW is NA or 0) and its upper-tail probability.
    void fTest(vstring &dfText, double &f, double &probability) const;
    // Two groups: the larger variance over the smaller, df text "(d1, d2)"
    // (empty when a group has fewer than 2 values) and twice the smaller
    // tail of F(d1, d2).
    void varianceRatioTest(vstring &dfText, double &f, double &probability) const;
    // Bartlett's statistic over the groups of at least 2 values with df k - 1.
    void bartlettTest(int &df, double &statistic, double &probability) const;
    // Sum of the sums of squares over the sum of n - 1, over the groups of at
    // least 2 values; NA when none qualifies or one has a zero variance.
    double pooledVariance() const;

    // --- Table rows (columns 0-4); each returns the next free row ---
    int writeTestHeader(Table &table, int row) const;
    // The F row under the label, preceded by a "t-test" row when tTest is set
    // and k is 2.
    int writeFRows(Table &table, int row, const vstring &label, bool tTest) const;
    int writeAnovaTable(Table &table, int row) const;
    int writeFTestRow(Table &table, int row) const;
    int writeBartlettRow(Table &table, int row) const;
    // "Category Statistics": count, mean, standard deviation and standard
    // error per group, then "All". The member form labels each group under
    // the heading and closes with a double rule (returns the row after it);
    // the cell form lays the groups out by the grid's labels (values from
    // column b, b the number of classifiers) and returns the row after "All".
    int writeMemberStatistics(Table &table, int row, const vstring &heading) const;
    int writeCellStatistics(Table &table, int row, const LabeledMesh &grid,
                            const MeshLayoutFormat &layout) const;

    // The standard deviation of group g (divisor n - 1), NA below 2 values.
    double standardDeviation(int g) const;

    std::vector<int> counts;           // values per group
    std::vector<double> means;         // NA for an empty group
    std::vector<double> sumsOfSquares; // squared deviations from the group mean
    std::vector<vstring> labels;       // one per group
    int groups = 0;                    // number of groups (cells or members)
    int nonEmpty = 0;                  // k: groups with at least one value
    int total = 0;                     // N: values over all groups
    double withinSS = 0;
    double betweenSS = 0;
    double totalSS = 0;
    double grandMean = 0;

protected:
    // Resizes every per-group vector to n and resets.
    void resize(int n);
    // Steps 4-5 of a fill: k, N, the grand mean and the sums; error 29 at N = 0.
    void finishTotals();
};

// The rank form: the accumulator filled from ranks or normal scores, with
// the tie sum of the values ranked.
class RankCellAnova : public BaseCellAnova {
public:
    explicit RankCellAnova(int groupCount) : BaseCellAnova(groupCount) {}

    // Ranks the included entries' values (mode 1 Siegel-Tukey ranks, any
    // other average ranks), keeps the tie sum and fills the groups from the
    // ranks; ranks (resized to the grid's entries) receives them.
    void computeRanks(std::span<const double> values, const Mesh &grid,
                      std::span<const vstring> labels, int mode, std::vector<double> &ranks);
    // The groups from normal scores normalQuantile(rank / (n + 1)), n the
    // entries in cells; the tie sum stays as it is.
    void computeNormalScores(std::span<const double> ranks, const Mesh &grid,
                             std::span<const vstring> labels);

    // The rank-sum test of groups 0 and 1: z, its two-sided probability and
    // the mean ranks of both groups and then the grand mean.
    void mannWhitneyTest(double &z, double &probability, std::vector<double> &meanRanks,
                         bool continuity, bool tieAdjusted) const;
    void kruskalWallisTest(double &h, double &probability, int &df, bool tieAdjusted) const;
    // On normal scores.
    void vanDerWaerdenTest(double &statistic, double &probability, int &df) const;

    double tieSum = 0; // sum over tie groups of t^3 - t
};

// target(i) = |data(i) - centre of its cell| for every entry in a cell,
// centre 1 the cell's mean, 2 its median (others: error 500); NA elsewhere.
void cellAbsoluteDeviations(std::vector<double> &target, std::span<const double> data,
                            const Mesh &grid, int centre);

// The median test: medians and counts above the overall median for every
// margin cell (the grand total last), the independence chi-square of the
// cells by above/not above the overall median, its continuity-adjusted form
// and its degrees of freedom.
void medianChiSquare(std::span<const double> data, const Mesh &grid, std::vector<double> &medians,
                     std::vector<int> &aboveCounts, double &chiSquare, double &adjusted, int &df);

} // namespace zolvin
