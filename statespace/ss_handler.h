// ss_handler.h: the working state of one computation on a state-space object: the analysis of
// its specification (dependents, error terms, symbol placement and linearity) and the system
// matrices written from the analysed equations.
#pragma once

#include "core/text/command.h"
#include "expr/arrays/expression_array.h"
#include "expr/symbolic/math_expr.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/maximizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class coef_list;
class DenseTable;
class ExpressionSampleTextScope;
class kalman_filter;
class kalman_smoother;
class Matrix;
class MatrixSignalData;
class sample;
class series_list;
class ss_spec;
struct SSForecastTransfer;
class StateSpace;
struct vstringMatrix;

// Handler modes: data loaded (estimation, views) or none (forecast runs).
inline constexpr int ssHandlerEstimationMode = 0;
inline constexpr int ssHandlerForecastMode = 1;

// The handler of one computation on a `StateSpace`: classifies its text, builds the symbol
// table (states and named errors declared as series), analyses the equations into the symbol
// sets and the joint variance of the disturbances, and writes every element of the system
// matrices (`ss_spec`) that the text determines. Keeps a pointer to the object, never owns it.
// Every step returns at once while an error is pending; a failed construction leaves its
// partial results for the caller to discard.
class SSHandler : public BaseHandler {
public:
    // The analysis alone: `parseSpecification` classifies, analyses and writes the system
    // matrices (sample start 0), and nothing more.
    explicit SSHandler(StateSpace *object);
    // A whole computation's handler: the text taken back from its pane (999 when refused),
    // then `parseSpecification` with the coefficients, the estimation sample, the signal
    // data (mode 0 only), the system matrices, the filter and smoother, the priors and the
    // estimation options. Failures stay pending; the caller deletes the handler.
    SSHandler(StateSpace *object, int mode);
    ~SSHandler() override;
    SSHandler(const SSHandler &) = delete;
    SSHandler &operator=(const SSHandler &) = delete;

    // Classification, symbol table, analysis, then the model's system matrices (with error 721
    // when no equation has an error variance). False with the error pending. The coefficient
    // list, the estimation sample, the signal data, the filter and the priors are the
    // estimation's steps, taken after this one.
    bool parseSpecification();

    // A header line of the object's estimation output (the optimiser's closing line).
    void addMessage(const vstring &text, int flag) override;

    // --- Construction steps of a whole computation (ss_estimation.cpp) ---
    // The coefficient list of the object's coefficient names; k in handler and object.
    void buildCoefficients();
    // The estimation sample from the object's sample text: 99 for gaps (also after the state
    // equations' NAs are excluded), 29 in mode 0 for fewer observations than coefficients.
    void buildSample();
    // The signal group and the signal data (a user break stops first).
    void loadSignals();
    void loadSignalData();
    // The filter and smoother on the system matrices, the prior sized.
    void buildFilter();
    // Prior mean 0 and every state diffuse, replaced by the object's @MPRIOR and @VPRIOR
    // objects; then `initializeFilter`.
    void setPriors();
    // The stationary or default prior where the user gave none, handed to the filter.
    void initializeFilter();
    // The prior of the last estimation, handed to the filter.
    void restoreStoredInitialState();

