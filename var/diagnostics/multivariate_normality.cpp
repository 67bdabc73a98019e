// multivariate_normality.cpp: the normality tests of the residual diagnostics engine: the
// Cholesky (Lutkepohl), residual-correlation (Doornik-Hansen) and residual-covariance (Urzua)
// orthogonalizations and their component and joint statistics.
#include "var/diagnostics/multivariate_diagnostics.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"

#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// An eigenvalue of the scaled covariance (or correlation) at or below this
// share of the largest makes the inverse square root near singular: the same
// pivot ratio as the Cholesky form's factor.
constexpr double squareRootTolerance = choleskyTolerance;

inline double &normalityCell(Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}
inline double normalityCell(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// target (resized) takes the elements of source.
void copyElements(const Matrix &source, Matrix &target)
{
    target.resize(source.columnCount(), source.rowCount(), 0.0, false);
    for (int col = 0; col < source.columnCount(); ++col)
        for (int row = 0; row < source.rowCount(); ++row)
            normalityCell(target, row, col) = normalityCell(source, row, col);
}

// W = E B (E rows x k, B k x k).
Matrix multiplyResiduals(const Matrix &e, const Matrix &b)
{
    const int rows = e.rowCount();
    const int k = e.columnCount();
    Matrix w(k, rows);
    for (int col = 0; col < k; ++col)
        for (int j = 0; j < k; ++j) {
            const double factor = normalityCell(b, j, col);
            if (factor == 0.0)
                continue;
            for (int row = 0; row < rows; ++row)
                normalityCell(w, row, col) += normalityCell(e, row, j) * factor;
        }
    return w;
}

// Columns 0 and 2 of out: the third and fourth moments of each column of w.
void writeMoments(const Matrix &w, Matrix &out)
{
    const int rows = w.rowCount();
    for (int col = 0; col < w.columnCount(); ++col) {
        double third = 0.0, fourth = 0.0;
        for (int row = 0; row < rows; ++row) {
            const double square = normalityCell(w, row, col) * normalityCell(w, row, col);
            third += square * normalityCell(w, row, col);
            fourth += square * square;
        }
        normalityCell(out, col, 0) = third / rows;
        normalityCell(out, col, 2) = fourth / rows;
    }
}

// Row k of out: NA, the sums of columns 1 and 3 of rows 0 .. k-1, NA.
void writeJointSums(Matrix &out, int k)
{
    double skewness = 0.0, kurtosis = 0.0;
    for (int i = 0; i < k; ++i) {
        skewness += normalityCell(out, i, 1);
        kurtosis += normalityCell(out, i, 3);
    }
    normalityCell(out, k, 0) = naValue;
    normalityCell(out, k, 1) = skewness;
    normalityCell(out, k, 2) = naValue;
    normalityCell(out, k, 3) = kurtosis;
}

// Urzua's joint statistic J = J1 + J2 + J3 over the third and fourth cross
// moments of the standardized residuals (Urzua 1997), the index sets as the
// statistic's sums run.
double urzuaJoint(const Matrix &w, const Matrix &out)
{
    const int k = w.columnCount();
    const double n = w.rowCount();
    double j1 = 0.0;
    for (int i = 0; i < k; ++i) {
        const double skewness = normalityCell(out, i, 0);
        const double excess = normalityCell(out, i, 2) - 3.0;
        j1 += skewness * skewness / 6.0 + excess * excess / 24.0;
    }
    const auto square = [](double x) { return x * x; };
    double j2 = 0.0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (i != j)
                j2 += 0.5 * square(w.thirdCrossMoment(i, i, j));
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j)
            for (int l = j + 1; l < k; ++l)
                j2 += square(w.thirdCrossMoment(i, j, l));
    double j3 = 0.0;
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j)
            j3 += 0.25 * square(w.fourthCrossMoment(i, i, j, j) - 1.0);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (i != j)
                j3 += square(w.fourthCrossMoment(i, i, i, j)) / 6.0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            for (int l = j + 1; l < k; ++l)
                if (j != i && l != i)
                    j3 += 0.5 * square(w.fourthCrossMoment(i, i, j, l));
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j)
            for (int l = j + 1; l < k; ++l)
                for (int q = l + 1; q < k; ++q)
                    j3 += square(w.fourthCrossMoment(i, j, l, q));
    return n * (j1 + j2 + j3);
}

} // namespace

