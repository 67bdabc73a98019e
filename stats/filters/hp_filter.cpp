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
#include "series/series.h"
#include "stats/filters/filter_support.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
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

std::vector<double> hpTrend(std::span<const double> values, double lambda)
{
    // I + lambda D'D is symmetric positive definite: it is factored as
    // L D L' with L unit lower triangular of two bands, without pivoting.
    // Away from the first and last two observations its entries are
    // 1 + 6 lambda, -4 lambda and lambda.
    const int n = static_cast<int>(values.size());
    std::vector<double> x(values.begin(), values.end());
    if (n == 0)
        return x;
    std::vector<double> d(static_cast<std::size_t>(n));
    std::vector<double> l1(static_cast<std::size_t>(n), 0.0);
    std::vector<double> l2(static_cast<std::size_t>(n), 0.0);
    const double interiorDiagonal = 1 + 6 * lambda;
    const double interiorFirst = -4 * lambda;
    for (int i = 0; i < n; ++i) {
        const bool interior = i >= 2 && i + 2 < n;
        double di = interior ? interiorDiagonal : 1 + lambda * penaltyEntry(i, 0, n);
        if (i >= 1)
            di -= l1[i - 1] * l1[i - 1] * d[i - 1];
        if (i >= 2)
            di -= l2[i - 2] * l2[i - 2] * d[i - 2];
        d[i] = di;
        if (i + 1 < n) {
            double e = interior && i + 3 < n ? interiorFirst : lambda * penaltyEntry(i, 1, n);
            if (i >= 1)
                e -= l2[i - 1] * l1[i - 1] * d[i - 1];
            l1[i] = e / di;
        }
        if (i + 2 < n)
            l2[i] = lambda / di;
    }
    for (int i = 1; i < n; ++i)
        x[i] -= l1[i - 1] * x[i - 1] + (i >= 2 ? l2[i - 2] * x[i - 2] : 0.0);
    for (int i = 0; i < n; ++i)
        x[i] /= d[i];
    for (int i = n - 2; i >= 0; --i)
        x[i] -= l1[i] * x[i + 1] + (i + 2 < n ? l2[i] * x[i + 2] : 0.0);
    return x;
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
    const std::size_t range = static_cast<std::size_t>(wf->obsCount());
    const std::vector<double> trend =
        hpTrend(std::span<const double>(source.storage() + stretch.first,
                                        static_cast<std::size_t>(stretch.included)),
                lambda);
    std::vector<double> values(range, naValue);
    std::copy(trend.begin(), trend.end(), values.begin() + stretch.first);
    series *output = storeOutputSeries(name, values);
    if (!output)
        return nullptr;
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
    builder.setGraphType(graph, 16);
    return builder.finishGraph(graph);
}

} // namespace zolvin
