// local_regression.cpp: nearest-neighbour local polynomial fits (LOESS), their robustness
// passes and subsampling, and the robust global polynomial.
//
// After Cleveland, "Robust locally weighted regression and smoothing scatterplots", JASA 74
// (1979), with the windows widened to the ties at their boundary distance.
#include "stats/nonparametric/local_regression.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/vector.h"
#include "stats/index/index.h"
#include "stats/nonparametric/kernel_engine.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Error 33 unless start .. start + count - 1 lies in the Index and the Index in n elements.
bool checkRange(const Index &index, int start, int count, int n)
{
    // The count test precedes any read through the Index, and a count below 1 fails as well, so
    // code after a passing check may read both ends, start and start + count - 1, without testing
    // for an empty range.
    if (start < 0 || count < 1 || start + count > index.count() || index.count() > n ||
        index.largestPosition() >= n) {
        setErrorCode(errInvalidIndex);
        return false;
    }
    return true;
}

// Error 33 unless x holds every observation the Index names.
bool checkIndexFits(const Vector &x, const Index &index)
{
    if (x.length() < index.count() || index.largestPosition() >= x.length()) {
        setErrorCode(errInvalidIndex);
        return false;
    }
    return true;
}

// Error 16 unless y, fitted and x have one length and the Index fits in it.
bool checkLengths(const Vector &y, const Vector &fitted, const Vector &x, const Index &index)
{
    if (y.length() != x.length() || fitted.length() != x.length() || index.count() > x.length() ||
        index.largestPosition() >= x.length()) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    return true;
}

// The x of the observation at position p.
double xAt(const double *x, const Index &index, int p)
{
    return x[index.position(p)];
}

// Evaluates the polynomial at the positions start .. start + count - 1 into target.
void evaluateOverRange(const LocalPolynomial &polynomial, const double *x, double *target,
                       const Index &index, int start, int count)
{
    for (int p = start; p < start + count; ++p) {
        const int obs = index.position(p);
        target[obs] = polynomial.valueAt(x[obs]);
    }
}

// residual_o = y_o - fitted_o for every observation.
void computeResiduals(const Vector &y, const Vector &fitted, Vector &residuals)
{
    // The loop covers the observations outside the Index too. Their residuals come from whatever
    // fitted holds there, which does no harm because the weights are later computed at Index
    // positions alone.
    const double *ys = y.storage();
    const double *fs = fitted.storage();
    double *r = residuals.storage();
    for (int obs = 0; obs < y.length(); ++obs)
        r[obs] = isNA(ys[obs]) || isNA(fs[obs]) ? naValue : ys[obs] - fs[obs];
}

// The window of nearestWindowStart, x known to cover the Index.
int slideWindow(const double *xs, double x0, int k, const Index &index, int centre)
{
    const int m = index.count();
    // Slide the window right from the one ending at the centre while the point entering on
    // the right lies nearer x0 than the one leaving on the left.
    int i = std::max(0, centre - k + 1);
    // Stopping at centre keeps the centre inside the window, and stopping at m - k keeps position
    // i + k inside the Index. The strict comparison leaves the window to the left on equal
    // distances. For x = 0, 5, 6, 7, 20 with centre 1 and k = 3, i starts at 0; 7 is 2 away and 0
    // is 5 away, so i becomes 1 and the window is 5, 6, 7.
    while (i < std::min(centre, m - k) && xAt(xs, index, i + k) - x0 < x0 - xAt(xs, index, i))
        ++i;
    return i;
}

// The window of nearestNeighbours, x known to cover the Index.
int widenedWindow(const double *xs, int &count, double x0, int k, const Index &index, int centre)
{
    const int m = index.count();
    int s = slideWindow(xs, x0, k, index, centre);
    // With k greater than m the slide does not run and s is 0, so this clamp makes the window the
    // whole Index.
    int e = std::min(s + k - 1, m - 1);
    const double h = std::max(xAt(xs, index, e) - x0, x0 - xAt(xs, index, s));
    // The equality is exact: h was formed by the same subtraction, so equal x values compare
    // equal. For x = 0, 1, 2, 3, 4 with x0 = 2 and k = 2, the window is 1, 2 with h = 1; 3 is also
    // 1 away, so count becomes 3. Under the tricube a point at distance h > 0 gets weight 0, so
    // the widening matters for fits without it and for h = 0, where it gathers the repeats of x0.
    while (s > 0 && x0 - xAt(xs, index, s - 1) == h)
        --s;
    while (e < m - 1 && xAt(xs, index, e + 1) - x0 == h)
        ++e;
    count = e - s + 1;
    return s;
}