Matrix multivariateDiagnostics::residualMatrix() const
{
    Matrix e(k_, T_);
    const sample &own = *sample_;
    for (int i = 0; i < k_; ++i) {
        const var_list::MemberColumn column = residuals_.memberColumn(i);
        int row = 0;
        for (int t = own.first(); t <= own.last() && row < T_; ++t)
            if (own.isIncluded(t))
                normalityCell(e, row++, i) = *column.at(t);
    }
    return e;
}

bool multivariateDiagnostics::scaledCovariance(Matrix &s, int d)
{
    if (d >= T_) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    const Matrix &c0 = lag0Covariance();
    if (errorPending())
        return false;
    copyElements(c0, s);
    if (errorPending() || d <= 0)
        return true;
    const double scale = static_cast<double>(T_) / (T_ - d);
    for (int i = 0; i < k_; ++i)
        for (int j = 0; j < k_; ++j)
            normalityCell(s, i, j) *= scale;
    return true;
}

void multivariateDiagnostics::normalityCholesky(Matrix &out, int d, const Matrix *factor)
{
    if (errorPending() || T_ <= 0)
        return;
    out.resize(4, k_ + 1, 0.0, false);
    // 1. F: the given factor, or the lower Cholesky factor of S.
    Matrix f(k_, k_);
    if (factor) {
        copyElements(*factor, f);
        if (errorPending())
            return;
    } else {
        Matrix s;
        if (!scaledCovariance(s, d))
            return;
        std::unique_ptr<TriangularMatrix> lower(Matrix::copyLowerToTriangular(s, nullptr, false));
        if (!lower || !lower->choleskyFactor(&f))
            return;
    }
    // 2. W = E (F^-1)'.
    f.invertInPlace();
    if (errorPending())
        return;
    f.transposeInPlace();
    const Matrix w = multiplyResiduals(residualMatrix(), f);
    // 3. and 4. Lutkepohl's statistics and their sums.
    writeMoments(w, out);
    for (int i = 0; i < k_; ++i) {
        const double skewness = normalityCell(out, i, 0);
        const double excess = normalityCell(out, i, 2) - 3.0;
        normalityCell(out, i, 1) = T_ * skewness * skewness / 6.0;
        normalityCell(out, i, 3) = T_ * excess * excess / 24.0;
    }
    writeJointSums(out, k_);
}

void multivariateDiagnostics::normalitySquareRoot(Matrix &out, int d, bool covariance)
{
    if (errorPending() || T_ <= 0)
        return;
    Matrix p(k_, k_);
    inverseSquareRootFactor(p, d, covariance);
    normalityMoments(out, p, covariance);
}

void multivariateDiagnostics::inverseSquareRootFactor(Matrix &target, int d, bool covariance)
{
    if (errorPending() || T_ <= 0)
        return;
    // 1. and 2. S, and Z = D S D in the correlation form.
    Matrix z;
    if (!scaledCovariance(z, d))
        return;
    std::vector<double> scale(static_cast<std::size_t>(k_), 1.0);
    if (!covariance) {
        for (int i = 0; i < k_; ++i) {
            if (!(normalityCell(z, i, i) > 0.0)) {
                setErrorCode(errNearSingular);
                return;
            }
            scale[static_cast<std::size_t>(i)] = 1.0 / std::sqrt(normalityCell(z, i, i));
        }
        for (int i = 0; i < k_; ++i)
            for (int j = 0; j < k_; ++j)
                normalityCell(z, i, j) = i == j ? 1.0
                                                : normalityCell(z, i, j) *
                                                      scale[static_cast<std::size_t>(i)] *
                                                      scale[static_cast<std::size_t>(j)];
    }
    // 3. Z = V diag(lambda) V', the eigenvalues ascending.
    Vector lambda(k_);
    Matrix v(k_, k_);
    z.symmetricEigen(lambda, v);
    if (errorPending())
        return;
    const double largest = *lambda.elementAddress(0, k_ - 1);
    const double smallest = *lambda.elementAddress(0, 0);
    if (!(largest > 0.0) || !(smallest > squareRootTolerance * largest)) {
        setErrorCode(errNearSingular);
        return;
    }
    // 4. and 5. V diag(lambda^-1/2) V', times D in the correlation form.
    target.resize(k_, k_, 0.0, false);
    for (int i = 0; i < k_; ++i)
        for (int j = 0; j < k_; ++j) {
            double sum = 0.0;
            for (int h = 0; h < k_; ++h)
                sum += normalityCell(v, i, h) * normalityCell(v, j, h) /
                       std::sqrt(*lambda.elementAddress(0, h));
            normalityCell(target, i, j) = sum * scale[static_cast<std::size_t>(j)];
        }
}

