// equation_object.cpp: the equation's state, its estimation sequence with restoration on
// failure, copies and moves, coefficients, and the method-code tables.
#include "equation/equation_object.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/arma_struct.h"
#include "equation/equation_view_codes.h"
#include "equation/estimation_caches.h"
#include "equation/estimation_engine.h"
#include "equation/estimator_types.h"
#include "equation/simulation_coef.h"
#include "expr/scalar_evaluation.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cassert>
#include <cctype>
#include <string_view>

namespace zolvin {

namespace {

// The stand-in engines' factory; empty: equations make their own engine.
EqHandlerFactory &standInFactory()
{
    // A local static is built at the first call, so the factory can be installed from any start-up
    // code. The reference returned is the one object that `installEqHandlerFactory` assigns and
    // that `makeHandler` and `setSpecification` test.
    static EqHandlerFactory factory;
    return factory;
}

// Method names, indexed by the method code up to 10 and by code - 15 above.
constexpr const char *methodNames[23] = {
    "",
    "Least Squares",
    "Two-Stage Least Squares",
    "ML - Binary Logit",
    "ML - Binary Probit",
    "ML - ARCH",
    "Generalized Method of Moments",
    "GLS (Variance Components)",
    "Seemingly Unrelated Regression",
    "GLS (Cross Section Weights)",
    "Pooled Least Squares",
    "ML - Binary Extreme Value",
    "ML - Censored Normal (TOBIT)",
    "ML - Censored Logistic",
    "ML - Censored Extreme Value",
    "ML - Ordered Probit",
    "ML - Ordered Logit",
    "ML - Ordered Extreme Value",
    "ML/QML - Poisson Count",
    "ML - Negative Binomial Count",
    "QML - Exponential Count",
    "QML - Normal Count",
    "QML - Negative Binomial Count",
};

// The distribution text the method code writes into the command text.
const char *distributionText(int methodCode)
{
    // `estimationCommandText` puts this text first inside the parentheses: code 28 gives "D=L",
    // and with the word of its estimator type the command reads "CENSORED(D=L)". A method that
    // needs no distribution gives the empty text, which adds nothing.
    switch (methodCode) {
    case 3:
    case 28:
    case 31:
        return "D=L";
    case 4:
    case 27:
    case 30:
    case 36:
        return "D=N";
    case 26:
    case 29:
    case 32:
        return "D=X";
    case 33:
        return "D=P";
    case 34:
    case 37:
        return "D=B";
    case 35:
        return "D=E";
    default:
        return "";
    }
}

// The keyword codes of the families that the D= option refines (the number
// of the family's estimator type).
constexpr int familyCensored = estimatorNumber(EstimatorKind::censored);
constexpr int familyOrdered = estimatorNumber(EstimatorKind::ordered);
constexpr int familyCount = estimatorNumber(EstimatorKind::count);
constexpr int familyBinary = estimatorNumber(EstimatorKind::binary);

// The estimation keywords and their method codes (before the D= refinement).
struct MethodWord {
    // Upper case, because `methodFromKeyword` upper-cases the typed word before comparing. The
    // code of a family word is provisional: `methodFromOptions` must turn it into a method code
    // before it reaches `setMethod`.
    std::string_view word;
    int code;
};
constexpr MethodWord methodWords[] = {
    {"LS", methodLeastSquares}, {"TSLS", methodTwoStage},  {"ARCH", methodArch},
    {"LOGIT", methodLogit},     {"PROBIT", methodProbit},  {"GMM", methodGmm},
    {"EXTREME", methodExtreme}, {"TOBIT", familyCensored}, {"CENSORED", familyCensored},
    {"ORDERED", familyOrdered}, {"COUNT", familyCount},    {"BINARY", familyBinary},
};

// The estimator type of a method code an equation holds.
EstimatorKind kindOfMethod(int methodCode)
{
    // With asserts compiled out, a code without an estimator type is taken as least squares, so
    // the equation still holds a usable type.
    const std::optional<EstimatorKind> kind = methodToEstimatorType(methodCode);
    assert(kind && "an equation's method code has an estimator type");
    return kind.value_or(EstimatorKind::leastSquares);
}

// The text after "=" upper-cased, empty without one.
vstring upperValue(const vstring &option)
{
    vstring value = option.textAfterEquals();
    value.upperCaseOutsideQuotes();
    return value;
}

// Whether the text is an optional sign followed by digits only.
bool isIntegerText(const vstring &text)
{
    // The text has to be trimmed by the caller, since a blank counts as a non-digit. "+5" passes;
    // "", "+" and "5a" do not.
    const std::string_view view = text.view();
    std::size_t at = !view.empty() && (view[0] == '+' || view[0] == '-') ? 1 : 0;
    if (at >= view.size())
        return false;
    for (; at < view.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(view[at])))
            return false;
    return true;
}

// Whether the option may stay after an estimation (`pruneOptions`).
bool isKeptOption(const vstring &option)
{
    // `option[0]` is read below, so an empty option must not get that far; it leaves here, having
    // no value. An option without "=" is kept whatever its letter, while "M=0" and "C=0" are
    // dropped because their numbers must be above zero.
    const vstring value = option.textAfterEquals();
    if (value.isEmpty())
        return true;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(option[0])));
    if (letter == 'C') {
        const double number = toNumberLenient(value.view());
        return !isNA(number) && number > 0.0;
    }
    if (letter == 'M')
        return isIntegerText(value.trimmed()) && toInt(value.trimmed().view()) > 0;
    return true;
}

} // namespace

