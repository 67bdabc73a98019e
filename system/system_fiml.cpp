// system_fiml.cpp: full-information maximum likelihood of a system: the Jacobian of the residuals
// with respect to the endogenous variables (symbolic, with the coefficients as symbols, so that it
// follows them), its derivatives with respect to the coefficients, the concentrated log likelihood,
// its scores and the information matrix.
#include "system/system_fiml.h"

#include "core/app/shell_services.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/element_class.h"
#include "expr/rpn_equation.h"
#include "expr/symbolic/math_expr.h"
#include "model/equation_set/rpn_array.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/specline/specification_line.h"
#include "system/sys_handler.h"
#include "system/system_object.h"
#include "system/system_stack.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

// log(2 pi) written as log(pi) + log(2), about 1.837877.
double logTwoPi()
{
    static const double value = 1.1447298858494002 + 0.6931471805599453;
    return value;
}

namespace {

// The steps of the Jacobian's numeric elements. The likelihood and the
// contributions take a relative step of 1e-3, extrapolated over h and h/2
// (truncation of order h^4): at 1e-5 the rounding of each element, about
// 1e-11, adds noise of 1e-9 to a likelihood of 20 observations, which is
// more than a converging run's last steps change it, and the numeric
// scores, differenced over coefficient steps of 1e-5, would resolve nothing
// below it.
constexpr double likelihoodRelativeStep = 1e-3;
constexpr double contributionRelativeStep = 1e-3;
constexpr double likelihoodMinimumStep = 1e-7;
constexpr double contributionMinimumStep = 1e-9;
constexpr double scoreRelativeStep = 1e-6;

// LU with partial pivoting of an m x m matrix by rows, in place; the
// log of |det| (NA when singular) and, when wanted, the inverse.
double luLogAbsDeterminant(std::vector<double> a, int m, std::vector<double> *inverse)
{
    // pivot[c] records which row was exchanged with row c, so that the inverse can repeat the same
    // exchanges on its right-hand sides.
    std::vector<int> pivot(static_cast<std::size_t>(m));
    double logDet = 0.0;
    for (int c = 0; c < m; ++c) {
        int best = c;
        for (int r = c + 1; r < m; ++r)
            if (std::fabs(a[static_cast<std::size_t>(r) * m + c]) >
                std::fabs(a[static_cast<std::size_t>(best) * m + c]))
                best = r;
        pivot[static_cast<std::size_t>(c)] = best;
        // Whole rows move, including the multipliers already stored left of column c. That is why
        // the solve below can apply the exchanges first and then substitute straight through.
        if (best != c)
            for (int j = 0; j < m; ++j)
                std::swap(a[static_cast<std::size_t>(c) * m + j],
                          a[static_cast<std::size_t>(best) * m + j]);
        const double p = a[static_cast<std::size_t>(c) * m + c];
        // Singular means a pivot of exactly zero, NA or not finite. A merely tiny pivot passes and
        // gives a very negative logarithm.
        if (p == 0.0 || isNA(p) || !std::isfinite(p))
            return naValue;
        // |det| is the product of the pivots, since a row exchange flips only the sign. For rows
        // (0, 2) and (3, 4) the rows are exchanged, the pivots are 3 and 2, and the result is log
        // 6 for a determinant of -6.
        logDet += std::log(std::fabs(p));
        for (int r = c + 1; r < m; ++r) {
            const double f = a[static_cast<std::size_t>(r) * m + c] / p;
            // The multiplier takes the place of the entry just eliminated, so the lower and upper
            // factors share one array.
            a[static_cast<std::size_t>(r) * m + c] = f;
            for (int j = c + 1; j < m; ++j)
                a[static_cast<std::size_t>(r) * m + j] -=
                    f * a[static_cast<std::size_t>(c) * m + j];
        }
    }
    if (!inverse)
        return logDet;
    inverse->assign(static_cast<std::size_t>(m) * m, 0.0);
    std::vector<double> x(static_cast<std::size_t>(m));
    for (int col = 0; col < m; ++col) {
        // Solve A x = e_col with the row exchanges applied to e_col.
        std::fill(x.begin(), x.end(), 0.0);
        x[static_cast<std::size_t>(col)] = 1.0;
        for (int c = 0; c < m; ++c)
            std::swap(x[static_cast<std::size_t>(c)],
                      x[static_cast<std::size_t>(pivot[static_cast<std::size_t>(c)])]);
        // Forward substitution with the lower factor. Its diagonal is an implied 1, so nothing is
        // divided here.
        for (int r = 0; r < m; ++r)
            for (int j = 0; j < r; ++j)
                x[static_cast<std::size_t>(r)] -=
                    a[static_cast<std::size_t>(r) * m + j] * x[static_cast<std::size_t>(j)];
        // Back substitution with the upper factor. The division cannot meet a zero, because a zero
        // pivot has already returned NA.
        for (int r = m - 1; r >= 0; --r) {
            for (int j = r + 1; j < m; ++j)
                x[static_cast<std::size_t>(r)] -=
                    a[static_cast<std::size_t>(r) * m + j] * x[static_cast<std::size_t>(j)];
            x[static_cast<std::size_t>(r)] /= a[static_cast<std::size_t>(r) * m + r];
        }
        for (int r = 0; r < m; ++r)
            (*inverse)[static_cast<std::size_t>(r) * m + col] = x[static_cast<std::size_t>(r)];
    }
    return logDet;
}

} // namespace

