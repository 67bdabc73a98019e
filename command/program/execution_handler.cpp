// execution_handler.cpp: the execution handler's life, the current-handler chain, its stacks
// and the end of a call's scope.
#include "command/program/execution_handler.h"

#include "command/statement/my_scan.h"
#include "core/objects/object.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "workfile/store/workfile.h"

#include <limits>
#include <utility>

namespace zolvin {

namespace {

// Links the live handlers into a chain and tears down what they own. A new handler goes to the
// front of the chain and hands the place back to the one outside it when it is destroyed, so
// handlers must end in the reverse order of their making. Destruction runs through resetHandler,
// which ends the active calls one at a time; each CallScope detaches its aliases and local lists
// from their workfiles before freeing them. Kept formulas are dropped across the whole chain,
// since an outer handler's formulas may name the same object.
ExecutionHandler *currentHandler = nullptr;

constexpr int programGlobalBuckets = 257;

} // namespace

const char *linePrefixText(int prefix)
{
    static const char *const texts[] = {"", "DO_ ", "GENR ", "NEW "};
    return prefix >= prefixNone && prefix <= prefixNew ? texts[prefix] : "";
}

const char *flowTypeName(int type)
{
    static const char *const names[] = {
        "",       "Exitloop", "Call", "Return from call", "Else",       "Endif",
        "Endsub", "For",      "Goto", "Goto (sub)",       "If",         "Next",
        "Repeat", "Return",   "Stop", "For (string)",     "Subroutine", "Until",
        "Wend",   "While",
    };
    return type >= 0 && type <= flowWhile ? names[type] : "";
}

CallScope::~CallScope()
{
    // The variables go first: they may borrow the values of the arguments.
    argumentVariables.clear();
    localVariables.reset();
    // The workfile may hold another call's aliases by now, so only this call's own list is taken
    // off. It must come off before the list is destroyed, or the workfile would point at freed
    // memory.
    if (callWorkfile && callWorkfile->aliases() == argumentAliases)
        callWorkfile->setAliases(nullptr);
    objectList::destroyAll(argumentAliases);
    argumentAliases = nullptr;
    for (LocalObjectList &local : localObjectLists) {
        if (local.owner && local.owner->localObjects() == local.list)
            local.owner->setLocalObjects(nullptr);
        objectList::destroyAll(local.list);
        local.list = nullptr;
    }
    // Arguments the call did not make belong to the caller and outlive it.
    for (CallArgument &argument : arguments)
        if (argument.owned)
            delete argument.value;
}

// outer_ reads currentHandler in the initializer list, before the body overwrites it with this
// handler.
ExecutionHandler::ExecutionHandler(Form form)
    : globals(form == Form::program ? programGlobalBuckets : 1), form_(form), outer_(currentHandler)
{
    currentHandler = this;
}

ExecutionHandler::~ExecutionHandler()
{
    resetHandler(false);
    if (currentHandler == this)
        currentHandler = outer_;
}

ExecutionHandler *ExecutionHandler::current()
{
    return currentHandler;
}

LineRecord *ExecutionHandler::lineOutOfRange()
{
    setErrorWithText(errInternal, vstring(), vstring("line record out of range"));
    return nullptr;
}

Routine *ExecutionHandler::routineAt(int n)
{
    if (n < 1 || n > static_cast<int>(routines.size())) {
        setErrorWithText(errInternal, vstring(), vstring("routine out of range"));
        return nullptr;
    }
    return &routines[static_cast<std::size_t>(n - 1)];
}

int ExecutionHandler::findRoutine(const vstring &name, bool raise) const
{
    for (int n = static_cast<int>(routines.size()); n >= 1; --n)
        if (routines[static_cast<std::size_t>(n - 1)].name == name)
            return n;
    if (raise)
        setErrorWithText(errUndefinedSubroutine, name, vstring());
    return 0;
}

vstring ExecutionHandler::routineName() const
{
    if (currentRoutine < 1 || currentRoutine > static_cast<int>(routines.size()))
        return vstring("Subroutine");
    return routines[static_cast<std::size_t>(currentRoutine - 1)].name;
}

void ExecutionHandler::forgetKeptFormulas(const void *obj)
{
    ++namesChanged_;
    for (ExecutionHandler *handler = currentHandler; handler; handler = handler->outer_) {
        if (!obj) {
            handler->keptFormulas.clear();
            continue;
        }
        std::erase_if(handler->keptFormulas, [obj](const auto &entry) {
            for (const auto &member : entry.second.members)
                if (member.second == obj)
                    return true;
            return false;
        });
    }
}

void ExecutionHandler::resetHandler(bool clearGlobals)
{
    keptFormulas.clear();
    flowStack.clear();
    // Newest first: each call's end gives the workfile back the lists of the
    // call outside it.
    while (!callStack.empty()) {
        // The scope leaves the stack and activeCall moves outward before the scope is destroyed,
        // so code reached from its destructor sees the outer call as the active one.
        std::unique_ptr<CallScope> ending = std::move(callStack.back());
        callStack.pop_back();
        syncActiveCall();
        ending.reset();
    }
    routines.clear();
    lines.clear();
    includedPrograms.clear();
    currentRoutine = 0;
    // The largest int is beyond the last line, so an execution loop still running on this handler
    // stops at its next test.
    currentLine = std::numeric_limits<int>::max();
    if (clearGlobals)
        globals.clear();
}

void ExecutionHandler::syncActiveCall()
{
    activeCall = callStack.empty() ? nullptr : callStack.back().get();
}

} // namespace zolvin
