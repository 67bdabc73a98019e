// var_handler.cpp: the VAR's estimation worker: lists, lag pairs, sample, the least squares of
// every equation from one moment matrix and one factor, the inverse moments and the residual group.
#include "var/var_handler.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/least_squares_kernel.h"
#include "numeric/linalg/pivoted_cholesky.h"
#include "numeric/linalg/refined_solve.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "var/var_object.h"
#include "var/vec_services.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace zolvin {

// The residual kernels in one version per processor kind, chosen once at load
// time: the version with fused multiply-adds vectorises them. Both versions
// give the same values (a fused multiply-add is exact, the file is compiled
// without contraction).
namespace {

// Room the lists start with: the most endogenous variables a VAR takes.
constexpr int initialListRoom = 30;
// Below this smallest pivot ratio of X'X the inverse, and with it the
// standard errors, takes one Newton step against exactly summed moments (the
// rule of the single-equation least squares).
constexpr double inverseRefinementPivotRatio = 1e-4;
// Rows whose residuals are formed together, kept in the first-level cache.
constexpr std::size_t rowsPerBlock = 256;
// Rows summed side by side in the residual and product kernels.
constexpr std::size_t residualLanes = 8;

// The data of the estimation sample: the address of T values per regressor
// and per dependent variable, the included observations in order. A column
// read in place points into its series; the others are copies, NA where the
// member has no data.
struct SampleColumns {
    std::vector<const double *> x;
    std::vector<const double *> y;
    std::vector<int> observations; // the workfile observation of each row
    std::vector<std::vector<double>> copies;

