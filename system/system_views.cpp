// system_views.cpp: the gradients view and the derivatives view of a system, made over a fresh
// handler at the estimates (the user's coefficient values put back afterwards).
#include "system/system_views.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/derivative_matrix.h"
#include "expr/rpn_equation.h"
#include "expr/symbolic/math_expr.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "series/coef_list.h"
#include "statespace/specline/specification_line.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "system/system_stack.h"
#include "system/system_symbolic.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Rows allocated beyond the ones the views count; the unused ones are hidden.
constexpr int spareRows = 25;

// Shared by the header lines and the per-element placeholder, so both name the same kind of
// numeric derivative.
const char *speedWord(const SystemStack &stack)
{
    return stack.fastDerivatives() ? "fast" : "accurate";
}

// "System: " and "Method: " rows, the derivatives lines and a double rule.
void writeHeader(Table &table, System &system, SysHandler &handler, const SystemStack &stack,
                 int &row)
{
    vstring name = system.nameText();
    name = name.isEmpty() ? vstring("Untitled") : name.toOutputCase();
    table.setTextWithFlags(0, row++, "System: " + name, 0);
    table.setTextWithFlags(0, row++, "Method: " + system.methodName(), 0);
    // Linearity is tested first, so a linear system gets this one line and no word about analytic
    // or numeric derivatives.
    if (handler.isLinear()) {
        table.setTextWithFlags(0, row++, vstring("System specification is linear"), 0);
    } else if (stack.analyticAllowed()) {
        table.setTextWithFlags(0, row++, vstring("Computed using analytic derivatives"), 0);
        if (stack.derivativesIncomplete())
            table.setTextWithFlags(
                0, row++,
                vstring("Use ") + speedWord(stack) + " numeric derivatives where necessary", 0);
    } else {
        table.setTextWithFlags(
            0, row++, vstring("Computed using ") + speedWord(stack) + " numeric derivatives", 0);
    }
    table.addDoubleRule(row++);
}

