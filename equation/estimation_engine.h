// estimation_engine.h: the estimation engine of one equation: parses the specification,
// writes its texts back, sets up sample, weights and instruments, and dispatches to the
// estimator of the equation's estimator type.
#pragma once

#include "core/dates/sample.h"
#include "equation/equation_object.h"
#include "equation/estimation_caches.h"
#include "equation/estimation_data_models.h"
#include "equation/regression_statistics.h"
#include "equation/polynomial_lags.h"
#include "equation/specification_parser.h"
#include "equation/specification_texts.h"
#include "expr/expression_sample_text.h"
#include "series/series_list.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <functional>
#include <vector>

namespace zolvin {

class BinaryChoiceModel;
class LikelihoodFamily;
struct LikelihoodRunSettings;
class CountModel;
class OrderedChoiceModel;
struct ModelRows;
class CensoredRegressionModel;
class DerivativeMatrix;
class EqEstimates;
class Matrix;
class InstrumentProjection;
struct OneEquationSystem;
class Maximizer;
class RPNequation;
class workfile;
struct LinearEstimationResults;

// What the engine's last estimation with ARMA terms did: the tests read it.
struct ArmaRunRecord {
    double initialLambda = 0.0;           // the optimiser's starting damping
    double startingFraction = 1.0;        // of the S options; 0 when the current values were used
    int objectiveRuns = 0;                // innovation runs at the coefficients being tried
    int objectiveRunsWithoutBackcast = 0; // of those, runs where backcasting was refused
    int derivativeEvaluations = 0;        // pseudo-regressor matrices built
    int differenceRuns = 0;               // innovation runs of the MA-side differences
};

// What an engine keeps of a list specification it parsed, held by the
// equation's caches between estimations (`EstimationCaches::parse`): the inputs the parse
// read (workfile, method, type, specification, options, variance
// regressors), the regressor list it made and the texts it wrote. A later
// engine takes it instead of parsing when the inputs are the same and every
// member's name finds the same series it found then. Kept only for least
// squares and two-stage least squares of lists without ARMA or PDL terms
// whose members are each a series name or C with at most a lag.
struct KeptListParse {
    struct Member {
        nobject *object = nullptr; // compared with what the name finds before any use
        vstring base;              // the name the parse looked up
        vstring text;              // the member's text in the regressor list
        int lag = 0;
    };
    const workfile *wf = nullptr;
    int methodCode = 0;
    EstimatorKind estimatorType = EstimatorKind::leastSquares;
    vstring specification;
    std::array<vstring, equationOptionCount> options;
    std::optional<vstring> varianceRegressors;
    std::vector<Member> members; // the regressor list, dependent variable first
    ParsedList parsed;           // without ARMA terms
    RepresentationTexts texts;
};

// What an engine keeps of the estimation sample it parsed, held by the
// equation's caches between estimations (`EstimationCaches::sample`): the text and the
// date settings the parse read and the sample it made, whose date record
// and length are the workfile's at that time. A later engine copies it
// instead of parsing when the text, the settings, the workfile's date
// record and its length are the same. Kept only for texts of observation
// numbers and dates alone (no sample names, @ words, offsets or condition),
// whose meaning nothing else can change.
struct KeptEstimationSample {
    vstring text;                   // the equation's sample text as parsed
    DateDisplayOptions dateOptions; // the date settings at the parse
    std::unique_ptr<sample> parsed; // never null in a kept record
    // The last description of an estimation sample made from it: the sample
    // before and after `sample::describe`, the lines and the adjustments it
    // gave. Null samples: none made yet.
    std::unique_ptr<sample> describedFrom;
    std::unique_ptr<sample> described;
    std::array<vstring, 3> describedLines;
    int describedAdjustments = 0;
};

// What an engine keeps of the coefficient list it made from the equation's
// coefficient names (`EstimationCaches::coefficients`): the names and each
// element's object, the name that found it, its kind and position. A later
// engine rebuilds the list from it instead of reading the names when they
// are the same and every name finds the same object, of the same kind,
// still holding the element. Kept only when every element belongs to a
// coefficient vector or a vector.
struct KeptCoefficientList {
    struct Member {
        nobject *object = nullptr; // compared with what the name finds before any use
        vstring base;              // the name the list looked up
        vstring text;              // the element's text in the list (C(2))
        int typeCode = 0;          // the object's kind when kept
        int position = 0;          // the element's position in the object's data, from 0
    };
    vstring names;               // the equation's coefficient names the list was made from
    std::vector<Member> members; // in list order
};

class EquationEngine : public EqHandler {
public:
    // Makes the equation's sample text the expression sample text for the
    // engine's life, so that statistics such as @MEAN(X) in the
    // specification default to the estimation sample; parses when reparse or
    // prepareData is set or the equation's texts are not current; saves the
    // workfile's coefficients for the engine's life when coefficientSaveMode
    // is not 0; prepares the data when asked. The error stays pending when
    // any step fails. forEstimation: the engine serves `estimate` alone, so
    // that a large least-squares sample of plain series may leave its test
    // for missing values to the moment pass (see deferMissingScan).
    EquationEngine(Equation &equation, bool prepareData, bool reparse, int coefficientSaveMode,
                   bool forEstimation = false);
    // Restores the saved coefficients and the expression sample text that
    // stood before the engine (an outer engine's, when engines nest).
    ~EquationEngine() override;