SystemFiml::SystemFiml(SysHandler &handler, SystemStack &stack) : handler_(handler), stack_(stack)
{
    // The counts are read once, so the stack must already have its final equations, sample and
    // coefficients when this object is built.
    equations_ = stack.equationCount();
    observations_ = stack.observationCount();
    k_ = stack.coefficientCount();
    coefficientCount = k_;
    coefficientObject = const_cast<coef_list *>(handler.coefficients());
}

SystemFiml::~SystemFiml() = default;

void SystemFiml::addMessage(const vstring &text, int /*flag*/)
{
    handler_.addMessage(text, false);
}

// Reads the handler's list directly and keeps no copy, so a value written by setCoefficient is
// seen at once.
double SystemFiml::coefficient(int c) const
{
    return *const_cast<coef_list *>(handler_.coefficients())->elementAddress(c, 0);
}

// Writes into the handler's own list. A caller that shifts a coefficient for a trial has to put
// the old value back, as numericScores does.
void SystemFiml::setCoefficient(int c, double value)
{
    *const_cast<coef_list *>(handler_.coefficients())->elementAddress(c, 0) = value;
}

// Has to succeed before the likelihood or the information is evaluated, because analyzeJacobian
// sizes the element tables that they read.
bool SystemFiml::prepare()
{
    if (errorPending())
        return false;
    if (handler_.hasAR()) {
        setErrorCode(errArmaNotAllowed);
        return false;
    }
    if (!stack_.analyzeDerivatives())
        return false;
    // The variable list must exist before analyzeJacobian, which dereferences it without a test.
    RPNArray &set = handler_.system().equations();
    if (!set.ensureVariableList())
        return false;
    return analyzeJacobian();
}

// Turns one symbolic derivative into a constant or a compiled formula. A true result does not
// promise either: the target may be left unspecified, which sends it to numeric differences. False
// means the whole analysis must stop.
bool SystemFiml::makeElement(Element &target, const MathExpr &expression)
{
    if (mathexpr_is_number(expression)) {
        const double value = mathexpr_as_number(expression);
        // A number that is NA leaves the target unspecified instead of storing NA as a constant.
        if (!isNA(value)) {
            target.kind = elementConstant;
            target.value = value;
        }
        return true;
    }
    // The test comes after plain numbers, so a derivative such as 1 is still taken as a constant
    // when analytic derivatives are not allowed.
    if (!stack_.analyticAllowed())
        return true;
    const ElementClass element = classifyElementExpression(expression);
    if (errorPending())
        return false;
    if (element.kind == elementConstant) {
        target.kind = elementConstant;
        target.value = element.value;
        return true;
    }
    if (element.kind == elementUnspecified)
        return true;
    // A random element is an error and does not fall back to differences, since its value would
    // not repeat from one evaluation to the next.
    if (element.kind == elementRandom) {
        setErrorWithText(errRandomNotAllowed, vstring(), vstring("in equation specification"));
        return false;
    }
    vstring text;
    text.assignUpperCase(mathexpr_as_text(expression, 1).text());
    auto equation = std::make_unique<RPNequation>();
    if (!equation->compile(text, equationSetExpressionFlag,
                           handler_.system().equations().compileContext()) ||
        errorPending()) {
        // An element the engine cannot compile is left to numeric differences.
        if (!dropRecoverableError())
            return false;
        return true;
    }
    // Kind and formula are set together, after the compile has succeeded, so a failed compile
    // leaves no half-filled element behind.
    target.kind = element.kind;
    target.equation = std::move(equation);
    return true;
}