    std::size_t rows() const { return observations.size(); }
};

// Whether the columns may point into the series: the caller writes no series
// while it reads them.
enum class ColumnReading { inPlace, copied };

// The address of each member's values at the included observations: the
// member's own data where the observations follow one another and all lie in
// it, else a copy kept in data.copies.
std::vector<const double *> listColumns(const var_list &list, ColumnReading reading,
                                        SampleColumns &data)
{
    const std::vector<int> &obs = data.observations;
    const bool consecutive =
        !obs.empty() && obs.back() - obs.front() + 1 == static_cast<int>(obs.size());
    std::vector<const double *> columns(static_cast<std::size_t>(list.count()));
    for (int j = 0; j < list.count(); ++j) {
        const var_list::MemberColumn source = list.memberColumn(j);
        const double *first = consecutive ? source.at(obs.front()) : nullptr;
        if (reading == ColumnReading::inPlace && first && source.at(obs.back())) {
            columns[static_cast<std::size_t>(j)] = first;
            continue;
        }
        std::vector<double> column(obs.size());
        for (std::size_t row = 0; row < obs.size(); ++row) {
            const double *value = source.at(obs[row]);
            column[row] = value ? *value : naValue;
        }
        columns[static_cast<std::size_t>(j)] = column.data();
        data.copies.push_back(std::move(column)); // the move keeps the values' address
    }
    return columns;
}

// The columns of the handler's regressors and dependent variables over its sample.
SampleColumns sampleColumns(const VARhandler &handler, ColumnReading reading)
{
    SampleColumns data;
    const sample &smpl = *handler.estimationSample;
    for (int obs = smpl.first(); obs <= smpl.last() && smpl.included() > 0; ++obs)
        if (smpl.isIncluded(obs))
            data.observations.push_back(obs);
    data.x = listColumns(handler.regressors, reading, data);
    data.y = listColumns(*handler.dependent, reading, data);
    return data;
}

// The packed moment matrix of [X Y] (order k + n), checked finite (error 265).
bool momentMatrix(const SampleColumns &data, std::vector<double> &packed)
{
    std::vector<const double *> pointers = data.x;
    pointers.insert(pointers.end(), data.y.begin(), data.y.end());
    if (!accumulateMomentMatrix(pointers, static_cast<std::int64_t>(data.rows()), {}, packed))
        return false;
    if (std::all_of(packed.begin(), packed.end(), [](double v) { return std::isfinite(v); }))
        return true;
    setErrorWithCStrings(errNaInMatrix, "moment matrix", "a moment of the data is missing");
    return false;
}

// Four rows side by side: two of them make the residualLanes rows of one
// step of the kernels below, kept in registers whatever the optimisation.
using Lanes = double __attribute__((vector_size(32)));
static_assert(sizeof(Lanes) * 2 == residualLanes * sizeof(double));

// The kernels below are built once per processor kind where the compiler lets
// a version for the wider processor call these helpers, built for the baseline,
// with four-double vectors by value: GCC does (they are inlined, the calling
// convention never shows), clang refuses such a call, so there they are built
// once, for the baseline.
#if defined(__clang__)
#define RESIDUAL_VERSIONS(...)
#else
#define RESIDUAL_VERSIONS(...) ZOLVIN_PROCESSOR_VERSIONS(__VA_ARGS__)
#endif

[[gnu::always_inline]] inline Lanes loadLanes(const double *from)
{
    Lanes made;
    std::memcpy(&made, from, sizeof made);
    return made;
}

[[gnu::always_inline]] inline void storeLanes(double *to, Lanes from)
{
    std::memcpy(to, &from, sizeof from);
}

// The rounding error of each product a b = p: exact, a fused multiply-add.
[[gnu::always_inline]] inline Lanes productErrors(Lanes a, Lanes b, Lanes p)
{
    Lanes made;
    for (int l = 0; l < 4; ++l)
        made[l] = std::fma(a[l], b[l], -p[l]);
    return made;
}

// One step of a compensated difference: s - a b with its errors into c.
template <typename T>
[[gnu::always_inline]] inline void subtractProduct(T &s, T &c, T a, T b, T productError)
{
    const T product = a * b;
    const T sum = s - product;
    const T back = sum - s;
    c += ((s - (sum - back)) - (product + back)) - productError;
    s = sum;
}

// The residuals y - Xb of one equation over the rows first .. first + count - 1
// into e (count values). Each row is summed over the regressors in order in
// compensated double arithmetic: every product splits exactly into its double
// and its rounding error (a fused multiply-add), every subtraction into its
// double and its error (two-sum), and the errors gather beside the sum, so
// that the residual keeps its digits however much of y the fit cancels (as if
// summed in twice the double precision, then rounded once). Where low is
// given it receives what the rounding to e left out (e + low is the residual
// to about twice the double precision).
RESIDUAL_VERSIONS("arch=x86-64-v3", "default")
void equationResiduals(const SampleColumns &data, const double *y, const double *b,
                       std::size_t first, std::size_t count, double *e, double *low = nullptr)
{
    const std::size_t k = data.x.size();
    std::size_t at = 0;
    for (; at + residualLanes <= count; at += residualLanes) {
        const std::size_t row = first + at;
        Lanes s0 = loadLanes(y + row);
        Lanes s1 = loadLanes(y + row + 4);
        Lanes c0 = {};
        Lanes c1 = {};
        for (std::size_t j = 0; j < k; ++j) {
            const Lanes coefficient = Lanes{} + b[j];
            const Lanes x0 = loadLanes(data.x[j] + row);
            const Lanes x1 = loadLanes(data.x[j] + row + 4);
            subtractProduct(s0, c0, coefficient, x0,
                            productErrors(coefficient, x0, coefficient * x0));
            subtractProduct(s1, c1, coefficient, x1,
                            productErrors(coefficient, x1, coefficient * x1));
        }
        const Lanes e0 = s0 + c0;
        const Lanes e1 = s1 + c1;
        storeLanes(e + at, e0);
        storeLanes(e + at + 4, e1);
        if (low) {
            storeLanes(low + at, c0 - (e0 - s0));
            storeLanes(low + at + 4, c1 - (e1 - s1));
        }
    }
    for (; at < count; ++at) {
        const std::size_t row = first + at;
        double s = y[row];
        double c = 0.0;
        for (std::size_t j = 0; j < k; ++j) {
            const double x = data.x[j][row];
            subtractProduct(s, c, b[j], x, std::fma(b[j], x, -(b[j] * x)));
        }
        e[at] = s + c;
        if (low)
            low[at] = c - (e[at] - s);
    }
}

// The sum of u[at] * v[at] over count values in double, in residualLanes
// partial sums, added together at the end.
RESIDUAL_VERSIONS("arch=x86-64-v3", "default")
double blockProductSum(const double *u, const double *v, std::size_t count)
{
    Lanes first = {};
    Lanes second = {};
    std::size_t at = 0;
    for (; at + residualLanes <= count; at += residualLanes) {
        first += loadLanes(u + at) * loadLanes(v + at);
        second += loadLanes(u + at + 4) * loadLanes(v + at + 4);
    }
    double lanes[residualLanes];
    storeLanes(lanes, first);
    storeLanes(lanes + 4, second);
    for (std::size_t l = 0; at < count; ++at, ++l)
        lanes[l] += u[at] * v[at];
    double total = 0.0;
    for (const double lane : lanes)
        total += lane;
    return total;
}

// One step of a compensated sum: s + a b + a low with its errors into c.
template <typename T>
[[gnu::always_inline]] inline void addProduct(T &s, T &c, T a, T b, T low, T productError)
{
    const T product = a * b;
    const T sum = s + product;
    const T back = sum - s;
    c += ((s - (sum - back)) + (product - back)) + productError + a * low;
    s = sum;
}

// The sum of x[at] * (e[at] + low[at]) over count values, compensated as the
// residuals are: each product x e split exactly, the sums split by two-sum,
// the errors and the products x low gathered beside, in residualLanes partial
// sums. Answers the sum and its error.
RESIDUAL_VERSIONS("arch=x86-64-v3", "default")
void compensatedCross(const double *x, const double *e, const double *low, std::size_t count,
                      double &total, double &error)
{
    Lanes s0 = {};
    Lanes s1 = {};
    Lanes c0 = {};
    Lanes c1 = {};
    std::size_t at = 0;
    for (; at + residualLanes <= count; at += residualLanes) {
        const Lanes x0 = loadLanes(x + at);
        const Lanes x1 = loadLanes(x + at + 4);
        const Lanes e0 = loadLanes(e + at);
        const Lanes e1 = loadLanes(e + at + 4);
        addProduct(s0, c0, x0, e0, loadLanes(low + at), productErrors(x0, e0, x0 * e0));
        addProduct(s1, c1, x1, e1, loadLanes(low + at + 4), productErrors(x1, e1, x1 * e1));
    }
    double s[residualLanes];
    double c[residualLanes];
    storeLanes(s, s0);
    storeLanes(s + 4, s1);
    storeLanes(c, c0);
    storeLanes(c + 4, c1);
    for (std::size_t l = 0; at < count; ++at, ++l)
        addProduct(s[l], c[l], x[at], e[at], low[at], std::fma(x[at], e[at], -(x[at] * e[at])));
    total = 0.0;
    error = 0.0;
    for (std::size_t l = 0; l < residualLanes; ++l) {
        const double sum = total + s[l];
        const double back = sum - total;
        error += ((total - (sum - back)) + (s[l] - back)) + c[l];
        total = sum;
    }
}

// Adds x_j'e over the rows first .. first + count - 1 to cross[j], e being
// e + low: the refinement step corrects what the moments in double lost, so
// that X'e keeps about twice the double precision through the block and
// long double precision across the blocks.
void addCrossWithResiduals(const SampleColumns &data, std::size_t first, std::size_t count,
                           const double *e, const double *low, std::vector<long double> &cross)
{
    for (std::size_t j = 0; j < data.x.size(); ++j) {
        double total = 0.0;
        double error = 0.0;
        compensatedCross(data.x[j] + first, e, low, count, total, error);
        cross[j] += static_cast<long double>(total) + error;
    }
}

// The corrections X'e of every equation's refinement step, e the compensated
// residuals of its coefficients as they stand (doubles). One pass over the rows
// serves all equations: a block of rows is read once while it is in the
// first-level cache, and each equation's residuals and sums keep their own
// order, block after block.
void equationCorrections(const SampleColumns &data, std::span<const std::vector<long double>> b,
                         std::vector<std::vector<long double>> &corrections)
{
    std::vector<std::vector<double>> start;
    for (const std::vector<long double> &coefficients : b)
        start.emplace_back(coefficients.begin(), coefficients.end());
    std::array<double, rowsPerBlock> e;
    std::array<double, rowsPerBlock> low;
    const std::size_t rows = data.rows();
    for (std::size_t first = 0; first < rows; first += rowsPerBlock) {
        const std::size_t count = std::min<std::size_t>(rowsPerBlock, rows - first);
        for (std::size_t eq = 0; eq < start.size(); ++eq) {
            equationResiduals(data, data.y[eq], start[eq].data(), first, count, e.data(),
                              low.data());
            addCrossWithResiduals(data, first, count, e.data(), low.data(), corrections[eq]);
        }
    }
}

// The X'X block of the packed [X Y] moments (order m) factored with the
// pivot-ratio test and, withEquations, every equation's b = (X'X)^-1 X'y
// from the moments with one refinement step b += (X'X)^-1 X'e from the
// compensated residuals of the doubles nearest b (the step corrects that
// rounding too). Error 15 naming the failing regressor.
bool solveRegressorMoments(const SampleColumns &data, const std::vector<double> &packed, int m,
                           int k, bool withEquations, MomentSolution &solution)
{
    std::vector<int> equations;
    if (withEquations)
        for (int column = k; column < m; ++column)
            equations.push_back(column);
    MomentSolveRequest request;
    request.moments = &packed;
    request.order = m;
    request.k = k;
    request.rightHandSides = equations;
    request.tolerance = nearSingularPivotRatio;
    request.start = RefinementStartKind::nearestDouble;
    request.residual = [&](std::span<const std::vector<long double>> b,
                           std::vector<std::vector<long double>> &corrections) {
        equationCorrections(data, b, corrections);
        return true;
    };
    if (!solveRefined(request, solution))
        return false;
    if (solution.failedColumn < 0)
        return true;
    setErrorWithText(errNearSingular, vstring(),
                     vstring("regressor ") + formatInt(solution.failedColumn + 1) + " of " +
                         formatInt(k) + " is collinear with those before it");
    return false;
}

// The sums of one pass over the rows with the stored coefficients: per
// equation sum y, sum y^2 and, for every pair i <= j, sum e_i e_j (in the
// packed lower triangle of order n). The sums of y in long double and row
// order; the products of the compensated residuals summed over each block in
// double, the blocks' sums in long double.
struct ResidualSums {
    std::vector<long double> sumY;
    std::vector<long double> sumSquaresY;
    std::vector<long double> cross;
};

ResidualSums residualSums(const SampleColumns &data, const Matrix &coefficients, int n, int k)
{
    ResidualSums sums;
    sums.sumY.assign(static_cast<std::size_t>(n), 0.0L);
    sums.sumSquaresY.assign(static_cast<std::size_t>(n), 0.0L);
    sums.cross.assign(static_cast<std::size_t>(n) * (n + 1) / 2, 0.0L);
    std::vector<std::vector<double>> b(static_cast<std::size_t>(n));
    for (int eq = 0; eq < n; ++eq)
        for (int j = 0; j < k; ++j)
            b[static_cast<std::size_t>(eq)].push_back(*coefficients.elementAddress(eq, j));
    const std::size_t rows = data.rows();
    std::vector<double> e(static_cast<std::size_t>(n) * rowsPerBlock);
    for (std::size_t first = 0; first < rows; first += rowsPerBlock) {
        const std::size_t count = std::min<std::size_t>(rowsPerBlock, rows - first);
        for (int eq = 0; eq < n; ++eq)
            equationResiduals(data, data.y[static_cast<std::size_t>(eq)],
                              b[static_cast<std::size_t>(eq)].data(), first, count,
                              e.data() + static_cast<std::size_t>(eq) * rowsPerBlock);
        for (int eq = 0; eq < n; ++eq) {
            const double *y = data.y[static_cast<std::size_t>(eq)] + first;
            long double sum = sums.sumY[static_cast<std::size_t>(eq)];
            long double squares = sums.sumSquaresY[static_cast<std::size_t>(eq)];
            for (std::size_t at = 0; at < count; ++at) {
                sum += y[at];
                squares += static_cast<long double>(y[at]) * y[at];
            }
            sums.sumY[static_cast<std::size_t>(eq)] = sum;
            sums.sumSquaresY[static_cast<std::size_t>(eq)] = squares;
            const double *a = e.data() + static_cast<std::size_t>(eq) * rowsPerBlock;
            for (int other = eq; other < n; ++other)
                sums.cross[packedIndex(other, eq, n)] += blockProductSum(
                    a, e.data() + static_cast<std::size_t>(other) * rowsPerBlock, count);
        }
    }
    return sums;
}

// (X'X)^-1 from the factor as a sym of order k, refined by a Newton step
// when the pivot ratios show a loss of digits.
std::unique_ptr<TriangularMatrix> inverseMomentsOf(const SampleColumns &data,
                                                   const PivotedCholesky &factor, int k)
{
    const std::vector<double> inverse = factor.inverse();
    auto made = std::make_unique<TriangularMatrix>(k);
    std::copy(inverse.begin(), inverse.end(), made->storage());
    if (factor.smallestRatio >= inverseRefinementPivotRatio || k == 0)
        return made;
    const int rows = static_cast<int>(data.rows());
    Matrix x(k, rows);
    for (int col = 0; col < k; ++col)
        std::copy_n(data.x[static_cast<std::size_t>(col)], rows, x.column(col).begin());
    const sample all(rows, nullptr);
    made->refineMomentInverse(x, all, nullptr, 0);
    if (errorPending())
        return nullptr;
    return made;
}

// The j-th regressor text of an endogenous member at a lag: the member's
// own text for lag 0, else that text followed by "(lag)".
vstring laggedText(const vstring &text, int lag)
{
    if (lag == 0)
        return text;
    return text + "(" + formatInt(lag) + ")";
}

} // namespace

