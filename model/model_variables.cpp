// model_variables.cpp: proxies, the variable list as the compiler's name context, the series kinds
// and names of model variables, and their binding to the workfile series of a solve.
#include "model/model_variables.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/modification_stamp.h"
#include "core/objects/object_label.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "model/model_variable_context.h"
#include "numeric/misc/quantile_filter.h"
#include "numeric/misc/random.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The statistic letters of columns 1 to 4 of the series kinds.
constexpr const char *statisticLetters[] = {"", "M", "S", "H", "L", ""};
// The label words of the same columns for an endogenous variable.
constexpr const char *statisticLabelWords[] = {"", " Mean", " S.D.", " Upper", " Lower", ""};

// The text after the first "::" when something follows it; the text otherwise.
std::string withoutDatabasePrefix(const std::string &text)
{
    // Only the first mark is cut: "db::gdp" becomes "gdp" and "a::b::c" becomes "b::c". With
    // "gdp::" the mark is at 3, and 3 + 2 reaches the size 5, so the text comes back whole instead
    // of as an empty name.
    const std::size_t mark = text.find("::");
    if (mark == std::string::npos || mark + 2 >= text.size())
        return text;
    return text.substr(mark + 2);
}

// The items of the parenthesised group that ends the reference text, cut at
// commas outside inner parentheses and quotes and trimmed; the name before
// the group goes to name. No group: no items.
std::vector<std::string> referenceItems(const std::string &text, std::string &name)
{
    // Example: "GDP (-1, X)" gives the name "GDP", its trailing blank removed below, and the items
    // "-1" and "X". Without a parenthesis, open is npos and substr returns the whole text as the
    // name.
    const std::size_t open = text.find('(');
    name = text.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::vector<std::string> items;
    if (open == std::string::npos)
        return items;
    // The group runs to the last closing parenthesis, so calls nested in an item stay inside it. A
    // group left open runs to the end of the text: "X(-1" still yields "-1".
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || close < open)
        close = text.size();
    std::string item;
    int depth = 0;
    bool quoted = false;
    auto finishItem = [&items, &item] {
        const std::size_t first = item.find_first_not_of(' ');
        const std::size_t last = item.find_last_not_of(' ');
        // A blank item is kept as an empty string, so the items after it keep their positions:
        // "X(,2)" gives "" and "2".
        items.push_back(first == std::string::npos ? std::string()
                                                   : item.substr(first, last - first + 1));
        item.clear();
    };
    for (std::size_t at = open + 1; at < close; ++at) {
        const char c = text[at];
        // The quote character only switches the state and is still appended to the item below, so
        // a quoted item keeps its quotes.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        // Depth and quoting are already updated for this character, so a comma inside an inner
        // call does not cut: "X(MAX(1,2),3)" gives "MAX(1,2)" and "3".
        if (!quoted && depth == 0 && c == ',') {
            finishItem();
            continue;
        }
        item.push_back(c);
    }
    // The last item has no comma after it and is finished here. Empty parentheses therefore give
    // one empty item, not none.
    finishItem();
    return items;
}

// The values of source over the current workfile sample into target; both
// read through their underlying series.
void copyOverCurrentSample(series &target, const series &source)
{
    // Resolving first matters because either argument may be a proxy, whose own storage holds no
    // elements. The const_cast is there only to call the non-const resolver; source is just read.
    series *to = target.underlyingSeries();
    const series *from = const_cast<series &>(source).underlyingSeries();
    if (to == from)
        return;
    const sample *smpl = sampleContext().currentSample();
    // The two series may differ in length; observations beyond the shorter one are left as they
    // are in the target.
    const int length = std::min(to->length(), from->length());
    double *out = to->storage();
    const double *in = from->storage();
    if (!out || !in)
        return;
    if (!smpl) {
        std::copy_n(in, std::max(length, 0), out);
    } else {
        // Run by run of included observations.
        for (int obs = smpl->nextIncludedFrom(0, length - 1); obs < length;) {
            // The end of a run is inclusive, hence the + 1 in the copy and in the search for the
            // next run.
            const int end = smpl->includedRunEnd(obs, length - 1);
            std::copy(in + obs, in + end + 1, out + obs);
            obs = smpl->nextIncludedFrom(end + 1, length - 1);
        }
    }
    to->markModified();
}

// Every value of the series becomes NA.
void fillWithNA(series &target)
{
    // The whole length is filled, not just the current sample, so results of an earlier solve do
    // not remain outside the sample of this one.
    series *values = target.underlyingSeries();
    if (double *out = values->storage())
        std::fill(out, out + values->length(), naValue);
}

} // namespace

