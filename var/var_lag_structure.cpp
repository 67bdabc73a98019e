// var_lag_structure.cpp: the views of a VAR that judge its lag structure and MAKESYSTEM: the
// lag-order selection table (LAGLEN: log likelihood, sequential modified LR test, FPE, AIC, SC
// and HQ of every order on one common sample), the stability check (ARROOTS: the inverse roots
// of the AR polynomial as a table or against the unit circle), the lag exclusion and Granger
// causality / block exogeneity Wald tests (TESTLAGS, TESTEXOG), and the VAR written as the
// text of a system of equations with C(n) coefficients.
#include "var/var_lag_structure.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/least_squares_kernel.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "series/series_list.h"
#include "system/system_object.h"
#include "var/var_handler.h"
#include "var/var_lists.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Cell flags and row flags are separate arguments of the table calls, so centred text and the
// double rule can share the value 4. Use the rule constant with setRowFlags and the others with
// the cell setters.
constexpr int tableCentred = 4;
constexpr int tableLeft = 0;
constexpr int tableDoubleRule = 4;
// The same format code is kept as a double for setNumber and as a float for formatNumberInField.
// Change both together, or numbers written directly and numbers embedded in text will be formatted
// differently.
constexpr double bestFit = -9;
constexpr double probabilityFormat = 6.4;
constexpr float bestFitField = -9.0F;
// The pivot ratio below which a moment block counts as singular.
constexpr double lagMomentTolerance = choleskyTolerance;
constexpr double twoPi = 6.283185307179586;
// The five-percent level of the sequential LR test.
constexpr double lrLevel = 0.05;
// The initial buffer of the system text.
constexpr int systemTextCapacity = 5000;
// Points of the unit circle in the roots graph.
constexpr int circlePoints = 128;

// Matrix addresses its elements column first, and its constructor takes columns before rows. These
// accessors turn that round to the usual row, column order, so an index pair must not be copied
// from an elementAddress call into lagCell without swapping it.
inline double &lagCell(Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}
inline double lagCell(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

std::string lowerCase(std::string_view text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII text.
    std::string lowered(text);
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

vstring text(const std::string &s)
{
    return vstring(std::string_view(s));
}

// Error 8 when an object of the workfile holds the name.
bool nameIsFree(const vstring &name)
{
    // An empty name means that no result is to be saved, so it passes. Without a current workfile
    // nothing can hold the name, and it passes as well.
    if (name.isEmpty())
        return true;
    const workfile *wf = currentWorkfile();
    if (wf && wf->findObject(name, 0, false)) {
        setErrorWithText(errAlreadyExists, name, vstring());
        return false;
    }
    return true;
}

// A copy of the matrix (or the vector of its cells in order) named by the
// rename operation with the remark; shown when asked. False with the naming
// error pending.
bool saveResult(std::unique_ptr<Matrix> copy, const vstring &name, const std::string &remark,
                bool showIt)
{
    // Until the rename has succeeded the unique_ptr owns the copy, so a refused name destroys it
    // on return. Releasing it any earlier would leak it on that path.
    if (errorPending() || !copy->rename(name, true, true) || errorPending())
        return false;
    Matrix *kept = copy.release(); // the workfile holds it by its name
    kept->appendRemark(text(remark));
    // While a program runs no window is opened, even if the caller asked for one. The object is
    // still stored under its name.
    if (showIt && !programState().programRunning)
        (void)kept->show(nullptr, 0);
    return true;
}

// A matrix of the shape with every element NA.
Matrix naMatrix(int columns, int rows)
{
    // Cells that the later computation does not reach, such as a test skipped after an error, keep
    // NA instead of an arbitrary number.
    Matrix m(columns, rows);
    for (int col = 0; col < columns && !errorPending(); ++col)
        for (int row = 0; row < rows; ++row)
            lagCell(m, row, col) = naValue;
    return m;
}

std::unique_ptr<Matrix> copyOfMatrix(const Matrix &source)
{
    auto copy = std::make_unique<Matrix>(source.columnCount(), source.rowCount());
    for (int col = 0; col < source.columnCount(); ++col)
        for (int row = 0; row < source.rowCount(); ++row)
            lagCell(*copy, row, col) = lagCell(source, row, col);
    return copy;
}

// The values of the worker's regressors and dependent variables at the
// included observations of its sample, column by column.
struct SampleData {
    // Both tables are indexed by column first and observation second: x[j][row] is regressor j at
    // the row-th included observation. Rows are packed, so excluded observations leave no gaps.
    std::vector<std::vector<double>> x;
    std::vector<std::vector<double>> y;
    std::size_t rows = 0;
};

// Reads each member of the list at the given observation numbers. A position for which the member
// has no value address becomes NA, so the columns all have obs.size() entries and stay aligned by
// row.
std::vector<std::vector<double>> listValues(const var_list &list, const std::vector<int> &obs)
{
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(list.count()));
    for (int j = 0; j < list.count(); ++j) {
        std::vector<double> &column = columns[static_cast<std::size_t>(j)];
        column.reserve(obs.size());
        const var_list::MemberColumn source = list.memberColumn(j);
        for (const int t : obs) {
            const double *value = source.at(t);
            column.push_back(value ? *value : naValue);
        }
    }
    return columns;
}

// The estimation sample and the dependent list of the handler are dereferenced here, so
// setUpSample or prepareData must have run first. An empty sample gives columns of length zero.
SampleData sampleData(const VARhandler &handler)
{
    SampleData data;
    std::vector<int> obs;
    const sample &smpl = *handler.estimationSample;
    for (int t = smpl.first(); t <= smpl.last() && smpl.included() > 0; ++t)
        if (smpl.isIncluded(t))
            obs.push_back(t);
    data.rows = obs.size();
    data.x = listValues(handler.regressors, obs);
    data.y = listValues(*handler.dependent, obs);
    return data;
}

// The packed moment matrix of [X Y]; error 265 for a missing moment.
bool momentsOf(const SampleData &data, std::vector<double> &packed)
{
    // The regressors go in first and the dependent variables after them. With m regressors,
    // dependent variable e is therefore row m + e of the packed matrix, which is where the callers
    // look for X'y.
    std::vector<const double *> columns;
    for (const auto &column : data.x)
        columns.push_back(column.data());
    for (const auto &column : data.y)
        columns.push_back(column.data());
    if (!accumulateMomentMatrix(columns, static_cast<std::int64_t>(data.rows), {}, packed))
        return false;
    // One test covers NaN and infinity, so a sum that overflowed is refused in the same way as one
    // spoiled by a missing value.
    if (std::all_of(packed.begin(), packed.end(), [](double v) { return std::isfinite(v); }))
        return true;
    setErrorWithCStrings(errNaInMatrix, "moment matrix", "a moment of the data is missing");
    return false;
}

// The leading np x np block of X'X (order total) from the packed [X Y] moments.
void leadingBlock(const std::vector<double> &packed, int total, int np, TriangularMatrix &block)
{
    // Fills the lower triangle alone, row >= col. Index positions depend on the order of the whole
    // packed matrix and not on np, so the caller must pass the full order even for a small block.
    for (int col = 0; col < np; ++col)
        for (int row = col; row < np; ++row)
            *block.elementAddress(col, row) =
                packed[static_cast<std::size_t>(packedIndex(row, col, total))];
}

// The determinant of a k x k symmetric matrix by its Cholesky factor; 0 when
// it is not positive definite (a pivot ratio at or below the moment tolerance).
double positiveDeterminant(const Matrix &s)
{
    // Cholesky factorisation by columns, reading the diagonal and lower triangle. The determinant
    // is the product of the pivots d before their roots are taken. For the matrix with rows 4 2
    // and 2 3, the pivots are 4 and 3 - 1 = 2, which gives 8.
    const int k = s.rowCount();
    std::vector<double> l(static_cast<std::size_t>(k) * k, 0.0);
    double det = 1.0;
    for (int j = 0; j < k; ++j) {
        double d = lagCell(s, j, j);
        for (int h = 0; h < j; ++h)
            d -= l[static_cast<std::size_t>(j) * k + h] * l[static_cast<std::size_t>(j) * k + h];
        // A pivot that loses all but a rounding share of its diagonal: rank lost.
        if (!(d > lagMomentTolerance * lagCell(s, j, j)))
            return 0.0;
        const double root = std::sqrt(d);
        l[static_cast<std::size_t>(j) * k + j] = root;
        det *= d;
        for (int i = j + 1; i < k; ++i) {
            double v = lagCell(s, i, j);
            for (int h = 0; h < j; ++h)
                v -=
                    l[static_cast<std::size_t>(i) * k + h] * l[static_cast<std::size_t>(j) * k + h];
            l[static_cast<std::size_t>(i) * k + j] = v / root;
        }
    }
    return det;
}

// "VEC " or "VAR " and the rest of a title.
vstring kindTitle(const VAR &var, const char *rest)
{
    return text(std::string(var.kind == 1 ? "VEC " : "VAR ") + rest);
}

// The name of dependent variable i of the worker in output case.
vstring dependentText(const VARhandler &handler, int i)
{
    vstring name = handler.dependent->getMemberText(i);
    name.toOutputCase();
    return name;
}

} // namespace

