// dependency_spec.cpp: the edges of dependency specifications, change and removal notices, and the
// placeholders of missing sources.
#include "core/objects/dependency_spec.h"

#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"

#include <algorithm>
#include <new>

namespace zolvin {

namespace {

// Room of a new placeholder list.
constexpr int placeholderListRoom = 20;

// The name of a reference text: the text without a trailing "(...)".
vstring referenceName(const vstring &text)
{
    // Both X and X(-1) give X, so references to different lags of one missing series lead to the
    // same placeholder.
    vstring name = text.trimmed();
    name.stripArguments();
    return name;
}

// Destroys the object's specification when it carries nothing any more.
void destroyIfEmpty(nobject &obj)
{
    dependencySpec *spec = obj.dependency();
    // While notifyRemoval runs, a dependent that detaches can leave both lists empty. Deleting the
    // specification then would destroy it under the loop that is still working on it.
    if (spec && spec->isEmpty() && !spec->isBeingRemoved())
        obj.deleteDependencySpec();
}

} // namespace

// ---- dependencySpec --------------------------------------------------------------------------

dependencySpec::dependencySpec(nobject &owner, const vstring &definition)
    : owner_(owner), definition_(definition)
{
}

dependencySpec::~dependencySpec()
{
    releaseSources();
    // Dependents still pointing here forget the owner as a source, so that
    // none keeps a pointer to an object whose specification is gone.
    std::vector<nobject *> dependents;
    dependents.swap(dependents_);
    for (nobject *dependent : dependents) {
        // Only the dependent's half of the edge is left to cut, since the swap has emptied this
        // half. The dependent keeps its specification even when it now has no edges.
        if (dependencySpec *spec = dependent->dependency())
            (void)eraseFrom(spec->sources_, &owner_);
    }
}

bool dependencySpec::rebuildSources()
{
    releaseSources();
    return true;
}

void dependencySpec::sourceChanged(const ModificationStamp &, int) {}

int dependencySpec::sourceObservationChanged(nobject &, int, int)
{
    return 0;
}

int dependencySpec::sourceRenamed(nobject &)
{
    return 0;
}

int dependencySpec::sourceRemoved(nobject &)
{
    return 0;
}

int dependencySpec::phantomResolved(phantomDep &, nobject &)
{
    return 0;
}

bool dependencySpec::isEmpty() const
{
    // The definition text and the current view do not count here: a specification that holds only
    // those is empty and goes when destroyIfEmpty meets it.
    return sources_.empty() && dependents_.empty();
}

bool dependencySpec::eraseFrom(std::vector<nobject *> &list, const nobject *obj)
{
    const auto found = std::find(list.begin(), list.end(), obj);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

void dependencySpec::addSource(nobject &obj)
{
    // An edge from the owner to itself would send the owner's notices back to it and could make
    // dependsOn recurse without end.
    if (&obj == &owner_ || std::find(sources_.begin(), sources_.end(), &obj) != sources_.end())
        return;
    // This test comes before ensureDependencySpec because a placeholder is an nobject too and
    // would otherwise be given a specification. Its dependents are kept in its waiting list.
    if (auto *placeholder = dynamic_cast<phantomDep *>(&obj)) {
        sources_.push_back(&obj);
        placeholder->addWaiting(owner_);
        return;
    }
    // The source's specification is obtained before either list changes, so running out of memory
    // leaves no half edge behind.
    dependencySpec *spec = obj.ensureDependencySpec();
    if (!spec)
        return;
    sources_.push_back(&obj);
    // The two halves are checked separately because forgetSource can take an object off the
    // sources while this entry still stands.
    if (std::find(spec->dependents_.begin(), spec->dependents_.end(), &owner_) ==
        spec->dependents_.end())
        spec->dependents_.push_back(&owner_);
}

void dependencySpec::detachFromSource(nobject &source)
{
    if (auto *placeholder = dynamic_cast<phantomDep *>(&source)) {
        // The last waiting object to leave destroys the placeholder, so callers must not use the
        // source after this call. During resolve the deletion is held back, as resolve is still
        // walking the list and deletes the placeholder itself.
        if (placeholder->dropWaiting(owner_) && placeholder->waiting().empty() &&
            !placeholder->isResolving())
            delete placeholder;
        return;
    }
    dependencySpec *spec = source.dependency();
    if (!spec)
        return;
    (void)eraseFrom(spec->dependents_, &owner_);
    // Example: A got a specification only because B uses it. When B leaves, both lists of A are
    // empty and the specification is destroyed; if A had sources of its own, it would stay.
    destroyIfEmpty(source);
}

void dependencySpec::removeSource(nobject &obj)
{
    // The entry is erased before the detaching, which may destroy a placeholder. An object that is
    // not a source is left untouched.
    if (!eraseFrom(sources_, &obj))
        return;
    detachFromSource(obj);
}

// Cuts the owner's half of the edge only. The callers in this file have already taken the owner
// out of the other list, or emptied that list.
void dependencySpec::forgetSource(const nobject &obj)
{
    (void)eraseFrom(sources_, &obj);
}

void dependencySpec::releaseSources()
{
    while (!sources_.empty()) {
        // The pointer is taken off the list before the source is detached, so the list does not
        // hold a placeholder that the detaching destroys.
        nobject *source = sources_.back();
        sources_.pop_back();
        detachFromSource(*source);
    }
}

bool dependencySpec::dependsOn(const nobject &obj) const
{
    for (const nobject *source : sources_) {
        if (source == &obj)
            return true;
        // Example: C is computed from B and B from A. Asked about A, C finds that B is not A, goes
        // on to B's specification and finds A there. No visited objects are marked, so the search
        // relies on the edges not running in a circle.
        const dependencySpec *spec = source->dependency();
        if (spec && spec->dependsOn(obj))
            return true;
    }
    return false;
}

void dependencySpec::addSourcesFromReferences(std::span<const SourceReference> references)
{
    CurrentWorkfileHook &current = currentWorkfileHook();
    for (const SourceReference &reference : references) {
        if (!reference.obj)
            continue;
        // The scratch series itself does not become a source: it stands for whatever series is
        // missing, so an edge to it would tie unrelated objects together.
        if (!current.isScratchSeries(*reference.obj)) {
            addSource(*reference.obj);
            continue;
        }
        if (phantomDep *placeholder =
                placeholderForName(referenceName(reference.text), typeSeries, owner_))
            addSource(*placeholder);
    }
}

template <typename Tell> void dependencySpec::tellDependents(Tell tell)
{
    // A notice may change the list (a removal does), so a copy is walked and
    // each dependent is checked to be one still.
    const std::vector<nobject *> dependents = dependents_;
    for (nobject *dependent : dependents) {
        // The copied pointer is only compared until it is found in the live list, since the object
        // may be gone by now. With dependents B, C and D, if the notice to B takes C off, C is
        // skipped and D is still told. Dependents that join meanwhile are not told.
        if (std::find(dependents_.begin(), dependents_.end(), dependent) == dependents_.end())
            continue;
        if (dependencySpec *spec = dependent->dependency())
            tell(*spec);
    }
}

void dependencySpec::notifyDependents(const ModificationStamp &stamp, int flag)
{
    tellDependents([&](dependencySpec &spec) { spec.sourceChanged(stamp, flag); });
}

void dependencySpec::passObservationNotice(nobject &source, int observation, int flag)
{
    tellDependents([&](dependencySpec &spec) {
        (void)spec.sourceObservationChanged(source, observation, flag);
    });
}

void dependencySpec::passRenameNotice(nobject &source)
{
    tellDependents([&](dependencySpec &spec) { (void)spec.sourceRenamed(source); });
}

ObjectWindow *dependencySpec::viewWindow() const
{
    if (ObjectWindow *window = owner_.window())
        return window;
    return currentView_ ? currentView_->hostWindow() : nullptr;
}

void dependencySpec::refreshView(bool now)
{
    if (ObjectWindow *window = viewWindow())
        windowHook().refreshObjectWindow(*window, now);
}

void dependencySpec::notifyRemoval()
{
    removing_ = true;
    // Each turn takes the last dependent off, even when its sourceRemoved does nothing, as in the
    // base class, so the loop comes to an end.
    while (!dependents_.empty()) {
        nobject *dependent = dependents_.back();
        // Without a current workfile the dependents are not told, but their edges are still cut
        // below.
        if (dependencySpec *spec = dependent->dependency();
            spec && currentWorkfileHook().hasCurrentWorkfile())
            (void)spec->sourceRemoved(owner_);
        // Whatever the dependent did, it no longer has the owner as a source.
        if (eraseFrom(dependents_, dependent)) {
            // The specification is read again because the notice may have deleted or replaced it.
            // If the notice already took the dependent off the list, its pointer is not followed.
            if (dependencySpec *spec = dependent->dependency())
                spec->forgetSource(owner_);
        }
    }
    removing_ = false;
}

// ---- Dependencies of named objects ---------------------------------------------------------

void nobject::makeDependencySpec(const vstring &definition, int)
{
    // An existing specification is kept with its old definition, and the text passed in is
    // ignored; setDefinitionText is the way to change it.
    if (header_.dependency)
        return;
    try {
        header_.dependency = new dependencySpec(*this, definition);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    }
}

dependencySpec *nobject::ensureDependencySpec()
{
    if (!header_.dependency)
        makeDependencySpec(vstring(), 0);
    return header_.dependency;
}

void nobject::deleteDependencySpec()
{
    dependencySpec *spec = header_.dependency;
    // The header is cleared before the delete, so code reached from the destructor finds no
    // specification here and cannot delete it a second time.
    header_.dependency = nullptr;
    delete spec;
}

int nobject::sourceCount() const
{
    return header_.dependency ? static_cast<int>(header_.dependency->sources().size()) : 0;
}

int nobject::dependentCount() const
{
    return header_.dependency ? static_cast<int>(header_.dependency->dependents().size()) : 0;
}

void nobject::setDefinitionText(const vstring &text)
{
    if (dependencySpec *spec = ensureDependencySpec())
        spec->setDefinition(text);
}

void nobject::addSourceTo(nobject &source)
{
    if (dependencySpec *spec = ensureDependencySpec())
        spec->addSource(source);
}

void nobject::propagateModified(int flag)
{
    // Marking comes first so that the dependents receive the stamp as it stands after this change.
    // Only direct dependents are told; going further is up to their sourceChanged.
    markModified();
    if (header_.dependency)
        header_.dependency->notifyDependents(header_.modified, flag);
}

void nobject::notifyDependents(int observation, int flag)
{
    dependencySpec *spec = header_.dependency;
    if (!spec)
        return;
    spec->refreshView(true);
    spec->passObservationNotice(*this, observation, flag);
}

void nobject::notifyRenamed()
{
    if (dependencySpec *spec = header_.dependency)
        spec->passRenameNotice(*this);
}

void nobject::dropDependencyView()
{
    dependencySpec *spec = header_.dependency;
    if (!spec)
        return;
    spec->setCurrentView(nullptr);
    spec->releaseSources();
    // The sources are gone by now, so the dependents alone decide. With dependents left, the
    // specification stays because they still need this object as their source.
    if (spec->dependents().empty())
        deleteDependencySpec();
}

void nobject::redrawWindow()
{
    ObjectWindow *window = header_.window;
    if (!window && header_.dependency)
        window = header_.dependency->viewWindow();
    if (window)
        windowHook().stampObjectWindow(*window);
}

void nobject::releaseDependencies()
{
    if (!header_.dependency)
        return;
    // The notices go out while the header still holds the specification, because a dependent that
    // detaches reaches it through the header. The deletion then releases the owner's own sources.
    header_.dependency->notifyRemoval();
    deleteDependencySpec();
}

// ---- phantomDep ------------------------------------------------------------------------------

phantomDep::phantomDep(const vstring &name, int expectedType, objectList *home)
    : expectedType_(expectedType), home_(home)
{
    (void)setName(name, false);
    setPersistent(false);
}

phantomDep::~phantomDep()
{
    // The result is ignored because a placeholder that addObject refused is deleted without having
    // joined the list.
    if (home_)
        (void)home_->detachObject(this);
    // Waiting objects forget the placeholder as a source.
    std::vector<nobject *> waiting;
    waiting.swap(waiting_);
    for (nobject *obj : waiting) {
        if (dependencySpec *spec = obj->dependency())
            spec->forgetSource(*this);
    }
    // The placeholder never joined the object list under its name.
    clearName();
}

int phantomDep::typeCode() const
{
    return typePhantomDep;
}

void phantomDep::addWaiting(nobject &obj)
{
    // Repeats are expected: placeholderForName adds the waiting object, and addSource then adds it
    // again for the same pair.
    if (std::find(waiting_.begin(), waiting_.end(), &obj) == waiting_.end())
        waiting_.push_back(&obj);
}

bool phantomDep::dropWaiting(nobject &obj)
{
    const auto found = std::find(waiting_.begin(), waiting_.end(), &obj);
    if (found == waiting_.end())
        return false;
    waiting_.erase(found);
    return true;
}

void phantomDep::resolve(nobject &obj)
{
    // Each waiting object takes the object as its source (which drops it from
    // this list); a copy is walked since the list shrinks meanwhile.
    resolving_ = true;
    const std::vector<nobject *> waiting = waiting_;
    for (nobject *dependent : waiting) {
        if (std::find(waiting_.begin(), waiting_.end(), dependent) == waiting_.end())
            continue;
        if (dependencySpec *spec = dependent->dependency())
            (void)spec->phantomResolved(*this, obj);
        // The base phantomResolved does nothing, so the edge to the placeholder is cut here if the
        // dependent has not done so itself.
        if (dropWaiting(*dependent)) {
            if (dependencySpec *spec = dependent->dependency())
                spec->forgetSource(*this);
        }
    }
    // Callers must not touch the placeholder after resolve returns. The destructor also takes it
    // out of its home list.
    delete this;
}

// ---- Placeholders of the current workfile ----------------------------------------------------

phantomDep *findPlaceholder(const vstring &name)
{
    objectList *list = currentWorkfileHook().placeholderList(false);
    if (!list)
        return nullptr;
    const int slot = list->findSlot(name, 0, false);
    return slot < 0 ? nullptr : dynamic_cast<phantomDep *>(list->at(slot));
}

phantomDep *placeholderForName(const vstring &name, int expectedType, nobject &waitingObject)
{
    if (phantomDep *found = findPlaceholder(name)) {
        // A placeholder found by name keeps the type it was made with; the expectedType passed
        // here has no effect on it.
        found->addWaiting(waitingObject);
        return found;
    }
    objectList *list = currentWorkfileHook().placeholderList(true);
    if (!list || errorPending())
        return nullptr;
    phantomDep *made = nullptr;
    try {
        made = new phantomDep(name, expectedType, list);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
    // The waiting object is added only after the list has taken the placeholder, so a refusal can
    // delete it without touching any object's edges.
    if (!list->addObject(made, false)) {
        delete made;
        return nullptr;
    }
    made->addWaiting(waitingObject);
    return made;
}

void resolvePlaceholderFor(nobject &obj)
{
    // An object without a name cannot match a placeholder, so nothing is looked up.
    if (obj.name()[0] == '\0')
        return;
    phantomDep *placeholder = findPlaceholder(obj.nameText());
    // The object may be the placeholder itself, which must not be resolved into itself and
    // destroyed.
    if (placeholder && placeholder != &obj)
        placeholder->resolve(obj);
}

dependencySpec *attachViewToGroup(viewObject &view, nobject &group)
{
    dependencySpec *spec = group.ensureDependencySpec();
    // A group has one current view, so a view attached earlier is replaced and no longer refreshed
    // through this specification.
    if (spec)
        spec->setCurrentView(&view);
    return spec;
}

} // namespace zolvin
