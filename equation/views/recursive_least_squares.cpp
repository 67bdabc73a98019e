// recursive_least_squares.cpp: recursive least squares: the first full-rank window, the
// rank-one recursion of (X'X)^-1, the recursive residuals and coefficients, the series that keep
// them, and the six stability graphs made through the graph builder.
#include "equation/views/recursive_least_squares.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/regression_statistics.h"
#include "equation/views/graph_builder.h"
#include "equation/views/saved_coefficients_internal.h"
#include "equation/views/variable_tests.h"
#include "graph/spec/graph_spec.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/linalg/refined_solve.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Probabilities of the forecast tests above this are not drawn.
constexpr double drawnProbability = 0.15;
// The plus-minus sign of the band legends.
constexpr char plusMinus = static_cast<char>(177);
// Room of the result list.
constexpr int resultRoom = 30;

// The blank-separated words of a text.
std::vector<vstring> coefficientWords(const vstring &text)
{
    // The scan ends at the first empty token, so an empty or blank text gives an empty vector and
    // not one empty word.
    std::vector<vstring> words;
    command scan(text);
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    return words;
}

// Whether the option is the letter as a whole word, letter case aside.
bool isLetter(const vstring &option, char letter)
{
    // The option is trimmed first, so " s " counts as S, but a longer word such as "SAVE" does
    // not. The letter must be passed as a capital, because the lower-case form is found by
    // shifting it from 'A' to 'a'.
    const vstring trimmed = option.trimmed();
    const std::string_view text = trimmed.view();
    return text.size() == 1 && (text[0] == letter || text[0] == letter - 'A' + 'a');
}

// The equation's first k coefficient names, each followed by one blank.
vstring defaultCoefficientList(const Equation &equation)
{
    const std::vector<vstring> names =
        coefficientWords(equation.coefficientNames.value_or(vstring()));
    // Without results k is 0 and the list comes out empty. The bound also drops any names beyond
    // the coefficient count of the estimates.
    const double k = equation.results() ? equation.statistic(statCoefficients, false) : 0;
    vstring list;
    for (std::size_t i = 0; i < names.size() && static_cast<double>(i) < k; ++i)
        list += names[i] + " ";
    return list;
}

// The "RLS" dialog: its record is the run's options.
class RLSDialog final : public platform::Dialog {
public:
    // The dialog keeps a reference to the record, so the record must outlive it. The list is
    // edited in a separate copy, which the record receives only through takeList.
    explicit RLSDialog(RLSOptions &record) : Dialog(nullptr, "RLS"), record_(record)
    {
        list_ = record.coefficientList.toStdString();
    }
    // The edited list back into the record after OK.
    void takeList() { record_.coefficientList = vstring(std::string_view(list_)); }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The transfer works on ints while the record holds bools, so the flags go out to this
        // array and come back after it. The order of the first six must follow control numbers 830
        // to 835: flags[3] is control 833, the one-step test.
        int flags[7] = {record_.residuals, record_.cusum, record_.cusumOfSquares,
                        record_.oneStep,   record_.nStep, record_.coefficients,
                        record_.save};
        for (int i = 0; i < 6; ++i)
            transfer.radio(830 + i, flags[i]);
        transfer.edit(836, list_, listLimit);
        transfer.check(839, flags[6]);
        // The flags are written back on every exchange, whichever way the transfer goes. A
        // transfer that leaves the ints alone leaves the record as it was.
        record_.residuals = flags[0] != 0;
        record_.cusum = flags[1] != 0;
        record_.cusumOfSquares = flags[2] != 0;
        record_.oneStep = flags[3] != 0;
        record_.nStep = flags[4] != 0;
        record_.coefficients = flags[5] != 0;
        record_.save = flags[6] != 0;
    }

private:
    static constexpr int listLimit = 1024; // the edit control's limit, with the terminating zero
    RLSOptions &record_;
    std::string list_;
};

// Asks for the options on the dialog; false on cancel.
bool askRLSOptions(const Equation &equation, RLSOptions &options)
{
    // The template must be registered before RLSDialog is constructed, as the dialog refers to it
    // by the name "RLS".
    registerRLSDialog();
    // The dialog edits a fresh record, so the caller's options stay untouched on cancel or error.
    // Only the save flag is carried in from the command; the choice of graph starts at the
    // residuals.
    RLSOptions record;
    record.residuals = true;
    record.save = options.save;
    record.coefficientList = defaultCoefficientList(equation);
    // The dialog lives only inside this call, so the edited list has to be taken here, before the
    // dialog is destroyed.
    const int answer = executeDialog([&record] {
        RLSDialog dialog(record);
        const int result = dialog.Execute();
        // 1 is the number of the OK button in the template; any other result leaves the list in
        // the record as it was.
        if (result == 1)
            dialog.takeList();
        return result;
    });
    if (answer != 1 || errorPending())
        return false;
    // A list the user has blanked means all coefficients again, the same rule readRLSOptions
    // applies to a command without arguments.
    if (record.coefficients && record.coefficientList.trimmed().isEmpty())
        record.coefficientList = defaultCoefficientList(equation);
    options = record;
    return true;
}

// The rows of the regression: y and the regressors of the engine's included observations.
struct RegressionRows {
    // The three vectors run in step: row r has observations[r], y[r] and the k values of x from r
    // * k on. Rows are consecutive even where the sample has gaps, so every way back to the
    // workfile goes through observations.
    std::vector<int> observations; // the observation of each row
    std::vector<double> y;
    std::vector<double> x; // row-major, k per row
    int k = 0;
};

