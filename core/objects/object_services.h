// object_services.h: what the object classes ask of the higher layers (workfile, program runner,
// windows, graphs, databases, expressions), installed at start-up.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class ButtonBar;
class GraphAttributeRecord;
class HelperWF;
class IOSpecification;
class ObjectWindow;
class nobject;
class object;
class objectList;
class qzDatabase;
class sample;
class viewObject;

// The services that the object core calls upward. Each layer that owns one
// installs an implementation derived from this class at start-up; the defaults
// answer as a program without that layer would: no current workfile, no
// running program, no windows. Services that must produce a result the core
// cannot make (a database store, an expression value) set error 500 with a
// detail naming the missing service.
class ObjectServices {
public:
    virtual ~ObjectServices() = default;

    // --- The current workfile ---
    // Whether a workfile is current. Default: false.
    virtual bool hasCurrentWorkfile();
    // Whether the list is the current workfile's object list. Default: false.
    virtual bool isCurrentWorkfileList(const objectList &list);
    // Sets the current workfile's modified flag. Default: nothing.
    virtual void markCurrentWorkfileModified();
    // Whether the object is a built-in object (the coefficient vector C or the
    // series RESID) of an open workfile. Default: false.
    virtual bool isBuiltInObject(const nobject &obj);
    // Called when a named object has left the current workfile's object list
    // (`nobject::removeFromWorkfile`): the object-holder window drops it from
    // its list. Default: nothing.
    virtual void removeFromWorkfile(nobject &obj);
    // The current workfile's object list (sorted by name); null without a
    // current workfile. Default: null.
    virtual objectList *workfileObjectList();
    // The local list of a running subroutine while one is active (new objects
    // go there and lookups search it first); null otherwise. Default: null.
    virtual objectList *activeLocalList();
    // The current workfile as an object (so that it can be stamped); null
    // without one. Default: null.
    virtual nobject *currentWorkfileObject();
    // The current workfile's object of that name (`workfile::findObject`, no
    // type filter, aliases replaced by their targets); null when none.
    // Default: looked up in the active local list, else in the object list.
    virtual object *findWorkfileObject(const vstring &name);
    // The type code a placeholder of that name in the current workfile
    // expects (objects depend on a missing object of that type and name); -1
    // when there is none. Default: -1.
    virtual int placeholderType(const vstring &name);
    // Whether the object is the current workfile's constant series or its
    // scratch series. Default: false.
    virtual bool isWorkfileInternalSeries(const nobject &obj);
    // Redraws the windows of the current workfile. Default: nothing.
    virtual void refreshWorkfileWindows();
    // Adds to found the current workfile's objects whose names match the
    // pattern ("*" and "?" wildcards). Default: nothing (no workfile).
    virtual void findWorkfileObjects(const vstring &pattern, objectList &found);

    // --- The program runner ---
    // The object that an alias object (type code 25) stands for, or null.
    // Default: null (no program, no aliases).
    virtual object *resolveObjectAlias(object *alias);
    // Removes the object from the running program's symbol tables. Default: nothing.
    virtual void dropObjectReferences(object &obj);
    // Hands a named object that left its list to the running program, which
    // destroys it when the routine using it ends. Default: destroys it at once.
    virtual void releaseObjectLater(object *obj);

    // --- Series and samples ---
    // When both objects are series and the target has no formula or link:
    // the target takes the source's data, its dependents are told of the
    // change, and the answer is true; otherwise nothing changes (false).
    // Default: false.
    virtual bool takeSeriesData(nobject &target, nobject &source);
    // The display text of a sample (the current workfile's sample when null),
    // or of the given text in its place; empty without a workfile. Default:
    // the given text, else empty.
    virtual vstring sampleDisplayText(const sample *smpl, const vstring *text);

    // --- Windows ---
    // Shows the object in its window (reusing it or opening one) with the view
    // given or its current view. Default: nothing, null.
    virtual ObjectWindow *showObject(nobject &obj, viewObject *view, int flag);
    // Closes the object's window and clears its link to it. Default: nothing.
    virtual void closeObjectWindow(nobject &obj);

    // --- Tables and models ---
    // The label view of the object (a table of its label). Default: null.
    virtual viewObject *makeLabelView(nobject &obj);
    // The button bar of label views. Default: null.
    virtual ButtonBar *labelButtonBar();
    // A new, unnamed model built from a text: the text object when given,
    // else the one line. The caller keeps the text object. Null when no
    // model is made (error set). Default: error 500, null.
    virtual nobject *makeModelFromText(nobject *textObject, const vstring &line);

    // --- Graphs ---
    // A new graph-attribute record copied from the program's default record.
    // Default: null (no graph layer).
    virtual std::unique_ptr<GraphAttributeRecord> makeDefaultGraphAttributes();
    // Writes the object's graph-attribute record when it has one; answers
    // whether one was written. Default: 0 (no graphs, no records).
    virtual int writeGraphAttributes(nobject &obj, IOSpecification &stream);
    // Synchronises a graph view made for its owner with the owner's saved
    // graph attributes. Default: nothing.
    virtual void syncGraphView(viewObject &graph, nobject &owner);

    // --- Databases ---
    // Stores the object into a database record. Default: error 500, false.
    virtual bool storeToDatabase(nobject &obj, qzDatabase *database, const vstring &name,
                                 int flags);
    // The bytes of the object's one-object image; -1 on error. Default: error 500, -1.
    virtual int serializedSize(nobject &obj, int mode);
    // Moves an object fetched into a holding workfile into the current
    // workfile; answers whether it was taken. Default: error 500, false.
    virtual bool fetchFromDatabase(nobject &obj, HelperWF &holding);

    // --- Expressions and scalars ---
    // The integer value of a text: 0 for an empty text or a pending error;
    // digits with an optional sign (after leading blanks) read directly; any
    // other text evaluated as an expression and floored (NA gives 0, a
    // magnitude of 2^22 or more sets error 65). Default: the digit form only;
    // any other text sets error 500.
    virtual long evaluateIntegerExpression(const vstring &text);
    // The value of a scalar object (type code 35). Default: error 500, NA.
    virtual double scalarValue(const object &scalar);
};

// The installed services (the defaults until a layer installs its own).
ObjectServices &objectServices();
// Installs services; the caller keeps them alive while installed. Null
// restores the defaults.
void installObjectServices(ObjectServices *services);

} // namespace zolvin
