// var_views.cpp: the smaller views of a VAR: the representations text and the estimated
// equations as text (with values or with @COEF placeholders for the model link), the residual
// covariance and correlation tables, the endogenous group and MAKEENDOG, the regression
// standard error of one equation and the text form of a lag-pair list.
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/keyword.h"
#include "core/objects/view_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/simulation_coef.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "output/labeled_tables.h"
#include "output/series_view_builders.h"
#include "output/text_object.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/coint/johansen.h"
#include "var/svar/svar_results.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Initial buffer of the representation texts.
constexpr int representationCapacity = 5000;
// Room of the endogenous group.
constexpr int endogenousGroupRoom = 30;
constexpr const char *representationSeparator = "===============================";

// The comparison is case-sensitive and a shorter name simply fails it. Callers take the relation
// number from the characters after these seven.
bool isCointegrationTerm(const vstring &name)
{
    return name.view().substr(0, 7) == "CointEq";
}

// The trend letter and comma of EC( ... ) for a trend case.
const char *trendLetter(int trendCase)
{
    // The codes 3, 4, 0, 1, 2 give A to E in that order, and any unlisted code shares the letter
    // of code 0.
    switch (trendCase) {
    case 3:
        return "A,";
    case 4:
        return "B,";
    case 1:
        return "D,";
    case 2:
        return "E,";
    default:
        return "C,";
    }
}

// A name as it stands in an equation: in parentheses unless plain.
std::string termText(const vstring &name)
{
    // The parentheses are added to a copy, because the call changes the object it works on and the
    // caller's name must stay plain.
    vstring term = name;
    term.parenthesizeUnlessName();
    return std::string(term.view());
}

} // namespace

vstring formatLagIntervals(const command &lags)
{
    // A separate scanner is built from the text, so taking tokens leaves the caller's lag list
    // unread.
    command scan(static_cast<const vstring &>(lags));
    std::string text;
    vstring first = scan.nextToken();
    // A leading "0" decides alone, whatever follows it. An empty list does not count as "No lags"
    // and comes back as an empty text.
    if (first == "0")
        return vstring("No lags");
    while (!first.isEmpty()) {
        // Tokens are taken in pairs: "1 2 4 4" becomes "1 to 2, 4 to 4". The comma is put before a
        // pair once there is text, so none trails at the end.
        const vstring second = scan.nextToken();
        if (!text.empty())
            text += ", ";
        text += std::string(first.view()) + " to " + std::string(second.view());
        first = scan.nextToken();
    }
    return vstring(std::string_view(text));
}

vstring VAR::cointegratingRelationText(const vstring &term) const
{
    // The caller must have recognised the term with isCointegrationTerm, since the number is read
    // from position 7: "CointEq2" gives 2. A suffix without digits gives 0 and ends in the empty
    // relation below.
    const int relation = std::atoi(std::string(term.view().substr(7)).c_str());
    std::string text = "( ";
    // Missing vectors or a relation number outside 1 .. columnCount give "( )", so the equation
    // text still closes its parentheses.
    if (!cointVectors || relation < 1 || relation > cointVectors->columnCount())
        return vstring(std::string_view(text + ")"));
    command names(static_cast<const vstring &>(levelsNames));
    for (int j = 0; j < cointVectors->rowCount(); ++j) {
        // The name is taken before the zero test, because names and rows run in parallel. Skipping
        // a zero first would give the following coefficients the wrong names.
        const vstring name = names.nextToken();
        const double b = *cointVectors->elementAddress(relation - 1, j);
        if (b == 0.0)
            continue;
        // The opening "( " is two characters long, so a positive first term gets no plus sign
        // while a negative one still gets its minus.
        if (b > 0.0 && text.size() > 2)
            text += "+ ";
        else if (b < 0.0)
            text += "- ";
        const bool constant = name == "C";
        // A coefficient of 1, within a narrow tolerance, is left out, but a constant has its value
        // written even then. Coefficients 1 and -0.8 on X and Z give "( X - 0.8*Z )".
        if (constant || b > 1.00000001 || b < 0.999999999)
            text += std::string(formatNumber(std::fabs(b)).view()) + "*";
        // A constant has no name to multiply, so the "*" just written is replaced by the blank
        // that ends a term.
        if (constant)
            text.back() = ' ';
        else
            text += termText(name) + " ";
    }
    return vstring(std::string_view(text + ")"));
}

