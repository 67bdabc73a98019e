// object_declarations.cpp: NEW and the type keywords, and the start-up installation of the
// object commands.
#include "command/object_declarations.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/file_window_commands.h"
#include "command/group_commands.h"
#include "command/matrix_series_conversion.h"
#include "command/object_management.h"
#include "command/object_method.h"
#include "command/object_output_commands.h"
#include "command/program/run_command.h"
#include "command/sample_command.h"
#include "command/series_generation_commands.h"
#include "command/statement/table_statements.h"
#include "command/system_model_commands.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// The type names in the order of the kinds.
constexpr std::array<const char *, 16> typeNames = {
    "Equation", "Graph", "Group",  "LogL",   "Matrix-Vector-Coef",
    "Model",    "Pool",  "Sample", "Series", "Sspace",
    "System",   "Table", "Text",   "VAR",    "Workfile",
    "Program"};
// The New Object form offers the kinds before Workfile.
constexpr int formKindCount = static_cast<int>(DeclarationKind::workfile);
// The longest answer of the New Object form.
constexpr int newObjectFormLimit = 64;
// Unnamed samples are named SMPL1 to SMPL21, the first free one.
constexpr int unnamedSampleNames = 21;

// Words naming a matrix kind that are no prefix of a type name.
constexpr std::array<std::string_view, 5> matrixWords = {"MATRIX", "VECTOR", "COEF", "SYM",
                                                         "ROWVECTOR"};

bool isPrefixOfTypeName(std::string_view word, const char *name)
{
    const std::string_view full(name);
    if (word.empty() || word.size() > full.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(full[i])));
        if (upper != word[i])
            return false;
    }
    return true;
}

// The first word of the arguments (taken off them).
vstring takeFirstWord(command &arguments)
{
    arguments.setPosition(0);
    const vstring word = arguments.nextToken();
    const vstring rest = arguments.remainder();
    arguments.assign(rest);
    return word;
}

void clearOptions(CommandInterpreter &interpreter)
{
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        interpreter.options[slot].clear();
        interpreter.rawOptions[slot].clear();
    }
}

// The type word of the declaration with its "(...)" items as the options.
vstring takeTypeWord(CommandInterpreter &interpreter)
{
    if (interpreter.keyword != "NEW") {
        clearOptions(interpreter);
        return interpreter.keyword;
    }
    vstring word = takeFirstWord(interpreter.arguments);
    if (errorPending())
        return word;
    clearOptions(interpreter);
    (void)splitArguments(word, interpreter.options, optionSlotCount);
    for (int slot = 0; slot < optionSlotCount; ++slot)
        interpreter.rawOptions[slot] = interpreter.options[slot];
    return word;
}

// The New Object form as a one-line prompt "TYPE NAME", offered with the
// type chosen last and the name UNTITLED. On OK the type (a word naming
// none keeps the last one) and the name (empty for UNTITLED) are read and
// the arguments emptied. Answers the button; Cancel leaves error 999.
int runNewObjectForm(CommandInterpreter &interpreter, DeclarationKind &kind, vstring &name)
{
    const vstring initial =
        vstring(declarationTypeName(lastNewObjectType())).upperCaseOutsideQuotes() + " UNTITLED";
    const int answer = askForArguments(interpreter, "NewOb", newObjectFormLimit, initial);
    if (answer != answerOk)
        return answer;
    const vstring typeWord = takeFirstWord(interpreter.arguments);
    const DeclarationKind chosen = lookupDeclarationKind(typeWord);
    if (static_cast<int>(chosen) < formKindCount)
        lastNewObjectType() = chosen;
    kind = lastNewObjectType();
    name = takeFirstWord(interpreter.arguments);
    if (name == "UNTITLED")
        name = vstring();
    interpreter.arguments.assign(vstring());
    return answer;
}

// The declarers by kind, one slot per kind.
ObjectDeclarer &declarerOf(DeclarationKind kind)
{
    static std::array<ObjectDeclarer, static_cast<std::size_t>(DeclarationKind::none) + 1> slots{};
    return slots[static_cast<std::size_t>(kind)];
}

TextMaker &textMaker()
{
    static TextMaker maker = nullptr;
    return maker;
}

// Whether the kind is made by this version.
bool isAvailableKind(DeclarationKind kind)
{
    switch (kind) {
    case DeclarationKind::equation:
    case DeclarationKind::var:
    case DeclarationKind::graph:
    case DeclarationKind::system:
    case DeclarationKind::model:
    case DeclarationKind::logl:
    case DeclarationKind::pool:
    case DeclarationKind::sspace:
        return declarerOf(kind) != nullptr;
    case DeclarationKind::text:
        return textMaker() != nullptr;
    case DeclarationKind::group:
    case DeclarationKind::matrix:
    case DeclarationKind::sample:
    case DeclarationKind::series:
    case DeclarationKind::table:
    case DeclarationKind::workfile:
    case DeclarationKind::program:
        return true;
    case DeclarationKind::none:
        return false;
    }
    return false;
}