std::unique_ptr<coef_list> EqHandler::releaseCoefficientList()
{
    // A handler that keeps no list answers null. `estimate` passes that on to
    // `updateCoefficients`, which then builds a list of its own from the coefficient names.
    return nullptr;
}

bool EqHandler::forecastArchVariance(const sample &, bool, std::vector<double> &)
{
    // The default for handlers that do not override this: the caller gets false with the error
    // pending, and the vector it passed is left as it was.
    setErrorWithText(errNotAvailable, vstring("ARCH variance forecasts"), vstring());
    return false;
}

void installEqHandlerFactory(EqHandlerFactory factory)
{
    standInFactory() = std::move(factory);
}

// ---- Method tables --------------------------------------------------------------------------

int methodFromKeyword(const vstring &keyword, std::span<const vstring> options)
{
    // Blanks around the word and its case do not matter. A word outside the table gives 0, which
    // callers must treat as "not an estimation keyword".
    vstring word = keyword.trimmed();
    word.upperCaseOutsideQuotes();
    for (const MethodWord &entry : methodWords)
        if (word.view() == entry.word)
            return methodFromOptions(entry.code, options);
    return 0;
}

int methodFromOptions(int code, std::span<const vstring> options)
{
    // A code outside the family range is already final and ignores the options. This test relies
    // on the family numbers lying from censored to binary, with no finished method code that needs
    // to pass through among them.
    if (code < familyCensored || code > familyBinary)
        return code;
    char letter = 0;
    // The options are read from left to right and must not be empty, as their first character is
    // looked at. A later D= with a known letter replaces an earlier one; an unknown letter changes
    // nothing.
    for (const vstring &option : options) {
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(option[0])));
        if (first == 'D') {
            const vstring value = upperValue(option);
            if (!value.isEmpty() && vstring("NLXPBEG").findChar(value[0]) > 0)
                letter = value[0];
        } else if (first == 'V' && !errorPending()) {
            const double v = evaluateScalarExpression(upperValue(option));
            (void)dropRecoverableError(); // a value that cannot be read counts as NA
            // The letter is known only once its option has been read, so V= counts when D=B stands
            // before it: COUNT with D=B and then a readable V= gives the quasi-likelihood negative
            // binomial, without V= it gives 34.
            if (!isNA(v) && code == familyCount && letter == 'B')
                return methodCountNegbinQml;
        }
    }
    // A letter that the family does not use falls through to the family's default: TOBIT with D=X
    // gives 29, with D=P it gives the censored normal.
    if (code == familyCensored)
        return letter == 'L' ? 28 : letter == 'X' ? 29 : methodCensoredNormal;
    if (code == familyOrdered)
        return letter == 'L' ? 31 : letter == 'X' ? 32 : methodOrderedProbit;
    if (code == familyCount)
        return letter == 'B' ? 34 : letter == 'E' ? 35 : letter == 'N' ? 36 : methodCountPoisson;
    return letter == 'L' ? methodLogit : letter == 'X' ? methodExtreme : methodProbit;
}

// The ranges must stay in step with `distributionText`, `methodNames` and the numbers returned by
// `methodFromOptions`. An empty result marks a code that an equation cannot hold; `kindOfMethod`
// asserts against it.
std::optional<EstimatorKind> methodToEstimatorType(int methodCode)
{
    if (methodCode == methodLogit || methodCode == methodProbit || methodCode == methodExtreme)
        return EstimatorKind::binary;
    if (methodCode >= 27 && methodCode <= 29)
        return EstimatorKind::censored;
    if (methodCode >= 30 && methodCode <= 32)
        return EstimatorKind::ordered;
    if (methodCode >= 33 && methodCode <= 37)
        return EstimatorKind::count;
    switch (methodCode) {
    case methodLeastSquares:
        return EstimatorKind::leastSquares;
    case methodTwoStage:
        return EstimatorKind::twoStage;
    case methodArch:
        return EstimatorKind::arch;
    case methodGmm:
        return EstimatorKind::gmm;
    default:
        return std::nullopt;
    }
}

