// run_command.cpp: RUN, INCLUDE, the open programs, the run of a program and the run form.
#include "command/program/run_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/program/execution_handler.h"
#include "command/program/program_engine.h"
#include "command/program/program_file.h"
#include "command/program/program_variables.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "workfile/store/file_names.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace zolvin {

namespace {

// Null until installProgramWindowHook sets it. Each use tests it first, so without a hook programs
// are opened, declared and closed with no window involved.
ProgramWindowHook *programWindowHook = nullptr;
// Raised and lowered only in runInRunningHandler: the outermost run leaves it at 0, and a program
// that it RUNs works at depth 1.
int runDepth = 0; // RUNs from running programs in the current chain

// The programs of the current chain of runs, the outermost first.
std::vector<const Program *> &runningPrograms()
{
    static auto *programs = new std::vector<const Program *>;
    return *programs;
}

// Keeps a program in the chain of running programs while it lives.
class RunningProgramEntry {
public:
    // The chain holds plain addresses and owns nothing. The destructor pops whatever is last, so
    // entries must end in the reverse order of their creation, as locals of nested RunProgram
    // calls do; a copied entry would pop twice, hence the deleted copies.
    explicit RunningProgramEntry(const Program &program) { runningPrograms().push_back(&program); }
    ~RunningProgramEntry() { runningPrograms().pop_back(); }
    RunningProgramEntry(const RunningProgramEntry &) = delete;
    RunningProgramEntry &operator=(const RunningProgramEntry &) = delete;
};

// The open programs. Kept for the whole session: the heap vector is never
// destroyed at exit, when the object allocator may already be gone.
std::vector<std::unique_ptr<Program>> &openPrograms()
{
    static auto *programs = new std::vector<std::unique_ptr<Program>>;
    return *programs;
}

// The programs INCLUDE loaded, with the handler they were loaded for.
std::vector<std::pair<const ExecutionHandler *, std::unique_ptr<Program>>> &loadedByInclude()
{
    static auto *programs =
        new std::vector<std::pair<const ExecutionHandler *, std::unique_ptr<Program>>>;
    return *programs;
}

// Splits the first word off a text: a word in double quotes may hold blanks
// (the quotes are dropped). rest is what follows, leading blanks removed.
vstring firstWordOf(std::string_view text, std::string_view &rest)
{
    std::size_t pos = 0;
    while (pos < text.size() && isBlankChar(text[pos]))
        ++pos;
    std::size_t start = pos;
    std::size_t end = pos;
    // A quote counts only at the start of the word: "my prog" a b in the text gives the word my
    // prog and the rest a b. With no closing quote the word runs to the end of the text and rest
    // is empty.
    if (pos < text.size() && text[pos] == '"') {
        start = ++pos;
        while (pos < text.size() && text[pos] != '"')
            ++pos;
        end = pos;
        if (pos < text.size())
            ++pos;
    } else {
        while (pos < text.size() && !isBlankChar(text[pos]))
            ++pos;
        end = pos;
    }
    // rest is a view into the caller's text, not a text of its own, so it must not be used after
    // that text changes or goes away.
    rest = text.substr(pos);
    while (!rest.empty() && isBlankChar(rest.front()))
        rest.remove_prefix(1);
    return vstring(text.substr(start, end - start));
}

// The program handler that runs lines now; null when no program runs.
ExecutionHandler *runningProgramHandler()
{
    // A current handler of the program form is not enough; the programRunning flag must be set
    // too. RunProgram and startRun both rely on this test to tell a nested RUN from an outermost
    // one.
    ExecutionHandler *handler = ExecutionHandler::current();
    if (!handler || handler->form() != ExecutionHandler::Form::program ||
        !programState().programRunning)
        return nullptr;
    return handler;
}

// A whole number with an optional sign; none for any other text.
std::optional<int> wholeNumberOf(const vstring &text)
{
    std::string_view digits = text.view();
    // std::from_chars accepts a leading minus but not a plus, so the plus is taken off here: +25
    // gives 25 and -3 gives -3.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses trailing text such as 12x, and the failure test refuses text without
    // digits and numbers outside the range of int.
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The status line at the end of a run: the run's announcement goes.
void finishRunStatus()
{
    // Tests for the prefix only, so a status text that the program itself has put up since the
    // announcement stays.
    if (platform::statusText().rfind("Running", 0) == 0)
        clearStatusLine();
}

// RUN from a running program: the program's handler drops its lines,
// subroutines and open blocks, keeps its variables, and runs the new program.
bool runInRunningHandler(ExecutionHandler &handler, Program &program, const vstring &arguments)
{
    // The depth is tested before the handler is touched, so a refused RUN leaves the calling
    // program's lines in place. The stop code is set along with the error.
    if (runDepth >= maxRunDepth) {
        setErrorWithText(errRunsTooDeep, program.programName(), formatInt(maxRunDepth));
        ErrorLog::setStopCode(errRunsTooDeep);
        return false;
    }
    // The result comes from comparing this count before and after the run, so an error shown in a
    // deeper RUN also makes this one answer false.
    const unsigned shownBefore = shownCommandErrorCount();
    ++runDepth;
    // The reset comes before the release: the handler lets go of its lines before the included
    // programs they came from are destroyed.
    handler.resetHandler(false);
    releaseIncludedPrograms(handler);
    handler.program = &program;
    // INCLUDE resolves file names against this directory, so it must be that of the new program
    // before any line is prepared. It is not put back here, as the calling program does not go on;
    // the outermost RunProgram clears it.
    setProgramDirectory(&program);
    setErrorContext(vstring());
    setProgramArguments(handler, arguments);
    // Each step runs only if the one before it succeeded. An error from any of them, or from the
    // arguments, is left pending for showCommandError below.
    if (!errorPending() && prepareProgram(handler, program) && validateFlow(handler))
        ExecuteLines(handler);
    // The calling program's lines are gone: it ends with this one.
    showCommandError();
    // Control returns to the code that was executing the RUN line. With the position beyond any
    // real line, it finds nothing to continue with in the lines that replaced the caller's.
    handler.currentLine = std::numeric_limits<int>::max();
    --runDepth;
    return shownCommandErrorCount() == shownBefore;
}

// The text of a program's arguments given one by one: an argument holding a
// blank is put in double quotes.
vstring argumentText(const std::vector<vstring> &arguments)
{
    vstring text;
    for (const vstring &argument : arguments) {
        if (!text.isEmpty())
            text.appendChar(' ');
        // The quotes keep the argument one word when setProgramArguments splits the text again:
        // the arguments a and b c become a "b c", which gives %0 and %1 rather than three
        // variables.
        const bool quote = argument.view().find(' ') != std::string_view::npos;
        if (quote)
            text.appendChar('"');
        text.append(argument);
        if (quote)
            text.appendChar('"');
    }
    return text;
}

// Announces and runs a program in the chosen mode with the error limit.
bool startRun(Program &program, const vstring &arguments, bool verbose, int maximumErrors)
{
    ProgramState &state = programState();
    if (!runningProgramHandler()) {
        // The announcement shows as a verbose program's status would.
        const ProgramState before = state;
        state.verbose = true;
        state.programRunning = true;
        showStatusText(
            verbose ? "Running program in verbose mode." : "Running program in quiet mode.", true);
        // The flags were set only for the announcement. They must be back before RunProgram,
        // because runningProgramHandler reads programRunning to choose between a fresh run and a
        // nested one.
        state = before;
    }
    const bool verboseBefore = state.verbose;
    state.verbose = verbose;
    const int maximumBefore = ErrorLog::maximum();
    // A limit of zero or below counts as 1.
    ErrorLog::setMaximum(maximumErrors < 1 ? 1 : maximumErrors);
    const bool clean = RunProgram(program, arguments);
    // Only the outermost run restores the mode and the limit. A nested RUN leaves its own in
    // force, since the program that called it does not continue; the outermost startRun then puts
    // back the values it saved before the whole chain.
    if (!runningProgramHandler()) {
        state.verbose = verboseBefore;
        ErrorLog::setMaximum(maximumBefore);
    }
    return clean;
}

// The form of the run dialog.
class RunForm final : public platform::Dialog {
public:
    // The form keeps a reference to the record, so the record must outlive it. The name RunProg
    // must match the template that installRunCommand registers.
    explicit RunForm(RunDialogRecord &record) : Dialog(nullptr, "RunProg"), record_(record) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The numbers tie each field to the control with the same number in runFormTemplate; a
        // change in one place needs the same change in the other.
        transfer.edit(860, record_.programName, 128);
        transfer.edit(861, record_.arguments, 1024);
        transfer.radio(862, record_.verbose);
        transfer.radio(863, record_.quiet);
        transfer.edit(869, record_.maximumErrors, 8);
        transfer.check(864, record_.makeDefault);
    }

private:
    RunDialogRecord &record_;
};

// The run form's template.
platform::DialogTemplate runFormTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"RunProg", "Run Program", {260, 150}, {}};
    // Button 1 is the answer askRunForm takes as acceptance; any other answer runs nothing. The
    // labels have the number -1 and take no part in exchange.
    form.controls = {
        {ControlKind::staticText, -1, "&Program name or path", {8, 6, 200, 14}},
        {ControlKind::edit, 860, "", {8, 16, 252, 28}},
        {ControlKind::staticText, -1, "Program &arguments ( %0  %1 ... )", {8, 32, 200, 40}},
        {ControlKind::edit, 861, "", {8, 42, 252, 54}},
        {ControlKind::radio, 862, "&Verbose (slow) update screen/status line", {8, 60, 252, 70}},
        {ControlKind::radio, 863, "&Quiet (fast) no screen/status line updates", {8, 72, 252, 82}},
        {ControlKind::staticText, -1, "Maximum errors before halting", {8, 88, 150, 96}},
        {ControlKind::edit, 869, "", {152, 86, 200, 98}},
        {ControlKind::check, 864, "Make this the &default execution mode", {8, 104, 252, 114}},
        {ControlKind::defaultButton, 1, "OK", {60, 126, 120, 142}},
        {ControlKind::pushButton, 2, "Cancel", {140, 126, 200, 142}}};
    return form;
}