// --- LAGLEN ---

void computeLagOrderCriteria(VARhandler &handler, Matrix &criteria, int pmax)
{
    // Fills one row per lag order, row r for order r + pmin, and a last row with the orders
    // chosen. The columns are log likelihood, LR, FPE, AIC, SC and HQ. The caller supplies the
    // matrix with six columns and one row more than there are orders.
    if (errorPending())
        return;
    showStatusText("Setting up lag order criteria ...");
    const int k = handler.endogenous.count();
    const int mx = handler.exogenous.count();
    // Order 0 is a model of the exogenous terms alone, so it is listed just when there are some.
    // With pmax = 4 that gives orders 0 to 4 and nr = 5; without exogenous terms it gives orders 1
    // to 4 and nr = 4.
    const int pmin = mx == 0 ? 1 : 0;
    const int nr = pmax - pmin + 1;
    // Exogenous terms, then every endogenous variable at lag 1, then at lag 2, ...
    var_list &regressors = handler.regressors;
    // Whatever list the handler held is dropped, since the column order built here is what lets
    // every lag order use a leading block of one moment matrix.
    regressors.clear();
    for (int member = 0; member < mx && !errorPending(); ++member)
        (void)regressors.appendMemberOf(handler.exogenous, member);
    // Lag is the outer loop and variable the inner one. With two endogenous variables and one
    // exogenous term, order 1 uses columns 0 to 2 and order 2 columns 0 to 4. Swapping the loops
    // would break the count k * p + mx used below.
    for (int lag = 1; lag <= pmax && !errorPending(); ++lag)
        for (int member = 0; member < k && !errorPending(); ++member) {
            // A member can carry a lag of its own, and the new lag is counted from there: a member
            // at 0 becomes -1 at lag 1, and one at -1 becomes -2. The member text gets the same
            // number as the insertion.
            const int ownLag = handler.endogenous.memberLag(member);
            const vstring memberText =
                handler.endogenous.getMemberText(member) + "(" + formatInt(ownLag - lag) + ")";
            (void)regressors.insertMember(handler.endogenous.getMember(member), ownLag - lag, false,
                                          -1, true, &memberText);
        }
    if (errorPending())
        return;
    // The dependent list and the regressor count are set before the sample is. Because the list
    // then holds all pmax lags, the orders share one sample, without which their likelihoods could
    // not be compared.
    handler.dependent = &handler.endogenous;
    handler.k = regressors.count();
    handler.setUpSample();
    if (errorPending())
        return;
    const int total = handler.k;
    const int tc = handler.estimationSample->included();
    // The longest order must leave at least one degree of freedom: with 9 regressors, 10 included
    // observations are the minimum. Shorter orders then have more to spare.
    if (tc - total < 1) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for specified maximum lag length"));
        return;
    }
    // The data are read and the cross products summed once. Each order below takes its equations
    // from this packed matrix and goes back to the columns just for the residuals.
    const SampleData data = sampleData(handler);
    std::vector<double> packed;
    if (!momentsOf(data, packed))
        return;
    const int order = total + k;
    // The constant part of -2/T times the Gaussian log likelihood, once the maximum likelihood
    // covariance is put in. For k = 2 it is 2 * (1 + 1.8379), about 5.676.
    const double c0 = k * (1.0 + std::log(twoPi));
    const double t = tc;
    // Entry col - 1 belongs to criteria column col. LR starts at 0, which stays if no test
    // rejects; the others start at the longest order, the first one computed. A value of -1 marks
    // a criterion that has no usable order so far.
    int selected[5] = {0, pmax, pmax, pmax, pmax}; // LR, FPE, AIC, SC, HQ
    // The residuals of one order, one plain column per equation.
    std::vector<std::vector<double>> u(static_cast<std::size_t>(k),
                                       std::vector<double>(static_cast<std::size_t>(tc)));
    // Orders run downwards because the LR test of order p needs the determinant of order p + 1,
    // already stored in the next row. The LR rule also depends on this direction, as it stops at
    // the first rejection from the top.
    for (int p = pmax; p >= pmin && !errorPending(); --p) {
        const int r = p - pmin;
        showStatusMessage(text("Computing criteria for lag order: " + std::to_string(p)), false);
        const int np = k * p + mx;
        handler.k = np;
        double det = 0.0;
        // The residuals start as a fresh copy of the dependent values, since the previous order
        // has subtracted its own fit from these buffers.
        for (int e = 0; e < k; ++e)
            u[static_cast<std::size_t>(e)] = data.y[static_cast<std::size_t>(e)];
        if (np > 0) {
            // The block is factored in place, so each order needs a new one filled from the packed
            // moments.
            TriangularMatrix block(np);
            leadingBlock(packed, order, np, block);
            (void)block.factorCholesky(0, lagMomentTolerance);
            if (errorPending())
                return;
            Vector rhs(np);
            Vector b(np);
            for (int e = 0; e < k; ++e) {
                // X'y for equation e is read from row total + e of the packed matrix. The row
                // depends on the full regressor count, while the entries used are the first np.
                for (int j = 0; j < np; ++j)
                    *rhs.elementAddress(0, j) =
                        packed[static_cast<std::size_t>(packedIndex(total + e, j, order))];
                block.solveCholesky(b, &rhs);
                if (errorPending())
                    return;
                double *ue = u[static_cast<std::size_t>(e)].data();
                // Subtracts the fit one regressor at a time, u = y - Xb, which walks each data
                // column in storage order and needs no matrix of regressors.
                for (int j = 0; j < np; ++j) {
                    const double bj = *b.elementAddress(0, j);
                    const double *x = data.x[static_cast<std::size_t>(j)].data();
                    for (int row = 0; row < tc; ++row)
                        ue[row] -= bj * x[row];
                }
            }
        }
        // The residual covariance is divided by the number of observations, without a correction
        // for degrees of freedom, because the likelihood formulas below assume the maximum
        // likelihood estimate. One triangle is summed and mirrored.
        Matrix sigma(k, k);
        for (int a = 0; a < k; ++a)
            for (int c = a; c < k; ++c) {
                const double *ua = u[static_cast<std::size_t>(a)].data();
                const double *uc = u[static_cast<std::size_t>(c)].data();
                double sum = 0.0;
                for (int row = 0; row < tc; ++row)
                    sum += ua[row] * uc[row];
                lagCell(sigma, a, c) = lagCell(sigma, c, a) = sum / t;
            }
        det = positiveDeterminant(sigma);
        // An order that fits exactly (or a covariance that is not positive
        // definite) has no criteria: NA, never selected.
        const bool usable = det > 0.0;
        const double logDet = usable ? std::log(det) : naValue;
        // During this loop column 0 holds the determinant and not the log likelihood. The next
        // lower order reads it for its LR statistic; the conversion comes after the loop.
        lagCell(criteria, r, 0) = usable ? det : naValue;
        // The determinant is scaled by ((T + np) / (T - np)) to the power k. With T = 100, np = 5
        // and k = 2 the factor is (105 / 95) squared, about 1.222. The test tc > np keeps the
        // denominator positive.
        lagCell(criteria, r, 2) =
            usable && tc > np ? det * std::pow((t + np) / (t - np), k) : naValue;
        // The three information criteria share -2 logL / T and differ in the penalty on the k * np
        // coefficients of the whole system. With k = 2, np = 5 and T = 100 the penalties are 0.200
        // for AIC, 0.461 for SC and 0.305 for HQ.
        lagCell(criteria, r, 3) = usable ? logDet + c0 + 2.0 * k * np / t : naValue;
        lagCell(criteria, r, 4) = usable ? logDet + c0 + k * np * std::log(t) / t : naValue;
        lagCell(criteria, r, 5) =
            usable ? logDet + c0 + 2.0 * k * np * std::log(std::log(t)) / t : naValue;
        // The longest order has no longer one to be tested against, so it gets no LR statistic. A
        // criterion that is NA here loses its starting choice, so that the first usable shorter
        // order can take its place.
        if (p == pmax) {
            for (int col = 2; col <= 5; ++col)
                if (isNA(lagCell(criteria, r, col)))
                    selected[col - 1] = -1; // nothing chosen yet
            continue;
        }
        // The determinant of order p + 1, or NA if that order was unusable. In that case this LR
        // statistic is NA too.
        const double next = lagCell(criteria, r + 1, 0);
        // Tests order p against p + 1. The multiplier takes np + k, the regressors per equation of
        // the longer model, off the sample size. With T = 100, k = 2 and np = 3 it is 95; log
        // determinants of 0.5 and 0.4 then give 9.5.
        const double lr =
            usable && !isNA(next) ? (t - np - k) * (logDet - std::log(next)) : naValue;
        // Stored for now in the row of the shorter order, although it belongs to order p + 1. The
        // closing loop moves it down a row.
        lagCell(criteria, r, 1) = lr;
        for (int col = 2; col <= 5; ++col) {
            const double value = lagCell(criteria, r, col);
            if (isNA(value))
                continue;
            // The choice is a lag order, so pmin is taken off to find its row. The comparison is
            // strict: on a tie the longer order, reached first, is kept.
            const int chosen = selected[col - 1];
            if (chosen < 0 || value < lagCell(criteria, chosen - pmin, col))
                selected[col - 1] = p;
        }
        // The k * k degrees of freedom are the coefficients of one added lag. A statistic of 9.5
        // with 4 degrees of freedom has a probability of about 0.0497, so p + 1 is chosen. Once
        // set, the choice is not touched by rejections at shorter orders.
        if (selected[0] == 0 && !isNA(lr) &&
            chiSquareProbability(lr, static_cast<double>(k) * k) < lrLevel)
            selected[0] = p + 1;
    }
    if (errorPending())
        return;
    // Turns determinants into log likelihoods, -(T / 2)(log det + c0), and moves each LR statistic
    // to the longer order it tests. Going from the bottom up matters: row r + 1 is overwritten
    // after its own value has already been passed on.
    for (int r = nr - 1; r >= 0; --r) {
        const double d = lagCell(criteria, r, 0);
        lagCell(criteria, r, 0) = isNA(d) ? naValue : -(t / 2.0) * (std::log(d) + c0);
        if (r < nr - 1)
            lagCell(criteria, r + 1, 1) = lagCell(criteria, r, 1);
    }
    // The last row holds the chosen orders under their criteria. Log likelihood selects nothing,
    // so its cell is NA, as is a criterion for which no order was usable.
    lagCell(criteria, nr, 0) = naValue;
    for (int col = 1; col <= 5; ++col)
        lagCell(criteria, nr, col) = selected[col - 1] < 0 ? naValue : selected[col - 1];
    // The lowest order has no shorter one to be tested against. Its cell still holds the statistic
    // that has been copied to the next row, so it is cleared last.
    lagCell(criteria, 0, 1) = naValue;
}

