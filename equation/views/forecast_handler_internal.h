// forecast_handler_internal.h: `ForecastHandler`, the engine of one FORECAST or FIT command,
// shared by the forecast's files of this folder.
#pragma once

#include "core/dates/sample.h"
#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class ARMAstruct;
class Equation;
class RPNequation;
class Vector;
class coef_list;
class series;
class viewObject;

// The engine of one FORECAST (dynamic by default) or FIT (static) of an
// estimated equation. It puts the estimates into the coefficient elements
// (the old values come back when it is destroyed), compiles the equation's
// forecasting text, and writes the forecast series, the standard errors, the
// workfile's RESID (the forecast errors) and, for ARCH equations, the
// variance forecast. It owns its samples, compiled equations and temporary
// series; the output series belong to the workfile. Never outlives the command.
class ForecastHandler {
public:
    // Code 150 FORECAST, 151 FIT.
    ForecastHandler(Equation &equation, int code);
    ~ForecastHandler();
    ForecastHandler(const ForecastHandler &) = delete;
    ForecastHandler &operator=(const ForecastHandler &) = delete;

    // Runs the command: the graph or evaluation table it made (owned by the
    // caller), or null; null with the error set when it failed.
    viewObject *run(std::span<const vstring> options, const vstring &arguments);

private:
    // --- equation_forecast.cpp ---
    [[nodiscard]] bool parseOptions(std::span<const vstring> options, const vstring &arguments);
    [[nodiscard]] bool trialCompile();
    // Asks in the dialog for a missing name or sample until both are given; error 80 where no
    // dialog may be shown, the silent 999 on Cancel.
    [[nodiscard]] bool askForMissing();
    // One run of the dialog; false on Cancel (error set).
    [[nodiscard]] bool runDialog();
    [[nodiscard]] bool prepareOutputs();
    void rewriteForIndex();
    [[nodiscard]] bool computeForecast();
    // The ARCH estimator's variance forecast into archVariance_ and the GARCH series.
    [[nodiscard]] bool forecastArchVariance();
    [[nodiscard]] bool adjustForecastSample();
    [[nodiscard]] bool prepareArma();
    void replaceDependentMembers(RPNequation &equation, bool all) const;
    void writeHistoryLine();
    [[nodiscard]] bool forecastExpression();
    void writeForecastErrors();
    viewObject *makeView();
    void fillOutsideForecast();
    // Compiles the forecast text as lhs - (rhs), the structural part only
    // (ARMA terms read 0). Null with the error set.
    std::unique_ptr<RPNequation> compileResidualForm() const;
    // The value of a series at an observation; NA outside it.
    static double valueAt(const series *s, int obs);

    // --- forecast_standard_errors.cpp ---
    [[nodiscard]] bool computeStandardErrors();
    [[nodiscard]] bool addCoefficientVariance();
    void addInnovationVariance(bool withCoefficient);
    void dynamicVariance(bool withCoefficient);
    void lagPolynomialAt(int obs, std::vector<double> &a);
    // The disturbance variance at an observation: the ARCH variance forecast
    // when there is one, else the squared S.E. of regression.
    double disturbanceVariance(int obs) const;
    [[nodiscard]] bool compileExpressionEquation();
    void rescaleStandardErrors();
    // The value v of the forecast at obs for which the dependent expression
    // equals target (the forecast graph's bands mapped back to the
    // variable); NA when none is found.
    double solveExpressionFor(int obs, double target);

    // --- forecast_graph.cpp ---
    viewObject *makeGraph();

    Equation &equation_;
    std::unique_ptr<coef_list> savedList_;      // the coefficient elements the estimates went into
    std::unique_ptr<Vector> savedValues_;       // and their values before
    std::unique_ptr<RPNequation> forecastEq_;   // the forecasting equation as compiled
    std::unique_ptr<RPNequation> expressionEq_; // the dependent expression with the forecast name
    ARMAstruct *arma_ = nullptr;                // forecastEq_'s ARMA record; null without one
    series *dependent_ = nullptr;               // the dependent variable (workfile's)
    series *forecastSeries_ = nullptr;          // the forecast output (workfile's)
    series *seSeries_ = nullptr;                // the S.E. output; null when none
    series *garchSeries_ = nullptr;     // the variance forecast output (ARCH); null when none
    series *actualSeries_ = nullptr;    // the actual values compared with the forecast
    std::unique_ptr<series> ownSe_;     // the S.E. made for the graph's bands alone
    std::unique_ptr<series> ownActual_; // the actual dependent expression (with D)
    std::unique_ptr<sample> requested_; // the sample asked for
    std::unique_ptr<sample> sample_;    // the forecast sample after adjustment
    std::unique_ptr<sample> innovationSample_; // ARMA: where the innovations are recovered
    std::vector<double> innovations_;          // ARMA: kept for the S.E. (see prepareForecast)
    std::vector<double> archVariance_;         // ARCH variance forecast by observation; empty: s^2
    vstring forecastText_;                     // the forecasting equation text
    vstring indexText_;                        // before its first blank line (censored index)
    vstring dependentExpression_;              // the left side, trimmed
    vstring expressionWithForecast_;           // it with the forecast name for the dependent
    vstring forecastName_, seName_, garchName_;
    vstring sampleText_; // the forecast sample as typed
    vstring dependentName_;
    int code_ = 150;
    int maxArLag_ = 0, maxMaLag_ = 0;       // of the expanded ARMA terms
    int arCoefCount_ = 0, maCoefCount_ = 0; // AR + SAR and MA + SMA coefficients
    int dependentLagOrder_ = 0;             // largest lag of the dependent in the forecast equation
    int expressionMode_ = 0;                // 0 left side the variable, 1 an expression, 2 none
    bool dependentMissing_ = false;         // compiling made the dependent variable
    bool graph_ = false, evaluation_ = false, dynamic_ = true, structural_ = false;
    bool forecastExpression_ = false, fillActual_ = true, forecastIndex_ = false;
    bool laggedDependent_ = false, hasArma_ = false, seAllowed_ = true;
    bool adjustSample_ = true; // drop the sample's first observations that lack lagged values
};

} // namespace zolvin
