// dependency_spec.h: dependency specifications (what an object is computed from and who is
// computed from it) and the placeholders that stand in for missing sources.
#pragma once

#include "core/objects/modification_stamp.h"
#include "core/objects/nobject.h"
#include "core/text/vstring.h"

#include <span>
#include <vector>

namespace zolvin {

class ObjectWindow;
class objectList;
class phantomDep;
class viewObject;

// One reference of a formula or one member of a group, as the dependency
// bookkeeping reads it: the object referred to and the text it was written
// as. An object that is the current workfile's scratch series stands for a
// missing series, whose name is the text without a trailing "(...)".
struct SourceReference {
    nobject *obj = nullptr; // the object referred to; null entries are skipped
    vstring text;           // as written: X, X(-1)
};

// What an object is computed from (its sources) and who is computed from it
// (its dependents), hung on the object's header. Edges are kept in pairs: when
// A is a source of B, B is a dependent of A and A has a specification of its
// own (made on demand with an empty definition). Change notices travel along
// the dependent edges. The specification belongs to its owner's header; it
// only points at sources and dependents, never destroys them. Destroying it
// drops every edge it holds, so no object is left pointing at it.
class dependencySpec {
public:
    dependencySpec(nobject &owner, const vstring &definition);
    // Releases the sources; every dependent forgets the owner as a source.
    virtual ~dependencySpec();
    dependencySpec(const dependencySpec &) = delete;
    dependencySpec &operator=(const dependencySpec &) = delete;

    // --- Notices (the kinds override these) ---
    // Makes the sources afresh; answers whether the specification is active.
    // Here the sources are released and the answer is true.
    virtual bool rebuildSources();
    // A source changed at the stamp; nothing here.
    virtual void sourceChanged(const ModificationStamp &stamp, int flag);
    // The source changed at one observation; answers whether anything was
    // recomputed. 0 here.
    virtual int sourceObservationChanged(nobject &source, int observation, int flag);
    // The source took a new name; answers whether the owner rewrote anything.
    // 0 here.
    virtual int sourceRenamed(nobject &source);
    // The source is going away; 0 here (nothing waits).
    virtual int sourceRemoved(nobject &source);
    // An object took the placeholder's name; 0 here.
    virtual int phantomResolved(phantomDep &placeholder, nobject &obj);
    // Whether the specification carries nothing: no sources and no dependents.
    virtual bool isEmpty() const;

    // --- Edges ---
    // The object joins the sources (no repeats); it gets a specification when
    // it has none, and the owner joins that specification's dependents. A
    // placeholder keeps the owner in its waiting list instead.
    void addSource(nobject &obj);
    // The object leaves the sources and the owner leaves its dependents (or
    // its waiting list); a specification of the object left empty is
    // destroyed, a placeholder left without waiting objects too.
    void removeSource(nobject &obj);
    // Every source from the last leaves as removeSource says.
    void releaseSources();
    // The object leaves the sources without being told (it is going away).
    void forgetSource(const nobject &obj);
    // Whether the object is a source, or (recursively) a source of a source.
    bool dependsOn(const nobject &obj) const;
    // For every entry: the scratch series stands for a missing series, and the
    // placeholder of its name (made on demand) becomes the source; any other
    // object is added with addSource.
    void addSourcesFromReferences(std::span<const SourceReference> references);
    // Sends sourceChanged with the stamp and flag to every dependent (the list
    // is read afresh after each notice, which may change it).
    void notifyDependents(const ModificationStamp &stamp, int flag);
    // Sends sourceRemoved (owner) to every dependent; each takes the owner
    // off its sources.
    void notifyRemoval();
    // Passes a single-observation notice of the source on to every dependent
    // (sourceObservationChanged), the list read afresh after each notice.
    void passObservationNotice(nobject &source, int observation, int flag);
    // Passes a rename notice of the source on to every dependent
    // (sourceRenamed), the list read afresh after each notice.
    void passRenameNotice(nobject &source);

