// bds_statistic.cpp: epsilon, the correlation-integral counts by bit matrix or row ring, and
// the BDS statistics with their table rows.
#include "stats/independence/bds_statistic.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

namespace zolvin {

namespace {

constexpr std::size_t bdsWordBits = 64;
constexpr std::int64_t bdsProgressInterval = 500000000; // nanoseconds between progress texts

// The result is one word more than bits / 64, so even 0 bits take a word and 64 bits take two.
// copyBits relies on that spare last word.
std::size_t bdsWordsFor(std::size_t bits)
{
    return bits / bdsWordBits + 1;
}

// No bound is checked here or in clearBdsBit, so the caller must keep the bit inside the array.
void setBdsBit(std::uint64_t *words, std::size_t bit)
{
    words[bit / bdsWordBits] |= std::uint64_t{1} << (bit % bdsWordBits);
}

void clearBdsBit(std::uint64_t *words, std::size_t bit)
{
    words[bit / bdsWordBits] &= ~(std::uint64_t{1} << (bit % bdsWordBits));
}

// order turns a sorted position k into an observation number. The values themselves stay in
// observation order, which the history counts need.
double sortedValueAt(std::span<const double> x, std::span<const std::int32_t> order, std::size_t k)
{
    return x[static_cast<std::size_t>(order[k])];
}

// The empty case is answered first because x.size() - 1 would wrap around for an empty span.
double sortedRange(std::span<const double> x, std::span<const std::int32_t> order)
{
    if (x.empty())
        return 0.0;
    return sortedValueAt(x, order, x.size() - 1) - sortedValueAt(x, order, 0);
}

// One sweep of `epsilonForPairFraction`: the pairs within epsilon, the smallest difference
// beyond epsilon and the largest within it that the sweep meets.
struct PairSweep {
    // Pairs of different observations, each counted once, held as a double for the fractions taken
    // later.
    double count = 0.0;
    // Starts at the range, so it keeps that value when no pair lies beyond epsilon.
    double smallestBeyond = 0.0;
    double largestWithin = 0.0;
};

// Two positions move forward together, so one sweep is linear in n. For sorted values 1, 2, 4 and
// epsilon 1, j - i adds 2, 1 and 1. Taking off the 3 self-pairs leaves one pair, and
// smallestBeyond ends at 2, from 4 - 2.
PairSweep sweepPairs(std::span<const double> x, std::span<const std::int32_t> order, double epsilon)
{
    const std::size_t n = x.size();
    PairSweep sweep;
    sweep.smallestBeyond = sortedRange(x, order);
    double total = 0.0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = sortedValueAt(x, order, i);
        // j is not reset for the next i: values rise in sorted order, so what was within reach of
        // the last xi is within reach of this one.
        while (j < n && sortedValueAt(x, order, j) <= xi + epsilon)
            ++j;
        // Positions i to j - 1 include i itself, which is why n is taken off after the loop.
        total += static_cast<double>(j) - static_cast<double>(i);
        if (j < n) {
            const double beyond = sortedValueAt(x, order, j) - xi;
            const double within = sortedValueAt(x, order, j - 1) - xi;
            if (beyond < sweep.smallestBeyond)
                sweep.smallestBeyond = beyond;
            else if (within > sweep.largestWithin)
                sweep.largestWithin = within;
        }
    }
    sweep.count = total - static_cast<double>(n);
    return sweep;
}

// The first pass of both counting methods: the windows of the sorted observations, pairSum,
// tripleSum and C(1,n-l). visit(s, lo, hi) sees each observation's window [lo, hi) of sorted
// positions, in sorted order.
template <typename Visit>
void sweepWindows(std::span<const double> x, std::span<const std::int32_t> order, int D,
                  double epsilon, BdsCounts &counts, Visit &&visit)
{
    const int n = static_cast<int>(x.size());
    counts.counts.assign(static_cast<std::size_t>(2 * D), 0.0);
    counts.pairSum = 0.0;
    counts.tripleSum = 0.0;
    int lo = 0;
    int hi = 0;
    for (int j = 0; j < n; ++j) {
        const int s = order[static_cast<std::size_t>(j)];
        const double xs = x[static_cast<std::size_t>(s)];
        // No test against n is needed with a non-negative epsilon, since lo stops at position j at
        // the latest, where the value is xs itself.
        while (sortedValueAt(x, order, static_cast<std::size_t>(lo)) < xs - epsilon)
            ++lo;
        while (hi < n && sortedValueAt(x, order, static_cast<std::size_t>(hi)) <= xs + epsilon)
            ++hi;
        visit(s, lo, hi);
        // The window includes the observation itself, so pairSum counts each pair of different
        // observations twice and adds n self-matches.
        const double within = hi - lo;
        counts.pairSum += within;
        counts.tripleSum += within * within;
        if (s > n - D) {
            // One of the last D-1 observations: keep how many earlier ones are within epsilon.
            double later = 0.0;
            for (int t = s + 1; t < n; ++t) {
                const double xt = x[static_cast<std::size_t>(t)];
                if (xt >= xs - epsilon && xt <= xs + epsilon)
                    later += 1.0;
            }
            // within counts all neighbours, so taking off the later ones and the observation
            // itself leaves the earlier ones. Observation n - 1 goes to slot D + 1 and observation
            // n - D + 1 to slot 2D - 1.
            counts.counts[static_cast<std::size_t>(n + D - s)] = within - later - 1.0;
        }
    }
    // The earlier-neighbour numbers of the last observations become C(1,n-l).
    double c = (counts.pairSum - n) / 2.0;
    counts.counts[static_cast<std::size_t>(D)] = c;
    for (int l = 1; l < D; ++l) {
        // Observations are dropped from the end. Each pair is charged to its later member, so
        // removing observation n - l takes away exactly its pairs with earlier ones, and no pair
        // is subtracted twice.
        c -= counts.counts[static_cast<std::size_t>(D + l)];
        counts.counts[static_cast<std::size_t>(D + l)] = c;
    }
}

} // namespace

