// equation_object.h: `Equation`, the named object of one single-equation estimation, the
// estimation engine's interface and the outcome it hands back, and the method-code tables.
#pragma once

#include "core/objects/nobject.h"
#include "core/text/vstring.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zolvin {

class Equation;
class Table;
class TextObject;
class Vector;
class coef_list;
class sample;
class series;
class series_list;

// Option strings an equation keeps.
inline constexpr int equationOptionCount = 20;

// The outcome of one estimation, which the engine hands back and the
// equation takes (`Equation::acceptEstimation`): the new results when the
// estimation succeeded, none when it failed (the error then set). Until the
// equation takes it nothing of the equation's results has changed.
struct EstimationOutcome {
    std::unique_ptr<EqEstimates> results; // null: the estimation failed
};

// The estimation engine of one equation, made afresh for every estimation
// or view (`Equation::makeHandler`), owned by its caller and destroyed after
// it; the equation keeps none. Parsing happens when the engine is made and
// writes the equation's derived texts; estimating builds the new results
// apart from the equation's and hands them back.
class EqHandler {
public:
    virtual ~EqHandler() = default;
    // Estimates the equation, the residuals into the target (may be null).
    // The outcome holds the results of a successful estimation; on failure
    // it holds none and the error is set.
    [[nodiscard]] virtual EstimationOutcome estimate(series *residualTarget) = 0;
    // After `estimate`: the list of the coefficient elements that the
    // equation's current coefficient names list, when the engine made one,
    // handed over so that the equation need not make it again; else null.
    virtual std::unique_ptr<coef_list> releaseCoefficientList();
    // The conditional variance forecast of an ARCH equation at its estimates
    // over the forecast sample (dynamic: from the variance recursion's own
    // forecasts; static: one step ahead), into variance by observation (the
    // workfile's length, NA outside the forecast sample). Estimators without
    // a variance equation keep the default: error 950 naming it.
    [[nodiscard]] virtual bool forecastArchVariance(const sample &forecastSample, bool dynamic,
                                                    std::vector<double> &variance);
};

// Makes a stand-in engine for an equation (tests): prepareData sets up
// sample and data, reparse parses the specification into the equation's
// derived texts, coefficientSaveMode 1 keeps the workfile's coefficients only
// while the engine lives. Null with the error set.
using EqHandlerFactory = std::function<std::unique_ptr<EqHandler>(
    Equation &equation, bool prepareData, bool reparse, int coefficientSaveMode)>;
// Makes equations use the factory's engines instead of their own
// (`EquationEngine`); an empty one restores their own.
void installEqHandlerFactory(EqHandlerFactory factory);

// Method codes (the estimation method of an equation).
inline constexpr int methodLeastSquares = 1;
inline constexpr int methodTwoStage = 2;
inline constexpr int methodLogit = 3;
inline constexpr int methodProbit = 4;
inline constexpr int methodArch = 5;
inline constexpr int methodGmm = 6;
inline constexpr int methodExtreme = 26;
inline constexpr int methodCensoredNormal = 27;
inline constexpr int methodOrderedProbit = 30;
inline constexpr int methodCountPoisson = 33;
inline constexpr int methodCountNegbinMl = 34;
inline constexpr int methodCountNormalQml = 36;
inline constexpr int methodCountNegbinQml = 37;

// The method code of an estimation keyword (LS, TSLS, ARCH, LOGIT, PROBIT,
// GMM, EXTREME, TOBIT, CENSORED, ORDERED, COUNT, BINARY; letter case
// ignored) refined by `methodFromOptions`; 0 for any other word.
int methodFromKeyword(const vstring &keyword, std::span<const vstring> options);
// The families 12 to 15 (censored, ordered, count, binary) refined by the D=
// distribution letter and, for count with D=B before it, a V= value that is
// not NA (37). Other codes unchanged.
int methodFromOptions(int code, std::span<const vstring> options);
// The estimator type of a method code: 3, 4 and 26 binary, 27 to 29
// censored, 30 to 32 ordered, 33 to 37 count, 1, 2, 5 and 6 their own type;
// none for any other code (no equation holds it).
std::optional<EstimatorKind> methodToEstimatorType(int methodCode);
// The "Method: " text of a method code; empty for codes without one.
const char *methodNameText(int methodCode);
// The first word of the estimation command of an estimator type ("LS",
// "BINARY", ...); empty for the type dropping collinear regressors.
const char *estimatorCommandWord(EstimatorKind estimatorType);

