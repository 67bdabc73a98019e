// object_output_commands.cpp: DO, DO_, SHOW, PRINT, FREEZE, OUTPUT and the view keywords.
#include "command/object_output_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "command/database_open.h"
#include "command/general_commands.h"
#include "command/object_method.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/keyword.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/output_routing.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Longest answers of the prompts of SHOW and the group views, and of the series views.
constexpr int listPromptLimit = 24576;
constexpr int seriesPromptLimit = 64;
// Series and groups the group prompt offers.
constexpr int outputPromptSeriesNames = 200;
// Options the view keywords pass on.
constexpr int viewOptionCount = 9;

std::unique_ptr<series_list> &defaultGroupSlot()
{
    static std::unique_ptr<series_list> group;
    return group;
}

bool isSeriesKind(int type)
{
    return type == typeSeries || type == typeGroup;
}

// Destroys an object made for the command (`releaseObject`, as its holders do).
void destroyObject(nobject *obj)
{
    if (obj)
        (void)releaseObject(obj);
}

// The installed merge of graphs; null until the graph layer installs one.
GraphMerger &graphMerger()
{
    static GraphMerger merger = nullptr;
    return merger;
}

// The objects of the current workfile the words name, in order; empty when
// a word names none (the look-up's error left pending).
std::vector<nobject *> existingObjects(const std::vector<vstring> &words)
{
    workfile &wf = *currentWorkfile();
    std::vector<nobject *> found;
    for (const vstring &word : words) {
        nobject *obj = asNamedObject(wf.findObject(word, 0, true));
        if (!obj)
            return {};
        found.push_back(obj);
    }
    return found;
}

// The one object of a list of existing objects of one kind (series and
// groups counting as one).
nobject *objectOfOneKind(const std::vector<nobject *> &objects, bool &temporary)
{
    temporary = false;
    if (objects.empty())
        return nullptr;
    const int first = objects.front()->typeCode();
    for (const nobject *obj : objects) {
        const int type = obj->typeCode();
        if (type != first && !(isSeriesKind(type) && isSeriesKind(first))) {
            setErrorCode(errMixedObjectTypes);
            return nullptr;
        }
    }
    if (objects.size() > 1 && first == typeGraph) {
        if (!graphMerger()) {
            setErrorWithText(errNotAvailable, vstring("Merged graphs"), vstring());
            return nullptr;
        }
        nobject *merged = graphMerger()(objects);
        if (errorPending()) {
            destroyObject(merged);
            return nullptr;
        }
        temporary = merged != nullptr;
        return merged;
    }
    return objects.front();
}

// The auto series of a text; errors other than 182 and 477 cleared.
series *autoSeriesOf(workfile &wf, const vstring &text)
{
    series *found = wf.findOrMakeAutoSeries(text, true);
    if (errorPending() && errorCode() != errObjectNotFound && errorCode() != errDatabase &&
        errorCode() != errUserBreak && errorCode() != errOutOfMemory)
        clearError();
    return found;
}

// The single member of a one-member group; the group is destroyed.
nobject *soleMember(std::unique_ptr<series_list> group)
{
    nobject *member = group->getMember(0);
    const vstring text = group->getMemberText(0);
    if (member && member->isExpressionSeries()) {
        // The group's reference may be the last one: the workfile's own auto
        // series of the text replaces it before the group goes.
        auto *autoSeries = autoSeriesOf(*currentWorkfile(), text);
        if (autoSeries)
            autoSeries->addReference();
        group.reset();
        if (autoSeries)
            (void)autoSeries->dropReference();
        return autoSeries;
    }
    return member;
}