// Takes the maximum lag from the options, the dialog or the value kept in the object, checks it,
// then hands the work to computeLagOrderCriteria through a separate handler. The optional results
// are saved before the table is made, so a naming error means no view. The returned pointer
// belongs to the caller.
viewObject *VAR::makeLagLengthTable(std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return nullptr;
    }
    // The criteria are defined here for kind 0 alone; a VEC is turned away before its options are
    // read.
    if (kind != 0) {
        setErrorCode(errLagLengthVarOnly);
        return nullptr;
    }
    bool lagGiven = false;
    vstring vectorName, matrixName;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        // A bare number is the maximum lag, and if several are given the last one counts. It is
        // kept in the object and is the value the dialog offers next time.
        if (isNumberText(option.view())) {
            const std::int64_t value = toLong(option.view());
            // The parsed number has 64 bits, so it is clamped before being narrowed. The checks
            // below then see a huge value as huge and not as a wrapped one.
            lagLengthMaxLag = static_cast<int>(std::clamp<std::int64_t>(value, -INT_MAX, INT_MAX));
            lagGiven = true;
        } else if (option.view().find('=') != std::string_view::npos) {
            const vstring key = option.textBeforeEquals();
            if (key == "VNAME" || key == "VSAVE")
                vectorName = option.textAfterEquals();
            else if (key == "MNAME" || key == "MSAVE")
                matrixName = option.textAfterEquals();
        }
    }
    const int k = equationCount;
    if (!lagGiven && shouldShowDialog()) {
        // Without an earlier lag the dialog suggests a tenth of the observations beyond k, at most
        // 8. With 100 observations and k = 2, 98 / 10 gives 9 and so 8; with 50 observations it
        // suggests 4.
        const int fallback = std::min(8, (observationCount - k) / 10);
        vstring answer = formatInt(lagLengthMaxLag >= 1 ? lagLengthMaxLag : fallback);
        if (askForText("LagSpec", answer, false, nullptr, true) != 1 || errorPending())
            return nullptr;
        const std::int64_t value = toLong(answer.view());
        lagLengthMaxLag = static_cast<int>(std::clamp<std::int64_t>(value, -INT_MAX, INT_MAX));
    }
    const int pmax = lagLengthMaxLag;
    // The exogenous terms are counted from the text, because the handler that holds them as a list
    // has not been built at this point.
    command exogenousScan(static_cast<const vstring &>(exogenousText));
    const int mx = exogenousScan.countTokens();
    // Done in 64 bits because k * pmax could overflow an int with a clamped lag. This is a cheap
    // early refusal using the current observation count; computeLagOrderCriteria makes the
    // stricter test once the real sample is known.
    if (static_cast<std::int64_t>(observationCount) - static_cast<std::int64_t>(k) * pmax - mx <
        0) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for specified maximum lag length"));
        return nullptr;
    }
    if (pmax < 1) {
        setErrorCode(errLagLengthNotPositive);
        return nullptr;
    }
    // Both names are checked before the computation, so a clash costs no work and does not leave
    // one of the two results saved without the other.
    if (!nameIsFree(vectorName) || !nameIsFree(matrixName))
        return nullptr;

    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    // This must follow the same rule as pmin in computeLagOrderCriteria, since the matrix is sized
    // here and filled there. The extra row is for the chosen orders.
    const int pmin = worker.exogenous.count() == 0 ? 1 : 0;
    const int nr = pmax - pmin + 1;
    Matrix criteria = naMatrix(6, nr + 1);
    computeLagOrderCriteria(worker, criteria, pmax);
    // Comes before the error check so that the progress messages also disappear when the
    // computation fails.
    clearStatusLine();
    if (errorPending())
        return nullptr;
    const std::string remark =
        "Created by " + lowerCase(nameText().view()) + ".laglen(" + std::to_string(pmax) + ")";
    if (!vectorName.isEmpty()) {
        // The saved vector has the chosen orders for LR, FPE, AIC, SC and HQ in that order, read
        // from the last row of the criteria.
        auto choices = std::make_unique<Vector>(5);
        for (int j = 0; j < 5; ++j)
            *choices->elementAddress(0, j) = lagCell(criteria, nr, j + 1);
        if (!saveResult(std::unique_ptr<Matrix>(choices.release()), vectorName, remark, true))
            return nullptr;
    }
    // The matrix is saved as a copy because the table below still reads the original. It includes
    // the last row of choices.
    if (!matrixName.isEmpty() && !saveResult(copyOfMatrix(criteria), matrixName, remark, true))
        return nullptr;
    return makeLagLengthCriteriaTable(*this, worker, criteria, pmin).release();
}