// The engine's dependent variable (member 0) and regressors over its sample.
bool gatherRows(EquationEngine &engine, RegressionRows &rows)
{
    const series_list *list = engine.regressors();
    sample *used = engine.estimationSample();
    // The list holds the dependent variable first, so fewer than two members means there is no
    // regressor to work with.
    if (!list || !used || list->count() < 2) {
        setErrorWithCStrings(errInternal, "", "recursive least squares without regressors");
        return false;
    }
    rows.k = list->count() - 1;
    // What is needed to read one member quickly: its storage, its length and its lag. The storage
    // belongs to the series, so these entries serve only while the engine's list is alive.
    struct Member {
        const double *values = nullptr;
        std::int64_t length = 0;
        int lag = 0;
    };
    std::vector<Member> members;
    for (int i = 0; i < list->count(); ++i) {
        const auto *s = dynamic_cast<const series *>(list->getMember(i));
        if (!s) {
            setErrorWithText(errInternal, list->getMemberText(i),
                             vstring("a member of the estimation is not a series"));
            return false;
        }
        members.push_back({s->storage(), s->length(), list->memberLag(i)});
    }
    // The range includes its last observation. Observations the estimation left out are skipped,
    // so the rows are those of the full regression.
    for (int obs = used->first(); obs <= used->last(); ++obs) {
        if (!used->isIncluded(obs))
            continue;
        rows.observations.push_back(obs);
        // Members are visited in list order within each observation, which is what makes x
        // row-major.
        for (std::size_t i = 0; i < members.size(); ++i) {
            // The lag is added to the observation number. With a lag of -1, observation 0 would
            // read position -1, which is outside the storage and gives NA instead.
            const std::int64_t at = static_cast<std::int64_t>(obs) + members[i].lag;
            const double value =
                at >= 0 && at < members[i].length ? members[i].values[at] : naValue;
            (i == 0 ? rows.y : rows.x).push_back(value);
        }
    }
    return true;
}

// The moment sums of [y, x] over the rows of the window, kept in extended
// precision between its extensions (each row added once), and the residual
// side of the refinement of the window's normal equations.
class WindowMoments {
public:
    explicit WindowMoments(int k) : k_(k), sums_(static_cast<std::size_t>((k + 1) * (k + 1))) {}

    // Adds one row: y and its k regressors.
    void add(double y, std::span<const double> x)
    {
        // Index 0 stands for y and index c for regressor c - 1. Only elements with row >= col are
        // summed; the rest of the square stays zero and is never read.
        const auto order = static_cast<std::size_t>(k_ + 1);
        for (std::size_t col = 0; col < order; ++col) {
            // Taking the first factor as long double makes the product itself extended, not only
            // the sum, so no digits are lost before the addition.
            const long double p = col == 0 ? y : x[col - 1];
            for (std::size_t row = col; row < order; ++row)
                sums_[col * order + row] += p * (row == 0 ? y : x[row - 1]);
        }
    }
    // The sums as a packed lower triangle of order k + 1, y first.
    std::vector<long double> packed() const
    {
        // The triangle is laid out column by column. For k = 2 the six elements are yy, x1y, x2y,
        // x1x1, x2x1, x2x2, which is 3 * 4 / 2.
        const auto order = static_cast<std::size_t>(k_ + 1);
        std::vector<long double> made;
        made.reserve(order * (order + 1) / 2);
        for (std::size_t col = 0; col < order; ++col)
            for (std::size_t row = col; row < order; ++row)
                made.push_back(sums_[col * order + row]);
        return made;
    }
    // The part of X'y that b leaves unexplained, X'y - X'X b, from the sums:
    // the refinement step of the window's solve.
    void unexplained(const std::vector<long double> &b, std::vector<long double> &correction) const
    {
        // Both vectors must already hold k elements. Working from the sums costs k * k steps
        // however many rows the window has.
        const auto k = static_cast<std::size_t>(k_);
        for (std::size_t i = 0; i < k; ++i) {
            correction[i] = xty(i);
            for (std::size_t j = 0; j < k; ++j)
                correction[i] -= xtx(i, j) * b[j];
        }
    }

private:
    // Element (i, j) of X'X and element i of X'y, from 0.
    long double xtx(std::size_t i, std::size_t j) const
    {
        const auto order = static_cast<std::size_t>(k_ + 1);
        // The smaller index is used as the column because only that half is filled, so (i, j) and
        // (j, i) read the same element. The 1 added steps over y.
        const std::size_t col = std::min(i, j) + 1;
        const std::size_t row = std::max(i, j) + 1;
        return sums_[col * order + row];
    }
    // X'y lies in column 0, below the yy element, so its offset is just i + 1.
    long double xty(std::size_t i) const { return sums_[i + 1]; }

    int k_;                         // regressors
    std::vector<long double> sums_; // (col, row) at col (k + 1) + row, row >= col
};

} // namespace

// The first option alone selects the graph; later options are looked at only for S. Options "c"
// and "S" select the coefficient graphs and saving. An option that matches nothing is ignored
// without an error, and the arguments are used only in coefficient mode.
RLSOptions readRLSOptions(std::span<const vstring> options, const vstring &arguments,
                          const Equation &equation)
{
    RLSOptions read;
    for (std::size_t i = 1; i < options.size(); ++i)
        read.save = read.save || isLetter(options[i], 'S');
    if (options.empty())
        return read;
    const vstring &first = options[0];
    read.residuals = isLetter(first, 'R');
    read.cusum = isLetter(first, 'Q');
    read.cusumOfSquares = isLetter(first, 'V');
    read.oneStep = isLetter(first, 'O');
    read.nStep = isLetter(first, 'N');
    read.coefficients = isLetter(first, 'C');
    // S may also stand first. It then sets saving but no graph, and the caller goes on to ask for
    // the graph on the dialog.
    read.save = read.save || isLetter(first, 'S');
    if (read.coefficients) {
        read.coefficientList = arguments.trimmed();
        if (read.coefficientList.isEmpty())
            read.coefficientList = defaultCoefficientList(equation);
    }
    return read;
}

