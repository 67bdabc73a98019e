// subroutines.cpp: CALL, RETURN and ENDSUB, argument binding through aliases and program
// variables, LOCAL scopes, and the clean-up when objects or workfiles go away during calls.
#include "command/program/subroutines.h"

#include "command/command_line.h"
#include "command/name_lookup.h"
#include "command/program/nobject_alias.h"
#include "command/program/program_engine.h"
#include "command/program/program_variables.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// Parameters a SUBROUTINE header may declare.
constexpr int maxParameters = 20;

// The kind code of a parameter's type word; 0 when the word names no type.
int parameterKind(std::string_view word)
{
    // The words are upper case and compared exactly, so the caller has to fold the type word
    // first.
    static const struct {
        std::string_view word;
        int kind;
    } types[] = {
        {"COEF", kindCoefficientVector},
        {"COEFFICIENT", kindCoefficientVector},
        {"VECTOR", kindColumnVector},
        {"EQUATION", kindEquation},
        {"GRAPH", kindGraph},
        {"GROUP", kindGroup},
        {"MATRIX", kindMatrix},
        {"MODEL", kindModel},
        {"POOL", kindPool},
        {"ROWVECTOR", kindRowVector},
        {"SCALAR", kindScalar},
        {"SERIES", kindSeries},
        {"SAMPLE", kindSample},
        {"STRING", kindString},
        {"SYM", kindSymmetricMatrix},
        {"SYMMETRICMATRIX", kindSymmetricMatrix},
        {"SYSTEM", kindSystem},
        {"TABLE", kindTable},
        {"TEXT", kindText},
        {"VAR", kindVar},
    };
    for (const auto &type : types)
        if (type.word == word)
            return type.kind;
    return 0;
}

// "SERIES" as a message subject: "Series".
vstring capitalized(const vstring &word)
{
    std::string text(word.view());
    for (std::size_t i = 1; i < text.size(); ++i)
        text[i] = asciiLower(text[i]);
    return vstring(std::string_view(text));
}

// The display text of a line, for messages about it.
vstring lineDisplay(ExecutionHandler &handler, int lineNumber)
{
    // Line numbers count from 1 here, while lineDisplayText is given one that counts from 0.
    return lineDisplayText(handler, lineNumber - 1);
}

// Destroys an alias taken off its list.
void destroyAlias(object *alias)
{
    if (nobject *named = asNamedObject(alias)) {
        // Going through the hook rather than the local function also clears the formulas kept for
        // the alias. This is done while the alias still has its name.
        programHook().dropObjectReferences(*named);
        named->clearName();
    }
    delete alias;
}

// Adds to the list a new alias of the object under the name (checked as an
// object name when asked: error 17). On error the alias is destroyed.
bool makeAlias(objectList &list, object *target, const vstring &name, bool checkName)
{
    auto *alias = new NobjectAlias(target);
    // The alias joins the list last, so one that fails at any of these steps is on no list and can
    // be deleted here.
    if (alias->setName(name, checkName) != 0 || errorPending() || !list.addObject(alias, false)) {
        alias->clearName();
        delete alias;
        return false;
    }
    return true;
}

// The LOCAL call's object list for the workfile, made on first use with
// aliases of the workfile's C and RESID.
objectList *localListFor(CallScope &call, workfile &wf)
{
    // Lists are told apart by the workfile's address, so a LOCAL call that moves between workfiles
    // has one list for each.
    for (LocalObjectList &local : call.localObjectLists)
        if (local.owner == &wf)
            return local.list;
    auto *list = new objectList(0, true);
    // The call takes the list before the aliases are made, so a failing alias does not leave the
    // list without a holder.
    call.localObjectLists.push_back(LocalObjectList{&wf, list});
    if (wf.coefs())
        (void)makeAlias(*list, wf.coefs(), vstring("C"), false);
    if (wf.resid())
        (void)makeAlias(*list, wf.resid(), vstring("RESID"), false);
    return list;
}

// Frees the trees compiled for the routine's lines: each call compiles them
// afresh, so that names resolve against this call's arguments.
void freeRoutineTrees(ExecutionHandler &handler, const Routine &routine)
{
    const int last = routine.lastLine > 0 ? routine.lastLine : handler.lineCount();
    for (int n = routine.firstLine - 1; n >= 1 && n <= last; ++n)
        releaseTree(handler.lines[static_cast<std::size_t>(n - 1)].tree);
}

