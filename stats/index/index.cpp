// index.cpp: the observation index: construction, sorting by a key, tie groups, the Siegel-Tukey
// order, and the array kernels: quicksort, selection, medians and quantiles.
#include "stats/index/index.h"

#include "core/dates/sample.h"
#include "core/memory/allocator.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zolvin {

namespace {

// Equality with NA as a value equal only to itself.
bool keysEqual(double a, double b)
{
    // NA is decided before the comparison, so two NA keys form a tie and an NA does not tie with a
    // number. After a sort the NA observations of a group thus become a tie group of their own.
    if (isNA(a))
        return isNA(b);
    return !isNA(b) && a == b;
}

// A block of n values of T from the object allocator; null for n <= 0 or
// when memory runs out (error 4 then pending).
template <typename T> T *allocateArray(int n)
{
    if (n <= 0)
        return nullptr;
    return static_cast<T *>(objectAllocator().allocate(sizeof(T) * static_cast<std::size_t>(n)));
}

// Shared by all indexes of the program. A source passed to a shuffle takes precedence over it;
// while it is null, a shuffle without a source sets an error.
UniformIntegerDraw installedDraw = nullptr;

// Moves the entries whose value is NA to the front, keeping their order;
// returns their number.
template <typename T, typename IsNA> int moveNAFirst(T *entries, int n, IsNA isMissing)
{
    // front is the number of NA entries placed so far and the place of the next one. Only the NA
    // entries keep their order: {1, 2, NA} becomes {NA, 2, 1}. If the NA entries are in front
    // already, each swap is with itself, so a repeated call changes nothing; the selection
    // functions rely on that.
    int front = 0;
    for (int i = 0; i < n; ++i) {
        if (isMissing(entries[i])) {
            std::swap(entries[i], entries[front]);
            ++front;
        }
    }
    return front;
}

// Runs of this many entries or fewer are finished by straight insertion.
constexpr int insertionLimit = 8;

// One partition step of a[lo .. hi] shared by the sort and the selection:
// the median of the first, middle and last entries becomes the pivot.
// Answers the pivot's final place j; entries before it are not above the
// pivot, entries from right on are not below it.
template <typename T, typename Less> int partitionRun(T *a, int lo, int hi, Less less, int &right)
{
    if (hi - lo > 2)
        std::swap(a[lo], a[lo + 2]);
    std::swap(a[lo + (hi - lo) / 2], a[lo + 1]);
    // These three exchanges leave a[lo + 1] <= a[lo] <= a[hi] with the pivot at lo. The outer two
    // are sentinels: a[hi] stops the upward scan and a[lo + 1] the downward one, so neither loop
    // tests the range. The run must hold at least three entries.
    if (less(a[hi], a[lo + 1]))
        std::swap(a[lo + 1], a[hi]);
    if (less(a[hi], a[lo]))
        std::swap(a[lo], a[hi]);
    if (less(a[lo], a[lo + 1]))
        std::swap(a[lo + 1], a[lo]);
    const T pivot = a[lo];
    int i = lo + 1;
    int j = hi;
    for (;;) {
        // Both scans also stop at entries equal to the pivot, so a run of many equal values is
        // split near its middle and not to one side.
        do
            ++i;
        while (less(a[i], pivot));
        do
            --j;
        while (less(pivot, a[j]));
        if (j < i)
            break;
        std::swap(a[i], a[j]);
    }
    // a[j] is not above the pivot and may go to the front, while the pivot takes its final place.
    // If both scans met on an entry equal to the pivot, right is j + 2 and the entry between them
    // is in its final place too.
    std::swap(a[lo], a[j]);
    right = i;
    return j;
}

// Ascending quicksort of a[0 .. m - 1] by the strict order less: median of
// three, the larger part deferred on a stack local to the call (its depth
// stays below log2(m) + 1, so 64 pairs cover any int count), straight
// insertion for short runs.
template <typename T, typename Less> void quickSortRun(T *a, int m, Less less)
{
    int stack[128];
    int top = 0;
    int lo = 0;
    int hi = m - 1;
    for (;;) {
        // The test takes runs of up to eight entries and also an empty one, where hi is lo - 1 and
        // the insertion loop does nothing.
        if (hi - lo < insertionLimit) {
            for (int i = lo + 1; i <= hi; ++i) {
                T entry = a[i];
                int j = i - 1;
                for (; j >= lo && less(entry, a[j]); --j)
                    a[j + 1] = a[j];
                a[j + 1] = entry;
            }
            if (top == 0)
                return;
            // A pair was pushed as lo, then hi, so it comes off in the opposite order.
            hi = stack[--top];
            lo = stack[--top];
            continue;
        }
        int i = 0;
        const int j = partitionRun(a, lo, hi, less, i);
        // The right part has hi - i + 1 entries, the left one j - lo. The larger is pushed and the
        // smaller sorted next, so the run in hand at least halves with each pair left on the
        // stack; pushing the smaller part instead would break the depth bound.
        if (hi - i + 1 >= j - lo) {
            stack[top++] = i;
            stack[top++] = hi;
            hi = j - 1;
        } else {
            stack[top++] = lo;
            stack[top++] = j - 1;
            lo = i;
        }
    }
}

// Partial selection on a[0 .. m - 1] so that a[k] holds its sorted value.
template <typename T, typename Less> void selectRun(T *a, int m, int k, Less less)
{
    int lo = 0;
    int hi = m - 1;
    for (;;) {
        // partitionRun needs three entries, so shorter stretches end here: two are put in order
        // directly, one or none needs nothing.
        if (hi - lo < 2) {
            if (hi == lo + 1 && less(a[hi], a[lo]))
                std::swap(a[lo], a[hi]);
            return;
        }
        int i = 0;
        const int j = partitionRun(a, lo, hi, less, i);
        if (j == k)
            return;
        // Only the side that can hold k is followed. If k falls between j and i, its entry equals
        // the pivot and is already in place; the loop then works only on entries above k and
        // cannot move it.
        if (j > k)
            hi = j - 1;
        else
            lo = i;
    }
}

// The positions' sort order: by key, equal keys by position.
struct KeyThenPosition {
    const double *keys;
    bool operator()(std::int32_t a, std::int32_t b) const
    {
        const double ka = keys[a];
        const double kb = keys[b];
        // The position as second criterion leaves no two entries equal, so the quicksort, which is
        // not stable, still gives one definite order. NA keys must be moved out beforehand, as
        // sortIndexByKey does.
        return ka < kb || (ka == kb && a < b);
    }
};

// The last place of the group starting at start.
int groupEndFrom(const std::int16_t *marks, int start)
{
    // There is no range test: the loop ends because the last place of a non-empty index is marked.
    // The caller has to exclude the empty index.
    while (marks[start] == 0)
        ++start;
    return start;
}

// Whether a shuffle has draws: the source given or the installed draw. Error
// 500 when neither exists.
bool hasDrawSource(Index::UniformSource uniform)
{
    if (uniform != nullptr || installedDraw != nullptr)
        return true;
    setErrorCode(errInternal);
    return false;
}

int drawUpTo(int a, Index::UniformSource uniform)
{
    if (uniform != nullptr) {
        // A uniform draw from 0 up to 1 is cut down to one of 0 .. a: with a = 4, 0.5 gives 2 and
        // 0.99 gives 4.
        const int pick = static_cast<int>(uniform() * (a + 1));
        return std::clamp(pick, 0, a); // guards a draw of exactly 1
    }
    return std::clamp(installedDraw(a), 0, a);
}

} // namespace