// Lays out one row per order from the finished criteria; the choices come from the last matrix
// row, which is not printed itself. The table is made larger than needed, and the rows left over
// are hidden at the end.
std::unique_ptr<DenseTable> makeLagLengthCriteriaTable(const VAR &var, const VARhandler &handler,
                                                       const Matrix &criteria, int pmin)
{
    const int nr = criteria.rowCount() - 1;
    auto table = std::make_unique<DenseTable>(7, nr + 50, 120, false);
    table->setColumnWidth(0, 80);
    int row = 0;
    table->setCStringWithFlags(0, row++, "VAR Lag Order Selection Criteria", tableLeft);
    table->setTextWithFlags(0, row++, "Endogenous variables: " + var.endogenousText, tableLeft);
    table->setTextWithFlags(0, row++, "Exogenous variables: " + var.exogenousText, tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    const char *heads[] = {" Lag", "LogL", "LR", "FPE", "AIC", "SC", "HQ"};
    for (int col = 0; col < 7; ++col)
        table->setCStringWithFlags(col, row, heads[col], tableCentred);
    ++row;
    table->setRowFlags(row++, tableDoubleRule);
    for (int r = 0; r < nr; ++r, ++row) {
        const int q = r + pmin;
        table->setTextWithFlags(0, row, formatInt(q), tableCentred);
        table->setNumber(1, row, lagCell(criteria, r, 0), bestFit);
        for (int col = 1; col <= 5; ++col) {
            // Exact comparison of doubles works because the orders are small whole numbers. The
            // first matrix row is order pmin, so the order q is compared and not the row index.
            const bool chosen = lagCell(criteria, nr, col) == q;
            std::string entry;
            // The LR cell of the lowest order holds no statistic. It can be starred just when
            // order 0 is listed and no test rejected, because a rejection chooses an order above
            // the lowest.
            if (col == 1 && r == 0)
                entry = chosen ? "NA*" : "NA ";
            else {
                entry = std::string(
                    formatNumberInField(lagCell(criteria, r, col), bestFitField).view());
                // The blank in front balances the star behind, so that a marked number stays
                // centred under the unmarked ones.
                if (chosen)
                    entry = " " + entry + "*";
            }
            table->setTextWithFlags(col + 1, row, text(entry), tableCentred);
        }
    }
    table->setRowFlags(row++, tableDoubleRule);
    for (const char *note :
         {" * indicates lag order selected by the criterion",
          " LR: sequential modified LR test statistic (each test at 5% level)",
          " FPE: Final prediction error", " AIC: Akaike information criterion",
          " SC: Schwarz information criterion", " HQ: Hannan-Quinn information criterion"})
        table->setCStringWithFlags(0, row++, note, tableLeft);
    ++row;
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// --- ARROOTS ---

viewObject *VAR::makeARRootsView(std::span<const vstring> options, bool graph)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0 || !coefficients) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return nullptr;
    }
    // Without lags a VAR has no characteristic polynomial. A VEC passes even with no lagged
    // differences, since its error correction terms still make the levels depend on their previous
    // values.
    if (kind == 0 && maxLag == 0) {
        setErrorCode(errVarNeedsLag);
        return nullptr;
    }
    vstring name;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (option.view().find('=') != std::string_view::npos) {
            const vstring key = option.textBeforeEquals();
            if (key == "SAVE" || key == "NAME")
                name = option.textAfterEquals();
        } else if (option == "G" || option == "GRAPH") {
            // The option can turn the graph on, but none turns it off: a caller that passes true
            // gets the graph whatever the options say.
            graph = true;
        }
    }
    // The eigenvalues of the companion matrix are the inverse roots of the AR polynomial, so
    // stability means moduli below one. Each eigenvalue takes a row of the result, real part in
    // column 0 and imaginary part in column 1.
    Matrix companion;
    companionMatrix(companion);
    if (errorPending())
        return nullptr;
    const int n = companion.rowCount();
    Matrix roots(2, n);
    companion.generalEigenvalues(roots, true);
    if (errorPending())
        return nullptr;
    // The roots are stored under the name before the view is built, with their two parts as
    // columns. If this fails, neither table nor graph is made.
    if (!name.isEmpty() &&
        !saveResult(copyOfMatrix(roots), name,
                    "Created by " + lowerCase(nameText().view()) + ".arroots", true))
        return nullptr;
    if (graph)
        return makeInverseRootsGraph(*this, roots).release();
    return makeARRootsTable(*this, roots).release();
}

