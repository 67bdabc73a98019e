// maximizer.cpp: the Marquardt, line-search and least-squares runs of the optimiser and their
// shared stop rules.
#include "numeric/optim/maximizer.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/linalg.h"
#include "numeric/linalg/pivoted_cholesky.h"
#include "numeric/matrix/vmatrix.h"
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/trace_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// The objective of a failed evaluation, worse than any real one.
constexpr double worstObjective = -1.0e200;

// Whether the pending error is a failure of the objective or gradient at a
// trial point, which rejects the trial and raises the damping, rather than one
// that ends the run: a user break or out of memory.
bool isTrialFailure(int code)
{
    return code != errNone && code != errUserBreak && code != errOutOfMemory;
}

// Element (row, col) of a sym; the packed storage holds (row, col) and (col, row) once.
double &symElement(const TriangularMatrix &sym, int row, int col)
{
    return *sym.elementAddress(col, row);
}

// The k coefficient addresses of a coefficient object: one column per
// coefficient (a coefficient list) or one column holding them all (a vector).
// Empty when the object offers neither.
std::vector<double *> coefficientAddresses(const vmatrix *object, int k)
{
    std::vector<double *> addresses;
    if (object == nullptr || k <= 0)
        return addresses;
    ColumnPointers columns = object->columnPointers(0);
    if (!columns)
        return addresses;
    if (columns.columnCount() >= k && k > 1) {
        for (int i = 0; i < k; ++i)
            addresses.push_back(columns[i].address(0));
        return addresses;
    }
    if (columns.columnCount() >= 1 && object->rowCount() >= k) {
        for (int i = 0; i < k; ++i)
            addresses.push_back(columns[0].address(i));
    }
    return addresses;
}

// The bound of the explained share never goes below this: at a minimum the
// share is rounding, up to about 1e-12 on badly conditioned problems.
constexpr double smallestShareBound = 1e-10;

// sum z^2 with L z = g: g' H^-1 g for the moment matrix m of order k+1, with
// g its first column (rows 1..k) and H the block 1..k. L is built in place
// over the block by the pivot-ratio Cholesky, a column whose diagonal is not
// positive, or whose share left after the earlier columns is below 1e-13,
// passed over (its part of z is 0), so a singular H answers for its column
// space. Overwrites m; after a user break the squares are partial, error 1
// pending.
double explainedSquares(TriangularMatrix &m)
{
    const int n = m.order();
    std::vector<char> passedOver(static_cast<std::size_t>(n), 0);
    (void)factorPivotRatioCholesky(m.storage(), n, 1, 1e-13, passedOver.data(), nullptr);
    // z over g, in place in column 0 below the diagonal.
    double *z = m.storage() + 1;
    forwardSubstitute(m.storage(), n, 1, passedOver.data(), z);
    double squares = 0.0;
    for (int j = 0; j < n - 1; ++j)
        squares += z[j] * z[j];
    return squares;
}

// A value line of the trace: each value ("%.10g", NA) and a tab, then a carriage return.
vstring valueLine(const std::vector<double> &values)
{
    vstring line;
    for (double value : values) {
        line += formatNumber(value);
        line += "\t";
    }
    line += "\r";
    return line;
}

// The current coefficients, read through their addresses.
std::vector<double> currentValues(const std::vector<double *> &addresses)
{
    std::vector<double> values;
    values.reserve(addresses.size());
    for (const double *address : addresses)
        values.push_back(*address);
    return values;
}

} // namespace

void BaseHandler::addMessage(const vstring &, int) {}

double BaseHandler::relativeChangeScale(double newValue, double oldValue, int)
{
    return std::max(0.5, (std::fabs(newValue) + std::fabs(oldValue)) / 2.0);
}