    // --- Maximum likelihood (ss_estimation.cpp) ---
    // The log likelihood at the coefficients in the workfile; with contributions (N + 1
    // elements) the per-observation terms. NA while an error is pending.
    double objective(Vector *contributions);
    static double likelihoodCallback(BaseHandler *handler, double *out);
    // The cross product of the score matrix (column 0: the observation indicator).
    static void gradientCallback(BaseHandler *handler, TriangularMatrix *moments);
    void prepareEstimation();
    // The covariance target (order k) and the score matrix (k + 1 columns, N rows, column 0
    // 1 at observations with a signal, 0 at wholly missing ones).
    void prepareScoreMatrix();
    // Column i + 1 of the matrix := the per-observation derivatives of coefficient i.
    void scoreColumns(Matrix &target, bool naAsZero);
    // Element i + 1 := the sum over observations of the derivatives of coefficient i.
    void gradientVector(Vector &target, bool naAsZero);
    // The step of coefficient i's numeric derivative at its current value.
    double derivativeStep(int i) const;
    // The N derivatives of the contributions with respect to coefficient i (base: the
    // contributions at the current point, read by the fast method). The coefficient is
    // restored bit for bit; false with the error pending when an evaluation failed.
    bool numericDerivative(int i, bool fast, std::vector<double> &derivatives, const Vector &base,
                           bool naAsZero);
    // The run: one filter pass at the start values, the header, the optimiser, the results.
    bool estimate();
    void storeResults();
    void addHeaderLines();
    void addSettingsLines();
    void storeSignalStatistics();
    // --- Gradients (ss_output.cpp) ---
    // A group of k gradient series (NA outside the sample): unnamed with temporary (the names
    // their texts), else the names given, then GRAD01, ... in the workfile. 24 or 635 without
    // coefficients, 706 for a lagged name. Null with the error pending.
    std::unique_ptr<series_list> makeGradientSeries(const vstring &names, bool temporary);
    // Each coefficient's sum and mean of scores and the Newton direction.
    std::unique_ptr<DenseTable> gradientSummaryTable();

    // --- Result runs (ss_results.cpp) ---
    // The filter's (smoother's) result of the kind into the series of the list, one per
    // element, observation t of the run at the sample's first observation plus t; with clear
    // every series is NA over its whole length first. The members are marked modified. Error
    // 500 for a list shorter than the kind's width; the engines' errors.
    void extractFilterResult(std::uint32_t kind, series_list &list, const sample &at, bool clear);
    void extractSmootherResult(std::uint32_t kind, series_list &list, const sample &at, bool clear);
    // One result and its standard-error companion over the sample: the title ("One-step-ahead",
    // "Filtered State", "Smoothed") and the result's name ("Signal Prediction", ...) are set,
    // the engine run for both kinds, the result extracted into values and, when given and the
    // kind has one, the companion into ses. Answers 1 when the kind has a companion. Error 500
    // for a kind the engine does not offer this way.
    int runResultWithSE(std::uint32_t kind, int engine, const sample &at, series_list &values,
                        series_list *ses, vstring &title, vstring *resultName);

    // --- Structure and residual moments (ss_views.cpp) ---
    // The element texts of c, T, d and Z (m + n rows, m + 1 columns: constant, then states),
    // or of Q, H and G (order m + n, states first), after the prior is computed and the
    // system evaluated at the offset from the sample's first observation.
    void fillCoefficientTexts(vstringMatrix &texts);
    void fillCovarianceTexts(vstringMatrix &texts, int offset);
    // The same blocks as values at the offset.
    void fillCoefficientValues(Matrix &target, int offset);
    void fillCovarianceValues(TriangularMatrix &target, int offset);
    // The covariance (or correlation) of the one-step residuals, standardized or not, across
    // the signals over the rows without NA, divisor the number of those rows.
    void residualMoments(TriangularMatrix &target, bool correlation, bool standardized);
    // --- Forecast runs (ss_forecast_runs.cpp) ---
    // Dynamic or smoothed forecasts over the contiguous sample: the initial state for its first
    // observation (`forecastInitialState`), then a handler over a copy of the object limited to
    // the sample (forecast mode; the smoothed method reads the signals there are) writes the
    // outputs. Errors: 718, 19, the prior lookups', the outputs' (716, 717, 706).
    void forecastWholeSample(const SSForecastTransfer &record, const sample &over,
                             StateSpace &copy);
    // n-step forecasts: each observation o of the sample receives the prediction made h steps
    // before from the state at o - h + 1. Windows starting up to one observation after the
    // estimation sample take their state from this handler's run, later ones from a run beyond
    // it. Error 720 for h <= 0; 718 for a window starting before the estimation sample.
    void forecastNStep(const SSForecastTransfer &record, const sample &over, StateSpace &copy);
    // The initial state for the sample's first observation by the record's initialisation:
    // mean (m) and variance (order m, NA diagonal diffuse) set on entry.
    void forecastInitialState(const SSForecastTransfer &record, const sample &at, Vector &mean,
                              TriangularMatrix &variance);
    // The workfile's vector and sym named in the record: the lookup's error with the subject
    // "Initial state vector " (variance matrix) and the name; 19 for a size other than m.
    void userInitialState(const SSForecastTransfer &record, Vector &mean,
                          TriangularMatrix &variance);
    // The priors this handler's run starts from (stationary, diffuse or the user's).
    void computedInitialState(Vector &mean, TriangularMatrix &variance);
    // With a one-step or smoothed switch on, the filter's prediction (smoother's estimate) at
    // the sample's first observation, read from this handler's run; the prediction beyond the
    // last observation for the observation just after it. Error 718 outside that.
    void estimatedInitialState(const SSForecastTransfer &record, const sample &at, Vector &mean,
                               TriangularMatrix &variance);
    // A forecast-mode handler over first .. last of a copy of the object (kept in copy),
    // whose filter starts from mean and variance. Null with the error pending.
    std::unique_ptr<SSHandler> makePostSampleHandler(std::unique_ptr<StateSpace> &copy, int first,
                                                     int last, const Vector &mean,
                                                     const TriangularMatrix &variance);
    // The switched-on outputs over the sample, run by the filter (filter) or the smoother:
    // named series from the record's name texts, every observation of the run (lastOnly 0), or
    // only the sample's last (lastOnly 1), cleared to NA first with clear.
    void writeForecastOutputs(const SSForecastTransfer &record, const sample &over, bool filter,
                              bool lastOnly, bool clear);