// Evaluates one CALL argument in the caller's scope: a quoted text, a
// program string (passed by reference), an object of the workfile, or a
// number (copied into a scalar the call owns).
bool evaluateArgument(ExecutionHandler &handler, const vstring &item, int position,
                      CallArgument &argument)
{
    const vstring text = item.trimmed();
    if (text.isEmpty()) {
        setErrorWithText(errMissing, vstring("Argument ") + formatInt(position), vstring());
        return false;
    }
    const int length = text.length();
    // The length test keeps a lone quote out, where the first and last character are the same one.
    if (text[0] == '"' && length >= 2 && text[length - 1] == '"') {
        argument.value = new StringObject(text.mid(2, length - 2));
        argument.owned = true;
        argument.kind = kindString;
        return true;
    }
    // A known string variable is lent by address, so what the routine assigns reaches the caller.
    // For an unknown one the call gets an empty string of its own, and assignments to it do not
    // come back.
    if (text[0] == '%' && isValidVariableName(text.view(), sigilString, true)) {
        argument.kind = kindString;
        Symbol *symbol = findSymbol(handler, text.upperCased().view());
        if (symbol && symbol->stringValue()) {
            argument.borrowedString = symbol->stringValue();
            return true;
        }
        argument.value = new StringObject(vstring());
        argument.owned = true;
        return true;
    }
    const vstring name = text.upperCased();
    // A name starting with '!' is left for the expression below, so a program scalar is passed by
    // value. A valid object name must belong to an existing object: it is not tried as an
    // expression when the lookup fails.
    if (text[0] != '!' && checkObjectName(name, false) == 0) {
        NamedObjectInfo info;
        if (!findWorkfileObject(name, info) || !info.found) {
            setErrorWithText(errNotDefined, name, vstring());
            return false;
        }
        // The object stays unowned, since it belongs to the workfile and must outlive the call.
        argument.value = info.found;
        argument.kind = objectKind(info);
        return true;
    }
    const double value = evaluateFlowExpression(handler, text);
    if (errorPending())
        return false;
    argument.value = new Scalar(value);
    argument.owned = true;
    argument.kind = kindScalar;
    return true;
}

// Binds the innermost call's arguments to the parameters of its routine's header.
bool bindArguments(ExecutionHandler &handler)
{
    // Needs the new scope to be active and its routineIndex to be set. The parameters are read
    // again from the header at each call and paired with the arguments by position; strings and
    // '!' scalars become program variables, and other kinds become aliases.
    CallScope &call = *handler.activeCall;
    const Routine *routine = handler.routineAt(call.routineIndex);
    std::vector<RoutineParameter> parameters;
    if (!routine || !compileParameterList(handler, routine->firstLine - 1, parameters))
        return false;
    if (call.arguments.size() < parameters.size()) {
        setErrorCode(errMoreArgumentsRequired);
        return false;
    }
    if (call.arguments.size() > parameters.size()) {
        setErrorCode(errTooManyArguments);
        return false;
    }
    call.argumentAliases = new objectList(0, false);
    call.callWorkfile = currentWorkfile();
    // The list is attached while still empty, and the aliases added below show up in it. Without a
    // workfile, strings and '!' scalars can still be bound.
    if (call.callWorkfile)
        call.callWorkfile->setAliases(call.argumentAliases);
    for (std::size_t i = 0; i < parameters.size() && !errorPending(); ++i) {
        const RoutineParameter &parameter = parameters[i];
        CallArgument &argument = call.arguments[i];
        // The kinds must be equal, with no conversion: a ROWVECTOR does not pass for a VECTOR.
        if (argument.kind != parameter.kind) {
            setErrorWithText(errTypeMismatch, vstring(),
                             vstring("at argument ") + formatInt(static_cast<int>(i) + 1));
            return false;
        }
        if (parameter.kind == kindString) {
            Symbol *symbol = call.argumentVariables.find(parameter.name.view());
            if (!symbol)
                symbol = call.argumentVariables.add(parameter.name.view(), kindString);
            // A lent program string comes first. Otherwise the text is that of a string object,
            // either a literal the call owns or one from the workfile, and the variable works on
            // that text directly.
            vstring *text = argument.borrowedString;
            if (auto *string = dynamic_cast<StringObject *>(argument.value); !text && string)
                text = &string->text();
            if (!text) {
                setErrorWithText(errTypeMismatch, vstring(),
                                 vstring("at argument ") + formatInt(static_cast<int>(i) + 1));
                return false;
            }
            symbol->borrowString(text);
            continue;
        }
        auto *scalar = dynamic_cast<Scalar *>(argument.value);
        // Only a '!' parameter works on a copy of the number. A SCALAR parameter with a plain name
        // gets an alias below and so acts on the object itself.
        if (parameter.kind == kindScalar && parameter.name[0] == '!' && scalar) {
            Symbol *symbol = call.argumentVariables.find(parameter.name.view());
            if (!symbol)
                symbol = call.argumentVariables.add(parameter.name.view(), kindProgramScalar);
            argument.scalarValue = scalar->value();
            argument.scalarBound = true;
            // The variable points into an element of call.arguments, so that vector must not grow
            // or be reordered once binding has begun.
            symbol->borrowScalar(&argument.scalarValue);
            continue;
        }
        if (requireWorkfile() != 0)
            return false;
        if (!makeAlias(*call.argumentAliases, argument.value,
                       parameter.name.left(objectNameMaxLength), true))
            return false;
        // A group also brings in its member series under their own names, so the routine can name
        // them directly. Members without a name are left out.
        if (argument.value->typeCode() != typeGroup)
            continue;
        const auto *group = dynamic_cast<const var_list *>(argument.value);
        for (int member = 0; group && member < group->count(); ++member) {
            nobject *series = group->getMember(member);
            if (series && series->name()[0] != '\0')
                (void)makeAlias(*call.argumentAliases, series, series->nameText(), false);
        }
    }
    return !errorPending();
}

