// pool_estimation.cpp: the pooled estimators over stacked cross sections: moments, Cholesky
// solve, within and quasi-demeaning transformations, cross-section and SUR weights, random
// effects by variance components, the statistics and the coefficient covariance.
#include "system/pool_estimation.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimation_results.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "system/pool_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace zolvin {

namespace {

// 1 + ln 2pi, the constant of the normal log likelihood.
constexpr double logLikelihoodConstant = 2.8378770664093453;

// A square matrix, column-major.
struct Square {
    int order = 0;
    std::vector<double> values;
    explicit Square(int n = 0) : order(n), values(static_cast<std::size_t>(n) * n, 0.0) {}
    double &operator()(int row, int column)
    {
        return values[static_cast<std::size_t>(column) * order + row];
    }
    double operator()(int row, int column) const
    {
        return values[static_cast<std::size_t>(column) * order + row];
    }
};

// The factor L of a positive definite matrix (lower part), in place; error 15
// when a pivot falls below the tolerance times its diagonal element.
bool choleskyFactor(Square &a)
{
    const int n = a.order;
    for (int j = 0; j < n; ++j) {
        const double diagonal = a(j, j);
        double d = diagonal;
        for (int p = 0; p < j; ++p)
            d -= a(j, p) * a(j, p);
        if (!(d > choleskyTolerance * std::fabs(diagonal)) || !(d > 0)) {
            setErrorCode(errNearSingular);
            return false;
        }
        const double root = std::sqrt(d);
        a(j, j) = root;
        for (int i = j + 1; i < n; ++i) {
            double s = a(i, j);
            for (int p = 0; p < j; ++p)
                s -= a(i, p) * a(j, p);
            a(i, j) = s / root;
        }
    }
    return true;
}

// Solves L L' x = b in place.
void choleskySolve(const Square &l, std::vector<double> &b)
{
    const int n = l.order;
    for (int i = 0; i < n; ++i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int p = 0; p < i; ++p)
            s -= l(i, p) * b[static_cast<std::size_t>(p)];
        b[static_cast<std::size_t>(i)] = s / l(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int p = i + 1; p < n; ++p)
            s -= l(p, i) * b[static_cast<std::size_t>(p)];
        b[static_cast<std::size_t>(i)] = s / l(i, i);
    }
}

// The inverse of the factored matrix.
Square choleskyInverse(const Square &l)
{
    Square inverse(l.order);
    for (int c = 0; c < l.order; ++c) {
        std::vector<double> e(static_cast<std::size_t>(l.order), 0.0);
        e[static_cast<std::size_t>(c)] = 1.0;
        choleskySolve(l, e);
        for (int r = 0; r < l.order; ++r)
            inverse(r, c) = e[static_cast<std::size_t>(r)];
    }
    return inverse;
}

// The row kernels of one cross section over its own rows, with the column
// count fixed at compile time for the common small models (so that the sums
// stay in registers) and a general form for the rest. The sums run two rows
// at a time: the even rows' in the first lane of a pair of doubles, the odd
// rows' in the second, the two added at the end; the general forms keep the
// same two sums in the same order, so both give the same bits. A row off the
// sample takes part times 0, which asks it to hold a finite value (the
// stacked data hold 0 there, or the values of a lag).
// Columns beyond this take the general form.
constexpr int largestKernelColumns = 6;

// Two rows' values of one column.
using RowPair = double __attribute__((vector_size(16)));

inline RowPair loadPair(const double *p)
{
    RowPair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// A value in both lanes.
inline RowPair pairOf(double value)
{
    return RowPair{value, value};
}
// Lane masks of two rows' flags: 1 where set.
inline RowPair maskPair(bool first, bool second)
{
    static constexpr RowPair masks[4] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}};
    return masks[static_cast<int>(first) | static_cast<int>(second) << 1];
}

// Adds the lower triangle of the products of two rows' values v, times the
// lanes' weights w, to acc (row by row: a·(a+1)/2 + b for b <= a).
template <int C>
inline void addProducts(RowPair *acc, const RowPair *v, RowPair w)
{
    int k = 0;
#pragma GCC unroll 16
    for (int a = 0; a < C; ++a) {
        const RowPair va = v[a] * w;
#pragma GCC unroll 16
        for (int b = 0; b <= a; ++b)
            acc[k++] += va * v[b];
    }
}

