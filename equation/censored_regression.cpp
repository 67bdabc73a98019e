// censored_regression.cpp: the log likelihood, curvature, expected values and residuals of the
// censored and truncated regression.
#include "equation/censored_regression.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zolvin {
namespace {

// Evaluates a linear index plus a scaled error when the dependent variable is censored or
// truncated at points given per row. logLikelihood computes the index z of each row from the
// coefficients and keeps it in index_. curvature, expectedValues and the residual writers read
// that store instead of recomputing it, so they need a completed logLikelihood at the same
// coefficients first; residuals makes that call itself. The class of a row selects its likelihood
// term and its score, while rowPoints supplies the interval probability that truncation and the
// moments divide by. Trouble is reported through the shared error state, which logLikelihood and
// curvature test on entry.
constexpr int normalMethod = 27;
constexpr double logRootTwoPi = 0.91893853320467274178;
// Above this c^2 the normal density exp(-c^2 / 2) / sqrt(2 pi) is 0 in doubles.
constexpr double normalUnderflowSquare = 1489.0;

// The probabilities of one row between its points at the index z: F and S
// at tL and tR (F(tL) = 0 without a left point, F(tR) = S... = 1 without a
// right one) and the probability F(tR) - F(tL) of the interval, formed in
// the tail that keeps its digits.
struct RowPoints {
    // tL and tR stay at 0 when their point is absent, which is also a legitimate standardized
    // value, so test these flags before evaluating a density or moment there.
    bool hasLeft = false;
    bool hasRight = false;
    double tL = 0.0;
    double tR = 0.0;
    double FL = 0.0;
    double SL = 1.0;
    double FR = 1.0;
    double SR = 0.0;
    double between = 1.0;
};

RowPoints rowPoints(const CensoredDistribution &dist, double left, double right, double z,
                    double sigma)
{
    RowPoints points;
    points.hasLeft = left > noLeftPoint;
    points.hasRight = right < noRightPoint;
    if (points.hasLeft) {
        points.tL = (left - z) / sigma;
        points.FL = dist.cdf(points.tL);
        points.SL = dist.upperTail(points.tL);
    }
    if (points.hasRight) {
        points.tR = (right - z) / sigma;
        points.FR = dist.cdf(points.tR);
        points.SR = dist.upperTail(points.tR);
    }
    // With one point the interval is a single tail; with none it is the default SL of 1. With two
    // points above the median the upper tails are subtracted: for a normal with tL = 9 and tR = 10
    // both cdf values round to 1 and would differ by 0, while SL - SR keeps about 1.1e-19.
    if (!points.hasRight)
        points.between = points.SL;
    else if (!points.hasLeft)
        points.between = points.FR;
    else
        points.between = points.FL > 0.5 ? points.SL - points.SR : points.FR - points.FL;
    return points;
}

// A value equal to a point counts as censored there, so y = 0 with left = 0 is left censored. The
// left test comes first and wins if both hold.
CensoringClassKind classOfValues(double y, double left, double right)
{
    if (y <= left)
        return CensoringClassKind::left;
    if (y >= right)
        return CensoringClassKind::right;
    return CensoringClassKind::uncensored;
}

} // namespace

// The initialisers read data_, not the moved-from argument, so data_ must stay declared ahead of
// the other members and n_ ahead of index_. One coefficient is not a slope: four coefficients give
// p_ = 3. The index starts as NA until logLikelihood fills it.
CensoredRegressionModel::CensoredRegressionModel(CensoredRegressionData data)
    : data_(std::move(data)), distribution_(censoredDistribution(data_.methodCode)),
      p_(static_cast<int>(data_.coefficients.size()) - 1),
      n_(static_cast<int>(data_.dependent.size())), index_(static_cast<std::size_t>(n_), naValue)
{
    // An unknown code falls back to the normal functions, but data_.methodCode keeps its value, so
    // logLikelihood then takes the generic density branch and not the direct normal one.
    if (!distribution_)
        distribution_ = censoredDistribution(27);
}

// Residuals are placed by observation number, not by row, so the length is the last row's
// zero-based observation plus one: a last observation of 9 needs 10 elements. This relies on the
// last row having the highest observation.
int CensoredRegressionModel::residualTargetLength() const
{
    return n_ == 0 ? 0 : observation(n_ - 1) + 1;
}