const char *methodNameText(int methodCode)
{
    // The name table skips the unused codes in the middle: 26 becomes 11 and 37 becomes 22, its
    // last entry. Codes 11 to 14 become negative, which the range check below turns into the empty
    // text, as it does codes above 37.
    const int index = methodCode <= 10 ? methodCode : methodCode - 15;
    return index >= 0 && index < 23 ? methodNames[index] : "";
}

const char *estimatorCommandWord(EstimatorKind estimatorType)
{
    // The switch has no default, so that a compiler can warn when a new estimator type lacks its
    // word.
    switch (estimatorType) {
    case EstimatorKind::leastSquares:
        return "LS";
    case EstimatorKind::twoStage:
        return "TSLS";
    case EstimatorKind::arch:
        return "ARCH";
    case EstimatorKind::gmm:
        return "GMM";
    case EstimatorKind::leastSquaresDropping:
        // This type has no command word of its own, so `estimationCommandText` starts with an
        // empty word for it.
        return "";
    case EstimatorKind::censored:
        return "CENSORED";
    case EstimatorKind::ordered:
        return "ORDERED";
    case EstimatorKind::count:
        return "COUNT";
    case EstimatorKind::binary:
        return "BINARY";
    }
    unreachable();
}

void applyIterationOptions(std::span<const vstring> options)
{
    // The user's settings are the starting point and the options override them. They are read into
    // locals and set once at the end.
    const TZolvinIni &settings = zolvinIni();
    int iterations = settings.maxIterations;
    double convergence = settings.convergenceTolerance;
    for (const vstring &option : options) {
        // A pending error, from before the loop or from reading a value, ends the reading; the
        // limits are still set below from what has been gathered so far.
        if (errorPending())
            break;
        const vstring value = option.textAfterEquals();
        if (value.isEmpty())
            continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(option[0])));
        // An M= that is not a positive whole number is passed over and leaves the earlier limit in
        // force, whereas a C= value is clamped instead of being ignored.
        if (letter == 'M' && isIntegerText(value.trimmed()) && toInt(value.trimmed().view()) > 0)
            iterations = toInt(value.trimmed().view());
        else if (letter == 'C')
            convergence = clampConvergence(toNumber(value.view()));
    }
    setCurrentIterationLimits(iterations, convergence);
}

bool leastSquaresFromGroup(series_list &group, Vector &target, const sample &smpl)
{
    if (errorPending())
        return false;
    // The first series of the group is the dependent variable and the rest are the regressors, so
    // a group of 4 needs a target of at least 3 values. A longer target is accepted.
    const int regressors = group.count() - 1;
    if (target.length() < regressors) {
        setErrorWithText(errNoObject, vstring(),
                         vstring("the target holds fewer values than the regressors"));
        return false;
    }
    // The moment matrix [y'y, y'X; X'y, X'X]; its block from column 1 is X'X,
    // column 0 below the diagonal X'y, so the solve gives (X'X)^-1 X'y.
    TriangularMatrix moments(group.count());
    TriangularMatrix::computeMomentMatrix(moments, group, smpl);
    if (errorPending())
        return false;
    (void)moments.factorCholesky(1, choleskyTolerance);
    // A failed factorization has to stop here, because the solve below works on the factor left in
    // `moments`.
    if (errorPending())
        return false;
    moments.solveCholesky(target, nullptr);
    return !errorPending();
}

// ---- Equation --------------------------------------------------------------------------------

Equation::Equation() = default;

Equation::Equation(const vstring &name)
{
    (void)rename(name, true, true);
}

Equation::~Equation()
{
    // What the engine kept for this equation goes with it, so that no later
    // equation at the same address finds it.
    dropEstimationCaches(*this);
    // The caches must be dropped before this point, while the equation still holds what it was
    // estimated with.
    clear();
    // The workfile keeps a plain pointer to its default equation. It must be taken back before the
    // object is gone, or the workfile would go on pointing at freed memory.
    if (workfile *wf = currentWorkfile(); wf && wf->defaultEquation() == this) {
        (void)removeFromWorkfile();
        wf->setDefaultEquation(nullptr);
    }
}

int Equation::typeCode() const
{
    return typeEquation;
}

