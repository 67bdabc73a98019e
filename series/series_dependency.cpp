// series_dependency.cpp: activation and recomputation of formula series, and the dependency
// specification of groups.
#include "series/series_dependency.h"

#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

// The references of a list as the dependency bookkeeping reads them.
std::vector<SourceReference> referencesOf(const var_list &list)
{
    std::vector<SourceReference> references;
    references.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        references.push_back({list.getMember(i), list.getMemberText(i)});
    return references;
}

// Whether a definition is a formula: its name part is no legal name, or its
// database part's base name holds an expression delimiter.
bool isFormulaText(const vstring &definition)
{
    vstring name;
    vstring database;
    splitDatabaseLink(definition, name, database);
    if (checkObjectName(name, false) != 0)
        return true;
    return !database.isEmpty() && hasExpressionDelimiter(getFileBaseName(database).view());
}

// Points every member of the list that holds the object at the current
// workfile's scratch series; answers whether any did.
bool pointAtScratch(var_list &list, const nobject &obj)
{
    workfile *wf = currentWorkfile();
    series *scratch = wf ? wf->getScratchSeries() : nullptr;
    bool any = false;
    for (int i = 0; i < list.count(); ++i) {
        if (list.getMember(i) != &obj)
            continue;
        list.setMemberObject(i, scratch);
        any = true;
    }
    return any;
}

} // namespace

// ---- seriesDependencySpec --------------------------------------------------------------------

seriesDependencySpec::seriesDependencySpec(series &owner, const vstring &definition, int kind)
    : dependencySpec(owner, definition), kind_(kind)
{
}

seriesDependencySpec::~seriesDependencySpec()
{
    // The formula's references are only pointed to; the sources go with the base.
    formula_.reset();
}

series &seriesDependencySpec::owningSeries() const
{
    return static_cast<series &>(owner());
}

bool seriesDependencySpec::activate()
{
    if (errorPending())
        return false;
    if (kind_ == definitionDecideExtra) {
        extraOption_ = true;
        kind_ = definitionDecide;
    }
    if (kind_ == definitionDecide)
        kind_ = isFormulaText(definition()) ? definitionFormula : definitionLink;
    if (kind_ == definitionLink) {
        first_ = linkFirstObservation;
        setErrorWithText(errDatabase, definition(), vstring("databases are not available"));
        return false;
    }
    std::unique_ptr<CompiledFormula> compiled =
        seriesExpressionHook().compileFormula(definition(), extraOption_);
    if (!compiled || errorPending())
        return false;
    formula_ = std::move(compiled);
    (void)rebuildSources();
    const workfile *wf = currentWorkfile();
    const int obsCount = wf ? wf->obsCount() : owningSeries().length();
    first_ = formula_->largestLag();
    last_ = obsCount - 1 - formula_->largestLead();
    setDefinition(formula_->text());
    recompute();
    return !errorPending();
}

bool seriesDependencySpec::rebuildSources()
{
    releaseSources();
    if (!isActive() || !formula_)
        return isActive();
    const std::vector<SourceReference> references = referencesOf(formula_->references());
    addSourcesFromReferences(references);
    return isActive();
}

void seriesDependencySpec::takeRange(int obsCount)
{
    if (!formula_)
        return;
    last_ = obsCount - 1 - formula_->largestLead();
    recompute();
}

void seriesDependencySpec::recompute()
{
    sourceChanged(nextModificationStamp(), 1);
}

void seriesDependencySpec::sourceChanged(const ModificationStamp &stamp, int flag)
{
    if (errorPending() || !formula_)
        return;
    series &values = owningSeries();
    // A notice older than the series has been seen already: this ends cycles.
    if (stamp < values.modificationStamp())
        return;
    if (!isActive()) {
        values.fill(naValue);
        values.markModified();
        return;
    }
    values.fill(naValue);
    const int first = std::max(first_, 0);
    const int last = std::min(last_, values.length() - 1);
    if (first <= last && !formula_->evaluate(first, last - first + 1, values.storage() + first))
        return;
    // The series takes a fresh stamp, later than the notice, and passes the
    // notice on: a notice coming back round a cycle is then older than it.
    values.markModified();
    notifyDependents(stamp, flag);
}

int seriesDependencySpec::sourceRemoved(nobject &source)
{
    const bool named = source.name()[0] != '\0';
    setActive(false);
    removeSource(source);
    if (named && currentWorkfile()) {
        if (phantomDep *placeholder =
                placeholderForName(source.nameText(), source.typeCode(), owner()))
            addSource(*placeholder);
    }
    if (formula_)
        (void)pointAtScratch(formula_->references(), source);
    {
        // The notice runs with any pending error set aside, so that a
        // removal always leaves the series NA.
        GlobalErrorHolder held;
        recompute();
    }
    return 1;
}

int seriesDependencySpec::phantomResolved(phantomDep &placeholder, nobject &obj)
{
    removeSource(placeholder);
    addSource(obj);
    for (const nobject *source : sources()) {
        if (source->typeCode() == typePhantomDep && source != &placeholder)
            return 0;
    }
    setActive(true);
    const int kind = extraOption_ ? definitionDecideExtra : kind_;
    kind_ = kind;
    if (activate())
        return 1;
    const int code = errorCode();
    if (code != errUserBreak && code != errOutOfMemory)
        clearError();
    setActive(false);
    return 0;
}

bool seriesDependencySpec::isEmpty() const
{
    return dependencySpec::isEmpty() && kind_ == definitionNone;
}

// ---- groupDependencySpec ---------------------------------------------------------------------

groupDependencySpec::groupDependencySpec(series_list &owner) : dependencySpec(owner, vstring()) {}

series_list &groupDependencySpec::group() const
{
    return static_cast<series_list &>(owner());
}

bool groupDependencySpec::rebuildSources()
{
    if (!currentWorkfile())
        return false;
    releaseSources();
    const std::vector<SourceReference> references = referencesOf(group());
    addSourcesFromReferences(references);
    return true;
}

void groupDependencySpec::sourceChanged(const ModificationStamp &stamp, int flag)
{
    group().markModified();
    notifyDependents(stamp, flag);
}

int groupDependencySpec::sourceRemoved(nobject &source)
{
    const bool named = source.name()[0] != '\0';
    removeSource(source);
    if (named && currentWorkfile()) {
        if (phantomDep *placeholder =
                placeholderForName(source.nameText(), source.typeCode(), owner()))
            addSource(*placeholder);
    }
    (void)pointAtScratch(group(), source);
    notifyDependents(nextModificationStamp(), 1);
    return 1;
}

int groupDependencySpec::phantomResolved(phantomDep &placeholder, nobject &obj)
{
    removeSource(placeholder);
    addSource(obj);
    series_list &members = group();
    workfile *wf = currentWorkfile();
    const nobject *scratch = wf ? wf->scratchSeries() : nullptr;
    for (int i = 0; i < members.count(); ++i) {
        if (members.getMember(i) == scratch && members.memberTextNames(i, obj))
            members.setMemberObject(i, &obj);
    }
    members.markModified();
    notifyDependents(members.modificationStamp(), 1);
    return 1;
}

} // namespace zolvin