    // The common start, the estimator of the equation's type, and the common
    // end of every estimation; the outcome holds the new results when all
    // three succeed. The equation's own results are read, never written.
    EstimationOutcome estimate(series *residualTarget) override;
    // The list `namedCoefficients` made, while the equation's names are
    // still the ones it was made from.
    std::unique_ptr<coef_list> releaseCoefficientList() override;

    // The check of a new specification that an engine's parse makes, done
    // without an engine while the equation's kept parse holds (see
    // `takeKeptParse`): the equation's texts set as the parse would set them,
    // and true. False, changing nothing, when no kept parse holds.
    static bool checkWithKeptParse(Equation &equation);

    // The data set-up: sample, instruments, missing values, weights, RESID.
    [[nodiscard]] bool prepareData();
    // After the set-up: leaves out of the estimation sample every observation
    // at which a member of the list is NA, and counts the observations again
    // (a restricted regression on the observations of the unrestricted one).
    void excludeMissingOf(const var_list &list);
    // The common start of every estimation: error 29 with fewer observations
    // than coefficients (for the White and Newey-West covariances of least
    // squares, with no more observations than coefficients), 24 without
    // coefficients (a list of empty groups among them); otherwise new empty
    // results (`beginResults`) with the note "Weighting series: " and the W=
    // text when weighted.
    [[nodiscard]] bool prepareResults();
    // Makes the estimation's new results of k coefficients and length values
    // (those begun before destroyed); the estimator fills them, the outcome
    // hands them to the equation.
    EqEstimates &beginResults(int k, int length, bool weighted);
    // The results being made; null before `beginResults`.
    EqEstimates *newResults() const { return results_.get(); }
    // Whether the covariance the options of a least-squares equation choose
    // can be formed from n observations and k coefficients: error 29 when
    // White or Newey-West has n <= k.
    [[nodiscard]] bool robustCovarianceHasObservations(int n, int k) const;
    // The common end of a successful estimator run: the backcast note, the
    // coefficients and the residual target marked modified, the new results
    // stamped and given the coefficient values, the option strings tidied.
    // Nothing while an error is pending.
    [[nodiscard]] bool finishEstimation();
    // The backcast note of an estimation with MA terms or an ARCH variance:
    // "Backcast: ", "MA backcast: ... , Variance backcast: ON" and their
    // kind; with MA terms the forecasting equation's bracket names the first
    // observation that the next estimation starts from (",BACKCAST=date]"
    // or ",INITMA=date]").
    void reportBackcast();
    // Appends a note line to the new results (at most 10 lines).
    void addMessage(const vstring &text);
    // The coefficient elements the equation's coefficient names list, made
    // once for the engine and again when the names change; null without
    // names, or with the error of the list set.
    coef_list *namedCoefficients();

    // The preliminary-coefficient fraction of the S options: S alone -1,
    // S=x x within 0..1, else 1; the last one wins.
    double startingValueFraction() const;
    // Each of the first count values times x, and the constant's value (the
    // last member "C" of the regressors) raised by (1 - x) times the
    // dependent variable's mean over the sample. Nothing for x >= 1.
    void scaleStartingValues(std::vector<double> &values, double x, int count) const;

