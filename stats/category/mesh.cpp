// mesh.cpp: building and editing the cell grid of a classification, its labels, the indexes over
// it and the guard against huge grids.
#include "stats/category/mesh.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "platform/ui/ui.h"
#include "stats/index/index.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace zolvin {

namespace {

// 10^e, exact for the exponents a double holds exactly.
double powerOfTen(int e)
{
    // Multiplying up keeps 10, 100 and so on free of rounding as long as a double holds the power
    // exactly.
    double result = 1;
    for (int i = 0; i < std::abs(e); ++i)
        result *= 10;
    // A negative power is the reciprocal of the positive one, which costs a single rounding while
    // the positive power is exact.
    return e < 0 ? 1 / result : result;
}

// floor(log10 r) for r > 0, corrected so that exact powers of ten give their exponent.
int decimalExponent(double r)
{
    // The logarithm may round to either side of a whole number. If log10(1000) came out just below
    // 3, the floor would be 2, and the test of 10^3 <= 1000 puts it back to 3. One step either way
    // is enough for so small an error.
    int e = static_cast<int>(std::floor(std::log10(r)));
    if (powerOfTen(e + 1) <= r)
        ++e;
    else if (powerOfTen(e) > r)
        --e;
    return e;
}

// The smallest and largest non-NA value; false when every value is NA.
bool dataRange(std::span<const double> data, const std::vector<int> &cells, double &low,
               double &high)
{
    bool found = false;
    for (std::size_t obs = 0; obs < data.size() && obs < cells.size(); ++obs) {
        if (cells[obs] < 0 || isNA(data[obs]))
            continue;
        // The first usable value seeds both ends, so low and high stay as the caller set them when
        // the result is false.
        if (!found) {
            low = high = data[obs];
            found = true;
            continue;
        }
        low = std::min(low, data[obs]);
        high = std::max(high, data[obs]);
    }
    return found;
}

// The distinct values of a classifier in the order first met, each with its
// id: an open-addressing hash table over the values' bit patterns (0 and -0
// as one value), grown to keep it at most half full.
class DistinctValues {
public:
    DistinctValues() : slots_(initialSlots, -1) {}

    int idOf(double x)
    {
        // The two zeros compare equal but differ in their sign bit, so without this they would
        // hash to different slots and could get two ids.
        if (x == 0)
            x = 0; // -0 equals 0
        // Linear probing: the search runs from the hashed slot to the value or to an empty slot.
        // The mask wraps the index because the table length is a power of two, and the loop ends
        // because at least half of the slots are empty.
        std::size_t slot = hash(x);
        for (;; slot = (slot + 1) & (slots_.size() - 1)) {
            const int id = slots_[slot];
            if (id < 0)
                break;
            if (values_[id] == x)
                return id;
        }
        const int id = static_cast<int>(values_.size());
        values_.push_back(x);
        slots_[slot] = id;
        // Growing after the insertion keeps the table at most half full for the next search. With
        // 1024 slots the 513th value triggers it.
        if (values_.size() * 2 > slots_.size())
            grow();
        return id;
    }
    const std::vector<double> &values() const { return values_; }

private:
    static constexpr std::size_t initialSlots = 1024;
    static constexpr int initialShift = 64 - 10; // the top bits of the product pick the slot