int Equation::viewMenuIndex() const
{
    // The estimator type says nothing until there are results, since `clear` sets it to least
    // squares; an equation without estimates therefore gets a menu of its own, whatever its
    // method.
    if (!hasEstimates())
        return 28;
    switch (estimatorType_) {
    case EstimatorKind::binary:
        return 27;
    case EstimatorKind::censored:
        return 45;
    case EstimatorKind::ordered:
        return 44;
    case EstimatorKind::count:
        return 46;
    case EstimatorKind::arch:
        return 38;
    case EstimatorKind::gmm:
        return 41;
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::leastSquaresDropping:
        return 12;
    }
    unreachable();
}

int Equation::procMenuIndex() const
{
    // The grouping differs from `viewMenuIndex`: censored and count models share a menu here, and
    // GMM uses the one of least squares although its View menu is separate.
    if (!hasEstimates())
        return 29;
    switch (estimatorType_) {
    case EstimatorKind::arch:
        return 39;
    case EstimatorKind::binary:
        return 42;
    case EstimatorKind::censored:
        return 43;
    case EstimatorKind::ordered:
        return 48;
    case EstimatorKind::count:
        return 43;
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::gmm:
    case EstimatorKind::leastSquaresDropping:
        return 5;
    }
    unreachable();
}

std::int64_t Equation::estimationTime() const
{
    // An equation without estimates reports time 0, so it compares as older than any real
    // estimation time.
    return results_ ? results_->timeStamp : 0;
}

double Equation::regressionStandardError() const
{
    if (errorPending() || !results_)
        return naValue;
    // The unweighted statistics win where the estimation stored them; otherwise `statistics` is
    // used, which must be present in any results.
    const summary_stat &stats =
        results_->unweightedStatistics ? *results_->unweightedStatistics : *results_->statistics;
    const double se = stats.value(statRegressionSe);
    if (!isNA(se))
        return se;
    // Without a stored standard error it is made from the sum of squared residuals over the
    // observations, with no correction for the number of coefficients: a sum of 50 over 200
    // observations gives the root of 0.25, which is 0.5.
    return std::sqrt(stats.value(statSumSquaredResid) / stats.value(statObservations));
}

double Equation::regressionStandardError(int equation) const
{
    // A single equation answers to index 0 alone; any other index gives NA, not an error.
    return equation == 0 ? regressionStandardError() : naValue;
}

nobject *Equation::makeSimulationCoef(int equation)
{
    return equation == 0 ? makeSimulationCoef() : nullptr;
}

nobject *Equation::makeSimulationCoef()
{
    if (!results_ || errorPending())
        return nullptr;
    // The object gets its own copies of the values and of the covariance, so a later estimation or
    // `clear` does not reach into it. The caller takes over the returned pointer. Results must
    // hold a covariance, as it is dereferenced here.
    const std::vector<double> &values = results_->values();
    auto *made = new SimulationCoef(static_cast<int>(values.size()));
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        *made->elementAddress(0, i) = values[static_cast<std::size_t>(i)];
    (void)made->setCovariance(std::make_unique<TriangularMatrix>(*results_->covariance));
    return made;
}

const vstring *Equation::estimationEquation() const
{
    // The pointer leads into this equation, so it holds only until the texts change or the
    // equation goes. Null means that no estimation text has been derived yet, which
    // `hasParsedSpecification` depends on.
    switch (estimationSharing_) {
    case TextSharing::own:
        return &estimationText_;
    case TextSharing::specification:
        return &specification;
    case TextSharing::none:
    case TextSharing::estimation:
        return nullptr;
    }
    return nullptr;
}

const vstring *Equation::forecastingEquation() const
{
    // Sharing can run through two steps: when both setters were given null, this follows the
    // estimation equation, which in turn hands back the specification itself.
    switch (forecastingSharing_) {
    case TextSharing::own:
        return &forecastingText_;
    case TextSharing::estimation:
        return estimationEquation();
    case TextSharing::none:
    case TextSharing::specification:
        return nullptr;
    }
    return nullptr;
}

void Equation::setEstimationEquation(const vstring *text)
{
    // Null records that the text equals the specification, which is then shared, not copied; a
    // later change to `specification` shows through.
    estimationSharing_ = text ? TextSharing::own : TextSharing::specification;
    estimationText_ = text ? *text : vstring();
}

void Equation::setForecastingEquation(const vstring *text)
{
    // Null makes the forecasting text follow the estimation text, whatever that is at the time of
    // asking.
    forecastingSharing_ = text ? TextSharing::own : TextSharing::estimation;
    forecastingText_ = text ? *text : vstring();
}

