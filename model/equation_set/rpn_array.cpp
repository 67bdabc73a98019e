// rpn_array.cpp: the equation list of `RPNArray` (adding, exchanging, removing, clearing), the
// solved-for variables, the coefficients, binding and evaluation over a sample.
#include "model/equation_set/rpn_array.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/text/error_state.h"
#include "expr/arma_terms_hook.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/matrix.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Appends " in "TEXT"" with at most the first 80 characters of the text to
// the pending error's detail.
void appendTextToDetail(const vstring &text)
{
    // The leading space is needed only when the detail already holds text to be separated from.
    vstring suffix(errorDetail().isEmpty() ? "in \"" : " in \"");
    suffix += vstring(text.text(), std::min(text.length(), 80));
    suffix += "\"";
    // Code and subject are passed back as they are, so only the detail grows. An error must
    // already be pending when this is called.
    forceError(errorCode(), errorSubject(), errorDetail() + suffix);
}

// Adds each member of the list to the coefficients by its text (no repeats).
void addCoefficientsOf(const coef_list *from, coef_list &to)
{
    // A missing list counts as an empty one.
    if (!from)
        return;
    for (int k = 0; k < from->count() && !errorPending(); ++k) {
        const vstring text = from->getMemberText(k);
        // Comparing by text keeps the position of the first occurrence, so a coefficient shared by
        // several equations is listed where it was first met.
        if (to.findMemberText(text) >= 0)
            continue;
        (void)to.insertMember(from->getMember(k), from->memberLag(k), false, listAppendPosition,
                              true, &text);
    }
}

// The coefficients an equation's ARMA terms follow: error 856 when the terms
// follow none.
bool addArmaCoefficientsOf(const RPNequation &equation, coef_list &to)
{
    const ArmaTerms *terms = equation.armaTerms();
    // An equation without ARMA terms is no failure; it simply adds nothing.
    if (!terms)
        return true;
    const coef_list *followed = terms->followedCoefficients();
    if (!followed || followed->count() == 0) {
        setErrorCode(errBadArmaSpecification);
        return false;
    }
    addCoefficientsOf(followed, to);
    return !errorPending();
}

} // namespace

std::size_t RPNArray::VariableKeyHash::operator()(const VariableKey &key) const
{
    // Object and lag both enter the hash, so one series at lag 0 and at lag -1 gives two separate
    // keys. The object counts by its address, not by its name.
    return std::hash<const void *>()(key.object) * 31u + std::hash<int>()(key.lag);
}

RPNArray::RPNArray() = default;

RPNArray::~RPNArray()
{
    // Deletes the owned equations; adopted ones are left to their holder.
    clear();
}

// Compiles first and appends only on success, so a failure leaves the list unchanged. The text may
// come back upper-cased even then.
bool RPNArray::addEquation(vstring &text, int flags)
{
    std::unique_ptr<RPNequation> equation = compileEquation(text, flags);
    if (!equation)
        return false;
    // The entry is marked as owned, which is what later makes clear, replaceEquation and
    // removeLastEquation delete the equation.
    equations_.push_back(Entry{equation.release(), true});
    return true;
}

// The index k is not checked and must name an existing equation. The new text is compiled before
// the old equation is touched, so a text that fails to compile leaves the set as it was.
bool RPNArray::replaceEquation(int k, vstring &text, int flags)
{
    std::unique_ptr<RPNequation> equation = compileEquation(text, flags);
    if (!equation)
        return false;
    // An adopted equation is only let go, since it belongs to someone else.
    if (equations_[k].owned)
        delete equations_[k].equation;
    equations_[k] = Entry{equation.release(), true};
    // The variables, the Jacobian and the gradient were derived from the old equation.
    dropDerived();
    return true;
}

