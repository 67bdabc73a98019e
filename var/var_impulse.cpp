// var_impulse.cpp: impulse responses and variance decompositions of a VAR: the settings'
// options and checks, the ordering and impact matrices, the moving-average recursion, the
// decomposition, the table, the output matrices and the long-run members.
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "core/text/text_case.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/dense_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "var/imp_rsp.h"
#include "var/var_lists.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// Table widths, tenths of a character.
constexpr int impulseColumnWidth = 110;
constexpr int impulseWideColumnWidth = 130;
constexpr int impulsePeriodColumnWidth = 60;
constexpr double impulseValueFormat = -9;
constexpr double impulseErrorFormat = -8;
constexpr double impulsePeriodFormat = 3.0;

// Factorization codes.
constexpr int factorCholesky = 0;
constexpr int factorNonOrthogonal = 1;
constexpr int factorGeneralized = 2;
constexpr int factorUser = 3;
constexpr int factorUnit = 4;
constexpr int factorStructural = 5;
constexpr int factorCholeskyMle = 6;

bool isCholesky(int factorization)
{
    return factorization == factorCholesky || factorization == factorCholeskyMle;
}

// A whole token read as an integer; false for anything else.
bool impulseInteger(const vstring &token, int &value)
{
    const std::string_view text = token.view();
    if (text.empty())
        return false;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return code == std::errc() && end == text.data() + text.size();
}

// The blank-separated words of a text, upper-cased.
std::vector<vstring> impulseTokens(const vstring &text)
{
    vstring upper = text;
    upper.upperCaseOutsideQuotes();
    command scan(upper);
    std::vector<vstring> tokens;
    for (vstring token = scan.nextToken(); !token.isEmpty(); token = scan.nextToken())
        tokens.push_back(token);
    return tokens;
}

// Element of a workfile matrix-family object given as a user factorization.
bool userMatrixShape(const nobject *source, int &rows, int &columns)
{
    if (const auto *m = dynamic_cast<const Matrix *>(source)) {
        rows = m->rowCount();
        columns = m->columnCount();
        return true;
    }
    if (const auto *sym = dynamic_cast<const TriangularMatrix *>(source)) {
        rows = sym->rowCount();
        columns = sym->columnCount();
        return true;
    }
    return false;
}

double userMatrixElement(const nobject *source, int row, int column)
{
    if (const auto *m = dynamic_cast<const Matrix *>(source))
        return *m->elementAddress(column, row);
    const auto *sym = dynamic_cast<const TriangularMatrix *>(source);
    return row >= column ? *sym->elementAddress(column, row) : *sym->elementAddress(row, column);
}

double covarianceAt(const VAR &var, int i, int j)
{
    return i >= j ? *var.residualCovariance->elementAddress(j, i)
                  : *var.residualCovariance->elementAddress(i, j);
}

// The row-major arrays of the impulse computations through the numeric
// library's dense kernels: a row-major r x c array, read as it lies, is the
// DenseMatrix of r columns and c rows that holds its transpose, so (A B)' =
// B' A', (A')' and (A (x) B)' = A' (x) B' give the row-major results in place
// with the same operations in the same order.
DenseMatrix transposedView(const std::vector<double> &values, int rows, int columns)
{
    DenseMatrix view;
    view.columns = rows;
    view.rows = columns;
    view.values = values;
    return view;
}

// Row-major dense product of a (r x m) and b (m x c).
std::vector<double> impulseProduct(const std::vector<double> &a, const std::vector<double> &b,
                                   int r, int m, int c)
{
    return denseProduct(transposedView(b, m, c), transposedView(a, r, m)).values;
}

// The row-major transpose of a (r x c).
std::vector<double> impulseTranspose(const std::vector<double> &a, int r, int c)
{
    return denseTranspose(transposedView(a, r, c)).values;
}

// A Matrix read into a row-major vector, and back.
std::vector<double> impulseDense(const Matrix &m)
{
    return denseTranspose(denseFromMatrix(m)).values;
}

void impulseStore(const std::vector<double> &dense, int rows, int columns, Matrix &target)
{
    storeDense(denseTranspose(transposedView(dense, rows, columns)), target);
}

// Kronecker product of a (ar x ac) and b (br x bc), row-major.
std::vector<double> impulseKronecker(const std::vector<double> &a, int ar, int ac,
                                     const std::vector<double> &b, int br, int bc)
{
    return denseKronecker(transposedView(a, ar, ac), transposedView(b, br, bc)).values;
}

// The name of VAR variable v: token v of the endogenous text.
vstring impulseVariableName(const VAR &var, int v)
{
    command scan(var.endogenousText);
    vstring token;
    for (int i = 0; i <= v; ++i)
        token = scan.nextToken();
    return token;
}

vstring impulseShockName(const VAR &var, int factorization, int v)
{
    if (factorization == factorUser || factorization == factorStructural)
        return vstring(std::string_view("Shock" + std::to_string(v + 1)));
    return impulseVariableName(var, v);
}

const char *factorizationLabel(int factorization)
{
    switch (factorization) {
    case factorNonOrthogonal:
        return "Nonfactorized One S.D. ";
    case factorGeneralized:
        return "Generalized One S.D. ";
    case factorUser:
        return "User Specified ";
    case factorUnit:
        return "Nonfactorized One Unit ";
    case factorStructural:
        return "Structural One S.D. ";
    case factorCholeskyMle:
        return "Cholesky One S.D. ";
    default:
        return "Cholesky (d.f. adjusted) One S.D. ";
    }
}

const char *factorizationOption(int factorization)
{
    switch (factorization) {
    case factorNonOrthogonal:
        return ",imp=nonort";
    case factorGeneralized:
        return ",imp=gen";
    case factorUser:
        return ",imp=user,fname=";
    case factorUnit:
        return ",imp=unit";
    case factorStructural:
        return ",imp=struct";
    case factorCholeskyMle:
        return ",imp=mlechol";
    default:
        return ",imp=chol";
    }
}

// The factorization in two lines, as the per-response graph titles show it.
const char *factorizationTwoLineLabel(int factorization)
{
    switch (factorization) {
    case factorNonOrthogonal:
        return "Nonfactorized\r\nOne S.D. ";
    case factorGeneralized:
        return "Generalized One\r\nS.D. ";
    case factorUser:
        return "User Specified ";
    case factorUnit:
        return "Nonfactorized\r\nOne Unit ";
    case factorStructural:
        return "Structural\r\nOne S.D. ";
    default:
        return "Cholesky\r\nOne S.D. ";
    }
}

// The graph type of the response graphs: lines.

// The legend of the band lines: "± 2 S.E." (U+00B1).
constexpr const char *bandLegend = "\u00b1 2 S.E.";

// The left axis of a response graph: linear, with its zero line.
void setZeroLineAxis(GraphBuilder &builder, int graph)
{
    builder.setAxisZeroLine(graph, graphAxisLeft, true);
    builder.setAxisScale(graph, graphAxisLeft, 0, false);
}

// The band legend of a graph of value, value + 2 S.E. and value - 2 S.E.: one legend entry
// for both bands, no title from the legend, the bands in the second palette colour.
void addStdErrorBandLegend(GraphBuilder &builder, int graph, int seriesCount)
{
    if (seriesCount > 1)
        builder.setLegendText(graph, 1, vstring(bandLegend));
    builder.setLegendText(graph, 2, vstring());
    builder.setOption(graph, graphOptionTitle, -1);
    builder.setSeriesColor(graph, 0, 0);
    builder.setSeriesColor(graph, 1, 1);
    builder.setSeriesColor(graph, 2, 1);
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An output-matrix name cut to its longest and upper-cased.
vstring outputMatrixName(const vstring &name)
{
    return vstring(std::string_view(asciiUpperCopy(std::string(trimmedBlanks(name.toStdString())))
                                        .substr(0, impRspOutputNameLength)));
}

} // namespace

// --- Options and checks ---