// Only records the error, naming the observation by its date or, without a date function, by its
// one-based number (t = 4 gives "5"). The caller still has to return NA itself.
void CensoredRegressionModel::nonPositiveLikelihood(int row) const
{
    const int t = observation(row);
    setErrorWithText(errNonPositiveLikelihood, vstring(),
                     data_.dateOf ? data_.dateOf(t) : vstring(std::to_string(t + 1)));
}

CensoringClassKind CensoredRegressionModel::classOf(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    return classOfValues(dependent(row), data_.left[at], data_.right[at]);
}

// The enumerator's value is the array slot, so the enumerators of CensoringClassKind must stay
// within 0 to 2.
std::array<int, 3> CensoredRegressionModel::classCounts() const
{
    std::array<int, 3> counts{0, 0, 0};
    for (int row = 0; row < n_; ++row)
        ++counts[static_cast<std::size_t>(classOf(row))];
    return counts;
}

double CensoredRegressionModel::logLikelihood()
{
    if (errorPending())
        return naValue;
    // A bad scale returns before the row loop, so no error is set and index_ still holds the
    // values of an earlier call.
    const double s = sigma();
    // A trial scale outside the parameter space: the optimiser rejects it.
    if (isNA(s) || s <= 0.0)
        return noLeftPoint;
    const CensoredDistribution &dist = *distribution_;
    std::vector<double> b(static_cast<std::size_t>(p_));
    for (int j = 0; j < p_; ++j)
        b[static_cast<std::size_t>(j)] = coefficient(j);
    const double logSigma = std::log(s);
    double sum = 0.0;
    for (int row = 0; row < n_; ++row) {
        const auto at = static_cast<std::size_t>(row);
        double z = 0.0;
        for (int j = 0; j < p_; ++j)
            z += b[static_cast<std::size_t>(j)] * data_.regressors[static_cast<std::size_t>(j)][at];
        // Stored before the row's term is checked. If a later row fails, the index is new up to
        // that row and old after it, so it must not be used after an NA result.
        index_[at] = z;
        const double y = data_.dependent[at];
        const double left = data_.left[at];
        const double right = data_.right[at];
        // Only the function the row's class needs: the tails are the costly part.
        double contribution = 0.0;
        double logContribution = 0.0;
        switch (classOfValues(y, left, right)) {
        case CensoringClassKind::left:
            contribution = dist.cdf((left - z) / s);
            logContribution = std::log(contribution);
            break;
        case CensoringClassKind::right:
            contribution = dist.upperTail((right - z) / s);
            logContribution = std::log(contribution);
            break;
        case CensoringClassKind::uncensored: {
            const double c = (y - z) / s;
            if (data_.methodCode == normalMethod) {
                // ln phi(c) directly; the density underflows to 0 as the
                // generic form would find it.
                contribution = c * c < normalUnderflowSquare ? 1.0 : 0.0;
                // The density of y is f(c) / sigma, hence the -ln(sigma), which censored rows lack
                // because their term is a probability. With sigma = 2 and y - z = 2, c = 1 and the
                // term is -0.5 - 0.9189 - 0.6931 = -2.1121.
                logContribution = -0.5 * c * c - logRootTwoPi - logSigma;
                break;
            }
            contribution = dist.density(c);
            logContribution = std::log(contribution) - logSigma;
            break;
        }
        }
        // The test is on the term itself, since its logarithm has already been taken and would put
        // minus infinity into the sum. One such row ends the whole evaluation.
        if (isNA(contribution) || contribution <= 0.0) {
            nonPositiveLikelihood(row);
            return naValue;
        }
        sum += logContribution;
        if (!data_.isTruncated)
            continue;
        // Truncation conditions on y lying between the points, so each row's term is divided by
        // that probability, which is a subtraction in logs.
        const RowPoints points = rowPoints(dist, left, right, z, s);
        if (isNA(points.between) || points.between <= 0.0) {
            nonPositiveLikelihood(row);
            return naValue;
        }
        sum -= std::log(points.between);
    }
    return sum;
}