nobject *VAR::makeRepresentationText(int form)
{
    // The estimated flag is not consulted here; the coefficient matrix is what the text needs.
    if (errorPending() || !coefficients)
        return nullptr;
    const bool placeholders = form != 0;
    auto text = std::make_unique<TextObject>(representationCapacity);
    command dependents(static_cast<const vstring &>(dependentNames));
    for (int i = 0; i < equationCount && !errorPending(); ++i) {
        std::string line = std::string(dependents.nextToken().view()) + " = ";
        // The list is scanned afresh for each equation, because the equations share one set of
        // regressors and the previous pass has used up its tokens.
        command regressors(static_cast<const vstring &>(regressorNames));
        for (int j = 0; j < coefficientCount; ++j) {
            const double *address = coefficients->elementAddress(i, j);
            const double b = address ? *address : naValue;
            // With placeholders the sign is part of the coefficient's value, so terms are joined
            // by plus signs. Otherwise the sign goes into the joining text and the number is
            // written without it: -0.2 in second place becomes " - 0.2".
            const double signed_ = placeholders ? 1.0 : b;
            if (signed_ < 0.0)
                line += " - ";
            else if (j > 0)
                line += " + ";
            if (placeholders)
                line += "@COEF(" + std::to_string(j + 1) + ")";
            else
                line += std::string(formatNumber(std::fabs(b)).view());
            const vstring name = regressors.nextToken();
            // A cointegration term is replaced by its relation in levels, so the line reads as a
            // coefficient times "( X - 0.8*Z )" and not times the name CointEq1.
            const std::string term =
                isCointegrationTerm(name) ? std::string(cointegratingRelationText(name).view())
                                          : termText(name);
            // The constant's coefficient stands alone, without "*C".
            if (term != "C")
                line += "*" + term;
        }
        text->appendLine(std::string_view(line));
        text->appendLine(std::string_view());
    }
    text->trimBuffer();
    // Ownership passes to the caller with the raw pointer.
    return text.release();
}