// Shows an untitled object; where no window opens it is destroyed, since
// only its window would hold it.
void showUntitled(nobject *obj)
{
    if (!obj->show(nullptr, 0))
        delete obj;
}

void declareSeries(CommandInterpreter &interpreter, const vstring &name)
{
    if (!interpreter.arguments.trimmed().isEmpty()) {
        genrCommand(interpreter, 0);
        return;
    }
    if (name.isEmpty()) {
        showUntitled(new series());
        return;
    }
    workfile &wf = *currentWorkfile();
    if (object *found = wf.findObject(name, 0, false)) {
        if (found->typeCode() != typeSeries) {
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        interpreter.contextObject = found;
        return;
    }
    auto made = std::make_unique<series>(name, true, true);
    if (errorPending())
        return;
    interpreter.contextObject = made.release(); // the workfile's, by its name
}

// Names a new sample SMPL1, SMPL2, ... up to SMPL21, the first that is
// accepted; the error of the last attempt stays when none is.
void nameUnnamedSample(sample &made)
{
    for (int k = 1; k <= unnamedSampleNames; ++k) {
        if (k > 1)
            clearError(); // the previous attempt's naming error: the next name is tried
        if (made.rename(vstring("SMPL" + std::to_string(k)), true, true))
            return;
        if (!errorPending())
            return;
    }
}

void declareSample(CommandInterpreter &interpreter, const vstring &name)
{
    workfile &wf = *currentWorkfile();
    auto made = std::make_unique<sample>(-1, nullptr);
    if (!errorPending() && wf.currentSample())
        (void)made->assign(*wf.currentSample());
    if (!errorPending()) {
        if (!name.isEmpty())
            (void)made->rename(name, true, true);
        else
            nameUnnamedSample(*made);
    }
    if (errorPending())
        return;
    interpreter.contextObject = made.release(); // the workfile's, by its name
    if (!interpreter.arguments.trimmed().isEmpty() || shouldShowDialog())
        sampleCommand(interpreter, 0);
}

int declarationIntegerOf(const vstring &text)
{
    const vstring trimmed = text.trimmed();
    const std::string_view view = trimmed.view();
    int value = 0;
    const auto [end, failure] = std::from_chars(view.data(), view.data() + view.size(), value);
    return failure == std::errc() && end == view.data() + view.size() ? value : 0;
}

void declareTable(CommandInterpreter &interpreter, const vstring &name)
{
    const int rows = std::max(1, declarationIntegerOf(interpreter.options[0]));
    const int columns = std::max(1, declarationIntegerOf(interpreter.options[1]));
    std::unique_ptr<nobject> made(tableStatementHook().makeTable(rows, columns));
    if (!made)
        return;
    if (name.isEmpty()) {
        showUntitled(made.release());
        return;
    }
    if (made->rename(name, true, true))
        (void)made.release(); // the workfile's, by its name
}

// A new empty text, named when a name is given, shown in its window.
void declareText(const vstring &name)
{
    std::unique_ptr<nobject> made(textMaker()());
    if (!made)
        return;
    if (!name.isEmpty() && !made->rename(name, true, true))
        return;
    // Named, the text is its workfile's; untitled, its window's, when one shows it.
    if (made->show(nullptr, 0) || !name.isEmpty())
        (void)made.release();
}

// Makes the object of an available kind.
// The name as the command typed it (a file name keeps its letter case); the
// upper-case name when the typed text does not hold it.
vstring nameAsTyped(const CommandInterpreter &interpreter, const vstring &name)
{
    const std::string_view raw = interpreter.rawArguments.view();
    const std::string_view upper = name.view();
    for (std::size_t at = 0; upper.size() > 0 && at + upper.size() <= raw.size(); ++at) {
        // A whole word: a blank before it and a blank or the end after it.
        const std::size_t end = at + upper.size();
        bool same = (at == 0 || raw[at - 1] == ' ' || raw[at - 1] == '\t') &&
                    (end == raw.size() || raw[end] == ' ' || raw[end] == '\t' || raw[end] == '.');
        for (std::size_t i = 0; same && i < upper.size(); ++i)
            same = std::toupper(static_cast<unsigned char>(raw[at + i])) ==
                   static_cast<unsigned char>(upper[i]);
        if (same)
            return vstring(raw.substr(at, upper.size()));
    }
    return name;
}

void createObject(CommandInterpreter &interpreter, DeclarationKind kind, const vstring &typeWord,
                  const vstring &name, bool shown)
{
    switch (kind) {
    case DeclarationKind::group:
        declareGroup(interpreter, name, shown);
        return;
    case DeclarationKind::matrix:
        declareMatrix(interpreter, typeWord, name);
        return;
    case DeclarationKind::sample:
        declareSample(interpreter, name);
        return;
    case DeclarationKind::series:
        declareSeries(interpreter, name);
        return;
    case DeclarationKind::table:
        declareTable(interpreter, name);
        return;
    case DeclarationKind::workfile:
        createCommand(interpreter, name);
        return;
    case DeclarationKind::program:
        (void)declareProgram(nameAsTyped(interpreter, name));
        return;
    case DeclarationKind::equation:
    case DeclarationKind::var:
    case DeclarationKind::graph:
    case DeclarationKind::system:
    case DeclarationKind::model:
    case DeclarationKind::logl:
    case DeclarationKind::pool:
    case DeclarationKind::sspace:
        declarerOf(kind)(interpreter, name, shown);
        return;
    case DeclarationKind::text:
        declareText(name);
        return;
    case DeclarationKind::none:
        return;
    }
}

// Whether the declaration names its object in the command: not matrices
// and tables, nor a series made by an equation.
bool takesNameFromCommand(DeclarationKind kind, const CommandInterpreter &interpreter)
{
    if (kind == DeclarationKind::matrix || kind == DeclarationKind::table)
        return false;
    return kind != DeclarationKind::series || interpreter.arguments.findChar('=') == 0;
}

} // namespace

