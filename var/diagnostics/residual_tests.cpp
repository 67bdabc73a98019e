// residual_tests.cpp: the residual test views of a VAR or VEC: CORREL (the residual
// cross-correlations as a table by lag or by variable, or as a correlogram graph), QSTATS (the
// portmanteau tests), ARLM (the LM tests of each lag), JBERA (normality of orthogonalized
// residuals) and WHITE (heteroskedasticity), their options, dialogs, saved matrices and tables,
// and the residual group they build.
#include "var/diagnostics/residual_tests.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "output/dense_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series_list.h"
#include "var/diagnostics/multivariate_diagnostics.h"
#include "var/svar/svar_results.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// These ids tie the controls laid out by multCorrelTemplate to the record fields that
// MultCorrelDialog::exchange transfers. A number changed in only one of the two places would leave
// a control without its field, so both use these names.
enum MultCorrelControl : int {
    graphRadio = 3500,
    byLagRadio = 3501,
    byVariableRadio = 3502,
    lagsEdit = 340,
};
// The size counts a terminator, so five characters can be typed. That is enough for 32767, the
// largest count makeCorrelogramView accepts; a larger five-digit entry such as 40000 still fits
// the edit and is refused there.
constexpr int multCorrelLagsSize = 6; // characters + 1

// The ids play the same part for multJBeraTemplate and MultJBeraDialog, and structuralRadio is
// also looked up in SetupWindow to disable that one choice.
enum MultJBeraControl : int {
    choleskyRadio = 3401,
    correlationRadio = 3402,
    covarianceRadio = 3403,
    structuralRadio = 3404,
};

// Cell flags and number formats of the tables.
constexpr int tableCentred = 4;
constexpr int tableLeft = 0;
// This has the same number as tableCentred but goes to setRowFlags, where it applies to a whole
// row, while tableCentred is a cell flag for the text setters. Keep the two names apart even
// though the values agree.
constexpr int tableDoubleRule = 4;
constexpr double residualBestFit = -9;
constexpr double residualProbabilityFormat = 6.4;

// The correlogram's lags are kept in a 16-bit field of the VAR's record.
constexpr long long largestCorrelogramLags = 32767;

// An option's lag count, held within an int.
long long lagsOfOption(const vstring &option)
{
    // The lower bound is -INT_MAX and not INT_MIN so that the absolute value taken later still
    // fits an int. For example, -3000000000 becomes -2147483647, whose absolute value is INT_MAX;
    // INT_MIN has no positive counterpart in an int.
    const std::int64_t value = toLong(option.view());
    return std::clamp<std::int64_t>(value, -INT_MAX, INT_MAX);
}

// The save name of a "SAVE=" or "NAME=" option into name; false for any other option.
bool readResidualSaveName(const vstring &option, vstring &name)
{
    // An option without an equals sign cannot carry a name, so it is turned away before it is
    // split. On a false return the name is left as it was; the views discard the result, which
    // means an option they do not know is passed over silently, and of several save names the last
    // one wins.
    if (option.view().find('=') == std::string_view::npos)
        return false;
    const vstring key = option.textBeforeEquals();
    if (key != "SAVE" && key != "NAME")
        return false;
    name = option.textAfterEquals();
    return true;
}

// Error 8 when an object of the workfile holds the save name.
bool residualSaveNameIsFree(const vstring &name)
{
    // An empty name means that no matrix was asked for, so there is nothing to clash with. The
    // views make this test before they construct a VARhandler, so a name already in use stops the
    // command before any residuals are computed.
    if (name.isEmpty())
        return true;
    const workfile *wf = currentWorkfile();
    if (wf && wf->findObject(name, 0, false)) {
        setErrorWithText(errAlreadyExists, name, vstring());
        return false;
    }
    return true;
}

std::string lowerCaseName(std::string_view text)
{
    std::string lowered(text);
    // The cast to unsigned char is needed because tolower has undefined behaviour for a negative
    // char, which a byte above 127 can be where char is signed.
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// A copy of the result matrix named by the save name, with the remark of the
// command; shown outside programs. False with the naming error pending.
bool saveResidualResult(const VAR &var, const Matrix &result, const vstring &name,
                        const std::string &commandText)
{
    // Without a save name this reports success and does nothing, so the table builders can call it
    // unconditionally. An error already pending counts as failure in either case, and nothing is
    // stored then.
    if (name.isEmpty() || errorPending())
        return !errorPending();
    // The values are copied instead of handing over the matrix itself because the caller goes on
    // reading its result to fill the table. Matrix takes columns before rows, both in the
    // constructor and in elementAddress.
    auto copy = std::make_unique<Matrix>(result.columnCount(), result.rowCount());
    for (int col = 0; col < result.columnCount(); ++col)
        for (int row = 0; row < result.rowCount(); ++row)
            *copy->elementAddress(col, row) = *result.elementAddress(col, row);
    if (errorPending() || !copy->rename(name, true, true) || errorPending())
        return false;              // the copy goes with its owner here
    Matrix *kept = copy.release(); // the workfile holds it by its name
    // The remark joins the lower-case name of the VAR to the command text. For a VAR named VAR01
    // and four portmanteau lags it reads "Created by var01.qstats(4)".
    kept->appendRemark(vstring(
        std::string_view("Created by " + lowerCaseName(var.nameText().view()) + commandText)));
    if (!programState().programRunning)
        (void)kept->show(nullptr, 0);
    return true;
}

// The endogenous names of the VAR, one per equation.
std::vector<vstring> equationNames(const VAR &var)
{
    // The order of the tokens is the order of the equations, so a name's index here is also its
    // index in the residual group and in the result matrices. An empty token marks the end of the
    // text.
    std::vector<vstring> names;
    command scan(static_cast<const vstring &>(var.endogenousText));
    for (vstring name = scan.nextToken(); !name.isEmpty(); name = scan.nextToken())
        names.push_back(name);
    return names;
}

// The name at a lag: the bare name at lag 0, else the name and "(-h)".
vstring laggedNameText(const vstring &name, int lag)
{
    // A lag of 2 on GDP gives "GDP(-2)". Lag 0 stays bare so that the contemporaneous row carries
    // the plain variable name.
    if (lag == 0)
        return name;
    return vstring(std::string_view(std::string(name.view()) + "(-" + std::to_string(lag) + ")"));
}

// "VEC " or "VAR " and the rest of a title.
vstring residualTestTitle(const VAR &var, const char *rest)
{
    return vstring(std::string_view(std::string(var.kind == 1 ? "VEC " : "VAR ") + rest));
}

// The engine's inputs for one view: the worker's data, the residual group and the engine.
struct ResidualViewWork {
    // The group is declared before the engine because the engine is constructed from it. Members
    // are destroyed in reverse order, so the engine goes first and the group is still alive while
    // it does.
    series_list residuals{varMaxEndogenous};
    std::unique_ptr<multivariateDiagnostics> engine;
};

// The order matters: makeResidualGroup fails when the handler has no estimation sample, and only
// after it has succeeded may the sample be dereferenced for the engine. A false return comes with
// an error pending, which lets the callers simply return null.
bool startResidualWork(VARhandler &handler, ResidualViewWork &work)
{
    if (!makeResidualGroup(handler, work.residuals))
        return false;
    work.engine =
        std::make_unique<multivariateDiagnostics>(work.residuals, *handler.estimationSample);
    return !errorPending();
}

// The template's name is the one MultCorrelDialog hands to its base class, so the two strings have
// to stay equal. The OK button's id of 1 is the answer that runMultCorrelDialog takes as
// acceptance.
platform::DialogTemplate multCorrelTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"MultCorrelogram", "Correlogram Specification", {200, 110}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Display", {6, 4, 120, 14}},
        {ControlKind::radio, graphRadio, "&Graph", {12, 16, 116, 26}},
        {ControlKind::radio, byLagRadio, "&Tabulate by Lag", {12, 28, 116, 38}},
        {ControlKind::radio, byVariableRadio, "Tabulate by &Variable", {12, 40, 116, 50}},
        {ControlKind::staticText, -1, "&Lags to include:", {6, 66, 80, 76}},
        {ControlKind::edit, lagsEdit, "", {84, 64, 120, 76}},
        {ControlKind::defaultButton, 1, "OK", {134, 8, 190, 22}},
        {ControlKind::pushButton, 2, "Cancel", {134, 28, 190, 42}}};
    return form;
}