VARhandler::VARhandler(VAR &var) : VARhandler(var, var.specification()) {}

VARhandler::VARhandler(VAR &var, const VarSpecification &specification)
    : owner(var), spec(specification), endogenous(initialListRoom), exogenous(initialListRoom),
      regressors(initialListRoom), shortRunList(initialListRoom)
{
    spec.endogenousText.setPosition(0);
    spec.exogenousText.setPosition(0);
    endogenous.addNameList(spec.endogenousText, false, true, 1, false, false);
    if (errorPending())
        return;
    if (endogenous.count() == 0) {
        setErrorCode(errVarNoEndogenous);
        return;
    }
    if (endogenous.count() > varMaxEndogenous) {
        setErrorCode(errTooManyVarEndogenous);
        return;
    }
    exogenous.addNameList(spec.exogenousText, false, true, 1, false, false);
    if (errorPending())
        return;
    dependent = &endogenous;
    k = owner.coefficientCount;
    n = endogenous.count();
    results.equationCount = n;
    parseLagPairs();
}

VARhandler::~VARhandler()
{
    // A VEC's lists point into the differences and the trend series owned
    // below them: they are emptied while those still exist.
    regressors.clear();
    levels.reset();
    ownedDependent.reset();
}

void VARhandler::parseLagPairs()
{
    if (errorPending())
        return;
    lagPairs.clear();
    lagCount = 0;
    command text(spec.lagText);
    std::vector<vstring> tokens;
    for (vstring token = text.nextToken(); !token.isEmpty(); token = text.nextToken())
        tokens.push_back(token);
    if (tokens.empty()) {
        setErrorCode(errIllegalLagSpecification);
        return;
    }
    results.lagCount = 0;
    results.maxLag = 0;
    if (tokens.front() == "0")
        return;
    if (tokens.size() % 2 != 0) {
        setErrorCode(errIllegalLagSpecification);
        return;
    }
    std::vector<int> pairs;
    long long total = 0;
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
        const int lower = toInt(tokens[i].view());
        const int upper = toInt(tokens[i + 1].view());
        const bool overlaps = !pairs.empty() && lower <= pairs.back();
        if (upper < lower || overlaps) {
            setErrorCode(errIllegalLagSpecification);
            return;
        }
        pairs.push_back(lower);
        pairs.push_back(upper);
        total += static_cast<long long>(upper) - lower + 1;
    }
    // Every lagged term is a regressor of every equation: a count beyond the
    // list limits could never be estimated and would overflow the counts.
    if (total > 100000) {
        setErrorWithText(errIllegalLagSpecification, vstring(),
                         vstring("the lag pairs give ") +
                             formatInt(static_cast<int>(std::min<long long>(total, 2e9))) +
                             " lags");
        return;
    }
    lagPairs = pairs;
    lagCount = static_cast<int>(total);
    results.lagCount = lagCount;
    results.maxLag = pairs.back();
}

