// hp_filter.cpp: HPF. The trend solves (I + lambda D'D) tau = y through the five bands of the
// matrix, in time and memory proportional to the observations; the trend series is written
// only once the run has succeeded.
#include "stats/filters/hp_filter.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "series/series.h"
#include "stats/filters/filter_support.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace zolvin {

namespace {

// A pivot smaller than this in magnitude is taken as it.
constexpr double smallestPivot = 1e-20;
// The smoothing parameter is a whole number in 0 .. this.
constexpr double largestLambda = 1e9;
// The second-difference row.
constexpr double secondDifference[3] = {1, -2, 1};

} // namespace

BandMatrix buildHPMatrix(double lambda, int n)
{
    BandMatrix a;
    a.n = n;
    a.lower = 2;
    a.upper = 2;
    a.entries.assign(static_cast<std::size_t>(n) * 5, 0.0);
    for (int i = 0; i < n; ++i)
        a.row(i)[2] = 1;
    // Each row r of D adds lambda * d_p * d_q at (r + p, r + q).
    for (int r = 0; r + 2 < n; ++r)
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
                a.row(r + p)[2 + q - p] += lambda * secondDifference[p] * secondDifference[q];
    return a;
}

void bandDecompose(BandMatrix &a, std::vector<double> &multipliers, std::vector<int> &pivots)
{
    const int n = a.n;
    const int lower = a.lower;
    const int width = a.width();
    multipliers.assign(static_cast<std::size_t>(n) * std::max(lower, 1), 0.0);
    pivots.assign(static_cast<std::size_t>(n), 0);
    // Every row is shifted so that its first stored entry is its leftmost
    // column that can be non-zero; the rows of the first columns have fewer
    // entries on the left and are padded with zeros on the right.
    for (int i = 0; i < std::min(lower, n); ++i) {
        double *row = a.row(i);
        const int shift = lower - i;
        for (int j = shift; j < width; ++j)
            row[j - shift] = row[j];
        for (int j = width - shift; j < width; ++j)
            row[j] = 0;
    }
    int lastCandidate = std::min(lower, n - 1) - 1;
    for (int k = 0; k < n; ++k) {
        lastCandidate = std::min(lastCandidate + 1, n - 1);
        int pivot = k;
        double largest = a.row(k)[0];
        for (int i = k + 1; i <= lastCandidate; ++i)
            if (std::fabs(a.row(i)[0]) > std::fabs(largest)) {
                largest = a.row(i)[0];
                pivot = i;
            }
        pivots[static_cast<std::size_t>(k)] = pivot;
        if (std::fabs(largest) < smallestPivot)
            a.row(pivot)[0] = smallestPivot;
        if (pivot != k)
            std::swap_ranges(a.row(k), a.row(k) + width, a.row(pivot));
        const double *pivotRow = a.row(k);
        for (int i = k + 1; i <= lastCandidate; ++i) {
            double *row = a.row(i);
            const double factor = row[0] / pivotRow[0];
            multipliers[static_cast<std::size_t>(k) * lower + (i - k - 1)] = factor;
            // The row moves one column on as its leading entry is eliminated.
            for (int j = 1; j < width; ++j)
                row[j - 1] = row[j] - factor * pivotRow[j];
            row[width - 1] = 0;
        }
    }
}

void bandSolve(const BandMatrix &a, const std::vector<double> &multipliers,
               const std::vector<int> &pivots, std::span<double> b)
{
    const int n = a.n;
    const int lower = a.lower;
    const int width = a.width();
    int lastCandidate = std::min(lower, n - 1) - 1;
    for (int k = 0; k < n; ++k) {
        const int pivot = pivots[static_cast<std::size_t>(k)];
        if (pivot != k)
            std::swap(b[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(pivot)]);
        lastCandidate = std::min(lastCandidate + 1, n - 1);
        for (int i = k + 1; i <= lastCandidate; ++i)
            b[static_cast<std::size_t>(i)] -=
                multipliers[static_cast<std::size_t>(k) * lower + (i - k - 1)] *
                b[static_cast<std::size_t>(k)];
    }
    for (int i = n - 1; i >= 0; --i) {
        const double *row = a.row(i);
        double sum = b[static_cast<std::size_t>(i)];
        const int reach = std::min(width - 1, n - 1 - i);
        for (int j = 1; j <= reach; ++j)
            sum -= row[j] * b[static_cast<std::size_t>(i + j)];
        b[static_cast<std::size_t>(i)] = sum / row[0];
    }
}

