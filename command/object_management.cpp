// object_management.cpp: DELETE, COPY and RENAME over the current workfile.
#include "command/object_management.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/ui/wildcard.h"

#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// The subject of error 11 when DELETE named built-in objects.
constexpr const char *builtInSubject = "C and RESID";
// The longest text the Copy form takes in each of its two edits.
constexpr int copyFormLimit = 256;

// The blank-separated words of a text.
std::vector<vstring> wordsOf(const vstring &text)
{
    std::vector<vstring> words;
    command scan;
    scan.assign(text);
    for (vstring word = scan.nextToken(' ', 1); !word.isEmpty(); word = scan.nextToken(' ', 1))
        words.push_back(word);
    return words;
}

bool hasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

bool namesDatabase(std::string_view text)
{
    return text.find("::") != std::string_view::npos;
}

// Whether a question may be asked: no program runs and someone can answer.
bool questionsAllowed()
{
    return !programState().programRunning && dialogState().dialogsAvailable;
}

// Whether DELETE leaves the object alone and remembers it: C, RESID and the
// workfile's constant and scratch series.
bool isProtectedObject(const workfile &wf, const object &obj)
{
    return wf.isBuiltInObject(obj) || wf.isInternalSeries(obj);
}

// The objects a word names: the context object for "UNTITLED" when there is
// one, else the matches in the current workfile (error 6 when none).
void collectNamed(const CommandInterpreter &interpreter, const vstring &word, objectList &found)
{
    if (word == "UNTITLED" && interpreter.contextObject) {
        (void)found.addObject(interpreter.contextObject, false);
        return;
    }
    found.collectObjectsByNames(word, 0, false, true);
}

// How an object is named in the delete question.
vstring questionName(const nobject &named)
{
    vstring name = named.nameText();
    if (!name.isEmpty())
        return name;
    return vstring("untitled ") + typeName(named.typeCode());
}

// Takes the object out of the workfile and destroys it; while a program runs
// the program engine destroys it once no call refers to it.
void destroyObject(object *obj)
{
    nobject *named = asNamedObject(obj);
    if (!programState().programRunning || !named) {
        delete obj;
        return;
    }
    (void)named->removeFromWorkfile();
    programHook().releaseObjectLater(obj);
}

// Deletes the objects one word names, asking as the answer says; answer is
// the command's standing answer. builtIns is set when protected objects
// were named.
void deleteFromWorkfile(CommandInterpreter &interpreter, const vstring &word, int &answer,
                        bool &builtIns)
{
    workfile &wf = *currentWorkfile();
    objectList found;
    collectNamed(interpreter, word, found);
    if (errorPending())
        return;
    for (int i = 0; i < found.count() && answer != answerCancel; ++i) {
        if (pumpAndCheckBreak() != 0)
            return;
        object *obj = found.at(i);
        nobject *named = asNamedObject(obj);
        if (!named)
            continue;
        if (isProtectedObject(wf, *obj)) {
            builtIns = true;
            continue;
        }
        if (questionsAllowed() && answer != answerAll)
            answer = showQuestionDialog("YANCQuestion",
                                        "Delete " + questionName(*named) + " from workfile?");
        if (answer != answerYes && answer != answerAll)
            continue;
        // Closing the window of an untitled object destroys the object with it.
        const bool untitled = named->nameText().isEmpty();
        const bool hadWindow = named->window() != nullptr;
        windowHook().closeObjectWindow(*named);
        if (!(untitled && hadWindow))
            destroyObject(obj);
        if (obj == interpreter.contextObject)
            interpreter.contextObject = nullptr;
        if (answer != answerAll)
            windowHook().refreshWorkfileWindows();
    }
}

// The destination check of a copy: trailing wildcards are cut off, the name
// part (after "::") must be a legal name without a wildcard.
bool checkCopyDestination(vstring &target)
{
    std::string_view text = target.view();
    const std::size_t full = text.size();
    while (!text.empty() && (text.back() == '*' || text.back() == '?'))
        text.remove_suffix(1);
    const bool cut = text.size() != full;
    const std::size_t link = text.find("::");
    const std::string_view name = link == std::string_view::npos ? text : text.substr(link + 2);
    if (checkObjectName(vstring(name), true) != 0)
        return false;
    if (cut || hasWildcard(name)) {
        setErrorWithText(errWildcardNotAllowed, vstring(), vstring("in Copy destination."));
        return false;
    }
    target = vstring(text);
    return true;
}

// Copies the objects the source names within the current workfile.
void copyInWorkfile(CommandInterpreter &interpreter, const vstring &source,
                    const vstring &destination, bool overwrite)
{
    objectList found;
    if (source.isEmpty() && interpreter.contextObject)
        (void)found.addObject(interpreter.contextObject, false);
    else
        found.collectObjectsByNames(source, 0, false, true);
    if (errorPending())
        return;
    const bool mapsNames = hasWildcard(source.view());
    const bool patternMode = mapsNames || hasWildcard(destination.view());
    if (patternMode || overwrite)
        beginPatternCopy(overwrite);
    else
        endPatternCopy();
    for (int i = 0; i < found.count() && !errorPending(); ++i) {
        nobject *named = asNamedObject(found.at(i));
        if (!named)
            continue;
        vstring target = destination;
        if (mapsNames && !destination.isEmpty() &&
            !mapWildcardName(named->nameText().view(), target, source.view(), destination.view()))
            break;
        if (!target.isEmpty() && !checkCopyDestination(target))
            break;
        target.upperCaseOutsideQuotes();
        if (target == source)
            break;
        nobject *copy = named->copy(target);
        if (copy && target.isEmpty() && !copy->show(nullptr, 0))
            delete copy;
        windowHook().refreshWorkfileWindows();
    }
    endPatternCopy();
}