    // Appends one coefficient of a maximum-likelihood model: the next name
    // C(k+1) joins the coefficient names (without a blank before it) and
    // label + name the extra-terms labels, emptied first when clear is set.
    // The texts are left when they name the coefficient already.
    void addExtraCoefficient(const vstring &label, bool clear);
    // The category table of the dependent variable over the estimation
    // sample (`makeCategoryStatistics`); null with the error pending.
    std::unique_ptr<Matrix> categoryStatistics(bool meansOnly, bool dependentOnly) const;
    // The set-ups of the censored, ordered and count models
    // (estimation_data_models.cpp); nothing for the other estimators.
    const LimitedDependentSetup &modelSetup() const { return model_; }
    // --- Linear least squares (linear_estimation.cpp) ---
    // LS and TSLS of a list specification without ARMA terms: the kernel's
    // estimation over the included observations, then the new results (values,
    // covariance by the H and N options, both statistics records, sample and
    // note lines) and the unweighted residuals into the
    // target (the workfile's RESID when null). False with the error pending:
    // 15, 76, 265, or the kernel's other errors.
    [[nodiscard]] bool estimateLinear(series *residualTarget);
    // Least squares that leaves out regressors collinear at 1e-9: the type
    // becomes LS first, then the estimation as above, the dropped members
    // leaving the regressor list and the equation's names and labels rebuilt.
    [[nodiscard]] bool estimateDroppingCollinear(series *residualTarget);
    // The residuals y - Xb of the equation's current estimates over the
    // estimation sample into the target (NA elsewhere), times the weights
    // when weighted is set and the equation has them; answers their sum of
    // squares. A list specification with prepared data and valid results
    // only: else NA with error 500.
    double fillResiduals(series &target, bool weighted);
    // The residuals of the current estimates and a copy of the dependent
    // variable as two new unnamed series, the estimation sample handed over
    // to the caller (the engine keeps none). A standardized request drops to
    // false without weights; with them the residuals are weighted. False with
    // the error pending (500 as fillResiduals) and all three outputs empty.
    [[nodiscard]] bool makeResiduals(std::unique_ptr<sample> &usedSample,
                                     std::unique_ptr<series> &residuals,
                                     std::unique_ptr<series> &dependent, bool &standardized);

    // --- Binary choice (binary_estimation.cpp) ---
    // Logit, probit and extreme value by maximum likelihood: separation
    // check (619), starting values, the optimiser, the statistics with the
    // dependent-frequency counts, the covariance options; the residuals y - p
    // into the target.
    [[nodiscard]] bool estimateBinary(series *residualTarget);
    // The model over the included observations with the coefficients' addresses.
    std::unique_ptr<BinaryChoiceModel> makeBinaryModel(coef_list &coefficients) const;
    // The starting values the S options choose into the coefficients, from
    // the means-only category table (made here when not given).
    [[nodiscard]] bool binaryStartingValues(BinaryChoiceModel &model);
    [[nodiscard]] bool binaryStartingValues(BinaryChoiceModel &model, const Matrix &categories);
    // The summary statistics of the estimates and the residuals into the target.
    [[nodiscard]] bool binaryStatistics(BinaryChoiceModel &model, series *residualTarget);

