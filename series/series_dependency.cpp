// series_dependency.cpp: activation and recomputation of formula series, and the dependency
// specification of groups.
#include "series/series_dependency.h"

#include "core/app/shell_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>
#include <string_view>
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

// Whether a source is the placeholder of a missing object.
bool hasPlaceholder(const dependencySpec &spec)
{
    for (const nobject *source : spec.sources())
        if (source->typeCode() == typePhantomDep)
            return true;
    return false;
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

// Whether the character continues a name, or marks an @-function's name.
bool joinsName(char c)
{
    return isNameChar(c) || c == '@';
}

// The text with every whole-word occurrence of word replaced, in one pass
// from left to right: an occurrence touching a name character (or an '@'
// before it) is part of another word and stays. One pass also ends the work
// when the replacement holds the word.
vstring replaceWholeWords(const vstring &text, const vstring &word, const vstring &replacement)
{
    const std::string_view all = text.view();
    const std::string_view target = word.view();
    if (target.empty())
        return text;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t start = all.find(target); start != std::string_view::npos;
         start = all.find(target, start + 1)) {
        const std::size_t end = start + target.size();
        if (start < copied || (start > 0 && joinsName(all[start - 1])) ||
            (end < all.size() && isNameChar(all[end])))
            continue;
        out.append(all.substr(copied, start - copied));
        out.append(replacement.view());
        copied = end;
    }
    out.append(all.substr(copied));
    return vstring(std::string_view(out));
}

// The text of a reference after its series was renamed: the name it begins
// with becomes the new name, what follows (its shift) stays: Y(-1) becomes
// Z(-1), Y alone Z.
vstring renamedReferenceText(const vstring &oldText, const vstring &newName)
{
    const std::string_view text = oldText.view();
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && isNameChar(text[nameEnd]))
        ++nameEnd;
    return newName + vstring(text.substr(nameEnd));
}

// Whether a link's database part is a path rather than a database name: it
// holds a folder separator or a drive colon, or is a folder of its own.
bool namesAPath(const vstring &database)
{
    const std::string_view text = database.view();
    return text.find_first_of("/\\:") != std::string_view::npos || text == "." || text == "..";
}

// The name in capital letters.
vstring upperCased(const vstring &name)
{
    vstring upper;
    upper.assignUpperCase(name.text());
    return upper;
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
    if (kind_ == definitionLink)
        return activateLink();
    std::unique_ptr<CompiledFormula> compiled =
        seriesExpressionHook().compileFormula(definition(), extraOption_);
    if (!compiled || errorPending())
        return false;
    formula_ = std::move(compiled);
    (void)rebuildSources();
    // A reference to a missing series (compiled as the scratch series) has a
    // placeholder as its source: the series waits for it, inactive and NA.
    if (hasPlaceholder(*this))
        setActive(false);
    const workfile *wf = currentWorkfile();
    const int obsCount = wf ? wf->obsCount() : owningSeries().length();
    first_ = formula_->largestLag();
    last_ = obsCount - 1 - formula_->largestLead();
    setDefinition(formula_->text());
    recompute();
    return !errorPending();
}

bool seriesDependencySpec::activateLink()
{
    first_ = linkFirstObservation;
    DatabaseHook &databases = databaseHook();
    vstring name;
    vstring database;
    splitDatabaseLink(definition(), name, database);
    if (database.isEmpty() && databases.hasRegistry())
        return linkBySearch(name);
    // A link names its database by a registered name only: a definition
    // read from a file must not make the program open whatever path it holds.
    const vstring alias = database.isEmpty() ? vstring() : databases.resolveDatabaseName(database);
    if (alias.isEmpty() && namesAPath(database)) {
        setErrorWithText(errObjectNotFound, definition(),
                         "database " + database + " is not a registered database");
        return false;
    }
    // Without a registry there is nothing to search: the database layer
    // answers the link as written (a program without databases: error 950).
    const vstring link = (alias.isEmpty() ? database : alias) + "::" + name;
    return databases.linkToDatabaseObject(owner(), link);
}

bool seriesDependencySpec::tryLink(const vstring &text)
{
    if (!databaseHook().linkToDatabaseObject(owner(), text))
        return false;
    setDefinition(text);
    return true;
}

