// multivariate_diagnostics.cpp: the residual diagnostics engine: construction and demeaning,
// cross-covariances and correlations, the correlogram graph, portmanteau and LM statistics.
#include "var/diagnostics/multivariate_diagnostics.h"

#include "core/dates/sample.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Pivot tolerance of the auxiliary regressions' Cholesky factor.
constexpr double diagnosticsAuxiliaryTolerance = choleskyTolerance;
// The correlogram panels: spike bars in blue, 1 point wide.
constexpr int correlogramSpikeColour = 0xFF0000;
constexpr int correlogramBoundPattern = 1;
constexpr double correlogramBoundWidth = 0.25;
constexpr int correlogramOptionLabels = 6;
constexpr int correlogramOptionLegend = 13;

// Takes row then column, the reverse of elementAddress and of Matrix's constructor and resize,
// which put the column first. The address is used without a null test, so both indices must lie
// inside the matrix.
inline double &cellOf(Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}
// Read-only twin of the accessor above, with the same index order and the same need for indices in
// range.
inline double cellOf(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// Member i's value at t; NA outside its data.
double residualValueAt(const var_list &group, int member, int t)
{
    // A null address means the member holds no value at t; returning NA lets callers test both
    // kinds of gap with isNA alone.
    const double *value = group.memberColumn(member).at(t);
    return value ? *value : naValue;
}

// The next blank-delimited token of text from pos on.
std::string nameToken(const std::string &text, std::size_t &pos)
{
    // pos is left just behind the token, so repeated calls walk the list: "GDP  M1" from 0 gives
    // "GDP" with pos 3, then "M1" with pos 7. At the end of the text the result is an empty
    // string.
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ')
        ++pos;
    return text.substr(start, pos - start);
}

// The covariance (divisor the rows) of the columns of y, mean-corrected, over
// the rows where no column is NA.
Matrix diagnosticsColumnCovariance(const Matrix &y)
{
    // Works in two passes, first the means and then the cross products, both over the rows that
    // are complete in all columns. A single column 1, 2, 3 has mean 2 and squared deviations
    // summing to 2, so its variance is 2 / 3.
    const int rows = y.rowCount();
    const int k = y.columnCount();
    Matrix s(k, k);
    std::vector<double> mean(static_cast<std::size_t>(k), 0.0);
    int used = 0;
    for (int r = 0; r < rows; ++r) {
        bool complete = true;
        for (int j = 0; j < k && complete; ++j)
            complete = !isNA(cellOf(y, r, j));
        if (!complete)
            continue;
        ++used;
        for (int j = 0; j < k; ++j)
            mean[static_cast<std::size_t>(j)] += cellOf(y, r, j);
    }
    // Without one complete row there is nothing to divide by, so each cell is set to NA and no
    // error is raised.
    if (used == 0) {
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                cellOf(s, i, j) = naValue;
        return s;
    }
    for (double &m : mean)
        m /= used;
    // The completeness test must match the one of the first pass, or deviations would be taken
    // from means of other rows.
    for (int r = 0; r < rows; ++r) {
        bool complete = true;
        for (int j = 0; j < k && complete; ++j)
            complete = !isNA(cellOf(y, r, j));
        if (!complete)
            continue;
        // Only the lower triangle is accumulated; the closing loop scales it and mirrors it to the
        // upper one.
        for (int i = 0; i < k; ++i)
            for (int j = 0; j <= i; ++j)
                cellOf(s, i, j) += (cellOf(y, r, i) - mean[static_cast<std::size_t>(i)]) *
                                   (cellOf(y, r, j) - mean[static_cast<std::size_t>(j)]);
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) {
            cellOf(s, i, j) /= used;
            cellOf(s, j, i) = cellOf(s, i, j);
        }
    return s;
}

} // namespace

multivariateDiagnostics::multivariateDiagnostics(series_list &residuals, const sample &smpl)
    : residuals_(residuals), k_(residuals.count())
{
    if (errorPending())
        return;
    // Dates are dropped on an own copy, which leaves the caller's sample as it was.
    sample_ = std::make_unique<sample>(smpl);
    sample &own = *sample_;
    for (int t = own.first(); t <= own.last() && own.included() > 0; ++t) {
        if (!own.isIncluded(t))
            continue;
        for (int i = 0; i < k_; ++i)
            if (isNA(residualValueAt(residuals_, i, t))) {
                // One missing residual removes the date for all members. Each date that stays
                // therefore has a value in each member, which crossCovariance relies on when it
                // dereferences column addresses without a test.
                own.setFlag(t, false);
                break;
            }
    }
    // The count is renewed after the flags have changed and before T_ is taken from it.
    own.countObs();
    T_ = own.included();
    if (T_ <= 0) {
        T_ = 0;
        setErrorCode(errInsufficientObservations);
        return;
    }
    // Demeaning comes after the missing dates are gone, so the means cover just the T_ dates of
    // the later sums and crossCovariance need not subtract a mean.
    demeanGroup(residuals_, own);
}