void dampDiagonal(TriangularMatrix &sym, double lambda, double ridge)
{
    const int n = sym.order();
    if (n <= 0)
        return;
    double rootSum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = symElement(sym, i, i);
        if (d > 0.0)
            rootSum += std::sqrt(d);
    }
    const double c = rootSum / n; // divided by the order, not by the count of positive elements
    const double added = lambda * c * c * ridge;
    // d + lambda |d|: d (1 + lambda) for the usual d >= 0. A negative d (the
    // objective convex along that coefficient, as a likelihood can be far
    // from its maximum) becomes d (1 - lambda) and rises with the damping;
    // d (1 + lambda) would move it further down, no lambda would make the
    // matrix positive definite, and the trials would fail up to lambda 100
    // unless the ridge happened to outgrow |d|.
    for (int i = 0; i < n; ++i) {
        double &d = symElement(sym, i, i);
        d = (d < 0.0 ? d * (1.0 - lambda) : d * (1.0 + lambda)) + added;
    }
}

Maximizer::Maximizer(BaseHandler *handler, ObjectiveFunction objectiveFunction,
                     GradientFunction gradientFunction)
    : coefficientCount_(handler != nullptr ? std::max(handler->coefficientCount, 0) : 0),
      workMoments_(coefficientCount_ + 1), moments_(coefficientCount_ + 1),
      startCoefficients_(coefficientCount_), bestCoefficients_(coefficientCount_),
      direction_(coefficientCount_), scale_(coefficientCount_), handler_(handler),
      label_("Likelihood"), objectiveFunction_(objectiveFunction),
      gradientFunction_(gradientFunction)
{
    scale_.fill(0.0);
    if (handler_ == nullptr)
        return;
    handler_->maximizer = this;
    covarianceTarget_ = handler_->covarianceTarget;
    coefficients_ = coefficientAddresses(handler_->coefficientObject, coefficientCount_);
}

Maximizer::~Maximizer()
{
    if (handler_ != nullptr && handler_->maximizer == this)
        handler_->maximizer = nullptr;
}

void Maximizer::copyMomentsToWork()
{
    const double *from = moments_.storage();
    std::copy(from, from + moments_.storedElementCount(), workMoments_.storage());
}

void Maximizer::saveCoefficients(Vector *target)
{
    if (errorPending())
        return;
    double *to = (target != nullptr ? target : &startCoefficients_)->storage();
    for (std::size_t i = 0; i < coefficients_.size(); ++i)
        to[i] = *coefficients_[i];
}

void Maximizer::restoreCoefficients(const Vector &source)
{
    const double *from = source.storage();
    for (std::size_t i = 0; i < coefficients_.size(); ++i)
        *coefficients_[i] = from[i];
}

double Maximizer::evaluate()
{
    if (!errorPending())
        displayValue_ = objectiveFunction_(handler_, &objective_);
    if (errorPending())
        objective_ = worstObjective;
    return objective_;
}

void Maximizer::start()
{
    for (double *coefficient : coefficients_) {
        if (isNA(*coefficient))
            setErrorWithCStrings(errMissingValue, "", "in coefficient vector");
    }
    if (errorPending())
        return;
    const double first = evaluate();
    bestObjective_ = first > worstObjective ? first : worstObjective; // NA gives the worst too
    saveCoefficients(&bestCoefficients_);
}

void Maximizer::computeMoments()
{
    if (!errorPending())
        gradientFunction_(handler_, &workMoments_);
    if (errorPending())
        return;
    const double *from = workMoments_.storage();
    std::copy(from, from + workMoments_.storedElementCount(), moments_.storage());
}