// Rows of the first full-rank window stay NA in every output column, including the window's last
// row; results start at row windowRows. The outputs are reset before any check, so after a failure
// they hold NA or the rows done so far. The return value must be tested before they are used.
bool computeRecursiveLeastSquares(std::span<const double> y, std::span<const double> x, int k,
                                  bool coefficients, RecursiveEstimates &out)
{
    const auto n = static_cast<int>(y.size());
    const auto uk = static_cast<std::size_t>(k);
    // Everything from an earlier run is dropped. The coefficient columns are sized only on request
    // and otherwise stay empty.
    out = RecursiveEstimates();
    out.residuals.assign(y.size(), naValue);
    out.standardErrors.assign(y.size(), naValue);
    if (coefficients) {
        out.coefficients.assign(y.size() * uk, naValue);
        out.coefficientSEs.assign(y.size() * uk, naValue);
    }
    if (errorPending())
        return false;
    // x must hold exactly k values for each y, because rowOf cuts it by position without a check
    // of its own.
    if (k < 1 || x.size() != y.size() * uk) {
        setErrorWithCStrings(errInternal, "", "recursive least squares with mismatched data");
        return false;
    }
    const auto rowOf = [&](int row) { return x.subspan(static_cast<std::size_t>(row) * uk, uk); };
    // 1. The first window of full rank: the moment sums grow by one row at a
    //    time; once the window holds k rows they are put to the program's
    //    pivot test (the long double Cholesky of the regressor block at
    //    choleskyTolerance) and b = (X'X)^-1 X'y solved with one step of
    //    refinement against the sums.
    WindowMoments moments(k);
    // In the packed sums y has index 0 and the regressors start at 1, matching the order
    // WindowMoments stores them in. The right-hand side and the first regressor below depend on
    // that layout.
    const int dependent[] = {0};
    MomentSolveRequest request;
    request.order = k + 1;
    request.first = 1;
    request.k = k;
    request.rightHandSides = dependent;
    request.tolerance = choleskyTolerance;
    // The callback holds the moments by reference, so each solve is refined against the sums of
    // the window as it stands then, not those of an earlier attempt.
    request.residual = [&](std::span<const std::vector<long double>> solved,
                           std::vector<std::vector<long double>> &corrections) {
        moments.unexplained(solved[0], corrections[0]);
        return true;
    };
    MomentSolution solution;
    int window = 0;
    bool factored = false;
    // The increment still runs after the pass that succeeds, so on exit window is a count of rows
    // and not an index. With k = 2 and full rank at row 1, it leaves the loop as 2.
    for (; window < n && !factored; ++window) {
        moments.add(y[static_cast<std::size_t>(window)], rowOf(window));
        // Fewer than k rows cannot have rank k, so no solve is tried.
        if (window + 1 < k)
            continue;
        const std::vector<long double> sums = moments.packed();
        // The request only points at sums, which lives for this one pass, so the solve has to take
        // place before the pass ends.
        request.wideMoments = &sums;
        if (!solveRefined(request, solution))
            return false;
        // A failed column is no error here. It only means that the window is still singular, for
        // example when its rows repeat the same regressor values, and the next row is added.
        factored = solution.failedColumn < 0;
    }
    // This is reached when all rows together lack full rank, and also when there are fewer than k
    // rows and no solve was ever tried.
    if (!factored) {
        setErrorWithText(errNearSingular, vstring(), vstring());
        return false;
    }
    // As rows count from 0, this number is also the index of the first recursive row.
    out.windowRows = window;
    // 2. A = (X'X)^-1 of the window from the same factor, column by column in
    //    extended precision; the sum of squares of the window's residuals.
    std::vector<long double> b = std::move(solution.solutions[0]);
    std::vector<long double> a(uk * uk);
    std::vector<long double> column(uk);
    for (std::size_t j = 0; j < uk; ++j) {
        std::fill(column.begin(), column.end(), 0.0L);
        // The factor is solved for a unit vector in place, which leaves column j of the inverse in
        // it. The vector must be reset for each j because the solve overwrites it.
        column[j] = 1;
        solution.factor.solve(column);
        for (std::size_t i = 0; i < uk; ++i)
            a[i * uk + j] = column[i];
    }
    long double ssr = 0;
    // A window of exactly k rows is fitted exactly, so its sum of squares stays a clean 0 instead
    // of picking up rounding noise.
    if (window > k)
        for (int row = 0; row < window; ++row) {
            long double e = y[static_cast<std::size_t>(row)];
            const std::span<const double> xt = rowOf(row);
            for (std::size_t j = 0; j < uk; ++j)
                e -= b[j] * xt[j];
            ssr += e * e;
        }
    // 3. The rank-one recursion over the later rows; A is updated in place.
    std::vector<long double> u(uk);
    // The NA survives when the window takes up all rows, so lastStandardError is then NA as well.
    double s = naValue;
    for (int row = window; row < n; ++row) {
        // Pending messages are handled every 1000 rows so that a long run can be interrupted. A
        // break returns false with the later rows still NA.
        if (row % 1000 == 0 && pumpAndCheckBreak() != 0)
            return false;
        const std::span<const double> xt = rowOf(row);
        // u = A x and d = x'A x are formed with A from before this row. Both must be complete
        // before A is changed.
        long double d = 0;
        for (std::size_t i = 0; i < uk; ++i) {
            long double sum = 0;
            for (std::size_t j = 0; j < uk; ++j)
                sum += a[i * uk + j] * xt[j];
            u[i] = sum;
            d += xt[i] * sum;
        }
        // This is the Sherman-Morrison update of the inverse, which avoids a new factorization for
        // each row. With one constant regressor and two rows, A = 1/2, u = 1/2, d = 1/2 and f =
        // 2/3, so A becomes 1/2 - 2/3 * 1/4 = 1/3, the inverse for three rows.
        const long double f = 1 / (1 + d);
        for (std::size_t i = 0; i < uk; ++i)
            for (std::size_t j = 0; j < uk; ++j)
                a[i * uk + j] -= f * u[i] * u[j];
        // b has not yet seen this row, so e is the error of forecasting the row from the earlier
        // ones. Updating b first would turn it into an ordinary residual.
        long double e = y[static_cast<std::size_t>(row)];
        for (std::size_t j = 0; j < uk; ++j)
            e -= b[j] * xt[j];
        // Scaled by sqrt(f), the squared error is exactly what the row adds to the sum of squares.
        // For y = 0, 0, 3 on a constant, e = 3 and f = 2/3 give w * w = 6, the sum of squares
        // about the mean of 1.
        const long double w = std::sqrt(f) * e;
        ssr += w * w;
        // The degrees of freedom include the current row. As row is at least k here, the divisor
        // is at least 1.
        s = static_cast<double>(std::sqrt(ssr / (row + 1 - k)));
        out.residuals[static_cast<std::size_t>(row)] = static_cast<double>(w);
        out.standardErrors[static_cast<std::size_t>(row)] = s;
        // The gain uses A after its update, so this must follow the rank-one step. In the example
        // with y = 0, 0, 3 it is 1/3, and b moves from 0 to 3 * 1/3 = 1, the mean of the three
        // values.
        for (std::size_t i = 0; i < uk; ++i) {
            long double sum = 0;
            for (std::size_t j = 0; j < uk; ++j)
                sum += a[i * uk + j] * xt[j];
            b[i] += e * sum;
        }
        if (!coefficients)
            continue;
        // Coefficients are stored row-major, k per row, after the row has been taken in. The
        // standard errors combine the updated diagonal of A with the s of the same row.
        for (std::size_t j = 0; j < uk; ++j) {
            out.coefficients[static_cast<std::size_t>(row) * uk + j] = static_cast<double>(b[j]);
            out.coefficientSEs[static_cast<std::size_t>(row) * uk + j] =
                static_cast<double>(std::sqrt(a[j * uk + j])) * s;
        }
    }
    out.lastStandardError = s;
    return true;
}

