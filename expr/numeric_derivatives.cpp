// numeric_derivatives.cpp: what estimators and the model solver ask of a compiled equation: the
// linearity tests, numeric derivatives by a coefficient or a series value, residuals over a
// sample, and the entries that wait for the line search and the ARMA terms.
#include "expr/rpn_equation.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "expr/arma_terms_hook.h"
#include "expr/opcode_kernels_internal.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/var_list.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// Whether the instruction pushes an operand (it takes nothing from the stack).
bool isOperandInstruction(int op)
{
    return (op >= opSeries && op <= opSeason) || op == opUniform || op == opNormal ||
           op == opArma || (op >= opExtremeDraw && op <= opWeekday);
}

// Whether the instruction changes the top of the stack in place: unary
// minus, the one-argument functions and the add factors.
bool isInPlaceInstruction(int op)
{
    return op == opNA || (op >= opUnaryPlus && op <= opTargetFactorMinus);
}

// NA for every value that is not finite, so that callers see the NA bits.
double asValue(double value)
{
    return std::isfinite(value) ? value : naValue;
}

// The value of the equation at the observation with the cell holding value;
// the cell gets its old value back whatever the evaluation does.
double valueWithCell(RPNequation &equation, double &cell, double value, int obs)
{
    const double saved = cell;
    cell = value;
    const double result = evaluateRpnAt(equation, obs);
    cell = saved;
    return result;
}

// How the two difference quotients combine.
enum class ExtrapolationKind {
    strict,  // NA in either gives NA
    fallBack // a NA quotient gives way to the other
};

// The derivative of the equation at the observation by the value in the
// cell: central differences with step h = max(|c| x relativeStep,
// minimumStep), and unless centralOnly Richardson's extrapolation over the
// steps h and h/2 (4 d(h/2) - d(h)) / 3. NA with the error pending when an
// evaluation fails.
double derivativeByCell(RPNequation &equation, double &cell, int obs, double relativeStep,
                        double minimumStep, bool centralOnly, ExtrapolationKind kind)
{
    const double c = cell;
    const double relative = std::fabs(c) * relativeStep;
    const double h = relative > minimumStep ? relative : minimumStep;
    const double above = valueWithCell(equation, cell, c + h, obs);
    const double below = valueWithCell(equation, cell, c - h, obs);
    if (errorPending())
        return naValue;
    const double d1 = asValue((above - below) / (2.0 * h));
    if (centralOnly)
        return d1;
    const double halfAbove = valueWithCell(equation, cell, c + h / 2.0, obs);
    const double halfBelow = valueWithCell(equation, cell, c - h / 2.0, obs);
    if (errorPending())
        return naValue;
    const double d2 = asValue((halfAbove - halfBelow) / h);
    if (kind == ExtrapolationKind::fallBack) {
        if (isNA(d2))
            return d1;
        if (isNA(d1))
            return d2;
    }
    return asValue((4.0 * d2 - d1) / 3.0);
}

} // namespace

bool RPNequation::isNonlinearInCoefficients() const
{
    if (errorPending())
        return true;
    if (!coefList_ || coefList_->count() == 0)
        return false;
    // Walk with a stack of counts: how many coefficient references each
    // subexpression holds. "->" pieces carry their count to their references.
    std::vector<int> counts;
    std::array<int, subexpressionSlotCount> slotCounts{};
    for (const Instruction &in : code_) {
        const int op = in.opcode;
        if (op == opEnd)
            break;
        if (isOperandInstruction(op)) {
            counts.push_back(op == opCoefficient     ? 1
                             : op == opSubexpression ? slotCounts[in.operand]
                                                     : 0);
            continue;
        }
        if (counts.empty())
            return false; // not compiler output
        if (op == opStore) {
            slotCounts[in.operand] = counts.back();
            counts.pop_back();
            continue;
        }
        if (isInPlaceInstruction(op)) {
            if (counts.back() != 0 && op > opNegate)
                return true;
            continue;
        }
        const int arguments = kernels::argumentCount(op);
        if (arguments < 2 || static_cast<int>(counts.size()) < arguments)
            return false; // not compiler output
        const int right = counts.back();
        counts.pop_back();
        int &left = counts.back();
        if (arguments > 2) {
            // Functions of three and four arguments: any coefficient is nonlinear.
            int total = left + right;
            for (int k = 2; k < arguments; ++k) {
                counts.pop_back();
                total += counts.back();
            }
            if (total != 0)
                return true;
            continue;
        }
        if (op == opMultiply) {
            if (left != 0 && right != 0)
                return true;
        } else if (op != opAdd && op != opSubtract) {
            if (right != 0 || (left != 0 && op > opDivide))
                return true;
        }
        left += right;
    }
    return false;
}