// Builds the m x m table of derivatives of residual i with respect to variable j, stored at i * m
// + j, and for every coefficient a table of the same shape with the derivatives of those elements.
// An expression that cannot be parsed or differentiated is passed over, and its elements stay
// unspecified. The flags set at the end decide how often the tables are evaluated and whether
// analytic scores are possible.
bool SystemFiml::analyzeJacobian()
{
    const int m = equations_;
    RPNArray &set = handler_.system().equations();
    const series_list &variables = *set.variables();
    jacobianElements_.clear();
    jacobianElements_.resize(static_cast<std::size_t>(m) * m);
    jacobianDerivatives_.clear();
    jacobianDerivatives_.resize(static_cast<std::size_t>(k_));
    for (auto &row : jacobianDerivatives_)
        row.resize(static_cast<std::size_t>(m) * m);
    jacobian_.assign(static_cast<std::size_t>(m) * m, 0.0);

    const MathSymTable table = mathsymtable_create(getSymbolTypeCodeOrSeries, 1);
    // Differentiating by a brace list gives one child per name, in list order. The loop over the
    // children relies on this to pair child c with coefficient c.
    command names(handler_.coefficients()->getNamesText(false, true));
    names.toBraceList();
    const MathExpr coefficientList = mathexpr_create(&table, names.view());
    // Unreadable coefficient names stop the analysis, whereas an unreadable variable list further
    // down merely leaves the Jacobian to numeric differences.
    if (mathexpr_is_error(coefficientList)) {
        setErrorCode(errSyntax);
        return false;
    }
    // For two variables Y and X this builds {Y, X}.
    vstring variableText("{");
    for (int j = 0; j < m; ++j)
        variableText += (j > 0 ? ", " : "") + variables.getMemberText(j);
    variableText += "}";
    const MathExpr variableList = mathexpr_create(&table, variableText.view());
    const bool variablesRead = !mathexpr_is_error(variableList);
    for (int i = 0; i < m && variablesRead; ++i) {
        if (pumpAndCheckBreak() != 0 || errorPending())
            return false;
        showStatusMessage(vstring("Analyzing Jacobian derivs for Eq: ") + formatInt(i + 1) +
                              " of " + formatInt(m),
                          false);
        SpecificationLineParts parts;
        splitSpecificationLine(handler_.equation(i).text(), parts);
        if (errorPending())
            return false;
        // The brackets make the minus sign reach the whole right side. With name Y and expression
        // C(1)+C(2)*X the text is Y - (C(1)+C(2)*X); without them C(2)*X would be added.
        const vstring residual = parts.name + " - (" + parts.expression + ")";
        const MathExpr expression = mathexpr_create(&table, residual.view());
        // Skips the equation without an error, so its whole row is differenced numerically.
        if (mathexpr_is_error(expression))
            continue;
        const MathExpr row = mathexpr_deriv(expression, variableList);
        if (mathexpr_is_error(row))
            continue;
        int j = 0;
        for (MathExpr child = mathexpr_first_child(row); !mathexpr_is_error(child) && j < m;
             mathexpr_next_child(child), ++j) {
            Element &element = jacobianElements_[static_cast<std::size_t>(i) * m + j];
            if (!makeElement(element, child))
                return false;
            // Without a formula there is nothing to differentiate by the coefficients. Those
            // entries stay unspecified too, which rules out analytic scores.
            if (element.kind == elementUnspecified)
                continue;
            // Its derivatives with respect to every coefficient.
            const MathExpr derivatives = mathexpr_deriv(child, coefficientList);
            if (mathexpr_is_error(derivatives))
                continue;
            int c = 0;
            for (MathExpr d = mathexpr_first_child(derivatives); !mathexpr_is_error(d) && c < k_;
                 mathexpr_next_child(d), ++c)
                if (!makeElement(jacobianDerivatives_[static_cast<std::size_t>(c)]
                                                     [static_cast<std::size_t>(i) * m + j],
                                 d))
                    return false;
        }
    }
    clearStatusLine();
    // Tells whether an element can change from one observation to the next. An unspecified element
    // counts as varying, so a single one makes the Jacobian be evaluated at each observation.
    auto varies = [](const Element &e) {
        return e.kind != elementConstant && e.kind != elementFixed;
    };
    jacobianIncomplete_ = false;
    // Constant here means constant over the sample, not over the coefficients: a fixed element is
    // still evaluated again in each pass.
    jacobianConstant_ = true;
    for (const Element &e : jacobianElements_) {
        jacobianIncomplete_ = jacobianIncomplete_ || e.kind == elementUnspecified;
        jacobianConstant_ = jacobianConstant_ && !varies(e);
    }
    jacobianDerivativesIncomplete_ = false;
    jacobianDerivativesConstant_ = true;
    for (const auto &row : jacobianDerivatives_)
        for (const Element &e : row) {
            jacobianDerivativesIncomplete_ =
                jacobianDerivativesIncomplete_ || e.kind == elementUnspecified;
            jacobianDerivativesConstant_ = jacobianDerivativesConstant_ && !varies(e);
        }
    return !errorPending();
}

