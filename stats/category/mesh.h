// mesh.h: `Mesh`, the cell grid of a classification (one dimension per classifier, one cell
// number per observation), `LabeledMesh` with its names and category labels, and the guard
// against huge grids.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class Index;
class sample;

// Dimension flags: one 16-bit flag per dimension, 1 = selected.
using DimensionFlags = std::vector<short>;

// The cell grid of a classification of the observations of one range. Each
// dimension d has k_d categories; an observation in category c_d of every
// dimension has the cell number sum c_d * S_d with S_d = k_0 * ... * k_(d-1)
// (the first dimension varies fastest); -1 marks an observation outside the
// sample or excluded later, which every operation skips. K is the number of
// inner cells, M the number with a total place per dimension (margin
// numbering, mesh_arithmetic.cpp). Category 0 of a dimension built from data
// is the NA category. The grid lives for one command; it is never stored.
class Mesh {
public:
    // n observations, all in cell 0; no dimension; K = M = 1.
    explicit Mesh(int n);
    // One entry per flag: cell 0 where the flag is 1, else -1.
    explicit Mesh(std::span<const short> includeFlags);
    // One entry per observation of the sample's range: cell 0 where it is
    // included (between its first and last included observation), else -1.
    explicit Mesh(const sample &smpl);
    Mesh(const Mesh &other) = default;
    Mesh &operator=(const Mesh &other) = default;

    // --- Queries ---
    int dimensionCount() const { return static_cast<int>(sizes_.size()); }
    int dimensionSize(int d) const { return sizes_[d]; }
    const std::vector<int> &dimensionSizes() const { return sizes_; }
    // K: the product of the sizes (1 with no dimension).
    int cellCount() const { return cellCount_; }
    // M: the product of the sizes plus one (1 with no dimension).
    int marginCellCount() const { return marginCellCount_; }
    // The number of entries (observations of the range).
    int observationCount() const { return static_cast<int>(cells_.size()); }
    // The cell of an entry, -1 when excluded.
    int cell(int obs) const { return cells_[obs]; }
    const std::vector<int> &cells() const { return cells_; }
    bool naCategoriesDropped() const { return naDropped_ != 0; }
    // The number of entries whose cell is not -1.
    int includedCount() const;
    // S_d: the product of the sizes of the dimensions before d.
    int stride(int d) const;
    // T_d: the product of the sizes plus one of the dimensions before d.
    int marginStride(int d) const;
    // The product of k_d over the flagged dimensions (1 with none flagged).
    int subCellCount(std::span<const short> flags) const;
    // out[c] = included entries in category c of dimension d (out resized to k_d).
    void categoryCounts(std::vector<int> &out, int d) const;

    // --- Adding a dimension ---
    // Appends a dimension of k categories (K <- K k, M <- M (k + 1)); false
    // and nothing changed when K k or M (k + 1) would pass 2147483647 or k < 1.
    // The adding operations below then set error 628 and change nothing.
    [[nodiscard]] bool addDimension(int k);
    // k categories; entry i takes categories[i] (0 .. k - 1).
    bool addCategories(std::span<const int> categories, int k);
    // Consecutive blocks of the given lengths (adding up to the entries):
    // mode 1 B categories, block b is category b; otherwise B + 1 categories,
    // block b is category b + 1 and category 0 stays empty.
    bool addBlockCategories(std::span<const int> blockLengths, int mode);
    // One category per distinct non-NA value of the data in ascending order,
    // numbered from 1, plus category 0 for NA (k = distinct values + 1);
    // values (when given) becomes k elements: NA, then the category values.
    bool addValueCategories(std::span<const double> data, std::vector<double> *values = nullptr);
    // m + 2 categories by `binOfValue` over limits (m ascending values).
    bool addBinCategories(std::span<const double> data, std::span<const double> limits);
    // addBinCategories with limits a + w i, i = 0 .. m - 1.
    bool addEqualBins(std::span<const double> data, double start, double width, int m);
    // Limits at the multiples of the width over the range of the non-NA data.
    bool addWidthBins(std::span<const double> data, double width);
    // The automatic bins of at most maxBins (first multiple F0, factor v,
    // exponent e, bin count N): limits (F0 + 1 + i) v 10^e, N + 2 categories.
    struct AutoBins {
        double firstMultiple = 0; // F0
        double factor = 1;        // v: 1, 2 or 5
        int exponent = 0;         // e
        int binCount = 1;         // N
        double width() const;     // v 10^e
    };
    bool addAutoBins(std::span<const double> data, int maxBins, AutoBins &bins);
    // g + 1 categories: within each existing cell the non-NA entries ranked by
    // the data fall into g groups of near-equal size; NA entries category 0.
    bool addQuantileCategories(std::span<const double> data, int g);