// Ends the innermost call's scope and drops the blocks it left open.
void popCall(ExecutionHandler &handler)
{
    if (!handler.callStack.empty()) {
        // The scope is taken off the stack and the active call reset before the scope is
        // destroyed, so its clean-up runs when the handler no longer points to it.
        std::unique_ptr<CallScope> ending = std::move(handler.callStack.back());
        handler.callStack.pop_back();
        handler.syncActiveCall();
        ending.reset();
    }
    // Blocks go up to and including the entry pushed by the CALL. A RETURN from a FOR inside an IF
    // drops the FOR, the IF and the call, and leaves the caller's blocks alone.
    while (!handler.flowStack.empty()) {
        const bool isCall = handler.flowStack.back().flow.type == flowCall;
        handler.flowStack.pop_back();
        if (isCall)
            break;
    }
    // This has to come after the active call has changed, since it attaches the lists of whichever
    // call is innermost now.
    syncWorkfileContext(handler);
}

// A CALL that failed on its way in: its scope goes and the run, when the
// error log lets it go on, continues after the CALL.
void abandonCall(ExecutionHandler &handler, bool scopePushed, int returnLine, int callerRoutine)
{
    // Without a pushed scope nothing may be popped, or the caller's own scope and blocks would go.
    if (scopePushed)
        popCall(handler);
    // The position is set again because the failed call may already have moved it into the
    // routine.
    handler.currentLine = returnLine;
    handler.currentRoutine = callerRoutine;
}

} // namespace

vstring routineNameOfHeader(const vstring &text, bool &isLocal)
{
    command scan(text);
    (void)scan.nextSymbol();
    // For "subroutine local f(x)" the second symbol is LOCAL, so the name is the third one, "F".
    // LOCAL can therefore not be a routine's own name.
    vstring name = scan.nextSymbol().upperCased();
    isLocal = name == "LOCAL";
    if (isLocal)
        name = scan.nextSymbol().upperCased();
    return name;
}

