// multivariate_white.cpp: White's heteroskedasticity test of the residual diagnostics engine:
// the regressions of the residuals' squares and cross products on the regressors, their squares
// and cross products, with the joint statistic of the system.
#include "var/diagnostics/multivariate_diagnostics.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Pivot ratio below which a White regressor counts as collinear with those before it.
constexpr double whiteCollinearTolerance = 1e-9;

constexpr int derivedCopy = 0;
constexpr int derivedSquare = 1;
constexpr int derivedProduct = 2;

inline double &whiteCell(Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// The regressor group as the collinear-dropping Cholesky sees it.
class WhiteRegressorColumns final : public ColumnList {
public:
    explicit WhiteRegressorColumns(series_list &group) : group_(group) {}
    void removeMember(int index) override { group_.removeMember(index); }

private:
    series_list &group_;
};

// The included observations of the sample in order.
std::vector<int> includedObservations(const sample &smpl)
{
    std::vector<int> observations;
    observations.reserve(static_cast<std::size_t>(std::max(smpl.included(), 0)));
    for (int t = smpl.first(); t <= smpl.last() && smpl.included() > 0; ++t)
        if (smpl.isIncluded(t))
            observations.push_back(t);
    return observations;
}

// Column j of the returned n x members block: member j at the observations.
std::vector<double> gatherColumns(const var_list &group, const std::vector<int> &observations)
{
    const std::size_t n = observations.size();
    std::vector<double> block(n * static_cast<std::size_t>(group.count()));
    for (int j = 0; j < group.count(); ++j) {
        const var_list::MemberColumn column = group.memberColumn(j);
        double *to = block.data() + static_cast<std::size_t>(j) * n;
        for (std::size_t r = 0; r < n; ++r) {
            const double *value = column.at(observations[r]);
            to[r] = value ? *value : naValue;
        }
    }
    return block;
}

// The members' values at the observations, column by column: pointers into the members'
// data when the observations run without a gap, else into copies kept in the store.
std::vector<const double *> memberColumns(const var_list &group,
                                          const std::vector<int> &observations,
                                          std::vector<double> &store)
{
    std::vector<const double *> columns(static_cast<std::size_t>(group.count()), nullptr);
    if (observations.empty())
        return columns;
    const int first = observations.front();
    const int last = observations.back();
    const bool contiguous = last - first + 1 == static_cast<int>(observations.size());
    bool direct = contiguous;
    for (int j = 0; j < group.count() && direct; ++j) {
        const var_list::MemberColumn column = group.memberColumn(j);
        direct = column.at(first) && column.at(last);
        columns[static_cast<std::size_t>(j)] = direct ? column.at(first) : nullptr;
    }
    if (direct)
        return columns;
    store = gatherColumns(group, observations);
    for (int j = 0; j < group.count(); ++j)
        columns[static_cast<std::size_t>(j)] =
            store.data() + static_cast<std::size_t>(j) * observations.size();
    return columns;
}

// White's names: res1*res1 .. resk*resk, then resi*resj for i = 2..k, j < i.
vstring whiteDependentNames(int k)
{
    std::string text = "res1*res1";
    for (int i = 2; i <= k; ++i)
        text += " res" + std::to_string(i) + "*res" + std::to_string(i);
    for (int i = 2; i <= k; ++i)
        for (int j = 1; j < i; ++j)
            text += " res" + std::to_string(i) + "*res" + std::to_string(j);
    return vstring(std::string_view(text));
}

// sum a_r b_r in four interleaved partial sums (independent chains the processor overlaps).
double dotProduct(const double *a, const double *b, std::size_t count)
{
    double partial[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t row = 0;
    for (; row + 4 <= count; row += 4)
        for (std::size_t lane = 0; lane < 4; ++lane)
            partial[lane] += a[row + lane] * b[row + lane];
    for (; row < count; ++row)
        partial[0] += a[row] * b[row];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// A finite number, else NA.
double finiteOrNA(double value)
{
    return std::isfinite(value) ? value : naValue;
}

} // namespace

void multivariateDiagnostics::whiteTest(const var_list &regressors, Matrix &out, vstring &names,
                                        bool cross)
{
    if (errorPending() || T_ <= 0)
        return;
    const long long g = static_cast<long long>(k_) * (k_ + 1) / 2;
    out.resize(5, static_cast<int>(g + 1), 0.0, false);
    if (errorPending())
        return;
    // 1. Wn: the engine's observations where every regressor has a value.
    const int m = regressors.count();
    sample narrowed = withoutMissingRegressors(regressors);
    const int n = narrowed.included();
    if (n <= 0) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    // 2. and 3. The dependents and their names. Every group is made with room
    // for what it holds: g reaches 45 at k = 9, the regressors 2m + m(m-1)/2.
    series_list dependents(static_cast<int>(g));
    appendDerivedSeries(residuals_, dependents, narrowed, derivedSquare);
    appendDerivedSeries(residuals_, dependents, narrowed, derivedProduct);
    names = whiteDependentNames(k_);
    // 4. Omega^-1, Omega = Y'Y / n of the demeaned dependents.
    demeanGroup(dependents, narrowed);
    TriangularMatrix omega(static_cast<int>(g));
    TriangularMatrix::computeMomentMatrix(omega, dependents, narrowed);
    if (errorPending())
        return;
    for (int a = 0; a < g; ++a)
        for (int b = a; b < g; ++b)
            *omega.elementAddress(a, b) /= n;
    omega.invertInPlace();
    if (errorPending())
        return;
    // 5. and 6. Levels, squares and, with cross terms, the demeaned products.
    const long long products = cross ? static_cast<long long>(m) * (m - 1) / 2 : 0;
    series_list whiteRegressors(static_cast<int>(2LL * m + products));
    appendDerivedSeries(regressors, whiteRegressors, narrowed, derivedCopy);
    appendDerivedSeries(regressors, whiteRegressors, narrowed, derivedSquare);
    demeanGroup(whiteRegressors, narrowed);
    if (cross) {
        // The products demeaned on their own, after the levels and squares: made in place at
        // the end of the regressors, as a copy of a group of them would be, without the copy.
        series_list crossProducts(static_cast<int>(std::max(products, 1LL)));
        appendDerivedSeries(regressors, crossProducts, narrowed, derivedProduct);
        demeanGroup(crossProducts, narrowed);
        whiteRegressors.appendMembers(crossProducts);
    }
    // 7.
    whiteRegressions(dependents, whiteRegressors, narrowed, omega, out);
}

void multivariateDiagnostics::appendDerivedSeries(const var_list &source, series_list &target,
                                                  const sample &smpl, int kind)
{
    if (errorPending())
        return;
    const int count = source.count();
    const int first = target.count();
    const int made = kind == derivedProduct ? count * (count - 1) / 2 : count;
    if (made <= 0)
        return;
    if (target.capacity() < first + made)
        target.setCapacity(first + made);
    target.appendEmptySeries(made);
    if (errorPending())
        return;
    std::vector<var_list::MemberColumn> from;
    for (int i = 0; i < count; ++i)
        from.push_back(source.memberColumn(i));
    const auto valueAt = [&from](int i, int t) {
        const double *value = from[static_cast<std::size_t>(i)].at(t);
        return value ? *value : naValue;
    };
    const auto fill = [&](int member, auto value) {
        const var_list::MemberColumn to = target.memberColumn(member);
        for (int t = smpl.first(); t <= smpl.last() && smpl.included() > 0; ++t)
            if (smpl.isIncluded(t))
                if (double *place = to.at(t))
                    *place = value(t);
    };
    int member = first;
    if (kind == derivedProduct) {
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < i; ++j)
                fill(member++, [&](int t) {
                    const double a = valueAt(i, t), b = valueAt(j, t);
                    return isNA(a) || isNA(b) ? naValue : a * b;
                });
        return;
    }
    for (int i = 0; i < count; ++i)
        fill(member++, [&](int t) {
            const double a = valueAt(i, t);
            return kind == derivedSquare && !isNA(a) ? a * a : a;
        });
}

void multivariateDiagnostics::whiteRegressions(const series_list &y, series_list &r,
                                               const sample &smpl,
                                               const TriangularMatrix &omegaInverse, Matrix &out)
{
    if (errorPending())
        return;
    const int g = y.count();
    const int n = smpl.included();
    // 1. S = R'R, factored with the collinear regressors dropped.
    TriangularMatrix s(r.count());
    TriangularMatrix::computeMomentMatrix(s, r, smpl);
    if (errorPending())
        return;
    WhiteRegressorColumns columns(r);
    (void)s.factorCholeskyDroppingCollinear(0, &columns, whiteCollinearTolerance);
    if (errorPending())
        return;
    const int d = r.count();
    const int residualDf = n - d - 1;
    if (residualDf < 1) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    // 2. One regression per dependent through the shared factor.
    const std::vector<int> observations = includedObservations(smpl);
    std::vector<double> copies;
    const std::vector<const double *> x = memberColumns(r, observations, copies);
    std::vector<double> e = gatherColumns(y, observations);
    const std::size_t rows = observations.size();
    Vector v(d);
    Vector b(d);
    for (int q = 0; q < g; ++q) {
        double *yq = e.data() + static_cast<std::size_t>(q) * rows;
        for (int i = 0; i < d; ++i)
            *v.elementAddress(0, i) = dotProduct(x[static_cast<std::size_t>(i)], yq, rows);
        s.solveCholesky(b, &v);
        if (errorPending())
            return;
        const double sst = dotProduct(yq, yq, rows);
        // y_q becomes its residual e_q in place.
        for (int i = 0; i < d; ++i) {
            const double *xi = x[static_cast<std::size_t>(i)];
            const double bi = *b.elementAddress(0, i);
            for (std::size_t row = 0; row < rows; ++row)
                yq[row] -= bi * xi[row];
        }
        const double ssr = dotProduct(yq, yq, rows);
        const double r2 = finiteOrNA(1.0 - ssr / sst);
        const double f = finiteOrNA((sst / ssr - 1.0) * residualDf / d);
        whiteCell(out, q, 0) = r2;
        whiteCell(out, q, 1) = f;
        whiteCell(out, q, 2) = isNA(f) ? naValue : fProbability(f, d, residualDf);
        whiteCell(out, q, 3) = isNA(r2) ? naValue : n * r2;
        whiteCell(out, q, 4) = isNA(r2) ? naValue : chiSquareProbability(n * r2, d);
    }
    // 3. The joint statistic: tau = trace(Se Omega^-1), Se = E'E / n.
    double tau = 0.0;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const double sum = dotProduct(e.data() + static_cast<std::size_t>(i) * rows,
                                          e.data() + static_cast<std::size_t>(j) * rows, rows);
            tau += sum / n * *omegaInverse.elementAddress(j, i);
        }
    whiteCell(out, g, 0) = finiteOrNA(static_cast<double>(n) * g * (1.0 - tau / g));
    whiteCell(out, g, 1) = static_cast<double>(d) * g;
    whiteCell(out, g, 2) = d;
    whiteCell(out, g, 3) = residualDf;
    whiteCell(out, g, 4) = d;
}

} // namespace zolvin