void setUniformIntegerDraw(UniformIntegerDraw draw)
{
    installedDraw = draw;
}

UniformIntegerDraw uniformIntegerDraw()
{
    return installedDraw;
}

// ---- Array kernels -------------------------------------------------------

void sortIndexByKey(std::int32_t *positions, int n, const double *keys)
{
    if (n <= 1)
        return;
    // NA keys come first, in the order they arrived in and not by position; only the rest is
    // sorted. Keys {3, NA, 1} with positions {0, 1, 2} give {1, 2, 0}.
    const int naCount = moveNAFirst(positions, n, [keys](std::int32_t p) { return isNA(keys[p]); });
    quickSortRun(positions + naCount, n - naCount, KeyThenPosition{keys});
}

void sortIntegers(std::int32_t *values, int n)
{
    if (n > 1)
        quickSortRun(values, n, [](std::int32_t a, std::int32_t b) { return a < b; });
}

void sortValues(double *values, int n)
{
    if (n <= 1)
        return;
    const int naCount = moveNAFirst(values, n, [](double v) { return isNA(v); });
    quickSortRun(values + naCount, n - naCount, [](double a, double b) { return a < b; });
}

void reverseIntegers(std::int32_t *values, int n)
{
    if (n > 1)
        std::reverse(values, values + n);
}