    // --- Ordered and count models (ordered_estimation.cpp, count_estimation.cpp) ---
    // The included observations as rows of the regressors (the dependent
    // variable apart) with the addresses of the first k coefficients.
    [[nodiscard]] bool gatherModelRows(ModelRows &rows, coef_list &coefficients, int k) const;
    // The addresses of the first k coefficients' values for a likelihood
    // model (error 500 naming one that has none).
    [[nodiscard]] bool coefficientAddresses(coef_list &coefficients, int k,
                                            std::vector<double *> &addresses) const;
    // An observation's date as error details of the likelihood models give it.
    std::function<vstring(int)> observationDateText() const;
    // The settings echo, then the optimiser over a likelihood model from the
    // coefficients' current values, with the run settings the options ask for
    // (Marquardt's smallest damping lambdaFloor) left in run. False with the
    // error set.
    [[nodiscard]] bool maximizeLikelihoodModel(LikelihoodFamily &model, coef_list &coefficients,
                                               LikelihoodRunSettings &run,
                                               double lambdaFloor = 0.001);
    // The covariance the options H, G and B ask for, over a likelihood model's
    // estimates, with its note.
    [[nodiscard]] bool applyLikelihoodCovarianceOption(LikelihoodFamily &model,
                                                       const LikelihoodRunSettings &run);
    // Ordered probit, logit and extreme value by maximum likelihood: the
    // note of the values, the starting values (618, 641), the optimiser, the
    // statistics with the generalized residuals in the target, the
    // covariance options.
    [[nodiscard]] bool estimateOrdered(series *residualTarget);
    // The ordered model over the included observations with the coefficients' addresses.
    std::unique_ptr<OrderedChoiceModel> makeOrderedModel(coef_list &coefficients) const;
    // The starting values of the S options into the model's coefficients.
    [[nodiscard]] bool orderedStartingValues(OrderedChoiceModel &model);
    [[nodiscard]] bool orderedStatistics(OrderedChoiceModel &model, series *residualTarget);
    // The count models (Poisson, negative binomial, the quasi-likelihoods)
    // by maximum likelihood: the QML parameter note, the starting values, the
    // optimiser, the statistics with the residuals y - exp(x'b) in the
    // target, the covariance options.
    [[nodiscard]] bool estimateCount(series *residualTarget);
    // The count model over the included observations with the coefficients' addresses.
    std::unique_ptr<CountModel> makeCountModel(coef_list &coefficients) const;
    [[nodiscard]] bool countStartingValues(CountModel &model);
    [[nodiscard]] bool countStatistics(CountModel &model, series *residualTarget);
    // --- Censored and truncated regression (censored_estimation.cpp) ---
    // TOBIT and CENSORED by maximum likelihood: the class counts and notes,
    // the starting values, the optimiser, the statistics (of y - E(y), or of
    // the generalized residuals with indicators) and the covariance options;
    // the residuals into the target. Errors 612, 613, 15 (least-squares start).
    [[nodiscard]] bool estimateCensored(series *residualTarget);
    // The model over the included observations with the coefficients' addresses.
    std::unique_ptr<CensoredRegressionModel> makeCensoredModel(coef_list &coefficients) const;
    // The S options' start: least squares, zeros (S=0) or the current values
    // (S); the scale widened while an observation has no likelihood (612
    // after 100 tries); 613 for a scale not above 0.
    [[nodiscard]] bool censoredStartingValues(CensoredRegressionModel &model);
    [[nodiscard]] bool censoredStatistics(CensoredRegressionModel &model, series *residualTarget);
    // The counts of the censoring classes and the censoring notes into the results.
    void noteCensoring();
    // The censoring classes of the estimation sample (0 left censored, 1
    // uncensored, 2 right censored), 8 columns: row 0 the count of each
    // class and the total (column 3); unless countsOnly, row j + 1 for each
    // member j of the regressors (the dependent variable first) its mean by
    // class and overall (columns 0-3) and standard deviation, divisor
    // count - 1 and NA below 2 observations (columns 4-7). A class without
    // observations keeps 0. Null before the data set-up or with an error
    // pending.
    std::unique_ptr<Matrix> censoringClassStatistics(bool countsOnly) const;

    const ParsedList &parsed() const { return parsed_; }
    // The ARMA terms of the list or of the explicit equation's bracket; null
    // without any.
    ARMAstruct *arma() const;
    // Whether MA and variance pre-sample values are backcast (no option Z).
    bool backcast() const
    {
        return (!isList_ && estimatorType_ != EstimatorKind::arch) || parsed_.backcast;
    }
    series *residualTarget() const { return residualTarget_; }
    series_list *regressors() const { return regressors_.get(); }
    series_list *instruments() const { return instruments_.get(); }
    sample *estimationSample() const { return sample_.get(); }
    sample *laggedSample() const { return laggedSample_.get(); }
    const std::vector<double> &weights() const { return weights_; }
    // The weight series' text as the estimation output names it; empty unweighted.
    const vstring &weightText() const { return weightText_; }
    bool isList() const { return isList_; }
    int coefficientCount() const { return coefficientCount_; }
    int observationCount() const { return observationCount_; }
    // The PDL terms of the regressors once the data are prepared; null without.
    const PDL_list *pdl() const { return pdl_.get(); }