TextObject *VAR::makeRepresentationsView()
{
    auto text = std::make_unique<TextObject>(representationCapacity);
    // A VAR without estimates gets a text that says so instead of no view, which lets makeView
    // fall back to this view when another one cannot be made.
    if (estimated == 0) {
        text->appendLine("VAR does not have estimates");
        text->trimBuffer();
        return text.release();
    }
    std::string prefix = "LS ";
    if (kind == 1) {
        // The command line is rebuilt from the stored settings: trend code 0 with one relation,
        // lags "1 1" and series X and Z give "EC(C,1) 1 1 X Z". Without kept settings the
        // parentheses are dropped.
        prefix = johansenSpec ? "EC(" + std::string(trendLetter(johansenSpec->trendCase)) +
                                    std::to_string(johansenSpec->cointegratingCount) + ") "
                              : "EC ";
    }
    std::string estimation = prefix + std::string(lagText.view()) + " " +
                             std::string(endogenousText.view());
    if (!exogenousText.isEmpty())
        estimation += " @ " + std::string(exogenousText.view());
    text->appendLine("Estimation Proc:");
    text->appendLine(representationSeparator);
    text->appendLine(std::string_view(estimation));
    text->appendLine(std::string_view());
    text->appendLine("VAR Model:");
    text->appendLine(representationSeparator);

    // Equation lines with C(i,h) and A(i,N)*(B(N,h)*...) names.
    command dependents(static_cast<const vstring &>(dependentNames));
    for (int i = 1; i <= equationCount && !errorPending(); ++i) {
        std::string line = std::string(dependents.nextToken().view()) + " = ";
        command regressors(static_cast<const vstring &>(regressorNames));
        // Ordinary terms have their own counter, apart from j, so cointegration terms use up no C
        // numbers: after a leading CointEq1 the next term is C(1,1).
        int ordinary = 0;
        for (int j = 0; j < coefficientCount; ++j) {
            const vstring name = regressors.nextToken();
            if (j > 0)
                line += " + ";
            if (isCointegrationTerm(name)) {
                const std::string relation(name.view().substr(7));
                // The loading A is numbered by equation and relation, while the B names inside
                // carry the relation and not the equation, as the same relation enters all
                // equations.
                line += "A(" + std::to_string(i) + "," + relation + ")*(";
                command levels(static_cast<const vstring &>(levelsNames));
                int h = 0;
                for (vstring level = levels.nextToken(); !level.isEmpty();
                     level = levels.nextToken()) {
                    if (h > 0)
                        line += " + ";
                    // The constant among the levels is counted too, so B numbers follow the order
                    // of levelsNames, but it is written without a name.
                    line += "B(" + relation + "," + std::to_string(++h) + ")";
                    if (level != "C")
                        line += "*" + termText(level);
                }
                line += ")";
            } else {
                line += "C(" + std::to_string(i) + "," + std::to_string(++ordinary) + ")";
                if (name != "C")
                    line += "*" + termText(name);
            }
        }
        text->appendLine(std::string_view(line));
        text->appendLine(std::string_view());
    }

    // Form 0 gives the numeric text. It comes back null when an error is pending or there are no
    // coefficients, and the section with its heading is then left out.
    std::unique_ptr<nobject> substituted(makeRepresentationText(0));
    if (auto *values = dynamic_cast<TextObject *>(substituted.get())) {
        text->appendLine("VAR Model - Substituted Coefficients:");
        text->appendLine(representationSeparator);
        text->appendText(values);
    }
    text->trimBuffer();
    return text.release();
}

nobject *VAR::makeSimulationCoef(int equation)
{
    // Equations count from 0 here, unlike the C(i,h) names in the representations text, which
    // count from 1.
    if (errorPending() || estimated == 0 || !coefficients || equation < 0 ||
        equation >= equationCount)
        return nullptr;
    // The covariance is obtained before anything is built, so a failure here leaves nothing to
    // undo.
    std::unique_ptr<TriangularMatrix> covariance = equationCoefCovariance(equation);
    if (!covariance)
        return nullptr;
    auto made = std::make_unique<SimulationCoef>(coefficientCount);
    // The equation's coefficients are one column of the matrix and are copied into the single
    // column 0, in regressor order.
    for (int j = 0; j < coefficientCount; ++j)
        *made->elementAddress(0, j) = *coefficients->elementAddress(equation, j);
    (void)made->setCovariance(std::move(covariance));
    // The result of setCovariance is ignored, so a failure there is noticed through the error
    // state, and the unfinished object is released with its pointer.
    if (errorPending())
        return nullptr;
    return made.release();
}

double VAR::regressionStandardError(int equation) const
{
    if (errorPending() || estimated == 0 || !equationSums || equation < 0 ||
        equation >= equationCount)
        return naValue;
    // The division needs positive degrees of freedom; with as many coefficients as observations
    // the result is NA.
    const int freedom = observationCount - coefficientCount;
    if (freedom <= 0)
        return naValue;
    // Row 2 holds the sum of squared residuals: 0.386 with 200 observations and 7 coefficients
    // gives sqrt(0.386 / 193), about 0.045.
    return std::sqrt(*equationSums->elementAddress(equation, 2) / freedom);
}

