// vector_sorting.cpp: the sort, rank, quantile, interpolation and transformation operations of
// vectors over the observation index.
#include "numeric/misc/vector_sorting.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/misc/na_comparisons.h"
#include "numeric/misc/random.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// (c, a) of a plotting-position rule: position (r - c)/(n + a). False for an
// unknown rule.
bool plottingConstants(int rule, double &c, double &a)
{
    // Rule 0 puts the smallest of four values (r = 1, n = 4) at (1 - 0.5)/4 = 0.125, rule 2 puts
    // it at 1/5 = 0.2. Rule 1 puts the largest at exactly 1.
    static const double table[5][2] = {
        {0.5, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {0.375, 0.25}, {1.0 / 3.0, 1.0 / 3.0}};
    // The range test comes before the table lookup. On failure c and a keep what the caller put
    // there, so the result must be tested before they are used.
    if (rule < 0 || rule > 4)
        return false;
    c = table[rule][0];
    a = table[rule][1];
    return true;
}

// Whether every position of the index addresses an element of a vector of
// the given length, and the vector holds at least as many elements as the
// index has positions.
bool indexFits(const Index &index, int length)
{
    // Both tests are needed. One position of 7 is too large for a vector of length 5 although the
    // count fits, and an index that repeats small positions can have more places than the vector
    // has elements.
    return length >= index.count() && index.largestPosition() < length;
}

// The last place of the group starting at the place.
int groupEndFrom(const Index &index, int start)
{
    // The scan has no bound of its own: it relies on the last place of the index ending a group. A
    // group of one place returns start itself.
    int end = start;
    while (!index.endsGroup(end))
        ++end;
    return end;
}

// Resizes a vector to n elements, keeping its orientation, when its length
// differs (error 113 for n <= 0 from the matrix family).
void resizeVector(Vector &v, int n)
{
    // With a matching length nothing is touched, so the old elements remain; callers overwrite
    // them afterwards.
    if (v.length() == n)
        return;
    if (v.isColumn())
        v.resize(1, n, 0.0, false);
    else
        v.resize(n, 1, 0.0, false);
}

// Error 227 unless the target is a plain vector (type 42).
bool checkVectorTarget(const Vector *target)
{
    if (target != nullptr && target->typeCode() == typeVector)
        return true;
    setErrorCode(errTypeMismatch);
    return false;
}

// The quantile of distribution 0, 2, 3 or 4 of the theoretical quantiles at p.
double distributionQuantile(int distribution, double p)
{
    // Distribution 1 has no case because distributionQuantilesAtPositions returns before calling
    // here; the default branch serves 4.
    switch (distribution) {
    case 0:
        return normalQuantile(p);
    case 2:
        return exponentialQuantile(p, 1.0);
    case 3:
        return extremeValueQuantile(p);
    default:
        return logisticQuantile(p);
    }
}

// Ranks by a rule 0 .. 3 without touching the index (rule 4 is rule 0 here).
void writeRanks(Vector &target, const Index &index, int rule)
{
    double *out = target.storage();
    // Places count from 0 and ranks from 1. For a tie group on places 1 and 2, rule 0 gives ranks
    // 2 and 3, rule 1 gives 2 to both, rule 2 gives 3 to both, and rule 3 gives 1 + 0.5 + 1 = 2.5
    // to both.
    for (int start = index.firstGroupStart(); start >= 0; start = index.nextGroupStart(start)) {
        const int end = groupEndFrom(index, start);
        for (int place = start; place <= end; ++place) {
            double rank = place + 1;
            if (rule == 1)
                rank = start + 1;
            else if (rule == 2)
                rank = end + 1;
            else if (rule == 3)
                rank = start + (end - start) / 2.0 + 1;
            // Ranks are stored by element position, not by place, so they line up with the vector
            // that was sorted. Elements the index does not list keep their old content.
            out[index.position(place)] = rank;
        }
    }
}

// Sorts the identity index over a vector's elements by the keys and pumps
// once; false on an error or a user break.
bool sortAndPump(Index &index, const double *keys, bool descending)
{
    // An empty index is not sorted but still goes through the error and break checks, so callers
    // handle length 0 like any other length.
    if (index.count() > 0)
        index.sortByKey(keys, descending, 0);
    return !errorPending() && pumpAndCheckBreak() == 0;
}

// The value of one transformation type; forward or inverse.
double transformOne(double v, int type, double lambda, bool inverse)
{
    switch (type) {
    case 1:
        return inverse ? std::exp(v) : std::log(v);
    // The reciprocal is its own inverse, so the direction is not consulted here.
    case 2:
        return 1.0 / v;
    case 3:
        return inverse ? std::pow(v, 1.0 / lambda) : std::pow(v, lambda);
    case 4:
        // At lambda 0 the power form would be 0/0, and the logarithm is its limit. For lambda 2,
        // the value 3 becomes (9 - 1)/2 = 4, and the inverse gives sqrt(2 * 4 + 1) = 3.
        if (lambda == 0.0)
            return inverse ? std::exp(v) : std::log(v);
        return inverse ? std::pow(lambda * v + 1.0, 1.0 / lambda)
                       : (std::pow(v, lambda) - 1.0) / lambda;
    default:
        return v;
    }
}

// Applies a transformation to the non-NA elements the sample covers.
void transformElements(Vector &v, int type, double lambda, const sample *smpl, bool inverse)
{
    double *values = v.storage();
    const int n = v.length();
    int first = 0;
    int last = n - 1;
    // The sample's range is clipped to the vector, so a sample reaching past either end cannot
    // address outside it. A null sample covers the whole vector, and a range that misses the
    // vector leaves the loop empty.
    if (smpl != nullptr) {
        first = std::max(smpl->first(), 0);
        last = std::min(smpl->last(), n - 1);
    }
    for (int obs = first; obs <= last; ++obs) {
        if (smpl != nullptr && !smpl->isIncluded(obs))
            continue;
        // NA elements are skipped rather than computed with, since NA is an ordinary stored value
        // here and arithmetic on it would turn it into a number that no longer reads as NA.
        if (!isNA(values[obs]))
            values[obs] = transformOne(values[obs], type, lambda, inverse);
    }
}

// Error 33 unless the places first .. first + count - 1 lie in the index and
// the index fits a vector of the given length.
bool checkInterpolationRange(const Index &index, int first, int count, int length)
{
    // The sum is formed in long long because first + count could overflow an int and then pass the
    // comparison.
    if (first >= 0 && count > 0 && static_cast<long long>(first) + count <= index.count() &&
        indexFits(index, length))
        return true;
    setErrorCode(errInvalidIndex);
    return false;
}

} // namespace

