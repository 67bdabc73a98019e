// logl_handler.h: `LogLHandler`, the work object of one operation on a likelihood object: the
// text compiled, the @LOGL series, evaluation order, sample, coefficients, analytic derivatives
// and numeric steps, and the maximum-likelihood run over them.
#pragma once

#include "core/text/vstring.h"
#include "numeric/optim/maximizer.h"

#include <limits>
#include <memory>
#include <vector>

namespace zolvin {

class coef_list;
class DenseTable;
class ExpressionSampleTextScope;
class LogL;
class sample;
class series;
class series_list;

// Compile flags of a likelihood's equations: target = expression, a
// missing target made, every coefficient listed.
inline constexpr int loglCompileFlags = 0x8102;
// The objective of a trial point where the likelihood cannot be computed.
inline constexpr double loglFailureValue = -1.7976931348623157e+308;
// Default numeric steps: relative sqrt(2^-52), minimum 1e-10.
inline constexpr double loglRelativeStep = 1.4901161193847656e-08;
inline constexpr double loglMinimumStep = 1e-10;

// Built over a likelihood object for one operation (the object keeps it
// while the operation runs): the constructor compiles the text into the
// object's equation set (creating missing left-hand series), reads the
// statements, applies the options, sets the sample up from the object's
// sample text and evaluates once (error 637 where the @LOGL series is NA),
// collects the coefficients (24 for none) and reads @DERIV and
// @DERIVSTEP. A failed set-up leaves its error pending. Evaluation
// allocates nothing per pass; the numeric derivatives use work arrays made
// once. The destructor deletes the @TEMP series from the workfile.
class LogLHandler : public BaseHandler {
public:
    explicit LogLHandler(LogL &owner);
    ~LogLHandler() override;

    // A note line of the owner.
    void addMessage(const vstring &text, int flag) override;

    // The maximum-likelihood run; the results go into the owner when no
    // error is pending afterwards (converged or not).
    bool estimate();
    // The log likelihood at the current coefficients: the sum of the @LOGL
    // series over the sample; the failure value when an evaluation error
    // (which is cleared, unless it is a user break) or an NA stops it.
    double objective();
    // The per-observation derivatives at the current coefficients (the
    // @DERIV series read where they lie when the sample is one run), then
    // their cross product (order k + 1, column 0 all ones) into the moments.
    void momentMatrix(TriangularMatrix &moments);
    // The numeric step of coefficient i at its current value: |b| times its
    // relative step, at least its minimum step (before any damping).
    double baseStep(int i) const;
    // The step a numeric derivative of coefficient i takes now (damped after
    // the optimiser's second iteration).
    double currentStep(int i) const;
    // Derivatives of the @LOGL contributions to coefficient i at the
    // included observations, numeric (base: the contributions now).
    void numericDerivative(int i, std::vector<double> &target, const std::vector<double> &base);

    // --- What set-up found ---
    int evaluationOrder() const { return byEquation_; }
    int oneSided() const { return oneSided_; }
    const std::vector<double> &relativeSteps() const { return relativeSteps_; }
    const std::vector<double> &minimumSteps() const { return minimumSteps_; }
    // Per coefficient the index of its @DERIV series, -1 for numeric.
    const std::vector<int> &derivativeMap() const { return derivativeMap_; }
    const vstring &temporaryNames() const { return temporaryNames_; }
    const std::vector<int> &observations() const { return observations_; }
    coef_list *coefficientList() const { return coefficients_.get(); }
    // "analytic", "accurate numeric", "fast mixed", ...
    vstring derivativeKind() const;
    // The sample of the operation.
    const sample *estimationSample() const { return sample_.get(); }

    // --- Derivative views (logl_views.cpp) ---
    // The user's @DERIV series against numeric derivatives at the current
    // coefficients: per coefficient the steps, the sums of both over the
    // sample and the largest signed absolute and the largest relative
    // difference. Null with the error pending.
    std::unique_ptr<DenseTable> derivativeCheckTable();
    // Sum and mean of each coefficient's scores and the Newton direction
    // (sum g g')^-1 (sum g); error 15 (no table) when the outer product is
    // near singular.
    std::unique_ptr<DenseTable> gradientSummaryTable();
    // The per-observation scores as series, written at the included
    // observations only. Temporary: new unnamed series labelled by the words
    // of names; otherwise the named series (an existing one used, a missing
    // one made), a missing word taking the first free GRAD01, GRAD02 ....
    // A word with a lead or lag is error 706. Null on any error (the series
    // made stay).
    std::unique_ptr<series_list> makeGradientSeries(const vstring &names, bool temporary);