bool compileParameterList(ExecutionHandler &handler, int lineNumber,
                          std::vector<RoutineParameter> &parameters)
{
    // Cleared before the checks, so old entries never survive a failure. A failure further down
    // can still leave the parameters read so far, which makes the list usable only when the result
    // is true.
    parameters.clear();
    const LineRecord *record = handler.lineAt(lineNumber);
    if (!record || errorPending())
        return false;
    // Skips the same words as routineNameOfHeader, so the two must agree on the form of a header.
    command scan(lineText(handler, *record));
    (void)scan.nextSymbol();
    if (scan.nextSymbol().upperCased() == "LOCAL")
        (void)scan.nextSymbol();
    vstring rest = scan.remainder().trimmed();
    vstring items[maxParameters];
    if (!rest.isEmpty() && !splitArguments(rest, items, maxParameters))
        return false;
    if (errorPending())
        return false;
    // Splitting takes the list out of the text, so what is left did not belong to it.
    if (!rest.trimmed().isEmpty()) {
        setErrorWithText(errTextBeforeParameters, rest.trimmed(),
                         lineDisplay(handler, lineNumber) + " called");
        return false;
    }
    // The array has a fixed size, so its unused places are passed over here too.
    for (const vstring &item : items) {
        if (item.trimmed().isEmpty())
            continue;
        command words(item);
        const vstring type = words.nextToken(' ').upperCased();
        // Names are kept in upper case, matching the upper-cased name with which an argument's
        // variable is looked up.
        const vstring name = words.nextToken(' ').upperCased();
        const int kind = parameterKind(type.view());
        if (kind == 0) {
            setErrorWithText(errInvalidParameterType,
                             name.isEmpty() ? vstring("Local variable") : name,
                             type + " defined by " + lineDisplay(handler, lineNumber));
            return false;
        }
        if (name.isEmpty()) {
            setErrorWithText(errMissing, capitalized(type),
                             vstring("name in ") + lineDisplay(handler, lineNumber) + " called");
            return false;
        }
        // Only string names are checked at this point. A name that becomes an alias is checked
        // when bindArguments makes it.
        if (kind == kindString && !isValidVariableName(name.view(), sigilString, true)) {
            setErrorWithText(errNotAVariableName, name, vstring());
            return false;
        }
        parameters.push_back(RoutineParameter{name, kind});
    }
    return true;
}

// Runs in a fixed order: depth check, flow entry, arguments, scope, routine, binding. Errors after
// the depth check are not handled one by one but fall through to the end, where the whole call is
// undone.
void callSubroutine(ExecutionHandler &handler)
{
    const LineRecord *record = handler.lineAt(handler.currentLine);
    if (!record || errorPending())
        return;
    // The line must carry a flow record, as it is read without a test. Its target is the line
    // where the caller goes on, used by both a return and a failed call.
    const FlowRecord flow = *record->flow;
    const int callerRoutine = handler.currentRoutine;
    command scan(lineText(handler, *record));
    (void)scan.nextSymbol();
    const vstring name = scan.nextSymbol().upperCased();
    // Tested before anything is pushed, which is why abandonCall is told that there is no scope.
    if (static_cast<int>(handler.callStack.size()) >= maxCallDepth) {
        setErrorWithText(errCallsTooDeep, name, formatInt(maxCallDepth));
        abandonCall(handler, false, flow.target, callerRoutine);
        return;
    }
    FlowEntry entry;
    entry.flow = flow;
    // This entry marks where the call's own blocks begin, and popCall unwinds to it. It must
    // therefore be pushed once for each scope.
    handler.flowStack.push_back(std::move(entry));
    auto scope = std::make_unique<CallScope>();
    scope->returnLine = flow.target;
    scope->callerRoutine = callerRoutine;
    vstring rest = scan.remainder().trimmed();
    vstring items[maxParameters];
    int itemCount = 0;
    if (!rest.isEmpty() && rest[0] == '(' && splitArguments(rest, items, maxParameters))
        for (const vstring &item : items)
            itemCount = item.isEmpty() ? itemCount : itemCount + 1;
    for (int i = 0; i < itemCount && !errorPending(); ++i) {
        CallArgument argument;
        if (evaluateArgument(handler, items[i], i + 1, argument))
            scope->arguments.push_back(argument);
        else if (argument.owned)
            delete argument.value;
    }
    // The scope is pushed only now, so the arguments were evaluated with the caller's names. It is
    // pushed even after a bad argument, to be taken down again by abandonCall.
    handler.callStack.push_back(std::move(scope));
    handler.syncActiveCall();
    CallScope &call = *handler.activeCall;
    // Index 0 stands for no routine, so after an error the lookup and the entry into the routine
    // are both skipped.
    call.routineIndex = errorPending() ? 0 : handler.findRoutine(name, true);
    Routine *routine = call.routineIndex != 0 ? handler.routineAt(call.routineIndex) : nullptr;
    if (routine) {
        freeRoutineTrees(handler, *routine);
        // The header is the line before this one, so the run goes on with the body.
        handler.currentLine = routine->firstLine;
        handler.currentRoutine = call.routineIndex;
        if (routine->isLocal) {
            call.isLocal = true;
            call.localVariables = std::make_unique<SymbolTable>(1);
            // With no workfile open the list is made later, when syncWorkfileContext first meets
            // one.
            if (workfile *wf = currentWorkfile())
                wf->setLocalObjects(localListFor(call, *wf));
        }
        (void)bindArguments(handler);
    }
    if (errorPending())
        abandonCall(handler, true, flow.target, callerRoutine);
}