// Returns null on failure. That does not always mean a new error: a user break or an empty text
// returns here without this function setting one.
std::unique_ptr<RPNequation> RPNArray::compileEquation(vstring &text, int flags) const
{
    if (errorPending() || pumpAndCheckBreak() != 0 || text.isEmpty())
        return nullptr;
    // The check on '=' does not apply to plain expressions, which the caller marks with
    // equationSetExpressionFlag.
    if (!(flags & equationSetExpressionFlag) && text.findChar('=') == 0) {
        setErrorCode(errSyntax);
        appendTextToDetail(text);
        return nullptr;
    }
    // Changes the caller's text. The temporary copy keeps the source apart from the string being
    // assigned.
    text.assignUpperCase(vstring(text).text());
    auto equation = std::make_unique<RPNequation>();
    // The name context has to be in place before compile, which is where the names in the text are
    // processed.
    equation->setNameContext(nameContext_);
    // A pending error counts as failure even if compile returned true. If compile failed without
    // naming a reason, errSyntax is set, so that appendTextToDetail has an error to extend.
    if (!equation->compile(text, flags, compileContext_) || errorPending()) {
        if (!errorPending())
            setErrorCode(errSyntax);
        appendTextToDetail(text);
        return nullptr;
    }
    return equation;
}

// The set does not own an adopted equation and never deletes it, so the caller must keep it alive
// for as long as it is in the list.
void RPNArray::adoptEquation(RPNequation *equation)
{
    equations_.push_back(Entry{equation, false});
}

void RPNArray::swapEquations(int i, int j)
{
    // Whole entries are exchanged, so the ownership mark moves together with its equation.
    std::swap(equations_[i], equations_[j]);
}

void RPNArray::removeLastEquation()
{
    // On an empty set this does nothing.
    if (equations_.empty())
        return;
    if (equations_.back().owned)
        delete equations_.back().equation;
    equations_.pop_back();
}

void RPNArray::clear()
{
    // Deletion comes before reset, which forgets the pointers.
    for (Entry &entry : equations_)
        if (entry.owned)
            delete entry.equation;
    reset();
}

// Empties the list without deleting anything. Owned equations must have been deleted before, as
// clear does, or have passed to another holder.
void RPNArray::reset()
{
    equations_.clear();
    dropDerived();
}

// Forgets all that was computed from the equations. The index and its built flag go together, so
// that an empty index is not taken for a finished one.
void RPNArray::dropDerived()
{
    variables_.reset();
    variableIndex_.clear();
    variableIndexBuilt_ = false;
    dropJacobian();
    gradient_.clear();
}

// --- Solved-for variables ---

std::unique_ptr<series_list> RPNArray::makeVariableList(bool allowDuplicates) const
{
    // Takes one variable from each equation, found from the first members of its series list. An
    // equation that yields none is passed over without an error, which leaves the list shorter
    // than the set.
    if (errorPending())
        return nullptr;
    // The size asked for is at least 1, even for an empty set.
    auto list = std::make_unique<series_list>(std::max(count(), 1));
    const workfile *wf = currentWorkfile();
    const series *zero = wf ? wf->zeroSeries() : nullptr;
    for (const Entry &entry : equations_) {
        const var_list *references = entry.equation->seriesList();
        if (!references || references->count() == 0)
            continue;
        int m = 0;
        nobject *candidate = references->getMember(0);
        // When the first member is the zero series of the workfile, it is no variable, and the
        // second member is tried instead.
        if (zero && candidate == static_cast<const nobject *>(zero)) {
            m = 1;
            candidate = references->getMember(1);
        }
        if (!candidate)
            continue;
        // The lag is that of the chosen member, and it is kept even if an expression series is
        // replaced by its source below.
        const int lag = references->memberLag(m);
        nobject *variable = candidate;
        // An expression series cannot be solved for itself. Its first source stands in for it or,
        // without a known source, the member that follows it in the list.
        if (candidate->isExpressionSeries()) {
            const dependencySpec *definition = candidate->dependency();
            if (definition && !definition->sources().empty())
                variable = definition->sources().front();
            else
                variable = references->getMember(m + 1);
        }
        if (!variable)
            continue;
        (void)list->insertMember(variable, lag, false, listAppendPosition, allowDuplicates);
        if (errorPending())
            return nullptr;
    }
    return list;
}