int VARhandler::countLags() const
{
    int total = 0;
    for (std::size_t i = 0; i + 1 < lagPairs.size(); i += 2)
        total += lagPairs[i + 1] - lagPairs[i] + 1;
    return total;
}

void VARhandler::prepareData(bool normalise)
{
    if (errorPending())
        return;
    if (normalise)
        spec.endogenousText = endogenous.getNamesText(true, false);
    if (spec.kind == 0)
        buildLaggedRegressors();
    else
        buildVECRegressors(normalise);
}

void VARhandler::buildLaggedRegressors()
{
    if (errorPending())
        return;
    regressors.clear();
    for (int member = 0; member < endogenous.count(); ++member) {
        nobject *obj = endogenous.getMember(member);
        const int ownLag = endogenous.memberLag(member);
        const vstring text = endogenous.getMemberText(member);
        for (std::size_t pair = 0; pair + 1 < lagPairs.size(); pair += 2) {
            for (int lag = lagPairs[pair]; lag <= lagPairs[pair + 1]; ++lag) {
                const vstring memberText = laggedText(text, ownLag - lag);
                (void)regressors.insertMember(obj, ownLag - lag, false, -1, true, &memberText);
                if (errorPending())
                    return;
            }
        }
    }
    for (int member = 0; member < exogenous.count(); ++member)
        (void)regressors.appendMemberOf(exogenous, member);
    if (errorPending())
        return;
    dependent = &endogenous;
    k = regressors.count();
    results.coefficientCount = k;
    setUpSample();
}