bool seriesDependencySpec::linkBySearch(const vstring &name)
{
    const LinkSearchSettings settings = databaseHook().linkSearchSettings();
    const bool explicitDefault = definition().view().starts_with("::");
    if (!explicitDefault && !settings.searchOn) {
        setErrorWithText(errObjectNotFound, definition(), vstring());
        return false;
    }
    const vstring upper = upperCased(name);
    if (explicitDefault || settings.defaultDatabase == DefaultDatabaseTryKind::first) {
        if (tryLink("::" + upper))
            return true;
        if (explicitDefault || errorCode() != errObjectNotFound)
            return false;
    }
    if (settings.searchList.empty()) {
        (void)dropRecoverableError();
        setErrorWithText(errObjectNotFound, definition(), vstring());
        return false;
    }
    for (const vstring &database : settings.searchList) {
        (void)dropRecoverableError();
        if (tryLink(database + "::" + upper))
            return true;
        if (errorCode() != errObjectNotFound)
            return false;
    }
    if (settings.defaultDatabase == DefaultDatabaseTryKind::last) {
        (void)dropRecoverableError();
        if (tryLink("::" + name))
            return true;
        if (errorCode() != errObjectNotFound)
            return false;
    }
    (void)dropRecoverableError();
    setErrorWithText(errObjectNotFound, definition(), vstring("after database search"));
    return false;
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
    refreshView(false);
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
    (void)dropRecoverableError();
    setActive(false);
    return 0;
}

bool seriesDependencySpec::isEmpty() const
{
    return dependencySpec::isEmpty() && kind_ == definitionNone;
}

bool seriesDependencySpec::recomputeObservation(int obs)
{
    return formula_->evaluate(obs, 1, owningSeries().storage() + obs);
}

int seriesDependencySpec::sourceObservationChanged(nobject &source, int observation, int flag)
{
    if (errorPending() || !formula_ || !isActive())
        return 0;
    series &values = owningSeries();
    if (source.modificationStamp() < values.modificationStamp())
        return 0;
    var_list &references = formula_->references();
    const int first = std::max(first_, 0);
    const int last = std::min(last_, values.length() - 1);
    bool recomputed = false;
    for (int k = 0; k < references.count(); ++k) {
        if (references.getMember(k) != &source)
            continue;
        // Observation i reads the source at i + shift.
        const long long obs = static_cast<long long>(observation) - references.memberLag(k);
        if (obs < first || obs > last)
            continue;
        if (!recomputeObservation(static_cast<int>(obs)))
            return recomputed ? 1 : 0;
        values.markModified();
        refreshView(false);
        values.notifyDependents(static_cast<int>(obs), flag);
        recomputed = true;
    }
    passObservationNotice(source, observation, flag);
    return recomputed ? 1 : 0;
}

int seriesDependencySpec::sourceRenamed(nobject &source)
{
    if (errorPending())
        return 0;
    series &values = owningSeries();
    if (source.modificationStamp() < values.modificationStamp())
        return 0;
    bool changed = false;
    if (formula_) {
        var_list &references = formula_->references();
        vstring text = definition();
        for (int k = 0; k < references.count(); ++k) {
            if (references.getMember(k) != &source)
                continue;
            const vstring oldText = references.getMemberText(k);
            const vstring newText = renamedReferenceText(oldText, source.nameText());
            if (newText == oldText)
                continue;
            text = replaceWholeWords(text, oldText, newText);
            references.setMemberText(k, newText);
            changed = true;
        }
        if (changed) {
            setDefinition(text);
            values.markModified();
            values.redrawWindow();
        }
    }
    passRenameNotice(source);
    return changed ? 1 : 0;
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
    refreshView(false);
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

int groupDependencySpec::sourceObservationChanged(nobject &source, int observation, int flag)
{
    series_list &members = group();
    if (members.modificationStamp() < source.modificationStamp()) {
        members.markModified();
        refreshView(false);
        passObservationNotice(source, observation, flag);
    }
    return 1;
}

int groupDependencySpec::sourceRenamed(nobject &source)
{
    if (errorPending() || !dependsOn(source))
        return 0;
    series_list &members = group();
    bool changed = false;
    for (int i = members.count() - 1; i >= 0 && !errorPending(); --i) {
        nobject *member = members.getMember(i);
        if (!member)
            continue;
        vstring text;
        if (member == &source) {
            text = makeTrendExpressionText(source.nameText(), members.memberLag(i), 0, 0);
        } else if (auto *expression = dynamic_cast<series *>(member);
                   expression && expression->isExpressionSeries() &&
                   expression->dependency()->dependsOn(source)) {
            // An auto series that has not heard of the rename yet rewrites
            // its formula first.
            if (expression->modificationStamp() < source.modificationStamp())
                (void)expression->dependency()->sourceRenamed(source);
            text = expression->laggedExpressionText(members.memberLag(i), 0);
        } else {
            continue;
        }
        if (errorPending() || text == members.getMemberText(i))
            continue;
        members.setMemberText(i, text);
        members.markModified();
        changed = true;
    }
    if (changed)
        members.redrawWindow();
    passRenameNotice(source);
    return changed ? 1 : 0;
}

} // namespace zolvin