// The one field asked when the run form comes back without a program name
// (a terminal takes the form as accepted with its record, whose name is empty).
class RunNameForm final : public platform::Dialog {
public:
    // Works directly on the caller's string, so an accepted name lands in the run record without a
    // further copy step.
    explicit RunNameForm(std::string &name) : Dialog(nullptr, "RunProgName"), name_(name) {}

protected:
    void exchange(platform::Transfer &transfer) override { transfer.edit(860, name_, 128); }

private:
    std::string &name_;
};

// The name form's template.
platform::DialogTemplate runNameTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"RunProgName", "Run Program", {260, 60}, {}};
    form.controls = {{ControlKind::staticText, -1, "&Program name or path", {8, 6, 200, 14}},
                     {ControlKind::edit, 860, "", {8, 16, 252, 28}},
                     {ControlKind::defaultButton, 1, "OK", {60, 36, 120, 50}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 36, 200, 50}}};
    return form;
}

// RUN without a name: the run form. Fills the name, arguments, mode and
// limit; answers false when nothing is to run (Cancel, an empty name).
// remembered is the active program window's program when the form runs it.
bool askRunForm(vstring &name, vstring &arguments, bool &verbose, int &maximumErrors,
                Program *&remembered)
{
    // Without dialogs there is no way to ask for the name, so the command fails with an error
    // rather than ending silently.
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return false;
    }
    // The form starts from the mode and limit that the command's options have already set, so RUN
    // with option Q and no name opens with Quiet chosen.
    RunDialogRecord record;
    record.verbose = verbose ? 1 : 0;
    record.quiet = verbose ? 0 : 1;
    record.maximumErrors = std::to_string(maximumErrors);
    Program *active = programWindowHook ? programWindowHook->activeProgram() : nullptr;
    if (active) {
        const vstring shown = active->programName();
        record.programName =
            shown.isEmpty() || shown == "UNTITLED" ? "Untitled" : shown.toStdString();
    }
    if (RunDialog(record) != 1)
        return false;
    if (vstring(std::string_view(record.programName)).trimmed().isEmpty()) {
        const int answer = executeDialog([&record] {
            RunNameForm form(record.programName);
            return form.Execute();
        });
        if (answer != 1)
            return false;
    }
    verbose = record.verbose != 0;
    // A limit that is not a whole number is passed over without an error, and the previous limit
    // stays.
    if (const std::optional<int> limit = wholeNumberOf(vstring(record.maximumErrors)))
        maximumErrors = *limit;
    // The setting changes in memory first, so it holds for later runs even if writing it to the
    // settings file fails; that failure is not reported.
    if (record.makeDefault != 0) {
        zolvinIni().verbosePrograms = verbose;
        (void)zolvinIni().writeInt(SettingsSection::options, SettingsKey::verbosePrograms,
                                   verbose ? 1 : 0);
    }
    name = vstring(std::string_view(record.programName));
    name.trim();
    arguments = vstring(std::string_view(record.arguments));
    // A program that was never saved has no file to open by name, so it is handed back as an
    // object and the caller skips openProgramFile. The comparison ignores case, which covers the
    // form's own spelling Untitled.
    if (active && name.upperCased() == "UNTITLED")
        remembered = active;
    return !name.isEmpty();
}

} // namespace

