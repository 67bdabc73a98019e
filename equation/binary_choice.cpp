// binary_choice.cpp: the log likelihood, curvature and residuals of the binary choice models, and
// their probit starting values.
#include "equation/binary_choice.h"
#include "equation/likelihood_strips_internal.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/elementary_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zolvin {
namespace {

constexpr int methodLogitCode = 3;
constexpr int methodProbitCode = 4;

// The link of a method code: 3 logistic, 4 normal, any other extreme value.
const LinkFunctions *linkOf(int methodCode)
{
    if (methodCode == methodLogitCode)
        return &logisticLink;
    if (methodCode == methodProbitCode)
        return &normalLink;
    return &extremeValueLink;
}

// The density f(-z) and its derivative f'(-z) of the link at a row's index z
// with p = 1 - F(-z) known, without the transcendental calls the identities
// make unnecessary: logistic f = p (1 - p), f' = f (1 - 2F) = f (2p - 1);
// normal f' = z f; extreme value f = e p and f' = (1 - e) f with e = exp(-z).
struct DensityTerms {
    double density;
    double derivative;
};

DensityTerms densityTerms(int methodCode, double z, double p)
{
    if (methodCode == methodLogitCode) {
        const double f = p * (1.0 - p);
        return {f, f * (2.0 * p - 1.0)};
    }
    if (methodCode == methodProbitCode) {
        const double f = normalDensity(-z);
        return {f, z * f};
    }
    const double e = std::exp(-z);
    if (!std::isfinite(e))
        return {0.0, 0.0}; // the density underflows where exp(-z) overflows
    const double f = e * p;
    return {f, (1.0 - e) * f};
}

// The probability of the row's own outcome: p for y = 1, else 1 - p.
double outcomeProbability(double y, double p)
{
    return y == 1.0 ? p : 1.0 - p;
}

// The upper-tail normal quantile of q <= 0.5 by Abramowitz and Stegun 26.2.22.
double upperNormalQuantile(double q)
{
    const double t = 1.4142135623730951 * std::sqrt(-std::log(q));
    return t - (2.30753 + 0.27061 * t) / (1.0 + 0.99229 * t + 0.04481 * t * t);
}

} // namespace

BinaryScoreLines fitLinearizedBinaryScores(double shareOfZeros)
{
    BinaryScoreLines lines;
    // 1. The centre z(1 - b0) from the smaller tail.
    const double b0 = shareOfZeros;
    if (b0 != 0.5) {
        const double z = upperNormalQuantile(std::min(b0, 1.0 - b0));
        lines.centre = b0 < 0.5 ? z : -z;
    }
    // 2-3. Normal-weighted least squares of both scores on (1, h) over the grid.
    double s1 = 0.0, s2 = 0.0, s5 = 0.0, t0 = 0.0, u0 = 0.0, t1 = 0.0, u1 = 0.0;
    for (int i = 1; i <= 21; ++i) {
        const double d = (i - 11) * 0.2;
        const double w = std::exp(-0.5 * d * d) * 0.39894226;
        const double h = lines.centre + d;
        const double cdf = normalCdf(h);
        const double density = normalDensity(h);
        const double score0 = -density / (1.0 - cdf);
        const double score1 = density / cdf;
        s1 += w;
        s2 += w * h;
        s5 += w * h * h;
        t0 += w * score0;
        u0 += w * h * score0;
        t1 += w * score1;
        u1 += w * h * score1;
    }
    const double determinant = s1 * s5 - s2 * s2;
    lines.a0 = (t0 * s5 - s2 * u0) / determinant;
    lines.c0 = (s1 * u0 - t0 * s2) / determinant;
    lines.a1 = (t1 * s5 - s2 * u1) / determinant;
    lines.c1 = (s1 * u1 - t1 * s2) / determinant;
    return lines;
}

std::vector<const double *> BinaryChoiceModel::columns() const
{
    std::vector<const double *> data;
    for (const std::span<const double> column : data_.regressors)
        data.push_back(column.data());
    return data;
}

BinaryChoiceModel::BinaryChoiceModel(BinaryChoiceData data)
    : data_(std::move(data)), link_(linkOf(data_.methodCode)),
      k_(static_cast<int>(data_.coefficients.size())), n_(static_cast<int>(data_.dependent.size())),
      index_(data_.methodCode == methodLogitCode ? 0 : static_cast<std::size_t>(n_), naValue),
      probability_()
{
    if (data_.keptProbabilities)
        probability_.swap(*data_.keptProbabilities);
    probability_.assign(static_cast<std::size_t>(n_), naValue);
}

BinaryChoiceModel::~BinaryChoiceModel()
{
    if (data_.keptProbabilities)
        data_.keptProbabilities->swap(probability_);
}