// Column sums of the own rows into sums.
template <int C, bool AllOwn>
void sumColumnsOf(const double *const *source, const std::uint8_t *own, int periods, double *sums)
{
    RowPair acc[C] = {};
    const double *x[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        x[c] = source[c];
    int t = 0;
    for (; t + 1 < periods; t += 2) {
        const RowPair m = AllOwn ? pairOf(1.0) : maskPair(own[t] != 0, own[t + 1] != 0);
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            acc[c] += loadPair(x[c] + t) * m;
    }
    if (t < periods && (AllOwn || own[t]))
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            acc[c][0] += x[c][t];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        sums[c] = acc[c][0] + acc[c][1];
}

void sumColumnsAny(int columns, const double *const *source, const std::uint8_t *own, int periods,
                   double *sums)
{
    for (int c = 0; c < columns; ++c) {
        double sum[2] = {};
        for (int t = 0; t < periods; ++t)
            if (own[t])
                sum[t % 2] += source[c][t];
        sums[c] = sum[0] + sum[1];
    }
}

// The lower triangle of the products of (source - shift), each row's times
// its factor squared when factors are given, into block (columns x columns,
// row-major; block[a * columns + b] for b <= a), zeroed first.
template <int C, bool Factors, bool AllOwn>
void sumProductsOf(const double *const *source, const double *shift, const std::uint8_t *own,
                   const double *factors, int periods, double *block)
{
    constexpr int triangle = C * (C + 1) / 2;
    RowPair acc[triangle] = {};
    const double *x[C];
    RowPair sh[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c) {
        x[c] = source[c];
        sh[c] = pairOf(shift[c]);
    }
    int t = 0;
    for (; t + 1 < periods; t += 2) {
        RowPair w = AllOwn ? pairOf(1.0) : maskPair(own[t] != 0, own[t + 1] != 0);
        if (Factors) {
            const RowPair f = loadPair(factors + t);
            w *= f * f;
        }
        RowPair v[C];
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            v[c] = loadPair(x[c] + t) - sh[c];
        addProducts<C>(acc, v, w);
    }
    if (t < periods && (AllOwn || own[t])) {
        const RowPair w = {Factors ? factors[t] * factors[t] : 1.0, 0.0};
        RowPair v[C];
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            v[c] = RowPair{x[c][t], 0.0} - sh[c];
        addProducts<C>(acc, v, w);
    }
    int k = 0;
    for (int a = 0; a < C; ++a)
        for (int b = 0; b < C; ++b) {
            block[a * C + b] = b <= a ? acc[k][0] + acc[k][1] : 0.0;
            k += b <= a;
        }
}

void sumProductsAny(int columns, const double *const *source, const double *shift,
                    const std::uint8_t *own, const double *factors, int periods, double *block)
{
    std::vector<double> value(static_cast<std::size_t>(columns));
    std::vector<double> odd(static_cast<std::size_t>(columns) * columns, 0.0);
    std::fill(block, block + columns * columns, 0.0);
    for (int t = 0; t < periods; ++t) {
        if (!own[t])
            continue;
        const double f2 = factors ? factors[t] * factors[t] : 1.0;
        for (int c = 0; c < columns; ++c)
            value[static_cast<std::size_t>(c)] = source[c][t] - shift[c];
        double *lane = t % 2 ? odd.data() : block;
        for (int a = 0; a < columns; ++a) {
            const double va = value[static_cast<std::size_t>(a)] * f2;
            double *line = lane + a * columns;
            for (int b = 0; b <= a; ++b)
                line[b] += va * value[static_cast<std::size_t>(b)];
        }
    }
    for (int a = 0; a < columns; ++a)
        for (int b = 0; b <= a; ++b)
            block[a * columns + b] += odd[static_cast<std::size_t>(a * columns + b)];
}

// The lower triangle of the products of the differences of consecutive own
// rows into block, as sumProducts, and the count of those differences (the
// first lane those ending at an odd row).
template <int C, bool AllOwn>
void sumDifferenceProductsOf(const double *const *source, const std::uint8_t *own, int periods,
                             double *block, int &pairs)
{
    constexpr int triangle = C * (C + 1) / 2;
    RowPair acc[triangle] = {};
    const double *x[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        x[c] = source[c];
    int count = 0;
    int t = 1;
    for (; t + 1 < periods; t += 2) {
        const bool first = AllOwn || (own[t] && own[t - 1]);
        const bool second = AllOwn || (own[t + 1] && own[t]);
        count += first + second;
        RowPair v[C];
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            v[c] = loadPair(x[c] + t) - loadPair(x[c] + t - 1);
        addProducts<C>(acc, v, maskPair(first, second));
    }
    if (t < periods && (AllOwn || (own[t] && own[t - 1]))) {
        ++count;
        RowPair v[C];
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            v[c] = RowPair{x[c][t] - x[c][t - 1], 0.0};
        addProducts<C>(acc, v, RowPair{1.0, 0.0});
    }
    int k = 0;
    for (int a = 0; a < C; ++a)
        for (int b = 0; b < C; ++b) {
            block[a * C + b] = b <= a ? acc[k][0] + acc[k][1] : 0.0;
            k += b <= a;
        }
    pairs = count;
}

void sumDifferenceProductsAny(int columns, const double *const *source, const std::uint8_t *own,
                              int periods, double *block, int &pairs)
{
    std::vector<double> value(static_cast<std::size_t>(columns));
    std::vector<double> even(static_cast<std::size_t>(columns) * columns, 0.0);
    std::fill(block, block + columns * columns, 0.0);
    pairs = 0;
    for (int t = 1; t < periods; ++t) {
        if (!own[t] || !own[t - 1])
            continue;
        ++pairs;
        for (int c = 0; c < columns; ++c)
            value[static_cast<std::size_t>(c)] = source[c][t] - source[c][t - 1];
        double *lane = t % 2 ? block : even.data();
        for (int a = 0; a < columns; ++a) {
            double *line = lane + a * columns;
            for (int b = 0; b <= a; ++b)
                line[b] += value[static_cast<std::size_t>(a)] * value[static_cast<std::size_t>(b)];
        }
    }
    for (int a = 0; a < columns; ++a)
        for (int b = 0; b <= a; ++b)
            block[a * columns + b] += even[static_cast<std::size_t>(a * columns + b)];
}

// out := -(constant + sum of b (source - shift)) on own rows, 0 elsewhere
// (b of column 0 is -1, so this is y less the fit).
template <int C>
void fitResiduals(const double *const *source, const double *shift, const double *b,
                  double constant, const std::uint8_t *own, int periods, double *out)
{
    // Local copies: the writes below cannot then be taken to change them.
    const double *x[C];
    double sh[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c) {
        x[c] = source[c];
        sh[c] = shift[c];
    }
    double bb[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        bb[c] = b[c];
    for (int t = 0; t < periods; ++t) {
        double fitted = constant;
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c)
            fitted += bb[c] * (x[c][t] - sh[c]);
        out[t] = own[t] ? -fitted : 0.0;
    }
}

void fitResidualsAny(int columns, const double *const *source, const double *shift, const double *b,
                     double constant, const std::uint8_t *own, int periods, double *out)
{
    for (int t = 0; t < periods; ++t) {
        double fitted = constant;
        for (int c = 0; c < columns; ++c)
            fitted += b[c] * (source[c][t] - shift[c]);
        out[t] = own[t] ? -fitted : 0.0;
    }
}

// Every row own: the kernels then need no flags (the same sums).
bool allOwn(const std::uint8_t *own, int periods)
{
    return periods == 0 || std::memchr(own, 0, static_cast<std::size_t>(periods)) == nullptr;
}

template <int C>
void sumColumns(const double *const *source, const std::uint8_t *own, int periods, double *sums)
{
    if (allOwn(own, periods))
        sumColumnsOf<C, true>(source, own, periods, sums);
    else
        sumColumnsOf<C, false>(source, own, periods, sums);
}

template <int C, bool Factors>
void sumProducts(const double *const *source, const double *shift, const std::uint8_t *own,
                 const double *factors, int periods, double *block)
{
    if (allOwn(own, periods))
        sumProductsOf<C, Factors, true>(source, shift, own, factors, periods, block);
    else
        sumProductsOf<C, Factors, false>(source, shift, own, factors, periods, block);
}

template <int C>
void sumDifferenceProducts(const double *const *source, const std::uint8_t *own, int periods,
                           double *block, int &pairs)
{
    if (allOwn(own, periods))
        sumDifferenceProductsOf<C, true>(source, own, periods, block, pairs);
    else
        sumDifferenceProductsOf<C, false>(source, own, periods, block, pairs);
}

template <int... C>
void sumColumnsFor(std::integer_sequence<int, C...>, int columns, const double *const *source,
                   const std::uint8_t *own, int periods, double *sums)
{
    if (!((columns == C + 1 ? (sumColumns<C + 1>(source, own, periods, sums), true) : false) ||
          ...))
        sumColumnsAny(columns, source, own, periods, sums);
}

template <int... C>
void sumProductsFor(std::integer_sequence<int, C...>, int columns, const double *const *source,
                    const double *shift, const std::uint8_t *own, const double *factors,
                    int periods, double *block)
{
    const auto one = [&](auto fixed) {
        constexpr int count = decltype(fixed)::value;
        if (factors)
            sumProducts<count, true>(source, shift, own, factors, periods, block);
        else
            sumProducts<count, false>(source, shift, own, nullptr, periods, block);
        return true;
    };
    if (!((columns == C + 1 ? one(std::integral_constant<int, C + 1>{}) : false) || ...))
        sumProductsAny(columns, source, shift, own, factors, periods, block);
}

template <int... C>
void sumDifferenceProductsFor(std::integer_sequence<int, C...>, int columns,
                              const double *const *source, const std::uint8_t *own, int periods,
                              double *block, int &pairs)
{
    if (!((columns == C + 1
               ? (sumDifferenceProducts<C + 1>(source, own, periods, block, pairs), true)
               : false) ||
          ...))
        sumDifferenceProductsAny(columns, source, own, periods, block, pairs);
}

template <int... C>
void fitResidualsFor(std::integer_sequence<int, C...>, int columns, const double *const *source,
                     const double *shift, const double *b, double constant, const std::uint8_t *own,
                     int periods, double *out)
{
    if (!((columns == C + 1
               ? (fitResiduals<C + 1>(source, shift, b, constant, own, periods, out), true)
               : false) ||
          ...))
        fitResidualsAny(columns, source, shift, b, constant, own, periods, out);
}

constexpr auto kernelSizes = std::make_integer_sequence<int, largestKernelColumns>{};

// The least share of its sum of magnitudes a sum of squared residuals taken
// from moments may keep: below it the residuals themselves are summed (the
// moments' rounding, some 1e-13 of the magnitudes, would then show beyond
// the ninth digit).
constexpr double momentCancellation = 1e-4;

// The running sums of the summary statistics over the cross sections' own
// rows, in row order: of the squared residuals, the dependent variable and
// its squares, each weighted, and the squared differences of consecutive
// residuals with their count plus one.
struct StatisticSums {
    double ssr = 0;
    double sy = 0;
    double syy = 0;
    double dw = 0;
    int dwCount = 1;
};

// Adds one cross section's rows, with the weight b, to the sums; returns the
// sum of its unweighted squared residuals. The sums run in locals, so that
// they stay in registers.
double addStatisticSums(StatisticSums &sums, const double *e, const double *y,
                        const std::uint8_t *own, int periods, double b)
{
    double ssr = sums.ssr, sy = sums.sy, syy = sums.syy, dw = sums.dw, squares = 0;
    int dwCount = sums.dwCount;
    for (int t = 0; t < periods; ++t) {
        if (!own[t])
            continue;
        const double be = b * e[t];
        const double by = b * y[t];
        ssr += be * be;
        sy += by;
        syy += by * by;
        squares += e[t] * e[t];
        if (t > 0 && own[t - 1]) {
            const double diff = be - b * e[t - 1];
            dw += diff * diff;
            ++dwCount;
        }
    }
    sums = {ssr, sy, syy, dw, dwCount};
    return squares;
}

// One estimation over the data: the work columns, the coefficients, the
// weights and the residuals, with the pieces of the estimation routine.
class PoolRun {
public:
    PoolRun(const PoolData &data, const PoolSettings &settings)
        : d_(data), s_(settings), k_(data.coefficientCount()),
          bigK_(k_ + data.arCoefficientCount()), columnsInUse_(data.m + data.o), activeK_(k_),
          work_()
    {
        coefficients_.assign(static_cast<std::size_t>(bigK_ + d_.n), 0.0);
        if (d_.means.size() == static_cast<std::size_t>(d_.m + d_.o) * d_.n) {
            means_ = d_.means;
            meansReady_ = true;
            storedMoments_ =
                d_.withinMoments.size() == static_cast<std::size_t>(d_.withinMomentCount()) * d_.n;
        }
        // The residual buffers of the thread's last estimation, handed back
        // by the destructor: fresh pages cost more than the arithmetic.
        residualBuffers_[0].swap(keptResiduals(0));
        residualBuffers_[1].swap(keptResiduals(1));
    }
    ~PoolRun()
    {
        residualBuffers_[0].swap(keptResiduals(0));
        residualBuffers_[1].swap(keptResiduals(1));
    }
    PoolRun(const PoolRun &) = delete;
    PoolRun &operator=(const PoolRun &) = delete;

    bool run(PoolEstimates &out);

private:
    // The variable of column c for cross section i (0 the dependent; the
    // AR columns of the Gauss-Newton data after the specific ones).
    int variableOf(int column, int i) const
    {
        if (column < d_.m)
            return column;
        if (column < d_.m + d_.o)
            return d_.m + (column - d_.m) * d_.n + i;
        const int a = column - d_.m - d_.o;
        const int q = static_cast<int>(d_.arLags.size());
        return k_ + 1 + (d_.arSpecific ? i * q : 0) + a;
    }
    // The AR coefficient of lag index a for cross section i.
    double rho(int a, int i) const
    {
        return coefficients_[static_cast<std::size_t>(variableOf(d_.m + d_.o + a, i) - 1)];
    }
    // The residual y - x b of a row from the data, less the cross section's
    // effect when asked.
    double structuralResidual(std::int64_t row, bool withEffects) const;
    // The sum of rho times the lagged structural residuals of an own row.
    double laggedResidualSum(std::int64_t row, bool withEffects) const;
    // The Gauss-Newton data at the current coefficients into the work
    // columns (m + o + q of them).
    void buildARRegression();
    double mean(int i, int column) const
    {
        return means_[static_cast<std::size_t>(column) * d_.n + i];
    }
    // The means of the data, in one pass of their own unless the first
    // moments of transformed data have taken them already.
    void ensureMeans() const
    {
        if (!meansReady_)
            computeMeans();
    }
    void computeMeans() const;
    // The means of cross section i's columns from their rows, into means_.
    void crossSectionMeans(int i, const double *const *source) const;
    // work := data less factor times the cross-section means.
    void demean(double factor);
    // The within transformation of the Gauss-Newton data in place; their
    // cross-section means, before it, kept in workMeans_.
    void demeanWork();
    // The augmented moments of the work columns over the variables kept
    // (skip: a variable left out, or -1), weighted by w_i^2 and by the row
    // factors squared when given.
    Square moments(int skip, const std::vector<double> *rowFactors) const;
    Square surMoments() const;
    // Solves the augmented moments: coefficients of the kept variables into
    // the coefficient vector (a skipped one keeps 0); the inverse of the
    // regressor block into inverse when asked. False with error 15.
    bool solve(const Square &m, int skip, Square *inverse);
    // The fixed effects from the means; with AR terms, the effects moved by
    // the mean of the Gauss-Newton dependent column over 1 - sum of rho.
    void computeEffects();
    // Residuals by row: from the data with effects (mode 0) or the work
    // columns (mode 1); 0 outside own rows.
    // The same into a buffer kept for reuse: 0 (first residuals) or 1.
    const std::vector<double> &residuals(bool fromWork, bool withEffects, int buffer) const;
    // Cross section i's residuals, as residuals() writes them, into out (T'
    // values).
    void crossSectionResiduals(int i, bool fromWork, bool withEffects, double *out) const;
    void computeWeights();
    // The summary statistics of the residuals into stats.
    void computeStatistics(std::vector<double> &stats, const std::vector<double> &e,
                           bool weightsApply, bool full) const;
    // The same of the residuals from the data, with the effects when asked,
    // each cross section's taken while its statistics are summed, so that
    // none are written in full.
    void fittedStatistics(std::vector<double> &stats, bool withEffects) const;
    // The statistics from the sums addSums(sums, variance) adds (and the
    // variances of the cross sections it writes); whole: the residuals, for
    // the SUR log likelihood (null without SUR).
    template <class Sums>
    void statistics(std::vector<double> &stats, const Sums &addSums,
                    const std::vector<double> *whole, bool weightsApply, bool full) const;
    // The sums of the residuals of each cross section, which residualsOf(i)
    // gives (a pointer to its T' values, 0 off its own rows).
    template <class Residuals>
    void addResidualSums(const Residuals &residualsOf, bool weightsApply, StatisticSums &sums,
                         std::vector<double> &variance) const;
    // The same of the residuals with the fixed effects, unweighted, from the
    // stacking's within and difference moments: false where the fit leaves
    // too little of their sums of squares for the digits wanted.
    bool addMomentSums(StatisticSums &sums, std::vector<double> &variance) const;
    // Sigma_ij = sum e_i e_j / max(n_i, n_j) over common periods.
    Square residualCrossProducts(const std::vector<double> &e) const;
    double crossSectionWeight(int i) const
    {
        return weights_.empty() ? 1.0 : weights_[static_cast<std::size_t>(i)];
    }

    const PoolData &d_;
    const PoolSettings &s_;
    int k_;                    // regression coefficients
    int bigK_;                 // with the AR coefficients
    int columnsInUse_;         // work columns: m + o, plus q with AR terms
    int activeK_;              // coefficients solved for: k, then K in the loop
    bool gaussNewton_ = false; // solutions are steps added to the coefficients
    std::vector<double> work_; // the transformed columns, as data.columns; empty:
                               // the data themselves
    // Cross section i's rows of work column c.
    const double *workRows(int c, int i) const
    {
        if (work_.empty())
            return d_.rowsOf(c, i);
        return work_.data() + c * d_.rows() + static_cast<std::int64_t>(i) * d_.periods;
    }
    // The work value of column c at a row of cross section i: the Gauss-Newton
    // data when built, else the data less the factor times the means.
    double workValue(int c, std::int64_t row, int i) const
    {
        if (!work_.empty())
            return work_[static_cast<std::size_t>(c * d_.rows() + row)];
        const double value = d_.rowsOf(c, i)[row - static_cast<std::int64_t>(i) * d_.periods];
        return value - (demeanFactor_ != 0 ? demeanFactor_ * mean(i, c) : 0.0);
    }
    mutable std::array<std::vector<double>, 2> residualBuffers_; // see residuals
    static std::vector<double> &keptResiduals(int buffer)
    {
        static thread_local std::array<std::vector<double>, 2> kept;
        return kept[static_cast<std::size_t>(buffer)];
    }
    double demeanFactor_ = 0;           // the share of the cross-section means taken off the data
    mutable std::vector<double> means_; // (m + o) x n own-sample means of the data
    mutable bool meansReady_ = false;
    mutable std::vector<double> columnScratch_; // column sums of one cross section
    bool storedMoments_ = false;                // the data's within moments go with means_
    // Per cross section in residuals: its coefficients, columns and shifts,
    // and its residuals in fittedStatistics.
    mutable std::vector<double> rowCoefficients_;
    mutable std::vector<const double *> rowSources_;
    mutable std::vector<double> rowShifts_;
    mutable std::vector<double> rowResiduals_;
    std::vector<double> workMeans_;    // columnsInUse_ x n means of the Gauss-Newton data
    std::vector<double> coefficients_; // k, then n effects
    std::vector<double> weights_;      // cross-section weights; empty before the first
    Square surInverse_;                // SUR: the inverse residual covariance
    bool surWeighted_ = false;
};

void PoolRun::crossSectionMeans(int i, const double *const *source) const
{
    const int columns = d_.m + d_.o;
    const std::int64_t start = static_cast<std::int64_t>(i) * d_.periods;
    const std::uint8_t *own = d_.own.data() + start;
    const int count = d_.counts[static_cast<std::size_t>(i)];
    std::vector<double> &sums = columnScratch_;
    sums.resize(static_cast<std::size_t>(columns));
    sumColumnsFor(kernelSizes, columns, source, own, d_.periods, sums.data());
    for (int c = 0; c < columns; ++c)
        means_[static_cast<std::size_t>(c) * d_.n + i] =
            count > 0 ? sums[static_cast<std::size_t>(c)] / count : 0.0;
}

void PoolRun::computeMeans() const
{
    const int columns = d_.m + d_.o;
    means_.assign(static_cast<std::size_t>(columns) * d_.n, 0.0);
    std::vector<const double *> source(static_cast<std::size_t>(columns));
    for (int i = 0; i < d_.n; ++i) {
        for (int c = 0; c < columns; ++c)
            source[static_cast<std::size_t>(c)] = d_.rowsOf(c, i);
        crossSectionMeans(i, source.data());
    }
    meansReady_ = true;
}

void PoolRun::demean(double factor)
{
    // The transformation is applied as the values are read (workValue), so
    // that no second copy of the stacked data is made.
    work_.clear();
    demeanFactor_ = factor;
}

Square PoolRun::moments(int skip, const std::vector<double> *rowFactors) const
{
    const int order = activeK_ + 1;
    Square m(order);
    const int columns = columnsInUse_;
    // Each cross section's products are summed apart over its rows (its
    // variables are fixed), then added in at their variables.
    std::vector<int> vars(static_cast<std::size_t>(columns));
    std::vector<double> block(static_cast<std::size_t>(columns * columns));
    std::vector<const double *> source(static_cast<std::size_t>(columns));
    std::vector<double> shift(static_cast<std::size_t>(columns));
    // The first moments of transformed data take the means on the way, each
    // cross section's while its rows are at hand.
    const bool transformed = work_.empty() && demeanFactor_ != 0;
    const bool takeMeans = transformed && !meansReady_;
    if (takeMeans)
        means_.assign(static_cast<std::size_t>(d_.m + d_.o) * d_.n, 0.0);
    // The within moments the stacking took are these sums.
    const bool stored = storedMoments_ && transformed && demeanFactor_ == 1.0 && !rowFactors &&
                        columns == d_.m + d_.o;
    for (int i = 0; i < d_.n; ++i) {
        const std::int64_t start = static_cast<std::int64_t>(i) * d_.periods;
        const double weight = crossSectionWeight(i);
        for (int c = 0; c < columns; ++c) {
            vars[static_cast<std::size_t>(c)] = variableOf(c, i);
            source[static_cast<std::size_t>(c)] = workRows(c, i);
        }
        if (takeMeans)
            crossSectionMeans(i, source.data());
        for (int c = 0; c < columns; ++c)
            shift[static_cast<std::size_t>(c)] = transformed ? demeanFactor_ * mean(i, c) : 0.0;
        const std::uint8_t *own = d_.own.data() + start;
        const double *factors = rowFactors ? rowFactors->data() + start : nullptr;
        if (stored) {
            const double *triangle =
                d_.withinMoments.data() + static_cast<std::size_t>(i) * d_.withinMomentCount();
            for (int a = 0; a < columns; ++a)
                for (int b = 0; b <= a; ++b)
                    block[static_cast<std::size_t>(a * columns + b)] = *triangle++;
        } else {
            sumProductsFor(kernelSizes, columns, source.data(), shift.data(), own, factors,
                           d_.periods, block.data());
        }
        const double w2 = weight * weight;
        for (int a = 0; a < columns; ++a)
            for (int b = 0; b <= a; ++b) {
                const double sum = w2 * block[static_cast<std::size_t>(a * columns + b)];
                // Sums of two common columns are added only when not zero.
                if (sum != 0)
                    m(vars[static_cast<std::size_t>(a)], vars[static_cast<std::size_t>(b)]) += sum;
            }
    }
    // Specific variables come after the common ones, so a row's products
    // land in either triangle: fold them into one symmetric matrix.
    for (int a = 0; a < order; ++a)
        for (int b = a + 1; b < order; ++b) {
            const double sum = m(a, b) + m(b, a);
            m(a, b) = sum;
            m(b, a) = sum;
        }
    if (skip >= 0)
        for (int a = 0; a < order; ++a) {
            m(a, skip) = 0;
            m(skip, a) = 0;
        }
    if (takeMeans)
        meansReady_ = true;
    return m;
}

Square PoolRun::surMoments() const
{
    ensureMeans();
    const int order = activeK_ + 1;
    Square m(order);
    const int columns = columnsInUse_;
    const int n = d_.n;
    for (int t = 0; t < d_.periods; ++t) {
        if (t % 500 == 0 && pumpAndCheckBreak() != 0)
            return m;
        for (int i = 0; i < n; ++i) {
            const std::int64_t ri = static_cast<std::int64_t>(i) * d_.periods + t;
            if (!d_.own[static_cast<std::size_t>(ri)])
                continue;
            for (int j = 0; j < n; ++j) {
                const std::int64_t rj = static_cast<std::int64_t>(j) * d_.periods + t;
                if (!d_.own[static_cast<std::size_t>(rj)])
                    continue;
                const double w = surInverse_(i, j);
                for (int a = 0; a < columns; ++a) {
                    const double va = workValue(a, ri, i) * w;
                    if (va == 0)
                        continue;
                    const int varA = variableOf(a, i);
                    for (int b = 0; b < columns; ++b)
                        m(varA, variableOf(b, j)) += va * workValue(b, rj, j);
                }
            }
        }
    }
    return m;
}

bool PoolRun::solve(const Square &m, int skip, Square *inverse)
{
    std::vector<int> kept;
    for (int v = 1; v <= activeK_; ++v)
        if (v != skip)
            kept.push_back(v);
    const int order = static_cast<int>(kept.size());
    Square a(order);
    std::vector<double> b(static_cast<std::size_t>(order));
    for (int r = 0; r < order; ++r) {
        b[static_cast<std::size_t>(r)] = m(kept[static_cast<std::size_t>(r)], 0);
        for (int c = 0; c < order; ++c)
            a(r, c) = m(kept[static_cast<std::size_t>(r)], kept[static_cast<std::size_t>(c)]);
    }
    if (!choleskyFactor(a))
        return false;
    choleskySolve(a, b);
    if (!gaussNewton_)
        for (int v = 1; v <= bigK_; ++v)
            coefficients_[static_cast<std::size_t>(v - 1)] = 0;
    for (int r = 0; r < order; ++r)
        coefficients_[static_cast<std::size_t>(kept[static_cast<std::size_t>(r)] - 1)] +=
            b[static_cast<std::size_t>(r)];
    if (inverse)
        *inverse = choleskyInverse(a);
    return true;
}

void PoolRun::computeEffects()
{
    ensureMeans();
    if (gaussNewton_) {
        const int q = static_cast<int>(d_.arLags.size());
        for (int i = 0; i < d_.n; ++i) {
            double sum = 0;
            for (int a = 0; a < q; ++a)
                sum += rho(a, i);
            const double shift = workMeans_[static_cast<std::size_t>(i)];
            if (d_.counts[static_cast<std::size_t>(i)] > 0 && sum != 1)
                coefficients_[static_cast<std::size_t>(bigK_ + i)] += shift / (1 - sum);
        }
        return;
    }
    for (int i = 0; i < d_.n; ++i) {
        double effect = mean(i, 0);
        for (int c = 1; c < d_.m + d_.o; ++c)
            effect -= coefficients_[static_cast<std::size_t>(variableOf(c, i) - 1)] * mean(i, c);
        coefficients_[static_cast<std::size_t>(bigK_ + i)] = effect;
    }
}

const std::vector<double> &PoolRun::residuals(bool fromWork, bool withEffects, int buffer) const
{
    const std::int64_t rows = d_.rows();
    // The buffers are written in full each time.
    std::vector<double> &e = residualBuffers_[static_cast<std::size_t>(buffer)];
    e.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < d_.n; ++i)
        crossSectionResiduals(i, fromWork, withEffects,
                              e.data() + static_cast<std::int64_t>(i) * d_.periods);
    return e;
}

void PoolRun::crossSectionResiduals(int i, bool fromWork, bool withEffects, double *out) const
{
    const int columns = d_.m + d_.o;
    const bool ar = !fromWork && !d_.arLags.empty();
    // Its coefficients and its columns' rows.
    std::vector<double> &b = rowCoefficients_;
    std::vector<const double *> &source = rowSources_;
    std::vector<double> &shift = rowShifts_;
    b.resize(static_cast<std::size_t>(columns));
    source.resize(static_cast<std::size_t>(columns));
    shift.resize(static_cast<std::size_t>(columns));
    const bool transformed = fromWork && work_.empty() && demeanFactor_ != 0;
    if (transformed)
        ensureMeans();
    const std::int64_t start = static_cast<std::int64_t>(i) * d_.periods;
    const double constant = withEffects ? coefficients_[static_cast<std::size_t>(bigK_ + i)] : 0.0;
    for (int c = 0; c < columns; ++c) {
        const auto at = static_cast<std::size_t>(c);
        b[at] = c == 0 ? -1.0 : coefficients_[static_cast<std::size_t>(variableOf(c, i) - 1)];
        source[at] = fromWork ? workRows(c, i) : d_.rowsOf(c, i);
        shift[at] = transformed ? demeanFactor_ * mean(i, c) : 0.0;
    }
    const std::uint8_t *own = d_.own.data() + start;
    fitResidualsFor(kernelSizes, columns, source.data(), shift.data(), b.data(), constant, own,
                    d_.periods, out);
    // With AR terms the residuals of the series are the innovations.
    if (ar)
        for (int t = 0; t < d_.periods; ++t)
            if (own[t])
                out[t] -= laggedResidualSum(start + t, withEffects);
}

double PoolRun::structuralResidual(std::int64_t row, bool withEffects) const
{
    const int i = static_cast<int>(row / d_.periods);
    double r = d_.at(0, row);
    if (withEffects)
        r -= coefficients_[static_cast<std::size_t>(bigK_ + i)];
    for (int c = 1; c < d_.m + d_.o; ++c)
        r -= coefficients_[static_cast<std::size_t>(variableOf(c, i) - 1)] * d_.at(c, row);
    return r;
}

double PoolRun::laggedResidualSum(std::int64_t row, bool withEffects) const
{
    const int i = static_cast<int>(row / d_.periods);
    double sum = 0;
    for (int a = 0; a < static_cast<int>(d_.arLags.size()); ++a)
        sum += rho(a, i) * structuralResidual(d_.lagRow(a, row), withEffects);
    return sum;
}

void PoolRun::buildARRegression()
{
    const int q = static_cast<int>(d_.arLags.size());
    const int base = d_.m + d_.o;
    const bool fixed = s_.effects == poolEffectsFixed;
    columnsInUse_ = base + q;
    const std::int64_t rows = d_.rows();
    work_.assign(static_cast<std::size_t>(columnsInUse_ * rows), 0.0);
    for (std::int64_t row = 0; row < rows; ++row) {
        if (!d_.own[static_cast<std::size_t>(row)])
            continue;
        const int i = static_cast<int>(row / d_.periods);
        double epsilon = structuralResidual(row, fixed);
        for (int a = 0; a < q; ++a) {
            const std::int64_t lagRow = d_.lagRow(a, row);
            const double lagged = structuralResidual(lagRow, fixed);
            epsilon -= rho(a, i) * lagged;
            work_[static_cast<std::size_t>((base + a) * rows + row)] = lagged;
        }
        work_[static_cast<std::size_t>(row)] = epsilon;
        for (int c = 1; c < base; ++c) {
            double x = d_.at(c, row);
            for (int a = 0; a < q; ++a)
                x -= rho(a, i) * d_.at(c, d_.lagRow(a, row));
            work_[static_cast<std::size_t>(c * rows + row)] = x;
        }
    }
    gaussNewton_ = true;
    activeK_ = bigK_;
    demeanFactor_ = 0;
}

void PoolRun::demeanWork()
{
    const int columns = columnsInUse_;
    const std::int64_t rows = d_.rows();
    workMeans_.assign(static_cast<std::size_t>(columns) * d_.n, 0.0);
    for (int i = 0; i < d_.n; ++i) {
        const int count = d_.counts[static_cast<std::size_t>(i)];
        if (count == 0)
            continue;
        const std::int64_t start = static_cast<std::int64_t>(i) * d_.periods;
        const std::uint8_t *own = d_.own.data() + start;
        for (int c = 0; c < columns; ++c) {
            double *column = work_.data() + c * rows + start;
            double sum = 0;
            for (int t = 0; t < d_.periods; ++t)
                if (own[t])
                    sum += column[t];
            const double mean = sum / count;
            workMeans_[static_cast<std::size_t>(c) * d_.n + i] = mean;
            for (int t = 0; t < d_.periods; ++t)
                if (own[t])
                    column[t] -= mean;
        }
    }
}

Square PoolRun::residualCrossProducts(const std::vector<double> &e) const
{
    Square sigma(d_.n);
    for (int i = 0; i < d_.n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = 0;
            for (int t = 0; t < d_.periods; ++t) {
                const std::int64_t ri = static_cast<std::int64_t>(i) * d_.periods + t;
                const std::int64_t rj = static_cast<std::int64_t>(j) * d_.periods + t;
                if (d_.own[static_cast<std::size_t>(ri)] && d_.own[static_cast<std::size_t>(rj)])
                    sum += e[static_cast<std::size_t>(ri)] * e[static_cast<std::size_t>(rj)];
            }
            const int divisor = std::max(d_.counts[static_cast<std::size_t>(i)],
                                         d_.counts[static_cast<std::size_t>(j)]);
            const double value = divisor > 0 ? sum / divisor : naValue;
            sigma(i, j) = value;
            sigma(j, i) = value;
        }
    return sigma;
}

void PoolRun::computeWeights()
{
    const bool fixed = s_.effects == poolEffectsFixed;
    const std::vector<double> &e = residuals(false, fixed, 1);
    if (s_.weightingKind == poolWeightingCrossSection) {
        std::vector<double> ssr(static_cast<std::size_t>(d_.n), 0.0);
        double total = 0;
        for (std::int64_t row = 0; row < d_.rows(); ++row) {
            const double r = e[static_cast<std::size_t>(row)];
            ssr[static_cast<std::size_t>(row / d_.periods)] += r * r;
            total += r * r;
        }
        const double s2 = total / d_.observationCount();
        weights_.assign(static_cast<std::size_t>(d_.n), 1.0);
        for (int i = 0; i < d_.n; ++i) {
            const int count = d_.counts[static_cast<std::size_t>(i)];
            if (count == 0)
                continue;
            const double si2 = ssr[static_cast<std::size_t>(i)] / count;
            if (si2 != 0)
                weights_[static_cast<std::size_t>(i)] = std::sqrt(s2 / si2);
        }
        return;
    }
    Square sigma = residualCrossProducts(e);
    if (!choleskyFactor(sigma))
        return;
    surInverse_ = choleskyInverse(sigma);
    surWeighted_ = true;
}

void PoolRun::computeStatistics(std::vector<double> &stats, const std::vector<double> &e,
                                bool weightsApply, bool full) const
{
    const auto residualsOf = [&](int i) {
        return e.data() + static_cast<std::int64_t>(i) * d_.periods;
    };
    statistics(
        stats,
        [&](StatisticSums &sums, std::vector<double> &variance) {
            addResidualSums(residualsOf, weightsApply, sums, variance);
        },
        &e, weightsApply, full);
}

void PoolRun::fittedStatistics(std::vector<double> &stats, bool withEffects) const
{
    // With the fixed effects the stacking's moments give the sums, unless
    // too few digits would be left.
    if (withEffects && storedMoments_ && weights_.empty() &&
        d_.differenceMoments.size() == d_.withinMoments.size() &&
        d_.differenceCounts.size() == static_cast<std::size_t>(d_.n)) {
        bool enough = false;
        statistics(
            stats,
            [&](StatisticSums &sums, std::vector<double> &variance) {
                enough = addMomentSums(sums, variance);
            },
            nullptr, true, true);
        if (enough)
            return;
    }
    rowResiduals_.resize(static_cast<std::size_t>(d_.periods));
    const auto residualsOf = [&](int i) {
        crossSectionResiduals(i, false, withEffects, rowResiduals_.data());
        return static_cast<const double *>(rowResiduals_.data());
    };
    statistics(
        stats,
        [&](StatisticSums &sums, std::vector<double> &variance) {
            addResidualSums(residualsOf, true, sums, variance);
        },
        nullptr, true, true);
}

template <class Residuals>
void PoolRun::addResidualSums(const Residuals &residualsOf, bool weightsApply, StatisticSums &sums,
                              std::vector<double> &variance) const
{
    for (int i = 0; i < d_.n; ++i) {
        const std::int64_t start = static_cast<std::int64_t>(i) * d_.periods;
        const double b = weightsApply ? crossSectionWeight(i) : 1.0;
        const double squares = addStatisticSums(sums, residualsOf(i), d_.rowsOf(0, i),
                                                d_.own.data() + start, d_.periods, b);
        const int count = d_.counts[static_cast<std::size_t>(i)];
        if (count > 0)
            variance[static_cast<std::size_t>(i)] = squares / count;
    }
}

bool PoolRun::addMomentSums(StatisticSums &sums, std::vector<double> &variance) const
{
    const int columns = d_.m + d_.o;
    const int size = d_.withinMomentCount();
    std::vector<double> &v = rowCoefficients_;
    v.resize(static_cast<std::size_t>(columns));
    // The quadratic form of a block in v, and its sum of magnitudes.
    const auto form = [&](const double *block, double &scale) {
        double sum = 0;
        for (int a = 0; a < columns; ++a)
            for (int b = 0; b <= a; ++b) {
                const double term = (a == b ? 1.0 : 2.0) * v[static_cast<std::size_t>(a)] *
                                    block[a * (a + 1) / 2 + b] * v[static_cast<std::size_t>(b)];
                sum += term;
                scale += std::fabs(term);
            }
        return sum;
    };
    double ssrScale = 0, dwScale = 0;
    for (int i = 0; i < d_.n; ++i) {
        v[0] = 1.0;
        for (int c = 1; c < columns; ++c)
            v[static_cast<std::size_t>(c)] =
                -coefficients_[static_cast<std::size_t>(variableOf(c, i) - 1)];
        const double *within = d_.withinMoments.data() + static_cast<std::size_t>(i) * size;
        const double squares = form(within, ssrScale);
        sums.ssr += squares;
        sums.dw += form(d_.differenceMoments.data() + static_cast<std::size_t>(i) * size, dwScale);
        sums.dwCount += d_.differenceCounts[static_cast<std::size_t>(i)];
        const int count = d_.counts[static_cast<std::size_t>(i)];
        const double m = mean(i, 0);
        sums.sy += count * m;
        sums.syy += within[0] + count * m * m;
        if (count > 0)
            variance[static_cast<std::size_t>(i)] = squares / count;
    }
    // Where the fit leaves little of the sums of squares, the forms lose
    // the digits the moments' rounding takes: those take the residuals.
    return sums.ssr >= momentCancellation * ssrScale && sums.dw >= momentCancellation * dwScale;
}

template <class Sums>
void PoolRun::statistics(std::vector<double> &stats, const Sums &addSums,
                         const std::vector<double> *whole, bool weightsApply, bool full) const
{
    stats.assign(summaryFixedCount, naValue);
    const int n = d_.n;
    const int bigN = d_.observationCount();
    const int kTilde = bigK_ + (s_.effects == poolEffectsFixed ? n : 0);
    stats[15] = kTilde;
    stats[16] = bigN;
    const bool sur = weightsApply && surWeighted_;
    const double df = bigN - kTilde;
    StatisticSums sums;
    // The variances of the cross sections, for the log likelihood: the
    // diagonal of the residual cross products.
    std::vector<double> variance(static_cast<std::size_t>(n), naValue);
    if (!sur) {
        addSums(sums, variance);
        const double ssr = sums.ssr, sy = sums.sy, syy = sums.syy, dw = sums.dw;
        const int dwCount = sums.dwCount;
        stats[6] = ssr;
        double tss = naValue;
        if (syy > 0) {
            stats[1] = sy / bigN;
            tss = syy - sy * sy / bigN;
            if (tss > 1e-100) {
                if (bigN > 1)
                    stats[3] = std::sqrt(tss / (bigN - 1));
                double r2 = 1 - ssr / tss;
                stats[0] = r2 > -1e-9 ? std::fabs(r2) : r2;
                if (df != 0) {
                    double adjusted = 1 - (ssr / df) / (tss / (bigN - 1));
                    stats[2] = adjusted > -1e-9 ? std::fabs(adjusted) : adjusted;
                }
            } else {
                stats[3] = 0;
            }
        }
        if (df != 0)
            stats[4] = std::sqrt(ssr / df);
        if (dw != 0 && ssr != 0)
            stats[10] = dw / ssr * bigN / dwCount;
        if (full) {
            stats[17] = ssr;
            if (!isNA(ssr) && !isNA(tss) && df != 0 && kTilde > 1) {
                const double f = df * (tss - ssr) / (ssr * (kTilde - 1));
                if (f > 0) {
                    stats[9] = f;
                    stats[11] = fProbability(f, kTilde - 1, df);
                }
            }
        }
    }
    if (!full || n >= d_.unionPeriods())
        return;
    if (sur) {
        // SUR weights come with residuals written in full.
        const Square sigma = residualCrossProducts(*whole);
        bool balanced = true;
        for (int i = 1; i < n; ++i)
            balanced = balanced && d_.counts[static_cast<std::size_t>(i)] == d_.counts[0];
        Square l = sigma;
        if (!balanced || !choleskyFactor(l)) {
            (void)dropRecoverableError();
            return;
        }
        double logDet = 0;
        for (int i = 0; i < n; ++i)
            logDet += 2 * std::log(l(i, i));
        stats[8] = -(bigN * logLikelihoodConstant + d_.unionPeriods() * logDet) / 2;
        return;
    }
    if (weightsApply && !weights_.empty()) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double v = variance[static_cast<std::size_t>(i)];
            if (isNA(v) || v <= 0)
                return;
            sum += d_.counts[static_cast<std::size_t>(i)] * std::log(v);
        }
        stats[8] = -(sum + bigN * logLikelihoodConstant) / 2;
        return;
    }
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += d_.counts[static_cast<std::size_t>(i)] * variance[static_cast<std::size_t>(i)];
    stats[8] = -bigN / 2.0 * (std::log(total / bigN) + logLikelihoodConstant);
}