bool ProgramWindowHook::closeProgramWindow(Program &)
{
    // False means the hook has not dealt with the closing, so the free function closeProgramWindow
    // goes on to remove the program from the open list itself.
    return false;
}

void installProgramWindowHook(ProgramWindowHook *hook)
{
    // Only the pointer is kept: the hook must stay alive until another one, or null, is installed.
    programWindowHook = hook;
}

// ---- Open programs ---------------------------------------------------------------------

vstring completeProgramFileName(const vstring &name, const vstring &folder)
{
    vstring path = name;
    path.trim();
    // An empty folder is passed on as null, meaning that no folder was given, rather than as a
    // folder with an empty name.
    makeAbsolutePath(path, folder.isEmpty() ? nullptr : &folder);
    appendDefaultExtension(path, vstring(".prg"));
    return path;
}

Program *findOpenProgram(const vstring &fileName)
{
    // The comparison is exact, so callers pass a name that has been through canonicalFileName, as
    // openProgramFile and declareProgram do. The pointer stays good while other programs are
    // opened, because the list holds owning pointers and not the programs themselves.
    for (const std::unique_ptr<Program> &program : openPrograms())
        if (program->fileName() == fileName)
            return program.get();
    return nullptr;
}

Program *findOpenProgramByBaseName(const vstring &baseName)
{
    // Folders are ignored here: when two open programs share a base name, the one opened first is
    // found.
    for (const std::unique_ptr<Program> &program : openPrograms())
        if (equalsIgnoringCase(getFileBaseName(program->fileName()).view(), baseName.view()))
            return program.get();
    return nullptr;
}