int ImpRsp::parseOptions(const vstring &arguments, std::span<const vstring> options)
{
    byShockMatrixName = vstring();
    byResponseMatrixName = vstring();
    if (errorPending())
        return 0;
    const bool anyOption =
        std::any_of(options.begin(), options.end(), [](const vstring &o) { return !o.isEmpty(); });
    bool dialogWanted = !anyOption;
    if (anyOption) {
        factorization = factorCholesky;
        stdErrorKind = 0;
        accumulate = 0;
        const OptionWords words(options);
        if (words.hasValue("FNAME"))
            userMatrixName = words.text("FNAME");
        if (words.hasValue("MATBYS"))
            byShockMatrixName = words.text("MATBYS");
        if (words.hasValue("MATBYR"))
            byResponseMatrixName = words.text("MATBYR");
        if (words.hasValue("SE")) {
            const vstring text = words.text("SE");
            const std::string_view value = text.view();
            if (value == "BOOT")
                stdErrorKind = 3;
            else if (value == "A")
                stdErrorKind = 1;
            else if (value == "MC" || value == "MCARLO")
                stdErrorKind = 2;
            else if (value == "NONE")
                stdErrorKind = 0;
        }
        if (words.hasValue("IMP")) {
            const vstring text = words.text("IMP");
            const std::string_view value = text.view();
            if (value == "NONORT")
                factorization = factorNonOrthogonal;
            else if (value == "UNIT" || value == "U")
                factorization = factorUnit;
            else if (value == "GEN" || value == "G")
                factorization = factorGeneralized;
            else if (value == "STRUCT" || value == "S")
                factorization = factorStructural;
            else if (value == "USER")
                factorization = factorUser;
            else if (value == "MLECHOL")
                factorization = factorCholeskyMle;
        }
        int count = 0;
        if (words.hasValue("REP") && impulseInteger(words.text("REP"), count))
            repetitions = count;
        // The words without a value: the number of periods and the display letters.
        for (const vstring &entry : options) {
            const std::string option = entry.toStdString();
            if (option.empty() || option.find('=') != std::string::npos)
                continue;
            int number = 0;
            if (impulseInteger(entry, number))
                periods = number;
            else if (option == "A")
                accumulate = 1;
            else if (option == "M")
                display = displayMultipleGraphs;
            else if (option == "T")
                display = displayTable;
            else if (option == "G")
                display = displayCombinedGraphs;
        }
    }
    const std::string text = std::string(trimmedBlanks(arguments.toStdString()));
    if (periods < impRspMinPeriods || text.empty())
        dialogWanted = true;
    if (!text.empty()) {
        const auto first = text.find('@');
        responsesText =
            vstring(std::string_view(std::string(trimmedBlanks(text.substr(0, first)))));
        if (first != std::string::npos) {
            const std::string rest = text.substr(first + 1);
            const auto second = rest.find('@');
            shocksText =
                vstring(std::string_view(std::string(trimmedBlanks(rest.substr(0, second)))));
            if (second != std::string::npos) {
                const std::string ordering = std::string(trimmedBlanks(rest.substr(second + 1)));
                if (!ordering.empty() && isCholesky(factorization))
                    orderingText = vstring(std::string_view(ordering));
            }
        }
    }
    if (dialogWanted && !programState().programRunning) {
        setErrorWithText(errNotAvailable,
                         vstring(mode == 1 ? "The variance decomposition dialog"
                                           : "The impulse-response property sheet"),
                         vstring());
        return 0;
    }
    checkSettings();
    return errorPending() ? 0 : 1;
}

void ImpRsp::checkSettings()
{
    if (errorPending() || !owner)
        return;
    VAR &var = *owner;
    const int n = var.equationCount;
    periods = std::clamp(periods, impRspMinPeriods, impRspMaxPeriods);
    repetitions = std::clamp(repetitions, impRspMinRepetitions, impRspMaxRepetitions);
    if (factorization == factorStructural) {
        // No structural VAR results are kept in this version.
        setErrorWithText(errEstimatesInvalid, vstring("SVAR"),
                         vstring("Reestimate SVAR before using this option."));
        return;
    }
    userMatrix = nullptr;
    if (factorization == factorUser) {
        if (userMatrixName.isEmpty()) {
            setErrorWithCStrings(errMessageInSubject,
                                 "Named impulse vector/matrix object was not specified for "
                                 "user specified impulse.",
                                 nullptr);
            return;
        }
        userMatrixName.upperCaseOutsideQuotes();
        const workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(userMatrixName, typeMatrixFamily, false) : nullptr;
        int rows = 0;
        int columns = 0;
        auto *matrix = dynamic_cast<nobject *>(found);
        if (!matrix || !userMatrixShape(matrix, rows, columns)) {
            setErrorWithText(errObjectNotFound, userMatrixName, vstring());
            return;
        }
        if (rows != n || (columns != 1 && columns != n)) {
            setErrorWithCStrings(errMessageInSubject,
                                 "Impulse response factorization matrix must have rows equal to "
                                 "number of endogenous series and columns either 1 or number of "
                                 "endogenous series.",
                                 nullptr);
            return;
        }
        userMatrix = matrix;
    }
    if (!isCholesky(factorization))
        orderingText = var.endogenousText;
    if (mode == 1) {
        shocksText = var.endogenousText;
        if (!isCholesky(factorization)) {
            setErrorWithCStrings(errMessageInSubject,
                                 "Variance decomposition is available only for orthogonal "
                                 "impulses from Cholesky factorization or structural VARs.",
                                 nullptr);
            return;
        }
        accumulate = 0;
        if (stdErrorKind != 2)
            stdErrorKind = 0;
    }
    if (display == displayCombinedGraphs || var.kind == 1)
        stdErrorKind = 0;
    // Output names: cut first, then the name and every companion the run
    // makes must be free, so that nothing in the workfile is replaced.
    const workfile *wf = currentWorkfile();
    for (vstring *name : {&byShockMatrixName, &byResponseMatrixName}) {
        if (name->isEmpty())
            continue;
        // A name longer than the output names may be is refused, not cut:
        // a cut name would make a matrix nobody asked for.
        const vstring upper(
            std::string_view(asciiUpperCopy(std::string(trimmedBlanks(name->toStdString())))));
        if (upper.length() > impRspOutputNameLength) {
            setErrorWithText(errIllegalName, upper, vstring());
            return;
        }
        if (checkObjectName(upper, true) != 0)
            return;
        *name = outputMatrixName(*name);
        std::vector<vstring> made{*name};
        if (stdErrorKind != 0)
            made.push_back(*name + "_SE");
        if (mode == 1)
            made.push_back(*name + "_FSE");
        for (const vstring &candidate : made) {
            if (wf && wf->findObject(candidate, 0, false)) {
                setErrorWithText(errAlreadyExists, candidate, vstring());
                return;
            }
        }
    }
    if (!byShockMatrixName.isEmpty() && byShockMatrixName == byResponseMatrixName)
        setErrorWithText(errAlreadyExists, byResponseMatrixName, vstring());
}

// --- Computation ---

void ImpRsp::orderCovariance(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = var.equationCount;
    results.n = n;
    results.order.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        results.order[static_cast<std::size_t>(i)] = i;
    if (isCholesky(factorization)) {
        const std::vector<vstring> tokens = impulseTokens(orderingText);
        std::vector<bool> used(static_cast<std::size_t>(n), false);
        bool bad = static_cast<int>(tokens.size()) != n;
        int probe = 0;
        const bool numbers = !tokens.empty() && impulseInteger(tokens[0], probe);
        for (int i = 0; i < n && !bad; ++i) {
            int variable = -1;
            if (numbers) {
                int number = 0;
                if (impulseInteger(tokens[static_cast<std::size_t>(i)], number) && number >= 1 &&
                    number <= n)
                    variable = number - 1;
            } else {
                for (int v = 0; v < n && variable < 0; ++v)
                    if (matchEndogenousName(variableNames[static_cast<std::size_t>(v)],
                                            tokens[static_cast<std::size_t>(i)]) == 1)
                        variable = v;
            }
            if (variable < 0 || used[static_cast<std::size_t>(variable)]) {
                bad = true;
                break;
            }
            used[static_cast<std::size_t>(variable)] = true;
            results.order[static_cast<std::size_t>(i)] = variable;
        }
        if (bad) {
            setErrorWithText(errImpulseOrder, vstring(), vstring());
            return;
        }
    }
    TriangularMatrix ordered(n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            *ordered.elementAddress(c, r) =
                covarianceAt(var, results.order[static_cast<std::size_t>(r)],
                             results.order[static_cast<std::size_t>(c)]);
    if (errorPending() || ordered.factorCholesky(0, choleskyTolerance) >= 0 || errorPending())
        return;
    results.factor.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            results.factor[static_cast<std::size_t>(r) * n + c] = *ordered.elementAddress(c, r);
}

void ImpRsp::factorizationMatrix(ImpulseResults &results)
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    std::vector<double> &p = results.impact;
    p.assign(static_cast<std::size_t>(n) * n, 0.0);
    const auto at = [n](int row, int column) { return static_cast<std::size_t>(row) * n + column; };
    switch (factorization) {
    case factorCholeskyMle: {
        const double T = var.observationCount;
        const double scale = std::sqrt((T - var.coefficientCount) / T);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = results.factor[i] * scale;
        break;
    }
    case factorNonOrthogonal:
        for (int i = 0; i < n; ++i)
            p[at(i, i)] = std::sqrt(covarianceAt(var, i, i));
        break;
    case factorUnit:
        for (int i = 0; i < n; ++i)
            p[at(i, i)] = 1.0;
        break;
    case factorGeneralized:
        for (int i = 0; i < n; ++i) {
            const double scale = std::sqrt(covarianceAt(var, i, i));
            for (int j = 0; j < n; ++j)
                p[at(j, i)] = covarianceAt(var, j, i) / scale;
        }
        break;
    case factorUser: {
        // Looked up again: the matrix may have gone since the settings were checked.
        const workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(userMatrixName, typeMatrixFamily, false) : nullptr;
        userMatrix = dynamic_cast<nobject *>(found);
        int rows = 0;
        int columns = 0;
        if (!userMatrix || !userMatrixShape(userMatrix, rows, columns) || rows != n) {
            setErrorWithText(errObjectNotFound, userMatrixName, vstring());
            return;
        }
        for (int j = 0; j < n; ++j)
            for (int s = 0; s < columns; ++s)
                p[at(j, s)] = userMatrixElement(userMatrix, j, s);
        if (columns == 1)
            shocksText = impulseVariableName(var, 0);
        break;
    }
    default:
        p = results.factor;
        break;
    }
}