void shuffleIntegers(std::int32_t *values, int n, Index::UniformSource uniform)
{
    if (n > 1 && !hasDrawSource(uniform))
        return;
    // Each step settles place a with a draw from 0 .. a, a itself included, so uniform draws make
    // every order equally likely. Three entries have 3 * 2 = 6 outcomes of the draws, one for each
    // order.
    for (int a = n - 1; a >= 1; --a)
        std::swap(values[a], values[drawUpTo(a, uniform)]);
}

// Compares neighbours only, so the positions must already be sorted by these keys inside each
// group. Marks already set stay and keep earlier groups apart even where the keys agree. Sorted
// keys {1, 1, 2, 2, 3} with only the last place marked get marks at places 1 and 3; the answer 2
// is what the group count has to grow by.
int markTies(const std::int32_t *positions, std::int16_t *marks, int n, const double *keys)
{
    int added = 0;
    for (int place = 0; place + 1 < n; ++place) {
        if (marks[place] == 0 && !keysEqual(keys[positions[place]], keys[positions[place + 1]])) {
            marks[place] = 1;
            ++added;
        }
    }
    return added;
}

namespace {

// Calls action(start, length) for every group of two or more places; the
// places after the last mark form the final group.
template <typename Action> void forEachGroup(const std::int16_t *marks, int n, Action action)
{
    int start = 0;
    for (int place = 0; place < n; ++place) {
        if (marks[place] == 0 && place + 1 < n)
            continue;
        if (place > start)
            action(start, place - start + 1);
        start = place + 1;
    }
}

} // namespace

void sortGroupsByKey(std::int32_t *positions, const std::int16_t *marks, int n, const double *keys,
                     bool descending)
{
    forEachGroup(marks, n, [&](int start, int length) {
        sortIndexByKey(positions + start, length, keys);
        // Descending order is the ascending result reversed, so NA keys come last and equal non-NA
        // keys stand by descending position.
        if (descending)
            reverseIntegers(positions + start, length);
    });
}

int sortGroupsAndMarkTies(std::int32_t *positions, std::int16_t *marks, int n, const double *keys,
                          bool descending)
{
    sortGroupsByKey(positions, marks, n, keys, descending);
    return markTies(positions, marks, n, keys);
}

void sortGroupsByPosition(std::int32_t *positions, const std::int16_t *marks, int n)
{
    forEachGroup(marks, n, [&](int start, int length) { sortIntegers(positions + start, length); });
}

void reverseGroups(std::int32_t *positions, const std::int16_t *marks, int n)
{
    forEachGroup(marks, n,
                 [&](int start, int length) { reverseIntegers(positions + start, length); });
}

void shuffleGroups(std::int32_t *positions, const std::int16_t *marks, int n,
                   Index::UniformSource uniform)
{
    // Asked once before the first group: without a source the error is set even if no group has
    // two places, and the order is left untouched.
    if (!hasDrawSource(uniform))
        return;
    forEachGroup(marks, n, [&](int start, int length) {
        shuffleIntegers(positions + start, length, uniform);
    });
}

// Sets up a single group of n places and answers the place of its mark, n - 1, or -1 on failure.
// With flags, the elements from first up to but not including limit whose flag is non-zero are
// listed in ascending order. If fewer than n are found, the positions found have already been
// written, but the marks are untouched.
int initIndexArrays(std::int32_t *positions, std::int16_t *marks, int n, const std::int16_t *flags,
                    int limit, int first)
{
    if (n <= 0)
        return -1;
    if (flags == nullptr) {
        for (int place = 0; place < n; ++place)
            positions[place] = place;
    } else {
        int place = 0;
        for (int element = std::max(first, 0); element < limit && place < n; ++element) {
            if (flags[element] != 0)
                positions[place++] = element;
        }
        if (place < n) {
            setErrorCode(errInternal);
            return -1;
        }
    }
    fillMarks(marks, 0, n - 1, 0);
    marks[n - 1] = 1;
    return n - 1;
}

int initAndSortByKeys(std::int32_t *positions, std::int16_t *marks, int n,
                      const std::int16_t *flags, int limit, int first, const double *firstKey,
                      const double *secondKey, const double *thirdKey)
{
    if (initIndexArrays(positions, marks, n, flags, limit, first) < 0)
        return -1;
    int added = 0;
    // Each key sorts only inside the groups that the keys before it left tied, so the second and
    // third act as tie breakers. A null key is skipped.
    for (const double *keys : {firstKey, secondKey, thirdKey}) {
        if (keys != nullptr)
            added = sortGroupsAndMarkTies(positions, marks, n, keys, false);
    }
    return added;
}