void VARhandler::buildVECRegressors(bool estimateRelations)
{
    if (errorPending())
        return;
    const int r = spec.cointCount;
    if (r < 0 || r >= n) {
        setErrorCode(errCointegrationCount);
        return;
    }
    if (estimateRelations) {
        if (!vecServices().estimateVECCointegration(*this))
            return;
        if (relations) {
            cointVectors = relations->cointVectors.get();
            cointVectorSE = relations->cointVectorSE.get();
        }
    } else {
        cointVectors = owner.cointVectors.get();
        cointVectorSE = owner.cointVectorSE.get();
    }
    if (!vecServices().buildVECLists(*this))
        return;
    addCointegrationTerms();
    if (errorPending())
        return;
    k = regressors.count();
    results.coefficientCount = k;
}

void VARhandler::addCointegrationTerms()
{
    if (errorPending() || !estimationSample || !levels)
        return;
    const int r = spec.cointCount;
    // Relations stored for another count (services that read another
    // specification) make no terms.
    if (r > 0 && (!cointVectors || cointVectors->columnCount() < r)) {
        setErrorWithText(errEstimatesInvalid, vstring("VEC"), vstring());
        return;
    }
    const int m = r > 0 ? cointVectors->rowCount() : 0;
    for (int c = 0; c < r; ++c) {
        auto *term = new series();
        if (errorPending()) {
            delete term;
            return;
        }
        double *values = term->elementAddress(0, 0);
        const sample &smpl = *estimationSample;
        for (int obs = smpl.first(); values && obs <= smpl.last(); ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            double sum = 0.0;
            for (int i = 0; i < m && i < levels->count(); ++i)
                sum += levels->memberValue(i, obs) * *cointVectors->elementAddress(c, i);
            values[obs] = sum;
        }
        const vstring text = "CointEq" + formatInt(c + 1);
        (void)regressors.insertMember(term, 0, true, c, true, &text);
        if (errorPending())
            return;
    }
}