    // Steps taken by the numeric derivatives, when a test asks for them.
    std::vector<double> *stepLog = nullptr;

private:
    bool compileSpecification();
    void applyOptions();
    bool setUpSample();
    bool setUpCoefficients();
    bool parseDerivativeStatements();
    bool parseDerivLine(const vstring &label, std::vector<vstring> &words,
                        std::vector<bool> &given);
    bool parseDerivStepLine(const vstring &label, const vstring &argument,
                            std::vector<vstring> &words, std::vector<bool> &given);
    int findCoefficient(const vstring &word) const;
    bool evaluateAll();
    // What a pass must leave at the current coefficients: the @LOGL series
    // only (the shifted passes of numeric derivatives); every series where
    // the point may be taken, the @LOGL series alone where the optimiser
    // cannot take it; every series.
    enum class PassScope { contributions, whereTaken, everything };
    double evaluateObjective(PassScope scope);
    // Whether the equations that give the @LOGL series hold a pass at the
    // current coefficients, the objective of that pass into value.
    bool passHeldAtCurrentPoint(double &value) const;
    // Whether the other equations hold a pass at the current coefficients.
    bool restHeldAtCurrentPoint() const;
    void recordPoint(std::vector<double> &at) const;
    bool atRecordedPoint(const std::vector<double> &at) const;
    void contributions(std::vector<double> &target) const;
    void evaluateShifted(int i, double h, std::vector<double> &target);
    // False when the scores could not be had (derivatives failed or an error pending).
    bool fillGradientMatrix();
    void writeSettingsLines();
    void storeResults();
    void deleteTemporarySeries();
    static double objectiveCallback(BaseHandler *base, double *out);
    static void gradientCallback(BaseHandler *base, TriangularMatrix *moments);

    LogL &owner_;
    std::unique_ptr<ExpressionSampleTextScope> sampleTextScope_;
    int byEquation_ = 0;
    int oneSided_ = 0;
    series *logl_ = nullptr; // in the workfile
    std::unique_ptr<sample> sample_;
    std::vector<int> observations_; // included, in order
    std::unique_ptr<coef_list> coefficients_;
    std::unique_ptr<TriangularMatrix> covariance_;
    // The scores of coefficient i at the included observations: a @DERIV series where it
    // lies, or a column of gradients_ (n values each).
    std::vector<const double *> scoreColumns_;
    std::vector<double> gradients_;
    std::vector<double> relativeSteps_;
    std::vector<double> minimumSteps_;
    std::vector<series *> derivativeSeries_; // in statement order, in the workfile
    std::vector<int> derivativeMap_;
    vstring temporaryNames_;                         // each and a blank
    std::vector<double> plus_, minus_, base_, work_; // numeric work, n each
    // The last complete pass: the coefficients it was at and its objective.
    // Where the equation set's passes are repeatable (`RPNArray::
    // evaluationIsRepeatable`), the scores at those coefficients need no
    // further pass: the series hold what a new one would write.
    bool repeatable_ = false;
    bool lastPassValid_ = false;
    double lastPassValue_ = 0.0;
    std::vector<double> lastPassAt_;
    // Repeatable passes split in two: the equations the @LOGL series needs
    // (objectiveEquations_) and the rest (restEquations_, the @DERIV series
    // typically), the rest evaluated only where its series are read or the
    // point may become the optimiser's. A trial whose objective lies below
    // the one at the point of the last scores (takenFloor_) is never taken,
    // whatever the rest would give: an error there only makes it a failure,
    // which is rejected as well.
    bool splitPasses_ = false;
    std::vector<char> objectiveEquations_, restEquations_;
    bool restPassValid_ = false;
    std::vector<double> restPassAt_;
    double takenFloor_ = -std::numeric_limits<double>::infinity();
};

} // namespace zolvin