void ImpRsp::computeResponses(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    int lagRows = 0;
    std::vector<double> coefficients;
    if (var.kind == 1) {
        Matrix levels(1, 1);
        var.levelsLagCoefficients(levels, results.lags);
        if (errorPending())
            return;
        coefficients = impulseDense(levels);
        lagRows = static_cast<int>(results.lags.size());
    } else {
        if (!var.coefficients) {
            setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
            return;
        }
        results.lags = var.lagList();
        coefficients = impulseDense(*var.coefficients);
        lagRows = var.lagCount;
    }
    movingAverageResponses(results, coefficients, lagRows);
    if (errorPending() || accumulate == 0)
        return;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    for (int t = 1; t < results.periods; ++t)
        for (std::size_t c = 0; c < width; ++c)
            results.responses[t * width + c] += results.responses[(t - 1) * width + c];
}

void ImpRsp::movingAverageResponses(ImpulseResults &results,
                                    const std::vector<double> &coefficients, int lagRowCount) const
{
    if (errorPending())
        return;
    const int n = results.n;
    const int H = results.periods;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    const int neq = n;
    // Each listed lag's coefficients in ordering positions: (j, m).
    const std::size_t lagTotal = results.lags.size();
    std::vector<double> ordered(lagTotal * width);
    for (std::size_t b = 0; b < lagTotal; ++b)
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < n; ++m) {
                const int e = results.order[static_cast<std::size_t>(j)];
                const int v = results.order[static_cast<std::size_t>(m)];
                const std::size_t row = static_cast<std::size_t>(v) * lagRowCount + b;
                ordered[b * width + static_cast<std::size_t>(j) * n + m] =
                    coefficients[row * neq + e];
            }
    results.responses.assign(static_cast<std::size_t>(H) * width, 0.0);
    std::vector<double> &r = results.responses;
    for (int s = 0; s < n; ++s) {
        const std::size_t column = static_cast<std::size_t>(s) * n;
        for (int j = 0; j < n; ++j)
            r[column + j] = results.impact[static_cast<std::size_t>(j) * n + s];
        for (int t = 1; t < H; ++t) {
            for (std::size_t b = 0; b < lagTotal; ++b) {
                const int lag = results.lags[b];
                if (lag < 1 || lag > t)
                    continue;
                const double *a = &ordered[b * width];
                const double *earlier = &r[static_cast<std::size_t>(t - lag) * width + column];
                double *now = &r[static_cast<std::size_t>(t) * width + column];
                for (int j = 0; j < n; ++j) {
                    double sum = 0.0;
                    for (int m = 0; m < n; ++m)
                        sum += a[static_cast<std::size_t>(j) * n + m] * earlier[m];
                    now[j] += sum;
                }
            }
        }
    }
}

void ImpRsp::varianceDecomposition(ImpulseResults &results) const
{
    if (errorPending())
        return;
    const int n = results.n;
    const int H = results.periods;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    results.forecastErrors.assign(static_cast<std::size_t>(H) * n, naValue);
    std::vector<double> &r = results.responses;
    std::vector<double> running(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::fill(running.begin(), running.end(), 0.0);
        for (int t = 0; t < H; ++t) {
            double total = 0.0;
            for (int s = 0; s < n; ++s) {
                double &cell = r[t * width + static_cast<std::size_t>(s) * n + i];
                running[static_cast<std::size_t>(s)] += cell * cell;
                cell = running[static_cast<std::size_t>(s)];
                total += cell;
            }
            const int variable = results.order[static_cast<std::size_t>(i)];
            results.forecastErrors[static_cast<std::size_t>(t) * n + variable] =
                total != 0.0 ? std::sqrt(total) : naValue;
            for (int s = 0; s < n; ++s) {
                double &cell = r[t * width + static_cast<std::size_t>(s) * n + i];
                cell = total != 0.0 ? cell * 100.0 / total : naValue;
            }
        }
    }
}

std::vector<int> ImpRsp::parseVariableList(const vstring &text, const std::vector<int> &order) const
{
    std::vector<int> positions;
    if (errorPending())
        return positions;
    const int n = static_cast<int>(order.size());
    const std::vector<vstring> tokens = impulseTokens(text);
    int probe = 0;
    const bool numbers = !tokens.empty() && impulseInteger(tokens[0], probe);
    for (const vstring &token : tokens) {
        int position = -1;
        if (numbers) {
            int number = 0;
            if (impulseInteger(token, number) && number >= 1 && number <= n)
                for (int i = 0; i < n; ++i)
                    if (order[static_cast<std::size_t>(i)] == number - 1)
                        position = i;
        } else {
            for (int i = 0; i < n && position < 0; ++i) {
                const int v = order[static_cast<std::size_t>(i)];
                if (v < static_cast<int>(variableNames.size()) &&
                    matchEndogenousName(variableNames[static_cast<std::size_t>(v)], token) == 1)
                    position = i;
            }
        }
        if (position < 0) {
            setErrorWithText(errImpulseList, token, vstring());
            positions.clear();
            return positions;
        }
        positions.push_back(position);
    }
    if (positions.empty())
        setErrorWithText(errImpulseList, vstring(), vstring());
    return positions;
}

void ImpRsp::computeStandardErrors(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    results.stdErrors.assign(static_cast<std::size_t>(results.periods) * results.n * results.n,
                             0.0);
    switch (stdErrorKind) {
    case 1:
        if (factorization == factorUnit)
            unitImpulseStandardErrors(results);
        else if (factorization == factorCholesky && accumulate == 0)
            choleskyStandardErrors(results);
        else
            deltaMethodStandardErrors(results);
        break;
    case 2:
        simulateStandardErrors(results);
        break;
    case 3:
        setErrorCode(errNotImplemented);
        break;
    default:
        break;
    }
}

