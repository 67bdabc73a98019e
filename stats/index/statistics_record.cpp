// statistics_record.cpp: the statistics record and its moment kernels: passes over stretches of
// values with eight partial sums each, added a block of eight at a time.
#include "stats/index/statistics_record.h"
#include "stats/index/pair_moments.h"
#include "stats/index/sum_of_values.h"

#include "core/objects/worker_pool.h"
#include "core/text/na.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace zolvin {

StatisticsRecord::StatisticsRecord()
{
    fill(naValue);
}

void StretchList::forEachStretch(const std::function<void(const ValueStretch &)> &visit) const
{
    for (const ValueStretch &stretch : stretches_)
        visit(stretch);
}

void StatisticsRecord::fill(double value)
{
    count = 0;
    sum = mean = variance = sumOfSquares = squaredDeviations = standardDeviation = value;
    skewness = kurtosis = jarqueBera = minimum = maximum = median = value;
}

namespace {

// The partial sums of every pass, one per position modulo 8.
constexpr int laneCount = 8;
// Values a pass adds at full speed before it looks at its partial sums for an
// NA among them; a length that held one is added again value by value.
constexpr long long checkedLength = 1024;
// Positions of one block: every pass keeps its partial sums per block of
// positions, each block's starting from 0, and adds the blocks' partial sums
// to its own in the order of the blocks. The blocks of one pass are
// independent, so that the worker pool may share them out.
constexpr long long blockLength = 65536;
// Values a pass must hold before its blocks are shared among threads.
constexpr long long sharedValues = 4 * blockLength;

// The block of a position (rounded down for negative positions).
long long blockOf(long long position)
{
    return position >= 0 ? position / blockLength : -((-position - 1) / blockLength) - 1;
}

using Lanes = double[laneCount];

int laneOf(long long position)
{
    return static_cast<int>(position & (laneCount - 1));
}

bool allFinite(const Lanes &lanes)
{
    bool finite = true;
    for (const double lane : lanes)
        finite = finite && !isNA(lane);
    return finite;
}

// The eight partial sums joined pairwise.
double joined(const Lanes &lanes)
{
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
           ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// A sum as the record keeps it: NA when it left the range of doubles.
double sumOrNA(const Lanes &lanes)
{
    const double sum = joined(lanes);
    return isNA(sum) ? naValue : sum;
}

// The smallest (wantMaximum false) or largest of the partial extremes.
double joinedExtreme(const Lanes &lanes, bool wantMaximum)
{
    double extreme = lanes[0];
    for (int lane = 1; lane < laneCount; ++lane)
        extreme = wantMaximum ? (lanes[lane] > extreme ? lanes[lane] : extreme)
                              : (lanes[lane] < extreme ? lanes[lane] : extreme);
    return extreme;
}

// The bits of x where keep is all ones; +0 where keep is 0.
double kept(double x, std::uint64_t keep)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep);
}

// x where keep is all ones, otherwise `otherwise`; without a branch.
double keptOr(double x, std::uint64_t keep, double otherwise)
{
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & keep) |
                                 (std::bit_cast<std::uint64_t>(otherwise) & ~keep));
}

// The smallest and largest value of each position modulo 8, starting from the
// largest finite double and its negative.
struct PartialExtremes {
    PartialExtremes()
    {
        std::fill(std::begin(minimum), std::end(minimum), std::numeric_limits<double>::max());
        std::fill(std::begin(maximum), std::end(maximum), -std::numeric_limits<double>::max());
    }
    void take(int lane, double x)
    {
        minimum[lane] = x < minimum[lane] ? x : minimum[lane];
        maximum[lane] = x > maximum[lane] ? x : maximum[lane];
    }
    // take, or nothing where keep is 0.
    void take(int lane, double x, std::uint64_t keep)
    {
        const double low = keptOr(x, keep, minimum[lane]);
        const double high = keptOr(x, keep, maximum[lane]);
        minimum[lane] = low < minimum[lane] ? low : minimum[lane];
        maximum[lane] = high > maximum[lane] ? high : maximum[lane];
    }

