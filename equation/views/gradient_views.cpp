// gradient_views.cpp: per-observation gradients of an equation's objective and derivatives of
// its specification, read through a handler made with the estimates in the coefficients and
// released (the coefficients' values back) before anything is shown.
#include "equation/views/gradient_views.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "equation/arma_struct.h"
#include "equation/binary_choice.h"
#include "equation/censored_regression.h"
#include "equation/count_models.h"
#include "equation/derivative_matrix.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_options.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/instrument_projection_internal.h"
#include "equation/likelihood_family.h"
#include "equation/member_values_internal.h"
#include "equation/ordered_choice.h"
#include "equation/specification_parser.h"
#include "equation/views/graph_builder.h"
#include "equation/views/test_dialogs.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/specline/specification_line.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Rows of the tables, allocated ahead; the unused ones are hidden.
constexpr int gradientTableSpareRows = 16;
// Room of the group of series.
constexpr int gradientGroupRoom = 30;

// What the views read of an equation at its estimates.
struct EquationGradients {
    // Row r of each column belongs to observations[r], so a reader must fill both in the same
    // order.
    std::vector<int> observations;            // the included observations, ascending
    std::vector<std::vector<double>> columns; // per coefficient, one value per observation
    // readGradients brings this to the length of columns, which lets the tables index both with
    // one coefficient number.
    std::vector<vstring> names;               // the coefficient names
    std::vector<double> moments;              // k x k by columns; empty without
    // May be shorter than columns; derivativeTable then falls back on a general placeholder.
    std::vector<vstring> derivativeTexts;     // derivatives: of each coefficient
    std::vector<vstring> methodLines;         // how the derivatives were computed
    vstring weightText;                       // the weight series; empty unweighted
};

// GMM belongs here because its derivatives are read like those of least squares. Its gradients are
// turned away earlier, in refuseEstimator.
bool isLeastSquaresKind(EstimatorKind type)
{
    return type == EstimatorKind::leastSquares || type == EstimatorKind::twoStage ||
           type == EstimatorKind::gmm;
}

// The estimators whose likelihood model offers per-observation scores.
bool isLikelihoodFamilyKind(EstimatorKind type)
{
    return type == EstimatorKind::binary || type == EstimatorKind::ordered ||
           type == EstimatorKind::censored || type == EstimatorKind::count;
}

// The blank-separated words of a text.
std::vector<vstring> blankSeparatedWords(const vstring &text)
{
    std::vector<vstring> words;
    // The scan ends at the first empty token, so an empty text gives an empty list.
    command scan(text);
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    return words;
}

// The refusals of the gradients and derivatives by estimator.
bool refuseEstimator(const Equation &equation, int kind)
{
    // Kind 1 asks for the gradients and kind 0 for the derivatives. Each true return has set an
    // error, which readGradients leaves pending for its caller.
    const EstimatorKind type = equation.estimatorType();
    // Both searches answer with positions counted from 1, and findChar gives 0 when the character
    // is absent. An equation counts as explicit ARMA when it has an equal sign and a bracket.
    const bool explicitArma = findEquationEqualSign(equation.specification.view()) > 0 &&
                              equation.specification.findChar('[') != 0;
    if (kind == 1 && type == EstimatorKind::gmm) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring("(GMM equation)"));
        return true;
    }
    if (kind == 1 && isLeastSquaresKind(type) && explicitArma) {
        setErrorWithText(errNotWithThisMethod, vstring(),
                         vstring("(ARMA equation specified by expression)"));
        return true;
    }
    // Derivatives exist only for a regression specification, so the binary, ordered, censored and
    // count estimators are refused here although their gradients can be shown.
    if (kind == 0 && !isLeastSquaresKind(type) && type != EstimatorKind::arch) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return true;
    }
    if (kind == 1 && !isLeastSquaresKind(type) && !isLikelihoodFamilyKind(type) &&
        type != EstimatorKind::arch) {
        setErrorWithText(errNotAvailable, vstring("Gradients of this estimation method"),
                         vstring());
        return true;
    }
    return false;
}

// The "Computed using ..." line of the derivatives' method.
vstring numericLine(const Equation &equation)
{
    const bool fast =
        EqOpTransfer(equation.estimatorType(), equation.options.data()).fastDerivatives != 0;
    return vstring("Computed using ") + (fast ? "fast" : "accurate") + " numeric derivatives";
}

// The lines of an explicit equation's derivative matrix: analytic
// derivatives when the options allow them (with the numeric kind used where
// a derivative has no analytic form), else numeric ones throughout.
std::vector<vstring> explicitMethodLines(const Equation &equation, const DerivativeMatrix &matrix)
{
    const EqOpTransfer options(equation.estimatorType(), equation.options.data());
    // The option for numeric derivatives overrides everything else, so the matrix is not asked and
    // a single line results.
    if (options.numericDerivatives != 0)
        return {numericLine(equation)};
    std::vector<vstring> lines{vstring("Computed using analytic derivatives")};
    if (!matrix.isFullyAnalytic())
        lines.push_back(vstring("Use ") + (options.fastDerivatives != 0 ? "fast" : "accurate") +
                        " numeric derivatives where necessary");
    return lines;
}

