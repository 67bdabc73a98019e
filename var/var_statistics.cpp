// var_statistics.cpp: the statistics of an estimated VAR from its stored sums and residual
// covariance.
#include "var/var_statistics.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "var/var_object.h"

#include <cmath>
#include <numbers>

namespace zolvin {

namespace {

// Below this sum of squared residuals an equation's likelihood is undefined.
constexpr double perfectFitSsr = 1e-22;

// A finite value, else NA.
double orNA(double value)
{
    // Catches infinities as well as NaN, so callers can divide first and leave a zero divisor to
    // this test.
    return std::isfinite(value) ? value : naValue;
}

// ln D from the Cholesky factor of the covariance: 2 sum ln L(i, i). The
// determinant itself underflows for many equations with small variances,
// its logarithm does not. NA when the factorisation fails.
double logDeterminant(const TriangularMatrix &covariance)
{
    // The factorisation works in place, so it is given a copy and the VAR's covariance stays
    // intact.
    TriangularMatrix factor(covariance);
    const int order = factor.order();
    // Just the stored triangle, row >= col, is scanned, so that a NaN or infinity does not enter
    // the factorisation.
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row)
            if (!std::isfinite(*factor.elementAddress(col, row)))
                return naValue;
    // The result is the index of a failing pivot, so a negative value means success.
    const int failed = factor.tryFactorCholesky(0, choleskyTolerance);
    if (errorPending() || failed >= 0)
        return naValue;
    // D is the product of the squared pivots. For a diagonal covariance with 4 and 9 the pivots
    // are 2 and 3, giving 2(ln 2 + ln 3) = ln 36.
    double sum = 0.0;
    for (int i = 0; i < order; ++i)
        sum += std::log(*factor.elementAddress(i, i));
    return 2.0 * sum;
}

} // namespace

VarEquationStatistics varEquationStatistics(const VAR &var, int i)
{
    const Matrix &sums = *var.equationSums;
    const double T = var.observationCount;
    const double k = var.coefficientCount;
    // Column i holds the equation's sum, sum of squares and sum of squared residuals, in rows 0, 1
    // and 2.
    const double s1 = *sums.elementAddress(i, 0);
    const double s2 = *sums.elementAddress(i, 1);
    const double ssr = *sums.elementAddress(i, 2);
    VarEquationStatistics s;
    s.meanDependent = orNA(s1 / T);
    // With S1 = 1.5, S2 = 10.25 and T = 200 the mean is 0.0075 and TSS is 10.23875; an SSR of
    // 0.386 then gives an R-squared of about 0.962.
    const double tss = s2 - s.meanDependent * s1;
    s.rSquared = tss > 0 ? orNA(1.0 - ssr / tss) : naValue;
    s.adjustedRSquared =
        T > 1 && T - k > 0 ? orNA(1.0 - (ssr / (T - k)) / (tss / (T - 1))) : naValue;
    s.sdDependent = T > 1 ? orNA(std::sqrt(tss / (T - 1))) : naValue;
    s.ssr = orNA(ssr);
    s.standardError = T - k > 0 ? orNA(std::sqrt(ssr / (T - k))) : naValue;
    s.logLikelihood =
        ssr > perfectFitSsr && T > 0
            ? orNA(-(T / 2.0) * (std::log(ssr / T) + std::log(2.0 * std::numbers::pi) + 1.0))
            : naValue;
    const bool hasT = T > 0;
    s.akaike = hasT ? orNA((2.0 * k - 2.0 * s.logLikelihood) / T) : naValue;
    s.schwarz = hasT ? orNA((k * std::log(T) - 2.0 * s.logLikelihood) / T) : naValue;
    s.hannanQuinn =
        hasT ? orNA((2.0 * k * std::log(std::log(T)) - 2.0 * s.logLikelihood) / T) : naValue;
    // Computed before its guard: with k = 1 the floating-point division gives no usable number,
    // and the test below turns it into NA.
    const double f = ((tss - ssr) / ssr) * (T - k) / (k - 1);
    s.fStatistic = k - 1 > 0 && std::isfinite(f) && f >= 0 ? f : naValue;
    return s;
}

VarSystemStatistics varSystemStatistics(const VAR &var)
{
    VarSystemStatistics s;
    const double T = var.observationCount;
    const int n = var.equationCount;
    s.determinant = orNA(var.residualCovariance->determinant());
    s.logDeterminant = logDeterminant(*var.residualCovariance);
    s.logLikelihood =
        orNA(-(T / 2.0) * (s.logDeterminant + n * std::log(2.0 * std::numbers::pi) + n));
    // Three equations with 7 coefficients count 21. A VEC with n = 2, k = 4 and r = 1 counts 8 + 2
    // = 10, and 11 in trend cases 1 and 4, which add one parameter per relation.
    s.parameterCount = var.coefficientCount * n;
    const int r = var.cointCount;
    if (var.kind == 1 && r > 0) {
        s.parameterCount += r * n;
        if (var.trendCase == 1 || var.trendCase == 4)
            s.parameterCount += r;
    }
    // Held as a double, like T, so the penalty terms below are not cut by integer division.
    const double P = s.parameterCount;
    const double base = -2.0 * s.logLikelihood / T;
    s.akaike = orNA(base + 2.0 * P / T);
    s.schwarz = orNA(base + P * std::log(T) / T);
    s.hannanQuinn = orNA(base + 2.0 * P * std::log(std::log(T)) / T);
    return s;
}

} // namespace zolvin