void Equation::clearDerivedEquations()
{
    // With both marked as none the two getters return null, so the equation counts as unparsed
    // until the setters run again.
    estimationSharing_ = TextSharing::none;
    forecastingSharing_ = TextSharing::none;
    estimationText_ = vstring();
    forecastingText_ = vstring();
}

void Equation::clear()
{
    dependentText.reset();
    coefficientNames.reset();
    coefficientLabels.reset();
    varianceLabels.reset();
    instruments.reset();
    varianceRegressors.reset();
    clearDerivedEquations();
    // Emptied in place: an assignment from an empty array would write each of the options from
    // a fresh empty text, at every estimation.
    specification.clear();
    sampleText.clear();
    for (vstring &option : options)
        option.clear();
    // Goes through `setMethod` so that the method code and the estimator type are reset as a pair.
    setMethod(methodLeastSquares);
    results_.reset();
}

int Equation::computeResiduals(std::unique_ptr<sample> &used, std::unique_ptr<series> &residuals,
                               std::unique_ptr<series> &dependent, int &mode)
{
    // The three outputs are emptied first, so a caller sees null for whatever a failure leaves
    // unmade. `mode` goes both ways: nonzero asks for standardized residuals, and after success it
    // is 1 or 0 from the engine's flag. The return value is the number of ARMA coefficients, 0
    // without any.
    used.reset();
    residuals.reset();
    dependent.reset();
    if (errorPending())
        return 0;
    std::unique_ptr<EqHandler> handler = makeHandler(true, false, 1);
    if (!handler)
        return 0;
    int armaTerms = 0;
    // Residuals are made by `EquationEngine`; another kind of handler, such as one from an
    // installed factory, ends in the error below.
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (!engine) {
        setErrorWithText(errNotAvailable, vstring("residuals of this estimator"), vstring());
    } else {
        bool standardized = mode != 0;
        if (engine->makeResiduals(used, residuals, dependent, standardized)) {
            mode = standardized ? 1 : 0;
            if (const ARMAstruct *terms = engine->arma())
                armaTerms = terms->coefficientCount();
            (void)used->describe(nullptr);
        }
    }
    // The coefficient elements get their values back with the engine.
    handler.reset();
    return armaTerms;
}

bool Equation::acceptEstimation(EstimationOutcome outcome)
{
    // A failed estimation leaves the earlier results and type in place.
    if (!outcome.results || errorPending())
        return false;
    // The results point back to their equation, so the owner is set at every change of hands, as
    // in `moveResultsTo`.
    outcome.results->setOwner(this);
    results_ = std::move(outcome.results);
    // The type is derived afresh from the method code. After `setDroppingCollinear` this turns the
    // dropping type back into ordinary least squares once the estimation is accepted.
    estimatorType_ = kindOfMethod(methodCode_);
    return true;
}

void Equation::setMethod(int methodCode)
{
    estimatorType_ = kindOfMethod(methodCode);
    methodCode_ = methodCode;
}

void Equation::setDroppingCollinear()
{
    // The order matters: `setMethod` writes the estimator type too and would undo the line below.
    // No method code maps to the dropping type, so this is set by hand.
    setMethod(methodLeastSquares);
    estimatorType_ = EstimatorKind::leastSquaresDropping;
}

bool Equation::isSpecificationComplete() const
{
    if (specification.trimmed().isEmpty() || sampleText.trimmed().isEmpty())
        return false;
    // Two-stage least squares and GMM cannot run without instruments. ARCH variance regressors are
    // optional and so are not asked for.
    if (estimatorType_ == EstimatorKind::twoStage || estimatorType_ == EstimatorKind::gmm)
        return instruments.has_value();
    return true;
}

bool Equation::hasParsedSpecification() const
{
    // Specification, coefficient names and both derived texts must all be there; `moveResultsTo`
    // and `clear` take the last three away together.
    return isSpecificationComplete() && coefficientNames && forecastingEquation() &&
           estimationEquation();
}

std::unique_ptr<EqHandler> Equation::makeHandler(bool prepareData, bool reparse,
                                                 int coefficientSaveMode, bool forEstimation)
{
    if (errorPending())
        return nullptr;
    if (!isSpecificationComplete()) {
        setErrorWithText(errIncompleteSpecification, nameText(), vstring());
        return nullptr;
    }
    std::unique_ptr<EqHandler> handler;
    // An installed factory replaces the engine completely. It is not told whether the handler is
    // meant for an estimation.
    if (standInFactory())
        handler = standInFactory()(*this, prepareData, reparse, coefficientSaveMode);
    else
        handler = std::make_unique<EquationEngine>(*this, prepareData, reparse,
                                                   coefficientSaveMode, forEstimation);
    if (!handler && !errorPending())
        setErrorWithText(errNoObject, vstring(), vstring("no estimation engine was made"));
    // A handler that was built but left an error pending is destroyed on return, so callers never
    // receive a half-prepared one.
    if (errorPending())
        return nullptr;
    return handler;
}

