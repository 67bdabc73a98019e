// system_estimation.cpp: the estimation of a system by LS, WLS, SUR, TSLS, WTSLS and 3SLS: options,
// starting values, header lines, the weighting-matrix and coefficient iteration, the equation
// statistics and the coefficient covariance.
#include "system/system_estimation.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/arma_struct.h"
#include "equation/estimation_options.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "model/equation_set/rpn_array.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/var_list.h"
#include "system/one_equation_builder.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_fiml.h"
#include "system/system_gmm.h"
#include "system/system_stack.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Iteration modes (`SystemSettings::iterationMode`).
constexpr int modeOneStep = 0;    // O
// One coefficient step for each weighting matrix, both repeated until they settle.
constexpr int modeIterate = 1;    // I
// Coefficients are iterated to convergence under each weighting matrix, and the matrices are
// renewed until the coefficients settle.
constexpr int modeSequential = 2; // S
// Coefficients are iterated in the first weighting round, then a single step follows under the new
// matrix.
constexpr int modeConsistent = 3; // C
// One weighting round only; the GMM weighting serves the covariance and leaves the coefficients
// alone.
constexpr int modeTwoStep = 4;    // E (GMM only)

// A coefficient's relative change is measured against this when it is smaller.
constexpr double changeFloor = 0.1;

// PARAM's coefficient vectors: the current workfile's coefficient objects.
class WorkfileCoefficientVectors final : public CoefficientVectors {
public:
    // Gives -1 for a name that is no coefficient object, with find having set the error, so a
    // missing vector differs from an empty one.
    int coefficientCount(const vstring &name) override
    {
        const BaseMatrix *vector = find(name);
        return vector ? vector->rowCount() : -1;
    }
    // The index counts from 1, as in C(1), while the storage counts from 0. An index outside the
    // vector is ignored without an error.
    void setCoefficient(const vstring &name, int index, double value) override
    {
        BaseMatrix *vector = find(name);
        if (!vector || index < 1 || index > vector->storedElementCount())
            return;
        vector->storage()[index - 1] = value;
        vector->markModified();
    }

private:
    // No workfile, no such object and an object that is not a matrix type all end in the same "not
    // defined" error, so callers need only test for null.
    static BaseMatrix *find(const vstring &name)
    {
        workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(name, 0, false) : nullptr;
        auto *vector = found ? dynamic_cast<BaseMatrix *>(found) : nullptr;
        if (!vector) {
            setErrorWithText(errNotDefined, name, vstring());
            return nullptr;
        }
        return vector;
    }
};

// A number best fit in 8 characters, leading blanks removed.
vstring shortNumber(double x)
{
    return formatNumberInField(x, -8.0f).trimmed();
}