    // The extremes of a later block taken in.
    void fold(const PartialExtremes &block)
    {
        for (int lane = 0; lane < laneCount; ++lane) {
            minimum[lane] =
                block.minimum[lane] < minimum[lane] ? block.minimum[lane] : minimum[lane];
            maximum[lane] =
                block.maximum[lane] > maximum[lane] ? block.maximum[lane] : maximum[lane];
        }
    }

    Lanes minimum;
    Lanes maximum;
};

// The partial sums of a later block added to a pass's own.
void addLanes(Lanes &sums, const Lanes &block)
{
    for (int lane = 0; lane < laneCount; ++lane)
        sums[lane] += block[lane];
}

// Each pass below adds one value to a partial sum, skipping NA (addOne), or
// eight values of a block starting at a position divisible by 8 to the eight
// partial sums without looking at them (addBlock): an NA among those leaves a
// partial sum NA, which finite() then reports. With masked, the values whose
// keep is 0 are left out (they add nothing); keep is all ones or 0.

// First pass: Σx and Σx² of the values used; NA values are counted.
struct SumsPass {
    Lanes sum = {};
    Lanes squares = {};
    long long naCount = 0;

    void addOne(int lane, double x)
    {
        if (isNA(x)) {
            ++naCount;
            return;
        }
        sum[lane] += x;
        squares[lane] += x * x;
    }
    template <bool masked> void addBlock(const double *x, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            const double value = masked ? kept(x[lane], keep[lane]) : x[lane];
            sum[lane] += value;
            squares[lane] += value * value;
        }
    }
    bool finite() const
    {
        return allFinite(sum);
    }
    void fold(const SumsPass &block)
    {
        addLanes(sum, block.sum);
        addLanes(squares, block.squares);
        naCount += block.naCount;
    }
};

// The sum alone, the same partial sums as SumsPass; NA values are counted.
struct TotalPass {
    Lanes sum = {};
    long long naCount = 0;

    void addOne(int lane, double x)
    {
        if (isNA(x)) {
            ++naCount;
            return;
        }
        sum[lane] += x;
    }
    template <bool masked> void addBlock(const double *x, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane)
            sum[lane] += masked ? kept(x[lane], keep[lane]) : x[lane];
    }
    bool finite() const
    {
        return allFinite(sum);
    }
    void fold(const TotalPass &block)
    {
        addLanes(sum, block.sum);
        naCount += block.naCount;
    }
};

// Second pass: Σd and Σd², d = x - mean.
struct DeviationsPass {
    double mean = 0;
    Lanes deviations = {};
    Lanes squares = {};

    void addOne(int lane, double x)
    {
        if (isNA(x))
            return;
        const double d = x - mean;
        deviations[lane] += d;
        squares[lane] += d * d;
    }
    template <bool masked> void addBlock(const double *x, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            const double d = masked ? kept(x[lane] - mean, keep[lane]) : x[lane] - mean;
            deviations[lane] += d;
            squares[lane] += d * d;
        }
    }
    bool finite() const
    {
        return allFinite(deviations);
    }
    void fold(const DeviationsPass &block)
    {
        addLanes(deviations, block.deviations);
        addLanes(squares, block.squares);
    }
};

// Third pass: Σd³, Σd⁴ and the extremes.
struct ShapePass {
    double mean = 0;
    Lanes cubes = {};
    Lanes fourths = {};
    PartialExtremes extremes;

    void addOne(int lane, double x)
    {
        if (isNA(x))
            return;
        const double d = x - mean;
        cubes[lane] += d * d * d;
        fourths[lane] += d * d * d * d;
        extremes.take(lane, x);
    }
    template <bool masked> void addBlock(const double *x, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            const double d = masked ? kept(x[lane] - mean, keep[lane]) : x[lane] - mean;
            cubes[lane] += d * d * d;
            fourths[lane] += d * d * d * d;
            if (masked)
                extremes.take(lane, x[lane], keep[lane]);
            else
                extremes.take(lane, x[lane]);
        }
    }
    bool finite() const
    {
        return allFinite(cubes);
    }
    void fold(const ShapePass &block)
    {
        addLanes(cubes, block.cubes);
        addLanes(fourths, block.fourths);
        extremes.fold(block.extremes);
    }
};

// The extremes alone; NA values are counted. The sum of x·0 over a block is
// NA exactly when an NA was among its values.
struct ExtremesPass {
    PartialExtremes extremes;
    Lanes check = {};
    long long naCount = 0;

