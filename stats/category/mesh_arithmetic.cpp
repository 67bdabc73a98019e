// mesh_arithmetic.cpp: the two numberings of a grid's cells (inner and margin), totals over any set
// of dimensions, counts, expected counts under independence and sub-tables.
#include "stats/category/mesh.h"

#include "core/text/na.h"
#include "stats/index/index.h"

#include <cmath>

namespace zolvin {

namespace {

// Whether dimension d is flagged.
bool isFlagged(std::span<const short> flags, int d)
{
    // A flag list shorter than the dimension list leaves the remaining dimensions unflagged, so an
    // empty span flags nothing. Only the value 1 counts as flagged.
    return d < static_cast<int>(flags.size()) && flags[d] == 1;
}

// Adds a value to a running total; NA values are skipped and an NA total
// (nothing added yet) takes the first number.
void accumulate(double &total, double value)
{
    if (isNA(value))
        return;
    total = isNA(total) ? value : total + value;
}

void accumulate(int &total, int value)
{
    total += value;
}

// The start value of a total: NA for doubles, so that a run holding nothing but NA stays NA, and 0
// for counts. The general template has no body; a further value type needs its own specialization
// here and its own accumulate.
template <class T> T emptyTotal();
template <> double emptyTotal<double>()
{
    return naValue;
}
template <> int emptyTotal<int>()
{
    return 0;
}

// The totals of every dimension in turn: later dimensions add up the totals
// already formed, so every multi-way total is filled.
template <class T> void sumMarginsOf(const std::vector<int> &sizes, std::span<T> margins)
{
    // The stride of the current dimension in the margin numbering, the product of k + 1 over the
    // dimensions before it.
    int t = 1;
    for (int k : sizes) {
        const int runLength = t * (k + 1);
        for (std::size_t m = 0; m < margins.size(); ++m) {
            // Only entries at digit 0 of this dimension start a run: its k categories lie t apart
            // and its total sits at digit k. For sizes 2, 2 the first pass fills 2 and 5 and also
            // writes 8 from the still unsummed 6 and 7; the second pass fills 6, 7 and 8 from 0 +
            // 3, 1 + 4 and 2 + 5, which replaces that early value.
            if ((static_cast<int>(m) / t) % (k + 1) != 0)
                continue;
            T total = emptyTotal<T>();
            for (int q = 0; q < k; ++q)
                accumulate(total, margins[m + static_cast<std::size_t>(t) * q]);
            margins[m + static_cast<std::size_t>(t) * k] = total;
        }
        t = runLength;
    }
}

} // namespace

// ---- Numbering conversions -------------------------------------------------------------------

int Mesh::marginCell(int cell) const
{
    // Reads the digits of the cell in radix k and writes them back with strides built from k + 1,
    // since each dimension has one more place for its total. For sizes 2, 3 cell 3 has digits (1,
    // 1) and becomes 1 + 3 * 1 = 4.
    int margin = 0;
    int t = 1;
    for (int k : sizes_) {
        margin += t * (cell % k);
        cell /= k;
        t *= k + 1;
    }
    return margin;
}

// Keeps the digits of the flagged dimensions and packs them into a smaller numbering. For sizes 2,
// 3, 2 with dimensions 0 and 2 flagged, cell 9 has digits (1, 1, 1) and becomes 1 + 2 * 1 = 3.
// With no flags every cell projects to 0.
int Mesh::projectCell(std::span<const short> flags, int cell) const
{
    int projected = 0;
    int s = 1;
    for (int d = 0; d < dimensionCount(); ++d) {
        const int k = sizes_[d];
        if (isFlagged(flags, d)) {
            projected += s * (cell % k);
            s *= k;
        }
        // The digit is dropped for unflagged dimensions too, otherwise the next dimension would
        // read the wrong one; s grows only for the dimensions kept.
        cell /= k;
    }
    return projected;
}

void Mesh::projectionMap(std::vector<int> &out, std::span<const short> flags) const
{
    out.resize(static_cast<std::size_t>(cellCount_));
    for (int c = 0; c < cellCount_; ++c)
        out[c] = projectCell(flags, c);
}

// Takes a cell in the packed numbering of projectCell, under the same flags, to its margin cell
// with every unflagged dimension at its total.
int Mesh::subCellToMarginCell(std::span<const short> flags, int subCell) const
{
    int margin = 0;
    int t = 1;
    for (int d = 0; d < dimensionCount(); ++d) {
        const int k = sizes_[d];
        // Digit k stands for the total. An unflagged dimension keeps it and consumes nothing from
        // subCell, which has no digit for it.
        int digitOfD = k;
        if (isFlagged(flags, d)) {
            digitOfD = subCell % k;
            subCell /= k;
        }
        margin += t * digitOfD;
        t *= k + 1;
    }
    return margin;
}

// Gives the same margin cell as projectCell followed by subCellToMarginCell, in one pass. It
// starts from a full inner cell, so every dimension uses up a digit: for sizes 2, 3 with dimension
// 1 flagged, cell 5 gives 2 + 3 * 2 = 8.
int Mesh::marginCellTotalling(std::span<const short> flags, int cell) const
{
    int margin = 0;
    int t = 1;
    for (int d = 0; d < dimensionCount(); ++d) {
        const int k = sizes_[d];
        margin += t * (isFlagged(flags, d) ? cell % k : k);
        cell /= k;
        t *= k + 1;
    }
    return margin;
}

int Mesh::totalOutMarginCell(std::span<const short> flags, int margin) const
{
    int result = 0;
    int t = 1;
    for (int d = 0; d < dimensionCount(); ++d) {
        const int k = sizes_[d];
        // The input is already a margin cell, hence radix k + 1: a flagged dimension that stands
        // at its total stays there. For sizes 2, 3 with dimension 0 flagged, margin cell 7 is (1,
        // 2) and becomes (1, total), 1 + 3 * 3 = 10.
        result += t * (isFlagged(flags, d) ? margin % (k + 1) : k);
        margin /= k + 1;
        t *= k + 1;
    }
    return result;
}

void Mesh::cellsInMarginCell(std::vector<short> &out, int margin) const
{
    out.assign(static_cast<std::size_t>(cellCount_), 0);
    for (int c = 0; c < cellCount_; ++c) {
        int cell = c;
        int rest = margin;
        bool covered = true;
        for (int k : sizes_) {
            const int digitOfMargin = rest % (k + 1);
            // A total digit covers every category of its dimension; any other digit must equal the
            // cell's own. One mismatch rules the cell out.
            if (digitOfMargin != k && digitOfMargin != cell % k)
                covered = false;
            cell /= k;
            rest /= k + 1;
        }
        out[c] = covered ? 1 : 0;
    }
}

// A total gives way to the other side's digit, so the result covers just the inner cells covered
// by both. Two different categories in one dimension have nothing in common and give -1.
int Mesh::intersectMarginCells(int a, int b) const
{
    int result = 0;
    int t = 1;
    for (int k : sizes_) {
        const int da = a % (k + 1);
        const int db = b % (k + 1);
        int common = da;
        if (da == k)
            common = db;
        else if (db != k && db != da)
            return -1;
        result += t * common;
        a /= k + 1;
        b /= k + 1;
        t *= k + 1;
    }
    return result;
}

// Writes the inner positions only; the total positions keep what they held until sumMargins fills
// them. The output must span the whole margin numbering.
void Mesh::spreadToMargins(std::span<double> marginOut, std::span<const double> inner) const
{
    for (int c = 0; c < cellCount_; ++c)
        marginOut[marginCell(c)] = inner[c];
}

void Mesh::spreadCountsToMargins(std::span<int> marginOut, std::span<const int> inner) const
{
    for (int c = 0; c < cellCount_; ++c)
        marginOut[marginCell(c)] = inner[c];
}

void Mesh::gatherFromMargins(std::span<double> innerOut, std::span<const double> margins) const
{
    for (int c = 0; c < cellCount_; ++c)
        innerOut[c] = margins[marginCell(c)];
}

void Mesh::gatherCountsFromMargins(std::span<int> innerOut, std::span<const int> margins) const
{
    for (int c = 0; c < cellCount_; ++c)
        innerOut[c] = margins[marginCell(c)];
}

// Touches only margin cells with a category in each flagged dimension and the total in each other
// one. Calls with different flag sets therefore fill separate parts of the same margin array.
void Mesh::scatterSubCellValues(std::span<const short> flags, std::span<double> marginOut,
                                std::span<const double> sub) const
{
    for (int a = 0; a < subCellCount(flags); ++a)
        marginOut[subCellToMarginCell(flags, a)] = sub[a];
}

void Mesh::scatterSubCellCounts(std::span<const short> flags, std::span<int> marginOut,
                                std::span<const int> sub) const
{
    for (int a = 0; a < subCellCount(flags); ++a)
        marginOut[subCellToMarginCell(flags, a)] = sub[a];
}

void Mesh::gatherSubCellValues(std::span<const short> flags, std::span<double> subOut,
                               std::span<const double> margins) const
{
    for (int a = 0; a < subCellCount(flags); ++a)
        subOut[a] = margins[subCellToMarginCell(flags, a)];
}

void Mesh::gatherSubCellCounts(std::span<const short> flags, std::span<int> subOut,
                               std::span<const int> margins) const
{
    for (int a = 0; a < subCellCount(flags); ++a)
        subOut[a] = margins[subCellToMarginCell(flags, a)];
}

// ---- Results per group -----------------------------------------------------------------------

void Mesh::scatterGroupResults(const Index &index, std::span<double> innerOut,
                               std::span<const double> results) const
{
    for (int g = 0; g < index.groupCount(); ++g)
        innerOut[cells_[index.position(index.groupEnd(g))]] = results[g];
}

void Mesh::scatterGroupResultsToSubCells(std::span<const short> flags, const Index &index,
                                         std::span<double> subOut,
                                         std::span<const double> results) const
{
    // Here a group needs to agree only in the flagged dimensions. If several groups project to one
    // sub-cell, the last one's result remains.
    for (int g = 0; g < index.groupCount(); ++g)
        subOut[projectCell(flags, cells_[index.position(index.groupEnd(g))])] = results[g];
}

void Mesh::scatterGroupResultsToMargins(std::span<const short> flags, const Index &index,
                                        std::span<double> marginOut,
                                        std::span<const double> results) const
{
    for (int g = 0; g < index.groupCount(); ++g) {
        const int sub = projectCell(flags, cells_[index.position(index.groupEnd(g))]);
        marginOut[subCellToMarginCell(flags, sub)] = results[g];
    }
}

// The reverse of scatterGroupResults, reading the cell through the same observation of each group.
void Mesh::gatherCellValuesByGroup(const Index &index, std::span<double> out,
                                   std::span<const double> values) const
{
    for (int g = 0; g < index.groupCount(); ++g)
        out[g] = values[cells_[index.position(index.groupEnd(g))]];
}

// ---- Margins, counts and expected counts -----------------------------------------------------

void Mesh::sumMargins(std::span<double> margins) const
{
    sumMarginsOf<double>(sizes_, margins);
}

void Mesh::sumMarginCounts(std::span<int> margins) const
{
    sumMarginsOf<int>(sizes_, margins);
}

void Mesh::cellCounts(std::vector<int> &out) const
{
    out.assign(static_cast<std::size_t>(cellCount_), 0);
    // A negative cell number marks an observation that lies in no cell; it is left out of the
    // count.
    for (int c : cells_)
        if (c >= 0)
            ++out[c];
}

void Mesh::subCellCounts(std::vector<int> &out, std::span<const short> flags) const
{
    out.assign(static_cast<std::size_t>(subCellCount(flags)), 0);
    for (int c : cells_)
        if (c >= 0)
            ++out[projectCell(flags, c)];
}

void Mesh::marginCounts(std::vector<int> &out) const
{
    std::vector<int> inner;
    cellCounts(inner);
    out.assign(static_cast<std::size_t>(marginCellCount_), 0);
    // The inner counts must be in place before the summing, which forms each total from them.
    spreadCountsToMargins(out, inner);
    sumMarginCounts(out);
}

// Expected counts when the dimensions outside the conditioning set are independent within each
// combination of the conditioning ones, for margin cells as well as inner ones. With counts 10 20
// / 30 40 and no conditioning, cell (0, 0) gets 100 * 30 / 100 * 40 / 100 = 12.
void Mesh::expectedCounts(std::span<double> out, std::span<const short> conditioning) const
{
    std::vector<int> counts;
    marginCounts(counts);
    // A full-length copy of the flags: the argument may be shorter, and the loop below switches
    // single entries on and off.
    DimensionFlags widened(sizes_.size(), 0);
    for (int d = 0; d < dimensionCount(); ++d)
        widened[d] = isFlagged(conditioning, d) ? 1 : 0;
    for (int m = 0; m < marginCellCount_; ++m) {
        // The count of this cell with all but the conditioning dimensions totalled. An empty
        // combination has no proportions to work with, so the cell becomes NA instead of dividing
        // by zero.
        const double given = counts[totalOutMarginCell(widened, m)];
        if (given < 1) {
            out[m] = naValue;
            continue;
        }
        double expected = given;
        for (int s = 0; s < dimensionCount(); ++s) {
            if (widened[s] == 1)
                continue;
            widened[s] = 1;
            // Multiplies by the share of the group that falls in this cell's category of dimension
            // s. Where the cell has the total of s, the count equals given and the factor is 1.
            expected = expected * counts[totalOutMarginCell(widened, m)] / given;
            // Must be reset before the next dimension, whose count would otherwise be restricted
            // by s as well.
            widened[s] = 0;
        }
        out[m] = expected;
    }
}

void Mesh::independenceExpected(std::vector<double> &out, std::vector<int> &nonEmpty) const
{
    const int n = includedCount();
    std::vector<std::vector<int>> perDimension(sizes_.size());
    nonEmpty.assign(sizes_.size(), 0);
    for (int d = 0; d < dimensionCount(); ++d) {
        categoryCounts(perDimension[d], d);
        for (int count : perDimension[d])
            nonEmpty[d] += count > 0 ? 1 : 0;
    }
    out.assign(static_cast<std::size_t>(cellCount_), 0.0);
    // With nobody counted all expected counts stay 0, and the division by n below is never
    // reached.
    if (n <= 0)
        return;
    // N prod_d (n_d / N) formed as n_0 n_1 / N n_2 / N ...: each step multiplies by a
    // count before dividing, so that an expected count with an exact value (27 * 25 / 54 =
    // 12.5) comes out exactly and |O - E| - 0.5 leaves no round-off behind.
    for (int c = 0; c < cellCount_; ++c) {
        // Without dimensions the inner loop does not run, so the start value n is the result.
        double expected = dimensionCount() == 0 ? n : 1.0;
        int cell = c;
        for (int d = 0; d < dimensionCount(); ++d) {
            const double count = perDimension[d][cell % sizes_[d]];
            expected = d == 0 ? count : expected * count / n;
            cell /= sizes_[d];
        }
        out[c] = expected;
    }
}

void Mesh::chiSquare(double &pearson, double &corrected, int &df) const
{
    std::vector<double> expected;
    std::vector<int> nonEmpty;
    independenceExpected(expected, nonEmpty);
    std::vector<int> observed;
    cellCounts(observed);
    pearson = 0;
    corrected = 0;
    for (int c = 0; c < cellCount_; ++c) {
        const double e = expected[c];
        // An empty category makes the expected count 0; such cells add nothing, which also avoids
        // dividing by zero. The negated test skips NaN as well.
        if (!(e > 0))
            continue;
        const double difference = observed[c] - e;
        pearson += difference * difference / e;
        // The continuity correction takes 0.5 off each absolute difference: observed 10 against
        // expected 12 gives 1.5, adding 2.25 / 12 where the plain statistic adds 4 / 12.
        const double shrunk = std::fabs(difference) - 0.5;
        corrected += shrunk * shrunk / e;
    }
    df = 1;
    // Only categories that occur are counted: 3 and 2 used categories give 2 * 1 = 2, and a
    // dimension with a single used category brings the product to 0.
    for (int count : nonEmpty)
        df *= count - 1;
}

// ---- Sub-tables ------------------------------------------------------------------------------

int Mesh::flaggedMarginCount(std::span<const short> flags) const
{
    int count = 1;
    for (int d = 0; d < dimensionCount(); ++d)
        if (isFlagged(flags, d))
            count *= sizes_[d] + 1;
    return count;
}

// The length of the result of sliceCountsAtPartialMargin for the same a and b.
int Mesh::freeCellCount(std::span<const short> a, std::span<const short> b) const
{
    int count = 1;
    for (int d = 0; d < dimensionCount(); ++d)
        if (!isFlagged(a, d) && !isFlagged(b, d))
            count *= sizes_[d];
    return count;
}

namespace {

// How one dimension is walked by a slice: fixed at a place, or free over a
// number of digits; every dimension has its stride in the numbering sliced.
struct SliceAxis {
    // A fixed axis acts only through the base position; the walk reads digits and stride of free
    // axes alone.
    bool free = false;
    int digits = 0; // free: the digits walked
    int stride = 0;
};

// Walks the free digits (first free axis fastest) from the base position and
// hands each position to the visitor in order.
template <class Visit> void walkSlice(const std::vector<SliceAxis> &axes, int base, Visit visit)
{
    std::vector<int> digits(axes.size(), 0);
    // Stays 1 when no axis is free, so the base position is still visited once.
    int total = 1;
    for (const SliceAxis &axis : axes)
        if (axis.free)
            total *= axis.digits;
    for (int i = 0; i < total; ++i) {
        int position = base;
        for (std::size_t d = 0; d < axes.size(); ++d)
            if (axes[d].free)
                position += digits[d] * axes[d].stride;
        visit(position);
        for (std::size_t d = 0; d < axes.size(); ++d) {
            if (!axes[d].free)
                continue;
            // Counts up like an odometer: an axis that has run through its digits returns to 0 and
            // carries into the next free one. Free axes of 2 and 3 digits go (0, 0), (1, 0), (0,
            // 1) and so on.
            if (++digits[d] < axes[d].digits)
                break;
            digits[d] = 0;
        }
    }
}

} // namespace

// Fixed digits are read from fixed in order over the fixed dimensions, with
// sizes k_d (inner) or k_d + 1 (margin); free dimensions walk k_d digits, or
// k_d + 1 with their totals.
template <class T>
static void sliceOf(const std::vector<int> &sizes, std::vector<T> &out, std::span<const T> data,
                    std::span<const short> flags, int fixed, bool marginData, bool fixedWithTotals,
                    bool freeWithTotals)
{
    std::vector<SliceAxis> axes(sizes.size());
    int base = 0;
    int stride = 1;
    for (std::size_t d = 0; d < sizes.size(); ++d) {
        const int k = sizes[d];
        axes[d].stride = stride;
        if (isFlagged(flags, static_cast<int>(d))) {
            // The radix of fixed and the stride of the data are chosen separately. A total digit
            // k, fixed or free, exists only in margin data; in the inner numbering it would run
            // into the next dimension's digits.
            const int radix = fixedWithTotals ? k + 1 : k;
            base += stride * (fixed % radix);
            fixed /= radix;
        } else {
            axes[d].free = true;
            axes[d].digits = freeWithTotals ? k + 1 : k;
        }
        // Grows for fixed and free dimensions alike, since the data holds them all. For sizes 2,
        // 3, 2 in margin data with dimension 2 fixed at its total, the base is 12 * 2 = 24 and the
        // free digits reach 24, 25, 27, 28, 30 and 31.
        stride *= marginData ? k + 1 : k;
    }
    // The result is cleared before the data is read, so out must not be the storage behind data.
    out.clear();
    walkSlice(axes, base, [&](int position) { out.push_back(data[position]); });
}

// Here fixed is a sub-cell number as projectCell gives it for the same flags.
void Mesh::sliceCounts(std::vector<int> &out, std::span<const int> inner,
                       std::span<const short> flags, int fixed) const
{
    sliceOf<int>(sizes_, out, inner, flags, fixed, false, false, false);
}

void Mesh::sliceValues(std::vector<double> &out, std::span<const double> inner,
                       std::span<const short> flags, int fixed) const
{
    sliceOf<double>(sizes_, out, inner, flags, fixed, false, false, false);
}

// Free dimensions keep their totals, so the result is itself a complete margin array over them.
void Mesh::sliceMarginCounts(std::vector<int> &out, std::span<const int> margins,
                             std::span<const short> flags, int fixed) const
{
    sliceOf<int>(sizes_, out, margins, flags, fixed, true, true, true);
}

// The fixed dimensions may stand at their totals, but the free ones walk categories only, so the
// result is in the inner numbering of the free dimensions.
void Mesh::sliceCountsAtMargin(std::vector<int> &out, std::span<const int> margins,
                               std::span<const short> flags, int fixed) const
{
    sliceOf<int>(sizes_, out, margins, flags, fixed, true, true, false);
}

void Mesh::sliceValuesAtMargin(std::vector<double> &out, std::span<const double> margins,
                               std::span<const short> flags, int fixed) const
{
    sliceOf<double>(sizes_, out, margins, flags, fixed, true, true, false);
}

// Dimensions in both sets are fixed by the digits of fixed, those in a alone are totalled, and
// those in neither are walked. For sizes 2, 3, 2 with a holding 0 and 2, b holding 2 and fixed 0,
// the base is 2 and the entries read are 2, 5 and 8.
void Mesh::sliceCountsAtPartialMargin(std::vector<int> &out, std::span<const int> margins,
                                      std::span<const short> a, std::span<const short> b,
                                      int fixed) const
{
    std::vector<SliceAxis> axes(sizes_.size());
    int base = 0;
    int t = 1;
    for (int d = 0; d < dimensionCount(); ++d) {
        const int k = sizes_[d];
        axes[d].stride = t;
        const bool inA = isFlagged(a, d);
        const bool inB = isFlagged(b, d);
        if (inA && inB) {
            base += t * (fixed % (k + 1));
            fixed /= k + 1;
        } else if (inA) {
            // A totalled dimension has no digit in fixed, so fixed is not divided here.
            base += t * k;
        } else if (!inB) {
            axes[d].free = true;
            axes[d].digits = k;
        }
        t *= k + 1;
    }
    out.clear();
    walkSlice(axes, base, [&](int position) { out.push_back(margins[position]); });
}

} // namespace zolvin