// Each destination word joins the upper part of one source word with the lower part of the next.
// With first 70 and count 64, shift is 6: word 0 is source[1] >> 6 joined with source[2] << 58,
// and word 1 is cleared at the end. destination needs room for count / 64 + 1 words.
std::size_t copyBits(std::uint64_t *destination, const std::uint64_t *source, std::size_t first,
                     std::size_t count)
{
    const std::size_t words = bdsWordsFor(count);
    const std::size_t from = first / bdsWordBits;
    const unsigned shift = static_cast<unsigned>(first % bdsWordBits);
    // The number of source words that hold requested bits, rounded up. Reads at or past it are
    // replaced by zero, because destination can have one word more than the source range covers.
    const std::size_t sourceWords = (first + count + bdsWordBits - 1) / bdsWordBits;
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t at = from + w;
        std::uint64_t word = at < sourceWords ? source[at] >> shift : 0;
        // A zero shift is left out because shifting a 64-bit word by 64 is undefined.
        if (shift != 0 && at + 1 < sourceWords)
            word |= source[at + 1] << (bdsWordBits - shift);
        destination[w] = word;
    }
    const std::size_t used = count % bdsWordBits;
    // When count is a multiple of 64 the last word holds no copied bit and is cleared whole, which
    // also avoids a shift by 64.
    destination[words - 1] &= used == 0 ? 0 : (~std::uint64_t{0} >> (bdsWordBits - used));
    return words;
}