// The dialog keeps a reference to the record and not a copy, so the record must outlive it.
// runMultCorrelDialog declares its working record before the dialog for that reason.
class MultCorrelDialog final : public platform::Dialog {
public:
    explicit MultCorrelDialog(MultCorrelRecord &record)
        : Dialog(nullptr, "MultCorrelogram"), record_(record)
    {
    }

protected:
    // Each radio button has its own field in the record, where a nonzero value means chosen. The
    // lag count travels as text and is turned into a number only in makeCorrelogramView.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(graphRadio, record_.graph);
        transfer.radio(byLagRadio, record_.byLag);
        transfer.radio(byVariableRadio, record_.byVariable);
        transfer.edit(lagsEdit, record_.lags, multCorrelLagsSize);
    }

private:
    MultCorrelRecord &record_;
};

platform::DialogTemplate multJBeraTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"MultJBera", "Multivariate Normality Tests", {240, 110}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Orthogonalization Method:", {6, 4, 170, 14}},
        {ControlKind::radio,
         choleskyRadio,
         "Cholesky of covariance (&Lutkepohl)",
         {12, 18, 166, 30}},
        {ControlKind::radio,
         correlationRadio,
         "Square root of correlation (&Doornik-Hansen)",
         {12, 36, 166, 48}},
        {ControlKind::radio,
         covarianceRadio,
         "Square root of covariance (&Urzua)",
         {12, 54, 166, 66}},
        {ControlKind::radio, structuralRadio, "&Structural factorization", {12, 72, 166, 84}},
        {ControlKind::defaultButton, 1, "OK", {178, 8, 234, 22}},
        {ControlKind::pushButton, 2, "Cancel", {178, 28, 234, 42}}};
    return form;
}

// Whether structural estimates exist is settled once, in the constructor, and used when the window
// is set up. As in the correlogram dialog, the record is held by reference and has to outlive the
// object.
class MultJBeraDialog final : public platform::Dialog {
public:
    MultJBeraDialog(MultJBeraRecord &record, const VAR &var)
        : Dialog(nullptr, "MultJBera"), record_(record), structural_(hasStructuralFactor(var))
    {
    }

protected:
    bool SetupWindow() override
    {
        // The base class sets the window up first, since the radio button has to exist before it
        // can be looked up and disabled. If that fails, the failure is passed on and no control is
        // touched.
        if (!Dialog::SetupWindow())
            return false;
        // Disabling the button does not alter the record, so a structural choice kept from earlier
        // can still come back from the dialog. makeNormalityTable deals with that afterwards by
        // falling back to Cholesky.
        if (!structural_)
            if (platform::Window *radio = control(structuralRadio))
                radio->enableWindow(false);
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(choleskyRadio, record_.cholesky);
        transfer.radio(correlationRadio, record_.correlation);
        transfer.radio(covarianceRadio, record_.covariance);
        transfer.radio(structuralRadio, record_.structural);
    }

private:
    MultJBeraRecord &record_;
    bool structural_; // the VAR has an estimated A and B
};

// Common steps of every view before its worker: error 635 when not estimated.
bool checkResidualTestEstimated(const VAR &var)
{
    // An error that is already pending is left in place instead of being replaced by the one about
    // missing estimates, so the first cause is what gets reported.
    if (errorPending())
        return false;
    if (var.estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return false;
    }
    return true;
}

} // namespace