// One numeric element in either table is enough to send information() to numericScores, as the
// analytic route has no numeric replacement for a missing coefficient derivative.
bool SystemFiml::analyticScores() const
{
    return stack_.analyticAllowed() && !stack_.derivativesIncomplete() && !jacobianIncomplete_ &&
           !jacobianDerivativesIncomplete_;
}

// Leaves the result in element.value, where it stays until the next evaluation.
// analyticInformation uses this to read values again when they do not vary over the sample.
bool SystemFiml::evaluateElement(Element &element, int obs)
{
    if (element.kind == elementConstant) {
        return true;
    }
    if (!element.equation)
        return true;
    // Data are bound once per pass and the binding then serves all observations of that pass. The
    // stamp is set after the bind succeeds, so a failed bind is not taken for a valid one.
    if (element.boundPass != pass_) {
        if (!element.equation->bindData())
            return false;
        element.boundPass = pass_;
    }
    const double value = evaluateRpnAt(*element.equation, obs);
    // Tested before the value is stored, so a failed evaluation does not overwrite the previous
    // value.
    if (errorPending())
        return false;
    element.value = value;
    return true;
}

// Fills jacobian_ for one sample position. The two steps and the fast flag matter only for
// unspecified elements whose residual is not linear in the variable; the others come from their
// constant, their formula or a unit step.
bool SystemFiml::evaluateJacobian(int position, double relativeStep, double minimumStep, bool fast)
{
    const int m = equations_;
    // The position counts from 0 within the estimation sample, while the equations are evaluated
    // at the observation number it maps to.
    const int obs = stack_.positions()[static_cast<std::size_t>(position)];
    RPNArray &set = handler_.system().equations();
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            Element &element = jacobianElements_[static_cast<std::size_t>(i) * m + j];
            double value = element.value;
            if (element.kind == elementUnspecified) {
                // The residual forms are built when the first numeric element of a pass is met, so
                // a fully symbolic Jacobian does without them.
                if (residualFormsPass_ != pass_) {
                    if (!set.buildResidualForms())
                        return false;
                    residualFormsPass_ = pass_;
                }
                RPNequation *form = set.equation(i)->residualForm();
                auto *member = dynamic_cast<series *>(set.variables()->getMember(j));
                series *variable = member ? member->underlyingSeries() : nullptr;
                // If the residual form is missing or the variable is not a series, the element
                // stays NA and logAbsDeterminant then returns NA for the whole matrix.
                value = naValue;
                const int lag = set.variables()->memberLag(j);
                // A negative mark means not asked yet, 1 linear and 0 nonlinear. The answer
                // depends on the form of the equation, so it is kept across passes until
                // analyzeJacobian rebuilds the elements.
                if (form && variable && element.linear < 0)
                    element.linear = form->isNonlinearInVariable(variable, lag) ? 0 : 1;
                if (errorPending())
                    return false;
                // A form linear in the variable has one slope whatever the step, and
                // one as large as the value takes it free of the rounding of the
                // form's terms. That rounding moves with the coefficients: at the
                // steps below, about 1e-13 in each element, it made the likelihood
                // of 500 observations too rough to climb the last parts in 1e6, and
                // the numeric scores, differenced over coefficient steps of 1e-5,
                // parts in 1e4 too large.
                if (form && variable)
                    value = element.linear == 1
                                ? form->seriesDerivative(*variable, lag, obs, 1.0, 1.0, true)
                                : form->seriesDerivative(*variable, lag, obs, relativeStep,
                                                         minimumStep, fast);
            } else if (!evaluateElement(element, obs)) {
                return false;
            } else {
                value = element.value;
            }
            if (errorPending())
                return false;
            jacobian_[static_cast<std::size_t>(i) * m + j] = value;
        }
    return true;
}

// Checks for NA before factoring, because the elimination tests only its pivots. The factoring
// works on a copy, so jacobian_ stays intact.
double SystemFiml::logAbsDeterminant(std::vector<double> *inverse) const
{
    for (const double v : jacobian_)
        if (isNA(v))
            return naValue;
    return luLogAbsDeterminant(jacobian_, equations_, inverse);
}