void Maximizer::beginIteration()
{
    failedThisIteration_ = 0;
    savedLambda_ = 0.0;
    derivativesFailed_ = 0;
    saveCoefficients(nullptr);
    computeMoments();
    if (derivativesFailed_ == 0 && !errorPending()) {
        double *scale = scale_.storage();
        for (int i = 0; i < coefficientCount_; ++i) {
            const double d = symElement(workMoments_, i + 1, i + 1);
            scale[i] = std::max(scale[i], std::sqrt(d)); // a NaN root leaves the running maximum
        }
    }
    const int n = 10 * (iteration_ - 1);
    ridge_ = 0.0001 / (n >= 1 ? n : 1);

    // A trial factorisation of the undamped matrix: when it is singular the
    // iteration runs with damping and convergence must be met twice again.
    // A user break seen by its pump stays pending and ends the run.
    if (!errorPending()) {
        copyMomentsToWork();
        const int failed = workMoments_.tryFactorCholesky(1, 1e-6);
        if (failed >= 0 && !errorPending()) {
            singularCount_ += 1;
            lambda_ = std::max(lambda_, 1e-10);
            previousConverged_ = 0;
        } else {
            singularCount_ = 0;
        }
        copyMomentsToWork();
    }
    measureExplainedShare();
    savedObjective_ = bestObjective_;
    if (acceptEveryStep_ != 0) {
        bestObjective_ = worstObjective;
        return;
    }
    if (handler_ != nullptr && iteration_ == 1 && handler_->estimatorType == 2)
        bestObjective_ = evaluate();
}

void Maximizer::measureExplainedShare()
{
    if (errorPending())
        return;
    // A^2: the coefficients in the metric of the curvature's diagonal, the
    // scale below which the explained squares are rounding (an exact fit).
    double coefficientSquares = 0.0;
    const double *b = startCoefficients_.storage();
    for (int i = 0; i < coefficientCount_; ++i)
        coefficientSquares += b[i] * b[i] * std::fabs(symElement(moments_, i + 1, i + 1));
    const double scaleTerm = symElement(moments_, 0, 0);
    const double squares = explainedSquares(workMoments_);
    copyMomentsToWork();
    if (errorPending())
        return;
    if (squares == 0.0 || squares <= 1e-30 * coefficientSquares)
        explainedShare_ = 0.0;
    else if (scaleTerm > 0.0)
        explainedShare_ = squares / scaleTerm;
    else
        explainedShare_ = naValue;
}

bool Maximizer::explainedShareIsSmall() const
{
    const double tolerance = currentIterationLimits().convergence;
    const double bound = std::max(tolerance * tolerance, smallestShareBound);
    return derivativesFailed_ != 0 || explainedShare_ <= bound;
}

void Maximizer::computeStep()
{
    singularStep_ = 0;
    if (errorPending())
        return;
    if (lambda_ != 0.0)
        dampDiagonal(workMoments_, lambda_, ridge_);
    const int failed = workMoments_.tryFactorCholesky(1, 1e-13);
    if (errorPending())
        return;
    if (failed >= 0) {
        singularStep_ = 1;
        return;
    }
    workMoments_.solveCholesky(direction_, nullptr);
}

void Maximizer::applyStep(double t)
{
    if (errorPending())
        return;
    const double *s = startCoefficients_.storage();
    const double *d = direction_.storage();
    const double *w = scale_.storage();
    double sumCoefficients = 0.0; // A: squared scaled coefficients
    double sumSteps = 0.0;        // B: squared scaled full direction
    double largestRelative = 0.0; // R
    for (std::size_t i = 0; i < coefficients_.size(); ++i) {
        const double value = s[i] + t * d[i];
        *coefficients_[i] = value;
        sumCoefficients += (value * w[i]) * (value * w[i]);
        sumSteps += (d[i] * w[i]) * (d[i] * w[i]);
        const double relative =
            std::fabs(d[i]) / handler_->relativeChangeScale(value, s[i], static_cast<int>(i));
        largestRelative = std::max(largestRelative, relative);
    }
    const double normRatio = std::sqrt(sumSteps / sumCoefficients);
    change_ = normRatio > largestRelative ? normRatio : largestRelative; // NaN ratio gives R
}

