// object_families.h: `ObjectFamily`, the one record a family of estimated objects registers at
// start-up (type code, keyword table, View and Procs items marked by their need of estimates,
// declarer, record reader and writer, the window's Estimate and focus hooks), and its lookup.
#pragma once

#include "command/object_declarations.h"
#include "workfile/store/object_factory.h"

#include <span>

namespace zolvin {

struct KeywordEntry;
class nobject;
class object;
class workfile;

// One item of an object window's View or Procs menu, whose menu id is
// 1000 + code.
struct FamilyMenuItem {
    int code = 0;                 // the view or procedure code of the family's keyword table
    bool needsEstimates = true;   // without estimates the window shows view 0 instead
    bool remadeOnRefresh = false; // a refresh makes the view anew (it follows live data)
};

// What a family of objects (equations, VARs, and the systems, pools, models
// and state spaces to come) gives the layers beneath and above it, once, at
// start-up (`registerObjectFamily`): the command layer declares its objects
// by it, the workfile reads and writes their records by it, and the window
// layer builds one object window from it, so that a new family needs no
// window class and no slot of its own. A plain record of constants and
// functions; the family's layer keeps it alive.
struct ObjectFamily {
    int typeCode = 0;                                    // core/objects/type_codes.h
    DeclarationKind declaration = DeclarationKind::none; // its type word (EQUATION, VAR, ...)
    const KeywordEntry *keywords = nullptr;              // its views and procedures by word
    std::span<const FamilyMenuItem> viewItems;           // items of its View menus (make a view)
    std::span<const FamilyMenuItem> procedureItems;      // items of its Procs menus (no view)
    ObjectDeclarer declare = nullptr;                    // the declaration of its type word
    int recordType = 0;                                  // its record in workfiles
    RecordReader readRecord = nullptr;
    RecordWriter writeRecord = nullptr;
    // Whether the object holds estimates (views that need them show view 0).
    bool (*hasEstimates)(const nobject &object) = nullptr;
    // The window's Estimate: the family's interactive estimation (dialogs,
    // sheets); true after a successful estimation. Null: no Estimate.
    bool (*estimateInteractively)(nobject &object) = nullptr;
    // A window of the object opened or took the focus (wf: the window's
    // workfile, may be null); true when the workfile's windows are to be
    // brought up to date. Null: nothing to do.
    bool (*windowActivated)(nobject &object, workfile *wf) = nullptr;
    // A window of the object closes; untitled when the object goes with it.
    void (*windowClosing)(nobject &object, workfile *wf, bool untitled) = nullptr;
};

// Registers the family: its record reader and writer with the workfile and
// its declarer for its declaration kind; a family of the same type code
// registered before is replaced. The record is kept by address.
void registerObjectFamily(const ObjectFamily &family);
// Takes the family of the type code out again (tests); its record reader,
// writer and declarer stay until replaced.
void unregisterObjectFamily(int typeCode);
// The family of a type code, or null.
const ObjectFamily *findObjectFamily(int typeCode);
// The item of a view code among the family's View items, or null.
const FamilyMenuItem *findViewItem(const ObjectFamily &family, int code);

struct CommandInterpreter;

// What a family gives the common road of its type word (`declareFamilyObject`).
struct FamilyDeclaration {
    // The object as one of the family, or null for an object of another kind.
    nobject *(*asMember)(object *found) = nullptr;
    const KeywordEntry *keywords = nullptr; // the procedures NAME.PROC runs
    // A new object; `arguments` are the declaration's words when no procedure
    // is given, else empty. Null answer or a pending error: nothing made.
    std::unique_ptr<nobject> (*make)(const vstring &arguments) = nullptr;
    // An existing object declared again with words and no procedure; null:
    // the words are ignored.
    void (*redeclare)(nobject &existing, const vstring &arguments) = nullptr;
};

// TYPE NAME [WORDS] and TYPE(options) NAME.PROC ARGS: an object of the name
// that is one of the family is taken as it is, one of another kind is error
// 83; else a new object is made and named. The procedure runs on it; an
// untitled object is shown (and goes when its procedure failed), a named one
// when `shown`, and a new named one is left to the object list.
void declareFamilyObject(CommandInterpreter &interpreter, const vstring &name, bool shown,
                         const FamilyDeclaration &family);

} // namespace zolvin