// Whether a word is a whole number (the lag counts and orders of group views).
bool isIntegerWord(const vstring &word)
{
    std::string_view text = word.view();
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The member of a group a name with a member number names: "G(2)".
nobject *groupMember(workfile &wf, const vstring &name, CommandInterpreter &interpreter)
{
    const std::size_t open = name.view().find('(');
    if (open == std::string_view::npos || open == 0)
        return asNamedObject(wf.findObject(name, 0, false));
    const vstring base(name.view().substr(0, open));
    vstring group(name.view().substr(open));
    vstring items[3];
    (void)splitArguments(group, items, 3);
    if (errorPending())
        return nullptr;
    object *found = wf.findObject(base, 0, false);
    auto *list =
        found && found->typeCode() == typeGroup ? dynamic_cast<series_list *>(found) : nullptr;
    const vstring number = items[0].trimmed();
    if (!list || !isIntegerWord(number) || number.length() > 6)
        return nullptr;
    const int index = std::stoi(number.toStdString());
    if (index < 1 || index > list->count())
        return nullptr;
    nobject *member = list->getMember(index - 1);
    if (!member || member->isExpressionSeries())
        return nullptr;
    interpreter.objectName = list->getMemberText(index - 1);
    return member;
}

// The option slots the object's run-command operation receives.
std::span<const vstring> optionSpan(const CommandInterpreter &interpreter)
{
    return std::span<const vstring>(interpreter.options, optionSlotCount);
}

// The arguments after the first word as typed: a procedure's text (a display
// name, a label) keeps its case.
vstring typedRest(const CommandInterpreter &interpreter)
{
    command raw(interpreter.rawArguments);
    (void)raw.nextToken(' ');
    return raw.remainder();
}

// Makes the rewritten command text the record's arguments, also as typed.
void setArguments(CommandInterpreter &interpreter, const vstring &text)
{
    interpreter.arguments = text;
    interpreter.rawArguments = text;
}

// Takes the option "P" out of the options; whether it was there.
bool takePrintOption(CommandInterpreter &interpreter)
{
    return interpreter.takeOption("P");
}

// The title of a view's window: the type and the object's name.
vstring windowTitle(const nobject &obj)
{
    vstring title = typeNameOf(obj);
    const vstring name = obj.nameText();
    title += ": ";
    title += name.isEmpty() ? vstring("UNTITLED") : name;
    return title;
}

// Runs the mode's procedure and then shows or finishes it as the handlers say.
void runAndFinish(CommandInterpreter &interpreter, ObjectRunKind mode)
{
    ObjectCommandResult result;
    (void)RunObjectProcedure(interpreter, mode, result);
    finishObjectCommand(result);
}

// Fills the record's arguments from the one-line prompt; false (error 80
// where nobody can answer, 999 on cancel) when none came.
bool promptForArguments(CommandInterpreter &interpreter, const char *templateName, int limit,
                        const vstring &initialText)
{
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return false;
    }
    return askForArguments(interpreter, templateName, limit, initialText) == answerOk;
}

// The options given to a view keyword, each followed by ",".
vstring keywordOptionText(const CommandInterpreter &interpreter)
{
    vstring text;
    for (int slot = 0; slot < viewOptionCount; ++slot) {
        if (interpreter.options[slot].isEmpty())
            continue;
        text += interpreter.options[slot];
        text += ",";
    }
    return text;
}

// Whether the object shows in a window of the current workfile already.
bool hasWindow(const nobject *obj)
{
    return obj && obj->window() != nullptr;
}

} // namespace

nobject *defaultGroup()
{
    return defaultGroupSlot().get();
}

void releaseDefaultGroup()
{
    defaultGroupSlot().reset();
}

nobject *makeObjectFromList(const vstring &text, bool &temporary)
{
    temporary = true;
    workfile &wf = *currentWorkfile();
    const std::vector<vstring> words = commandWordsOf(text);
    if (errorPending())
        return nullptr;
    const bool wildcards = text.find("*") > 0 || text.find("?") > 0;
    if (!wildcards && words.size() == 1) {
        if (nobject *obj = asNamedObject(wf.findObject(words.front(), 0, false))) {
            temporary = false;
            return obj;
        }
    }
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    group->addNameList(text, false, true, 1, true, false);
    if (errorCode() == errWrongType || errorCode() == errNotASeries) {
        clearError();
        group.reset();
        const std::vector<nobject *> objects = existingObjects(words);
        return objectOfOneKind(objects, temporary);
    }
    if (errorPending())
        return nullptr;
    if (group->count() == 1) {
        temporary = false;
        return soleMember(std::move(group));
    }
    return group.release();
}

