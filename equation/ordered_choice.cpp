// ordered_choice.cpp: the log likelihood, curvature and generalized residuals of the ordered
// choice models.
#include "equation/ordered_choice.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace zolvin {
namespace {

// The distribution of an ordered method code: 31 logistic, 32 extreme value, else normal.
const LinkFunctions *orderedLinkOf(int methodCode)
{
    if (methodCode == methodOrderedLogistic)
        return &logisticLink;
    if (methodCode == methodOrderedExtremeValue)
        return &extremeValueLink;
    return &normalLink;
}

// F(u) - F(l) for l < u, formed from the upper tails where both lie above
// the median so that a small probability keeps its digits.
double intervalProbability(const LinkFunctions &link, double lower, double upper, bool hasLower,
                           bool hasUpper)
{
    if (!hasLower)
        return hasUpper ? link.cdf(upper) : 1.0;
    if (!hasUpper)
        return link.upperTail(lower);
    if (lower > 0.0)
        return link.upperTail(lower) - link.upperTail(upper);
    return link.cdf(upper) - link.cdf(lower);
}

// The densities and their derivatives at the two limits of a row's
// category, over P: au = f(g(c) - z) / P, bu = f'(g(c) - z) / P, and al, bl
// at g(c - 1); 0 where the category has no such limit.
struct LimitTerms {
    double au = 0.0;
    double al = 0.0;
    double bu = 0.0;
    double bl = 0.0;
};

} // namespace

void ModelRows::nonPositiveLikelihood(int row) const
{
    const int t = observation(row);
    setErrorWithText(errNonPositiveLikelihood, vstring(),
                     dateOf ? dateOf(t) : vstring(std::to_string(t + 1)));
}

OrderedChoiceModel::OrderedChoiceModel(OrderedChoiceData data)
    : data_(std::move(data)), link_(orderedLinkOf(data_.methodCode)),
      p_(static_cast<int>(data_.rows.regressors.size())),
      k_(static_cast<int>(data_.rows.coefficients.size())), n_(data_.rows.rowCount),
      index_(static_cast<std::size_t>(n_), naValue),
      probability_(static_cast<std::size_t>(n_), naValue)
{
}

int OrderedChoiceModel::residualTargetLength() const
{
    return n_ == 0 ? 0 : data_.rows.observation(n_ - 1) + 1;
}

int OrderedChoiceModel::firstNonAscendingLimit() const
{
    for (int j = 1; j < data_.categoryCount - 1; ++j)
        if (!(coefficient(p_ + j) > coefficient(p_ + j - 1)))
            return j;
    return -1;
}

double OrderedChoiceModel::logLikelihood()
{
    if (errorPending())
        return naValue;
    // 1. A step that puts the limit points out of order is refused by its value.
    if (firstNonAscendingLimit() >= 0)
        return -std::numeric_limits<double>::max();
    std::vector<double> b(static_cast<std::size_t>(k_));
    for (int j = 0; j < k_; ++j)
        b[static_cast<std::size_t>(j)] = coefficient(j);
    const double *limits = b.data() + p_; // g(1) at limits[0]
    const int m = data_.categoryCount;
    const LinkFunctions &link = *link_;
    // 2. z, P and ln P per row.
    double sum = 0.0;
    for (int row = 0; row < n_; ++row) {
        double z = 0.0;
        for (int i = 0; i < p_; ++i)
            z += b[static_cast<std::size_t>(i)] *
                 data_.rows.regressors[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)];
        const int c = category(row);
        const bool hasUpper = c < m;
        const bool hasLower = c > 1;
        const double upper = hasUpper ? limits[c - 1] - z : 0.0;
        const double lower = hasLower ? limits[c - 2] - z : 0.0;
        const double p = intervalProbability(link, lower, upper, hasLower, hasUpper);
        index_[static_cast<std::size_t>(row)] = z;
        probability_[static_cast<std::size_t>(row)] = p;
        if (isNA(p) || p <= 0.0) {
            data_.rows.nonPositiveLikelihood(row);
            return naValue;
        }
        sum += std::log(p);
    }
    return sum;
}