std::vector<double> hpTrendByBandLU(std::span<const double> values, double lambda)
{
    const int n = static_cast<int>(values.size());
    std::vector<double> trend(values.begin(), values.end());
    if (n == 0)
        return trend;
    BandMatrix a = buildHPMatrix(lambda, n);
    std::vector<double> multipliers;
    std::vector<int> pivots;
    bandDecompose(a, multipliers, pivots);
    bandSolve(a, multipliers, pivots, trend);
    return trend;
}

namespace {

// Entry (i, i + offset) of D'D for n observations: the sum over the rows r
// of D (0 .. n - 3) that reach both columns of d[i - r] d[i + offset - r].
double penaltyEntry(int i, int offset, int n)
{
    const int j = i + offset;
    double sum = 0;
    for (int r = std::max(0, j - 2); r <= std::min(i, n - 3); ++r)
        sum += secondDifference[i - r] * secondDifference[j - r];
    return sum;
}

} // namespace

namespace {

// The factors of row i of L D L': the pivot d and the multipliers l1 and l2
// of the two rows below it.
struct HpFactors {
    double d = 0;
    double l1 = 0;
    double l2 = 0;
    // The bits of the three, for telling rows apart as the factoring does
    // (-0 from 0 too).
    std::array<std::uint64_t, 3> bits() const
    {
        return {std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(l1),
                std::bit_cast<std::uint64_t>(l2)};
    }
};

// The factors of every row of I + lambda D'D, kept without a place per row.
// Away from the ends the rows' entries are the same, so each row's factors
// follow from the two rows before by one map; in floating point its values
// soon run round a cycle (for lambda 1600 one of 84 rows from row 146): once
// a pair of rows repeats an earlier pair, every row up to the last three
// repeats the one a cycle before it, with the very bits a row by row
// factoring gives. The rows up to the repeat are kept, then the last three;
// a sequence that repeats no pair within its first rows keeps every row.
class HpFactorization {
public:
    HpFactorization(double lambda, int n);

    // The rows' factors as runs of consecutive rows stored in order: f(rows, first, count)
    // for rows first .. first + count - 1 held at rows[0 .. count - 1], from row 0 up
    // (forEachRun) or from row n - 1 down (forEachRunBackwards, each run still in order).
    template <typename F> void forEachRun(F &&f) const;
    template <typename F> void forEachRunBackwards(F &&f) const;

private:
    std::vector<HpFactors> head_; // rows 0 .. cycleStart_ + cycleLength_ - 1, or all
    int cycleStart_ = 0;          // first row of the cycle
    int cycleLength_ = 0;         // 0: no cycle, head_ holds every row
    std::vector<HpFactors> tail_; // rows tailStart_ .. n - 1 (with a cycle)
    int tailStart_ = 0;
};

template <typename F> void HpFactorization::forEachRun(F &&f) const
{
    if (cycleLength_ == 0) {
        f(head_.data(), 0, static_cast<int>(head_.size()));
        return;
    }
    const int headEnd = cycleStart_ + cycleLength_;
    f(head_.data(), 0, headEnd);
    const HpFactors *cycle = head_.data() + cycleStart_;
    for (int row = headEnd; row < tailStart_; row += cycleLength_)
        f(cycle, row, std::min(cycleLength_, tailStart_ - row));
    f(tail_.data(), tailStart_, static_cast<int>(tail_.size()));
}

template <typename F> void HpFactorization::forEachRunBackwards(F &&f) const
{
    if (cycleLength_ == 0) {
        f(head_.data(), 0, static_cast<int>(head_.size()));
        return;
    }
    const int headEnd = cycleStart_ + cycleLength_;
    f(tail_.data(), tailStart_, static_cast<int>(tail_.size()));
    // The runs of the cycle from the last, a part of the cycle when it does
    // not fit a whole number of times.
    const HpFactors *cycle = head_.data() + cycleStart_;
    for (int row = headEnd + (tailStart_ - 1 - headEnd) / cycleLength_ * cycleLength_;
         row >= headEnd; row -= cycleLength_)
        f(cycle, row, std::min(cycleLength_, tailStart_ - row));
    f(head_.data(), 0, headEnd);
}

HpFactorization::HpFactorization(double lambda, int n)
{
    // The rows searched for a repeated pair.
    constexpr int searched = 1 << 16;
    // Away from the first and last two observations the entries are
    // 1 + 6 lambda, -4 lambda and lambda.
    const double interiorDiagonal = 1 + 6 * lambda;
    const double interiorFirst = -4 * lambda;
    HpFactors before;  // row i - 1
    HpFactors before2; // row i - 2
    // The bits of (row k, row k - 1) -> k.
    std::map<std::pair<std::array<std::uint64_t, 3>, std::array<std::uint64_t, 3>>, int> pairs;
    std::vector<HpFactors> *rows = &head_;
    for (int i = 0; i < n; ++i) {
        const bool interior = i >= 2 && i + 2 < n;
        HpFactors row;
        double di = interior ? interiorDiagonal : 1 + lambda * penaltyEntry(i, 0, n);
        if (i >= 1)
            di -= before.l1 * before.l1 * before.d;
        if (i >= 2)
            di -= before2.l2 * before2.l2 * before2.d;
        row.d = di;
        if (i + 1 < n) {
            double e = interior && i + 3 < n ? interiorFirst : lambda * penaltyEntry(i, 1, n);
            if (i >= 1)
                e -= before.l2 * before.l1 * before.d;
            row.l1 = e / di;
        }
        if (i + 2 < n)
            row.l2 = lambda / di;
        before2 = before;
        before = row;
        if (rows == &tail_ || !interior || i + 3 >= n || i < 4 || i >= searched) {
            rows->push_back(row);
            continue;
        }
        // Rows 4 .. n - 4 come from the interior map of the two before.
        const auto [earlier, fresh] = pairs.try_emplace({row.bits(), before2.bits()}, i);
        if (fresh) {
            rows->push_back(row);
            continue;
        }
        // Row i repeats row k = earlier->second and row i - 1 row k - 1: row
        // i + m is row k + m up to row n - 4; go on at row n - 3.
        cycleStart_ = earlier->second;
        cycleLength_ = i - cycleStart_;
        tailStart_ = n - 3;
        rows = &tail_;
        const int phase = (tailStart_ - 1 - cycleStart_) % cycleLength_;
        before = head_[static_cast<std::size_t>(cycleStart_ + phase)];
        before2 = head_[static_cast<std::size_t>(cycleStart_ +
                                                 (phase + cycleLength_ - 1) % cycleLength_)];
        i = tailStart_ - 1;
    }
}

} // namespace