bool isRunningProgram(const Program *program)
{
    // Compares addresses. The programs further out in the chain count as running too, even after a
    // nested RUN has replaced their lines, because their entries last until their RunProgram
    // returns.
    const std::vector<const Program *> &chain = runningPrograms();
    return program && std::find(chain.begin(), chain.end(), program) != chain.end();
}

void closeProgramWindow(Program *program)
{
    if (!program)
        return;
    if (programWindowHook && programWindowHook->closeProgramWindow(*program))
        return;
    // This destroys the program, so the caller must not use the pointer afterwards.
    closeOpenProgram(program);
}

Program *openProgramFile(const vstring &fileName)
{
    if (errorPending())
        return nullptr;
    // The name as the disk spells it: RUN MYPROG and RUN myprog find one open program.
    const vstring stored = canonicalFileName(fileName);
    if (Program *open = findOpenProgram(stored)) {
        // Unsaved edits win over the disk: the program is answered as it stands in memory. Without
        // edits it is loaded again, so that changes made to the file since then take effect; if
        // that fails the answer is null, but the program stays in the open list.
        if (open->unsavedChanges())
            return open;
        return open->load(stored) ? open : nullptr;
    }
    auto program = std::make_unique<Program>();
    if (errorPending() || !program->load(stored))
        return nullptr;
    program->setProgramName(getFileBaseName(stored));
    // The plain pointer is taken before the move, which leaves program null.
    Program *opened = program.get();
    openPrograms().push_back(std::move(program));
    // The program is already in the open list when the hook sees it, so a refusal has to take it
    // out again. The recent-file entry below is made only once everything has succeeded.
    if (programWindowHook && !programWindowHook->showProgramWindow(*opened)) {
        closeOpenProgram(opened);
        return nullptr;
    }
    zolvinIni().addRecentFile(stored, false);
    return opened;
}