// The place to is excluded: filling 0 .. n - 1 leaves the last place alone, and the callers set
// its mark separately.
void fillMarks(std::int16_t *marks, int from, int to, std::int16_t value)
{
    for (int place = from; place < to; ++place)
        marks[place] = value;
}

// The search includes from itself, and a negative from starts at 0. Only the value 1 is matched
// here, while the group walks take any non-zero mark.
int nextMark(const std::int16_t *marks, int n, int from)
{
    for (int place = std::max(from, 0); place < n; ++place) {
        if (marks[place] == 1)
            return place;
    }
    return -1;
}

// Reads in index order into places 0 .. n - 1; scatterByIndex with the same positions undoes it.
// Source and target must be separate arrays, since in place an entry could be overwritten before
// it is read.
void gatherByIndex(double *target, const double *source, const std::int32_t *positions, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = source[positions[i]];
}

// Elements whose position is not in the index keep what target held, so a caller that wants
// another value there has to fill target first.
void scatterByIndex(double *target, const double *source, const std::int32_t *positions, int n)
{
    for (int i = 0; i < n; ++i)
        target[positions[i]] = source[i];
}

// The write place does not pass the read place, so target may be source itself. Flags {1, 0, 1} on
// {7, 8, 9} give {7, 9} and the answer 2.
int compressByMarks(double *target, const double *source, const std::int16_t *flags, int n)
{
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (flags[i] != 0)
            target[out++] = source[i];
    }
    return out;
}

// Spreads packed values back to the flagged places and leaves the others as they were. Unlike
// compressByMarks it cannot work in place: with flags {0, 1, 1} the first value would overwrite
// the second before that is read.
void expandByMarks(double *target, const double *source, const std::int16_t *flags, int n)
{
    int in = 0;
    for (int i = 0; i < n; ++i) {
        if (flags[i] != 0)
            target[i] = source[in++];
    }
}

// target[p] becomes the place of position p: {2, 0, 1} gives {1, 2, 0}. Because target is indexed
// by position, it needs room up to the largest position, which can exceed n.
void invertPermutation(std::int32_t *target, const std::int32_t *positions, int n)
{
    for (int i = 0; i < n; ++i)
        target[positions[i]] = i;
}

// ---- Selection, medians and quantiles ------------------------------------

namespace {

int moveNAPositionsFirst(std::int32_t *positions, int n, const double *values)
{
    return moveNAFirst(positions, n, [values](std::int32_t p) { return isNA(values[p]); });
}

// Positions of equal values have no order among themselves here, unlike in KeyThenPosition.
// Selection only has to bring the right value to a place, so which of several tied positions
// arrives there is left open.
struct ByValue {
    const double *values;
    bool operator()(std::int32_t a, std::int32_t b) const { return values[a] < values[b]; }
};

} // namespace

// k counts from 0 among the non-NA values, and the answer is a position, not a value; -1 means
// there is no such entry. The positions are rearranged on the way, with the NA ones in front.
int selectByIndex(std::int32_t *positions, int n, const double *values, int k)
{
    if (n <= 0)
        return -1;
    const int naCount = moveNAPositionsFirst(positions, n, values);
    const int m = n - naCount;
    if (k < 0 || k >= m)
        return -1;
    std::int32_t *numbers = positions + naCount;
    selectRun(numbers, m, k, ByValue{values});
    return numbers[k];
}

// Puts the k-th and the next non-NA entry in their places, counted from 0. The caller must have
// moved the NA positions to the front already and passes their number. One selection and one scan
// replace two selections; the test against n / 2 keeps the scan on the shorter side and does not
// affect the values found.
void selectPairByIndex(std::int32_t *positions, int n, const double *values, int k, int naCount)
{
    const int m = n - naCount;
    if (k < 0 || k >= m)
        return;
    std::int32_t *x = positions + naCount;
    if (k + 1 >= m) {
        selectByIndex(positions, n, values, k);
        return;
    }
    if (k < n / 2) {
        // The (k+1)-th in place: the k-th is the largest of those before it.
        selectByIndex(positions, n, values, k + 1);
        int largest = k;
        for (int j = 0; j < k; ++j) {
            if (values[x[j]] > values[x[largest]])
                largest = j;
        }
        std::swap(x[largest], x[k]);
    } else {
        selectByIndex(positions, n, values, k);
        // After the selection no entry behind place k is below the k-th, so the smallest of them
        // is the next in sorted order.
        int smallest = k + 1;
        for (int j = k + 2; j < m; ++j) {
            if (values[x[j]] < values[x[smallest]])
                smallest = j;
        }
        std::swap(x[smallest], x[k + 1]);
    }
}