nobject *findProcedureObject(CommandInterpreter &interpreter, const vstring &text, bool &temporary)
{
    temporary = false;
    interpreter.targetIsDatabase = 0;
    const vstring &name = interpreter.objectName;
    if (name.length() >= 2 && name.view().ends_with("::")) {
        // An open database runs the command itself and leaves no object here.
        if (runOnOpenDatabase(name, interpreter.methodName, interpreter.arguments)) {
            interpreter.targetIsDatabase = 1;
            return nullptr;
        }
        setErrorWithText(errNotOpenDatabase, name, vstring());
        return nullptr;
    }
    if (requireWorkfile() != 0)
        return nullptr;
    workfile &wf = *currentWorkfile();
    nobject *found = nullptr;
    if (!interpreter.methodName.isEmpty()) {
        if (equalsIgnoringCase(name.view(), "DEFAULTEQ"))
            found = wf.defaultEquation();
        else if (equalsIgnoringCase(name.view(), "DEFAULTGROUP"))
            found = defaultGroup();
        else
            found = groupMember(wf, name, interpreter);
        if (!found && !errorPending() && !name.isEmpty())
            found = autoSeriesOf(wf, name);
    } else if (!text.trimmed().isEmpty()) {
        found = makeObjectFromList(text, temporary);
    }
    if (found || errorPending())
        return found;
    if (interpreter.objectName.isEmpty())
        setErrorCode(errNoObjectSpecified);
    else
        setErrorWithText(errNotDefined, interpreter.objectName, vstring());
    return nullptr;
}

void applyMatrixDisplayOptions(const CommandInterpreter &interpreter, nobject &obj, int first)
{
    int flags = obj.optionByte(0);
    for (int i = first; i < first + 3 && i < optionSlotCount; ++i) {
        const vstring &item = interpreter.options[i];
        switch (item.isEmpty() ? '\0' : item.view().front()) {
        case 'A':
            flags &= ~0x01;
            break;
        case 'L':
            flags &= ~0x04;
            break;
        case 'N':
            flags |= 0x04;
            break;
        case 'S':
            flags |= 0x01;
            break;
        case 'T':
            flags |= 0x08;
            break;
        default:
            break;
        }
    }
    obj.setOptionByte(0, flags);
}

bool RunObjectProcedure(CommandInterpreter &interpreter, ObjectRunKind mode,
                        ObjectCommandResult &result)
{
    if (errorPending())
        return false;
    const vstring wholeText = interpreter.arguments;
    if (!splitObjectMethod(interpreter))
        return false;
    const bool printRequested = takePrintOption(interpreter) || outputSettings().printOn;
    result.obj = findProcedureObject(interpreter, wholeText, result.temporary);
    nobject *obj = result.obj;
    if (!obj)
        return false;
    result.previousViewCode = obj->currentViewCode();
    result.code = lookupProcedureCode(*obj, interpreter.methodName);
    // Messages about the view name it by the word typed (until finishObjectCommand).
    setTypedViewWord(interpreter.methodName.view());
    if (result.code == procedureCodeLabel && interpreter.arguments.trimmed().isEmpty() &&
        interpreter.options[0].isEmpty())
        result.code = viewCodeLabel;
    if (errorPending())
        return false;
    result.isProcedure = result.code > lastViewCode;
    if (result.code == 0 && obj->typeCode() > typeMatrixFamily)
        applyMatrixDisplayOptions(interpreter, *obj, mode == ObjectRunKind::freeze ? 1 : 0);

    ProgramState &state = programState();
    if (!interpreter.methodName.isEmpty()) {
        state.commandInProgress = true;
        const int held = obj->addReference();
        (void)held;
        result.view =
            obj->runCommand(result.code, optionSpan(interpreter), typedRest(interpreter).trimmed());
        (void)obj->dropReference();
    }
    const bool isView = result.code <= lastViewCode;
    if (isView && !errorPending()) {
        obj->setCurrentView(result.code);
        if (!result.view && (mode != ObjectRunKind::run || printRequested)) {
            (void)obj->addReference();
            result.view = obj->makeDetachedView(result.code);
            (void)obj->dropReference();
        }
    }
    if (mode == ObjectRunKind::freeze && result.view && !errorPending() &&
        (result.view->typeCode() == typeTable || result.view->typeCode() == typeGraph ||
         result.view == obj)) {
        nobject *frozen = result.view->freezeCopy();
        if (result.view != obj)
            destroyObject(result.view);
        result.view = dynamic_cast<viewObject *>(frozen);
        if (frozen && !result.view)
            destroyObject(frozen);
    }
    if (result.view && !errorPending() &&
        (mode == ObjectRunKind::print || (printRequested && mode != ObjectRunKind::freeze)))
        result.printed = printView(*result.view, windowTitle(*obj));
    if (mode == ObjectRunKind::print || errorPending()) {
        if (result.view != obj)
            destroyObject(result.view);
        result.view = nullptr;
    }
    return result.isProcedure;
}