    std::size_t hash(double x) const
    {
        // Doubles such as small whole numbers end in many zero bits, and a product with an odd
        // constant keeps those zeros. The low bits would therefore collide, so the slot comes from
        // the high ones.
        const auto bits = std::bit_cast<std::uint64_t>(x);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    void grow()
    {
        // The slot count doubles and the shift drops by one together, so that the hash yields one
        // bit more and reaches the whole table. Ids are unchanged, and no equality test is needed
        // because the stored values are already distinct.
        slots_.assign(slots_.size() * 2, -1);
        --shift_;
        for (std::size_t id = 0; id < values_.size(); ++id) {
            std::size_t slot = hash(values_[id]);
            while (slots_[slot] >= 0)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = static_cast<int>(id);
        }
    }

    std::vector<int> slots_;     // ids, -1 for an empty slot; a power of two long
    std::vector<double> values_; // by id
    int shift_ = initialShift;   // 64 - log2 of the slots
};

} // namespace

// ---- Construction ----------------------------------------------------------------------------

Mesh::Mesh(int n) : cells_(static_cast<std::size_t>(std::max(n, 0)), 0) {}

Mesh::Mesh(std::span<const short> includeFlags) : cells_(includeFlags.size())
{
    for (std::size_t obs = 0; obs < includeFlags.size(); ++obs)
        cells_[obs] = includeFlags[obs] == 1 ? 0 : -1;
}

// Entries start out excluded, and just the stretch from the first to the last included observation
// is then read from the flags. An empty sample leaves them all at -1.
Mesh::Mesh(const sample &smpl) : cells_(static_cast<std::size_t>(std::max(smpl.nobs(), 0)), -1)
{
    if (smpl.included() <= 0 || smpl.first() < 0)
        return;
    const auto flags = smpl.includeFlags();
    for (int obs = smpl.first(); obs <= smpl.last() && obs < smpl.nobs(); ++obs)
        cells_[obs] = flags[obs] == 1 ? 0 : -1;
}

// ---- Queries ---------------------------------------------------------------------------------

int Mesh::includedCount() const
{
    return static_cast<int>(
        std::count_if(cells_.begin(), cells_.end(), [](int c) { return c >= 0; }));
}

int Mesh::stride(int d) const
{
    // With sizes 3, 4 and 2 the strides are 1, 3 and 12. The product cannot overflow, since it
    // never exceeds M, which addDimension holds within int range.
    int s = 1;
    for (int e = 0; e < d; ++e)
        s *= sizes_[e];
    return s;
}

int Mesh::marginStride(int d) const
{
    int s = 1;
    for (int e = 0; e < d; ++e)
        s *= sizes_[e] + 1;
    return s;
}

int Mesh::subCellCount(std::span<const short> flags) const
{
    // Dimensions beyond the end of a short flag list count as not selected.
    int count = 1;
    for (int d = 0; d < dimensionCount(); ++d)
        if (d < static_cast<int>(flags.size()) && flags[d] == 1)
            count *= sizes_[d];
    return count;
}

int Mesh::digit(int cell, int d) const
{
    // Dividing by the stride drops the faster dimensions and the remainder drops the slower ones.
    // With sizes 3 and 4, cell 7 has digits 7 % 3 = 1 and (7 / 3) % 4 = 2.
    return (cell / stride(d)) % sizes_[d];
}

void Mesh::categoryCounts(std::vector<int> &out, int d) const
{
    out.assign(static_cast<std::size_t>(sizes_[d]), 0);
    const int s = stride(d);
    const int k = sizes_[d];
    // A size can reach 0 after an edit, but every entry is then -1, so the test for c >= 0 also
    // keeps the division and remainder away from zero.
    for (int c : cells_)
        if (c >= 0)
            ++out[static_cast<std::size_t>((c / s) % k)];
}

// ---- Adding a dimension ----------------------------------------------------------------------

void Mesh::recomputeCounts()
{
    // There is no limit test here because the edits that call this only shrink or remove
    // dimensions, so the products stay below those that addDimension accepted.
    std::int64_t k = 1;
    std::int64_t m = 1;
    for (int size : sizes_) {
        k *= size;
        m *= size + 1;
    }
    cellCount_ = static_cast<int>(k);
    marginCellCount_ = static_cast<int>(m);
}

bool Mesh::addDimension(int k)
{
    // The products are formed in 64 bits and M is tested with k + 1, the
    // factor by which it grows, so that neither count can overflow.
    if (k < 1)
        return false;
    const std::int64_t cells = static_cast<std::int64_t>(cellCount_) * k;
    const std::int64_t margins =
        static_cast<std::int64_t>(marginCellCount_) * (k + std::int64_t{1});
    if (cells > INT_MAX || margins > INT_MAX)
        return false;
    // The new dimension varies slowest, so existing cell numbers stay valid and put each included
    // entry in category 0 of it. Callers then add the old K times the category.
    sizes_.push_back(k);
    cellCount_ = static_cast<int>(cells);
    marginCellCount_ = static_cast<int>(margins);
    return true;
}

bool Mesh::addDimensionOrFail(int k)
{
    if (addDimension(k))
        return true;
    // A refused dimension leaves K untouched, so the message shows the grid as it was before the
    // attempt.
    setErrorWithText(errTooManyCategories, vstring(),
                     vstring("a dimension of ") + formatInt(k) + " categories on " +
                         formatInt(cellCount_) + " cells");
    return false;
}

bool Mesh::addCategories(std::span<const int> categories, int k)
{
    // K before the addition is the stride of the new dimension, so it must be read before
    // addDimensionOrFail changes it. With K = 3, an entry in cell 1 that takes category 2 moves to
    // 1 + 3 * 2 = 7.
    const int s = cellCount_;
    if (!addDimensionOrFail(k))
        return false;
    // Entries past the end of a shorter category list stay in category 0.
    for (std::size_t obs = 0; obs < cells_.size() && obs < categories.size(); ++obs)
        if (cells_[obs] >= 0)
            cells_[obs] += s * categories[obs];
    return true;
}

bool Mesh::addBlockCategories(std::span<const int> blockLengths, int mode)
{
    const int blocks = static_cast<int>(blockLengths.size());
    const int shift = mode == 1 ? 0 : 1;
    std::vector<int> categories(cells_.size(), 0);
    // Lengths 2 and 3 give 0 0 1 1 1 in mode 1 and 1 1 2 2 2 otherwise. Lengths that run past the
    // entries are cut off, and entries left over keep category 0.
    std::size_t obs = 0;
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < blockLengths[b] && obs < categories.size(); ++i)
            categories[obs++] = b + shift;
    // Mode 1 with no blocks asks for 0 categories, which is refused with an error.
    return addCategories(categories, blocks + shift);
}

