// jacobian.cpp: the Jacobian of an equation set: its analysis through the symbolic library, its
// values at an observation (analytic elements evaluated, the rest differentiated numerically),
// blocks of it, and a block's sum of squares and gradient.
#include "model/equation_set/rpn_array.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/element_class.h"
#include "expr/rpn_equation.h"
#include "expr/symbolic/math_expr.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/specline/specification_line.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// The residual text as errors show it: a line break, two blanks and the
// first 64 characters in double quotes, " . . ." after them when cut.
vstring shownEquationText(const RPNequation &form)
{
    const vstring text = form.text();
    vstring shown("\n  \"");
    // The cut is by length alone: a text of 64 characters is shown whole, one of 65 loses its last
    // character and gains the dots.
    shown += vstring(text.text(), std::min(text.length(), 64));
    if (text.length() > 64)
        shown += " . . .";
    shown += "\"";
    return shown;
}

// The element's equation, compiled from the derivative's text with the
// set's compile context; null with the error pending.
std::unique_ptr<RPNequation> compileElement(const MathExpr &derivative, const nobject *context)
{
    vstring text;
    text.assignUpperCase(mathexpr_as_text(derivative, 1).text());
    auto equation = std::make_unique<RPNequation>();
    // A compile that returns true but leaves an error pending counts as failed too.
    if (!equation->compile(text, equationSetExpressionFlag, context) || errorPending()) {
        // A failure that raised no code gets a syntax error, because analyzeJacobian just breaks
        // on a null result and reports through the pending error.
        if (!errorPending())
            setErrorCode(errSyntax);
        return nullptr;
    }
    return equation;
}

} // namespace

// After this computeJacobian and updateJacobianEntries return false until analyzeJacobian has run
// again; prepareBlockJacobian runs the analysis itself when it finds none.
void RPNArray::dropJacobian()
{
    jacobian_.reset();
}