// The weighted fit of localWeightedFit over a range already checked.
int weightedFitOverRange(const double *ys, LocalPolynomial &polynomial, const double *xs,
                         const double *rw, int degree, bool tricube, double x0, const Index &index,
                         int start, int count)
{
    const int end = start + count - 1;
    const double low = xAt(xs, index, start);
    const double high = xAt(xs, index, end);
    // Tricube fits are centred at x0 and scaled by the tricube's reach h; the global fit by
    // the midpoint and half-width of its range.
    const double h = std::max(high - x0, x0 - low);
    polynomial.centre = tricube ? x0 : 0.5 * (low + high);
    const double reach = tricube ? h : 0.5 * (high - low);
    // A reach of 0 means that every x in the range is the same; the scale of 1 avoids dividing by
    // 0 and leaves z at 0.
    polynomial.scale = reach > 0.0 ? reach : 1.0;

    const int d = std::max(degree, 0);
    // S[j] gathers the sum of w z^j and T[j] the sum of w z^j y. The normal equations need powers
    // up to 2d on the left but only d on the right, so degree 2 takes 5 entries in S and 3 in T. A
    // negative degree is treated as 0, the weighted mean.
    std::vector<double> S(2 * d + 1, 0.0);
    std::vector<double> T(d + 1, 0.0);
    for (int p = start; p <= end; ++p) {
        const int obs = index.position(p);
        double w = rw[obs];
        // With h = 0 every neighbour sits at x0, and the division would be 0/0; the robustness
        // weight is then used alone. Otherwise a point at half the reach has u = 0.5, t = 0.875
        // and a factor of about 0.67.
        if (tricube && h != 0.0) {
            const double u = std::fabs((xs[obs] - x0) / h);
            const double t = u < 1.0 ? 1.0 - u * u * u : 0.0;
            w *= t * t * t;
        }
        // Written as a negation so that a NaN weight is dropped along with zero and negative ones;
        // one such term would spoil every sum.
        if (!(w > 0.0) || isNA(ys[obs]) || isNA(xs[obs]))
            continue;
        const double z = (xs[obs] - polynomial.centre) / polynomial.scale;
        double power = w;
        for (int j = 0; j <= 2 * d; ++j) {
            S[j] += power;
            if (j <= d)
                T[j] += power * ys[obs];
            power *= z;
        }
    }
    return solveLocalPolynomial(polynomial.coefficients, T, S);
}

// One pass of the local fits at the marked positions, then the interpolation between them.
void localRegressionPass(const Vector &y, Vector &fitted, const Vector &x,
                         const Vector &robustnessWeights, const Vector &marks, int degree, int k,
                         bool tricube, bool interpolate, const Index &index, bool symmetric)
{
    const int m = index.count();
    const double *xs = x.storage();
    const double *mark = marks.storage();
    double *target = fitted.storage();
    LocalPolynomial polynomial;
    for (int j = 0; j < m; ++j) {
        const int obs = index.position(j);
        // Unmarked positions keep their old value here and are filled by the interpolation after
        // the loop.
        if (mark[obs] != 1.0)
            continue;
        const double x0 = xs[obs];
        int count = 0;
        const int start = symmetric ? symmetricNeighbours(count, k, index, j)
                                    : widenedWindow(xs, count, x0, k, index, j);
        if (pumpAndCheckBreak() != 0)
            return;
        // Reached by the symmetric window when k is below 2: half is then -1, so the first
        // position is centre + 1, the last at most centre - 1, and count is negative. The test
        // must come before the fit, which does not check its range.
        if (start < 0 || count < 1 || start + count > m) {
            setErrorCode(errInvalidIndex);
            return;
        }
        (void)weightedFitOverRange(y.storage(), polynomial, xs, robustnessWeights.storage(), degree,
                                   tricube, x0, index, start, count);
        if (errorPending())
            return;
        // With the tricube the polynomial is centred at x0, so z is 0 and this is b_0 itself;
        // without it the centre is the midpoint of the window and the higher terms count.
        target[obs] = polynomial.valueAt(x0);
    }
    // Runs last because it reads the fitted values at the marked positions. A break or error above
    // skips it, so the unmarked positions then still hold what they had before this pass.
    if (interpolate)
        Vector::interpolateBetweenMarked(fitted, x, marks, index, 0, m);
}

} // namespace