// Sets the optimiser's iteration limit and convergence from the settings,
// then from the options' M= (integer above 0) and C= (clamped to 1e-24 ..
// 0.2) values. Stops at a pending error.
void applyIterationOptions(std::span<const vstring> options);

// Least-squares coefficients of the group's member 0 on the others over the
// sample, by Cholesky of the moment matrix into the target. Error 200 when
// the target holds fewer values than the regressors; error 15 when the
// regressors are near singular (pivot ratio below 1e-11).
[[nodiscard]] bool leastSquaresFromGroup(series_list &group, Vector &target, const sample &smpl);

// The equation (type code 3): method, specification, sample, instruments or
// variance regressors, 20 option strings, the texts the specification parser
// derives, and the results of the last successful estimation. Owns every
// text and the results; the estimation equation may be the specification
// itself and the forecasting equation the estimation equation, which are
// states of the object, never second copies to free. Method, estimator type
// and results are its own state: results become valid only through
// `acceptEstimation`, so a failed estimation leaves the earlier ones.
class Equation : public nobject {
public:
    // Where a derived equation text lives.
    enum class TextSharing : int {
        none,          // no such text
        own,           // a text of its own
        specification, // the estimation equation is the specification
        estimation,    // the forecasting equation is the estimation equation
    };

    // Empty: no texts, 20 empty options, method and type LS, not estimated.
    Equation();
    // A named equation in the current workfile (checked, persistent).
    explicit Equation(const vstring &name);
    ~Equation() override;

    // --- Object protocol ---
    int typeCode() const override; // 3
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override;
    int procMenuIndex() const override;
    nobject *copy(const vstring &newName) override;
    // Placed as every object is (`nobject::fetchFromDatabase`), then made the
    // current workfile's default equation (equation_fetch.cpp).
    bool fetchFromDatabase(HelperWF &holding) override;
    std::int64_t estimationTime() const override;
    double regressionStandardError() const;
    // The same for index 0; NA for any other index.
    double regressionStandardError(int equation) const override;
    // A new `SimulationCoef` of the results' values with the factor of their
    // covariance (none when it is near singular); null without estimates.
    nobject *makeSimulationCoef();
    // The same for index 0; null for any other index.
    nobject *makeSimulationCoef(int equation) override;
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;