int Maximizer::recoverFromError()
{
    const bool singular = singularStep_ != 0 || errorCode() == errNearSingular;
    if (singularStep_ != 0 || isTrialFailure(errorCode())) {
        ridge_ = singular ? std::max(10.0 * ridge_, 0.01) : 0.001;
        objective_ = worstObjective;
        singularStep_ = 0;
        // A converter: the error was raised by this trial's objective or
        // gradient (no error is pending when a trial starts), and for the
        // optimiser it means a failed trial.
        (void)dropRecoverableError();
        lambda_ = std::max(10.0 * lambda_, 0.1);
        step_ = 0.1 * step_;
        failedThisIteration_ = 1;
        lambdaFloor_ = std::max(lambdaFloor_, std::min(10.0 * lambdaFloor_, 0.1));
    }
    (void)pumpAndCheckBreak();
    return errorPending() ? 1 : 0;
}

int Maximizer::acceptStep()
{
    stepRejected_ = 0;
    if (failedThisIteration_ == 0 && lambda_ > lambdaFloor_ && objective_ > savedObjective_) {
        savedLambda_ = lambda_;
        savedObjective_ = objective_;
        lambda_ = 0.1 * lambda_;
        return 1;
    }
    lambda_ *= lambdaShrink_;
    lambdaShrink_ *= 0.9;
    bestObjective_ = objective_;
    if ((singularCount_ <= 1 && lambda_ >= 1e-8) || acceptEveryStep_ != 0)
        return 0;

    // Nearly undamped: try longer steps along the direction, at most six
    // enlargements, and go back to the last length that improved. A
    // not-a-number objective ends the enlargements: taken as a gain it would
    // become the best objective, and no later trial could beat it.
    step_ = 1.2;
    double factor = 1.2;
    int enlargements = 0;
    for (;;) {
        applyStep(step_);
        evaluate();
        // A longer step must gain 1e-10 of the best objective's size, whatever
        // its sign: a positive objective (a log likelihood above zero) once
        // took a slightly worse value as a gain, and the run overshot the
        // optimum again and again.
        if (!errorPending() && !isNA(objective_) &&
            objective_ > bestObjective_ + 1e-10 * std::fabs(bestObjective_) && enlargements < 6) {
            enlargements += 1;
            factor = 2.0 * (factor - 1.0) + 1.0;
            step_ *= factor;
            bestObjective_ = objective_;
            continue;
        }
        // A user break or out of memory ends the run; a failure of the
        // objective at the longer step only ends the enlargements (a converter
        // as in recoverFromError).
        if (errorPending() && !isTrialFailure(errorCode()))
            return 0;
        (void)dropRecoverableError();
        step_ /= factor;
        applyStep(step_);
        evaluate();
        return 0;
    }
}

void Maximizer::endIteration(const vstring &extra)
{
    if (!errorPending()) {
        if (stepRejected_ != 0) {
            restoreCoefficients(bestCoefficients_);
            evaluate();
        } else {
            saveCoefficients(&bestCoefficients_);
            if (!errorPending()) {
                vstring line = "Iteration " + formatInt(iteration_) + "   " + label_ + " =" +
                               formatNumberInField(displayValue_, -10.0f) + "  " + extra;
                showStatusMessage(line, true);
            }
        }
    }
    const IterationLimits limits = currentIterationLimits();
    keepGoing_ = 1;
    const int converged = change_ < limits.convergence && explainedShareIsSmall() ? 1 : 0;
    iteration_ += 1;
    if (iteration_ > limits.maxIterations)
        keepGoing_ = 0;
    else if (derivativesFailed_ == 0 &&
             ((converged != 0 && previousConverged_ != 0) ||
              (10.0 * change_ < limits.convergence && explainedShareIsSmall())))
        keepGoing_ = 0;
    else if (stepRejected_ != 0)
        keepGoing_ = 0;
    else if (pumpAndCheckBreak() != 0)
        keepGoing_ = 0;
    previousConverged_ = converged;
}

bool Maximizer::finalMomentsAreSingular()
{
    const int failed = moments_.tryFactorCholesky(1, choleskyTolerance);
    return failed >= 0 && !errorPending();
}