// The list is built on first use and kept until dropDerived.
bool RPNArray::ensureVariableList()
{
    if (errorPending())
        return false;
    if (!variables_) {
        variables_ = makeVariableList(false);
        if (!variables_)
            return false;
    }
    // There must be exactly one variable per equation. Two equations that lead to the same
    // variable give a list of 1 against a count of 2, and so does an equation without a variable
    // next to a normal one.
    if (variables_->count() != count()) {
        setErrorCode(errBadEndogenousList);
        return false;
    }
    return true;
}

// --- Coefficients, binding and evaluation ---

std::unique_ptr<coef_list> RPNArray::collectCoefficients(int armaMode) const
{
    // An empty set gives null as well, without setting an error.
    if (errorPending() || equations_.empty())
        return nullptr;
    auto list = std::make_unique<coef_list>(30);
    for (const Entry &entry : equations_) {
        addCoefficientsOf(entry.equation->coefficientList(), *list);
        // The mode decides the order of the list. Take a first equation with C(1) and ARMA
        // coefficient C(2), and a second with C(3): interleaved gives C(1), C(2), C(3), while last
        // gives C(1), C(3), C(2).
        if (armaMode == armaCoefficientsInterleaved)
            (void)addArmaCoefficientsOf(*entry.equation, *list);
        // Catches a failure of either call above, as both leave an error pending.
        if (errorPending())
            return nullptr;
    }
    if (armaMode == armaCoefficientsLast)
        for (const Entry &entry : equations_)
            if (!addArmaCoefficientsOf(*entry.equation, *list))
                return nullptr;
    return list;
}

// Binds the equations in order and stops at the first failure, so after false some are bound and
// others are not.
bool RPNArray::bindTargets()
{
    for (const Entry &entry : equations_)
        if (errorPending() || !entry.equation->bindData())
            return false;
    return !errorPending();
}

// With a list given, only the equations flagged in it are built and bound; it needs one entry per
// equation. Null means all of them.
bool RPNArray::buildResidualForms(const std::vector<char> *only)
{
    if (errorPending())
        return false;
    const auto skipped = [only](std::size_t e) { return only && !(*only)[e]; };
    // A residual form built now may move what earlier ones were bound to:
    // when one had to be built, every form is bound once more.
    for (int pass = 0; pass < 2; ++pass) {
        bool built = false;
        for (std::size_t e = 0; e < equations_.size(); ++e) {
            const Entry &entry = equations_[e];
            if (skipped(e) || entry.equation->residualForm())
                continue;
            if (!entry.equation->buildResidualForm(compileContext_))
                return false;
            built = true;
        }
        // Binding waits until all missing forms of this pass exist. The second pass finds nothing
        // left to build and only binds again.
        for (std::size_t e = 0; e < equations_.size(); ++e) {
            if (skipped(e))
                continue;
            const Entry &entry = equations_[e];
            RPNequation *form = entry.equation->residualForm();
            if (!form || !form->bindData())
                return false;
        }
        if (!built)
            break;
    }
    return !errorPending();
}

// Tells whether the results of an equation may be written straight into the storage of its target
// while it is evaluated in strips.
bool RPNArray::stripsWriteTarget(int e) const
{
    const RPNequation &equation = *equations_[static_cast<std::size_t>(e)].equation;
    if (equation.targetKind() != 1 || equation.targetLag() != 0 || !equation.canEvaluateInStrips())
        return false;
    const nobject *target = equation.getTargetObject();
    const var_list *members = equation.seriesList();
    if (!target || !members || !dynamic_cast<const series *>(target))
        return false;
    // The target written, never read: it is a member once, at lag 0.
    int seen = 0;
    // A target read at another lag, as in Y = Y(-1) + X, would need cells that the same run is
    // still writing, so such an equation goes observation by observation.
    for (int k = 0; k < members->count(); ++k)
        if (members->getMember(k) == target && (members->memberLag(k) != 0 || ++seen > 1))
            return false;
    return true;
}