bool Mesh::addValueCategories(std::span<const double> data, std::vector<double> *values)
{
    // The categories are those of the included entries sorted by value (the
    // tie groups, NA first): the distinct values are gathered through a hash
    // table in one pass and only they are sorted, so that the cost is linear
    // in the entries when the values repeat.
    if (errorPending())
        return false;
    const int n = observationCount();
    if (static_cast<int>(data.size()) < n) {
        setErrorWithText(errInternal, vstring(), "classifier shorter than the grid");
        return false;
    }
    DistinctValues distinct;
    // An id of -1 stands for an excluded entry or an NA value; neither reaches the hash table.
    std::vector<int> ids(static_cast<std::size_t>(n), -1);
    for (int obs = 0; obs < n; ++obs)
        if (cells_[obs] >= 0 && !isNA(data[obs]))
            ids[obs] = distinct.idOf(data[obs]);
    const std::vector<double> &found = distinct.values();
    // Sorting ids by value and inverting that order gives each id its category. Values 5, 2, 5, 9
    // get ids 0, 1, 0, 2; the sorted order is 1, 0, 2, so ids 0, 1, 2 become categories 2, 1, 3
    // and the entries 2, 1, 2, 3.
    std::vector<int> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&found](int a, int b) { return found[a] < found[b]; });
    std::vector<int> category(found.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        category[order[rank]] = static_cast<int>(rank) + 1;
    if (found.size() > static_cast<std::size_t>(INT_MAX - 1)) {
        setErrorCode(errTooManyCategories);
        return false;
    }
    const int k = static_cast<int>(found.size()) + 1;
    const int s = cellCount_;
    if (!addDimensionOrFail(k))
        return false;
    // The caller's vector is written after the dimension is accepted, so a refusal leaves it as it
    // was.
    if (values) {
        values->assign(static_cast<std::size_t>(k), naValue);
        for (std::size_t rank = 0; rank < order.size(); ++rank)
            (*values)[rank + 1] = found[order[rank]];
    }
    // Included entries without an id are the NA ones; they stay in category 0 because nothing is
    // added.
    for (int obs = 0; obs < n; ++obs)
        if (cells_[obs] >= 0 && ids[obs] >= 0)
            cells_[obs] += s * category[ids[obs]];
    return true;
}