// Defined here, where sample and Matrix are complete types, as the owning pointers sample_ and
// lag0_ need for deleting what they hold.
multivariateDiagnostics::~multivariateDiagnostics() = default;

// Overwrites the group's values at the included dates; values at other dates stay as they are.
void multivariateDiagnostics::demeanGroup(series_list &group, const sample &smpl)
{
    if (errorPending() || smpl.included() <= 0)
        return;
    for (int i = 0; i < group.count(); ++i) {
        const var_list::MemberColumn column = group.memberColumn(i);
        double sum = 0.0;
        for (int t = smpl.first(); t <= smpl.last(); ++t)
            if (smpl.isIncluded(t))
                if (const double *value = column.at(t))
                    sum += *value;
        // The divisor is the sample's count, not the number of values found, so each member needs
        // a value at each included date. The constructor sees to that before it calls.
        const double mean = sum / smpl.included();
        for (int t = smpl.first(); t <= smpl.last(); ++t)
            if (smpl.isIncluded(t))
                if (double *value = column.at(t))
                    *value -= mean;
    }
}

// Computed on first use and kept, since the correlations and the portmanteau statistics both need
// it. The residuals and the sample must not change afterwards, or the kept matrix would be stale.
const Matrix &multivariateDiagnostics::lag0Covariance()
{
    if (!lag0_) {
        lag0_ = std::make_unique<Matrix>(k_, k_);
        // The correlation flag has to be false here: with true, crossCovariance would itself ask
        // for this matrix.
        crossCovariance(*lag0_, 0, false);
    }
    return *lag0_;
}

// Cell (i, j) is the sum of residual i at t times residual j at t - lag, over T_. For one residual
// 1, -1, 2, -2 at lag 1 the products are -1, -2 and -4, so the covariance is -7 / 4 = -1.75. With
// a lag 0 covariance of 10 / 4 = 2.5 the correlation is -0.7.
void multivariateDiagnostics::crossCovariance(Matrix &target, int lag, bool correlation)
{
    if (errorPending() || T_ <= 0)
        return;
    if (target.columnCount() != k_ || target.rowCount() != k_)
        target.resize(k_, k_, 0.0, false);
    const sample &own = *sample_;
    std::vector<var_list::MemberColumn> columns;
    for (int i = 0; i < k_; ++i)
        columns.push_back(residuals_.memberColumn(i));
    for (int i = 0; i < k_; ++i)
        for (int j = 0; j < k_; ++j) {
            double sum = 0.0;
            // A lag at or beyond T leaves the sum empty: the covariance is 0.
            for (long long t = static_cast<long long>(own.first()) + lag; t <= own.last(); ++t) {
                const long long s = t - lag;
                // The lag counts dates, not included observations: a pair with either date
                // excluded is skipped, and the sample is not closed up over the gap.
                if (!own.isIncluded(static_cast<int>(t)) || !own.isIncluded(static_cast<int>(s)))
                    continue;
                sum += *columns[static_cast<std::size_t>(i)].at(t) *
                       *columns[static_cast<std::size_t>(j)].at(s);
            }
            // The divisor is T_ at each lag, although fewer products enter the sum as the lag
            // grows.
            cellOf(target, i, j) = sum / T_;
        }
    if (!correlation)
        return;
    const Matrix &c0 = lag0Covariance();
    if (errorPending())
        return;
    // Each cell is scaled by the lag 0 standard deviations of its two residuals, so the diagonal
    // at lag 0 becomes 1.
    for (int i = 0; i < k_; ++i)
        for (int j = 0; j < k_; ++j)
            cellOf(target, i, j) /= std::sqrt(cellOf(c0, i, i) * cellOf(c0, j, j));
}