double epsilonForPairFraction(std::span<const double> x, std::span<const std::int32_t> order,
                              double f, double tolerance, double *achieved)
{
    if (errorPending())
        return 0.0;
    const double n = static_cast<double>(x.size());
    const double P = n * (n - 1.0) / 2.0;
    // The target number of pairs, rounded down to a whole count that a sweep can be compared with.
    const double T = std::floor(P * f);
    const double range = sortedRange(x, order);
    const auto finish = [&](double epsilon, double count) {
        if (achieved)
            *achieved = P > 0.0 ? count / P : naValue;
        return epsilon;
    };
    // Written as a negation so that a NaN target also ends here. Fewer than two observations give
    // P = 0 and end here too, with achieved set to NA. Otherwise the pairs counted at epsilon 0
    // are the ties, swept only when achieved is wanted.
    if (!(T > 0.0))
        return finish(0.0, achieved ? sweepPairs(x, order, 0.0).count : 0.0);
    if (T >= P)
        return finish(range, P);
    // Counts from lower to upper inclusive are accepted. With n = 100, P is 4950, so f = 0.5 and
    // tolerance 0.005 accept 2450 to 2499 pairs.
    const double lower = std::floor((f - tolerance) * P);
    const double upper = std::floor((f + tolerance) * P);
    // The bracket starts with ends whose counts are taken as 0 and P without a sweep. The tests
    // lowCount != 0 and highCount != P below tell a tried end from these initial ones.
    double lowEpsilon = 0.0;
    double lowCount = 0.0;
    double highEpsilon = range;
    double highCount = P;
    double epsilon = range / 2.0;
    for (;;) {
        const PairSweep sweep = sweepPairs(x, order, epsilon);
        const double count = sweep.count;
        // Compares a bracket end with the current sweep by distance from f. The bracket end wins a
        // tie.
        const auto nearer = [&](double endCount) {
            return std::fabs(endCount / P - f) <= std::fabs(count / P - f);
        };
        if (count < lower) {
            lowEpsilon = epsilon;
            lowCount = count;
            // Linear interpolation towards T. If T is 2475 and epsilon 5 gave 2000 pairs, with
            // range 10 and P = 4950, next is 5 + 475 / 2950 * 5, about 5.8.
            double next =
                lowEpsilon + (T - lowCount) / (highCount - lowCount) * (highEpsilon - lowEpsilon);
            // A step short of the smallest difference beyond epsilon would take in no new pair and
            // repeat the same count, so the step is raised to at least that difference.
            next = std::max(next, sweep.smallestBeyond);
            // Reaching the upper bracket end means there is no new epsilon to try between the
            // ends, so the search settles for one of the two known counts.
            if (next != highEpsilon) {
                epsilon = next;
                continue;
            }
            if (highCount != P && nearer(highCount))
                return finish(highEpsilon, highCount);
            return finish(epsilon, count);
        }
        if (count > upper) {
            highEpsilon = epsilon;
            highCount = count;
            double next =
                lowEpsilon + (T - lowCount) / (highCount - lowCount) * (highEpsilon - lowEpsilon);
            // The mirror of the step up: the next epsilon is held down to at most a difference
            // that the sweep found within the current one.
            next = std::min(next, sweep.largestWithin);
            if (next != lowEpsilon) {
                epsilon = next;
                continue;
            }
            if (lowCount != 0.0 && nearer(lowCount))
                return finish(lowEpsilon, lowCount);
            return finish(epsilon, count);
        }
        return finish(epsilon, count);
    }
}

double bdsEpsilon(std::span<const double> x, std::span<const std::int32_t> order, int method,
                  double value)
{
    if (errorPending())
        return 0.0;
    switch (method) {
    case bdsFractionOfPairs:
        return epsilonForPairFraction(x, order, value, 0.005);
    // Two passes, the mean first and then the squared deviations from it. order is not used here.
    case bdsStandardDeviations: {
        if (x.empty())
            return 0.0;
        const double n = static_cast<double>(x.size());
        double mean = 0.0;
        for (double v : x)
            mean += v;
        mean /= n;
        double squares = 0.0;
        for (double v : x)
            squares += (v - mean) * (v - mean);
        return value * std::sqrt(squares / n);
    }
    case bdsFractionOfRange:
        return value * sortedRange(x, order);
    // The caller's number is epsilon itself, so neither x nor order is looked at.
    case bdsFixedValue:
        return value;
    default:
        return 0.0;
    }
}