    // --- List specifications with ARMA terms (arma_estimation.cpp) ---
    // LS and TSLS of a list with AR, SAR, MA or SMA terms: nonlinear least
    // squares on the MA innovations from the starting values of the S
    // options, Marquardt steps on pseudo-regressors; then the statistics,
    // the covariance by the H and N options, the inverted roots and the
    // innovations in the residual target (RESID when null). False with the
    // error pending (32 for MA terms over a sample with gaps, 76, 15; 200
    // without terms or data), the coefficients and the residual target as
    // they were.
    [[nodiscard]] bool estimateWithArma(series *residualTarget);
    // The innovations of the equation's estimates over the estimation sample
    // into the target (NA elsewhere), C as it was afterwards; answers their
    // sum of squares. NA with the error pending (500 without estimates, 32).
    double armaFillResiduals(series &target);
    // The record of the last such estimation.
    const ArmaRunRecord &armaRecord() const { return armaRecord_; }
    // The ARMA estimator's derivative of the residuals at the equation's
    // estimates (its pseudo-regressors): columns k + 1 of one value per
    // included observation of the estimation sample, column 0 the
    // innovations, column 1 + i minus the derivative of the innovations with
    // respect to coefficient i (the regressors and lagged residuals through
    // the AR filter, the MA side by central differences); observations gets
    // the observation of each row. C as it was afterwards. False with the
    // error pending (500 without estimates or terms, 32).
    [[nodiscard]] bool armaResidualGradients(std::vector<std::vector<double>> &columns,
                                             std::vector<int> &observations);

    // --- ARCH equations (arch_estimation.cpp) ---
    // An equation by maximum likelihood with a GARCH, threshold,
    // EGARCH or component variance (ARCH-in-mean allowed): starting values
    // from least squares, the optimiser on numeric scores with their outer
    // product as curvature, the statistics, with option H the
    // Bollerslev-Wooldridge covariance, the residuals into the target.
    // The mean equation may be a list or an explicit equation, either with
    // ARMA terms (their MA innovations the residuals). Error 432 over a
    // sample with gaps; 830 and 60 from the likelihood. The convergence
    // criterion in force before the run is in force after it, however the
    // run ends.
    [[nodiscard]] bool estimateArch(series *residualTarget);
    // The conditional variance of the current coefficients over the
    // estimation sample and forecast dynamically from the forecast sample's
    // first observation to its last into target (indexed by observation; NA
    // elsewhere). False with the error pending.
    [[nodiscard]] bool forecastArchVariance(const sample &forecastSample, series &target);
    // The same for a forecast: dynamic from the forecast sample's first
    // observation, or static (the variance of the actual residuals inside
    // the estimation sample, forecasts after it), into variance by
    // observation up to the forecast sample's last, NA before its first.
    // Both: before the estimation sample the variance is NA, and a forecast
    // sample that starts there is forecast from the estimation sample's first
    // observation.
    [[nodiscard]] bool forecastArchVariance(const sample &forecastSample, bool dynamic,
                                            std::vector<double> &variance) override;
    // The estimation sample and the conditional variance of the current
    // coefficients (NA outside the sample), handed over to the caller. False
    // with the error pending and both outputs empty.
    [[nodiscard]] bool takeConditionalVariance(std::unique_ptr<sample> &usedSample,
                                               std::unique_ptr<series> &variance);
    // The scores of the log likelihood per observation at the current
    // coefficients, by the estimator's own numeric differences (fast or
    // accurate as the options say): columns[i] for coefficient i, one value
    // per included observation (NA where a perturbed likelihood is bad),
    // observations the observation of each row. Answers the log likelihood;
    // NA with the error pending.
    double archScores(std::vector<std::vector<double>> &columns, std::vector<int> &observations);
    // The run state of an ARCH estimation (arch_estimation.cpp).
    struct ArchRun;