int BinaryChoiceModel::residualTargetLength() const
{
    return n_ == 0 ? 0 : observation(n_ - 1) + 1;
}

void BinaryChoiceModel::nonPositiveLikelihood(int row) const
{
    const int t = observation(row);
    setErrorWithText(errNonPositiveLikelihood, vstring(),
                     data_.dateOf ? data_.dateOf(t) : vstring(std::to_string(t + 1)));
}

double BinaryChoiceModel::logLikelihood()
{
    if (errorPending())
        return naValue;
    if (last_.matches(data_.coefficients))
        return last_.value();
    const double sum =
        data_.methodCode == methodLogitCode ? logitLogLikelihood() : linkLogLikelihood();
    last_.record(data_.coefficients, sum);
    return sum;
}

double BinaryChoiceModel::linkLogLikelihood()
{
    std::vector<double> b(static_cast<std::size_t>(k_));
    for (int j = 0; j < k_; ++j)
        b[static_cast<std::size_t>(j)] = *data_.coefficients[static_cast<std::size_t>(j)];
    const std::vector<const double *> x = columns();
    double (*const upperTail)(double) = link_->upperTail;
    double sum = 0.0;
    for (int row = 0; row < n_; ++row) {
        double z = 0.0;
        for (int j = 0; j < k_; ++j)
            z += b[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)][row];
        // p = 1 - F(-z), formed as the upper tail so that small p keep their digits.
        const double p = upperTail(-z);
        index_[static_cast<std::size_t>(row)] = z;
        probability_[static_cast<std::size_t>(row)] = p;
        const double a = outcomeProbability(dependent(row), p);
        if (isNA(a) || a <= 0.0) {
            nonPositiveLikelihood(row);
            return naValue;
        }
        sum += std::log(a);
    }
    return sum;
}

double BinaryChoiceModel::logitLogLikelihood()
{
    // The general loop's formulas strip by strip: the indices x'b of a strip
    // column by column (each row's terms added in the coefficients' order),
    // the logistic p = e^z / (1 + e^z) as the link's upper tail forms it (1
    // above z = 709), then ln of each row's own outcome, summed in the rows'
    // order. e^z and ln are the library's strip functions (within 0.52 ulp,
    // several values at a time), not one call of the C library per row. The
    // indices are not kept: the logistic density needs p alone.
    constexpr int strip = 256;
    double b[16];
    const bool fewCoefficients = k_ <= 16;
    std::vector<double> manyCoefficients;
    if (!fewCoefficients)
        manyCoefficients.resize(static_cast<std::size_t>(k_));
    double *coefficients = fewCoefficients ? b : manyCoefficients.data();
    for (int j = 0; j < k_; ++j)
        coefficients[j] = *data_.coefficients[static_cast<std::size_t>(j)];
    const std::vector<const double *> x = columns();
    const double *y = data_.dependent.data();
    double *probability = probability_.data();
    double z[strip];
    double a[strip];
    double sum = 0.0;
    for (int from = 0; from < n_; from += strip) {
        const int length = std::min(strip, n_ - from);
        indexStrip(x.data(), coefficients, k_, from, length, z);
        // e^z of the whole strip at once, then p and the own outcome's probability.
        (void)elementaryExpStrip(z, length, a);
        if (!logitOutcomeStrip(z, a, y + from, length, probability + from, a)) {
            for (int i = 0; i < length; ++i)
                if (isNA(a[i]) || a[i] <= 0.0) {
                    nonPositiveLikelihood(from + i);
                    return naValue;
                }
        }
        (void)elementaryLogStrip(a, length, z);
        for (int i = 0; i < length; ++i)
            sum += z[i];
    }
    return sum;
}

namespace {

// The gradient sums h x_j and the block sums w x_j x_q (j <= q) of K
// regressors over rows, each in the rows' order, in named accumulators the
// processor keeps in registers.
template <int K>
void addLogitMoments(const double *const *x, const double *h, const double *w, int from,
                     int length, double *gradient, double *block)
{
    double g[K];
    double c[K * (K + 1) / 2];
    for (int j = 0; j < K; ++j)
        g[j] = gradient[j];
    for (int m = 0; m < K * (K + 1) / 2; ++m)
        c[m] = block[m];
    for (int i = 0; i < length; ++i) {
        double v[K];
#pragma GCC unroll 4
        for (int j = 0; j < K; ++j)
            v[j] = x[j][from + i];
#pragma GCC unroll 4
        for (int j = 0; j < K; ++j) {
            g[j] += h[i] * v[j];
            const double wx = w[i] * v[j];
#pragma GCC unroll 4
            for (int q = j; q < K; ++q)
                c[j * K - j * (j - 1) / 2 + (q - j)] += wx * v[q];
        }
    }
    for (int j = 0; j < K; ++j)
        gradient[j] = g[j];
    for (int m = 0; m < K * (K + 1) / 2; ++m)
        block[m] = c[m];
}

} // namespace