bool showViewInWindow(nobject &obj, viewObject *view)
{
    if (windowHook().takesView(obj, view)) {
        (void)obj.show(view, 0);
        return true;
    }
    if (obj.show(view, 0))
        return true;
    // No window layer takes it: the view's text on the terminal.
    viewObject *shown = view ? view : dynamic_cast<viewObject *>(&obj);
    if (!shown || errorPending())
        return false;
    const vstring text = shown->textForm(true);
    if (errorPending())
        return false;
    platform::showTextView(typeNameOf(*shown).toStdString(), windowTitle(obj).toStdString(),
                           text.toStdString());
    return false;
}

bool showViewInWindow(nobject &obj, std::unique_ptr<viewObject> &view)
{
    if (!showViewInWindow(obj, view.get()))
        return false;
    // The window holds the view it took and destroys it when it closes.
    (void)view.release();
    return true;
}

bool showUntitledInWindow(std::unique_ptr<nobject> &obj, std::unique_ptr<viewObject> &view)
{
    if (!showViewInWindow(*obj, view))
        return false;
    // A window that holds the unnamed object releases it when it closes.
    if (obj->window())
        (void)obj.release();
    return true;
}

bool printView(viewObject &view, const vstring &title)
{
    if (errorPending() || routeViewToOutput(view) || errorPending())
        return false;
    // A graph prints itself (a page of its own).
    if (view.typeCode() == typeGraph) {
        view.print(title);
        return !errorPending();
    }
    // Tables and texts go to the printer; on the standard output printer (the terminal's
    // default) as text.
    if (printOnPrinter(view, title))
        return !errorPending();
    const vstring text = view.textForm(true);
    if (errorPending())
        return false;
    platform::showTextView(typeNameOf(view).toStdString(), title.toStdString(), text.toStdString());
    return true;
}

PrintedViewShowing::PrintedViewShowing(bool printed)
{
    if (!printed || !platform::isViewOutputOn())
        return;
    platform::setViewOutput(false);
    held_ = true;
}

PrintedViewShowing::~PrintedViewShowing()
{
    if (held_)
        platform::setViewOutput(true);
}

void showObjectResult(CommandInterpreter &, ObjectCommandResult &result)
{
    // A procedure that leaves no view of its own, or hands back the object itself (a graph
    // after its own procedures), shows the object in its window as it stands.
    if (!errorPending() && result.obj && result.isProcedure &&
        (!result.view || result.view == result.obj)) {
        (void)result.obj->show(nullptr, 0);
    } else if (errorPending() && result.obj && !result.isProcedure && !result.temporary &&
               errorCode() != errUserBreak && result.obj->typeCode() != typeSample) {
        // A view that failed falls back to the object's spreadsheet; its
        // error stays pending for the user. The window takes the sheet
        // without printing it: after the error, the terminal shows nothing
        // more (a whole series would follow the message).
        GlobalErrorHolder keep;
        const bool printing = platform::isViewOutputOn();
        platform::setViewOutput(false);
        (void)result.obj->addReference();
        viewObject *sheet = result.obj->makeDetachedView(0);
        (void)result.obj->dropReference();
        if (sheet && !errorPending() && !showViewInWindow(*result.obj, sheet) &&
            sheet != result.obj)
            destroyObject(sheet);
        platform::setViewOutput(printing);
        clearError();
    } else if (!errorPending() && result.obj && result.obj->typeCode() != typeSample) {
        // A view word run as a command (DO_) shows its view: made here when
        // the object's command left it to the window. A view printed already
        // is not written a second time.
        if (!result.view && !result.isProcedure) {
            (void)result.obj->addReference();
            result.view = result.obj->makeDetachedView(result.code);
            (void)result.obj->dropReference();
        }
        const PrintedViewShowing once(result.printed);
        if (!errorPending() && showViewInWindow(*result.obj, result.view))
            result.view = nullptr; // the window owns it
    }
    programState().commandInProgress = false;
    // What no window took goes now; the view code shown stays, unless it failed.
    if (!errorPending())
        result.previousViewCode = -9;
    finishObjectCommand(result);
}

