// workfile.cpp: making a workfile, its lookups, auto series, built-in series and the filtered
// iteration; the current workfile.
#include "workfile/store/workfile.h"

#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/file_names.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile_list.h"
#include "workfile/ui/ob_filter.h"
#include "workfile/ui/wildcard.h"

#include <utility>

namespace zolvin {

namespace {

// Builds a workfile over a date range, finds its objects by name, makes and shares auto series,
// and walks the listed objects through a filter. Lookups go through findSlot to the aliases first
// and then to one object list, while findSeries searches the workfile's own objects and falls back
// to an auto series built from the text. The file-level pointers current and dying are shared
// state: series making and untitled names depend on current, so CurrentWorkfileSwitch sets it
// around such work. Failures travel as a pending error, which most makers and lookups test on
// entry. Destruction follows a fixed order, because objects call back into these lists while they
// go.
workfile *current = nullptr;
// The workfile whose destructor runs: its auto series may still leave its list.
workfile *dying = nullptr;
int holdFlag = 0;

// The view code of workfile extraction, and of the label view.
constexpr int extractionView = 20;
constexpr int labelView = 80;

// Kinds of auto series.
constexpr int linkedAutoSeries = 1;
constexpr int plainAutoSeries = 3;
// The three kinds differ here only in the number handed to the maker hook; nothing else in the
// lookup depends on them.
constexpr int fourthAutoSeries = 4;

// Destroys a member taken off the objects: the running program forgets it, its
// window closes and it loses its name, so that it leaves no list behind.
void destroyMember(object *member)
{
    // A member that is not a named object has no references, window or name to clear and is simply
    // deleted. For a named one the three steps come before the delete because they need the object
    // intact.
    if (nobject *named = asNamedObject(member)) {
        programHook().dropObjectReferences(*named);
        windowHook().closeObjectWindow(*named);
        named->clearName();
    }
    delete member;
}

// The prefix of untitled names of a type code.
vstring untitledPrefix(int code)
{
    // The prefix comes back in whatever case typeName gives; makeUntitledName puts it in upper
    // case.
    switch (code) {
    case typeEquation:
        return vstring("EQ");
    case typeSspace:
        return vstring("SS");
    case typeSystem:
    case typeSeries:
        return typeName(code).left(3);
    default:
        return typeName(code);
    }
}

// Splits a link or name text into its object name and the base name of its
// database ("DATA/MACRO.ZDB::GDP" gives GDP and MACRO).
void splitLink(const vstring &text, vstring &name, vstring &database)
{
    splitDatabaseLink(text, name, database);
    // An empty database stays empty, since findLinkedAutoSeries reads that as "no database named"
    // and then also accepts the default one.
    if (!database.isEmpty())
        database = getFileBaseName(database);
}

// The default database's alias in upper case ("NONE" when there is none).
vstring defaultDatabaseAlias()
{
    return zolvinIni().defaultDatabaseName().upperCased();
}

// Whether the database registry's automatic search is on.
bool automaticSearchIsOn()
{
    // A hook that is not installed counts as the search being off, so plain legal names then make
    // no auto series.
    const AutoSeriesHooks &hooks = autoSeriesHooks();
    return hooks.automaticSearch && hooks.automaticSearch();
}

// A converter for the makers of auto series: without report the caller only
// asks whether a text makes a series, and the maker's failure on the text (no
// formula of existing series) is the answer "no": that error, raised inside
// this call, is cleared. A user break or out of memory is no answer and stays.
void clearUnlessReported(bool report)
{
    if (!report)
        (void)dropRecoverableError();
}

// Destroys a series through the object root.
void destroySeries(series *s)
{
    delete seriesServices().asVector(s);
}

// The attribute record of workfiles.
NobAttr &workfileAttributes()
{
    return classAttributes(AttributeClassKind::workfile);
}

} // namespace

// ---- Construction and destruction ------------------------------------------------------

workfile::workfile() : name_("UNTITLED")
{
    markModified();
}

workfile::~workfile()
{
    // The workfile's windows close first (its own and those of its untitled
    // objects), so that none shows a workfile being destroyed.
    windowHook().closeObjectWindow(*this);
    // Both pointers are saved rather than simply cleared at the end, so that destroying one
    // workfile while another is being destroyed leaves the outer state as it was.
    workfile *const previous = current;
    workfile *const previousDying = dying;
    current = nullptr;
    // Series destructors call forgetAutoSeriesEverywhere, which can no longer reach this workfile
    // through current. This pointer keeps its auto series list reachable until destroyContents has
    // finished.
    dying = this;
    // Groups go first: they hold references to series of the workfile.
    if (objects_) {
        // Runs from the end because detaching a member shortens the list; the indexes still to be
        // visited stay valid.
        for (int i = objects_->count() - 1; i >= 0; --i) {
            object *member = objects_->at(i);
            if (!member || member->typeCode() != typeGroup)
                continue;
            (void)objects_->detachObject(member);
            destroyMember(member);
        }
    }
    sample_.reset();
    deleteZeroSeries();
    destroySeries(scratchSeries_);
    scratchSeries_ = nullptr;
    // The hook runs while the remaining objects still exist, but after the groups, the sample and
    // the helper series have gone, so a handler must not expect those.
    if (workfileHooks().destroyed)
        workfileHooks().destroyed(*this);
    // These four point at objects that the object list holds, so they are cleared, not deleted.
    // Clearing them before destroyContents keeps lookups such as isBuiltInObject from comparing
    // against objects already destroyed.
    resid_ = nullptr;
    constant_ = nullptr;
    coefs_ = nullptr;
    defaultEquation_ = nullptr;
    destroyContents();
    dying = previousDying;
    // If workfile B was current while A is destroyed, B is current again; if A itself was current,
    // the pointer stays null instead of pointing at freed memory.
    current = previous == this ? nullptr : previous;
}

// ---- Operations of the named object ------------------------------------------------------

int workfile::typeCode() const
{
    return typeWorkfile;
}

const char *workfile::name() const
{
    return name_.text();
}

vstring workfile::nameText() const
{
    return name_;
}

bool workfile::rename(const vstring &newName, bool check, bool persistent)
{
    name_ = newName.upperCased();
    return true;
}

int workfile::setName(const vstring &newName, bool check)
{
    name_ = newName.upperCased();
    return 0;
}

NobAttr &workfile::getAttributes()
{
    return workfileAttributes();
}

viewObject *workfile::makeView(int viewCode, int flag)
{
    return showView(viewCode, flag);
}

// ---- Making the range and the built-ins ----------------------------------------------------

bool workfile::create(int frequency, const vstring &startText, const vstring &endText)
{
    if (errorPending())
        return false;
    // The guard puts the earlier current workfile back on every return below, the failing ones
    // included.
    CurrentWorkfileSwitch makeCurrent(this);
    if (!makeLists(newWorkfileObjectRoom))
        return false;
    basedate dates;
    // Works on copies because rangeOfDateTexts may rewrite the start, as for a five-day start on a
    // weekend. The sample below is built from the rewritten text.
    vstring start = startText;
    vstring end = endText;
    int count = 0;
    if (!rangeOfDateTexts(frequency, start, end, dates, count))
        return false;
    // rangeFault only returns its code, so the error has to be set here for the caller to see it.
    if (const int fault = rangeFault(dates, count)) {
        setErrorCode(fault);
        return false;
    }
    // The sample's constructor can report trouble only through the pending error. Holding it in a
    // local until that is tested keeps a half-made sample out of the workfile.
    auto range = std::make_unique<sample>(frequency, start, count);
    if (errorPending())
        return false;
    sample_ = std::move(range);
    // The count and the sample must be in place before C, the constant and RESID are made, because
    // those take their length from the current workfile.
    obsCount_ = count;
    auto *coefs = new coefficient(vstring("C"), newCoefficientCount, true, true);
    // On failure the vector is deleted before coefs_ is set, so the member stays null and does not
    // dangle.
    if (errorPending()) {
        delete coefs;
        return false;
    }
    coefs_ = coefs;
    SeriesServices &services = seriesServices();
    constant_ = services.makeNamedSeries(vstring(constantSeriesName), false, false);
    if (!constant_)
        return false;
    resid_ = services.makeNamedSeries(vstring(residSeriesName), true, true);
    if (!resid_)
        return false;
    filter_ = std::make_unique<ObFilter>();
    modified_ = true;
    return true;
}

// ---- Looking objects up -------------------------------------------------------------------

objectList *workfile::activeList() const
{
    // The local list replaces the objects rather than extending them: while a subroutine has lent
    // one, findSlot, addObject and makeUniqueName do not look at the workfile's own objects.
    return localObjects_ ? localObjects_ : objects_;
}

object **workfile::findSlot(const vstring &name, int type, bool report) const
{
    if (errorPending())
        return nullptr;
    if (aliases_) {
        // Asked without report, because a miss among the aliases is normal and the search goes on
        // in the active list.
        const int slot = aliases_->findSlot(name, type, false);
        if (slot >= 0)
            return &aliases_->at(slot);
    }
    objectList *list = activeList();
    // With no list there is no list lookup to raise the error, so it is raised here when asked
    // for.
    if (!list) {
        if (report)
            setErrorWithText(errNotDefined, name, vstring());
        return nullptr;
    }
    const int slot = list->findSlot(name, type, report);
    return slot >= 0 ? &list->at(slot) : nullptr;
}

object *workfile::findObject(const vstring &name, int type, bool report) const
{
    object **slot = findSlot(name, type, report);
    if (!slot || !*slot)
        return nullptr;
    object *found = *slot;
    if (found->typeCode() == typeAlias) {
        found = programHook().resolveObjectAlias(found);
        if (!found)
            return nullptr;
    }
    // The slot was matched on the alias entry, so the type test is needed again on the object it
    // stands for. Type 0 accepts everything.
    if (type != 0 && !typeFilterAccepts(type, found->typeCode()))
        return nullptr;
    return found;
}

bool workfile::addObject(object *obj)
{
    objectList *list = activeList();
    // Without any list this answers false and sets no error of its own.
    return list && list->addObject(obj, false);
}

vstring workfile::makeUniqueName(const vstring &prefix, int *counter) const
{
    vstring base = prefix;
    if (const objectList *list = activeList())
        return list->makeUniqueName(base, counter);
    // With no list to search, an empty one stands in, so no name is taken and the numbering rules
    // stay those of objectList.
    const objectList empty;
    return empty.makeUniqueName(base, counter);
}

vstring workfile::makeUntitledName(const object &obj)
{
    const vstring prefix = untitledPrefix(obj.typeCode()).upperCased();
    // Being static, it numbers against the current workfile, whichever one the object belongs to;
    // its local objects count when they are set.
    if (current)
        return current->makeUniqueName(prefix);
    const objectList empty;
    vstring base = prefix;
    return empty.makeUniqueName(base, nullptr);
}

bool workfile::renameObject(const vstring &oldName, const vstring &newName, bool report)
{
    nobject *found = asNamedObject(findObject(oldName, 0, report));
    if (!found)
        return false;
    // With report off, an object that is not persistent passes this test and is renamed, still as
    // not persistent.
    if (!found->isPersistent() && report)
        return false;
    return found->rename(newName, true, found->isPersistent());
}

series *workfile::findSeries(const vstring &name, bool allowAuto, bool report)
{
    if (errorPending())
        return nullptr;
    vstring bare = name;
    bare.stripArguments();
    bool useAuto = bare.isEmpty();
    if (!useAuto) {
        // Searches objects_ directly, not activeList or the aliases, so a series that exists only
        // among a subroutine's local objects is not found here.
        object *found = objects_ ? objects_->findByName(bare, 0, false) : nullptr;
        if (errorPending())
            return nullptr;
        if (!found) {
            // checkObjectName answers 0 for a legal name. A missing "GDP" therefore ends here even
            // when auto series are allowed, while a missing "X+Y" gives a nonzero code and goes on
            // to the auto series.
            if (!allowAuto || checkObjectName(bare, false) == 0) {
                if (report)
                    setErrorWithText(errNotDefined, bare, vstring());
                return nullptr;
            }
            useAuto = true;
        } else if (series *s = seriesServices().asSeries(found)) {
            // The arguments play no part in this answer: "X(-1)" returns X itself, without the lag
            // applied.
            return s;
        } else if (!allowAuto) {
            if (report)
                setErrorWithText(errNotASeries, bare, vstring());
            return nullptr;
        }
    }
    // Reached for a name left empty by stripping, an expression, or an object that is not a
    // series. The whole text is passed on, arguments included, since they belong to the formula.
    if (allowAuto)
        return findOrMakeAutoSeries(name, report);
    if (report)
        setErrorWithText(errNotDefined, name, vstring());
    return nullptr;
}

series *workfile::findOrMakeAutoSeries(const vstring &text, bool report, bool linkKind,
                                       bool fourthKind)
{
    // Without an auto series list the answer is null and no error is added, even with report set.
    if (errorPending() || !autoSeries_)
        return nullptr;
    // Lookup and naming both use the compacted text, so "X + Y" and "X+Y" share one auto series
    // instead of making two.
    command compact(text);
    compact.compactExpression();
    const vstring canonical = compact;
    if (canonical.isEmpty() || (checkObjectName(canonical, false) == 0 && !automaticSearchIsOn()))
        return nullptr;
    // The exact text is tried first, then the looser link match, and only then is a new series
    // made; making comes last because it costs the most and adds to the list.
    for (int i = 0; i < autoSeries_->count(); ++i) {
        object *listed = autoSeries_->at(i);
        if (listed && listed->nameText() == canonical)
            return seriesServices().asSeries(listed);
    }
    if (series *linked = findLinkedAutoSeries(canonical))
        return linked;
    // linkKind wins when both flags are set.
    const int kind =
        linkKind ? linkedAutoSeries : (fourthKind ? fourthAutoSeries : plainAutoSeries);
    return makeAutoSeries(canonical, kind, report);
}

series *workfile::findLinkedAutoSeries(const vstring &text) const
{
    // A text that starts with "::" and is not a legal object name gets no link match, so the
    // caller goes on to make a series for it.
    if (text.find("::") == 0 && checkObjectName(text, false) != 0)
        return nullptr;
    vstring name;
    vstring database;
    splitLink(text, name, database);
    // Expressions such as "X+Y" stop here; only a plain object name, with or without a database,
    // is compared. The loop below relies on the caller having checked that autoSeries_ exists.
    if (checkObjectName(name, false) != 0)
        return nullptr;
    const vstring defaultAlias = defaultDatabaseAlias();
    for (int i = 0; i < autoSeries_->count(); ++i) {
        object *listed = autoSeries_->at(i);
        if (!listed)
            continue;
        vstring listedName;
        vstring listedDatabase;
        splitLink(listed->nameText(), listedName, listedDatabase);
        if (listedName != name)
            continue;
        // The default database rule works one way. With default MACRO, the text "GDP" matches a
        // listed "MACRO::GDP", but the text "MACRO::GDP" does not match a listed "GDP", because
        // its database is not empty and differs from the empty one.
        const bool sameDatabase =
            listedDatabase == database ||
            (database.isEmpty() && listedDatabase.upperCased() == defaultAlias);
        if (sameDatabase)
            return seriesServices().asSeries(listed);
    }
    return nullptr;
}

series *workfile::makeAutoSeries(const vstring &text, int kind, bool report)
{
    CurrentWorkfileSwitch makeCurrent(this); // the series takes this workfile's length
    SeriesServices &services = seriesServices();
    const AutoSeriesMaker maker = autoSeriesHooks().maker;
    // A missing maker becomes an ordinary pending error, so it takes the same failure path below
    // and is cleared there when the caller did not ask for a report.
    if (!maker)
        setErrorWithText(errNotAvailable, vstring("Auto series"), vstring());
    series *made = errorPending() ? nullptr : maker(kind, text);
    Vector *values = made ? services.asVector(made) : nullptr;
    // Covers three failures: nothing made, a series made with an error pending, and a list that
    // would not take it. The series is not listed in any of them, so it is deleted here; deleting
    // null does nothing.
    if (!values || errorPending() || !autoSeries_->append(values)) {
        delete values;
        clearUnlessReported(report);
        return nullptr;
    }
    const vstring madeName = values->nameText();
    // The maker may give the series a name other than the text. Only then can it duplicate an
    // older entry that the searches before did not find.
    if (madeName == text)
        return made;
    // Stops one short of the end because the last entry is the new series, which would otherwise
    // match itself.
    for (int i = 0; i + 1 < autoSeries_->count(); ++i) {
        object *older = autoSeries_->at(i);
        if (older && older->nameText() == madeName) {
            // Taken off the list before it is deleted, so the list holds no pointer to a destroyed
            // series.
            forgetAutoSeries(values);
            delete values;
            return services.asSeries(older);
        }
    }
    return made;
}

void workfile::forgetAutoSeries(object *s)
{
    if (autoSeries_ && s)
        (void)autoSeries_->removePointer(s, false);
}

// ---- Built-in and helper objects -------------------------------------------------------------

nobject *workfile::setDefaultEquation(nobject *equation)
{
    if (equation && equation->typeCode() != typeEquation)
        return defaultEquation_;
    nobject *chosen = equation;
    // When the objects hold no equation, chosen stays null and a previous default is dropped.
    if (!chosen && objects_) {
        for (int i = 0; i < objects_->count() && !chosen; ++i) {
            object *member = objects_->at(i);
            if (member && member->typeCode() == typeEquation)
                chosen = asNamedObject(member);
        }
    }
    // Setting the same default again leaves the modified state alone.
    if (chosen != defaultEquation_) {
        defaultEquation_ = chosen;
        modified_ = true;
        markModified();
    }
    return defaultEquation_;
}

series *workfile::getZeroSeries()
{
    if (zeroSeries_ || errorPending())
        return zeroSeries_;
    CurrentWorkfileSwitch makeCurrent(this);
    series *made = seriesServices().makeSeries();
    if (!made)
        return nullptr;
    // The series is filled before it is stored, so a later call cannot be handed one that is not
    // yet zero.
    seriesServices().asVector(made)->fill(0.0);
    zeroSeries_ = made;
    return zeroSeries_;
}

void workfile::deleteZeroSeries()
{
    // Clearing the pointer makes the next getZeroSeries build a new series at the length the
    // workfile has then.
    destroySeries(zeroSeries_);
    zeroSeries_ = nullptr;
}

series *workfile::getScratchSeries()
{
    // An existing scratch series is returned as its last user left it; callers must not count on
    // NA values after the first use.
    if (scratchSeries_ || errorPending())
        return scratchSeries_;
    CurrentWorkfileSwitch makeCurrent(this);
    scratchSeries_ = seriesServices().makeSeries();
    return scratchSeries_;
}

// ---- Filtered iteration ------------------------------------------------------------------------

bool workfile::isListed(const object &obj) const
{
    // Without a filter, as before create has run, every persistent object is listed.
    return obj.isPersistent() && (!filter_ || filter_->accepts(obj));
}

void workfile::firstListed(int n)
{
    cursor_ = 0;
    // Stops early when fewer than n objects are listed, which leaves the cursor at the end of the
    // list.
    for (int skipped = 0; skipped < n && nextListed(); ++skipped) {
    }
}

object *workfile::nextListed()
{
    if (!objects_)
        return nullptr;
    while (cursor_ < objects_->count()) {
        // The cursor is an index into all objects, not into the listed ones, and moves on before
        // the test. Adding or removing objects between calls can therefore make the iteration skip
        // or repeat one.
        object *member = objects_->at(cursor_++);
        if (member && isListed(*member))
            return member;
    }
    return nullptr;
}

int workfile::countListed() const
{
    // Counts with its own index, so it can be called in the middle of a firstListed and nextListed
    // walk without disturbing the cursor.
    if (!objects_)
        return 0;
    int count = 0;
    for (int i = 0; i < objects_->count(); ++i) {
        const object *member = objects_->at(i);
        if (member && isListed(*member))
            ++count;
    }
    return count;
}

object *workfile::listedAt(int k) const
{
    if (!objects_ || k < 0)
        return nullptr;
    int seen = 0;
    for (int i = 0; i < objects_->count(); ++i) {
        object *member = objects_->at(i);
        // The counter rises only for listed members, because && stops before seen++ for the
        // others. Each call scans from the start; listedObjects is cheaper for walking them all.
        if (member && isListed(*member) && seen++ == k)
            return member;
    }
    return nullptr;
}

std::vector<object *> workfile::listedObjects() const
{
    std::vector<object *> listed;
    if (!objects_)
        return listed;
    for (int i = 0; i < objects_->count(); ++i) {
        object *member = objects_->at(i);
        if (member && isListed(*member))
            listed.push_back(member);
    }
    return listed;
}

int workfile::indexAfterListed(int n) const
{
    if (!objects_)
        return 0;
    int seen = 0;
    for (int i = 0; i < objects_->count(); ++i) {
        const object *member = objects_->at(i);
        // With A listed, B hidden and C listed, n = 0 gives 1 and n = 1 gives 3; n = 2 finds
        // nothing and gives the count, also 3.
        if (member && isListed(*member) && seen++ == n)
            return i + 1;
    }
    return objects_->count();
}

void workfile::listMatchingObjects(objectList &result, const vstring &pattern, bool seriesOnly,
                                   bool includeBuiltIns) const
{
    result.detachAll();
    // The tests look at the object itself, so for an alias they apply to its target; only the
    // pattern is matched against the alias's own name.
    const auto passes = [&](const object &obj) {
        if (seriesOnly && obj.typeCode() != typeSeries)
            return false;
        if (!includeBuiltIns && isBuiltInObject(obj))
            return false;
        return obj.isPersistent();
    };
    if (const objectList *list = activeList()) {
        for (int i = 0; i < list->count(); ++i) {
            object *member = list->at(i);
            if (member && passes(*member) && wildcardMatch(member->name(), pattern.view(), true))
                (void)result.addObject(member, false);
        }
    }
    if (!aliases_)
        return;
    for (int i = 0; i < aliases_->count(); ++i) {
        object *alias = aliases_->at(i);
        object *target = alias ? programHook().resolveObjectAlias(alias) : nullptr;
        // An alias Y standing for GDP is found by the pattern "Y*", but what goes into result is
        // GDP.
        if (target && passes(*target) && wildcardMatch(alias->name(), pattern.view(), true))
            (void)result.addObject(target, false);
    }
}

bool workfile::selectByFilterDialog(objectList &result) const
{
    // A separate filter is used, so the choice made here does not change what the filtered
    // iteration lists.
    ObFilter chosen;
    if (runObjectFilterDialog(chosen, nullptr) != 1)
        return false;
    // Emptied only after OK, so a cancelled dialog leaves the caller's result as it was.
    result.detachAll();
    if (!objects_)
        return true;
    for (int i = 0; i < objects_->count(); ++i) {
        object *member = objects_->at(i);
        if (member && member->isPersistent() && chosen.accepts(*member))
            (void)result.addObject(member, false);
    }
    return true;
}

viewObject *workfile::showView(int viewCode, int flag)
{
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    // Tested after a negative code has been replaced, and before other codes are reduced to 0,
    // which would otherwise hide the extraction. An error from extract stays pending for the
    // caller.
    if (code == extractionView) {
        (void)extract();
        return nullptr;
    }
    // The workfile's window shows its views itself; without one every view
    // but the label is the plain listing.
    if (code != labelView)
        code = 0;
    return attachView(code, nullptr, nullptr, flag == 0);
}

// ---- Fields ------------------------------------------------------------------------------------

const basedate *workfile::dates() const
{
    // The record is part of the sample object, so the pointer is valid only until the workfile's
    // sample is replaced or destroyed.
    return sample_.get();
}

int workfile::frequency() const
{
    return sample_ ? sample_->frequency : freqNone;
}

bool workfile::isBuiltInObject(const object &obj) const
{
    // Compares identity, not names: a C or RESID of another workfile does not count. With coefs_
    // null this is false for any object.
    if (&obj == static_cast<const object *>(coefs_))
        return true;
    return resid_ && &obj == seriesServices().asVector(resid_);
}

bool workfile::isInternalSeries(const object &obj) const
{
    // The zero series is not included, so callers that must skip it have to test it separately.
    SeriesServices &services = seriesServices();
    return (constant_ && &obj == services.asVector(constant_)) ||
           (scratchSeries_ && &obj == services.asVector(scratchSeries_));
}

// ---- The current workfile -------------------------------------------------------------------

workfile *currentWorkfile()
{
    return current;
}

void setCurrentWorkfile(workfile *wf)
{
    current = wf;
}

// Guards nest, each one restoring what it found. The saved pointer is not owned, so the earlier
// workfile must outlive the guard.
CurrentWorkfileSwitch::CurrentWorkfileSwitch(workfile *wf) : previous_(current)
{
    current = wf;
}

CurrentWorkfileSwitch::~CurrentWorkfileSwitch()
{
    // Restores unconditionally: a setCurrentWorkfile made during the guard's life is undone here.
    current = previous_;
}

int &workfileHoldFlag()
{
    return holdFlag;
}

int requireWorkfile()
{
    // An earlier error takes precedence and its own code is returned, so errNoWorkfile does not
    // replace the first cause.
    if (errorPending())
        return errorCode();
    if (current)
        return 0;
    setErrorCode(errNoWorkfile);
    return errNoWorkfile;
}

WorkfileHooks &workfileHooks()
{
    // Created on the first call and shared from then on, so a hook set through the returned
    // reference is seen by every later caller.
    static WorkfileHooks hooks;
    return hooks;
}

int runWorkfileDialog(const std::function<int()> &dialog)
{
    const WorkfileHooks &hooks = workfileHooks();
    // Both hooks are tested before canShowDialog is called, so a partly filled hook set gives the
    // batch error instead of a call through null.
    if (!hooks.canShowDialog || !hooks.executeDialog || !hooks.canShowDialog()) {
        setErrorCode(errBatchMode);
        return -1;
    }
    return hooks.executeDialog(dialog);
}

void forgetAutoSeriesEverywhere(object *s)
{
    if (current)
        current->forgetAutoSeries(s);
    // During a destructor current is null or another workfile, so the dying one needs its own
    // call.
    if (dying && dying != current)
        dying->forgetAutoSeries(s);
    const WorkfileList &open = openWorkfiles();
    for (int i = 0; i < open.count(); ++i) {
        // Skips the two already handled, so each workfile is asked once even when it is also in
        // the open list.
        if (open.at(i) != current && open.at(i) != dying)
            open.at(i)->forgetAutoSeries(s);
    }
}

} // namespace zolvin