// Turns the handler's separate residual series into one group, with a member per equation in the
// handler's order. The group must arrive empty: members are filled from index 0, so anything
// already in it would be addressed instead of the newly appended series.
bool makeResidualGroup(VARhandler &handler, series_list &group)
{
    if (errorPending())
        return false;
    std::vector<std::unique_ptr<series>> made = handler.makeResidualSeries();
    if (errorPending())
        return false;
    // Later steps dereference the sample and size their matrices by the number of residual series,
    // so a missing sample or an empty list ends here with the same error as a VAR that is not
    // estimated.
    if (made.empty() || !handler.estimationSample) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return false;
    }
    // The members have to be appended before their columns are fetched, as memberColumn(j) refers
    // to a series that must already be in the group. The error test in between keeps the loop from
    // running on a group that could not be extended.
    group.appendEmptySeries(static_cast<int>(made.size()));
    if (errorPending())
        return false;
    const sample &smpl = *handler.estimationSample;
    for (int j = 0; j < static_cast<int>(made.size()); ++j) {
        const var_list::MemberColumn column = group.memberColumn(j);
        const series &from = *made[static_cast<std::size_t>(j)];
        // Only observations inside the sample are copied, at the same index t in both series. The
        // sample may have gaps between its first and last observation, hence the isIncluded test,
        // and a sample with nothing included skips the loop. Observations outside keep whatever
        // appendEmptySeries gave them.
        for (int t = smpl.first(); t <= smpl.last() && smpl.included() > 0; ++t)
            if (smpl.isIncluded(t))
                if (double *value = column.at(t))
                    *value = from.storage()[t];
    }
    return true;
}

std::unique_ptr<DenseTable> residualCorrelationTable(VAR &var, VARhandler &handler, int lags,
                                                     int order, const vstring &saveName)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    const bool byVariable = order == correlogramByVariable;
    // Each lag from 0 to lags contributes k rows of k correlations, which is why there is one more
    // block than there are lags. With three variables and four lags the matrix has 3 columns and
    // 15 rows.
    Matrix result(k, k * (lags + 1));
    work.engine->crossCorrelationMatrix(result, lags, byVariable, true);
    const std::string commandText =
        ".correl(" + std::to_string(lags) + (byVariable ? ",V)" : ",L)");
    // The matrix is stored before the table is built, so a failed save gives no table. The error
    // test comes first and keeps a result that the engine could not complete out of the workfile.
    if (errorPending() || !saveResidualResult(var, result, saveName, commandText))
        return nullptr;

    const sample &smpl = *handler.estimationSample;
    const std::vector<vstring> names = equationNames(var);
    // The residual count and the names come from different sources, the group and the endogenous
    // text. An index past the end of the names gives an empty label instead of reading outside the
    // vector.
    const auto nameOf = [&names](int i) {
        return i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : vstring();
    };
    // Laid out by lag, each of the lags + 1 blocks takes k rows and a rule, which accounts for the
    // product. The extra 20 rows leave space for the titles, the sample header, the column names
    // and the closing lines; the ones left over are hidden at the end.
    auto table = std::make_unique<DenseTable>(k + 1, (lags + 1) * (k + 1) + 20, 150, false);
    int row = 0;
    table->setCStringWithFlags(0, row++, "VAR Residual Cross-Correlations", tableLeft);
    table->setCStringWithFlags(0, row++, byVariable ? "Ordered by: variables" : "Ordered by: lags",
                               tableLeft);
    table->writeStandardHeader(&smpl, row, true);
    for (int i = 0; i < k; ++i)
        table->setTextWithFlags(i + 1, row, nameOf(i), tableCentred);
    ++row;
    table->setRowFlags(row++, tableDoubleRule);
    const auto writeRow = [&](int variable, int lag) {
        table->setTextWithFlags(0, row, laggedNameText(nameOf(variable), lag), tableCentred);
        // The row has to follow the order in which crossCorrelationMatrix filled the matrix under
        // the same flag. With two variables and four lags, variable 1 at lag 2 sits in row 5 * 1 +
        // 2 = 7 when ordered by variable, and in row 2 * 2 + 1 = 5 when ordered by lag.
        const int source = byVariable ? (lags + 1) * variable + lag : k * lag + variable;
        for (int i = 0; i < k; ++i)
            table->setNumber(i + 1, row, *result.elementAddress(i, source), residualBestFit);
        ++row;
    };
    // Both branches print the same rows and differ in which loop is outside. The outer loop
    // decides where the rules fall: after the lags of one variable, or after the variables of one
    // lag.
    if (byVariable) {
        for (int j = 0; j < k; ++j) {
            for (int h = 0; h <= lags; ++h)
                writeRow(j, h);
            table->setRowFlags(row++, tableDoubleRule);
        }
    } else {
        for (int h = 0; h <= lags; ++h) {
            for (int j = 0; j < k; ++j)
                writeRow(j, h);
            table->setRowFlags(row++, tableDoubleRule);
        }
    }
    // The standard error is one over the square root of the number of included observations, so
    // 100 observations give 0.1. It applies to positive lags only, so a table of lag 0 alone
    // leaves the line out.
    if (lags >= 1) {
        const double error = 1.0 / std::sqrt(static_cast<double>(smpl.included()));
        table->setTextWithFlags(
            0, row++,
            vstring(std::string_view("Asymptotic standard error (lag>0): " +
                                     std::string(formatNumberInField(error, -9).view()))),
            tableLeft);
    }
    ++row;
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

std::unique_ptr<viewObject> residualCorrelationGraph(VAR &var, VARhandler &handler, int lags)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    // There is a column for each ordered pair of variables and a row for each lag. Unlike the
    // table's matrix this one has lags rows and not lags + 1, so lag 0 has no place in the graph.
    Matrix pairs(k * k, lags);
    work.engine->crossCorrelationsByPair(pairs, lags, true);
    if (errorPending())
        return nullptr;
    // The engine builds the graph from the pair matrix and labels it from the endogenous text. The
    // work struct is destroyed on return, after the graph has been made.
    return work.engine->correlogramGraph(pairs, var.endogenousText);
}

