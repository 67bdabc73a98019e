// contingency_table.h: `ContingencyTable`, the counts of a tabulation's cell grid with their
// expected counts, percentages, cumulatives and tests of independence.
#pragma once

#include "stats/category/mesh.h"

#include <vector>

namespace zolvin {

// The numbers a tabulation prints, all indexed by margin cell (every total row,
// column and table has its own entry). Dimension 0 is the row variable and 1 the
// column variable of every two-way table; dimensions 2 and later are layers.
// Computes only; writes nothing into an output table. The grid is not owned and
// must outlive the table; the table lives for one tabulation run.
class ContingencyTable {
public:
    // The counts of every margin cell (nothing while an error is pending).
    explicit ContingencyTable(const Mesh &grid);

    const std::vector<int> &counts() const { return counts_; }

    // M expected counts under mutual independence of all dimensions.
    void computeOverallExpected();
    // M expected counts under independence of dimensions 0 and 1 within each
    // combination of the layers.
    void computeTableExpected();
    bool overallExpectedReady() const { return overallReady_ != 0; }
    bool tableExpectedReady() const { return tableReady_ != 0; }
    const std::vector<double> &overallExpected() const { return overallExpected_; }
    const std::vector<double> &tableExpected() const { return tableExpected_; }

    // 100 count / n, n the included observations; NA everywhere when n <= 0.
    void overallPercents(std::vector<double> &out) const;
    // 100 count / the count with dimensions 0 and 1 at their totals (NA below 1).
    void tablePercents(std::vector<double> &out) const;
    // 100 count / the count with dimension 1 at its total (NA below 1).
    void rowPercents(std::vector<double> &out) const;
    // 100 count / the count with dimension 0 at its total (NA below 1).
    void columnPercents(std::vector<double> &out) const;
    // Running sums of the counts over the margin cells but the last, which
    // keeps the total (for a grid of one dimension: the categories, then the total).
    void cumulativeCounts(std::vector<double> &out) const;
    // The cumulative counts times 100 over the total; all NA when it is not positive.
    void cumulativePercents(std::vector<double> &out) const;

    // The tests of independence of the non-layer dimensions in each sub-table:
    // one entry per margin combination of the layer dimensions (a layer at its
    // total gives the table summed over it).
    struct TestResults {
        std::vector<double> pearson;         // X^2 over the cells with E > 0
        std::vector<double> likelihoodRatio; // G^2 = 2 sum O ln(O / E) over O > 0
        std::vector<int> observations;       // N of the sub-table
        std::vector<int> degreesOfFreedom;   // over the categories present
        std::vector<int> positiveCells;      // cells with E > 0
        std::vector<int> smallCells;         // cells with 0 < E < 5
        std::vector<int> fewestCategories;   // smallest number of non-empty categories
    };
    void testStatistics(TestResults &results, std::span<const short> layerFlags) const;

private:
    // out[m] = 100 counts[m] / counts[m with the unflagged dimensions totalled].
    void percentsOver(std::vector<double> &out, const DimensionFlags &kept) const;

    const Mesh *grid_;                    // not owned
    std::vector<int> counts_;             // M entries, the last the grand total N
    std::vector<double> overallExpected_; // empty until computed
    int overallReady_ = 0;
    std::vector<double> tableExpected_; // empty until computed
    int tableReady_ = 0;
};

} // namespace zolvin