bool BinaryChoiceModel::logitCurvature(TriangularMatrix &moments, bool secondDerivatives,
                                       Matrix *scores)
{
    // The general loop's arithmetic for the logistic link, whose density and
    // its derivative come from p alone: h = s f / a, w = h^2 (+ s f' / a),
    // strip by strip: the weights of a strip first, then the sums.
    std::vector<double> gradient(static_cast<std::size_t>(k_), 0.0);
    std::vector<double> block(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0);
    const std::vector<const double *> columnData = columns();
    const double *y = data_.dependent.data();
    const double *probability = probability_.data();
    constexpr int strip = 256;
    double hs[strip];
    double ws[strip];
    std::vector<double> x(static_cast<std::size_t>(k_));
    for (int from = 0; from < n_; from += strip) {
        const int length = std::min(strip, n_ - from);
        if (!logitWeightStrip(probability + from, y + from, length, secondDerivatives, hs, ws)) {
            for (int i = 0; i < length; ++i) {
                const double p = probability[from + i];
                const double a = y[from + i] == 1.0 ? p : 1.0 - p;
                if (isNA(a) || a <= 0.0) {
                    nonPositiveLikelihood(from + i);
                    return false;
                }
            }
        }
        if (!scores) {
            switch (k_) {
            case 1:
                addLogitMoments<1>(columnData.data(), hs, ws, from, length, gradient.data(),
                                   block.data());
                continue;
            case 2:
                addLogitMoments<2>(columnData.data(), hs, ws, from, length, gradient.data(),
                                   block.data());
                continue;
            case 3:
                addLogitMoments<3>(columnData.data(), hs, ws, from, length, gradient.data(),
                                   block.data());
                continue;
            case 4:
                addLogitMoments<4>(columnData.data(), hs, ws, from, length, gradient.data(),
                                   block.data());
                continue;
            default:
                break;
            }
        }
        for (int i = 0; i < length; ++i) {
            const int row = from + i;
            for (int j = 0; j < k_; ++j)
                x[static_cast<std::size_t>(j)] = columnData[static_cast<std::size_t>(j)][row];
            const double h = hs[i];
            const double w = ws[i];
            std::size_t at = 0;
            for (int j = 0; j < k_; ++j) {
                gradient[static_cast<std::size_t>(j)] += h * x[static_cast<std::size_t>(j)];
                const double wx = w * x[static_cast<std::size_t>(j)];
                for (int q = j; q < k_; ++q)
                    block[at++] += wx * x[static_cast<std::size_t>(q)];
            }
            if (scores && row < scores->rowCount())
                for (int j = 0; j < k_ && j + 1 < scores->columnCount(); ++j)
                    *scores->elementAddress(j + 1, row) = h * x[static_cast<std::size_t>(j)];
        }
    }
    *moments.elementAddress(0, 0) = n_;
    std::size_t at = 0;
    for (int j = 0; j < k_; ++j) {
        *moments.elementAddress(0, j + 1) = gradient[static_cast<std::size_t>(j)];
        for (int q = j; q < k_; ++q)
            *moments.elementAddress(j + 1, q + 1) = block[at++];
    }
    return true;
}

bool BinaryChoiceModel::curvature(TriangularMatrix &moments, bool secondDerivatives, Matrix *scores)
{
    if (errorPending())
        return false;
    moments.fill(0.0);
    if (scores)
        for (int row = 0; row < std::min(n_, scores->rowCount()); ++row)
            *scores->elementAddress(0, row) = 1.0;
    if (data_.methodCode == methodLogitCode)
        return logitCurvature(moments, secondDerivatives, scores);
    std::vector<double> gradient(static_cast<std::size_t>(k_), 0.0);
    std::vector<double> block(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0);
    const int method = data_.methodCode;
    const std::vector<const double *> columnData = columns();
    std::vector<double> x(static_cast<std::size_t>(k_));
    for (int row = 0; row < n_; ++row) {
        for (int j = 0; j < k_; ++j)
            x[static_cast<std::size_t>(j)] = columnData[static_cast<std::size_t>(j)][row];
        const double z = index_[static_cast<std::size_t>(row)];
        const double y = dependent(row);
        const double p = probability_[static_cast<std::size_t>(row)];
        const double a = outcomeProbability(y, p);
        if (isNA(a) || a <= 0.0) {
            nonPositiveLikelihood(row);
            return false;
        }
        // h = d ln a / d z; w = h^2, or minus the second derivative of ln a.
        const DensityTerms f = densityTerms(method, z, p);
        const double s = y == 1.0 ? 1.0 : -1.0;
        const double h = s * f.density / a;
        double w = h * h;
        if (secondDerivatives)
            w += s * f.derivative / a;
        std::size_t at = 0;
        for (int j = 0; j < k_; ++j) {
            gradient[static_cast<std::size_t>(j)] += h * x[j];
            const double wx = w * x[j];
            for (int q = j; q < k_; ++q)
                block[at++] += wx * x[q];
        }
        if (scores && row < scores->rowCount())
            for (int j = 0; j < k_ && j + 1 < scores->columnCount(); ++j)
                *scores->elementAddress(j + 1, row) = h * x[j];
    }
    *moments.elementAddress(0, 0) = n_;
    std::size_t at = 0;
    for (int j = 0; j < k_; ++j) {
        *moments.elementAddress(0, j + 1) = gradient[static_cast<std::size_t>(j)];
        for (int q = j; q < k_; ++q)
            *moments.elementAddress(j + 1, q + 1) = block[at++];
    }
    return true;
}