// Column 0 is the cumulated sum, columns 1 and 2 the lower and upper bound. NA entries are left
// out of the mean, the deviation and the sum, but they still count in n and in the position along
// the bounds.
RecursiveGraphColumns cusumColumns(std::span<const double> w)
{
    const auto n = static_cast<int>(w.size());
    double sum = 0;
    int count = 0;
    for (const double v : w)
        if (!isNA(v)) {
            sum += v;
            ++count;
        }
    const double mean = count > 0 ? sum / count : naValue;
    double squares = 0;
    for (const double v : w)
        if (!isNA(v))
            squares += (v - mean) * (v - mean);
    // The deviation is taken about the mean of the residuals with divisor count - 1. A single
    // residual gives NA, and then column 0 stays NA while the bounds are still filled.
    const double sigma = count > 1 ? std::sqrt(squares / (count - 1)) : naValue;
    const double a = 0.948 * std::sqrt(static_cast<double>(n));
    RecursiveGraphColumns made;
    made.columns.assign(3, std::vector<double>(w.size(), naValue));
    double cumulated = 0;
    for (int i = 0; i < n; ++i) {
        // The bound grows in a straight line from a at the first entry to 3a at the last. For n =
        // 25, a is 0.948 * 5 = 4.74 and the bound runs from 4.74 through 9.48 at i = 12 to 14.22
        // at i = 24. A single entry would divide by 0, so it takes a alone.
        const double bound = n > 1 ? a + i * (2 * a / (n - 1)) : a;
        const double v = w[static_cast<std::size_t>(i)];
        if (isNA(v))
            continue;
        cumulated += v / sigma;
        made.columns[0][static_cast<std::size_t>(i)] = isNA(sigma) ? naValue : cumulated;
        made.columns[1][static_cast<std::size_t>(i)] = -bound;
        made.columns[2][static_cast<std::size_t>(i)] = bound;
    }
    return made;
}

// Returns the half-width of the band around the expected line, as a polynomial in 1 / t. The two
// sets of coefficients meet at t = 20, which is m = 38; m = 37 gives t = 19.5 and still takes the
// second set.
double cusumOfSquaresCriticalValue(int m)
{
    const double t = 0.5 * m + 1;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    if (t >= 20)
        return 9.301385 / t + 0.044682 - 287.02 / t2 + 6886.5 / t3 - 93726 / t4 + 531041 / t5;
    return 2.78845 / t + 0.12219 - 12.7339 / t2 + 32.522 / t3 - 40.3152 / t4 + 18.0665 / t5;
}

// The cumulated squares are divided by their total, so column 0 rises from near 0 to 1 at the last
// residual. If all residuals are 0 it stays NA and only the band is filled.
RecursiveGraphColumns cusumOfSquaresColumns(std::span<const double> w)
{
    const auto m = static_cast<int>(w.size());
    double total = 0;
    for (const double v : w)
        if (!isNA(v))
            total += v * v;
    const double c0 = cusumOfSquaresCriticalValue(m);
    RecursiveGraphColumns made;
    made.columns.assign(3, std::vector<double>(w.size(), naValue));
    double cumulated = 0;
    int r = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (isNA(w[i]))
            continue;
        cumulated += w[i] * w[i];
        ++r;
        // The expected share rises by 1 / m with each residual present. With m = 4 and no NA it is
        // 0.25, 0.5, 0.75, 1. The band is not cut off at 0 or 1.
        const double expected = static_cast<double>(r) / m;
        made.columns[0][i] = total > 0 ? cumulated / total : naValue;
        made.columns[1][i] = expected - c0;
        made.columns[2][i] = expected + c0;
    }
    return made;
}