bool PoolRun::run(PoolEstimates &out)
{
    const int n = d_.n;
    const int bigN = d_.observationCount();
    if (bigN < bigK_) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    if (bigK_ == 0) {
        setErrorCode(errNoCoefficients);
        return false;
    }
    const bool weighted = s_.weightingKind != poolWeightingNone;
    const bool random = s_.effects == poolEffectsRandom;
    const bool fixed = s_.effects == poolEffectsFixed;
    const bool ar = !d_.arLags.empty();
    if (random && (weighted || d_.o > 0 || ar)) {
        setErrorCode(errRandomEffectsTerms);
        return false;
    }
    if (random && k_ >= n) {
        setErrorCode(errRandomEffectsCoefficients);
        return false;
    }
    const int limit = (weighted && s_.iterate) || ar ? std::max(s_.iterationLimit, 1) : 1;
    out = PoolEstimates{};
    out.method = poolMethodLeastSquares;
    if (weighted)
        out.method = s_.weightingKind == poolWeightingSur ? poolMethodSur : poolMethodWeighted;

    // First estimate.
    Square inverse;
    if (fixed) {
        demean(1.0);
        if (!solve(moments(-1, nullptr), -1, &inverse))
            return false;
        computeEffects();
    } else if (random) {
        out.method = poolMethodRandom;
        // Within regression without the intercept.
        demean(1.0);
        if (!solve(moments(1, nullptr), 1, nullptr))
            return false;
        const std::vector<double> &within = residuals(true, false, 0);
        double ssrWithin = 0;
        for (const double r : within)
            ssrWithin += r * r;
        const double sigma2e = ssrWithin / (bigN - n - k_ + 1);
        // Between regression on the cross-section means: intercept and the
        // regressors whose means differ among the cross sections.
        ensureMeans();
        std::vector<int> kept;
        for (int c = 2; c < d_.m; ++c) {
            bool varies = false;
            for (int i = 1; i < n && !varies; ++i)
                varies = mean(i, c) != mean(0, c);
            if (varies)
                kept.push_back(c);
        }
        const int order = static_cast<int>(kept.size()) + 1;
        Square between(order);
        std::vector<double> rhs(static_cast<std::size_t>(order), 0.0);
        const auto regressor = [&](int i, int r) { return r == 0 ? 1.0 : mean(i, kept[r - 1]); };
        for (int i = 0; i < n; ++i)
            for (int a = 0; a < order; ++a) {
                rhs[static_cast<std::size_t>(a)] += regressor(i, a) * mean(i, 0);
                for (int b = 0; b < order; ++b)
                    between(a, b) += regressor(i, a) * regressor(i, b);
            }
        if (!choleskyFactor(between))
            return false;
        choleskySolve(between, rhs);
        double ssrBetween = 0;
        for (int i = 0; i < n; ++i) {
            double r = mean(i, 0);
            for (int a = 0; a < order; ++a)
                r -= rhs[static_cast<std::size_t>(a)] * regressor(i, a);
            ssrBetween += r * r;
        }
        const double t = d_.unionPeriods();
        const double a = t * ssrBetween / (n - d_.m + 1);
        double sigma2u = (a - sigma2e) / t;
        double omega = std::sqrt(sigma2e / a);
        // A negative variance is no estimate: no individual effect, so the
        // pooled regression (omega 1) and effects of 0.
        if (sigma2u < 0) {
            sigma2u = 0;
            omega = 1;
            out.messages.emplace_back("Random effects variance estimate negative, set to zero");
        }
        out.sigma2u = sigma2u;
        out.sigma2e = sigma2e;
        out.omega = omega;
        demean(1.0 - omega);
        if (!solve(moments(-1, nullptr), -1, &inverse))
            return false;
        const std::vector<double> &e = residuals(false, false, 0);
        for (int i = 0; i < n; ++i) {
            double sum = 0;
            for (int p = 0; p < d_.periods; ++p)
                sum += e[static_cast<std::size_t>(static_cast<std::int64_t>(i) * d_.periods + p)];
            const int count = d_.counts[static_cast<std::size_t>(i)];
            coefficients_[static_cast<std::size_t>(bigK_ + i)] =
                count > 0 && a != 0 ? sigma2u / a * t * sum / count : 0.0;
        }
    } else {
        if (!solve(moments(-1, nullptr), -1, &inverse))
            return false;
    }

    // Weighting and Gauss-Newton loop.
    if (weighted || ar) {
        double crit = 1;
        int iteration = 0;
        while (iteration < limit && crit > s_.tolerance) {
            if (pumpAndCheckBreak() != 0)
                return false;
            ++iteration;
            if (ar) {
                buildARRegression();
                if (fixed)
                    demeanWork();
            }
            const std::vector<double> previous(coefficients_.begin(),
                                               coefficients_.begin() + bigK_);
            if (weighted)
                computeWeights();
            if (errorPending())
                return false;
            const Square m = surWeighted_ ? surMoments() : moments(-1, nullptr);
            if (errorPending() || !solve(m, -1, &inverse))
                return false;
            if (fixed)
                computeEffects();
            crit = 0;
            for (int j = 0; j < bigK_; ++j) {
                const double b = coefficients_[static_cast<std::size_t>(j)];
                const double p = previous[static_cast<std::size_t>(j)];
                crit = std::max(crit,
                                2 * std::fabs(b - p) / std::max(std::fabs(p) + std::fabs(b), 0.1));
            }
        }
        if (limit < 2)
            out.messages.emplace_back("One-step weighting matrix");
        else
            out.messages.emplace_back(std::string("Convergence ") +
                                      (crit > s_.tolerance ? "not " : "") + "achieved after " +
                                      std::to_string(iteration) + " iteration" +
                                      (iteration >= 2 ? "s" : ""));
    }

    // Statistics and covariance. The residuals are written in full only
    // when more than the statistics use them.
    const bool residualsKept = random || weighted || ar || s_.white;
    static const std::vector<double> noResiduals;
    const std::vector<double> &e = residualsKept ? residuals(random, fixed, 0) : noResiduals;
    if (residualsKept)
        computeStatistics(out.statistics, e, true, !random);
    else
        fittedStatistics(out.statistics, fixed);
    const double se = out.statistics[4];
    const int k = bigK_;
    out.covariance.assign(static_cast<std::size_t>(k) * k, 0.0);
    if (!surWeighted_ && s_.white && !random) {
        // A S A with S the moments weighted by the squared residuals.
        const Square s = moments(-1, &e);
        const double scale = k < bigN ? static_cast<double>(bigN) / (bigN - k) : 1.0;
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c) {
                double sum = 0;
                for (int p = 0; p < k; ++p)
                    for (int q = 0; q < k; ++q)
                        sum += inverse(r, p) * s(p + 1, q + 1) * inverse(q, c);
                out.covariance[static_cast<std::size_t>(c) * k + r] = sum * scale;
            }
        out.messages.emplace_back(
            "White Heteroskedasticity-Consistent Standard Errors & Covariance");
    } else {
        const double factor = surWeighted_ ? 1.0 : se * se;
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c)
                out.covariance[static_cast<std::size_t>(c) * k + r] = inverse(r, c) * factor;
    }
    if (weighted)
        computeStatistics(out.unweighted, e, false, false);
    if (random)
        computeStatistics(out.unweighted, residuals(false, true, 1), false, false);
    out.coefficients.assign(coefficients_.begin(),
                            coefficients_.begin() + bigK_ + (fixed || random ? n : 0));
    return !errorPending();
}

} // namespace