// Sums log |det J| over the sample. NA from one observation makes the whole sum NA; the
// observation is not skipped.
double SystemFiml::logJacobian()
{
    if (errorPending())
        return naValue;
    const bool fast = stack_.fastDerivatives();
    startPass();
    // With the same Jacobian at every observation, one evaluation is enough. For |det J| = 2 and
    // 20 observations the result is 20 * 0.693147, about 13.863.
    if (jacobianConstant_) {
        if (!evaluateJacobian(0, likelihoodRelativeStep, likelihoodMinimumStep, fast))
            return naValue;
        const double logDet = logAbsDeterminant(nullptr);
        return isNA(logDet) ? naValue : observations_ * logDet;
    }
    double sum = 0.0;
    for (int p = 0; p < observations_; ++p) {
        if (!evaluateJacobian(p, likelihoodRelativeStep, likelihoodMinimumStep, fast))
            return naValue;
        const double logDet = logAbsDeterminant(nullptr);
        if (isNA(logDet))
            return naValue;
        sum += logDet;
    }
    return sum;
}

// Computes the residuals, their covariance and its log determinant at the current coefficients. A
// covariance without a positive determinant still returns true, with logDetSigma_ set to NA, so
// callers must test that value separately. sigmaInverse_ is refreshed only when asked for and when
// the determinant is positive.
bool SystemFiml::residualsAndSigma(bool inverse)
{
    if (!stack_.computeResiduals(false))
        return false;
    sigma_.resizeOrder(equations_, 0.0, false);
    if (!stack_.computeResidualCovariance(sigma_))
        return false;
    const double d = sigma_.determinant();
    if (errorPending())
        return false;
    logDetSigma_ = isNA(d) || d <= 0.0 ? naValue : std::log(d);
    if (!inverse || isNA(logDetSigma_))
        return true;
    // The inversion overwrites its matrix, and fillInformation still needs sigma_ itself, so a
    // copy is inverted.
    TriangularMatrix copy(sigma_);
    copy.invertInPlace();
    if (errorPending())
        return false;
    const int m = equations_;
    // The triangular matrix is addressed with row >= column, so max and min fold each pair into
    // the lower triangle: element (0, 1) is read from (1, 0). The full square spares the inner
    // loops of the scores that step.
    sigmaInverse_.assign(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            sigmaInverse_[static_cast<std::size_t>(i) * m + j] =
                *copy.elementAddress(std::max(i, j), std::min(i, j));
    return true;
}

// Returns NA when an error is pending and the run must stop, and fimlFailureValue when only these
// coefficients fail, so that the maximizer can tell a bad trial from a real error.
double SystemFiml::logLikelihood()
{
    if (pumpAndCheckBreak() != 0 || errorPending())
        return naValue;
    if (!residualsAndSigma(false))
        return errorPending() ? naValue : fimlFailureValue;
    if (isNA(logDetSigma_))
        return fimlFailureValue;
    const double lambda = logJacobian();
    if (isNA(lambda) || errorPending()) {
        // A derivative that cannot be evaluated at these coefficients fails the trial.
        if (errorPending() && !dropRecoverableError())
            return naValue;
        return fimlFailureValue;
    }
    // The 1 in the formula is the quadratic form already summed: with Sigma equal to the mean of e
    // e', the terms e' Sigma^-1 e add up to n * m. For 20 observations and 2 equations the first
    // term is -20 * 2.837877, about -56.758.
    const double n = observations_;
    const double value =
        -0.5 * n * equations_ * (1.0 + logTwoPi()) - 0.5 * n * logDetSigma_ + lambda;
    return isNA(value) || !std::isfinite(value) ? fimlFailureValue : value;
}

// Splits the log likelihood by observation, with Sigma and its inverse held at the values left by
// residualsAndSigma(true). It recomputes the residuals and the Jacobian but not Sigma, so
// differences of its results are scores at fixed Sigma; fillInformation accounts for the estimated
// Sigma afterwards.
double SystemFiml::contributions(std::vector<double> &out)
{
    const int m = equations_;
    const int n = observations_;
    out.assign(static_cast<std::size_t>(n), 0.0);
    if (isNA(logDetSigma_) || !stack_.computeResiduals(false))
        return fimlFailureValue;
    // The quadratic form is added per observation below, so the 1 of the concentrated formula does
    // not appear here.
    double constant = -0.5 * m * logTwoPi() - 0.5 * logDetSigma_;
    startPass();
    if (jacobianConstant_) {
        if (!evaluateJacobian(0, contributionRelativeStep, contributionMinimumStep, false))
            return fimlFailureValue;
        const double logDet = logAbsDeterminant(nullptr);
        if (isNA(logDet))
            return fimlFailureValue;
        // A constant log |det J| belongs to each observation once, not n times as in logJacobian.
        constant += logDet;
    }
    const std::span<const double> e = stack_.residuals();
    double sum = 0.0;
    for (int p = 0; p < n; ++p) {
        double l = constant;
        if (!jacobianConstant_) {
            if (!evaluateJacobian(p, contributionRelativeStep, contributionMinimumStep, false))
                return fimlFailureValue;
            const double logDet = logAbsDeterminant(nullptr);
            if (isNA(logDet))
                return fimlFailureValue;
            l += logDet;
        }
        // Residuals are stacked by equation: with 20 observations, position 3 of equation 1 is
        // element 1 * 20 + 3 = 23.
        double quadratic = 0.0;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                quadratic += e[static_cast<std::size_t>(i) * n + p] *
                             sigmaInverse_[static_cast<std::size_t>(i) * m + j] *
                             e[static_cast<std::size_t>(j) * n + p];
        l -= 0.5 * quadratic;
        out[static_cast<std::size_t>(p)] = l;
        sum += l;
    }
    return isNA(sum) ? fimlFailureValue : sum;
}

// Central differences of the contributions, one coefficient at a time. Needs
// residualsAndSigma(true) at the unshifted coefficients first.
bool SystemFiml::numericScores(std::vector<double> &scores)
{
    const int n = observations_;
    scores.assign(static_cast<std::size_t>(n) * k_, 0.0);
    const bool fast = stack_.fastDerivatives();
    std::vector<double> plus, minus;
    for (int c = 0; c < k_; ++c) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const double b = coefficient(c);
        // The floor keeps the step away from zero: b = 2 gives 2e-5, while b = 0 and b = 0.001
        // both give 1e-7.
        const double h = std::max(std::fabs(1e-5 * b), 1e-7);
        // The fast variant moves a full step to each side, the other half a step, and width below
        // matches the choice. For b = 2 that is 2e-5 each way over 4e-5, or 1e-5 each way over
        // 2e-5.
        const double half = fast ? h : h / 2.0;
        setCoefficient(c, b + half);
        const double up = contributions(plus);
        setCoefficient(c, b - half);
        const double down = contributions(minus);
        // Restored before the outcome is tested, so a failure also leaves the coefficient list
        // unchanged.
        setCoefficient(c, b);
        if (errorPending())
            return false;
        if (up == fimlFailureValue || down == fimlFailureValue) {
            setErrorWithText(errCannotComputeDerivative, vstring(),
                             "of the log likelihood with respect to " +
                                 handler_.coefficients()->getMemberText(c));
            return false;
        }
        const double width = fast ? 2.0 * h : h;
        for (int p = 0; p < n; ++p)
            scores[static_cast<std::size_t>(p) * k_ + c] =
                (plus[static_cast<std::size_t>(p)] - minus[static_cast<std::size_t>(p)]) / width;
    }
    // The stack still holds the residuals of the last shifted coefficient. fillInformation reads
    // them, so they must be computed again at the restored values.
    return stack_.computeResiduals(false);
}