void ImpRsp::choleskyStandardErrors(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const int L = var.lagCount;
    const int k = var.coefficientCount;
    const int nv = n * (n + 1) / 2;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    const double T = var.observationCount;
    results.stdErrors.assign(static_cast<std::size_t>(H) * width, 0.0);
    if (!var.inverseMoments || var.inverseMoments->order() < k) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    const std::vector<int> &order = results.order;
    const std::vector<int> lags = var.lagList();
    // Q: the lagged regressors' block of (X'X)^-1, slot q L + u for position q at listed lag u.
    const int lagSlots = n * L;
    std::vector<double> q(static_cast<std::size_t>(lagSlots) * lagSlots);
    for (int a = 0; a < lagSlots; ++a)
        for (int b = 0; b < lagSlots; ++b) {
            const int ra = order[static_cast<std::size_t>(a / L)] * L + a % L;
            const int rb = order[static_cast<std::size_t>(b / L)] * L + b % L;
            q[static_cast<std::size_t>(a) * lagSlots + b] =
                ra >= rb ? *var.inverseMoments->elementAddress(rb, ra)
                         : *var.inverseMoments->elementAddress(ra, rb);
        }
    std::vector<double> sigma(width);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sigma[static_cast<std::size_t>(i) * n + j] = covarianceAt(var, order[i], order[j]);
    // VP: the covariance of vech(P), from d vec(P) / d vech(Sigma)' and Cov(vech Sigma).
    TriangularMatrix factored(n);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *factored.elementAddress(col, row) =
                results.factor[static_cast<std::size_t>(row) * n + col];
    Matrix derivative(1, 1);
    var.factorizationDerivative(factored, derivative, factorization);
    Matrix vech(1, 1);
    var.vechCovariance(order, vech);
    Matrix phiMatrix(1, 1);
    var.movingAverageMatrices(order, phiMatrix, H);
    if (errorPending())
        return;
    const std::vector<double> hf = impulseDense(derivative);
    const std::vector<double> sv = impulseDense(vech);
    const std::vector<double> phi = impulseDense(phiMatrix);
    if (hf.size() != width * nv || sv.size() != static_cast<std::size_t>(nv) * nv ||
        phi.size() != static_cast<std::size_t>(H) * width) {
        setErrorCode(errSizesDiffer);
        return;
    }
    // Rows of HF at the vech elements (r >= s, column by column).
    std::vector<double> hl(static_cast<std::size_t>(nv) * nv);
    for (int s = 0, g = 0; s < n; ++s)
        for (int r = s; r < n; ++r, ++g)
            for (int x = 0; x < nv; ++x)
                hl[static_cast<std::size_t>(g) * nv + x] =
                    hf[(static_cast<std::size_t>(s) * n + r) * nv + x];
    std::vector<double> vp = impulseProduct(impulseProduct(hl, sv, nv, nv, nv),
                                            impulseTranspose(hl, nv, nv), nv, nv, nv);
    for (double &value : vp)
        value /= T;
    const auto cell = [&](int h, int column, double variance) {
        results.stdErrors[static_cast<std::size_t>(h) * width + column] =
            variance >= 0.0 ? std::sqrt(variance) : naValue;
    };
    for (int s = 0, g = 0; s < n; ++s)
        for (int r = s; r < n; ++r, ++g)
            cell(0, s * n + r, vp[static_cast<std::size_t>(g) * nv + g]);
    const auto phiAt = [&](int j, int row, int column) {
        return phi[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(row) * n +
                   column];
    };
    // Coefficient slots (a, u, q): equation position a, listed lag u, variable position q.
    const int slots = n * lagSlots;
    std::vector<double> g(static_cast<std::size_t>(slots) * n);
    std::vector<double> weighted(static_cast<std::size_t>(slots));
    std::vector<double> c(width);
    const int work = var.impulseWorkEstimate();
    for (int h = 1; h < H; ++h) {
        if (pumpAndCheckBreak() != 0)
            return;
        if (work != 0)
            showStatusMessage(
                vstring(std::string_view("Computing SE for period " + std::to_string(h) +
                                         ".    Hit F1 key to break.")),
                false);
        for (int row = 0; row < n; ++row) {
            if (pumpAndCheckBreak() != 0)
                return;
            // G[(a, u, q), m] = d Phi_h[row, m] / d A_u[a, q]
            //                 = sum over j <= h - lag_u of Phi_j[row, a] Phi_{h - lag_u - j}[q, m].
            std::fill(g.begin(), g.end(), 0.0);
            for (int a = 0; a < n; ++a)
                for (int u = 0; u < L; ++u) {
                    const int reach = h - lags[static_cast<std::size_t>(u)];
                    for (int j = 0; j <= reach; ++j) {
                        const double weight = phiAt(j, row, a);
                        if (weight == 0.0)
                            continue;
                        for (int qv = 0; qv < n; ++qv)
                            for (int m = 0; m < n; ++m)
                                g[(static_cast<std::size_t>(a) * lagSlots + u * n + qv) * n + m] +=
                                    weight * phiAt(reach - j, qv, m);
                    }
                }
            // C = G' (Sigma (x) Q) G, the covariance of row `row` of Phi_h.
            for (int m = 0; m < n; ++m) {
                for (int a = 0; a < n; ++a)
                    for (int u = 0; u < L; ++u)
                        for (int qv = 0; qv < n; ++qv) {
                            double sum = 0.0;
                            for (int e = 0; e < n; ++e) {
                                const double se = sigma[static_cast<std::size_t>(a) * n + e];
                                if (se == 0.0)
                                    continue;
                                for (int u2 = 0; u2 < L; ++u2)
                                    for (int q2 = 0; q2 < n; ++q2)
                                        sum += se *
                                               q[static_cast<std::size_t>(qv * L + u) * lagSlots +
                                                 q2 * L + u2] *
                                               g[(static_cast<std::size_t>(e) * lagSlots + u2 * n +
                                                  q2) *
                                                     n +
                                                 m];
                            }
                            weighted[static_cast<std::size_t>(a) * lagSlots + u * n + qv] = sum;
                        }
                for (int m2 = 0; m2 < n; ++m2) {
                    double sum = 0.0;
                    for (int x = 0; x < slots; ++x)
                        sum += weighted[static_cast<std::size_t>(x)] *
                               g[static_cast<std::size_t>(x) * n + m2];
                    c[static_cast<std::size_t>(m) * n + m2] = sum;
                }
            }
            // W = P' C P + D VP D', D[s, vech(r, s)] = Phi_h[row, r].
            const std::vector<double> pcp =
                impulseProduct(impulseProduct(impulseTranspose(results.factor, n, n), c, n, n, n),
                               results.factor, n, n, n);
            for (int s = 0; s < n; ++s) {
                double factorTerm = 0.0;
                const int first = s * n - s * (s - 1) / 2;
                for (int r = s; r < n; ++r)
                    for (int r2 = s; r2 < n; ++r2)
                        factorTerm +=
                            phiAt(h, row, r) * phiAt(h, row, r2) *
                            vp[static_cast<std::size_t>(first + r - s) * nv + first + r2 - s];
                cell(h, s * n + row, pcp[static_cast<std::size_t>(s) * n + s] + factorTerm);
            }
        }
    }
}

void ImpRsp::unitImpulseStandardErrors(ImpulseResults &results) const
{
    // With F = I the factor term vanishes: the delta method gives the
    // coefficient term alone.
    deltaMethodStandardErrors(results);
}