double LocalPolynomial::valueAt(double x) const
{
    if (coefficients.empty() || isNA(coefficients[0]))
        return naValue;
    const double z = (x - centre) / scale;
    double value = 0.0;
    // Horner's scheme from the highest coefficient down; the test k-- > 0 lets the unsigned index
    // stop after 0. Coefficients 1, 2, 3 at z = 2 give 3, then 8, then 17.
    for (std::size_t k = coefficients.size(); k-- > 0;)
        value = value * z + coefficients[k];
    return value;
}

int nearestWindowStart(const Vector &x, double x0, int k, const Index &index, int centre)
{
    if (errorPending() || !checkIndexFits(x, index))
        return -1;
    return slideWindow(x.storage(), x0, k, index, centre);
}

int nearestNeighbours(const Vector &x, int &count, double x0, int k, const Index &index, int centre)
{
    // Cleared before the checks, so a failing call leaves count at 0 along with the answer -1.
    count = 0;
    if (errorPending() || !checkIndexFits(x, index))
        return -1;
    return widenedWindow(x.storage(), count, x0, k, index, centre);
}

// Works on positions alone, without looking at x, and raises no error, so the caller must test
// count. k = 5 gives half = 1 and three positions, fewer near the ends of the Index; k = 2 or 3
// gives the centre alone.
int symmetricNeighbours(int &count, int k, const Index &index, int centre)
{
    const int half = k / 2 - 1;
    const int s = std::max(0, centre - half);
    const int e = std::min(index.count() - 1, centre + half);
    count = e - s + 1;
    return s;
}

int localWeightedFit(const Vector &y, LocalPolynomial &polynomial, const Vector &x,
                     const Vector &robustnessWeights, int degree, bool tricube, double x0,
                     const Index &index, int start, int count)
{
    if (pumpAndCheckBreak() != 0)
        return 0;
    if (y.length() != x.length() || robustnessWeights.length() != x.length()) {
        setErrorCode(errSizeMismatch);
        return 0;
    }
    // Checking against the length of x is enough for y and the weights, since the three lengths
    // were just found equal.
    if (!checkRange(index, start, count, x.length()))
        return 0;
    return weightedFitOverRange(y.storage(), polynomial, x.storage(), robustnessWeights.storage(),
                                degree, tricube, x0, index, start, count);
}

double robustnessWeightsFromResiduals(const Vector &residuals, Vector &weights, const Index &index,
                                      int start, int count)
{
    if (pumpAndCheckBreak() != 0)
        return naValue;
    if (residuals.length() != weights.length()) {
        setErrorCode(errSizeMismatch);
        return naValue;
    }
    if (!checkRange(index, start, count, residuals.length()))
        return naValue;
    const double *r = residuals.storage();
    double *w = weights.storage();
    // The weights vector doubles as scratch space: it takes the absolute residuals, the median is
    // read from it, and the second loop turns each entry into its weight. If the median fails, it
    // is left holding absolute residuals.
    for (int p = start; p < start + count; ++p) {
        const int obs = index.position(p);
        w[obs] = std::fabs(r[obs]);
    }
    const double M = weights.medianOfBlock(&index, start, count, 0);
    if (errorPending())
        return naValue;
    for (int p = start; p < start + count; ++p) {
        const int obs = index.position(p);
        // With M = 2, a residual of 6 gives u = 0.5 and weight 0.5625, and one of 12 or more gives
        // 0. M may be 0 here; both robustness loops below stop on an M that is not positive,
        // before using these weights.
        const double u = w[obs] / (6.0 * M);
        w[obs] = isNA(u) || u >= 1.0 ? 0.0 : (1.0 - u * u) * (1.0 - u * u);
    }
    return M;
}

int selectFitPoints(const Vector &x, Vector &marks, double delta, const Index &index, int start,
                    int count)
{
    if (errorPending())
        return 0;
    if (marks.length() != x.length()) {
        setErrorCode(errSizeMismatch);
        return 0;
    }
    if (!checkRange(index, start, count, x.length()))
        return 0;
    double *mark = marks.storage();
    const int end = start + count - 1;
    for (int p = start; p <= end; ++p)
        mark[index.position(p)] = 1.0;
    if (delta == 0.0 || count < 3)
        return count;
    const double *xs = x.storage();
    double last = xAt(xs, index, start);
    int fittedCount = 2;
    for (int p = start + 1; p < end; ++p) {
        // Looks one position ahead: p may be skipped only if its successor is still within delta
        // of the last fitted x, so a gap between fitted points exceeds delta only where
        // neighbouring x values are that far apart. For x = 0, 1, 2, 3, 4, 5 and delta = 2, the
        // points 0, 2, 4 and 5 are fitted and the answer is 4.
        if (xAt(xs, index, p + 1) <= last + delta) {
            mark[index.position(p)] = 0.0;
            continue;
        }
        last = xAt(xs, index, p);
        ++fittedCount;
    }
    return fittedCount;
}