    // --- Result graphs (ss_graphs.cpp) ---
    // Every signal's or state's result of the kind with its two-standard-error band (when the
    // kind has one), titled, over the estimation sample without its diffuse start; one graph,
    // or a multiple graph of several. The builder's handle; -1 with the error pending.
    int makeResultGraph(std::uint32_t kind, int engine);
    // Per signal: standardized one-step residual (left axis), actual and predicted (right).
    int makeResidualGraphs(bool smoothed);

    // The observations of the estimation sample (N).
    int observationCount() const;

    // --- Analysis of the equations ---
    // The dependents and error terms, then (without an error) the symbol checks.
    void analyseSpecification();
    void analyseEquations();
    void checkStateDependents();
    void buildStateOrder();
    void buildDisturbanceVariance();
    void checkNamedErrors();
    // Load the error terms of the signal or state equations into the working matrices; the
    // next free inline index, -1 after an error.
    int loadSignalErrorTerms(int next, UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    int loadStateErrorTerms(int next, UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    void applyCovarianceAssignments(UpdateTriangularMatrix &variance);
    void checkSignalDependents();

    // --- Symbol placement and linearity ---
    void analyseSymbols();
    void collectEquationSymbols(MathExpr &signalList, MathExpr &stateList,
                                MathExpr &covarianceList);
    void checkEquationSymbols(MathExpr &signalList, MathExpr &stateList);
    void collectCovarianceSymbols(MathExpr &signalList, MathExpr &stateList,
                                  MathExpr &covarianceList);
    // 1 when the expression passes, 0 with the error set; q is the quoted line.
    int checkSignalEquation(const MathExpr &e, const vstring &q);
    int checkStateEquation(const MathExpr &e, const vstring &q);
    int checkVarianceExpression(const MathExpr &v, const vstring &q);
    void collectCoefficientNames(const MathExpr &allSymbols, MathExpr &coefficientSet);

    // --- System matrices ---
    // A new `ss_spec` of the object's counts, its elements written, the defaults filled.
    void buildModel();
    void buildSystemMatrices();
    void fillSignalMatrices();
    void fillStateMatrices();
    void fillVarianceMatrices();

    StateSpace *space = nullptr;         // the object (not owned)
    std::unique_ptr<ss_spec> systemSpec; // the system matrices
    int sampleStart = 0;                 // observation stored with the element equations
    MathSymTable symbols;                // states and named errors, declared as series
    command stateEquationSeries;         // series of the state equations, blank-separated
    command signalEquationSeries;        // series of the signal equations, blank-separated
    std::vector<vstring> signalSymbols;  // per signal: the symbols of its equation
    vstring stateSet;                    // states, sorted: "{SV1, SV2}"
    vstring laggedStateSet;              // the states with (-1), in the order of stateSet
    vstring namedErrorSet;               // the named errors as a brace list
    vstring signalDependentSymbols;      // symbols of the signals' dependent sides, sorted
    vstring signalDependentSeries;       // the workfile series among them; "{}" for none
    std::vector<int> stateOrder;         // member k of stateSet -> its state equation
    std::unique_ptr<UpdateTriangularMatrix> disturbanceVariance; // signals then states

    int mode = ssHandlerEstimationMode;
    std::unique_ptr<ExpressionSampleTextScope> sampleTextScope; // the compiler's sample text
    std::unique_ptr<sample> estimationSample;                   // without gaps
    std::unique_ptr<Matrix> signalData;                         // N rows, n columns; NA missing
    std::unique_ptr<MatrixSignalData> signalView;               // the filter's view of signalData
    std::unique_ptr<series_list> signalSeries;                  // the signal dependents
    std::unique_ptr<coef_list> coefficientList;                 // the object's coefficients
    std::unique_ptr<TriangularMatrix> covariance;               // order k, filled by the optimiser
    std::unique_ptr<Matrix> scoreMatrix;                        // k + 1 columns, N rows
    std::unique_ptr<kalman_filter> kalmanFilter;
    std::unique_ptr<kalman_smoother> kalmanSmoother;
    std::unique_ptr<Vector> priorMean;               // m
    std::unique_ptr<TriangularMatrix> priorVariance; // order m; NA diagonal: diffuse
    long long likelihoodPasses = 0;                  // filter passes of `objective`

private:
    MathExpr parse(const vstring &text) const;
    // The k-th line of the kind, upper-cased; empty when there is none.
    vstring signalLine(int k) const;
    vstring stateLine(int k) const;
    vstring varianceLine(int k) const;
    // The dependent side of each state / signal equation, blanks removed.
    std::vector<vstring> stateNamesInOrder;
    std::vector<vstring> signalNamesInOrder;
    int loadErrorTerms(bool signal, int next, UpdateMatrix &loadings,
                       UpdateTriangularMatrix &variance);
    // The loadings of the named errors in one equation's expression (row of the loadings).
    void loadNamedErrors(const MathExpr &e, int row, const vstring &line, UpdateMatrix &loadings);
    // One bracket term: loading 1 in its column, its variance; the next free inline index,
    // -1 after an error.
    int loadBracketTerm(const vstring &bracket, int row, int next, const vstring &context,
                        UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    void fillEquationMatrices(bool signal);
    // Which elements of the error-term variance a bracket term or @EVAR line has written
    // (a variance left empty counts: it is written as NA).
    std::vector<bool> varianceWritten_;
    int errorTermCount_ = 0;
    bool wholeComputation_ = false; // built by the two-argument constructor
    // Contributions of one evaluation: N + 1 elements.
    std::unique_ptr<Vector> plus_, minus_, half_, halfMinus_;
    // Evaluates the contributions with coefficient i shifted by h into target (bits restored).
    bool shiftedContributions(int i, double h, Vector &target);
};

// Fills the group with count output series: with makeNew, new unnamed series of the workfile's
// length, NA (the names unread); else the next count names of the text, upper case, each an
// existing series reused or a new one made (`var_list::addOutputSeries`). A name given twice is
// error 717 "in list of series"; unless skipLagCheck, a member with a lag or lead is error 706
// with the subject "Lags and leads" and the detail "in output series " and its text. Every
// member is marked modified. False with the error pending (members added stay in the group).
bool addResultSeries(series_list &list, int count, bool makeNew, const vstring &names,
                     bool skipLagCheck);

} // namespace zolvin