// ---- Sorts by the elements of a vector ------------------------------------------

void sortByValues(Index &index, const Vector &keys, bool descending, int mode)
{
    if (errorPending())
        return;
    // Keys are looked up by position, so the largest position decides whether the vector is long
    // enough. A key vector longer than the index needs is accepted.
    if (index.largestPosition() >= keys.length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    // Tie mode 2 shuffles with the program's generator, as rule 4 of the ranks.
    index.sortByKey(keys.storage(), descending, mode, uniformDraw);
}

void sortByVector(Index &index, const Vector &keys, bool descending, int mode)
{
    sortByValues(index, keys, descending, mode);
}

void sortWithinGroups(Index &index, const Vector &keys, bool descending)
{
    if (errorPending())
        return;
    if (index.largestPosition() >= keys.length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    index.sortWithinGroups(keys.storage(), descending);
}

// ---- Slot operations ----------------------------------------------------------

void Vector::reorderByKey(const nvMatrix &key, const sample *smpl, bool descending)
{
    if (errorPending())
        return;
    // The key arrives as the general matrix type; the cast admits only vectors, and anything else
    // is a type mismatch.
    const Vector *keyVector = dynamic_cast<const Vector *>(&key);
    if (keyVector == nullptr) {
        setErrorCode(errTypeMismatch);
        return;
    }
    if (keyVector->length() != length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    // The order is worked out completely on a separate index before any element moves, which is
    // why the key may be this same vector.
    Index index(length());
    if (!sortAndPump(index, keyVector->storage(), descending))
        return;
    permuteByIndex(*this, index);
}

void Vector::sortValues(const sample *smpl, bool descending)
{
    // The vector serves as its own key; reorderByKey reads the keys to the end before it permutes.
    reorderByKey(*this, smpl, descending);
}

int Vector::rankValues(Vector *target, const sample *smpl, int tieRule, bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return 0;
    if (tieRule < 0 || tieRule > 4) {
        setErrorCode(errInternal);
        return 0;
    }
    // The index is local, so the tie shuffle of rule 4 changes no order the caller holds. The
    // ranks depend on the index alone once it is sorted, so writing the target cannot disturb
    // them.
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return 0;
    resizeVector(*target, length());
    rankWithTies(*target, index, tieRule);
    // The result is the number of distinct values, not of elements; 0 also stands for an error or
    // a break.
    return errorPending() ? 0 : index.groupCount();
}

int Vector::rankDistinct(Vector *target, const sample *smpl, bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return 0;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return 0;
    // The group numbers cover the elements in their original order, so the target needs the full
    // length although it holds only groupCount() different numbers.
    resizeVector(*target, length());
    assignGroupNumbers(*target, index);
    return errorPending() ? 0 : index.groupCount();
}

int Vector::quantileGroups(Vector *target, int k, const sample *smpl, int tieRule,
                           bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return 0;
    if (tieRule < 0 || tieRule > 4) {
        setErrorCode(errInternal);
        return 0;
    }
    // A group count of 0 or less is not an error: it returns 0 and leaves the target as it was.
    if (k <= 0)
        return 0;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return 0;
    resizeVector(*target, length());
    return quantileGroupNumbers(*target, index, k, tieRule);
}

void Vector::plottingPositionsOfValues(Vector *target, const sample *smpl, int rule,
                                       bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return;
    // The target is not resized here, because plottingPositions sizes it to one element per
    // distinct value.
    plottingPositions(*target, index, rule);
}

void Vector::distinctSortedValues(Vector *target, const sample *smpl, bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return;
    // Copied first: the target may be this vector.
    const Vector values(*this);
    copyInIndexOrder(*target, values, index);
}

void Vector::theoreticalQuantiles(Vector *target, const sample *smpl, int rule, int distribution,
                                  bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return;
    distributionQuantilesAtPositions(*target, index, rule, distribution);
}

void Vector::empiricalQuantiles(Vector *target, int m, const sample *smpl, int rule,
                                bool descending) const
{
    if (errorPending() || !checkVectorTarget(target))
        return;
    Index index(length());
    if (!sortAndPump(index, storage(), descending))
        return;
    // The copy is needed when the target is this vector: quantilesAtPositions resizes the target
    // to m before it reads the source.
    const Vector values(*this);
    quantilesAtPositions(*target, values, m, index, rule);
}

// ---- Ranks ----------------------------------------------------------------------

void Vector::rankWithTies(Vector &target, Index &index, int rule)
{
    if (errorPending())
        return;
    if (rule < 0 || rule > 4) {
        setErrorCode(errInternal);
        return;
    }
    if (!indexFits(index, target.length())) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // Shuffling reorders the places inside each tie group, after which the plain place ranks of
    // rule 0 break ties at random. This changes the caller's index, the reason it is not const.
    if (rule == 4) {
        index.shuffleTies(uniformDraw);
        rule = 0;
    }
    writeRanks(target, index, rule);
}

void Vector::siegelTukeyRanks(Vector &target, const Index &index)
{
    if (errorPending())
        return;
    if (!indexFits(index, target.length())) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // The alternating order goes into a copy, because the original index is still needed below to
    // tell which elements are tied.
    Index order(index);
    index.siegelTukeyOrder(order);
    if (errorPending())
        return;
    writeRanks(target, order, 0);
    double *ranks = target.storage();
    // Tied values sit on different places of the alternating order and so got different ranks.
    // Averaging over the original groups gives them one rank: two equal values ranked 1 and 4 both
    // get 2.5. The sum of all ranks is unchanged.
    for (int start = index.firstGroupStart(); start >= 0; start = index.nextGroupStart(start)) {
        const int end = groupEndFrom(index, start);
        double sum = 0.0;
        for (int place = start; place <= end; ++place)
            sum += ranks[index.position(place)];
        const double mean = sum / (end - start + 1);
        for (int place = start; place <= end; ++place)
            ranks[index.position(place)] = mean;
    }
}

void Vector::assignGroupNumbers(Vector &target, const Index &index)
{
    if (errorPending())
        return;
    if (!indexFits(index, target.length())) {
        setErrorCode(errSizeMismatch);
        return;
    }
    double *out = target.storage();
    int group = 0;
    for (int start = index.firstGroupStart(); start >= 0; start = index.nextGroupStart(start)) {
        // Numbers run from 1 without gaps: the sorted values 5, 5, 7 get 1, 1, 2, where ranks by
        // rule 2 would be 2, 2, 3.
        ++group;
        const int end = groupEndFrom(index, start);
        for (int place = start; place <= end; ++place)
            out[index.position(place)] = group;
    }
}

int Vector::quantileGroupNumbers(Vector &target, Index &index, int k, int rule)
{
    if (errorPending() || k <= 0)
        return 0;
    // The target first receives the ranks and is then rescaled in place. A break at the next check
    // therefore leaves ranks, not group numbers, in it.
    rankWithTies(target, index, rule);
    if (errorPending() || pumpAndCheckBreak() != 0)
        return 0;
    const int n = index.count();
    if (n == 0)
        return 0;
    double *out = target.storage();
    for (int place = 0; place < n; ++place) {
        // The element is read and overwritten through one reference, so the index must list a
        // position no more than once; a repeated one would be scaled twice.
        double &value = out[index.position(place)];
        // Rank r of n falls into group ceil(k * r / n). With k = 4 and n = 10, rank 1 gives 0.4
        // and group 1, rank 3 gives 1.2 and group 2, and rank 10 gives group 4.
        value = std::ceil(k * value / n);
    }
    // The last place holds the highest group, which may be below k. With k = 4 and the sorted
    // values 1, 2, 3, 3 under rule 1, the top rank is 3 and the result is 3. An empty index has
    // returned already, so n - 1 is a valid place.
    return static_cast<int>(std::min<double>(k, out[index.position(n - 1)]));
}

// ---- Plotting positions and quantiles ----------------------------------------

void Vector::plottingPositions(Vector &target, const Index &index, int rule)
{
    if (errorPending())
        return;
    double c = 0.0;
    double a = 0.0;
    if (!plottingConstants(rule, c, a)) {
        setErrorCode(errInternal);
        return;
    }
    const int n = index.count();
    // The work vector is addressed by position, so it must reach the largest position even when
    // the index lists few places.
    Vector work(std::max(index.largestPosition() + 1, n));
    if (errorPending())
        return;
    // Rule 2 gives a whole tie group its largest rank, so the first place of a group can stand for
    // all of it in the final copy. For 5, 5, 7, 9 under rule 0 the ranks 2, 2, 3, 4 leave the
    // positions 0.375, 0.625, 0.875.
    writeRanks(work, index, 2);
    double *ranks = work.storage();
    for (int place = 0; place < n; ++place) {
        double &r = ranks[index.position(place)];
        r = (r - c) / (n + a);
    }
    copyInIndexOrder(target, work, index);
}

void Vector::distributionQuantilesAtPositions(Vector &target, const Index &index, int rule,
                                              int distribution)
{
    if (errorPending())
        return;
    if (distribution < 0 || distribution > 4) {
        setErrorCode(errInternal);
        return;
    }
    plottingPositions(target, index, rule);
    // Distribution 1 keeps the plotting positions themselves as the result.
    if (errorPending() || distribution == 1)
        return;
    double *values = target.storage();
    for (int group = 0; group < target.length(); ++group)
        values[group] = distributionQuantile(distribution, values[group]);
}

void Vector::quantilesAtPositions(Vector &target, const Vector &source, int m, const Index &index,
                                  int rule)
{
    if (errorPending())
        return;
    double c = 0.0;
    double a = 0.0;
    if (!plottingConstants(rule, c, a)) {
        setErrorCode(errInternal);
        return;
    }
    if (m < 0) {
        setErrorCode(errMatrixSize);
        return;
    }
    if (!indexFits(index, source.length())) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // The target changes size before the source is read, so the two must be different vectors.
    resizeVector(target, m);
    if (errorPending())
        return;
    const int n = index.count();
    const double *x = source.storage();
    double *out = target.storage();
    // The r-th smallest value, r from 1.
    auto sorted = [&](int r) { return x[index.position(r - 1)]; };
    // Quantile i of m has position (i - c)/(m + a); setting that equal to (g - c)/(n + a) and
    // solving for g gives the fractional rank below, with f as the ratio of the two denominators.
    const double f = (n + a) / (m + a);
    for (int i = 1; i <= m; ++i) {
        if (n == 0) {
            out[i - 1] = naValue;
            continue;
        }
        // For n = 10, m = 4 and rule 0, f is 2.5 and i = 1 gives g = 0.5 + 0.5 * 2.5 = 1.75, so
        // the result is 0.25 * x(1) + 0.75 * x(2). When m exceeds n, g can fall below 1 or above
        // n, and the end values are used.
        const double g = c + (i - c) * f;
        const double r = std::floor(g);
        const double d = g - r;
        // From r = 1 on the value lies between x(r) and x(r + 1): taking x(1)
        // for all of 1 <= g < 2 would jump from x(1) to x(2) at g = 2.
        if (r < 1)
            out[i - 1] = sorted(1);
        else if (r >= n)
            out[i - 1] = sorted(n);
        else if (d == 0.0)
            out[i - 1] = sorted(static_cast<int>(r));
        else
            out[i - 1] = (1 - d) * sorted(static_cast<int>(r)) + d * sorted(static_cast<int>(r) + 1);
    }
}

// ---- Reordering ---------------------------------------------------------------

void Vector::copyInIndexOrder(Vector &target, const Vector &source, const Index &index)
{
    if (errorPending())
        return;
    if (index.largestPosition() >= source.length()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // One element is kept per tie group, so the target may come out shorter than the index. The
    // resize comes before the source is read, so the source must not be the target.
    resizeVector(target, index.groupCount());
    if (errorPending())
        return;
    const double *in = source.storage();
    double *out = target.storage();
    int group = 0;
    for (int start = index.firstGroupStart(); start >= 0; start = index.nextGroupStart(start))
        out[group++] = in[index.position(start)];
}

void Vector::permuteByIndex(Vector &x, const Index &index)
{
    if (errorPending())
        return;
    if (!indexFits(index, x.length())) {
        setErrorCode(errMatrixSize);
        return;
    }
    double *values = x.storage();
    // Values are gathered into a buffer first, since writing directly would overwrite elements
    // still to be read. They go back to the front of the vector; elements past index.count() stay
    // as they are.
    std::vector<double> work(index.count());
    for (int place = 0; place < index.count(); ++place)
        work[place] = values[index.position(place)];
    std::copy(work.begin(), work.end(), values);
}

void Vector::gatherFromIndex(Vector &target, const Vector &source, const Index &index)
{
    if (errorPending())
        return;
    // The two vectors have different limits: the target is filled from element 0 on and needs one
    // element per place, while the source is addressed by position.
    if (target.length() < index.count() || index.largestPosition() >= source.length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    // Through a work copy: the target may be the source.
    std::vector<double> work(index.count());
    for (int place = 0; place < index.count(); ++place)
        work[place] = source.storage()[index.position(place)];
    std::copy(work.begin(), work.end(), target.storage());
}

void Vector::reorderByIndexes(Vector &x, const Index &p, const Index &q)
{
    if (errorPending())
        return;
    // The buffer is filled by the places of p and emptied by those of q, so both indexes need the
    // same number of places.
    if (p.count() != q.count()) {
        setErrorCode(errInternal);
        return;
    }
    if (p.largestPosition() >= x.length() || q.largestPosition() >= x.length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    double *values = x.storage();
    std::vector<double> work(p.count());
    for (int place = 0; place < p.count(); ++place)
        work[place] = values[p.position(place)];
    // The element at the p position of a place moves to the q position of that place. With p = 0,
    // 1, 2 and q = 2, 0, 1, the values 10, 20, 30 become 20, 30, 10.
    for (int place = 0; place < q.count(); ++place)
        values[q.position(place)] = work[place];
}

// ---- Interpolation ------------------------------------------------------------

void Vector::interpolateBetweenMarked(Vector &values, const Vector &x, const Vector &marks,
                                      const Index &index, int first, int count)
{
    if (errorPending())
        return;
    if (values.length() != x.length() || values.length() != marks.length()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    if (!checkInterpolationRange(index, first, count, values.length()))
        return;
    double *v = values.storage();
    const double *xs = x.storage();
    const double *mark = marks.storage();
    const int end = first + count; // one past the last place
    auto at = [&](int place) { return index.position(place); };
    int previous = -1; // the last marked place seen
    for (int place = first; place < end; ++place) {
        // Only a mark of exactly 1 makes a place a known point. Values at marked places are never
        // written, so they can serve as end points for the gaps on both sides.
        if (mark[at(place)] != 1.0)
            continue;
        // Places before the first mark have no left neighbour and become NA; nothing is
        // extrapolated.
        if (previous < 0) {
            for (int j = first; j < place; ++j)
                v[at(j)] = naValue;
        } else {
            const int i = previous;
            const int k = place;
            const double vi = v[at(i)];
            const double vk = v[at(k)];
            const double xi = xs[at(i)];
            const double xk = xs[at(k)];
            for (int j = i + 1; j < k; ++j) {
                // Equal x at both ends would make xk - xi zero, so the distance is then measured
                // in places. Otherwise marked values 10 at x = 1 and 40 at x = 4 give 10 + 1 * 30
                // / 3 = 20 at x = 2.
                if (notEqualWithNA(xi, xk))
                    v[at(j)] = vi + (xs[at(j)] - xi) * (vk - vi) / (xk - xi);
                else
                    v[at(j)] = vi + (j - i) * (vk - vi) / (k - i + 1);
            }
        }
        previous = place;
    }
    // After the last marked place, or everywhere when none is marked.
    for (int j = previous < 0 ? first : previous + 1; j < end; ++j)
        v[at(j)] = naValue;
}

void Vector::interpolateFromTable(const Vector &y, Vector &target, const Vector &x,
                                  const Index &index, const Vector &tableX,
                                  const Index &tableIndex, int first, int count)
{
    if (errorPending())
        return;
    if (y.length() != tableX.length() || target.length() != x.length()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    if (!checkInterpolationRange(index, first, count, target.length()))
        return;
    if (tableIndex.largestPosition() >= tableX.length()) {
        setErrorCode(errInvalidIndex);
        return;
    }
    const double *ty = y.storage();
    const double *tx = tableX.storage();
    const double *xs = x.storage();
    double *v = target.storage();
    // The table's places with a value, ascending: NA entries sort first.
    int low = 0;
    while (low < tableIndex.count() && isNA(tx[tableIndex.position(low)]))
        ++low;
    const int high = tableIndex.count() - 1;
    auto tableX_ = [&](int t) { return tx[tableIndex.position(t)]; };
    auto tableY = [&](int t) { return ty[tableIndex.position(t)]; };
    // The search position only moves forward, so x must ascend along the places of the index and
    // the table along its own.
    int t = low + 1; // the search goes on from where the last one stopped
    for (int place = first; place < first + count; ++place) {
        const int pos = index.position(place);
        const double xv = xs[pos];
        // The test for an empty table must stand before the comparisons, which read the table at
        // low and high. Values outside the table become NA instead of being extrapolated.
        if (isNA(xv) || low > high || xv < tableX_(low) || xv > tableX_(high)) {
            v[pos] = naValue;
            continue;
        }
        // The top end is handled apart because the search below looks for an entry strictly
        // greater than xv and would run past the table for it.
        if (xv == tableX_(high)) {
            v[pos] = tableY(high);
            continue;
        }
        // The search stops with entry t - 1 at or below xv and entry t above it, so the two x
        // differ and the division is defined. For table x 1, 2, 4 with y 10, 20, 40, xv = 3 stops
        // at t = 2 and gives 20 + 1 * (-20)/(-2) = 30.
        while (tableX_(t) <= xv)
            ++t;
        const double x0 = tableX_(t - 1);
        const double y0 = tableY(t - 1);
        v[pos] = y0 + (xv - x0) * (y0 - tableY(t)) / (x0 - tableX_(t));
    }
}

// ---- Transformations ----------------------------------------------------------

void Vector::transformValues(Vector &v, int type, double lambda, const sample *smpl)
{
    // A type outside 1 .. 4 leaves the values unchanged and sets no error.
    if (errorPending() || type < 1 || type > 4)
        return;
    transformElements(v, type, lambda, smpl, false);
}

void Vector::inverseTransformValues(Vector &v, int type, double lambda, const sample *smpl)
{
    if (errorPending())
        return;
    // The inverse reports types above 5 as an error, while type 5 and types below 1 pass through
    // with the values unchanged.
    if (type > 5) {
        setErrorCode(errInternal);
        return;
    }
    if (type < 1 || type > 4)
        return;
    transformElements(v, type, lambda, smpl, true);
}

} // namespace zolvin