// Prints the roots in the order they arrive, with no sorting, and gathers the largest modulus on
// the way, since the closing lines depend on it.
std::unique_ptr<DenseTable> makeARRootsTable(const VAR &var, const Matrix &roots)
{
    const int n = roots.rowCount();
    auto table = std::make_unique<DenseTable>(2, n + 30, 180, false);
    table->setTitle(
        vstring(var.kind == 1 ? "VEC Stability Condition Check" : "VAR Stability Condition Check"));
    int row = 0;
    table->setCStringWithFlags(0, row++, "Roots of Characteristic Polynomial", tableLeft);
    table->setTextWithFlags(0, row++, "Endogenous variables: " + var.endogenousText, tableLeft);
    table->setTextWithFlags(0, row++, "Exogenous variables: " + var.exogenousText, tableLeft);
    table->setTextWithFlags(0, row++, "Lag specification: " + var.lagText, tableLeft);
    const auto now = static_cast<std::time_t>(platform::programClock().wallSeconds());
    table->setTextWithFlags(
        0, row++, "Date: " + formatDate(now) + "   Time: " + formatTimeOfDay(now), tableLeft);
    table->setRowFlags(row++, tableDoubleRule);
    table->setCStringWithFlags(0, row, "     Root", tableLeft);
    table->setCStringWithFlags(1, row++, "Modulus", tableCentred);
    table->setRowFlags(row++, tableDoubleRule);
    double largest = 0.0;
    for (int i = 0; i < n; ++i, ++row) {
        const double re = lagCell(roots, i, 0);
        const double im = lagCell(roots, i, 1);
        std::string entry(formatNumberInField(re, bestFitField).view());
        // The sign is written apart from the absolute value so that it stands between the two
        // parts. A root with parts 0.5 and -0.3 gets a minus sign, then 0.3 and an i, and a
        // modulus of about 0.583. Real roots get no second part.
        if (im != 0.0)
            entry += std::string(" ") + (im > 0.0 ? "+" : "-") +
                     std::string(formatNumberInField(std::fabs(im), bestFitField).view()) + "i";
        const double modulus = std::sqrt(re * re + im * im);
        largest = std::max(largest, modulus);
        table->setTextWithFlags(0, row, text(entry), tableLeft);
        table->setNumber(1, row, modulus, bestFit);
    }
    table->setRowFlags(row++, tableDoubleRule);
    table->setColumnWidth(0, 250);
    // A VEC has unit roots by construction, one for each equation beyond the cointegrating rank: 3
    // equations with 1 relation impose 2. For such a model the note replaces the stability
    // verdict, and at full rank nothing is written.
    if (var.kind == 1 && var.johansenSpec) {
        const int unitRoots = var.equationCount - var.johansenSpec->cointegratingCount;
        if (unitRoots > 0)
            table->setTextWithFlags(
                0, row++,
                text(" VEC specification imposes " + std::to_string(unitRoots) + " unit root(s)."),
                tableLeft);
    } else if (largest > 1.0) {
        table->setCStringWithFlags(0, row++, " Warning: At least one root outside the unit circle.",
                                   tableLeft);
        table->setCStringWithFlags(0, row++, " VAR does not satisfy the stability condition.",
                                   tableLeft);
    } else {
        table->setCStringWithFlags(0, row++, " No root lies outside the unit circle.", tableLeft);
        table->setCStringWithFlags(0, row++, " VAR satisfies the stability condition.", tableLeft);
    }
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// Builds two series of pairs for one graph, the unit circle and the roots, and lets the shared
// graph builder turn them into the view.
std::unique_ptr<viewObject> makeInverseRootsGraph(const VAR &var, const Matrix &roots)
{
    (void)var;
    if (errorPending())
        return nullptr;
    const int n = roots.rowCount();
    // The circle and the roots share one column length. The shorter pair is padded with the NA
    // already in the columns, so more than 128 roots also fit.
    const int rows = std::max(n, circlePoints);
    std::vector<std::vector<double>> columns(
        4, std::vector<double>(static_cast<std::size_t>(rows), naValue));
    // The last factor is 1 / 127, which makes the step 2 pi / 127. The 128 points thus run from
    // -pi to pi inclusive, and the last one meets the first to close the circle. Changing
    // circlePoints requires changing this factor too.
    static const double step = 3.141592653589793 * 2.0 * 0.007874015748031496;
    for (int i = 0; i < circlePoints; ++i) {
        const double theta = -3.141592653589793 + i * step;
        columns[0][static_cast<std::size_t>(i)] = std::cos(theta);
        columns[1][static_cast<std::size_t>(i)] = std::sin(theta);
    }
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        const double re = lagCell(roots, i, 0);
        const double im = lagCell(roots, i, 1);
        columns[2][static_cast<std::size_t>(i)] = im;
        columns[3][static_cast<std::size_t>(i)] = re;
        largest = std::max({largest, std::fabs(re), std::fabs(im)});
    }
    // The half-width of both axes is 1.5, which leaves room around the circle, unless a coordinate
    // reaches 1.4. A largest coordinate of 1.62 gives 1.72. The test uses the separate parts, not
    // the modulus, because those are what is plotted.
    const double a = largest >= 1.4 ? largest + 0.1 : 1.5;
    GraphBuilder &builder = graphBuilder();
    const int graph = builder.makeValuesGraph(columns, {}, graphTypeXYPairs, -1);
    if (errorPending())
        return nullptr;
    builder.setAxisScale(graph, 0, 0, false);
    builder.setSeriesStyle(graph, 0, 0x0000FF, 0, 0, 0x80);
    builder.setSeriesStyle(graph, 1, 0xFF0000, 0x80, 0, 4);
    // Both axes get the same symmetric range. Together with the square frame below this keeps the
    // circle round.
    builder.setAxisRange(graph, 0, 2, -a, a);
    builder.setAxisRange(graph, 2, 2, -a, a);
    builder.addValueLine(graph, 0, 0.0, 0, 0, 0.25);
    builder.addValueLine(graph, 2, 0.0, 0, 0, 0.25);
    builder.setOption(graph, 13, 0);
    builder.setFrameSize(graph, 3.0, 3.0);
    builder.addTitle(graph, vstring("Inverse Roots of AR Characteristic Polynomial"), 12);
    if (errorPending())
        return nullptr;
    return builder.finishGraph(graph);
}