vstring solutionSeriesSuffix(int kind, const vstring &activeAlias, const vstring *alternateAlias)
{
    // Kinds from percentDeviationKind on belong to no scenario row, so they get no suffix and
    // resolve to the bare variable name.
    if (kind < 0 || kind >= percentDeviationKind)
        return vstring();
    // A kind is row * seriesKindsPerRow + column: the row picks the scenario part of the suffix,
    // the column the statistic letter.
    const int row = kind / seriesKindsPerRow;
    vstring base;
    if (row == 0) {
        base = activeAlias;
    } else if (row == 1) {
        base = alternateAlias ? *alternateAlias : vstring();
    } else if (!alternateAlias || alternateAlias->isEmpty()) {
        // Deviations from an alternate without an alias take "AC": active "_1" gives "_1AC".
        base = activeAlias + "AC";
    } else if (activeAlias.isEmpty()) {
        // Active Actuals against alternate "_2" gives "_AC_2".
        base = vstring("_AC") + *alternateAlias;
    } else {
        // Two aliased scenarios are joined, active first: "_1" and "_2" give "_1_2", and "_1_2M"
        // for the mean.
        base = activeAlias + *alternateAlias;
    }
    // An empty base returns before the letter is added, so under Actuals the mean has the plain
    // variable name and is the actual series itself. bindOutputs relies on this when it compares
    // the mean with the actual series.
    if (base.isEmpty())
        return vstring();
    return base + statisticLetters[kind % seriesKindsPerRow];
}

// ---- seriesProxy ------------------------------------------------------------------------------

// Made without elements: a one-element placeholder shrunk at once would take
// two blocks for each of a large model's variables.
seriesProxy::seriesProxy() : series(NoValues()) {}

seriesProxy::~seriesProxy()
{
    // The proxy holds one counted reference to its target, which is given back here.
    detach();
    // The proxy was never one of the workfile's objects: its name must not
    // take a workfile series of the same name off the lists.
    clearName();
}

void seriesProxy::attach(series *target)
{
    // Attaching the same series again must change nothing, since one attachment stands for exactly
    // one reference.
    if (target == attached_)
        return;
    // The new target is counted before the old one is released, so it stays alive even if the old
    // one's release would drop other references to it.
    if (target)
        target->addReference();
    detach();
    attached_ = target;
}

void seriesProxy::detach()
{
    // The pointer is cleared before the release, so nothing that runs during the release can reach
    // a series that may be going away.
    series *held = attached_;
    attached_ = nullptr;
    if (held)
        (void)releaseReference(held);
}

series *seriesProxy::underlyingSeries()
{
    // This is a single step: the attached series is returned as it is, without asking for its own
    // underlying series. A detached proxy answers with itself, which holds no values until
    // something is assigned to it.
    return attached_ ? attached_ : this;
}

bool seriesProxy::isLinkedSeries() const
{
    return attached_ && attached_->isLinkedSeries();
}

BaseMatrix *seriesProxy::assignFrom(const object *source)
{
    // While attached, an assignment changes the target series; the proxy's own storage stays
    // untouched.
    if (attached_)
        return attached_->assignFrom(source);
    return series::assignFrom(source);
}

// ---- SeriesProxyList --------------------------------------------------------------------------

SeriesProxyList::SeriesProxyList() : objectList(16, true)
{
    setOwns(true);
}

seriesProxy *SeriesProxyList::createByName(const vstring &name)
{
    if (errorPending())
        return nullptr;
    // The proxy is named without the database part, matching the text resolveReference searches
    // with.
    const vstring bare(withoutDatabasePrefix(name.toStdString()));
    if (checkObjectName(bare, true) != 0)
        return nullptr;
    auto *proxy = new seriesProxy;
    (void)proxy->setName(bare, false);
    // The new proxy is not yet in the list: the caller holds it until it has added it with
    // addObject.
    return proxy;
}

seriesProxy *SeriesProxyList::findProxy(const vstring &name) const
{
    const int slot = findSlot(name, 0, false);
    return slot < 0 ? nullptr : dynamic_cast<seriesProxy *>(at(slot));
}

seriesProxy *SeriesProxyList::proxyAt(int i) const
{
    // An index out of range gives null, as does a member that is not a seriesProxy, so callers can
    // loop without checking types.
    return i < 0 || i >= count() ? nullptr : dynamic_cast<seriesProxy *>(at(i));
}

// Turns the text of a reference into a variable of this list and a lag, and registers the pair
// with the equation. A return of 0 means failure; otherwise the equation's own answer is passed
// on.
int SeriesProxyList::resolveReference(RPNequation &equation, const vstring &text)
{
    if (errorPending())
        return 0;
    // 1. A database-qualified name is the variable of the bare name.
    // 2. Upper case; the text as written is the member text.
    const vstring memberText = vstring(withoutDatabasePrefix(text.toStdString())).upperCased();
    std::string name;
    const std::vector<std::string> items = referenceItems(memberText.toStdString(), name);
    // At most two items are accepted. Only the first is evaluated here, as the lag; a second one
    // just remains part of the member text.
    if (items.size() > 2) {
        setErrorWithText(errTooManyArguments, memberText, vstring());
        return 0;
    }
    // 3. The variable exists from its first use.
    seriesProxy *proxy = findProxy(vstring(name));
    if (!proxy) {
        // The unique_ptr frees the new proxy if addObject fails; once it has been added, ownership
        // passes to the list.
        std::unique_ptr<seriesProxy> made(createByName(vstring(name)));
        if (!made || !addObject(made.get(), false))
            return 0;
        proxy = made.release();
    }
    // 4. The lag: a text that does not evaluate is the reference's error,
    // never lag 0, which would be another model.
    int lag = 0;
    // No group and an empty first item both mean lag 0. "GDP(-1)" evaluates its item to -1, so
    // lags are negative and leads positive.
    if (!items.empty() && !items[0].empty()) {
        lag = evaluateIntegerExpression(vstring(items[0]));
        if (errorPending())
            return 0;
    }
    // 5. Once per variable and lag.
    return equation.addReferencedSeries(proxy, lag, memberText);
}

