// object_declarations.h: the declaration handler of NEW and the type keywords (SERIES X,
// SAMPLE S1 1990 1995, NEW MATRIX(3,4), GROUP G X Y, ...), the type lookup it uses, and the
// installation of the object commands (declarations, DELETE, COPY, RENAME, MTOS, STOM).
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class nobject;
struct CommandInterpreter;

// The kinds an object declaration makes, in the order of the type names
// (the order decides prefix matches).
enum class DeclarationKind : int {
    equation,
    graph,
    group,
    logl,
    matrix, // Matrix-Vector-Coef
    model,
    pool,
    sample,
    series,
    sspace,
    system,
    table,
    text,
    var,
    workfile,
    program,
    none, // no type word matched
};

// The type name of a kind ("Matrix-Vector-Coef"); empty for none.
const char *declarationTypeName(DeclarationKind kind);

// The kind a type word names: the first type name whose first n characters,
// upper-cased, equal the word (n its length; a word longer than a name never
// matches it), so that S is Sample, SE Series, GRO Group, P Pool, PR Program,
// M Matrix-Vector-Coef, MO Model, T Table, TE Text. Else MATRIX, VECTOR,
// COEF, SYM and ROWVECTOR mean Matrix-Vector-Coef and STATESPACE Sspace;
// anything else (an empty word too) is none.
DeclarationKind lookupDeclarationKind(const vstring &word);

// The declaration handler (NEW and the type keywords). The type word is the
// first argument of NEW (its "(...)" items becoming the options) or the
// keyword itself (its options then dropped). Without a type the New Object
// form asks for type and name where it can (error 80 where it cannot; with
// no workfile open the type is Workfile). The first argument word is the
// object's name, split at a procedure (NAME.PROC; ".PROC" alone is error
// 189), except for matrices and tables and for SERIES with "=", which runs
// GENR on the arguments. Series: a named NA series (an existing series is
// kept; another object of the name is error 83), or an untitled one shown.
// Sample: a sample that copies the workfile sample, named, or else the
// first free of SMPL1 to SMPL21 (the naming error when all are taken), on
// which SMPL then runs with the remaining arguments. Table: rows and
// columns from the options (each at least 1). Group: `declareGroup`.
// Matrix kinds: `declareMatrix`. Workfile: CREATE. Kinds this version does
// not have, and procedures on declared objects, are error 950 naming them.
// Every kind but Matrix and Workfile needs a workfile (error 20).
void declareObject(CommandInterpreter &interpreter, int flag);

// The declaration of a kind that a higher layer owns (EQUATION, VAR, GRAPH,
// and the families to come): the name typed (empty for none), whether the
// object is to be shown (the New Object form) and the record holding the
// procedure or method word, its options and the arguments. Until one is
// installed for its kind, the kind is error 950.
using ObjectDeclarer = void (*)(CommandInterpreter &interpreter, const vstring &name, bool shown);
// Installs the declarer of a kind (an object family's registration does it,
// `registerObjectFamily`); null takes it out again.
void installDeclarer(DeclarationKind kind, ObjectDeclarer declarer);
// Makes a new empty text object (the TEXT declaration) for the layer that
// owns texts; null with an error pending when it cannot. Until one is
// installed, TEXT is error 950.
using TextMaker = nobject *(*)();
// Installs it; null takes it out again.
void installTextMaker(TextMaker maker);
// Leaves a new named object to the object list that took it with its name
// (the workfile's, or a running program's local list), which destroys it
// from then on. Null leaves nothing.
void leaveToObjectList(std::unique_ptr<nobject> named);

// The type the New Object form offers first: the one chosen last.
DeclarationKind &lastNewObjectType();

// Installs the declaration handler and DELETE, COPY, RENAME, MTOS, STOM and
// STOMNA in the command table, with the object output commands (DO, SHOW,
// PRINT, FREEZE, OUTPUT, the view keywords), CD and CLOSE, SYS and SOLVE (start-up).
void installObjectCommands();

} // namespace zolvin
