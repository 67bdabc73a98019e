// var_commands.cpp: the VAR declaration and the VAREST command, ending in the VAR's estimate
// procedure.
#include "var/var_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/general_commands.h"
#include "command/object_declarations.h"
#include "command/object_output_commands.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <span>

namespace zolvin {

namespace {

// Whether the word is one of the estimate procedures.
bool isEstimateWord(const vstring &word)
{
    return word == "LS" || word == "EST" || word == "EC";
}

// Prints view 1 under the VAR's name (UNTITLED without one); answers whether
// it went to the printer (`printView`).
bool printVarOutput(VAR &var)
{
    std::unique_ptr<viewObject> output(var.makeView(varViewOutput, 1));
    if (!output || errorPending())
        return false;
    const vstring name = var.nameText();
    return printView(*output, name.isEmpty() ? vstring("UNTITLED") : name);
}

// VAREST: the declaration road with no name.
void varEstimateCommand(CommandInterpreter &interpreter, int)
{
    estimateVarCommand(interpreter, vstring(), false);
}

} // namespace

void estimateVarCommand(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    if (requireWorkfile() != 0)
        return;
    workfile &wf = *currentWorkfile();
    VAR *existing = nullptr;
    if (!name.isEmpty()) {
        if (object *found = wf.findObject(name, 0, false)) {
            existing = asVAR(found);
            if (!existing) {
                setErrorWithText(errWrongType, name, vstring());
                return;
            }
            if (existing->window())
                shown = true;
        }
    }
    std::unique_ptr<VAR> made;
    if (!existing) {
        made = std::make_unique<VAR>();
        if (!errorPending() && !name.isEmpty())
            (void)made->rename(name, true, true);
        if (errorPending())
            return;
    }
    VAR &var = existing ? *existing : *made;
    const vstring word = name.isEmpty() ? interpreter.keyword : interpreter.methodName;
    const bool printRequested = interpreter.takeOption("P") || outputSettings().printOn;
    const bool estimates = shown || isEstimateWord(word) || name.isEmpty();
    if (estimates) {
        ProgramState &state = programState();
        state.commandInProgress = true;
        const std::span<const vstring> options(interpreter.options, optionSlotCount);
        (void)var.estimateFromCommand(word == "EC" ? 1 : 0, interpreter.arguments, options);
        state.commandInProgress = false;
    }
    if (errorPending())
        return; // a new VAR goes with `made`; an existing one was restored
    // A printed output is not written again by its window.
    const bool printed = estimates && printRequested && printVarOutput(var);
    const PrintedViewShowing once(printed);
    if (name.isEmpty() || shown) {
        std::unique_ptr<viewObject> output;
        if (var.estimated != 0 && !errorPending())
            output.reset(var.makeView(varViewOutput, 1));
        if (name.isEmpty()) {
            std::unique_ptr<nobject> held(std::move(made));
            (void)showUntitledInWindow(held, output);
        } else {
            (void)showViewInWindow(var, output);
        }
    }
    // The workfile holds a new named VAR by its name from now on.
    leaveToObjectList(std::move(made));
}

void installVarCommands()
{
    installCommandHandler(CommandHandlerId::varEstimate, varEstimateCommand);
}

} // namespace zolvin