    void addOne(int lane, double x)
    {
        if (isNA(x)) {
            ++naCount;
            return;
        }
        extremes.take(lane, x);
    }
    template <bool masked> void addBlock(const double *x, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            if (masked) {
                extremes.take(lane, x[lane], keep[lane]);
                check[lane] += kept(x[lane], keep[lane]) * 0.0;
            } else {
                extremes.take(lane, x[lane]);
                check[lane] += x[lane] * 0.0;
            }
        }
    }
    bool finite() const
    {
        return allFinite(check);
    }
    void fold(const ExtremesPass &block)
    {
        extremes.fold(block.extremes);
        addLanes(check, block.check);
        naCount += block.naCount;
    }
};

// Pair passes (a stretch's data and paired values): a pair with an NA on
// either side is left out; the first pass counts those.

// First pair pass: Σx and Σy.
struct PairSumsPass {
    static constexpr bool pairs = true;
    Lanes sumX = {};
    Lanes sumY = {};
    long long naCount = 0;

    void addOne(int lane, double x, double y)
    {
        if (isNA(x) || isNA(y)) {
            ++naCount;
            return;
        }
        sumX[lane] += x;
        sumY[lane] += y;
    }
    template <bool masked>
    void addBlock(const double *x, const double *y, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            sumX[lane] += masked ? kept(x[lane], keep[lane]) : x[lane];
            sumY[lane] += masked ? kept(y[lane], keep[lane]) : y[lane];
        }
    }
    bool finite() const
    {
        return allFinite(sumX) && allFinite(sumY);
    }
    void fold(const PairSumsPass &block)
    {
        addLanes(sumX, block.sumX);
        addLanes(sumY, block.sumY);
        naCount += block.naCount;
    }
};

// Second pair pass: Σ(x - mx) and Σ(y - my).
struct PairDeviationsPass {
    static constexpr bool pairs = true;
    double meanX = 0;
    double meanY = 0;
    Lanes deviationsX = {};
    Lanes deviationsY = {};

    void addOne(int lane, double x, double y)
    {
        if (isNA(x) || isNA(y))
            return;
        deviationsX[lane] += x - meanX;
        deviationsY[lane] += y - meanY;
    }
    template <bool masked>
    void addBlock(const double *x, const double *y, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            deviationsX[lane] += masked ? kept(x[lane] - meanX, keep[lane]) : x[lane] - meanX;
            deviationsY[lane] += masked ? kept(y[lane] - meanY, keep[lane]) : y[lane] - meanY;
        }
    }
    bool finite() const
    {
        return allFinite(deviationsX) && allFinite(deviationsY);
    }
    void fold(const PairDeviationsPass &block)
    {
        addLanes(deviationsX, block.deviationsX);
        addLanes(deviationsY, block.deviationsY);
    }
};

// Third pair pass, about the corrected means: Σ(x - mx)(y - my), Σ(x - mx)²
// and Σ(y - my)².
struct CrossProductsPass {
    static constexpr bool pairs = true;
    double meanX = 0;
    double meanY = 0;
    Lanes cross = {};
    Lanes squaresX = {};
    Lanes squaresY = {};

    void addOne(int lane, double x, double y)
    {
        if (isNA(x) || isNA(y))
            return;
        const double dx = x - meanX;
        const double dy = y - meanY;
        cross[lane] += dx * dy;
        squaresX[lane] += dx * dx;
        squaresY[lane] += dy * dy;
    }
    template <bool masked>
    void addBlock(const double *x, const double *y, const std::uint64_t *keep)
    {
#pragma GCC unroll 8
        for (int lane = 0; lane < laneCount; ++lane) {
            const double dx = masked ? kept(x[lane] - meanX, keep[lane]) : x[lane] - meanX;
            const double dy = masked ? kept(y[lane] - meanY, keep[lane]) : y[lane] - meanY;
            cross[lane] += dx * dy;
            squaresX[lane] += dx * dx;
            squaresY[lane] += dy * dy;
        }
    }
    bool finite() const
    {
        return allFinite(cross) && allFinite(squaresX) && allFinite(squaresY);
    }
    void fold(const CrossProductsPass &block)
    {
        addLanes(cross, block.cross);
        addLanes(squaresX, block.squaresX);
        addLanes(squaresY, block.squaresY);
    }
};