void multivariateDiagnostics::crossCorrelationMatrix(Matrix &out, int lags, bool byVariable,
                                                     bool correlation)
{
    if (errorPending() || T_ <= 0)
        return;
    // One column per current residual, and one row for each pair of lagged residual and lag, with
    // lag 0 included.
    out.resize(k_, k_ * (lags + 1), 0.0, false);
    Matrix m(k_, k_);
    for (int h = 0; h <= lags && !errorPending(); ++h) {
        crossCovariance(m, h, correlation);
        if (errorPending())
            return;
        for (int j = 0; j < k_; ++j)
            for (int i = 0; i < k_; ++i) {
                // Rows are grouped by lagged residual or by lag. With two residuals and lags = 3,
                // residual j = 1 at h = 2 goes to row 4 * 1 + 2 = 6 by variable, and to row 2 * 2
                // + 1 = 5 by lag.
                const int row = byVariable ? (lags + 1) * j + h : k_ * h + j;
                cellOf(out, row, i) = cellOf(m, i, j);
            }
    }
}

void multivariateDiagnostics::crossCorrelationsByPair(Matrix &out, int lags, bool correlation)
{
    if (errorPending() || T_ <= 0)
        return;
    // One column per ordered pair and one row per lag; lag 0 is left out, so lag h sits in row h -
    // 1.
    out.resize(k_ * k_, lags, 0.0, false);
    Matrix m(k_, k_);
    for (int h = 1; h <= lags; ++h) {
        crossCovariance(m, h, correlation);
        if (errorPending())
            return;
        // The current residual runs fastest: with three residuals, column 5 is current 5 % 3 = 2
        // against lagged 5 / 3 = 1. correlogramGraph reads its columns in this layout.
        for (int p = 0; p < k_ * k_; ++p)
            cellOf(out, h - 1, p) = cellOf(m, p % k_, p / k_);
    }
}

std::unique_ptr<viewObject> multivariateDiagnostics::correlogramGraph(const Matrix &pairs,
                                                                      const vstring &names)
{
    if (errorPending() || T_ <= 0)
        return nullptr;
    // pairs must be laid out as crossCorrelationsByPair fills it, and names must list the
    // residuals in their order, separated by blanks.
    const int lags = pairs.rowCount();
    const int panels = k_ * k_;
    double top = 0.0;
    for (int r = 0; r < lags; ++r)
        for (int p = 0; p < pairs.columnCount(); ++p)
            if (!isNA(cellOf(pairs, r, p)))
                top = std::max(top, std::fabs(cellOf(pairs, r, p)));
    // The bound as the graph keeps it, in single precision.
    const double bound = static_cast<float>(2.0 / std::sqrt(static_cast<double>(T_)));
    // The common scale reaches at least to the bound, so the two bound lines stay within the axis
    // even when the correlations are small. With 100 observations the bound is 2 / 10 = 0.2.
    top = std::max(top, bound);
    // Text grows with the number of panels: 14 for one, 16 for 4 or 9, 20 for 16 or 25, and 24
    // from 36 on.
    int textSize = 14;
    if (panels > 1)
        textSize += 2;
    if (panels > 9)
        textSize += 4;
    if (panels > 25)
        textSize += 4;

    GraphBuilder &builder = graphBuilder();
    // One pair too is a panel of a multiple graph: the graph layer draws no sub-graph inside a
    // line graph, and a multiple graph of one panel draws it with both titles apart.
    const int result = builder.makeMultipleGraph();
    const std::string text(names.view());
    // outer moves on by one name per row of panels, while inner starts again in each row to run
    // through the lagged names.
    std::size_t outer = 0;
    for (int o = 0; o < k_ && !errorPending(); ++o) {
        const std::string current = nameToken(text, outer);
        std::size_t inner = 0;
        std::vector<int> row;
        for (int u = 0; u < k_; ++u) {
            const std::string lagged = nameToken(text, inner);
            std::vector<double> values(static_cast<std::size_t>(lags));
            // Column u * k_ + o holds current residual o against lagged residual u, which matches
            // the title "Cor(current,lagged(-i))".
            for (int r = 0; r < lags; ++r)
                values[static_cast<std::size_t>(r)] = cellOf(pairs, r, u * k_ + o);
            const std::vector<double> columns[] = {std::move(values)};
            const vstring legend[] = {vstring()};
            const int panel = builder.makeValuesGraph(columns, legend, graphTypeSpike, result);
            builder.setAxisZeroLine(panel, 0, true);
            builder.setAxisScale(panel, 0, 0, false);
            builder.setSeriesStyle(panel, 0, correlogramSpikeColour, 0, 1.0, 0);
            builder.setOption(panel, correlogramOptionLabels, -1);
            builder.addValueLine(panel, 0, bound, 0, correlogramBoundPattern,
                                 correlogramBoundWidth);
            builder.addValueLine(panel, 0, -bound, 0, correlogramBoundPattern,
                                 correlogramBoundWidth);
            builder.setOption(panel, correlogramOptionLegend, 0);
            builder.addTitle(panel,
                             vstring(std::string_view("Cor(" + current + "," + lagged + "(-i))")),
                             textSize);
            row.push_back(panel);
        }
        // Each panel gets the same symmetric range, so spikes can be compared across the whole
        // graph.
        for (int panel : row)
            builder.setAxisRange(panel, 0, 3, -top, top);
    }
    builder.addTitle(result, vstring("Autocorrelations with 2 Std.Err. Bounds"), textSize + 2);
    builder.arrangeSubgraphs(result, -1);
    return builder.finishGraph(result);
}