bool countByBitMatrix(std::span<const double> x, std::span<const std::int32_t> order, int D,
                      double epsilon, BdsCounts &counts)
{
    if (errorPending())
        return false;
    const std::size_t n = x.size();
    // The D extra rows stay zero. The AND below reads up to row n + D - 2, and widening each row
    // by D makes row s + u at least as many words long as row s, so a word index valid for row s
    // is valid for each row it is combined with.
    const std::size_t rows = n + static_cast<std::size_t>(D);
    // Row r holds the pairs (r, r+1+b) for b = 0 .. n+D-r-2, back to back in one block.
    std::vector<std::size_t> rowStart;
    std::unique_ptr<std::uint64_t[]> matrix;
    std::unique_ptr<std::uint64_t[]> window;
    try {
        rowStart.resize(rows + 1);
        std::size_t total = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            rowStart[r] = total;
            total += bdsWordsFor(rows - r - 1);
        }
        rowStart[rows] = total;
        // The trailing parentheses zero the block. Rows past n and the tails of the others are not
        // written later and must read as no match.
        matrix.reset(new (std::nothrow) std::uint64_t[total]());
        window.reset(new (std::nothrow) std::uint64_t[bdsWordsFor(n)]());
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!matrix || !window)
        return false;
    std::uint64_t *bits = matrix.get();
    std::uint64_t *marks = window.get();
    int lo = 0;
    int hi = 0;
    // marks has one bit per observation number, set while that observation is in the current
    // window. Both window ends only advance, so each observation is marked once and unmarked at
    // most once over the whole sweep.
    sweepWindows(x, order, D, epsilon, counts, [&](int s, int newLo, int newHi) {
        for (; lo < newLo; ++lo)
            clearBdsBit(marks, static_cast<std::size_t>(order[static_cast<std::size_t>(lo)]));
        for (; hi < newHi; ++hi)
            setBdsBit(marks, static_cast<std::size_t>(order[static_cast<std::size_t>(hi)]));
        const std::size_t row = static_cast<std::size_t>(s);
        // Only later observations are copied, so a pair is stored once, in the row of its earlier
        // member. With n = 5 and s = 2 the row receives 2 bits, for observations 3 and 4.
        copyBits(bits + rowStart[row], marks, row + 1, n - row - 1);
    });
    // counts[u] = C(u+1,n): the AND of rows s .. s+u marks the close (u+1)-histories at s and
    // s+1+b; the zero rows past n keep histories running past the end out.
    for (int u = 1; u < D; ++u)
        counts.counts[static_cast<std::size_t>(u)] = 0.0;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(D), 0);
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t words = bdsWordsFor(n - s - 1);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t t = bits[rowStart[s] + w];
            // t shrinks with each added row, so once it is zero no longer history can match and
            // the remaining dimensions are skipped.
            for (int u = 1; u < D && t != 0; ++u) {
                // Bit 3 of row 2 is the pair (2, 6) and bit 3 of row 3 is (3, 7). The same bit set
                // in both means the 2-histories starting at 2 and 6 are close.
                t &= bits[rowStart[s + static_cast<std::size_t>(u)] + w];
                sums[static_cast<std::size_t>(u)] += static_cast<std::uint64_t>(std::popcount(t));
            }
        }
    }
    for (int u = 1; u < D; ++u)
        counts.counts[static_cast<std::size_t>(u)] =
            static_cast<double>(sums[static_cast<std::size_t>(u)]);
    // Takes off the n self-matches and halves, because pairSum sees each pair from both sides.
    counts.counts[0] = (counts.pairSum - static_cast<double>(n)) / 2.0;
    return true;
}