void Maximizer::finish()
{
    if (errorPending())
        return;
    // The final moments are factorised before the run is judged: where they
    // are singular the data do not tell the coefficients apart, and a point
    // where the step vanishes may be no optimum at all (two terms of the
    // model grown into one), so the run is not reported as converged there.
    const bool singular = derivativesFailed_ == 0 && finalMomentsAreSingular();
    if (errorPending())
        return;
    vstring message = label_;
    if (stepRejected_ != 0 && derivativesFailed_ != 0) {
        message = "Failure to improve " + label_;
        status_ = 2;
    } else if (!singular && change_ < currentIterationLimits().convergence &&
               explainedShareIsSmall()) {
        message = "Convergence achieved";
        status_ = 0;
    } else if (stepRejected_ != 0) {
        message = "Failure to improve " + label_;
        status_ = 2;
    } else {
        message = "Convergence not achieved";
    }
    message += " after ";
    message += formatInt(iteration_ - 1);
    message += " iteration";
    if (iteration_ > 2)
        message += "s";
    if (handler_ != nullptr)
        handler_->addMessage(message, 0);

    if (derivativesFailed_ != 0) {
        if (handler_ != nullptr)
            handler_->addMessage("Unable to evaluate derivatives at current parameter values", 0);
        if (covarianceTarget_ != nullptr)
            covarianceTarget_->fill(naValue);
    } else if (covarianceTarget_ != nullptr && !singular) {
        moments_.invertFromCholesky(*covarianceTarget_, 1);
    } else if (covarianceTarget_ != nullptr) {
        covarianceTarget_->fill(naValue);
        if (handler_ != nullptr)
            handler_->addMessage("WARNING: Singular covariance - coefficients are not unique", 0);
    }
    clearStatusLine();
}

int Maximizer::runTrials(bool tieImproves)
{
    const double startLambda = lambda_;
    int tryAgain = 1;
    while (tryAgain != 0 && !errorPending()) {
        computeStep();
        if (singularStep_ != 0) {
            objective_ = worstObjective;
        } else {
            applyStep(1.0);
            evaluate();
        }
        if (recoverFromError() != 0)
            return 1;
        const bool tie = objective_ == bestObjective_ && (tieImproves || derivativesFailed_ == 0);
        if (objective_ > bestObjective_ || tie) {
            tryAgain = acceptStep();
        } else if (savedLambda_ != 0.0) {
            // Back to the best trial of this iteration, which is then accepted.
            failedThisIteration_ = 1;
            lambda_ = savedLambda_;
            bestObjective_ = worstObjective;
            tryAgain = 1;
        } else {
            stepRejected_ = 1;
            if (lambda_ < 100.0) {
                failedThisIteration_ = 1;
                lambda_ = std::max(10.0 * lambda_, 0.001);
                lambdaShrink_ = 0.2;
                tryAgain = 1;
            } else if (dampingAloneMeetsTheChangeTest()) {
                // The damped steps have become too short for their gain to
                // show above the objective's rounding, while the undamped
                // step equations still promise a gain: search along the
                // undamped step before giving up.
                tryAgain = 0;
                if (searchUndampedStep(startLambda) != 0)
                    return 1;
            } else {
                giveUpCount_ += 1;
                tryAgain = 0;
            }
        }
        if (tryAgain != 0)
            copyMomentsToWork(); // the damping and the factor destroyed the work copy
    }
    return 0;
}

bool Maximizer::dampingAloneMeetsTheChangeTest() const
{
    return derivativesFailed_ == 0 && change_ < currentIterationLimits().convergence &&
           !explainedShareIsSmall();
}