void returnFromSubroutine(ExecutionHandler &handler)
{
    if (handler.callStack.empty()) {
        setErrorCode(errInvalidReturn);
        return;
    }
    CallScope &call = *handler.callStack.back();
    // After an error the caller's scalars keep their old values.
    if (!errorPending()) {
        // Writes '!' parameters back to the caller's scalar objects. If s is 3 and the routine
        // sets its parameter !n to 5, s becomes 5 here. Owned scalars are temporary results with
        // nobody to receive the value.
        for (CallArgument &argument : call.arguments)
            if (auto *scalar = dynamic_cast<Scalar *>(argument.value);
                scalar && argument.scalarBound && !argument.owned)
                scalar->setValue(argument.scalarValue);
        // In a recursion both calls run on the same line records, so trees built for the inner
        // call's arguments must not be left for the outer one.
        if (const Routine *routine = handler.routineAt(call.routineIndex))
            freeRoutineTrees(handler, *routine);
    }
    handler.currentRoutine = call.callerRoutine;
    handler.currentLine = call.returnLine;
    // Comes last because it destroys the scope that call refers to.
    popCall(handler);
}

void syncWorkfileContext(ExecutionHandler &handler)
{
    workfile *wf = currentWorkfile();
    if (!wf)
        return;
    CallScope *call = handler.activeCall;
    if (!call) {
        // Outside any call, neither local objects nor argument aliases may hide the workfile's own
        // objects.
        wf->setLocalObjects(nullptr);
        wf->setAliases(nullptr);
        return;
    }
    // A call that is not LOCAL gets no local list, so it does not see the local objects of a LOCAL
    // routine that called it.
    wf->setLocalObjects(call->isLocal ? localListFor(*call, *wf) : nullptr);
    // The aliases belong to the workfile that was current when the arguments were bound, and they
    // are not attached to another one.
    if (wf == call->callWorkfile)
        wf->setAliases(call->argumentAliases);
}

void dropObjectReferences(ExecutionHandler &handler, const object &obj)
{
    handler.globals.forgetObject(&obj);
    // All open calls are covered, not only the innermost, since the callers go on with their own
    // variables later.
    for (const std::unique_ptr<CallScope> &call : handler.callStack) {
        call->argumentVariables.forgetObject(&obj);
        if (call->localVariables)
            call->localVariables->forgetObject(&obj);
    }
}