// The derivative text of a coefficient without an analytic derivative.
vstring numericPlaceholder(const Equation &equation)
{
    const bool fast =
        EqOpTransfer(equation.estimatorType(), equation.options.data()).fastDerivatives != 0;
    return vstring("--- ") + (fast ? "fast" : "accurate") + " numeric ---";
}

// The cross products of the columns (times the weights when given), k x k.
std::vector<double> crossProducts(const std::vector<std::vector<double>> &columns)
{
    // The function takes no weights itself: a weighted caller scales the columns first. Only the
    // lower triangle is summed and then mirrored. Columns (1, 2) and (3, 4) give the moments 5,
    // 11, 11, 25.
    const std::size_t k = columns.size();
    std::vector<double> moments(k * k, 0.0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            long double sum = 0.0L;
            for (std::size_t row = 0; row < columns[i].size(); ++row)
                sum += static_cast<long double>(columns[i][row]) * columns[j][row];
            moments[i * k + j] = moments[j * k + i] = static_cast<double>(sum);
        }
    return moments;
}

// A list specification's regressors at the included observations (the
// dependent variable left out) and the residuals at the estimates.
bool readListRegressors(EquationEngine &engine, std::vector<std::vector<double>> &regressors,
                        std::vector<double> &residuals, std::vector<int> &observations)
{
    // Member 0 of the list is the dependent variable, so the regressors start at member 1. All
    // three outputs are appended to, which means the caller must pass them in empty.
    const series_list *list = engine.regressors();
    const sample *used = engine.estimationSample();
    if (!list || !used) {
        setErrorWithCStrings(errInternal, "", "gradients of an equation without data");
        return false;
    }
    series fitted;
    // NA is how fillResiduals tells of a failure; nothing has been added to the outputs at that
    // point.
    if (isNA(engine.fillResiduals(fitted, false)))
        return false;
    // The lower bound of 0 keeps a sample that starts before the first element from giving
    // negative indexes.
    for (int obs = std::max(used->first(), 0); obs <= used->last(); ++obs)
        if (used->isIncluded(obs))
            observations.push_back(obs);
    const double *e = fitted.elementAddress(0, 0);
    for (int obs : observations)
        residuals.push_back(obs < fitted.length() ? e[obs] : naValue);
    for (int member = 1; member < list->count(); ++member) {
        std::vector<double> &column = regressors.emplace_back();
        const auto *values = dynamic_cast<const series *>(list->getMember(member));
        const int lag = list->memberLag(member);
        for (int obs : observations) {
            // The sum is taken in 64 bits so that an extreme lag cannot overflow before the range
            // check. A lag of -1 at observation 0 gives -1, which is out of range and becomes NA.
            const std::int64_t at = static_cast<std::int64_t>(obs) + lag;
            column.push_back(values && at >= 0 && at < values->length()
                                 ? *values->elementAddress(0, static_cast<int>(at))
                                 : naValue);
        }
    }
    return true;
}

// TSLS: each column replaced by its fitted values on the instruments, as
// the estimator forms its regressors.
bool projectOnInstruments(const EquationEngine &engine, const std::vector<int> &observations,
                          std::vector<std::vector<double>> &columns)
{
    // Without instruments there is nothing to project on; the columns stay as they are and the
    // answer is still success.
    if (!engine.instruments())
        return true;
    // The projection is built once for the observations and then applied to each column in turn.
    InstrumentProjection projection;
    if (!projection.build(*engine.instruments(), observations, {},
                          static_cast<int>(columns.size())))
        return false;
    for (std::vector<double> &column : columns) {
        // The fitted values go to a vector of their own, so the column is not overwritten while
        // the projection still reads it.
        std::vector<double> fitted;
        projection.project(column, fitted);
        column = std::move(fitted);
    }
    return true;
}

// Minus a derivative's text: "-" before a text without an operator outside
// parentheses (-1, -x, -@exp(c(3)*x)), else "-(" text ")"; in lower case.
vstring negatedText(const vstring &derivative)
{
    vstring text = derivative.trimmed();
    // Parentheses around the whole text add nothing.
    while (text.length() > 2 && text.view().front() == '(' && text.view().back() == ')') {
        // The first and last characters may be parentheses without being a pair. In "(a)+(b)" the
        // depth falls to 0 after "(a)", so the text is kept; in "(a+b)" it stays above 0 up to the
        // last character and the outer pair goes. The last character is left out of the scan
        // because the depth does reach 0 there.
        int depth = 0;
        bool outer = true;
        for (std::size_t at = 0; at + 1 < text.view().size() && outer; ++at) {
            depth += text.view()[at] == '(' ? 1 : text.view()[at] == ')' ? -1 : 0;
            outer = depth > 0;
        }
        if (!outer)
            break;
        // Positions count from 1, so starting at 2 with two characters fewer drops exactly the
        // first and the last. The loop then looks again, as "((x))" needs two rounds.
        text = text.mid(2, text.length() - 2).trimmed();
    }
    const std::string_view view = text.view();
    // An operator counts only at depth 0. "@exp(c(3)*x)" has its "*" inside parentheses and
    // becomes "-@exp(c(3)*x)", while "a+b" becomes "-(a+b)". A leading minus is an operator as
    // well, so "-x" turns into "-(-x)".
    int depth = 0;
    bool plain = !view.empty();
    for (std::size_t at = 0; at < view.size() && plain; ++at) {
        const char c = view[at];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        plain = depth > 0 || (c != '+' && c != '-' && c != '*' && c != '/' && c != '^' &&
                              c != ' ' && c != '<' && c != '>' && c != '=');
    }
    return plain ? "-" + vstring(asciiLowerCopy(text.view()))
                 : "-(" + vstring(asciiLowerCopy(text.view())) + ")";
}