// Whether a pass reads pairs of values.
template <class Pass> constexpr bool readsPairs()
{
    if constexpr (requires { Pass::pairs; })
        return Pass::pairs;
    return false;
}

// The masks of eight include flags: all ones for an included value, 0 for one
// left out.
void keepMasks(const std::int16_t *included, std::uint64_t *keep)
{
    for (int lane = 0; lane < laneCount; ++lane)
        keep[lane] = 0 - static_cast<std::uint64_t>(included[lane] != 0);
}

// Feeds one stretch to a pass and answers the number of values it holds
// (with include flags, those included): single values up to the first
// position of partial sum 0, then blocks of eight a checked length at a time
// (when the values may hold NA and a length turns out to, it is added again
// value by value from the partial sums before it), then the single values
// left. The partial sums are worked on in a copy, which the compiler keeps in
// registers.
template <class Pass, bool masked>
long long feedValues(Pass &pass, const ValueStretch &stretch, bool clean)
{
    const double *data = stretch.data;
    const std::int16_t *included = stretch.included;
    const long long count = stretch.count;
    long long visited = 0;
    const double *paired = stretch.paired;
    const auto addSingle = [&](long long k, int lane) {
        if (masked && included[k] == 0)
            return;
        ++visited;
        if constexpr (readsPairs<Pass>())
            pass.addOne(lane, data[k], paired[k]);
        else
            pass.addOne(lane, data[k]);
    };
    long long i = 0;
    for (; i < count && laneOf(stretch.position + i) != 0; ++i)
        addSingle(i, laneOf(stretch.position + i));
    std::uint64_t keep[laneCount] = {};
    while (count - i >= laneCount) {
        const long long end = i + std::min((count - i) / laneCount * laneCount, checkedLength);
        Pass fast = pass;
        long long used = end - i;
        for (long long block = i; block < end; block += laneCount) {
            if (masked) {
                keepMasks(included + block, keep);
                for (int lane = 0; lane < laneCount; ++lane)
                    used -= included[block + lane] == 0 ? 1 : 0;
            }
            if constexpr (readsPairs<Pass>())
                fast.template addBlock<masked>(data + block, paired + block, keep);
            else
                fast.template addBlock<masked>(data + block, keep);
        }
        if (clean || fast.finite()) {
            pass = fast;
            visited += used;
        } else {
            for (long long k = i; k < end; ++k)
                addSingle(k, laneOf(k - i));
        }
        i = end;
    }
    for (; i < count; ++i)
        addSingle(i, laneOf(stretch.position + i));
    return visited;
}

template <class Pass> long long feedStretch(Pass &pass, const ValueStretch &stretch, bool clean)
{
    return stretch.included ? feedValues<Pass, true>(pass, stretch, clean)
                            : feedValues<Pass, false>(pass, stretch, clean);
}

// The stretches of a run: the run itself when its values are contiguous, else
// each value alone at its index.
template <class Visit> void forEachStretch(const ValueRun &run, Visit visit)
{
    if (run.stride == 1) {
        visit(ValueStretch{run.data, 0, run.count});
        return;
    }
    for (int i = 0; i < run.count; ++i)
        visit(ValueStretch{&run.data[static_cast<long long>(i) * run.stride], i, 1});
}

template <class Visit> void forEachStretch(const StretchSource &stretches, Visit visit)
{
    stretches.forEachStretch(visit);
}

// The part of a stretch from its value `from`, count values long.
ValueStretch piece(const ValueStretch &stretch, long long from, long long count)
{
    return ValueStretch{stretch.data + from, stretch.position + from, static_cast<int>(count),
                        stretch.included ? stretch.included + from : nullptr,
                        stretch.paired ? stretch.paired + from : nullptr};
}

// A block's pass and the number of values it visited.
template <class Pass> struct BlockResult {
    Pass pass;
    long long visited = 0;
};