void removeObjectDuringCall(ExecutionHandler &handler, object *obj)
{
    if (!obj)
        return;
    // With no call open there are no aliases or arguments to clear.
    if (handler.callStack.empty()) {
        delete obj;
        return;
    }
    // The object given may itself be an alias. Deleting a parameter inside a routine thus deletes
    // the caller's object.
    object *target = resolveObjectAlias(obj);
    if (!target)
        target = obj;
    dropObjectReferences(handler, *target);
    // Every alias standing for the object is found before any goes, since
    // an alias of an alias resolves through the one it stands for.
    std::vector<std::pair<objectList *, object *>> aliases;
    const auto collect = [&](objectList *list) {
        for (int i = 0; list && i < list->count(); ++i) {
            object *member = list->at(i);
            // The target is passed over so that it is not also destroyed as an alias.
            if (member && member != target && member->typeCode() == typeAlias &&
                resolveObjectAlias(member) == target)
                aliases.emplace_back(list, member);
        }
    };
    bool ownedByArgument = false;
    // Runs from the innermost call outwards. An object handed down through several calls is
    // unowned in the inner ones, and their arguments let go of it before the call that owns it
    // deletes it.
    for (auto call = handler.callStack.rbegin(); call != handler.callStack.rend(); ++call) {
        collect((*call)->argumentAliases);
        for (LocalObjectList &local : (*call)->localObjectLists) {
            collect(local.list);
            (void)local.list->detachObject(target);
        }
        for (CallArgument &argument : (*call)->arguments) {
            if (argument.value != target)
                continue;
            if (argument.owned) {
                delete target;
                ownedByArgument = true;
            }
            // An empty value keeps returnFromSubroutine from writing to the deleted object.
            argument.value = nullptr;
            argument.owned = false;
            argument.scalarBound = false;
        }
    }
    for (auto &[list, alias] : aliases) {
        (void)list->detachObject(alias);
        destroyAlias(alias);
    }
    // The object is ours to destroy even when it has lost its name: taking
    // it off the workfile's list (as DELETE does first) empties the name.
    if (!ownedByArgument)
        delete target;
}

void forgetWorkfile(ExecutionHandler &handler, workfile &wf)
{
    for (const std::unique_ptr<CallScope> &call : handler.callStack) {
        auto &locals = call->localObjectLists;
        for (auto local = locals.begin(); local != locals.end();) {
            if (local->owner != &wf) {
                ++local;
                continue;
            }
            // The list is detached from the workfile before it is destroyed, so that the workfile
            // is not left pointing to it.
            if (wf.localObjects() == local->list)
                wf.setLocalObjects(nullptr);
            objectList::destroyAll(local->list);
            // Erasing gives the next position, so the loop moves on by itself only when it keeps
            // an entry.
            local = locals.erase(local);
        }
        if (call->callWorkfile == &wf) {
            if (wf.aliases() == call->argumentAliases)
                wf.setAliases(nullptr);
            objectList::destroyAll(call->argumentAliases);
            call->argumentAliases = nullptr;
            // With this cleared, a later workfile that happens to get the same address is not
            // taken for the old one by syncWorkfileContext.
            call->callWorkfile = nullptr;
        }
        call->argumentVariables.forgetWorkfile(&wf);
        if (call->localVariables)
            call->localVariables->forgetWorkfile(&wf);
    }
    handler.globals.forgetWorkfile(&wf);
}

namespace {

// The program engine's answers to the object core.
class ProgramEngineHook final : public ProgramHook {
public:
    // The namespace is spelled out because the method hides the function of the same name and
    // would otherwise call itself.
    object *resolveObjectAlias(object *alias) override { return zolvin::resolveObjectAlias(alias); }
    void dropObjectReferences(object &obj) override
    {
        // Kept formulas are cleared even when no program is running, while variables exist only
        // with a handler.
        ExecutionHandler::forgetKeptFormulas(&obj);
        if (ExecutionHandler *handler = ExecutionHandler::current())
            zolvin::dropObjectReferences(*handler, obj);
    }
    void releaseObjectLater(object *obj) override
    {
        // Nothing is queued. With a program running, removeObjectDuringCall also clears the
        // aliases and arguments that refer to the object.
        if (ExecutionHandler *handler = ExecutionHandler::current())
            removeObjectDuringCall(*handler, obj);
        else
            delete obj;
    }
};

// Lives as long as the program, so the installed pointer stays valid. Its address also tells
// objectNamesWatched whose hook is in place.
ProgramEngineHook engineHook;

void forgetDestroyedWorkfile(workfile &wf)
{
    ExecutionHandler::forgetKeptFormulas(nullptr);
    if (ExecutionHandler *handler = ExecutionHandler::current())
        forgetWorkfile(*handler, wf);
}

} // namespace

bool ExecutionHandler::objectNamesWatched()
{
    // Both hooks are needed, since one clears kept formulas when an object goes and the other when
    // a workfile goes. If either has been replaced, the answer is false.
    return &programHook() == &engineHook && workfileHooks().destroyed == forgetDestroyedWorkfile;
}

void installProgramEngine()
{
    installProgramHook(&engineHook);
    workfileHooks().destroyed = forgetDestroyedWorkfile;
}

} // namespace zolvin