// ---- ModSeries: fields and names ----------------------------------------------------------------

ModSeries::ModSeries(ModelVariableContext *model) : model_(model)
{
    // The slots must be null before reset runs, because reset releases whatever pointers they
    // hold.
    slots_.fill(nullptr);
    reset();
}

ModSeries::~ModSeries()
{
    releaseSeries();
    dependents_.detachAll();
}

void ModSeries::setLagSpan(int smallestLag, int largestLead)
{
    smallestLag_ = smallestLag;
    largestLead_ = largestLead;
}

void ModSeries::addDependent(ModSeries *variable)
{
    if (variable)
        (void)dependents_.addObject(variable, false);
}

void ModSeries::reserveDependents()
{
    // The count is used up by this call, also when nothing is reserved, so a second call finds 0.
    // Room is made only for an empty list, and only beyond the capacity it already has.
    const int n = countedReaders_;
    countedReaders_ = 0;
    if (errorPending() || !dependents_.isEmpty() || n <= dependents_.capacity())
        return;
    (void)dependents_.makeRoom(n);
}

vstring ModSeries::seriesName(int kind) const
{
    if (kind < 0 || kind >= seriesKindCount)
        return vstring();
    const vstring name = nameText();
    // An input that no scenario overrides is read from the actual series.
    if (variableKind_ != endogenousVariable) {
        // Example with the active alias "_1": an input TAX without an override is read as "TAX",
        // with an override as "TAX_1".
        if (kind == 0 && !(overrideFlags_ & overriddenInActive))
            return name;
        if (kind == seriesKindsPerRow && !(overrideFlags_ & overriddenInAlternate))
            return name;
    }
    // Without a model there are no scenarios, so the plain name is the only one there is.
    if (!model_)
        return name;
    const vstring alternate =
        model_->hasAlternateScenario() ? model_->alternateScenarioAlias() : vstring();
    // The suffix function takes null for "no alternate scenario", so the alias is held in a local
    // that outlives the call and is passed by address only when a scenario exists.
    return name + solutionSeriesSuffix(kind, model_->activeScenarioAlias(),
                                       model_->hasAlternateScenario() ? &alternate : nullptr);
}

vstring ModSeries::existingSeriesName(int kind, bool onlyExisting) const
{
    const vstring name = seriesName(kind);
    if (!onlyExisting || name.isEmpty())
        return name;
    // A name without a series in the workfile comes back empty. This is a plain query: a missing
    // workfile gives the same answer and raises no error, unlike bindingWorkfile.
    workfile *wf = model_ ? model_->bindingWorkfile() : currentWorkfile();
    if (!wf || !wf->findObject(name, typeSeries, false))
        return vstring();
    return name;
}

bool ModSeries::isOverridden() const
{
    // Only the active scenario's override counts here; one in the alternate scenario alone does
    // not make the variable overridden.
    return variableKind_ != endogenousVariable && (overrideFlags_ & overriddenInActive) != 0;
}

bool ModSeries::isTracked() const
{
    return variableKind_ == endogenousVariable && equationLink_ && equationLink_->isTracked();
}

int ModSeries::equationNumber() const
{
    return equationLink_ ? equationLink_->number() : -1;
}

int ModSeries::mainSeriesKind(bool alternate) const
{
    // In a stochastic solve the base column of an endogenous variable holds the working values of
    // a repetition, so the result to show is the mean, one column further. Inputs and
    // deterministic solves use the base column.
    const int base = alternate ? seriesKindsPerRow : 0;
    const bool stochastic = model_ && model_->isStochastic();
    return variableKind_ == endogenousVariable && stochastic ? base + 1 : base;
}

void ModSeries::reset()
{
    variableKind_ = unusedVariable;
    equationLink_ = nullptr;
    smallestLag_ = 0;
    largestLead_ = 0;
    overrideFlags_ = 0;
    dependents_.detachAll();
    // This also detaches the proxy, so the variable afterwards refers to no series. The model
    // pointer and the name stay, which lets the constructor and resetAll share this function.
    releaseSeries();
    for (auto &filter : filters_)
        filter.reset();
    for (auto &shift : shifts_)
        shift.clear();
}

