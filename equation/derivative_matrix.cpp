// derivative_matrix.cpp: symbolic derivatives of an explicit equation, their evaluation, the
// numeric differences that stand in for the others, and the residuals.
#include "equation/derivative_matrix.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "numeric/optim/maximizer.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "statespace/specline/specification_line.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>

namespace zolvin {
namespace {

// The smallest numeric step, and the step's share of the coefficient.
constexpr double smallestStep = 1e-9;
// A coefficient of 200 gets a step of 2e-3. Once its size drops below 1e-4 the product falls under
// 1e-9 and smallestStep takes over, so a coefficient of 0 still moves.
constexpr double relativeStep = 1e-5;

} // namespace

DerivativeMatrix::DerivativeMatrix(RPNequation &compiled, coef_list &coefficients,
                                   const vstring &equationText, const sample &smpl,
                                   bool analyticAllowed, bool fastDerivatives)
    : compiled_(compiled), coefficients_(coefficients), equationText_(equationText),
      analyticAllowed_(analyticAllowed), fastDerivatives_(fastDerivatives),
      coefficientCount_(coefficients.count())
{
    const workfile *wf = currentWorkfile();
    // The form is recognised by object identity: the compiled equation's target must be the
    // workfile's own zero series. Without a current workfile the value is taken to be the right
    // side alone.
    differenceForm_ = wf && wf->zeroSeries() &&
                      compiled.getTargetObject() == static_cast<const nobject *>(wf->zeroSeries());
    // Rows are collected in ascending order, which evaluateRows needs: it takes the first and last
    // entries as the bounds of the range it evaluates.
    for (int t = std::max(smpl.first(), 0); t <= smpl.last(); ++t)
        if (smpl.isIncluded(t))
            observations_.push_back(t);
    columns_.assign(static_cast<std::size_t>(coefficientCount_) + 1,
                    std::vector<double>(observations_.size(), 0.0));
    elementEquations_.resize(static_cast<std::size_t>(coefficientCount_));
}

// Defined here because the header only forward-declares RPNequation, and the unique_ptr members
// need the complete type to delete it.
DerivativeMatrix::~DerivativeMatrix() = default;

bool DerivativeMatrix::buildAnalyticDerivatives(int symbolTableMode)
{
    if (errorPending())
        return false;
    // The symbol table doubles as the mark that the build was attempted, so a right side the
    // library could not read is not parsed again at every iteration.
    if (symbols_ || coefficientCount_ == 0)
        return true;
    // 1. The symbol table; 2. the expression arrays, every element unspecified.
    symbols_ =
        std::make_unique<MathSymTable>(mathsymtable_create(getSymbolTypeCode, symbolTableMode));
    derivatives_ = std::make_unique<UpdateVector>();
    derivatives_->resize(coefficientCount_);
    secondDerivatives_ = std::make_unique<UpdateTriangularMatrix>();
    secondDerivatives_->resize(coefficientCount_);
    // 3. The coefficients as one brace list.
    command names(coefficients_.getNamesText(false, true));
    names.toBraceList();
    const MathExpr symbolList = mathexpr_create(symbols_.get(), names.view());
    if (mathexpr_is_error(symbolList)) {
        setErrorCode(errSyntax);
        return false;
    }
    // 4. The right side; one the library cannot read leaves every derivative numeric.
    SpecificationLineParts parts;
    splitSpecificationLine(equationText_, parts);
    if (errorPending())
        return false;
    const MathExpr rightSide = mathexpr_create(symbols_.get(), parts.expression.view());
    if (mathexpr_is_error(rightSide))
        return true;
    // 5. Random draws make the derivatives (and the equation) meaningless.
    if (getMathExprPriority(parts.name, symbols_.get()) == 1 ||
        mathexpr_get_priority(rightSide) == 1) {
        setErrorWithText(errRandomNotAllowed, vstring(), vstring("in equation specification"));
        return false;
    }
    // 6. One derivative per coefficient, in list order.
    const MathExpr list = mathexpr_deriv(rightSide, symbolList);
    int i = 0;
    // The walk stops at the end of the list or after k elements. Elements it does not reach stay
    // unspecified and are differenced numerically.
    for (MathExpr child = mathexpr_first_child(list);
         !mathexpr_is_error(child) && i < coefficientCount_; mathexpr_next_child(child), ++i) {
        // With analytic derivatives switched off, Y = C(1) + C(2)*X still keeps the 1 for C(1),
        // while X for C(2) is left to numeric differences. The call's result is dropped, so
        // failure is reported through the pending error checked below.
        if (mathexpr_is_number(child) || analyticAllowed_)
            (void)derivatives_->setElementExpr(child, i, 0);
    }
    return !errorPending();
}

int DerivativeMatrix::elementKind(int i) const
{
    return derivatives_ ? derivatives_->getElementKind(i) : derivativeUnspecified;
}

vstring DerivativeMatrix::elementText(int i) const
{
    // This test also covers the time before the build, when derivatives_ is null and elementKind
    // answers unspecified.
    if (elementKind(i) == derivativeUnspecified)
        return vstring();
    return derivatives_->getElementText(i);
}

bool DerivativeMatrix::isFullyAnalytic() const
{
    for (int i = 0; i < coefficientCount_; ++i)
        if (elementKind(i) == derivativeUnspecified)
            return false;
    return true;
}

// The pointers are borrowed from columns_, residuals first, and must not outlive the matrix.
std::vector<const double *> DerivativeMatrix::columnAddresses() const
{
    std::vector<const double *> addresses;
    for (const std::vector<double> &c : columns_)
        addresses.push_back(c.data());
    return addresses;
}

double *DerivativeMatrix::coefficientAddress(int i) const
{
    return coefficients_.elementAddress(i, 0);
}

RPNequation *DerivativeMatrix::elementEquation(int i)
{
    std::unique_ptr<RPNequation> &slot = elementEquations_[static_cast<std::size_t>(i)];
    // The slot is filled after a successful compile, so a failed one leaves it null and the next
    // call tries again.
    if (!slot) {
        auto made = std::make_unique<RPNequation>();
        if (!made->compile(elementText(i), compileExistingSeriesFirst))
            return nullptr;
        slot = std::move(made);
    }
    return slot.get();
}

// Evaluates the whole stretch from the first to the last included observation in one call, then
// picks out the rows. For observations 3, 5 and 6 the range holds 4 values and the rows take
// offsets 0, 2 and 3. The output is set to NA beforehand, so a failed evaluation leaves NA instead
// of old values.
bool DerivativeMatrix::evaluateRows(RPNequation &equation, std::vector<double> &out)
{
    out.assign(observations_.size(), naValue);
    // An empty sample has no front or back to read, so it returns here with an empty column.
    if (observations_.empty())
        return !errorPending();
    if (!equation.bindData())
        return false;
    const int first = observations_.front();
    const int count = observations_.back() - first + 1;
    range_.resize(static_cast<std::size_t>(count));
    // Errors at single observations leave NA there; the rows show them.
    std::vector<ObservationError> errors;
    if (!equation.evaluateRange(first, count, range_.data(), errors))
        return false;
    for (std::size_t row = 0; row < observations_.size(); ++row)
        out[row] = range_[static_cast<std::size_t>(observations_[row] - first)];
    return true;
}

bool DerivativeMatrix::evaluateFixedDerivatives()
{
    ++fixedEvaluations_;
    for (int i = 0; i < coefficientCount_; ++i) {
        std::vector<double> &column = columns_[static_cast<std::size_t>(i) + 1];
        const int kind = elementKind(i);
        if (kind == derivativeNumber) {
            std::fill(column.begin(), column.end(), derivatives_->value(i));
        } else if (kind == derivativeDataOnly) {
            RPNequation *equation = elementEquation(i);
            if (!equation || !evaluateRows(*equation, column))
                return false;
        }
    }
    return true;
}

// Fixed kinds return at once, relying on evaluateFixedDerivatives having filled their columns
// earlier. The rest are recomputed because their values move with the coefficients.
bool DerivativeMatrix::evaluateDerivative(int i, const Maximizer *maximizer)
{
    std::vector<double> &column = columns_[static_cast<std::size_t>(i) + 1];
    const int kind = elementKind(i);
    if (kind == derivativeNumber || kind == derivativeDataOnly)
        return true;
    if (kind == derivativeUnspecified)
        return numericDerivative(i, maximizer);
    RPNequation *equation = elementEquation(i);
    if (!equation)
        return false;
    if (kind == derivativeDataAndCoefficients)
        return evaluateRows(*equation, column);
    // Constant over the observations: one value for every row.
    if (!equation->bindData())
        return false;
    // An element made of coefficients alone has the same value at every observation, so evaluating
    // it at the first one is enough.
    const double value =
        observations_.empty() ? naValue : evaluateRpnAt(*equation, observations_[0]);
    std::fill(column.begin(), column.end(), value);
    return !errorPending();
}

bool DerivativeMatrix::numericDerivative(int i, const Maximizer *maximizer)
{
    double *coefficient = coefficientAddress(i);
    if (!coefficient) {
        setErrorCode(errInternal);
        return false;
    }
    // The step is written into the coefficient list itself, where the compiled equation picks it
    // up, so the starting value must be kept for restoring.
    const double c = *coefficient;
    // 1. The step; 2. once the optimiser settles, scaled to its last step.
    double d = std::max(relativeStep * std::fabs(c), smallestStep);
    // For c = 2 the basic step is 2e-5. A last move of 1e-3 raises it to 5e-4; a last move of 1e-6
    // gives 2e-6, as a tenth of the basic step is the lower limit. The row count test guards
    // against a direction shorter than the coefficient list.
    if (maximizer && maximizer->iteration() > 2 && maximizer->change() < 0.2 &&
        i < maximizer->direction().rowCount())
        d = std::max(0.1 * d, 0.5 * std::fabs(maximizer->direction().storage()[i]));
    // The right side moves opposite to a difference form's value.
    const double sign = differenceForm_ ? -1.0 : 1.0;
    std::vector<double> &column = columns_[static_cast<std::size_t>(i) + 1];
    // 3. D1 = (f(c + d) - f(c - d)) / 2d; 4. D2 at d/2 and (4 D2 - D1) / 3.
    auto difference = [&](double h, std::vector<double> &out) {
        *coefficient = c + h;
        if (!evaluateRows(compiled_, plus_))
            return false;
        *coefficient = c - h;
        if (!evaluateRows(compiled_, minus_))
            return false;
        out.resize(plus_.size());
        for (std::size_t row = 0; row < out.size(); ++row)
            out[row] = sign * (plus_[row] - minus_[row]) / (2.0 * h);
        return true;
    };
    bool done = difference(d, column);
    if (done && !fastDerivatives_) {
        std::vector<double> half;
        // Combining the two steps cancels the error term in d squared. For f = c^3 at c = 1 with d
        // = 0.1, D1 is 3.01 and D2 is 3.0025, so (12.01 - 3.01) / 3 gives the exact 3. It costs
        // two more passes over the sample, which fastDerivatives_ saves.
        done = difference(0.5 * d, half);
        for (std::size_t row = 0; done && row < column.size(); ++row)
            column[row] = (4.0 * half[row] - column[row]) / 3.0;
    }
    // 5. The coefficient comes back whatever happened.
    *coefficient = c;
    return done;
}

double DerivativeMatrix::computeResidualsAndSSR(std::span<const double> weights)
{
    if (errorPending())
        return naValue;
    std::vector<double> &residuals = columns_[0];
    if (!evaluateRows(compiled_, residuals))
        return naValue;
    // Column 0 now holds the compiled values. In difference form these already are the residuals;
    // otherwise they are the right side and must be subtracted from the left.
    if (!differenceForm_) {
        std::vector<double> left;
        if (!computeDependent(left))
            return naValue;
        for (std::size_t row = 0; row < residuals.size(); ++row)
            residuals[row] = left[row] - residuals[row];
    }
    double ssr = 0.0;
    for (std::size_t row = 0; row < residuals.size(); ++row) {
        // Weights enter the sum but not the stored column: a residual of 4 with weight 0.5 adds 4
        // to the sum and stays 4 in column 0.
        const double e = weights.empty() ? residuals[row] : weights[row] * residuals[row];
        ssr += e * e;
    }
    return isNA(ssr) ? naValue : ssr;
}

bool DerivativeMatrix::computeDependent(std::vector<double> &values)
{
    if (errorPending())
        return false;
    // The left side is compiled on first use and kept, so later calls just evaluate it again.
    if (!leftSide_) {
        SpecificationLineParts parts;
        splitSpecificationLine(equationText_, parts);
        auto made = std::make_unique<RPNequation>();
        if (errorPending() || !made->compile(parts.name, compileExistingSeriesFirst))
            return false;
        leftSide_ = std::move(made);
    }
    return evaluateRows(*leftSide_, values);
}

bool DerivativeMatrix::evaluateDerivatives(const Maximizer *maximizer)
{
    // The break check comes before the columns are written, so an interrupted call leaves the
    // previous values whole.
    if (pumpAndCheckBreak() != 0 || errorPending())
        return false;
    if (!buildAnalyticDerivatives())
        return false;
    // Numbers and data-only columns do not depend on the coefficients, so those written at the
    // first iteration stay valid for the rest of the run. The build must come first, as it decides
    // which elements are fixed.
    if ((!maximizer || maximizer->iteration() <= 1) && !evaluateFixedDerivatives())
        return false;
    for (int i = 0; i < coefficientCount_; ++i)
        if (!evaluateDerivative(i, maximizer))
            return false;
    return true;
}

double DerivativeMatrix::evaluate(const Maximizer *maximizer)
{
    if (!evaluateDerivatives(maximizer))
        return naValue;
    // Runs after the numeric differences have put the coefficients back, so the residuals belong
    // to the unstepped values. The empty span means an unweighted sum.
    return computeResidualsAndSSR({});
}

} // namespace zolvin