// Fills moments as if it were the cross product of a column of ones and the scores: n at (0, 0),
// the gradient along row 0, and the k by k curvature from (1, 1) on, with sigma as the last
// parameter. The curvature is the negative Hessian if secondDerivatives is set, otherwise the sum
// of the scores' outer products. The optional scores matrix gets the ones in column 0 and one
// score per further column.
bool CensoredRegressionModel::curvature(TriangularMatrix &moments, bool secondDerivatives,
                                        Matrix *scores)
{
    if (errorPending())
        return false;
    const double s = sigma();
    if (isNA(s) || s < 0.0) {
        setErrorCode(errNonPositiveScale);
        return false;
    }
    moments.fill(0.0);
    if (scores)
        for (int row = 0; row < std::min(n_, scores->rowCount()); ++row)
            *scores->elementAddress(0, row) = 1.0;
    const int k = p_ + 1;
    const CensoredDistribution &dist = *distribution_;
    std::vector<double> gradient(static_cast<std::size_t>(k), 0.0);
    // The upper triangle packed row by row, k (k + 1) / 2 entries. With two regressors k = 3 and
    // the order is (0,0), (0,1), (0,sigma), (1,1), (1,sigma), (sigma,sigma); the loops that fill
    // it and the one that unpacks it must agree on this.
    std::vector<double> block(static_cast<std::size_t>(k) * (k + 1) / 2, 0.0);
    std::vector<double> x(static_cast<std::size_t>(k), 0.0);
    std::vector<double> score(static_cast<std::size_t>(k), 0.0);
    const double s2 = s * s;
    for (int row = 0; row < n_; ++row) {
        const auto at = static_cast<std::size_t>(row);
        for (int j = 0; j < p_; ++j)
            x[static_cast<std::size_t>(j)] = data_.regressors[static_cast<std::size_t>(j)][at];
        const double z = index_[at];
        const double y = data_.dependent[at];
        const double left = data_.left[at];
        const double right = data_.right[at];
        // 2. The class's c, lambda = -d ln(contribution)/dc and kappa = lambda^2 - d2/dc2,
        // through the log density's slope g = f'/f: censored kappa = lambda^2 - g lambda
        // (f' = g f), uncensored lambda = g and kappa = -g'.
        double c = 0.0;
        // As computed below, lambda is the plain derivative of the log contribution in c, positive
        // for a left-censored row (f / F) and negative for a right-censored one (-f / S). The
        // minus signs in gz and gs come from dc/dz = -1 / s and dc/dsigma = -c / s.
        double lambda = 0.0;
        double kappa = 0.0;
        double u = 0.0;
        switch (classOfValues(y, left, right)) {
        case CensoringClassKind::left:
            c = (left - z) / s;
            lambda = dist.density(c) / dist.cdf(c);
            kappa = lambda * lambda - dist.logDensitySlope(c) * lambda;
            break;
        case CensoringClassKind::right:
            c = (right - z) / s;
            lambda = -dist.density(c) / dist.upperTail(c);
            kappa = lambda * lambda - dist.logDensitySlope(c) * lambda;
            break;
        case CensoringClassKind::uncensored:
            c = (y - z) / s;
            lambda = dist.logDensitySlope(c);
            kappa = dist.logDensityCurvature(c);
            // u switches on the terms that come from -ln(sigma), which only an uncensored row has.
            u = 1.0;
            break;
        }
        // 3. Scores in z and sigma, and the negative second derivatives.
        double gz = -lambda / s;
        double gs = -lambda * c / s - u / s;
        double hzz = kappa / s2;
        double hzs = (c * kappa - lambda) / s2;
        // For an uncensored normal row with s = 1 and c = 2, lambda = -2 and kappa = 1, giving gz
        // = 2, gs = 4 - 1 = 3, hzz = 1, hzs = 2 + 2 = 4 and hss = 4 + 8 - 1 = 11.
        double hss = (kappa * c * c - 2.0 * lambda * c - u) / s2;
        // 4. The truncation's share, -ln(F(tR) - F(tL)).
        if (data_.isTruncated) {
            const RowPoints points = rowPoints(dist, left, right, z, s);
            const double d = points.between;
            // An absent point contributes nothing, because the density and its derivative vanish
            // at infinity.
            const double fL = points.hasLeft ? dist.density(points.tL) : 0.0;
            const double dfL = points.hasLeft ? dist.densityDerivative(points.tL) : 0.0;
            const double fR = points.hasRight ? dist.density(points.tR) : 0.0;
            const double dfR = points.hasRight ? dist.densityDerivative(points.tR) : 0.0;
            const double tL = points.hasLeft ? points.tL : 0.0;
            const double tR = points.hasRight ? points.tR : 0.0;
            // nz and ns are the derivatives of ln(d) in z and sigma. The likelihood holds -ln(d),
            // so they are subtracted from the scores, and its negative second derivatives are d''
            // / d less the product of the first ones.
            const double nz = -(fR - fL) / (s * d);
            const double ns = -(fR * tR - fL * tL) / (s * d);
            gz -= nz;
            gs -= ns;
            hzz += (dfR - dfL) / (s2 * d) - nz * nz;
            hss += ((tR * tR * dfR + 2.0 * tR * fR) - (tL * tL * dfL + 2.0 * tL * fL)) / (s2 * d) -
                   ns * ns;
            hzs += ((tR * dfR + fR) - (tL * dfL + fL)) / (s2 * d) - nz * ns;
        }
        // 5. Scores of the coefficients.
        for (int j = 0; j < p_; ++j)
            score[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)] * gz;
        score[static_cast<std::size_t>(p_)] = gs;
        for (int j = 0; j < k; ++j)
            gradient[static_cast<std::size_t>(j)] += score[static_cast<std::size_t>(j)];
        // A scores matrix with fewer rows or columns than needed is filled as far as it reaches;
        // the gradient and curvature still use the full row.
        if (scores && row < scores->rowCount())
            for (int j = 0; j < k && j + 1 < scores->columnCount(); ++j)
                *scores->elementAddress(j + 1, row) = score[static_cast<std::size_t>(j)];
        // 6. The curvature: second derivatives (x_j x_q hzz, x_j hzs, hss),
        // or the scores' outer product.
        std::size_t position = 0;
        if (!secondDerivatives) {
            for (int j = 0; j < k; ++j) {
                const double sj = score[static_cast<std::size_t>(j)];
                for (int q = j; q < k; ++q)
                    block[position++] += sj * score[static_cast<std::size_t>(q)];
            }
            continue;
        }
        for (int j = 0; j < p_; ++j) {
            const double xj = x[static_cast<std::size_t>(j)];
            const double xjh = xj * hzz;
            for (int q = j; q < p_; ++q)
                block[position++] += xjh * x[static_cast<std::size_t>(q)];
            // The sigma column closes each regressor's packed row, so this step has to follow the
            // inner loop; hss then lands in the last slot.
            block[position++] += xj * hzs;
        }
        block[position] += hss;
    }
    *moments.elementAddress(0, 0) = n_;
    std::size_t position = 0;
    for (int j = 0; j < k; ++j) {
        *moments.elementAddress(0, j + 1) = gradient[static_cast<std::size_t>(j)];
        for (int q = j; q < k; ++q)
            *moments.elementAddress(j + 1, q + 1) = block[position++];
    }
    return true;
}