void finishObjectCommand(ObjectCommandResult &result)
{
    programState().commandInProgress = false;
    setTypedViewWord({});
    nobject *obj = result.obj;
    if (result.view && result.view != obj)
        destroyObject(result.view);
    result.view = nullptr;
    if (!obj)
        return;
    // An auto series belongs to the workfile's list of them, which drops it.
    if (!obj->isExpressionSeries() && result.previousViewCode >= -8 &&
        result.previousViewCode <= lastViewCode)
        obj->setCurrentView(result.previousViewCode);
    if (result.temporary && !hasWindow(obj))
        destroyObject(obj);
    result.obj = nullptr;
}

vstring defaultEquationViewText(const CommandInterpreter &interpreter)
{
    return "DefaultEq." + interpreter.keyword + "(" + keywordOptionText(interpreter) + ") " +
           interpreter.arguments;
}

void doProcedureCommand(CommandInterpreter &interpreter, int flag)
{
    ObjectCommandResult result;
    const bool procedure = RunObjectProcedure(interpreter, ObjectRunKind::run, result);
    const bool windowed = hasWindow(result.obj) || interpreter.targetIsDatabase;
    if (flag == 1 ? !(procedure && !windowed) : windowed)
        showObjectResult(interpreter, result);
    else
        finishObjectCommand(result);
}

void showCommand(CommandInterpreter &interpreter, int)
{
    if (interpreter.arguments.trimmed().isEmpty() && !interpreter.programRunning()) {
        if (requireWorkfile() != 0 ||
            !promptForArguments(interpreter, "Show", listPromptLimit, vstring()))
            return;
    }
    ObjectCommandResult result;
    (void)RunObjectProcedure(interpreter, ObjectRunKind::show, result);
    showObjectResult(interpreter, result);
}

void printCommand(CommandInterpreter &interpreter, int)
{
    const bool portrait = interpreter.hasOption("P");
    const bool landscape = interpreter.hasOption("L");
    (void)interpreter.takeOption("P");
    (void)interpreter.takeOption("L");
    printOutputSettings().orientation = portrait == landscape ? 0 : (portrait ? 1 : -1);
    runAndFinish(interpreter, ObjectRunKind::print);
    printOutputSettings().orientation = 0;
}

void freezeCommand(CommandInterpreter &interpreter, int)
{
    const vstring name = interpreter.options[0];
    // The name is checked whole before the view is made: never cut to fit.
    if (!name.isEmpty() && checkObjectName(name, true) != 0)
        return;
    for (vstring &option : interpreter.options)
        option.clear();
    ObjectCommandResult result;
    (void)RunObjectProcedure(interpreter, ObjectRunKind::freeze, result);
    viewObject *frozen = result.view != result.obj ? result.view : nullptr;
    result.view = nullptr;
    finishObjectCommand(result);
    if (!frozen || errorPending()) {
        destroyObject(frozen);
        return;
    }
    frozen->dropOwnerLink();
    if (!name.isEmpty()) {
        // A frozen copy that does not take the name is not left unnamed.
        if (!frozen->rename(name, true, true))
            destroyObject(frozen);
        redrawWorkfileWindow();
        return;
    }
    if (!showViewInWindow(*frozen, nullptr))
        destroyObject(frozen);
    redrawWorkfileWindow();
}

void outputCommand(CommandInterpreter &interpreter, int)
{
    command raw(interpreter.rawArguments);
    vstring target = raw.nextToken(' ');
    if (errorPending())
        return;
    target.unquote();
    if (equalsIgnoringCase(target.view(), "OFF")) {
        routeOutputToPrinter();
        return;
    }
    if (!interpreter.options[0].isEmpty() && interpreter.options[0].view().front() == 'T') {
        vstring path = target;
        completeFileName(path, vstring(".txt"));
        if (errorPending())
            return;
        path = canonicalFileName(path);
        if (!mayReplaceFile(path)) {
            if (!errorPending())
                setErrorCode(errSilent);
            return;
        }
        // Made (or emptied) once now, so a name that cannot be written fails here.
        FileSpecification file(path);
        if (!file.openForWriting(true, true))
            return;
        (void)file.close();
        if (errorPending())
            return;
        routeOutputToFile(path);
        showStatusMessage("Output(T) = " + getFileName(path));
        return;
    }
    vstring name;
    name.assignUpperCase(target.text());
    if (checkObjectName(name, true) != 0)
        return;
    // Each printed view is frozen as the name followed by two digits: a name
    // that leaves no room for them would make every later PRINT fail.
    const vstring first = name + "01";
    if (checkObjectName(first, false) != 0) {
        setErrorWithText(errIllegalName, name,
                         vstring("as an output name: the first frozen object, ") + first +
                             ", has " + formatInt(first.length()) + " characters, at most " +
                             formatInt(objectNameMaxLength));
        return;
    }
    routeOutputToFrozenObjects(name);
    showStatusMessage("Output = " + name);
}