bool Equation::setSpecification(int method, const vstring &text,
                                std::span<const vstring> newOptions, const vstring *instrumentText,
                                const vstring *sample)
{
    if (errorPending())
        return false;
    // Everything is emptied before the arguments are read, so `text`, `newOptions` and the two
    // pointers must not refer to this equation's own members.
    clear();
    setMethod(method);
    specification = text.trimmed();
    if (instrumentText && !instrumentText->trimmed().isEmpty()) {
        // One argument serves two purposes, chosen by the estimator type; `setMethod` must
        // therefore have run already.
        if (estimatorType_ == EstimatorKind::arch)
            varianceRegressors = instrumentText->trimmed();
        else
            instruments = instrumentText->trimmed();
    }
    if (sample) {
        // Without a sample argument the workfile's current sample is taken as text, so later
        // changes of that sample do not affect the equation. With neither, the text stays empty
        // and `makeHandler` reports an incomplete specification.
        sampleText = *sample;
    } else if (const workfile *wf = currentWorkfile(); wf && wf->currentSample()) {
        sampleText = wf->currentSample()->text();
    }
    // Options beyond the equation's slots are left out, and slots without a new option stay empty
    // from `clear`.
    for (std::size_t slot = 0; slot < options.size() && slot < newOptions.size(); ++slot)
        options[slot] = newOptions[slot];
    // A list the equation parsed before over the same series (an estimation
    // repeated in a program's loop) is checked from its kept parse; the check
    // engine would take that parse and do nothing more, the results being
    // cleared.
    if (!standInFactory() && isSpecificationComplete() && EquationEngine::checkWithKeptParse(*this))
        return !errorPending();
    // This handler is made for its parse and checks alone, without preparing data, and is
    // destroyed at the end of the statement.
    const bool made = makeHandler(false, true, 1) != nullptr;
    return made && !errorPending();
}

bool Equation::setSpecificationAndEstimate(int method, const vstring &text,
                                           std::span<const vstring> newOptions,
                                           const vstring *instrumentText, const vstring *sample,
                                           series *residualTarget)
{
    if (!setSpecification(method, text, newOptions, instrumentText, sample))
        return false;
    return estimate(residualTarget, true);
}

bool Equation::respecifyAndEstimate(int method, const vstring &text,
                                    std::span<const vstring> newOptions,
                                    const vstring *instrumentText, const vstring *sample,
                                    series *residualTarget)
{
    if (errorPending())
        return false;
    // The whole old state is kept, estimated or not: specification, options
    // and method come back as well as results.
    const int view = currentView();
    // The old state moves into a temporary equation, which also becomes the owner of the old
    // results; on success it is deleted together with them.
    std::unique_ptr<Equation> saved(moveResultsTo(nullptr));
    const bool done = setSpecificationAndEstimate(method, text, newOptions, instrumentText, sample,
                                                  residualTarget);
    if (!done) {
        // The new estimation's error stays the one reported; the old state
        // comes back undisturbed by it.
        GlobalErrorHolder held;
        (void)saved->moveResultsTo(this);
        setCurrentView(view);
    }
    return done;
}

bool Equation::estimate(series *residualTarget, bool addToWorkfile)
{
    if (errorPending())
        return false;
    std::unique_ptr<coef_list> madeList;
    // The handler lives as long as this `if` statement. Its coefficient list has to be released
    // into `madeList` before that, and the handler is gone by the time `updateCoefficients` writes
    // the new estimates.
    if (std::unique_ptr<EqHandler> handler =
            makeHandler(true, false, addToWorkfile ? 0 : 1, true)) {
        (void)acceptEstimation(handler->estimate(residualTarget));
        madeList = handler->releaseCoefficientList();
    }
    workfile *wf = currentWorkfile();
    // An equation without a name is not marked. A named one is marked even when the estimation
    // failed.
    if (wf && name()[0] != '\0')
        markModified();
    if (errorPending())
        return false;
    // Reached after the error check, so a failed estimation neither becomes the default equation
    // nor touches the workfile's coefficients.
    if (addToWorkfile && wf) {
        wf->setDefaultEquation(this);
        std::unique_ptr<coef_list> list;
        std::unique_ptr<Vector> values;
        updateCoefficients(0, list, values, madeList.get());
    }
    return !errorPending();
}