    // --- Explicit equations (nonlinear_estimation.cpp) ---
    // The derivative matrix of the explicit equation over the estimation
    // sample, made on first use and kept for the engine's life; null for a
    // list specification, before the data set-up or with an error pending.
    DerivativeMatrix *derivativeMatrix();
    // With SHOWOPTS, the note lines "Estimation settings: tol=..., derivs=..."
    // and, for a nonlinear equation, "Initial Values: C(1)=..., ...". The
    // analytic derivatives are built first (their errors stay pending).
    void reportSettings();
    // Every coefficient the explicit equation uses := 0.
    void zeroCoefficients();

private:
    // With a coefficient save mode: the coefficients that the data set-up
    // named after the first named ones (limit points, scale, shape) take
    // their estimates too, their values saved for the destructor.
    void putExtraEstimates(int named);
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
    // --- Through a one-equation system (system_estimation.cpp) ---
    // GMM, and LS or TSLS of an explicit equation with ARMA terms: the system
    // described, estimated by the installed hook, then the residuals and
    // statistics over the engine's own sample, the system's covariance, for
    // GMM its J-statistic, and the inverted ARMA roots. False with the error
    // pending: 76 before the system is made, 87 where the system refuses
    // MA, SMA or SAR terms, the system's other errors.
    [[nodiscard]] bool estimateBySystem(series *residualTarget);
    // The system's text, sample, method and options; error 76 when an
    // instrumented method has fewer instruments (plus one) than regressors.
    [[nodiscard]] bool configureSystem(OneEquationSystem &system) const;
    // The residuals of the equation at the current coefficients before any
    // ARMA terms, by observation (NA outside the sample and the observations
    // the AR lags read before it).
    [[nodiscard]] bool structuralResiduals(std::vector<double> &residuals);
    // The residuals with the ARMA terms applied, both statistics records and
    // the residual target, over the estimation sample.
    [[nodiscard]] bool finishSystemStatistics(series *residualTarget);
    void storeStatistics(EqEstimates &results, const SummaryStatistics &statistics,
                         const SummaryStatistics &unweighted);
    // The residuals over the sample into the target (NA where excluded).
    void writeResiduals(const DerivativeMatrix &matrix, series *target);