void ModSeries::setQuantileFilter(int row, std::unique_ptr<QuantileFilter> filter)
{
    // The variable takes ownership, and a filter already set for the row is destroyed. The row is
    // used as an index unchecked, so the caller must pass a valid one.
    filters_[static_cast<std::size_t>(row)] = std::move(filter);
}

bool ModSeries::resetsForRepetition() const
{
    if (!model_ || variableKind_ == addFactorVariable)
        return false;
    if (variableKind_ == endogenousVariable)
        return slots_[actualSeriesKind] != nullptr;
    // For an input this is the layout bindInputs makes for an uncertain one: working copy in 0,
    // input in 1, standard errors in 2. If 0 and 1 were the same series, a draw would overwrite
    // its own mean.
    return slots_[2] && slots_[0] && slots_[1] && slots_[0] != slots_[1];
}

// Appends the block copies that do the work of resetForRepetition. True means the copies appended,
// possibly none, are all that is needed; false means the caller has to reset this variable another
// way.
bool ModSeries::planRepetitionCopies(int first, int last, bool alternate,
                                     std::vector<RepetitionCopy> &copies) const
{
    if (!model_ || variableKind_ != endogenousVariable)
        return false;
    series *actual = slots_[actualSeriesKind];
    if (!actual)
        return true;
    const sample *exclusion = equationLink_ ? equationLink_->exclusionSample(0) : nullptr;
    // An exclusion in force keeps some observations and not others, which block copies cannot
    // express. When excluded observations start from the actual values too, the exclusion no
    // longer matters.
    if (exclusion && !model_->initExcludedFromActuals())
        return false;
    // The copies resetForRepetition makes of the actual values.
    const int from0 = std::max(first + smallestLag_, 0);
    const series *source = actual->underlyingSeries();
    // The window includes last, hence the + 1. With first 10, last 19 and a smallest lag of -2 it
    // starts at 8 and ends before 20, so 12 values are copied.
    const int sourceLength = std::min(source->length(), last + 1);
    const auto add = [&](series *to) {
        if (!to)
            return;
        series *target = to->underlyingSeries();
        // Under Actuals the slot can hold the actual series itself, which needs no copy.
        if (target == source)
            return;
        const int length = std::min(target->length(), sourceLength);
        // The plan keeps raw pointers into both storages, so it is valid only as long as neither
        // series is resized or released.
        if (length > from0)
            copies.push_back({target->storage() + from0, source->storage() + from0, length - from0});
    };
    add(slots_[0]);
    if (alternate)
        add(slots_[seriesKindsPerRow]);
    return true;
}

void ModSeries::resetForRepetition(int first, int last, bool alternate)
{
    if (errorPending() || !model_ || variableKind_ == addFactorVariable)
        return;
    // Only the observations a repetition reads or writes: the solve sample
    // and the lags before it (the rest of the working series is never read).
    const int from0 = std::max(first + smallestLag_, 0);
    const auto copyAll = [&](series *to, series *from, const sample *exclusion) {
        if (!to || !from)
            return;
        series *target = to->underlyingSeries();
        const series *source = from->underlyingSeries();
        if (target == source)
            return;
        const int length = std::min({target->length(), source->length(), last + 1});
        double *out = target->storage();
        const double *in = source->storage();
        // Observations inside the exclusion are skipped, so the target keeps its own values there.
        for (int t = from0; t < length; ++t)
            if (!exclusion || !exclusion->isIncluded(t))
                out[t] = in[t];
    };
    if (variableKind_ == endogenousVariable) {
        series *actual = slots_[actualSeriesKind];
        if (!actual)
            return;
        const sample *exclusion = equationLink_ ? equationLink_->exclusionSample(0) : nullptr;
        // This option puts the excluded observations on the actual values as well, so the
        // exclusion is dropped.
        if (model_->initExcludedFromActuals())
            exclusion = nullptr;
        if (exclusion) {
            copyAll(slots_[0], actual, exclusion);
            if (alternate)
                copyAll(slots_[seriesKindsPerRow], actual, nullptr);
            return;
        }
        // Without exclusions: the actual values over the window, copied as
        // the stochastic loop copies them.
        std::vector<RepetitionCopy> copies;
        // The result can be ignored: at this point no exclusion is in force, so the plan covers
        // the whole reset.
        planRepetitionCopies(first, last, alternate, copies);
        for (const RepetitionCopy &copy : copies)
            std::copy_n(copy.from, copy.count, copy.to);
        return;
    }
    // From here on the variable is an uncertain input, with its slots laid out by bindInputs;
    // without that layout there is nothing to draw.
    series *error = slots_[2];
    if (!error || !slots_[0] || !slots_[1] || slots_[0] == slots_[1])
        return;
    series *se = error->underlyingSeries();
    const double *sd = se->storage();
    series *working = slots_[0]->underlyingSeries();
    const double *base = slots_[1]->underlyingSeries()->storage();
    // The alternate row is perturbed only when it has a working copy of its own beside its input.
    series *alternateWorking = alternate && slots_[seriesKindsPerRow] &&
                                       slots_[seriesKindsPerRow + 1] &&
                                       slots_[seriesKindsPerRow] != slots_[seriesKindsPerRow + 1]
                                   ? slots_[seriesKindsPerRow]->underlyingSeries()
                                   : nullptr;
    const double *alternateBase =
        alternateWorking ? slots_[seriesKindsPerRow + 1]->underlyingSeries()->storage() : nullptr;
    // Draws start at first, not at the lags before it: earlier observations keep the input values
    // copied when the series was bound.
    for (int t = std::max(first, 0); t <= last && t < se->length() && t < working->length(); ++t) {
        const double s = sd[t];
        // A missing, zero or negative standard error leaves the observation alone and takes no
        // random number, so these gaps also determine how the random sequence falls on the later
        // observations.
        if (std::isnan(s) || !(s > 0))
            continue;
        // One draw serves both scenarios, so their difference is not blurred by separate noise.
        // With inputs 100 and 110, a standard error of 2 and a draw of 0.5, the shock is 1 and the
        // values are 101 and 111.
        const double shock = drawStandardNormal() * s;
        // The shock is added to the untouched input, not to the working value, so shocks do not
        // pile up from one repetition to the next.
        working->storage()[t] = base[t] + shock;
        if (alternateWorking && t < alternateWorking->length())
            alternateWorking->storage()[t] = alternateBase[t] + shock;
    }
}