// Tells whether running each equation over the whole sample gives the same values as running all
// equations at each observation in turn. When in doubt the answer is false, which only costs
// speed.
bool RPNArray::observationOrderRunsByEquation() const
{
    if (nameContext_)
        return false;
    const auto count = static_cast<int>(equations_.size());
    std::vector<const nobject *> targets(static_cast<std::size_t>(count), nullptr);
    for (int e = 0; e < count; ++e) {
        const RPNequation &equation = *equations_[static_cast<std::size_t>(e)].equation;
        // Random numbers would be drawn in another sequence if the order changed, so they rule it
        // out along with ARMA terms and model contexts.
        if (equation.targetKind() != 1 || equation.targetLag() != 0 || equation.armaTerms() ||
            equation.drawsRandomNumbers() || equation.modelContext())
            return false;
        const nobject *target = equation.getTargetObject();
        if (!target || !dynamic_cast<const series *>(target) || target->isExpressionSeries())
            return false;
        for (int f = 0; f < e; ++f)
            if (targets[static_cast<std::size_t>(f)] == target)
                return false; // two equations write one series
        targets[static_cast<std::size_t>(e)] = target;
    }
    for (int e = 0; e < count; ++e) {
        const var_list *members = equations_[static_cast<std::size_t>(e)].equation->seriesList();
        for (int k = 0; members && k < members->count(); ++k) {
            const nobject *member = members->getMember(k);
            // An expression series may depend on a target that does not appear in the member list,
            // so the lag test below could not see it.
            if (member && member->isExpressionSeries())
                return false;
            const int lag = members->memberLag(k);
            for (int f = 0; f < count; ++f) {
                // An equation that reads its own target is no obstacle, as its observations run
                // upward in both orders.
                if (f == e || targets[static_cast<std::size_t>(f)] != member)
                    continue;
                // Written at this observation or earlier: the same in both orders
                // when the writer comes first and the read is not a lead, or when it
                // comes later and the read is not a lag.
                if ((f < e && lag > 0) || (f > e && lag < 0))
                    return false;
            }
        }
    }
    return true;
}

// Tells whether a second pass over the same sample would give the same values. This holds when
// each read of a target finds a value that the same pass has already written.
bool RPNArray::evaluationIsRepeatable(int byEquation) const
{
    if (nameContext_)
        return false;
    const auto count = static_cast<int>(equations_.size());
    std::vector<const nobject *> targets(static_cast<std::size_t>(count), nullptr);
    for (int e = 0; e < count; ++e) {
        const RPNequation &equation = *equations_[static_cast<std::size_t>(e)].equation;
        // Statistics are excluded here because they are evaluated before the values are written,
        // and so could reflect the results of the previous pass.
        if (equation.targetKind() == 3 || equation.targetLag() != 0 || equation.armaTerms() ||
            equation.drawsRandomNumbers() || equation.modelContext() ||
            equation.statisticCount() > 0)
            return false;
        const nobject *target = equation.getTargetObject();
        // An equation without a target is accepted, since it writes nothing that another one could
        // read.
        if (target && (!dynamic_cast<const series *>(target) || target->isExpressionSeries()))
            return false;
        for (int f = 0; target && f < e; ++f)
            if (targets[static_cast<std::size_t>(f)] == target)
                return false;
        targets[static_cast<std::size_t>(e)] = target;
    }
    for (int e = 0; e < count; ++e) {
        const var_list *members = equations_[static_cast<std::size_t>(e)].equation->seriesList();
        for (int k = 0; members && k < members->count(); ++k) {
            const nobject *member = members->getMember(k);
            if (member && member->isExpressionSeries())
                return false;
            const int lag = members->memberLag(k);
            for (int f = 0; f < count; ++f) {
                if (!member || targets[static_cast<std::size_t>(f)] != member)
                    continue;
                if (f == e && lag == 0) {
                    // The target written; read as well, it holds the last pass's value.
                    if (equations_[static_cast<std::size_t>(e)].equation->refersToTarget())
                        return false;
                    continue;
                }
                // Take equation 0 reading the target of equation 1 at lag -1. In observation order
                // that cell was written one observation earlier; by equation it is not written
                // until equation 1 runs, so it still holds the value of the last pass.
                const bool writtenBefore =
                    byEquation ? f < e || (f == e && lag < 0) : lag < 0 || (lag == 0 && f < e);
                if (!writtenBefore)
                    return false;
            }
        }
    }
    return true;
}