void multivariateDiagnostics::normalityMoments(Matrix &out, Matrix &p, bool covariance)
{
    if (errorPending() || T_ <= 0)
        return;
    out.resize(4, k_ + 1, 0.0, false);
    // 1. w_t = P u_t: W = E P'.
    p.transposeInPlace();
    if (errorPending())
        return;
    const Matrix w = multiplyResiduals(residualMatrix(), p);
    // 2. and 3.
    writeMoments(w, out);
    if (covariance) {
        urzuaComponents(w, out);
        return;
    }
    doornikHansenComponents(T_, out);
    writeJointSums(out, k_);
}

void multivariateDiagnostics::doornikHansenComponents(double n, Matrix &out)
{
    if (errorPending())
        return;
    // Doornik and Hansen (2008), Section 2: D'Agostino's transformation of the
    // skewness (z1) and the cube root of the gamma-approximated kurtosis (z2).
    const double beta = 3.0 * (n * n + 27.0 * n - 70.0) * (n + 1.0) * (n + 3.0) /
                        ((n - 2.0) * (n + 5.0) * (n + 7.0) * (n + 9.0));
    const double omega2 = -1.0 + std::sqrt(2.0 * (beta - 1.0));
    const double h = std::sqrt(std::log(omega2) / 2.0);
    const double yScale = std::sqrt((omega2 - 1.0) * (n + 1.0) * (n + 3.0) / (12.0 * (n - 2.0)));
    const double delta = (n - 3.0) * (n + 1.0) * (n * n + 15.0 * n - 4.0);
    const double a = (n - 2.0) * (n + 5.0) * (n + 7.0) * (n * n + 27.0 * n - 70.0) / (6.0 * delta);
    const double c = (n - 7.0) * (n + 5.0) * (n + 7.0) * (n * n + 2.0 * n - 5.0) / (6.0 * delta);
    const double kappa =
        (n + 5.0) * (n + 7.0) * (n * n * n + 37.0 * n * n + 11.0 * n - 313.0) / (12.0 * delta);
    for (int i = 0; i < out.rowCount() - 1; ++i) {
        const double skewness = normalityCell(out, i, 0);
        const double y = skewness * yScale;
        const double z1 = std::log(y + std::sqrt(y * y + 1.0)) / h;
        normalityCell(out, i, 1) = z1 * z1;
        const double sq = skewness * skewness;
        const double alpha = a + c * sq;
        const double chi = 2.0 * kappa * (normalityCell(out, i, 2) - 1.0 - sq);
        const double z2 =
            (std::cbrt(chi / (2.0 * alpha)) - 1.0 + 1.0 / (9.0 * alpha)) * 3.0 * std::sqrt(alpha);
        normalityCell(out, i, 3) = z2 * z2;
    }
}

void multivariateDiagnostics::urzuaComponents(const Matrix &w, Matrix &out)
{
    if (errorPending())
        return;
    const double n = w.rowCount();
    const int k = out.rowCount() - 1;
    // 1. The exact mean of the kurtosis and variances of skewness and kurtosis under normality.
    const double e2 = 3.0 * (n - 1.0) / (n + 1.0);
    const double v1 = 6.0 * (n - 2.0) / ((n + 1.0) * (n + 3.0));
    const double v2 =
        24.0 * n * (n - 2.0) * (n - 3.0) / ((n + 1.0) * (n + 1.0) * (n + 3.0) * (n + 5.0));
    // 2. and 3.
    for (int i = 0; i < k; ++i) {
        const double skewness = normalityCell(out, i, 0);
        const double excess = normalityCell(out, i, 2) - e2;
        normalityCell(out, i, 1) = skewness * skewness / v1;
        normalityCell(out, i, 3) = excess * excess / v2;
    }
    writeJointSums(out, k);
    // 4. The joint statistic.
    normalityCell(out, k, 0) = urzuaJoint(w, out);
}

} // namespace zolvin