// The derivative text of the residual: -(element), simplified, in lower case.
vstring residualDerivativeText(const SystemStack &stack, int i, int c)
{
    // An empty element text stands for a derivative with no analytic form, which gets the
    // placeholder instead of a parse.
    const vstring element = stack.elementText(i, c);
    if (element.isEmpty())
        return vstring("--- ") + speedWord(stack) + " numeric ---";
    MathSymTable table = makeSystemSymbolTable();
    MathExpr expression;
    // The parentheses make the minus apply to the whole element: a + b becomes -(a + b), not -a +
    // b. On failure the empty text comes back with an error pending, so the caller must test the
    // error, not the text.
    if (!parseSystemExpression(table, "-(" + element + ")", expression))
        return vstring();
    mathexpr_evaluate(expression, 3);
    vstring text = mathexpr_as_text(expression, 0);
    std::string lower(text.view());
    // The cast to unsigned char matters because tolower is undefined for negative char values
    // other than EOF.
    for (char &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return vstring(lower);
}

// The residual of equation i as the view names it.
vstring residualText(const RPNequation &equation)
{
    SpecificationLineParts parts;
    splitSpecificationLine(equation.text(), parts);
    if (errorPending())
        return vstring();
    // An empty right side counts as 0. With name Y and expression A + B the result is "RESID = Y -
    // (A + B)"; without a name it is "RESID = -(A + B)". A bracket replaces RESID with its own
    // text in square brackets.
    const vstring right = parts.expression.isEmpty() ? vstring("0") : parts.expression;
    const vstring residual =
        parts.name.isEmpty() ? "-(" + right + ")" : parts.name + " - (" + right + ")";
    return (parts.bracket.isEmpty() ? vstring("RESID = ") : "[" + parts.bracket + "] = ") +
           residual;
}

std::unique_ptr<DenseTable> derivativesTable(System &system, SysHandler &handler,
                                             SystemStack &stack)
{
    const int k0 = stack.structuralCount();
    const int n = stack.equationCount();
    // Reached when an equation has only AR terms, which leaves nothing to differentiate.
    if (k0 == 0) {
        setErrorWithText(errNoCoefficients, vstring(),
                         vstring("in regression portion of system specification"));
        return nullptr;
    }
    if (!stack.analyzeDerivatives())
        return nullptr;
    // Each equation takes up to k0 + 5 rows: its text, a blank, a rule, the headings, k0
    // coefficients and a closing rule. Two equations with k0 = 4 need 18. The title, header and AR
    // note come out of the remaining allowance.
    auto table = std::make_unique<DenseTable>(
        2, n * (k0 + 5) + stack.coefficientCount() + spareRows, 650, false);
    table->setColumnWidth(0, 150);
    int row = 0;
    table->setTextWithFlags(0, row++, vstring("Derivatives of the system specification "), 0);
    writeHeader(*table, system, handler, stack, row);
    const coef_list &names = *handler.coefficients();
    for (int i = 0; i < n; ++i) {
        const vstring residual = residualText(handler.equation(i));
        if (errorPending())
            return nullptr;
        table->writeWrappedText(row,
                                "Equation " + vstring(std::to_string(i + 1)) + ": " + residual);
        row += 2; // past the text and a blank row
        table->addDoubleRule(row++);
        table->setTextWithFlags(0, row, vstring("Coefficient"), cellCentred | cellSingleRuleUnder);
        // The asterisk goes on the first equation's heading only, and refers to the note written
        // after the last block.
        table->setTextWithFlags(
            1, row++, vstring(" Derivative of Equation") + (i == 0 && handler.hasAR() ? "*" : ""),
            cellSingleRuleUnder);
        for (int c = 0; c < k0; ++c) {
            const vstring text = residualDerivativeText(stack, i, c);
            if (errorPending())
                return nullptr;
            // Simplification has already run, so a coefficient absent from this equation reads
            // exactly "0" and gets no row.
            if (text == vstring("0"))
                continue;
            table->setTextWithFlags(0, row, names.getMemberText(c), cellCentred);
            table->setTextWithFlags(1, row++, text, 0);
        }
        table->addDoubleRule(row++);
    }
    if (handler.hasAR())
        table->setTextWithFlags(
            0, row++, vstring("*Note: derivative expressions do not account for AR components"), 0);
    // Skipped zero rows and the spare ones lie at the end, so one call hides them all.
    table->hideRowsFrom(row);
    return table;
}

// d = M^-1 g; NA where it cannot be formed (the error is cleared).
std::vector<double> newtonDirection(TriangularMatrix &moments, const std::vector<double> &g)
{
    const int k = static_cast<int>(g.size());
    std::vector<double> direction(g.size(), naValue);
    // A moment matrix whose order differs from g cannot be solved against it, so the NA values
    // stand.
    if (errorPending() || moments.order() != k || k == 0)
        return direction;
    // A return of -1 is taken as success; any other value skips the solve. The factor stays in
    // moments, which solveCholesky then reads, so the order of the two calls is fixed.
    if (moments.factorCholesky(0, choleskyTolerance) == -1 && !errorPending()) {
        Vector rhs(k);
        Vector solution(k);
        for (int c = 0; c < k; ++c)
            *rhs.elementAddress(0, c) = g[static_cast<std::size_t>(c)];
        moments.solveCholesky(solution, &rhs);
        if (!errorPending())
            for (int c = 0; c < k; ++c)
                direction[static_cast<std::size_t>(c)] = *solution.elementAddress(0, c);
    }
    // Clearing the error here keeps a singular matrix from costing the caller the whole view.
    if (errorPending()) {
        dropRecoverableError();
        direction.assign(g.size(), naValue);
    }
    return direction;
}

std::unique_ptr<DenseTable> gradientsTable(System &system, SysHandler &handler, SystemStack &stack,
                                           bool estimated)
{
    if (!stack.analyzeDerivatives())
        return nullptr;
    // With AR terms the gradient covers every coefficient; otherwise only the structural ones are
    // listed. This k sizes the table, the moments and the expected g.
    const int k = handler.hasAR() ? stack.coefficientCount() : stack.structuralCount();
    auto table = std::make_unique<DenseTable>(4, k + spareRows, 110, false);
    table->setColumnWidth(0, 150);
    int row = 0;
    table->writeWrappedText(
        row, vstring("Gradients of objective function at ") +
                 (estimated ? "estimated parameters" : "current parameters (invalid estimates)"));
    ++row;
    writeHeader(*table, system, handler, stack, row);
    std::vector<double> g;
    TriangularMatrix covariance(stack.equationCount());
    TriangularMatrix moments(k);
    // A recoverable failure is dropped and the view goes on with NA cells; one that cannot be
    // dropped ends it.
    if (!stack.gradientAtCurrent(covariance, g, moments) && !dropRecoverableError())
        return nullptr;
    // A gradient of the wrong length is replaced whole by NA, so the row loop can index g up to k.
    if (static_cast<int>(g.size()) != k)
        g.assign(static_cast<std::size_t>(k), naValue);
    const std::vector<double> direction = newtonDirection(moments, g);
    table->setTextWithFlags(0, row, vstring("Coefficient"), cellCentred);
    table->setTextWithFlags(1, row, vstring("Sum  "), cellRightJustified);
    table->setTextWithFlags(2, row, vstring("Mean  "), cellRightJustified);
    table->setTextWithFlags(3, row++, vstring("Newton Dir."), cellRightJustified);
    table->addDoubleRule(row++);
    const double n = stack.observationCount();
    const coef_list &names = *handler.coefficients();
    for (int c = 0; c < k; ++c) {
        const auto at = static_cast<std::size_t>(c);
        table->setTextWithFlags(0, row, names.getMemberText(c), cellCentred);
        table->setNumberWithFlags(1, row, g[at], -9, cellRightJustified);
        // The mean is the sum over the observation count: a sum of 10 over 20 observations shows
        // 0.5. An NA sum or a count of zero gives NA rather than a division.
        table->setNumberWithFlags(2, row, isNA(g[at]) || n <= 0 ? naValue : g[at] / n, -9,
                                  cellRightJustified);
        table->setNumberWithFlags(3, row++, direction[at], -9, cellRightJustified);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return table;
}

} // namespace

std::unique_ptr<Table> makeSystemDerivativeView(System &system, bool gradients)
{
    if (errorPending())
        return nullptr;
    // Read before the estimates are pushed, for the title of the gradients view.
    const bool estimated = system.hasEstimates != 0;
    system.releaseHandler();
    // Must precede makeHandler, so that the handler is set up with the pushed values in place;
    // restoreCoefficients below is its counterpart.
    system.pushEstimates(true);
    std::unique_ptr<DenseTable> table;
    if (system.makeHandler()) {
        // The stack works on the handler, so it lives only in this block and is gone before
        // releaseHandler runs.
        SystemStack stack(*system.handler());
        table = gradients ? gradientsTable(system, *system.handler(), stack, estimated)
                          : derivativesTable(system, *system.handler(), stack);
    }
    // A table finished with an error pending is discarded, so callers get either a view or an
    // error.
    if (errorPending())
        table.reset();
    {
        // Cleanup runs even when makeHandler failed, because the estimates were pushed before it.
        // The holder's scope covers just these two calls.
        GlobalErrorHolder pending;
        system.releaseHandler();
        system.restoreCoefficients();
    }
    return table;
}

} // namespace zolvin