bool OrderedChoiceModel::curvature(TriangularMatrix &moments, bool secondDerivatives,
                                   Matrix *scores)
{
    if (errorPending())
        return false;
    moments.fill(0.0);
    if (scores)
        for (int row = 0; row < std::min(n_, scores->rowCount()); ++row)
            *scores->elementAddress(0, row) = 1.0;
    const int m = data_.categoryCount;
    const LinkFunctions &link = *link_;
    std::vector<double> gradient(static_cast<std::size_t>(k_), 0.0);
    // The negative Hessian (or outer product) over 1..k, row-major lower triangle.
    std::vector<double> block(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0);
    const auto at = [](int row, int col) { // row >= col, 0-based
        return static_cast<std::size_t>(row) * (row + 1) / 2 + static_cast<std::size_t>(col);
    };
    std::vector<double> x(static_cast<std::size_t>(p_));
    std::vector<double> s(static_cast<std::size_t>(k_), 0.0);
    for (int row = 0; row < n_; ++row) {
        const double p = probability_[static_cast<std::size_t>(row)];
        if (isNA(p) || p <= 0.0) {
            data_.rows.nonPositiveLikelihood(row);
            return false;
        }
        for (int i = 0; i < p_; ++i)
            x[static_cast<std::size_t>(i)] =
                data_.rows.regressors[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)];
        const double z = index_[static_cast<std::size_t>(row)];
        const int c = category(row);
        // 2. The terms of the two limits; u = p + c - 1 and l = p + c - 2
        // are the 0-based places of g(c) and g(c - 1).
        LimitTerms t;
        const int u = p_ + c - 1;
        const int l = p_ + c - 2;
        if (c < m) {
            const double zu = coefficient(u) - z;
            t.au = link.density(zu) / p;
            t.bu = link.densityDerivative(zu) / p;
        }
        if (c > 1) {
            const double zl = coefficient(l) - z;
            t.al = link.density(zl) / p;
            t.bl = link.densityDerivative(zl) / p;
        }
        const double d = t.au - t.al;
        // 3. The scores.
        for (int i = 0; i < p_; ++i)
            s[static_cast<std::size_t>(i)] = -x[static_cast<std::size_t>(i)] * d;
        if (c < m)
            s[static_cast<std::size_t>(u)] = t.au;
        if (c > 1)
            s[static_cast<std::size_t>(l)] = -t.al;
        // 4. The gradient and the score matrix.
        for (int j = 0; j < p_; ++j)
            gradient[static_cast<std::size_t>(j)] += s[static_cast<std::size_t>(j)];
        if (c < m)
            gradient[static_cast<std::size_t>(u)] += t.au;
        if (c > 1)
            gradient[static_cast<std::size_t>(l)] -= t.al;
        if (scores && row < scores->rowCount())
            for (int j = 0; j < k_ && j + 1 < scores->columnCount(); ++j)
                *scores->elementAddress(j + 1, row) = s[static_cast<std::size_t>(j)];
        // 5. The negative Hessian, or the outer product of the scores.
        if (secondDerivatives) {
            const double w = d * d - (t.bu - t.bl);
            for (int i = 0; i < p_; ++i) {
                const double wx = w * x[static_cast<std::size_t>(i)];
                for (int q = i; q < p_; ++q)
                    block[at(q, i)] += wx * x[static_cast<std::size_t>(q)];
            }
            for (int i = 0; i < p_; ++i) {
                const double xi = x[static_cast<std::size_t>(i)];
                if (c < m)
                    block[at(u, i)] += xi * (t.bu - t.au * d);
                if (c > 1)
                    block[at(l, i)] += xi * (t.al * d - t.bl);
            }
            if (c < m)
                block[at(u, u)] += t.au * t.au - t.bu;
            if (c > 1)
                block[at(l, l)] += t.al * t.al + t.bl;
            if (c < m && c > 1)
                block[at(u, l)] -= t.au * t.al;
        } else {
            // Only the slopes and the row's own limit points have scores.
            for (int j = 0; j < k_; ++j) {
                const double sj = s[static_cast<std::size_t>(j)];
                if (sj == 0.0)
                    continue;
                for (int q = j; q < k_; ++q)
                    block[at(q, j)] += sj * s[static_cast<std::size_t>(q)];
            }
        }
        if (c < m)
            s[static_cast<std::size_t>(u)] = 0.0;
        if (c > 1)
            s[static_cast<std::size_t>(l)] = 0.0;
    }
    *moments.elementAddress(0, 0) = n_;
    for (int j = 0; j < k_; ++j) {
        *moments.elementAddress(0, j + 1) = gradient[static_cast<std::size_t>(j)];
        for (int q = j; q < k_; ++q)
            *moments.elementAddress(j + 1, q + 1) = block[at(q, j)];
    }
    return true;
}

double OrderedChoiceModel::residuals(std::span<double> target, ResidualKind)
{
    if (isNA(logLikelihood()) || errorPending())
        return naValue;
    const int m = data_.categoryCount;
    const LinkFunctions &link = *link_;
    double squares = 0.0;
    for (int row = 0; row < n_; ++row) {
        const double z = index_[static_cast<std::size_t>(row)];
        const int c = category(row);
        const double fu = c < m ? link.density(coefficient(p_ + c - 1) - z) : 0.0;
        const double fl = c > 1 ? link.density(coefficient(p_ + c - 2) - z) : 0.0;
        const double e = (fl - fu) / probability_[static_cast<std::size_t>(row)];
        const auto t = static_cast<std::size_t>(data_.rows.observation(row));
        if (t < target.size())
            target[t] = e;
        squares += e * e;
    }
    return squares;
}

} // namespace zolvin