// ssrT, kT and nT are the sum of squares, coefficient count and observation count of the full
// regression. w must run through to its last row, since the state before the first entry is found
// by working backwards from these totals.
RecursiveGraphColumns forecastTestColumns(std::span<const double> w, std::span<const double> s,
                                          bool nStep, double ssrT, double kT, double nT)
{
    const auto m = static_cast<double>(w.size());
    // The sum of squares, observations and degrees of freedom before the first row.
    double h = ssrT;
    // Each recursive residual adds its square to the sum of squares, so taking all of them off the
    // full sum leaves that of the starting window.
    for (const double v : w)
        if (!isNA(v))
            h -= v * v;
    // With nT = 20, kT = 2 and 18 residuals, g starts at 2 observations and q at 0 degrees of
    // freedom.
    double g = nT - m;
    double q = std::trunc(std::trunc(g) - kT);
    RecursiveGraphColumns made;
    made.columns.assign(4, std::vector<double>(w.size(), naValue));
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (isNA(w[i]))
            continue;
        const double squared = w[i] * w[i];
        double probability = naValue;
        // The one-step test sets this row's square against the variance of the rows before it, so
        // h, g and q move on only afterwards. With q = 0, or h no more than rounding noise, there
        // is no variance to compare with and the probability stays NA.
        if (!nStep) {
            if (h > 1e-10 && q != 0)
                probability = fProbability(q * squared / h, 1, q);
            h += squared;
            g += 1;
            q += 1;
        } else {
            // The N-step test counts the current row as part of the fit, so the state moves on
            // first. The rows still to come give the numerator: with nT = 20, kT = 2 and 18
            // residuals, the first row has g = 3, q = 1 and 17 numerator degrees of freedom. The
            // last row has none left and stays NA.
            h += squared;
            g += 1;
            q += 1;
            if (g < nT && q > 0)
                probability = fProbability(q * (ssrT - h) / ((nT - g) * h), std::trunc(nT - g), q);
        }
        // Large probabilities are blanked and not clipped, so they leave no symbol on the graph.
        // The residual and its bands are kept for the row all the same.
        made.columns[0][i] =
            isNA(probability) || probability > drawnProbability ? naValue : probability;
        made.columns[1][i] = w[i];
        made.columns[2][i] = isNA(s[i]) ? naValue : 2 * s[i];
        made.columns[3][i] = isNA(s[i]) ? naValue : -2 * s[i];
    }
    return made;
}

void registerRLSDialog()
{
    using platform::ControlKind;
    // The control numbers are shared with RLSDialog::exchange, which addresses 830 to 836 and 839,
    // and with askRLSOptions, which takes 1 as OK. They have to be changed together.
    platform::DialogTemplate form{"RLS", "Recursive Estimation", {260, 190}, {}};
    form.controls = {{ControlKind::staticText, -1, "Output", {6, 4, 124, 14}},
                     {ControlKind::radio, 830, "&Recursive Residuals", {10, 18, 124, 28}},
                     {ControlKind::radio, 831, "&CUSUM Test", {10, 30, 124, 40}},
                     {ControlKind::radio, 832, "CUSUM of &Squares Test", {10, 42, 124, 52}},
                     {ControlKind::radio, 833, "&One-Step Forecast Test", {10, 54, 124, 64}},
                     {ControlKind::radio, 834, "&N-Step Forecast Test", {10, 66, 124, 76}},
                     {ControlKind::radio, 835, "Recursive C&oefficients", {10, 78, 124, 88}},
                     {ControlKind::staticText, -1, "Coefficient display list", {132, 4, 254, 14}},
                     {ControlKind::edit, 836, "", {136, 18, 250, 88}},
                     {ControlKind::check, 839, "&Save Results as Series", {10, 100, 160, 110}},
                     {ControlKind::defaultButton, 1, "OK", {70, 166, 120, 180}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 166, 190, 180}}};
    platform::registerDialogTemplate(form);
}