    // --- The owner's view ---
    // The view that shows the owner and is refreshed on changes; null: none.
    viewObject *currentView() const { return currentView_; }
    void setCurrentView(viewObject *view) { currentView_ = view; }
    // The owner's window, or else the window that shows the current view;
    // null when neither is open.
    ObjectWindow *viewWindow() const;
    // That window redraws at once (now), or is only marked for repainting.
    // Nothing without a window.
    void refreshView(bool now);

    nobject &owner() const { return owner_; }
    const std::vector<nobject *> &sources() const { return sources_; }
    const std::vector<nobject *> &dependents() const { return dependents_; }
    const vstring &definition() const { return definition_; }
    void setDefinition(const vstring &text) { definition_ = text; }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // Whether the owner is telling its dependents that it goes away (its
    // specification must then outlive the notices).
    bool isBeingRemoved() const { return removing_; }

private:
    // Takes obj off a list; whether it was there.
    static bool eraseFrom(std::vector<nobject *> &list, const nobject *obj);
    // The owner leaves the source's dependents (or waiting list), destroying
    // what is left empty.
    void detachFromSource(nobject &source);
    // Calls tell on the specification of every dependent, re-reading the
    // list after each call (a notice may change it) and skipping those that
    // left it meanwhile.
    template <typename Tell> void tellDependents(Tell tell);

    nobject &owner_;                    // the object the specification belongs to
    viewObject *currentView_ = nullptr; // the view refreshed on changes; not owned
    std::vector<nobject *> sources_;    // what the owner is computed from; no repeats
    std::vector<nobject *> dependents_; // what is computed from the owner; no repeats
    bool active_ = true;                // false while a source is missing
    bool removing_ = false;             // set while notifyRemoval runs
    vstring definition_;                // formula or link text; empty for a plain source
};

// A placeholder (type code 29) for a missing object that others depend on:
// named like it, with the type expected and the objects waiting for it. It
// lives in the current workfile's placeholder list, which owns it; it is
// destroyed when its last waiting object leaves, and destroying it takes it
// out of the list and out of every waiting object's sources.
class phantomDep : public nobject {
public:
    phantomDep(const vstring &name, int expectedType, objectList *home);
    ~phantomDep() override;

    int typeCode() const override; // 29
    int expectedType() const { return expectedType_; }
    const std::vector<nobject *> &waiting() const { return waiting_; }
    void addWaiting(nobject &obj);
    // Whether the object was waiting.
    bool dropWaiting(nobject &obj);
    // Hands every waiting object over to the object (their phantomResolved),
    // then destroys the placeholder. The object takes the placeholder's name.
    void resolve(nobject &obj);
    // Whether resolve runs (the placeholder must outlive its waiting list).
    bool isResolving() const { return resolving_; }

private:
    int expectedType_;               // type code of the missing object; 44 for a name
    std::vector<nobject *> waiting_; // objects that depend on the missing one
    objectList *home_;               // the placeholder list holding it; null when none
    bool resolving_ = false;         // set while resolve hands the waiting objects over
};

// The current workfile's placeholder of that name; null when none.
phantomDep *findPlaceholder(const vstring &name);
// The placeholder of that name, made when missing (expecting the type), with
// the waiting object added; null without a current workfile or when memory
// runs out (error 4).
phantomDep *placeholderForName(const vstring &name, int expectedType, nobject &waitingObject);
// When a placeholder has the object's name, its waiting objects are handed
// over to the object (rename and creation of a series).
void resolvePlaceholderFor(nobject &obj);
// Makes the view the current dependent view of the group's specification
// (made on demand), so that the group's changes refresh the window showing
// it. The specification, or null with the error pending when it could not be
// made.
dependencySpec *attachViewToGroup(viewObject &view, nobject &group);

} // namespace zolvin