// The derivative text of a list member: -1 for C, else minus the member.
vstring listDerivativeText(const vstring &member)
{
    // The constant's regressor is 1 throughout, so the residual's derivative is the number -1
    // rather than a negated name.
    if (member == "C")
        return vstring("-1");
    return negatedText(member);
}

// The gradients or derivatives of a least-squares equation (LS, TSLS).
bool readLeastSquares(Equation &equation, EquationEngine &engine, int kind, EquationGradients &out)
{
    // Up to the split by kind, derivatives holds the derivatives of the fitted side, such as x for
    // a term c*x. The residual is the left side less the fitted one, so its own derivative is
    // minus that.
    std::vector<std::vector<double>> derivatives;
    std::vector<double> residuals;
    const std::vector<double> &weights = engine.weights();
    if (!weights.empty())
        out.weightText = engine.weightText();
    // Only the gradients of a list with ARMA terms need the ARMA derivatives. For kind 0 such a
    // list takes the next branch, which reads the plain regressors and leaves the ARMA
    // coefficients out.
    if (engine.isList() && engine.arma() && kind == 1) {
        std::vector<std::vector<double>> columns;
        if (!engine.armaResidualGradients(columns, out.observations))
            return false;
        // Column 0 carries the residuals and the columns after it one coefficient each, hence the
        // shift by one.
        residuals = columns[0];
        derivatives.assign(columns.begin() + 1, columns.end());
        out.methodLines = {vstring("Equation specification is linear")};
    } else if (engine.isList()) {
        if (!readListRegressors(engine, derivatives, residuals, out.observations))
            return false;
        // Starting at member 1, as readListRegressors does, keeps text i beside column i.
        for (int member = 1; member < engine.regressors()->count(); ++member)
            out.derivativeTexts.push_back(
                listDerivativeText(engine.regressors()->getMemberText(member)));
        out.methodLines = {vstring("Equation specification is linear")};
    } else {
        DerivativeMatrix *matrix = engine.derivativeMatrix();
        // The derivatives must be built before evaluate can fill the columns. If a step fails
        // without raising an error, the internal error is set here, because readGradients looks at
        // the pending error and not at the returned value.
        if (!matrix || !matrix->buildAnalyticDerivatives() || isNA(matrix->evaluate(nullptr)))
            return errorPending() ? false : (setErrorCode(errInternal), false);
        const std::span<const int> rows = matrix->observations();
        out.observations.assign(rows.begin(), rows.end());
        residuals.assign(matrix->column(0).begin(), matrix->column(0).end());
        // The bracket's ARMA coefficients follow the equation's own.
        const int regressions = matrix->coefficientCount() -
                                (engine.arma() ? engine.arma()->coefficients().count() : 0);
        for (int c = 1; c <= regressions; ++c) {
            derivatives.emplace_back(matrix->column(c).begin(), matrix->column(c).end());
            // Column 0 holds the residuals, so coefficient c sits in column c, while the texts are
            // numbered from 0. An empty text stands for a derivative without an analytic form and
            // gets the placeholder instead of a minus sign.
            const vstring text = matrix->elementText(c - 1);
            out.derivativeTexts.push_back(text.isEmpty() ? numericPlaceholder(equation)
                                                         : negatedText(text));
        }
        out.methodLines = explicitMethodLines(equation, *matrix);
    }
    // The derivatives leave here, before any projection or weighting, since they describe the
    // specification and not the objective. The sign is turned to match the negated texts. NA is
    // passed on as it is, because a negated NA might no longer be recognised as missing.
    if (kind == 0) {
        for (std::vector<double> &column : derivatives)
            for (double &value : column)
                value = isNA(value) ? naValue : -value;
        out.columns = std::move(derivatives);
        return true;
    }
    // The projection comes before the weighting, so the weights scale the fitted regressors. With
    // ARMA terms both steps are passed over and the columns stay as armaResidualGradients returned
    // them.
    if (equation.estimatorType() == EstimatorKind::twoStage && !engine.arma() &&
        !projectOnInstruments(engine, out.observations, derivatives))
        return false;
    // Weighted: the objective is the sum of (w e)^2, so each row's derivative
    // and residual carry the weight w, and the moments are those of w D.
    if (!weights.empty() && !engine.arma()) {
        // With weight 2, residual 3 and derivative 5 the scaled pair is 6 and 10. The gradient
        // below is then -2 * 6 * 10 = -120, the same as -2 * w^2 * e * x.
        for (std::size_t row = 0; row < out.observations.size(); ++row) {
            const auto obs = static_cast<std::size_t>(out.observations[row]);
            const double w = obs < weights.size() ? weights[obs] : naValue;
            residuals[row] = isNA(w) || isNA(residuals[row]) ? naValue : w * residuals[row];
            for (std::vector<double> &column : derivatives)
                column[row] = isNA(w) || isNA(column[row]) ? naValue : w * column[row];
        }
    }
    // The moments have to be taken before the next loop overwrites the derivatives with gradients.
    // They are the cross products of the derivatives, without the residuals or the factor -2.
    out.moments = crossProducts(derivatives);
    // The objective adds up squared residuals, and the derivative of e^2 is 2e times that of e. As
    // the columns hold minus the residual's derivative, the factor is -2.
    for (std::vector<double> &column : derivatives)
        for (std::size_t row = 0; row < column.size(); ++row)
            column[row] = -2.0 * residuals[row] * column[row];
    out.columns = std::move(derivatives);
    return true;
}