std::unique_ptr<DenseTable> portmanteauTable(VAR &var, VARhandler &handler, int lags,
                                             const vstring &saveName)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    const int p = var.maxLag;
    // Column 0 receives the Q statistics and column 1 the adjusted ones; row h - 1 belongs to lag
    // h. This is also the layout of the saved matrix, which holds no probabilities and no degrees
    // of freedom.
    Matrix result(2, lags);
    work.engine->portmanteau(result);
    if (errorPending() ||
        !saveResidualResult(var, result, saveName, ".qstats(" + std::to_string(lags) + ")"))
        return nullptr;

    auto table = std::make_unique<DenseTable>(6, lags + 50, 80, false);
    table->setColumnWidth(1, 120);
    table->setColumnWidth(3, 120);
    int row = 0;
    table->setTextWithFlags(
        0, row++, residualTestTitle(var, "Residual Portmanteau Tests for Autocorrelations"),
        tableLeft);
    table->setCStringWithFlags(0, row++, "H0: no residual autocorrelations up to lag h", tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    const char *headings[] = {"Lags", "Q-Stat", "Prob.", "Adj Q-Stat", "Prob.", "df"};
    for (int col = 0; col < 6; ++col)
        table->setCStringWithFlags(col, row, headings[col], tableCentred);
    ++row;
    table->setRowFlags(row++, tableDoubleRule);
    // The row is advanced in the loop header, so the continue taken for short lags still moves on
    // to the next table row.
    for (int h = 1; h <= lags; ++h, ++row) {
        const double q = *result.elementAddress(0, h - 1);
        const double adjusted = *result.elementAddress(1, h - 1);
        table->setTextWithFlags(0, row, formatInt(h), tableCentred);
        table->setNumber(1, row, q, residualBestFit);
        table->setNumber(3, row, adjusted, residualBestFit);
        // Up to the lag order p the degrees of freedom k * k * (h - p) would be zero or negative,
        // so no chi-square probability exists. The two statistics are still shown, and the other
        // three columns get the mark that the footnote explains.
        if (h <= p) {
            for (int col : {2, 4, 5})
                table->setCStringWithFlags(col, row, "NA*", tableCentred);
            continue;
        }
        // Every coefficient matrix of the VAR costs k * k degrees of freedom, hence h - p and not
        // h. Three variables, two lags and h = 4 give 9 * 2 = 18. The cast comes before the first
        // multiplication so that the product is formed in 64 bits.
        const long long df = static_cast<long long>(k) * k * (h - p);
        table->setNumber(2, row, chiSquareProbability(q, static_cast<double>(df)),
                         residualProbabilityFormat);
        table->setNumber(4, row, chiSquareProbability(adjusted, static_cast<double>(df)),
                         residualProbabilityFormat);
        table->setTextWithFlags(5, row, vstring(std::string_view(std::to_string(df))),
                                tableCentred);
    }
    table->setRowFlags(row++, tableDoubleRule);
    table->setCStringWithFlags(
        0, row++, "*The test is valid only for lags larger than the VAR lag order.", tableLeft);
    table->setCStringWithFlags(
        0, row++, "df is degrees of freedom for (approximate) chi-square distribution", tableLeft);
    ++row;
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

std::unique_ptr<DenseTable> serialCorrelationLMTable(VAR &var, VARhandler &handler, int lags,
                                                     const vstring &saveName)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    Matrix result(1, lags);
    // The LM tests need the VAR's own regressors besides the residuals, because the auxiliary
    // regressions contain both. The engine leaves the statistic of lag h in row h - 1 of the
    // single column.
    work.engine->serialCorrelationLM(handler.regressors, lags, result);
    if (errorPending() ||
        !saveResidualResult(var, result, saveName, ".lmstats(" + std::to_string(lags) + ")"))
        return nullptr;

    auto table = std::make_unique<DenseTable>(3, lags + 50, 120, false);
    table->setColumnWidth(0, 80);
    int row = 0;
    table->setTextWithFlags(
        0, row++, residualTestTitle(var, "Residual Serial Correlation LM Tests"), tableLeft);
    table->setCStringWithFlags(0, row++, "H0: no serial correlation at lag order h", tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    const char *headings[] = {"Lags", "LM-Stat", "Prob"};
    for (int col = 0; col < 3; ++col)
        table->setCStringWithFlags(col, row, headings[col], tableCentred);
    ++row;
    table->setRowFlags(row++, tableDoubleRule);
    // Each row tests one lag by itself, so the degrees of freedom stay at k * k whatever h is;
    // with three variables they are 9. That is why they appear once below the table and not in a
    // column, unlike in the portmanteau table.
    const double df = static_cast<double>(k) * k;
    for (int h = 1; h <= lags; ++h, ++row) {
        const double lm = *result.elementAddress(0, h - 1);
        table->setTextWithFlags(0, row, formatInt(h), tableCentred);
        table->setNumber(1, row, lm, residualBestFit);
        // A statistic that could not be computed is NA, and its probability is then set to NA
        // directly so that the marker value is not treated as a number by the chi-square function.
        table->setNumber(2, row, isNA(lm) ? naValue : chiSquareProbability(lm, df),
                         residualProbabilityFormat);
    }
    table->setRowFlags(row++, tableDoubleRule);
    table->setTextWithFlags(
        0, row++,
        vstring(std::string_view("Probs from chi-square with " + std::to_string(k * k) + " df.")),
        tableLeft);
    ++row;
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

namespace {

// The title and remark texts of the normality view's settings.
const char *normalityTitleText(int setting)
{
    // The default branch serves the Cholesky setting and also any value not listed. normalityTable
    // and normalityFactorToDialog fall back in the same way, so the title agrees with the
    // calculation even for an unexpected setting.
    switch (setting) {
    case normalityCovarianceRoot:
        return "Residual Covariance (Urzua)";
    case normalityCorrelationRoot:
        return "Residual Correlation (Doornik-Hansen)";
    case normalityStructuralFactor:
        return "Estimated from Structural VAR";
    default:
        return "Cholesky (Lutkepohl)";
    }
}

const char *normalityRemarkText(int setting)
{
    // The words are the lower-case forms of the values that makeNormalityTable accepts for its
    // FACTOR option, so the remark on a saved matrix records which factorization produced it. A
    // new setting needs an entry here and in that parser.
    switch (setting) {
    case normalityCovarianceRoot:
        return "(factor=cov)";
    case normalityCorrelationRoot:
        return "(factor=cor)";
    case normalityStructuralFactor:
        return "(factor=svar)";
    default:
        return "(factor=chol)";
    }
}

// A^-1 B of the VAR's structural results into factor; false with the error pending.
bool structuralImpactMatrix(const VAR &var, Matrix &factor)
{
    // The three pointers are followed without a test, so the caller must have made sure of
    // hasStructuralFactor. makeNormalityTable does this by replacing the structural setting when
    // the estimates are absent.
    const SVARresults &results = *var.structuralResults;
    const Matrix &a = *results.estimatedA;
    const Matrix &b = *results.estimatedB;
    // The inversion works in place, so it is done on a copy and the estimated A in the VAR's
    // results stays unchanged. A singular matrix has no inverse, and the error test that follows
    // must come before the product is formed.
    Matrix inverse(a);
    inverse.invertInPlace();
    if (errorPending())
        return false;
    const int n = a.rowCount();
    factor.resize(b.columnCount(), n, 0.0, false);
    if (errorPending())
        return false;
    // This is an ordinary matrix product, with elements addressed by column first. For A with rows
    // (1, 0) and (0.5, 1) and B with 2 and 1 on its diagonal, the inverse has rows (1, 0) and
    // (-0.5, 1), and the factor becomes (2, 0) and (-1, 1).
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < b.columnCount(); ++col) {
            double sum = 0.0;
            for (int h = 0; h < inverse.columnCount(); ++h)
                sum += *inverse.elementAddress(h, row) * *b.elementAddress(col, h);
            *factor.elementAddress(col, row) = sum;
        }
    return true;
}

// One block of the normality table: header, one row per component, the
// joint row. Columns (value, statistic) of the result; df of the components.
void writeNormalityBlock(DenseTable &table, int &row, const Matrix &result, int k,
                         const char *heading, int valueColumn, int statisticColumn)
{
    // The row counter is a reference shared with the caller. It comes in at the heading and is
    // left one line past a blank row, so the next block can start right there without knowing how
    // long this one was.
    const char *headings[] = {"Component", heading, "Chi-sq", "df", "Prob."};
    for (int col = 0; col < 5; ++col)
        table.setCStringWithFlags(col, row, headings[col], tableCentred);
    ++row;
    table.setRowFlags(row++, tableDoubleRule);
    for (int i = 0; i < k; ++i, ++row) {
        const double statistic = *result.elementAddress(statisticColumn, i);
        table.setTextWithFlags(0, row, formatInt(i + 1), tableCentred);
        table.setNumber(1, row, *result.elementAddress(valueColumn, i), residualBestFit);
        table.setNumber(2, row, statistic, residualBestFit);
        table.setCStringWithFlags(3, row, "1", tableCentred);
        table.setNumber(4, row, chiSquareProbability(statistic, 1.0), residualProbabilityFormat);
    }
    table.setRowFlags(row++, tableDoubleRule);
    // Row k, just after the k components, holds the joint statistic. Its degrees of freedom are k
    // because each component contributes one. The value column has no joint figure to show, so
    // that cell stays empty.
    const double joint = *result.elementAddress(statisticColumn, k);
    table.setCStringWithFlags(0, row, "Joint", tableCentred);
    table.setNumber(2, row, joint, residualBestFit);
    table.setTextWithFlags(3, row, formatInt(k), tableCentred);
    table.setNumber(4, row, chiSquareProbability(joint, k), residualProbabilityFormat);
    ++row;
    table.setRowFlags(row++, tableDoubleRule);
    ++row;
}

// The Jarque-Bera block: components with 2 df, the joint statistic with its df.
void writeJarqueBeraBlock(DenseTable &table, int &row, const Matrix &result, int k, int setting)
{
    const char *headings[] = {"Component", "Jarque-Bera", "df", "Prob."};
    for (int col = 0; col < 4; ++col)
        table.setCStringWithFlags(col, row, headings[col], tableCentred);
    ++row;
    // The rules run over columns 0 to 3 because this block is one column narrower than the two
    // before it, and a rule across the whole row would extend past its last heading.
    table.drawRule(row++, 0, 3);
    for (int i = 0; i < k; ++i, ++row) {
        // A component's statistic is the sum of its skewness and kurtosis chi-square statistics,
        // in columns 1 and 3, each with one degree of freedom. With 1.2 and 0.8 it is 2.0 with 2
        // degrees of freedom. The sum is formed here, so a saved matrix holds only its two parts.
        const double jb = *result.elementAddress(1, i) + *result.elementAddress(3, i);
        table.setTextWithFlags(0, row, formatInt(i + 1), tableCentred);
        table.setNumber(1, row, jb, residualBestFit);
        table.setCStringWithFlags(2, row, "2", tableCentred);
        table.setNumber(3, row, chiSquareProbability(jb, 2.0), residualProbabilityFormat);
    }
    table.drawRule(row++, 0, 3);
    double joint = *result.elementAddress(1, k) + *result.elementAddress(3, k);
    long long df = 2LL * k;
    // With the covariance root the joint statistic is not the sum of the two parts. It is read
    // from column 0 of the joint row, a cell the skewness block does not print, and has its own
    // degrees of freedom: for k = 2, 2 * 3 * 4 * 9 / 24 = 9, and for k = 3, 25. Dividing last
    // keeps the integer result exact.
    if (setting == normalityCovarianceRoot) {
        joint = *result.elementAddress(0, k);
        df = static_cast<long long>(k) * (k + 1) * (k + 2) * (k + 7) / 24;
    }
    table.setCStringWithFlags(0, row, "Joint", tableCentred);
    table.setNumber(1, row, joint, residualBestFit);
    table.setTextWithFlags(2, row, vstring(std::string_view(std::to_string(df))), tableCentred);
    table.setNumber(3, row, chiSquareProbability(joint, static_cast<double>(df)),
                    residualProbabilityFormat);
    ++row;
    table.drawRule(row++, 0, 3);
    ++row;
}

} // namespace

std::unique_ptr<DenseTable> normalityTable(VAR &var, VARhandler &handler, const vstring &saveName)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    const int m = handler.regressors.count();
    const int setting = var.normalityFactorization;
    // The columns are skewness, its statistic, kurtosis and its statistic. There is one row per
    // component and a last row for the joint figures; the block writers below rely on this layout.
    Matrix result(4, k + 1);
    // The three branches fill the same matrix. When the structural factor cannot be formed the
    // engine is not called, and the pending error ends the function at the test after the
    // branches, before anything is saved.
    if (setting == normalityStructuralFactor) {
        Matrix factor;
        if (structuralImpactMatrix(var, factor))
            work.engine->normalityCholesky(result, m, &factor);
    } else if (setting == normalityCorrelationRoot || setting == normalityCovarianceRoot) {
        work.engine->normalitySquareRoot(result, m, setting == normalityCovarianceRoot);
    } else {
        work.engine->normalityCholesky(result, m, nullptr);
    }
    if (errorPending() || !saveResidualResult(var, result, saveName,
                                              std::string(".jbera") + normalityRemarkText(setting)))
        return nullptr;

    // Each of the three blocks takes k + 6 rows: a heading, a rule, the components, a rule, the
    // joint row, a rule and a blank. The 50 beyond that are for the titles and the sample header.
    auto table = std::make_unique<DenseTable>(5, 3 * (k + 6) + 50, 120, false);
    int row = 0;
    table->setTextWithFlags(0, row++, residualTestTitle(var, "Residual Normality Tests"),
                            tableLeft);
    table->setTextWithFlags(
        0, row++,
        vstring(std::string_view(std::string("Orthogonalization: ") + normalityTitleText(setting))),
        tableLeft);
    table->setCStringWithFlags(0, row++, "H0: residuals are multivariate normal", tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    ++row;
    writeNormalityBlock(*table, row, result, k, "Skewness", 0, 1);
    writeNormalityBlock(*table, row, result, k, "Kurtosis", 2, 3);
    // The setting is passed only to this block, since it is the one whose joint statistic and
    // degrees of freedom depend on the factorization.
    writeJarqueBeraBlock(*table, row, result, k, setting);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

std::unique_ptr<DenseTable> whiteTable(VAR &var, VARhandler &handler, const vstring &saveName,
                                       bool cross)
{
    ResidualViewWork work;
    if (!startResidualWork(handler, work))
        return nullptr;
    const int k = work.residuals.count();
    // The residuals are tested by their squares and cross products, and a product is the same in
    // either order, so k variables have k * (k + 1) / 2 of them. Three variables give 6: three
    // squares and three cross products.
    const int g = k * (k + 1) / 2;
    // The first g rows hold the individual regressions and row g the joint test. The five columns
    // mean different things in the two parts: in row g they hold the joint statistic, its degrees
    // of freedom, the two of the F test and those of the individual chi-square test.
    Matrix result(5, g + 1);
    vstring names;
    work.engine->whiteTest(handler.regressors, result, names, cross);
    if (errorPending() || !saveResidualResult(var, result, saveName, ".white"))
        return nullptr;

    // The degrees of freedom are stored as doubles because they share the matrix with the
    // statistics. They are whole counts, so they are converted to integers before being printed.
    const auto jointCell = [&result, g](int col) {
        return static_cast<long long>(*result.elementAddress(col, g));
    };
    const auto integerText = [](long long value) {
        return vstring(std::string_view(std::to_string(value)));
    };
    auto table = std::make_unique<DenseTable>(6, g + 21, 120, false);
    table->setColumnWidth(0, 120);
    int row = 0;
    table->setTextWithFlags(
        0, row++,
        residualTestTitle(var, cross ? "Residual Heteroskedasticity Tests: Includes Cross Terms"
                                     : "Residual Heteroskedasticity Tests: No Cross Terms (only "
                                       "levels and squares)"),
        tableLeft);
    table->writeStandardHeader(handler.estimationSample.get(), row, true);
    ++row;
    table->setCStringWithFlags(0, row++, "   Joint test:", tableLeft);
    table->drawRule(row++, 0, 2);
    const char *jointHeadings[] = {"Chi-sq", "df", "Prob."};
    for (int col = 0; col < 3; ++col)
        table->setCStringWithFlags(col, row, jointHeadings[col], tableCentred);
    ++row;
    table->drawRule(row++, 0, 2);
    const double joint = *result.elementAddress(0, g);
    table->setNumber(0, row, joint, residualBestFit);
    table->setTextWithFlags(1, row, integerText(jointCell(1)), tableCentred);
    // The joint statistic may be NA, and then its probability is shown as NA as well instead of
    // being computed. The degrees of freedom are printed either way.
    table->setNumber(2, row,
                     isNA(joint) ? naValue
                                 : chiSquareProbability(joint, static_cast<double>(jointCell(1))),
                     residualProbabilityFormat);
    ++row;
    table->drawRule(row++, 0, 2);
    ++row;
    table->setCStringWithFlags(0, row++, "   Individual components:", tableLeft);
    table->setRowFlags(row++, tableDoubleRule);
    // The degrees of freedom stand in the headings because they are the same for the individual
    // regressions. With 4 and 95 for the F test and 4 for the chi-square test, the headings read
    // "F(4,95)" and "Chi-sq(4)".
    const std::string d = std::to_string(jointCell(2));
    const std::string headings[] = {"Dependent",
                                    "R-squared",
                                    "F(" + d + "," + std::to_string(jointCell(3)) + ")",
                                    "Prob.",
                                    "Chi-sq(" + std::to_string(jointCell(4)) + ")",
                                    "Prob."};
    for (int col = 0; col < 6; ++col)
        table->setTextWithFlags(col, row, vstring(std::string_view(headings[col])), tableCentred);
    ++row;
    table->setRowFlags(row++, tableDoubleRule);
    // The engine returned the labels in one text, in the order of the result rows, so exactly one
    // token is taken per row. Skipping a row without taking its token would shift the labels after
    // it.
    command scan(names);
    for (int q = 0; q < g; ++q, ++row) {
        table->setTextWithFlags(0, row, scan.nextToken(), tableCentred);
        const int columns[] = {0, 1, 2, 3, 4};
        const double formats[] = {residualBestFit, residualBestFit, residualProbabilityFormat,
                                  residualBestFit, residualProbabilityFormat};
        // Column 0 of the table holds the label, so result column col goes to table column col +
        // 1. The probabilities were already computed by the engine here and are only formatted,
        // unlike in the other tables.
        for (int col : columns)
            table->setNumber(col + 1, row, *result.elementAddress(col, q), formats[col]);
    }
    table->setRowFlags(row++, tableDoubleRule);
    ++row;
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

void normalityFactorToDialog(const VAR &var, MultJBeraRecord &record)
{
    // The record is cleared first, so exactly one of the four fields is nonzero afterwards and one
    // radio button is chosen. A setting outside the known values selects Cholesky.
    record = MultJBeraRecord();
    switch (var.normalityFactorization) {
    case normalityCorrelationRoot:
        record.correlation = 1;
        break;
    case normalityCovarianceRoot:
        record.covariance = 1;
        break;
    case normalityStructuralFactor:
        record.structural = 1;
        break;
    default:
        record.cholesky = 1;
        break;
    }
}

void normalityFactorFromDialog(VAR &var, const MultJBeraRecord &record)
{
    // The fields are examined in a fixed order, so a record with two of them set still gives one
    // setting, and a record with none set gives Cholesky.
    var.normalityFactorization = record.correlation != 0  ? normalityCorrelationRoot
                                 : record.covariance != 0 ? normalityCovarianceRoot
                                 : record.structural != 0 ? normalityStructuralFactor
                                                          : normalityCholeskyFactor;
}

bool hasStructuralFactor(const VAR &var)
{
    // The tests run from the outside in, so the matrices are looked at only when the results
    // object exists. Both matrices are required because the factor is formed from A and B
    // together.
    return var.structuralResults && var.structuralResults->estimatedA &&
           var.structuralResults->estimatedB;
}

int runMultJBeraDialog(const VAR &var, MultJBeraRecord &record)
{
    // The dialog edits a copy, which replaces the caller's record only when the answer is 1. After
    // a cancel the caller still has what it passed in.
    return executeDialog([&record, &var]() -> int {
        MultJBeraRecord working = record;
        MultJBeraDialog dialog(working, var);
        const int answer = dialog.Execute();
        if (answer == 1)
            record = working;
        return answer;
    });
}

void correlogramOptionsToDialog(MultCorrelRecord &record, int display, int lags)
{
    // The reset leaves the other two radio fields at their defaults. A display value that is
    // neither of the two table layouts counts as the graph, the same rule that makeCorrelogramView
    // applies when it picks the output.
    record = MultCorrelRecord();
    if (display == correlogramByLag)
        record.byLag = 1;
    else if (display == correlogramByVariable)
        record.byVariable = 1;
    else
        record.graph = 1;
    record.lags = std::to_string(lags);
}

int runMultCorrelDialog(MultCorrelRecord &record)
{
    // The edit follows the pattern of the normality dialog: the changes stay in a working copy
    // until OK, so a cancelled dialog has no effect on the caller's record.
    return executeDialog([&record]() -> int {
        MultCorrelRecord working = record;
        MultCorrelDialog dialog(working);
        const int answer = dialog.Execute();
        if (answer == 1)
            record = working;
        return answer;
    });
}

void registerResidualTestDialogs()
{
    // Each template is registered with the name that the matching dialog class passes to its base.
    // A new dialog in this group needs its template registered here too.
    platform::registerDialogTemplate(multCorrelTemplate());
    platform::registerDialogTemplate(multJBeraTemplate());
}

// --- The views ---

viewObject *VAR::makeCorrelogramView(std::span<const vstring> options, int preset)
{
    if (!checkResidualTestEstimated(*this))
        return nullptr;
    // The preset is applied before the options are read, so an explicit BYLAG or BYVAR still
    // overrides it.
    if (preset == 1)
        correlogramLayout = correlogramGraph;
    bool lagsGiven = false;
    long long lags = correlogramLags;
    vstring saveName;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (isNumberText(option.view())) {
            // The count replaces the default taken from the VAR, and the flag records that it was
            // given. The flag is needed because a given count may equal the default, yet must
            // still keep the dialog away.
            lags = lagsOfOption(option);
            lagsGiven = true;
        } else if (option == "G" || option == "GRAPH") {
            correlogramLayout = correlogramGraph;
        } else if (option == "BYLAG") {
            correlogramLayout = correlogramByLag;
        } else if (option == "BYSER" || option == "BYVAR") {
            correlogramLayout = correlogramByVariable;
        } else {
            (void)readResidualSaveName(option, saveName);
        }
    }
    // Only a lag count suppresses the dialog. A layout option alone does not, but it has already
    // been stored in correlogramLayout and so preselects the radio button.
    if (!lagsGiven && shouldShowDialog()) {
        MultCorrelRecord record;
        correlogramOptionsToDialog(record, correlogramLayout, correlogramLags);
        if (runMultCorrelDialog(record) != 1 || errorPending())
            return nullptr;
        // Text that does not begin with a number gives 0 from atol, which means a table of lag 0
        // only. The clamp keeps the same range as lagsOfOption on platforms where long has 64
        // bits.
        lags = std::clamp<long long>(std::atol(record.lags.c_str()), -INT_MAX, INT_MAX);
        correlogramLayout = record.byLag != 0        ? correlogramByLag
                            : record.byVariable != 0 ? correlogramByVariable
                                                     : correlogramGraph;
    }
    // The sign is dropped, so -12 asks for 12 lags. This comes before the upper limit is tested,
    // so a large negative count cannot slip under it.
    lags = std::llabs(lags);
    // Beyond what the VAR's record keeps no lag adds anything: past T they are all zero.
    if (lags > largestCorrelogramLags) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    correlogramLags = static_cast<int>(lags);
    const bool graph =
        correlogramLayout != correlogramByLag && correlogramLayout != correlogramByVariable;
    // The graph gets at least two lags. The count is raised after correlogramLags has been stored,
    // so the VAR remembers the number that was asked for and a later table with 1 lag is not
    // turned into one with 2.
    if (graph && lags < 2)
        lags = 2;
    if (!residualSaveNameIsFree(saveName))
        return nullptr;
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    // Ownership leaves the smart pointer in both returns, so the caller receives an object it has
    // to take charge of. A null result means an error is pending or, earlier on, that the dialog
    // was cancelled.
    if (graph)
        return residualCorrelationGraph(*this, worker, static_cast<int>(lags)).release();
    return residualCorrelationTable(*this, worker, static_cast<int>(lags), correlogramLayout,
                                    saveName)
        .release();
}

viewObject *VAR::makePortmanteauTable(std::span<const vstring> options)
{
    if (!checkResidualTestEstimated(*this))
        return nullptr;
    bool lagsGiven = false;
    long long lags = portmanteauLags;
    vstring saveName;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (isNumberText(option.view())) {
            lags = lagsOfOption(option);
            lagsGiven = true;
        } else {
            (void)readResidualSaveName(option, saveName);
        }
    }
    portmanteauLags = static_cast<int>(lags);
    if (!lagsGiven && shouldShowDialog()) {
        // The proposal is at least maxLag + 1, the smallest count with a valid test. With a
        // remembered count of 2 and a lag order of 4 the dialog offers 5; a remembered 12 is
        // offered as it is.
        vstring text = formatInt(std::max(portmanteauLags, maxLag + 1));
        if (askForText("LagSpec", text, false, nullptr, true) != 1 || errorPending())
            return nullptr;
        lags = lagsOfOption(text);
        portmanteauLags = static_cast<int>(lags);
    }
    // A count up to the lag order would leave no row with a probability, and residuals cannot be
    // paired across as many periods as there are observations. With a lag order of 2 and 100
    // observations, 3 to 99 are accepted. Negative counts fail the first test, so no absolute
    // value is taken here.
    if (lags <= maxLag || lags >= observationCount) {
        setErrorCode(errPortmanteauLagOrder);
        return nullptr;
    }
    if (!residualSaveNameIsFree(saveName))
        return nullptr;
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    return portmanteauTable(*this, worker, static_cast<int>(lags), saveName).release();
}

viewObject *VAR::makeSerialCorrelationLMTable(std::span<const vstring> options)
{
    if (!checkResidualTestEstimated(*this))
        return nullptr;
    bool lagsGiven = false;
    long long lags = lmTestLags;
    vstring saveName;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (isNumberText(option.view())) {
            lags = lagsOfOption(option);
            lagsGiven = true;
        } else {
            (void)readResidualSaveName(option, saveName);
        }
    }
    lmTestLags = static_cast<int>(lags);
    if (!lagsGiven && shouldShowDialog()) {
        // The dialog offers one lag more than the VAR has, or the remembered count if that is
        // larger. This is only a proposal: unlike the portmanteau test, the LM test has no lower
        // limit tied to the lag order.
        vstring text = formatInt(std::max(lmTestLags, lagCount + 1));
        if (askForText("LagSpec", text, false, nullptr, true) != 1 || errorPending())
            return nullptr;
        lags = lagsOfOption(text);
        lmTestLags = static_cast<int>(lags);
    }
    // The absolute value first: a large negative count is refused as a large positive one.
    lags = std::llabs(lags);
    // The comparison is made on the 64-bit value, and the cast to int follows only after it has
    // passed, so the count handed to the table is below the number of observations.
    if (lags >= observationCount) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    if (!residualSaveNameIsFree(saveName))
        return nullptr;
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    return serialCorrelationLMTable(*this, worker, static_cast<int>(lags), saveName).release();
}