void ImpRsp::deltaMethodStandardErrors(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const int nn = n * n;
    const std::size_t width = static_cast<std::size_t>(nn);
    const double T = var.observationCount;
    const bool fixedImpact = factorization == factorUnit || factorization == factorUser;
    const bool hasLags = var.maxLag > 0 && var.lagCount > 0;
    const int m = hasLags ? nn * var.maxLag : 0;
    results.stdErrors.assign(static_cast<std::size_t>(H) * width, 0.0);

    // Phi_0 .. Phi_{H-1} (n x n blocks) and G_0 .. G_{H-1} (n^2 x m blocks), in positions.
    Matrix phiMatrix(1, 1);
    var.movingAverageMatrices(results.order, phiMatrix, H);
    if (errorPending())
        return;
    std::vector<double> phi = impulseDense(phiMatrix);
    std::vector<double> g;
    std::vector<double> coefficientCovariance;
    if (hasLags) {
        Matrix covariance(1, 1);
        var.lagCoefficientCovariance(covariance, results.order, factorization);
        Matrix derivatives(1, 1);
        var.movingAverageDerivatives(H, results.order, phiMatrix, derivatives);
        if (errorPending())
            return;
        coefficientCovariance = impulseDense(covariance);
        g = impulseDense(derivatives);
        if (static_cast<int>(coefficientCovariance.size()) != m * m ||
            g.size() != static_cast<std::size_t>(H) * width * m) {
            setErrorCode(errSizesDiffer);
            return;
        }
    }
    if (accumulate != 0) {
        const std::size_t phiBlock = width;
        for (int h = 1; h < H; ++h) {
            for (std::size_t i = 0; i < phiBlock; ++i)
                phi[h * phiBlock + i] += phi[(h - 1) * phiBlock + i];
            const std::size_t gBlock = width * m;
            for (std::size_t i = 0; i < gBlock && hasLags; ++i)
                g[h * gBlock + i] += g[(h - 1) * gBlock + i];
        }
    }

    // The factor term's pieces: HF = d vec(F) / d vech(Sigma)' and Cov(vech Sigma).
    const int nv = n * (n + 1) / 2;
    std::vector<double> factorDerivative;
    std::vector<double> sigmaCovariance;
    if (!fixedImpact) {
        TriangularMatrix factored(n);
        for (int col = 0; col < n; ++col)
            for (int row = col; row < n; ++row)
                *factored.elementAddress(col, row) =
                    results.factor[static_cast<std::size_t>(row) * n + col];
        Matrix derivative(1, 1);
        var.factorizationDerivative(factored, derivative, factorization);
        Matrix vech(1, 1);
        var.vechCovariance(results.order, vech);
        if (errorPending())
            return;
        factorDerivative = impulseDense(derivative);
        sigmaCovariance = impulseDense(vech);
        if (factorDerivative.size() != width * nv ||
            sigmaCovariance.size() != static_cast<std::size_t>(nv) * nv) {
            setErrorCode(errSizesDiffer);
            return;
        }
        if (factorization == factorCholeskyMle) {
            // The responses use c P, c = sqrt((T - k) / T): so does their derivative.
            const double scale = std::sqrt((T - var.coefficientCount) / T);
            for (double &value : factorDerivative)
                value *= scale;
        }
    }

    // K1 = F' (x) I_n, F the impact matrix in positions.
    std::vector<double> identity(width, 0.0);
    for (int i = 0; i < n; ++i)
        identity[static_cast<std::size_t>(i) * n + i] = 1.0;
    const std::vector<double> k1 =
        impulseKronecker(impulseTranspose(results.impact, n, n), n, n, identity, n, n);
    // Row r of a (rows x c) times s (c x c) times its own transpose.
    const auto diagonalForm = [](const std::vector<double> &a, int rows, int c,
                                 const std::vector<double> &s, std::vector<double> &out) {
        std::vector<double> as = impulseProduct(a, s, rows, c, c);
        for (int r = 0; r < rows; ++r) {
            double sum = 0.0;
            for (int j = 0; j < c; ++j)
                sum += as[static_cast<std::size_t>(r) * c + j] *
                       a[static_cast<std::size_t>(r) * c + j];
            out[static_cast<std::size_t>(r)] += sum;
        }
    };
    std::vector<double> variance(width);
    for (int h = 0; h < H; ++h) {
        if (pumpAndCheckBreak() != 0)
            return;
        std::fill(variance.begin(), variance.end(), 0.0);
        if (hasLags && h > 0) {
            const std::vector<double> gh(g.begin() + static_cast<std::ptrdiff_t>(h * width * m),
                                         g.begin() +
                                             static_cast<std::ptrdiff_t>((h + 1) * width * m));
            diagonalForm(impulseProduct(k1, gh, nn, nn, m), nn, m, coefficientCovariance, variance);
        }
        if (!fixedImpact) {
            // (I_n (x) Phi_h) HF: column block s of vec(Phi_h F) is Phi_h times column s of F.
            const std::vector<double> phih(phi.begin() + static_cast<std::ptrdiff_t>(h * width),
                                           phi.begin() +
                                               static_cast<std::ptrdiff_t>((h + 1) * width));
            const std::vector<double> left = impulseKronecker(identity, n, n, phih, n, n);
            diagonalForm(impulseProduct(left, factorDerivative, nn, nn, nv), nn, nv,
                         sigmaCovariance, variance);
        }
        for (int r = 0; r < nn; ++r) {
            const double v = variance[static_cast<std::size_t>(r)] / T;
            results.stdErrors[h * width + static_cast<std::size_t>(r)] =
                v >= 0.0 ? std::sqrt(v) : naValue;
        }
    }
}

namespace {

// The lower Cholesky factor (row-major, zeros above) of a row-major symmetric
// matrix, or of its inverse; empty with the error pending when it fails.
std::vector<double> impulseCholesky(const std::vector<double> &symmetric, int n, bool inverted)
{
    TriangularMatrix sym(n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            *sym.elementAddress(c, r) = symmetric[static_cast<std::size_t>(r) * n + c];
    if (inverted)
        sym.invertInPlace();
    if (errorPending() || sym.factorCholesky(0, choleskyTolerance) >= 0 || errorPending())
        return {};
    std::vector<double> factor(static_cast<std::size_t>(n) * n, 0.0);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            factor[static_cast<std::size_t>(r) * n + c] = *sym.elementAddress(c, r);
    return factor;
}

// The inverse of a row-major symmetric matrix, row-major; empty on error.
std::vector<double> impulseSymmetricInverse(const std::vector<double> &symmetric, int n)
{
    TriangularMatrix sym(n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            *sym.elementAddress(c, r) = symmetric[static_cast<std::size_t>(r) * n + c];
    sym.invertInPlace();
    if (errorPending())
        return {};
    std::vector<double> inverse(static_cast<std::size_t>(n) * n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            inverse[static_cast<std::size_t>(r) * n + c] =
                inverse[static_cast<std::size_t>(c) * n + r] = *sym.elementAddress(c, r);
    return inverse;
}

} // namespace

std::vector<double> ImpRsp::factorFromDraw(const ImpulseResults &results,
                                           const std::vector<double> &sigmaDraw,
                                           const std::vector<double> &factorDraw) const
{
    const int n = results.n;
    const auto at = [n](int row, int column) { return static_cast<std::size_t>(row) * n + column; };
    std::vector<double> f(static_cast<std::size_t>(n) * n, 0.0);
    switch (factorization) {
    case factorCholeskyMle: {
        // The responses use c P*, c = sqrt((T - k) / T), as the point responses use c P.
        const double T = owner->observationCount;
        const double scale = std::sqrt((T - owner->coefficientCount) / T);
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = factorDraw[i] * scale;
        break;
    }
    case factorNonOrthogonal:
        for (int i = 0; i < n; ++i)
            f[at(i, i)] = std::sqrt(sigmaDraw[at(i, i)]);
        break;
    case factorGeneralized:
        for (int i = 0; i < n; ++i) {
            const double scale = std::sqrt(sigmaDraw[at(i, i)]);
            for (int j = 0; j < n; ++j)
                f[at(j, i)] = sigmaDraw[at(j, i)] / scale;
        }
        break;
    case factorUnit:
    case factorUser:
        // Fixed impact matrices: the identity, or the user's matrix as the point responses use it.
        f = results.impact;
        break;
    default:
        f = factorDraw;
        break;
    }
    return f;
}

void ImpRsp::simulateStandardErrors(ImpulseResults &results) const
{
    if (errorPending() || !owner || pumpAndCheckBreak() != 0)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const int k = var.coefficientCount;
    const int L = var.lagCount;
    const int T = var.observationCount;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    if (!var.coefficients || !var.inverseMoments || var.inverseMoments->order() < k || T <= 0) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    // Q = (X'X)^-1 in position order (regressor z L + u for position z at
    // listed lag u, then the exogenous ones) and its Cholesky factor CQ.
    std::vector<int> regressor(static_cast<std::size_t>(k));
    for (int z = 0; z < n; ++z)
        for (int u = 0; u < L; ++u)
            regressor[static_cast<std::size_t>(z) * L + u] = results.order[z] * L + u;
    for (int x = n * L; x < k; ++x)
        regressor[static_cast<std::size_t>(x)] = x;
    std::vector<double> q(static_cast<std::size_t>(k) * k);
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
            const int ra = regressor[static_cast<std::size_t>(a)];
            const int rb = regressor[static_cast<std::size_t>(b)];
            q[static_cast<std::size_t>(a) * k + b] =
                ra >= rb ? *var.inverseMoments->elementAddress(rb, ra)
                         : *var.inverseMoments->elementAddress(ra, rb);
        }
    const std::vector<double> cq = impulseCholesky(q, k, false);
    // U: the transpose of the lower factor of Sigma_pi^-1.
    std::vector<double> sigma(width);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sigma[static_cast<std::size_t>(i) * n + j] =
                covarianceAt(var, results.order[i], results.order[j]);
    const std::vector<double> lowerInverse = impulseCholesky(sigma, n, true);
    if (errorPending())
        return;
    const std::vector<double> u = impulseTranspose(lowerInverse, n, n);

    // A working copy of the coefficients (row-major k x n) is perturbed: the
    // VAR's own matrix is never written.
    const std::vector<double> estimates = impulseDense(*var.coefficients);
    std::vector<double> coefficients = estimates;
    ImpulseResults draw;
    draw.n = n;
    draw.periods = H;
    draw.order = results.order;
    draw.lags = results.lags.empty() ? var.lagList() : results.lags;
    std::vector<double> sum(static_cast<std::size_t>(H) * width, 0.0);
    std::vector<double> shift;
    std::vector<double> &squares = results.stdErrors;
    squares.assign(sum.size(), 0.0);
    std::vector<double> z(static_cast<std::size_t>(T) * n);
    std::vector<double> z2(static_cast<std::size_t>(k) * n);
    const int R = repetitions;
    const int work = var.impulseWorkEstimate();
    for (int i = 0; i < R; ++i) {
        if (pumpAndCheckBreak() != 0)
            return;
        if (work != 0 && (work >= 9 || (work >= 4 && i % 2 == 0) || i % 5 == 0))
            showStatusMessage(vstring(std::string_view("Computing SE... Simulation " +
                                                       std::to_string(i == 0 ? 1 : i) +
                                                       ".     Hit F1 key to break.")),
                              true);
        // Z (T x n) column by column; E = Z U; W = E'E / T.
        for (int c = 0; c < n; ++c)
            for (int t = 0; t < T; ++t)
                z[static_cast<std::size_t>(t) * n + c] = drawStandardNormal();
        const std::vector<double> e = impulseProduct(z, u, T, n, n);
        std::vector<double> w(width, 0.0);
        for (int t = 0; t < T; ++t)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b <= a; ++b)
                    w[static_cast<std::size_t>(a) * n + b] +=
                        e[static_cast<std::size_t>(t) * n + a] *
                        e[static_cast<std::size_t>(t) * n + b];
        for (int a = 0; a < n; ++a)
            for (int b = 0; b <= a; ++b)
                w[static_cast<std::size_t>(b) * n + a] = w[static_cast<std::size_t>(a) * n + b] /=
                    T;
        const std::vector<double> sigmaDraw = impulseSymmetricInverse(w, n);
        const std::vector<double> factorDraw =
            errorPending() ? std::vector<double>() : impulseCholesky(sigmaDraw, n, false);
        if (errorPending())
            return;
        // Z2 (k x n) column by column, then CQ Z2.
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < k; ++r)
                z2[static_cast<std::size_t>(r) * n + c] = drawStandardNormal();
        const std::vector<double> shaped = impulseProduct(cq, z2, k, k, n);
        // Coefficient of variable pi(v) at listed lag u in equation pi(e) += sum_m P*[e, m] Z2[v L
        // + u, m].
        coefficients = estimates;
        for (int eq = 0; eq < n; ++eq)
            for (int v = 0; v < n; ++v)
                for (int lag = 0; lag < L; ++lag) {
                    double delta = 0.0;
                    for (int m = 0; m < n; ++m)
                        delta += factorDraw[static_cast<std::size_t>(eq) * n + m] *
                                 shaped[(static_cast<std::size_t>(v) * L + lag) * n + m];
                    const std::size_t row = static_cast<std::size_t>(results.order[v]) * L + lag;
                    coefficients[row * n + results.order[eq]] += delta;
                }
        draw.impact = factorFromDraw(results, sigmaDraw, factorDraw);
        movingAverageResponses(draw, coefficients, L);
        if (errorPending())
            return;
        if (mode == 1) {
            varianceDecomposition(draw);
        } else if (accumulate != 0) {
            for (int t = 1; t < H; ++t)
                for (std::size_t c = 0; c < width; ++c)
                    draw.responses[t * width + c] += draw.responses[(t - 1) * width + c];
        }
        if (errorPending())
            return;
        // Sums of the deviations from the first draw: the variance is the
        // same, without the cancellation of raw sums (a value that every draw
        // repeats, such as an own share of 100, gets exactly 0).
        if (i == 0)
            shift = draw.responses;
        for (std::size_t c = 0; c < sum.size(); ++c) {
            const double value = draw.responses[c] - shift[c];
            sum[c] += value;
            squares[c] += value * value;
        }
    }
    for (std::size_t c = 0; c < sum.size(); ++c) {
        const double mean = sum[c] / R;
        const double variance = squares[c] / R - mean * mean;
        squares[c] = variance >= 0.0 ? std::sqrt(variance) : naValue;
    }
}