// Along the undamped step, at the lengths of the line search; the first
// length that improves on the iteration's start is kept and the damping goes
// back to its value at the iteration's start. When none improves (or the
// undamped matrix is singular) the run gives up as before: the damping and
// the change measure of the last damped trial stand.
int Maximizer::searchUndampedStep(double startLambda)
{
    const double ladderLambda = lambda_;
    const double dampedChange = change_;
    copyMomentsToWork();
    lambda_ = 0.0;
    computeStep();
    if (errorPending())
        return 1;
    if (singularStep_ == 0) {
        // The line search's lengths: 1, 0.2, 0.04, ... and last 0.00032.
        for (double t = 1.0;; t *= 0.2) {
            applyStep(t);
            evaluate();
            if (recoverFromError() != 0)
                return 1;
            if (objective_ > bestObjective_) {
                bestObjective_ = objective_;
                stepRejected_ = 0;
                lambda_ = startLambda;
                return 0;
            }
            if (t <= 0.001)
                break;
        }
    }
    singularStep_ = 0;
    lambda_ = ladderLambda;
    change_ = dampedChange;
    giveUpCount_ += 1;
    return 0;
}

int Maximizer::runMarquardt(double initialLambda, double lambdaFloor)
{
    lambda_ = initialLambda;
    lambdaFloor_ = lambdaFloor;
    start();
    if (errorPending())
        return status_;
    while (keepGoing_ != 0) {
        beginIteration();
        if (runTrials(false) != 0)
            return status_;
        endIteration("");
    }
    finish();
    return status_;
}

int Maximizer::runLeastSquares(double initialLambda, double lambdaFloor, int acceptEveryStep)
{
    acceptEveryStep_ = acceptEveryStep;
    label_ = "SSR";
    return runMarquardt(initialLambda, lambdaFloor);
}

void Maximizer::runMarquardtTraced(double initialLambda, double lambdaFloor, int traceEvery,
                                   int tracing, int quiet)
{
    lambda_ = initialLambda;
    lambdaFloor_ = lambdaFloor;
    start();
    if (errorPending())
        return;
    TraceText *trace = tracing != 0 ? traceHeader() : nullptr;
    // A trace that could not be made is a failure of the run, not of a trial.
    if (errorPending())
        return;
    while (keepGoing_ != 0) {
        beginIteration();
        if (runTrials(true) != 0)
            break;
        if (trace != nullptr && traceEvery > 0 && iteration_ % traceEvery == 0)
            traceIteration(trace);
        endIteration("");
    }
    if (!errorPending())
        finishTraced(tracing, quiet, trace);
    if (trace != nullptr)
        trace->show();
}

TraceText *Maximizer::traceHeader()
{
    if (errorPending())
        return nullptr;
    TraceText *trace = traceTextServices().makeTraceText();
    if (trace == nullptr || errorPending())
        return nullptr;
    trace->setNoWrap();
    const IterationLimits limits = currentIterationLimits();
    trace->appendLine("LogLikelihood Maximization by Marquardt\n");
    trace->appendLine("Convergence criterion: " + formatNumber(limits.convergence) + "\r");
    trace->appendLine("Initial diagonal adjustment: " + formatNumber(lambda_) + "\r");
    trace->appendLine("Maximum number of iterations: " + formatInt(limits.maxIterations) + "\r");
    trace->appendLine("Starting values for free params: \r");
    trace->appendLine(valueLine(currentValues(coefficients_)));
    trace->appendLine("Objective function at starting values: " + formatNumber(objective_) + "\r");
    return trace;
}

void Maximizer::traceIteration(TraceText *trace)
{
    if (errorPending() || trace == nullptr)
        return;
    const double *d = direction_.storage();
    trace->appendLine("\nIteration: " + formatInt(iteration_) + "\r");
    trace->appendLine("Change in params: \r");
    trace->appendLine(valueLine(std::vector<double>(d, d + coefficientCount_)));
    trace->appendLine("Diagonal adjustment: " + formatNumber(lambda_) + "\r");
    trace->appendLine("Objective function: " + formatNumber(objective_) + "\r");
}