void defaultEquationViewCommand(CommandInterpreter &interpreter, int)
{
    setArguments(interpreter, defaultEquationViewText(interpreter));
    runViewCommand(interpreter);
}

void forecastCommand(CommandInterpreter &interpreter, int flag)
{
    if (requireWorkfile() != 0)
        return;
    if (!currentWorkfile()->defaultEquation()) {
        setErrorWithText(errNoEquation, vstring(), vstring());
        return;
    }
    defaultEquationViewCommand(interpreter, flag);
}

void seriesViewCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    if (interpreter.arguments.trimmed().isEmpty() &&
        !promptForArguments(interpreter, "Series", seriesPromptLimit, vstring()))
        return;
    command words(interpreter.arguments);
    const vstring seriesName = words.nextToken(' ');
    const vstring rest = words.remainder();
    if (errorPending())
        return;
    setArguments(interpreter, seriesName + "." + interpreter.keyword + "(" +
                                  keywordOptionText(interpreter) + ") " + rest);
    runViewCommand(interpreter);
}

void groupViewCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    workfile &wf = *currentWorkfile();
    // The names of the group, and what follows them: whole numbers (lags,
    // orders) and the text from "@ " on.
    vstring names;
    vstring trailing;
    vstring text = interpreter.arguments;
    const int at = text.find("@ ");
    if (at > 0) {
        trailing = vstring(text.view().substr(static_cast<std::size_t>(at - 1)));
        text = vstring(text.view().substr(0, static_cast<std::size_t>(at - 1)));
    }
    vstring numbers;
    const bool splitNumbers = interpreter.keyword != "COINT";
    for (const vstring &word : commandWordsOf(text)) {
        vstring &part = splitNumbers && isIntegerWord(word) ? numbers : names;
        part += word;
        part += " ";
    }
    if (errorPending())
        return;
    trailing = (numbers + trailing).trimmed();
    if (names.isEmpty()) {
        const vstring offered =
            wf.objects() ? wf.objects()->seriesAndGroupNames(outputPromptSeriesNames, false)
                         : vstring();
        if (!promptForArguments(interpreter, "SeriesList", listPromptLimit, offered))
            return;
        names = interpreter.arguments;
    }
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    group->addNameList(names, false, true, 1, true, false);
    if (errorPending())
        return;
    defaultGroupSlot() = std::move(group);
    setArguments(interpreter, "DefaultGroup." + interpreter.keyword + "(" +
                                  keywordOptionText(interpreter) + ") " + trailing);
    runViewCommand(interpreter);
    // A group no window shows goes with the command: it lists series of the
    // current workfile, which may close before the next group view.
    if (defaultGroupSlot() && !hasWindow(defaultGroupSlot().get()))
        defaultGroupSlot().reset();
    else
        (void)defaultGroupSlot().release(); // the window owns it
}

void runViewCommand(CommandInterpreter &interpreter)
{
    if (interpreter.programRunning())
        commandHandler(CommandHandlerId::doProcedure)(interpreter, 0);
    else
        commandHandler(CommandHandlerId::show)(interpreter, 0);
}

void installObjectOutputCommands()
{
    installCommandHandler(CommandHandlerId::doProcedure, doProcedureCommand);
    installCommandHandler(CommandHandlerId::show, showCommand);
    installCommandHandler(CommandHandlerId::print, printCommand);
    installCommandHandler(CommandHandlerId::freeze, freezeCommand);
    installCommandHandler(CommandHandlerId::output, outputCommand);
    installCommandHandler(CommandHandlerId::equationView, defaultEquationViewCommand);
    installCommandHandler(CommandHandlerId::forecast, forecastCommand);
    installCommandHandler(CommandHandlerId::seriesView, seriesViewCommand);
    installCommandHandler(CommandHandlerId::groupView, groupViewCommand);
}

void installGraphMerger(GraphMerger merger)
{
    graphMerger() = merger;
}

} // namespace zolvin