// Holds only the last D rows, so memory grows with n * D bits instead of the square of n. Rows are
// rebuilt in observation order from the stored windows, since the sweep visits observations in
// sorted order.
bool countByRowRing(std::span<const double> x, std::span<const std::int32_t> order, int D,
                    double epsilon, BdsCounts &counts)
{
    if (errorPending())
        return false;
    const int n = static_cast<int>(x.size());
    // The windows of the first sweep, by observation: first and last sorted positions.
    std::vector<std::int32_t> first(static_cast<std::size_t>(n));
    std::vector<std::int32_t> last(static_cast<std::size_t>(n));
    sweepWindows(x, order, D, epsilon, counts, [&](int s, int lo, int hi) {
        first[static_cast<std::size_t>(s)] = lo;
        last[static_cast<std::size_t>(s)] = hi - 1;
    });
    const std::size_t rowWords = bdsWordsFor(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    // Starts at zero so that slots standing for observations before the first read as no match,
    // which keeps out histories that would begin before observation 0.
    std::vector<std::uint64_t> ring(rowWords * static_cast<std::size_t>(D), 0);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(D), 0);
    platform::Clock &clock = platform::programClock();
    std::int64_t lastShown = clock.elapsedNanoseconds();
    const auto rowOf = [&](int s) {
        // Adding D handles negative s, for which % gives a negative remainder: with D = 5, s = -2
        // maps to slot 3. That slot is first written at s = 3, when -2 is no longer looked up.
        return ring.data() + static_cast<std::size_t>((s % D + D) % D) * rowWords;
    };
    for (int s = 0; s + 1 < n; ++s) {
        std::uint64_t *row = rowOf(s);
        const std::size_t bitsUsed = static_cast<std::size_t>(n - s - 1); // bits 0 .. n-s-2
        // Exactly the words that hold bitsUsed bits: 64 bits give 1 word and 65 give 2. The loop
        // condition keeps bitsUsed at 1 or more, so the subtraction cannot wrap. Words past v may
        // keep an older row's bits, but later rows are no longer than this one and do not read
        // them.
        const std::size_t v = bdsWordsFor(bitsUsed - 1);
        const int lo = first[static_cast<std::size_t>(s)];
        const int hi = last[static_cast<std::size_t>(s)] + 1;
        const int w = hi - lo;
        // Build the row from the window or from its complement, whichever is smaller.
        if (w < n - w) {
            std::fill(row, row + v, 0);
            for (int k = lo; k < hi; ++k) {
                const int t = order[static_cast<std::size_t>(k)];
                if (t > s)
                    setBdsBit(row, static_cast<std::size_t>(t - s - 1));
            }
        } else {
            std::fill(row, row + v, ~std::uint64_t{0});
            const std::size_t top = bitsUsed % bdsWordBits;
            // Bits past the last observation must be zero or they would be counted as matches.
            // With 70 bits used, top is 6 and the upper 58 bits of the second word are cleared. A
            // top of 0 means the last word is full.
            if (top != 0)
                row[v - 1] &= ~std::uint64_t{0} >> (bdsWordBits - top);
            const auto clearOutside = [&](int from, int to) {
                for (int k = from; k < to; ++k) {
                    const int t = order[static_cast<std::size_t>(k)];
                    if (t > s)
                        clearBdsBit(row, static_cast<std::size_t>(t - s - 1));
                }
            };
            clearOutside(0, lo);
            clearOutside(hi, n);
        }
        // The histories that end at s: rows s, s-1, ..., s-u.
        for (std::size_t word = 0; word < v; ++word) {
            std::uint64_t t = row[word];
            for (int u = 1; u < D && t != 0; ++u) {
                // Here the AND runs backwards, unlike in the matrix, because only earlier rows are
                // still in the ring. u stays below D, so the row looked up has not been
                // overwritten by row s.
                t &= rowOf(s - u)[word];
                sums[static_cast<std::size_t>(u)] += static_cast<std::uint64_t>(std::popcount(t));
            }
        }
        const std::int64_t now = clock.elapsedNanoseconds();
        if (now - lastShown >= bdsProgressInterval) {
            lastShown = now;
            showStatusMessage("Observation " + formatInt(s) + "...");
            // Leaving here skips the copy of sums below, so the slots 0 to D - 1 of counts still
            // hold the zeros from the sweep.
            if (pumpAndCheckBreak() != 0)
                return false;
        }
    }
    clearStatusLine();
    for (int u = 1; u < D; ++u)
        counts.counts[static_cast<std::size_t>(u)] =
            static_cast<double>(sums[static_cast<std::size_t>(u)]);
    counts.counts[0] = (counts.pairSum - n) / 2.0;
    return true;
}

