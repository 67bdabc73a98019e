// graph_command.cpp: the graph keywords of the command language (LINE, BAR, SCAT, XY, SPIKE,
// PIE, HILO, ERRBAR, ...): a graph of a temporary group of the names, shown or printed.
#include "graph/graph_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/general_commands.h"
#include "command/object_declarations.h"
#include "command/object_output_commands.h"
#include "core/app/shell_services.h"
#include "core/objects/keyword.h"
#include "core/objects/nobject.h"
#include "core/objects/object.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/multiple_graph.h"
#include "output/view_display.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

namespace {

constexpr int graphGroupRoom = 30;
constexpr int graphPromptLimit = 1024;
constexpr int graphOptionItems = 20;

// Whether the options hold the letter alone (the M of multiple graphs, the P of printing).
bool hasOptionLetter(const CommandInterpreter &interpreter, char letter)
{
    for (const vstring &item : interpreter.options)
        if (item.length() == 1 && item.view().front() == letter)
            return true;
    return false;
}

// Names a graph the command made; a naming error destroys it.
void nameGraph(viewObject *made, const vstring &name)
{
    if (!made->rename(name, true, true))
        (void)releaseObject(made);
}

// MERGE names: a graph merged from the graphs the names list, named or shown;
// true when that ended the command.
bool mergeCommand(CommandInterpreter &interpreter, const vstring &name)
{
    bool temporary = false;
    nobject *made = makeObjectFromList(interpreter.arguments.trimmed(), temporary);
    if (!made)
        return true;
    if (made->typeCode() != typeGraph) {
        if (temporary)
            (void)releaseObject(made);
        return false;
    }
    auto *graph = dynamic_cast<viewObject *>(made);
    if (!name.isEmpty() && temporary)
        nameGraph(graph, name);
    else
        (void)displayView(*graph, vstring("Untitled"));
    if (temporary && name.isEmpty())
        (void)releaseObject(made);
    return true;
}

} // namespace

void graphCommand(CommandInterpreter &interpreter, int)
{
    declaredGraphCommand(interpreter, vstring());
}

void declaredGraphCommand(CommandInterpreter &interpreter, const vstring &name)
{
    if (requireWorkfile() != 0)
        return;
    vstring keyword = interpreter.keyword;
    if (!interpreter.methodName.isEmpty())
        keyword = interpreter.methodName;
    if (keyword.isEmpty() || keyword == "NEW" || keyword == "GRAPH")
        keyword = vstring("LINE");
    if (keyword == "MERGE") {
        if (interpreter.arguments.trimmed().isEmpty())
            return;
        if (mergeCommand(interpreter, name) || errorPending())
            return;
    }
    vstring names = interpreter.arguments.trimmed();
    if (names.isEmpty()) {
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        const workfile *wf = currentWorkfile();
        const vstring offered =
            wf && wf->objects() ? wf->objects()->seriesAndGroupNames(10, false) : vstring();
        if (askForArguments(interpreter, "SeriesList", graphPromptLimit, offered) != answerOk)
            return;
        names = interpreter.arguments.trimmed();
        if (names.isEmpty())
            return;
    }
    auto group = std::make_unique<series_list>(graphGroupRoom);
    group->addNameList(names, false, true, 1, true, false);
    if (errorPending())
        return;
    int code = lookupKeyword(groupKeywordTable(), keyword.view());
    std::vector<vstring> options;
    for (int slot = 0; slot < graphOptionItems && slot < optionSlotCount; ++slot)
        options.push_back(interpreter.options[slot]);
    viewObject *made = group->runCommand(code, options, vstring());
    if (!made)
        return;
    if (errorPending() || made->typeCode() != typeGraph) {
        (void)releaseObject(made);
        return;
    }
    // The graph no longer follows the temporary group, which goes at the end.
    made->dropOwnerLink();
    if (auto *following = dynamic_cast<DynamicMultipleGraph *>(made))
        following->stopFollowing();
    const bool print = hasOptionLetter(interpreter, 'P') || outputSettings().printOn;
    if (!name.isEmpty()) {
        if (!made->rename(name, true, true)) {
            (void)releaseObject(made);
            return;
        }
        if (print)
            made->print(vstring());
        return;
    }
    if (print) {
        made->print(vstring());
        (void)releaseObject(made);
        return;
    }
    // An untitled graph lives in a window of its own, which holds it; where
    // no window takes it, it is shown as a view of its own (its picture at
    // the terminal) and goes when this ends.
    if (windowHook().showObject(*made, nullptr, 0) && made->window())
        return;
    if (errorPending()) {
        (void)releaseObject(made);
        return;
    }
    (void)displayView(*made, vstring("Untitled"));
    (void)releaseObject(made);
}

// The GRAPH declaration: the graph keyword from the procedure, the declared name.
void graphDeclaration(CommandInterpreter &interpreter, const vstring &name)
{
    declaredGraphCommand(interpreter, name);
}

void installGraphCommand()
{
    installCommandHandler(CommandHandlerId::graph, graphCommand);
    installDeclarer(DeclarationKind::graph,
                    [](CommandInterpreter &interpreter, const vstring &name, bool /*shown*/) {
                        graphDeclaration(interpreter, name);
                    });
}

} // namespace zolvin