bool Mesh::addBinCategories(std::span<const double> data, std::span<const double> limits)
{
    const int m = static_cast<int>(limits.size());
    // The m limits need m + 2 categories: NA, the m + 1 intervals they separate. The test keeps
    // that sum within int.
    if (m > INT_MAX - 2) {
        setErrorCode(errTooManyCategories);
        return false;
    }
    const int s = cellCount_;
    if (!addDimensionOrFail(m + 2))
        return false;
    // An entry beyond the end of the data is treated as NA and lands in category 0.
    for (std::size_t obs = 0; obs < cells_.size(); ++obs)
        if (cells_[obs] >= 0)
            cells_[obs] += s * binOfValue(obs < data.size() ? data[obs] : naValue, limits);
    return true;
}

bool Mesh::addEqualBins(std::span<const double> data, double start, double width, int m)
{
    // A negative m gives no limits, which leaves category 0 for NA and category 1 for the rest.
    // Each limit is computed from the start by one product, so rounding errors do not build up
    // along the list.
    std::vector<double> limits(static_cast<std::size_t>(std::max(m, 0)));
    for (int i = 0; i < m; ++i)
        limits[i] = start + width * i;
    return addBinCategories(data, limits);
}

bool Mesh::addWidthBins(std::span<const double> data, double width)
{
    double low = 0;
    double high = 0;
    // Without a usable value or a positive width there are no limits, and all non-NA values share
    // category 1. Writing the test as a negation also catches a width that is not a number.
    if (!dataRange(data, cells_, low, high) || !(width > 0))
        return addBinCategories(data, {});
    // The start is the multiple of the width at or below the lowest value: 12 with width 10 gives
    // 10, so the first limit would be 20.
    const double start = width * std::floor(low / width);
    const double count = std::floor((high - low) / width);
    // The negated comparison also refuses an infinite or undefined count, and it must come before
    // the conversion to an integer size.
    if (!(count < INT_MAX - 2)) {
        setErrorWithText(errTooManyCategories, vstring(),
                         vstring("bins of width ") + formatNumber(width));
        return false;
    }
    std::vector<double> limits(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < limits.size(); ++i)
        limits[i] = start + width * static_cast<double>(i + 1);
    return addBinCategories(data, limits);
}

double Mesh::AutoBins::width() const
{
    return factor * powerOfTen(exponent);
}