// The row count of out sets the number of lags, and out needs two columns: the cumulated statistic
// and its small-sample adjusted form. The lags must stay below T_, because the adjustment divides
// by T_ - j.
void multivariateDiagnostics::portmanteau(Matrix &out)
{
    if (errorPending() || T_ <= 0)
        return;
    const int lags = out.rowCount();
    // A copy is inverted, because inverting in place would destroy the matrix kept in lag0_.
    Matrix inverse(lag0Covariance());
    if (errorPending())
        return;
    inverse.invertInPlace();
    if (errorPending())
        return;
    Matrix c(k_, k_);
    double q = 0.0, adjusted = 0.0;
    for (int j = 1; j <= lags; ++j) {
        crossCovariance(c, j, false);
        if (errorPending())
            return;
        // tau = tr(C' A C A): the sum over (a, b) of (C'A)(a, b) (C A)(b, a).
        Matrix ctA(k_, k_), cA(k_, k_);
        for (int a = 0; a < k_; ++a)
            for (int b = 0; b < k_; ++b) {
                double left = 0.0, right = 0.0;
                for (int s = 0; s < k_; ++s) {
                    left += cellOf(c, s, a) * cellOf(inverse, s, b);
                    right += cellOf(c, a, s) * cellOf(inverse, s, b);
                }
                cellOf(ctA, a, b) = left;
                cellOf(cA, a, b) = right;
            }
        double tau = 0.0;
        // The trace needs only the diagonal of the product, so the two factors are combined cell
        // by cell without forming it.
        for (int a = 0; a < k_; ++a)
            for (int b = 0; b < k_; ++b)
                tau += cellOf(ctA, a, b) * cellOf(cA, b, a);
        q += T_ * tau;
        // T_ is widened to double before the multiplication, so its square cannot overflow an int.
        // With one residual, T_ = 4 and a lag 1 correlation of -0.7, tau is 0.49, q is 1.96 and
        // the adjusted value 16 * 0.49 / 3 = 2.61.
        adjusted += static_cast<double>(T_) * T_ * tau / (T_ - j);
        cellOf(out, j - 1, 0) = q;
        cellOf(out, j - 1, 1) = adjusted;
    }
}

sample multivariateDiagnostics::withoutMissingRegressors(const var_list &regressors) const
{
    // Dates are removed from a copy, so sample_ and T_ keep serving the other statistics. The
    // result is a subset of sample_, hence the residuals have values at each of its dates.
    sample narrowed(*sample_);
    for (int t = narrowed.first(); t <= narrowed.last(); ++t) {
        if (!narrowed.isIncluded(t))
            continue;
        for (int q = 0; q < regressors.count(); ++q)
            if (isNA(regressors.memberValue(q, t))) {
                narrowed.setFlag(t, false);
                break;
            }
    }
    narrowed.countObs();
    return narrowed;
}