bool VARhandler::assignSampleText()
{
    if (!estimationSample) {
        estimationSample = std::make_unique<sample>(-1, nullptr);
        if (errorPending())
            return false;
    }
    // A VAR without a sample text of its own takes the workfile's sample.
    const workfile *wf = currentWorkfile();
    if (spec.sampleText.isEmpty() && wf && wf->currentSample())
        return estimationSample->assign(*wf->currentSample());
    return estimationSample->parse(spec.sampleText, 0);
}

void VARhandler::setUpSample()
{
    if (errorPending() || !assignSampleText())
        return;
    (void)estimationSample->excludeMissing(membersAsColumns(regressors), nullptr, 0, 0, 9999);
    (void)estimationSample->excludeMissing(membersAsColumns(*dependent), nullptr, 0, 0, 9999);
    results.observationCount = estimationSample->included();
}

VarEstimationOutcome VARhandler::estimate()
{
    prepareData(true);
    if (errorPending())
        return {};
    const int T = results.observationCount;
    if (k >= T) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         "to estimate " + formatInt(k) + " coefficients per equation in VAR.");
        return {};
    }
    const SampleColumns data = sampleColumns(*this, ColumnReading::inPlace);
    const int m = k + n;
    std::vector<double> packed;
    MomentSolution solution;
    // Every equation solved from the one factor.
    if (!momentMatrix(data, packed) || !solveRegressorMoments(data, packed, m, k, true, solution))
        return {};
    const PivotedCholesky &factor = solution.factor;
    results.coefficients = std::make_unique<Matrix>(n, k);
    results.coefficientSE = std::make_unique<Matrix>(n, k);
    results.equationSums = std::make_unique<Matrix>(n, 3);
    results.residualCovariance = std::make_unique<TriangularMatrix>(n);
    if (errorPending())
        return {};
    const std::vector<std::vector<long double>> &b = solution.solutions;
    for (int eq = 0; eq < n; ++eq)
        for (int j = 0; j < k; ++j)
            *results.coefficients->elementAddress(eq, j) =
                static_cast<double>(b[static_cast<std::size_t>(eq)][static_cast<std::size_t>(j)]);
    // One pass for the sums, the squared residuals and their cross products.
    const ResidualSums sums = residualSums(data, *results.coefficients, n, k);
    const int df = T - k;
    for (int eq = 0; eq < n; ++eq) {
        *results.equationSums->elementAddress(eq, 0) =
            static_cast<double>(sums.sumY[static_cast<std::size_t>(eq)]);
        *results.equationSums->elementAddress(eq, 1) =
            static_cast<double>(sums.sumSquaresY[static_cast<std::size_t>(eq)]);
        *results.equationSums->elementAddress(eq, 2) =
            static_cast<double>(sums.cross[packedIndex(eq, eq, n)]);
        for (int other = eq; other < n; ++other)
            *results.residualCovariance->elementAddress(eq, other) =
                static_cast<double>(sums.cross[packedIndex(other, eq, n)] / df);
    }
    results.inverseMoments = inverseMomentsOf(data, factor, k);
    if (errorPending())
        return {};
    for (int eq = 0; eq < n; ++eq) {
        const double ssr = *results.equationSums->elementAddress(eq, 2);
        const double s2 = ssr > 0.0 && df > 0 ? ssr / df : 0.0;
        for (int j = 0; j < k; ++j)
            *results.coefficientSE->elementAddress(eq, j) =
                std::sqrt(s2 * *results.inverseMoments->elementAddress(j, j));
    }
    results.estimatedAt = platform::programClock().wallSeconds();
    std::array<vstring, 3> lines;
    (void)estimationSample->describe(lines.data());
    for (std::size_t line = 0; line < results.headerLines.size(); ++line)
        results.headerLines[line] = line < lines.size() ? lines[line] : vstring();
    results.headerLineCount = 3;
    results.dependentNames = dependent->getNamesText(true, false);
    results.regressorNames = regressors.getNamesText(true, false);
    VarEstimationOutcome outcome;
    if (levels)
        outcome.levelsNames = levels->getNamesText(true, false);
    outcome.specification = spec;
    outcome.results = std::make_unique<VarEstimates>(std::move(results));
    outcome.relations = std::move(relations);
    return outcome;
}