// Scores from the symbolic derivatives, one row per observation: the residual part d' Sigma^-1 e
// plus the trace part from log |det J|. It reads the residuals and sigmaInverse_ left by
// residualsAndSigma(true). The vector g is only zeroed here; fillInformation sums it.
bool SystemFiml::analyticInformation(std::vector<double> &g, std::vector<double> &scores)
{
    const int m = equations_;
    const int n = observations_;
    const int k0 = stack_.structuralCount();
    scores.assign(static_cast<std::size_t>(n) * k_, 0.0);
    g.assign(static_cast<std::size_t>(k_), 0.0);
    if (!stack_.computeDerivatives())
        return false;
    const std::span<const double> d = stack_.derivatives();
    const std::span<const double> e = stack_.residuals();
    // Derivatives are stacked by coefficient, then equation, then position. With 2 equations and
    // 20 observations, coefficient 1, equation 1, position 3 is element 40 + 20 + 3 = 63.
    const auto stacked = static_cast<std::size_t>(m) * n;
    std::vector<double> weighted(static_cast<std::size_t>(m));
    std::vector<double> inverse;
    std::vector<double> q(static_cast<std::size_t>(k_), 0.0);
    startPass();
    for (int p = 0; p < n; ++p) {
        // Sigma^-1 e_t.
        for (int i = 0; i < m; ++i) {
            double s = 0.0;
            for (int j = 0; j < m; ++j)
                s += sigmaInverse_[static_cast<std::size_t>(i) * m + j] *
                     e[static_cast<std::size_t>(j) * n + p];
            weighted[static_cast<std::size_t>(i)] = s;
        }
        // When the Jacobian is constant, the inverse from the first position is kept for the whole
        // sample.
        const bool newJacobian = p == 0 || !jacobianConstant_;
        if (newJacobian) {
            if (!evaluateJacobian(p, scoreRelativeStep, contributionMinimumStep, false))
                return false;
            if (isNA(logAbsDeterminant(&inverse))) {
                setErrorWithText(errCannotComputeDerivative, vstring(),
                                 vstring("of the log likelihood: singular Jacobian"));
                return false;
            }
        }
        const bool newDerivatives = p == 0 || !jacobianDerivativesConstant_;
        // The trace depends on both the inverse and the coefficient derivatives, so a change in
        // either one means computing q again; otherwise the previous q still holds.
        if (newJacobian || newDerivatives) {
            // tr(J^-1 dJ/db_c) = sum_ij (J^-1)_ji (dJ/db_c)_ij.
            const int obs = stack_.positions()[static_cast<std::size_t>(p)];
            for (int c = 0; c < k_; ++c) {
                double s = 0.0;
                for (int i = 0; i < m; ++i)
                    for (int j = 0; j < m; ++j) {
                        Element &element =
                            jacobianDerivatives_[static_cast<std::size_t>(c)]
                                                [static_cast<std::size_t>(i) * m + j];
                        if (newDerivatives && !evaluateElement(element, obs))
                            return false;
                        if (element.value != 0.0)
                            s += inverse[static_cast<std::size_t>(j) * m + i] * element.value;
                    }
                q[static_cast<std::size_t>(c)] = s;
            }
        }
        // Coefficients from k0 on have no column in the stacked derivatives and get the trace part
        // alone. The residual part enters with a plus sign, so d has to be minus the derivative of
        // the residual.
        for (int c = 0; c < k_; ++c) {
            double a = 0.0;
            if (c < k0)
                for (int i = 0; i < m; ++i)
                    a += d[static_cast<std::size_t>(c) * stacked + static_cast<std::size_t>(i) * n +
                           p] *
                         weighted[static_cast<std::size_t>(i)];
            const double s = a + q[static_cast<std::size_t>(c)];
            scores[static_cast<std::size_t>(p) * k_ + c] = s;
        }
    }
    return !errorPending();
}