double BinaryChoiceModel::residuals(std::span<double> target, ResidualKind kind)
{
    if (isNA(logLikelihood()))
        return naValue;
    return writeResiduals(target, kind);
}

double BinaryChoiceModel::writeResiduals(std::span<double> target, ResidualKind kind) const
{
    double squares = 0.0;
    for (int row = 0; row < n_; ++row) {
        const double p = probability_[static_cast<std::size_t>(row)];
        const double e = dependent(row) - p;
        const double variance = p - p * p;
        double value = e;
        switch (kind) {
        case ResidualKind::ordinary:
            break;
        case ResidualKind::standardized:
            value = isNA(p) || p <= 0.0 || p >= 1.0 || !(variance > 0.0) ? naValue
                                                                         : e / std::sqrt(variance);
            break;
        case ResidualKind::generalized:
            value = isNA(variance) || variance <= 0.0
                        ? naValue
                        : densityTerms(data_.methodCode,
                                       index_.empty() ? 0.0 : index_[static_cast<std::size_t>(row)],
                                       p)
                                  .density *
                              e / variance;
            break;
        }
        const auto t = static_cast<std::size_t>(observation(row));
        if (t < target.size())
            target[t] = value;
        squares += value * value;
    }
    return squares;
}

bool BinaryChoiceModel::predictsEveryOutcome() const
{
    for (int row = 0; row < n_; ++row)
        if (outcomeProbability(dependent(row), probability_[static_cast<std::size_t>(row)]) != 1.0)
            return false;
    return n_ > 0;
}

bool BinaryChoiceModel::setProbitStartingValues(const Matrix &categories)
{
    if (errorPending())
        return false;
    const double n0 = *categories.elementAddress(0, 0);
    const double n1 = *categories.elementAddress(1, 0);
    const double n = n0 + n1;
    // 1. The augmented system: column 0 the right-hand side, the block N.
    TriangularMatrix system(k_ + 1);
    system.fill(0.0);
    const BinaryScoreLines lines = fitLinearizedBinaryScores(n0 / n);
    // N = -c0 B - c1 A, A over y != 0, B over y = 0.
    std::vector<double> cross(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0);
    for (int row = 0; row < n_; ++row) {
        const double c = dependent(row) != 0.0 ? -lines.c1 : -lines.c0;
        std::size_t at = 0;
        for (int j = 0; j < k_; ++j)
            for (int q = j; q < k_; ++q)
                cross[at++] += c * regressor(row, j) * regressor(row, q);
    }
    std::size_t at = 0;
    for (int j = 0; j < k_; ++j)
        for (int q = j; q < k_; ++q)
            *system.elementAddress(j + 1, q + 1) = cross[at++];
    // 3. g_j = a0 n(0) mean0_j + a1 n(1) mean1_j.
    for (int j = 0; j < k_; ++j)
        *system.elementAddress(0, j + 1) = lines.a0 * n0 * *categories.elementAddress(0, j + 1) +
                                           lines.a1 * n1 * *categories.elementAddress(1, j + 1);
    // 5. N b = g by Cholesky.
    system.factorCholesky(1, choleskyTolerance);
    if (errorPending())
        return false;
    Vector solution(k_);
    system.solveCholesky(solution, nullptr);
    if (errorPending())
        return false;
    for (int j = 0; j < k_; ++j)
        *data_.coefficients[static_cast<std::size_t>(j)] = *solution.elementAddress(0, j);
    return true;
}

double BinaryChoiceModel::constantOnlyLogLikelihood() const
{
    double n1 = 0.0;
    for (int row = 0; row < n_; ++row)
        n1 += dependent(row) == 1.0 ? 1.0 : 0.0;
    const double n0 = n_ - n1;
    const double share = n1 / n_;
    return n1 * std::log(share) + n0 * std::log(1.0 - share);
}

} // namespace zolvin
