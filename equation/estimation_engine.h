// estimation_engine.h: the estimation engine of one equation: parses the specification,
// writes its texts back, sets up sample, weights and instruments, and dispatches to the
// estimator of the equation's estimator type.
#pragma once

#include "core/dates/sample.h"
#include "equation/equation_object.h"
#include "equation/regression_statistics.h"
#include "equation/specification_parser.h"
#include "series/series_list.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zolvin {

class DerivativeMatrix;
class EqEstimates;
class InstrumentProjection;
class RPNequation;

class EquationEngine : public EqHandler {
public:
    // Parses when reparse or prepareData is set or the equation's texts are
    // not current; saves the workfile's coefficients for the engine's life
    // when coefficientSaveMode is not 0; prepares the data when asked. The
    // error stays pending when any step fails.
    EquationEngine(Equation &equation, bool prepareData, bool reparse, int coefficientSaveMode);
    ~EquationEngine() override;

    bool estimate(series *residualTarget) override;

    // The data set-up: sample, instruments, missing values, weights, RESID.
    [[nodiscard]] bool prepareData();
    // The common start of every estimation: errors 29 and 24, new results.
    [[nodiscard]] bool prepareResults();

    // The preliminary-coefficient fraction of the S options: S alone -1,
    // S=x x within 0..1, else 1; the last one wins.
    double startingValueFraction() const;
    // Each of the first count values times x, and the constant's value (the
    // last member "C" of the regressors) raised by (1 - x) times the
    // dependent variable's mean over the sample. Nothing for x >= 1.
    void scaleStartingValues(std::vector<double> &values, double x, int count) const;

    const ParsedList &parsed() const { return parsed_; }
    series_list *regressors() const { return regressors_.get(); }
    series_list *instruments() const { return instruments_.get(); }
    sample *estimationSample() const { return sample_.get(); }
    sample *laggedSample() const { return laggedSample_.get(); }
    const std::vector<double> &weights() const { return weights_; }
    bool isList() const { return isList_; }
    int coefficientCount() const { return coefficientCount_; }
    int observationCount() const { return observationCount_; }

    // --- Explicit equations (nonlinear_estimation.cpp) ---
    // The derivative matrix of the explicit equation over the estimation
    // sample, made on first use and kept for the engine's life; null for a
    // list specification, before the data set-up or with an error pending.
    DerivativeMatrix *derivativeMatrix();
    // With SHOWOPTS, the note lines "Estimation settings: tol=..., derivs=..."
    // and, for a nonlinear equation, "Initial Values: C(1)=..., ...". The
    // analytic derivatives are built first (their errors stay pending).
    void reportSettings();
    // A note line for the results; dropped before results exist.
    void addMessage(const vstring &text);
    // Every coefficient the explicit equation uses := 0.
    void zeroCoefficients();

private:
    // An explicit equation by LS or TSLS: one linear solve when it is linear
    // in its coefficients, else Marquardt steps on the sum of squares.
    [[nodiscard]] bool estimateExplicit(series *residualTarget);
    [[nodiscard]] bool estimateExplicitLinear(DerivativeMatrix &matrix,
                                              std::span<const double> weights,
                                              EqEstimates &results);
    [[nodiscard]] bool estimateNonlinear(DerivativeMatrix &matrix, std::span<const double> weights,
                                         const InstrumentProjection *projection,
                                         EqEstimates &results);
    // Statistics and covariance at the estimates of a nonlinear run, after
    // the optimiser's closing notes; a run that claims convergence where the
    // derivatives are collinear is reported as not converged.
    [[nodiscard]] bool finishNonlinear(DerivativeMatrix &matrix, std::span<const double> weights,
                                       const InstrumentProjection *projection,
                                       std::vector<vstring> &closingNotes, EqEstimates &results);
    void storeStatistics(EqEstimates &results, const SummaryStatistics &statistics,
                         const SummaryStatistics &unweighted);
    // The residuals over the sample into the target (NA where excluded).
    void writeResiduals(const DerivativeMatrix &matrix, series *target);

    [[nodiscard]] bool parseSpecification();
    [[nodiscard]] bool parseList();
    [[nodiscard]] bool parseExplicit();
    // Errors 450 for a member expression with coefficients, 707 for one
    // that draws random numbers.
    [[nodiscard]] bool checkListMembers();
    [[nodiscard]] bool setUpWeights(const vstring &text);
    [[nodiscard]] bool buildInstruments();
    void excludeMissingObservations();

    Equation &equation_;
    int estimatorType_ = 1;
    int methodCode_ = 1;
    bool isList_ = false;
    int coefficientCount_ = 0;
    int observationCount_ = 0;
    ParsedList parsed_;
    std::unique_ptr<RPNequation> compiled_;
    std::unique_ptr<series_list> regressors_;
    std::unique_ptr<series_list> instruments_;
    std::unique_ptr<sample> sample_;
    std::unique_ptr<sample> laggedSample_;
    vstring weightText_;
    std::vector<double> weights_; // private work series: one value per observation
    std::unique_ptr<coef_list> savedCoefficientList_;
    std::unique_ptr<Vector> savedCoefficients_;
    std::unique_ptr<DerivativeMatrix> derivatives_; // explicit equations; made on first use
};

// Installs the engine as the equation's engine factory.
void installEquationEngine();

} // namespace zolvin