Program *declareProgram(const vstring &name)
{
    if (errorPending())
        return nullptr;
    vstring fileName;
    if (!name.isEmpty()) {
        // An existing file is opened as usual. A name with no file yet may have been declared
        // earlier in the session, so the open list is searched before a second program is made for
        // the same name.
        fileName = canonicalFileName(completeProgramFileName(name, vstring()));
        if (fileExists(fileName))
            return openProgramFile(fileName);
        if (Program *open = findOpenProgram(fileName))
            return open;
    }
    Program *program = newOpenProgram();
    if (!program)
        return nullptr;
    if (!fileName.isEmpty()) {
        program->setFileName(fileName);
        program->setProgramName(getFileBaseName(fileName));
    }
    if (programWindowHook && !programWindowHook->showProgramWindow(*program)) {
        closeOpenProgram(program);
        return nullptr;
    }
    return program;
}

Program *newOpenProgram()
{
    if (errorPending())
        return nullptr;
    auto program = std::make_unique<Program>();
    if (errorPending())
        return nullptr;
    Program *opened = program.get();
    openPrograms().push_back(std::move(program));
    return opened;
}

void closeOpenProgram(Program *program)
{
    std::vector<std::unique_ptr<Program>> &programs = openPrograms();
    const auto found = std::find_if(
        programs.begin(), programs.end(),
        [program](const std::unique_ptr<Program> &open) { return open.get() == program; });
    // A pointer that is not in the list, null included, is ignored. Erasing the entry destroys the
    // program.
    if (found != programs.end())
        programs.erase(found);
}

void closeAllOpenPrograms()
{
    // Destroys the programs without asking the window hook, so pointers to them held elsewhere are
    // dead after this.
    openPrograms().clear();
}

// ---- Runs -----------------------------------------------------------------------------------

bool RunProgram(Program &program, const vstring &arguments)
{
    // An error left from before is shown, and the program does not run at all.
    if (errorPending()) {
        showCommandError();
        return false;
    }
    // Made before the branch, so the program is in the chain for a nested run as well as a fresh
    // one, and leaves it on either return.
    const RunningProgramEntry entry(program);
    if (ExecutionHandler *running = runningProgramHandler())
        return runInRunningHandler(*running, program, arguments);
    setProgramDirectory(&program);
    const bool clean = runProgram(program, arguments, ErrorLog::maximum());
    setProgramDirectory(nullptr);
    finishRunStatus();
    return clean;
}

