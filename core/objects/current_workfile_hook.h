// current_workfile_hook.h: what the object core asks of the workfile layer about the current
// workfile, installed by that layer at start-up.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class nobject;
class object;
class objectList;
class sample;

// The current workfile as the object core sees it: its lists, its built-in
// and internal series, its modified flag, its lookups, its sample text and
// the size of an object's image in its file format. The workfile layer
// installs its implementation; the defaults answer as a program without a
// current workfile.
class CurrentWorkfileHook {
public:
    virtual ~CurrentWorkfileHook() = default;

    // Whether a workfile is current. Default: false.
    virtual bool hasCurrentWorkfile();
    // Whether the list is the current workfile's object list. Default: false.
    virtual bool isCurrentWorkfileList(const objectList &list);
    // Sets the current workfile's modified flag. Default: nothing.
    virtual void markCurrentWorkfileModified();
    // Whether the object is a built-in object (the coefficient vector C or the
    // series RESID) of an open workfile. Default: false.
    virtual bool isBuiltInObject(const nobject &obj);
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
    // when there is none. Default: the placeholder of that name in
    // `placeholderList`, -1 without one.
    virtual int placeholderType(const vstring &name);
    // Whether the object is the current workfile's constant series or its
    // scratch series. Default: false.
    virtual bool isWorkfileInternalSeries(const nobject &obj);
    // Whether the object is the current workfile's scratch series, which
    // list members and formula references point at while their series is
    // missing. Default: false.
    virtual bool isScratchSeries(const nobject &obj);
    // The current workfile's list of placeholders (sorted by name; it owns
    // them), made when missing with make; null without a current workfile.
    // Default: null.
    virtual objectList *placeholderList(bool make);
    // Adds to found the current workfile's objects whose names match the
    // pattern ("*" and "?" wildcards). Default: nothing (no workfile).
    virtual void findWorkfileObjects(const vstring &pattern, objectList &found);
    // The display text of a sample (the current workfile's sample when null),
    // or of the given text in its place; empty without a workfile. Default:
    // the given text, else empty.
    virtual vstring sampleDisplayText(const sample *smpl, const vstring *text);
    // The bytes of the object's image in the workfile file format: its
    // one-object image (mode nonzero) or its directory-object file (mode 0);
    // -1 with the error set. Default: error 950 "Workfile images", -1.
    virtual int serializedSize(nobject &obj, int mode);
};

// The installed hook (the defaults until the workfile layer installs its own).
CurrentWorkfileHook &currentWorkfileHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installCurrentWorkfileHook(CurrentWorkfileHook *hook);

} // namespace zolvin