    // --- Views (equation_make_view.cpp) ---
    // The view of a View or Procs menu code (negative: the current view),
    // finished by `attachView` under the code the current view records: 0
    // the representations, 1 the estimation output, 2 the residual table, 4
    // the covariance table, 5 and 23 the residual correlograms, 6 the
    // histogram, 19 the conditional standard deviation (ARCH), 7 to 17, 24,
    // 27, 28, 36 and 37 to 42 the tests and statistics of the views hook (the
    // tests recorded as 1, the gradient views as 1 or 0); 18, 20 to 22, 33 to
    // 35, 43 and 44 run their procedure and answer null; 80 the label view;
    // the graph views 3, 29 and 30 error 950 naming them. Error 77 where the
    // estimator has no such view (19 and 20 but for ARCH; the residual tests
    // for binary, censored, ordered and count models). Without estimates
    // every code but 0, 37 to 41 and 80 is error 53 "Equation estimates are
    // not valid"; with an error pending the representations are made with it
    // held aside and the error stays pending for the caller to show.
    viewObject *makeView(int viewCode, int flag) override;
    // View 0: "Equation does not have estimates" for an unestimated
    // equation, then the estimation command, the estimation equation, the
    // forecasting equation when it differs and, with estimates, the
    // forecasting equation with the estimates put in, each under its
    // heading and a rule (representations.cpp). Null while an error is pending.
    TextObject *representationsText();
    // The forecasting equation with the estimates (form 0) or "@COEF(i)"
    // (any other form) in place of its coefficients; the coefficient
    // elements keep their values. Empty while an error is pending, without
    // estimates or without a forecasting equation.
    vstring substitutedEquationText(int form);
    // A text of the substituted forecasting equation and an empty line, for
    // models; null without estimates or forecasting equation.
    nobject *makeRepresentationText(int form) override;
    // The residual correlogram (`IdentTable` of the residuals, the ARMA terms
    // correcting the Q-statistics' degrees of freedom), of the squared
    // residuals when asked; lags from the correlogram dialog where a command
    // is interactive (cancel: null, no error), else option byte 1. Titled
    // "Residuals" or "Standardized Residuals" (" Squared" added). Null with
    // the error of the residuals or the table pending (residual_views.cpp).
    viewObject *residualCorrelogram(bool squared);
    // The histogram and statistics of the residuals named "Residuals" (or
    // "Standardized Residuals"), as HIST shows a series.
    viewObject *residualHistogram();
    // The conditional standard deviation graph of an ARCH equation: error 950
    // until graphs are available; null for other estimators.
    viewObject *conditionalSDGraph();
    // MAKERESID: residuals of the kind the options ask (S standardized, G
    // generalized; kinds the estimator does not offer become the one it
    // does) into the series the arguments' first word names, else RESID01
    // (the next free number), then the "Make Residuals" dialog where the
    // command is interactive (cancel: nothing, no error). An existing series
    // takes the values; another object of the name is error 72.
    void makeResidualSeries(const vstring &arguments, std::span<const vstring> options);
    // MAKEGARCH: the conditional variance of an ARCH equation into the
    // series the arguments name, else GARCH01 (the next free number).
    void makeGarchSeries(const vstring &arguments);
    // MAKEREGS: the dependent variable and the regressor series of the
    // specification (not the constant) as a group under the arguments' first
    // word (an existing group takes the members; another object of the name
    // is error 72), else an untitled group shown in a window.
    void makeRegressorGroup(const vstring &arguments);
    // The header lines of the estimation output, each into column 0 (flags 0)
    // from row on; row ends past them: "Dependent Variable: " and the
    // dependent variable in the output case ("Implicit Equation", with "
    // Estimated by GMM" unless the estimator is GMM, when there is none);
    // "Method: " and the method name with the optimiser of ARCH and the
    // limited dependent models; "Date: " and "   Time: " of the results'
    // time stamp; the results' sample lines (note lines 0 to 2) as wrapped
    // text. Nothing without results.
    void writeOutputHeader(Table &table, int &row) const;
    // The estimation output: header, messages, instruments, coefficient
    // block (t- or z-statistics), the statistics in two columns (weighted then
    // unweighted ones when weighted), observation counts of binary and
    // censored models and the inverted ARMA roots, all of them up to the
    // first 0 + 0i. Into a new `ExtendedRegTable` when target is null (the
    // caller owns it), else appended to target from firstRow; the rows left
    // over are hidden. Without valid estimates error 53 and target is
    // answered unchanged; with an error pending at the end a table made here
    // is destroyed and null answered.
    Table *buildOutputTable(Table *target, int firstRow);
    // The table of a specification test run with this auxiliary equation:
    // the title (wrapped), a rule, the row of F with b - c and a - b degrees of
    // freedom and the row of the second statistic (under label) as chi-square
    // with b - c, each left out when its statistic is NA, a rule, and with
    // show an empty row, "Test Equation:" and this equation's estimation
    // output. Null with the error set when the output cannot be built
    // (equation/views/variable_tests.cpp).
    std::unique_ptr<Table> writeTestEquationOutput(double f, double second, int a, int b, int c,
                                                   bool show, const vstring &title,
                                                   const vstring &label);
    // The F and likelihood-ratio statistics of two nested estimations, from
    // their observations, coefficients, sums of squared residuals and log
    // likelihoods, in the table of the auxiliary equation. Error 96 when the
    // two have different numbers of observations.
    static std::unique_ptr<Table> compareNestedEquations(Equation &auxiliary,
                                                         const Equation &unrestricted,
                                                         const Equation &restricted,
                                                         const vstring &title);
    // The text of an inverted root: "  " + real part + imaginary part + "i"
    // when |im| > 0.0095, else six blanks + real part; each part in the 4.2
    // field without its leading "0", the real part after " " (positive) or
    // "-", the imaginary part after "+" (positive) or " -". 0.5 + 0.25i gives
    // "   .50+.25i", -0.8 "      -.80".
    static vstring formatComplexRoot(double re, double im);