void localRegressionFit(const Vector &y, Vector &fitted, const Vector &x, int degree,
                        int neighbours, int iterations, bool tricube, double delta,
                        const Index &index, bool symmetric)
{
    if (errorPending() || !checkLengths(y, fitted, x, index))
        return;
    const int n = x.length();
    const int m = index.count();
    if (m == 0)
        return;
    Vector robustnessWeights(n, 0, true, 1.0);
    Vector marks(n, 0, true, 1.0);
    Vector residuals(n, 0, true, 0.0);
    if (errorPending())
        return;
    if (delta != 0.0)
        (void)selectFitPoints(x, marks, delta, index, 0, m);
    // Pass 0 uses weights of 1, so iterations = 2 means at most three fits, and 0 or less means
    // one.
    for (int pass = 0;; ++pass) {
        if (pumpAndCheckBreak() != 0)
            return;
        localRegressionPass(y, fitted, x, robustnessWeights, marks, degree, neighbours, tricube,
                            delta != 0.0, index, symmetric);
        // Tested before the residuals, since weights computed after the last pass would go unused.
        if (pass >= iterations || errorPending())
            return;
        // Interpolated points have residuals too, so an unfitted observation is still downweighted
        // as a neighbour in the next pass.
        computeResiduals(y, fitted, residuals);
        const double M = robustnessWeightsFromResiduals(residuals, robustnessWeights, index, 0, m);
        // A median absolute residual of 0 would give every observation weight 0: the fit is
        // exact at most points already, and it stands.
        if (errorPending() || !(M > 0.0))
            return;
    }
}

// The fit runs without the tricube, so centre and scale come from the ends of the range and x0 has
// no effect on the result.
int robustWeightedFit(const Vector &y, LocalPolynomial &polynomial, const Vector &x, int degree,
                      double x0, int iterations, const Index &index, int start, int count)
{
    if (errorPending())
        return 0;
    const int n = x.length();
    Vector robustnessWeights(n, 0, true, 1.0);
    // Starts as NA so that observations outside the range, which are never evaluated, get NA
    // residuals.
    Vector trial(n, 0, true, naValue);
    Vector residuals(n, 0, true, 0.0);
    if (errorPending())
        return 0;
    int fittedCount = 0;
    for (int pass = 0;; ++pass) {
        if (pumpAndCheckBreak() != 0)
            return 0;
        fittedCount = localWeightedFit(y, polynomial, x, robustnessWeights, degree, false, x0,
                                       index, start, count);
        if (errorPending())
            return 0;
        if (pass >= iterations)
            return fittedCount;
        evaluateOverRange(polynomial, x.storage(), trial.storage(), index, start, count);
        // Relies on localWeightedFit having rejected a y whose length differs from that of x,
        // because the loop runs over the length of y while trial and residuals have that of x.
        computeResiduals(y, trial, residuals);
        const double M =
            robustnessWeightsFromResiduals(residuals, robustnessWeights, index, start, count);
        if (errorPending())
            return 0;
        if (!(M > 0.0))
            return fittedCount;
    }
}

void robustPolynomialFit(const Vector &y, Vector &fitted, const Vector &x, int degree,
                         int iterations, const Index &index)
{
    if (errorPending() || !checkLengths(y, fitted, x, index))
        return;
    const int m = index.count();
    if (m == 0)
        return;
    LocalPolynomial polynomial;
    // Needs the empty Index to have been turned away above, as it reads position 0.
    const double x0 = x.storage()[index.position(0)];
    (void)robustWeightedFit(y, polynomial, x, degree, x0, iterations, index, 0, m);
    if (errorPending())
        return;
    // fitted is first written here, so a failed fit or a break leaves it as it was, unlike in
    // localRegressionFit. Observations whose y is NA get a value from the polynomial too.
    evaluateOverRange(polynomial, x.storage(), fitted.storage(), index, 0, m);
}

} // namespace zolvin