void Maximizer::finishTraced(int tracing, int quiet, TraceText *trace)
{
    if (errorPending())
        return;
    // As in finish: a singular final matrix is no convergence.
    const bool singular = !storeFinalCovariance();
    if (errorPending())
        return;
    vstring message = label_;
    if (!singular && change_ < currentIterationLimits().convergence && explainedShareIsSmall())
        message = "Convergence achieved";
    else if (stepRejected_ != 0)
        message = "Failure to improve " + label_;
    else
        message = "Convergence NOT achieved";
    message += " after ";
    message += formatInt(iteration_ - 1);
    message += " iteration";
    if (iteration_ > 2)
        message += "s";
    if (handler_ != nullptr) {
        handler_->addMessage(message, 0);
        if (singular)
            handler_->addMessage("WARNING: Singular covariance - coefficients are not unique", 0);
    }
    if (singular && quiet == 0)
        setErrorWithCStrings(errMessageInSubject,
                             "Hessian matrix is near singular at final iteration parameter values.",
                             "");
    clearStatusLine();
    if (tracing == 0 || trace == nullptr)
        return;
    const double *d = direction_.storage();
    trace->appendLine("\n" + message + "\r");
    trace->appendLine("Final change in params: \r");
    trace->appendLine(valueLine(std::vector<double>(d, d + coefficientCount_)));
    trace->appendLine("Final parameter values: \r");
    trace->appendLine(valueLine(currentValues(coefficients_)));
    trace->appendLine("Final diagonal adjustment: " + formatNumber(lambda_) + "\r");
    trace->appendLine("Final objective function: " + formatNumber(objective_) + "\r");
    if (singular)
        trace->appendLine("WARNING: final Hessian singular without diagonal adjustment!\r");
}

bool Maximizer::storeFinalCovariance()
{
    const int failed = moments_.tryFactorCholesky(1, choleskyTolerance);
    if (errorPending())
        return true;
    if (failed < 0) {
        if (covarianceTarget_ != nullptr)
            moments_.invertFromCholesky(*covarianceTarget_, 1);
        return true;
    }
    moments_.fill(naValue);
    if (covarianceTarget_ != nullptr)
        covarianceTarget_->fill(naValue);
    return false;
}

void Maximizer::searchLine()
{
    int again = 1;
    while (again != 0 && !errorPending()) {
        again = 0;
        stepRejected_ = 0;
        applyStep(step_);
        evaluate();
        if (acceptEveryStep_ != 0)
            return;
        if (recoverFromError() != 0)
            return;
        if (objective_ >= bestObjective_) {
            bestObjective_ = objective_;
            savedLambda_ = step_;
            if (failedThisIteration_ == 0 && iteration_ > 1 &&
                change_ > currentIterationLimits().convergence) {
                double cap = 1.0;
                if (change_ < 0.05)
                    cap = (iteration_ > 30 && change_ < 0.02) ? 3.0 : 2.0;
                if (cap > step_) {
                    step_ *= 2.0;
                    again = 1;
                }
            }
            continue;
        }
        // Smaller, or not a number.
        failedThisIteration_ = 1;
        if (savedLambda_ != 0.0) {
            step_ = savedLambda_;
            bestObjective_ = worstObjective;
            again = 1;
        } else if (step_ > 0.001) {
            step_ *= 0.2;
            again = 1;
        } else {
            giveUpCount_ += 1;
            stepRejected_ = 1;
        }
    }
}

int Maximizer::runLineSearch(double initialStep)
{
    step_ = initialStep;
    start();
    if (errorPending())
        return status_;
    while (keepGoing_ != 0) {
        beginIteration();
        computeStep();
        // The line search has no damping to raise: a singular matrix ends it.
        if (singularStep_ != 0)
            setErrorCode(errNearSingular);
        searchLine();
        if (errorPending())
            return status_;
        endIteration("Step =" + formatNumberInField(step_, 7.4f));
        step_ = std::min(1.0, std::max(2.0 * step_, 0.1));
    }
    finish();
    return status_;
}

} // namespace zolvin