// Feeds stretches to a pass in their order, one block of positions at a time:
// the values of a block go to a pass of its own started as `start`, which is
// folded into the pass when the stretches leave the block (a block that
// visited no value is not folded).
template <class Pass> class BlocksInOrder {
public:
    BlocksInOrder(Pass &pass, bool clean) : pass_(pass), start_(pass), block_{pass}, clean_(clean)
    {
    }
    void feed(const ValueStretch &stretch)
    {
        for (long long i = 0; i < stretch.count;) {
            const long long position = stretch.position + i;
            const long long index = blockOf(position);
            const long long take =
                std::min<long long>(stretch.count - i, (index + 1) * blockLength - position);
            if (!open_ || index != current_) {
                close();
                current_ = index;
                open_ = true;
            }
            block_.visited += feedStretch(block_.pass, piece(stretch, i, take), clean_);
            i += take;
        }
    }
    // Folds the last block and answers the number of values visited.
    long long finish()
    {
        close();
        return visited_;
    }

private:
    void close()
    {
        if (open_ && block_.visited > 0)
            pass_.fold(block_.pass);
        visited_ += block_.visited;
        block_ = BlockResult<Pass>{start_};
        open_ = false;
    }

    Pass &pass_;
    const Pass start_;
    BlockResult<Pass> block_;
    long long current_ = 0;
    bool open_ = false;
    bool clean_;
    long long visited_ = 0;
};

// The same over stretches whose positions rise from one to the next, the
// blocks shared among the worker pool's threads and folded in their order
// afterwards: the same digits as blocksInOrder. False (nothing done) when
// memory for the blocks' passes runs out.
template <class Pass>
bool blocksShared(Pass &pass, const Pass &start, const std::vector<ValueStretch> &stretches,
                  bool clean, long long &visited)
try {
    const long long firstBlock = blockOf(stretches.front().position);
    const ValueStretch &lastStretch = stretches.back();
    const long long lastBlock = blockOf(lastStretch.position + lastStretch.count - 1);
    const long long blocks = lastBlock - firstBlock + 1;
    std::vector<BlockResult<Pass>> results(static_cast<std::size_t>(blocks),
                                           BlockResult<Pass>{start});
    WorkerPool &pool = WorkerPool::shared();
    pool.run(static_cast<int>(blocks), pool.participants(), [&](int part, int) {
        const long long blockStart = (firstBlock + part) * blockLength;
        const long long blockEnd = blockStart + blockLength;
        // The first stretch that ends inside this block or after it.
        auto s = std::partition_point(stretches.begin(), stretches.end(),
                                      [&](const ValueStretch &stretch) {
                                          return stretch.position + stretch.count <= blockStart;
                                      });
        BlockResult<Pass> &block = results[static_cast<std::size_t>(part)];
        for (; s != stretches.end() && s->position < blockEnd; ++s) {
            const long long from = std::max<long long>(blockStart - s->position, 0);
            const long long to = std::min<long long>(blockEnd - s->position, s->count);
            block.visited += feedStretch(block.pass, piece(*s, from, to - from), clean);
        }
    });
    visited = 0;
    for (const BlockResult<Pass> &block : results) {
        if (block.visited > 0)
            pass.fold(block.pass);
        visited += block.visited;
    }
    return true;
} catch (const std::bad_alloc &) {
    return false;
}

// Runs a pass over every stretch and answers the number of values visited.
// A pass over enough values in rising positions shares its blocks among the
// worker pool's threads; either way the digits are those of BlocksInOrder.
template <class Pass> long long runPass(Pass &pass, const ValueRun &run, bool clean)
{
    if (run.stride == 1) {
        const ValueStretch whole{run.data, 0, run.count};
        long long visited = 0;
        if (run.count >= sharedValues && WorkerPool::shared().participants() > 1 &&
            blocksShared(pass, Pass(pass), std::vector<ValueStretch>{whole}, clean, visited))
            return visited;
        BlocksInOrder<Pass> blocks(pass, clean);
        blocks.feed(whole);
        return blocks.finish();
    }
    BlocksInOrder<Pass> blocks(pass, clean);
    for (int i = 0; i < run.count; ++i)
        blocks.feed(ValueStretch{&run.data[static_cast<long long>(i) * run.stride], i, 1});
    return blocks.finish();
}