namespace {

// Which of the six graphs a run draws.
enum class RecursiveGraphKind { residuals, cusum, cusumOfSquares, coefficients, oneStep, nStep };

// The tests run in a fixed order, so the first flag set decides if there are several. The N-step
// graph is what remains when none of the others is chosen.
RecursiveGraphKind graphKindOf(const RLSOptions &options)
{
    if (options.residuals)
        return RecursiveGraphKind::residuals;
    if (options.cusum)
        return RecursiveGraphKind::cusum;
    if (options.cusumOfSquares)
        return RecursiveGraphKind::cusumOfSquares;
    if (options.coefficients)
        return RecursiveGraphKind::coefficients;
    if (options.oneStep)
        return RecursiveGraphKind::oneStep;
    return RecursiveGraphKind::nStep;
}

// What one run computed, by row of the regression.
struct RecursiveRun {
    RegressionRows rows;
    RecursiveEstimates estimates;
    // Set after the recursion, because it depends on the window length. The plotted columns start
    // at this row, so their index 0 is row graphFirstRow.
    int graphFirstRow = 0; // the first row the graphs show
    double ssr = naValue;  // the full estimation's statistics
    double coefficientCount = naValue;
    double observations = naValue;
};

// The legend of a band: the plus-minus sign and " 2 S.E.".
vstring bandLegend()
{
    // The sign is a single byte, so it is joined to the text as a one-character string.
    return vstring(std::string_view(std::string(1, plusMinus) + " 2 S.E."));
}

// The column of a result over the graph's rows.
std::vector<double> graphRows(const std::vector<double> &byRow, int firstRow, int stride, int at)
{
    std::vector<double> picked;
    // Results are stored with stride values per row. With stride 3 and at 1, row 2 picks element
    // 7. A stride of 1 copies a plain column, and an empty result gives an empty column.
    for (std::size_t row = static_cast<std::size_t>(firstRow);
         row * static_cast<std::size_t>(stride) < byRow.size(); ++row)
        picked.push_back(
            byRow[row * static_cast<std::size_t>(stride) + static_cast<std::size_t>(at)]);
    return picked;
}

// The plotted columns, legends and settings of one graph, handed to the builder.
struct GraphPlan {
    RecursiveGraphColumns data;
    std::vector<vstring> legends;
};

GraphPlan planGraph(const RecursiveRun &run, RecursiveGraphKind kind, int coefficient)
{
    // All columns are cut to the graph's rows here, so the plan is indexed from 0 and
    // makeRecursiveGraph adds the first row back. The empty legends belong to the second line of a
    // band, which shares the legend of the first.
    const int first = run.graphFirstRow;
    const std::vector<double> w = graphRows(run.estimates.residuals, first, 1, 0);
    const std::vector<double> s = graphRows(run.estimates.standardErrors, first, 1, 0);
    GraphPlan plan;
    switch (kind) {
    case RecursiveGraphKind::residuals: {
        plan.data.columns.assign(3, std::vector<double>(w.size(), naValue));
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Rows without a residual stay NA in the bands too, so line and bands break at the
            // same places.
            if (isNA(w[i]))
                continue;
            plan.data.columns[0][i] = w[i];
            plan.data.columns[1][i] = -2 * s[i];
            plan.data.columns[2][i] = 2 * s[i];
        }
        plan.legends = {vstring("Recursive Residuals"), bandLegend(), vstring()};
        return plan;
    }
    case RecursiveGraphKind::cusum:
        plan.data = cusumColumns(w);
        plan.legends = {vstring("CUSUM"), vstring("5% Significance"), vstring()};
        return plan;
    case RecursiveGraphKind::cusumOfSquares:
        plan.data = cusumOfSquaresColumns(w);
        plan.legends = {vstring("CUSUM of Squares"), vstring("5% Significance"), vstring()};
        return plan;
    case RecursiveGraphKind::coefficients: {
        // The number of values per row is the stride, and coefficient is the position within a
        // row. Only this case uses the coefficient argument.
        const int k = run.rows.k;
        const std::vector<double> b = graphRows(run.estimates.coefficients, first, k, coefficient);
        const std::vector<double> se =
            graphRows(run.estimates.coefficientSEs, first, k, coefficient);
        plan.data.columns.assign(3, std::vector<double>(b.size(), naValue));
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (isNA(b[i]))
                continue;
            plan.data.columns[0][i] = b[i];
            plan.data.columns[1][i] = b[i] - 2 * se[i];
            plan.data.columns[2][i] = b[i] + 2 * se[i];
        }
        plan.legends = {vstring("Coef"), bandLegend(), vstring()};
        return plan;
    }
    case RecursiveGraphKind::oneStep:
    case RecursiveGraphKind::nStep: {
        const bool nStep = kind == RecursiveGraphKind::nStep;
        plan.data =
            forecastTestColumns(w, s, nStep, run.ssr, run.coefficientCount, run.observations);
        plan.legends = {vstring(nStep ? "N-Step Probability" : "One-Step Probability"),
                        vstring("Recursive Residuals"), vstring(), vstring()};
        return plan;
    }
    }
    return plan;
}

// One recursive graph through the builder (under the parent, -1 none):
// the plotted columns over the graph's sample, legends, styles and axes.
int makeRecursiveGraph(const RecursiveRun &run, RecursiveGraphKind kind, int coefficient,
                       int parent)
{
    GraphBuilder &builder = graphBuilder();
    const GraphPlan plan = planGraph(run, kind, coefficient);
    const std::vector<int> &observations = run.rows.observations;
    const int firstRow = run.graphFirstRow;
    sample shown(-1, nullptr);
    shown.setRange(observations[static_cast<std::size_t>(firstRow)], observations.back());
    // The range alone would take in observations the regression skipped. All flags are therefore
    // cleared first, and then only the rows of the regression are set.
    for (int obs = shown.first(); obs <= shown.last(); ++obs)
        shown.setFlag(obs, false);
    for (std::size_t row = static_cast<std::size_t>(firstRow); row < observations.size(); ++row)
        shown.setFlag(observations[row], true);
    // The count has to follow the last flag change, as the number of included observations decides
    // the graph type below.
    shown.countObs();
    // The columns as series over the workfile, NA where the graph has no row.
    std::vector<std::unique_ptr<series>> plotted;
    std::vector<const series *> members;
    for (const std::vector<double> &column : plan.data.columns) {
        auto made = std::make_unique<series>();
        for (std::size_t i = 0; i < column.size(); ++i) {
            // Column entry i belongs to row firstRow + i, and observations leads from that row to
            // its place in the workfile. An observation past the end of the series is dropped.
            const int obs = observations[static_cast<std::size_t>(firstRow) + i];
            if (obs < made->length())
                made->storage()[obs] = column[i];
        }
        // members holds plain pointers for the builder, while plotted owns the series and keeps
        // them until this function returns.
        members.push_back(made.get());
        plotted.push_back(std::move(made));
    }
    const int graph = builder.makeLineGraph(members, plan.legends, shown, parent);
    // A line through a single observation would have nothing to join, so it is shown as a bar.
    if (shown.included() == 1)
        builder.setGraphType(graph, graphTypeBar);
    builder.setOption(graph, graphOptionTitle, -1);
    for (std::size_t i = 0; i < plan.legends.size(); ++i)
        builder.setLegendText(graph, static_cast<int>(i), plan.legends[i]);
    if (kind != RecursiveGraphKind::oneStep && kind != RecursiveGraphKind::nStep) {
        // The two lines of the band share one colour, set apart from the main line.
        builder.setSeriesColor(graph, 0, 0);
        builder.setSeriesColor(graph, 1, 1);
        builder.setSeriesColor(graph, 2, 1);
        // Residuals and both cumulated sums are read against zero; coefficient estimates have a
        // level of their own and get no zero line.
        if (kind != RecursiveGraphKind::coefficients)
            builder.setAxisZeroLine(graph, 0, true);
        return graph;
    }
    // The forecast tests: probabilities as symbols on the left axis (inverted,
    // 0 to 0.15), the residuals and their bands on the right axis.
    builder.setSeriesStyle(graph, 0, 0, 128, 0.75, 0);
    builder.setSeriesColor(graph, 1, 0);
    builder.setSeriesColor(graph, 2, 1);
    builder.setSeriesColor(graph, 3, 1);
    // Series 0, the probabilities, stays on the left axis; the residual and its two bands have
    // another scale and move to the right.
    for (int i = 1; i <= 3; ++i)
        builder.setRightAxis(graph, i, true);
    builder.setAxisScale(graph, 0, 1, true);
    // The end of the axis is the same constant that forecastTestColumns cuts at, so no drawn
    // probability can fall outside the range.
    builder.setAxisRange(graph, graphAxisLeft, graphRangeText, 0, drawnProbability);
    builder.setAxisScale(graph, 1, 1, false);
    builder.setAxisZeroLine(graph, 1, true);
    builder.setDualScaleCrossing(graph, false);
    return graph;
}