int PoolData::observationCount() const
{
    int total = 0;
    for (const int count : counts)
        total += count;
    return total;
}

void takeCrossSectionMoments(PoolData &data, int i, bool within)
{
    const int columns = data.m + data.o;
    const std::int64_t start = static_cast<std::int64_t>(i) * data.periods;
    const std::uint8_t *own = data.own.data() + start;
    static thread_local std::vector<const double *> source;
    static thread_local std::vector<double> values;
    source.resize(static_cast<std::size_t>(columns));
    values.resize(static_cast<std::size_t>(columns) * (columns + 1));
    for (int c = 0; c < columns; ++c)
        source[static_cast<std::size_t>(c)] = data.rowsOf(c, i);
    // The sums, then the means in their place, then the products' block.
    double *means = values.data();
    sumColumnsFor(kernelSizes, columns, source.data(), own, data.periods, means);
    const int count = data.counts[static_cast<std::size_t>(i)];
    for (int c = 0; c < columns; ++c) {
        // The within transformation's shift: 1 times the mean.
        means[c] = count > 0 ? means[c] / count : 0.0;
        data.means[static_cast<std::size_t>(c) * data.n + i] = means[c];
    }
    if (!within)
        return;
    double *block = means + columns;
    sumProductsFor(kernelSizes, columns, source.data(), means, own, nullptr, data.periods, block);
    const auto keep = [&](std::vector<double> &blocks) {
        double *triangle = blocks.data() + static_cast<std::size_t>(i) * data.withinMomentCount();
        for (int a = 0; a < columns; ++a)
            for (int b = 0; b <= a; ++b)
                *triangle++ = block[a * columns + b];
    };
    keep(data.withinMoments);
    if (data.differenceMoments.empty())
        return;
    sumDifferenceProductsFor(kernelSizes, columns, source.data(), own, data.periods, block,
                             data.differenceCounts[static_cast<std::size_t>(i)]);
    keep(data.differenceMoments);
}

bool estimatePoolData(const PoolData &data, const PoolSettings &settings, PoolEstimates &out)
{
    if (errorPending())
        return false;
    PoolRun run(data, settings);
    return run.run(out);
}

} // namespace zolvin