// --- TESTLAGS and TESTEXOG ---

namespace {

// W(S) = b_S' V^-1 b_S / scale with V the block of the inverse at S.
double waldStatistic(const TriangularMatrix &inverse, const std::vector<double> &b,
                     const std::vector<int> &set, double scale)
{
    // The inverse comes from X'X without the residual variance, so the result is divided by scale
    // at the end. With a single coefficient this is the squared t ratio: b = 0.5, inverse element
    // 0.02 and scale 2 give 0.25 / 0.04 = 6.25.
    const int size = static_cast<int>(set.size());
    if (size <= 0) {
        setErrorCode(errNonPositiveSize);
        return naValue;
    }
    Matrix v(size, size);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j <= i; ++j) {
            const int a = set[static_cast<std::size_t>(i)];
            const int c = set[static_cast<std::size_t>(j)];
            // The triangular matrix is read on its lower side, so the larger index must be the
            // row. The set can therefore be in any order.
            const double value =
                a >= c ? *inverse.elementAddress(c, a) : *inverse.elementAddress(a, c);
            lagCell(v, i, j) = lagCell(v, j, i) = value;
        }
    // The block is cut from the inverse and then inverted itself. Inverting the matching block of
    // X'X would ignore how the tested regressors are related to the remaining ones.
    v.invertSymmetricInPlace();
    if (errorPending())
        return naValue;
    Vector bs(size);
    for (int i = 0; i < size; ++i)
        *bs.elementAddress(0, i) = b[static_cast<std::size_t>(set[static_cast<std::size_t>(i)])];
    const double q = v.quadraticFormScalar(bs);
    return errorPending() ? naValue : q / scale;
}

} // namespace

// Mode 0 groups an equation's coefficients by lag, other modes by variable. Regressors are laid
// out with the variable outside and the lag inside, unlike in the lag-order computation. With
// offset 0, k = 2 and 2 lags, the second lag is the set 1, 3 and the second variable the set 2, 3.
void computeEquationWaldTests(const TriangularMatrix &inverse, const std::vector<double> &b,
                              double sigma, Matrix &result, int equation, int mode, int offset,
                              int k, int lags)
{
    if (mode == 0) {
        for (int l = 0; l < lags && !errorPending(); ++l) {
            std::vector<int> set;
            for (int j = 0; j < k; ++j)
                set.push_back(offset + j * lags + l);
            lagCell(result, l, equation) = waldStatistic(inverse, b, set, sigma);
        }
        return;
    }
    // The test on the equation's own lags is computed along with the others to keep row j equal to
    // variable j. The Granger table leaves it out.
    for (int j = 0; j < k && !errorPending(); ++j) {
        std::vector<int> set;
        for (int l = 0; l < lags; ++l)
            set.push_back(offset + j * lags + l);
        lagCell(result, j, equation) = waldStatistic(inverse, b, set, sigma);
    }
    // The last row tests the lags of all other variables together. With a single variable this set
    // would be empty and waldStatistic would raise an error, so makeLagTests requires two
    // equations for this mode.
    std::vector<int> others;
    for (int j = 0; j < k; ++j)
        for (int l = 0; l < lags && j != equation; ++l)
            others.push_back(offset + j * lags + l);
    if (!errorPending())
        lagCell(result, k, equation) = waldStatistic(inverse, b, others, sigma);
}

void computeJointLagExclusionTests(const VAR &var, const TriangularMatrix &inverse,
                                   const Matrix &coefficients, Matrix &result, int offset, int k,
                                   int lags)
{
    const int m = inverse.rowCount();
    // The joint test of a lag covers its coefficients in all equations. Their covariance is the
    // residual covariance between two equations times the element of the inverse for the two
    // regressors, so no separate scale is divided out as in waldStatistic.
    const TriangularMatrix &sigma = *var.residualCovariance;
    const auto sigmaAt = [&sigma](int a, int c) {
        return a >= c ? *sigma.elementAddress(c, a) : *sigma.elementAddress(a, c);
    };
    const auto inverseAt = [&inverse](int a, int c) {
        return a >= c ? *inverse.elementAddress(c, a) : *inverse.elementAddress(a, c);
    };
    (void)m;
    const int size = k * k;
    for (int l = 0; l < lags && !errorPending(); ++l) {
        // Term (e, j): equation e outer, variable j inner; regressor q = offset + j L + l.
        TriangularMatrix v(size);
        Vector b(size);
        for (int a = 0; a < size; ++a) {
            // Position a splits into equation a / k and variable a % k. With k = 2, position 2 is
            // equation 1, variable 0. The same split must be used for b and for both sides of v.
            const int ea = a / k, qa = offset + (a % k) * lags + l;
            *b.elementAddress(0, a) = lagCell(coefficients, qa, ea);
            for (int c = 0; c <= a; ++c) {
                const int ec = c / k, qc = offset + (c % k) * lags + l;
                *v.elementAddress(c, a) = sigmaAt(ea, ec) * inverseAt(qa, qc);
            }
        }
        v.invertInPlace();
        if (errorPending())
            return;
        // The inverse is triangular storage of a symmetric matrix, and it is expanded to a full
        // one to use the quadratic form of Matrix. The unique_ptr takes over the new matrix.
        std::unique_ptr<Matrix> full(v.toMatrix(nullptr));
        if (!full || errorPending())
            return;
        // Column k comes after the columns of the k equations, which is where
        // makeLagExclusionTable expects the joint statistic.
        lagCell(result, l, k) = full->quadraticFormScalar(b);
    }
}

