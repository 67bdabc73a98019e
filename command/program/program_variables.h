// program_variables.h: program scalars (!name) and strings (%name), the name kinds of the names
// statements use, and the substitution of variables into command and statement texts.
#pragma once

#include "command/program/execution_handler.h"
#include "command/name_lookup.h"
#include "command/program/symbol_table.h"
#include "core/text/vstring.h"

#include <string_view>

namespace zolvin {

// The sigil a variable name must start with.
enum VariableSigil : int {
    sigilAny = 0,    // any name; only its length is checked
    sigilScalar = 1, // "!"
    sigilString = 2, // "%"
};

// Whether the name is a valid variable name: with a sigil, it starts with
// that sigil and "X" followed by the rest, upper-cased, is a legal object name
// (so digits may follow the sigil: "%0", "!1ABC"); at most 24 characters in all. Without
// a sigil only the length (1 to 24) counts. Unless quiet, a failure sets
// error 17 "is an illegal or reserved name" (subject the name or "An empty
// string"); quiet never touches the error state.
bool isValidVariableName(std::string_view name, int sigil, bool quiet);

// The symbol of the name in scope: the active call's argument variables, then
// its local variables when it has them, else the handler's globals. Null when
// there is none.
Symbol *findSymbol(ExecutionHandler &handler, std::string_view name);

// Finds or adds the symbol of a name (added to the active call's local
// variables when it has them, else to the globals). A new symbol gets
// nameKind's kind; a symbol of kind 1408 takes it over; for kind 1412 the
// resolved kind is stored as well.
Symbol *symbolFor(ExecutionHandler &handler, std::string_view name, int kind);

// The kind code of a name: a nonzero kind given is answered as it is; a
// plain name gets nameType; "!name" and "%name" 1400 and 1417 when the name is
// valid (else 0 with error 17); a name holding '!' or '%' after its first
// character answers 1412 and stores in resolved the kind of the name after
// substitution (taken from the symbol when it already knows one; 1408 when
// the substitution fails, whose error is then cleared). 0 at once while an
// error is pending.
int nameKind(ExecutionHandler &handler, std::string_view name, int kind, const Symbol *symbol,
             int &resolved);

// The kind code of a plain name: the object's kind when the current workfile
// holds it, 257 for a number text, 1408 for another legal name; otherwise 0
// with error 17 "is an illegal or reserved name" (when the handler's scanner
// name flag is set) or 201 "is an unrecognized function or variable".
int nameType(ExecutionHandler &handler, std::string_view name);

// The language kind code of a workfile object (1409 for a type that no type
// word names, 1411 for a program).
int objectKind(const NamedObjectInfo &info);

// Replaces {%name} and {!name} everywhere in the text by the variables'
// values, table by table in scope; then the braces left: {%unknown} becomes
// empty text, {!unknown} is error 6 "is not defined", anything else in braces
// error 166 "is not a valid string or automatic scalar name", unbalanced
// braces error 103. Numbers: "NA", the digits of an integer in the 32-bit
// range, else "%.10g". Answers false with the error set; the text then stays
// as far as the substitution got. A value that keeps bringing its own
// reference back stops with error 103 after a bounded number of passes.
[[nodiscard]] bool substituteBraces(ExecutionHandler &handler, vstring &text);

// Replaces bare %name and !name references by the variables' values (the
// reference runs up to a blank or one of ! % ( ) * + , - / < = > ^; when no
// variable has the whole name, its sigil and next character are the name, so
// %1ABC reads %1); numbers as in braces but with "%.12G". Then every '%'
// followed by a run of A-Z and 0-9 is removed with the run, and the text is
// trimmed. A value equal to its own reference is left in place; a value
// that keeps bringing its own reference back stops with error 103 after a
// bounded number of passes.
[[nodiscard]] bool substituteBare(ExecutionHandler &handler, vstring &text);

// Sets a program string, adding it (kind 1417) in scope when absent.
void assignStringVariable(ExecutionHandler &handler, std::string_view name, const vstring &value);

// %0, %1, ... := the words of the argument text (blank-separated; quoted
// text and parentheses kept whole), until the first empty word.
void setProgramArguments(ExecutionHandler &handler, const vstring &argumentText);

} // namespace zolvin