// Reads index_ as it stands and does not refresh it, so a prior logLikelihood at the current
// coefficients is required.
std::vector<CensoredMoments> CensoredRegressionModel::expectedValues() const
{
    std::vector<CensoredMoments> out(static_cast<std::size_t>(n_));
    for (int row = 0; row < n_; ++row)
        out[static_cast<std::size_t>(row)] = rowMoments(row, true);
    return out;
}

// Builds E(y) and, on request, Var(y) from the probability mass at the points and the partial
// moments between them. For a standard normal with z = 0 and left = 0, dF = 0.5 and dM = 0.3989.
// Censored, this gives a mean of 0.3989 and a variance of 0.5 - 0.1592 = 0.3408; truncated, a mean
// of 0.7979 and a variance of 1 - 0.6366 = 0.3634.
CensoredMoments CensoredRegressionModel::rowMoments(int row, bool withVariance) const
{
    CensoredMoments result;
    const double s = sigma();
    const CensoredDistribution &dist = *distribution_;
    const bool truncated = data_.isTruncated;
    const auto at = static_cast<std::size_t>(row);
    if (data_.isIndex || isNA(s) || s <= 0.0)
        return {naValue, naValue, naValue};
    const double z = index_[at];
    const double left = data_.left[at];
    const double right = data_.right[at];
    const RowPoints points = rowPoints(dist, left, right, z, s);
    // The first and second moments of y over the three parts of its range.
    double e = 0.0;
    double q = 0.0;
    double m1R = dist.meanWithoutRight;
    double m2R = dist.secondMomentWithoutRight;
    if (points.hasRight) {
        m1R = dist.partialMean(points.tR);
        if (withVariance)
            m2R = dist.partialSecondMoment(points.tR);
        // A censored variable takes the value of the point with the whole tail probability; a
        // truncated one has no mass there.
        if (!truncated) {
            e = points.SR * right;
            q = points.SR * right * right;
        }
    }
    double m1L = 0.0;
    double m2L = 0.0;
    if (points.hasLeft) {
        m1L = dist.partialMean(points.tL);
        if (withVariance)
            m2L = dist.partialSecondMoment(points.tL);
        if (!truncated) {
            e += points.FL * left;
            q += points.FL * left * left;
        }
    }
    const double dF = points.between;
    const double dM = m1R - m1L;
    // Without probability between the points a censored row keeps just its mass at the points,
    // while a truncated row has no distribution left and gives NA.
    const bool between = !isNA(dF) && dF > 0.0;
    result.correction = between ? s * dM / dF : naValue;
    if (truncated)
        e = between ? z + result.correction : naValue;
    else if (between)
        e += z * dF + s * dM;
    result.expected = e;
    if (!withVariance)
        return result;
    // The variance from the second moment.
    if (between) {
        const double a = z * z + 2.0 * z * result.correction;
        const double b = s * s * (m2R - m2L);
        // a holds the index terms per unit of probability and b the error's part already weighted
        // by it, so the truncated form divides b by dF and the censored form multiplies a by dF.
        q += truncated ? a + b / dF : dF * a + b;
    } else if (truncated) {
        q = naValue;
    }
    // Cancellation can leave zero or a negative number here; either becomes NA, which in turn
    // makes the standardized residual NA.
    const double v = q - e * e;
    result.variance = !isNA(v) && v > 0.0 ? v : naValue;
    return result;
}