template <class Pass> long long runPass(Pass &pass, const StretchSource &source, bool clean)
{
    std::vector<ValueStretch> stretches;
    bool listed = true;
    bool rising = true;
    long long total = 0;
    try {
        source.forEachStretch([&](const ValueStretch &stretch) {
            if (stretch.count <= 0)
                return;
            if (!stretches.empty()) {
                const ValueStretch &before = stretches.back();
                rising = rising && stretch.position >= before.position + before.count;
            }
            total += stretch.count;
            stretches.push_back(stretch);
        });
    } catch (const std::bad_alloc &) {
        listed = false;
    }
    if (!listed) {
        BlocksInOrder<Pass> blocks(pass, clean);
        source.forEachStretch([&](const ValueStretch &stretch) { blocks.feed(stretch); });
        return blocks.finish();
    }
    long long visited = 0;
    if (rising && total >= sharedValues && WorkerPool::shared().participants() > 1 &&
        blocksShared(pass, Pass(pass), stretches, clean, visited))
        return visited;
    BlocksInOrder<Pass> blocks(pass, clean);
    for (const ValueStretch &stretch : stretches)
        blocks.feed(stretch);
    return blocks.finish();
}

// The first value equal to 0 in the order of the stretches (0 when there is
// none): of 0 and -0 the extreme a pass in order would keep.
template <class Stretches> double firstZero(const Stretches &stretches)
{
    double zero = 0;
    bool found = false;
    forEachStretch(stretches, [&](const ValueStretch &stretch) {
        for (int i = 0; i < stretch.count && !found; ++i) {
            if (stretch.data[i] == 0 && (!stretch.included || stretch.included[i] != 0)) {
                zero = stretch.data[i];
                found = true;
            }
        }
    });
    return zero;
}

// Passes one and two (momentsOf); answers whether the values held no NA, so
// that later passes need not look for one.
template <class Stretches>
bool momentPasses(StatisticsRecord &record, const Stretches &stretches, bool keepNA)
{
    record.mean = record.variance = record.standardDeviation = naValue;
    SumsPass sums;
    const long long visited = runPass(sums, stretches, false);
    const long long n = keepNA ? visited : visited - sums.naCount;
    if (n == 0)
        return false;
    const bool clean = sums.naCount == 0;
    record.count = static_cast<std::int32_t>(n);
    record.sum = clean || !keepNA ? sumOrNA(sums.sum) : naValue;
    record.sumOfSquares = clean || !keepNA ? sumOrNA(sums.squares) : naValue;
    if (isNA(record.sum)) {
        record.squaredDeviations = naValue;
        return clean;
    }
    DeviationsPass deviations;
    deviations.mean = record.sum / static_cast<double>(n);
    runPass(deviations, stretches, clean);
    const double s1 = joined(deviations.deviations);
    const double s2 = joined(deviations.squares);
    const double count = static_cast<double>(n);
    const double ssd = s2 - s1 * s1 / count;
    record.mean = deviations.mean + s1 / count;
    record.squaredDeviations = ssd;
    const double variance = ssd / count;
    record.variance = isNA(variance) || variance < 0 ? naValue : variance;
    if (n >= 2 && !isNA(record.variance))
        record.standardDeviation = std::sqrt(count * record.variance / (count - 1));
    return clean;
}

template <class Stretches>
void sumsOfStretches(StatisticsRecord &record, const Stretches &stretches, bool keepNA)
{
    SumsPass sums;
    const long long visited = runPass(sums, stretches, false);
    const long long n = keepNA ? visited : visited - sums.naCount;
    if (n == 0)
        return;
    const bool clean = sums.naCount == 0;
    record.count = static_cast<std::int32_t>(n);
    record.sum = clean || !keepNA ? sumOrNA(sums.sum) : naValue;
    record.sumOfSquares = clean || !keepNA ? sumOrNA(sums.squares) : naValue;
}