// The likelihood model of a binary, ordered, censored or count equation over
// the engine's included observations, reading the coefficients of the list;
// null with the error pending.
std::unique_ptr<LikelihoodFamily> makeLikelihoodModel(EquationEngine &engine, EstimatorKind type,
                                                      coef_list &coefficients)
{
    switch (type) {
    case EstimatorKind::binary:
        return engine.makeBinaryModel(coefficients);
    case EstimatorKind::ordered:
        return engine.makeOrderedModel(coefficients);
    case EstimatorKind::censored:
        return engine.makeCensoredModel(coefficients);
    case EstimatorKind::count:
        return engine.makeCountModel(coefficients);
    default:
        // The kinds listed above must match isLikelihoodFamilyKind. One added there alone would
        // arrive here and end with this error instead of a model.
        setErrorWithCStrings(errInternal, "", "scores of a model without a likelihood family");
        return nullptr;
    }
}

// The scores of the model at the coefficients' current values.
bool readModelScores(Equation &equation, EquationEngine &engine, coef_list &coefficients,
                     EquationGradients &out)
{
    std::unique_ptr<LikelihoodFamily> model =
        makeLikelihoodModel(engine, equation.estimatorType(), coefficients);
    // A model that cannot be made and a likelihood of NA at the estimates both stop here, before
    // the scores are computed.
    if (!model || isNA(model->logLikelihood()))
        return false;
    const int k = model->coefficientCount();
    const int n = model->observationCount();
    const bool outerProduct = hasLetterWord(equation.options, 'B');
    // Both matrices have one place more than there are coefficients: the coefficients are read
    // from index 1 on, here and in the two loops below.
    TriangularMatrix moments(k + 1);
    Matrix scores(k + 1, n);
    if (!model->curvature(moments, !outerProduct, &scores))
        return false;
    const sample *used = engine.estimationSample();
    // The model numbers its rows from 0 and does not name observations, so the list is rebuilt
    // from the sample in ascending order. The count is then checked against n, because a mismatch
    // would attach scores to the wrong observations.
    for (int obs = std::max(used->first(), 0); obs <= used->last(); ++obs)
        if (used->isIncluded(obs))
            out.observations.push_back(obs);
    if (static_cast<int>(out.observations.size()) != n) {
        setErrorWithCStrings(errInternal, "", "a likelihood model over other observations");
        return false;
    }
    for (int j = 1; j <= k; ++j) {
        std::vector<double> &column = out.columns.emplace_back();
        for (int row = 0; row < n; ++row)
            column.push_back(*scores.elementAddress(j, row));
    }
    // The triangular matrix is spread into a full k x k array, each element below the diagonal
    // being stored at both of its mirrored places, the form that newtonDirection reads.
    out.moments.assign(static_cast<std::size_t>(k * k), 0.0);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j)
            out.moments[static_cast<std::size_t>(i * k + j)] =
                out.moments[static_cast<std::size_t>(j * k + i)] =
                    *moments.elementAddress(j + 1, i + 1);
    out.methodLines = {vstring("Computed using analytic derivatives")};
    return true;
}

// The scores of a maximum-likelihood model at the estimates (c = 1, r = 1)
// and its second-moment matrix (the outer product of the scores with option
// B). The handler put the estimates into every coefficient, the limit points,
// scale and shape the data set-up names included.
bool readLikelihoodScores(Equation &equation, EquationEngine &engine, EquationGradients &out)
{
    if (!equation.coefficientNames)
        return false;
    // The list is a local of this function and stays alive for the whole of readModelScores, whose
    // model reads its coefficients through it.
    coef_list coefficients(*equation.coefficientNames);
    if (errorPending() || !equation.results())
        return false;
    return readModelScores(equation, engine, coefficients, out);
}

// The scores of an ARCH equation's log likelihood at the estimates by the
// estimator's own numeric differences (c = 1, r = 1), and their outer
// product, the estimator's curvature.
bool readArchScores(Equation &equation, EquationEngine &engine, EquationGradients &out)
{
    // One call fills both the score columns and the observations they belong to; NA means failure.
    if (isNA(engine.archScores(out.columns, out.observations)))
        return false;
    out.moments = crossProducts(out.columns);
    out.methodLines = {numericLine(equation)};
    return true;
}