    // --- Editing ---
    // Entries in category 0 of any dimension are excluded, the rest move down
    // one category in every dimension; every size drops by 1.
    void dropNACategories();
    // Each included cell loses its digit of dimension d.
    void removeDimension(int d);
    // Entries in category c of dimension d are excluded, higher ones move down.
    void removeCategory(int d, int c);
    // Entries in every category c of dimension d with keep[c] == 0 are
    // excluded and the kept categories close up in their order: one pass over
    // the entries however many categories go. keep has k_d entries.
    void removeCategories(int d, std::span<const char> keep);
    // Include flags of the sample set exactly for the entries of the cell (or
    // of every inner cell a margin cell covers), then recounted.
    void selectCellSample(sample &smpl, int cell) const;
    void selectMarginCellSample(sample &smpl, int marginCell) const;

    // --- Indexes over the grid ---
    // The included entries in element order, one group.
    Index includedIndex() const;
    // The included entries ordered by cell, one group per non-empty cell.
    Index cellIndex() const;
    // Ordered by their cell in the sub-grid of the flagged dimensions.
    Index subCellIndex(std::span<const short> flags) const;

    // --- Numbering conversions (mesh_arithmetic.cpp) ---
    int marginCell(int cell) const;
    int projectCell(std::span<const short> flags, int cell) const;
    void projectionMap(std::vector<int> &out, std::span<const short> flags) const;
    int subCellToMarginCell(std::span<const short> flags, int subCell) const;
    int marginCellTotalling(std::span<const short> flags, int cell) const;
    int totalOutMarginCell(std::span<const short> flags, int marginCell) const;
    void cellsInMarginCell(std::vector<short> &out, int marginCell) const;
    // -1 when two specific digits differ.
    int intersectMarginCells(int a, int b) const;
    void spreadToMargins(std::span<double> marginOut, std::span<const double> inner) const;
    void spreadCountsToMargins(std::span<int> marginOut, std::span<const int> inner) const;
    void gatherFromMargins(std::span<double> innerOut, std::span<const double> margins) const;
    void gatherCountsFromMargins(std::span<int> innerOut, std::span<const int> margins) const;
    void scatterSubCellValues(std::span<const short> flags, std::span<double> marginOut,
                              std::span<const double> sub) const;
    void scatterSubCellCounts(std::span<const short> flags, std::span<int> marginOut,
                              std::span<const int> sub) const;
    void gatherSubCellValues(std::span<const short> flags, std::span<double> subOut,
                             std::span<const double> margins) const;
    void gatherSubCellCounts(std::span<const short> flags, std::span<int> subOut,
                             std::span<const int> margins) const;

    // --- Results per group of a cell index ---
    // The cell of group g is the cell of the entry at the group's last place.
    void scatterGroupResults(const Index &index, std::span<double> innerOut,
                             std::span<const double> results) const;
    void scatterGroupResultsToSubCells(std::span<const short> flags, const Index &index,
                                       std::span<double> subOut,
                                       std::span<const double> results) const;
    void scatterGroupResultsToMargins(std::span<const short> flags, const Index &index,
                                      std::span<double> marginOut,
                                      std::span<const double> results) const;
    void gatherCellValuesByGroup(const Index &index, std::span<double> out,
                                 std::span<const double> values) const;

    // --- Margins, counts and expected counts ---
    // Fills every total place of a margin vector (M entries): the sum of the
    // non-NA values it covers, NA when all are NA.
    void sumMargins(std::span<double> margins) const;
    void sumMarginCounts(std::span<int> margins) const;
    // Included entries per inner cell (out resized to K).
    void cellCounts(std::vector<int> &out) const;
    // Included entries per sub-grid cell of the flagged dimensions.
    void subCellCounts(std::vector<int> &out, std::span<const short> flags) const;
    // Counts of every margin cell (out resized to M); the last entry holds N.
    void marginCounts(std::vector<int> &out) const;
    // Expected count of every margin cell (out M entries) when the unselected
    // dimensions are mutually independent given the selected ones; NA where
    // the conditioning count is below 1.
    void expectedCounts(std::span<double> out, std::span<const short> conditioning) const;
    // E_c = N prod_d (n_d(c_d) / N) over the inner cells (out resized to K);
    // nonEmpty[d] = categories of d holding an observation.
    void independenceExpected(std::vector<double> &out, std::vector<int> &nonEmpty) const;
    // Pearson and continuity-corrected X^2 over the inner cells with E > 0,
    // df = prod_d (non-empty categories of d - 1).
    void chiSquare(double &pearson, double &corrected, int &df) const;