// Both methods fill the same slots of counts, so callers need not care which one ran. The ring
// repeats the first sweep, which resets whatever a failed matrix attempt left.
bool countCorrelationIntegrals(std::span<const double> x, std::span<const std::int32_t> order,
                               int D, double epsilon, std::size_t memoryLimit, BdsCounts &counts,
                               BdsCountingKind *used)
{
    if (errorPending())
        return false;
    const std::uint64_t span = x.size() + static_cast<std::uint64_t>(D);
    // The rows form a triangle of about span * span / 2 bits, hence a sixteenth of the square in
    // bytes. At the default limit of 8388608, a span of 11585 gives 8388264 and passes, while
    // 11586 gives 8389712 and goes to the ring.
    if (span * span / 16 <= memoryLimit && countByBitMatrix(x, order, D, epsilon, counts)) {
        if (used)
            *used = BdsCountingKind::bitMatrix;
        return true;
    }
    // Above the limit, or no room for the matrix: the ring needs about n/8 bytes a row.
    if (used)
        *used = BdsCountingKind::rowRing;
    return countByRowRing(x, order, D, epsilon, counts);
}

namespace {

constexpr int bdsHeadingFlags = cellCentred | cellUnderlined; // 0x24
constexpr int bdsLabelFlags = 0;
constexpr double bdsDimensionFormat = 9.0;
constexpr double bdsStatisticFormat = -9;
constexpr double bdsProbabilityFormat = 9.4;
constexpr double bdsGeneralFormat = 0;

// A number in the general form: "%.14g", as wide as it needs.
void setBdsGeneral(DenseTable &table, int col, int row, double value)
{
    table.setNumber(col, row, value, bdsGeneralFormat);
    // The cell is read back and stored again because the format bytes are changed on the cell
    // after setNumber has made it.
    if (auto *number = dynamic_cast<numCell *>(table.getCell(col, row))) {
        number->setFormatBytes(0, 0);
        table.storeCell(col, row, *number);
    }
}

void writeBdsHeadings(DenseTable &table, int row, std::initializer_list<const char *> texts)
{
    int col = 0;
    for (const char *text : texts)
        table.setTextWithFlags(col++, row, vstring(text), bdsHeadingFlags);
}

} // namespace

