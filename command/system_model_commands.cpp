// system_model_commands.cpp: SYS and SOLVE, turned into the object procedure of a system or a
// model that the workfile holds or that its individual file brings.
#include "command/system_model_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/objects/database_hook.h"
#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <string_view>

namespace zolvin {

namespace {

// The last slot that SYS and SOLVE pass on (option 9).
constexpr int lastPassedOption = 9;

// The extension of the individual file that holds an object of the type.
vstring individualFileExtension(int type)
{
    switch (type) {
    case typeModel:
        return vstring(".DBL");
    case typeSystem:
        return vstring(".DBS");
    default:
        return vstring(".DB");
    }
}

// The procedure of option 1 of SYS.
const char *systemMethodOf(const vstring &letter)
{
    static constexpr struct {
        std::string_view letter;
        const char *method;
    } methods[] = {{"S", "SUR"},   {"W", "WLS"},  {"2", "TSLS"},
                   {"J", "WTSLS"}, {"3", "3SLS"}, {"F", "FIML"}};
    for (const auto &entry : methods)
        if (letter.view() == entry.letter)
            return entry.method;
    return "LS";
}

// The first word of the arguments as typed, unquoted; empty when none.
vstring firstWordAsTyped(const CommandInterpreter &interpreter)
{
    command raw(interpreter.rawArguments);
    raw.setPosition(0);
    vstring word = raw.nextToken(' ');
    word.unquote();
    return word.trimmed();
}

// Runs "NAME.PROCEDURE(o1,o2,) " through DO, with the non-empty options from
// slot first (0-based) to option 9.
void runProcedureThroughDo(CommandInterpreter &interpreter, const object &target,
                           const char *procedure, int first)
{
    vstring text = target.nameText();
    text += ".";
    text += procedure;
    text += "(";
    for (int slot = first; slot < lastPassedOption; ++slot) {
        if (interpreter.options[slot].isEmpty())
            continue;
        text += interpreter.options[slot];
        text += ",";
    }
    text += ") ";
    interpreter.arguments = text;
    interpreter.rawArguments = text;
    commandHandler(CommandHandlerId::doProcedure)(interpreter, 0);
}

// The object the first word of the arguments names, of the type; null when
// there is none (an empty argument) or on an error.
object *objectOfArguments(const CommandInterpreter &interpreter, int type)
{
    if (requireWorkfile() != 0)
        return nullptr;
    return findOrFetchObject(firstWordAsTyped(interpreter), type);
}

void systemEstimateHandler(CommandInterpreter &interpreter, int)
{
    systemEstimateCommand(interpreter);
}

void solveHandler(CommandInterpreter &interpreter, int)
{
    solveCommand(interpreter);
}

} // namespace

object *findOrFetchObject(const vstring &text, int type)
{
    if (errorPending() || text.isEmpty())
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const vstring name = getFileBaseName(text).upperCased();
    if (object *found = wf->findObject(name, 0, false)) {
        if (found->typeCode() == type)
            return found;
        setErrorWithText(errDifferentType, name, vstring());
        return nullptr;
    }
    vstring path = text;
    completeFileName(path, individualFileExtension(type));
    if (errorPending() || !databaseHook().fetchIndividualFile(path))
        return nullptr;
    return wf->findObject(name, type, true);
}

void systemEstimateCommand(CommandInterpreter &interpreter)
{
    const object *system = objectOfArguments(interpreter, typeSystem);
    if (!system)
        return;
    runProcedureThroughDo(interpreter, *system, systemMethodOf(interpreter.options[0]), 1);
}

void solveCommand(CommandInterpreter &interpreter)
{
    const object *model = objectOfArguments(interpreter, typeModel);
    if (!model)
        return;
    runProcedureThroughDo(interpreter, *model, "SOLVE", 0);
}

void installSystemModelCommands()
{
    installCommandHandler(CommandHandlerId::systemEstimate, systemEstimateHandler);
    installCommandHandler(CommandHandlerId::solve, solveHandler);
}

} // namespace zolvin