void hpTrendInto(std::span<const double> values, double lambda, std::span<double> trend)
{
    const int n = static_cast<int>(values.size());
    if (n == 0)
        return;
    const HpFactorization factors(lambda, n);
    const double *x = values.data();
    double *z = trend.data();
    // L y = x and z = D^-1 y in one pass, y kept in registers (values and
    // trend may be the same storage). Rows 0 and 1 have fewer terms.
    double y1 = 0, y2 = 0;          // y[i - 1], y[i - 2]
    double l1Before = 0;            // l1 of row i - 1
    double l2Before = 0, l2Two = 0; // l2 of rows i - 1 and i - 2
    factors.forEachRun([&](const HpFactors *rows, int first, int count) {
        int k = 0;
        for (; k < count && first + k < 2; ++k) {
            const int i = first + k;
            const double y = i == 0 ? x[0] : x[1] - (l1Before * y1 + 0.0);
            z[i] = y / rows[k].d;
            y2 = y1;
            y1 = y;
            l2Two = l2Before;
            l1Before = rows[k].l1;
            l2Before = rows[k].l2;
        }
        const double *xs = x + first;
        double *zs = z + first;
        for (; k < count; ++k) {
            const double y = xs[k] - (l1Before * y1 + l2Two * y2);
            zs[k] = y / rows[k].d;
            y2 = y1;
            y1 = y;
            l2Two = l2Before;
            l1Before = rows[k].l1;
            l2Before = rows[k].l2;
        }
    });
    // L' z = D^-1 y from the last row up, z[i + 1] and z[i + 2] kept in
    // registers. Row n - 2 has one term, row n - 1 none.
    double z1 = 0, z2 = 0; // z[i + 1], z[i + 2]
    factors.forEachRunBackwards([&](const HpFactors *rows, int first, int count) {
        int k = count - 1;
        for (; k >= 0 && first + k >= n - 2; --k) {
            const int i = first + k;
            const double t = i == n - 1 ? z[i] : z[i] - (rows[k].l1 * z1 + 0.0);
            z[i] = t;
            z2 = z1;
            z1 = t;
        }
        double *zs = z + first;
        for (; k >= 0; --k) {
            const double t = zs[k] - (rows[k].l1 * z1 + rows[k].l2 * z2);
            zs[k] = t;
            z2 = z1;
            z1 = t;
        }
    });
}

