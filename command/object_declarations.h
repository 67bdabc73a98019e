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

// The EQUATION declaration of the layer that owns equations: the name typed
// (empty for none), the record holding the method name, its options and the
// arguments. Until one is installed, EQUATION is error 950.
using EquationDeclarer = void (*)(CommandInterpreter &interpreter, const vstring &name);
// Installs it; null takes it out again.
void installEquationDeclarer(EquationDeclarer declarer);
// The VAR declaration (VAR NAME[.LS args]) of the layer that owns VARs: the
// name typed (empty for none), whether the object is to be shown (the New
// Object form) and the record holding the procedure, its options and the
// arguments. Until one is installed, VAR is error 950.
using VarDeclarer = void (*)(CommandInterpreter &interpreter, const vstring &name, bool shown);
// Installs it; null takes it out again.
void installVarDeclarer(VarDeclarer declarer);
// The GRAPH declaration of the graph layer (GRAPH NAME.TYPE names): the
// name typed (empty for none) and the record holding the graph keyword (the
// procedure), its options and the arguments. Until one is installed, GRAPH
// is error 950.
using GraphDeclarer = void (*)(CommandInterpreter &interpreter, const vstring &name);
// Installs it; null takes it out again.
void installGraphDeclarer(GraphDeclarer declarer);
// Leaves a new named object to the object list that took it with its name
// (the workfile's, or a running program's local list), which destroys it
// from then on. Null leaves nothing.
void leaveToObjectList(std::unique_ptr<nobject> named);

// The type the New Object form offers first: the one chosen last.
DeclarationKind &lastNewObjectType();

// Installs the declaration handler and DELETE, COPY, RENAME, MTOS, STOM and
// STOMNA in the command table, with the object output commands (DO, SHOW,
// PRINT, FREEZE, OUTPUT, the view keywords) and CD and CLOSE (start-up).
void installObjectCommands();

} // namespace zolvin