// Renames the objects one old name matches to the new name.
void renameInWorkfile(const vstring &oldName, const vstring &newName)
{
    if (requireWorkfile() != 0 || newName.isEmpty())
        return;
    workfile &wf = *currentWorkfile();
    objectList found;
    found.collectObjectsByNames(oldName, 0, false, true);
    if (errorPending())
        return;
    const bool patternMode = hasWildcard(oldName.view()) || hasWildcard(newName.view());
    for (int i = 0; i < found.count() && !errorPending(); ++i) {
        const nobject *named = asNamedObject(found.at(i));
        if (!named)
            continue;
        const vstring current = named->nameText();
        vstring target = newName;
        if (patternMode &&
            !mapWildcardName(current.view(), target, oldName.view(), newName.view())) {
            if (!errorPending())
                setErrorCode(errInconsistentWildcards);
            return;
        }
        if (checkObjectName(target, true) != 0)
            return;
        if (!wf.renameObject(current, target, true) && !errorPending())
            setErrorWithText(errCannotRenameOrDelete, current, vstring());
        windowHook().refreshWorkfileWindows();
    }
}

// The D= option's value as typed: a database path keeps its letter case.
vstring typedDatabaseOption(const CommandInterpreter &interpreter)
{
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const vstring &option = interpreter.options[slot];
        const int equals = option.findChar('=');
        if (option.isEmpty() || option[0] != 'D' || equals <= 0)
            continue;
        const vstring &typed = interpreter.rawOptions[slot];
        return (typed.length() == option.length() ? typed : option).mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

void deleteCommand(CommandInterpreter &interpreter, int)
{
    const vstring defaultDatabase = typedDatabaseOption(interpreter);
    vstring names = interpreter.argumentsWithDatabasesAsTyped().trimmed();
    if (names.isEmpty() && interpreter.contextObject) {
        names = interpreter.contextObject->nameText();
        if (names.isEmpty())
            names = "UNTITLED";
    }
    int answer = answerYes;
    bool builtIns = false;
    for (const vstring &word : wordsOf(names)) {
        if (errorPending() || answer == answerCancel)
            break;
        vstring name;
        vstring database;
        splitDatabaseLink(word, name, database);
        // "::X" names the default database, as "D=" does for a word without "::".
        if (namesDatabase(word.view()) || !defaultDatabase.isEmpty()) {
            const vstring &where = namesDatabase(word.view()) ? database : defaultDatabase;
            (void)databaseHook().deleteFromDatabase(where, name, interpreter.rawOptions, answer);
            continue;
        }
        if (requireWorkfile() != 0)
            break;
        deleteFromWorkfile(interpreter, name, answer, builtIns);
    }
    // Only where questions are asked: a program (or batch input) passes over them silently.
    if (builtIns && questionsAllowed() && !errorPending())
        setErrorWithText(errCannotRenameOrDelete, vstring(builtInSubject), vstring());
    clearStatusLine();
    windowHook().refreshWorkfileWindows();
}

void copyCommand(CommandInterpreter &interpreter, int)
{
    const bool overwrite = interpreter.hasOption("O");
    std::vector<vstring> words = wordsOf(interpreter.argumentsWithDatabasesAsTyped().trimmed());
    vstring source = words.size() > 0 ? words[0] : vstring();
    vstring destination = words.size() > 1 ? words[1] : vstring();
    const bool routed = interpreter.contextObject != nullptr ||
                        (!source.isEmpty() && !destination.isEmpty()) ||
                        namesDatabase(source.view());
    if (!routed) {
        // An incomplete COPY asks for both names where it can; elsewhere it does nothing.
        if (!shouldShowDialog())
            return;
        const vstring initial = (source + " " + destination).trimmed();
        if (askForArguments(interpreter, "Copy", copyFormLimit, initial) != answerOk)
            return;
        words = wordsOf(interpreter.argumentsWithDatabasesAsTyped().trimmed());
        source = words.size() > 0 ? words[0] : vstring();
        destination = words.size() > 1 ? words[1] : vstring();
    }
    const bool fromDatabase = namesDatabase(source.view());
    const bool toDatabase = namesDatabase(destination.view());
    // Every route but one between two databases works with the current workfile.
    if (!(fromDatabase && toDatabase) && requireWorkfile() != 0)
        return;
    if (fromDatabase || toDatabase) {
        (void)databaseHook().copyWithDatabase(source, destination, overwrite,
                                              interpreter.rawOptions);
        return;
    }
    copyInWorkfile(interpreter, source, destination, overwrite);
}

void renameCommand(CommandInterpreter &interpreter, int)
{
    const vstring defaultDatabase = typedDatabaseOption(interpreter);
    const std::vector<vstring> words = wordsOf(interpreter.argumentsWithDatabasesAsTyped().trimmed());
    for (std::size_t i = 0; i < words.size() && !errorPending(); i += 2) {
        const vstring newName = i + 1 < words.size() ? words[i + 1] : vstring();
        if (namesDatabase(words[i].view()) || namesDatabase(newName.view()) ||
            !defaultDatabase.isEmpty()) {
            vstring oldName;
            vstring database;
            splitDatabaseLink(words[i], oldName, database);
            if (!namesDatabase(words[i].view()))
                database = defaultDatabase;
            (void)databaseHook().renameInDatabase(database, oldName, newName,
                                                  interpreter.rawOptions);
            continue;
        }
        renameInWorkfile(words[i], newName);
    }
}

} // namespace zolvin
