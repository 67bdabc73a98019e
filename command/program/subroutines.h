// subroutines.h: subroutine calls of a running program: CALL with arguments passed by
// reference, RETURN and ENDSUB, LOCAL scopes, and objects or workfiles that go away while
// calls are active.
#pragma once

#include "command/program/execution_handler.h"
#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class object;
class workfile;

// One parameter of a SUBROUTINE header.
struct RoutineParameter {
    vstring name; // upper case
    int kind = 0; // the NameKind code of its type word
};

// Reads the parameter list of a SUBROUTINE [LOCAL] name(type param, ...)
// line. Errors: 228 text between the name and the parameters, 178 an unknown
// type word, 214 a type without a parameter name, 166 a STRING parameter
// whose name is no valid string-variable name, 216 more than 20 parameters.
[[nodiscard]] bool compileParameterList(ExecutionHandler &handler, int lineNumber,
                                        std::vector<RoutineParameter> &parameters);

// The name of a SUBROUTINE line's routine, upper case, and whether it is
// declared LOCAL.
vstring routineNameOfHeader(const vstring &text, bool &isLocal);

// CALL (the current line): evaluates the arguments, finds the routine (218
// when there is none), enters its scope and binds the arguments (215, 216,
// 227 "Type mismatch" at argument i). Calls nested deeper than maxCallDepth
// are error 230 naming the routine. A CALL that fails leaves no scope
// behind: the run goes on (when the error log allows) after the CALL.
void callSubroutine(ExecutionHandler &handler);

// RETURN or ENDSUB: ends the innermost call's scope (its aliases, local
// objects and owned arguments destroyed; loops left open inside it dropped)
// and continues after its CALL. Error 220 in the main program.
void returnFromSubroutine(ExecutionHandler &handler);

// Points the current workfile at the innermost call's lists: its argument
// aliases (when the call bound them in that workfile) and, for a LOCAL
// routine, its local objects; without a call, at none.
void syncWorkfileContext(ExecutionHandler &handler);

// Forgets an object in every program variable of the handler (globals and
// every call's tables).
void dropObjectReferences(ExecutionHandler &handler, const object &obj);

// Destroys an object taken off its list while calls may refer to it: every
// alias standing for it goes from the calls' alias and local lists, an
// argument the call owns is released, then the object is destroyed. Without
// an active call the object is simply destroyed.
void removeObjectDuringCall(ExecutionHandler &handler, object *obj);

// A workfile is being destroyed: LOCAL calls drop their objects in it,
// calls bound in it forget it, variables bound into it lose the binding.
void forgetWorkfile(ExecutionHandler &handler, workfile &wf);

// Installs the program engine's answers to the object core (aliases
// resolved, references dropped, objects removed during calls) and to the
// workfile (a workfile going away). Called at start-up.
void installProgramEngine();

} // namespace zolvin