// For each lag h the residuals are regressed on the regressors and on the residuals of that one
// lag, not of lags 1 to h. The statistic is c times the log of the ratio of the covariance
// determinants before and after that regression.
void multivariateDiagnostics::serialCorrelationLM(const var_list &regressors, int lags, Matrix &out)
{
    if (errorPending() || T_ <= 0)
        return;
    const int m = regressors.count();
    sample narrowed = withoutMissingRegressors(regressors);
    const int rows = narrowed.included();
    // With 100 rows, 5 regressors and 2 residuals the factor is 100 - 5 - 2 - 0.5 = 92.5. It turns
    // negative once rows no longer exceed m + k_, and that raises the error below.
    const double c = static_cast<double>(rows - m - k_) - 0.5;
    if (c < 0.0 || rows <= 0) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    if (out.rowCount() != lags || out.columnCount() != 1)
        out.resize(1, lags, 0.0, false);

    // Maps matrix rows to dates; rows of u, z and y with the same number belong to the same date.
    std::vector<int> observations;
    for (int t = narrowed.first(); t <= narrowed.last(); ++t)
        if (narrowed.isIncluded(t))
            observations.push_back(t);
    Matrix u(k_, rows);
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < k_; ++j)
            cellOf(u, r, j) =
                residualValueAt(residuals_, j, observations[static_cast<std::size_t>(r)]);
    // Does not depend on the lag, so it is computed once ahead of the loop.
    const double detU = diagnosticsColumnCovariance(u).determinant();
    if (errorPending())
        return;

    // The first m columns hold the regressors and are filled once; the last k_ columns are
    // rewritten for each lag.
    Matrix z(m + k_, rows);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < m; ++q)
            cellOf(z, r, q) = regressors.memberValue(q, observations[static_cast<std::size_t>(r)]);
    Matrix y(k_, rows);
    for (int h = 1; h <= lags && !errorPending(); ++h) {
        for (int r = 0; r < rows; ++r) {
            const long long t = observations[static_cast<std::size_t>(r)];
            // The lagged date is counted back from t itself, so it may fall on an excluded date.
            // Filling zeros there keeps the number of rows equal for all lags and equal to that
            // behind detU.
            const long long s = t - h;
            // Pre-sample and excluded lags enter as zeros.
            const bool inside = s >= narrowed.first() && narrowed.isIncluded(static_cast<int>(s));
            for (int j = 0; j < k_; ++j)
                cellOf(z, r, m + j) =
                    inside ? residualValueAt(residuals_, j, static_cast<int>(s)) : 0.0;
        }
        auxiliaryResiduals(residuals_, z, narrowed, y);
        if (errorPending())
            return;
        const double ratio = detU / diagnosticsColumnCovariance(y).determinant();
        // A zero determinant in the denominator gives an infinite or undefined ratio, which is
        // reported as NA, as is a negative one.
        cellOf(out, h - 1, 0) =
            ratio >= 0.0 && std::isfinite(ratio) ? c * std::log(ratio) : naValue;
    }
}

// Least squares by the normal equations: z'z is factored once and solved for each dependent member
// in turn. Row r of z must belong to the r-th included date of smpl, and y receives the residuals,
// one column per member.
void multivariateDiagnostics::auxiliaryResiduals(const series_list &dependent, const Matrix &z,
                                                 const sample &smpl, Matrix &y)
{
    if (errorPending())
        return;
    const int rows = z.rowCount();
    const int p = z.columnCount();
    const int k = dependent.count();
    TriangularMatrix s(p);
    for (int a = 0; a < p; ++a)
        for (int b = a; b < p; ++b) {
            double sum = 0.0;
            for (int r = 0; r < rows; ++r)
                sum += cellOf(z, r, a) * cellOf(z, r, b);
            *s.elementAddress(a, b) = sum;
        }
    (void)s.factorCholesky(0, diagnosticsAuxiliaryTolerance);
    // The factor's return value is discarded, so the pending error alone decides whether the
    // solving goes on.
    if (errorPending())
        return;
    if (y.rowCount() != rows || y.columnCount() != k)
        y.resize(k, rows, 0.0, false);
    std::vector<int> observations;
    for (int t = smpl.first(); t <= smpl.last() && smpl.included() > 0; ++t)
        if (smpl.isIncluded(t))
            observations.push_back(t);
    Vector v(p);
    Vector b(p);
    std::vector<double> d(static_cast<std::size_t>(rows));
    for (int q = 0; q < k; ++q) {
        for (int r = 0; r < rows; ++r)
            d[static_cast<std::size_t>(r)] =
                r < static_cast<int>(observations.size())
                    ? residualValueAt(dependent, q, observations[static_cast<std::size_t>(r)])
                    : naValue;
        for (int i = 0; i < p; ++i) {
            double sum = 0.0;
            for (int r = 0; r < rows; ++r)
                sum += cellOf(z, r, i) * d[static_cast<std::size_t>(r)];
            *v.elementAddress(0, i) = sum;
        }
        // v holds z'd for the current member and b receives its coefficients; both vectors are
        // reused, v being filled anew for each member.
        s.solveCholesky(b, &v);
        if (errorPending())
            return;
        for (int r = 0; r < rows; ++r) {
            double fitted = 0.0;
            for (int i = 0; i < p; ++i)
                fitted += *b.elementAddress(0, i) * cellOf(z, r, i);
            cellOf(y, r, q) = d[static_cast<std::size_t>(r)] - fitted;
        }
    }
}

} // namespace zolvin