std::vector<double> hpTrend(std::span<const double> values, double lambda)
{
    std::vector<double> trend(values.size());
    hpTrendInto(values, lambda, trend);
    return trend;
}

int defaultHpLambda(int frequency)
{
    switch (frequency) {
    case freqAnnual:
        return 100;
    case freqQuarterly:
        return 1600;
    default:
        return 14400;
    }
}

int fallbackHpLambda(int frequency)
{
    switch (frequency) {
    case freqQuarterly:
        return 1600;
    case freqMonthly:
        return 14400;
    default:
        return 100;
    }
}

namespace {

// The options of one run: the trend's name and the smoothing parameter;
// false with the error set (999 when the dialog was cancelled).
bool readHpOptions(std::span<const vstring> options, const vstring &arguments, vstring &name,
                   int &lambda)
{
    workfile *wf = currentWorkfile();
    const int frequency = wf->frequency();
    HpTransfer record;
    bool dialogNeeded = false;
    const std::vector<std::string_view> words = splitBlankWords(arguments.view());
    if (words.empty()) {
        record.name = wf->makeUniqueName(vstring("HPTREND")).toStdString();
        dialogNeeded = true;
    } else {
        record.name = std::string(words[0]);
    }
    record.lambda = formatInt(defaultHpLambda(frequency)).toStdString();
    const std::string first = options.empty() ? std::string() : options[0].toStdString();
    if (!first.empty() && isNumberText(first) && !isNA(toNumberLenient(first))) {
        const double value = std::clamp(toNumberLenient(first), 0.0, largestLambda);
        record.lambda = formatInt(static_cast<int>(value)).toStdString();
    } else {
        dialogNeeded = true;
    }
    if (dialogNeeded && shouldShowDialog()) {
        if (!runHpDialog(record)) {
            setErrorCode(errSilent);
            return false;
        }
    }
    name = vstring(asciiUpperCopy(std::string(trimmedBlanks(record.name))).c_str());
    // The parameter text read as a decimal integer (its leading digits).
    const std::string text = std::string(trimmedBlanks(record.lambda));
    long long value = 0;
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), static_cast<long long>(largestLambda));
    lambda = negative ? fallbackHpLambda(frequency) : static_cast<int>(value);
    return true;
}

} // namespace

viewObject *hpFilterProcedure(series &source, std::span<const vstring> options,
                              const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    vstring name;
    int lambda = 0;
    if (!readHpOptions(options, arguments, name, lambda))
        return nullptr;
    if (!checkOutputName(name, nullptr))
        return nullptr;
    FilterSample stretch;
    if (!fitSampleOf(source, vstring(), stretch))
        return nullptr;
    if (stretch.included < 4) {
        setErrorCode(stretch.cut ? errProcedureNeedsContinuousSample : errInsufficientObservations);
        return nullptr;
    }
    // The trend goes straight into the output's storage (the source's own
    // when the output is the source: the solve reads each value before it
    // writes that place), NA outside the stretch.
    series *output = outputSeries(name);
    if (!output)
        return nullptr;
    const std::size_t first = static_cast<std::size_t>(stretch.first);
    const std::size_t count = static_cast<std::size_t>(stretch.included);
    const std::size_t range = std::min(static_cast<std::size_t>(wf->obsCount()),
                                       static_cast<std::size_t>(output->length()));
    double *trend = output->storage();
    hpTrendInto(std::span<const double>(source.storage() + first, count), lambda,
                std::span<double>(trend + first, count));
    std::fill(trend, trend + first, naValue);
    std::fill(trend + first + count, trend + range, naValue);
    output->propagateModified(1);
    std::string text;
    const std::string sourceName = source.nameText().toStdString();
    if (!sourceName.empty())
        text = sourceName + ".";
    text += "hpf(" + std::to_string(lambda) + ") " + output->nameText().toStdString();
    output->addHistoryLine(vstring(asciiLowerCopy(text).c_str()), stretch.smpl.get());
    // The series and its trend as a line graph over the current sample.
    const series *members[2] = {&source, output};
    const vstring names[2] = {source.nameText(), output->nameText()};
    GraphBuilder &builder = graphBuilder();
    const int graph = builder.makeLineGraph(members, names, *wf->currentSample(), -1);
    if (errorPending() || graph < 0)
        return nullptr;
    builder.setGraphType(graph, graphTypeLine);
    return builder.finishGraph(graph).release();
}

} // namespace zolvin