// Sums the scores into the gradient and forms A - C' V^-1 C, where A, C and V are the cross
// products of the coefficient scores and of the scores for the elements of Sigma^-1. The
// subtraction removes the part of the coefficient scores that moves with the covariance, which the
// scores themselves held fixed. The residuals in the stack must match the scores.
bool SystemFiml::fillInformation(const std::vector<double> &scores, std::vector<double> &g,
                                 TriangularMatrix &info)
{
    const int m = equations_;
    const int n = observations_;
    // The number of distinct elements of a symmetric m x m matrix: 6 for 3 equations.
    const int pairs = m * (m + 1) / 2;
    const std::span<const double> e = stack_.residuals();
    // Reset here whichever route made the scores, so the gradient is in both cases their column
    // sums.
    g.assign(static_cast<std::size_t>(k_), 0.0);
    std::vector<double> a(static_cast<std::size_t>(k_) * k_, 0.0);
    std::vector<double> cross(static_cast<std::size_t>(pairs) * k_, 0.0);
    std::vector<double> v(static_cast<std::size_t>(pairs) * pairs, 0.0);
    std::vector<double> vt(static_cast<std::size_t>(pairs));
    for (int p = 0; p < n; ++p) {
        const double *s = scores.data() + static_cast<std::size_t>(p) * k_;
        // vech(Sigma - e e'), by columns of the lower triangle, diagonal halved.
        int r = 0;
        for (int col = 0; col < m; ++col)
            for (int row = col; row < m; ++row, ++r) {
                const double value =
                    *sigma_.elementAddress(row, col) - e[static_cast<std::size_t>(row) * n + p] *
                                                           e[static_cast<std::size_t>(col) * n + p];
                // This is the derivative of one contribution by an element of Sigma^-1. An
                // off-diagonal element occurs twice in the quadratic form and in the determinant,
                // which cancels the factor 0.5 that the diagonal keeps.
                vt[static_cast<std::size_t>(r)] = row == col ? 0.5 * value : value;
            }
        for (int c = 0; c < k_; ++c) {
            g[static_cast<std::size_t>(c)] += s[c];
            for (int b = 0; b <= c; ++b)
                a[static_cast<std::size_t>(c) * k_ + b] += s[c] * s[b];
            for (int x = 0; x < pairs; ++x)
                cross[static_cast<std::size_t>(x) * k_ + c] +=
                    vt[static_cast<std::size_t>(x)] * s[c];
        }
        for (int x = 0; x < pairs; ++x)
            for (int y = 0; y <= x; ++y)
                v[static_cast<std::size_t>(x) * pairs + y] +=
                    vt[static_cast<std::size_t>(x)] * vt[static_cast<std::size_t>(y)];
    }
    // A - C' V^-1 C through the Cholesky factor of V.
    TriangularMatrix vSym(pairs);
    for (int x = 0; x < pairs; ++x)
        for (int y = 0; y <= x; ++y)
            *vSym.elementAddress(x, y) = v[static_cast<std::size_t>(x) * pairs + y];
    // V is a sum of n outer products, so its rank is at most n. With 3 equations, fewer than 6
    // observations make it singular.
    vSym.invertInPlace();
    if (errorPending())
        return false;
    info.resizeOrder(k_, 0.0, false);
    for (int c = 0; c < k_; ++c)
        for (int b = 0; b <= c; ++b) {
            // Only the lower triangle of A was accumulated, which is enough because b does not
            // exceed c.
            double s = a[static_cast<std::size_t>(c) * k_ + b];
            for (int x = 0; x < pairs; ++x)
                for (int y = 0; y < pairs; ++y)
                    s -= cross[static_cast<std::size_t>(x) * k_ + c] *
                         *vSym.elementAddress(std::max(x, y), std::min(x, y)) *
                         cross[static_cast<std::size_t>(y) * k_ + b];
            *info.elementAddress(c, b) = s;
        }
    return true;
}