// The derivatives of an ARCH equation's mean residual with respect to its
// regression coefficients: an explicit equation's derivative matrix (its
// ARMA bracket's coefficients left out), or a list's regressors, led by the
// ARCH-in-mean term's conditional standard deviation or variance.
bool readArchDerivatives(Equation &equation, EquationEngine &engine, EquationGradients &out)
{
    // Only kind 0 comes here, so no moments are computed and the member stays empty.
    const sample *used = engine.estimationSample();
    if (!used) {
        setErrorWithCStrings(errInternal, "", "derivatives of an equation without data");
        return false;
    }
    if (!engine.isList()) {
        DerivativeMatrix *matrix = engine.derivativeMatrix();
        // As in readLeastSquares, a failure that raised no error is given one, so that
        // readGradients does not take it for success.
        if (!matrix || !matrix->buildAnalyticDerivatives() || isNA(matrix->evaluate(nullptr)))
            return errorPending() ? false : (setErrorCode(errInternal), false);
        const std::span<const int> rows = matrix->observations();
        out.observations.assign(rows.begin(), rows.end());
        // The matrix's coefficients: the equation's own, its bracket's, then
        // the variance coefficients.
        const int regressions = matrix->coefficientCount() -
                                static_cast<int>(engine.parsed().varianceTerms.size()) -
                                (engine.arma() ? engine.arma()->coefficients().count() : 0);
        for (int c = 1; c <= regressions; ++c) {
            std::vector<double> &column = out.columns.emplace_back();
            for (double value : matrix->column(c))
                column.push_back(isNA(value) ? naValue : -value);
            const vstring text = matrix->elementText(c - 1);
            out.derivativeTexts.push_back(text.isEmpty() ? numericPlaceholder(equation)
                                                         : negatedText(text));
        }
        out.methodLines = explicitMethodLines(equation, *matrix);
        return true;
    }
    for (int obs = std::max(used->first(), 0); obs <= used->last(); ++obs)
        if (used->isIncluded(obs))
            out.observations.push_back(obs);
    // 0 means that there is no in-mean term, 1 the standard deviation, and other values the
    // variance itself.
    const int inMean = parseArchOptions(equation.options).archInMean;
    if (inMean != 0) {
        // The term's value is the fitted conditional variance, or its root.
        std::vector<double> variance;
        if (!engine.forecastArchVariance(*used, false, variance))
            return false;
        // This column goes in before the regressors and its text likewise, so columns, texts and
        // coefficient names keep one order. For a conditional variance of 4 it holds -2 when
        // inMean is 1 and -4 otherwise.
        std::vector<double> &column = out.columns.emplace_back();
        for (int obs : out.observations) {
            const double h = obs < static_cast<int>(variance.size())
                                 ? variance[static_cast<std::size_t>(obs)]
                                 : naValue;
            column.push_back(isNA(h) ? naValue : inMean == 1 ? -std::sqrt(h) : -h);
        }
        out.derivativeTexts.push_back(vstring(inMean == 1 ? "-sqr(garch)" : "-garch"));
    }
    const series_list &list = *engine.regressors();
    // Member 0, the dependent variable, is skipped. The values are negated and NA kept, so the
    // numbers agree with the negated texts.
    for (int member = 1; member < list.count(); ++member) {
        std::vector<double> &column = out.columns.emplace_back();
        const MemberValues values(list, member);
        for (int obs : out.observations) {
            const double x = values.at(obs);
            column.push_back(isNA(x) ? naValue : -x);
        }
        out.derivativeTexts.push_back(listDerivativeText(list.getMemberText(member)));
    }
    out.methodLines = {vstring("Equation specification is linear")};
    return true;
}

// Reads the gradients (kind 1) or derivatives (kind 0) through a handler of
// the equation, released before the answer. False with the error pending.
bool readGradients(Equation &equation, int kind, EquationGradients &out)
{
    if (errorPending() || refuseEstimator(equation, kind))
        return false;
    // While the handler exists the coefficients hold the estimates, which is why everything that
    // depends on them is read into out before the reset below.
    std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
    if (!handler)
        return false;
    // The readers need members that only the equation's own engine has, so a handler of another
    // type ends in an internal error.
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (!engine) {
        setErrorWithCStrings(errInternal, "", "gradients need the equation's own engine");
    } else if (isLikelihoodFamilyKind(equation.estimatorType())) {
        (void)readLikelihoodScores(equation, *engine, out);
    } else if (equation.estimatorType() == EstimatorKind::arch) {
        (void)(kind == 1 ? readArchScores(equation, *engine, out)
                         : readArchDerivatives(equation, *engine, out));
    } else {
        (void)readLeastSquares(equation, *engine, kind, out);
    }
    // The readers' answers are discarded above so that success and failure both pass this line and
    // the coefficients get their values back. Only afterwards does the pending error decide. The
    // structure holds copies, so nothing in it depends on the handler.
    handler.reset();
    if (errorPending())
        return false;
    // The names cover the coefficients of the whole equation, while derivatives may stop at the
    // regression ones. With 5 names and 3 columns the first 3 are kept.
    out.names = blankSeparatedWords(equation.coefficientNames.value_or(vstring()));
    if (kind == 0 && out.names.size() > out.columns.size())
        out.names.resize(out.columns.size());
    // This also catches a reader that gave up without raising an error: no columns were added, so
    // the caller still gets a pending error with the null result.
    if (out.columns.empty()) {
        setErrorWithText(errNoCoefficients, vstring(),
                         vstring("in regression portion of specification"));
        return false;
    }
    // Missing names become empty ones, so that names[i] exists for each column.
    out.names.resize(out.columns.size());
    return true;
}

