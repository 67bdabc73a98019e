// logl_handler.cpp: the likelihood object's handler: set-up (compile, statements, options,
// sample, coefficients, derivative statements), the objective and gradient given to the
// optimiser, numeric derivatives and the results stored into the object.
#include "system/logl_handler.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/object.h"
#include "core/objects/program_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimation_options.h"
#include "expr/expression_sample_text.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "system/logl_object.h"
#include "system/logl_text.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

namespace zolvin {

namespace {

// Raised when a contribution is missing at the starting values. Once the optimiser runs, the same
// condition just makes that trial point a failure.
constexpr int errMissingLoglValues = 637;
// Covers a second evaluation-order statement as well as a coefficient named twice among the @DERIV
// or among the @DERIVSTEP statements.
constexpr int errSpecifiedTwice = 826;
constexpr int errNoLoglSeries = 824;

// Whether a value counts as missing in a contribution.
bool isMissingContribution(double value)
{
    return isNA(value) || !std::isfinite(value);
}

// The padding is trimmed because the numbers go into running text.
vstring loglBest8(double value)
{
    return formatNumberInField(value, -8.0F).trimmed();
}

} // namespace

// Runs the set-up steps in an order they depend on: the sample check evaluates the compiled
// equations, and the derivative statements index arrays that setUpCoefficients sizes. A failed
// step ends the constructor early and leaves an error pending, which estimate() tests before it
// touches anything.
LogLHandler::LogLHandler(LogL &owner) : owner_(owner)
{
    if (errorPending())
        return;
    if (!owner_.syncFromWindow()) {
        // A refusal without an error of its own still has to stop the run, so a silent error is
        // set; otherwise estimate() would go on with a half-built handler.
        if (!errorPending())
            setErrorCode(errSilent);
        return;
    }
    sampleTextScope_ = std::make_unique<ExpressionSampleTextScope>(vstring(owner_.sampleText));
    if (!compileSpecification())
        return;
    applyOptions();
    if (!setUpSample() || !setUpCoefficients())
        return;
    (void)parseDerivativeStatements();
}

// Also runs after a set-up that stopped part way. The @TEMP names collected up to that point are
// then still deleted.
LogLHandler::~LogLHandler()
{
    sampleTextScope_.reset();
    deleteTemporarySeries();
}

void LogLHandler::addMessage(const vstring &text, int)
{
    owner_.addNote(text);
}

// Compiles the equations, then reads the specification's statements for what this handler needs
// before the coefficients are known: the likelihood series, the evaluation order and the temporary
// series. @DERIV and @DERIVSTEP wait for parseDerivativeStatements.
bool LogLHandler::compileSpecification()
{
    temporaryNames_ = vstring();
    showStatusText("Scanning specification");
    owner_.equations().setCompileContext(&owner_);
    if (!owner_.compileSpecification(loglCompileFlags))
        return false;
    showStatusMessage(
        vstring("Parsing " + std::to_string(owner_.equations().count()) + " equations"));
    clearStatusLine();
    owner_.loglSeriesName = vstring();
    std::vector<LoglLine> lines = readLoglLines(owner_);
    if (errorPending())
        return false;
    // The first @LOGL statement decides and later ones are not looked at. One without a word
    // leaves the name empty and ends in the error below.
    for (const LoglLine &line : lines)
        if (line.keyword == "@LOGL") {
            owner_.loglSeriesName = line.words.empty() ? vstring() : line.words[0].upperCased();
            break;
        }
    if (owner_.loglSeriesName.isEmpty()) {
        setErrorCode(errNoLoglSeries);
        return false;
    }
    workfile *wf = currentWorkfile();
    logl_ = wf ? wf->findSeries(owner_.loglSeriesName, false, true) : nullptr;
    if (!logl_)
        return false;
    int orderStatements = 0;
    for (const LoglLine &line : lines) {
        const vstring label = line.keyword + " statement";
        if (line.keyword == "@BYEQN" || line.keyword == "@BYOBS") {
            // One counter serves both keywords, so @BYEQN followed by @BYOBS is refused just like
            // the same statement given twice.
            if (++orderStatements > 1) {
                setErrorWithText(errSpecifiedTwice, vstring("Evaluation order"),
                                 vstring("LOGL specification"));
                return false;
            }
            byEquation_ = line.keyword == "@BYEQN" ? 1 : 0;
        } else if (line.keyword == "@TEMP") {
            if (line.words.empty()) {
                setErrorWithText(errErrorIn, vstring(), label);
                return false;
            }
            for (const vstring &word : line.words) {
                const vstring name = word.upperCased();
                if (!wf->findObject(name, 0, false) ||
                    !dynamic_cast<series *>(wf->findObject(name, 0, false))) {
                    // An unknown name is reported and skipped, not treated as an error, so the
                    // estimation goes on without it.
                    showStatusMessage(name + " is not a series and cannot be deleted");
                    continue;
                }
                // Kept as blank-separated text, which deleteTemporarySeries splits again.
                temporaryNames_ = temporaryNames_ + name + " ";
            }
        }
    }
    return !errorPending();
}

void LogLHandler::applyOptions()
{
    owner_.applyOptions();
}

// Fixes the observations and evaluates the model once at the starting values. The optimiser needs
// a valid starting point, so one missing contribution stops the set-up and the error names the
// first such observation.
bool LogLHandler::setUpSample()
{
    sample_ = std::make_unique<sample>(-1, nullptr);
    if (errorPending())
        return false;
    const workfile *wf = currentWorkfile();
    if (owner_.sampleText.isEmpty() && wf && wf->currentSample()) {
        if (!sample_->assign(*wf->currentSample()))
            return false;
    } else if (!sample_->parse(owner_.sampleText, 0)) {
        return false;
    }
    // The included observations are listed once, so later loops index rows 0 to n - 1 and need not
    // test the sample again. The list rises, which fillGradientMatrix relies on when it looks for
    // gaps.
    observations_.clear();
    for (int obs = sample_->first(); obs <= sample_->last(); ++obs)
        if (sample_->isIncluded(obs))
            observations_.push_back(obs);
    if (!evaluateAll())
        return false;
    for (const int obs : observations_)
        if (isMissingContribution(logl_->storage()[obs])) {
            const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
            setErrorWithText(errMissingLoglValues, vstring(),
                             "at observation " + sample_->obsToText(obs, 0, 0, dayFirst));
            return false;
        }
    return true;
}

// Collects the coefficients the equations use and sizes the per-coefficient arrays by their count.
// It also decides whether passes can be reused and split.
bool LogLHandler::setUpCoefficients()
{
    coefficients_ = owner_.equations().collectCoefficients(0);
    if (errorPending())
        return false;
    if (!coefficients_ || coefficients_->count() == 0) {
        setErrorCode(errNoCoefficients);
        return false;
    }
    coefficientCount = coefficients_->count();
    coefficientObject = coefficients_.get();
    // If a second pass at the same coefficients could give other values, neither reuse nor
    // splitting is allowed: evaluateObjective then records no pass, and the equation masks stay
    // unset.
    repeatable_ = owner_.equations().evaluationIsRepeatable(byEquation_);
    lastPassAt_.assign(static_cast<std::size_t>(coefficientCount), 0.0);
    restPassAt_.assign(static_cast<std::size_t>(coefficientCount), 0.0);
    if (repeatable_) {
        objectiveEquations_ = owner_.equations().equationsFeeding(logl_);
        restEquations_.resize(objectiveEquations_.size());
        // The two masks are complements, so the two partial passes together cover each equation
        // once. With four equations of which the third does not feed the likelihood, the rest mask
        // is 0, 0, 1, 0.
        for (std::size_t e = 0; e < objectiveEquations_.size(); ++e)
            restEquations_[e] = objectiveEquations_[e] ? 0 : 1;
        // With nothing left over, the first pass is already a full one and no second is needed.
        splitPasses_ =
            std::find(restEquations_.begin(), restEquations_.end(), 1) != restEquations_.end();
    }
    std::string names;
    for (int i = 0; i < coefficientCount; ++i)
        names += std::string(coefficients_->getMemberText(i).view()) + " ";
    owner_.coefficientNames = command(vstring(names));
    // -1 means no @DERIV series, so the column is computed numerically. Other values index
    // derivativeSeries_.
    derivativeMap_.assign(static_cast<std::size_t>(coefficientCount), -1);
    relativeSteps_.assign(static_cast<std::size_t>(coefficientCount), loglRelativeStep);
    minimumSteps_.assign(static_cast<std::size_t>(coefficientCount), loglMinimumStep);
    return true;
}

// Compares names without regard to case and returns -1 for a name that is not among the collected
// coefficients.
int LogLHandler::findCoefficient(const vstring &word) const
{
    const vstring wanted = word.upperCased();
    for (int i = 0; i < coefficientCount; ++i)
        if (coefficients_->getMemberText(i).upperCased() == wanted)
            return i;
    return -1;
}

// Reads pairs of a coefficient and the series holding its derivative. The flags in given are
// shared by the @DERIV lines, so a coefficient repeated on a later line is refused too.
bool LogLHandler::parseDerivLine(const vstring &label, std::vector<vstring> &words,
                                 std::vector<bool> &given)
{
    if (words.empty()) {
        setErrorWithText(errErrorIn, vstring(), label);
        return false;
    }
    workfile *wf = currentWorkfile();
    for (std::size_t at = 0; at < words.size(); at += 2) {
        const vstring word = words[at].upperCased();
        const int i = findCoefficient(word);
        if (i < 0) {
            setErrorWithText(errErrorIn, vstring(),
                             label + ": " + word + " is an invalid coefficient");
            return false;
        }
        if (given[static_cast<std::size_t>(i)]) {
            setErrorWithText(errSpecifiedTwice, word, label);
            return false;
        }
        // A coefficient as the last word has no series to go with it; the check must come before
        // words[at + 1] is read.
        if (at + 1 >= words.size()) {
            setErrorWithText(errErrorIn, vstring(), label);
            return false;
        }
        const vstring name = words[at + 1].upperCased();
        series *found = wf ? wf->findSeries(name, false, false) : nullptr;
        if (!found) {
            // A plain "not defined" error is replaced by one that names the statement. Another
            // error already pending says more about the cause and is kept.
            if (!errorPending() || errorCode() == errNotDefined)
                forceError(errNotDefined, "Error in " + label + ": " + name, vstring());
            return false;
        }
        // The size is taken before the push, so it is the position the new series is about to get:
        // 0 for the first pair, 1 for the second.
        derivativeMap_[static_cast<std::size_t>(i)] = static_cast<int>(derivativeSeries_.size());
        derivativeSeries_.push_back(found);
        given[static_cast<std::size_t>(i)] = true;
    }
    return true;
}

// Reads triples of a coefficient, a relative step and a minimum step. The optional argument, 1 for
// one-sided or 2 for two-sided differences, sets a single switch for the whole model, so the last
// line that has one decides.
bool LogLHandler::parseDerivStepLine(const vstring &label, const vstring &argument,
                                     std::vector<vstring> &words, std::vector<bool> &given)
{
    if (!argument.isEmpty()) {
        const double kind = toNumberLenient(argument.trimmed().view());
        if (kind == 1.0)
            oneSided_ = 1;
        else if (kind == 2.0)
            oneSided_ = 0;
        else {
            setErrorWithText(errErrorIn, vstring(), label);
            return false;
        }
    }
    for (std::size_t at = 0; at < words.size(); at += 3) {
        if (at + 2 >= words.size()) {
            setErrorWithText(errErrorIn, vstring(), label);
            return false;
        }
        const double relative = toNumberLenient(words[at + 1].view());
        const double minimum = toNumberLenient(words[at + 2].view());
        // Both steps must be finite and above zero. The minimum becomes the divisor when a
        // coefficient is 0, and infinity would pass the comparison with zero alone.
        if (isMissingContribution(relative) || !(relative > 0.0) ||
            isMissingContribution(minimum) || !(minimum > 0.0)) {
            setErrorWithText(errErrorIn, vstring(), label);
            return false;
        }
        const vstring name = words[at].upperCased();
        if (name == "@ALL") {
            // @ALL fills in the coefficients not yet named and marks none of them as given. After
            // "c(1) .01 .001 @all .1 .01 c(2) .02 .002", c(1) keeps .01, c(2) ends with .02 and
            // the others have .1.
            for (int i = 0; i < coefficientCount; ++i)
                if (!given[static_cast<std::size_t>(i)]) {
                    relativeSteps_[static_cast<std::size_t>(i)] = relative;
                    minimumSteps_[static_cast<std::size_t>(i)] = minimum;
                }
            continue;
        }
        const int i = findCoefficient(name);
        if (i < 0) {
            setErrorWithText(errErrorIn, vstring(),
                             label + ": " + name + " is an invalid coefficient");
            return false;
        }
        if (given[static_cast<std::size_t>(i)]) {
            setErrorWithText(errSpecifiedTwice, name, label);
            return false;
        }
        relativeSteps_[static_cast<std::size_t>(i)] = relative;
        minimumSteps_[static_cast<std::size_t>(i)] = minimum;
        given[static_cast<std::size_t>(i)] = true;
    }
    return true;
}

bool LogLHandler::parseDerivativeStatements()
{
    if (owner_.equations().count() == 0)
        return true;
    oneSided_ = 0;
    // Declared outside the loop so that duplicates are found across lines. The two sets are
    // separate because a coefficient may have both a derivative series and a step.
    std::vector<bool> derivativeGiven(static_cast<std::size_t>(coefficientCount), false);
    std::vector<bool> stepGiven(static_cast<std::size_t>(coefficientCount), false);
    std::vector<LoglLine> lines = readLoglLines(owner_);
    for (LoglLine &line : lines) {
        if (errorPending())
            return false;
        const vstring label = line.keyword + " statement";
        if (line.keyword == "@DERIV") {
            if (!parseDerivLine(label, line.words, derivativeGiven))
                return false;
        } else if (line.keyword == "@DERIVSTEP") {
            if (!parseDerivStepLine(label, line.argument, line.words, stepGiven))
                return false;
        }
    }
    return !errorPending();
}

// Writes the series without noting at which coefficients, so both held passes are given up first.
bool LogLHandler::evaluateAll()
{
    lastPassValid_ = false;
    restPassValid_ = false;
    return owner_.equations().evaluateOverSample(*sample_, byEquation_);
}

// Packs the likelihood series into one value per included observation. It reads whatever the last
// pass left there, so it has to follow a pass at the wanted point.
void LogLHandler::contributions(std::vector<double> &target) const
{
    target.resize(observations_.size());
    const double *values = logl_->storage();
    for (std::size_t r = 0; r < observations_.size(); ++r)
        target[r] = values[observations_[r]];
}

double LogLHandler::objective()
{
    return evaluateObjective(PassScope::whereTaken);
}

// Returns the summed contributions at the current coefficients, or loglFailureValue. When passes
// are split, the equations that feed the likelihood run first and scope decides about the rest:
// contributions skips them, everything runs them, and whereTaken runs them just for a point the
// optimiser could accept. Passes already held at this exact point are not repeated.
double LogLHandler::evaluateObjective(PassScope scope)
{
    if (errorPending()) {
        lastPassValid_ = false;
        restPassValid_ = false;
        return loglFailureValue;
    }
    // A repeatable pass at the point of the last one would write what the
    // series hold (an optimiser's trial back at its current point, the
    // results' pass at the optimum).
    double sum = 0.0;
    if (!passHeldAtCurrentPoint(sum)) {
        // Cleared before the evaluation, so a pass that breaks off cannot be taken for a complete
        // one.
        lastPassValid_ = false;
        (void)owner_.equations().evaluateOverSample(*sample_, byEquation_,
                                                    splitPasses_ ? &objectiveEquations_ : nullptr);
        if (errorPending()) {
            // A user break ends the run; any other failure makes this point a failure.
            (void)dropRecoverableError();
            return loglFailureValue;
        }
        const double *values = logl_->storage();
        for (const int obs : observations_) {
            // One missing contribution fails the whole point; leaving it out would let the
            // optimiser gain by moving where observations drop out.
            const double value = values[obs];
            if (isMissingContribution(value)) {
                sum = loglFailureValue;
                break;
            }
            sum += value;
        }
        // Finite terms can still overflow when added up, and that counts as a failure too.
        if (sum != loglFailureValue && !std::isfinite(sum))
            sum = loglFailureValue;
        if (repeatable_) {
            // Failed points are recorded as well, so coming back to one returns the failure
            // without another pass.
            recordPoint(lastPassAt_);
            lastPassValue_ = sum;
            lastPassValid_ = true;
        }
    }
    // With a floor of -120.5, a trial at -130 returns here without the remaining equations, while
    // one at -119 goes on to run them.
    if (!splitPasses_ || scope == PassScope::contributions ||
        (scope == PassScope::whereTaken && (sum == loglFailureValue || sum < takenFloor_)) ||
        restHeldAtCurrentPoint())
        return sum;
    // The rest of the pass: an error there fails the point as it would in one
    // pass over every equation.
    restPassValid_ = false;
    (void)owner_.equations().evaluateOverSample(*sample_, byEquation_, &restEquations_);
    if (errorPending()) {
        (void)dropRecoverableError();
        // The held value is overwritten too, so a repeat at this point reports the same failure
        // and not the sum from the first half.
        lastPassValue_ = loglFailureValue;
        return loglFailureValue;
    }
    // Kept apart from the record of the first pass: after shifted passes for numeric derivatives,
    // a return to the old point reruns the likelihood equations but can keep the rest.
    recordPoint(restPassAt_);
    restPassValid_ = true;
    return sum;
}

void LogLHandler::recordPoint(std::vector<double> &at) const
{
    for (int i = 0; i < coefficientCount; ++i)
        at[static_cast<std::size_t>(i)] = *coefficients_->elementAddress(i, 0);
}

bool LogLHandler::atRecordedPoint(const std::vector<double> &at) const
{
    // Bit for bit: -0 and 0 may give different values.
    for (int i = 0; i < coefficientCount; ++i)
        if (std::bit_cast<std::uint64_t>(at[static_cast<std::size_t>(i)]) !=
            std::bit_cast<std::uint64_t>(*coefficients_->elementAddress(i, 0)))
            return false;
    return true;
}

// Leaves value untouched when it returns false; evaluateObjective depends on this, since it goes
// on adding to the zero it passed in.
bool LogLHandler::passHeldAtCurrentPoint(double &value) const
{
    if (!lastPassValid_ || !atRecordedPoint(lastPassAt_))
        return false;
    value = lastPassValue_;
    return true;
}

bool LogLHandler::restHeldAtCurrentPoint() const
{
    return restPassValid_ && atRecordedPoint(restPassAt_);
}

double LogLHandler::objectiveCallback(BaseHandler *base, double *out)
{
    const double value = static_cast<LogLHandler *>(base)->objective();
    *out = value;
    return value;
}

void LogLHandler::gradientCallback(BaseHandler *base, TriangularMatrix *moments)
{
    static_cast<LogLHandler *>(base)->momentMatrix(*moments);
}

double LogLHandler::baseStep(int i) const
{
    const double b = *coefficients_->elementAddress(i, 0);
    const auto at = static_cast<std::size_t>(i);
    double h = std::fabs(b) * relativeSteps_[at];
    if (!(h > minimumSteps_[at]))
        h = minimumSteps_[at];
    return h;
}

// Once the optimiser is past iteration 2 and its change is below 0.2, the step follows the search
// direction: half its size, but at least a tenth of the base step. For a base of 0.02, a direction
// of 0.01 gives 0.005 and one of 0.001 gives 0.002.
double LogLHandler::currentStep(int i) const
{
    double h = baseStep(i);
    if (maximizer && maximizer->iteration() > 2 && maximizer->change() < 0.2 &&
        i < maximizer->direction().length()) {
        const double d = maximizer->direction().storage()[i];
        if (std::isfinite(d))
            h = std::max(0.1 * h, 0.5 * std::fabs(d));
    }
    return h;
}

// Moves one coefficient in place, evaluates, and copies the contributions. The saved value is
// written back, even after an error, because subtracting h again could leave a rounding difference
// and defeat the bitwise comparison of points.
void LogLHandler::evaluateShifted(int i, double h, std::vector<double> &target)
{
    double *address = coefficients_->elementAddress(i, 0);
    const double b = *address;
    *address = b + h;
    (void)evaluateObjective(PassScope::contributions);
    if (!errorPending())
        contributions(target);
    *address = b;
}

// Fills target with the derivative of each contribution with respect to coefficient i. The base
// contributions are used for one-sided differences; two-sided ones evaluate at both b + h and b -
// h. If an error is pending after the first evaluations, target stays NA.
void LogLHandler::numericDerivative(int i, std::vector<double> &target,
                                    const std::vector<double> &base)
{
    const std::size_t n = observations_.size();
    target.assign(n, naValue);
    const double h = currentStep(i);
    if (stepLog)
        stepLog->push_back(h);
    evaluateShifted(i, h, plus_);
    if (!oneSided_)
        evaluateShifted(i, -h, minus_);
    if (errorPending())
        return;
    for (std::size_t r = 0; r < n; ++r)
        target[r] = oneSided_ ? (plus_[r] - base[r]) / h : (plus_[r] - minus_[r]) / (2.0 * h);
    if (owner_.fastDerivatives)
        return;
    // The accurate method repeats the difference with half the step and combines both. For
    // two-sided differences this cancels the error in h squared: for b cubed at b = 1 and h = 0.1
    // the estimates are 3.01 and 3.0025, and (4 * 3.0025 - 3.01) / 3 = 3.
    const double half = h / 2.0;
    evaluateShifted(i, half, plus_);
    if (!oneSided_)
        evaluateShifted(i, -half, minus_);
    if (errorPending())
        return;
    for (std::size_t r = 0; r < n; ++r) {
        // The two-sided divisor is h because the points now lie 2 * half apart.
        const double g2 = oneSided_ ? (plus_[r] - base[r]) / half : (plus_[r] - minus_[r]) / h;
        target[r] = (4.0 * g2 - target[r]) / 3.0;
    }
}

// Sets one score column per coefficient, pointing either into a @DERIV series or into gradients_.
// Analytic columns are set first; numeric ones are then computed by shifting coefficients, and a
// last full evaluation restores the series. Returns false if the current point fails or an error
// is pending.
bool LogLHandler::fillGradientMatrix()
{
    const std::size_t n = observations_.size();
    const auto k = static_cast<std::size_t>(coefficientCount);
    scoreColumns_.assign(k, nullptr);
    // The series as the current coefficients give them: the optimiser's last evaluation may
    // have been a rejected trial point, whose @DERIV and @LOGL values are not these.
    if (evaluateObjective(PassScope::everything) == loglFailureValue || errorPending()) {
        if (!errorPending() && maximizer)
            maximizer->setDerivativesFailed();
        return false;
    }
    // A @DERIV series is read where it lies when the sample is one run; every other score
    // column (numeric, or analytic over a sample with gaps) has a column of its own.
    const bool oneRun =
        n == 0 || static_cast<std::size_t>(observations_.back() - observations_.front()) == n - 1;
    // The columns are counted before anything points into gradients_, since resizing it later
    // could move the storage and leave scoreColumns_ dangling.
    std::size_t stored = 0;
    for (std::size_t i = 0; i < k; ++i)
        if (derivativeMap_[i] < 0 || !oneRun)
            ++stored;
    gradients_.resize(stored * n);
    double *next = gradients_.data();
    bool anyNumeric = false;
    for (std::size_t i = 0; i < k && pumpAndCheckBreak() == 0; ++i) {
        const int index = derivativeMap_[i];
        if (index < 0) {
            anyNumeric = true;
            scoreColumns_[i] = next;
            next += n;
            continue;
        }
        const double *values = derivativeSeries_[static_cast<std::size_t>(index)]->storage();
        if (oneRun) {
            // Points at the live series. Shifted passes may overwrite it while numeric columns are
            // computed, so these values are right again only after the closing evaluation at the
            // unshifted coefficients.
            scoreColumns_[i] = n > 0 ? values + observations_.front() : values;
            continue;
        }
        for (std::size_t r = 0; r < n; ++r)
            next[r] = values[observations_[r]];
        scoreColumns_[i] = next;
        next += n;
    }
    if (!anyNumeric || errorPending())
        return !errorPending();
    // Copied now because the shifted passes overwrite the likelihood series, and one-sided
    // differences need the values at the unshifted point.
    contributions(base_);
    for (std::size_t i = 0; i < k && !errorPending() && pumpAndCheckBreak() == 0; ++i) {
        if (derivativeMap_[i] >= 0)
            continue;
        numericDerivative(static_cast<int>(i), work_, base_);
        // Casting away const is valid here: a column with a negative map entry points into
        // gradients_, not into a series.
        std::copy(work_.begin(), work_.end(), const_cast<double *>(scoreColumns_[i]));
    }
    // Every series back as the current coefficients give them.
    if (!errorPending())
        (void)evaluateObjective(PassScope::everything);
    return !errorPending();
}

// Builds the cross products of the scores with a leading column of ones. For two observations with
// scores (1, 2) and (3, 4) the entries are 2, 4 and 6 for the first column and 10, 14 and 20 for
// the products.
void LogLHandler::momentMatrix(TriangularMatrix &moments)
{
    const bool scored = fillGradientMatrix();
    if (errorPending())
        return;
    // The optimiser takes no trial below the objective at the point of its
    // scores (its best so far).
    if (maximizer && scored && lastPassValid_)
        takenFloor_ = lastPassValue_;
    // Column 0 of the scores is all ones: its products are the other column's values.
    const std::size_t n = observations_.size();
    const auto order = static_cast<std::size_t>(coefficientCount) + 1;
    bool finite = true;
    for (std::size_t col = 0; col < order; ++col) {
        const double *a = col > 0 ? scoreColumns_[col - 1] : nullptr;
        // Starts at the diagonal because the matrix is symmetric and one triangle is stored.
        for (std::size_t row = col; row < order; ++row) {
            const double *b = row > 0 ? scoreColumns_[row - 1] : nullptr;
            double sum = 0.0;
            if (row == 0)
                sum = static_cast<double>(n);
            else if (!scored)
                sum = 0.0; // scores that could not be had count as zeros
            else if (col == 0)
                for (std::size_t r = 0; r < n; ++r)
                    sum += b[r];
            else
                for (std::size_t r = 0; r < n; ++r)
                    sum += a[r] * b[r];
            // An infinite or NaN entry is still stored, but it is remembered so that the optimiser
            // can be told below that the derivatives failed.
            finite = finite && std::isfinite(sum);
            *moments.elementAddress(static_cast<int>(col), static_cast<int>(row)) = sum;
        }
    }
    if (!finite && maximizer)
        maximizer->setDerivativesFailed();
}

// Gives "analytic" when each coefficient has a @DERIV series. Otherwise the text combines the
// method with the mixture, such as "fast mixed" or "accurate numeric".
vstring LogLHandler::derivativeKind() const
{
    const auto analytic = static_cast<int>(
        std::count_if(derivativeMap_.begin(), derivativeMap_.end(), [](int m) { return m >= 0; }));
    if (analytic == coefficientCount)
        return vstring("analytic");
    return vstring(owner_.fastDerivatives ? "fast " : "accurate ") +
           (analytic == 0 ? "numeric" : "mixed");
}

void LogLHandler::writeSettingsLines()
{
    if (!owner_.showOptions)
        return;
    addMessage("Estimation settings: tol=" + loglBest8(currentIterationLimits().convergence) +
                   ", derivs=" + derivativeKind(),
               0);
    // Has to be written before the optimiser starts, because the optimiser changes the
    // coefficients in place.
    std::string line = "Initial Values: ";
    for (int i = 0; i < coefficientCount; ++i) {
        if (i > 0)
            line += ", ";
        line += std::string(coefficients_->getMemberText(i).view()) + "=" +
                std::string(loglBest8(*coefficients_->elementAddress(i, 0)).view());
    }
    addMessage(vstring(line), 0);
}

// Runs the optimiser on the set-up model and stores the results in the owner. Returns false with
// an error pending if set-up, optimisation or storing failed.
bool LogLHandler::estimate()
{
    if (errorPending())
        return false;
    const int k = coefficientCount;
    covariance_ = std::make_unique<TriangularMatrix>(k);
    // The target points at the matrix owned here, from which storeResults later makes the owner's
    // copy.
    covarianceTarget = covariance_.get();
    const std::size_t n = observations_.size();
    plus_.reserve(n);
    minus_.reserve(n);
    base_.reserve(n);
    work_.reserve(n);
    owner_.addNote("Sample: " + sample::formatText(*sample_, 0, nullptr));
    owner_.addNote(vstring("Included observations: " + std::to_string(n)));
    owner_.addNote(vstring(byEquation_ ? "Evaluation order: By equation"
                                       : "Evaluation order: By observation"));
    writeSettingsLines();
    {
        Maximizer run(this, objectiveCallback, gradientCallback);
        if (owner_.bhhh)
            (void)run.runLineSearch(1.0);
        else
            (void)run.runMarquardt(1.0, 0.001);
    }
    // The optimiser object has just gone out of scope. currentStep and the gradient code test this
    // pointer before using it, so it must not be left dangling.
    maximizer = nullptr;
    // Without the reset, a later call to objective() at a lower value would skip the equations
    // that do not feed the likelihood.
    takenFloor_ = -std::numeric_limits<double>::infinity();
    if (errorPending())
        return false;
    owner_.estimatedAt = static_cast<std::int64_t>(std::time(nullptr));
    storeResults();
    if (errorPending()) {
        // An error in storing may leave some result fields filled, so they are cleared together.
        owner_.clearResults();
        return false;
    }
    coefficients_->markMembersModified();
    clearStatusLine();
    return !errorPending();
}

// The full evaluation comes first, so the series in the workfile match the final coefficients and
// not a last rejected trial. It costs nothing if both passes are still held at that point.
void LogLHandler::storeResults()
{
    const int k = coefficientCount;
    owner_.coefficientCount = k;
    owner_.includedObservations = static_cast<int>(observations_.size());
    const double logL = evaluateObjective(PassScope::everything);
    // The failure value is an internal marker for the optimiser, so the stored result becomes NA
    // instead.
    owner_.logLikelihood = logL == loglFailureValue ? naValue : logL;
    owner_.coefficients = std::make_unique<Vector>(k);
    for (int i = 0; i < k; ++i)
        owner_.coefficients->storage()[i] = *coefficients_->elementAddress(i, 0);
    owner_.covariance = std::make_unique<TriangularMatrix>(*covariance_);
    owner_.estimatesValid = 1;
}

// Looks each name up again, since a series may have been deleted or replaced after the
// specification was compiled. A name that is no longer a series is reported and skipped.
void LogLHandler::deleteTemporarySeries()
{
    if (temporaryNames_.isEmpty())
        return;
    GlobalErrorHolder held;
    workfile *wf = currentWorkfile();
    for (const vstring &name : splitLoglWords(temporaryNames_)) {
        object *found = wf ? wf->findObject(name, 0, false) : nullptr;
        auto *target = dynamic_cast<series *>(found);
        if (!target) {
            showStatusMessage(name + " is not defined and cannot be deleted");
            continue;
        }
        // While a program runs, the series leaves the workfile at once but its release is handed
        // to the program hook for later; otherwise it is released here.
        if (programState().programRunning) {
            (void)target->removeFromWorkfile();
            programHook().releaseObjectLater(target);
        } else {
            (void)releaseObject(target);
        }
    }
    (void)dropRecoverableError();
}

} // namespace zolvin