// ---- ModSeries: slots ---------------------------------------------------------------------------

void ModSeries::releaseSeriesSlot(int kind)
{
    // The slot is emptied before the release, so it never points to a series that may just have
    // been freed.
    series *held = slots_[kind];
    slots_[kind] = nullptr;
    if (held)
        (void)releaseReference(held);
}

void ModSeries::storeSeriesSlot(int kind, series *held)
{
    // The new reference first: the series given may be the one the slot holds.
    if (held)
        held->addReference();
    // This leaves the slot null, so storing a null series simply empties it.
    releaseSeriesSlot(kind);
    slots_[kind] = held;
}

workfile *ModSeries::bindingWorkfile() const
{
    // Callers here need a workfile to go on, so its absence is raised as an error and not only
    // returned as null.
    workfile *wf = model_ ? model_->bindingWorkfile() : currentWorkfile();
    if (!wf)
        setErrorCode(errNoWorkfile);
    return wf;
}

series *ModSeries::bindSeriesSlot(int kind, const vstring &name, bool required, bool create)
{
    if (errorPending())
        return nullptr;
    // The slot is emptied before the search, so a failed binding leaves it empty and not holding
    // the series of an earlier solve.
    releaseSeriesSlot(kind);
    workfile *wf = bindingWorkfile();
    if (!wf)
        return nullptr;
    auto *found = dynamic_cast<series *>(wf->findObject(name, typeSeries, false));
    if (found) {
        storeSeriesSlot(kind, found);
        return found;
    }
    if (!create) {
        // Only a required series is an error when missing; for an optional one the null return
        // says enough.
        if (required)
            setErrorWithText(errNotDefined, name, vstring());
        return nullptr;
    }
    auto made = std::make_unique<series>(name, true, true);
    // The new series must carry exactly the name asked for, or a later search by that name would
    // miss it. Otherwise the unique_ptr destroys it.
    if (errorPending() || made->nameText() != name)
        return nullptr;
    // The slot takes its reference while the unique_ptr still holds the series; ownership is given
    // up only after that.
    storeSeriesSlot(kind, made.get());
    return made.release(); // the workfile's now
}

series *ModSeries::heldSeries(int kind) const
{
    return kind < 0 || kind >= seriesKindCount ? nullptr : slots_[kind];
}

int ModSeries::heldSeriesCount() const
{
    // This counts filled slots, not different series: the standard errors of an uncertain input
    // can sit in both rows and then count twice.
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                          [](const series *held) { return held != nullptr; }));
}

series *ModSeries::getSeries(int kind, bool required, bool create, const series *source)
{
    if (errorPending() || kind < 0 || kind >= seriesKindCount)
        return nullptr;
    const vstring name = seriesName(kind);
    if (errorPending())
        return nullptr;
    // Looks the series up by its scenario name, fills it from source over the current sample when
    // one is given, and labels it. A null result passes through the labelling unharmed, because
    // labelSeries returns on a null target.
    series *found = bindSeriesSlot(kind, name, required, create);
    if (found && source)
        copyOverCurrentSample(*found, *source);
    labelSeries(kind, found, source);
    return found;
}

series *ModSeries::storeSeries(int kind, series *held)
{
    if (errorPending() || kind < 0 || kind >= seriesKindCount)
        return nullptr;
    storeSeriesSlot(kind, held);
    return held;
}