// The text upper-cased outside double quotes.
std::string upperOutsideQuotes(std::string_view text)
{
    std::string out(text);
    // The quotes themselves toggle the state, so an unclosed quote protects the rest of the text:
    // a"b c becomes A"b c.
    bool quoted = false;
    for (char &c : out) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The GMM weighting options into the system's settings: the first option
// beginning with B and holding "=" gives the bandwidth (A Andrews, V variable
// Newey-West, an integer a fixed bandwidth, negative ones 0, any other value
// the Newey-West rule); W, Q and N in any option beginning with the letter.
void readGmmOptions(const vstring *options, System &system)
{
    for (int slot = 0; slot < systemOptionSlots; ++slot) {
        const std::string_view text = options[slot].view();
        const std::size_t equals = text.find('=');
        // The "=" is required because a plain "B" is a different option, the BHHH choice that
        // parseOptions tests for.
        if (text.empty() || (text[0] != 'B' && text[0] != 'b') || equals == std::string_view::npos)
            continue;
        std::string value = upperOutsideQuotes(text.substr(equals + 1));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        value.erase(0, value.find_first_not_of(' ') == std::string::npos
                           ? value.size()
                           : value.find_first_not_of(' '));
        if (value == "A") {
            system.bandwidthMethod = 1;
        } else if (value == "V") {
            system.bandwidthMethod = 2;
        } else {
            system.bandwidthMethod = 0;
            if (isInteger(value)) {
                // Text longer than 12 characters is not handed to stoll, which throws when a
                // number is out of range. It becomes -1 or 2^31 by its sign, and the clamp turns
                // these into 0 and 2^30. So "-5" gives 0, "4" gives 4 and "1234567890123" gives
                // 1073741824.
                const long long number =
                    value.size() > 12 ? (value[0] == '-' ? -1 : 1LL << 31) : std::stoll(value);
                system.fixedBandwidth =
                    static_cast<int>(std::clamp<long long>(number, 0, 1LL << 30));
            } else {
                system.fixedBandwidth = -1;
            }
        }
        // The first bandwidth option decides; later ones are not read.
        break;
    }
    // The three letters only switch a setting on. Where a letter is absent the value already in
    // the system stays as it is.
    if (hasOptionLetter('W', options))
        system.whiteCovariance = 1;
    if (hasOptionLetter('Q', options))
        system.quadraticKernel = 1;
    if (hasOptionLetter('N', options))
        system.prewhitening = 1;
}

// One estimation over a set-up handler: the state of the two loops.
class SystemIteration {
public:
    SystemIteration(System &system, SysHandler &handler, SystemEstimates &results)
        : system_(system), handler_(handler), results_(results), method_(system.method)
    {
    }

    bool run(std::span<const vstring> options);

private:
    bool parseOptions(std::span<const vstring> options);
    bool applyStartingValues();
    void setIterationLimits();
    void writeHeaderLines();
    void writeSettingsLines();
    bool prepareIteration();
    bool runPreIterations();
    bool iterate();
    double coefficientStep(int updated);
    bool refineGmmStep(std::span<const double> regressors, int m);
    bool finishTwoStepGmm();
    bool isGmm() const { return method_ == systemMethodGmmEstimation; }
    bool runFiml();
    bool refineLinearStep(std::span<const double> regressors, int m);
    bool applyRefinement(Vector &rhs, int m);
    double coefficientChange(double lastStep) const;
    void writeIterationLines(bool converged);
    bool finishResults();
    std::unique_ptr<coef_list> interleavedCoefficients();
    void computeEquationStatistics();
    void scaleCoefficientCovariance(const coef_list &order);

    bool isLeastSquares() const
    {
        // These two methods need no covariance between equations, so they iterate only on the
        // coefficients, and their coefficient covariance is scaled by residual variances at the
        // end.
        return method_ == systemMethodLeastSquares || method_ == systemMethodTsls;
    }
    // Regressors are projected on the instruments only for instrument methods, and not while
    // runPreIterations has switched projection off.
    bool projected() const { return handler_.usesInstruments() && projection_; }
    void status(const vstring &text) const { showStatusMessage(text, false); }

    System &system_;
    SysHandler &handler_;
    SystemEstimates &results_;
    std::unique_ptr<SystemStack> stack_;
    int method_ = 0;
    int mode_ = modeOneStep;
    double tolerance_ = 1e-8;
    int maxIterations_ = 500;
    int startIterations_ = 0;
    bool showSettings_ = false;
    bool hasStartingValues_ = false;
    int maxWeightIterations_ = 2;
    int minWeightIterations_ = 2;
    int maxCoefIterations_ = 1;
    // Finished weighting rounds. It is -1 during the pre-iterations, which keeps coefficientStep
    // from writing status lines.
    int weightIteration_ = 0;
    int coefIteration_ = 0;
    int totalCoefIterations_ = 0;
    bool arOn_ = false;      // the AR terms enter the residuals and the step
    bool projection_ = true; // instrument methods project the regressors
    // Square in the equations until GMM replaces it by the covariance of its moments;
    // finishResults turns it back into the residual covariance.
    TriangularMatrix covariance_{0};
    // Built and then factored in place by each coefficient step. After the step it holds the
    // Cholesky factor, which the refinement and the final inversion both use, so nothing may
    // rebuild it in between.
    TriangularMatrix moments_{0};
    std::vector<double> momentVector_;
    std::vector<double> saved_;                // coefficients at the start of the weight iteration
    std::span<const double> linearRegressors_; // a linear system's step regressors, made once
    std::unique_ptr<SystemGmm> gmm_;           // GMM: the moments and their weighting
    bool gmmForm_ = false;                     // GMM steps, from the second weight iteration on
    bool bhhh_ = false;                        // FIML by the line search
};

// Options come first because the iteration limits and header lines depend on them, and starting
// values must be in the coefficients before residuals are computed. FIML then takes its own road
// through runFiml; the other methods go through prepareIteration, the optional pre-iterations,
// iterate and finishResults.
bool SystemIteration::run(std::span<const vstring> options)
{
    if (errorPending())
        return false;
    if (!parseOptions(options) || !applyStartingValues())
        return false;
    setIterationLimits();
    writeHeaderLines();
    stack_ = std::make_unique<SystemStack>(handler_);
    if (method_ == systemMethodFiml) {
        const bool done = runFiml();
        showStatusText("", false);
        return done;
    }
    if (isGmm()) {
        gmm_ = std::make_unique<SystemGmm>(handler_, *stack_, gmmWeightingSettings(system_));
    }
    if (!prepareIteration())
        return false;
    weightIteration_ = 0;
    totalCoefIterations_ = 0;
    // Marks the pre-iterations; iterate sets the count back to 0.
    weightIteration_ = -1;
    if (startIterations_ > 0 && !runPreIterations())
        return false;
    if (!iterate())
        return false;
    const bool done = finishResults();
    showStatusText("", false);
    return done;
}

// The line search delivers the inverse matrix itself, so the weighting loop is not used. The
// residual covariance is computed afterwards at the final coefficients, and finishResults fills in
// the rest as for the other methods.
bool SystemIteration::runFiml()
{
    SystemFiml fiml(handler_, *stack_);
    if (!fiml.prepare())
        return false;
    writeSettingsLines();
    if (errorPending())
        return false;
    auto inverse = std::make_unique<TriangularMatrix>(stack_->coefficientCount());
    if (fiml.estimate(bhhh_, *inverse) < 0)
        return false;
    const double logL = fiml.logLikelihood();
    if (errorPending())
        return false;
    // The failure value is a marker used by the likelihood code and must not reach the results as
    // a number, so it is stored as NA.
    results_.logLikelihood = logL == fimlFailureValue ? naValue : logL;
    results_.coefficientCovariance = std::move(inverse);
    // prepareIteration is not run for FIML, so the matrix still has order 0 and needs its size
    // here.
    covariance_.resizeOrder(handler_.equationCount(), 0.0, false);
    if (!stack_->computeResidualCovariance(covariance_))
        return false;
    return finishResults();
}

bool SystemIteration::parseOptions(std::span<const vstring> given)
{
    // The option helpers take a bare pointer and scan the full set of slots, so the given options
    // are copied into an array of that size. Missing ones stay empty and extra ones are dropped.
    std::array<vstring, systemOptionSlots> options{};
    for (std::size_t i = 0; i < options.size() && i < given.size(); ++i)
        options[i] = given[i];
    EqOpTransfer record;
    record.parseCommonOptions(options.data());
    if (errorPending())
        return false;
    showSettings_ = record.showOptions != 0;
    const IterationLimits limits = currentIterationLimits();
    tolerance_ = limits.convergence;
    maxIterations_ = limits.maxIterations;
    const vstring start = getOptionValueOfLetter('L', options.data());
    if (!start.isEmpty()) {
        const long value = evaluateIntegerExpression(start);
        if (errorPending())
            return false;
        // Zero or a negative number leaves the pre-iterations off.
        if (value > 0)
            startIterations_ = static_cast<int>(value);
    }
    // When none of these words is given, the mode already stored in the system applies.
    const char *const words[] = {"I", "S", "C", "O", "E"};
    const int modes[] = {modeIterate, modeSequential, modeConsistent, modeOneStep, modeTwoStep};
    // Tested in this order, each word present overwriting the mode: I with S
    // gives S, I with C gives C.
    for (int w = 0; w < 5; ++w)
        if (hasOptionWord(words[w], options.data()))
            system_.iterationMode = modes[w];
    // Two-step estimation keeps the coefficients and takes only its standard errors from GMM, so
    // it has no meaning for another method. The test also catches a mode 4 left in the system from
    // earlier settings.
    if (system_.iterationMode == modeTwoStep && method_ != systemMethodGmmEstimation) {
        setErrorCode(errGmmOnlyIteration);
        return false;
    }
    mode_ = system_.iterationMode;
    bhhh_ = hasOptionWord("B", options.data());
    readGmmOptions(options.data(), system_);
    return true;
}

// Runs each PARAM line of the system's text as a statement that writes into the workfile's
// coefficient vectors. Lines are handled from top to bottom, so the last value given for a
// coefficient stays. Other lines are passed over.
bool SystemIteration::applyStartingValues()
{
    hasStartingValues_ = false;
    WorkfileCoefficientVectors vectors;
    std::string text;
    system_.copyTextTo(text);
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        // A line ends at whichever of CR and LF comes first. The pair CR LF therefore yields an
        // extra empty line, which the blank test below skips. The comparison also holds when no LF
        // is found, since npos is larger than any position.
        if (const std::size_t cr = rest.find('\r'); cr < end)
            end = cr;
        std::string line = upperOutsideQuotes(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const std::size_t wordEnd = line.find(' ', first);
        const std::string word = line.substr(first, wordEnd - first);
        if (word != "PARAM" && word != "@PARAM")
            continue;
        // A PARAM word with nothing after it is passed over and does not count as giving starting
        // values.
        if (wordEnd == std::string::npos ||
            line.find_first_not_of(' ', wordEnd) == std::string::npos)
            continue;
        vstring statement(line);
        if (!applyParamStatement(statement, vectors))
            return false;
        // This switches the pre-iterations off: values the user chose are not moved before the
        // main loop.
        hasStartingValues_ = true;
    }
    return !errorPending();
}

// Turns the mode into bounds for the two loops of iterate. With m = 100 the weighting and
// coefficient limits are 2 and 100 for modes O and C, 100 and 1 for I, 100 and 100 for S, and 1
// and 100 for E. The later tests overwrite the earlier ones, so their order matters.
void SystemIteration::setIterationLimits()
{
    const int m = maxIterations_;
    maxWeightIterations_ = 2;
    minWeightIterations_ = 2;
    maxCoefIterations_ = m;
    if (mode_ == modeTwoStep) {
        maxWeightIterations_ = minWeightIterations_ = 1;
    } else if (mode_ == modeIterate || mode_ == modeSequential) {
        maxWeightIterations_ = m;
    }
    // With a single coefficient step per round, the outer loop does the iterating and its limit
    // becomes the user's iteration limit.
    if (mode_ == modeIterate || isLeastSquares() || method_ == systemMethodFiml) {
        maxCoefIterations_ = 1;
        maxWeightIterations_ = m;
    }
    // Under fixed weights a linear system reaches its solution in one step. Least squares has no
    // weights to renew either, so one round is the whole estimation; this must come after the
    // block above, which had set the round limit to m.
    if (handler_.isLinear() && !handler_.hasAR()) {
        maxCoefIterations_ = 1;
        if (isLeastSquares())
            maxWeightIterations_ = minWeightIterations_ = 1;
    }
    // A user limit of 1 would otherwise fall below the minimum of 2 rounds, and a weighted method
    // needs the second round to use its estimated weights.
    maxWeightIterations_ = std::max(maxWeightIterations_, minWeightIterations_);
}

// Needs the limits from setIterationLimits, since "Iterative" is printed only when more than two
// weighting rounds are possible.
void SystemIteration::writeHeaderLines()
{
    vstring method("Estimation Method: ");
    if (maxWeightIterations_ > 2 && !isGmm() && method_ != systemMethodFiml)
        method += "Iterative ";
    method += system_.methodName();
    if (method_ == systemMethodFiml)
        method += bhhh_ ? " (BHHH)" : " (Marquardt)";
    handler_.addMessage(method, false);
    const sample &all = handler_.estimationSample();
    vstring description = handler_.sampleDescription(0);
    // Drops a leading label up to the first ": ", because this line supplies its own "Sample: ".
    const std::size_t colon = description.view().find(": ");
    if (colon != std::string_view::npos)
        description = vstring(description.view().substr(colon + 2));
    handler_.addMessage("Sample: " + description, false);
    handler_.addMessage("Included observations: " + formatInt(all.included()), false);
    int total = 0;
    for (int i = 0; i < handler_.equationCount(); ++i)
        total += handler_.equationSample(i).included();
    handler_.addMessage(vstring("Total system (") +
                            (handler_.isBalanced() ? "balanced" : "unbalanced") +
                            ") observations " + formatInt(total),
                        false);
    const int entries = handler_.stackedInstrumentCount();
    if (entries <= 0 || method_ == systemMethodFiml)
        return;
    vstring line("Stacked instruments:");
    const int n = handler_.equationCount();
    for (int e = 0; e < entries; ++e) {
        std::vector<vstring> members;
        for (int i = 0; i < n; ++i) {
            const series_list *list = handler_.stackedInstruments(i);
            // An equation with no list, or a shorter one, contributes an empty name, so the commas
            // still show which equation each name belongs to: (Z1,,Z3).
            members.push_back(list && e < list->count() ? list->getMemberText(e) : vstring());
        }
        // An instrument shared by all equations is shortened: Z1 in each of three equations prints
        // as (Z1,*), different ones as (Z1,Z2,Z3). A system of one equation never takes the short
        // form.
        bool same = n >= 2;
        for (int i = 1; i < n && same; ++i)
            same = members[static_cast<std::size_t>(i)] == members[0];
        line += " (";
        if (same) {
            line += members[0] + ",*";
        } else {
            for (int i = 0; i < n; ++i)
                line += (i > 0 ? "," : "") + members[static_cast<std::size_t>(i)];
        }
        line += ")";
    }
    handler_.addMessage(line, false);
}

// Written just before the main iteration starts, so the initial values are those the loop begins
// with, after any pre-iterations and the first AR regression step, not necessarily those the user
// gave.
void SystemIteration::writeSettingsLines()
{
    if (!showSettings_ || !stack_->analyzeDerivatives())
        return;
    const vstring speed(stack_->fastDerivatives() ? "fast " : "accurate ");
    vstring derivatives;
    if (!stack_->analyticAllowed())
        derivatives = speed + "numeric";
    else if (stack_->derivativesIncomplete())
        derivatives = speed + "mixed";
    else
        derivatives = vstring("analytic");
    if (handler_.isLinear())
        derivatives += " (linear)";
    handler_.addMessage(
        "Estimation settings: tol=" + shortNumber(tolerance_) + ", derivs=" + derivatives, false);
    const coef_list &list = *handler_.coefficients();
    Vector values(list.count());
    list.getRow(values);
    vstring line("Initial Values: ");
    for (int c = 0; c < list.count(); ++c) {
        if (c > 0)
            line += ", ";
        line += list.getMemberText(c) + "=" + shortNumber(*values.elementAddress(0, c));
    }
    handler_.addMessage(line, true);
}

// Brings residuals, weights and coefficients into the state iterate expects. For a system with AR
// terms it first takes one step on the regression coefficients alone, with the AR terms out of the
// residuals, and then switches the terms on.
bool SystemIteration::prepareIteration()
{
    if (!stack_->analyzeDerivatives())
        return false;
    arOn_ = false;
    if (!stack_->computeResiduals(false))
        return false;
    covariance_.resizeOrder(handler_.equationCount(), 0.0, false);
    // The covariance starts as the identity, so the equations begin with equal weight and no
    // correlation.
    for (int i = 0; i < handler_.equationCount(); ++i)
        *covariance_.elementAddress(i, i) = 1.0;
    if (!handler_.hasAR()) {
        arOn_ = true;
        return !errorPending();
    }
    // The regression coefficients first, the AR coefficients at their starting values.
    weightIteration_ = 0;
    coefIteration_ = 0;
    if (!stack_->makeWeightingMatrix(0, nullptr))
        return false;
    (void)coefficientStep(handler_.structuralCoefficientCount());
    // The step's return value was dropped; a failure shows only as a pending error.
    if (errorPending())
        return false;
    arOn_ = true;
    // The residuals at hand were computed without the AR terms, so they have to be made again
    // before the next step uses them.
    return stack_->computeResiduals(true);
}

// Moves the starting values by a given number of steps with the initial weights and without
// instrument projection. A linear system without AR terms returns at once, which also keeps
// unprojected regressors out of linearRegressors_.
bool SystemIteration::runPreIterations()
{
    if (isLeastSquares() || hasStartingValues_ || (handler_.isLinear() && !handler_.hasAR()))
        return true;
    const bool projection = projection_;
    projection_ = false;
    if (!stack_->makeWeightingMatrix(0, nullptr))
        return false;
    for (int step = 0; step < startIterations_ && !errorPending(); ++step)
        (void)coefficientStep(stack_->coefficientCount());
    projection_ = projection;
    return !errorPending();
}

// The outer loop renews the weighting matrix, the inner one steps the coefficients under it. After
// the loops the factor left by the last step is inverted into the coefficient covariance; scaling
// and reordering are left to finishResults.
bool SystemIteration::iterate()
{
    writeSettingsLines();
    if (errorPending())
        return false;
    const int k = stack_->coefficientCount();
    totalCoefIterations_ = 0;
    weightIteration_ = 0;
    double change = 1.0;
    // The rounds go on until the limit, or until the minimum is reached and the coefficients have
    // settled. With limits 2 and 100 a change of 0 after the first round still leads to a second,
    // because only then do the estimated weights come in.
    while (weightIteration_ < maxWeightIterations_ &&
           !(weightIteration_ >= minWeightIterations_ && change <= tolerance_) && !errorPending()) {
        const coef_list &list = *handler_.coefficients();
        Vector values(k);
        list.getRow(values);
        // The coefficients at the start of the round, against which coefficientChange measures the
        // round as a whole.
        saved_.assign(values.storage(), values.storage() + k);
        if (gmmForm_ ? !gmm_->makeWeighting(covariance_)
                     : !stack_->makeWeightingMatrix(weightIteration_, &covariance_))
            break;
        coefIteration_ = 0;
        // Any value above the tolerance lets the first step run.
        double step = 1.0;
        while (coefIteration_ < maxCoefIterations_) {
            if (step <= tolerance_ || pumpAndCheckBreak() != 0)
                break;
            step = coefficientStep(k);
            if (errorPending())
                break;
        }
        if (errorPending())
            break;
        // GMM weights its next step by the long-run covariance of the moments.
        if (isGmm() ? !gmm_->updateWeighting(covariance_)
                    : !stack_->computeResidualCovariance(covariance_))
            break;
        ++weightIteration_;
        change = coefficientChange(step);
        // The first round has run to convergence; the one that follows takes a single step.
        if (mode_ == modeConsistent)
            maxCoefIterations_ = 1;
        if (isGmm()) {
            gmmForm_ = true;
            // The first round may have kept projected regressors, while the GMM form takes the
            // derivatives unprojected, so the kept ones must go.
            linearRegressors_ = {};
        }
    }
    if (errorPending())
        return false;
    if (isGmm() && mode_ == modeTwoStep && !finishTwoStepGmm())
        return false;
    // moments_ still holds the Cholesky factor from the last coefficient step, so no new matrix is
    // built for the covariance.
    auto inverse = std::make_unique<TriangularMatrix>(k);
    moments_.invertFromCholesky(*inverse, 0);
    if (errorPending())
        return false;
    results_.coefficientCovariance = std::move(inverse);
    if (isGmm()) {
        // At the final coefficients with the last step's weighting.
        results_.jStatistic = gmm_->criterion();
        results_.bandwidth = gmm_->bandwidth();
    }
    writeIterationLines(change < tolerance_);
    return !errorPending();
}

// One Gauss-Newton step on the first `updated` coefficients: picks the regressors, builds and
// factors the moment matrix, solves for the changes, stores the new coefficients and brings the
// residuals up to date. Returns the largest relative change, or naValue when it fails.
double SystemIteration::coefficientStep(int updated)
{
    std::span<const double> regressors;
    const bool linear = handler_.isLinear() && !handler_.hasAR();
    if (gmmForm_) {
        // The GMM form takes the derivatives themselves and the instruments directly.
        regressors = stack_->stepRegressors(false);
    } else if (linear && !linearRegressors_.empty()) {
        // A linear system's regressors (projected or not) do not move.
        regressors = linearRegressors_;
    } else if (arOn_) {
        regressors = stack_->stepRegressors(projected());
    } else if (stack_->computeDerivatives()) {
        if (projected())
            regressors = stack_->projectDerivatives() ? stack_->projectedRegressors()
                                                      : std::span<const double>();
        else
            regressors = stack_->derivatives();
    }
    if (regressors.empty() || errorPending()) {
        // An empty span without an error would go unnoticed, as callers test errorPending and not
        // the returned value.
        if (!errorPending())
            setErrorCode(errInternal);
        return naValue;
    }
    if (linear && linearRegressors_.empty() && !gmmForm_)
        linearRegressors_ = regressors; // the stack keeps them until it computes them again
    if (gmmForm_ ? !gmm_->buildMomentMatrices(regressors, updated, moments_, momentVector_)
                 : !stack_->buildMomentMatrices(regressors, updated, moments_, momentVector_))
        return naValue;
    // The factoring reports success as -1; any other result ends the step.
    if (moments_.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
        return naValue;
    Vector rhs(updated);
    Vector solution(updated);
    for (int c = 0; c < updated; ++c)
        *rhs.elementAddress(0, c) = momentVector_[static_cast<std::size_t>(c)];
    moments_.solveCholesky(solution, &rhs);
    if (errorPending())
        return naValue;
    const coef_list &list = *handler_.coefficients();
    Vector values(list.count());
    list.getRow(values);
    double largest = 0.0;
    for (int c = 0; c < updated; ++c) {
        double &b = *values.elementAddress(0, c);
        const double delta = *solution.elementAddress(0, c);
        // The change is relative to the new iteration's starting coefficient, with a floor of 0.1
        // so that values near zero do not block convergence. A change of 0.001 on 0.02 counts as
        // 0.001 / 0.1 = 0.01, on 2.0 as 0.0005.
        largest = std::max(largest, std::fabs(delta) / std::max(std::fabs(b), changeFloor));
        b += delta;
    }
    // The coefficient list writes the values through to the coefficient objects, and the residuals
    // must follow at once. The GMM moment series are built from these residuals, so they come
    // last.
    const_cast<coef_list &>(list).setRow(values, false, nullptr);
    if (!stack_->computeResiduals(arOn_))
        return naValue;
    if (isGmm() && !gmm_->computeMomentSeries())
        return naValue;
    // A linear step is refined once: X'We (GMM: G W q) at the new
    // coefficients, solved with the same factor (the regressors do not move).
    if (linear &&
        !(gmmForm_ ? refineGmmStep(regressors, updated) : refineLinearStep(regressors, updated)))
        return naValue;
    // The refinement belongs to the step and is not counted as an iteration of its own.
    ++coefIteration_;
    ++totalCoefIterations_;
    if (weightIteration_ >= 0) {
        if (maxCoefIterations_ < 2)
            status("Iteration " + formatInt(weightIteration_ + 1));
        else if (weightIteration_ == 0)
            status("Identity Weighting Matrix -- Coef Iteration " + formatInt(coefIteration_));
        else
            status("Weighting Matrix:" + formatInt(weightIteration_) + " -- Coef Iteration " +
                   formatInt(coefIteration_));
    }
    return largest;
}

// Solves once more for what rounding left over. At the exact solution of a linear system X'We is
// zero, so whatever remains at the new coefficients is a small correction. It is summed in long
// double, because the terms nearly cancel.
bool SystemIteration::refineLinearStep(std::span<const double> regressors, int m)
{
    const int n = stack_->equationCount();
    const int length = stack_->observationCount();
    const auto stacked = static_cast<std::size_t>(n) * length;
    const std::span<const double> w = stack_->weighting();
    const std::span<const double> e = stack_->residuals();
    // We_t at each position, then X'(We) column by column.
    std::vector<long double> weighted(stacked, 0.0L);
    for (int j = 0; j < n; ++j) {
        long double *target = &weighted[static_cast<std::size_t>(j) * length];
        // Four positions side by side, each summed over the equations in order.
        int k = 0;
        // With a length of 10 this loop handles positions 0 to 7 and the one after it 8 and 9.
        // Both add the equations in the same order, so a position's sum does not depend on which
        // loop it falls in.
        for (; k + 4 <= length; k += 4) {
            long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
            for (int i = 0; i < n; ++i) {
                const long double wij = w[static_cast<std::size_t>(i) * n + j];
                const double *ei = &e[static_cast<std::size_t>(i) * length + k];
                s0 += wij * ei[0];
                s1 += wij * ei[1];
                s2 += wij * ei[2];
                s3 += wij * ei[3];
            }
            target[k] = s0;
            target[k + 1] = s1;
            target[k + 2] = s2;
            target[k + 3] = s3;
        }
        for (; k < length; ++k) {
            long double sum = 0.0L;
            for (int i = 0; i < n; ++i)
                sum += static_cast<long double>(w[static_cast<std::size_t>(i) * n + j]) *
                       e[static_cast<std::size_t>(i) * length + k];
            target[k] = sum;
        }
    }
    // Only the blocks of the columns that may hold values enter. Each
    // column's sum runs over its blocks and their positions in order; the
    // columns of one block go four at a time.
    const std::vector<char> support = stack_->blockSupport(regressors, m);
    // One running sum per coefficient, carried from equation to equation.
    std::vector<long double> sums(static_cast<std::size_t>(m), 0.0L);
    std::vector<int> columns;
    for (int i = 0; i < n; ++i) {
        columns.clear();
        for (int c = 0; c < m; ++c)
            if (support[static_cast<std::size_t>(c) * n + i] != 0)
                columns.push_back(c);
        const std::size_t from = static_cast<std::size_t>(i) * length;
        const long double *we = weighted.data() + from;
        // Start of equation i's block in a regressor column. With 2 equations of 100 positions,
        // column 3 has its block for equation 1 at 3 * 200 + 100 = 700.
        const auto x = [&](std::size_t q) {
            return regressors.data() + static_cast<std::size_t>(columns[q]) * stacked + from;
        };
        std::size_t q = 0;
        for (; q + 4 <= columns.size(); q += 4) {
            const double *x0 = x(q);
            const double *x1 = x(q + 1);
            const double *x2 = x(q + 2);
            const double *x3 = x(q + 3);
            // The sums continue from the earlier equations' blocks and are not started again at
            // zero.
            long double s0 = sums[static_cast<std::size_t>(columns[q])];
            long double s1 = sums[static_cast<std::size_t>(columns[q + 1])];
            long double s2 = sums[static_cast<std::size_t>(columns[q + 2])];
            long double s3 = sums[static_cast<std::size_t>(columns[q + 3])];
            for (int k = 0; k < length; ++k) {
                const long double v = we[k];
                s0 += x0[k] * v;
                s1 += x1[k] * v;
                s2 += x2[k] * v;
                s3 += x3[k] * v;
            }
            sums[static_cast<std::size_t>(columns[q])] = s0;
            sums[static_cast<std::size_t>(columns[q + 1])] = s1;
            sums[static_cast<std::size_t>(columns[q + 2])] = s2;
            sums[static_cast<std::size_t>(columns[q + 3])] = s3;
        }
        // The zero to three columns left after the groups of four.
        for (; q < columns.size(); ++q) {
            const double *x0 = x(q);
            long double sum = sums[static_cast<std::size_t>(columns[q])];
            for (int k = 0; k < length; ++k)
                sum += x0[k] * we[k];
            sums[static_cast<std::size_t>(columns[q])] = sum;
        }
    }
    // The rounding to double happens only here, after the cancelling sums are complete.
    Vector rhs(m);
    for (int c = 0; c < m; ++c)
        *rhs.elementAddress(0, c) = static_cast<double>(sums[static_cast<std::size_t>(c)]);
    if (pumpAndCheckBreak() != 0)
        return false;
    return applyRefinement(rhs, m);
}

// Solves with the factor already in moments_, adds the correction to the coefficients and renews
// the residuals, and for GMM the moment series. The caller must not have changed moments_ since
// the step was solved.
bool SystemIteration::applyRefinement(Vector &rhs, int m)
{
    Vector solution(m);
    moments_.solveCholesky(solution, &rhs);
    if (errorPending())
        return false;
    const coef_list &list = *handler_.coefficients();
    Vector values(list.count());
    list.getRow(values);
    for (int c = 0; c < m; ++c)
        *values.elementAddress(0, c) += *solution.elementAddress(0, c);
    const_cast<coef_list &>(list).setRow(values, false, nullptr);
    if (!stack_->computeResiduals(arOn_))
        return false;
    return !isGmm() || gmm_->computeMomentSeries();
}

// The GMM counterpart of refineLinearStep. The matrix is built again only to obtain its right-hand
// side; it goes into a scratch matrix so that the factor in moments_ survives for the solve and
// for the final inversion.
bool SystemIteration::refineGmmStep(std::span<const double> regressors, int m)
{
    TriangularMatrix scratch(0);
    std::vector<double> vector;
    if (!gmm_->buildMomentMatrices(regressors, m, scratch, vector))
        return false;
    Vector rhs(m);
    for (int c = 0; c < m; ++c)
        *rhs.elementAddress(0, c) = vector[static_cast<std::size_t>(c)];
    return applyRefinement(rhs, m);
}

bool SystemIteration::finishTwoStepGmm()
{
    // One GMM step at the two-stage coefficients gives the covariance; the
    // coefficients stay the two-stage ones.
    weightIteration_ = totalCoefIterations_;
    if (!gmm_->makeWeighting(covariance_))
        return false;
    // The step below moves the coefficients although only its moment matrix is wanted, so the
    // two-stage values are kept to be put back.
    const coef_list &list = *handler_.coefficients();
    Vector kept(list.count());
    list.getRow(kept);
    gmmForm_ = true;
    (void)coefficientStep(stack_->coefficientCount());
    if (errorPending())
        return false;
    // Residuals and moments are recomputed at the restored coefficients, because iterate takes the
    // J-statistic from them next. The factor in moments_ stays that of the GMM step.
    const_cast<coef_list &>(list).setRow(kept, false, nullptr);
    return stack_->computeResiduals(arOn_) && gmm_->computeMomentSeries();
}

// Gives the change that iterate compares with the tolerance. It is normally the distance from the
// coefficients saved at the start of the round; in two-step mode, and in modes O and C once the
// round limit is reached, it is the size of the last coefficient step.
double SystemIteration::coefficientChange(double lastStep) const
{
    if (saved_.empty() || mode_ == modeTwoStep ||
        (weightIteration_ >= maxWeightIterations_ && mode_ != modeIterate &&
         mode_ != modeSequential))
        return lastStep;
    const coef_list &list = *handler_.coefficients();
    const int k = list.count();
    Vector values(k);
    list.getRow(values);
    double largest = 0.0;
    for (int c = 0; c < k && c < static_cast<int>(saved_.size()); ++c) {
        const double b = *values.elementAddress(0, c);
        // Same measure as in coefficientStep: from 2.0 to 2.1 the change is 0.1 / 2.1, about
        // 0.048.
        largest = std::max(largest, std::fabs(saved_[static_cast<std::size_t>(c)] - b) /
                                        std::max(std::fabs(b), changeFloor));
    }
    return largest;
}

// The description lines name the scheme that was used, and the convergence line gives the counts.
// The scheme is left out for least squares, which has no estimated weighting matrix.
void SystemIteration::writeIterationLines(bool converged)
{
    const bool linear = handler_.isLinear() && !handler_.hasAR();
    if (isGmm())
        handler_.addMessage(gmm_->descriptionLine(), false);
    if (mode_ == modeTwoStep) {
        handler_.addMessage(vstring("2SLS coefficient estimates with GMM standard errors"), false);
    } else if (!isLeastSquares()) {
        switch (mode_) {
        case modeIterate:
            handler_.addMessage(vstring("Simultaneous weighting matrix & coefficient iteration"),
                                false);
            break;
        case modeSequential:
            handler_.addMessage(vstring("Sequential weighting matrix & coefficient iteration"),
                                false);
            break;
        case modeConsistent:
            handler_.addMessage(
                vstring(linear ? "Linear estimation after one-step weighting matrix"
                               : "One-step final coefficients from consistent one-step weighting "
                                 "matrix"),
                false);
            break;
        default:
            handler_.addMessage(vstring(linear ? "Linear estimation after one-step weighting matrix"
                                               : "Iterate coefficients after one-step weighting "
                                                 "matrix"),
                                false);
            break;
        }
    }
    // With at most two rounds and two steps nothing was iterated to convergence, so there is
    // nothing to report.
    if (maxWeightIterations_ <= 2 && totalCoefIterations_ <= 2)
        return;
    vstring line = vstring("Convergence ") + (converged ? "" : "not ") + "achieved after";
    // In two-step mode finishTwoStepGmm has replaced this count by the number of coefficient
    // steps, taken before its extra covariance step.
    const int w = weightIteration_;
    if (!isLeastSquares() && mode_ != modeTwoStep) {
        // The first round uses the initial weights and is not counted as a weighting matrix: two
        // rounds print "1 weight matrix", three print "2 weight matrices".
        line += ": " + formatInt(w - 1) + (w < 3 ? " weight matrix, " : " weight matrices, ") +
                formatInt(totalCoefIterations_) + " total coef iteration" +
                (totalCoefIterations_ > 1 ? "s" : "");
    } else {
        line += " " + formatInt(w) + " iteration" + (w > 1 ? "s" : "");
    }
    handler_.addMessage(line, false);
}

// The coefficients with each equation's AR coefficients after its own.
std::unique_ptr<coef_list> SystemIteration::interleavedCoefficients()
{
    return system_.equations().collectCoefficients(armaCoefficientsInterleaved);
}

// Collects the results in a fixed order: coefficients first, then the equation statistics, then
// the scaling of the covariance, which reads those statistics. The estimated text and the time are
// stored only if no error is pending by then.
bool SystemIteration::finishResults()
{
    const coef_list &current = *handler_.coefficients();
    std::unique_ptr<coef_list> reordered;
    // The handler lists the regression coefficients of all equations before the AR ones, while the
    // results keep each equation's together. If C(3) and C(4) are the AR terms of two equations,
    // C(1), C(2), C(3), C(4) becomes C(1), C(3), C(2), C(4) and `from` holds 0, 2, 1, 3.
    if (handler_.hasAR()) {
        reordered = interleavedCoefficients();
        if (!reordered)
            return false;
        const int k = current.count();
        std::vector<int> from(static_cast<std::size_t>(k), -1);
        for (int a = 0; a < k; ++a) {
            const vstring name = reordered->getMemberText(a);
            for (int b = 0; b < k; ++b)
                if (current.getMemberText(b) == name)
                    from[static_cast<std::size_t>(a)] = b;
            // Both lists must hold the same names; a name found in only one would leave a row of
            // the covariance without a source.
            if (from[static_cast<std::size_t>(a)] < 0) {
                setErrorWithText(errInternal, name, vstring(" left the coefficient list"));
                return false;
            }
        }
        // Only the lower triangle is filled. The mapped pair may lie in the upper one, as (2, 1)
        // maps to (1, 2) in the example above, so this relies on elementAddress taking the indices
        // in either order.
        auto moved = std::make_unique<TriangularMatrix>(k);
        for (int a = 0; a < k; ++a)
            for (int b = 0; b <= a; ++b)
                *moved->elementAddress(a, b) = *results_.coefficientCovariance->elementAddress(
                    from[static_cast<std::size_t>(a)], from[static_cast<std::size_t>(b)]);
        results_.coefficientCovariance = std::move(moved);
    }
    const coef_list &order = reordered ? *reordered : current;
    results_.coefficientNames = command(order.getNamesText(true, false));
    auto values = std::make_unique<Vector>(order.count());
    order.getRow(*values);
    results_.coefficientValues = std::move(values);
    results_.coefficientCount = order.count();
    computeEquationStatistics();
    scaleCoefficientCovariance(order);
    if (isGmm()) {
        // Omega gives way to the residual covariance at the estimates.
        covariance_.resizeOrder(handler_.equationCount(), 0.0, false);
        (void)stack_->computeResidualCovariance(covariance_);
    }
    results_.residualCovariance = std::make_unique<TriangularMatrix>(covariance_);
    if (errorPending())
        return false;
    // The estimated equations with their instruments, for the output table.
    auto text = std::make_unique<TextObject>(256);
    for (int i = 0; i < handler_.equationCount(); ++i) {
        vstring line = handler_.equation(i).text();
        // System::endogenousGroup cuts these lines at " @ " again, so the separator has to stay
        // the same in both places.
        if (handler_.usesInstruments() && !handler_.instrumentText(i).isEmpty())
            line += " @ " + handler_.instrumentText(i).trimmed();
        text->appendLine(line);
    }
    system_.storedEstimatedText = std::move(text);
    results_.estimationTime = platform::programClock().wallSeconds();
    // The steps wrote the coefficients without marking them; the owning objects learn of the
    // change here, once the estimation has succeeded.
    const_cast<coef_list &>(current).markMembersModified();
    return !errorPending();
}

// Computes the statistics of each equation from the final residuals over that equation's own rows,
// and the observation totals that the covariance scaling needs.
void SystemIteration::computeEquationStatistics()
{
    const int n = handler_.equationCount();
    const int rows = systemStatisticRows;
    auto statistics = std::make_unique<Matrix>(n, rows);
    // Everything starts as NA, so a statistic that is undefined for an equation, or not computed
    // here, shows as missing and not as zero.
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < rows; ++r)
            *statistics->elementAddress(i, r) = naValue;
    const std::span<const int> positions = stack_->positions();
    const std::span<const double> e = stack_->residuals();
    const int length = stack_->observationCount();
    const workfile *wf = currentWorkfile();
    int total = 0;
    for (int i = 0; i < n; ++i) {
        RPNequation &eq = handler_.equation(i);
        const var_list *list = eq.seriesList();
        // An equation whose first list member is the workfile's zero series has no dependent
        // variable; its mean, deviation and R-squared rows stay NA.
        const bool hasDependent =
            list && list->count() > 0 && !(wf && list->getMember(0) == wf->zeroSeries());
        const var_list::MemberColumn dependent =
            hasDependent ? list->memberColumn(0) : var_list::MemberColumn();
        long double ssr = 0.0L, differences = 0.0L, sumY = 0.0L, sumY2 = 0.0L;
        int observations = 0, pairs = 0;
        double previous = 0.0;
        // With -2 the first observation never passes for a successor: even t = 0 would need a
        // previous value of -1.
        int previousObs = -2;
        for (const int k : stack_->equationRows(i)) {
            const int t = positions[static_cast<std::size_t>(k)];
            const double r = e[static_cast<std::size_t>(i) * length + k];
            ssr += static_cast<long double>(r) * r;
            // Only neighbouring observations form a difference, so a gap in the sample does not
            // enter the Durbin-Watson sum.
            if (previousObs == t - 1) {
                differences += static_cast<long double>(r - previous) * (r - previous);
                ++pairs;
            }
            previous = r;
            previousObs = t;
            ++observations;
            if (hasDependent) {
                const double *at = dependent.at(t);
                const double y = at ? *at : naValue;
                sumY += y;
                sumY2 += static_cast<long double>(y) * y;
            }
        }
        const auto *terms = dynamic_cast<const ARMAstruct *>(eq.armaTerms());
        const int arCount = terms ? terms->arCount() : 0;
        const int ki = eq.coefficientList() ? eq.coefficientList()->count() : 0;
        // The AR coefficients are not in the equation's coefficient list and are subtracted
        // separately.
        const int df = observations - ki - arCount;
        const double squares = static_cast<double>(ssr);
        auto put = [&](int row, double value) { *statistics->elementAddress(i, row) = value; };
        put(systemRowSsr, squares);
        put(systemRowObservations, observations);
        put(systemRowCoefficients, ki);
        // Without gaps pairs is observations - 1, so the factor cancels and the usual ratio is
        // left. Ten observations with one gap give 8 pairs and scale the ratio by 10 / 9. Zero
        // sums leave the row NA.
        if (differences != 0.0L && ssr != 0.0L)
            put(systemRowDurbinWatson,
                static_cast<double>(observations * differences / ((1 + pairs) * ssr)));
        if (hasDependent) {
            const double mean = observations > 0 ? static_cast<double>(sumY / observations) : 0.0;
            if (observations > 0)
                put(systemRowMeanDependent, mean);
            // Sum of squares around the mean: for 1, 2, 3 it is 14 - 6 * (6 / 3) = 2, which gives
            // a standard deviation of 1.
            const double tss = static_cast<double>(sumY2 - sumY * (sumY / observations));
            // A constant dependent variable has no variation to explain, and the division by tss
            // would fail, so these rows stay NA.
            if (observations > 1 && tss > 0.0) {
                put(systemRowSdDependent, std::sqrt(tss / (observations - 1)));
                put(systemRowRSquared, 1.0 - squares / tss);
                if (df > 0)
                    put(systemRowAdjustedRSquared,
                        1.0 - (squares / df) / (tss / (observations - 1)));
            }
        }
        if (df > 0 && observations > 1)
            put(systemRowStandardError, std::sqrt(squares / df));
        total += observations;
    }
    results_.equationStatistics = std::move(statistics);
    results_.totalObservations = total;
    results_.sampleObservations = handler_.estimationSample().included();
    results_.balanced = handler_.isBalanced() ? 1 : 0;
}

// Least squares steps use weights that carry no residual variance, so the inverted moment matrix
// still has to be multiplied by one. The other methods return at once and keep the matrix as
// iterate left it.
void SystemIteration::scaleCoefficientCovariance(const coef_list &order)
{
    if (!isLeastSquares() || !results_.coefficientCovariance)
        return;
    TriangularMatrix &v = *results_.coefficientCovariance;
    const int k = v.order();
    const Matrix &statistics = *results_.equationStatistics;
    // With coefficients shared between equations the matrix does not fall into blocks, so one
    // pooled variance serves all: sums of 10 and 20 over 200 observations and 5 coefficients give
    // 30 / 195, about 0.154.
    if (handler_.hasCrossEquationCoefficients()) {
        double ssr = 0.0;
        for (int i = 0; i < handler_.equationCount(); ++i)
            ssr += *statistics.elementAddress(i, systemRowSsr);
        const double s2 = ssr / (results_.totalObservations - k);
        for (int a = 0; a < k; ++a)
            for (int b = 0; b <= a; ++b)
                *v.elementAddress(a, b) *= s2;
        return;
    }
    // Consecutive blocks: each equation's own coefficients, then its AR ones.
    std::vector<int> block(static_cast<std::size_t>(k), 0);
    int at = 0;
    for (int i = 0; i < handler_.equationCount() && at < k; ++i) {
        const RPNequation &eq = handler_.equation(i);
        const auto *terms = dynamic_cast<const ARMAstruct *>(eq.armaTerms());
        const int size = (eq.coefficientList() ? eq.coefficientList()->count() : 0) +
                         (terms ? terms->arCount() : 0);
        // Equations with 3 and 2 coefficients give the block numbers 0, 0, 0, 1, 1. This works
        // only because finishResults has already put each equation's AR coefficients next to its
        // own.
        for (int c = 0; c < size && at < k; ++c)
            block[static_cast<std::size_t>(at++)] = i;
    }
    (void)order;
    for (int a = 0; a < k; ++a)
        for (int b = 0; b <= a; ++b) {
            double &element = *v.elementAddress(a, b);
            const int i = block[static_cast<std::size_t>(a)];
            // Equations estimated separately get no covariance between their coefficients, so
            // anything outside the blocks is set to exact zero.
            if (i != block[static_cast<std::size_t>(b)]) {
                element = 0.0;
                continue;
            }
            const double s = *statistics.elementAddress(i, systemRowStandardError);
            element *= s * s;
        }
}

} // namespace

// The state of the loops lives in an object made for this one call, so nothing carries over to the
// next estimation. The status line is cleared on failure too, and an error left pending turns a
// finished run into a failed one.
bool SystemIterationEstimator::estimate(System &system, SysHandler &handler,
                                        std::span<const vstring> options, SystemEstimates &results)
{
    if (errorPending())
        return false;
    SystemIteration run(system, handler, results);
    const bool done = run.run(options);
    if (!done)
        showStatusText("", false);
    return done && !errorPending();
}

// The hooks are given plain addresses, so both objects are static and outlive this call. Calling
// it again installs the same objects.
void installSystemEstimators()
{
    static SystemIterationEstimator estimator;
    static OneEquationSystemBuilder builder;
    installSystemEstimatorHook(&estimator);
    installOneEquationSystemHook(&builder);
}

} // namespace zolvin
