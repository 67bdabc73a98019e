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
#include "var/imp_rsp_dialogs.h"
#include "var/svar/svar_results.h"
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
// Used when the table has few value columns: two responses in the one-shock layout, or fewer than
// three shocks in the other. Wider tables keep the narrower width.
constexpr int impulseWideColumnWidth = 130;
constexpr int impulsePeriodColumnWidth = 60;
constexpr double impulseValueFormat = -9;
constexpr double impulseErrorFormat = -8;
constexpr double impulsePeriodFormat = 3.0;

// Factorization codes.
constexpr int factorCholesky = 0;
constexpr int factorNonOrthogonal = 1;
// Each impact column is the covariance of all the residuals with one of them, divided by that
// one's standard deviation. The columns are not orthogonal, so this code is refused for a variance
// decomposition.
constexpr int factorGeneralized = 2;
constexpr int factorUser = 3;
constexpr int factorUnit = 4;
// The impact matrix comes ready made from the structural estimates, so it needs them present.
// checkSettings tests for them, and factorizationMatrix tests again along with the size.
constexpr int factorStructural = 5;
// The same triangular factor as the plain Cholesky code, multiplied by sqrt((T - k) / T). With T =
// 100 and k = 9 the multiplier is sqrt(0.91), about 0.954. The standard errors must carry the same
// multiplier, so every place that builds or differentiates the factor has a branch for it.
constexpr int factorCholeskyMle = 6;

// Decides whether the ordering text counts. For these two codes the user's order is parsed and the
// covariance is permuted; for the others checkSettings replaces the text with the endogenous list
// and the order stays the identity.
bool isCholesky(int factorization)
{
    return factorization == factorCholesky || factorization == factorCholeskyMle;
}

// A whole token read as an integer; false for anything else.
bool impulseInteger(const vstring &token, int &value)
{
    // from_chars neither skips blanks nor accepts a leading plus, so "12" gives 12 while "12A",
    // "+3" and a number too large for an int give false. After "12A" the output already holds 12,
    // so callers must use it only when the result is true.
    const std::string_view text = token.view();
    if (text.empty())
        return false;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return code == std::errc() && end == text.data() + text.size();
}

