// maximizer.h: `Maximizer`, the iterative optimiser every non-closed-form estimator runs, and
// `BaseHandler`, the interface an estimation handler offers it.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <vector>

namespace zolvin {

class Maximizer;
class TraceText;
class vmatrix;

// What an estimation handler offers the optimiser: a message line, the scale
// of the relative change of a coefficient, and the fields below. The handler
// owns its coefficient object and covariance target; the optimiser never
// frees them. Subclasses set the fields in their constructors.
class BaseHandler {
public:
    BaseHandler() = default;
    virtual ~BaseHandler() = default;
    BaseHandler(const BaseHandler &) = delete;
    BaseHandler &operator=(const BaseHandler &) = delete;

    // One line for the estimation results. Default: nothing (the optimiser
    // always passes flag 0).
    virtual void addMessage(const vstring &text, int flag);
    // The divisor of a coefficient's step in the change measure. Default:
    // max(0.5, (|newValue| + |oldValue|) / 2).
    virtual double relativeChangeScale(double newValue, double oldValue, int index);

    Maximizer *maximizer = nullptr;               // set by the optimiser for its run
    int coefficientCount = 0;                     // k
    int estimatorType = 0;                        // equation estimator code; 2 is tested
    int handlerWord = 0;                          // the handler's own; the optimiser ignores it
    vmatrix *coefficientObject = nullptr;         // coefficient i through its column pointers
    TriangularMatrix *covarianceTarget = nullptr; // order k; the covariance at the end
};

// The objective: writes the value to maximise into *objectiveOut and returns
// the value to show (for least squares the SSR, whose negative is maximised).
// It may raise an error through the error state; the trial then fails.
using ObjectiveFunction = double (*)(BaseHandler *handler, double *objectiveOut);
// The moment matrix of order k+1: (0,0) a scale term, (i,0) for i = 1..k the
// right-hand side of the step equations, (i,j) for i, j >= 1 the curvature. It
// may call setDerivativesFailed through the handler's back pointer.
using GradientFunction = void (*)(BaseHandler *handler, TriangularMatrix *moments);

// The one iterative optimiser. Made on the estimator's stack over its handler
// for one estimation, it runs exactly one of the run operations, which
// maximise the objective by steps solved from the moment matrix: Marquardt
// (lambda damping adapted trial by trial), line search (undamped direction,
// searched step length) and least squares (Marquardt labelled "SSR"). Each
// run reports its iterations on the status line, adds one closing message to
// the handler, answers a status (0 converged, 2 failure to improve, 3 not
// converged) and leaves the inverse of the final curvature block in the
// handler's covariance target. The current iteration limit and convergence
// criterion C (`currentIterationLimits`) bound every run.
//
// Convergence takes two tests. The change of the coefficients (the step's
// norm relative to the coefficients' and the largest relative change, both
// scaled by the curvature's diagonal) is below C; and the share of the moment
// matrix's scale term (0,0) that the undamped step equations explain,
// g'H^-1 g / m(0,0) with g the right-hand side and H the curvature at the
// iteration's start, is at most max(C^2, 1e-10). For least squares that share
// is the part of the SSR a full Gauss-Newton step would still remove (the
// squared relative offset of the residuals, up to degrees of freedom); for an
// outer-product likelihood it is the uncentred R^2 of the scores. It is 0 at a
// minimum, independent of how the coefficients and the objective are scaled,
// and unlike the first test it is not made small by heavy damping. A singular
// H answers for its column space; explained squares below 1e-30 of the
// coefficients' curvature-weighted squares count as an exact fit (share 0).
// When derivatives failed only the first test applies. A run that meets the
// first test alone iterates on and, at the limit, is not converged. Where a
// Marquardt iteration's trials fail up to lambda 100 with the last trial's
// change below C but the share above its bound, the damped steps have become
// too short for their gain to show above the objective's rounding (a long
// curved valley: Bennett5); before giving up the iteration tries the undamped
// step at the line search's lengths (1, 0.2, ... 0.00032) and takes the first
// that improves, with lambda back at its value at the iteration's start. A run
// whose final moment matrix is singular (tolerance 1e-11) is not converged
// either, whatever the two tests say: the coefficients are not identified
// there, and the point may be no optimum (two terms of the model grown into
// one); its covariance is NA and the warning follows the closing message.
//
// A run that stops on a pending error
// (an NA starting coefficient: 704; a user break: 1) answers 3 and leaves the
// error pending without a closing message, as does out of memory (4) and,
// in the line-search run, a singular matrix (15). Other errors raised by the
// objective or gradient functions, and a singular damped matrix in the
// Marquardt runs, are absorbed: the trial fails and the damping rises.
class Maximizer {
public:
    Maximizer(BaseHandler *handler, ObjectiveFunction objectiveFunction,
              GradientFunction gradientFunction);
    ~Maximizer();
    Maximizer(const Maximizer &) = delete;
    Maximizer &operator=(const Maximizer &) = delete;