namespace {

// How a variable enters a formula.
enum class VariableUseKind { absent, linear, nonlinear };

// Deepest chain of auto series looked into for a variable.
constexpr int maxAutoSeriesDepth = 8;

// The walk of `RPNequation::isNonlinearInVariable` over one formula, with
// marks 2 for the variable, 1 for other series and functions of them, 0 for
// constants and coefficients.
VariableUseKind variableUse(const RPNequation &equation, const nobject *variable, int lag)
{
    const var_list *members = equation.seriesList();
    if (!members)
        return VariableUseKind::absent;
    bool found = false;
    std::vector<int> marks;
    std::array<int, subexpressionSlotCount> slotMarks{};
    for (const Instruction &in : equation.instructions()) {
        const int op = in.opcode;
        if (op == opEnd)
            break;
        if (isOperandInstruction(op)) {
            int mark = 1;
            if (op == opSeries && members->getMember(in.operand) == variable &&
                members->memberLag(in.operand) == lag)
                mark = 2;
            else if (op == opConstant || op == opCoefficient || op == opOwnCoefficient ||
                     op == opStatistic)
                mark = 0;
            else if (op == opSubexpression)
                mark = slotMarks[in.operand];
            found = found || mark == 2;
            marks.push_back(mark);
            continue;
        }
        if (marks.empty())
            break; // not compiler output
        if (op == opStore) {
            slotMarks[in.operand] = marks.back();
            marks.pop_back();
            continue;
        }
        if (isInPlaceInstruction(op)) {
            // Unary minus and add factors keep the mark; a function of the variable is nonlinear.
            if (op > opNegate && op < opAddFactorPlus && marks.back() == 2)
                return VariableUseKind::nonlinear;
            continue;
        }
        const int arguments = kernels::argumentCount(op);
        if (arguments < 2 || static_cast<int>(marks.size()) < arguments)
            break;
        const std::vector<int> operands(marks.end() - arguments, marks.end());
        marks.resize(marks.size() - arguments);
        const int left = operands[0];
        const int right = operands[1];
        const int highest = *std::max_element(operands.begin(), operands.end());
        bool nonlinear = false;
        if (op == opMultiply)
            nonlinear = (left == 2 && right != 0) || (right == 2 && left != 0);
        else if (op == opDivide)
            nonlinear = right == 2 || (left == 2 && right != 0);
        else if (op == opDivideReversed)
            nonlinear = left == 2 || (right == 2 && left != 0);
        else if (op != opAdd && op != opSubtract && op != opSubtractReversed)
            nonlinear = highest == 2;
        if (nonlinear)
            return VariableUseKind::nonlinear;
        marks.push_back(op >= opAdd && op <= opDivideReversed ? highest : std::min(highest, 1));
    }
    return found ? VariableUseKind::linear : VariableUseKind::absent;
}

bool nonlinearInVariable(const RPNequation &equation, const nobject *variable, int lag, int depth)
{
    const VariableUseKind use = variableUse(equation, variable, lag);
    if (use != VariableUseKind::absent)
        return use == VariableUseKind::nonlinear;
    // Not there: an auto series as member 0 may hold it in its formula.
    const var_list *members = equation.seriesList();
    const nobject *first = members && members->count() > 0 ? members->getMember(0) : nullptr;
    if (!first || !first->isExpressionSeries() || depth >= maxAutoSeriesDepth)
        return false;
    RPNequation formula;
    if (!formula.compile(first->nameText(), 0)) {
        // An error of this compile only means the formula tells nothing;
        // a user break or lack of memory stays pending.
        (void)dropRecoverableError();
        return false;
    }
    return nonlinearInVariable(formula, variable, lag, depth + 1);
}

} // namespace

bool RPNequation::isNonlinearInVariable(const nobject *variable, int lag) const
{
    if (errorPending())
        return false;
    return nonlinearInVariable(*this, variable, lag, 0);
}

double RPNequation::coefficientDerivative(const vstring &coefficientName, int obs,
                                          double relativeStep, double minimumStep, bool centralOnly)
{
    if (errorPending())
        return naValue;
    const vstring wanted = vstring(coefficientName).trimmed();
    int member = -1;
    for (int k = 0; coefList_ && k < coefList_->count() && member < 0; ++k)
        if (equalsIgnoringCase(coefList_->getMemberText(k).view(), wanted.view()))
            member = k;
    if (member < 0)
        return 0.0;
    if (!bound_ && !bindData())
        return naValue;
    // An element outside its vector reads the shared NA cell, never written.
    if (isNA(*coefficientData_[member]))
        return naValue;
    double &cell = *const_cast<double *>(coefficientData_[member]);
    return derivativeByCell(*this, cell, obs, relativeStep, minimumStep, centralOnly,
                            ExtrapolationKind::strict);
}