    [[nodiscard]] bool parseSpecification();
    [[nodiscard]] bool parseList();
    // The equation's kept parse taken in place of parsing, when it was made
    // from the same inputs and each member's name finds the object it found
    // then: the regressors, the parsed form and the equation's texts as the
    // parse would make them. False, changing nothing, otherwise
    // (kept_list_parse.cpp).
    bool takeKeptParse();
    // After a successful list parse of the typed members: its record kept
    // in the equation, when the specification is one that may be kept; else
    // the kept one dropped.
    void keepParse(const std::vector<vstring> &typed, const RepresentationTexts &texts);
    // The coefficient list of the names rebuilt from the equation's kept
    // record when it was made from the same names and each element's name
    // finds the object it found, of the same kind and still holding the
    // element; null, changing nothing, otherwise (kept_list_parse.cpp).
    std::unique_ptr<coef_list> takeKeptCoefficients(const vstring &names);
    // After the list of the names was made: its record kept in the equation
    // when every element may be kept, else the kept one dropped.
    void keepCoefficients(const vstring &names, const coef_list &list);
    [[nodiscard]] bool parseExplicit();
    // The text an explicit equation compiles: the forecasting equation (the
    // specification when it has none of its own); on re-estimation an MA
    // bracket without a start gets ",BACKCAST=" (",INITMA=" with the option
    // Z) and the previous estimation's first observation.
    vstring explicitEquationText() const;
    // After the compile: the compiled text as both equations' text when it
    // differs from the specification, the bracket's ARMA coefficients
    // appended to the coefficient names, and for ARCH the variance terms.
    [[nodiscard]] bool finishExplicitParse();
    // The ARCH variance terms of an explicit equation: their coefficients
    // follow the highest coefficient element the equation uses; the names
    // are appended to names.
    [[nodiscard]] bool addExplicitVarianceTerms(vstring &names);
    // Errors 450 for a member expression with coefficients, 707 for one
    // that draws random numbers.
    [[nodiscard]] bool checkListMembers();
    [[nodiscard]] bool setUpWeights(const vstring &text);
    // The estimation sample from the equation's sample text: a copy of the
    // kept one when its inputs are unchanged, else parsed (and kept when the
    // text is one of dates alone). False with the parse's error set.
    [[nodiscard]] bool makeEstimationSample();
    // `sample::describe` of the estimation sample into lines (room for 3),
    // answering its adjustments; taken from the kept sample's last
    // description when the estimation sample is in the state it described
    // then (an estimation repeated over the same data).
    int describeEstimationSample(vstring *lines);
    [[nodiscard]] bool buildInstruments();
    // The PDL instruments: the regressors' PDL variables for PDL(*), then the
    // variables of the list's own terms.
    [[nodiscard]] bool addPdlInstruments(const InstrumentPdlTerms &terms);
    void excludeMissingObservations();
    // Whether the test for missing values of the regressors may wait for the
    // moment pass of the linear estimation: an engine made for estimation,
    // least squares of a list of plain series (no lags, PDL, ARMA terms,
    // weights or instruments) over a long sample without gaps that every
    // series covers. Such a sample changes only where a value is NA, and the
    // estimation tells that from its moments (runLinearEstimation).
    [[nodiscard]] bool deferMissingScan() const;
    // The set-up of the estimator type's model: censored, ordered, count.
    [[nodiscard]] bool prepareModel();
    [[nodiscard]] bool prepareCensored();
    [[nodiscard]] bool prepareOrdered();
    // The ordered model's estimation equation: the index I_Y and one line of
    // probability per value (Y_0 = @CNORM(C(2)-I_Y), ...).
    void writeOrderedEquation();
    [[nodiscard]] bool prepareCount();
    // The options L=, R=, I and T; error 615 for I with T.
    [[nodiscard]] bool parseCensoringOptions();
    // Censoring points per observation: errors 607, 609, 610, 611 and 641;
    // truncation drops the observations at a point.
    [[nodiscard]] bool screenCensoring();
    // Error 29 when every observation of an untruncated sample is left, or
    // every one right, censored: the likelihood then has no maximum.
    [[nodiscard]] bool refuseOneSidedCensoring();
    // The censored model's estimation equation: the index i_Y and the
    // expected value of Y (NA with indicators); 614 for an unknown method.
    [[nodiscard]] bool writeCensoredEquation();
    // Errors 24, 29, 620 and, unless singleValueAllowed, 608; then the
    // categories of the dependent variable.
    [[nodiscard]] bool screenDependentValues(bool singleValueAllowed);
    // ARCH: observations where a variance regressor is missing leave the sample.
    void excludeMissingVarianceRegressors();
    // The run state of an estimation with ARMA terms and the optimiser's
    // client over it (arma_estimation.cpp).
    struct ArmaRun;
    class ArmaHandler;
    // The starting values of the S options into the coefficients, the
    // settings echo; answers the fraction in force (0: current values).
    // NA with the error pending.
    double armaStartingValues(ArmaRun &run);
    // u, w and the innovations e of the current coefficients; answers the
    // sum of e(t)^2 over the included observations (NA with an error). With
    // nextStep > 0 (and MA terms over one run of observations) also the
    // derivative matrix armaDerivatives would form there with MA-side
    // differences of that step.
    double armaResiduals(ArmaRun &run, double nextStep = 0.0);
    // The second-stage sum of squares of the innovations (TSLS).
    double armaSecondStageSSR(ArmaRun &run) const;
    // The pseudo-regressors at the current coefficients into the run's
    // derivative matrix, the innovations in column 0.
    [[nodiscard]] bool armaDerivatives(ArmaRun &run, const Maximizer *maximizer);
    // The MA-side and filtered columns of the derivative matrix from innovation
    // runs with difference step h, the other columns formed (with
    // objectiveSquares: the innovations of the current coefficients a run
    // too, into the run's array plus, the sum of their squares given).
    [[nodiscard]] bool armaDerivativeRuns(ArmaRun &run, double h, long double *objectiveSquares);
    // The same runs, the objective's among them, in one pass that takes the
    // differences as it goes, where the model allows (one MA term at lag 1,
    // no backcasting, few enough runs); false when it does not (with an error
    // only when one is pending).
    [[nodiscard]] bool armaFusedRuns(ArmaRun &run, double h, long double &objectiveSquares);
    // Statistics, covariance, roots and residuals at the estimates.
    [[nodiscard]] bool finishArma(ArmaRun &run, std::vector<vstring> &closingNotes,
                                  series *residualTarget);
    // The model over the included observations bound to the equation's
    // coefficients (null with the error pending), the starting values, the
    // statistics.
    std::unique_ptr<ArchRun> makeArchRun();
    [[nodiscard]] bool archStartingValues(ArchRun &run);
    // An explicit mean equation's least-squares coefficients (one solve when
    // it is linear, the optimiser from the values held when not), then the
    // variance's starting values from their residual variance.
    [[nodiscard]] bool archExplicitStartingValues(ArchRun &run);
    void archVarianceStartingValues(ArchRun &run, double sigma2);
    [[nodiscard]] bool archStatistics(ArchRun &run, series *residualTarget);
    // The estimator of the equation's type; 950 for those not built yet.
    [[nodiscard]] bool runEstimator();
    struct LinearData;
    // The columns of the included observations for the kernel: borrowed from
    // the series when the sample has no gaps, else copied.
    [[nodiscard]] bool regressorMatrix(LinearData &data) const;
    // Where the kernel may write the residuals itself: the target's storage
    // over the rows when they are one run inside it and no column the
    // estimation reads lies there; else empty.
    std::span<double> residualStorage(const LinearData &data, series *target) const;
    [[nodiscard]] bool finishLinearResults(const LinearData &data, LinearEstimationResults &fit,
                                           series *residualTarget);
    // The linear estimation of estimateLinear; with dropCollinear the kernel
    // leaves out regressors collinear at 1e-9.
    [[nodiscard]] bool runLinearEstimation(series *residualTarget, bool dropCollinear);
    // Removes the dropped regressors (0-based among the regressors) from the
    // list and the parsed form and rewrites the equation's texts.
    void removeDroppedRegressors(const std::vector<int> &dropped);
    // What the engine keeps of the equation between estimations (the store's
    // entry, made on first use and held for the engine's life).
    EstimationCaches &caches();