series *ModSeries::makeWorkingSeries(int kind, const series *source)
{
    // bindingWorkfile is called for its check: it raises the error when there is no workfile for
    // the series to fit.
    if (errorPending() || kind < 0 || kind >= seriesKindCount || !bindingWorkfile())
        return nullptr;
    auto made = std::make_unique<series>(false);
    if (errorPending())
        return nullptr;
    // Shared from the start: the slot's reference is its only holder.
    series *working = made.release();
    working->setShared(true);
    // Only the current sample is copied, so the rest of the working series does not come from
    // source.
    if (source)
        copyOverCurrentSample(*working, *source);
    storeSeriesSlot(kind, working);
    return working;
}

series *ModSeries::getOrMakeSeries(int kind, const series *source)
{
    // The search neither requires nor creates, so a missing series raises no error and leads to a
    // private working series, which does not appear under the variable's name.
    if (series *found = getSeries(kind, false, false, source))
        return found;
    return makeWorkingSeries(kind, source);
}

bool ModSeries::useSeriesKind(int kind)
{
    if (errorPending())
        return false;
    series *held = heldSeries(kind);
    // Stopping here matters: a detached proxy would otherwise be read as a series without values.
    if (!held) {
        setErrorWithText(errInternal, nameText(),
                         vstring("model variable reads series kind ") +
                             vstring(std::to_string(kind)) + " but holds none");
        return false;
    }
    // The attachment adds a reference of its own beside the slot's, so emptying the slot alone
    // does not free the series.
    attach(held);
    return true;
}

void ModSeries::releaseSeries()
{
    // The attached series is normally one of the slots' series, so its extra reference goes first
    // and the slots then give up theirs.
    detach();
    for (int kind = 0; kind < seriesKindCount; ++kind)
        releaseSeriesSlot(kind);
}

void ModSeries::labelSeries(int kind, series *target, const series *source)
{
    if (errorPending())
        return;
    // Without an explicit source the label comes from the actual series, which therefore has to be
    // bound before the outputs that take their labels from it.
    if (!source)
        source = slots_[actualSeriesKind];
    // A target that already has a display name keeps its label. Under Actuals the target can be
    // the source itself, which must not be relabelled.
    if (!target || !source || target == source || !target->labelField(labelDisplayName).isEmpty())
        return;
    target->copyLabelFrom(source->labelRecord());
    target->setConversionWord(source->conversionWord());
    target->clearHistory();
    // This word stays for kinds past the first two rows, and also when there is no model to name a
    // scenario.
    vstring scenario("Deviation");
    if (kind < seriesKindsPerRow && model_)
        scenario = model_->activeScenarioName();
    else if (kind < 2 * seriesKindsPerRow && model_)
        scenario = model_->alternateScenarioName();
    // For an endogenous variable the column adds its word: with the display name "GDP" and the
    // scenario "Scenario 1", the mean is labelled "GDP (Scenario 1 Mean)".
    if (variableKind_ == endogenousVariable && kind < percentDeviationKind)
        scenario += statisticLabelWords[kind % seriesKindsPerRow];
    target->setLabelField(labelDisplayName, source->displayName() + " (" + scenario + ")");
}

bool ModSeries::refreshLabel(series *source)
{
    if (errorPending())
        return false;
    if (source) {
        const bool hasLabel = source->labelRecord() != nullptr;
        if (hasLabel)
            copyLabelFrom(source->labelRecord());
        // The time is stamped even when the source has no label, so the next call sees the
        // variable as up to date with that source; the return value alone tells whether a label
        // was copied.
        stampTime(header().modified);
        return hasLabel;
    }
    workfile *wf = model_ ? model_->bindingWorkfile() : currentWorkfile();
    // A workfile older than this variable cannot hold a newer label, which saves the search. Equal
    // stamps still go on to the refresh.
    if (!wf || wf->modificationStamp() < modificationStamp())
        return false;
    auto *found = dynamic_cast<series *>(wf->findObject(nameText(), typeSeries, false));
    if (!found || found->modificationStamp() < modificationStamp())
        return false;
    // With a series given, the call takes the first branch, so this goes one level deep and no
    // further.
    return refreshLabel(found);
}

// ---- ModSeries: binding for a solve -------------------------------------------------------------

int ModSeries::outputRowCount() const
{
    // Deviations are a row of their own only in a stochastic solve, where they have statistics to
    // collect; a deterministic solve binds the active and the alternate row.
    return model_ && model_->isStochastic() ? 3 : 2;
}

void ModSeries::takeStartingValues(series &v, series &actual, const sample *exclusion) const
{
    // Without an exclusion in force the values are taken over the current sample only, while the
    // path below runs over the full common length.
    if (!exclusion || (model_ && model_->initExcludedFromActuals())) {
        copyOverCurrentSample(v, actual);
        return;
    }
    // Inside the exclusion the solve keeps the variable's own values.
    series *to = v.underlyingSeries();
    const series *from = actual.underlyingSeries();
    const int length = std::min(to->length(), from->length());
    double *out = to->storage();
    const double *in = from->storage();
    if (!out || !in || to == from)
        return;
    // Included observations belong to the exclusion and keep what v already holds, so the caller
    // must have put the variable's own values there first.
    for (int obs = 0; obs < length; ++obs)
        if (!exclusion->isIncluded(obs))
            out[obs] = in[obs];
    to->markModified();
}