// Computes the gradient and the information at the current coefficients. Sigma and its inverse
// come first, since both score routes and fillInformation read them.
bool SystemFiml::information(std::vector<double> &gradient, TriangularMatrix &info)
{
    if (errorPending())
        return false;
    if (!residualsAndSigma(true))
        return false;
    // A covariance without a positive determinant is an error here, while logLikelihood treats it
    // as a failed trial.
    if (isNA(logDetSigma_)) {
        setErrorCode(errNearSingular);
        return false;
    }
    std::vector<double> scores;
    const bool done =
        analyticScores() ? analyticInformation(gradient, scores) : numericScores(scores);
    if (!done)
        return false;
    return fillInformation(scores, gradient, info);
}

// The cast is unchecked, so base must be a SystemFiml; estimate passes this object itself. The
// value goes out both ways, through the pointer and as the result.
double SystemFiml::objectiveCallback(BaseHandler *base, double *out)
{
    auto *self = static_cast<SystemFiml *>(base);
    const double value = self->logLikelihood();
    *out = value;
    return value;
}

// Writes the moments in bordered form: the number of observations at (0, 0), the gradient below it
// in column 0, and the information shifted by one row and column. For 2 coefficients that is a 3 x
// 3 lower triangle. The matrix is not resized here, so it must already have order k + 1.
void SystemFiml::gradientCallback(BaseHandler *base, TriangularMatrix *moments)
{
    auto *self = static_cast<SystemFiml *>(base);
    std::vector<double> g;
    TriangularMatrix info(0);
    const int k = self->k_;
    if (!self->information(g, info)) {
        // A failure is reported through the maximizer, and the moments are left unwritten.
        if (self->maximizer)
            self->maximizer->setDerivativesFailed();
        return;
    }
    *moments->elementAddress(0, 0) = self->observations_;
    for (int c = 0; c < k; ++c) {
        *moments->elementAddress(c + 1, 0) = g[static_cast<std::size_t>(c)];
        for (int b = 0; b <= c; ++b)
            *moments->elementAddress(c + 1, b + 1) = *info.elementAddress(c, b);
    }
}

// Runs the maximization and returns its status, or -1 when an error is pending before or after it.
// prepare must have succeeded first. The final coefficients are left in the handler's list.
int SystemFiml::estimate(bool bhhh, TriangularMatrix &covariance)
{
    if (errorPending())
        return -1;
    covariance.resizeOrder(k_, 0.0, false);
    // The caller's matrix is only lent for the run, and the pointer is cleared afterwards so that
    // it cannot outlive the reference.
    covarianceTarget = &covariance;
    int status = 3;
    {
        // The inner scope destroys the maximizer before the pointers to it and to the covariance
        // are cleared.
        Maximizer run(this, objectiveCallback, gradientCallback);
        status = bhhh ? run.runLineSearch(0.1) : run.runMarquardt(0.01, 0.001);
    }
    maximizer = nullptr;
    covarianceTarget = nullptr;
    clearStatusLine();
    return errorPending() ? -1 : status;
}

} // namespace zolvin