// Evaluates one equation from first to last and stores its values. A recoverable error is moved
// into firstError and the result is still true; false means that evaluation cannot go on and the
// error stays pending.
bool RPNArray::evaluateEquationOver(int e, const sample &smpl, int first, int last,
                                    ObservationError &firstError)
{
    RPNequation &equation = *equations_[static_cast<std::size_t>(e)].equation;
    if (stripsWriteTarget(e)) {
        auto *target = static_cast<series *>(equation.getTargetObject());
        // The range is cut to the cells the target has, as strips write directly to its storage.
        // For a series of 10 cells, -2 to 12 becomes 0 to 9.
        const int lastCell = std::min(last, static_cast<int>(target->length()) - 1);
        const int from = std::max(first, 0);
        if (from > lastCell)
            return true;
        std::vector<ObservationError> errors;
        if (!equation.evaluateSampleInStrips(smpl, from, lastCell, target->storage() + from, errors,
                                             false))
            return false;
        // An error replaces the stored one only at a strictly earlier observation, so at equal
        // observations the earlier equation keeps its error.
        if (!errors.empty() && (firstError.code == 0 || errors.front().obs < firstError.obs))
            firstError = std::move(errors.front());
        return true;
    }
    for (int obs = first; obs <= last; ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        const double value = evaluateRpnAt(equation, obs);
        if (errorPending()) {
            // The error is copied first, since dropRecoverableError clears it.
            ObservationError met{obs, errorCode(), errorSubject(), errorDetail()};
            if (!dropRecoverableError())
                return false;
            if (firstError.code == 0 || obs < firstError.obs)
                firstError = std::move(met);
            // The equation ends at its first error: earlier values are stored, later observations
            // are left as they were.
            return true;
        }
        (void)equation.storeTargetValue(obs, value);
    }
    return true;
}

// Flags the equations that the target depends on, directly or through others. With Z = Y + 1, Y =
// 2*X and W = X, the target Z flags the first two and not the third. Lags play no part.
std::vector<char> RPNArray::equationsFeeding(const nobject *target) const
{
    const std::size_t count = equations_.size();
    std::vector<char> flagged(count, 0);
    std::vector<const nobject *> pending{target};
    // Equations that do not write a series cannot be followed through the member lists, so they
    // are flagged in any case.
    for (std::size_t e = 0; e < count; ++e) {
        const nobject *written = equations_[e].equation->getTargetObject();
        if (!written || !dynamic_cast<const series *>(written))
            flagged[e] = 1;
    }
    // The search ends even when equations refer to each other in a circle, because an equation
    // adds its members only once, when it is flagged.
    while (!pending.empty()) {
        const nobject *wanted = pending.back();
        pending.pop_back();
        for (std::size_t e = 0; e < count; ++e) {
            if (flagged[e] || equations_[e].equation->getTargetObject() != wanted)
                continue;
            flagged[e] = 1;
            const var_list *members = equations_[e].equation->seriesList();
            for (int k = 0; members && k < members->count(); ++k)
                if (const nobject *member = members->getMember(k))
                    pending.push_back(member);
        }
    }
    return flagged;
}