    Equation &equation_;
    std::shared_ptr<EstimationCaches> caches_; // the equation's, from the store on first use
    ExpressionSampleTextScope sampleTextScope_; // the equation's sample for the engine's life
    EstimatorKind estimatorType_ = EstimatorKind::leastSquares;
    int methodCode_ = 1;
    std::unique_ptr<EqEstimates> results_; // the estimation's new results; the equation's stay
    bool isList_ = false;
    int coefficientCount_ = 0;
    int observationCount_ = 0;
    bool forEstimation_ = false;       // made for estimate alone
    bool missingScanDeferred_ = false; // the regressors' NA not yet removed from the sample
    int endpointAdjustments_ = 0; // of the estimation sample, from its description
    ParsedList parsed_;
    std::unique_ptr<RPNequation> compiled_;
    std::unique_ptr<series_list> regressors_;
    std::unique_ptr<series_list> instruments_;
    std::unique_ptr<PDL_list> pdl_; // its variables are private members of the regressors
    std::unique_ptr<sample> sample_;
    std::unique_ptr<sample> laggedSample_;
    vstring weightText_;
    vstring droppedRegressorText_; // " A B": the terms a type 11 estimation left out
    std::vector<double> weights_; // private work series: one value per observation
    std::unique_ptr<coef_list> savedCoefficientList_;
    std::unique_ptr<Vector> savedCoefficients_;
    // The coefficients the data set-up names (limit points, scale, shape)
    // and their values before the estimates were put in.
    std::unique_ptr<coef_list> savedExtraList_;
    std::unique_ptr<Vector> savedExtraValues_;
    series *residualTarget_ = nullptr; // where the estimator writes residuals; may be null
    LimitedDependentSetup model_;      // censored, ordered and count models only
    std::unique_ptr<DerivativeMatrix> derivatives_; // explicit equations; made on first use
    ArmaRun *armaRun_ = nullptr; // the ARMA estimation running; null outside its run
    ArmaRunRecord armaRecord_;   // of the last ARMA estimation
    std::unique_ptr<coef_list> namedCoefficients_;  // of namedCoefficientsText_; made on first use
    vstring namedCoefficientsText_;                 // the names the list was made from
};

} // namespace zolvin