// M^-1 s for the k x k moment matrix M; NA everywhere when M is singular.
std::vector<double> newtonDirection(const std::vector<double> &moments,
                                    const std::vector<double> &sums)
{
    const int k = static_cast<int>(sums.size());
    // The vector starts out as NA, and each early return hands it back in that state, so the table
    // can still show the sums and means.
    std::vector<double> direction(sums.size(), naValue);
    if (static_cast<int>(moments.size()) != k * k || k == 0)
        return direction;
    // The extra row and column make room for the right side: index 0 carries the sums, with 1 in
    // the corner, and the moments fill indexes 1 to k. Only the lower triangle is set.
    TriangularMatrix matrix(k + 1);
    for (int i = 0; i < k; ++i) {
        *matrix.elementAddress(0, i + 1) = sums[static_cast<std::size_t>(i)];
        for (int j = 0; j <= i; ++j)
            *matrix.elementAddress(j + 1, i + 1) = moments[static_cast<std::size_t>(i * k + j)];
    }
    *matrix.elementAddress(0, 0) = 1.0;
    // The factorization answers -1 when it went through; another value is taken as a singular
    // matrix. The error is dropped because a missing direction should not cost the whole table.
    if (matrix.tryFactorCholesky(1, choleskyTolerance) != -1 || errorPending()) {
        (void)dropRecoverableError();
        return direction;
    }
    Vector solution(k);
    matrix.solveCholesky(solution, nullptr);
    if (errorPending()) {
        (void)dropRecoverableError();
        return direction;
    }
    // With moments 2 and 4 on the diagonal, 0 beside them and sums 6 and 8, the direction is 3 and
    // 2.
    for (int i = 0; i < k; ++i)
        direction[static_cast<std::size_t>(i)] = *solution.elementAddress(0, i);
    return direction;
}

// The header rows shared by both tables.
void writeGradientHeader(Table &table, const Equation &equation, const vstring &title,
                         const vstring &specification, const EquationGradients &gradients, int &row)
{
    table.writeWrappedText(row, title);
    ++row;
    // An equation without a name still gets a readable header line.
    vstring name = equation.nameText();
    if (name.isEmpty())
        name = "Untitled";
    table.setTextWithFlags(0, row++, "Equation: " + name, 0);
    table.setTextWithFlags(0, row++, vstring("Method: ") + methodNameText(equation.methodCode()),
                           0);
    table.writeWrappedText(row, "Specification: " + specification);
    ++row;
    if (!gradients.weightText.isEmpty())
        table.setTextWithFlags(0, row++, "Weighting series: " + gradients.weightText, 0);
    // The instrument list is left out for ordinary least squares even when the equation has one,
    // since that method does not use it.
    if (equation.instruments && equation.estimatorType() != EstimatorKind::leastSquares) {
        table.writeWrappedText(row, "Instrument list: " + *equation.instruments);
        ++row;
    }
    for (const vstring &line : gradients.methodLines)
        table.setTextWithFlags(0, row++, line, 0);
    table.addDoubleRule(row++);
}

// The residual text of the derivative table: left side - (right side),
// named by the ARMA bracket when there is one, else RESID.
vstring residualText(const Equation &equation)
{
    // The stored estimation equation is preferred, and the specification serves when there is
    // none.
    const vstring *estimation = equation.estimationEquation();
    SpecificationLineParts parts;
    splitSpecificationLine(estimation ? *estimation : equation.specification, parts);
    // A line the splitter refuses is shown as it was read.
    (void)dropRecoverableError();
    // Name "y" and expression "c(1)+c(2)*x" give "RESID = y - (c(1)+c(2)*x)". Without a name only
    // the negated expression is left, and a bracket puts its own text in square brackets in place
    // of RESID.
    const vstring residual = parts.name.isEmpty() ? "-(" + parts.expression + ")"
                                                  : parts.name + " - (" + parts.expression + ")";
    return (parts.bracket.isEmpty() ? vstring("RESID = ") : "[" + parts.bracket + "] = ") +
           residual;
}