viewObject *ImpRsp::computeTable()
{
    if (errorPending() || !owner)
        return nullptr;
    ImpulseResults results;
    results.periods = periods;
    orderCovariance(results);
    factorizationMatrix(results);
    computeResponses(results);
    if (stdErrorKind != 0)
        computeStandardErrors(results);
    results.responseList = parseVariableList(responsesText, results.order);
    results.shockList = parseVariableList(shocksText, results.order);
    if (mode == 1)
        varianceDecomposition(results);
    if (errorPending())
        return nullptr;
    std::unique_ptr<viewObject> view;
    if (display == displayTable)
        view.reset(makeResponseTable(results));
    else
        view.reset(makeResponseGraph(results));
    if (errorPending())
        return nullptr;
    storeOutputMatrices(results, byShockMatrixName, false);
    storeOutputMatrices(results, byResponseMatrixName, true);
    if (errorPending())
        return nullptr;
    return view.release();
}

// --- Output ---

DenseTable *ImpRsp::makeResponseTable(const ImpulseResults &results) const
{
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    const std::vector<int> &rl = results.responseList;
    const std::vector<int> &il = results.shockList;
    const int nR = static_cast<int>(rl.size());
    const int nI = static_cast<int>(il.size());
    const int q = stdErrorKind != 0 ? 2 : 1;
    const bool effectLayout = nI == 1 && nR > 1 && mode == 0;
    const bool blocked = nR > 1 && (mode == 1 || nI > 1);
    const int blockCount = blocked ? nR : 1;
    const int blockRows = H * q + 4;
    int columns = 0;
    int rows = 0;
    int defaultWidth = impulseColumnWidth;
    if (effectLayout) {
        columns = nR + 1;
        rows = H * q + 7;
        if (nR == 2)
            defaultWidth = impulseWideColumnWidth;
    } else {
        columns = nI + mode + 1;
        rows = nR * blockRows + 4;
        if (nI < 3)
            defaultWidth = impulseWideColumnWidth;
    }
    auto table = std::make_unique<DenseTable>(columns, rows, defaultWidth, false);
    table->setColumnWidth(0, impulsePeriodColumnWidth);
    const auto responseLabel = [&](int x) {
        return impulseVariableName(var, results.order[static_cast<std::size_t>(x)]);
    };
    const auto shockLabel = [&](int x) {
        return impulseShockName(var, factorization, results.order[static_cast<std::size_t>(x)]);
    };
    // The title.
    std::string title;
    const std::string factor = factorizationLabel(factorization);
    if (mode == 1) {
        title = "Variance Decomposition";
        if (nR == 1)
            title += " of " + responseLabel(rl[0]).toStdString();
    } else if (nI == 1) {
        title = accumulate != 0 ? "Accumulated Effect of " : "Effect of ";
        title += factor;
        if (factorization != factorUser && factorization != factorStructural)
            title += shockLabel(il[0]).toStdString() + " ";
        title += "Innovation";
        if (nR == 1)
            title += " on " + responseLabel(rl[0]).toStdString();
    } else if (nR == 1) {
        title = accumulate != 0 ? "Accumulated Response of " : "Response of ";
        title += responseLabel(rl[0]).toStdString() + " to " + factor + "Innovations";
    } else {
        title = accumulate != 0 ? "Accumulated Response to " : "Impulse Response to ";
        title += factor + "Innovations";
    }
    table->setTitle(vstring(std::string_view(title)));
    // The blocks.
    for (int j = 0; j < blockCount && !errorPending(); ++j) {
        const int base = blocked ? j * blockRows : 0;
        table->addDoubleRule(base);
        int heading = base + 1;
        if (blocked) {
            if (nI > 1 || mode == 1) {
                const char *lead = mode == 1         ? " Variance Decomposition of "
                                   : accumulate != 0 ? " Accumulated Response of "
                                                     : " Response of ";
                table->setTextWithFlags(0, base + 1, lead + responseLabel(rl[j]) + ":", 0);
            }
            heading = base + 2;
        }
        table->setCStringWithFlags(0, heading, " Period", 0);
        if (effectLayout) {
            for (int x = 0; x < nR; ++x)
                table->setText(x + 1, heading, responseLabel(rl[x]));
        } else {
            if (nI > 1 || mode == 1)
                for (int g = 0; g < nI; ++g)
                    table->setText(mode + g + 1, heading, shockLabel(il[g]));
            if (mode == 1)
                table->setCString(1, heading, "S.E.");
        }
        table->addDoubleRule(heading + 1);
        const int first = heading + 2;
        for (int t = 0; t < H; ++t) {
            const int row = first + t * q;
            table->setNumber(0, row, t + 1, impulsePeriodFormat);
            const auto put = [&](int col, std::size_t column) {
                table->setNumber(col, row, results.responses[t * width + column],
                                 impulseValueFormat);
                if (q == 2)
                    table->setNumberWithFlags(col, row + 1, results.stdErrors[t * width + column],
                                              impulseErrorFormat, cellParenthesized | cellCentred);
            };
            if (effectLayout) {
                for (int x = 0; x < nR; ++x)
                    put(x + 1, static_cast<std::size_t>(il[0]) * n + rl[x]);
                continue;
            }
            const int response = rl[static_cast<std::size_t>(blocked ? j : 0)];
            for (int g = 0; g < nI; ++g)
                put(mode + g + 1, static_cast<std::size_t>(il[g]) * n + response);
            if (mode == 1)
                table->setNumber(1, row,
                                 results.forecastErrors[static_cast<std::size_t>(t) * n +
                                                        results.order[response]],
                                 impulseValueFormat);
        }
    }
    // The footer.
    int row = blocked ? blockCount * blockRows : H * q + 3;
    table->addDoubleRule(row++);
    std::string footer;
    switch (factorization) {
    case factorNonOrthogonal:
        footer = "Nonfactorized One Std.Dev.";
        break;
    case factorGeneralized:
        footer = "Generalized Impulse";
        break;
    case factorUser:
        footer = "User Specified (" + userMatrixName.toStdString() + ")";
        break;
    case factorUnit:
        footer = "Nonfactorized One Unit";
        break;
    case factorStructural:
        footer = "Factorization: Structural";
        break;
    default:
        footer = " Cholesky Ordering:";
        for (int i = 0; i < n; ++i)
            footer +=
                " " +
                impulseVariableName(var, results.order[static_cast<std::size_t>(i)]).toStdString();
        break;
    }
    table->setTextWithFlags(0, row++, vstring(std::string_view(footer)), 0);
    if (q == 2) {
        const std::string errors =
            stdErrorKind == 1
                ? std::string(" Standard Errors: Analytic")
                : " Standard Errors: Monte Carlo (" + std::to_string(repetitions) + " repetitions)";
        table->setTextWithFlags(0, row++, vstring(std::string_view(errors)), 0);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return table.release();
}

viewObject *ImpRsp::makeResponseGraph(const ImpulseResults &results) const
{
    if (errorPending())
        return nullptr;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    const std::vector<int> &rl = results.responseList;
    const std::vector<int> &il = results.shockList;
    const int nR = static_cast<int>(rl.size());
    const int nI = static_cast<int>(il.size());
    if (nR == 0 || nI == 0)
        return nullptr;
    const bool bands = stdErrorKind != 0 && results.stdErrors.size() == results.responses.size();
    const auto value = [&](int t, int column) {
        return results
            .responses[static_cast<std::size_t>(t) * width + static_cast<std::size_t>(column)];
    };
    const auto error = [&](int t, int column) {
        return bands ? results.stdErrors[static_cast<std::size_t>(t) * width +
                                         static_cast<std::size_t>(column)]
                     : 0.0;
    };
    const auto responseLabel = [&](int x) {
        return impulseVariableName(var, results.order[static_cast<std::size_t>(x)]).toStdString();
    };
    const auto shockLabel = [&](int x) {
        return impulseShockName(var, factorization, results.order[static_cast<std::size_t>(x)])
            .toStdString();
    };
    const std::string responseWord = accumulate != 0 ? "Accumulated Response of " : "Response of ";

    const bool panels = display == displayMultipleGraphs || nI > 10;
    const int N = panels ? nR * nI : nR;
    const double titleSize = 12 + (N > 1 ? 2 : 0) + (N > 9 ? 4 : 0) + (N > 25 ? 4 : 0);
    GraphBuilder &builder = graphBuilder();
    const int top = N > 1 ? builder.makeMultipleGraph() : -1;
    if (errorPending())
        return nullptr;

    if (panels && N > 1) {
        // One panel per response and shock; the panels of a response share their left axis.
        for (int x = 0; x < nR; ++x) {
            std::vector<int> row;
            float lowest = 1e30f;
            float highest = -1e30f;
            for (int g = 0; g < nI; ++g) {
                const int column =
                    il[static_cast<std::size_t>(g)] * n + rl[static_cast<std::size_t>(x)];
                std::vector<std::vector<double>> data(
                    bands ? 3 : 1, std::vector<double>(static_cast<std::size_t>(H)));
                for (int t = 0; t < H; ++t) {
                    const double v = value(t, column);
                    const double e = error(t, column);
                    data[0][static_cast<std::size_t>(t)] = v;
                    if (bands) {
                        data[1][static_cast<std::size_t>(t)] = v + 2 * e;
                        data[2][static_cast<std::size_t>(t)] = v - 2 * e;
                    }
                    if (!isNA(v) && !isNA(e)) {
                        lowest = std::min(lowest, static_cast<float>(v - 2 * e));
                        highest = std::max(highest, static_cast<float>(v + 2 * e));
                    }
                }
                const int graph = builder.makeValuesGraph(data, {}, graphTypeLine, top);
                if (errorPending() || graph < 0)
                    return nullptr;
                row.push_back(graph);
                setZeroLineAxis(builder, graph);
                const std::string shock = shockLabel(il[static_cast<std::size_t>(g)]);
                builder.setLegendText(graph, 0, vstring(shock.c_str()));
                if (bands)
                    addStdErrorBandLegend(builder, graph, static_cast<int>(data.size()));
                const std::string title =
                    mode == 1 ? "Percent " + responseLabel(rl[static_cast<std::size_t>(x)]) +
                                    " variance due to " + shock
                              : responseWord + responseLabel(rl[static_cast<std::size_t>(x)]) +
                                    " to " + shock;
                builder.setOption(graph, graphOptionLegend, 0);
                builder.addTitle(graph, vstring(title.c_str()), titleSize);
            }
            for (int graph : row)
                builder.setAxisRange(graph, graphAxisLeft, graphRangeNumeric, lowest, highest);
        }
        std::string title;
        if (mode == 1) {
            title = "Variance Decomposition";
        } else {
            title = (accumulate != 0 ? "Accumulated Response to " : "Response to ");
            title += factorization == factorCholesky ? "Cholesky One S.D. "
                                                     : factorizationLabel(factorization);
            title += "Innovations";
        }
        if (bands)
            title += std::string(" ") + bandLegend;
        builder.addTitle(top, vstring(title.c_str()), titleSize + 4);
        return builder.finishGraph(top).release();
    }

    // One graph per response with a line per shock (the top graph itself for one response).
    for (int x = 0; x < nR; ++x) {
        const bool withBands = bands && nI == 1;
        std::vector<std::vector<double>> data(nI + (withBands ? 2 : 0),
                                              std::vector<double>(static_cast<std::size_t>(H)));
        for (int g = 0; g < nI; ++g) {
            const int column =
                il[static_cast<std::size_t>(g)] * n + rl[static_cast<std::size_t>(x)];
            for (int t = 0; t < H; ++t)
                data[static_cast<std::size_t>(g)][static_cast<std::size_t>(t)] = value(t, column);
        }
        if (withBands) {
            const int column = il[0] * n + rl[static_cast<std::size_t>(x)];
            for (int t = 0; t < H; ++t) {
                const double v = value(t, column);
                const double e = error(t, column);
                data[1][static_cast<std::size_t>(t)] = v + 2 * e;
                data[2][static_cast<std::size_t>(t)] = v - 2 * e;
            }
        }
        const int graph = builder.makeValuesGraph(data, {}, graphTypeLine, top);
        if (errorPending() || graph < 0)
            return nullptr;
        setZeroLineAxis(builder, graph);
        for (int g = 0; g < nI; ++g)
            builder.setLegendText(graph, g,
                                  vstring(shockLabel(il[static_cast<std::size_t>(g)]).c_str()));
        std::string title;
        const std::string response = responseLabel(rl[static_cast<std::size_t>(x)]);
        if (mode == 1) {
            title = "Variance Decomposition of " + response;
        } else {
            title = responseWord + response + " to " + factorizationTwoLineLabel(factorization);
            if (nI == 1) {
                title += factorization == factorUser || factorization == factorStructural
                             ? "Shock" + std::to_string(il[0] + 1)
                             : shockLabel(il[0]) + " Innovation";
                builder.setOption(graph, graphOptionLegend, 0);
            } else {
                title += "Innovations";
            }
        }
        if (withBands)
            addStdErrorBandLegend(builder, graph, static_cast<int>(data.size()));
        builder.addTitle(graph, vstring(title.c_str()), titleSize);
        if (top < 0)
            return builder.finishGraph(graph).release();
    }
    return builder.finishGraph(top).release();
}

void ImpRsp::reorderByResponse(const std::vector<double> &source, std::vector<double> &target,
                               int n, int periods)
{
    const std::size_t width = static_cast<std::size_t>(n) * n;
    target.assign(source.size(), 0.0);
    for (int t = 0; t < periods; ++t)
        for (int s = 0; s < n; ++s)
            for (int j = 0; j < n; ++j)
                target[t * width + static_cast<std::size_t>(j) * n + s] =
                    source[t * width + static_cast<std::size_t>(s) * n + j];
}

void ImpRsp::storeOutputMatrices(const ImpulseResults &results, vstring &name,
                                 bool byResponse) const
{
    if (errorPending() || name.isEmpty())
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const vstring stored = outputMatrixName(name);
    std::string remark = "Created by " + lowerCase(var.nameText().toStdString());
    remark += mode == 1 ? ".decomp(" : ".impulse(";
    remark += byResponse ? "matbyr=" : "matbys=";
    remark += lowerCase(stored.toStdString());
    remark += factorizationOption(factorization);
    if (factorization == factorUser)
        remark += lowerCase(userMatrixName.toStdString());
    if (accumulate != 0)
        remark += ",a";
    const auto store = [&](const std::vector<double> &values, int columns,
                           const vstring &matrixName, const std::string &text) {
        if (errorPending())
            return;
        auto made = std::make_unique<Matrix>(columns, H);
        impulseStore(values, H, columns, *made);
        if (errorPending() || !made->rename(matrixName, true, true) || errorPending())
            return;
        Matrix *kept = made.release(); // the workfile's object list holds it by its name
        kept->appendRemark(vstring(std::string_view(text)));
    };
    std::vector<double> values = results.responses;
    if (byResponse)
        reorderByResponse(results.responses, values, n, H);
    store(values, n * n, stored, remark + ")");
    if (stdErrorKind != 0 && !results.stdErrors.empty()) {
        values = results.stdErrors;
        if (byResponse)
            reorderByResponse(results.stdErrors, values, n, H);
        const std::string errors =
            stdErrorKind == 1 ? std::string(",se=a") : ",se=mc,rep=" + std::to_string(repetitions);
        store(values, n * n, stored + "_SE", remark + errors + ")");
    }
    if (mode == 1)
        store(results.forecastErrors, n, stored + "_FSE", remark + ")");
    name = vstring();
}

// --- Members ---

void ImpRsp::impulseFactorMatrix(Matrix &target)
{
    if (errorPending() || !owner)
        return;
    ImpulseResults results;
    orderCovariance(results);
    factorizationMatrix(results);
    if (!errorPending())
        impulseStore(results.impact, results.n, results.n, target);
}

void ImpRsp::longRunResponses(Matrix &target)
{
    if (errorPending() || !owner)
        return;
    const int n = owner->equationCount;
    Matrix psiMatrix(n, n);
    owner->longRunMatrix(psiMatrix, true);
    if (errorPending())
        return;
    // Psi in ordering positions.
    ImpulseResults results;
    orderCovariance(results);
    factorizationMatrix(results);
    if (errorPending())
        return;
    const std::vector<double> full = impulseDense(psiMatrix);
    std::vector<double> psi(full.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            psi[static_cast<std::size_t>(i) * n + j] =
                full[static_cast<std::size_t>(results.order[i]) * n + results.order[j]];
    if (factorization == factorUnit) {
        impulseStore(psi, n, n, target);
        return;
    }
    impulseStore(impulseProduct(psi, results.impact, n, n, n), n, n, target);
}

void ImpRsp::longRunResponseStdErrors(Matrix &target)
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = var.equationCount;
    const int p = var.maxLag;
    const int nn = n * n;
    Matrix psiMatrix(n, n);
    var.longRunMatrix(psiMatrix, true);
    ImpulseResults results;
    orderCovariance(results);
    factorizationMatrix(results);
    Matrix lagCovariance(1, 1);
    var.lagCoefficientCovariance(lagCovariance, results.order, factorization);
    if (errorPending())
        return;
    const std::vector<double> full = impulseDense(psiMatrix);
    std::vector<double> psi(full.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            psi[static_cast<std::size_t>(i) * n + j] =
                full[static_cast<std::size_t>(results.order[i]) * n + results.order[j]];
    const std::vector<double> psiT = impulseTranspose(psi, n, n);
    // F = [Psi' ... Psi'] (n x np); W = (F (x) Psi) V (F (x) Psi)'.
    std::vector<double> f(static_cast<std::size_t>(n) * n * p);
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < p; ++l)
            for (int j = 0; j < n; ++j)
                f[static_cast<std::size_t>(i) * n * p + l * n + j] =
                    psiT[static_cast<std::size_t>(i) * n + j];
    const std::vector<double> g = impulseKronecker(f, n, n * p, psi, n, n); // nn x nn p
    const int m = nn * p;
    const std::vector<double> v = impulseDense(lagCovariance);
    if (static_cast<int>(v.size()) != m * m) {
        setErrorWithText(errNotAvailable, vstring("Long-run response standard errors"), vstring());
        return;
    }
    const std::vector<double> gv = impulseProduct(g, v, nn, m, m);
    const std::vector<double> w = impulseProduct(gv, impulseTranspose(g, nn, m), nn, m, nn);
    // C = (P' (x) I) W (P (x) I).
    std::vector<double> identity(static_cast<std::size_t>(nn), 0.0);
    for (int i = 0; i < n; ++i)
        identity[static_cast<std::size_t>(i) * n + i] = 1.0;
    const std::vector<double> left =
        impulseKronecker(impulseTranspose(results.impact, n, n), n, n, identity, n, n);
    const std::vector<double> right = impulseKronecker(results.impact, n, n, identity, n, n);
    std::vector<double> c = impulseProduct(impulseProduct(left, w, nn, nn, nn), right, nn, nn, nn);
    if (factorization != factorUser && factorization != factorUnit) {
        Matrix vech(1, 1);
        var.vechCovariance(results.order, vech);
        TriangularMatrix factored(n);
        for (int col = 0; col < n; ++col)
            for (int row = col; row < n; ++row)
                *factored.elementAddress(col, row) =
                    results.factor[static_cast<std::size_t>(row) * n + col];
        Matrix derivative(1, 1);
        var.factorizationDerivative(factored, derivative, factorization);
        if (errorPending())
            return;
        const int h = n * (n + 1) / 2;
        // (I (x) Psi) E, nn x h; then times Q times its transpose.
        const std::vector<double> ip = impulseKronecker(identity, n, n, psi, n, n);
        const std::vector<double> e = impulseDense(derivative);
        const std::vector<double> ipe = impulseProduct(ip, e, nn, nn, h);
        const std::vector<double> q = impulseDense(vech);
        const std::vector<double> term = impulseProduct(impulseProduct(ipe, q, nn, h, h),
                                                        impulseTranspose(ipe, nn, h), nn, h, nn);
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] += term[i];
    }
    std::vector<double> errors(static_cast<std::size_t>(nn));
    const double T = var.observationCount;
    for (int i = 0; i < nn; ++i)
        errors[static_cast<std::size_t>(i % n) * n + i / n] =
            std::sqrt(c[static_cast<std::size_t>(i) * nn + i] / T);
    impulseStore(errors, n, n, target);
}