// stats is laid out in three blocks of D - 1 values. With D = 5, dimension 3 has its statistic at
// index 1, its standard error at 5 and its z-statistic at 9. In the table the results take rows 7
// to D + 5, then come the epsilon and count summary and, from row D + 12, the correlation
// integrals.
void bdsStatistics(DenseTable *table, int n, int D, double epsilon, const BdsCounts &counts,
                   const double *bootstrap, std::vector<double> &stats)
{
    if (errorPending())
        return;
    const std::size_t blocks = static_cast<std::size_t>(D - 1);
    stats.assign(3 * blocks, naValue);
    const double nn = n;
    // c and k divide by n^2 and n^3, self-matches included, and serve only the variance. The
    // statistic itself uses the counts without self-matches.
    const double c = counts.pairSum / (nn * nn);
    const double k = counts.tripleSum / (nn * nn * nn);
    if (table) {
        if (bootstrap)
            writeBdsHeadings(*table, 6,
                             {"Dimension", "BDS Statistic", "Std. Error", "z-Statistic",
                              "Normal Prob.", "Bootstrap Prob."});
        else
            writeBdsHeadings(*table, 6,
                             {"Dimension", "BDS Statistic", "Std. Error", "z-Statistic", "Prob."});
        table->setTextWithFlags(0, D + 8, vstring("Raw epsilon"), bdsLabelFlags);
        setBdsGeneral(*table, 2, D + 8, epsilon);
        table->setTextWithFlags(0, D + 9, vstring("Pairs within epsilon"), bdsLabelFlags);
        setBdsGeneral(*table, 2, D + 9, counts.pairSum);
        table->setTextWithFlags(3, D + 9, vstring("V-statistic"), cellCentred);
        setBdsGeneral(*table, 4, D + 9, c);
        table->setTextWithFlags(0, D + 10, vstring("Triples within epsilon"), bdsLabelFlags);
        setBdsGeneral(*table, 2, D + 10, counts.tripleSum);
        table->setTextWithFlags(3, D + 10, vstring("V-statistic"), cellCentred);
        setBdsGeneral(*table, 4, D + 10, k);
        writeBdsHeadings(
            *table, D + 12,
            {"Dimension", "C(m,n)", "c(m,n)", "C(1,n-(m-1))", "c(1,n-(m-1))", "c(1,n-(m-1))^k"});
    }
    for (int m = 2; m <= D; ++m) {
        // A series of n has n - m + 1 histories of length m. For n = 100 and m = 3 that is 98
        // histories and 98 * 97 / 2 = 4753 pairs. D below n keeps this divisor above zero.
        const double pairs = (nn - m + 1) * (nn - m) / 2.0;
        const double Cm = counts.counts[static_cast<std::size_t>(m - 1)];
        // C(1,n-(m-1)) covers n - m + 1 observations, as many as there are m-histories, so both
        // counts share the divisor pairs.
        const double C1 = counts.counts[static_cast<std::size_t>(D + m - 1)];
        const double cm = Cm / pairs;
        const double c1 = C1 / pairs;
        const double power = std::pow(c1, m);
        // Under independence the chance that two m-histories are close is the one-dimensional
        // chance to the power m, so w measures the departure from that.
        const double w = cm - power;
        double sum = 0.0;
        for (int j = 1; j < m; ++j)
            sum += std::pow(k, m - j) * std::pow(c, 2 * j);
        // For m = 2 this reduces to 4 (k - c^2)^2: with k = 0.3 and c = 0.5 it gives 0.01.
        double V = 4.0 * (std::pow(k, m) + 2.0 * sum + (m - 1.0) * (m - 1.0) * std::pow(c, 2 * m) -
                          double(m) * m * k * std::pow(c, 2 * m - 2));
        // When k is close to c^2 the terms nearly cancel and rounding can leave a small negative
        // number, which the square root could not take.
        if (isNA(V) || V < 0.0)
            V = 0.0;
        const double se = std::sqrt(V) / std::sqrt(nn - m + 1);
        // A zero standard error gives NA instead of a division by zero, and the probability
        // follows it.
        const double z = se == 0.0 ? naValue : w / se;
        // Two-sided: the lower tail at -|z| is doubled, so z = 1.96 and z = -1.96 both give about
        // 0.05.
        const double probability = isNA(z) ? naValue : 2.0 * normalCdf(-std::fabs(z));
        const std::size_t at = static_cast<std::size_t>(m - 2);
        stats[at] = w;
        stats[blocks + at] = se;
        stats[2 * blocks + at] = z;
        if (!table)
            continue;
        const int row = m + 5;
        table->setNumber(0, row, m, bdsDimensionFormat);
        table->setNumber(1, row, w, bdsStatisticFormat);
        table->setNumber(2, row, se, bdsStatisticFormat);
        table->setNumber(3, row, z, bdsStatisticFormat);
        table->setNumber(4, row, probability, bdsProbabilityFormat);
        if (bootstrap)
            table->setNumber(5, row, bootstrap[at], bdsProbabilityFormat);
        // Row D + 13 for m = 2, just below the second headings, and row 2D + 11 for m = D.
        const int countRow = D + 11 + m;
        table->setNumber(0, countRow, m, bdsDimensionFormat);
        setBdsGeneral(*table, 1, countRow, Cm);
        table->setNumber(2, countRow, cm, bdsStatisticFormat);
        setBdsGeneral(*table, 3, countRow, C1);
        table->setNumber(4, countRow, c1, bdsStatisticFormat);
        table->setNumber(5, countRow, power, bdsStatisticFormat);
    }
}

} // namespace zolvin