bool ModSeries::bindInputs()
{
    if (errorPending() || !model_)
        return false;
    // 1. The active scenario's input: the actual or the override series.
    if (!getSeries(0, true, false, nullptr))
        return false;
    // 2. The alternate scenario's, when the alternate or the deviations are kept.
    const bool alternateRow =
        model_->tracksMean(alternateScenarioRow) || model_->tracksMean(deviationsRow);
    // An input must exist, so a missing override or actual series fails the binding here and not
    // in the middle of the solve.
    if (alternateRow && !getSeries(seriesKindsPerRow, true, false, nullptr))
        return false;
    // 3. An uncertain exogenous input of a stochastic solve: a working copy
    // that the draws perturb around the input (the mean) by the standard error.
    if (variableKind_ != exogenousVariable || !model_->isStochastic() || uncertaintyText_.isEmpty())
        return true;
    workfile *wf = bindingWorkfile();
    series *uncertainty = wf ? wf->findSeries(uncertaintyText_, true, true) : nullptr;
    if (!uncertainty || errorPending())
        return false;
    // Each row ends up with the working copy in its first column, the input in the second and the
    // standard errors in the third, which is the layout resetForRepetition reads.
    for (int row = 0; row <= (alternateRow ? 1 : 0); ++row) {
        const int kind = row * seriesKindsPerRow;
        // The input gets its second reference, in the next column, before makeWorkingSeries
        // empties this slot. In the other order the slot's release could free the series about to
        // be copied.
        series *input = slots_[kind];
        (void)storeSeries(kind + 1, input);
        if (!makeWorkingSeries(kind, input))
            return false;
        (void)storeSeries(kind + 2, uncertainty);
    }
    return !errorPending();
}

bool ModSeries::bindOutputs()
{
    if (errorPending() || !model_)
        return false;
    // Unwanted results of earlier solves go first, so the binding below cannot pick them up as
    // existing series.
    discardUnusedOutputs();
    // The actual series must exist only when the variable is read with a lag or a lead.
    const bool laggedOrLed = smallestLag_ != 0 || largestLead_ != 0;
    series *actual = getSeries(actualSeriesKind, laggedOrLed, false, nullptr);
    // A null actual series is acceptable when the variable has no lag or lead, so only a pending
    // error stops the binding.
    if (errorPending())
        return false;
    const bool stochastic = model_->isStochastic();
    const bool tracked = isTracked();
    for (int row = 0; row < outputRowCount(); ++row) {
        if (!model_->tracksMean(row))
            continue;
        const int c = row * seriesKindsPerRow;
        series *v = nullptr;
        if (stochastic) {
            // The deviations row gets no working series: its values are not solved for, and v
            // stays null so that no starting values are taken.
            if (row < deviationsRow && !(v = makeWorkingSeries(c, nullptr)))
                return false;
            if (tracked) {
                series *mean = getSeries(c + 1, true, true, nullptr);
                if (!mean)
                    return false;
                // The working series takes the previous mean before that is filled with NA below.
                // These are the variable's own values, which takeStartingValues then leaves in
                // place inside an exclusion.
                if (v)
                    copyOverCurrentSample(*v, *mean);
                // Under Actuals the mean is the actual series: nothing more to prepare.
                if (mean == actual)
                    continue;
                fillWithNA(*mean);
                if (model_->tracksStandardDeviation(row)) {
                    series *deviation = getSeries(c + 2, true, true, nullptr);
                    if (!deviation)
                        return false;
                    fillWithNA(*deviation);
                }
                // The two bounds are the fourth and fifth column, upper before lower, as the
                // letters H and L order them.
                for (int bound = c + 3; model_->tracksBounds(row) && bound <= c + 4; ++bound) {
                    series *limit = getSeries(bound, true, true, nullptr);
                    if (!limit)
                        return false;
                    fillWithNA(*limit);
                }
            }
        } else {
            // A tracked result is created in the workfile under its scenario name when missing; an
            // untracked one uses a series that exists or else a private working series.
            v = tracked ? getSeries(c, true, true, nullptr) : getOrMakeSeries(c, nullptr);
            if (!v)
                return false;
        }
        if (v && actual) {
            const sample *exclusion =
                equationLink_ ? equationLink_->exclusionSample(row == 0 ? 0 : 1) : nullptr;
            // Done last, so that the actual values overwrite whatever was there except inside an
            // exclusion in force.
            takeStartingValues(*v, *actual, exclusion);
        }
    }
    return !errorPending();
}