std::unique_ptr<Table> gradientTable(Equation &equation, const EquationGradients &gradients)
{
    const auto k = static_cast<int>(gradients.columns.size());
    // One row per coefficient plus the spare rows for the header, headings, rules and the optional
    // lines; the rest is hidden at the end.
    auto table = std::make_unique<DenseTable>(4, k + gradientTableSpareRows, 110, false);
    table->setColumnWidth(0, 150);
    int row = 0;
    writeGradientHeader(*table, equation,
                        vstring("Gradients of the objective function at ") +
                            (equation.hasEstimates() ? "estimated parameters"
                                                     : "current parameters (invalid estimates)"),
                        equation.specification, gradients, row);
    table->setTextWithFlags(0, row, vstring("Coefficient"), cellCentred);
    table->setTextWithFlags(1, row, vstring("Sum   "), cellRightJustified);
    table->setTextWithFlags(2, row, vstring("Mean   "), cellRightJustified);
    table->setTextWithFlags(3, row++, vstring("Newton Dir."), cellRightJustified);
    table->addDoubleRule(row++);
    std::vector<double> sums;
    // Kept as a double so that the mean below is a floating division. With no observations the
    // mean is shown as NA instead of dividing by zero.
    const double n = static_cast<double>(gradients.observations.size());
    for (const std::vector<double> &column : gradients.columns) {
        // The gradients nearly cancel at an optimum, so the sum is kept in long double, which
        // loses less where that type is wider than double.
        long double sum = 0.0L;
        for (double value : column)
            sum += value;
        sums.push_back(static_cast<double>(sum));
    }
    // The direction is computed from the sums and not the means, because the moments are sums over
    // the observations too.
    const std::vector<double> direction = newtonDirection(gradients.moments, sums);
    for (int i = 0; i < k; ++i) {
        const auto at = static_cast<std::size_t>(i);
        table->setTextWithFlags(0, row, gradients.names[at], cellCentred);
        table->setNumberWithFlags(1, row, sums[at], -9, cellRightJustified);
        table->setNumberWithFlags(2, row, n > 0 ? sums[at] / n : naValue, -9, cellRightJustified);
        table->setNumberWithFlags(3, row++, direction[at], -9, cellRightJustified);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return table;
}

std::unique_ptr<Table> derivativeTable(Equation &equation, const EquationGradients &gradients)
{
    const auto k = static_cast<int>(gradients.columns.size());
    auto table = std::make_unique<DenseTable>(2, k + gradientTableSpareRows, 650, false);
    table->setColumnWidth(0, 150);
    // A bracket settles it; otherwise the words are searched. Arguments are stripped and case is
    // ignored, so "ar(1)" counts as AR. The answer controls both the star in the heading and the
    // note at the foot, which belong together.
    const bool arma = equation.specification.findChar('[') != 0 || [&] {
        for (const vstring &word : blankSeparatedWords(equation.specification)) {
            vstring head = word;
            head.stripArguments();
            head.upperCaseOutsideQuotes();
            if (head == "AR" || head == "MA" || head == "SAR" || head == "SMA")
                return true;
        }
        return false;
    }();
    int row = 0;
    writeGradientHeader(*table, equation, vstring("Derivatives of the equation specification"),
                        residualText(equation), gradients, row);
    table->setTextWithFlags(0, row, vstring("Coefficient"), cellCentred);
    table->setTextWithFlags(1, row++, vstring(" Derivative of Specification") + (arma ? "*" : ""),
                            0);
    table->addDoubleRule(row++);
    for (int i = 0; i < k; ++i) {
        const auto at = static_cast<std::size_t>(i);
        table->setTextWithFlags(0, row, gradients.names[at], cellCentred);
        // A column without a text of its own gets the general placeholder, which also keeps the
        // index inside the vector.
        table->setTextWithFlags(1, row++,
                                at < gradients.derivativeTexts.size()
                                    ? gradients.derivativeTexts[at]
                                    : vstring("--- numeric ---"),
                                0);
    }
    table->addDoubleRule(row++);
    if (arma)
        table->setTextWithFlags(
            0, row++, vstring("*Note: derivative expressions do not account for AR components"), 0);
    table->hideRowsFrom(row);
    return table;
}

} // namespace

std::unique_ptr<Table> gradientSummaryTable(Equation &equation, int kind)
{
    // The structure is filled completely before a table is started, so a refusal or a failed read
    // leaves nothing half built.
    EquationGradients gradients;
    if (!readGradients(equation, kind, gradients))
        return nullptr;
    return kind == 1 ? gradientTable(equation, gradients) : derivativeTable(equation, gradients);
}