double RPNequation::seriesDerivative(series &variable, int offset, int obs, double relativeStep,
                                     double minimumStep, bool centralOnly)
{
    if (errorPending())
        return naValue;
    if (!bound_ && !bindData())
        return naValue;
    const long long at = static_cast<long long>(obs) + offset;
    double *data = variable.storage();
    if (!data || at < 0 || at >= variable.length() || isNA(data[at])) {
        setErrorWithText(errMissingValue, vstring(),
                         vstring("in computation of numeric derivative"));
        return naValue;
    }
    return derivativeByCell(*this, data[at], obs, relativeStep, minimumStep, centralOnly,
                            ExtrapolationKind::fallBack);
}

bool RPNequation::computeResiduals(series &residuals, const sample &smpl)
{
    if (errorPending() || !bindData())
        return false;
    // The residuals are gathered apart and written at the end, so that a
    // residual series the equation reads is read unchanged, and a failure
    // leaves it as it was.
    const int length = residuals.length();
    std::vector<double> values;
    try {
        values.assign(static_cast<std::size_t>(std::max(length, 0)), naValue);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (!seriesData_.empty()) {
        const SeriesBinding &target = seriesData_[0];
        const int last = std::min(smpl.last(), length - 1);
        for (int obs = std::max(smpl.first(), largestLag()); obs <= last; ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            const long long at = static_cast<long long>(obs) + target.lag;
            const double actual =
                at >= 0 && at < target.length ? target.data[at] : static_cast<double>(naValue);
            const double fitted = evaluateRpnAt(*this, obs);
            if (errorPending())
                return false;
            values[obs] = isNA(actual) || isNA(fitted) ? naValue : actual - fitted;
        }
    }
    std::copy(values.begin(), values.end(), residuals.storage());
    return true;
}

namespace {

bool hasArmaTerms(const std::vector<Instruction> &code)
{
    return std::any_of(code.begin(), code.end(),
                       [](const Instruction &in) { return in.opcode == opArma; });
}

} // namespace

bool RPNequation::prepareArmaTerms()
{
    if (errorPending())
        return false;
    if (!hasArmaTerms(code_))
        return true;
    setErrorWithText(errNotAvailable, vstring("ARMA terms"), vstring());
    return false;
}

bool RPNequation::computeArmaBackcast(const sample &smpl, int flag)
{
    if (errorPending())
        return false;
    if (!armaTerms_ || !hasArmaTerms(code_))
        return true;
    ArmaTerms &terms = *armaTerms_;
    terms.releaseForecast();
    const bool dynamic = flag != 0;
    // The residual sample: the AR lags before the start, then up to the start
    // (dynamic) or the end (static); with MA terms from the innovations' start.
    const int first = smpl.first();
    const int end = dynamic ? first - 1 : smpl.last();
    const int arLag = terms.largestArLag();
    int from = first - arLag;
    sample innovation(smpl);
    if (terms.largestMaLag() > 0) {
        const int start = std::max(0, std::min(first, terms.innovationStart()));
        innovation.setRange(start, std::max(end, start));
        from = start - arLag;
    }
    // The structural residuals lhs - (rhs): the residual form's own terms add 0.
    if (!residualForm() && !buildResidualForm(nullptr))
        return false;
    RPNequation *residual = residualForm();
    if (!residual || !residual->bindData())
        return !errorPending();
    std::vector<double> u;
    try {
        u.assign(static_cast<std::size_t>(std::max(smpl.nobs(), 0)), naValue);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    const int n = static_cast<int>(u.size());
    for (int obs = std::max(from, 0); obs <= end && obs < n; ++obs) {
        const double value = evaluateRpnAt(*residual, obs);
        if (errorPending())
            return false;
        u[static_cast<std::size_t>(obs)] = isNA(value) ? naValue : value;
    }
    if (terms.largestMaLag() > 0) {
        // An innovation needs the residual and its AR lags: the data's first
        // observations (no lagged values before them) drop out with the gaps.
        const auto missing = [&](int obs) {
            for (int lag = 0; lag <= arLag; ++lag)
                if (obs - lag < 0 || isNA(u[static_cast<std::size_t>(obs - lag)]))
                    return true;
            return false;
        };
        for (int obs = innovation.first(); obs <= innovation.last() && obs < n; ++obs)
            if (missing(obs))
                innovation.setFlag(obs, false);
        innovation.countObs();
    }
    return terms.prepareForecast(u, innovation, smpl, dynamic, nullptr);
}

} // namespace zolvin