viewObject *VAR::makeResidualMatrixView(bool correlation)
{
    if (!residualCovariance)
        return nullptr;
    // Both choices hand over a separate matrix, so the table does not work on the VAR's own
    // covariance.
    TriangularMatrix *shown = correlation ? residualCovariance->toCorrelation()
                                          : new TriangularMatrix(*residualCovariance);
    if (!shown)
        return nullptr;
    const vstring title(correlation ? "Residual Correlation Matrix"
                                    : "Residual Covariance Matrix");
    // The same names label rows and columns. They are the endogenous names and not the dependent
    // ones, so a VEC's matrix shows X where its equation is for D(X).
    const vstring labels = endogenousText;
    return new LabeledMatrixTable(shown, nullptr, &labels, &labels, &title, true);
}

viewObject *VAR::makeResidualGraph()
{
    if (errorPending())
        return nullptr;
    VARhandler worker(*this);
    std::vector<std::unique_ptr<series>> residuals = worker.makeResidualSeries();
    // The handler supplies both the residuals and the sample they belong to; without either there
    // is nothing to plot.
    if (errorPending() || residuals.empty() || !worker.estimationSample)
        return nullptr;
    const sample smpl(*worker.estimationSample);
    // One graph per equation: the residuals with bands of one regression
    // standard error on either side, titled by the name and " Residuals".
    GraphBuilder &builder = graphBuilder();
    // The parent is created before the loop because each equation's graph is attached to it by
    // number, and it is finished after the last one.
    const int parent = builder.makeMultipleGraph();
    command names(static_cast<const vstring &>(endogenousText));
    for (int eq = 0; eq < static_cast<int>(residuals.size()); ++eq) {
        // One name is taken per residual series, so the order of the endogenous list must be that
        // of the equations.
        const vstring name = names.nextToken();
        const double s = regressionStandardError(eq);
        series upper;
        series lower;
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
            // Excluded observations get no band value. An undefined standard error leaves both
            // bands unfilled, while the residual line is still drawn.
            if (!smpl.isIncluded(obs) || isNA(s))
                continue;
            upper.storage()[obs] = s;
            lower.storage()[obs] = -s;
        }
        // Series and names are matched by position, with the residuals first; the legend set at
        // index 0 below therefore belongs to them.
        const series *members[] = {residuals[static_cast<std::size_t>(eq)].get(), &upper, &lower};
        const vstring memberNames[] = {name, vstring("+1 S.E."), vstring("-1 S.E.")};
        const int graph = builder.makeLineGraph(members, memberNames, smpl, parent);
        builder.setLegendText(graph, 0,
                              vstring(std::string_view(std::string(name.view()) + " Residuals")));
    }
    return builder.finishGraph(parent).release();
}

viewObject *VAR::makeEndogenousGraph()
{
    // The group stays alive until the graph is finished, because the builder is given plain
    // pointers to its members.
    std::unique_ptr<series_list> group(makeEndogenousList());
    const workfile *wf = currentWorkfile();
    if (!group || !wf || !wf->currentSample())
        return nullptr;
    std::vector<const series *> members;
    std::vector<vstring> memberNames;
    for (int i = 0; i < group->count(); ++i) {
        members.push_back(dynamic_cast<const series *>(group->getMember(i)));
        memberNames.push_back(group->getMemberText(i));
    }
    GraphBuilder &builder = graphBuilder();
    // This graph covers the workfile's current sample, not the estimation sample used for the
    // residuals, and passes -1 where the residual graphs pass their parent.
    const int graph = builder.makeLineGraph(members, memberNames, *wf->currentSample(), -1);
    builder.setGraphType(graph, graphTypeLine);
    return builder.finishGraph(graph).release();
}

viewObject *VAR::makeEndogenousSpreadsheet()
{
    // The sheet reads the series when shown and owns the group.
    std::unique_ptr<series_list> group(makeEndogenousList());
    if (!group)
        return nullptr;
    auto sheet = std::make_unique<GroupDisplaySheet>(*group.release(), currentWorkfile(), true);
    // An error raised while the sheet is built discards it, so the caller gets either a complete
    // sheet or null.
    if (errorPending())
        return nullptr;
    return sheet.release();
}