std::unique_ptr<DenseTable> computeLagWaldTests(VAR &var, VARhandler &handler, int mode,
                                                const vstring &name)
{
    // This has to come first: the regressor count, the dependent list and the sample used below
    // are read from the handler after it.
    handler.prepareData(false);
    if (errorPending())
        return nullptr;
    const int k = handler.dependent->count();
    const std::vector<int> lagList = var.lagList();
    const int lags = static_cast<int>(lagList.size());
    // In a VEC the cointegrating terms come first among the regressors, so the lag coefficients
    // start after them. In a VAR they start at 0.
    const int offset = var.kind == 1 ? var.cointCount : 0;
    const int m = handler.k;
    const SampleData data = sampleData(handler);
    std::vector<double> packed;
    if (!momentsOf(data, packed))
        return nullptr;
    const int order = m + k;
    // The same block is needed in two forms: the factor solves for the coefficients, and the
    // inverse supplies their covariances. Both operations work in place, hence two copies.
    TriangularMatrix factor(m);
    leadingBlock(packed, order, m, factor);
    TriangularMatrix inverse(m);
    leadingBlock(packed, order, m, inverse);
    inverse.invertInPlace();
    if (errorPending())
        return nullptr;
    (void)factor.factorCholesky(0, lagMomentTolerance);
    if (errorPending())
        return nullptr;
    // Mode 0 has a row per lag and a column per equation plus the joint one. Otherwise there is a
    // row per excluded variable plus one for all, and a column per equation. With k = 3 and 2 lags
    // that is 2 rows by 4 columns, or 4 rows by 3 columns.
    Matrix result = mode == 0 ? naMatrix(k + 1, lags) : naMatrix(k, k + 1);
    if (errorPending())
        return nullptr;
    Vector rhs(m);
    Vector solution(m);
    Matrix coefficients(k, m);
    for (int e = 0; e < k && !errorPending(); ++e) {
        // X'y of equation e sits in row m + e of the packed moments, as momentsOf places the
        // dependent variables after the regressors.
        for (int j = 0; j < m; ++j)
            *rhs.elementAddress(0, j) =
                packed[static_cast<std::size_t>(packedIndex(m + e, j, order))];
        factor.solveCholesky(solution, &rhs);
        if (errorPending())
            return nullptr;
        std::vector<double> b(static_cast<std::size_t>(m));
        for (int j = 0; j < m; ++j) {
            b[static_cast<std::size_t>(j)] = *solution.elementAddress(0, j);
            lagCell(coefficients, j, e) = b[static_cast<std::size_t>(j)];
        }
        // The residual variance is the one stored with the VAR's estimates; it is not recomputed
        // from the data read here.
        const double sigma = *var.residualCovariance->elementAddress(e, e);
        computeEquationWaldTests(inverse, b, sigma, result, e, mode, offset, k, lags);
    }
    // Runs after the equations, and just for lag exclusion, where the result has a column for it.
    // It takes the coefficients stored in the VAR.
    if (mode == 0 && !errorPending())
        computeJointLagExclusionTests(var, inverse, *var.coefficients, result, offset, k, lags);
    if (errorPending())
        return nullptr;
    // Saved without opening a window, unlike the lag-order results, since the table itself is what
    // the command shows.
    if (!name.isEmpty() &&
        !saveResult(copyOfMatrix(result), name,
                    "Created by " + lowerCase(var.nameText().view()) + ".test" +
                        (mode == 0 ? "lags" : "exog") + "(name = " + std::string(name.view()) + ")",
                    false))
        return nullptr;
    return mode == 0 ? makeLagExclusionTable(var, handler, result)
                     : makeGrangerTable(var, handler, result);
}