double medianByIndex(std::int32_t *positions, int n, const double *values)
{
    if (n <= 0)
        return naValue;
    const int naCount = moveNAPositionsFirst(positions, n, values);
    const int m = n - naCount;
    if (m == 0)
        return naValue;
    const std::int32_t *x = positions + naCount;
    if (m % 2 == 1) {
        selectByIndex(positions, n, values, m / 2);
        return values[x[m / 2]];
    }
    // An even count has two middle values, at offsets m / 2 - 1 and m / 2: with four values those
    // at offsets 1 and 2 are averaged.
    selectPairByIndex(positions, n, values, m / 2 - 1, naCount);
    return (values[x[m / 2 - 1]] + values[x[m / 2]]) * 0.5;
}

// The answer is a rank counted from 1, possibly with a fraction. For m = 4 and p = 0.5 method 1
// gives 2 and the other four give 2.5, the middle of the four ranks.
double quantilePosition(int method, int m, double p)
{
    switch (method) {
    case 0:
        return p * m + 0.5;
    case 1:
        return p * m;
    case 2:
        return p * (m + 1);
    case 3:
        return p * (m + 0.25) + 0.375;
    case 4:
        return p * (m + 1.0 / 3.0) + 1.0 / 3.0;
    default:
        setErrorCode(errInternal);
        return naValue;
    }
}

namespace {

// The interpolated order statistic at 0-based offset pos, NA outside the m
// non-NA values.
double valueAtOffset(std::int32_t *positions, int n, const double *values, int naCount, double pos)
{
    const int m = n - naCount;
    // An offset outside 0 .. m - 1 gives NA and is not pulled in to the smallest or largest value.
    // With m = 4 and p = 0.05, method 0 gives rank 0.7 and offset -0.3, hence NA.
    if (isNA(pos) || !(pos >= 0) || pos > m - 1)
        return naValue;
    const double whole = std::floor(pos);
    const int k = static_cast<int>(whole);
    const double fraction = pos - whole;
    const std::int32_t *x = positions + naCount;
    // A fraction no larger than rounding error counts as zero, which saves the second selection; k
    // + 1 < m keeps the pair inside the non-NA values.
    if (std::fabs(fraction) > std::numeric_limits<double>::epsilon() && k + 1 < m) {
        selectPairByIndex(positions, n, values, k, naCount);
        return (1 - fraction) * values[x[k]] + fraction * values[x[k + 1]];
    }
    selectByIndex(positions, n, values, k);
    return values[x[k]];
}

} // namespace

double computeQuantile(std::int32_t *positions, int n, const double *values, int method, double p)
{
    if (method < 0 || method > 4) {
        setErrorCode(errInternal);
        return naValue;
    }
    if (n <= 0)
        return naValue;
    const int naCount = moveNAPositionsFirst(positions, n, values);
    if (naCount == n || isNA(p))
        return naValue;
    // The 1 turns the rank into an offset from 0. For the values {10, 20, 30, 40}, p = 0.25 and
    // method 0 the rank is 1.5 and the offset 0.5, so the result is 15.
    return valueAtOffset(positions, n, values, naCount,
                         quantilePosition(method, n - naCount, p) - 1);
}

double valueAtRank(std::int32_t *positions, int n, const double *values, double r)
{
    if (n <= 0)
        return naValue;
    const int naCount = moveNAPositionsFirst(positions, n, values);
    if (naCount == n)
        return naValue;
    // r already counts from 0, so nothing is subtracted: 0 is the smallest non-NA value and 0.5
    // lies halfway to the next.
    return valueAtOffset(positions, n, values, naCount, r);
}

double selectValue(double *values, int n, int k)
{
    if (n <= 0 || k < 0 || k >= n)
        return naValue;
    const int naCount = moveNAFirst(values, n, [](double v) { return isNA(v); });
    // Here k counts the NA entries too, as if sorted to the front: in {5, NA, 2} k = 0 gives NA, 1
    // gives 2 and 2 gives 5. selectByIndex counts only the non-NA ones.
    if (k < naCount)
        return naValue;
    selectRun(values + naCount, n - naCount, k - naCount, [](double a, double b) { return a < b; });
    return values[k];
}