series_list *VAR::makeEndogenousList()
{
    if (errorPending())
        return nullptr;
    auto group = std::make_unique<series_list>(endogenousGroupRoom);
    group->addNameList(endogenousText, false, true, 1, false, false);
    // The empty-list error is set just when no other is pending, so a more precise one from
    // reading the names is kept.
    if (!errorPending() && group->count() == 0)
        setErrorCode(errBadEndogenousList);
    if (errorPending())
        return nullptr;
    return group.release();
}

void VAR::makeEndogenousGroup(const vstring &name)
{
    // A failed build arrives here as an empty pointer with its error pending.
    nameOrShowMadeGroup(std::unique_ptr<series_list>(makeEndogenousList()), name);
}

viewObject *VAR::makeView(int viewCode, int flag)
{
    const bool report = flag != 0;
    // A negative code asks for the view currently selected. The output view of a VAR without
    // estimates is then turned into the representations, before the test below could raise an
    // error for it.
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    if (estimated == 0 && code == varViewOutput)
        code = varViewRepresentations;
    // The codes listed here are let through without estimates, and any other raises the error. A
    // view added to the switch that needs no estimates has to be added here too.
    if (!errorPending() && estimated == 0 && code != varViewRepresentations &&
        code != varViewEndogenousSheet && code != varViewEndogenousGraph &&
        code != varViewMakeEndogenous && code != viewCodeLabel &&
        code != varViewCointegrationGraph && code != varViewMakeCointegration)
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
    // Structural output needs results of its own: a VAR may be estimated while its structural
    // factorisation is absent or has not converged.
    if (!errorPending() && code == varViewStructuralOutput &&
        (!structuralResults || structuralResults->convergenceStatus == svarNotConverged))
        setErrorWithText(errEstimatesInvalid, vstring("Structural (Identified) VAR"), vstring());
    if (errorPending()) {
        // Shown at once (dropped without reporting); a user break stays for the command.
        if (report && errorCode() != errUserBreak && errorCode() != errOutOfMemory)
            showErrorIfAny();
        // An error that cannot be dropped ends the call with an empty view attached under code 0.
        // After a recoverable one the representations are shown in place of the requested view.
        if (!dropRecoverableError())
            return attachView(0, nullptr, nullptr, report);
        code = varViewRepresentations;
    }
    viewObject *view = nullptr;
    // The code the view is attached under. It starts as the view's own code, and several cases
    // below replace it with the output view's.
    int pane = code;
    switch (code) {
    case varViewRepresentations:
        view = makeRepresentationsView();
        break;
    case varViewOutput:
        // The estimated flag does not guarantee the matrices, so the ones the table reads are
        // tested here.
        if (!coefficients || !coefficientSE || !equationSums)
            setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        else
            view = makeOutputTable();
        break;
    case varViewResidualCovariance:
    case varViewResidualCorrelation:
        view = makeResidualMatrixView(code == varViewResidualCorrelation);
        break;
    case varViewImpulse:
    case varViewDecomp:
        view = makeImpulseView(vstring(), {}, code == varViewImpulse ? 0 : 1);
        // The silent stop ends the computation without a message.
        if (errorCode() == errSilent)
            (void)dropRecoverableError();
        // When there is a work estimate the impulse or decomposition view is attached under the
        // output code instead of its own.
        if (impulseWorkEstimate() != 0)
            pane = varViewOutput;
        break;
    case varViewCointegration:
        view = makeCointegrationTest(*this, vstring(), {}, 1);
        pane = estimated != 0 ? varViewOutput : varViewRepresentations;
        break;
    case varViewCointegrationGraph:
        view = makeCointegrationGraph();
        // Without a graph layer the builder records the graph and shows none.
        if (!view && !errorPending())
            return nullptr;
        break;
    case varViewMakeCointegration:
        makeCointegrationSeries(vstring());
        // This case makes series and no view, so success returns null and an error goes on to
        // attachView. The other "make" cases follow the same pattern.
        if (!errorPending())
            return nullptr;
        break;
    case varViewResidualGraphs:
    case varViewEndogenousGraph:
        view = code == varViewResidualGraphs ? makeResidualGraph() : makeEndogenousGraph();
        // Without a graph layer the builder records the graphs and shows none.
        if (!view && !errorPending())
            return nullptr;
        break;
    case varViewEndogenousSheet:
        view = makeEndogenousSpreadsheet();
        break;
    case varViewStructuralEstimate:
        // The menu's SVAR: the options sheet, then the table as view 25.
        (void)estimateStructural(std::nullopt);
        if (errorPending())
            break;
        [[fallthrough]];
    case varViewStructuralOutput:
        view = makeStructuralOutput();
        if (!view)
            return nullptr;
        // Set explicitly because the estimate command arrives here by fall-through, and its own
        // code would otherwise stay as the pane.
        pane = varViewStructuralOutput;
        break;
    case varViewMakeResiduals:
        makeResiduals(vstring(), {});
        if (!errorPending())
            return nullptr;
        break;
    case varViewMakeModel:
        (void)makeModel({}, vstring());
        if (!errorPending())
            return nullptr;
        break;
    case varViewMakeEndogenous:
        makeEndogenousGroup(vstring());
        if (!errorPending())
            return nullptr;
        break;
    case varViewQStatistics:
    case varViewCorrelogram:
    case varViewLmTest:
        // From the menu: the correlogram starts from the graph.
        view = code == varViewCorrelogram ? makeCorrelogramView({}, 1)
               : code == varViewQStatistics ? makePortmanteauTable({})
                                            : makeSerialCorrelationLMTable({});
        // Cancel, or a graph the recorder keeps, shows nothing.
        if (!view && !errorPending())
            return nullptr;
        pane = varViewOutput;
        break;
    case varViewNormality:
    case varViewWhite:
    case varViewWhiteCross:
        view = code == varViewNormality ? makeNormalityTable({})
                                        : makeWhiteTable({}, code == varViewWhiteCross);
        // Cancel shows nothing.
        if (!view && !errorPending())
            return nullptr;
        pane = varViewOutput;
        break;
    case varViewMakeSystem:
    case varViewMakeSystemByLag:
        // One routine serves both menu entries, with 1 for varViewMakeSystem and 0 for the by-lag
        // form.
        makeSystem({}, code == varViewMakeSystem ? 1 : 0);
        if (!errorPending())
            return nullptr;
        break;
    case varViewLagLength:
    case varViewArRoots:
    case varViewArRootsGraph:
    case varViewExogeneity:
    case varViewLagExclusion:
        // The five codes share their handling of null results and their pane, so just the maker
        // differs: the graph flag selects the form of the roots view, and 0 or 1 separates lag
        // exclusion from exogeneity.
        view = code == varViewLagLength ? makeLagLengthTable({})
               : code == varViewArRoots || code == varViewArRootsGraph
                   ? makeARRootsView({}, code == varViewArRootsGraph)
                   : makeLagTests(code == varViewLagExclusion ? 0 : 1, {});
        // Cancel, or a graph the recorder keeps, shows nothing.
        if (!view && !errorPending())
            return nullptr;
        pane = varViewOutput;
        break;
    // The label makes no view here but still goes on to attachView under its own code, unlike the
    // default case, which returns without attaching.
    case viewCodeLabel:
        break;
    default:
        // 22, 30 to 39 and other codes make no view and raise nothing.
        return nullptr;
    }
    // The common exit for finished views and for errors raised in the switch; in the latter case
    // the view is usually null and the error is still pending.
    return attachView(pane, view, nullptr, report);
}

} // namespace zolvin