void Equation::copySpecificationTo(Equation &target) const
{
    // Type and method are copied directly, not through `setMethod`, which would lose the
    // collinearity-dropping type. Name, results and derived texts are left to the callers.
    target.estimatorType_ = estimatorType_;
    target.methodCode_ = methodCode_;
    target.specification = specification;
    target.sampleText = sampleText;
    target.instruments = instruments;
    target.varianceRegressors = varianceRegressors;
    // Most slots are empty: those are emptied in place rather than written from an empty text.
    for (std::size_t slot = 0; slot < options.size(); ++slot) {
        if (options[slot].isEmpty())
            target.options[slot].clear();
        else
            target.options[slot] = options[slot];
    }
}

Equation *Equation::moveResultsTo(Equation *target)
{
    // A new equation is empty already; only a given target is cleared first.
    Equation *into = target ? target : new Equation();
    if (target)
        into->clear();
    copySpecificationTo(*into);
    into->estimationSharing_ = estimationSharing_;
    into->estimationText_ = std::move(estimationText_);
    into->forecastingSharing_ = forecastingSharing_;
    into->forecastingText_ = std::move(forecastingText_);
    clearDerivedEquations();
    into->dependentText = std::move(dependentText);
    into->coefficientNames = std::move(coefficientNames);
    into->coefficientLabels = std::move(coefficientLabels);
    into->varianceLabels = std::move(varianceLabels);
    // A moved-from optional still holds a value, so without these resets the source would go on
    // passing for one with coefficient names. The source keeps its specification, options and
    // method.
    dependentText.reset();
    coefficientNames.reset();
    coefficientLabels.reset();
    varianceLabels.reset();
    into->results_ = std::move(results_);
    if (into->results_)
        into->results_->setOwner(into);
    return into;
}

nobject *Equation::copy(const vstring &newName)
{
    if (errorPending())
        return nullptr;
    auto *made = new Equation();
    copySpecificationTo(*made);
    made->estimationSharing_ = estimationSharing_;
    made->estimationText_ = estimationText_;
    made->forecastingSharing_ = forecastingSharing_;
    made->forecastingText_ = forecastingText_;
    made->dependentText = dependentText;
    made->coefficientNames = coefficientNames;
    made->coefficientLabels = coefficientLabels;
    made->varianceLabels = varianceLabels;
    // The output view needs results, so a copy without estimates keeps the view of a new equation.
    if (results_) {
        made->results_ = results_->copyFor(made);
        made->setCurrentView(viewOutput);
    }
    return finishCopy(*this, made, newName);
}

vstring Equation::estimationCommandText() const
{
    // The distribution comes first and the non-empty options follow in slot order: method 36 with
    // the one option "M=500" gives "COUNT(D=N,M=500)". With nothing to list the parentheses are
    // left out too.
    vstring inner(distributionText(methodCode_));
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (!inner.isEmpty())
            inner += ",";
        inner += option;
    }
    vstring text(estimatorCommandWord(estimatorType_));
    if (!inner.isEmpty())
        text += "(" + inner + ")";
    return text;
}

void Equation::pruneOptions()
{
    // The kept options move forward in place, in their order; the slots after them are emptied.
    std::size_t next = 0;
    // `next` is the slot for the next kept option and never runs ahead of the one being read. With
    // "M=0", "" and "C=0.001" the first two are cleared and the third moves to slot 0.
    for (vstring &option : options) {
        if (option.isEmpty() || !isKeptOption(option)) {
            option.clear();
            continue;
        }
        // An option already in its place is skipped, because moving a text onto itself could lose
        // it.
        if (&options[next] != &option)
            options[next] = std::move(option);
        ++next;
    }
}

void Equation::setArchOrderOptions(std::span<vstring> typed, int method) const
{
    // 1. The two orders: typed positional integers, else the stored ones, else 1.
    int orders[2] = {1, 1};
    for (std::size_t slot = 0; slot < 2; ++slot) {
        if (slot < typed.size() && isIntegerText(typed[slot].trimmed())) {
            orders[slot] = toInt(typed[slot].trimmed().view());
            // Emptied so that the order is not gathered below as an ordinary option and written a
            // second time.
            typed[slot] = vstring();
        } else if (isIntegerText(options[slot].trimmed())) {
            orders[slot] = toInt(options[slot].trimmed().view());
        }
    }
    // 2-3. The method, and the other options in their order.
    const std::optional<EstimatorKind> type =
        method < 0 ? estimatorType_ : methodToEstimatorType(method);
    // Gathered as copies first, because the slots they come from are overwritten below.
    std::vector<vstring> gathered;
    for (const vstring &option : typed)
        if (!option.isEmpty())
            gathered.push_back(option);
    // 4. ARCH keeps orders other than 1 and 1 in the first two slots.
    std::size_t next = 0;
    // Typed "2", "", "M=500" over stored orders 1 and 1 becomes "2", "1", "M=500" for ARCH. For
    // another method the orders are dropped and "M=500" moves to the front. `typed` needs at least
    // two slots when the orders are written; options that no longer fit behind them are left out.
    if (type == EstimatorKind::arch && (orders[0] != 1 || orders[1] != 1)) {
        typed[next++] = vstring(std::to_string(orders[0]));
        typed[next++] = vstring(std::to_string(orders[1]));
    }
    for (const vstring &option : gathered)
        if (next < typed.size())
            typed[next++] = option;
    for (; next < typed.size(); ++next)
        typed[next] = vstring();
}