    // --- State ---
    // Releases the derived texts, instruments and variance regressors;
    // empties specification, sample and options; method and type LS; results
    // destroyed; not estimated.
    void clear();
    // The residuals of the current estimates: a new residual series, a copy
    // of the dependent variable and the estimation sample (each owned by the
    // caller), made by an engine that holds the estimates in the coefficient
    // elements only while it runs (their values come back on every path).
    // mode asks for ordinary (0), standardized (1) or generalized (2)
    // residuals and comes back as the kind made. Answers the number of ARMA
    // terms (0 without); the outputs stay empty with the error pending.
    int computeResiduals(std::unique_ptr<sample> &used, std::unique_ptr<series> &residuals,
                         std::unique_ptr<series> &dependent, int &mode);
    // Takes an estimation's outcome: its results, with no error pending,
    // become the equation's valid results (owned here, pointing back) and
    // the estimator type becomes the method's own again (least squares after
    // the type that drops collinear regressors); answers true. An outcome
    // without results, or any outcome while an error is pending, is
    // dropped: the earlier results stay as they were; answers false. The
    // only way results become valid.
    bool acceptEstimation(EstimationOutcome outcome);
    // Sets the method code and the estimator type it maps to. The code is
    // one an equation holds (`methodToEstimatorType` answers a type).
    void setMethod(int methodCode);
    // Makes the next estimation least squares dropping collinear regressors
    // (the auxiliary regressions of tests): method LS, estimator type
    // `leastSquaresDropping` until an estimation succeeds.
    void setDroppingCollinear();
    // Specification and sample set and, for TSLS and GMM, instruments.
    bool isSpecificationComplete() const;
    // Complete, with coefficient names, estimation and forecasting equations.
    bool hasParsedSpecification() const;
    // Clears, stores method, specification, instruments (variance regressors
    // for ARCH), sample (default: the workfile's current sample) and options
    // (when given), then parses through a handler made and released.
    [[nodiscard]] bool setSpecification(int methodCode, const vstring &specification,
                                        std::span<const vstring> options,
                                        const vstring *instruments, const vstring *sampleText);
    // `setSpecification`, then `estimate`.
    [[nodiscard]] bool setSpecificationAndEstimate(int methodCode, const vstring &specification,
                                                   std::span<const vstring> options,
                                                   const vstring *instruments,
                                                   const vstring *sampleText,
                                                   series *residualTarget);
    // As `setSpecificationAndEstimate` adding to the workfile; on failure the
    // equation gets its old state back (results, specification, options,
    // method, current view) and the error stays pending.
    [[nodiscard]] bool respecifyAndEstimate(int methodCode, const vstring &specification,
                                            std::span<const vstring> options,
                                            const vstring *instruments, const vstring *sampleText,
                                            series *residualTarget);
    // Estimates with a fresh engine and takes its outcome; when adding to
    // the workfile, the equation becomes the default equation and the
    // estimates go into the coefficient elements. False with the error set
    // and the earlier results kept.
    [[nodiscard]] bool estimate(series *residualTarget, bool addToWorkfile);
    // A new engine of one estimation or view, owned by the caller, who
    // releases it when done (the workfile's coefficients come back then
    // under coefficientSaveMode 1): the equation's own (`EquationEngine`)
    // or an installed stand-in. The equation keeps no engine. Null with
    // error 37 for an incomplete specification, or the engine's error.
    // forEstimation: the engine is made for `estimate` alone, which lets it
    // leave the missing-value test of a large least-squares sample to the
    // estimation's first pass over the data.
    [[nodiscard]] std::unique_ptr<EqHandler> makeHandler(bool prepareData, bool reparse,
                                                         int coefficientSaveMode,
                                                         bool forEstimation = false);
    // Moves method, specification, derived texts, results and estimates into
    // the target (a new equation when null; cleared first); copies sample,
    // instruments, variance regressors and options. Answers the target.
    Equation *moveResultsTo(Equation *target);

    // --- The estimation dialogs (estimation_dialogs.cpp) ---
    // Runs the estimation dialog of the method (again after each method
    // switch) on a copy of method, texts and options; OK writes them into
    // the equation and parses it (error 37 for an empty specification, or
    // the parser's error, left pending) and answers true; Cancel leaves the
    // equation as it was and answers false. On the terminal the dialog is
    // cancelled with a status note.
    bool openEstimationDialog();
    // The dialog road of the equation window: the dialog (opening on the
    // method given, when not 0), then the estimation into the residual
    // target; a failed estimation shows its error, puts the old state back
    // and opens the dialog again on what was typed. True once an estimation
    // succeeded; false on Cancel, with everything as it was.
    bool estimateInteractively(series *residualTarget, int methodCode = 0);