    // Marquardt run with the given starting damping and its floor within an
    // iteration. Answers the status.
    int runMarquardt(double initialLambda, double lambdaFloor);
    // Line-search run from the given step length. Answers the status.
    int runLineSearch(double initialStep);
    // Marquardt run labelled "SSR"; with acceptEveryStep the first trial of
    // every iteration is accepted whatever its objective.
    int runLeastSquares(double initialLambda, double lambdaFloor, int acceptEveryStep);
    // Marquardt run that sets no status (the caller reads iteration, change
    // and stepRejected) and, with tracing, writes a trace text made through
    // traceTextServices: a header, the block of every traceEvery-th
    // iteration (at least 1) and a tail, shown at the end, also after a user
    // break. A singular final matrix gives NA covariance, the warning
    // message and, unless quiet, error 998 "Hessian matrix is near singular
    // at final iteration parameter values." left pending. Without trace
    // services, tracing gives error 950 before any iteration.
    void runMarquardtTraced(double initialLambda, double lambdaFloor, int traceEvery, int tracing,
                            int quiet);

    // For the gradient function: derivatives could not be evaluated in this
    // iteration (ties no longer improve, convergence tests skipped, NA
    // covariance at the end).
    void setDerivativesFailed() { derivativesFailed_ = 1; }

    int status() const { return status_; }
    int iteration() const { return iteration_; }       // iterations performed + 1
    double change() const { return change_; }          // change measure of the last step
    int stepRejected() const { return stepRejected_; } // the run ended on a rejected trial
    int giveUpCount() const { return giveUpCount_; }
    double objective() const { return objective_; } // at the last evaluation
    // The share of the moment matrix's scale term that the undamped step
    // equations explained at the start of the last iteration.
    double explainedShare() const { return explainedShare_; }
    // The step direction solved last (the change of each coefficient); k values.
    const Vector &direction() const { return direction_; }
    const vstring &label() const { return label_; }

private:
    void start();
    void beginIteration();
    void computeMoments();
    void computeStep();
    void applyStep(double t);
    double evaluate();
    int recoverFromError();
    int acceptStep();
    void searchLine();
    void endIteration(const vstring &extra);
    void finish();
    // The trials of one Marquardt iteration; a tie improves when
    // derivatives were evaluated, or always with tieImproves. Answers 1 when
    // an error pending after a trial ends the run.
    int runTrials(bool tieImproves);
    // At the top of the damping ladder: the last trial's change meets the
    // tolerance while the explained share does not (derivatives evaluated).
    bool dampingAloneMeetsTheChangeTest() const;
    // Before a Marquardt iteration gives up: trials along the undamped step
    // at lengths 1, 0.2, 0.04, 0.008, 0.0016 and 0.00032; the first that
    // improves on the iteration's start is accepted and lambda goes back to
    // startLambda, else the run gives up. Answers 1 when an error pending
    // after a trial ends the run.
    int searchUndampedStep(double startLambda);
    // The traced run's text: a new trace with its header (null while an
    // error is pending), an iteration's block, and the closing message with
    // the covariance and the trace's tail.
    TraceText *traceHeader();
    void traceIteration(TraceText *trace);
    void finishTraced(int tracing, int quiet, TraceText *trace);
    // Factorises the final moments (tolerance 1e-11) and inverts their
    // curvature block into the covariance target. A singular block: moments
    // and covariance all NA, false (the caller gives the warning). A user
    // break seen by the factorisation stays pending (true).
    bool storeFinalCovariance();
    // Factorises the final moments in place (tolerance 1e-11); whether their
    // curvature block is singular. A user break seen by the factorisation
    // stays pending (false).
    bool finalMomentsAreSingular();
    void saveCoefficients(Vector *target);
    void restoreCoefficients(const Vector &source);
    // workMoments = moments, element by element.
    void copyMomentsToWork();
    // explainedShare from the moments of this iteration (uses workMoments as
    // scratch and restores it).
    void measureExplainedShare();
    // The second convergence test: explainedShare is at most the bound, or
    // derivatives failed (the moments then say nothing).
    bool explainedShareIsSmall() const;