double CensoredRegressionModel::residuals(std::span<double> target, ResidualKind kind)
{
    if (kind != ResidualKind::generalized && data_.isIndex) {
        setErrorCode(errIndexedTruncation);
        return naValue;
    }
    // Run for its side effect of filling index_ at the current coefficients. On NA the target is
    // left untouched.
    if (isNA(logLikelihood()))
        return naValue;
    const double s = sigma();
    // Needed after the likelihood call, which answers a bad scale with noLeftPoint and sets no
    // error.
    if (isNA(s) || s <= 0.0) {
        setErrorCode(errNonPositiveScale);
        return naValue;
    }
    if (kind == ResidualKind::generalized)
        return writeGeneralizedResiduals(target);
    return writeExpectedResiduals(target, kind == ResidualKind::standardized);
}

// Writes y - E(y), divided by the standard deviation if standardized, and returns the sum of
// squares. Target elements whose observation has no row keep what the caller put there.
double CensoredRegressionModel::writeExpectedResiduals(std::span<double> target,
                                                       bool standardized) const
{
    double squares = 0.0;
    for (int row = 0; row < n_; ++row) {
        const CensoredMoments m = rowMoments(row, standardized);
        double value = dependent(row) - m.expected;
        if (standardized) {
            const double root = isNA(m.variance) ? naValue : std::sqrt(m.variance);
            value = isNA(root) || root <= 0.0 ? naValue : value / root;
        }
        const auto t = static_cast<std::size_t>(observation(row));
        // An observation beyond the target is not written, yet its square is still added below.
        if (t < target.size())
            target[t] = value;
        squares += value * value;
    }
    return squares;
}

// The value is the derivative of the row's log contribution in z, equal to the gz that curvature
// starts from before its truncation step.
double CensoredRegressionModel::writeGeneralizedResiduals(std::span<double> target) const
{
    const double s = sigma();
    const CensoredDistribution &dist = *distribution_;
    double squares = 0.0;
    for (int row = 0; row < n_; ++row) {
        const auto at = static_cast<std::size_t>(row);
        const double z = index_[at];
        const double y = data_.dependent[at];
        double d = 0.0;
        switch (classOf(row)) {
        case CensoringClassKind::uncensored: {
            const double c = (y - z) / s;
            d = dist.densityDerivative(c) / dist.density(c);
            break;
        }
        case CensoringClassKind::left: {
            const double c = (data_.left[at] - z) / s;
            d = dist.density(c) / dist.cdf(c);
            break;
        }
        case CensoringClassKind::right: {
            const double c = (data_.right[at] - z) / s;
            // Negative because the upper tail falls as c grows; after the sign change below, a
            // right-censored row gets a positive residual and a left-censored one a negative
            // residual.
            d = -dist.density(c) / dist.upperTail(c);
            break;
        }
        }
        const double value = -d / s;
        const auto t = static_cast<std::size_t>(observation(row));
        if (t < target.size())
            target[t] = isNA(value) ? naValue : value;
        squares += value * value;
    }
    return squares;
}

} // namespace zolvin