const char *declarationTypeName(DeclarationKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return index < typeNames.size() ? typeNames[index] : "";
}

DeclarationKind lookupDeclarationKind(const vstring &word)
{
    const std::string_view text = word.view();
    for (std::size_t index = 0; index < typeNames.size(); ++index) {
        if (isPrefixOfTypeName(text, typeNames[index]))
            return static_cast<DeclarationKind>(index);
    }
    if (std::find(matrixWords.begin(), matrixWords.end(), text) != matrixWords.end())
        return DeclarationKind::matrix;
    if (text == "STATESPACE")
        return DeclarationKind::sspace;
    return DeclarationKind::none;
}

DeclarationKind &lastNewObjectType()
{
    static DeclarationKind last = DeclarationKind::equation;
    return last;
}

void declareObject(CommandInterpreter &interpreter, int)
{
    // 1-3. The type word, its options and its kind.
    const vstring typeWord = takeTypeWord(interpreter);
    if (errorPending())
        return;
    DeclarationKind kind = lookupDeclarationKind(typeWord);
    vstring name;
    bool shown = false;
    // 4. No type: the New Object form, or with no workfile a new workfile.
    if (kind == DeclarationKind::none) {
        if (!currentWorkfile()) {
            kind = DeclarationKind::workfile;
        } else {
            if (!shouldShowDialog()) {
                setErrorCode(errBatchMode);
                return;
            }
            if (runNewObjectForm(interpreter, kind, name) != answerOk) {
                clearError(); // Cancel: nothing happens, nothing is reported
                return;
            }
            shown = true;
        }
    } else if (takesNameFromCommand(kind, interpreter)) {
        // 5. The name, split at a procedure.
        if (!splitObjectMethod(interpreter))
            return;
        name = interpreter.objectName;
    }
    // 6. Create by kind.
    if (!isAvailableKind(kind)) {
        setErrorWithText(errNotAvailable,
                         vstring(declarationTypeName(kind)).upperCaseOutsideQuotes(), vstring());
        return;
    }
    if (!interpreter.methodName.isEmpty() && kind != DeclarationKind::equation &&
        kind != DeclarationKind::var && kind != DeclarationKind::graph &&
        kind != DeclarationKind::system) {
        setErrorWithText(errNotAvailable, vstring("Procedures of declared objects"), vstring());
        return;
    }
    if (kind != DeclarationKind::matrix && kind != DeclarationKind::workfile &&
        kind != DeclarationKind::program && requireWorkfile() != 0)
        return;
    // An object's name is checked whole before anything is made: a name too
    // long is refused, never cut to its first 24 characters. (A program is
    // named by its file; a workfile's name is checked where it is made.)
    if (!name.isEmpty() && kind != DeclarationKind::program && kind != DeclarationKind::workfile &&
        checkObjectName(name, true) != 0)
        return;
    createObject(interpreter, kind, typeWord, name, shown);
    // 7. The workfile windows show what was made.
    windowHook().refreshWorkfileWindows();
}

void installDeclarer(DeclarationKind kind, ObjectDeclarer declarer)
{
    declarerOf(kind) = declarer;
}

void installTextMaker(TextMaker maker)
{
    textMaker() = maker;
}

void leaveToObjectList(std::unique_ptr<nobject> named)
{
    assert((!named || named->name()[0] != '\0') && "only a named object belongs to a list");
    (void)named.release();
}

void installObjectCommands()
{
    installCommandHandler(CommandHandlerId::declaration, declareObject);
    installCommandHandler(CommandHandlerId::deleteObjects, deleteCommand);
    installCommandHandler(CommandHandlerId::copyObjects, copyCommand);
    installCommandHandler(CommandHandlerId::renameObjects, renameCommand);
    installCommandHandler(CommandHandlerId::matrixToSeries, matrixToSeriesCommand);
    installCommandHandler(CommandHandlerId::seriesToMatrix, seriesToMatrixCommand);
    installObjectOutputCommands();
    installFileWindowCommands();
    installSystemModelCommands();
}

} // namespace zolvin