// ---- Index ---------------------------------------------------------------

bool Index::allocate(int n)
{
    // The new arrays are not filled and the counts not set; the caller does both on success. If
    // either block is missing, release gives back the other, so the index has both arrays or
    // neither.
    positions_ = allocateArray<std::int32_t>(n);
    marks_ = allocateArray<std::int16_t>(n);
    if (positions_ == nullptr || marks_ == nullptr) {
        release();
        return false;
    }
    return true;
}

void Index::release()
{
    objectAllocator().free(positions_);
    objectAllocator().free(marks_);
    positions_ = nullptr;
    marks_ = nullptr;
    count_ = 0;
    groupCount_ = 0;
}

Index::Index(int n)
{
    if (n <= 0 || errorPending() || !allocate(n))
        return;
    for (int place = 0; place < n; ++place) {
        positions_[place] = place;
        marks_[place] = 0;
    }
    marks_[n - 1] = 1;
    count_ = n;
    groupCount_ = 1;
}

Index::Index(const sample &smpl)
{
    if (errorPending() || smpl.included() <= 0)
        return;
    // The flags decide, not the sample's counts; isIncluded stays inside the
    // range whatever first and last say.
    const int first = smpl.first();
    const int last = smpl.last();
    // The observations are counted first to size the arrays and then visited again to fill them.
    // Both loops must apply the same test, or places would stay unset or run past the end.
    int included = 0;
    for (int obs = first; obs <= last; ++obs)
        included += smpl.isIncluded(obs) ? 1 : 0;
    if (included == 0 || !allocate(included))
        return;
    int place = 0;
    for (int obs = first; obs <= last; ++obs) {
        if (smpl.isIncluded(obs))
            positions_[place++] = obs;
    }
    fillMarks(marks_, 0, included - 1, 0);
    marks_[included - 1] = 1;
    count_ = included;
    groupCount_ = 1;
}

Index::Index(const int *cells, int elementCount, int cellCount, bool grouped)
{
    if (errorPending() || elementCount <= 0)
        return;
    if (cells == nullptr) {
        setErrorCode(errInternal);
        return;
    }
    int included = 0;
    for (int e = 0; e < elementCount; ++e) {
        // Without grouping only the sign of a cell number matters, negative meaning left out. With
        // grouping the number indexes the array of starts, so its upper limit is checked before
        // anything is allocated.
        if (cells[e] >= cellCount && grouped) {
            setErrorCode(errInternal);
            return;
        }
        if (cells[e] >= 0)
            ++included;
    }
    if (included == 0 || !allocate(included))
        return;
    count_ = included;
    std::fill(marks_, marks_ + included, std::int16_t{0});
    if (!grouped) {
        int place = 0;
        for (int e = 0; e < elementCount; ++e) {
            if (cells[e] >= 0)
                positions_[place++] = e;
        }
        marks_[included - 1] = 1;
        groupCount_ = 1;
        return;
    }
    // Counting sort by cell; the counts become start offsets.
    int *starts = allocateArray<int>(cellCount);
    if (starts == nullptr) {
        // count_ has been set by now; release puts it back to 0 together with the arrays.
        release();
        return;
    }
    std::fill(starts, starts + cellCount, 0);
    for (int e = 0; e < elementCount; ++e) {
        if (cells[e] >= 0)
            ++starts[cells[e]];
    }
    int total = 0;
    // Cells {1, 0, -1, 1} with cellCount 2 have sizes {1, 2}, which become starts {0, 1}; places 0
    // and 2 are marked and the last loop fills the positions {1, 0, 3}. An empty cell makes no
    // group, so group k need not be cell k.
    for (int cell = 0; cell < cellCount; ++cell) {
        const int size = starts[cell];
        starts[cell] = total;
        total += size;
        if (size > 0) {
            marks_[total - 1] = 1;
            ++groupCount_;
        }
    }
    // Each start moves on as its cell fills, so the elements of a cell stand in ascending order.
    for (int e = 0; e < elementCount; ++e) {
        if (cells[e] >= 0)
            positions_[starts[cells[e]]++] = e;
    }
    objectAllocator().free(starts);
}