// Builds the sparse structure first, then differentiates each residual symbolically and files
// every derivative as a constant or a compiled equation. What the symbolic route cannot settle
// stays unspecified and is differentiated numerically by computeJacobian or computeBlockJacobian.
// With allDerivatives zero, just the derivatives that are plain numbers are filed.
bool RPNArray::analyzeJacobian(int allDerivatives)
{
    if (!ensureVariableList())
        return false;
    const int n = count();
    // The structure: each row holds its own variable and the variables the
    // equation reads at their lags.
    std::vector<std::int32_t> rowStarts(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> columns;
    std::vector<int> reads;
    for (int i = 0; i < n; ++i) {
        contemporaneousReads(i, reads);
        // The equation's own variable goes in at its sorted place, which needs the reads in
        // ascending order: equation 2 reading {0, 3} gives the row {0, 2, 3}.
        reads.insert(std::lower_bound(reads.begin(), reads.end(), i), i);
        columns.insert(columns.end(), reads.begin(), reads.end());
        // Row i owns the elements from rowStarts[i] up to, but not including, rowStarts[i + 1].
        // Rows of 2 and 3 elements give the starts 0, 2, 5.
        rowStarts[i + 1] = static_cast<std::int32_t>(columns.size());
    }
    jacobian_ = std::make_unique<SetJacobian>(n, std::move(rowStarts), std::move(columns));
    SetJacobian &jacobian = *jacobian_;

    const MathSymTable table = mathsymtable_create(getSymbolTypeCodeOrSeries, 1);
    for (int i = 0; i < n; ++i) {
        // Leaving by break, here and below, still reaches the code after the loop, which clears
        // the status line and sets needsNumeric_.
        if (pumpAndCheckBreak() != 0 || errorPending())
            break;
        showStatusMessage(vstring("Analyzing Jacobian derivs for Eq: ") + formatInt(i + 1) +
                          " of " + formatInt(n));
        const RPNequation &equation = *equations_[i].equation;
        // Rows of a recursive block get no symbolic derivatives; their elements stay unspecified.
        if (const ModelEquationContext *context = equation.modelContext();
            context && context->inRecursiveBlock())
            continue;
        const vstring text = equation.textWithCoefficientValues();
        if (text.isEmpty())
            continue;
        SpecificationLineParts parts;
        splitSpecificationLine(text, parts);
        if (errorPending())
            break;
        // The brackets keep the signs of the right side: Y = A - X has the derivative 1 by X,
        // while Y - A - X would give -1.
        const vstring residual = parts.name + " - (" + parts.expression + ")";
        const MathExpr expression = mathexpr_create(&table, residual.view());
        // A residual the symbolic library cannot take is no error for the set: the row is left to
        // numeric differentiation. The same holds for the two checks below.
        if (mathexpr_is_error(expression))
            continue;
        // Differentiated only by the variables the row holds.
        vstring list("{");
        // The variables are listed in element order, since the loop over the derivatives pairs the
        // first child with the row's first element, the second with the next, and so on.
        for (int e = jacobian.rowBegin(i); e < jacobian.rowEnd(i); ++e) {
            if (e > jacobian.rowBegin(i))
                list += ", ";
            list += variables_->getMemberText(jacobian.column(e));
        }
        list += "}";
        const MathExpr symbols = mathexpr_create(&table, list.view());
        if (mathexpr_is_error(symbols))
            continue;
        const MathExpr derivatives = mathexpr_deriv(expression, symbols);
        if (mathexpr_is_error(derivatives))
            continue;
        MathExpr child = mathexpr_first_child(derivatives);
        for (int e = jacobian.rowBegin(i); e < jacobian.rowEnd(i) && !child.isError(); ++e) {
            if (mathexpr_is_number(child)) {
                const double value = mathexpr_as_number(child);
                // An NA derivative is not stored as a constant, so the element stays open for the
                // numeric route.
                if (!isNA(value))
                    jacobian.setConstant(e, value);
            } else if (allDerivatives != 0) {
                // A derivative that is not a plain number may still classify as constant and then
                // needs no equation. Otherwise it is compiled and its kind decides when
                // evaluateElements computes it; an unspecified kind is left to the numeric route.
                const ElementClass element = classifyElementExpression(child);
                if (errorPending())
                    break;
                if (element.kind == elementConstant) {
                    jacobian.setConstant(e, element.value);
                } else if (element.kind != elementUnspecified) {
                    std::unique_ptr<RPNequation> compiled = compileElement(child, compileContext_);
                    if (!compiled)
                        break;
                    jacobian.setEquation(e, std::move(compiled), element.kind);
                }
            }
            // Reached for elements left unspecified as well; skipping the step for one of them
            // would shift all later derivatives of the row to the wrong variable.
            mathexpr_next_child(child);
        }
    }
    clearStatusLine();
    // Checked after the loop over all rows, and not when another error is pending, so the earlier
    // error is the one reported.
    if (!errorPending() && jacobian.hasRandomElements())
        setErrorWithCStrings(errRandomNotAllowed, "", "in system or model specification");
    needsNumeric_ = jacobian.isFullySpecified() ? 0 : 1;
    return !errorPending();
}

// Evaluates the elements that have a compiled equation; constants and unspecified elements are
// passed over. A null list means the whole matrix, otherwise an element must have both its row and
// its column in the list. The result is false without an analysis, with an error already pending,
// or on an error that cannot be dropped.
bool RPNArray::evaluateElements(const std::vector<int> *list, int obs, bool fixedOnly,
                                bool dropErrors)
{
    if (errorPending() || !jacobian_)
        return false;
    SetJacobian &jacobian = *jacobian_;
    auto evaluateRow = [&](int i, const std::vector<char> *inList) {
        for (int e = jacobian.rowBegin(i); e < jacobian.rowEnd(i); ++e) {
            RPNequation *element = jacobian.elementEquation(e);
            if (!element || (inList && !(*inList)[jacobian.column(e)]))
                continue;
            const int kind = jacobian.kind(e);
            // With fixedOnly just the fixed elements are computed. Without it they are computed at
            // observation 0 and skipped from observation 1 on, where the stored value is reused: a
            // pass at obs 0 evaluates a fixed element, a pass at obs 7 does not.
            if (fixedOnly ? kind != elementFixed : kind == elementFixed && obs >= 1)
                continue;
            // Stays NA, and is stored as such, when the data cannot be bound and no error was
            // raised.
            double value = naValue;
            if (element->bindData())
                value = evaluateRpnAt(*element, obs);
            if (errorPending()) {
                if (!dropRecoverableError())
                    return false;
                // In a block the old value stays; in the whole matrix it is NA.
                if (dropErrors)
                    continue;
                value = naValue;
            }
            jacobian.setValue(e, value);
        }
        return true;
    };
    if (!list) {
        for (int i = 0; i < jacobian.order(); ++i)
            if (!evaluateRow(i, nullptr))
                return false;
        return true;
    }
    const std::vector<char> &inList = markBlock(*list);
    bool evaluated = true;
    for (const int i : *list)
        if (!evaluateRow(i, &inList)) {
            // The loop is left by break, not by return, so that the flags are cleared below.
            evaluated = false;
            break;
        }
    unmarkBlock(*list);
    return evaluated;
}

// Sets the flags of the listed equations in inList_, which is shared by all block methods and
// expected to be all zero between uses. The caller gets a reference to that member, not a copy,
// and must call unmarkBlock with the same list on every way out, or the next block would include
// foreign columns.
const std::vector<char> &RPNArray::markBlock(const std::vector<int> &list)
{
    if (inList_.size() != static_cast<std::size_t>(jacobian_->order()))
        inList_.assign(static_cast<std::size_t>(jacobian_->order()), 0);
    for (const int i : list)
        inList_[i] = 1;
    return inList_;
}

void RPNArray::unmarkBlock(const std::vector<int> &list)
{
    // Clearing just the listed flags keeps the cost in proportion to the block instead of the
    // whole set.
    for (const int i : list)
        inList_[i] = 0;
}

// Differentiates the residual form of equation i by variable j and stores the result in element e.
// The residual form must have been built before; a missing one ends in the NA error below.
bool RPNArray::numericElement(int i, int j, int e, int obs, double relativeStep, double minimumStep,
                              int fast)
{
    RPNequation *form = equations_[i].equation->residualForm();
    // A model variable is a proxy: the values the residual form reads, and the
    // derivative moves, are those of the series it stands for.
    auto *member = dynamic_cast<series *>(variables_->getMember(j));
    series *variable = member ? member->underlyingSeries() : nullptr;
    double derivative = naValue;
    if (form && variable)
        derivative = form->seriesDerivative(*variable, variables_->memberLag(j), obs, relativeStep,
                                            minimumStep, fast != 0);
    const vstring shown = form ? shownEquationText(*form) : vstring();
    if (errorPending()) {
        // The pending code is kept and raised again with the equation's text, so that the message
        // tells which equation failed.
        forceError(errorCode(), vstring(), vstring("in evaluating ") + shown);
        return false;
    }
    // NA without a pending error covers a missing residual form, a variable that is no series, and
    // a derivative that came out as NA.
    if (isNA(derivative)) {
        setErrorWithText(errCannotComputeDerivative, vstring(),
                         vstring("of variable ") + variables_->getMemberText(j) + " in equation " +
                             shown);
        return false;
    }
    jacobian_->setValue(e, derivative);
    return true;
}

// Needs an earlier analyzeJacobian. The compiled elements are evaluated first, then the
// unspecified ones numerically, one observation at a time.
bool RPNArray::computeJacobian(int obs, double relativeStep, double minimumStep, int fast)
{
    if (errorPending() || !jacobian_)
        return false;
    if (!evaluateElements(nullptr, obs, false, false))
        return false;
    if (needsNumeric_ == 0)
        return true;
    // Built this late because the numeric elements alone read the residual forms; a fully
    // specified Jacobian returns above without them.
    if (!buildResidualForms())
        return false;
    SetJacobian &jacobian = *jacobian_;
    for (int i = 0; i < jacobian.order(); ++i) {
        if (pumpAndCheckBreak() != 0)
            return false;
        for (int e = jacobian.rowBegin(i); e < jacobian.rowEnd(i); ++e)
            if (jacobian.kind(e) == elementUnspecified &&
                !numericElement(i, jacobian.column(e), e, obs, relativeStep, minimumStep, fast))
                return false;
    }
    return !errorPending();
}

bool RPNArray::isJacobianAnalytic() const
{
    return jacobian_ && jacobian_->isAnalytic();
}

// The result tells whether the analysis found fixed elements, not whether evaluating them
// succeeded.
bool RPNArray::updateJacobianEntries()
{
    if (errorPending() || !jacobian_)
        return false;
    bool any = false;
    for (std::int64_t e = 0; e < jacobian_->elementCount(); ++e)
        any = any || jacobian_->kind(static_cast<int>(e)) == elementFixed;
    if (any)
        (void)evaluateElements(nullptr, 0, true, false);
    return any;
}

Matrix &RPNArray::jacobianValues()
{
    // One matrix for the set's life, so that a caller's reference stays good:
    // reshaped when the order changed, refilled from the current values.
    const int n = jacobian_ ? jacobian_->order() : 0;
    if (!denseValues_)
        denseValues_ = std::make_unique<Matrix>();
    Matrix &dense = *denseValues_;
    if (n > 0 && (dense.columnCount() != n || dense.rowCount() != n))
        dense.resize(n, n, 0.0, false);
    // Tested again after the resize, so that the storage is written only when the matrix really
    // has the order n.
    if (n > 0 && dense.columnCount() == n && dense.rowCount() == n) {
        double *storage = dense.storage();
        // The loop below writes just the elements of the structure; without the fill, the other
        // cells could keep values from an earlier call.
        std::fill(storage, storage + static_cast<std::size_t>(n) * n, 0.0);
        // Storage runs by column: with n = 3, row 1 and column 2 land at 2 * 3 + 1 = 7.
        for (int i = 0; i < n; ++i)
            for (int e = jacobian_->rowBegin(i); e < jacobian_->rowEnd(i); ++e)
                storage[static_cast<std::size_t>(jacobian_->column(e)) * n + i] =
                    jacobian_->value(e);
    }
    return dense;
}

// The dense matrix is refilled from the current element values first, so the result follows the
// latest evaluation. A missing analysis, an error or an NA determinant gives NA.
double RPNArray::jacobianAbsDeterminant()
{
    if (errorPending() || !jacobian_)
        return naValue;
    const double determinant = jacobianValues().determinant();
    if (errorPending() || isNA(determinant))
        return naValue;
    return std::fabs(determinant);
}

// --- Blocks ---

bool RPNArray::prepareBlockJacobian(const std::vector<int> &list, int allDerivatives)
{
    if (errorPending())
        return false;
    // The analysis covers the whole set and is shared by its blocks. Once it exists,
    // allDerivatives has no effect until dropJacobian.
    if (!jacobian_ && !analyzeJacobian(allDerivatives))
        return false;
    // The flag describes the block prepared last, so computeBlockJacobian must be given that same
    // list.
    blockNeedsNumeric_ = jacobian_->isBlockFullySpecified(list) ? 0 : 1;
    return true;
}

bool RPNArray::evaluateBlockFixedEntries(const std::vector<int> &list)
{
    // Computes the fixed elements at observation 0; computeBlockJacobian then reuses them at later
    // observations.
    return evaluateElements(&list, 0, true, true);
}

bool RPNArray::computeBlockJacobian(const std::vector<int> &list, int obs, double relativeStep,
                                    double minimumStep, int fast)
{
    if (errorPending() || !jacobian_)
        return false;
    if (!evaluateElements(&list, obs, false, true))
        return false;
    if (blockNeedsNumeric_ == 0)
        return true;
    SetJacobian &jacobian = *jacobian_;
    // Marked only now because evaluateElements uses the same flags and clears them before it
    // returns.
    const std::vector<char> &inList = markBlock(list);
    // The block's residual forms; those of other equations are not needed.
    if (!buildResidualForms(&inList)) {
        unmarkBlock(list);
        return false;
    }
    bool computed = true;
    for (const int i : list) {
        if (pumpAndCheckBreak() != 0) {
            computed = false;
            break;
        }
        // The computed flag ends this loop, and the check after it the outer one, so a failure
        // still reaches unmarkBlock.
        for (int e = jacobian.rowBegin(i); e < jacobian.rowEnd(i) && computed; ++e)
            if (inList[jacobian.column(e)] && jacobian.kind(e) == elementUnspecified &&
                !numericElement(i, jacobian.column(e), e, obs, relativeStep, minimumStep, fast))
                computed = false;
        if (!computed)
            break;
    }
    unmarkBlock(list);
    return computed && !errorPending();
}

// The target is not resized: it must already hold k * k values. Rows and columns follow the order
// of the list: for {4, 1}, the derivative of equation 4 by variable 1 goes to index 1 * 2 + 0 = 2.
void RPNArray::copyBlockJacobian(Matrix &target, const std::vector<int> &list) const
{
    if (!jacobian_)
        return;
    const int k = static_cast<int>(list.size());
    double *storage = target.storage();
    for (int b = 0; b < k; ++b)
        for (int a = 0; a < k; ++a)
            storage[static_cast<std::size_t>(b) * k + a] = jacobian_->valueAt(list[a], list[b]);
}

// Uses the residual forms as they stand and does not build them. One missing form, error or NA
// residual makes the whole sum NA; residuals 2 and -3 give 13.
double RPNArray::blockSumOfSquares(int obs, const std::vector<int> &list)
{
    if (errorPending())
        return naValue;
    double sum = 0.0;
    for (const int i : list) {
        RPNequation *form = equations_[i].equation->residualForm();
        const double residual = form ? evaluateRpnAt(*form, obs) : naValue;
        if (errorPending() || isNA(residual))
            return naValue;
        sum += residual * residual;
    }
    return sum;
}

// Writes a trial point into the workfile series and returns its sum of squares. point[a] belongs
// to variable list[a], so point needs at least as many values as the list. The old values are not
// kept; a caller who wants them back must save them first.
double RPNArray::setBlockValues(int obs, const std::vector<int> &list,
                                const std::vector<double> &point)
{
    if (errorPending() || !variables_)
        return naValue;
    for (std::size_t a = 0; a < list.size(); ++a) {
        const int j = list[a];
        auto *member = dynamic_cast<series *>(variables_->getMember(j));
        if (!member)
            continue;
        // A model variable writes through to the series it reads.
        series *variable = member->underlyingSeries();
        // The value goes to the variable's own lag: Y(-1) at obs 5 is written at 4. Positions
        // outside the series, such as -1 at obs 0, are skipped and that value of the point has no
        // effect.
        const long long at = static_cast<long long>(obs) + variables_->memberLag(j);
        if (at >= 0 && at < variable->length())
            variable->storage()[at] = point[a];
    }
    return blockSumOfSquares(obs, list);
}

bool RPNArray::prepareBlockGradient(const std::vector<int> &list, int allDerivatives)
{
    // An empty list succeeds without an analysis and leaves gradient_ as it was.
    if (errorPending() || list.empty())
        return !errorPending();
    gradient_.assign(list.size(), 0.0);
    return prepareBlockJacobian(list, allDerivatives) && evaluateBlockFixedEntries(list);
}

// Gradient of blockSumOfSquares by the block's variables, twice the transposed block Jacobian
// times the residuals, left in gradient_ in list order. prepareBlockGradient comes first, for the
// same list.
bool RPNArray::computeBlockGradient(const std::vector<int> &list, int obs, double relativeStep,
                                    double minimumStep, int fast)
{
    if (!computeBlockJacobian(list, obs, relativeStep, minimumStep, fast))
        return false;
    // computeBlockJacobian returns before building residual forms when the block needs nothing
    // numeric, yet the residuals below are read from them.
    const bool built = buildResidualForms(&markBlock(list));
    unmarkBlock(list);
    if (!built)
        return false;
    gradient_.assign(list.size(), 0.0);
    for (std::size_t k = 0; k < list.size(); ++k) {
        RPNequation *form = equations_[list[k]].equation->residualForm();
        const double residual = evaluateRpnAt(*form, obs);
        if (errorPending())
            return false;
        // Each equation adds its share to all variables. Residuals 3 and -1 with derivatives 1 and
        // 2 by one variable give 2 * 3 * 1 + 2 * (-1) * 2 = 2.
        for (std::size_t i = 0; i < list.size(); ++i)
            gradient_[i] += 2.0 * residual * jacobian_->valueAt(list[k], list[i]);
    }
    return true;
}

} // namespace zolvin