    // --- Sub-tables ---
    int flaggedCellCount(std::span<const short> flags) const { return subCellCount(flags); }
    int flaggedMarginCount(std::span<const short> flags) const;
    int freeCellCount(std::span<const short> a, std::span<const short> b) const;
    void sliceCounts(std::vector<int> &out, std::span<const int> inner,
                     std::span<const short> flags, int fixed) const;
    void sliceValues(std::vector<double> &out, std::span<const double> inner,
                     std::span<const short> flags, int fixed) const;
    void sliceMarginCounts(std::vector<int> &out, std::span<const int> margins,
                           std::span<const short> flags, int fixed) const;
    // The inner sub-table of the free dimensions at the margin cell of the
    // fixed (flagged) ones, whose digits are read from fixed with sizes k + 1.
    void sliceCountsAtMargin(std::vector<int> &out, std::span<const int> margins,
                             std::span<const short> flags, int fixed) const;
    void sliceValuesAtMargin(std::vector<double> &out, std::span<const double> margins,
                             std::span<const short> flags, int fixed) const;
    // In a and b: the fixed digit; in a only: total; in b only: category 0;
    // in neither: free.
    void sliceCountsAtPartialMargin(std::vector<int> &out, std::span<const int> margins,
                                    std::span<const short> a, std::span<const short> b,
                                    int fixed) const;

protected:
    // The digit of dimension d in an inner cell.
    int digit(int cell, int d) const;
    // Recomputes K and M from the sizes.
    void recomputeCounts();
    // Error 628 "Too many categories" when addDimension refuses k.
    bool addDimensionOrFail(int k);

private:
    std::vector<int> sizes_;  // k_d, each >= 1 while the dimension has categories
    std::vector<int> cells_;  // per entry: the cell, -1 excluded
    int cellCount_ = 1;       // K <= 2147483647
    int marginCellCount_ = 1; // M <= 2147483647
    short naDropped_ = 0;     // 1 once dropNACategories ran
};

// `binOfValue`: 0 for NA; 1 when m = 0; category 1 holds x < limits[0],
// category i + 1 limits[i - 1] <= x < limits[i], m + 1 x >= limits[m - 1].
int binOfValue(double x, std::span<const double> limits);

// The label of one category: kind 0 a number shown as an integer, kind 1 a
// number in general form, kind 2 the interval [value, upper).
struct CategoryLabel {
    int kind = 0;
    double value = 0;
    double upper = 0;

    // kind 0: "NA" for NA, the integer when within int range, else kind 1's
    // text; kind 1: best fit in 9 characters; kind 2: "[lower, upper)".
    vstring text() const;
    bool isNumber() const { return kind == 0; }
};

// A grid with one name per dimension and one label per category (the labels
// of dimension 0 first, then dimension 1's, ...).
class LabeledMesh : public Mesh {
public:
    using Mesh::Mesh;

    const CategoryLabel &label(int d, int c) const;
    const vstring &dimensionName(int d) const { return names_[d]; }

    // The Mesh operations that add the dimension's name and labels: values
    // (kind 0 when every value is whole, else kind 1; NA for category 0),
    // automatic bins (category 0 kind 1 NA; then the intervals), blocks
    // (kind 0, the category number; NA for category 0 when mode is not 1).
    bool addValueCategories(std::span<const double> data, const vstring &name);
    bool addAutoBins(std::span<const double> data, int maxBins, const vstring &name);
    bool addBlockCategories(std::span<const int> blockLengths, int mode, const vstring &name);

    // The Mesh edits that also keep names and labels in step.
    void dropNACategories();
    void removeDimension(int d);
    void removeCategory(int d, int c);
    void removeCategories(int d, std::span<const char> keep);
    // For each dimension, every category without an included entry is
    // removed, in one pass over the entries per dimension. A break stops it
    // between dimensions with error 1 pending.
    void removeEmptyCategories();
    // The same counting only entries whose data value is not NA.
    void removeCategoriesWithoutData(std::span<const double> data);

private:
    // The index of the first label of dimension d.
    int labelStart(int d) const;

    std::vector<vstring> names_;        // one per dimension
    std::vector<CategoryLabel> labels_; // k_0 + k_1 + ... entries
};

// Guard against huge grids: nothing when K <= firstLimit. While a program
// or batch input runs error 56 (detail: the cell count and the limit); otherwise a yes/no
// question, and past secondLimit a second one; No is error 999. False when an
// error is set.
[[nodiscard]] bool confirmLargeClassification(const Mesh &mesh, int firstLimit, int secondLimit,
                                              const vstring &subjectName);

} // namespace zolvin