Index::Index(const Index &other, int first, int length)
{
    if (errorPending() || length <= 0)
        return;
    // The sum is formed in a wider type, so a large first and length cannot overflow int and slip
    // past the test.
    if (first < 0 || static_cast<long long>(first) + length > other.count_) {
        setErrorCode(errInternal);
        return;
    }
    if (!allocate(length))
        return;
    std::memcpy(positions_, other.positions_ + first, sizeof(std::int32_t) * length);
    std::memcpy(marks_, other.marks_ + first, sizeof(std::int16_t) * length);
    // The cut may fall inside a group, so the last place gets a mark of its own. Marks {0, 1, 0,
    // 0, 1} from place 1 with length 2 give {1, 0} and then {1, 1}, two groups.
    marks_[length - 1] = 1;
    count_ = length;
    groupCount_ = static_cast<int>(std::count(marks_, marks_ + length, std::int16_t{1}));
}

Index::Index(const Index &other)
{
    if (other.count_ == 0 || errorPending() || !allocate(other.count_))
        return;
    std::memcpy(positions_, other.positions_, sizeof(std::int32_t) * other.count_);
    std::memcpy(marks_, other.marks_, sizeof(std::int16_t) * other.count_);
    count_ = other.count_;
    groupCount_ = other.groupCount_;
}

Index &Index::operator=(const Index &other)
{
    if (this == &other)
        return *this;
    // Assigning an empty index, or assigning while an error is pending, empties this one; it does
    // not keep its former contents.
    if (errorPending() || other.count_ == 0) {
        release();
        return *this;
    }
    // Arrays of the right size are reused. Otherwise the old ones go first, so a failed allocation
    // leaves an empty index.
    if (count_ != other.count_) {
        release();
        if (!allocate(other.count_))
            return *this;
    }
    std::memcpy(positions_, other.positions_, sizeof(std::int32_t) * other.count_);
    std::memcpy(marks_, other.marks_, sizeof(std::int16_t) * other.count_);
    count_ = other.count_;
    groupCount_ = other.groupCount_;
    return *this;
}

Index::~Index()
{
    objectAllocator().free(positions_);
    objectAllocator().free(marks_);
}

int Index::largestPosition() const
{
    if (count_ == 0)
        return -1;
    return *std::max_element(positions_, positions_ + count_);
}

void Index::sortWithinGroups(const double *keys, bool descending)
{
    if (errorPending())
        return;
    if (keys == nullptr) {
        setErrorCode(errInternal);
        return;
    }
    // Marks and group count stay as they are, so equal keys inside a group do not become tie
    // groups; sortByKey is the method that splits groups.
    sortGroupsByKey(positions_, marks_, count_, keys, descending);
}

void Index::sortByKey(const double *keys, bool descending, int mode, UniformSource uniform)
{
    if (errorPending())
        return;
    // The draw source for mode 2 is checked before the sort, so a refused call leaves the order
    // unchanged.
    if (keys == nullptr || (mode == 2 && uniform == nullptr && installedDraw == nullptr)) {
        setErrorCode(errInternal);
        return;
    }
    if (count_ == 0)
        return;
    // Sorting happens inside the existing groups, so a second call with another key only breaks
    // the ties of the first. The count grows by the new marks and stays equal to the number of
    // groups.
    groupCount_ += sortGroupsAndMarkTies(positions_, marks_, count_, keys, descending);
    // Mode 1 puts ties in ascending position, which matters after a descending sort, where the
    // reversal turned them round. Mode 2 shuffles them; other modes leave them as sorted.
    if (mode == 1)
        sortTiesByPosition();
    else if (mode == 2)
        shuffleTies(uniform);
}

void Index::sortByVector(const double *elements, int length, bool descending, int mode)
{
    if (errorPending())
        return;
    // The largest position is the furthest element the sort would read from the vector. An empty
    // index gives -1 and passes for a length of 0 or more.
    if (largestPosition() >= length) {
        setErrorCode(errInternal);
        return;
    }
    sortByKey(elements, descending, mode);
}

void Index::sortTiesByPosition()
{
    if (!errorPending())
        sortGroupsByPosition(positions_, marks_, count_);
}

void Index::reverseWithinGroups()
{
    if (!errorPending())
        reverseGroups(positions_, marks_, count_);
}

void Index::shuffleTies(UniformSource uniform)
{
    if (!errorPending())
        shuffleGroups(positions_, marks_, count_, uniform);
}

int Index::groupStart(int k) const
{
    if (count_ == 0 || k < 0 || k > groupCount_)
        return -1;
    // k equal to the group count gives the place after the last group, so groupStart(k + 1) -
    // groupStart(k) is the size of group k for the last group too.
    if (k == groupCount_)
        return count_;
    return k == 0 ? 0 : groupEnd(k - 1) + 1;
}