void ModSeries::discardUnusedOutputs()
{
    if (errorPending() || !model_ || variableKind_ != endogenousVariable)
        return;
    workfile *wf = bindingWorkfile();
    if (!wf || !wf->objects())
        return;
    const bool stochastic = model_->isStochastic();
    const bool tracked = isTracked();
    for (int row = 0; row < outputRowCount(); ++row) {
        if (row == alternateScenarioRow &&
            (!model_->tracksMean(row) || model_->isFirstScenario(row)))
            continue;
        // Under Actuals the names carry no suffix and mean the actual series, so deleting by name
        // would destroy the data itself. The alternate row is skipped above for the same reason.
        if (row == activeScenarioRow && model_->isFirstScenario(row))
            continue;
        const int c = row * seriesKindsPerRow;
        std::vector<int> kinds;
        // A deterministic solve looks only at the base column, so statistics left by an earlier
        // stochastic solve stay in the workfile.
        if (!stochastic) {
            if (!tracked)
                kinds.push_back(c);
        } else {
            if (!tracked)
                kinds.push_back(c + 1);
            // Example: a tracked GDP under "_1" that keeps neither standard deviation nor bounds
            // loses "GDP_1S", "GDP_1H" and "GDP_1L", but not "GDP_1M".
            if (!tracked || !model_->tracksStandardDeviation(row))
                kinds.push_back(c + 2);
            if (!tracked || !model_->tracksBounds(row)) {
                kinds.push_back(c + 3);
                kinds.push_back(c + 4);
            }
        }
        for (int kind : kinds) {
            const vstring name = seriesName(kind);
            auto *stale = dynamic_cast<series *>(wf->findObject(name, typeSeries, false));
            if (!stale)
                continue;
            // The variable lets go of it first, so that nothing it holds dangles.
            if (attachedSeries() == stale)
                detach();
            for (int held = 0; held < seriesKindCount; ++held)
                if (slots_[held] == stale)
                    releaseSeriesSlot(held);
            (void)wf->objects()->deleteByName(name, typeSeries, false);
        }
    }
}

bool ModSeries::bindForResidualCheck()
{
    if (errorPending() || !model_)
        return false;
    const bool laggedOrLed = smallestLag_ != 0 || largestLead_ != 0;
    series *actual = getSeries(actualSeriesKind, laggedOrLed, false, nullptr);
    if (errorPending())
        return false;
    // The check uses a private series for the active row only, so it does not write to the
    // scenario's stored results.
    series *working = makeWorkingSeries(0, nullptr);
    if (!working)
        return false;
    // Without an actual series the working series gets no starting values, which is allowed only
    // for a variable without lags or leads.
    if (actual) {
        const sample *exclusion = equationLink_ ? equationLink_->exclusionSample(0) : nullptr;
        takeStartingValues(*working, *actual, exclusion);
    }
    return !errorPending();
}

// ---- ModSerList ---------------------------------------------------------------------------------

ModSerList::ModSerList(ModelVariableContext *model) : model_(model) {}

seriesProxy *ModSerList::createByName(const vstring &name)
{
    if (errorPending())
        return nullptr;
    if (checkObjectName(name, true) != 0)
        return nullptr;
    // Names must be unique here because findVariable goes by name alone; a second variable of the
    // same name is an error and not a silent reuse.
    if (findSlot(name, 0, false) >= 0) {
        setErrorWithText(errAlreadyExists, name, vstring());
        return nullptr;
    }
    auto *variable = new ModSeries(model_);
    (void)variable->setName(name, false);
    // The workfile is optional: it only supplies the label of an existing series of this name, so
    // without one the variable is made unlabelled.
    workfile *wf = model_ ? model_->bindingWorkfile() : currentWorkfile();
    if (auto *found =
            wf ? dynamic_cast<series *>(wf->findObject(name, typeSeries, false)) : nullptr)
        (void)variable->refreshLabel(found);
    return variable;
}

ModSeries *ModSerList::variable(int i) const
{
    // Null stands for an index out of range and for a member that is not a ModSeries, so callers
    // must check the result.
    return dynamic_cast<ModSeries *>(proxyAt(i));
}

ModSeries *ModSerList::findVariable(const vstring &name) const
{
    return dynamic_cast<ModSeries *>(findProxy(name));
}

void ModSerList::countKinds()
{
    // The totals are counted afresh on each call, so they are right only until a variable's kind
    // or the list changes.
    endogenousCount_ = exogenousCount_ = addFactorCount_ = 0;
    for (int i = 0; i < count(); ++i) {
        const ModSeries *member = variable(i);
        // A member that is not a ModSeries counts as unused and enters none of the three totals.
        const int kind = member ? member->variableKind() : unusedVariable;
        endogenousCount_ += kind == endogenousVariable;
        exogenousCount_ += kind == exogenousVariable;
        addFactorCount_ += kind == addFactorVariable;
    }
}

void ModSerList::resetAll()
{
    // Resetting makes the variables unused, so the totals are zeroed directly without a recount.
    // The variables stay in the list, and pointers to them remain valid.
    endogenousCount_ = exogenousCount_ = addFactorCount_ = 0;
    for (int i = 0; i < count() && !errorPending(); ++i)
        if (ModSeries *member = variable(i))
            member->reset();
}

} // namespace zolvin