viewObject *VAR::makeNormalityTable(std::span<const vstring> options)
{
    if (!checkResidualTestEstimated(*this))
        return nullptr;
    bool factorGiven = false;
    vstring saveName;
    for (const vstring &option : options) {
        // This view takes only options of the form key=value, so anything without an equals sign
        // is skipped before it is split.
        if (option.view().find('=') == std::string_view::npos)
            continue;
        const vstring key = option.textBeforeEquals();
        if (key == "F" || key == "FACTOR") {
            // Any value keeps the dialog away; only the four known ones change the setting.
            factorGiven = true;
            const vstring value = option.textAfterEquals();
            if (value == "CHOL")
                normalityFactorization = normalityCholeskyFactor;
            else if (value == "COV")
                normalityFactorization = normalityCovarianceRoot;
            else if (value == "COR")
                normalityFactorization = normalityCorrelationRoot;
            else if (value == "SVAR")
                normalityFactorization = normalityStructuralFactor;
            continue;
        }
        (void)readResidualSaveName(option, saveName);
    }
    if (!factorGiven && shouldShowDialog()) {
        MultJBeraRecord record;
        normalityFactorToDialog(*this, record);
        if (runMultJBeraDialog(*this, record) != 1 || errorPending())
            return nullptr;
        normalityFactorFromDialog(*this, record);
    }
    // The structural choice needs structural estimates: without them, Cholesky.
    if (normalityFactorization == normalityStructuralFactor && !hasStructuralFactor(*this))
        normalityFactorization = normalityCholeskyFactor;
    if (!residualSaveNameIsFree(saveName))
        return nullptr;
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    return normalityTable(*this, worker, saveName).release();
}

viewObject *VAR::makeWhiteTable(std::span<const vstring> options, bool cross)
{
    if (!checkResidualTestEstimated(*this))
        return nullptr;
    vstring saveName;
    for (const vstring &option : options) {
        // The options can only switch the cross terms on. A caller that passes true gets them
        // whatever the options say, and no option turns them off.
        if (option == "C" || option == "CROSS")
            cross = true;
        else
            (void)readResidualSaveName(option, saveName);
    }
    if (!residualSaveNameIsFree(saveName))
        return nullptr;
    // The view has no lag count and no dialog, so once the save name is accepted the worker is
    // constructed directly. Its constructor reports failure through the pending error, which is
    // why the test follows at once.
    VARhandler worker(*this);
    if (errorPending())
        return nullptr;
    return whiteTable(*this, worker, saveName, cross).release();
}

} // namespace zolvin