std::unique_ptr<TriangularMatrix> VARhandler::computeInverseMoments()
{
    prepareData(false);
    if (errorPending())
        return nullptr;
    if (k == 0 || results.observationCount <= 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    const SampleColumns data = sampleColumns(*this, ColumnReading::inPlace);
    std::vector<double> packed;
    MomentSolution solution;
    if (!momentMatrix(data, packed) ||
        !solveRegressorMoments(data, packed, k + n, k, false, solution))
        return nullptr;
    return inverseMomentsOf(data, solution.factor, k);
}

series_list *VARhandler::makeResidualGroup(const vstring *names)
{
    if (errorPending() || !owner.coefficients)
        return nullptr;
    prepareData(false);
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    auto group = std::make_unique<series_list>(n);
    if (names && !names->trimmed().isEmpty())
        group->addNameList(*names, true, false, 0, false, false);
    int counter = 1;
    while (!errorPending() && group->count() < n) {
        const vstring name = wf->makeUniqueName(vstring("RESID"), &counter);
        auto *made = new series(name, true, true);
        if (errorPending()) {
            delete made;
            break;
        }
        (void)group->insertMember(made, 0, false, -1, true);
    }
    if (errorPending())
        return nullptr;
    // Copies: a residual series may be one of the VAR's own variables.
    const SampleColumns data = sampleColumns(*this, ColumnReading::copied);
    const Matrix &b = *owner.coefficients;
    for (int eq = 0; eq < n && eq < group->count(); ++eq) {
        std::vector<double> coefficients(static_cast<std::size_t>(k));
        for (int j = 0; j < k && j < b.rowCount(); ++j)
            coefficients[static_cast<std::size_t>(j)] = *b.elementAddress(eq, j);
        std::vector<double> e(data.rows());
        equationResiduals(data, data.y[static_cast<std::size_t>(eq)], coefficients.data(), 0,
                          e.size(), e.data());
        const var_list::MemberColumn target = group->memberColumn(eq);
        for (std::size_t row = 0; row < e.size(); ++row)
            if (double *cell = target.at(data.observations[row]))
                *cell = e[row];
    }
    group->setOptionByte(0, 1);
    group->markMembersModified();
    return group.release();
}

std::vector<std::unique_ptr<series>> VARhandler::makeResidualSeries()
{
    std::vector<std::unique_ptr<series>> made;
    if (errorPending() || !owner.coefficients)
        return made;
    prepareData(false);
    if (errorPending())
        return made;
    const SampleColumns data = sampleColumns(*this, ColumnReading::copied);
    const Matrix &b = *owner.coefficients;
    for (int eq = 0; eq < n; ++eq) {
        std::vector<double> coefficients(static_cast<std::size_t>(k));
        for (int j = 0; j < k && j < b.rowCount(); ++j)
            coefficients[static_cast<std::size_t>(j)] = *b.elementAddress(eq, j);
        std::vector<double> e(data.rows());
        equationResiduals(data, data.y[static_cast<std::size_t>(eq)], coefficients.data(), 0,
                          e.size(), e.data());
        auto residuals = std::make_unique<series>();
        for (std::size_t row = 0; row < e.size(); ++row)
            residuals->storage()[data.observations[row]] = e[row];
        made.push_back(std::move(residuals));
    }
    return made;
}

} // namespace zolvin