void runProgramCommand(CommandInterpreter &interpreter, int)
{
    // The stored mode and the current limit are the starting values. Options are read in slot
    // order, so a later one overrides an earlier one: Q followed by 5 means quiet with at most 5
    // errors. Only the first letter of a mode counts, and other texts are ignored.
    bool verbose = zolvinIni().verbosePrograms;
    int maximumErrors = ErrorLog::maximum();
    for (int slot = 0; slot < 3; ++slot) {
        const vstring &option = interpreter.options[slot];
        if (option.isEmpty())
            continue;
        if (option.view().front() == 'V')
            verbose = true;
        else if (option.view().front() == 'Q')
            verbose = false;
        else if (const std::optional<int> limit = wholeNumberOf(option))
            maximumErrors = *limit;
    }
    std::string_view rest;
    vstring name = firstWordOf(interpreter.rawArguments.view(), rest);
    vstring arguments{rest};
    Program *remembered = nullptr;
    // An empty pair of quotes also counts as no name and brings up the form, whose arguments then
    // replace those typed on the line.
    if (name.isEmpty() && !askRunForm(name, arguments, verbose, maximumErrors, remembered))
        return;
    Program *program = remembered;
    if (!program)
        program = openProgramFile(completeProgramFileName(name, vstring()));
    if (!program)
        return;
    (void)startRun(*program, arguments, verbose, maximumErrors);
}

bool runProgramFile(const vstring &fileName, const std::vector<vstring> &arguments)
{
    Program *program = openProgramFile(completeProgramFileName(fileName, vstring()));
    if (!program)
        return false;
    // The answer is false for a run with errors as well as for a file that could not be opened
    // above.
    return startRun(*program, argumentText(arguments), zolvinIni().verbosePrograms,
                    ErrorLog::maximum());
}

bool includeProgram(ExecutionHandler &handler, const vstring &lineText)
{
    if (errorPending())
        return false;
    std::string_view rest;
    (void)firstWordOf(lineText.view(), rest);
    std::string_view ignored;
    // The first word of the line is the statement itself and was dropped above; this second word
    // is the program, in quotes if its name holds blanks. Anything after it is ignored.
    const vstring typed = firstWordOf(rest, ignored);
    const vstring name = typed.upperCased();
    const vstring baseName = getFileBaseName(typed).upperCased();
    // The programs already known are tried first, by the name as typed, then the base name, then
    // the base name with .PRG. The disk is read only when all three fail.
    Program *program = findProgramByName(name);
    if (!program)
        program = findProgramByName(baseName);
    if (!program)
        program = findProgramByName(baseName + ".PRG");
    if (!program) {
        // The file is looked for under the name as typed, not the upper-cased one, since case can
        // matter on disk. A relative name starts from the running program's directory.
        const vstring file = completeProgramFileName(typed, programDirectory());
        auto loaded = std::make_unique<Program>();
        if (errorPending() || !loaded->load(file))
            return false;
        // The name must be set before the lookup below, which searches for this same upper-cased
        // name. The list keeps the program alive until releaseIncludedPrograms is called for this
        // handler.
        loaded->setProgramName(name);
        loadedByInclude().emplace_back(&handler, std::move(loaded));
        program = findProgramByName(name);
        if (!program) {
            setErrorWithText(errInternal, vstring("Include of ") + name + " failed", vstring());
            return false;
        }
    }
    // A break request stops the include before its lines are prepared. A program loaded just above
    // stays in the list until the handler's includes are released.
    if (platform::isBreakRequested())
        return false;
    return prepareProgram(handler, *program);
}

void releaseIncludedPrograms(const ExecutionHandler &handler)
{
    auto &loaded = loadedByInclude();
    // Handlers are matched by address only, and programs loaded for other handlers stay. Those
    // removed are destroyed here, so the handler must no longer use their lines.
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [&handler](const auto &entry) { return entry.first == &handler; }),
                 loaded.end());
}

void installRunCommand()
{
    // Both templates have to be registered before RUN can ask for a name, as the forms refer to
    // them only by the names RunProg and RunProgName.
    platform::registerDialogTemplate(runFormTemplate());
    platform::registerDialogTemplate(runNameTemplate());
    installCommandHandler(CommandHandlerId::run, runProgramCommand);
}

// ---- The run form ---------------------------------------------------------------------

int RunDialog(RunDialogRecord &record)
{
    // The form lives only inside the callback; what the user entered outlasts it because the form
    // writes to the caller's record.
    return executeDialog([&record] {
        RunForm form(record);
        return form.Execute();
    });
}

} // namespace zolvin