// The blank-separated words of a text, upper-cased.
std::vector<vstring> impulseTokens(const vstring &text)
{
    // The upper-casing works on a copy, so the caller's text keeps its case. The first empty token
    // ends the scan, and a blank text gives an empty list, which callers treat as an error or as a
    // mismatch in count.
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
    // A null source fails both casts and gives false, so callers can pass a failed lookup straight
    // in. On false the two counts keep their old values.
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

// Requires a source that userMatrixShape has accepted, since the second cast is used without a
// test. A symmetric matrix is read from its lower half: row 0, column 2 comes from the element
// stored at column 0, row 2.
double userMatrixElement(const nobject *source, int row, int column)
{
    if (const auto *m = dynamic_cast<const Matrix *>(source))
        return *m->elementAddress(column, row);
    const auto *sym = dynamic_cast<const TriangularMatrix *>(source);
    return row >= column ? *sym->elementAddress(column, row) : *sym->elementAddress(row, column);
}

// The covariance is stored as a lower triangle, so the indexes are swapped when the column exceeds
// the row. i and j are variable numbers, not ordering positions; callers go through the order
// first. makeImpulseView makes sure that the covariance exists before a run.
double covarianceAt(const VAR &var, int i, int j)
{
    return i >= j ? *var.residualCovariance->elementAddress(j, i)
                  : *var.residualCovariance->elementAddress(i, j);
}

// The lower triangle of a sym, zeros above.
DenseMatrix lowerTriangle(const TriangularMatrix &sym, int n)
{
    DenseMatrix lower(n, n);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            lower(col, row) = *sym.elementAddress(col, row);
    return lower;
}

// A sym holding the lower triangle of a square matrix.
void fillTriangle(const DenseMatrix &source, TriangularMatrix &sym, int n)
{
    // Elements above the diagonal of the source are ignored, so it may be a triangular factor or a
    // full symmetric matrix.
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *sym.elementAddress(col, row) = source(col, row);
}

// Rows first .. first + count - 1 of a matrix.
DenseMatrix rowBlock(const DenseMatrix &source, int first, int count)
{
    // Picks one period out of matrices stacked by period. With n = 2 and blocks of 4 rows, period
    // 3 is first = 12, count = 4, hence rows 12 to 15.
    DenseMatrix block(source.columns, count);
    for (int col = 0; col < source.columns; ++col)
        for (int row = 0; row < count; ++row)
            block(col, row) = source(col, first + row);
    return block;
}

// The n x n matrix in ordering positions: element (j, i) is the full one's
// (order[j], order[i]).
DenseMatrix inPositions(const DenseMatrix &full, const std::vector<int> &order, int n)
{
    // With order {2, 0, 1}, element (0, 1) of the result is element (2, 0) of the full matrix.
    // Products with the impact matrix are right only after this step, because that matrix is
    // already in positions.
    DenseMatrix ordered(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ordered(j, i) =
                full(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(i)]);
    return ordered;
}

// T times the covariance of (vec A, vec B) of the structural estimates, as a
// full 2n^2 square; error 998 without it.
void structuralParameterCovariance(const VAR &var, Matrix &target)
{
    const SVARresults *results = var.structuralResults.get();
    const int nn = var.equationCount * var.equationCount;
    // The estimates have n * n elements of A followed by n * n of B, so the covariance must be of
    // order 2n^2: 8 for two equations.
    if (!results || !results->covarianceAB || results->covarianceAB->order() != 2 * nn) {
        setErrorWithCStrings(errMessageInSubject, "SVAR factorization matrix not valid.", nullptr);
        return;
    }
    const TriangularMatrix &covariance = *results->covarianceAB;
    DenseMatrix full(2 * nn, 2 * nn);
    // The factor T is there because the callers divide the finished variance by T. It puts this
    // covariance on the same scale as the one from vechCovariance, so both go through one formula.
    for (int c = 0; c < 2 * nn; ++c)
        for (int r = c; r < 2 * nn; ++r)
            full(c, r) = full(r, c) = var.observationCount * *covariance.elementAddress(c, r);
    storeDense(full, target);
}

// The name of VAR variable v: token v of the endogenous text.
vstring impulseVariableName(const VAR &var, int v)
{
    // v is a variable number in the order of the endogenous text. Code that holds an ordering
    // position must translate it through results.order first, or the label names the wrong series.
    command scan(var.endogenousText);
    vstring token;
    for (int i = 0; i <= v; ++i)
        token = scan.nextToken();
    return token;
}

vstring impulseShockName(const VAR &var, int factorization, int v)
{
    // User and structural shocks are not tied to one variable, so they are numbered from one: v =
    // 0 gives "Shock1". The other factorizations name a shock after the variable whose residual it
    // comes from.
    if (factorization == factorUser || factorization == factorStructural)
        return vstring(std::string_view("Shock" + std::to_string(v + 1)));
    return impulseVariableName(var, v);
}

const char *factorizationLabel(int factorization)
{
    // The labels end in a blank because the titles append "Innovation", "Innovations" or a
    // variable name directly.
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
    // These pieces build the command text kept as a remark on the output matrices. The user entry
    // stops after "fname=", and storeOutputMatrices appends the matrix name there.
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
    // Both Cholesky codes fall into the default here, so these titles do not tell the
    // degrees-of-freedom variant apart, unlike factorizationLabel.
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
    // Changes ASCII letters alone and leaves other bytes as they are, so the result does not
    // depend on the locale.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An output-matrix name cut to its longest and upper-cased.
vstring outputMatrixName(const vstring &name)
{
    // Applying this twice gives the same name as once, which lets both checkSettings and
    // storeOutputMatrices call it. checkSettings refuses an overlong name beforehand, so names
    // from there are not shortened here.
    return vstring(std::string_view(asciiUpperCopy(std::string(trimmedBlanks(name.toStdString())))
                                        .substr(0, impRspOutputNameLength)));
}

} // namespace

// --- Options and checks ---

int ImpRsp::parseOptions(const vstring &arguments, std::span<const vstring> options)
{
    // The object starts as a copy of the VAR's saved settings. The output names are dropped at
    // each parse so that a matrix is made only when this command or its dialog asks for one.
    byShockMatrixName = vstring();
    byResponseMatrixName = vstring();
    if (errorPending())
        return 0;
    // Empty entries do not count as options. A list made up of empty entries behaves like no list:
    // the saved settings stay and the dialog is wanted.
    const bool anyOption =
        std::any_of(options.begin(), options.end(), [](const vstring &o) { return !o.isEmpty(); });
    bool dialogWanted = !anyOption;
    if (anyOption) {
        // Giving any option resets these three, so that leaving out IMP, SE or A means the default
        // and not the last run's choice. Periods, repetitions and display are not reset and carry
        // over unless an option sets them.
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
        // A value not listed here leaves the kind at 0, no standard errors, and raises no error.
        // checkSettings may still lower the kind later, depending on factorization, mode and
        // display.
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
        // Must be read before the arguments below, because the ordering text is accepted only for
        // a Cholesky factorization. An unknown value leaves the plain Cholesky set above.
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
        // Text that is not an integer leaves the earlier repetition count in place. The range is
        // not tested here; checkSettings clamps it.
        if (words.hasValue("REP") && impulseInteger(words.text("REP"), count))
            repetitions = count;
        // The words without a value: the number of periods and the display letters.
        for (const vstring &entry : options) {
            // Entries with an equals sign were handled above. The rest are read in order and the
            // last one wins: "T" followed by "G" ends with combined graphs, and "10" followed by
            // "20" gives 20 periods.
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
    // Without a response list or with too few periods there is not enough to run on, so the dialog
    // is wanted even when options were given.
    if (periods < impRspMinPeriods || text.empty())
        dialogWanted = true;
    if (!text.empty()) {
        // The arguments are up to three lists split by "@". "GDP M1 @ M1 @ M1 GDP" gives responses
        // "GDP M1", shocks "M1" and ordering "M1 GDP". Without "@" the whole text is the response
        // list, and the shock and ordering texts keep their saved values.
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
    // A running program gets no dialog; the settings go on to the checks as they stand. A
    // cancelled dialog returns 0 with no error raised here, and makeImpulseView then returns no
    // view and keeps the old settings.
    if (dialogWanted && !programState().programRunning && !askSettings())
        return 0;
    checkSettings();
    return errorPending() ? 0 : 1;
}

bool ImpRsp::askSettings()
{
    if (!owner)
        return false;
    // Both branches fill a separate record, show it and read it back only when the dialog returns
    // 1. Cancelling therefore leaves every setting as it was.
    if (mode == 1) {
        VDecompTransfer record;
        fillDecompDialog(record);
        if (runVDecompDialog(record, *owner) != 1)
            return false;
        readDecompDialog(record);
        return true;
    }
    ImpRspTransfer record;
    fillImpulseDialog(record);
    if (runImpRspPropertySheet(nullptr, record, *owner, *this) != 1)
        return false;
    readImpulseDialog(record);
    return true;
}

// Brings the settings into a state the computation can rely on. The order matters: the
// factorization is checked first, then mode and display reduce the kind of standard error, and the
// output names come last because the list of companion matrices depends on the final kind and
// mode.
void ImpRsp::checkSettings()
{
    if (errorPending() || !owner)
        return;
    VAR &var = *owner;
    const int n = var.equationCount;
    // Values outside the limits are moved to the nearest limit without an error.
    periods = std::clamp(periods, impRspMinPeriods, impRspMaxPeriods);
    repetitions = std::clamp(repetitions, impRspMinRepetitions, impRspMaxRepetitions);
    const SVARresults *structural = var.structuralResults.get();
    if (factorization == factorStructural && (!structural || !structural->impactMatrix)) {
        setErrorWithText(errEstimatesInvalid, vstring("SVAR"),
                         vstring("Reestimate SVAR before using this option."));
        return;
    }
    // A pointer copied from the saved settings may refer to an object that no longer exists, so it
    // is cleared before the new lookup and set only after every test has passed.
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
        // Without a workfile the lookup gives null, which ends in the same error as an unknown
        // name.
        object *found = wf ? wf->findObject(userMatrixName, typeMatrixFamily, false) : nullptr;
        int rows = 0;
        int columns = 0;
        auto *matrix = dynamic_cast<nobject *>(found);
        if (!matrix || !userMatrixShape(matrix, rows, columns)) {
            setErrorWithText(errObjectNotFound, userMatrixName, vstring());
            return;
        }
        // Rows stand for responses and columns for shocks. One column is accepted as a single
        // shock vector; anything between one and n columns is not. With n = 3, sizes 3 x 1 and 3 x
        // 3 pass and 3 x 2 fails.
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
    // The ordering affects only a triangular factor. Resetting the text keeps a saved Cholesky
    // order from being shown or stored alongside a factorization that ignores it.
    if (!isCholesky(factorization))
        orderingText = var.endogenousText;
    if (mode == 1) {
        // The shares of a decomposition add up to 100 only over all the shocks, so any shock list
        // given is replaced by the full one.
        shocksText = var.endogenousText;
        // The decomposition adds squared responses over the shocks, which equals the forecast
        // variance only when the shocks are uncorrelated with unit variance.
        if (!isCholesky(factorization) && factorization != factorStructural) {
            setErrorWithCStrings(errMessageInSubject,
                                 "Variance decomposition is available only for orthogonal "
                                 "impulses from Cholesky factorization or structural VARs.",
                                 nullptr);
            return;
        }
        // varianceDecomposition builds its own running sums of squares, so it needs the plain
        // responses. Squaring accumulated ones would give wrong shares.
        accumulate = 0;
        // For a decomposition the simulation is the one source of standard errors, and structural
        // factorizations do not support simulation, so every other combination drops to none.
        if (stdErrorKind != 2 || factorization == factorStructural)
            stdErrorKind = 0;
    }
    // These cases run without standard errors and without a message. A VEC's responses come from
    // levels coefficients derived on the side, while the simulation perturbs the stored
    // coefficients directly.
    if (display == displayCombinedGraphs || var.kind == 1)
        stdErrorKind = 0;
    if (factorization == factorStructural) {
        // Analytic only, and not for long-run restrictions (B depends on the lag
        // coefficients there) nor for estimates that failed to improve or did
        // not converge.
        const int type = structural->restrictionType;
        // The structural results are known to exist here, because a missing record already
        // returned near the top.
        const int status = structural->convergenceStatus;
        if (stdErrorKind != 1 || type == svarLongRunPattern || type == svarLongRunText ||
            status == svarFailureToImprove || status == svarNotConverged)
            stdErrorKind = 0;
    }
    // Output names: cut first, then the name and every companion the run
    // makes must be free, so that nothing in the workfile is replaced.
    const workfile *wf = currentWorkfile();
    // The loop holds pointers to the two members, so the assignment below changes the settings
    // themselves.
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
        // Lists every object the run will create. For "IR" with standard errors these are IR and
        // IR_SE; a decomposition adds IR_FSE. It must match the suffixes used in
        // storeOutputMatrices, or an existing object could go unnoticed.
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
    // Neither matrix exists yet, so the workfile lookup above cannot see that both were given the
    // same name. The names were upper-cased by then, so "ir" and "IR" count as equal.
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
    // order[i] is the variable at position i. Everything computed later is in positions; this
    // vector is the one link back to variables and their names.
    results.order.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        results.order[static_cast<std::size_t>(i)] = i;
    if (isCholesky(factorization)) {
        const std::vector<vstring> tokens = impulseTokens(orderingText);
        std::vector<bool> used(static_cast<std::size_t>(n), false);
        // The count test, the range test and the used flags together make the order a permutation
        // of all n variables. The coefficient and covariance lookups rely on that.
        bool bad = static_cast<int>(tokens.size()) != n;
        int probe = 0;
        // The first token decides how all are read. "3 1 2" gives the order {2, 0, 1}, while "3
        // GDP M1" fails, because GDP is not a number.
        const bool numbers = !tokens.empty() && impulseInteger(tokens[0], probe);
        for (int i = 0; i < n && !bad; ++i) {
            int variable = -1;
            if (numbers) {
                int number = 0;
                if (impulseInteger(tokens[static_cast<std::size_t>(i)], number) && number >= 1 &&
                    number <= n)
                    variable = number - 1;
            } else {
                // The search stops at the first variable that matches. A second token matching the
                // same variable is then caught by the used flag.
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
    // The covariance is permuted before it is factored, since the Cholesky factor depends on the
    // order: the shock at position 0 can move every variable at once, the one at the last position
    // only its own.
    TriangularMatrix ordered(n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            *ordered.elementAddress(c, r) =
                covarianceAt(var, results.order[static_cast<std::size_t>(r)],
                             results.order[static_cast<std::size_t>(c)]);
    // A result of zero or more means that factoring stopped, and the factor stays unset. This runs
    // for every factorization, even those that do not use the factor in the point responses.
    if (errorPending() || ordered.factorCholesky(0, choleskyTolerance) >= 0 || errorPending())
        return;
    results.factor = lowerTriangle(ordered, n);
}

// Fills the impact matrix, the responses in the first period: column s is the shock and row j the
// responding position. Needs orderCovariance first, for n, the order and the factor. It can also
// change userMatrix and shocksText, so the shock list must be parsed after it.
void ImpRsp::factorizationMatrix(ImpulseResults &results)
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    DenseMatrix &p = results.impact;
    p = DenseMatrix(n, n);
    switch (factorization) {
    case factorCholeskyMle: {
        // Turns a factor based on the divisor T - k into one based on T. Scaling the factor by the
        // square root scales the covariance it implies by (T - k) / T.
        const double T = var.observationCount;
        const double scale = std::sqrt((T - var.coefficientCount) / T);
        for (std::size_t i = 0; i < p.values.size(); ++i)
            p.values[i] = results.factor.values[i] * scale;
        break;
    }
    case factorNonOrthogonal:
        // Each shock moves only its own variable at first, by one residual standard deviation; the
        // correlation between residuals is ignored.
        for (int i = 0; i < n; ++i)
            p(i, i) = std::sqrt(covarianceAt(var, i, i));
        break;
    case factorUnit:
        for (int i = 0; i < n; ++i)
            p(i, i) = 1.0;
        break;
    case factorGeneralized:
        // With a variance of 4 for variable i and a covariance of 1 with variable j, the shock
        // moves i by 4 / 2 = 2 and j by 1 / 2 = 0.5. Variable numbers serve as positions here
        // because the order is the identity for this factorization.
        for (int i = 0; i < n; ++i) {
            const double scale = std::sqrt(covarianceAt(var, i, i));
            for (int j = 0; j < n; ++j)
                p(i, j) = covarianceAt(var, j, i) / scale;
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
        // With a single column only shock 0 is filled; the other columns keep their zeros and give
        // zero responses.
        for (int j = 0; j < n; ++j)
            for (int s = 0; s < columns; ++s)
                p(s, j) = userMatrixElement(userMatrix, j, s);
        // One column defines one shock, so the list is reduced to the first entry. computeTable
        // parses the shock list afterwards and so picks this up.
        if (columns == 1)
            shocksText = impulseVariableName(var, 0);
        break;
    }
    case factorStructural: {
        const Matrix *impact =
            var.structuralResults ? var.structuralResults->impactMatrix.get() : nullptr;
        if (!impact || impact->rowCount() != n || impact->columnCount() != n) {
            setErrorWithText(errEstimatesInvalid, vstring("SVAR"),
                             vstring("Reestimate SVAR before using this option."));
            return;
        }
        p = denseFromMatrix(*impact);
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
    int lagRows = 0;
    DenseMatrix coefficients;
    // A VEC is estimated in differences, so its coefficients are first turned into those of the
    // equivalent VAR in levels, which also supplies the lag list. The same recursion then serves
    // both kinds.
    if (var.kind == 1) {
        Matrix levels(1, 1);
        var.levelsLagCoefficients(levels, results.lags);
        if (errorPending())
            return;
        coefficients = denseFromMatrix(levels);
        lagRows = static_cast<int>(results.lags.size());
    } else {
        if (!var.coefficients) {
            setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
            return;
        }
        results.lags = var.lagList();
        coefficients = denseFromMatrix(*var.coefficients);
        // The number of rows per variable in the coefficient matrix: the count of listed lags, not
        // the highest lag. For lags 1 and 4 it is 2.
        lagRows = var.lagCount;
    }
    movingAverageResponses(results, coefficients, lagRows);
    if (errorPending() || accumulate == 0)
        return;
    DenseMatrix &r = results.responses;
    // Running sums in place. Going forward in time makes the previous row already a sum, so 1,
    // 0.5, 0.25 becomes 1, 1.5, 1.75.
    for (int t = 1; t < results.periods; ++t)
        for (int c = 0; c < r.columns; ++c)
            r(c, t) += r(c, t - 1);
}

// Runs the recursion from the impact matrix forward. Column s * n + j holds the response of
// position j to shock s, one row per period. It needs n, periods, order, lags and impact filled
// in, and serves both the point estimates and each simulated draw. With one variable, coefficient
// 0.5 and impact 2 the responses are 2, 1, 0.5.
void ImpRsp::movingAverageResponses(ImpulseResults &results, const DenseMatrix &coefficients,
                                    int lagRowCount) const
{
    if (errorPending())
        return;
    const int n = results.n;
    const int H = results.periods;
    // Each listed lag's coefficients in ordering positions: element (m, j) of
    // A_b is the coefficient of position m in the equation of position j.
    const std::size_t lagTotal = results.lags.size();
    std::vector<DenseMatrix> ordered(lagTotal, DenseMatrix(n, n));
    for (std::size_t b = 0; b < lagTotal; ++b)
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < n; ++m) {
                const int e = results.order[static_cast<std::size_t>(j)];
                const int v = results.order[static_cast<std::size_t>(m)];
                // The rows hold all listed lags of variable 0, then those of variable 1, and so
                // on. With lags 1 and 4, variable 1 at lag 4 is row 1 * 2 + 1 = 3: b is the place
                // in the list, not the lag itself.
                const int row = v * lagRowCount + static_cast<int>(b);
                ordered[b](m, j) = coefficients(e, row);
            }
    results.responses = DenseMatrix(n * n, H);
    DenseMatrix &r = results.responses;
    for (int s = 0; s < n; ++s) {
        const int column = s * n;
        for (int j = 0; j < n; ++j)
            r(column + j, 0) = results.impact(s, j);
        for (int t = 1; t < H; ++t) {
            for (std::size_t b = 0; b < lagTotal; ++b) {
                const int lag = results.lags[b];
                // A lag longer than t reaches back before the shock, where the response is zero.
                // With lags 1 and 4, the second one starts to contribute at t = 4.
                if (lag < 1 || lag > t)
                    continue;
                const DenseMatrix &a = ordered[b];
                for (int j = 0; j < n; ++j) {
                    double sum = 0.0;
                    for (int m = 0; m < n; ++m)
                        sum += a(m, j) * r(column + m, t - lag);
                    // Adds to a cell that starts at zero, so the listed lags accumulate. The rows
                    // read here are all earlier than t and therefore finished.
                    r(column + j, t) += sum;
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
    results.forecastErrors = DenseMatrix(n, H);
    // The columns of this matrix are variables, not positions, unlike those of the responses.
    // Readers go through results.order to find the right one.
    std::fill(results.forecastErrors.values.begin(), results.forecastErrors.values.end(), naValue);
    // The responses are overwritten by percentages, so this may run once on a set of results, and
    // anything that needs the raw responses must come before it.
    DenseMatrix &r = results.responses;
    std::vector<double> running(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::fill(running.begin(), running.end(), 0.0);
        for (int t = 0; t < H; ++t) {
            double total = 0.0;
            for (int s = 0; s < n; ++s) {
                double &cell = r(s * n + i, t);
                // Adds the squared response to the running sum of its shock. With first responses
                // 3 and 4 to two shocks the sums are 9 and 16, the total is 25, the forecast error
                // 5, and the shares 36 and 64.
                running[static_cast<std::size_t>(s)] += cell * cell;
                cell = running[static_cast<std::size_t>(s)];
                total += cell;
            }
            const int variable = results.order[static_cast<std::size_t>(i)];
            results.forecastErrors(variable, t) = total != 0.0 ? std::sqrt(total) : naValue;
            // A second pass is needed because the shares divide by the total over all the shocks.
            // A zero total gives NA instead of a division by zero.
            for (int s = 0; s < n; ++s) {
                double &cell = r(s * n + i, t);
                cell = total != 0.0 ? cell * 100.0 / total : naValue;
            }
        }
    }
}

// Returns ordering positions, not variable numbers: with order {2, 0, 1} the token "1" gives
// position 1. Entries keep their typed sequence and a repeated name appears twice. One token that
// matches nothing empties the whole list and raises the error, as does an empty text.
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
            // The order is a permutation, so at most one position matches and no early exit is
            // needed.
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
    // Sized like the responses before the method is chosen, so that both can be indexed with the
    // same column and period.
    results.stdErrors = DenseMatrix(results.n * results.n, results.periods);
    switch (stdErrorKind) {
    case 1:
        // The dedicated Cholesky routine covers plain responses with the unscaled factor.
        // Accumulated responses and the other factorizations, the rescaled Cholesky among them,
        // use the general routine.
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

// Delta method for plain Cholesky responses, one response row at a time. Each variance has a part
// from the lag coefficients and a part from the estimated factor. Working row by row avoids the
// large Kronecker products that deltaMethodStandardErrors forms.
void ImpRsp::choleskyStandardErrors(ImpulseResults &results) const
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const int H = results.periods;
    const int L = var.lagCount;
    const int k = var.coefficientCount;
    // The number of elements in the lower triangle of an n x n matrix, for example 6 for n = 3.
    const int nv = n * (n + 1) / 2;
    const std::size_t width = static_cast<std::size_t>(n) * n;
    const double T = var.observationCount;
    results.stdErrors = DenseMatrix(n * n, H);
    if (!var.inverseMoments || var.inverseMoments->order() < k) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    const std::vector<int> &order = results.order;
    const std::vector<int> lags = var.lagList();
    // Q: the lagged regressors' block of (X'X)^-1, slot q L + u for position q at listed lag u.
    const int lagSlots = n * L;
    // Leaves out the exogenous regressors: they sit after the first n * L rows, and the responses
    // do not depend on their coefficients.
    DenseMatrix q(lagSlots, lagSlots);
    for (int a = 0; a < lagSlots; ++a)
        for (int b = 0; b < lagSlots; ++b) {
            // Translates a slot into a row of (X'X)^-1. With L = 2 and order {1, 0}, slot 0 is
            // position 0 at the first listed lag, which is variable 1 and so row 2.
            const int ra = order[static_cast<std::size_t>(a / L)] * L + a % L;
            const int rb = order[static_cast<std::size_t>(b / L)] * L + b % L;
            q(b, a) = ra >= rb ? *var.inverseMoments->elementAddress(rb, ra)
                               : *var.inverseMoments->elementAddress(ra, rb);
        }
    DenseMatrix sigma(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sigma(j, i) = covarianceAt(var, order[i], order[j]);
    // VP: the covariance of vech(P), from d vec(P) / d vech(Sigma)' and Cov(vech Sigma).
    TriangularMatrix factored(n);
    fillTriangle(results.factor, factored, n);
    Matrix derivative(1, 1);
    var.factorizationDerivative(factored, derivative, factorization);
    Matrix vech(1, 1);
    var.vechCovariance(order, vech);
    Matrix phiMatrix(1, 1);
    var.movingAverageMatrices(order, phiMatrix, H);
    if (errorPending())
        return;
    const DenseMatrix hf = denseFromMatrix(derivative);
    const DenseMatrix sv = denseFromMatrix(vech);
    const DenseMatrix phi = denseFromMatrix(phiMatrix);
    // The three matrices are indexed by hand below, so their sizes are tested first.
    if (hf.values.size() != width * nv || sv.values.size() != static_cast<std::size_t>(nv) * nv ||
        phi.values.size() != static_cast<std::size_t>(H) * width) {
        setErrorCode(errSizesDiffer);
        return;
    }
    // Rows of HF at the vech elements (r >= s, column by column).
    DenseMatrix hl(nv, nv);
    // Keeps the derivative rows of the lower triangle, with g counting them. For n = 2, rows 0, 1
    // and 3 of vec(P) are kept and row 2, a fixed zero, is dropped.
    for (int s = 0, g = 0; s < n; ++s)
        for (int r = s; r < n; ++r, ++g)
            for (int x = 0; x < nv; ++x)
                hl(x, g) = hf(x, s * n + r);
    DenseMatrix vp = denseProduct(denseProduct(hl, sv), denseTranspose(hl));
    for (double &value : vp.values)
        value /= T;
    // Rounding can push a variance that should be zero slightly below it; such a cell becomes NA
    // instead of the root of a negative number.
    const auto cell = [&](int h, int column, double variance) {
        results.stdErrors(column, h) = variance >= 0.0 ? std::sqrt(variance) : naValue;
    };
    // In the first period the response is the factor itself, so its variance is read straight from
    // the diagonal of VP. Cells with r < s are fixed zeros of the factor and keep a standard error
    // of 0.
    for (int s = 0, g = 0; s < n; ++s)
        for (int r = s; r < n; ++r, ++g)
            cell(0, s * n + r, vp(g, g));
    const auto phiAt = [&](int j, int row, int column) { return phi(column, j * n + row); };
    // Coefficient slots (a, u, q): equation position a, listed lag u, variable position q.
    const int slots = n * lagSlots;
    // The slots here run by equation, then lag, then variable, whereas Q runs by variable, then
    // lag. The product below has to convert between the two, so changing one layout means changing
    // both index expressions.
    DenseMatrix g(n, slots);
    std::vector<double> weighted(static_cast<std::size_t>(slots));
    DenseMatrix c(n, n);
    const int work = var.impulseWorkEstimate();
    for (int h = 1; h < H; ++h) {
        // Asks for a user break once per period and again for each row, since the loops below are
        // long for many variables and lags. A break leaves the remaining cells unfilled.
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
            std::fill(g.values.begin(), g.values.end(), 0.0);
            for (int a = 0; a < n; ++a)
                for (int u = 0; u < L; ++u) {
                    // A lag longer than h gives a negative reach and so no terms: lag 4 has no
                    // effect at h = 2.
                    const int reach = h - lags[static_cast<std::size_t>(u)];
                    // For one variable with coefficient a, h = 2 and lag 1, the terms j = 0 and j
                    // = 1 give a + a = 2a, the derivative of a * a.
                    for (int j = 0; j <= reach; ++j) {
                        const double weight = phiAt(j, row, a);
                        // Phi_0 is the identity, so many weights are zero and the inner loops can
                        // be skipped without changing the sum.
                        if (weight == 0.0)
                            continue;
                        for (int qv = 0; qv < n; ++qv)
                            for (int m = 0; m < n; ++m)
                                g(m, a * lagSlots + u * n + qv) += weight * phiAt(reach - j, qv, m);
                    }
                }
            // C = G' (Sigma (x) Q) G, the covariance of row `row` of Phi_h.
            for (int m = 0; m < n; ++m) {
                // Forms (Sigma (x) Q) times one column of G by looping over its pieces, so the
                // large Kronecker matrix is never stored. The column is computed once for each m
                // and then reused for every m2.
                for (int a = 0; a < n; ++a)
                    for (int u = 0; u < L; ++u)
                        for (int qv = 0; qv < n; ++qv) {
                            double sum = 0.0;
                            for (int e = 0; e < n; ++e) {
                                const double se = sigma(e, a);
                                if (se == 0.0)
                                    continue;
                                for (int u2 = 0; u2 < L; ++u2)
                                    for (int q2 = 0; q2 < n; ++q2)
                                        sum += se * q(q2 * L + u2, qv * L + u) *
                                               g(m, e * lagSlots + u2 * n + q2);
                            }
                            weighted[static_cast<std::size_t>(a) * lagSlots + u * n + qv] = sum;
                        }
                for (int m2 = 0; m2 < n; ++m2) {
                    double sum = 0.0;
                    for (int x = 0; x < slots; ++x)
                        sum += weighted[static_cast<std::size_t>(x)] * g(m2, x);
                    c(m2, m) = sum;
                }
            }
            // W = P' C P + D VP D', D[s, vech(r, s)] = Phi_h[row, r].
            const DenseMatrix pcp =
                denseProduct(denseProduct(results.factor, c, true), results.factor);
            for (int s = 0; s < n; ++s) {
                double factorTerm = 0.0;
                // The place in the lower-triangle numbering where column s begins, at its
                // diagonal. For n = 3 this is 0, 3 and 5 for s = 0, 1 and 2.
                const int first = s * n - s * (s - 1) / 2;
                // Starts at s because column s of the factor is zero above the diagonal and those
                // elements have no variance.
                for (int r = s; r < n; ++r)
                    for (int r2 = s; r2 < n; ++r2)
                        factorTerm += phiAt(h, row, r) * phiAt(h, row, r2) *
                                      vp(first + r2 - s, first + r - s);
                // The two parts are on the same scale: Q is the plain inverse of X'X and already
                // shrinks with the sample, and VP was divided by T earlier. Dividing the first
                // part by T as well would make the errors too small.
                cell(h, s * n + row, pcp(s, s) + factorTerm);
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

// The general delta method. Each variance is a coefficient part, from the derivatives of the
// moving-average matrices, plus a part from the estimated impact matrix. It needs the order,
// factor and impact from the earlier steps, and forms full Kronecker products, so its cost rises
// steeply with n.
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
    // These impact matrices are given, not estimated, so they add no sampling variance and the
    // whole factor part is skipped.
    const bool fixedImpact = factorization == factorUnit || factorization == factorUser;
    const bool hasLags = var.maxLag > 0 && var.lagCount > 0;
    // Counts coefficients for every lag up to the highest, listed or not. With n = 2 and lags 1
    // and 4 this is 4 * 4 = 16, not 8; the covariance and the derivatives must have that size too.
    const int m = hasLags ? nn * var.maxLag : 0;
    results.stdErrors = DenseMatrix(nn, H);

    // Phi_0 .. Phi_{H-1} (n x n blocks of rows) and G_0 .. G_{H-1} (n^2 x m blocks of rows), in
    // positions.
    Matrix phiMatrix(1, 1);
    var.movingAverageMatrices(results.order, phiMatrix, H);
    if (errorPending())
        return;
    DenseMatrix phi = denseFromMatrix(phiMatrix);
    DenseMatrix g;
    DenseMatrix coefficientCovariance;
    if (hasLags) {
        Matrix covariance(1, 1);
        var.lagCoefficientCovariance(covariance, results.order, factorization);
        Matrix derivatives(1, 1);
        // Gets the plain moving-average matrices. The accumulation below changes the dense copy,
        // not phiMatrix.
        var.movingAverageDerivatives(H, results.order, phiMatrix, derivatives);
        if (errorPending())
            return;
        coefficientCovariance = denseFromMatrix(covariance);
        g = denseFromMatrix(derivatives);
        if (static_cast<int>(coefficientCovariance.values.size()) != m * m ||
            g.values.size() != static_cast<std::size_t>(H) * width * m) {
            setErrorCode(errSizesDiffer);
            return;
        }
    }
    // The derivative of a sum is the sum of the derivatives, so both stacks get the same running
    // sum over periods. From then on the code is the same for plain and accumulated responses.
    if (accumulate != 0) {
        for (int h = 1; h < H; ++h) {
            for (int col = 0; col < phi.columns; ++col)
                for (int row = 0; row < n; ++row)
                    phi(col, h * n + row) += phi(col, (h - 1) * n + row);
            for (int col = 0; col < g.columns && hasLags; ++col)
                for (int row = 0; row < nn; ++row)
                    g(col, h * nn + row) += g(col, (h - 1) * nn + row);
        }
    }

    // The factor term's pieces: HF = d vec(F) / d vech(Sigma)' and Cov(vech Sigma).
    const int nv = n * (n + 1) / 2;
    DenseMatrix factorDerivative;
    DenseMatrix sigmaCovariance;
    if (!fixedImpact) {
        TriangularMatrix factored(n);
        fillTriangle(results.factor, factored, n);
        Matrix derivative(1, 1);
        var.factorizationDerivative(factored, derivative, factorization);
        Matrix vech(1, 1);
        const bool structural = factorization == factorStructural;
        if (structural)
            structuralParameterCovariance(var, vech);
        else
            var.vechCovariance(results.order, vech);
        if (errorPending())
            return;
        factorDerivative = denseFromMatrix(derivative);
        sigmaCovariance = denseFromMatrix(vech);
        // A structural factor depends on all the elements of A and B, 2n^2 of them, while the
        // other factors depend on the n(n + 1)/2 distinct covariances. For n = 3 that is 18
        // against 6.
        const std::size_t parameters = structural ? 2 * width : static_cast<std::size_t>(nv);
        if (factorDerivative.values.size() != width * parameters ||
            sigmaCovariance.values.size() != parameters * parameters) {
            setErrorCode(errSizesDiffer);
            return;
        }
        if (factorization == factorCholeskyMle) {
            // The responses use c P, c = sqrt((T - k) / T): so does their derivative.
            const double scale = std::sqrt((T - var.coefficientCount) / T);
            for (double &value : factorDerivative.values)
                value *= scale;
        }
    }

    // K1 = F' (x) I_n, F the impact matrix in positions.
    const DenseMatrix identity = denseIdentity(n);
    // Uses vec(Phi F) = (F' (x) I) vec(Phi), which turns derivatives of the moving-average
    // matrices into derivatives of the responses. It does not depend on the period, so it is built
    // once.
    const DenseMatrix k1 = denseKronecker(denseTranspose(results.impact), identity);
    // Row r of a times s times its own transpose, added to out[r].
    const auto diagonalForm = [](const DenseMatrix &a, const DenseMatrix &s,
                                 std::vector<double> &out) {
        // Only the variances are needed, so the second product is reduced to its diagonal. Results
        // are added to out, which lets the coefficient part and the factor part share one vector.
        const DenseMatrix as = denseProduct(a, s);
        for (int r = 0; r < a.rows; ++r) {
            double sum = 0.0;
            for (int j = 0; j < a.columns; ++j)
                sum += as(j, r) * a(j, r);
            out[static_cast<std::size_t>(r)] += sum;
        }
    };
    std::vector<double> variance(width);
    for (int h = 0; h < H; ++h) {
        if (pumpAndCheckBreak() != 0)
            return;
        std::fill(variance.begin(), variance.end(), 0.0);
        // At h = 0 the moving-average matrix is the identity whatever the coefficients, so there
        // is no coefficient part. With a fixed impact matrix the first standard error is therefore
        // exactly 0.
        if (hasLags && h > 0)
            diagonalForm(denseProduct(k1, rowBlock(g, h * nn, nn)), coefficientCovariance,
                         variance);
        if (!fixedImpact) {
            // (I_n (x) Phi_h) HF: column block s of vec(Phi_h F) is Phi_h times column s of F.
            const DenseMatrix left = denseKronecker(identity, rowBlock(phi, h * n, n));
            diagonalForm(denseProduct(left, factorDerivative), sigmaCovariance, variance);
        }
        for (int r = 0; r < nn; ++r) {
            // Both covariances arrive multiplied by T, so one division at the end covers both
            // parts. Index r is s * n + j, the same column as in the responses.
            const double v = variance[static_cast<std::size_t>(r)] / T;
            results.stdErrors(r, h) = v >= 0.0 ? std::sqrt(v) : naValue;
        }
    }
}

namespace {

// The lower Cholesky factor (zeros above) of a symmetric matrix, read from its
// lower triangle, or of its inverse; empty with the error pending when it fails.
DenseMatrix impulseCholesky(const DenseMatrix &symmetric, int n, bool inverted)
{
    TriangularMatrix sym(n);
    fillTriangle(symmetric, sym, n);
    // Inverting first gives the factor of the inverse, which is not the inverse of the factor. The
    // simulation needs exactly that to draw with the inverse covariance.
    if (inverted)
        sym.invertInPlace();
    if (errorPending() || sym.factorCholesky(0, choleskyTolerance) >= 0 || errorPending())
        return {};
    return lowerTriangle(sym, n);
}

// The inverse of a symmetric matrix, read from its lower triangle; empty on error.
DenseMatrix impulseSymmetricInverse(const DenseMatrix &symmetric, int n)
{
    TriangularMatrix sym(n);
    fillTriangle(symmetric, sym, n);
    sym.invertInPlace();
    if (errorPending())
        return {};
    // Both halves are filled, because the caller reads rows and columns of the draw without regard
    // to the triangle.
    DenseMatrix inverse(n, n);
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r)
            inverse(c, r) = inverse(r, c) = *sym.elementAddress(c, r);
    return inverse;
}

} // namespace

// The counterpart of factorizationMatrix for one draw: the same formulas, applied to a drawn
// covariance that is already in positions. A change to an impact formula must be made in both.
// Structural factors do not arrive here, since checkSettings leaves them analytic errors or none.
DenseMatrix ImpRsp::factorFromDraw(const ImpulseResults &results, const DenseMatrix &sigmaDraw,
                                   const DenseMatrix &factorDraw) const
{
    const int n = results.n;
    DenseMatrix f(n, n);
    switch (factorization) {
    case factorCholeskyMle: {
        // The responses use c P*, c = sqrt((T - k) / T), as the point responses use c P.
        const double T = owner->observationCount;
        const double scale = std::sqrt((T - owner->coefficientCount) / T);
        for (std::size_t i = 0; i < f.values.size(); ++i)
            f.values[i] = factorDraw.values[i] * scale;
        break;
    }
    case factorNonOrthogonal:
        for (int i = 0; i < n; ++i)
            f(i, i) = std::sqrt(sigmaDraw(i, i));
        break;
    case factorGeneralized:
        for (int i = 0; i < n; ++i) {
            const double scale = std::sqrt(sigmaDraw(i, i));
            for (int j = 0; j < n; ++j)
                f(i, j) = sigmaDraw(i, j) / scale;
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

// Draws a residual covariance, then lag coefficients given that covariance, recomputes the
// responses and takes their spread over all repetitions as the standard error. For a decomposition
// the spread is that of the percentages. Normal numbers are used up in a fixed sequence, so
// changing the loops over them changes the results for a given seed.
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
    if (!var.coefficients || !var.inverseMoments || var.inverseMoments->order() < k || T <= 0) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    // Q = (X'X)^-1 in position order (regressor z L + u for position z at
    // listed lag u, then the exogenous ones) and its Cholesky factor CQ.
    std::vector<int> regressor(static_cast<std::size_t>(k));
    // Lists the VAR's regressor row for each place in position order. With L = 2 and order {1, 0}
    // the first four entries are 2, 3, 0, 1.
    for (int z = 0; z < n; ++z)
        for (int u = 0; u < L; ++u)
            regressor[static_cast<std::size_t>(z) * L + u] = results.order[z] * L + u;
    // Exogenous regressors are not part of the ordering and keep their own rows.
    for (int x = n * L; x < k; ++x)
        regressor[static_cast<std::size_t>(x)] = x;
    DenseMatrix q(k, k);
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
            const int ra = regressor[static_cast<std::size_t>(a)];
            const int rb = regressor[static_cast<std::size_t>(b)];
            q(b, a) = ra >= rb ? *var.inverseMoments->elementAddress(rb, ra)
                               : *var.inverseMoments->elementAddress(ra, rb);
        }
    const DenseMatrix cq = impulseCholesky(q, k, false);
    // U: the transpose of the lower factor of Sigma_pi^-1.
    DenseMatrix sigma(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sigma(j, i) = covarianceAt(var, results.order[i], results.order[j]);
    const DenseMatrix lowerInverse = impulseCholesky(sigma, n, true);
    if (errorPending())
        return;
    // If L L' is the inverse covariance and U = L', each row of Z U has covariance U'U, the
    // inverse covariance. Using L in place of its transpose would give the wrong one.
    const DenseMatrix u = denseTranspose(lowerInverse);

    // A working copy of the coefficients (n columns, k rows) is perturbed: the
    // VAR's own matrix is never written.
    const DenseMatrix estimates = denseFromMatrix(*var.coefficients);
    DenseMatrix coefficients = estimates;
    ImpulseResults draw;
    draw.n = n;
    draw.periods = H;
    draw.order = results.order;
    // The lag list is normally there from computeResponses; otherwise it is taken from the VAR.
    draw.lags = results.lags.empty() ? var.lagList() : results.lags;
    const std::size_t cells = static_cast<std::size_t>(H) * n * n;
    std::vector<double> sum(cells, 0.0);
    std::vector<double> shift;
    results.stdErrors = DenseMatrix(n * n, H);
    // The sums of squares are collected in the output matrix itself and replaced by standard
    // errors in the last loop. Leaving early on a break or an error leaves raw sums or zeros
    // there.
    std::vector<double> &squares = results.stdErrors.values;
    DenseMatrix z(n, T);
    DenseMatrix z2(n, k);
    const int R = repetitions;
    const int work = var.impulseWorkEstimate();
    for (int i = 0; i < R; ++i) {
        if (pumpAndCheckBreak() != 0)
            return;
        // Limits how often the status line changes: every repetition for an estimate of 9 or more,
        // at least every second one from 4 to 8, and every fifth one for smaller jobs.
        if (work != 0 && (work >= 9 || (work >= 4 && i % 2 == 0) || i % 5 == 0))
            showStatusMessage(vstring(std::string_view("Computing SE... Simulation " +
                                                       std::to_string(i == 0 ? 1 : i) +
                                                       ".     Hit F1 key to break.")),
                              true);
        // Z (T x n) column by column; E = Z U; W = E'E / T.
        for (int c = 0; c < n; ++c)
            for (int t = 0; t < T; ++t)
                z(c, t) = drawStandardNormal();
        const DenseMatrix e = denseProduct(z, u);
        DenseMatrix w(n, n);
        // Sums the lower half only; the next loop divides it by T and copies it to the upper half.
        // The diagonal is divided once, since both sides of the assignment are then the same
        // element.
        for (int t = 0; t < T; ++t)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b <= a; ++b)
                    w(b, a) += e(a, t) * e(b, t);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b <= a; ++b)
                w(a, b) = w(b, a) /= T;
        // W is a random matrix around the inverse covariance, so its inverse is the drawn
        // covariance.
        const DenseMatrix sigmaDraw = impulseSymmetricInverse(w, n);
        const DenseMatrix factorDraw =
            errorPending() ? DenseMatrix() : impulseCholesky(sigmaDraw, n, false);
        if (errorPending())
            return;
        // Z2 (k x n) column by column, then CQ Z2.
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < k; ++r)
                z2(c, r) = drawStandardNormal();
        // Gives columns that are independent of each other, each with covariance Q. The mixing
        // below adds the correlation between equations.
        const DenseMatrix shaped = denseProduct(cq, z2);
        // Coefficient of variable pi(v) at listed lag u in equation pi(e) += sum_m P*[e, m] Z2[v L
        // + u, m].
        coefficients = estimates;
        // Starts from the estimates again in each repetition; otherwise the disturbances would
        // pile up from draw to draw. The exogenous coefficients are left alone because the
        // responses do not use them.
        for (int eq = 0; eq < n; ++eq)
            for (int v = 0; v < n; ++v)
                for (int lag = 0; lag < L; ++lag) {
                    double delta = 0.0;
                    // Mixing with the drawn factor gives the disturbances of two equations the
                    // drawn residual covariance, times Q across regressors. This ties the
                    // coefficients to the covariance of the same draw.
                    for (int m = 0; m < n; ++m)
                        delta += factorDraw(m, eq) * shaped(m, v * L + lag);
                    coefficients(results.order[eq], results.order[v] * L + lag) += delta;
                }
        draw.impact = factorFromDraw(results, sigmaDraw, factorDraw);
        movingAverageResponses(draw, coefficients, L);
        if (errorPending())
            return;
        // The draw must go through the same transformation as the point responses, shares or
        // running sums, so that the errors describe the numbers shown.
        if (mode == 1) {
            varianceDecomposition(draw);
        } else if (accumulate != 0) {
            DenseMatrix &r = draw.responses;
            for (int t = 1; t < H; ++t)
                for (int c = 0; c < r.columns; ++c)
                    r(c, t) += r(c, t - 1);
        }
        if (errorPending())
            return;
        // Sums of the deviations from the first draw: the variance is the
        // same, without the cancellation of raw sums (a value that every draw
        // repeats, such as an own share of 100, gets exactly 0).
        const std::vector<double> &responses = draw.responses.values;
        if (i == 0)
            shift = responses;
        for (std::size_t c = 0; c < cells; ++c) {
            const double value = responses[c] - shift[c];
            sum[c] += value;
            squares[c] += value * value;
        }
    }
    for (std::size_t c = 0; c < cells; ++c) {
        // Draws of 10, 12 and 14 give deviations 0, 2 and 4 from the first, a sum of 6 and squares
        // of 20. The variance is 20 / 3 - 4, about 2.67, and the standard error about 1.63. The
        // divisor is R, not R - 1.
        const double mean = sum[c] / R;
        const double variance = squares[c] / R - mean * mean;
        squares[c] = variance >= 0.0 ? std::sqrt(variance) : naValue;
    }
}

// Runs the whole calculation in its required order: ordering and factor, impact matrix, responses,
// errors, lists, decomposition, then output. The steps return at once when an error is pending, so
// one test after them is enough. The caller takes ownership of the view.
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
    // Parsed after the impact matrix, which can shorten the shock text, and against the final
    // order, because the lists hold positions.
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
    // Matrices are stored only once the view exists, so a failed view leaves none behind in the
    // workfile. If storing fails, the view is deleted on return.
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
    const std::vector<int> &rl = results.responseList;
    const std::vector<int> &il = results.shockList;
    const int nR = static_cast<int>(rl.size());
    const int nI = static_cast<int>(il.size());
    // Table rows per period: the value, and below it the standard error when there is one.
    const int q = stdErrorKind != 0 ? 2 : 1;
    // One shock with several responses fits in a single block with a column per response. In the
    // other layouts the columns are shocks, and several responses get one block each.
    const bool effectLayout = nI == 1 && nR > 1 && mode == 0;
    const bool blocked = nR > 1 && (mode == 1 || nI > 1);
    const int blockCount = blocked ? nR : 1;
    // The four extra rows are a rule, the block's title, the column heading and a second rule. Ten
    // periods with standard errors take 24 rows.
    const int blockRows = H * q + 4;
    int columns = 0;
    int rows = 0;
    int defaultWidth = impulseColumnWidth;
    if (effectLayout) {
        columns = nR + 1;
        // Three rows above the data (rule, heading, rule) and up to four below it (rule,
        // factorization, standard errors, rule).
        rows = H * q + 7;
        if (nR == 2)
            defaultWidth = impulseWideColumnWidth;
    } else {
        // mode is used as a number here: 1 for a decomposition adds the S.E. column, and it shifts
        // the shock columns by one wherever they are written.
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
        // User and structural shocks have no variable to name, so these titles stop at the
        // factorization.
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
            // Periods are shown from 1, so the impact at t = 0 is period 1.
            table->setNumber(0, row, t + 1, impulsePeriodFormat);
            const auto put = [&](int col, int column) {
                table->setNumber(col, row, results.responses(column, t), impulseValueFormat);
                if (q == 2)
                    table->setNumberWithFlags(col, row + 1, results.stdErrors(column, t),
                                              impulseErrorFormat, cellParenthesized | cellCentred);
            };
            if (effectLayout) {
                // The single shock fixes the column block; the responses move across the table.
                for (int x = 0; x < nR; ++x)
                    put(x + 1, il[0] * n + rl[x]);
                continue;
            }
            const int response = rl[static_cast<std::size_t>(blocked ? j : 0)];
            for (int g = 0; g < nI; ++g)
                put(mode + g + 1, il[g] * n + response);
            if (mode == 1)
                table->setNumber(1, row, results.forecastErrors(results.order[response], t),
                                 impulseValueFormat);
        }
    }
    // The footer.
    int row = blocked ? blockCount * blockRows : H * q + 3;
    // The footer starts right after the last data row: after the last block, or after three
    // heading rows and the data when there are no blocks.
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
    // The table is allocated for the largest footer and heading, so unused rows at the end are
    // hidden.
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
    const std::vector<int> &rl = results.responseList;
    const std::vector<int> &il = results.shockList;
    const int nR = static_cast<int>(rl.size());
    const int nI = static_cast<int>(il.size());
    if (nR == 0 || nI == 0)
        return nullptr;
    // A size mismatch between errors and responses means no bands, which keeps the error lookup
    // within its matrix.
    const bool bands =
        stdErrorKind != 0 && results.stdErrors.values.size() == results.responses.values.size();
    const auto value = [&](int t, int column) { return results.responses(column, t); };
    const auto error = [&](int t, int column) {
        return bands ? results.stdErrors(column, t) : 0.0;
    };
    const auto responseLabel = [&](int x) {
        return impulseVariableName(var, results.order[static_cast<std::size_t>(x)]).toStdString();
    };
    const auto shockLabel = [&](int x) {
        return impulseShockName(var, factorization, results.order[static_cast<std::size_t>(x)])
            .toStdString();
    };
    const std::string responseWord = accumulate != 0 ? "Accumulated Response of " : "Response of ";

    // More than ten shocks get separate panels even if combined graphs were asked for, as one line
    // per shock would be unreadable.
    const bool panels = display == displayMultipleGraphs || nI > 10;
    const int N = panels ? nR * nI : nR;
    // Titles grow with the number of graphs, since each is shown smaller. With 12 graphs the size
    // is 12 + 2 + 4 = 18.
    const double titleSize = 12 + (N > 1 ? 2 : 0) + (N > 9 ? 4 : 0) + (N > 25 ? 4 : 0);
    GraphBuilder &builder = graphBuilder();
    // A parent graph is made only for two or more graphs; -1 marks the single graph, which is then
    // finished on its own.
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
                    // NA cells are kept out of the range. The bands are included, so the shared
                    // axis leaves room for them.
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
            // The range is known only after all shocks of this response have been read, so the
            // axes are set in a second pass. The shared scale makes the panels of one response
            // comparable.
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
        // Bands are drawn only with a single shock; the two extra lines then take places 1 and 2,
        // as addStdErrorBandLegend expects.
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
        // Without a parent there is one response, so the first graph is the whole result.
        if (top < 0)
            return builder.finishGraph(graph).release();
    }
    return builder.finishGraph(top).release();
}

// Swaps shock and response in the column number: s * n + j becomes j * n + s. For n = 2, source
// columns 0, 1, 2, 3 go to 0, 2, 1, 3. Each period's row stays where it is.
DenseMatrix ImpRsp::reorderByResponse(const DenseMatrix &source, int n)
{
    DenseMatrix target(source.columns, source.rows);
    for (int t = 0; t < source.rows; ++t)
        for (int s = 0; s < n; ++s)
            for (int j = 0; j < n; ++j)
                target(j * n + s, t) = source(s * n + j, t);
    return target;
}

void ImpRsp::storeOutputMatrices(const ImpulseResults &results, vstring &name,
                                 bool byResponse) const
{
    if (errorPending() || name.isEmpty())
        return;
    const VAR &var = *owner;
    const int n = results.n;
    const vstring stored = outputMatrixName(name);
    // The remark repeats the command that would produce the matrix, so a user can see later which
    // factorization and errors it holds.
    std::string remark = "Created by " + lowerCase(var.nameText().toStdString());
    remark += mode == 1 ? ".decomp(" : ".impulse(";
    remark += byResponse ? "matbyr=" : "matbys=";
    remark += lowerCase(stored.toStdString());
    remark += factorizationOption(factorization);
    if (factorization == factorUser)
        remark += lowerCase(userMatrixName.toStdString());
    if (accumulate != 0)
        remark += ",a";
    const auto store = [&](const DenseMatrix &values, const vstring &matrixName,
                           const std::string &text) {
        if (errorPending())
            return;
        auto made = std::make_unique<Matrix>(values.columns, values.rows);
        storeDense(values, *made);
        // If renaming fails, the matrix is still owned here and is deleted. Only a matrix that got
        // its name is released.
        if (errorPending() || !made->rename(matrixName, true, true) || errorPending())
            return;
        Matrix *kept = made.release(); // the workfile's object list holds it by its name
        kept->appendRemark(vstring(std::string_view(text)));
    };
    store(byResponse ? reorderByResponse(results.responses, n) : results.responses, stored,
          remark + ")");
    if (stdErrorKind != 0 && !results.stdErrors.values.empty()) {
        const std::string errors =
            stdErrorKind == 1 ? std::string(",se=a") : ",se=mc,rep=" + std::to_string(repetitions);
        store(byResponse ? reorderByResponse(results.stdErrors, n) : results.stdErrors,
              stored + "_SE", remark + errors + ")");
    }
    // These columns are per variable, so they need no reordering and are the same for both output
    // layouts.
    if (mode == 1)
        store(results.forecastErrors, stored + "_FSE", remark + ")");
    // Clearing the name keeps the request out of the settings that makeImpulseView saves after the
    // run. The caller's member is changed, since the name is passed by reference.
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
        storeDense(results.impact, target);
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
    // The long-run matrix comes in variable order and the impact matrix in positions, so it is
    // rearranged before the two are multiplied.
    const DenseMatrix psi = inPositions(denseFromMatrix(psiMatrix), results.order, n);
    // The unit impact matrix is the identity, so the product would give back the same matrix.
    if (factorization == factorUnit) {
        storeDense(psi, target);
        return;
    }
    storeDense(denseProduct(psi, results.impact), target);
}

void ImpRsp::longRunResponseStdErrors(Matrix &target)
{
    if (errorPending() || !owner)
        return;
    const VAR &var = *owner;
    const int n = var.equationCount;
    const int p = var.maxLag;
    const int nn = n * n;
    // Under long-run restrictions these errors are reported as NA in every cell. The target is
    // first given its n x n size and then filled.
    if (factorization == factorStructural && var.structuralResults &&
        (var.structuralResults->restrictionType == svarLongRunPattern ||
         var.structuralResults->restrictionType == svarLongRunText)) {
        storeDense(DenseMatrix(n, n), target);
        for (int i = 0; i < nn; ++i)
            *target.elementAddress(i / n, i % n) = naValue;
        return;
    }
    Matrix psiMatrix(n, n);
    var.longRunMatrix(psiMatrix, true);
    ImpulseResults results;
    orderCovariance(results);
    factorizationMatrix(results);
    Matrix lagCovariance(1, 1);
    var.lagCoefficientCovariance(lagCovariance, results.order, factorization);
    if (errorPending())
        return;
    const DenseMatrix psi = inPositions(denseFromMatrix(psiMatrix), results.order, n);
    const DenseMatrix psiT = denseTranspose(psi);
    // F = [Psi' ... Psi'] (n x np); W = (F (x) Psi) V (F (x) Psi)'.
    DenseMatrix f(n * p, n);
    // A change dA in any lag's coefficients changes the long-run matrix by Psi dA Psi, so every
    // lag has the same derivative. That is why the block is repeated p times.
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < p; ++l)
            for (int j = 0; j < n; ++j)
                f(l * n + j, i) = psiT(j, i);
    const DenseMatrix g = denseKronecker(f, psi); // nn x nn p
    const int m = nn * p;
    const DenseMatrix v = denseFromMatrix(lagCovariance);
    // The covariance must cover n^2 coefficients for each lag up to the highest. Any other size
    // means these errors cannot be computed.
    if (static_cast<int>(v.values.size()) != m * m) {
        setErrorWithText(errNotAvailable, vstring("Long-run response standard errors"), vstring());
        return;
    }
    const DenseMatrix w = denseProduct(denseProduct(g, v), denseTranspose(g));
    // C = (P' (x) I) W (P (x) I).
    const DenseMatrix identity = denseIdentity(n);
    const DenseMatrix left = denseKronecker(denseTranspose(results.impact), identity);
    const DenseMatrix right = denseKronecker(results.impact, identity);
    DenseMatrix c = denseProduct(denseProduct(left, w), right);
    // A user or unit impact matrix is not estimated, so the variance has only the coefficient part
    // already in c.
    if (factorization != factorUser && factorization != factorUnit) {
        Matrix vech(1, 1);
        if (factorization == factorStructural)
            structuralParameterCovariance(var, vech);
        else
            var.vechCovariance(results.order, vech);
        TriangularMatrix factored(n);
        fillTriangle(results.factor, factored, n);
        Matrix derivative(1, 1);
        var.factorizationDerivative(factored, derivative, factorization);
        if (errorPending())
            return;
        // (I (x) Psi) E, nn x h; then times Q times its transpose.
        const DenseMatrix ipe =
            denseProduct(denseKronecker(identity, psi), denseFromMatrix(derivative));
        const DenseMatrix term =
            denseProduct(denseProduct(ipe, denseFromMatrix(vech)), denseTranspose(ipe));
        // Adds the variance that comes from estimating the impact matrix to that from the
        // coefficients, element by element; the diagonal is then read below.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            c.values[i] += term.values[i];
    }
    DenseMatrix errors(n, n);
    const double T = var.observationCount;
    // Cell i is column i / n and row i % n, the stacking used by the Kronecker products. With n =
    // 2, i = 1 is column 0, row 1. Both parts are on the scale that T divides out.
    for (int i = 0; i < nn; ++i)
        errors(i / n, i % n) = std::sqrt(c(i, i) / T);
    storeDense(errors, target);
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
    // All work is done on a copy, so a cancelled dialog, a bad option or a failed computation
    // leaves the saved settings as they were.
    auto work = std::make_unique<ImpRsp>(*impulseSettings);
    work->owner = this;
    // Impulse responses and decompositions share one saved record, so the mode must be set for
    // each call and not taken from the last one.
    work->mode = mode;
    if (work->parseOptions(arguments, options) == 0 || errorPending())
        return nullptr;
    viewObject *view = work->computeTable();
    if (!view || errorPending())
        return nullptr;
    // Saved only after a view was made, so the next call starts from settings that worked.
    impulseSettings = std::move(work);
    syncSettingsFromSubObjects();
    return view;
}

// A rough size of the job, used to decide whether and how often to show progress. It grows with
// n^2, the coefficients per equation and the periods, and for simulations with the repetitions.
// For n = 3, 7 coefficients, 10 periods and 100 repetitions: 630 * 10 / 1800 gives 3.
int VAR::impulseWorkEstimate() const
{
    if (!impulseSettings)
        return 0;
    const ImpRsp &settings = *impulseSettings;
    // Widened before multiplying so that large systems do not overflow an int; the result is
    // capped before it is narrowed again.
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