// The coefficient mode's graphs: one per token of the display list that
// names a coefficient, in a multiple graph when the list has two or more
// tokens. -1 when no token names one.
int makeCoefficientGraphs(const RecursiveRun &run, const Equation &equation, const vstring &list)
{
    // The list and the names are raised to capitals in the same way, so a coefficient is found
    // whatever case the user typed.
    vstring upper = list;
    upper.upperCaseOutsideQuotes();
    const std::vector<vstring> tokens = coefficientWords(upper);
    std::vector<vstring> names = coefficientWords(equation.coefficientNames.value_or(vstring()));
    for (vstring &name : names)
        name.upperCaseOutsideQuotes();
    std::vector<std::pair<vstring, int>> matched;
    for (const vstring &token : tokens) {
        const auto at = std::find(names.begin(), names.end(), token);
        // Tokens that name no coefficient are dropped without an error. The position must also lie
        // below k, since it becomes an offset into a row of k estimates. A token given twice
        // yields two graphs.
        if (at != names.end() && at - names.begin() < run.rows.k)
            matched.emplace_back(token, static_cast<int>(at - names.begin()));
    }
    // Tested before the multiple graph is made, so that no empty one is left behind.
    if (matched.empty())
        return -1;
    GraphBuilder &builder = graphBuilder();
    // The count is of tokens and not of matches, so two tokens with one match still give a
    // multiple graph, holding one subgraph.
    const int multiple = tokens.size() >= 2 ? builder.makeMultipleGraph() : -1;
    int result = multiple;
    for (const auto &[token, index] : matched) {
        const int graph =
            makeRecursiveGraph(run, RecursiveGraphKind::coefficients, index, multiple);
        // Replaces the general legend "Coef" from the plan with the coefficient's name, in
        // capitals as it was matched.
        builder.setLegendText(graph, 0, "Recursive " + token + " Estimates");
        if (multiple < 0)
            result = graph;
    }
    if (multiple >= 0)
        builder.arrangeSubgraphs(multiple, -1);
    return result;
}

// The first row the graphs show: the first recursive row, in coefficient
// mode after the skip of the early, unsteady estimates when at least 6
// observations remain after it.
int graphFirstRow(const RecursiveRun &run, bool coefficients)
{
    const int first = run.estimates.windowRows;
    if (!coefficients)
        return first;
    const auto total = static_cast<int>(run.rows.observations.size());
    const int m = total - run.rows.k;
    // With 104 observations and k = 4, m is 100 and l is trunc(2 + 5 + 2) = 9. The skip is then
    // the least of 9, 8 + 2, 100 and 99, which is 9. The inner maximum keeps the root defined when
    // m is negative.
    const int l = static_cast<int>(std::trunc(2 + 0.05 * m + 0.2 * std::sqrt(std::max(m, 0))));
    const int skip = std::min({l, 2 * run.rows.k + l / 4, 100, m - 1});
    // For m of 1 or less the term m - 1 is 0 or below, and the skip becomes 0.
    const int reached = first + std::max(skip, 0);
    // Must come before the lookup of observations[reached] below, which would otherwise run past
    // the end.
    if (reached >= total)
        return first;
    const std::vector<int> &observations = run.rows.observations;
    // The distance is measured in workfile observation numbers and not in rows, so gaps in the
    // sample count towards the 6.
    return observations.back() - observations[static_cast<std::size_t>(reached)] >= 6 ? reached
                                                                                      : first;
}