// --- The VAR's entry points ---

viewObject *VAR::makeImpulseView(const vstring &arguments, std::span<const vstring> options,
                                 int mode)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0 || !residualCovariance || !coefficients) {
        setErrorWithText(errEstimatesInvalid, vstring(kind == 1 ? "VEC" : "VAR"), vstring());
        return nullptr;
    }
    if (!impulseSettings)
        impulseSettings = std::make_unique<ImpRsp>(*this, mode);
    auto work = std::make_unique<ImpRsp>(*impulseSettings);
    work->owner = this;
    work->mode = mode;
    if (work->parseOptions(arguments, options) == 0 || errorPending())
        return nullptr;
    viewObject *view = work->computeTable();
    if (!view || errorPending())
        return nullptr;
    impulseSettings = std::move(work);
    syncSettingsFromSubObjects();
    return view;
}

int VAR::impulseWorkEstimate() const
{
    if (!impulseSettings)
        return 0;
    const ImpRsp &settings = *impulseSettings;
    long long w =
        static_cast<long long>(equationCount) * equationCount * coefficientCount * settings.periods;
    if (settings.stdErrorKind == 0)
        w = 0;
    else if (settings.stdErrorKind == 2 || settings.stdErrorKind == 3)
        w *= settings.repetitions / 10;
    w /= 1800;
    return static_cast<int>(std::min<long long>(w, 30000));
}

} // namespace zolvin