    int status_ = 3;               // 0 converged, 2 failure to improve, 3 not converged
    double change_ = 1.0;          // max(relative norm of the step, largest relative change)
    double lambdaShrink_ = 0.3;    // lambda factor after an accepted Marquardt step
    double lambdaFloor_ = 0.0;     // lambda is cut within an iteration only above this
    int giveUpCount_ = 0;          // times a run gave up improving
    int coefficientCount_ = 0;     // k
    int iteration_ = 1;            // number of the current iteration
    int failedThisIteration_ = 0;  // a trial of this iteration failed
    int stepRejected_ = 0;         // the last trial was rejected; ends the run
    int acceptEveryStep_ = 0;      // best objective reset at every iteration
    int keepGoing_ = 1;            // cleared by the stop tests
    int previousConverged_ = 1;    // the previous iteration met the convergence test
    int derivativesFailed_ = 0;    // set by the gradient function
    int singularCount_ = 0;        // consecutive iterations with a singular moment matrix
    double explainedShare_ = 1.0;  // g'H^-1 g / (0,0) at the iteration's start; NA unknown
    int singularStep_ = 0;         // the damped matrix of this trial was near singular
    TriangularMatrix workMoments_; // order k+1; damped and factorised in place
    TriangularMatrix moments_;     // order k+1; as the gradient function built it
    Vector startCoefficients_;     // k; at the start of the iteration
    Vector bestCoefficients_;      // k; those that gave bestObjective
    Vector direction_;             // k; the solved step direction
    Vector scale_;                 // k; running max of sqrt(moments(i+1, i+1))
    BaseHandler *handler_ = nullptr;
    double objective_ = 0.0;             // at the last evaluation (maximised)
    double bestObjective_ = 0.0;         // best so far
    double displayValue_ = 0.0;          // shown value of the last evaluation
    double lambda_ = 0.0;                // Marquardt damping
    double ridge_ = 1e-6;                // ridge factor of the diagonal damping
    double step_ = 0.0;                  // line-search step length
    double savedLambda_ = 0.0;           // best trial's lambda (line search: its step); 0 = none
    double savedObjective_ = 0.0;        // objective of the saved trial
    std::vector<double *> coefficients_; // k addresses; empty without a coefficient object
    TriangularMatrix *covarianceTarget_ = nullptr; // the handler's
    vstring label_;                                // "Likelihood" or "SSR"
    ObjectiveFunction objectiveFunction_ = nullptr;
    GradientFunction gradientFunction_ = nullptr;
};

// The Marquardt damping of a sym of order n: with c the sum of the square
// roots of its positive diagonal elements divided by n, every diagonal
// element d becomes d + lambda |d| + lambda c^2 ridge, which is
// d (1 + lambda) + lambda c^2 ridge for d >= 0; a negative d rises with
// lambda too, so enough damping makes the matrix positive definite.
void dampDiagonal(TriangularMatrix &sym, double lambda, double ridge);

} // namespace zolvin