double Equation::statistic(int index, bool preferUnweighted) const
{
    // Without estimates this gives 0, not NA as `regressionStandardError` does, so callers that
    // must tell the two apart have to ask `hasEstimates` first.
    if (!results_)
        return 0.0;
    if (preferUnweighted && results_->unweightedStatistics)
        return results_->unweightedStatistics->value(index);
    return results_->statistics->value(index);
}

void Equation::updateCoefficients(int mode, std::unique_ptr<coef_list> &savedList,
                                  std::unique_ptr<Vector> &savedValues, coef_list *madeList)
{
    savedList.reset();
    savedValues.reset();
    if (!results_ || !coefficientNames || errorPending())
        return;
    std::unique_ptr<coef_list> owned;
    // Mode 0 writes the estimates for good and may use the list the engine released. Modes 1 and 2
    // write them for a time, and need a list of their own because it is handed to the caller for
    // `restoreCoefficients`.
    coef_list *list = mode == 0 ? madeList : nullptr;
    if (!list) {
        owned = std::make_unique<coef_list>(*coefficientNames);
        list = owned.get();
    }
    if (mode == 2 && !errorPending()) {
        // The rest of C up to C(99), for the auxiliary regressions of tests.
        const workfile *wf = currentWorkfile();
        const int available = wf && wf->coefs() ? wf->coefs()->length() : 0;
        // A C vector of 750 elements is taken up to 99, one of 40 up to 40; without a workfile or
        // its C the count is 0.
        list->addCoefficientRange(std::min(available, 99), 1);
    }
    if (errorPending())
        return;
    const int n = list->count();
    Vector values(n);
    list->getRow(values);
    // The copy must be taken between reading the current values and overwriting them, as it is
    // what `restoreCoefficients` writes back.
    if (mode == 1 || mode == 2)
        savedValues = std::make_unique<Vector>(values);
    const std::vector<double> &estimates = results_->values();
    // Elements beyond the estimates, such as those added by mode 2, keep their current values.
    for (int i = 0; i < n && i < static_cast<int>(estimates.size()); ++i)
        *values.elementAddress(0, i) = estimates[static_cast<std::size_t>(i)];
    list->setRow(values, mode == 0, nullptr);
    if (mode == 1 || mode == 2)
        savedList = std::move(owned);
    else
        redrawWorkfileWindow();
}

void Equation::restoreCoefficients(std::unique_ptr<coef_list> &savedList,
                                   std::unique_ptr<Vector> &savedValues)
{
    // Needs both parts of the pair from `updateCoefficients`; after an update that returned early
    // they are null and nothing is written. Both are released afterwards, so a second call does
    // nothing.
    if (savedList && savedValues)
        savedList->setRow(*savedValues, false, nullptr);
    savedList.reset();
    savedValues.reset();
}

Equation *asEquation(object *obj)
{
    // The cast runs after the type code matches, and null gives null, so callers may pass any
    // object pointer without testing it.
    return obj && obj->typeCode() == typeEquation ? dynamic_cast<Equation *>(obj) : nullptr;
}

void assignCoefficientsByNames(const vstring &names, const std::vector<double> &values)
{
    if (errorPending())
        return;
    coef_list list(names);
    if (errorPending()) {
        (void)dropRecoverableError();
        // Names that do not form a coefficient list make this a no-op instead of an error for the
        // caller.
        return;
    }
    Vector current(list.count());
    // The current values are read first so that coefficients without a new value are written back
    // unchanged; values beyond the list are ignored.
    list.getRow(current);
    for (int i = 0; i < list.count() && i < static_cast<int>(values.size()); ++i)
        *current.elementAddress(0, i) = values[static_cast<std::size_t>(i)];
    list.setRow(current, true, nullptr);
}

} // namespace zolvin