template <class Stretches>
void descriptiveOfStretches(StatisticsRecord &record, const Stretches &stretches, bool keepNA)
{
    record.skewness = record.kurtosis = record.jarqueBera = naValue;
    record.minimum = record.maximum = naValue;
    const bool clean = momentPasses(record, stretches, keepNA);
    const int n = record.count;
    if (n == 0)
        return;
    if (isNA(record.mean)) {
        // keepNA with an NA among the values: nothing more is defined.
        return;
    }
    ShapePass shape;
    shape.mean = record.mean;
    runPass(shape, stretches, clean);
    record.minimum = joinedExtreme(shape.extremes.minimum, false);
    record.maximum = joinedExtreme(shape.extremes.maximum, true);
    if (record.minimum == 0)
        record.minimum = firstZero(stretches);
    if (record.maximum == 0)
        record.maximum = firstZero(stretches);
    const double variance = record.variance;
    if (isNA(variance) || variance <= 0)
        return;
    const double cubes = joined(shape.cubes);
    const double fourths = joined(shape.fourths);
    const double sigma = std::sqrt(variance);
    record.skewness = (cubes / n) / (sigma * variance);
    record.kurtosis = (fourths / n) / (variance * variance);
    const double excess = record.kurtosis - 3;
    record.jarqueBera =
        (record.skewness * record.skewness + excess * excess * 0.25) * n * (1.0 / 6.0);
}

template <class Stretches>
void extremesOfStretches(double &minimum, double &maximum, const Stretches &stretches, bool keepNA)
{
    minimum = maximum = naValue;
    ExtremesPass extremes;
    const long long visited = runPass(extremes, stretches, false);
    if (visited == extremes.naCount || (keepNA && extremes.naCount > 0))
        return;
    minimum = joinedExtreme(extremes.extremes.minimum, false);
    maximum = joinedExtreme(extremes.extremes.maximum, true);
    if (minimum == 0)
        minimum = firstZero(stretches);
    if (maximum == 0)
        maximum = firstZero(stretches);
}

} // namespace

void momentsOf(StatisticsRecord &record, const ValueRun &run, bool keepNA)
{
    (void)momentPasses(record, run, keepNA);
}

void momentsOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA)
{
    (void)momentPasses(record, stretches, keepNA);
}

void sumsOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA)
{
    sumsOfStretches(record, stretches, keepNA);
}

void sumOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA)
{
    TotalPass total;
    const long long visited = runPass(total, stretches, false);
    const long long n = keepNA ? visited : visited - total.naCount;
    if (n == 0)
        return;
    record.count = static_cast<std::int32_t>(n);
    record.sum = total.naCount == 0 || !keepNA ? sumOrNA(total.sum) : naValue;
}

void pairMomentsOf(PairMoments &moments, const StretchSource &pairs)
{
    moments.count = 0;
    moments.covariance = moments.correlation = naValue;
    PairSumsPass sums;
    const long long n = runPass(sums, pairs, false) - sums.naCount;
    if (n == 0)
        return;
    moments.count = n;
    const bool clean = sums.naCount == 0;
    const double count = static_cast<double>(n);
    PairDeviationsPass deviations;
    deviations.meanX = sumOrNA(sums.sumX) / count;
    deviations.meanY = sumOrNA(sums.sumY) / count;
    if (isNA(deviations.meanX) || isNA(deviations.meanY))
        return;
    runPass(deviations, pairs, clean);
    const double dx = joined(deviations.deviationsX);
    const double dy = joined(deviations.deviationsY);
    CrossProductsPass products;
    products.meanX = deviations.meanX + dx / count;
    products.meanY = deviations.meanY + dy / count;
    runPass(products, pairs, clean);
    const double covariance = (joined(products.cross) - dx * dy / count) / count;
    moments.covariance = isNA(covariance) ? naValue : covariance;
    const double varianceX = (joined(products.squaresX) - dx * dx / count) / count;
    const double varianceY = (joined(products.squaresY) - dy * dy / count) / count;
    if (!isNA(covariance) && varianceX > 0 && varianceY > 0)
        moments.correlation = covariance / std::sqrt(varianceX * varianceY);
}

void descriptiveOf(StatisticsRecord &record, const ValueRun &run, bool keepNA)
{
    descriptiveOfStretches(record, run, keepNA);
}

void descriptiveOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA)
{
    descriptiveOfStretches(record, stretches, keepNA);
}

void extremesOf(double &minimum, double &maximum, const ValueRun &run, bool keepNA)
{
    extremesOfStretches(minimum, maximum, run, keepNA);
}

void extremesOf(double &minimum, double &maximum, const StretchSource &stretches, bool keepNA)
{
    extremesOfStretches(minimum, maximum, stretches, keepNA);
}

} // namespace zolvin