// Evaluates and stores the equations over the sample, either observation by observation
// (byEquation 0) or one equation after another. A list given in only restricts this to the flagged
// equations.
bool RPNArray::evaluateOverSample(const sample &smpl, int byEquation, const std::vector<char> *only)
{
    if (errorPending())
        return false;
    const int first = smpl.first();
    const int last = smpl.last();
    const auto skipped = [only](std::size_t e) { return only && !(*only)[e]; };
    if (byEquation == 0) {
        // In observation order all statistics are computed before the first value is stored, so
        // they do not see results of this pass.
        for (const Entry &entry : equations_)
            if (!entry.equation->evaluateStatistics())
                return false;
        if (!bindTargets())
            return false;
        if (observationOrderRunsByEquation()) {
            // Equation after equation; an error at an observation ends the
            // observations the later equations need: observation order would
            // have stopped at the first error, the earliest observation with the
            // earliest equation there (a later equation only replaces an error
            // at a strictly earlier observation).
            ObservationError firstError;
            bool evaluated = true;
            for (int e = 0; e < count() && evaluated; ++e) {
                if (skipped(static_cast<std::size_t>(e)))
                    continue;
                // If equation 0 fails at observation 10, the next one runs only up to 9. If that
                // fails at 7, the one after it runs up to 6, and the error reported is the one at
                // 7.
                const int until = firstError.code == 0 ? last : firstError.obs - 1;
                evaluated = evaluateEquationOver(e, smpl, first, until, firstError);
            }
            // Targets are marked even after an error, as cells before it may already have been
            // written.
            for (std::size_t e = 0; e < equations_.size(); ++e)
                if (nobject *target = equations_[e].equation->getTargetObject();
                    target && !skipped(e))
                    target->markModified();
            // The error was set aside so that the later equations could run, and it becomes
            // pending again only here. A fatal error is already pending and is left alone.
            if (evaluated && firstError.code != 0)
                setErrorWithText(firstError.code, firstError.subject, firstError.detail);
            return !errorPending();
        }
        // The order that holds in general: each equation sees what earlier ones stored at this
        // observation. An error leaves the inner loop, and the loop condition then ends the outer
        // one.
        for (int obs = first; obs <= last && !errorPending(); ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            for (std::size_t e = 0; e < equations_.size(); ++e) {
                if (skipped(e))
                    continue;
                const double value = evaluateRpnAt(*equations_[e].equation, obs);
                if (errorPending())
                    break;
                (void)equations_[e].equation->storeTargetValue(obs, value);
            }
        }
        for (std::size_t e = 0; e < equations_.size(); ++e)
            if (nobject *target = equations_[e].equation->getTargetObject(); target && !skipped(e))
                target->markModified();
        return !errorPending();
    }
    // Here an equation without a target is passed over, as its value could not be stored.
    for (int e = 0; e < count(); ++e) {
        RPNequation &equation = *equations_[static_cast<std::size_t>(e)].equation;
        nobject *target = equation.getTargetObject();
        if (!target || skipped(static_cast<std::size_t>(e)))
            continue;
        // Statistics and binding are done just before each equation runs, so they take in what the
        // equations before it have stored.
        if (!equation.evaluateStatistics() || !equation.bindData())
            return false;
        ObservationError firstError;
        const bool evaluated = evaluateEquationOver(e, smpl, first, last, firstError);
        target->markModified();
        if (evaluated && firstError.code != 0)
            setErrorWithText(firstError.code, firstError.subject, firstError.detail);
        // The first failing equation ends the pass, and the ones after it are not evaluated at
        // all.
        if (errorPending())
            return false;
    }
    return true;
}

bool RPNArray::computeArmaBackcasts(const sample &smpl, int flag)
{
    // Stops at the first equation that fails; the backcasts of those before it remain.
    for (const Entry &entry : equations_)
        if (errorPending() || !entry.equation->computeArmaBackcast(smpl, flag))
            return false;
    return !errorPending();
}

void RPNArray::resetArmaState()
{
    for (const Entry &entry : equations_) {
        if (ArmaTerms *terms = entry.equation->armaTerms())
            terms->releaseForecast();
        RPNequation *form = entry.equation->residualForm();
        // The residual form can be the equation itself, whose terms were released just above.
        if (form && form != entry.equation)
            if (ArmaTerms *terms = form->armaTerms())
                terms->releaseForecast();
    }
}

// Equation and residual form are evaluated separately, so both need the flag. Only forms that
// exist at the time of the call are reached.
void RPNArray::setExtendedRangeFlag(int value)
{
    for (const Entry &entry : equations_) {
        entry.equation->setExtendedRange(value);
        if (RPNequation *form = entry.equation->residualForm())
            form->setExtendedRange(value);
    }
}

} // namespace zolvin