bool Mesh::addAutoBins(std::span<const double> data, int maxBins, AutoBins &bins)
{
    // These bins serve data with no usable value: a single limit at 10, with the included entries
    // all in category 0.
    bins = AutoBins{0, 1, 1, 1};
    double low = 0;
    double high = 0;
    if (dataRange(data, cells_, low, high)) {
        // A zero range has no logarithm, so one bin of width 1 starts at the value itself; for 7
        // it is [7, 8).
        if (low == high) {
            bins = AutoBins{low, 1, 0, 1};
        } else if (!std::isfinite(high - low)) {
            // Values near both ends of the doubles span more than a double
            // holds: no width of bins covers them.
            setErrorWithText(errTooManyCategories, vstring(),
                             vstring("for values from ") + formatNumber(low) + " to " +
                                 formatNumber(high) + ", whose range is beyond the largest number");
            return false;
        } else {
            // The width is the smallest of 1, 2 and 5 times a power of ten
            // that covers the range in at most maxBins bins.
            const double range = high - low;
            // The range is now o times 10^e with o from 1 up to 10, so comparing maxBins with o
            // tells which width is wide enough. For a range of 44, o is 4.4: a maximum of 4 gives
            // width 20 and a maximum of 2 gives width 50.
            int e = decimalExponent(range);
            double o = range / powerOfTen(e);
            double v = 1;
            const double b = maxBins;
            if (b < 0.2 * o) {
                ++e;
            } else if (b < 0.5 * o) {
                v = 5;
            } else if (b < o) {
                v = 2;
            } else {
                // With bins to spare the width shrinks through 5, 2 and 1 times the next lower
                // power. For a range of 44 and a maximum of 100, the first pass moves to e = 0 and
                // o = 44, and the second stops at width 0.5, as 88 <= 100 < 220.
                while (b > o && b >= 2 * o) {
                    if (b < 5 * o) {
                        --e;
                        v = 5;
                        break;
                    }
                    if (b < 10 * o) {
                        --e;
                        v = 2;
                        break;
                    }
                    --e;
                    o *= 10;
                }
            }
            // Rounding outward to multiples of the width makes the bins enclose the data. Values
            // from 3 to 47 with width 5 give first 0, last 10 and 10 bins.
            const double first = std::floor(low / v / powerOfTen(e));
            const double last = std::ceil(high / v / powerOfTen(e));
            const double count = last - first;
            if (!(count < INT_MAX - 2)) {
                setErrorCode(errTooManyCategories);
                return false;
            }
            bins = AutoBins{first, v, e, static_cast<int>(count)};
        }
    }
    std::vector<double> limits(static_cast<std::size_t>(bins.binCount));
    const double scale = powerOfTen(bins.exponent);
    // The limits are the upper ends of the bins. A highest value equal to the last limit falls
    // into category N + 1, which is why there is one interval more than there are bins.
    for (int i = 0; i < bins.binCount; ++i)
        limits[i] = scale * ((i + 1) + bins.firstMultiple) * bins.factor;
    return addBinCategories(data, limits);
}

bool Mesh::addQuantileCategories(std::span<const double> data, int g)
{
    // With g = 0 this adds a single category that holds every included entry; a negative g is
    // refused with an error.
    if (g < 1)
        return addDimensionOrFail(g + 1);
    // Grouping by the present cells makes the ranking start afresh in each non-empty cell. The
    // cells are not altered until addCategories runs, so the groups hold throughout the loop.
    Index index(cells_.data(), observationCount(), cellCount_, true);
    if (errorPending())
        return false;
    std::vector<int> categories(cells_.size(), 0);
    std::vector<int> group;
    for (int k = 0; k < index.groupCount(); ++k) {
        group.clear();
        for (int place = index.groupStart(k); place <= index.groupEnd(k); ++place)
            if (!isNA(data[index.position(place)]))
                group.push_back(index.position(place));
        // Tied values keep the order the index gives them, and a tie may be split between two
        // quantile groups.
        std::stable_sort(group.begin(), group.end(),
                         [&data](int a, int b) { return data[a] < data[b]; });
        // Rank r goes to group r * g / m + 1, formed in 64 bits. Five entries in two groups get 1
        // 1 1 2 2; with fewer entries than groups some groups stay empty, as two entries in four
        // groups get 1 and 3.
        const auto m = static_cast<std::int64_t>(group.size());
        for (std::int64_t r = 0; r < m; ++r)
            categories[group[r]] = static_cast<int>(r * g / m) + 1;
    }
    return addCategories(categories, g + 1);
}

// ---- Editing ---------------------------------------------------------------------------------

void Mesh::dropNACategories()
{
    naDropped_ = 1;
    // Each cell is taken apart with the old sizes and rebuilt with sizes one smaller, so sizes_
    // must not change until the loop is done. With sizes 3 and 4, cell 7 has digits 1 and 2, which
    // become 0 and 1, giving 0 + 2 * 1 = 2.
    for (int &c : cells_) {
        if (c < 0)
            continue;
        int rest = c;
        int result = 0;
        int t = 1;
        for (int k : sizes_) {
            const int r = rest % k;
            if (r == 0) {
                result = -1;
                break;
            }
            result += t * (r - 1);
            rest /= k;
            t *= k - 1;
        }
        c = result;
    }
    for (int &k : sizes_)
        k -= 1;
    recomputeCounts();
}