// Each lag takes three table rows: the statistics, their p-values in brackets and an empty one.
// The last column holds the joint test and so has k * k degrees of freedom instead of k.
std::unique_ptr<DenseTable> makeLagExclusionTable(const VAR &var, const VARhandler &handler,
                                                  const Matrix &result)
{
    const int k = handler.dependent->count();
    const int lags = result.rowCount();
    const std::vector<int> lagList = var.lagList();
    auto table = std::make_unique<DenseTable>(k + 2, 3 * lags + 30, 120, false);
    int row = 0;
    table->setTextWithFlags(0, row++, kindTitle(var, "Lag Exclusion Wald Tests"), tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    table->setCStringWithFlags(0, row++,
                               "Chi-squared test statistics for lag exclusion:", tableLeft);
    table->setCStringWithFlags(0, row++, "Numbers in [ ] are p-values", tableLeft);
    table->setRowFlags(row++, tableDoubleRule);
    for (int j = 0; j < k; ++j)
        table->setTextWithFlags(j + 1, row, dependentText(handler, j), tableCentred);
    table->setCStringWithFlags(k + 1, row++, "Joint", tableCentred);
    table->setRowFlags(row++, tableDoubleRule);
    const double df = k;
    const double jointDf = static_cast<double>(k) * k;
    for (int l = 0; l < lags; ++l) {
        // The row index of the result is not the lag itself: a specification can skip lags, and
        // the list gives the number to print.
        const int lag =
            l < static_cast<int>(lagList.size()) ? lagList[static_cast<std::size_t>(l)] : 0;
        table->setTextWithFlags(
            0, row, text((var.kind == 1 ? "DLag " : "Lag ") + std::to_string(lag)), tableCentred);
        for (int j = 0; j <= k; ++j)
            table->setNumber(j + 1, row, lagCell(result, l, j), bestFit);
        ++row;
        for (int j = 0; j <= k; ++j) {
            const double p = chiSquareProbability(lagCell(result, l, j), j < k ? df : jointDf);
            table->setTextWithFlags(
                j + 1, row,
                text("[" + std::string(formatNumberInField(p, bestFitField).view()) + "]"),
                tableCentred);
        }
        ++row;
        ++row; // the empty row of the block
    }
    // Goes back over the empty row of the last block so that the rule follows the p-values
    // directly. This relies on there being at least one lag, which makeLagTests has checked.
    --row;
    table->setRowFlags(row++, tableDoubleRule);
    table->setCStringWithFlags(0, row, "df", tableCentred);
    for (int j = 0; j < k; ++j)
        table->setTextWithFlags(j + 1, row, formatInt(k), tableCentred);
    table->setTextWithFlags(k + 1, row++, formatInt(k * k), tableCentred);
    table->setRowFlags(row++, tableDoubleRule);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// Writes one block per dependent variable. A block takes k + 7 rows: four for headings and rules,
// k - 1 for the single exclusions, and four for the closing part, which fits the k + 8 allowed in
// the table size.
std::unique_ptr<DenseTable> makeGrangerTable(const VAR &var, const VARhandler &handler,
                                             const Matrix &result)
{
    const int k = handler.dependent->count();
    const int lags = static_cast<int>(var.lagList().size());
    auto table = std::make_unique<DenseTable>(4, k * (k + 8) + 30, 120, false);
    int row = 0;
    table->setTextWithFlags(
        0, row++, kindTitle(var, "Pairwise Granger Causality/Block Exogeneity Wald Tests"),
        tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    // Writes one line and moves on to the next row itself, through the captured counter, so
    // callers must not advance it again.
    const auto writeRow = [&](const vstring &label, double statistic, int df) {
        table->setTextWithFlags(0, row, label, tableCentred);
        table->setNumber(1, row, statistic, bestFit);
        table->setTextWithFlags(2, row, formatInt(df), tableCentred);
        table->setNumber(3, row, chiSquareProbability(statistic, df), probabilityFormat);
        ++row;
    };
    for (int i = 0; i < k; ++i) {
        table->setTextWithFlags(0, row++, "Dependent variable: " + dependentText(handler, i),
                                tableLeft);
        table->setRowFlags(row++, tableDoubleRule);
        const char *heads[] = {"Exclude", "Chi-sq", "df", "Prob."};
        for (int col = 0; col < 4; ++col)
            table->setCStringWithFlags(col, row, heads[col], tableCentred);
        ++row;
        table->setRowFlags(row++, tableDoubleRule);
        // The row of the result is the excluded variable and the column is the equation. An
        // equation's own lags are skipped here, although their statistic is present in the matrix.
        for (int j = 0; j < k; ++j)
            if (j != i)
                writeRow(dependentText(handler, j), lagCell(result, j, i), lags);
        table->setRowFlags(row++, tableDoubleRule);
        // Excluding everything drops the lags of the other k - 1 variables. With k = 3 and 2 lags
        // the single tests have 2 degrees of freedom and this one has 4.
        writeRow(vstring("All"), lagCell(result, k, i), (k - 1) * lags);
        table->setRowFlags(row++, tableDoubleRule);
        ++row;
    }
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// Makes the checks that the computation relies on, in particular a stored residual covariance and
// at least one lag, and then runs the tests on a separate handler. The caller receives ownership
// of the table.
viewObject *VAR::makeLagTests(int mode, std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0 || !coefficients || !residualCovariance) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return nullptr;
    }
    // Tests without terms to exclude are refused before any computation.
    if (lagCount <= 0 || maxLag == 0) {
        setErrorCode(errVarNeedsLag);
        return nullptr;
    }
    if (mode == 1 && equationCount < 2) {
        setErrorCode(errTooFewSeries);
        return nullptr;
    }
    vstring name;
    // The name is looked for in the first option alone; later options are not read.
    if (!options.empty() && options[0].view().find('=') != std::string_view::npos) {
        const vstring key = options[0].textBeforeEquals();
        if (key == "NAME" || key == "SAVE")
            name = options[0].textAfterEquals();
    }
    if (!nameIsFree(name))
        return nullptr;
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    return computeLagWaldTests(*this, worker, mode, name).release();
}

// --- MAKESYSTEM ---

std::unique_ptr<TextObject> VAR::makeSystemText(int mode) const
{
    if (errorPending())
        return nullptr;
    auto made = std::make_unique<TextObject>(systemTextCapacity);
    // Dependent names are taken one token per equation, so their order must match the order of the
    // equations.
    command dependents(static_cast<const vstring &>(dependentNames));
    const vstring regressorText = mode == 0 ? reorderRegressorsByLag(*this, regressorNames)
                                            : static_cast<const vstring &>(regressorNames);
    // The coefficient number runs on through the system and is not reset per equation. With 3
    // coefficients each, the second equation starts at C(4), so no two equations share a
    // coefficient.
    int c = 0;
    for (int i = 0; i < equationCount && !errorPending(); ++i) {
        std::string line = std::string(dependents.nextToken().view()) + " = ";
        // Each equation scans the regressor list from its beginning again, so it needs a new
        // scanner. Mode 0 has the list sorted by lag, and the C(n) numbers then follow that order.
        command regressors(regressorText);
        for (int j = 0; j < coefficientCount; ++j) {
            if (j > 0)
                line += " + ";
            line += "C(" + std::to_string(++c) + ")";
            vstring term = regressors.nextToken();
            // Cointegrating terms are known by this prefix and replaced by the text of their
            // relation, as a system cannot refer to them by name. Other terms are put in
            // parentheses unless they are plain names, so that the coefficient multiplies the
            // whole expression.
            if (term.view().substr(0, 7) != "CointEq")
                term.parenthesizeUnlessName();
            else
                term = cointegratingRelationText(term);
            // The term C is the constant and is written as its coefficient alone, without a
            // multiplication.
            if (term != "C")
                line += "*" + std::string(term.view());
        }
        made->appendLine(std::string_view(line));
        made->appendLine(std::string_view());
    }
    if (errorPending())
        return nullptr;
    made->trimBuffer();
    return made;
}

// Builds the text first and the System object after it, so an error in the text leaves no object
// behind. The object ends up owned by the workfile if it is named, or by its window if not.
void VAR::makeSystem(std::span<const vstring> options, int mode)
{
    if (errorPending())
        return;
    if (estimated == 0 || !coefficients) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    vstring name;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (option.view().find('=') != std::string_view::npos) {
            if (option.textBeforeEquals() == "N")
                name = option.textAfterEquals();
        } else if (option == "BYLAG") {
            // The option forces the order by lag; without it the mode passed by the caller stands.
            mode = 0;
        }
    }
    const std::unique_ptr<TextObject> specification = makeSystemText(mode);
    if (!specification || errorPending())
        return;
    auto system = std::make_unique<System>(1, nullptr);
    if (errorPending())
        return;
    system->appendText(specification.get());
    if (errorPending())
        return;
    if (!name.isEmpty()) {
        // A successful rename ends the work here without opening a window.
        if (system->rename(name, true, true) && !errorPending()) {
            (void)system.release(); // the workfile holds it by its name
            return;
        }
        // If the name is refused, the error is reported and the system is then shown without that
        // name, so the generated text is not lost.
        showPendingError();
    }
    // If no window opens, the unique_ptr still owns the system and destroys it on return.
    if (system->show(nullptr, 0))
        (void)system.release(); // its window holds it
}

} // namespace zolvin
