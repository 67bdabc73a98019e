// estimation_engine.h: the estimation engine of one equation: parses the specification,
// writes its texts back, sets up sample, weights and instruments, and dispatches to the
// estimator of the equation's estimator type.
#pragma once

#include "core/dates/sample.h"
#include "equation/equation_object.h"
#include "equation/polynomial_lags.h"
#include "equation/specification_parser.h"
#include "series/series_list.h"

#include <memory>
#include <optional>
#include <vector>

namespace zolvin {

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
    // The PDL terms of the regressors once the data are prepared; null without.
    const PDL_list *pdl() const { return pdl_.get(); }

private:
    [[nodiscard]] bool parseSpecification();
    [[nodiscard]] bool parseList();
    [[nodiscard]] bool parseExplicit();
    // Errors 450 for a member expression with coefficients, 707 for one
    // that draws random numbers.
    [[nodiscard]] bool checkListMembers();
    [[nodiscard]] bool setUpWeights(const vstring &text);
    [[nodiscard]] bool buildInstruments();
    // The PDL instruments: the regressors' PDL variables for PDL(*), then the
    // variables of the list's own terms.
    [[nodiscard]] bool addPdlInstruments(const InstrumentPdlTerms &terms);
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
    std::unique_ptr<PDL_list> pdl_; // its variables are private members of the regressors
    std::unique_ptr<sample> sample_;
    std::unique_ptr<sample> laggedSample_;
    vstring weightText_;
    std::vector<double> weights_; // private work series: one value per observation
    std::unique_ptr<coef_list> savedCoefficientList_;
    std::unique_ptr<Vector> savedCoefficients_;
};

// Installs the engine as the equation's engine factory.
void installEquationEngine();

} // namespace zolvin