void Mesh::removeDimension(int d)
{
    const int s = stride(d);
    const int k = sizes_[d];
    // The remainder keeps the faster digits, and the quotient by s * k keeps the slower ones,
    // which move down to stride s. With sizes 3, 4 and 2, removing dimension 1 turns cell 19 into
    // 1 + 3 * 1 = 4.
    for (int &c : cells_)
        if (c >= 0)
            c = c % s + s * (c / (s * k));
    sizes_.erase(sizes_.begin() + d);
    recomputeCounts();
}

void Mesh::removeCategory(int d, int a)
{
    const int s = stride(d);
    const int k = sizes_[d];
    for (int &c : cells_) {
        if (c < 0)
            continue;
        const int e = (c / s) % k;
        if (e == a) {
            c = -1;
            continue;
        }
        // The slower digits are scaled by the new size k - 1. With sizes 3 and 4, removing
        // category 1 of dimension 0 turns cell 8 (digits 2 and 2) into 1 + 2 * 2 = 5.
        c = c % s + s * (e - (a < e ? 1 : 0) + (k - 1) * (c / (s * k)));
    }
    sizes_[d] = k - 1;
    recomputeCounts();
}

void Mesh::removeCategories(int d, std::span<const char> keep)
{
    const int s = stride(d);
    const int k = sizes_[d];
    // The new number of each old category, -1 for one that goes.
    std::vector<int> renumbered(static_cast<std::size_t>(k), -1);
    // Keep flags 1 0 1 0 give new numbers 0, -1, 1, -1 and kept = 2. Categories beyond the end of
    // a short keep list are removed.
    int kept = 0;
    for (int e = 0; e < k; ++e)
        if (e < static_cast<int>(keep.size()) && keep[e] != 0)
            renumbered[e] = kept++;
    if (kept == k)
        return;
    for (int &c : cells_) {
        if (c < 0)
            continue;
        const int e = renumbered[(c / s) % k];
        c = e < 0 ? -1 : c % s + s * (e + kept * (c / (s * k)));
    }
    sizes_[d] = kept;
    recomputeCounts();
}

void Mesh::selectCellSample(sample &smpl, int cell) const
{
    // The test for a non-negative cell stops a request for cell -1 from selecting the excluded
    // entries. Sample observations beyond the grid are switched off.
    for (int obs = 0; obs < smpl.nobs(); ++obs)
        smpl.setFlag(obs, obs < observationCount() && cells_[obs] >= 0 && cells_[obs] == cell);
    smpl.countObs();
}

void Mesh::selectMarginCellSample(sample &smpl, int marginCellNumber) const
{
    std::vector<short> covered;
    cellsInMarginCell(covered, marginCellNumber);
    for (int obs = 0; obs < smpl.nobs(); ++obs)
        smpl.setFlag(obs, obs < observationCount() && cells_[obs] >= 0 && covered[cells_[obs]]);
    smpl.countObs();
}

// ---- Indexes ---------------------------------------------------------------------------------

Index Mesh::includedIndex() const
{
    return Index(cells_.data(), observationCount(), cellCount_, false);
}

Index Mesh::cellIndex() const
{
    return Index(cells_.data(), observationCount(), cellCount_, true);
}

Index Mesh::subCellIndex(std::span<const short> flags) const
{
    // Excluded entries keep -1 in the projected numbering too, so they stay marked as outside the
    // sample.
    std::vector<int> projected(cells_.size(), -1);
    for (std::size_t obs = 0; obs < cells_.size(); ++obs)
        if (cells_[obs] >= 0)
            projected[obs] = projectCell(flags, cells_[obs]);
    return Index(projected.data(), observationCount(), subCellCount(flags), true);
}

// ---- Bins and labels -------------------------------------------------------------------------