    // --- Texts and options ---
    // The distribution text and the non-empty options in "(...)" after the
    // command word of the estimator type: BINARY(D=L,H).
    vstring estimationCommandText() const;
    // Keeps options with no value, C= with a positive number, M= with a
    // positive integer, and those of other letters; moved to the front.
    void pruneOptions();
    // The ARCH and GARCH orders from positional integer options (or the
    // stored ones); for ARCH orders other than 1 and 1 they stand in slots 0
    // and 1, every other option follows; other methods drop positional
    // numbers. A method code below 0 stands for the estimator type.
    void setArchOrderOptions(std::span<vstring> options, int methodCode) const;
    // Statistic index of the results (of the unweighted record when asked
    // for and present); 0 without results.
    double statistic(int index, bool preferUnweighted) const;

    // --- Coefficients ---
    // Mode 0 writes the estimates into the workfile's coefficient elements
    // and marks them; modes 1 and 2 first hand back the list and its current
    // values (mode 2 adds C(1) to C(99)). Nothing without results or while an
    // error is pending. Mode 0 writes through the made list when given (one
    // made of the current coefficient names) instead of making its own.
    void updateCoefficients(int mode, std::unique_ptr<coef_list> &savedList,
                            std::unique_ptr<Vector> &savedValues, coef_list *madeList = nullptr);
    // Writes the saved values back and empties both.
    static void restoreCoefficients(std::unique_ptr<coef_list> &savedList,
                                    std::unique_ptr<Vector> &savedValues);

    // --- Estimation state ---
    int methodCode() const { return methodCode_; }
    EstimatorKind estimatorType() const { return estimatorType_; }
    // Whether the results are valid (there are results).
    bool hasEstimates() const { return results_ != nullptr; }
    // The last successful estimation's results; null without estimates.
    const EqEstimates *results() const { return results_.get(); }
    EqEstimates *results() { return results_.get(); }

    // --- Fields ---
    vstring specification;                            // as typed, without the "@ " part
    vstring sampleText;                               // the estimation sample
    std::optional<vstring> instruments;               // TSLS and GMM: the text after "@ "
    std::optional<vstring> varianceRegressors;        // ARCH: the text after "@ "
    std::array<vstring, equationOptionCount> options; // upper case; unused empty
    std::optional<vstring> dependentText;
    std::optional<vstring> coefficientNames;  // blank-separated, in estimation order
    std::optional<vstring> coefficientLabels; // output rows of list specifications
    std::optional<vstring> varianceLabels;    // ARCH: variance-equation rows

    // The estimation and forecasting equations with their sharing states.
    TextSharing estimationSharing() const { return estimationSharing_; }
    TextSharing forecastingSharing() const { return forecastingSharing_; }
    // The text of the estimation equation (the specification when shared);
    // null when there is none.
    const vstring *estimationEquation() const;
    const vstring *forecastingEquation() const;
    // Sets an own estimation text, or shares the specification (null).
    void setEstimationEquation(const vstring *text);
    // Sets an own forecasting text, or shares the estimation equation (null).
    void setForecastingEquation(const vstring *text);
    // Drops both derived equations.
    void clearDerivedEquations();

private:
    // Copies the fields a copy or a move shares: method, type, texts of the
    // specification, sample, instruments, variance regressors and options.
    void copySpecificationTo(Equation &target) const;

    int methodCode_ = 1;                                        // a code the method table holds
    EstimatorKind estimatorType_ = EstimatorKind::leastSquares; // the method's, or dropping
    std::unique_ptr<EqEstimates> results_; // the last successful estimation's; null: none valid
    TextSharing estimationSharing_ = TextSharing::none;
    TextSharing forecastingSharing_ = TextSharing::none;
    vstring estimationText_;                                // used when estimationSharing_ is own
    vstring forecastingText_;                               // used when forecastingSharing_ is own
};

// The equation a named object is, or null.
Equation *asEquation(object *obj);

// Each coefficient the names list receives the next value, marked modified;
// a list that cannot be made is ignored (its error cleared).
void assignCoefficientsByNames(const vstring &names, const std::vector<double> &values);

} // namespace zolvin