// The series the results are kept in: "R_RES" and "R_RESSE", or "R_C" j and
// "R_C" j "SE"; each made or reused by name, NA outside the recursive rows.
bool saveRecursiveSeries(const RecursiveRun &run, bool coefficients)
{
    const std::vector<int> &observations = run.rows.observations;
    const int k = run.rows.k;
    std::vector<std::pair<vstring, std::vector<double>>> columns;
    // Each column is kept from row 0 and not from graphFirstRow, so the saved series also hold the
    // early estimates the coefficient graphs skip, and values[row] matches observations[row].
    if (!coefficients) {
        columns.emplace_back(vstring("R_RES"), run.estimates.residuals);
        columns.emplace_back(vstring("R_RESSE"), run.estimates.standardErrors);
    } else {
        for (int j = 0; j < k; ++j) {
            const vstring name(std::string_view("R_C" + std::to_string(j + 1)));
            columns.emplace_back(name, graphRows(run.estimates.coefficients, 0, k, j));
            columns.emplace_back(name + "SE", graphRows(run.estimates.coefficientSEs, 0, k, j));
        }
    }
    series_list list(resultRoom);
    for (const auto &[name, values] : columns) {
        const int index =
            list.addSeriesByName(name, true, true, -1, false, 0, false, false, false, false);
        if (errorPending())
            return false;
        auto *target = dynamic_cast<series *>(list.getMember(index));
        if (!target) {
            setErrorWithText(errInternal, name, vstring("a result is not a series"));
            return false;
        }
        double *storage = target->storage();
        // A series that already existed may hold values outside the rows of this run, so all of it
        // is cleared to NA before the results go in.
        std::fill(storage, storage + target->length(), naValue);
        for (std::size_t row = 0; row < values.size(); ++row)
            if (observations[row] < target->length())
                storage[observations[row]] = values[row];
        target->markModified();
    }
    return true;
}

// The engine's rows, the recursion and the full estimation's statistics.
bool runRecursion(Equation &equation, bool coefficients, RecursiveRun &run)
{
    // Declared before the handler and therefore destroyed after it, on every way out of the
    // function.
    const SavedCoefficients saved(equation);
    std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
    if (!handler)
        return false;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    bool done = false;
    if (!engine) {
        setErrorWithCStrings(errInternal, "",
                             "recursive least squares needs the equation's engine");
    } else if (!engine->isList() || engine->arma()) {
        setErrorWithText(errRecursiveNeedsOls, vstring(), vstring());
    } else {
        done = gatherRows(*engine, run.rows);
        // The recursion treats each regressor as one coefficient, so a different count in the
        // engine means the equation is not of that form.
        if (done && run.rows.k != engine->coefficientCount()) {
            setErrorWithText(errRecursiveNeedsOls, vstring(), vstring());
            done = false;
        }
        done = done && computeRecursiveLeastSquares(run.rows.y, run.rows.x, run.rows.k,
                                                    coefficients, run.estimates);
    }
    // engine points into the handler and must not be used from here on. The rows were copied by
    // gatherRows, so the run does not depend on the handler any more.
    handler.reset();
    // These totals of the full estimation feed the forecast tests. They are read even when the
    // recursion failed, and the result is still decided by done and the error state.
    run.ssr = equation.statistic(statSumSquaredResid, false);
    run.coefficientCount = equation.statistic(statCoefficients, false);
    run.observations = equation.statistic(statObservations, false);
    return done && !errorPending();
}

} // namespace

// Returns the finished graph, or null when a check fails, the user cancels or breaks, or there is
// nothing to draw. The steps run from cheap checks to the recursion, and the series are written
// before the graph is made.
viewObject *recursiveEstimatesView(Equation &equation, std::span<const vstring> options,
                                   const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    // 1. Least squares of a list without ARMA terms.
    if (!equation.hasEstimates()) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return nullptr;
    }
    // ARMA terms are split off the specification so that their mere presence can be tested. An
    // equation written out with an equal sign is refused as well, since the recursion needs a
    // plain list of regressors.
    vstring armaTerms;
    splitArmaTerms(nullptr, equation.specification, armaTerms);
    if (equation.estimatorType() != EstimatorKind::leastSquares ||
        findEquationEqualSign(equation.specification.view()) != 0 ||
        !armaTerms.trimmed().isEmpty()) {
        setErrorWithText(errRecursiveNeedsOls, vstring(), vstring());
        return nullptr;
    }
    // 2. The options, from the command or the dialog.
    RLSOptions chosen = readRLSOptions(options, arguments, equation);
    // No graph was named, so the user has to be asked. Where no dialog may be shown this is an
    // error and no default graph is taken.
    if (!chosen.hasView()) {
        if (!shouldShowDialog()) {
            setErrorWithText(errBatchMode, vstring(), vstring());
            return nullptr;
        }
        if (!askRLSOptions(equation, chosen))
            return nullptr;
    }
    // 3-4. The recursion.
    RecursiveRun run;
    if (!runRecursion(equation, chosen.coefficients, run))
        return nullptr;
    // 5. The rows the graphs show.
    run.graphFirstRow = graphFirstRow(run, chosen.coefficients);
    // When the first full-rank window uses up all observations there is no recursive row to show.
    // The test also protects the lookup of the first observation in makeRecursiveGraph, and comes
    // before any series is saved.
    if (run.graphFirstRow >= static_cast<int>(run.rows.observations.size()))
        return nullptr;
    // 8 (first part). The series kept by name.
    if (chosen.save && !saveRecursiveSeries(run, chosen.coefficients))
        return nullptr;
    // 6-7. The graph.
    const int graph = chosen.coefficients
                          ? makeCoefficientGraphs(run, equation, chosen.coefficientList)
                          : makeRecursiveGraph(run, graphKindOf(chosen), 0, -1);
    // The graph number is -1 when no token of the list names a coefficient. Series saved just
    // before stay in place in that case.
    if (graph < 0 || errorPending())
        return nullptr;
    // Ownership of the view passes to the caller.
    return graphBuilder().finishGraph(graph).release();
}

} // namespace zolvin