int binOfValue(double x, std::span<const double> limits)
{
    const int m = static_cast<int>(limits.size());
    if (isNA(x))
        return 0;
    if (m == 0)
        return 1;
    // Handling the top interval first guarantees that some limit lies above x, which the search
    // below relies on.
    if (x >= limits[m - 1])
        return m + 1;
    // The search finds the first limit greater than x, so a value equal to a limit belongs to the
    // interval above it. With limits 10, 20, 30 and x = 20 it ends at index 2 and returns category
    // 3, [20, 30).
    int lo = 0;
    int hi = m - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (limits[mid] > x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return hi + 1;
}

vstring CategoryLabel::text() const
{
    switch (kind) {
    case 0:
        if (isNA(value))
            return vstring("NA");
        // The range is checked before the conversion, since converting a double outside int range
        // is undefined. A value that fails the test falls through to the general form.
        if (value >= -2147483648.0 && value <= 2147483647.0 && value == std::floor(value))
            return formatInt(static_cast<int>(value));
        break;
    case 2:
        return vstring("[") + formatNumber(value) + ", " + formatNumber(upper) + ")";
    default:
        break;
    }
    return formatNumberInField(value, -9).trimmed();
}

int LabeledMesh::labelStart(int d) const
{
    // The position follows from the grid's current sizes, so the edits below must change the
    // labels before they let Mesh change the sizes.
    int start = 0;
    for (int e = 0; e < d; ++e)
        start += dimensionSize(e);
    return start;
}

const CategoryLabel &LabeledMesh::label(int d, int c) const
{
    return labels_[static_cast<std::size_t>(labelStart(d) + c)];
}

bool LabeledMesh::addValueCategories(std::span<const double> data, const vstring &name)
{
    std::vector<double> values;
    // The grid goes first: when it refuses the dimension, no name or label has been added and the
    // two stay in step.
    if (!Mesh::addValueCategories(data, &values))
        return false;
    // One fractional value switches the whole dimension to the general form, so its labels share a
    // style.
    const bool whole = std::all_of(values.begin(), values.end(),
                                   [](double x) { return isNA(x) || std::floor(x) == x; });
    names_.push_back(name);
    for (double value : values)
        labels_.push_back(CategoryLabel{whole ? 0 : 1, value, naValue});
    return true;
}

bool LabeledMesh::addAutoBins(std::span<const double> data, int maxBins, const vstring &name)
{
    AutoBins bins;
    if (!Mesh::addAutoBins(data, maxBins, bins))
        return false;
    names_.push_back(name);
    labels_.reserve(labels_.size() + static_cast<std::size_t>(bins.binCount) + 2);
    labels_.push_back(CategoryLabel{1, naValue, naValue});
    const double w = bins.width();
    // The interval of category c ends at limit c - 1, matching the limits built by
    // Mesh::addAutoBins. With first multiple 0, width 5 and 10 bins, category 1 is [0, 5) and
    // category 11 is [50, 55).
    for (int c = 1; c <= bins.binCount + 1; ++c)
        labels_.push_back(
            CategoryLabel{2, (bins.firstMultiple + c - 1) * w, (bins.firstMultiple + c) * w});
    return true;
}

bool LabeledMesh::addBlockCategories(std::span<const int> blockLengths, int mode,
                                     const vstring &name)
{
    if (!Mesh::addBlockCategories(blockLengths, mode))
        return false;
    names_.push_back(name);
    // Reading the size back from the new last dimension gives the right number of labels in either
    // mode.
    const int k = dimensionSize(dimensionCount() - 1);
    for (int c = 0; c < k; ++c)
        labels_.push_back(CategoryLabel{0, (mode != 1 && c == 0) ? naValue : c, naValue});
    return true;
}

void LabeledMesh::dropNACategories()
{
    // Going from the last dimension down keeps the earlier label positions valid. With sizes 3 and
    // 4, labels 3 and then 0 go; in the other order, position 3 would already hold category 1 of
    // the second dimension.
    for (int d = dimensionCount() - 1; d >= 0; --d)
        labels_.erase(labels_.begin() + labelStart(d));
    Mesh::dropNACategories();
}

void LabeledMesh::removeDimension(int d)
{
    const int start = labelStart(d);
    labels_.erase(labels_.begin() + start, labels_.begin() + start + dimensionSize(d));
    names_.erase(names_.begin() + d);
    Mesh::removeDimension(d);
}

void LabeledMesh::removeCategory(int d, int c)
{
    labels_.erase(labels_.begin() + labelStart(d) + c);
    Mesh::removeCategory(d, c);
}

void LabeledMesh::removeCategories(int d, std::span<const char> keep)
{
    const auto start = labels_.begin() + labelStart(d);
    const int k = dimensionSize(d);
    int kept = 0;
    // Kept labels slide down in place; the target never lies ahead of the source, so no label is
    // overwritten before it is read. The keep test matches the one in Mesh::removeCategories, so
    // both drop the same categories.
    for (int c = 0; c < k; ++c)
        if (c < static_cast<int>(keep.size()) && keep[c] != 0)
            start[kept++] = start[c];
    labels_.erase(start + kept, start + k);
    Mesh::removeCategories(d, keep);
}

void LabeledMesh::removeEmptyCategories()
{
    std::vector<int> counts;
    std::vector<char> keep;
    // The categories removed here hold no included entry, so no entry is excluded and the counts
    // of the other dimensions do not change.
    for (int d = 0; d < dimensionCount() && pumpAndCheckBreak() == 0; ++d) {
        categoryCounts(counts, d);
        keep.assign(counts.size(), 0);
        for (std::size_t c = 0; c < counts.size(); ++c)
            keep[c] = counts[c] > 0 ? 1 : 0;
        removeCategories(d, keep);
    }
}

void LabeledMesh::removeCategoriesWithoutData(std::span<const double> data)
{
    std::vector<char> keep;
    for (int d = 0; d < dimensionCount() && pumpAndCheckBreak() == 0; ++d) {
        keep.assign(static_cast<std::size_t>(dimensionSize(d)), 0);
        // The stride is taken anew for each dimension because the removals before it may have
        // shrunk the faster ones.
        const int s = stride(d);
        const int k = dimensionSize(d);
        // One included entry with a value is enough to keep its category, and NA entries in that
        // category stay included. Entries in a removed category become excluded, but none of them
        // has a value, so later dimensions are judged the same.
        for (int obs = 0; obs < observationCount(); ++obs)
            if (cell(obs) >= 0 && obs < static_cast<int>(data.size()) && !isNA(data[obs]))
                keep[(cell(obs) / s) % k] = 1;
        removeCategories(d, keep);
    }
}

// ---- The guard against huge grids -----------------------------------------------------------

bool confirmLargeClassification(const Mesh &mesh, int firstLimit, int secondLimit,
                                const vstring &subjectName)
{
    // An error that is already pending ends the check before any question is asked.
    if (errorPending())
        return false;
    const int cells = mesh.cellCount();
    if (cells <= firstLimit)
        return true;
    // Batch input (standard input, -e) runs as a program does: nobody is there to answer.
    if (programState().programRunning || platform::batchInputLine() != 0) {
        setErrorWithText(errTooManyUniqueValues, vstring(),
                         formatInt(cells) + " cells against the limit of " + formatInt(firstLimit));
        return false;
    }
    const vstring question = subjectName + " contains " + formatInt(cells) +
                             " unique observations. Do you wish to continue?";
    // Any answer but yes counts as a refusal and sets an error, so the caller can stop on false
    // alone.
    if (showQuestionDialog("YNQuestion", question) != answerYes) {
        setErrorCode(errSilent);
        return false;
    }
    if (cells <= secondLimit)
        return true;
    if (showQuestionDialog("YNQuestion", "This procedure may take considerable time. Are your "
                                         "REALLY sure you wish to continue?") != answerYes) {
        setErrorCode(errSilent);
        return false;
    }
    return true;
}

} // namespace zolvin