int Index::groupEnd(int k) const
{
    if (k < 0 || k >= groupCount_)
        return -1;
    // Each call counts marks from the beginning, so a loop over all groups is cheaper with
    // nextGroupEnd or groupSizes.
    int seen = 0;
    for (int place = 0; place < count_; ++place) {
        if (marks_[place] != 0 && seen++ == k)
            return place;
    }
    return -1;
}

int Index::firstGroupStart() const
{
    return count_ > 0 ? 0 : -1;
}

int Index::nextGroupStart(int place, int skip) const
{
    if (place < 0 || place >= count_ || skip < 0)
        return -1;
    // Searching from place - 1 lets a group that ends at place itself count. With marks {0, 1, 1,
    // 0, 0, 1}, place 0 gives 2, with skip 1 it gives 3, and place 3 gives -1 because no group
    // follows.
    const int end = nextGroupEnd(place - 1, skip);
    return end >= 0 && end + 1 < count_ ? end + 1 : -1;
}

int Index::previousGroupStart(int place, int skip) const
{
    if (place <= 0 || place > count_ || skip < 0)
        return -1;
    // The group before ends at place - 1; walk back over skip + 1 groups.
    int start = place - 1;
    // With marks {0, 1, 1, 0, 0, 1}, place 3 gives 2 and with skip 1 it gives 0. The step between
    // two groups moves from the start of one to the end of the group before. place may equal
    // count_, which gives the start of the last group.
    for (int groups = 0; groups <= skip; ++groups) {
        if (start < 0)
            return -1;
        while (start > 0 && marks_[start - 1] == 0)
            --start;
        if (groups < skip)
            --start;
    }
    return start;
}

int Index::lastGroupStart(int k) const
{
    // k counts backwards from 0, the last group; going back past the first gives -1.
    return groupStart(groupCount_ - 1 - k);
}

int Index::firstGroupEnd() const
{
    return count_ == 0 ? -1 : groupEndFrom(marks_, 0);
}

int Index::nextGroupEnd(int endPlace, int skip) const
{
    if (endPlace < -1 || skip < 0)
        return -1;
    for (int place = endPlace + 1; place < count_; ++place) {
        // skip drops only at marked places, so it counts group ends passed over. An endPlace of -1
        // starts the search at the first group.
        if (marks_[place] != 0 && skip-- == 0)
            return place;
    }
    return -1;
}

void Index::groupSizes(int *out) const
{
    int group = 0;
    int start = 0;
    for (int place = 0; place < count_; ++place) {
        if (marks_[place] != 0) {
            // out needs room for one entry per group; the sizes add up to count_.
            out[group++] = place - start + 1;
            start = place + 1;
        }
    }
}

double Index::tieCorrection() const
{
    double sum = 0;
    int start = 0;
    for (int place = 0; place < count_; ++place) {
        if (marks_[place] != 0) {
            // The size is held as a double because t * t * t exceeds a 32-bit int from t = 1291
            // on. Groups of 2, 1 and 3 places add 6, 0 and 24, together 30; a group of one adds
            // nothing.
            const double t = place - start + 1;
            sum += t * t * t - t;
            start = place + 1;
        }
    }
    return sum;
}

void Index::siegelTukeyOrder(Index &target) const
{
    if (errorPending())
        return;
    // target must already have the same number of places, since it is only overwritten here. It
    // must also be another index than this one, whose positions are still read while target is
    // filled.
    if (target.count_ != count_) {
        setErrorCode(errInternal);
        return;
    }
    if (count_ == 0)
        return;
    int low = 0;
    int high = count_ - 1;
    int out = 0;
    target.positions_[out++] = positions_[low++];
    // Then two from the top, two from the bottom, alternately.
    bool fromTop = true;
    while (low <= high) {
        // Six places come out in the order 0, 5, 4, 1, 2, 3. The inner test on low and high stops
        // a pair after one entry when only one is left.
        for (int taken = 0; taken < 2 && low <= high; ++taken)
            target.positions_[out++] = fromTop ? positions_[high--] : positions_[low++];
        fromTop = !fromTop;
    }
    // Each place becomes a group of its own, so tie groups of the source do not carry over.
    for (int place = 0; place < count_; ++place)
        target.marks_[place] = 1;
    target.groupCount_ = count_;
}

} // namespace zolvin