std::unique_ptr<series_list> buildGradientGroup(Equation &equation, int kind, const vstring &names)
{
    // A lagged name is refused before any series is made.
    const std::vector<vstring> words = blankSeparatedWords(names);
    // findChar answers 0 when there is no parenthesis, so a word such as "g(-1)" ends the call
    // here.
    for (const vstring &word : words)
        if (word.findChar('(') != 0) {
            setErrorWithText(errNotAllowed, vstring("Leads and lags"),
                             vstring("in output series list"));
            return nullptr;
        }
    EquationGradients gradients;
    if (!readGradients(equation, kind, gradients))
        return nullptr;
    auto group = std::make_unique<series_list>(gradientGroupRoom);
    workfile *wf = currentWorkfile();
    // One counter serves all the generated names, so the search for a free name can carry on from
    // the last one.
    int counter = 1;
    for (std::size_t i = 0; i < gradients.columns.size(); ++i) {
        // The words are used in column order. When there are fewer words than columns the
        // remaining series get generated names, and words beyond the last column are ignored.
        vstring name = i < words.size() ? words[i] : vstring();
        name.upperCaseOutsideQuotes();
        if (name.isEmpty() && wf)
            name = wf->makeUniqueName(kind == 1 ? "GRAD" : "DERIV", &counter);
        // The answer is the place of the series in the group, which is needed to fetch it back and
        // write its values.
        const int at = group->addOutputSeries(name, false);
        if (errorPending())
            return nullptr;
        auto *target = dynamic_cast<series *>(group->getMember(at));
        if (!target) {
            setErrorWithCStrings(errInternal, "", "a gradient series that is no series");
            return nullptr;
        }
        double *values = target->elementAddress(0, 0);
        // Clearing the whole series first makes the observations outside the sample NA. With
        // observations 3, 4 and 7, the third value goes to element 7, and elements 5 and 6 stay
        // NA.
        std::fill(values, values + target->length(), naValue);
        const std::vector<double> &column = gradients.columns[i];
        for (std::size_t row = 0; row < column.size(); ++row)
            if (gradients.observations[row] < target->length())
                values[gradients.observations[row]] = column[row];
        // The values were written straight through the pointer, so the series has to be told of
        // the change.
        target->markModified();
    }
    return group;
}

viewObject *gradientSeriesView(Equation &equation, int kind, bool tableWanted)
{
    EquationGradients gradients;
    if (!readGradients(equation, kind, gradients))
        return nullptr;
    const vstring title = kind == 1 ? "Gradients of the objective function"
                                    : "Derivatives of the equation specification";
    const auto k = static_cast<int>(gradients.columns.size());
    const auto n = static_cast<int>(gradients.observations.size());
    // This must come before the graph part, where front and back need at least one observation.
    if (n == 0) {
        setErrorWithText(errNoCoefficients, vstring(), vstring("no included observations"));
        return nullptr;
    }
    if (tableWanted) {
        // The spreadsheet: the observation's label, then one column per coefficient.
        auto table = std::make_unique<DenseTable>(k + 1, n + 1, 110, false);
        table->setTitle(title);
        table->setTextWithFlags(0, 0, vstring("obs"), 0);
        for (int i = 0; i < k; ++i)
            table->setTextWithFlags(i + 1, 0, gradients.names[static_cast<std::size_t>(i)],
                                    cellRightJustified);
        for (int row = 0; row < n; ++row) {
            const int obs = gradients.observations[static_cast<std::size_t>(row)];
            table->setTextWithFlags(0, row + 1, observationLabel(obs), 0);
            for (int i = 0; i < k; ++i)
                table->setNumberWithFlags(
                    i + 1, row + 1,
                    gradients.columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)],
                    -9, cellRightJustified);
        }
        // Ownership passes to the caller as a plain pointer, and likewise for the graph below.
        return table.release();
    }
    // The graph: one line graph per series over the observations, under the title.
    sample smpl(-1, nullptr);
    // The range runs from the first to the last included observation, which relies on their
    // ascending order. It spans gaps inside the sample as well.
    smpl.setRange(gradients.observations.front(), gradients.observations.back());
    GraphBuilder &builder = graphBuilder();
    const int parent = builder.makeMultipleGraph();
    for (int i = 0; i < k; ++i) {
        // A new series for each coefficient, so no values carry over from the one before. It ends
        // with this pass of the loop, so makeLineGraph must have finished with it by the time it
        // returns.
        series values;
        for (int row = 0; row < n; ++row)
            values.storage()[gradients.observations[static_cast<std::size_t>(row)]] =
                gradients.columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)];
        const series *members[] = {&values};
        const vstring names[] = {gradients.names[static_cast<std::size_t>(i)]};
        (void)builder.makeLineGraph(members, names, smpl, parent);
    }
    builder.addTextAt(parent, title, 0, 0, 20, 0, 0);
    builder.alignSubgraphs(parent, 2, 120, 120);
    return builder.finishGraph(parent).release();
}

void makeGradientSeries(Equation &equation, int kind, const vstring &names,
                        std::span<const vstring> options)
{
    // The series are made whatever the options say; the options only decide whether the group
    // itself is kept.
    std::unique_ptr<series_list> group = buildGradientGroup(equation, kind, names);
    if (!group)
        return;
    for (const vstring &option : options) {
        // Positions count from 1, so mid(3) is the text after "N=", as "GRADS" in "N=GRADS". An
        // option with a blank name is passed over, and the first usable one ends the loop.
        if (option.left(2) != "N=" || option.mid(3).trimmed().isEmpty())
            continue;
        if (!group->rename(option.mid(3).trimmed(), true, true))
            return;
        // The group is released only after addObject has accepted it. On a refusal it still
        // belongs to the unique_ptr, which deletes it, whereas releasing it earlier would leak it.
        if (!currentWorkfile()->addObject(group.get()))
            return;
        (void)group.release();
        return;
    }
}

} // namespace zolvin
